/*
 * Turns a tab-separated data text into a chart image and keeps both in one JSON text.
 * chartObjectWithData reads the settings, has parseChartData build the ChartData, passes that to
 * drawChart and stores the PNG as base64; chartObjectPicture later decodes it without drawing
 * again. drawChart relies on the parser giving each series one value per category. No state is
 * kept between calls.
 */
#include "common/chartobject.h"

#include "platform/report/layout.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vm {

namespace {

const QColor kSeriesColours[] = {QColor(0x33, 0x66, 0xcc), QColor(0xdc, 0x39, 0x12), QColor(0xff, 0x99, 0x00),
                                 QColor(0x10, 0x96, 0x18), QColor(0x99, 0x00, 0x99), QColor(0x00, 0x99, 0xc6)};

// s numbers a series, or a slice in a pie, and must not be negative. Colours repeat: with six
// entries, 6 gets the colour of 0.
QColor seriesColour(int s)
{
    return kSeriesColours[s % int(std::size(kSeriesColours))];
}

// A rounded top for the value axis: 1, 2 or 5 times a power of ten.
qint64 niceTop(qint64 v)
{
    if (v <= 0)
        return 1;
    qint64 step = 1;
    // Finds the largest power of ten not above v. For 37 that is 10, and the loop below then tries
    // 10 and 20 and returns 50.
    while (step * 10 <= v)
        step *= 10;
    for (qint64 m : {1, 2, 5, 10})
        if (m * step >= v)
            return m * step;
    return 10 * step;
}

// Draws the first series clockwise from twelve o'clock. Negative values count as 0, and without a
// positive value nothing is drawn, which also avoids dividing by a zero total.
void drawPie(QPainter &p, const ChartData &d, const QRectF &area)
{
    const QList<qint64> values = d.series.value(0);
    qint64 total = 0;
    for (qint64 v : values)
        total += std::max<qint64>(v, 0);
    if (total <= 0)
        return;
    const double side = std::min(area.width(), area.height());
    const QRectF circle(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
    int start = 90 * 16;
    for (int i = 0; i < values.size(); ++i) {
        // Qt measures pie angles in sixteenths of a degree, counter-clockwise, so a negative span
        // runs clockwise. Values 1 and 3 give spans of -1440 and -4320, starting at 1440 and then
        // at 0.
        const int span = -int(std::lround(double(std::max<qint64>(values.at(i), 0)) / double(total) * 360 * 16));
        p.setBrush(seriesColour(i));
        p.setPen(QPen(Qt::white, 1));
        p.drawPie(circle, start, span);
        start += span;
    }
}

} // namespace

ChartData parseChartData(const QString &text)
{
    ChartData d;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = t.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (i == 0) {
            d.xCaption = line.section(QLatin1Char('\t'), 1);
            continue;
        }
        // The line end after the last point leaves one empty piece, which is no point; an empty
        // line further up still becomes a point.
        if (line.isEmpty() && i == lines.size() - 1)
            break;
        const QStringList cells = line.split(QLatin1Char('\t'));
        const int point = int(d.categories.size());
        d.categories << cells.value(0);
        for (int s = 1; s < cells.size(); ++s) {
            // A series that first appears at a later point gets zeros for the points before it:
            // first seen at point 2, it starts as 0, 0 and its own value lands at index 2.
            while (d.series.size() < s)
                d.series.append(QList<qint64>(point, 0));
            d.series[s - 1].append(cells.at(s).trimmed().toLongLong());
        }
        // Pads lines with fewer cells, so that every series holds exactly point + 1 values before
        // the next line is appended.
        for (QList<qint64> &values : d.series)
            while (values.size() <= point)
                values.append(0);
    }
    return d;
}

