// The room price chooser.

#include "booking/getprice.h"

#include "common/msgbox.h"
#include "common/readfailure.h"
#include "common/settings.h"
#include "framework/controls.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace vm::booking {

using text::Decimal;

namespace {

// Lets the user pick one of a room type's ten prices, apply a percentage discount and hand the
// result back as text in pkeyvalue. buildControls() makes the widgets, and onInit() then reads the
// housetype row into m_values and fills them, so it needs the controls in place. Both trial() and
// ok() go through computed(), which works from m_values and not from the text shown in the price
// boxes. m_found governs the whole form: while it is false no price can be computed and only
// cancelling is left.
int pricePlaces()
{
    // Clamped to 0..4, so a setting of 6 gives 4 and -1 gives 0. Four is also the scale at which
    // onInit() takes the stored prices.
    return qBound(0, settingNumber(QStringLiteral("price_decimals"), 0), 4);
}

// Falls back to a standard icon of the parent's style when pictureFile() gives no path, so the
// button is not left blank.
QToolButton *pictureButton(QWidget *parent, const char *name, const char *picture, QStyle::StandardPixmap fallback,
                           const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    const QString file = pictureFile(QString::fromLatin1(picture));
    b->setIcon(file.isEmpty() ? parent->style()->standardIcon(fallback) : QIcon(file));
    b->setToolTip(tip);
    return b;
}

} // namespace

// The position in this list is the key that ties everything together: entry i belongs to caption
// i, price box i, m_values[i] and option button i + 1. Reordering it alone would put prices beside
// the wrong captions.
QStringList chooserColumns()
{
    return {QStringLiteral("listprice"), QStringLiteral("friprice"),  QStringLiteral("shoprice"),
            QStringLiteral("gpprice"),   QStringLiteral("udfprice1"), QStringLiteral("eprice"),
            QStringLiteral("hoprice"),   QStringLiteral("mebprice"),  QStringLiteral("niceprice"),
            QStringLiteral("udfprice2")};
}

// Rounds once, after both multiplications. For example 1999 at 85 is 1699.15, which gives 1699 at
// 0 places and 1699.2 at 1 place.
Decimal discountedPrice(Decimal price, Decimal discount, int places)
{
    return (price * discount * Decimal::fromString(QStringLiteral("0.01"))).round(places);
}

PriceChooser::PriceChooser() : stdforms(QStringLiteral("getprice"))
{
    setWindowTitle(QStringLiteral("房價輸入視窗"));
}

void PriceChooser::buildControls()
{
    auto *lay = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    m_kinds = new opkey(this);
    m_kinds->setObjectName(QStringLiteral("opkey1"));
    m_kinds->setButtonCount(10);
    const QStringList captions{QStringLiteral("定    價"), QStringLiteral("週 五 價"), QStringLiteral("節 日 價"),
                               QStringLiteral("團 體 價"), QStringLiteral("自  訂  一"), QStringLiteral("平 日 價"),
                               QStringLiteral("假 日 價"), QStringLiteral("會 員 價"), QStringLiteral("優 惠 價"),
                               QStringLiteral("自  訂  二")};
    for (int i = 0; i < 10; ++i) {
        m_kinds->button(i + 1)->setText(captions.at(i));
        auto *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("price%1").arg(i + 1));
        box->setEnabled(false);
        box->setAlignment(Qt::AlignRight);
        m_prices << box;
        // Column pairs of button and price: i = 7 lands in row 2, its box in column 3 and its
        // button in column 2.
        grid->addWidget(box, i % 5, (i / 5) * 2 + 1);
    }
    // The option group's buttons stand beside their prices, in two columns of five.
    for (int i = 0; i < 10; ++i)
        grid->addWidget(m_kinds->button(i + 1), i % 5, (i / 5) * 2);
    // Only the empty group frame is hidden. The buttons sit in this form's grid, which makes them
    // the form's own children once it is added to the main layout, so they stay visible.
    m_kinds->hide();
    lay->addLayout(grid);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("折  數  %"), this));
    m_discount = new QLineEdit(this);
    m_discount->setObjectName(QStringLiteral("discount"));
    m_discount->setAlignment(Qt::AlignRight);
    row->addWidget(m_discount);
    row->addWidget(new QLabel(QStringLiteral("單價"), this));
    m_trial = new QLineEdit(this);
    m_trial->setObjectName(QStringLiteral("trialprice"));
    m_trial->setReadOnly(true);
    m_trial->setAlignment(Qt::AlignRight);
    row->addWidget(m_trial);
    lay->addLayout(row);
    m_missing = new QLabel(this);
    m_missing->setObjectName(QStringLiteral("missing"));
    m_missing->hide();
    lay->addWidget(m_missing);
    auto *buttons = new QHBoxLayout;
    m_tryButton = pictureButton(this, "command1", "vmtry.bmp", QStyle::SP_BrowserReload, tr2("試算", "Try"));
    m_okButton = pictureButton(this, "command2", "vmsure.bmp", QStyle::SP_DialogOkButton, tr2("確定", "OK"));
    m_cancelButton = pictureButton(this, "command3", "vmquit.bmp", QStyle::SP_DialogCancelButton, tr2("取消", "Cancel"));
    buttons->addStretch(1);
    for (QToolButton *b : {m_tryButton, m_okButton, m_cancelButton})
        buttons->addWidget(b);
    lay->addLayout(buttons);
    connect(m_tryButton, &QToolButton::clicked, this, [this] { trial(); });
    connect(m_okButton, &QToolButton::clicked, this, [this] { ok(); });
    connect(m_cancelButton, &QToolButton::clicked, this, [this] { cancel(); });
}

