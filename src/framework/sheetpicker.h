#pragma once
// The spreadsheet branch of the text input getkey: the input's text, or a file chosen in the
// open-file dialog when the text is blank, is opened in the desktop's spreadsheet program and read
// into memory, where the program can reach its cells (the open workbook of the run).

#include "platform/sheet/workbookreader.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace vm {

struct SheetPick {
    QString path;                    // the input's new value: the path, empty when none was chosen
    bool read = false;               // the workbook was read (then lastWorkbook() holds it)
};

// text: the input's text. Returns the new value of the input and whether the file was read.
// A file that cannot be read is reported ("W無法讀取試算表檔案:" and the path); the value is
// still the path, as typed.
SheetPick pickSpreadsheet(QWidget *parent, const QString &text);

// The workbook read by the last pick, kept for the program until the next pick replaces it.
const std::optional<sheet::WorkbookData> &lastWorkbook();

// The open-file dialog of the pick; tests replace it (an empty answer = cancelled).
using SheetFileChooser = std::function<QString(QWidget *parent)>;
void setSheetFileChooser(SheetFileChooser chooser);

} // namespace vm
