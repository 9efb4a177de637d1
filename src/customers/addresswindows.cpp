/*
 * Four windows work on the address tree: getaddr puts an address text together from level picks
 * and word keys, seekcity1 offers a list of nodes, addredit maintains the nodes under one parent,
 * and addrtranwindow converts or imports a table. Nodes travel to seekcity1 as nested lists
 * through pickAddressNode, and the chosen one comes back as a level pick text in pkeyvalue, which
 * parseLevelPick takes apart. The serial from one pick becomes the parent for listing the next
 * level, so county, district and road are picked in that order. Each window sets pkeyvalue before
 * it calls release(), since that value is its answer to showForm. Reading, saving, converting and
 * importing are left to the functions of the address tree.
 */
#include "customers/addresswindows.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/rights.h"
#include "common/shorthand.h"
#include "framework/docsave.h"
#include "framework/formfactory.h"
#include "framework/picturebutton.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vm::customers {

namespace {

// Without a current store the result is a default-constructed QSqlDatabase, for which isValid() is
// false; it is not a null pointer that a caller could test.
QSqlDatabase storeConnection()
{
    db::Store *s = db::Store::current();
    return s ? s->connection() : QSqlDatabase();
}

// A template because getaddr keeps tool buttons and push buttons together in one list, while the
// other windows list push buttons only. The first button with the name wins; an unknown name gives
// nullptr, so a caller that uses the result unchecked relies on the name set in buildControls.
template<typename Button>
Button *findButton(const QList<Button *> &buttons, const QString &name)
{
    for (Button *b : buttons)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

// A window without a close box: it ends through its own buttons.
void dropCloseBox(QWidget *w)
{
    // CustomizeWindowHint switches off the default title bar hints, so the title has to be asked
    // for again while the close button is masked out. Changing the flags hides a widget already on
    // screen, which is why this belongs in the constructor.
    w->setWindowFlags((w->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) & ~Qt::WindowCloseButtonHint);
}

// The order fixes both the place on the keypad and the object name: each source line is one keypad
// row of 14, 14 and 13 words, named word1 to word41. Inserting a word shifts the names of all
// words after it.
const char *const kWords[] = {"縣", "市", "鄉", "鎮", "區", "村", "里", "街", "路", "段", "巷", "弄", "號", "樓",
                              "室", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "佰", "仟", "0",
                              "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "之", "零", "拾", "萬"};

} // namespace

// Returns the level pick text of the chosen node, or "NOSHOW" when seekcity1 ends without a
// choice; callers also treat an empty answer as no choice. The six fields go over by position, so
// their order here must match the indexes read in seekcity1::onInit.
QString pickAddressNode(const QList<AddressNode> &nodes)
{
    QVariantList offered;
    for (const AddressNode &n : nodes)
        offered << QVariant(QStringList{n.serno, n.fatherno, n.name, n.areano, n.type, n.scoop});
    // The list is wrapped in a QVariant of its own so that it arrives as one argument; unwrapped,
    // each node would become a separate argument and args.value(0) would hold only the first.
    return showForm(QStringLiteral("seekcity1"), {QVariant(offered)});
}

// ---- getaddr -----------------------------------------------------------------------------------

getaddr::getaddr(QWidget *parent) : stdforms(QStringLiteral("getaddr"), parent)
{
    setMode(FormMode::Editing);
    dropCloseBox(this);
}

QAbstractButton *getaddr::button(const QString &name) const
{
    return findButton(m_buttons, name);
}

void getaddr::buildControls()
{
    setWindowTitle(L("地址輸入法"));
    auto *outer = new QVBoxLayout(this);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setMinimumWidth(520);
    outer->addWidget(m_text);

    auto *levels = new QHBoxLayout;
    // Builds one level button. The level number is captured by value, because the click comes long
    // after this function has returned.
    const auto level = [this, levels](const char *name, const char *caption, int n) {
        auto *b = new QPushButton(L(caption), this);
        b->setObjectName(L(name));
        // A click must not take the keyboard focus from the text box; the word keys below do the
        // same, so typing and clicking can be mixed.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, n] { pickLevel(n); });
        levels->addWidget(b);
        m_buttons << b;
    };
    level("city", "縣   市", 1);
    level("area", "鄉鎮市區", 2);
    level("road", "路 村 街", 3);
    levels->addStretch(1);
    outer->addLayout(levels);

    auto *words = new QGridLayout;
    int i = 0;
    for (const char *w : kWords) {
        // Keys of one character each: tool buttons, which need no more width than their word.
        auto *b = new QToolButton(this);
        b->setText(L(w));
        b->setObjectName(QStringLiteral("word%1").arg(i + 1));
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedWidth(36);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        // The converted word is a local copy that the click handler captures by value, so each key
        // keeps its own word after the loop has moved on.
        const QString word = L(w);
        connect(b, &QToolButton::clicked, this, [this, word] {
            m_text->setText(appendAddressWord(m_text->text(), word));
            backToText();
        });
        // Fourteen keys to a row: i = 13 (word14) ends row 0 at column 13, and i = 14 (word15)
        // starts row 1 at column 0.
        words->addWidget(b, i / 14, i % 14);
        m_buttons << b;
        ++i;
    }
    outer->addLayout(words);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *ok = pictureButton(this, QStringLiteral("ok"), QStringLiteral("vmsure.bmp"), QStyle::SP_DialogOkButton);
    auto *cancel = pictureButton(this, QStringLiteral("cancel"), QStringLiteral("vmquit.bmp"),
                                 QStyle::SP_DialogCancelButton);
    // The text is handed back as it stands, untrimmed, including any postal code that a road pick
    // put in front. Cancel answers with an empty string instead, so the caller cannot tell it from
    // an empty text that was confirmed.
    connect(ok, &QPushButton::clicked, this, [this] {
        pkeyvalue = m_text->text();
        release();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        pkeyvalue = QString();
        release();
    });
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    m_buttons << ok << cancel;
    outer->addLayout(bottom);
    setCloseStep(cancel);
}

// A DataSession among the arguments decides which database the picks read; arguments of other
// kinds give a null cast and are passed over, and with several sessions the last one counts. Only
// when none gives a valid connection is the store's own used.
void getaddr::onInit(const QVariantList &args)
{
    pkeyvalue = QString();
    for (const QVariant &a : args)
        if (auto *s = qobject_cast<db::DataSession *>(a.value<QObject *>()))
            m_db = s->database();
    if (!m_db.isValid())
        m_db = storeConnection();
    m_text->setFocus();
}

// Ends every level pick, also a cancelled or failed one, and every word key, so that typing goes
// on behind the last character.
void getaddr::backToText()
{
    m_text->setFocus();
    m_text->setCursorPosition(int(m_text->text().size()));
}

// Lists the children of the node picked one level above: nothing for level 1, m_city for level 2,
// m_area for level 3. The city and area serials are remembered only when a pick succeeds, so a
// cancelled pick leaves both the text and the parents as they were.
void getaddr::pickLevel(int level)
{
    const QString parent = level == 2 ? m_city : level == 3 ? m_area : QString();
    const AddressNodes children = addressChildren(m_db, parent);
    if (!children.failure.isEmpty()) {
        msgbox(children.failure);
        backToText();
        return;
    }
    const QString answer = pickAddressNode(children.nodes);
    if (answer.isEmpty() || answer == QLatin1String("NOSHOW")) {
        backToText();
        return;
    }
    const LevelPick p = parseLevelPick(answer);
    if (level == 3) {
        // m_roadCode must still hold the code of the earlier road pick during this call, since
        // that is what gets replaced; it takes the new code only afterwards. If a first road
        // brought 10045 and a second brings 10046, the call receives 10045 as the code to take
        // away.
        m_text->setText(applyRoadPick(m_text->text(), p.areano, p.name, m_roadCode));
        m_roadCode = roadCodePrefix(p.areano);
    } else {
        // Only the name goes into the text. The serial is kept aside as the parent for the next
        // level's list.
        m_text->setText(appendAddressWord(m_text->text(), p.name));
        (level == 1 ? m_city : m_area) = p.serno;
    }
    backToText();
}

// ---- seekcity1 ---------------------------------------------------------------------------------

seekcity1::seekcity1(QWidget *parent) : stdforms(QStringLiteral("seekcity1"), parent) {}

void seekcity1::buildControls()
{
    setWindowTitle(L("縣市資料瀏覽"));
    auto *outer = new QVBoxLayout(this);
    m_list = new QTableWidget(0, 2, this);
    m_list->setObjectName(QStringLiteral("Grid1"));
    m_list->setHorizontalHeaderLabels({L("縣市名稱"), L("備註")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->horizontalHeader()->setStretchLastSection(true);
    // Key presses go to the table while it has the focus, so the form sees Enter only through this
    // filter.
    m_list->installEventFilter(this);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] { pick(); });
    outer->addWidget(m_list, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *ok = pictureButton(this, QStringLiteral("ok"), QStringLiteral("vmsure.bmp"), QStyle::SP_DialogOkButton);
    auto *cancel = pictureButton(this, QStringLiteral("cancel"), QStringLiteral("vmquit.bmp"),
                                 QStyle::SP_DialogCancelButton);
    connect(ok, &QPushButton::clicked, this, [this] { pick(); });
    connect(cancel, &QPushButton::clicked, this, [this] {
        pkeyvalue = QStringLiteral("NOSHOW");
        release();
    });
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    outer->addLayout(bottom);
    resize(460, 380);
}

// The answer starts as "NOSHOW", so that a window ended without a pick reads as no choice. Missing
// arguments give an empty list and missing fields give blank texts, as value() returns a default
// when the index is out of range.
void seekcity1::onInit(const QVariantList &args)
{
    pkeyvalue = QStringLiteral("NOSHOW");
    for (const QVariant &v : args.value(0).toList()) {
        const QStringList f = v.toStringList();
        m_nodes << AddressNode{f.value(0), f.value(1), f.value(2), f.value(3), f.value(4), f.value(5)};
    }
    // Grid row r shows m_nodes[r], and pick() depends on that. Sorting the grid by a column would
    // break the match.
    m_list->setRowCount(int(m_nodes.size()));
    for (int r = 0; r < m_nodes.size(); ++r) {
        m_list->setItem(r, 0, new QTableWidgetItem(m_nodes.at(r).name));
        m_list->setItem(r, 1, new QTableWidgetItem(m_nodes.at(r).scoop.trimmed()));
    }
    // Makes the first node current in the name column, so Enter picks it at once; eventFilter
    // accepts Enter in that column only.
    if (!m_nodes.isEmpty())
        m_list->setCurrentCell(0, 0);
    m_list->setFocus();
}

// Shared by the ok button, the double click and Enter. With no current row, as in an empty list,
// nothing happens and the window stays open.
void seekcity1::pick()
{
    const int r = m_list->currentRow();
    if (r < 0 || r >= m_nodes.size())
        return;
    pkeyvalue = levelPickText(m_nodes.at(r));
    release();
}

// Enter on the name column picks the row, and returning true keeps the table from handling the key
// as well. In the remark column Enter goes on to the base class.
bool seekcity1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_list->currentColumn() == 0) {
            pick();
            return true;
        }
    }
    return stdforms::eventFilter(watched, event);
}

