#pragma once
// stextbox: the bare single-line input (a text box without label). It behaves as getkey's box
// (see TextInput in getkey.h); it is also the end input of the plain range chooser, for which it
// carries the range preset properties.

#include "framework/getkey.h"

namespace vm {

class stextbox : public QLineEdit
{
    Q_OBJECT
public:
    explicit stextbox(QWidget *parent = nullptr);

    TextInput *input() const { return m_input; }
    void bind(db::BufferedView *view, const QString &field) { m_input->bind(view, field); }

    // Group of the grouped phrase list.
    QString pselectcap = QStringLiteral("共用片語");
    // Range presets, read only by the range chooser's ends.
    int pdispvalue = 0;
    QString pdispkey = QStringLiteral("datadate");
    QString pdispselect = QStringLiteral("outp");

private:
    TextInput *m_input;
};

} // namespace vm
