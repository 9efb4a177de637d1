#pragma once
// textget: the multi-line input of memo fields (remarks, notes, message texts), with a vertical
// scroll bar. It follows the form's mode like the other inputs (read-only outside adding and
// editing) and appends a canned phrase on a double click (see TextInput in getkey.h).

#include "framework/getkey.h"

#include <QPlainTextEdit>

namespace vm {

class textget : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit textget(QWidget *parent = nullptr);

    TextInput *input() const { return m_input; }
    void bind(db::BufferedView *view, const QString &field) { m_input->bind(view, field); }

    // Group of the grouped phrase list.
    QString pphrasefilter = QStringLiteral("備註片語");

private:
    TextInput *m_input;
};

} // namespace vm
