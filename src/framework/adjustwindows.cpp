/*
 * Turns a table of window declarations into small modal dialogs that open an editor on a form's
 * layout or script. The table is built once at registration and each entry is captured in a
 * factory function, so a window works from its own copy. A window first builds its controls from
 * that copy, then takes its opening argument. On OK it reads the selected option and works out a
 * layout name or script path from the declaration, the argument and the controls. An empty layout
 * name ends the action before an editor opens.
 */
#include "framework/adjustwindows.h"

#include "common/msgbox.h"
#include "common/readfailure.h"
#include "common/settings.h"
#include "framework/controls.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "framework/layouteditor.h"
#include "framework/reportwindow.h"
#include "framework/scripteditor.h"
#include "platform/db/store.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace vm {

namespace {

// Kept as UTF-8 bytes, so each use has to go through QString::fromUtf8; fromLatin1 would garble
// the Chinese text.
const char *const kScreenOption = "欄位名稱調整(Screen)";

// The order is fixed: confirm() acts on the 1-based position, 1 for layout, 2 for screen script
// and 3 for export script, and never looks at the text.
QStringList reportOptions()
{
    return {QStringLiteral("報表格式調整(Report)"), QString::fromUtf8(kScreenOption),
            QStringLiteral("匯出程式調整(Export)")};
}

// Leaves layout and options empty, so buildControls() supplies the default option texts and
// confirm() always ends at the screen script.
AdjustDecl screen(const char *form, const Caption &caption = {})
{
    AdjustDecl d;
    d.name = QStringLiteral("scr_") + QString::fromLatin1(form);
    d.shape = AdjustDecl::Screen;
    d.caption = caption;
    return d;
}

// An explicit layout is for a form whose layout name breaks the r + form rule: pcash gives rpcash
// by itself, while pusermark has to pass rpumark.
AdjustDecl reportShape(const char *form, const QString &layout = {})
{
    AdjustDecl d;
    d.name = QStringLiteral("scr_") + QString::fromLatin1(form);
    d.shape = AdjustDecl::Report;
    // A report form pxxx prints the layout rpxxx.
    d.layout = layout.isEmpty() ? QStringLiteral("r") + QString::fromLatin1(form) : layout;
    return d;
}

// choices and layouts are parallel lists: the item at position n selects the layout at position n,
// so both need the same length and order. The fixed layout that reportShape() derived is cleared
// because the name now comes from the second option group.
AdjustDecl reportChoosing(const char *form, const Caption &label, const QStringList &choices,
                          const QStringList &layouts)
{
    AdjustDecl d = reportShape(form);
    d.layout.clear();
    d.layoutCaption = label;
    d.layoutChoices = choices;
    d.layouts = layouts;
    return d;
}

QStringList strings(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *s : list)
        out << QString::fromUtf8(s);
    return out;
}

} // namespace

// The prefix is matched in any letter case and its four characters are cut, so scr_pgoods gives
// pgoods. A name without the prefix comes back unchanged.
QString AdjustDecl::reportName() const
{
    return name.startsWith(QLatin1String("scr_"), Qt::CaseInsensitive) ? name.mid(4) : name;
}