// ---- addredit ----------------------------------------------------------------------------------

addredit::addredit(QWidget *parent) : stdforms(QStringLiteral("addredit"), parent)
{
    setMode(FormMode::Editing);
}

addredit::~addredit() = default;

QPushButton *addredit::button(const QString &name) const
{
    return findButton(m_buttons, name);
}

void addredit::buildControls()
{
    setWindowTitle(L("全省地址維護處理"));
    auto *outer = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    // Makes a labelled box whose double clicks reach eventFilter. The box shows only a name; the
    // serial belonging to it is stored separately by the pick.
    const auto nameBox = [this, top](const char *caption, int row) {
        top->addWidget(new QLabel(L(caption), this), row, 0);
        auto *box = new QLineEdit(this);
        box->setToolTip(L("按滑鼠二下可瀏覽資料"));
        box->installEventFilter(this);
        top->addWidget(box, row, 1);
        return box;
    };
    m_cityBox = nameBox("縣  市", 0);
    m_cityBox->setObjectName(QStringLiteral("city"));
    m_areaBox = nameBox("鄉鎮市區", 1);
    m_areaBox->setObjectName(QStringLiteral("area"));
    auto *load = new QPushButton(L("代入資料"), this);
    load->setObjectName(QStringLiteral("load"));
    connect(load, &QPushButton::clicked, this, [this] { this->load(); });
    top->addWidget(load, 0, 2);
    m_buttons << load;
    // Rows 0 and 1 of the layout hold the two name boxes, so the explanations start at row 2, each
    // across all three columns.
    int row = 2;
    for (const char *t : {"代入資料說明：1.當[縣市][鄉鎮市區]空白,則代入[縣市]。",
                          "2.當[縣市]有輸入,而[鄉鎮市區]空白,則代入此[縣市]項下的[鄉鎮市區]。",
                          "3.當[縣市]及[鄉鎮市區]皆有輸入,則代入此[縣市]及[鄉鎮市區]項下的[路村街]。"})
        top->addWidget(new QLabel(L(t), this), row++, 0, 1, 3);
    outer->addLayout(top);

    m_list = new QTableWidget(0, Columns, this);
    m_list->setObjectName(QStringLiteral("grid1"));
    // The captions must stand in the order of the column constants that addRow and rows() use:
    // serial, parent, name, code, tick, remark.
    m_list->setHorizontalHeaderLabels({L("序號"), L("上層代號"), L("名稱"), L("區域號碼"), L("更新"), L("備註")});
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    outer->addWidget(m_list, 1);

    auto *rowButtons = new QHBoxLayout;
    const auto rowButton = [this, rowButtons](const char *name, const char *tip, const char *picture,
                                              QStyle::StandardPixmap fallback) {
        auto *b = pictureButton(this, L(name), L(picture), fallback);
        b->setToolTip(L(tip));
        rowButtons->addWidget(b);
        m_buttons << b;
        return b;
    };
    // The blank row goes in at the current row and pushes that one down. An empty grid has current
    // row -1, which qMax turns into 0.
    connect(rowButton("insert", "插入一行", "vminsert.bmp", QStyle::SP_FileDialogNewFolder), &QPushButton::clicked,
            this, [this] { addRow(AddressNode{}, qMax(0, m_list->currentRow())); });
    connect(rowButton("delete", "刪除一行", "vmdelete.bmp", QStyle::SP_TrashIcon), &QPushButton::clicked, this,
            [this] {
                // Takes the row out of the working list only. The stored node stays, since a save
                // replaces or adds nodes and removes none.
                if (m_list->currentRow() >= 0)
                    m_list->removeRow(m_list->currentRow());
            });
    connect(rowButton("copy", "複製一行", "vmcopy.bmp", QStyle::SP_FileDialogDetailedView), &QPushButton::clicked,
            this, [this] {
                const int r = m_list->currentRow();
                if (r < 0)
                    return;
                // rows() gives one entry for each grid row, so r indexes both. It carries no
                // parent serial, which is therefore read from the cell. The copy keeps the serial
                // of its source, so when ticked it stands for the same node and not for a new one;
                // the tick itself is not copied.
                const QList<AddressEditRow> all = rows();
                AddressNode n{all[r].serno, m_list->item(r, Parent)->text(), all[r].name, all[r].areano, {},
                              all[r].scoop};
                addRow(n, r + 1);
            });
    rowButtons->addStretch(1);
    outer->addLayout(rowButtons);

    auto *bottom = new QHBoxLayout;
    const auto action = [this, bottom](const char *name, const char *caption) {
        auto *b = new QPushButton(L(caption), this);
        b->setObjectName(L(name));
        bottom->addWidget(b);
        m_buttons << b;
        return b;
    };
    // addrtran answers "1" only after a successful import. The whole tree has then been replaced,
    // so this window closes instead of keeping rows read from the earlier tree.
    connect(action("import", "匯入地址"), &QPushButton::clicked, this, [this] {
        if (showForm(QStringLiteral("addrtran")) == QLatin1String("1"))
            release();
    });
    connect(action("convert", "地址轉檔"), &QPushButton::clicked, this, [] { showForm(QStringLiteral("addrtran2")); });
    bottom->addStretch(1);
    // Stays disabled until load() has brought in at least one row, and is disabled again after a
    // successful save.
    auto *saveButton = action("save", "存檔");
    saveButton->setEnabled(false);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(action("quit", "離開"), &QPushButton::clicked, this, [this] { release(); });
    outer->addLayout(bottom);
    resize(760, 520);
}

