#pragma once
// The range choosers of the report windows: a label "查詢範圍 從" (pchoice_x) or "查詢代號 從"
// (pchoice_w), the start xbeginno, the label "至" and the end xendno. pchoice_x's ends are plain
// text boxes (stextbox), pchoice_w's coded key inputs (bgetkey) with their lookup windows.
//
// Each end may be preset when the chooser is set up (applyPresets()): pdispvalue 1 the smallest,
// 2 the largest value of a column of a table, always found by a query (pchoice_x: pdispkey over
// pdispselect; pchoice_w: pshowkey over pshowselect); an empty table leaves the end blank. A
// right click on either label or on the end copies the start into the end (an empty start
// empties the end); the start keeps its own right click.

#include "framework/bgetkey.h"
#include "framework/controls.h"
#include "framework/stextbox.h"

#include <QFrame>
#include <QString>

#include <optional>

namespace vm {

// The smallest (largest false) or largest value of `column` over the registry table `table`, as
// an input shows it (dates in the date format, numbers with the field's places); nothing when
// the table has no rows. *error is set and nothing given when the table or column is unknown.
std::optional<QString> rangePresetValue(const QString &table, const QString &column, bool largest,
                                        QString *error = nullptr, const QWidget *context = nullptr);
// Empty when the registry has the table and column; else the refusal's text.
QString checkRangePreset(const QString &table, const QString &column);

class rangechooser : public QFrame
{
    Q_OBJECT
public:
    slabel *Slabel1 = nullptr;
    slabel *Slabel2 = nullptr;
    QLineEdit *begin() const { return m_begin; }
    QLineEdit *end() const { return m_end; }
    // The typed values, without surrounding blanks.
    QString beginValue() const;
    QString endValue() const;
    // The end takes the start's value, whatever it is.
    void copyStartToEnd();
    // The presets of both ends; the errors met (an unknown table or column presets nothing).
    virtual QStringList applyPresets() = 0;

protected:
    rangechooser(const QString &caption, QWidget *parent);
    void placeEnds(QLineEdit *begin, QLineEdit *end);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_begin = nullptr;
    QLineEdit *m_end = nullptr;
};

class pchoice_x : public rangechooser
{
    Q_OBJECT
public:
    explicit pchoice_x(QWidget *parent = nullptr);
    stextbox *xbeginno = nullptr;
    stextbox *xendno = nullptr;
    QStringList applyPresets() override;
};

class pchoice_w : public rangechooser
{
    Q_OBJECT
public:
    explicit pchoice_w(QWidget *parent = nullptr);
    bgetkey *xbeginno = nullptr;
    bgetkey *xendno = nullptr;
    QStringList applyPresets() override;
};

} // namespace vm
