// The booking form orsalc.

#include "booking/orsalc.h"

#include "booking/bookingrules.h"
#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "framework/docsave.h"
#include "framework/formfactory.h"
#include "framework/stextbox.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace vm::booking {

namespace {

QString L(const char *s)
{
    return QString::fromLatin1(s);
}

FieldDecl options(const char *field, const Caption &caption, const QStringList &items)
{
    return fields::choice(L(field), caption, FieldKind::Options, items);
}

FieldDecl display(const char *field, const Caption &caption)
{
    return fields::of(L(field), caption, FieldKind::Display);
}

// The grid layout of the form that holds w (the layouts nest inside the form's own).
QGridLayout *gridOf(QWidget *w)
{
    for (QGridLayout *g : w->parentWidget()->findChildren<QGridLayout *>())
        if (g->indexOf(w) >= 0)
            return g;
    return nullptr;
}

QString emptyDateText()
{
    return tr2("X 訂房日期尚未輸入!", "X The booking date has not been entered!");
}

} // namespace

FormDecl bookingDecl()
{
    FormDecl d;
    d.name = L("orsalc");
    d.title = "訂房資料管理系統";
    d.view = L("orsalc_v");
    d.key = L("salcno");
    d.keyCaption = "訂房單號";
    d.picker = L("seekorsalc");
    d.modal = true;
    d.session = SessionKind::Private;
    d.columns = 3;

    FieldDecl salesname = fields::of(L("salesname"), "經辦名稱", FieldKind::Display);
    salesname.source = L("salesno");
    salesname.lookup = lookupIn({}, L("sales"), L("salesno"));
    FieldDecl datadate = fields::of(L("datadate"), "訂房日期", FieldKind::Date);
    datadate.calendarButton = true;
    FieldDecl mdis = fields::of(L("mdis"), "折數 %", FieldKind::Number, 1);
    d.fields = {
        fields::code(L("ctmno"), "客戶編號", lookupIn(L("seekctm"), L("ctm"), L("ctmno"))),
        fields::code(L("salesno"), "經辦代號", lookupIn(L("seeksales"), L("sales"), L("salesno"))),
        options("clsmark", "狀態", {QStringLiteral("訂房"), QStringLiteral("保留"), QStringLiteral("取消")}),
        options("sex", "性別", {QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("法人")}),
        fields::text(L("ctmname"), "客戶姓名"),
        fields::text(L("tel1"), "電話"),
        fields::text(L("casename"), "專案"),
        fields::text(L("mobtel"), "行動"),
        fields::text(L("email"), "E-Mail"),
        salesname,
        datadate,
        fields::text(L("remark"), "備註"),
        display("btradeno", "取消退款單號"),
        fields::of(L("sendmark"), "接送", FieldKind::Check),
        fields::text(L("spname"), "介紹人"),
        fields::of(L("holddate"), "保留終止日", FieldKind::Date),
        fields::text(L("addressc"), "客戶地址"),
        options("checkmk", "確認", {QStringLiteral("待確認"), QStringLiteral("已確認")}),
        options("tkmark", "類別", {QStringLiteral("正取"), QStringLiteral("備取")}),
        options("taxmark", "稅別", {QStringLiteral("外加"), QStringLiteral("內含"), QStringLiteral("免稅")}),
        display("hamount", "房價合計"),
        display("orpay", "已付訂金"),
        display("samount", "消費金額"),
        display("amount", "小計金額"),
        display("backpay", "已退金額"),
        display("tax", "外加稅金"),
        display("tamount", "應收總計"),
        fields::text(L("tkindno"), "價格類別", 1),
        mdis,
        fields::of(L("snote"), "註記事項", FieldKind::Memo, 3),
    };
    d.pages = {QStringLiteral("訂房明細"), QStringLiteral("消費服務"), QStringLiteral("註記事項")};
    const KeyInputProps room = [] {
        KeyInputProps p = lookupIn(L("seekhouse"), L("house"), L("hsno"));
        p.pshowcol = 5;
        return p;
    }();
    const KeyInputProps good = [] {
        KeyInputProps p = lookupIn(L("seekgood"), L("goods"), L("goodno"));
        p.pshowcol = 5;
        return p;
    }();
    d.lines = {
        LineGridDecl{L("orsitem_v"),
                     {{L("line_no"), QStringLiteral("項次")},
                      {L("hsno"), QStringLiteral("客房編號"), true, room},
                      {L("hprice"), QStringLiteral("房價")},
                      {L("addqty"), QStringLiteral("加床數")},
                      {L("addprice"), QStringLiteral("加床單價")},
                      {L("saleprice"), QStringLiteral("房價小計")},
                      {L("stdate"), QStringLiteral("起始日期")},
                      {L("tradeqty"), QStringLiteral("天數")},
                      {L("enddate"), QStringLiteral("終止日期")},
                      {L("eatmark1"), QStringLiteral("早餐")},
                      {L("eatmark2"), QStringLiteral("午餐")},
                      {L("eatmark3"), QStringLiteral("晚餐")},
                      {L("inmark"), QStringLiteral("入住")},
                      {L("rem"), QStringLiteral("說明")},
                      {L("pkno"), QStringLiteral("序")},
                      {L("eorpay"), QStringLiteral("訂金")}},
                     1},
        LineGridDecl{L("orsitemg_v"),
                     {{L("line_no"), QStringLiteral("項次")},
                      {L("goodno"), QStringLiteral("品項編號"), true, good},
                      {L("tradeqty"), QStringLiteral("數量")},
                      {L("saleprice"), QStringLiteral("單價")},
                      {L("hsno"), QStringLiteral("客房編號"), true, room},
                      {L("rdate"), QStringLiteral("實現日期")},
                      {L("rem"), QStringLiteral("備註")},
                      {L("pkno"), QStringLiteral("序")}},
                     2},
    };
    d.onNew = {newValues::today(L("datadate"))};
    d.queryWindow = L("orsalcsfmt");
    d.browseWindow = L("lookorsalcbrs");
    d.resultBlanks = 15;
    d.size = {900, 640};
    return d;
}