// Opens a session of the window's own, which save() uses for writing, while picks and loads read
// through the store's connection. The session gets this window as its parent before the smart
// pointer lets go of it, so it has an owner throughout and ends with the window.
void addredit::onInit(const QVariantList &)
{
    if (db::Store::current()) {
        auto s = privateSession(db::Store::current()->connection());
        s->setParent(this);
        m_session = s.release();
    }
    resetList();
}

void addredit::resetList()
{
    m_list->setRowCount(0);
    addRow(AddressNode{});
}

// An index below 0 or beyond the row count appends: with three rows, -1 and 5 both become 3.
// Serial and parent cells are read-only because the save tells known nodes from new ones by the
// serial. The new row becomes the current one.
void addredit::addRow(const AddressNode &node, int at)
{
    const int r = at < 0 || at > m_list->rowCount() ? m_list->rowCount() : at;
    m_list->insertRow(r);
    const auto cell = [this, r](int c, const QString &text, bool editable) {
        auto *item = new QTableWidgetItem(text);
        if (!editable)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        m_list->setItem(r, c, item);
    };
    cell(Serial, node.serno, false);
    cell(Parent, node.fatherno, false);
    cell(Name, node.name, true);
    cell(Code, node.areano.trimmed(), true);
    auto *tick = new QTableWidgetItem;
    // The tick cell can be checked but not typed into. It starts unticked, so a row just loaded,
    // inserted or copied is not saved until the user ticks it.
    tick->setFlags((tick->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    tick->setCheckState(Qt::Unchecked);
    m_list->setItem(r, Tick, tick);
    cell(Remark, node.scoop, true);
    m_list->setCurrentCell(r, Name);
}

// Returns all rows, ticked or not, in grid order; saveAddressRows picks out the ticked ones. A
// cell without an item counts as blank text or as unticked.
QList<AddressEditRow> addredit::rows() const
{
    QList<AddressEditRow> out;
    const auto text = [this](int r, int c) {
        const QTableWidgetItem *i = m_list->item(r, c);
        return i ? i->text() : QString();
    };
    for (int r = 0; r < m_list->rowCount(); ++r) {
        const QTableWidgetItem *tick = m_list->item(r, Tick);
        out << AddressEditRow{text(r, Serial), text(r, Name), text(r, Code), text(r, Remark),
                              tick && tick->checkState() == Qt::Checked};
    }
    return out;
}

// The name goes into the box and the serial into m_city, which pickArea uses as the parent. A
// failed or cancelled pick changes neither.
void addredit::pickCity()
{
    const AddressNodes children = addressChildren(storeConnection(), QString());
    if (!children.failure.isEmpty()) {
        msgbox(children.failure);
        return;
    }
    const QString answer = pickAddressNode(children.nodes);
    if (answer.isEmpty() || answer == QLatin1String("NOSHOW"))
        return;
    const LevelPick p = parseLevelPick(answer);
    m_cityBox->setText(p.name);
    m_city = p.serno;
    m_areaBox->setFocus();
}

void addredit::pickArea()
{
    const AddressNodes children = addressChildren(storeConnection(), m_city);
    if (!children.failure.isEmpty()) {
        msgbox(children.failure);
        return;
    }
    const QString answer = pickAddressNode(children.nodes);
    if (answer.isEmpty() || answer == QLatin1String("NOSHOW"))
        return;
    const LevelPick p = parseLevelPick(answer);
    m_areaBox->setText(p.name);
    m_area = p.serno;
}

// Returning true for a double click on a name box opens the pick in place of the line edit's own
// reaction, which is to select a word.
bool addredit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_cityBox) {
            pickCity();
            return true;
        }
        if (watched == m_areaBox) {
            pickArea();
            return true;
        }
    }
    return stdforms::eventFilter(watched, event);
}