QImage drawChart(const ChartData &d, const QString &kind, QSize size, const QString &title)
{
    QImage img(size.expandedTo(QSize(60, 40)), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(report::defaultFontFamily());
    font.setPixelSize(std::max(10, img.height() / 28));
    p.setFont(font);
    const QFontMetrics fm(font);
    const int line = fm.height();
    QRectF area(8, 8, img.width() - 16, img.height() - 16);
    if (!title.isEmpty()) {
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), area.top(), area.width(), line), Qt::AlignHCenter, title);
        area.setTop(area.top() + line + 4);
    }
    if (kind == QLatin1String("pie")) {
        drawPie(p, d, area);
        return img;
    }
    // Both start at 0, so the scale includes the zero line even when the values are all positive
    // or all negative.
    qint64 top = 0, bottom = 0;
    for (const QList<qint64> &values : d.series)
        for (qint64 v : values) {
            top = std::max(top, v);
            bottom = std::min(bottom, v);
        }
    // Values from -3 to 37 give a scale from -5 to 50. As top is at least 1 and bottom at most 0,
    // yOf does not divide by zero.
    top = niceTop(top);
    bottom = bottom < 0 ? -niceTop(-bottom) : 0;
    const int labelWidth = fm.horizontalAdvance(QString::number(std::max(top, -bottom))) + fm.horizontalAdvance(QLatin1Char('-')) + 6;
    QRectF plot(area.left() + labelWidth, area.top() + line / 2.0, area.width() - labelWidth,
                area.height() - line / 2.0 - 2 * line - 4);
    if (plot.width() <= 0 || plot.height() <= 0)
        return img;
    auto yOf = [&](qint64 v) { return plot.bottom() - double(v - bottom) / double(top - bottom) * plot.height(); };
    // Axes and the value marks.
    p.setPen(QPen(QColor(0xcc, 0xcc, 0xcc), 1));
    for (int i = 0; i <= 4; ++i) {
        // Whole-number division: a scale from 0 to 50 is marked 0, 12, 25, 37 and 50. The line is
        // drawn at the rounded value, so it agrees with its label.
        const qint64 v = bottom + (top - bottom) * i / 4;
        const double y = yOf(v);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.save();
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), y - line / 2.0, labelWidth - 4, line), Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
        p.restore();
    }
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.drawLine(QPointF(plot.left(), yOf(0)), QPointF(plot.right(), yOf(0)));
    const int points = int(d.categories.size());
    const int series = int(d.series.size());
    if (points > 0) {
        const double slot = plot.width() / points;
        for (int i = 0; i < points; ++i)
            p.drawText(QRectF(plot.left() + i * slot, plot.bottom() + 2, slot, line), Qt::AlignHCenter | Qt::AlignTop,
                       fm.elidedText(d.categories.at(i), Qt::ElideRight, int(slot)));
        if (kind == QLatin1String("line")) {
            for (int s = 0; s < series; ++s) {
                QPainterPath path;
                for (int i = 0; i < points; ++i) {
                    const QPointF pt(plot.left() + (i + 0.5) * slot, yOf(d.series.at(s).value(i)));
                    if (i == 0)
                        path.moveTo(pt);
                    else
                        path.lineTo(pt);
                }
                p.setPen(QPen(seriesColour(s), std::max(3, img.height() / 70)));
                p.setBrush(Qt::NoBrush);
                p.drawPath(path);
            }
        } else if (series > 0) {
            // The columns of one point share the middle 80 % of its slot: a slot of 100 with two
            // series gives bars 40 wide, starting at 10 and 50.
            const double bar = slot * 0.8 / series;
            for (int i = 0; i < points; ++i)
                for (int s = 0; s < series; ++s) {
                    const double x = plot.left() + i * slot + slot * 0.1 + s * bar;
                    const double y0 = yOf(0), y1 = yOf(d.series.at(s).value(i));
                    p.fillRect(QRectF(x, std::min(y0, y1), bar, std::abs(y1 - y0)), seriesColour(s));
                }
        }
    }
    p.setPen(Qt::black);
    p.drawText(QRectF(plot.left(), area.bottom() - line, plot.width(), line), Qt::AlignHCenter, d.xCaption);
    return img;
}

QString chartObjectWithData(const QString &object, const QString &dataText)
{
    // Unreadable text gives an empty object, so each setting falls back to its default.
    QJsonObject o = QJsonDocument::fromJson(object.toUtf8()).object();
    const QString kind = o.value(QLatin1String("kind")).toString(QStringLiteral("bar"));
    const int width = o.value(QLatin1String("width")).toInt(640);
    const int height = o.value(QLatin1String("height")).toInt(400);
    // The size is limited for drawing only: a width of 5000 is drawn at 4000 but goes back into
    // the object as 5000.
    const QImage img = drawChart(parseChartData(dataText), kind, QSize(std::clamp(width, 60, 4000), std::clamp(height, 40, 4000)),
                                 o.value(QLatin1String("title")).toString());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    o.insert(QLatin1String("kind"), kind);
    o.insert(QLatin1String("width"), width);
    o.insert(QLatin1String("height"), height);
    o.insert(QLatin1String("data"), dataText);
    o.insert(QLatin1String("picture"), QString::fromLatin1(png.toBase64()));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A missing picture decodes to no bytes, which gives a null image.
QImage chartObjectPicture(const QString &object)
{
    const QJsonObject o = QJsonDocument::fromJson(object.toUtf8()).object();
    return QImage::fromData(QByteArray::fromBase64(o.value(QLatin1String("picture")).toString().toLatin1()), "PNG");
}

} // namespace vm
