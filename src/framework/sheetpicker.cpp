/*
 * Resolves a path from the typed text or a file dialog, reads that workbook into one program-wide
 * slot and then opens it for the user. The slot and the replaceable chooser are function-local
 * statics, made at first use.
 */
#include "framework/sheetpicker.h"

#include "common/eprint.h"
#include "common/msgbox.h"
#include "common/settings.h"

#include <QFileDialog>

namespace vm {

namespace {
std::optional<sheet::WorkbookData> &workbook()
{
    static std::optional<sheet::WorkbookData> w;
    return w;
}
SheetFileChooser &chooser()
{
    static SheetFileChooser c;
    return c;
}
QString askFile(QWidget *parent)
{
    if (chooser())
        return chooser()(parent);
    return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                        QStringLiteral("Excel (*.xlsx *.xls);;* (*)"));
}
} // namespace

void setSheetFileChooser(SheetFileChooser c)
{
    chooser() = std::move(c);
}

const std::optional<sheet::WorkbookData> &lastWorkbook()
{
    return workbook();
}

SheetPick pickSpreadsheet(QWidget *parent, const QString &text)
{
    SheetPick pick;
    pick.path = text.trimmed();
    if (pick.path.isEmpty())
        pick.path = askFile(parent);
    if (pick.path.isEmpty())
        return pick;
    QString error;
    // The slot is overwritten even when the read fails, so lastWorkbook() is then empty. A
    // cancelled dialog returns earlier and leaves the previous workbook in place.
    workbook() = sheet::readWorkbook(pick.path, &error);
    pick.read = workbook().has_value();
    if (!pick.read) {
        msgbox(tr2("W無法讀取試算表檔案:", "WCannot read the spreadsheet file:")
               + pick.path);
        return pick;
    }
    excelopen(pick.path, 1);
    return pick;
}

} // namespace vm