// Fills the grid with the children of parentSerial(). The grid is emptied before the result is
// checked, so after a failure or an empty result no rows of an earlier parent remain that could be
// saved under the new one.
void addredit::load()
{
    const AddressNodes children = addressChildren(storeConnection(), parentSerial());
    m_list->setRowCount(0);
    if (!children.failure.isEmpty()) {
        // Not "no data": the reason is shown.
        msgbox(children.failure);
        m_cityBox->setFocus();
        return;
    }
    const QList<AddressNode> &nodes = children.nodes;
    if (nodes.isEmpty()) {
        msgbox(L("W無此期間資料"));
        m_cityBox->setFocus();
        return;
    }
    for (const AddressNode &n : nodes)
        addRow(n);
    // addRow leaves the last added row current, so the cursor is brought back to the top.
    m_list->setCurrentCell(0, Name);
    button(QStringLiteral("save"))->setEnabled(true);
}

// The rows are read once, before the loop, so a retry sends the same list again. The window's own
// session is preferred; the store's connection serves only when onInit made none.
void addredit::save()
{
    const QSqlDatabase conn = m_session ? m_session->database() : storeConnection();
    const QList<AddressEditRow> list = rows();
    for (;;) {
        msgbox(L("C存檔中,請稍候!!!!"));
        const AddressSaveResult r = saveAddressRows(conn, parentSerial(), list);
        // Another station holds the write lock and nothing was written, so trying again is
        // harmless. Any answer other than retry returns with the grid untouched and the save
        // button still enabled.
        if (r.outcome == AddressSaveResult::Outcome::Busy) {
            if (msgbox(r.message) == BoxRetry)
                continue;
            return;
        }
        // The rows stay in the grid, ticks included, so the input can be corrected and saved
        // again.
        if (r.outcome == AddressSaveResult::Outcome::Failed) {
            msgbox(r.message);
            if (m_list->rowCount() > 0)
                m_list->setCurrentCell(0, Name);
            return;
        }
        break;
    }
    // After a save the button waits for the next load. Yes empties the grid and keeps the window
    // open for another parent; any other answer closes it.
    button(QStringLiteral("save"))->setEnabled(false);
    if (msgbox(L("Y存檔完成,是否繼續")) == BoxYes)
        m_list->setRowCount(0);
    else
        release();
}