BookingForm::BookingForm() : docform(bookingDecl()) {}

void BookingForm::onOpened(const QVariantList &args)
{
    // Opened from the front desk with the menu cell and further arguments: the cell's rights.
    if (args.size() > 2)
        resolveRights(args.mid(0, 2));

    CommandBar *b = commands();
    b->buttons().refuse(CmdButtons::prnbtn); // the form prints nothing
    bar()->sync();

    // The customer search beside the customer number, the address input beside the address.
    if (auto *ctm = input<fgetkey>(L("ctmno"))) {
        m_ctmSearch = new QToolButton(ctm);
        m_ctmSearch->setObjectName(L("ctmsearch"));
        m_ctmSearch->setText(L("..."));
        m_ctmSearch->setToolTip(tr2("按此鈕可進行客戶查詢", "Search for a customer"));
        if (auto *h = qobject_cast<QBoxLayout *>(ctm->layout()))
            h->addWidget(m_ctmSearch);
        connect(m_ctmSearch, &QToolButton::clicked, this, [this] { searchCustomer(); });
        ctm->pafterlookup = [this] { copyCustomer(); };
        ctm->Text1()->installEventFilter(this);
    }
    if (QWidget *addr = input(L("addressc"))) {
        m_address = new QToolButton(addr->parentWidget());
        m_address->setObjectName(L("addrbtn"));
        m_address->setText(L("..."));
        m_address->setToolTip(tr2("按此鈕將出現地址輸入法", "Enter the address"));
        m_address->setEnabled(false);
        if (QGridLayout *g = gridOf(addr)) {
            // The box and its button share the box's cell.
            int row = 0, col = 0, rs = 0, cs = 0;
            g->getItemPosition(g->indexOf(addr), &row, &col, &rs, &cs);
            g->removeWidget(addr);
            auto *cell = new QWidget(addr->parentWidget());
            auto *h = new QHBoxLayout(cell);
            h->setContentsMargins(0, 0, 0, 0);
            addr->setParent(cell);
            m_address->setParent(cell);
            h->addWidget(addr, 1);
            h->addWidget(m_address);
            g->addWidget(cell, row, col, rs, cs);
        }
        connect(m_address, &QToolButton::clicked, this, [this] { enterAddress(); });
    }
    if (auto *date = input<stextbox>(L("datadate"))) {
        date->input()->pvalid = [this] { return validateDate(); };
        date->installEventFilter(this);
    }
    // The sums shown beside the totals.
    if (QWidget *t = input(L("tamount"))) {
        if (QGridLayout *g = gridOf(t)) {
            const int row = g->rowCount();
            const QStringList captions{QStringLiteral("已付尾款"), QStringLiteral("已沖合計"),
                                       QStringLiteral("目前未付")};
            const QStringList names{L("paidrest"), L("paidall"), L("unpaid")};
            for (int i = 0; i < 3; ++i) {
                auto *box = new QLineEdit(t->parentWidget());
                box->setObjectName(names.at(i));
                box->setReadOnly(true);
                g->addWidget(new QLabel(captions.at(i), t->parentWidget()), row, i * 2);
                g->addWidget(box, row, i * 2 + 1);
                m_sums << box;
            }
        }
        connect(master(), &db::BufferedView::currentRowChanged, this, [this] { refreshSums(); });
        connect(master(), &QAbstractItemModel::dataChanged, this, [this] { refreshSums(); });
        connect(master(), &QAbstractItemModel::modelReset, this, [this] { refreshSums(); });
        refreshSums();
    }

    b->steps(CommandBar::Add).after = [this] { afterNew(); };
    b->steps(CommandBar::Edit).after = [this] {
        if (m_address)
            m_address->setEnabled(true);
        keyInput()->setEnabled(false);
    };
    b->steps(CommandBar::Save).before = [this] { return prepareSave(); };
    b->saveCheck = [this] { return takeNumber(); };
    b->steps(CommandBar::Save).after = [this] {
        for (db::BufferedView *v : {rooms(), goods()})
            if (v)
                v->first();
        if (!editing()) {
            if (m_address)
                m_address->setEnabled(false);
            keyInput()->setEnabled(true);
        }
    };
    b->steps(CommandBar::Undo).before = [this] {
        if (m_address)
            m_address->setEnabled(false);
        keyInput()->setEnabled(true);
        return true;
    };
    b->steps(CommandBar::Delete).before = [this] { return checkDelete(); };

    // Moving onto a line: its line number, key number and (rooms) first night.
    for (int n : {1, 2})
        if (xbrowse *g = lineGrid(n))
            connect(g->Grid1()->selectionModel(), &QItemSelectionModel::currentChanged, this,
                    [this, n](const QModelIndex &cur) { enterLine(n, cur); });

    // (pad, bar, 1, number): that booking; (pad, bar, 2, room, date): a new booking for the room.
    if (args.size() >= 4) {
        const int kind = args.at(2).toInt();
        if (kind == 1) {
            goToKey(args.at(3).toString());
        } else if (kind == 2) {
            QDate date = args.value(4).toDate();
            if (!date.isValid())
                date = QDate::fromString(args.value(4).toString(), Qt::ISODate);
            QTimer::singleShot(0, this,
                               [this, room = args.at(3).toString(), date] { startForRoom(room, date); });
        }
    }
}

