#pragma once
// The room price chooser getprice: the ten prices of a room type, a discount, a trial and the
// price handed back as decimal text ("NOSHOW" on cancel).

#include "framework/stdforms.h"
#include "platform/text/decimal.h"

#include <QList>

class QLabel;
class QLineEdit;
class QToolButton;

namespace vm {
class opkey;
}

namespace vm::booking {

// The room-type price columns in the chooser's order (定價, 週五價, 節日價, 團體價, first own
// kind, 平日價, 假日價, 會員價, 優惠價, second own kind).
QStringList chooserColumns();

// The chosen price at the discount: price x discount x 0.01 rounded to places (halves away from
// zero).
text::Decimal discountedPrice(text::Decimal price, text::Decimal discount, int places);

class PriceChooser : public stdforms
{
    Q_OBJECT
public:
    PriceChooser();

    bool isModalWindow() const override { return true; }
    // Whether the room type was found (its prices shown).
    bool found() const { return m_found; }
    QLineEdit *price(int n) const { return m_prices.value(n - 1); }   // 1-based, shown only
    opkey *kinds() const { return m_kinds; }
    QLineEdit *discount() const { return m_discount; }
    QLineEdit *trialPrice() const { return m_trial; }
    QToolButton *trialButton() const { return m_tryButton; }
    QToolButton *okButton() const { return m_okButton; }
    QToolButton *cancelButton() const { return m_cancelButton; }

    void trial();
    void ok();
    void cancel();

protected:
    void buildControls() override;
    // Arguments: the room type key.
    void onInit(const QVariantList &args) override;

private:
    bool computed(text::Decimal *out) const;

    QList<text::Decimal> m_values;
    QList<QLineEdit *> m_prices;
    opkey *m_kinds = nullptr;
    QLineEdit *m_discount = nullptr;
    QLineEdit *m_trial = nullptr;
    QLabel *m_missing = nullptr;
    QToolButton *m_tryButton = nullptr;
    QToolButton *m_okButton = nullptr;
    QToolButton *m_cancelButton = nullptr;
    bool m_found = false;
};

} // namespace vm::booking