// ---- addrtran2 / addrtran ----------------------------------------------------------------------

addrtranwindow::addrtranwindow(bool convert, QWidget *parent)
    : stdforms(convert ? QStringLiteral("addrtran2") : QStringLiteral("addrtran"), parent), m_convert(convert)
{
}

// Returns a reference to one static function object, so a caller can assign another picker in
// place of the dialog. Such a change applies to every addrtranwindow until it is set back.
std::function<QString(QWidget *, const QString &, const QString &)> &addrtranwindow::filePicker()
{
    static std::function<QString(QWidget *, const QString &, const QString &)> picker =
        [](QWidget *parent, const QString &prompt, const QString &accept) {
            QFileDialog dlg(parent, prompt);
            dlg.setFileMode(QFileDialog::ExistingFile);
            dlg.setNameFilter(QStringLiteral("dBase (*.dbf *.DBF)"));
            dlg.setLabelText(QFileDialog::Accept, accept);
            // A cancelled dialog gives an empty string, and run() does nothing for an empty path.
            if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
                return QString();
            return dlg.selectedFiles().first();
        };
    return picker;
}

QPushButton *addrtranwindow::button(const QString &name) const
{
    return findButton(m_buttons, name);
}

void addrtranwindow::buildControls()
{
    setWindowTitle(m_convert ? L("全省地址轉檔處理") : L("全省地址匯入系統"));
    auto *outer = new QVBoxLayout(this);
    auto *line = new QHBoxLayout;
    line->addWidget(new QLabel(L("全省地址資料檔"), this));
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("Text1"));
    m_file->setMinimumWidth(360);
    line->addWidget(m_file, 1);
    auto *browse = new QPushButton(L("瀏覽"), this);
    browse->setObjectName(QStringLiteral("browse"));
    connect(browse, &QPushButton::clicked, this, [this] {
        m_file->setText(filePicker()(this, L("請選擇欲匯入之資料檔"), L("開啟")));
    });
    line->addWidget(browse);
    outer->addLayout(line);
    if (m_convert)
        outer->addWidget(new QLabel(L("*此處理可產生全省地址匯入所需的檔案"), this));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *run = new QPushButton(m_convert ? L("地址轉檔") : L("匯入資料"), this);
    run->setObjectName(QStringLiteral("run"));
    connect(run, &QPushButton::clicked, this, [this] { this->run(); });
    auto *quit = pictureButton(this, QStringLiteral("quit"), QStringLiteral("vmquit.bmp"), QStyle::SP_DialogCloseButton);
    connect(quit, &QPushButton::clicked, this, [this] { release(); });
    bottom->addWidget(run);
    bottom->addWidget(quit);
    m_buttons << browse << run << quit;
    outer->addLayout(bottom);
}

