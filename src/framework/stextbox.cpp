/*
 * Attaches a TextInput to a line edit; bind() goes through it.
 */
#include "framework/stextbox.h"

namespace vm {

// The QLineEdit base is built before TextInput receives this.
stextbox::stextbox(QWidget *parent)
    : QLineEdit(parent), m_input(new TextInput(this, TextInput::Kind::Stextbox))
{
}

} // namespace vm