void BookingForm::afterNew()
{
    master()->setValue(L("datadate"), app()._xtoday);
    if (m_address)
        m_address->setEnabled(FormFactory::instance().has(L("getaddr")));
    const NumberScheme s = numberScheme();
    if (s == NumberScheme::Typed) {
        keyInput()->setEnabled(true);
        keyInput()->Text1()->setFocus();
    } else {
        if (s == NumberScheme::Running)
            master()->setValue(L("salcno"), bookingNumber(master()->database(), s, {}, false));
        keyInput()->setEnabled(false);
        if (QWidget *w = input(L("datadate")))
            w->setFocus();
    }
    master()->setValue(L("mdis"), QVariant::fromValue(Decimal(100)));
    master()->setValue(L("tkindno"), QStringLiteral("定價"));
}

void BookingForm::startForRoom(const QString &room, const QDate &date)
{
    commands()->add();
    if (pcondflag() != 1)
        return;
    QString type;
    int eat[3] = {0, 0, 0};
    Decimal listprice, addprice;
    QSqlQuery q(master()->database());
    q.prepare(
        L("SELECT hstno, eatmark1, eatmark2, eatmark3 FROM house WHERE hsno = ? ORDER BY \"_id\" LIMIT 1"));
    q.addBindValue(room.trimmed());
    if (q.exec() && q.next()) {
        type = q.value(0).toString();
        for (int i = 0; i < 3; ++i)
            eat[i] = q.value(i + 1).toInt();
    }
    if (!type.trimmed().isEmpty()) {
        QSqlQuery t(master()->database());
        t.prepare(L("SELECT listprice, addprice FROM housetype WHERE hstno = ? ORDER BY \"_id\" LIMIT 1"));
        t.addBindValue(type.trimmed());
        if (t.exec() && t.next()) {
            // Prices are stored in units of 10^-4.
            listprice = Decimal::fromScaled(t.value(0).toLongLong(), 4);
            addprice = Decimal::fromScaled(t.value(1).toLongLong(), 4);
        }
    }
    const Decimal zero;
    rooms()->appendValues({{L("line_no"), QVariant::fromValue(Decimal(1))},
                           {L("hsno"), room},
                           {L("hprice"), QVariant::fromValue(listprice)},
                           {L("addqty"), QVariant::fromValue(zero)},
                           {L("addprice"), QVariant::fromValue(addprice)},
                           {L("saleprice"), QVariant::fromValue(pricePerNight(listprice, zero, addprice))},
                           {L("stdate"), date},
                           {L("enddate"), date},
                           {L("tradeqty"), QVariant::fromValue(Decimal(1))},
                           {L("eatmark1"), eat[0]},
                           {L("eatmark2"), eat[1]},
                           {L("eatmark3"), eat[2]},
                           {L("inmark"), 0}});
    applyTotals(master(),
                bookingTotals(rooms(), goods(), master()->value(L("taxmark")).toInt(),
                              settingNumber(L("amount_decimals"), 0)));
}

