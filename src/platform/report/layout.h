#pragma once
// Report and label layouts: what a layout file holds, read from JSON. A layout is found by its
// bare name (without folder or extension) in the report folders; sizes are in millimetres.
//
// {
//   "page":   {"width": 210, "height": 297, "orientation": "portrait",
//              "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
//   "font":   {"family": "Noto Sans CJK TC", "size": 10},            default font of the items
//   "fonts":  {"big": {"size": 16, "bold": true}},                    named fonts (over the default)
//   "printer": "PAPERSIZE=9\r\nCOPIES=1\r\n",                         stored printer settings
//   "bands":  {"title": BAND, "pageHeader": BAND, "detail": BAND, "pageFooter": BAND,
//              "summary": BAND},
//   "groups": [{"expression": "kind", "newPage": false, "header": BAND, "footer": BAND}],
//   "label":  {"across": 3, "down": 8, "width": 70, "height": 37, "hgap": 0, "vgap": 0}
// }
// BAND = {"height": 8, "items": [ITEM...]}
// ITEM = {"type": "text"|"field"|"expression"|"line"|"box"|"picture",
//         "x": 0, "y": 0, "width": 40, "height": 6,                   within the band
//         "text": "...", "field": "name", "expression": "js", "file": "logo.png",
//         "font": "big" or {...}, "align": "left"|"center"|"right", "wrap": false,
//         "decimals": 2, "thousands": true,                          numbers
//         ("decimals": "amount_decimals": the places the run's variable of that name holds)
//         "aggregate": "sum"|"count"|"avg"|"min"|"max", "reset": "report"|"page"|<group level>,
//         "name": "total",                      a total's value as a variable of the band's expressions
//         "pen": 0.2, "fill": "#e0e0e0"}                              lines and boxes
// A picture shows the file "file", or, with "field", the file whose path the row's field holds
// (a blank path or one that names no readable picture leaves its box empty); it keeps its
// proportions inside its box.
// A label layout ("label" present) prints its detail band once per row into cells across, then
// down the page, below the page header and above the page footer of every page; its title,
// summary and groups are not used.

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace vm::report {

struct FontSpec {
    QString family;
    double size = 10;      // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    friend bool operator==(const FontSpec &, const FontSpec &) = default;
};

enum class ItemKind { Text, Field, Expression, Line, Box, Picture };
enum class Aggregate { None, Sum, Count, Avg, Min, Max };

struct Item {
    ItemKind kind = ItemKind::Text;
    QRectF rect;           // mm, relative to the band's top-left corner
    QString text;          // text
    QString field;         // field; for a picture, the field holding the picture's path
    QString expression;    // expression
    QString file;          // picture, a bare name or relative to the layout's folder
    FontSpec font;
    Qt::Alignment align = Qt::AlignLeft;
    bool wrap = false;
    int decimals = -1;     // -1: as the value is
    QString decimalsFrom;  // else the variable of the run that holds the places (0 to 4)
    bool thousands = false;
    Aggregate aggregate = Aggregate::None;
    int reset = 0;         // 0 report, -1 page, n >= 1 group level n
    QString name;          // a total's name: its value is a variable of its band's expressions
    double pen = 0.2;      // mm
    QColor fill;           // invalid: no fill
};

enum class BandKind { Title, PageHeader, GroupHeader, Detail, GroupFooter, PageFooter, Summary };

struct Band {
    double height = 0;     // mm; 0 means the band is absent
    QList<Item> items;
    bool isEmpty() const { return height <= 0; }
};

struct Group {
    QString expression;
    bool newPage = false;
    Band header;
    Band footer;
};

struct LabelSetup {
    int across = 1;
    int down = 1;
    double width = 0;
    double height = 0;
    double hgap = 0;
    double vgap = 0;
};

struct PageSetup {
    double width = 210;    // mm, as printed (after orientation)
    double height = 297;
    bool landscape = false;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
};

struct Layout {
    QString name;
    QString folder;        // where the file was found (pictures are looked up there)
    PageSetup page;
    FontSpec font;
    Band title, pageHeader, detail, pageFooter, summary;
    QList<Group> groups;   // outermost first
    std::optional<LabelSetup> label;
    QString printerSettings;  // KEY=value lines, each ended by a carriage return
    QString driverData;       // printer-driver data stored with the layout
};

// The default font family of the layouts: it has the Chinese glyphs.
QString defaultFontFamily();

// Reads a layout from JSON text. On failure returns nothing and *error says where and why.
std::optional<Layout> parseLayout(const QByteArray &json, QString *error = nullptr);
// The stored printer settings of a layout file, and their rewrite: the file keeps everything
// else as it was; the printer-driver data is cleared. The write is atomic.
std::optional<QString> readPrinterSettings(const QString &file, QString *error = nullptr);
bool storePrinterSettings(const QString &file, const QString &settings, QString *error = nullptr);

// The layout file of a bare name in the folders, in order: "<folder>/<name>.json", matched
// without regard to case. Names with a folder part or a dot-dot are refused. Empty when not found.
QString findLayoutFile(const QString &name, const QStringList &folders);

// Finds and reads a layout. Errors (not found, bad file) come back in *error as a text for
// the clerk (Chinese).
std::optional<Layout> loadLayout(const QString &name, const QStringList &folders,
                                 QString *error = nullptr);

} // namespace vm::report
