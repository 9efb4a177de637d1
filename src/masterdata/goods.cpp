// The goods form (goods) with its pick list, query window, hit list, browse window, copy-source
// dialog and picture zoom window.

#include "masterdata/goods.h"

#include "common/msgbox.h"
#include "common/readfailure.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "framework/controls.h"
#include "framework/fgetkey.h"
#include "framework/getimage.h"
#include "framework/binding.h"
#include "framework/getkey.h"
#include "framework/textget.h"
#include "platform/db/datasession.h"
#include "framework/leaveguard.h"
#include "framework/reportwindow.h"
#include "framework/shapes.h"
#include "framework/stextbox.h"
#include "masterdata/lookups.h"
#include "platform/db/bufferedview.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/big5.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QVBoxLayout>

namespace vm::masterdata {

namespace {

// Serves both as the table name and as the name the goods form is registered under; kKey is the
// code column the lookups, checks and print ranges work on.
const QString kGoods = QStringLiteral("goods");
const QString kKey = QStringLiteral("goodno");


// n counts from 1, like the field names udfcap1 to udfcap20, while the settings array starts at 0:
// n = 1 reads element 0. Both the stored and the shown captions come through here, so they are cut
// to the same length.
QString fieldCaption(int n)
{
    return text::big5Left(settings::goodsFieldCaption[n - 1].text(), 20);
}

// The kind names in stored order, for the drop-down, a blank first. A read that failed gives no
// names, and its warning in failure.
QStringList kindNames(QString *failure)
{
    // The blank is put in before anything can fail, so that each return below gives a list whose
    // first entry means "no kind".
    QStringList out{QString()};
    if (!db::Store::current())
        return out;
    const db::QueryResult r =
        db::runQuery(db::Store::current()->connection(), QStringLiteral("SELECT kindno FROM kind ORDER BY \"_id\""));
    // The text is written only on failure. The caller passes an empty string and takes a non-empty
    // one afterwards as the sign that the read failed.
    if (!r.ok) {
        *failure = readFailureText(QStringLiteral("kind"), r);
        return out;
    }
    for (const QVariantMap &row : r.rows)
        out << row.value(QStringLiteral("kindno")).toString().trimmed();
    return out;
}

// The same for a window that is opening: a read that failed is shown with its reason.
QStringList shownKindNames()
{
    QString failure;
    const QStringList names = kindNames(&failure);
    if (!failure.isEmpty())
        msgbox(failure);
    return names;
}

// Works on a copy and hands it back, so declarations can be placed inline in the field list. Pages
// count from 1 in the order of d.pages in goodsDecl: 1 is 基本資料, 2 is 專屬欄位, 3 is 照片明細.
FieldDecl on(FieldDecl f, int page, bool newLine = false)
{
    f.page = page;
    f.newLine = newLine;
    return f;
}

// The fields the copy button takes from another goods row.
const char *const kCopied[] = {"goodname", "spec",   "kindno",    "unit",  "punit1", "punit2", "gw",
                               "gwunit",   "pquan1", "pquan2",    "listprice", "safeqty", "stocks",
                               "cost",     "desc2",  "model",     "size1", "gbarcode", "sgoodno"};

// ---- picture zoom ----------------------------------------------------------------------------

// goodspg: the picture large, with its path. Arguments: the field name (unused), the path and
// the opener's mode. The path is handed in by value and the window writes no table: in modes 1
// and 3 the path may be typed or picked, and the result is the path shown when it closes, which
// the opener puts into its own input.
class GoodsPicture : public stdforms
{
public:
    GoodsPicture() : stdforms(QStringLiteral("goodspg")) { setWindowTitle(tr2("圖片放大檢視視窗", "Picture")); }
    bool isModalWindow() const override { return true; }

    QLabel *picture() const { return m_picture; }
    QLineEdit *pathBox() const { return m_path; }
    QToolButton *browseButton() const { return m_browse; }

protected:
    void buildControls() override
    {
        auto *lay = new QVBoxLayout(this);
        m_picture = new QLabel(this);
        m_picture->setObjectName(QStringLiteral("Image1"));
        m_picture->setMinimumSize(480, 360);
        m_picture->setFrameShape(QFrame::Box);
        m_picture->setAlignment(Qt::AlignCenter);
        lay->addWidget(m_picture, 1);
        auto *row = new QHBoxLayout;
        m_path = new QLineEdit(this);
        m_path->setObjectName(QStringLiteral("photopath"));
        m_path->setMaxLength(80);
        m_browse = new QToolButton(this);
        m_browse->setObjectName(QStringLiteral("Scmdbtn1"));
        m_browse->setText(QStringLiteral("..."));
        auto *close = new QPushButton(tr2("關閉", "Close"), this);
        close->setObjectName(QStringLiteral("closebtn"));
        row->addWidget(m_path, 1);
        row->addWidget(m_browse);
        row->addWidget(close);
        lay->addLayout(row);
        // An empty answer from the file chooser leaves path and picture as they are. After setText
        // the picture has to be loaded here, because QLineEdit does not emit editingFinished for a
        // text set by the program.
        connect(m_browse, &QToolButton::clicked, this, [this] {
            const QString p = getimage::fileChooser()(this);
            if (!p.isEmpty()) {
                m_path->setText(p);
                show(p);
            }
        });
        // editingFinished comes with Enter or when the box loses the focus, so the file is loaded
        // once the path is complete and not at every key.
        connect(m_path, &QLineEdit::editingFinished, this, [this] { show(m_path->text()); });
        // This is where the text of the box becomes the result. Until then pkeyvalue is the path
        // onInit was given, which the opener compares with its own and finds unchanged.
        connect(close, &QPushButton::clicked, this, [this] {
            pkeyvalue = m_path->text();
            release();
        });
    }
    void onInit(const QVariantList &args) override
    {
        // QList::value gives an invalid QVariant for a missing argument, so a call without
        // arguments ends with an empty path and mode 0, which is read-only.
        const QString path = args.value(1).toString().trimmed();
        const int mode = args.value(2).toInt();
        const bool editing = mode == 1 || mode == 3;
        pkeyvalue = path;
        m_path->setText(path);
        m_path->setReadOnly(!editing);
        m_browse->setEnabled(editing);
        show(path);
    }
    // The pixmap is scaled to the label's size, so a new window size needs a new scaling. It
    // starts again from the file, which keeps the picture from getting coarser with repeated
    // scaling. A resize that comes before buildControls finds m_path still null, hence the test.
    void resizeEvent(QResizeEvent *e) override
    {
        stdforms::resizeEvent(e);
        show(m_path ? m_path->text() : QString());
    }

private:
    // This overload hides QWidget::show() inside the class: an unqualified show() without an
    // argument does not compile here. Callers that hold a pointer to a base class still reach the
    // widget's own one.
    void show(const QString &path)
    {
        if (!m_picture)
            return;
        const QPixmap p(path.trimmed());
        if (p.isNull()) {
            m_picture->clear();   // a missing picture: an empty frame
            return;
        }
        // With the setting at "0" the proportions are kept, otherwise the picture fills the label.
        // A picture of 800 x 400 in a label of 480 x 360 becomes 480 x 240 in the first case and
        // 480 x 360 in the second.
        const bool keep = settings::goodsPictureStretch.is("0");
        m_picture->setPixmap(p.scaled(m_picture->size(), keep ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio,
                                      Qt::SmoothTransformation));
    }