QList<AdjustDecl> adjustDecls()
{
    QList<AdjustDecl> d;
    // Data-entry and list forms.
    AdjustDecl sales = screen("sales", "員工資料調整劃面");
    // Changes the wording only: for a Screen window confirm() does the same work whichever option
    // is selected.
    sales.options = strings({"欄位名稱調整", kScreenOption});
    d << sales;
    AdjustDecl rstday = screen("rstday", "員工資料管理調整劃面");
    rstday.hiddenOptions = {2};
    d << rstday;
    for (const char *f : {"goods", "housetype", "house", "orsalc", "stay", "orprepay", "revoke", "orcashin",
                          "ckind", "posin", "ctmarea", "job", "ctm", "ctmrec", "svevent", "wkmsg",
                          "registry", "wkregistry", "cash", "recpseq"})
        d << screen(f);

    // Report forms.
    AdjustDecl pusermark = reportShape("pusermark", QStringLiteral("rpumark"));
    // Options are hidden by position and not removed, so the export script keeps number 3 here and
    // confirm() needs no special case.
    pusermark.hiddenOptions = {2};
    d << pusermark;
    d << reportChoosing("pgoods", "報表格式",
                        strings({"一般表格", "規格表", "包裝表", "圖片表", "單價表", "成本表", "圖片表(含成本)"}),
                        strings({"rpgoods", "rpgood1", "rpgood2", "rpgood3", "rpgood4", "rpgood5", "rpgood6"}));
    d << reportChoosing("phouse", "報表格式", strings({"一般", "照片"}), strings({"rphouse", "rphouse2"}));
    d << reportChoosing("pctm", "報表格式", strings({"一 般", "地 址", "電話加傳真"}),
                        strings({"rpctm", "rpctm1", "rpctm3"}));
    d << reportChoosing("plabelc", "紙張格式", strings({"連續標籤紙", "A4 標籤紙"}),
                        strings({"lplabelt", "lplabelc"}));
    d << reportChoosing("pdaypay", "報表格式", strings({"總表", "明細表"}), strings({"rpdaypay1", "rpdaypay2"}));
    d << reportChoosing("pdayorsitem", "報表格式", strings({"含小計", "不含小計"}),
                        strings({"rpdayorsitem1", "rpdayorsitem2"}));
    AdjustDecl pcashfmt = reportShape("pcashfmt");
    // Options 2 and 3 stay visible in this window, but confirm() returns on them without opening
    // anything.
    pcashfmt.layoutOnly = true;
    d << pcashfmt;
    for (const char *f : {"paytax", "spaytax"}) {
        AdjustDecl tax = reportShape(f);
        // reportShape() has already filled in r + form; it is cleared because the layout depends
        // on the range typed into the window and is looked up each time layoutName() runs.
        tax.layout.clear();
        tax.invoiceLayout = true;
        d << tax;
    }
    for (const char *f : {"phousetype", "pcashi", "pbirth", "pctmlist", "porsalcm", "pctmm", "phousem",
                          "porsitemgm", "pstaym", "punpay", "pctmde", "pdaygoods", "pdayhold", "pdaystay",
                          "pcashback", "psvevent", "pdaymsg", "pdwkmsg", "pchksign", "pcash", "pcashlist",
                          "pcashdd", "pcashio", "pycashi", "pycasho", "precp"})
        d << reportShape(f);

    AdjustDecl generic = screen("stdadj");
    generic.generic = true;
    d << generic;
    return d;
}

// Numbers without a case, such as 6 or the 0 that a null or non-numeric column converts to, give
// an empty string, which layoutName() reports as incomplete data.
QString invoiceLayoutOf(int recpform)
{
    switch (recpform) {
    case 1: return QStringLiteral("rprecp1");
    case 2: return QStringLiteral("rprecpn");
    case 3: return QStringLiteral("rprecpa");
    case 4: return QStringLiteral("rprecp6");
    case 5: return QStringLiteral("rprecpa6");
    case 7: return QStringLiteral("rprecp5");
    case 10: return QStringLiteral("rprecps");
    default: return QString();
    }
}