void PriceChooser::onInit(const QVariantList &args)
{
    // Set before anything can go wrong, so the caller reads a cancel unless ok() replaces it.
    pkeyvalue = QStringLiteral("NOSHOW");
    setMode(FormMode::Editing);
    const QString type = args.value(0).toString().trimmed();
    // Ten zeros up front keep every index from 0 to 9 valid even when no row is read.
    m_values = QList<Decimal>(10, Decimal());
    m_found = false;
    QSqlDatabase db;
    for (const QVariant &a : args)
        if (auto *s = qobject_cast<db::DataSession *>(a.value<QObject *>()))
            db = s->database();
    // A session among the arguments takes precedence; the current store's connection is used only
    // when none supplied a valid database.
    if (!db.isValid() && db::Store::current())
        db = db::Store::current()->connection();
    bool failed = false;
    if (!type.isEmpty() && db.isValid()) {
        // Should several rows share the type key, the one with the lowest _id counts.
        const db::QueryResult r = db::runQuery(
            db, QStringLiteral("SELECT %1 FROM housetype WHERE hstno = ? ORDER BY _id LIMIT 1").arg(chooserColumns().join(QLatin1Char(','))),
            {type});
        failed = shownAsFailed(QStringLiteral("housetype"), r);
        if (r.found()) {
            m_found = true;
            // Stored prices are integers with four implied decimals: 15000000 becomes 1500.
            for (int i = 0; i < 10; ++i)
                m_values[i] = Decimal::fromScaled(r.value(chooserColumns().at(i)).toLongLong(), 4);
        }
    }
    const int places = pricePlaces();
    for (int i = 0; i < 10; ++i)
        m_prices.at(i)->setText(m_found ? m_values.at(i).toString(places) : QString());
    // Buttons 5 and 10 are the two own kinds; their captions come from the settings and replace
    // those given in buildControls().
    m_kinds->button(5)->setText(setting(QStringLiteral("room_price_caption_1")));
    m_kinds->button(10)->setText(setting(QStringLiteral("room_price_caption_2")));
    // Starting on the first kind at 100 percent, an immediate OK returns the list price, rounded
    // to the configured places.
    m_kinds->setValue(1);
    m_discount->setText(Decimal(100).toString(places));
    m_trial->clear();
    // Without a room type there is no price to choose: said so, only cancel is offered. A type
    // that could not be read has had its warning instead.
    m_missing->setText(m_found || failed ? QString() : tr2("此房型無房價資料", "This room type has no prices"));
    m_missing->setVisible(!m_found && !failed);
    m_tryButton->setEnabled(m_found);
    m_okButton->setEnabled(m_found);
    m_discount->setEnabled(m_found);
    for (int i = 1; i <= 10; ++i)
        m_kinds->button(i)->setEnabled(m_found);
    (m_found ? static_cast<QWidget *>(m_discount) : m_cancelButton)->setFocus();
}

// Returns false and leaves *out untouched when there is no price or the discount does not parse;
// callers must check the result before using it.
bool PriceChooser::computed(Decimal *out) const
{
    if (!m_found)
        return false;
    const std::optional<Decimal> d = Decimal::parse(m_discount->text().trimmed());
    if (!d) {
        msgbox(tr2("S折數%必須為數字", "SThe discount must be a number"));
        return false;
    }
    // The option value is 1-based. Clamping it keeps the index inside m_values, so a value of 0
    // would count as the first kind.
    const int n = qBound(1, m_kinds->value(), 10);
    *out = discountedPrice(m_values.at(n - 1), *d, pricePlaces());
    return true;
}

void PriceChooser::trial()
{
    Decimal p;
    if (computed(&p))
        m_trial->setText(p.toString(pricePlaces()));
}

// Computes afresh instead of taking the trial text, which may be empty or older than the present
// choice. On a bad discount the form stays open for correction.
void PriceChooser::ok()
{
    Decimal p;
    if (!computed(&p))
        return;
    pkeyvalue = p.toString(pricePlaces());
    release();
}

void PriceChooser::cancel()
{
    pkeyvalue = QStringLiteral("NOSHOW");
    release();
}

} // namespace vm::booking