    QLabel *m_picture = nullptr;
    QLineEdit *m_path = nullptr;
    QToolButton *m_browse = nullptr;
};

// ---- copy source -----------------------------------------------------------------------------

// goodref: a goods code that must be on file (blank passes); OK answers it padded to 20,
// cancel an empty text.
class GoodsCopySource : public stdforms
{
public:
    GoodsCopySource() : stdforms(QStringLiteral("goodref")) { setWindowTitle(tr2("貨品基本拷貝資料輸入", "Copy goods from")); }
    bool isModalWindow() const override { return true; }
    fgetkey *keyInput() const { return m_key; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void buildControls() override
    {
        auto *lay = new QVBoxLayout(this);
        m_key = new fgetkey(this);
        m_key->setObjectName(QStringLiteral("fgetkey1"));
        m_key->setCaption(tr2("貨品代號", "Goods code"));
        // The input gets its pick list by name: seekgood is registered in registerGoodsWindows,
        // and table, key and order have to fit it. GoodsQuickAdd sets up its code input with the
        // same four values.
        m_key->pshowform = QStringLiteral("seekgood");
        m_key->pshowselect = kGoods;
        m_key->pshowkey = kKey;
        m_key->pshoworder = QStringLiteral("goodn");
        m_key->Text1()->setMaxLength(20);
        lay->addWidget(m_key);
        auto *row = new QHBoxLayout;
        m_ok = new QPushButton(tr2("確定", "OK"), this);
        m_ok->setObjectName(QStringLiteral("command1"));
        m_cancel = new QPushButton(tr2("取消", "Cancel"), this);
        m_cancel->setObjectName(QStringLiteral("command2"));
        // Cancel is made known to the guard as a free target, and its handler does not call
        // checkFocused as OK does, so leaving the window does not depend on a valid code.
        LeaveGuard::setFreeTarget(m_cancel);
        row->addStretch(1);
        row->addWidget(m_ok);
        row->addWidget(m_cancel);
        lay->addLayout(row);
        connect(m_ok, &QPushButton::clicked, this, [this] {
            // A click on OK may come while the code is still being typed, so the check of the
            // focused input is run first. If it fails, the window stays open and pkeyvalue is not
            // touched.
            if (!LeaveGuard::instance().checkFocused())
                return;
            // The last argument also cuts longer texts, so the result has exactly 20 characters:
            // "A1" is followed by 18 blanks. A blank code gives 20 blanks, which copyFrom trims to
            // nothing and treats like a cancel.
            pkeyvalue = m_key->value().leftJustified(20, QLatin1Char(' '), true);
            release();
        });
        connect(m_cancel, &QPushButton::clicked, this, [this] {
            pkeyvalue.clear();
            release();
        });
    }
    void onInit(const QVariantList &) override
    {
        // Cleared at the start, so that a window left without OK answers the empty text that
        // stands for cancel.
        pkeyvalue.clear();
        setMode(FormMode::Editing);
        m_key->Text1()->setFocus();
    }

private:
    fgetkey *m_key = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

// ---- goods search ---------------------------------------------------------------------------

// getgoods1: the first filled of maker's number (equal), bar code (equal), kind (its goods by
// code) and name (contained, by name) finds the goods; several open the hit list lookgetg.
// Cancel answers 20 blanks; nothing found leaves the result as it was.
class GoodsSearch : public stdforms
{
public:
    GoodsSearch() : stdforms(QStringLiteral("getgoods1")) { setWindowTitle(tr2("貨品資料查詢選擇", "Goods search")); }
    bool isModalWindow() const override { return true; }

    QLineEdit *makerBox() const { return m_maker; }
    QLineEdit *barBox() const { return m_bar; }
    QLineEdit *nameBox() const { return m_name; }
    combo *kindBox() const { return m_kind; }

    // The criteria are tried in a fixed order and the first filled one alone makes up the
    // condition. The window closes at the end in every case, also when nothing was typed or found;
    // pkeyvalue then still holds the value from onInit.
    void ok()
    {
        const QString maker = m_maker->text().trimmed();
        const QString bar = m_bar->text().trimmed();
        const QString kind = text::big5Left(m_kind->currentText(), 10).trimmed();
        const QString name = m_name->text().trimmed();
        // The order by code holds for maker's number, bar code and kind; the search by name
        // replaces it with goodname. It decides both the order of the hit list and which row
        // counts as the first.
        QString where, order = kKey, value;
        if (!maker.isEmpty()) {
            where = QStringLiteral("sgoodno = '' || :c");
            value = maker;
        } else if (!bar.isEmpty()) {
            where = QStringLiteral("gbarcode = '' || :c");
            value = bar;
        } else if (!kind.isEmpty()) {
            where = QStringLiteral("kindno = '' || :c");
            value = kind;
        } else if (!name.isEmpty()) {
            where = QStringLiteral("goodname LIKE '%' || :c || '%'");
            order = QStringLiteral("goodname");
            value = name;
        }
        // where stays empty when no criterion was filled. The read is then skipped altogether,
        // since without a condition it would fetch the whole goods table.
        if (!where.isEmpty() && db::Store::current()) {
            // The view lives on the stack and the hit list gets a pointer to it. This works
            // because showForm comes back with the list's result before the block ends; a list
            // that stayed open longer would point to a destroyed view.
            db::BufferedView rows(copyView(QStringLiteral("getgoods1_rows"), kGoods, {}, {order}, where),
                                  db::Store::current()->connection());
            rows.setParam(QStringLiteral("c"), value);
            const bool read = rows.requery();
            if (read && rows.rowCount() > 0) {
                // Maker's number and bar code answer the first row even if there are several: when
                // three goods share a bar code, the lowest goods code is taken without asking.
                // Kind and name open the list as soon as there is more than one hit, and the
                // list's answer becomes the result.
                if (rows.rowCount() == 1 || !maker.isEmpty() || !bar.isEmpty())
                    pkeyvalue = rows.value(0, kKey).toString();
                else
                    pkeyvalue = showForm(QStringLiteral("lookgetg"), {QVariant::fromValue<QObject *>(&rows)});
            }
        }
        release();
    }

protected:
    void buildControls() override
    {
        auto *lay = new QVBoxLayout(this);
        auto *grid = new QGridLayout;
        // Adds a label and a box in the next free row. An empty QGridLayout already reports one
        // row, so the first call uses row 1 and the following ones 2 and 3; the kind comes after
        // them in row 4.
        auto line = [this, grid](const QString &zh, const QString &en, const QString &name, int width) {
            const int row = grid->rowCount();
            grid->addWidget(new QLabel(tr2(zh, en), this), row, 0);
            auto *box = new QLineEdit(this);
            box->setObjectName(name);
            box->setMaxLength(width);
            grid->addWidget(box, row, 1);
            // updateEnabled also reads m_kind, which is created further down. That holds as long
            // as no text is put into these boxes while the window is being built.
            connect(box, &QLineEdit::textChanged, this, [this] { updateEnabled(); });
            return box;
        };
        m_maker = line(QStringLiteral("原廠代號"), QStringLiteral("Maker's number"), QStringLiteral("sgoodno"), 30);
        m_bar = line(QStringLiteral("條碼編號"), QStringLiteral("Bar code"), QStringLiteral("gbarcode"), 25);
        m_name = line(QStringLiteral("貨品名稱"), QStringLiteral("Goods name"), QStringLiteral("goodname"), 50);
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(tr2("貨品類別", "Goods kind"), this), row, 0);
        m_kind = new combo(this);
        m_kind->setObjectName(QStringLiteral("kindno"));
        m_kind->addItems(shownKindNames());
        grid->addWidget(m_kind, row, 1);
        // Connected after addItems, because filling an empty drop-down selects its first entry and
        // would already send the signal.
        connect(m_kind, &QComboBox::currentTextChanged, this, [this] { updateEnabled(); });
        lay->addLayout(grid);
        auto *buttons = new QHBoxLayout;
        auto *okButton = new QPushButton(tr2("確定", "OK"), this);
        okButton->setObjectName(QStringLiteral("command1"));
        auto *cancel = new QPushButton(tr2("取消", "Cancel"), this);
        cancel->setObjectName(QStringLiteral("command2"));
        buttons->addStretch(1);
        buttons->addWidget(okButton);
        buttons->addWidget(cancel);
        lay->addLayout(buttons);
        connect(okButton, &QPushButton::clicked, this, [this] { ok(); });
        connect(cancel, &QPushButton::clicked, this, [this] {
            // As many blanks as a goods code is long. The opener can tell this from an empty
            // result and from the unchanged start value, which mean that the search found nothing.
            pkeyvalue = QString(20, QLatin1Char(' '));
            release();
        });
    }
    void onInit(const QVariantList &args) override
    {
        // A text argument is the opener's present code and comes back unchanged if the search
        // finds nothing. An argument of another type, or none, counts as empty.
        pkeyvalue = args.value(0).userType() == QMetaType::QString ? args.value(0).toString() : QString();
        setMode(FormMode::Editing);
    }

private:
    // Typing in one criterion disables the other three; emptying it enables them again.
    void updateEnabled()
    {
        // Looks for the one filled criterion, where blanks alone count as empty. The filled one
        // has to stay enabled, otherwise it could not be emptied again; with none filled, all four
        // are open. The boxes are cast to QWidget so that they fit in one list with the drop-down.
        QWidget *filled = nullptr;
        for (QWidget *w : {static_cast<QWidget *>(m_maker), static_cast<QWidget *>(m_bar), static_cast<QWidget *>(m_name)})
            if (!filled && !static_cast<QLineEdit *>(w)->text().trimmed().isEmpty())
                filled = w;
        if (!filled && !m_kind->currentText().trimmed().isEmpty())
            filled = m_kind;
        for (QWidget *w : {static_cast<QWidget *>(m_maker), static_cast<QWidget *>(m_bar), static_cast<QWidget *>(m_name),
                           static_cast<QWidget *>(m_kind)})
            w->setEnabled(!filled || filled == w);
    }

    QLineEdit *m_maker = nullptr;
    QLineEdit *m_bar = nullptr;
    QLineEdit *m_name = nullptr;
    combo *m_kind = nullptr;
};

// ---- quick add ------------------------------------------------------------------------------

// newgoods: one new goods row, its code and bar code starting as the opener's code (the first
// argument). OK writes it forced in one transaction and answers the code; a code already on
// file is refused; a failed write, or cancel, answers "NOSHOW" and leaves nothing behind.
class GoodsQuickAdd : public stdforms
{
public:
    GoodsQuickAdd() : stdforms(QStringLiteral("newgoods")) { setWindowTitle(tr2("貨品資料線上新增", "Add goods")); }
    bool isModalWindow() const override { return true; }