void BookingForm::copyCustomer()
{
    if (!editing())
        return;
    auto *ctm = input<fgetkey>(L("ctmno"));
    const QString no = ctm ? ctm->value().trimmed() : QString();
    if (no.isEmpty())
        return;
    const QVariantHash v = customerCopy(master()->database(), no);
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        master()->setValue(it.key(), it.value());
}

bool BookingForm::validateDate()
{
    if (pcondflag() != 1 || !dateBased(numberScheme()))
        return true;
    const QDate date = master()->value(L("datadate")).toDate();
    if (!date.isValid()) {
        if (msgbox(emptyDateText()) == BoxOk)
            return false;
    } else {
        const QString number = bookingNumber(master()->database(), numberScheme(), date, false);
        if (!number.isEmpty())
            master()->setValue(L("salcno"), number);
    }
    keyInput()->setEnabled(false);
    return true;
}

bool BookingForm::prepareSave()
{
    const NumberScheme s = numberScheme();
    if (pcondflag() == 1 && dateBased(s) && !master()->value(L("datadate")).toDate().isValid()) {
        msgbox(tr2("S 訂房日期尚未輸入,故不可存檔",
                   "S The booking date has not been entered; nothing is saved"));
        if (QWidget *w = input(L("datadate")))
            w->setFocus();
        return false;
    }
    if (master()->value(L("salcno")).toString().trimmed().isEmpty()) {
        msgbox(
            tr2("S 訂房編號無法為空白,故不可存檔", "S The booking number cannot be blank; nothing is saved"));
        if (keyInput()->isEnabled())
            keyInput()->Text1()->setFocus();
        return false;
    }
    if (m_address)
        m_address->setEnabled(false);
    prepareLines(master(), rooms(), goods());
    applyTotals(master(),
                bookingTotals(rooms(), goods(), master()->value(L("taxmark")).toInt(),
                              settingNumber(L("amount_decimals"), 0)));
    return true;
}

QString BookingForm::takeNumber()
{
    if (pcondflag() != 1)
        return QString();
    const NumberScheme s = numberScheme();
    if (s == NumberScheme::Typed)
        return QString();
    const QString number =
        bookingNumber(master()->database(), s, master()->value(L("datadate")).toDate(), true);
    if (number.isEmpty())
        return DocSave::refusalShown();
    master()->setValue(L("salcno"), number);
    for (db::BufferedView *v : {rooms(), goods()})
        for (int r = 0; r < v->rowCount(); ++r)
            v->setValue(r, L("salcno"), number);
    return QString();
}

bool BookingForm::checkDelete()
{
    if (master()->eof())
        return true;
    const QString salcno = master()->value(L("salcno")).toString();
    const DocumentsNaming names = documentsNaming(master()->database(), salcno);
    if (!names.money.isEmpty()) {
        msgbox(tr2("S 此訂房單已有訂金、退款或沖帳資料,不可刪除:",
                   "S Deposits, refunds or settlements name this booking; it cannot be deleted: ")
               + names.money.join(L(", ")));
        return false;
    }
    if (!names.stays.isEmpty()
        && plainBox(tr2("此訂房單已轉住宿:", "Stays were made from this booking: ")
                        + names.stays.join(L(", ")) + tr2(",是否仍要刪除?", "; delete it all the same?"),
                    PlainIcon::Question, {BoxYes, BoxNo}, BoxNo)
            != BoxYes)
        return false;
    return true;
}

