/*
 * Builds a text box whose Tab leaves it, with a TextInput attached.
 */
#include "framework/textget.h"

namespace vm {

textget::textget(QWidget *parent)
    : QPlainTextEdit(parent), m_input(new TextInput(this, TextInput::Kind::Textget))
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
}

} // namespace vm
