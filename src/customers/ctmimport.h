#pragma once
// ctmin: the customer import window. The user names, slot by slot, the customer field of each
// column of the file; the import itself is CustomerImport (customerimport.h).

#include "framework/stdforms.h"

#include <QList>
#include <functional>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QAbstractButton;

namespace vm::customers {

class CustomerImportWindow : public stdforms
{
    Q_OBJECT

public:
    static constexpr int kSlots = 20;

    CustomerImportWindow();

    bool isModalWindow() const override { return true; }

    // The file chooser of "瀏覽" (prompt, open-button caption); tests replace it. Answers the
    // chosen path, or "" when cancelled.
    static std::function<QString(QWidget *, const QString &prompt, const QString &accept)> &filePicker();

    QLineEdit *fileBox() const { return m_file; }
    QLineEdit *slotName(int slot) const { return m_names.at(slot); }   // 0-based
    QString slotShown(int slot) const;                                 // "C 10 0"
    QButtonGroup *kindGroup() const { return m_kind; }
    QButtonGroup *modeGroup() const { return m_mode; }
    QPushButton *importButton() const { return m_import; }
    QAbstractButton *quitButton() const { return m_quit; }

    // The name check of a slot (1-based 2..20): true when accepted, the slot then showing its field.
    bool checkSlot(int slot);
    void runImport();

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;

private:
    void showSlot(int slot, const QString &type, int width, int decimals);

    QButtonGroup *m_kind = nullptr;
    QButtonGroup *m_mode = nullptr;
    QLineEdit *m_file = nullptr;
    QList<QLineEdit *> m_names, m_types, m_widths, m_decimals;
    QPushButton *m_import = nullptr;
    QAbstractButton *m_quit = nullptr;
    bool m_checking = false;
};

void registerCustomerImport();

} // namespace vm::customers