void BookingForm::searchCustomer()
{
    if (!editing())
        return;
    const QString answer = showForm(L("ctmsfmt2"), {QString(), QVariant::fromValue<QObject *>(session())});
    if (answer.trimmed().isEmpty() || answer == QLatin1String("NOSHOW"))
        return;
    if (auto *ctm = input<fgetkey>(L("ctmno"))) {
        ctm->Text1()->setText(answer.trimmed());
        master()->setValue(L("ctmno"), answer.trimmed());
        ctm->Text1()->setFocus();
    }
}

void BookingForm::enterAddress()
{
    if (!editing() || !FormFactory::instance().has(L("getaddr")))
        return;
    const QString answer = showForm(L("getaddr"), {QVariant::fromValue<QObject *>(session())});
    if (answer == QLatin1String("NOSHOW"))
        return;
    const QString text = master()->value(L("addressc")).toString().trimmed() + answer;
    master()->setValue(L("addressc"), text);
    if (auto *box = input<QLineEdit>(L("addressc"))) {
        box->setFocus();
        box->setCursorPosition(int(box->text().size()));
    }
}

void BookingForm::refreshSums()
{
    if (m_sums.size() < 3 || !master())
        return;
    const auto d = [this](const char *f) { return master()->value(L(f)).value<Decimal>(); };
    const int places = settingNumber(L("amount_decimals"), 0);
    const Decimal rest = d("moneypay") + d("discount");
    const Decimal all = d("orpay") + rest;
    const Decimal open = d("tamount") - all;
    const bool none = master()->eof();
    m_sums.at(0)->setText(none ? QString() : rest.toString(places));
    m_sums.at(1)->setText(none ? QString() : all.toString(places));
    m_sums.at(2)->setText(none ? QString() : open.toString(places));
}

void BookingForm::enterLine(int grid, const QModelIndex &cur)
{
    db::BufferedView *lines = lineView(grid);
    if (!editing() || !cur.isValid() || !lines || cur.row() >= lines->rowCount())
        return;
    const int r = cur.row();
    if (lines->value(r, L("line_no")).value<Decimal>().isZero())
        lines->setValue(r, L("line_no"), QVariant::fromValue(Decimal(r + 1)));
    giveKeyNumber(master(), lines, r, grid == 1 ? L("imaxno") : L("smaxno"));
    if (grid == 1 && !lines->value(r, L("stdate")).toDate().isValid()) {
        lines->setValue(r, L("stdate"), app()._xtoday);
        lines->setValue(r, L("enddate"), app()._xtoday);
        lines->setValue(r, L("tradeqty"), QVariant::fromValue(Decimal(1)));
    }
}

void BookingForm::query()
{
    const QString answer = showForm(L("orsalcsfmt"), {QString(), QVariant::fromValue<QObject *>(session())});
    if (!answer.trimmed().isEmpty() && answer != QLatin1String("NOSHOW")) {
        master()->requery();
        goToKey(answer);
        for (db::BufferedView *v : {rooms(), goods()})
            if (v)
                v->first();
    }
}

void BookingForm::browse()
{
    const QString answer = showForm(L("lookorsalcbrs"), {QString(15, QLatin1Char(' ')), 1, 1});
    if (!answer.trimmed().isEmpty() && answer != QLatin1String("NOSHOW"))
        goToKey(answer);
}

bool BookingForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *ctm = input<fgetkey>(L("ctmno"));
    if (ctm && watched == ctm->Text1() && event->type() == QEvent::FocusOut) {
        // Leaving the customer number with a code on file copies the customer.
        const QString no = ctm->value().trimmed();
        if (editing() && !no.isEmpty()) {
            QSqlQuery q(master()->database());
            q.prepare(L("SELECT 1 FROM ctm WHERE ctmno = ? LIMIT 1"));
            q.addBindValue(no);
            if (q.exec() && q.next())
                QTimer::singleShot(0, this, [this] { copyCustomer(); });
        }
    }
    if (watched == input(L("datadate")) && event->type() == QEvent::FocusIn && editing()
        && !master()->value(L("datadate")).toDate().isValid())
        master()->setValue(L("datadate"), app()._xtoday);
    return docform::eventFilter(watched, event);
}

} // namespace vm::booking