adjustwindow::adjustwindow(const AdjustDecl &decl, QWidget *parent)
    : stdforms(decl.name, parent), m_decl(decl)
{
    // Its own colour, centred, no maximise or minimise button.
    psetbackcolor = 0;
    pxytype = 5;
    // CustomizeWindowHint drops the default title bar buttons and only the title is asked for
    // again, so the title bar has no close button either and the window's own closebtn is the way
    // out.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void adjustwindow::buildControls()
{
    const bool en = englishUi();
    Caption caption = m_decl.caption;
    if (caption.zh.isEmpty())
        caption = m_decl.shape == AdjustDecl::Report ? Caption(QStringLiteral("調整處理視窗"), QStringLiteral("Adjust report window"))
                                                     : Caption(QStringLiteral("調整視窗"), QStringLiteral("Adjust window"));
    setWindowTitle(caption.text());
    QStringList items = m_decl.options;
    // The fallback has to match the shape, since its length sets the button count: three options
    // for a report, two for a screen.
    if (items.isEmpty())
        items = m_decl.shape == AdjustDecl::Report ? reportOptions()
                                                   : QStringList{QString::fromUtf8(kScreenOption), QString::fromUtf8(kScreenOption)};

    auto *label = new slabel(this);
    label->setObjectName(QStringLiteral("Slabel1"));
    label->setText(en ? QStringLiteral("Adjust items") : QStringLiteral("調  整  項  目"));
    m_options = new opkey(this);
    m_options->setObjectName(QStringLiteral("Optiongroup1"));
    m_options->setButtonCount(int(items.size()));
    for (int i = 0; i < items.size(); ++i)
        m_options->button(i + 1)->setText(items.at(i));
    // Runs after the buttons exist and uses the same 1-based numbers. A number beyond the group is
    // skipped through the null test.
    for (int n : m_decl.hiddenOptions) {
        if (QRadioButton *b = m_options->button(n)) {
            b->setEnabled(false);
            b->hide();
        }
    }
    // Option 1 is preselected, so a declaration should not hide it; those in adjustDecls() hide
    // only option 2.
    m_options->setValue(1);

    auto *grid = new QGridLayout;
    grid->addWidget(label, 0, 0, 1, 2);
    grid->addWidget(m_options, 1, 0, 1, 2);
    // Rows 0 and 1 hold the label and the options; the optional parts below take the next free
    // row.
    int row = 2;
    // m_layouts stays null without choices, and layoutName() relies on that to fall back to the
    // fixed layout.
    if (!m_decl.layoutChoices.isEmpty()) {
        grid->addWidget(new QLabel(m_decl.layoutCaption.text(), this), row, 0, Qt::AlignTop);
        m_layouts = new opkey(this);
        m_layouts->setObjectName(QStringLiteral("Optiongroup2"));
        m_layouts->setButtonCount(int(m_decl.layoutChoices.size()));
        for (int i = 0; i < m_decl.layoutChoices.size(); ++i)
            m_layouts->button(i + 1)->setText(m_decl.layoutChoices.at(i));
        m_layouts->setValue(1);
        grid->addWidget(m_layouts, row++, 1);
    }
    if (m_decl.invoiceLayout) {
        m_range = new fgetkey(this);
        m_range->setObjectName(QStringLiteral("fgetkey1"));
        m_range->setCaption(QStringLiteral("發票設定序號"));
        m_range->pshowform = QStringLiteral("seekrecpseq");
        m_range->pshowselect = QStringLiteral("recpseq");
        m_range->pshowkey = QStringLiteral("tradeno");
        m_range->pshoworder = QStringLiteral("recpseqn");
        // Any text is taken; option 1 says when it names no usable range.
        m_range->pexitcond = [] { return true; };
        grid->addWidget(m_range, row++, 0, 1, 2);
    }

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    const QString gif = pictureFile(QStringLiteral("vmwork.gif"));
    if (!gif.isEmpty()) {
        // The movie is a child of the label and is destroyed with it. Without the picture file the
        // label simply stays empty.
        auto *movie = new QMovie(gif, QByteArray(), picture);
        picture->setMovie(movie);
        movie->start();
    }
    m_ok = new scmdbtn(this);
    m_ok->setObjectName(QStringLiteral("okbtn"));
    m_close = new scmdbtn(this);
    m_close->setObjectName(QStringLiteral("closebtn"));
    // A button shows its icon, or its text when the picture file is missing. The tooltip is set in
    // both cases, so an icon-only button can still be identified.
    auto picButton = [en](QPushButton *b, const char *pic, const char *zh, const char *enText) {
        const QString file = pictureFile(QString::fromLatin1(pic));
        if (!file.isEmpty())
            b->setIcon(QIcon(file));
        else
            b->setText(en ? QString::fromUtf8(enText) : QString::fromUtf8(zh));
        b->setToolTip(en ? QString::fromUtf8(enText) : QString::fromUtf8(zh));
    };
    picButton(m_ok, "vmsure.bmp", "確定", "OK");
    picButton(m_close, "vmclose2.bmp", "離開", "Quit");
    connect(m_ok, &QPushButton::clicked, this, &adjustwindow::confirm);
    connect(m_close, &QPushButton::clicked, this, &stdforms::release);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(picture);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(buttons);
}

void adjustwindow::onInit(const QVariantList &args)
{
    // Adjust windows work in mode 3 so their option groups can be used.
    setMode(FormMode::Editing);
    // The report name is kept in pfuture2, where confirm() and exportScriptPath() read it. With no
    // argument, or a blank one, they use the declaration's reportName().
    if (m_decl.shape == AdjustDecl::Report && !args.isEmpty())
        pfuture2 = args.first().toString().trimmed();
    if (m_decl.generic) {
        const QString given = args.isEmpty() ? QString() : args.first().toString().trimmed();
        // The prefix is added only when missing, in any letter case: goods becomes Scr_goods,
        // while scr_goods is kept as given. An empty argument stays empty and is handled in
        // screenScriptPath().
        m_script = given.isEmpty() || given.startsWith(QLatin1String("Scr_"), Qt::CaseInsensitive)
                       ? given
                       : QStringLiteral("Scr_") + given;
    }
}

// The generic window uses only its argument, or the bare prefix when that was empty. The others
// prefer a non-blank pscrprg over their own form name.
QString adjustwindow::screenScriptPath() const
{
    if (m_decl.generic)
        return siteScriptPath(m_script.isEmpty() ? QStringLiteral("Scr_") : m_script);
    return siteScriptPath(pscrprg.trimmed().isEmpty() ? formName() : pscrprg.trimmed());
}

// For the report pgoods the script name is ex_pgoods.
QString adjustwindow::exportScriptPath() const
{
    const QString report = pfuture2.toString().trimmed().isEmpty() ? m_decl.reportName() : pfuture2.toString().trimmed();
    return siteScriptPath(QStringLiteral("ex_") + report);
}

// The invoice lookup comes first, then the choice group, then the fixed layout. showMessage set to
// false lets a caller ask for the name without any message box.
QString adjustwindow::layoutName(bool showMessage) const
{
    if (m_decl.invoiceLayout) {
        // The typed range, its seller company and that company's invoice form.
        QString layout;
        if (db::Store *store = db::Store::current(); store && m_range) {
            const db::QueryResult q = db::runQuery(
                store->connection(),
                QStringLiteral("SELECT c.recpform FROM recpseq r JOIN company c ON c.titleno = r.titleno "
                               "WHERE r.tradeno = ? LIMIT 1"),
                {m_range->value().trimmed()});
            // Returns at once, so a failed read shows its own message and not the incomplete-data
            // one as well. An unknown range is no failure: it leaves layout empty and falls
            // through to that message.
            if (!q.ok) {
                // Not the incomplete data the layout's message speaks of: the tables cannot be read.
                if (showMessage)
                    msgbox(readFailureText(QStringLiteral("recpseq"), q));
                return QString();
            }
            if (q.found())
                layout = invoiceLayoutOf(q.value(QStringLiteral("recpform")).toInt());
        }
        if (layout.isEmpty() && showMessage)
            msgbox(QStringLiteral("W(發票格式)資料不完全，無法列印發票"));
        return layout;
    }
    // The selection is clamped to the list before the shift to a 0-based index, so a value of 0
    // takes the first layout. For pgoods, choice 3 reads index 2, which is rpgood2.
    if (m_layouts && !m_decl.layouts.isEmpty())
        return m_decl.layouts.value(qBound(1, m_layouts->value(), int(m_decl.layouts.size())) - 1);
    return m_decl.layout;
}

// The order of the tests matters: option 1 is handled before layoutOnly cuts off the rest, and
// what remains at the end is a report's option 2 or any option of a Screen window. Nothing here
// closes the window, so another item can be chosen afterwards.
void adjustwindow::confirm()
{
    const int option = m_options->value();
    const bool report = m_decl.shape == AdjustDecl::Report;
    if (report && option == 1) {
        const QString layout = layoutName();
        if (layout.isEmpty())
            return;
        const QString reportName = pfuture2.toString().trimmed().isEmpty() ? m_decl.reportName()
                                                                            : pfuture2.toString().trimmed();
        // The row callback holds its own copy of the report name and does not refer to the window.
        // It gives the editor a null source when the report is not found or has no rows.
        editLayout(layout, [reportName]() -> std::unique_ptr<report::RowSource> {
            bool found = false;
            QList<QVariantMap> rows = openReportRows(reportName, &found);
            if (!found || rows.isEmpty())
                return nullptr;
            return std::make_unique<report::ListRowSource>(rows);
        }, this);
        return;
    }
    if (report && m_decl.layoutOnly)
        return;
    if (report && option == 3) {
        editSiteScript(exportScriptPath(), QStringLiteral("S匯出檔("), this);
        return;
    }
    editSiteScript(screenScriptPath(), QStringLiteral("S欄位名稱調整檔("), this);
}

void registerAdjustWindows()
{
    // Each factory function captures its declaration by value, because the list is gone once the
    // loop ends while the functions are called later.
    for (const AdjustDecl &d : adjustDecls())
        FormFactory::instance().registerForm(d.name, [d] { return new adjustwindow(d); });
}

} // namespace vm