    db::BufferedView *row() const { return m_row; }

    void ok()
    {
        // m_row is null when onInit could not open the table. OK then does nothing, and the window
        // is left through Cancel, which copes with the missing row.
        if (!LeaveGuard::instance().checkFocused() || !m_row || m_row->eof())
            return;
        const QString code = m_row->value(kKey).toString().trimmed();
        // A blank code skips the check, as in keyStillFree of the goods form: blank codes may
        // occur more than once.
        if (!code.isEmpty()) {
            // Asked before flush writes the new row, so the row cannot find itself. For this
            // reason the query needs no exception for its own "_id", unlike the one in
            // keyStillFree.
            const db::QueryResult q =
                db::runQuery(m_row->database(), QStringLiteral("SELECT count(*) AS n FROM goods WHERE goodno = ?"), {code});
            // If the count cannot be read it is not known whether the code is free, so nothing is
            // written. The window stays open with the typed values, as it does for a code already
            // on file.
            if (shownAsFailed(QStringLiteral("goods"), q))
                return;
            if (q.value(QStringLiteral("n")).toInt() > 0) {
                msgbox(tr2("S此編號已存在檔內", "SThis number is already on file"));
                return;
            }
        }
        bool ok = false;
        {
            // The inner block ends the life of the transaction before the buffer is told the
            // outcome. The chain stops at the first failure: without an active transaction nothing
            // is flushed, and after a failed flush there is no commit.
            db::WriteTransaction tx(m_row->database());
            ok = tx.isActive() && m_row->flush(db::BufferedView::WriteMode::Forced) && tx.commit();
        }
        if (ok) {
            // Flushed changes count as saved only after the commit. Done earlier, a failed commit
            // would leave a buffer that believes its row is in the database.
            m_row->acceptFlush();
            pkeyvalue = m_row->value(kKey).toString();
        } else {
            // The flush is dropped first, then the typed row itself is thrown away, so the
            // session, which may be the opener's, keeps no pending goods row for a later save to
            // write.
            m_row->dropFlush();
            m_row->revertAll();
            msgbox(tr2("S存檔不成功,請重試!", "SSave unsuccessful, please try again!"));
            pkeyvalue = QStringLiteral("NOSHOW");
        }
        release();
    }

