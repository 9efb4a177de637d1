/*
 * Builds groups of named child inputs and labels in fixed layouts. Each constructor creates its
 * children in number order, names them and appends them to lists, from which the 1-based accessors
 * read. The children belong to the frame as Qt parent, so the lists own nothing.
 */
#include "framework/dbshells.h"

#include "common/settings.h"
#include "framework/bgetkey.h"
#include "framework/controls.h"
#include "framework/stextbox.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace vm {

// Read when a shell is built; labels already made keep their text if the language changes later.
QString shellLabelCaption()
{
    return englishUi() ? QStringLiteral("Note") : QStringLiteral("說明");
}

namespace {

// Returns the argument with its own type, so a new widget can be named and assigned in one
// expression.
template<class W>
W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

} // namespace

dbgetkey::dbgetkey(QWidget *parent)
    : dbgetkey(2, false, parent)
{
}

// Number i goes to grid row i - 1: with a count of 3, Stextbox3 and Slabel3 share row 2.
dbgetkey::dbgetkey(int count, bool border, QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(border ? QFrame::Box : QFrame::NoFrame);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    for (int i = 1; i <= count; ++i) {
        auto *box = named(new stextbox(this), QStringLiteral("Stextbox%1").arg(i));
        auto *label = named(new slabel(this), QStringLiteral("Slabel%1").arg(i));
        label->setText(shellLabelCaption());
        grid->addWidget(box, i - 1, 0);
        grid->addWidget(label, i - 1, 1);
        m_boxes << box;
        m_labels << label;
    }
}

db3getkey::db3getkey(QWidget *parent)
    : dbgetkey(3, true, parent)
{
}

dbfgetkey::dbfgetkey(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    for (int i = 1; i <= 2; ++i) {
        auto *label = named(new slabel(this), QStringLiteral("Slabel%1").arg(i));
        label->setText(shellLabelCaption());
        auto *key = named(new bgetkey(this), QStringLiteral("Bgetkey%1").arg(i));
        grid->addWidget(key, i - 1, 0);
        grid->addWidget(label, i - 1, 1);
        m_labels << label;
        m_keys << key;
    }
}

dbwgetkey::dbwgetkey(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    for (int i = 1; i <= 4; ++i) {
        auto *b = named(new scmdbtn(this), QStringLiteral("Scmdbtn%1").arg(i));
        // Removes the "Command1" text that scmdbtn sets for itself.
        b->setText(QString());
        row->addWidget(b);
        m_buttons << b;
    }
    for (int i = 1; i <= 7; ++i) {
        auto *box = named(new stextbox(this), QStringLiteral("Stextbox%1").arg(i));
        // The hidden third box still takes its place in the list, so Stextbox(4) is Stextbox4.
        box->setVisible(i != 3);
        row->addWidget(box);
        m_boxes << box;
    }
    // No caption is set here, so this label keeps slabel's own default text, unlike those of the
    // other shells.
    m_label = named(new slabel(this), QStringLiteral("Slabel1"));
    row->addWidget(m_label);
}

} // namespace vm