// The defaults link the two modes: the conversion suggests rall1.dbf as its source and writes
// oaddr.dbf, and the import suggests that same oaddr.dbf. The blank pkeyvalue means that no import
// has been done.
void addrtranwindow::onInit(const QVariantList &)
{
    pkeyvalue = QString();
    m_file->setText(QDir::toNativeSeparators(
        AppContext::instance().programPath(m_convert ? QStringLiteral("rall1.dbf") : QStringLiteral("oaddr.dbf"))));
}

// A path of blanks only is ignored. The conversion always writes to oaddr.dbf in the program path,
// whichever source was chosen, and leaves pkeyvalue blank; a failure in either mode keeps the
// window open with the path still in the box.
void addrtranwindow::run()
{
    const QString path = m_file->text().trimmed();
    if (path.isEmpty())
        return;
    if (m_convert) {
        const AddressFileResult r =
            convertPostalTable(path, AppContext::instance().programPath(QStringLiteral("oaddr.dbf")));
        if (!r.ok) {
            msgbox(r.message);
            return;
        }
        msgbox(L("S 地址轉檔處理完成。"));
        release();
        return;
    }
    msgbox(L("C匯入資料中"));
    for (;;) {
        const AddressFileResult r = importAddressTree(storeConnection(), path);
        if (r.ok)
            break;
        // A leading R in the message marks a failure that may be tried again, and the same file is
        // imported anew on retry. Any other message is shown once and ends the run.
        if (r.message.startsWith(QLatin1Char('R'))) {
            if (msgbox(r.message) == BoxRetry)
                continue;
            return;
        }
        msgbox(r.message);
        return;
    }
    msgbox(L("S 匯入資料成功。"));
    // This is the value addredit waits for before it closes itself.
    pkeyvalue = QStringLiteral("1");
    release();
}

// Ties the form names to functions that make a new window on each request. addrtran and addrtran2
// share one class, whose flag selects the form name, the captions, the default file and the work
// done.
void registerAddressWindows()
{
    FormFactory &f = FormFactory::instance();
    f.registerForm(QStringLiteral("getaddr"), [] { return new getaddr; });
    f.registerForm(QStringLiteral("seekcity1"), [] { return new seekcity1; });
    // One maintenance window at a time: the menu brings the open one forward.
    f.registerForm(QStringLiteral("addredit"), []() -> stdforms * {
        // Only a visible window counts as open; with none registered, or a hidden one, a new
        // window is made. The nullptr tells the caller that no new form was created. The return
        // type is spelled out because nullptr and addredit * would not deduce to one type.
        if (auto *open = qobject_cast<QWidget *>(FormRegistry::instance().object(QStringLiteral("addredit")));
            open && open->isVisible()) {
            open->activateWindow();
            open->raise();
            return nullptr;
        }
        return new addredit;
    });
    f.registerForm(QStringLiteral("addrtran2"), [] { return new addrtranwindow(true); });
    f.registerForm(QStringLiteral("addrtran"), [] { return new addrtranwindow(false); });
}

} // namespace vm::customers
