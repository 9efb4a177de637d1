#pragma once
// bgetkey: the bare coded key input (see fgetkey.h for the behaviour). The check compares by
// seek (the trimmed value must equal a whole key), or, with lookup_by_query "1", as a query
// that compares only as far as the shorter text reaches. Found, it stores the record number of
// its work area (the grid's line view) in the form's pshowfind; after a lookup the work area
// returns to the line that was being edited.

#include "framework/fgetkey.h"

namespace vm {

class bgetkey : public QLineEdit, public KeyInputProps
{
    Q_OBJECT
public:
    explicit bgetkey(QWidget *parent = nullptr);

    KeyInput *input() const { return m_input; }
    void bind(db::BufferedView *view, const QString &field) { m_input->bind(view, field); }
    void setWorkArea(db::BufferedView *view) { m_input->setWorkArea(view); }

    // The range chooser's preset: pdispvalue 1 the smallest, 2 the largest key of pshowselect
    // (nothing for 0). Returns the key set.
    QString applyDispValue();

private:
    KeyInput *m_input;
};

} // namespace vm
