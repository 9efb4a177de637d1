#pragma once
// The lookup grid `showgrid` that every pick-list and browse window shows: a grid whose first
// column holds the key a pick returns, an OK and a cancel button.
//
// A pick (double click or Enter in the first column, a double click in the second column, OK)
// stores the key of the current row in the window's `pkeyvalue`, sets its `pshowmark` and
// closes the window; cancel stores "NOSHOW". A window may replace each operation with its own
// by setting onPick / onOk / onCancel.

#include "framework/stdforms.h"
#include "platform/db/bufferedview.h"

#include <QAbstractTableModel>
#include <QFrame>
#include <QStyledItemDelegate>
#include <QStringList>
#include <QList>
#include <QPointer>
#include <QVariantList>
#include <functional>

class QAbstractItemModel;
class QTableView;
class QToolButton;

namespace vm {

namespace db {
class DataSession;
}

// The cells of a lookup grid, drawn as the standard delegate draws them (the same pixels), but
// a plain one-line text that fits its cell is shaped once instead of three times (measured for
// its place, measured again for eliding, laid out to be drawn). A cell that has anything else (a
// picture, a check box, wrapped or elided text, several lines, the focus, an editor) is drawn by
// the standard delegate itself.
class ListCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class showgrid : public QFrame
{
    Q_OBJECT
public:
    explicit showgrid(QWidget *parent = nullptr);

    QTableView *Grid1() const { return m_grid; }
    QToolButton *Command1() const { return m_ok; }
    QToolButton *Command2() const { return m_cancel; }

    // The record source. Column 0 is the key; the window sets the header captions on the model.
    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const;

    // The key of the current row ("" when there is none).
    QString currentKey() const;

    // The standard operations; each may be replaced by the window.
    void pick();
    void ok();
    void cancel();
    std::function<void()> onPick;
    std::function<void()> onOk;
    std::function<void()> onCancel;
    // OK with no row chosen (an empty list too) answers a blank key; with a row it picks it.
    void okAnswersBlankWhenEmpty();

    // Light cyan for the current row, white for the others.
    static QColor currentRowColor();

    // Whether a double click in any column picks (else only in the first two).
    bool pickInAnyColumn = false;
    // The answer a pick gives for the current row's key (unset: the key as shown, trimmed).
    std::function<QString(const QString &)> answerOf;

Q_SIGNALS:
    void picked(const QString &key);
    void cancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void standardPick();
    void standardCancel();
    void finish(const QString &value, bool shown);

    QTableView *m_grid = nullptr;
    QToolButton *m_ok = nullptr;
    QToolButton *m_cancel = nullptr;
    bool m_fitted = false;   // the grid's columns are kept fitted (from its first show)
};

// ---- seek windows ------------------------------------------------------------------------------
//
// Every pick-list window over a seek view (`_sv`) is one data-driven window: a modal standard
// form holding a showgrid over the view, opened with the start value, the top and the left of
// the window (character units). It stores the start value in pkeyvalue, re-reads its seek view
// so the list begins at the first key at or after the start value, and answers pkeyvalue when
// it closes: the picked key, or "NOSHOW" after cancel.

struct SeekColumn {
    QString field;      // a column of the seek view
    QString caption;    // the grid header
    // A derived column (a name joined with another field, a value looked up by the key):
    // the value shown for a row of the seek view. The field is not used when this is set.
    std::function<QVariant(const db::BufferedView &view, int row)> value = {};
    // The same for a browse window that reads its table in pages (BrowseDecl::table): the value
    // for a row given as its fields' values by name.
    std::function<QVariant(const QVariantHash &row)> rowValue = {};
};

// Chosen columns of a view with their captions, for a grid; rows fetched as the view fetches.
// A column naming no field of the view is reported when the model is made.
class SeekColumnModel : public QAbstractTableModel
{
public:
    SeekColumnModel(db::BufferedView *src, const QList<SeekColumn> &columns, QObject *parent = nullptr);

    db::BufferedView *source() const { return m_src; }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    QPointer<db::BufferedView> m_src;
    QList<int> m_cols;
    QStringList m_captions;
    QList<std::function<QVariant(const db::BufferedView &, int)>> m_derived;
};

struct SeekDef {
    QString name;                // the window's name ("seeksales"), opened through the form factory
    QString caption;             // the window's caption
    QString view;                // the seek view ("sales_sv")
    QList<SeekColumn> columns;   // the first is the key the pick returns
    int width = 420;             // the window's size in pixels
    int height = 360;
    bool blankOnEmptyOk = false; // OK over an empty list answers a blank key (else it waits)
    int fetchRows = 0;           // rows read at a time (0: kFetchRows)
    bool pickInAnyColumn = false;   // a double click in any column picks (else the first two)
    QString formSet = {};        // the form set's name (scripts, rights) when not `name`
    int answerBytes = 0;         // a picked key blank-padded to this many Big5 bytes (0: as shown)
    bool centred = false;        // centred in the main window whatever top and left it is given
};

class seekwindow : public stdforms
{
    Q_OBJECT
public:
    explicit seekwindow(const SeekDef &def, QWidget *parent = nullptr);
    ~seekwindow() override;

    bool isModalWindow() const override { return true; }
    const SeekDef &def() const { return m_def; }
    showgrid *grid() const { return m_grid; }
    db::BufferedView *seekView() const { return m_view; }

    // Rows a seek view reads at a time (the rest is fetched while the list scrolls).
    static constexpr int kFetchRows = 200;

protected:
    void buildControls() override;
    // Arguments: start value, top, left; optionally the opener's data session (a QObject).
    void onInit(const QVariantList &args) override;

private:
    SeekDef m_def;
    showgrid *m_grid = nullptr;
    db::DataSession *m_ownSession = nullptr;
    QPointer<db::DataSession> m_session;
    QString m_alias;
    QPointer<db::BufferedView> m_view;
    class QAbstractItemModel *m_columns = nullptr;
};

// Makes a seek window openable by its name through the form factory.
void registerSeekWindow(const SeekDef &def);
// Opens a seek window by name: the picked key or "NOSHOW".
QString showSeek(const QString &name, const QString &startValue, double top, double left,
                 db::DataSession *session = nullptr);

} // namespace vm
