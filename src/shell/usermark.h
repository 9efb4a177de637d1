#pragma once
// The users window `usermark` ("系統權限設定"): the accounts of the per-user login with one rights
// row per menu function (useritem, ten ticks). A document form over usermark_v with the lines
// useritem_v; its own steps:
//   Add     one rights row per row of the function list (menuitem), every tick set;
//   Edit    the user's rows checked against the function list and rebuilt by function name when
//           the list changed;
//   Save    usright from the ticks, the typed password stored as its salted hash (a new user must
//           type one), the id looked for again inside the save's transaction;
//   Print   the user report window `pusermark` with the shown user's id and this window's session.
// The "可用" tick clears the other nine when cleared and sets them when set while all nine are clear.
// The pick list `seekuser` ("業務選擇視窗") lists the users from a start id.

#include "framework/shapes.h"

class QLineEdit;

namespace vm {

struct MenuItemRow;

// The rule of the "可用" tick on a row: the ten ticks after the first one was changed to `usable`.
QList<bool> usableTicked(const QList<bool> &ticks, bool usable);
// A rights string from ten ticks: '1' set, '0' clear, the first tick first.
QString rightsText(const QList<bool> &ticks);

class usermark : public docform
{
    Q_OBJECT
public:
    usermark();

    QLineEdit *passwordInput() const { return m_password; }
    xbrowse *rightsGrid() const { return lineGrid(1); }

    // The steps, as the command bar runs them (public for tests and scripts).
    void fillFromFunctionList();
    // The function list check of Edit; true when the rows were rebuilt.
    bool checkFunctionList();

protected:
    void onOpened(const QVariantList &args) override;

private:
    bool prepareSave();
    QString recheckId() const;
    void tickChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void showFirstRight();

    QLineEdit *m_password = nullptr;
    bool m_ticking = false;
};

// Registers usermark and seekuser with the form factory.
void registerUserWindows();

} // namespace vm