    void cancel()
    {
        // The appended row sits in the buffer from onInit on and has to be taken back, even if
        // nothing was typed.
        if (m_row)
            m_row->revertAll();
        pkeyvalue = QStringLiteral("NOSHOW");
        release();
    }

protected:
    void buildControls() override
    {
        auto *lay = new QVBoxLayout(this);
        // The grid stays empty here. Its inputs are bound to the new row, which does not exist
        // before onInit, so they are created there.
        m_grid = new QGridLayout;
        lay->addLayout(m_grid);
        auto *buttons = new QHBoxLayout;
        auto *okButton = new QPushButton(tr2("確定", "OK"), this);
        okButton->setObjectName(QStringLiteral("command1"));
        auto *cancelButton = new QPushButton(tr2("取消", "Cancel"), this);
        cancelButton->setObjectName(QStringLiteral("command2"));
        LeaveGuard::setFreeTarget(cancelButton);
        buttons->addStretch(1);
        buttons->addWidget(okButton);
        buttons->addWidget(cancelButton);
        lay->addLayout(buttons);
        connect(okButton, &QPushButton::clicked, this, [this] { ok(); });
        connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    }
    void onInit(const QVariantList &args) override
    {
        // Set before anything can fail: the two early returns below then leave the same answer as
        // a cancel.
        pkeyvalue = QStringLiteral("NOSHOW");
        setMode(FormMode::Adding);
        // The session is requested as the opener's, with the arguments to find it by, so the new
        // row is written over the opener's connection and not a separate one.
        m_session = shapeSession(SessionKind::Opener, args, this);
        if (!m_session)
            return;
        m_row = m_session->openTable(kGoods, db::BufferedView::Buffering::Row, {kKey});
        if (!m_row)
            return;
        // The row is appended and given its start values before the inputs are bound to it. The
        // bar code begins as the same text as the goods code and can be changed on its own
        // afterwards.
        m_row->append();
        const QString start = args.value(0).userType() == QMetaType::QString ? args.value(0).toString() : QString();
        m_row->setValue(kKey, start);
        m_row->setValue(QStringLiteral("gbarcode"), start);
        // Decimal places come from the settings for quantity, price and amount. In the table below
        // -1 means that the binding's places are left alone, while the two conversion values have
        // 4 fixed places.
        const int qd = settings::qtyDecimals.value(), pd = settings::priceDecimals.value(), ad = settings::amountDecimals.value();
        const struct {
            const char *field, *caption;
            int places;
        } inputs[] = {{"goodno", "貨品代號", -1},   {"goodname", "貨品名稱", -1}, {"spec", "貨品規格", -1},
                      {"kindno", "類別", -1},       {"unit", "計量單位", -1},     {"gw", "單位重量", -1},
                      {"punit1", "大  單  位", -1}, {"pquan1", "換  算  值", 4},  {"punit2", "中  單  位", -1},
                      {"pquan2", "換  算  值", 4},  {"safeqty", "安全庫存", qd},  {"stocks", "存放位置", -1},
                      {"cost", "平均成本", pd},     {"scost", "標準成本", ad},    {"discrate", "折        數", -1},
                      {"gbarcode", "條碼編號", -1}, {"sgoodno", "原廠貨號", -1},  {"desc2", "產品描述", -1}};
        int n = 0;
        // Two inputs share a grid row, each with a label column before it. Input n = 3 (kindno)
        // goes to row 1 with its label in column 2 and the box in column 3; the 18 inputs fill
        // rows 0 to 8.
        for (const auto &in : inputs) {
            const QString field = QString::fromLatin1(in.field);
            QWidget *w = nullptr;
            if (field == kKey) {
                auto *key = new fgetkey(this);
                // Marked as main key because a new code is entered here. The input in goodref
                // looks the same but takes a code that is on file, and leaves this unset.
                key->pmainkey = true;
                key->pshowform = QStringLiteral("seekgood");
                key->pshowselect = kGoods;
                key->pshowkey = kKey;
                key->pshoworder = QStringLiteral("goodn");
                key->setCaption(QString::fromUtf8(in.caption));
                w = key;
            } else if (field == QLatin1String("kindno")) {
                auto *kinds = new combo(this);
                kinds->addItems(shownKindNames());
                // Editable, so that a kind missing from the list, or from a list that could not be
                // read, can still be typed.
                kinds->setEditable(true);
                w = kinds;
            } else if (field == QLatin1String("desc2")) {
                w = new textget(this);
            } else {
                w = new stextbox(this);
            }
            w->setObjectName(field);
            // The key input shows its caption itself, so its label cell stays empty. The column is
            // still counted, which keeps the boxes in line.
            if (!qobject_cast<fgetkey *>(w))
                m_grid->addWidget(new QLabel(QString::fromUtf8(in.caption), this), n / 2, (n % 2) * 2);
            m_grid->addWidget(w, n / 2, (n % 2) * 2 + 1);
            ++n;
            QString why;
            // An input that cannot be bound is reported in the log and stays in the window without
            // a connection to the row; the others go on working. Places are set after a successful
            // bind, since the binding that carries them is created by it.
            if (!bindInput(w, m_row, field, {}, &why))
                qWarning("newgoods: %s", qPrintable(why));
            else if (auto *box = qobject_cast<stextbox *>(w); box && in.places >= 0 && box->input()->binding())
                box->input()->binding()->setPlaces(in.places);
        }
    }

private:
    db::DataSession *m_session = nullptr;
    // A QPointer, because the view is handed out by the session and not owned here: it turns null
    // if the view is destroyed, and ok and cancel test for that.
    QPointer<db::BufferedView> m_row;
    QGridLayout *m_grid = nullptr;
};

// ---- print ------------------------------------------------------------------------------------

const QStringList kPrintTitles{QStringLiteral("貨品基本資料表"), QStringLiteral("貨品規格表"), QStringLiteral("貨品包裝表"),
                               QStringLiteral("貨品圖片表"), QStringLiteral("貨品單價表"), QStringLiteral("貨品成本表"),
                               QStringLiteral("貨品成本圖片表")};

// The goods in the code range, of the chosen kind, at the typed location (compared whole after
// trimming), in code order, each with the report title cPtype of the chosen layout.
QList<QVariantMap> printRows(reportwindow &w)
{
    // The code range and the kind are filtered by the database, the location row by row
    // afterwards. Without a schema entry or an open store the print has no rows and no message is
    // given.
    QList<QVariantMap> out;
    const db::TableDef *t = db::SchemaRegistry::instance().table(kGoods);
    if (!t || !db::Store::current())
        return out;
    // An empty end leaves the range open on that side: a blank start with the end "B100" takes
    // everything up to and including B100.
    const QString from = w.range(1)->beginValue().trimmed();
    const QString to = w.range(1)->endValue().trimmed();
    // Found by the object names that goodsPrintFilters gives them. If one of them is not there,
    // its text counts as empty and does not filter.
    auto *kind = w.findChild<combo *>(QStringLiteral("kindno"));
    auto *place = w.findChild<QLineEdit *>(QStringLiteral("stocks"));
    const QString kindName = kind ? text::big5Left(kind->currentText(), 10).trimmed() : QString();
    const QString location = place ? place->text().trimmed() : QString();
    // Condition and value are added in the same step, so the values stand in the order of the
    // question marks. A new condition has to add its value in the same place.
    QStringList where;
    QVariantList binds;
    if (!from.isEmpty()) {
        where << QStringLiteral("goodno >= ?");
        binds << from;
    }
    if (!to.isEmpty()) {
        where << QStringLiteral("goodno <= ?");
        binds << to;
    }
    if (!kindName.isEmpty()) {
        where << QStringLiteral("kindno = ?");
        binds << kindName;
    }
    QSqlQuery q(db::Store::current()->connection());
    const bool prepared = q.prepare(QStringLiteral("SELECT * FROM goods%1 ORDER BY goodno, \"_id\"")
                  .arg(where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "))));
    for (const QVariant &b : std::as_const(binds))
        q.addBindValue(b);
    // A failed prepare and a failed run end the same way: the window is told the reason through
    // rowsFailed, so that an empty result is not mistaken for "no goods match".
    if (!prepared || !q.exec()) {
        w.rowsFailed(readFailureText(kGoods, db::QueryResult::failed(q.lastError().text())));
        return out;
    }
    // The choice counts from 1, the titles from 0: choice 4 reads title 3, 貨品圖片表. Without a choice
    // the first title is used, and a number beyond the list gives an empty one.
    const QString title = kPrintTitles.value(w.choice(1) ? w.choice(1)->value() - 1 : 0);
    while (q.next()) {
        if (!location.isEmpty() && q.record().value(QStringLiteral("stocks")).toString().trimmed() != location)
            continue;
        QVariantMap row;
        // Goes through the fields of the schema, not the columns of the result, so each row has
        // the same names and values converted to the schema's types. A column the schema does not
        // know is left out.
        for (const db::FieldDef &f : t->fields)
            row.insert(f.name, db::fromStorage(f, q.record().value(f.name)));
        row.insert(QStringLiteral("cPtype"), title);
        out << row;
    }
    return out;
}

// The kind and location inputs of the goods print, side by side in one row below the choices.
QWidget *goodsPrintFilters(reportwindow &w)
{
    // A child of the report window, so that findChild in printRows reaches the two inputs.
    // Changing their object names here would silently switch the filters off.
    auto *panel = new QWidget(&w);
    panel->setObjectName(QStringLiteral("filters"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    auto *kind = new combo(panel);
    kind->setObjectName(QStringLiteral("kindno"));
    kind->addItems(shownKindNames());
    auto *place = new QLineEdit(panel);
    place->setObjectName(QStringLiteral("stocks"));
    place->setMaxLength(20);
    row->addWidget(new QLabel(tr2("品項類別", "Goods kind"), panel));
    row->addWidget(kind, 1);
    row->addWidget(new QLabel(tr2("存放位置", "Location"), panel));
    row->addWidget(place, 1);
    return panel;
}

// ---- the goods form ----------------------------------------------------------------------------

class GoodsForm;
// Declared ahead because the constructor needs it for the base class, while its body calls
// copyFrom and therefore has to come after the whole class.
FormDecl goodsFormDecl(GoodsForm *form, const QStringList &kinds);

// The kinds of the drop-down, read as the form is made: the names and the warning of a read
// that failed.
struct Kinds {
    QStringList names;
    QString failure;
};

// Names and warning are taken from a single read. The names go into the form's declaration, the
// warning waits until the window opens.
Kinds readKinds()
{
    Kinds k;
    k.names = kindNames(&k.failure);
    return k;
}

// The goods form on top of masterform: the declaration supplies fields, pages and windows, and
// onOpened hooks in what is special to goods. That is the dealer block, the captions of the 20
// free fields, a second look at the key before saving, and the zoom on the pictures. Changes go
// into the row buffer of master() and reach the database with the form's Save.
class GoodsForm : public masterform
{
public:
    // Delegates so that one result of readKinds serves both the base class, which is built first,
    // and m_kindFailure. The temporary lives until the delegated constructor has finished.
    GoodsForm() : GoodsForm(readKinds()) {}

protected:
    void onOpened(const QVariantList &) override
    {
        // The kinds that could not be read are said once, as the form opens.
        if (!m_kindFailure.isEmpty())
            msgbox(m_kindFailure);
        if (auto *kinds = input<combo>(QStringLiteral("kindno"))) {
            // The kind is picked from the list or typed.
            kinds->setEditable(true);
            // Enter in an editable drop-down would otherwise add the typed text to the list,
            // although it is not a stored kind.
            kinds->setInsertPolicy(QComboBox::NoInsert);
        }
        // The dealer block: names from the settings, shown only while dealer prices are on.
        const bool dealers = settings::dealerPrices.is("1");
        // Collects the heading and the five pairs of name and price, 11 fields, to switch them
        // together. Hiding leaves the prices bound, so the values in the row are kept.
        QStringList block{QStringLiteral("dealerblock")};
        for (int i = 1; i <= 5; ++i) {
            if (auto *name = input<stextbox>(QStringLiteral("dealername%1").arg(i)))
                name->setText(settings::dealerPriceName[i - 1].text().trimmed());
            block << QStringLiteral("dealername%1").arg(i) << QStringLiteral("listprice%1").arg(i);
        }
        for (const QString &f : std::as_const(block)) {
            // Field and caption are separate widgets; hiding the field alone would leave its
            // caption standing. Either may be missing, hence the two tests.
            if (QWidget *w = input(f))
                w->setVisible(dealers);
            if (QWidget *c = captionOf(f))
                c->setVisible(dealers);
        }
        // Page 2 shows the captions of the settings each time it comes to the front.
        if (stdpage *p = pages())
            connect(p, &QTabWidget::currentChanged, this, [this](int index) {
                // The tab index counts from 0, so 1 is the second page, 專屬欄位, where goodsDecl puts
                // the caption fields.
                if (index == 1)
                    showCaptions();
            });
        // New and Edit copy the captions of the settings into the row.
        for (CommandBar::Action a : {CommandBar::Add, CommandBar::Edit}) {
            // The step already present is copied out before it is replaced and then runs first, so
            // that the row is ready when fillCaptions writes to it. Without the copy the new step
            // would have nothing to pass the call on to, and the form's own work would be lost.
            auto own = commands()->steps(a).after;
            commands()->steps(a).after = [this, own] {
                if (own)
                    own();
                fillCaptions();
            };
        }
        // A key typed while another station added it: looked for again at save.
        auto ownSave = commands()->steps(CommandBar::Save).before;
        commands()->steps(CommandBar::Save).before = [this, ownSave] {
            if (ownSave && !ownSave())
                return false;
            return keyStillFree();
        };
        // The pictures: a double click zooms, a path picked there comes back into the slot.
        for (int i = 1; i <= 6; ++i)
            if (auto *slot = input<getimage>(QStringLiteral("picpath%1").arg(i))) {
                // The picture itself opens nothing on a double click, so the form listens in on
                // it; eventFilter compares the sender with these same widgets.
                slot->Image1()->installEventFilter(this);
                slot->Getkey1()->setCaption(tr2("檔名", "File"));
                slot->Scmdbtn1()->setText(tr2("選", "..."));
                slot->Scmdbtn1()->setToolTip(tr2("可開啟檔案管理視窗,選入檔案名稱", "Opens the file window to pick the file name"));
            }
        if (QWidget *unit = input(QStringLiteral("gwunit")))
            unit->setToolTip(tr2("重量單位,如KG", "Unit of weight, e.g. KG"));
        // A click on the button then leaves the focus in the input where the user is working.
        if (QAbstractButton *copy = button(QStringLiteral("copybtn")))
            copy->setFocusPolicy(Qt::NoFocus);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // True is returned for a double click on one of the six pictures, which ends its handling
        // there. Everything else, including double clicks elsewhere, goes on to the base class,
        // whose own filtering must not be cut off.
        if (event->type() == QEvent::MouseButtonDblClick)
            for (int i = 1; i <= 6; ++i) {
                const QString field = QStringLiteral("picpath%1").arg(i);
                auto *slot = input<getimage>(field);
                if (slot && slot->Image1() == watched) {
                    zoom(field);
                    return true;
                }
            }
        return masterform::eventFilter(watched, event);
    }

private:
    // this is handed out before the base class exists. That works because goodsFormDecl merely
    // stores the pointer in the button's handler, which runs on a click, long after construction.
    explicit GoodsForm(const Kinds &kinds) : masterform(goodsFormDecl(this, kinds.names)), m_kindFailure(kinds.failure) {}
    // Lets the button's handler, which is written inside that function, call the private copyFrom.
    friend FormDecl goodsFormDecl(GoodsForm *form, const QStringList &kinds);
    // Fills the current row from another goods row. The values land in the buffer like typed ones,
    // so they can still be undone with the form and become permanent with its Save.
    void copyFrom()
    {
        if (!editing()) {
            msgbox(tr2("W本功能須於增修功能下才能執行!", "WThis works only while adding or editing!"));
            return;
        }
        db::BufferedView *rows = master();
        if (!rows || rows->eof())
            return;
        // The goods code is not among the copied fields, so the new row has to have its own before
        // it is filled.
        if (rows->value(kKey).toString().trimmed().isEmpty()) {
            msgbox(tr2("S請先輸入貨品代號", "SPlease enter the goods code first"));
            return;
        }
        // After trimming, a cancel (empty) and an OK with a blank code (20 blanks) look alike, and
        // both end the copy here.
        const QString source = showForm(QStringLiteral("goodref"), {}).trimmed();
        if (source.isEmpty())
            return;
        const db::TableDef *t = db::SchemaRegistry::instance().table(kGoods);
        QSqlQuery q(rows->database());
        q.prepare(QStringLiteral("SELECT * FROM goods WHERE goodno = ? ORDER BY \"_id\" LIMIT 1"));
        // Justifying cuts the code at 20 characters and trimming takes the padding off again, so
        // the lookup uses the bare code, as the other queries on goodno do. If several rows had
        // it, the one stored first would be taken.
        q.addBindValue(source.leftJustified(20, QLatin1Char(' '), true).trimmed());
        if (!t || !q.exec() || !q.next())
            return;
        // Overwrites the fields listed in kCopied, also where the row already holds a value, the
        // bar code for example. The standard cost, the five dealer prices, the pictures and the
        // free fields stay as they are. A name the schema does not know is passed over.
        for (const char *name : kCopied) {
            const QString f = QString::fromLatin1(name);
            if (const db::FieldDef *fd = t->field(f))
                rows->setValue(f, db::fromStorage(*fd, q.record().value(f)));
        }
    }

    // Writes the captions into the row, so they are stored with the goods. A row therefore keeps
    // the captions that were set when it was last added or edited.
    void fillCaptions()
    {
        db::BufferedView *rows = master();
        if (!rows || rows->eof())
            return;
        for (int i = 1; i <= 20; ++i)
            rows->setValue(QStringLiteral("udfcap%1").arg(i), fieldCaption(i));
    }

    // Sets the text of the boxes and leaves the row alone, in contrast to fillCaptions. Both go
    // from 1 to 20, matching the fields declared in goodsDecl.
    void showCaptions()
    {
        for (int i = 1; i <= 20; ++i)
            if (auto *box = input<stextbox>(QStringLiteral("udfcap%1").arg(i)))
                box->setText(fieldCaption(i));
    }

    // A non-blank key being added that a stored row already has is refused; blank keys may repeat.
    bool keyStillFree()
    {
        db::BufferedView *rows = master();
        // An edited row passes without a query; the check concerns new rows.
        if (!rows || rows->eof() || mode() != FormMode::Adding)
            return true;
        const QString key = rows->value(kKey).toString().trimmed();
        if (key.isEmpty())
            return true;
        // The row's own "_id" is left out of the count, so a row that is already in the table does
        // not block itself.
        const db::QueryResult q =
            db::runQuery(rows->database(), QStringLiteral("SELECT count(*) AS n FROM goods WHERE goodno = ? AND \"_id\" <> ?"),
                         {key, rows->rowId(rows->currentRow())});
        // An unreadable count is treated like a taken key: the save is refused, because a
        // duplicate could not be ruled out.
        if (shownAsFailed(QStringLiteral("goods"), q))
            return false;
        const bool taken = q.value(QStringLiteral("n")).toInt() > 0;
        if (taken) {
            msgbox(tr2("S此編號已存在檔內", "SThis number is already on file"));
            // The focus goes back to the code so that it can be changed at once. The typed row
            // stays in the buffer for the next attempt.
            if (keyInput())
                keyInput()->Text1()->setFocus();
            return false;
        }
        return true;
    }

    // Hands the path and the form's mode to goodspg and takes back its answer. The mode decides
    // there whether the path can be changed, and editing() is asked again here before anything is
    // written.
    void zoom(const QString &field)
    {
        db::BufferedView *rows = master();
        if (!rows || rows->eof())
            return;
        const QString path = rows->value(field).toString();
        const QString back = showForm(QStringLiteral("goodspg"),
                                      {QStringLiteral("goods.") + field, path, pcondflag()});
        // Compared without outer blanks, so that merely looking at a picture, or padding in the
        // stored value, does not turn the row into a changed one.
        if (editing() && back.trimmed() != path.trimmed())
            rows->setValue(field, back.trimmed());
        // Done without regard to a change of the path, so the slot also shows a file whose content
        // was replaced meanwhile.
        if (auto *slot = input<getimage>(field))
            slot->refreshImage();
    }

    QString m_kindFailure;
};

// The goods form's declaration with its own step: 複製 in the row under the key input, at its
// right end.
FormDecl goodsFormDecl(GoodsForm *form, const QStringList &kinds)
{
    // Builds on goodsDecl, which knows nothing of the form class. The button is added here because
    // its handler needs the form object.
    FormDecl d = goodsDecl(kinds);
    ButtonDecl copy{QStringLiteral("copybtn"), Caption(QStringLiteral("複製"), QStringLiteral("Copy"))};
    copy.tip = Caption(QStringLiteral("按此鈕可拷貝已存在資料"), QStringLiteral("Copies the data of a goods on file"));
    copy.keyRow = true;
    copy.onClick = [form] { form->copyFrom(); };
    d.buttons << copy;
    return d;
}

} // namespace

ReportDecl goodsPrintDecl()
{
    ReportDecl d;
    d.name = QStringLiteral("pgoods");
    d.title = "貨品基本資料列印";
    // printRows reads this range as range(1) and the choice below as choice(1): both are counted
    // from 1 in the order of declaration.
    d.ranges = {RangeDecl::key("品項代號 從", kGoods, kKey, QStringLiteral("seekgood"), QString(), 1, 2)};
    d.ranges.first().order = QStringLiteral("goodn");
    d.choices = {ChoiceDecl{QStringLiteral("opkey1"), "報 表 類 型",
                            {QStringLiteral("一般表格"), QStringLiteral("規格表"), QStringLiteral("包裝表"), QStringLiteral("圖片表"),
                             QStringLiteral("單價表"), QStringLiteral("成本表"), QStringLiteral("圖片表(含成本)")}}};
    // Seven layouts in the order of the seven choices above, and kPrintTitles follows the same
    // order. A new report type needs an entry at the same position in all three, otherwise title
    // and layout no longer belong together.
    d.layouts = {QStringLiteral("rpgoods"), QStringLiteral("rpgood1"), QStringLiteral("rpgood2"), QStringLiteral("rpgood3"),
                 QStringLiteral("rpgood4"), QStringLiteral("rpgood5"), QStringLiteral("rpgood6")};
    // The two functions depend on each other: goodsPrintFilters creates the inputs that printRows
    // later looks up in the same window.
    d.rows = printRows;
    d.panel = goodsPrintFilters;
    d.modal = true;
    return d;
}

// Describes the form as data: the order in d.fields is the order of the inputs within a page. The
// names given here are the ones GoodsForm uses to find its inputs, so renaming a field means
// changing onOpened, zoom or the caption loops as well.
FormDecl goodsDecl(const QStringList &kinds)
{
    const int qd = settings::qtyDecimals.value();
    const int pd = settings::priceDecimals.value();
    // The two helpers join a number field with the decimal places of the settings. The places are
    // read once per declaration, so a changed setting takes effect when the declaration is built
    // again.
    auto qty = [qd](const char *f, const Caption &c) {
        return quantityPicture(fields::of(QString::fromLatin1(f), c, FieldKind::Number), qd);
    };
    auto price = [pd](const char *f, const Caption &c) {
        return pricePicture(fields::of(QString::fromLatin1(f), c, FieldKind::Number), pd);
    };
    auto text = [](const char *f, const Caption &c) { return fields::text(QString::fromLatin1(f), c); };
    auto date = [](const char *f, const Caption &c) { return fields::of(QString::fromLatin1(f), c, FieldKind::Date); };

    FormDecl d;
    d.name = kGoods;
    d.title = "品項基本資料管理系統";
    d.modal = true;
    d.table = kGoods;   // in the order of entry
    d.key = kKey;
    d.keyCaption = "品項代號";
    d.picker = QStringLiteral("seekgood");
    d.pages = {QStringLiteral("基本資料"), QStringLiteral("專屬欄位"), QStringLiteral("照片明細")};
    // Name, kind and unit are not passed through on(), so they keep the default page of FieldDecl
    // and not one of the three numbered pages.
    FieldDecl name = text("goodname", "品項名稱");
    name.wide = true;
    d.fields << name << fields::choice(QStringLiteral("kindno"), "類別", FieldKind::Combo, kinds)
             << text("unit", "計量單位");

    // Declared ahead to keep the chain below readable; their place on the page is where they are
    // inserted. The unit of weight has an empty caption because it directly follows the weight it
    // belongs to.
    FieldDecl memo = on(fields::of(QStringLiteral("desc2"), "產品描述", FieldKind::Memo), 1);
    FieldDecl weightUnit = on(text("gwunit", Caption(QString())), 1);
    d.fields << on(date("lastin", "最近入庫"), 1) << on(date("lastout", "最近出庫"), 1)
             << on(fields::of(QStringLiteral("gw"), "單位重量", FieldKind::Number), 1) << weightUnit
             << on(text("punit1", "大  單  位"), 1) << on(qty("pquan1", "換  算  值"), 1)
             << on(text("punit2", "中  單  位"), 1) << on(qty("pquan2", "換  算  值"), 1)
             << on(text("spec", "品項規格"), 1) << on(text("gbarcode", "條碼編號"), 1)
             << on(text("sgoodno", "原廠貨號"), 1) << on(fields::of(QStringLiteral("stopmark"), "停產", FieldKind::Check), 1)
             << on(text("model", "廠       牌"), 1) << on(text("size1", "型        別"), 1)
             << on(qty("safeqty", "安全庫存"), 1) << on(text("stocks", "存放位置"), 1)
             << on(price("cost", "平均成本"), 1) << on(price("listprice", "標準售價"), 1)
             << on(fields::of(QStringLiteral("discrate"), "折        數 ％", FieldKind::Number), 1)
             << on(price("scost", "標準成本"), 1) << memo;
    // The block starts on a new line, so its heading is not put beside the standard cost or the
    // description.
    d.fields << on(fields::of(QStringLiteral("dealerblock"), "盤  商  價", FieldKind::Label), 1, true);
    // Each dealer name is followed by its price: i = 3 gives dealername3 and listprice3. onOpened
    // builds the same names to fill and hide them, so both loops have to keep the same count.
    for (int i = 1; i <= 5; ++i) {
        FieldDecl dealer = on(fields::of(QStringLiteral("dealername%1").arg(i), Caption(QString::number(i)),
                                         FieldKind::Display), 1);
        // The name comes from the settings and not from the goods row, so there is no column to
        // bind it to.
        dealer.unbound = true;
        dealer.width = 4;
        const QByteArray field = "listprice" + QByteArray::number(i);
        d.fields << dealer << on(price(field.constData(), Caption(QString())), 1);
    }
    // A caption and its value side by side, 20 times. The number shown as the declared caption is
    // the field's position, while the text from the settings is put into udfcap itself.
    for (int i = 1; i <= 20; ++i) {
        d.fields << on(fields::of(QStringLiteral("udfcap%1").arg(i), Caption(QString::number(i)), FieldKind::Display), 2)
                 << on(fields::text(QStringLiteral("udffld%1").arg(i), Caption(QString())), 2);
    }
    // The loops in onOpened and eventFilter also stop at 6; a further picture needs all three
    // changed.
    for (int i = 1; i <= 6; ++i)
        d.fields << on(fields::of(QStringLiteral("picpath%1").arg(i), "檔名", FieldKind::Picture), 3);
    d.columns = 2;
    d.session = SessionKind::Private;
    // These windows, like the picker above, are named and not linked. The names have to match the
    // ones registered in registerGoodsWindows.
    d.queryWindow = QStringLiteral("goodsfmt");
    d.browseWindow = QStringLiteral("lookgoodbrs");
    d.printWindow = QStringLiteral("pgoods");
    d.resultBlanks = 20;
    return d;
}

// Makes the goods windows known under their names. The forms open each other by these names alone,
// such as goodspg from the zoom, goodref from the copy button and lookgetg from the goods search,
// so a name changed here has to be changed at the caller too.
void registerGoodsWindows()
{
    registerShape<GoodsForm>(kGoods);
    MasterLookups m{kGoods, kKey};
    // The second column has no field name because it is put together from two: "Bolt" and "M8"
    // show as "Bolt M8".
    m.picker = {QStringLiteral("seekgood"), QStringLiteral("品項查詢視窗"), QStringLiteral("goods_sv"),
                {{kKey, QStringLiteral("品項代號")},
                 {QString(), QStringLiteral("品項名稱/品項規格"),
                  [](const db::BufferedView &v, int row) -> QVariant {
                      return v.value(row, QStringLiteral("goodname")).toString().trimmed() + QLatin1Char(' ')
                          + v.value(row, QStringLiteral("spec")).toString().trimmed();
                  }},
                 {QStringLiteral("unit"), QStringLiteral("單位")}},
                520};

    // q, h and b are references into m. What is set through them has to be in place before
    // registerMasterLookups receives m.
    QueryDecl &q = m.query;
    q.name = QStringLiteral("goodsfmt");
    q.title = "品項查詢視窗";
    q.keyCaption = "品項代號";
    q.keyWidth = 20;
    q.conditions = {QueryCondition{QStringLiteral("goodname"), "品項名稱", 40},
                    QueryCondition{QStringLiteral("spec"), "規        格", 40},
                    QueryCondition{QStringLiteral("sgoodno"), "原廠貨號", 25},
                    QueryCondition{QStringLiteral("gbarcode"), "條碼編號", 25}};
    q.firstFilledOnly = true;
    q.filledDisablesOthers = true;
    q.caseSensitive = true;
    q.resultWidth = 20;
    q.cancelKeepsBlank = true;

    HitListDecl &h = m.hitList;
    h = HitListDecl{QStringLiteral("lookgood"), "品項資料瀏覽視窗", {},
                    {{kKey, QStringLiteral("品項代號")},
                     {QStringLiteral("goodname"), QStringLiteral("品項名稱")},
                     {QStringLiteral("spec"), QStringLiteral("規     格")},
                     {QStringLiteral("supno"), QStringLiteral("主供應商")},
                     {QStringLiteral("sgoodno"), QStringLiteral("原廠貨號")},
                     {QStringLiteral("gbarcode"), QStringLiteral("條碼編號")}},
                    QString(10, QLatin1Char(' '))};
    h.size = {720, 380};

    BrowseDecl &b = m.browse;
    b.name = QStringLiteral("lookgoodbrs");
    b.title = "貨品基本資料瀏覽";
    b.columns = {{kKey, QStringLiteral("貨品代號")},
                 {QStringLiteral("goodname"), QStringLiteral("貨  品  名  稱")},
                 {QStringLiteral("spec"), QStringLiteral("貨  品  規  格")},
                 {QStringLiteral("unit"), QStringLiteral("單位")},
                 {QStringLiteral("listprice"), QStringLiteral("標準售價")},
                 {QStringLiteral("quantity"), QStringLiteral("目前庫存")},
                 {QStringLiteral("safeqty"), QStringLiteral("安全庫存")},
                 {QStringLiteral("stocks"), QStringLiteral("存放位置")},
                 {QStringLiteral("cost"), QStringLiteral("平均成本")},
                 {QStringLiteral("scost"), QStringLiteral("標準成本")},
                 {QStringLiteral("model"), QStringLiteral("廠牌")},
                 {QStringLiteral("size1"), QStringLiteral("型別")},
                 {QStringLiteral("gbarcode"), QStringLiteral("條碼編號")},
                 {QStringLiteral("sgoodno"), QStringLiteral("原商貨號")},
                 {QStringLiteral("lastin"), QStringLiteral("最近入庫日")},
                 {QStringLiteral("lastout"), QStringLiteral("最近出庫日")},
                 {QStringLiteral("kindno"), QStringLiteral("類別")}};
    // Each entry pairs the shown text with the column it sorts by. All five columns are also among
    // those displayed, so the user can see the order that was chosen.
    b.sorts = {{"貨品代號", kKey}, {"貨品名稱", QStringLiteral("goodname")}, {"規格", QStringLiteral("spec")},
               {"原廠貨號", QStringLiteral("sgoodno")}, {"條碼編號", QStringLiteral("gbarcode")}};
    b.findCaption = "速        查";
    b.highlightColor = QColor(128, 255, 128);
    b.size = {900, 460};
    registerMasterLookups(m);

    registerReport(goodsPrintDecl());   // a declaration the registry refuses is warned of there
    registerShape<GoodsPicture>(QStringLiteral("goodspg"));
    registerShape<GoodsSearch>(QStringLiteral("getgoods1"));
    registerShape<GoodsQuickAdd>(QStringLiteral("newgoods"));
    // The list for GoodsSearch, which passes in the rows it has already read. It is registered
    // separately from the form's own hit list lookgood and also shows the stock on hand, while its
    // blank answer has the 20 characters of a goods code.
    HitListDecl found{QStringLiteral("lookgetg"), "貨品資料瀏覽視窗", kKey,
                      {{kKey, QStringLiteral("貨品代號")},
                       {QStringLiteral("goodname"), QStringLiteral("貨品名稱")},
                       {QStringLiteral("spec"), QStringLiteral("規     格")},
                       {QStringLiteral("supno"), QStringLiteral("主供應商")},
                       {QStringLiteral("sgoodno"), QStringLiteral("原廠貨號")},
                       {QStringLiteral("gbarcode"), QStringLiteral("條碼編號")},
                       {QStringLiteral("quantity"), QStringLiteral("目前庫存")}},
                      QString(20, QLatin1Char(' '))};
    found.size = {760, 380};
    registerShape(found);
    registerShape<GoodsCopySource>(QStringLiteral("goodref"));
}

} // namespace vm::masterdata
