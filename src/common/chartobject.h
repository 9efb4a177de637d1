#pragma once
// Charts in a table field. A chart object is a text kept in a memo field: JSON of its settings,
// the data handed to it and the picture drawn from them, so that a report or a window shows the
// picture and a later hand-over redraws it:
//   {"kind": "bar" | "line" | "pie", "width": 640, "height": 400, "title": "...",
//    "data": "<the data text>", "picture": "<base64 PNG>"}
// A template's object needs only its settings; an empty or unreadable text is a bar chart of
// 640 x 400 pixels.
//
// The data text: a first line of a blank, a tab and the caption of the x axis; then one line
// per point: the x text, and for each series a tab and a whole number. Lines end in CR LF.

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace vm {

struct ChartData {
    QString xCaption;
    QStringList categories;          // the x texts, one per point
    QList<QList<qint64>> series;     // series[s][point]; a missing value is 0
};

// Reads a data text (either line end; a line without a tab is a point without values).
ChartData parseChartData(const QString &text);

// The chart drawn with the painter on white: "bar" grouped columns, "line" a line per series,
// "pie" the first series' shares; any other kind is drawn as "bar". The x caption is written
// under the axis, the title above.
QImage drawChart(const ChartData &data, const QString &kind, QSize size, const QString &title = {});

// The chart object with the data text handed to it: its settings kept, "data" replaced and
// "picture" drawn again.
QString chartObjectWithData(const QString &object, const QString &dataText);

// The picture of a chart object (a null image when it has none).
QImage chartObjectPicture(const QString &object);

} // namespace vm
