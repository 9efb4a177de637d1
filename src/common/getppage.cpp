/*
 * Lets the user choose the pages to print, through either of two modal windows. In the first, the
 * getppage panel turns a button press into an answer text and signals it, its host window then
 * closes, and getppageWindow() returns the text, which pageScopeRange() can turn into page
 * numbers. The second, GetPageNoWindow, has two number fields that result() reads and puts in
 * order. Both windows centre themselves once their size is settled.
 */
#include "common/getppage.h"

#include "common/msgbox.h"
#include "common/settings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace vm {

namespace {

// Works from the widget's current size, so call it after the size is set. A widget without a
// screen is placed on the primary one, and with no screen at all it stays where it is.
void centre(QWidget *w)
{
    if (QScreen *s = w->screen() ? w->screen() : QGuiApplication::primaryScreen())
        w->move(s->availableGeometry().center() - w->rect().center());
}

// A number read as far as it goes, blanks before it skipped; no number is 0.
int leadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    int n = 0;
    qsizetype i = 0;
    // A signed number counts as no number, so a page is not negative.
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        return 0;
    // Stops at the first character that is no digit and after nine digits, which keeps the value
    // within an int: "12 3" gives 12.
    for (; i < t.size() && t.at(i).isDigit() && i < 9; ++i)
        n = n * 10 + t.at(i).digitValue();
    return n;
}

} // namespace

getppage::getppage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("getppage"));
    setFixedSize(240, 180);
    auto *group = new QButtonGroup(this);
    m_all = new QRadioButton(QStringLiteral("全部"), this);
    m_all->setObjectName(QStringLiteral("optall"));
    m_range = new QRadioButton(QStringLiteral("頁數"), this);
    m_range->setObjectName(QStringLiteral("optrange"));
    group->addButton(m_all);
    group->addButton(m_range);
    m_all->setChecked(true);
    auto *label = new QLabel(QStringLiteral("請輸入頁數範圍   [例: 1-20]"), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("pagescope"));
    // Up to five digits, a fixed hyphen, up to five digits; blanks stay where they are typed.
    m_input->setInputMask(QStringLiteral("00000-00000"));
    m_input->setEnabled(false);
    m_ok = new QPushButton(QIcon(QStringLiteral(":/pictures/vmyes.bmp")), QStringLiteral("確定列印(&G)"), this);
    m_ok->setObjectName(QStringLiteral("okbtn"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QIcon(QStringLiteral(":/pictures/vmno.bmp")), QStringLiteral("取消列印(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("cancelbtn"));

    connect(m_range, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            m_input->setEnabled(true);
            // Four blanks fill the first places of the five-digit part, so the 1 stands right
            // before the hyphen. Choosing the option again puts this range back over whatever was
            // typed.
            m_input->setText(QStringLiteral("    1-100"));
            m_input->setFocus();
        } else {
            m_input->setEnabled(false);   // the text stays
        }
    });
    connect(m_ok, &QPushButton::clicked, this, &getppage::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &getppage::cancel);

    auto *lay = new QVBoxLayout(this);
    auto *options = new QHBoxLayout;
    options->addWidget(m_all);
    options->addWidget(m_range);
    lay->addLayout(options);
    lay->addWidget(label);
    lay->addWidget(m_input);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    lay->addLayout(buttons);
}

void getppage::confirm()
{
    // The display text keeps the blanks inside the mask; only the outer ones go.
    m_answer = m_all->isChecked() ? QStringLiteral("ALL") : m_input->displayText().trimmed();
    // The answer is stored before the signal, because the host window closes on it and its caller
    // then reads answer(). Untouched, the preset range comes out as "1-100".
    Q_EMIT answered(m_answer);
}

void getppage::cancel()
{
    // Cancelling also signals an answer, so the host window ends with accept() in both cases. Only
    // the text "NOPRT" tells the two apart, not the dialog's result code.
    m_answer = QStringLiteral("NOPRT");
    Q_EMIT answered(m_answer);
}

QString getppageCaption(bool forPreview)
{
    // Only the English wording depends on forPreview; the Chinese caption is the same for both.
    return tr2("列印頁數選擇視窗", forPreview ? "Print Pages Select window" : "Print pages to select");
}

GetppageWindow::GetppageWindow(const QString &caption, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint),
      m_panel(new getppage(this))
{
    setObjectName(QStringLiteral("getppagewindow"));
    setWindowTitle(caption);
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    setFixedSize(m_panel->size());
    connect(m_panel, &getppage::answered, this, &QDialog::accept);
    centre(this);
}

void GetppageWindow::keyPressEvent(QKeyEvent *event)
{
    // Clicking the panel's button makes the answer "NOPRT"; the base class would close the window
    // with the answer still empty.
    if (event->matches(QKeySequence::Cancel)) {
        m_panel->cancelButton()->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString getppageWindow(const QString &caption, QWidget *parent)
{
    GetppageWindow w(caption, parent);
    w.exec();
    return w.answer();
}

std::optional<PageNumbers> pageScopeRange(const QString &answer)
{
    // Tested first, because without a hyphen it would otherwise be taken for all pages.
    if (answer == QLatin1String("NOPRT"))
        return std::nullopt;
    const qsizetype dash = answer.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return PageNumbers{};
    // Blanks around either number are harmless, since leadingNumber() trims them: "1    -100"
    // gives 1 and 100, and "-20" gives 0 and 20.
    return PageNumbers{leadingNumber(answer.left(dash)), leadingNumber(answer.mid(dash + 1))};
}

GetPageNoWindow::GetPageNoWindow(std::optional<int> total, QWidget *parent)
    : QDialog(parent), m_first(new QLineEdit(this)), m_last(new QLineEdit(this)), m_total(new QLabel(this))
{
    setObjectName(QStringLiteral("getpageno"));
    setWindowTitle(tr2("列印頁數選擇視窗", "Print pages to select"));
    // The font is set before the fields are sized, as their width is measured with it.
    setFont(QFont(QStringLiteral("新細明體"), 12));
    const int all = total.value_or(100);
    m_total->setText(tr2("總頁數:", "Total pages:") + QString::number(all));
    for (QLineEdit *e : {m_first, m_last}) {
        e->setMaxLength(4);
        e->setValidator(new QIntValidator(0, 9999, e));
        e->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 8);
    }
    m_first->setObjectName(QStringLiteral("lnbegpageno"));
    m_last->setObjectName(QStringLiteral("lnendpageno"));
    m_first->setText(QStringLiteral("1"));
    m_last->setText(QString::number(all));
    auto *lay = new QHBoxLayout(this);
    lay->addWidget(m_total);
    lay->addSpacing(12);
    lay->addWidget(new QLabel(tr2("列印頁數:從", "Print page:From"), this));
    lay->addWidget(m_first);
    lay->addWidget(new QLabel(tr2(" 至", " to"), this));
    lay->addWidget(m_last);
    // Enter moves on from the first page and leaves the window from the last.
    connect(m_first, &QLineEdit::returnPressed, m_last, [this] { m_last->setFocus(); m_last->selectAll(); });
    // returnPressed comes only for text the validator accepts, so Enter in an empty field neither
    // moves on nor closes the window.
    connect(m_last, &QLineEdit::returnPressed, this, &QDialog::accept);
    adjustSize();
    centre(this);
}

// Reads the fields afresh and does not correct them, so each call on a reversed range shows the
// message again. With 9 and 3 entered, the message names 3 to 9 and the result is 3, 9. An empty
// field counts as 0.
PageNumbers GetPageNoWindow::result()
{
    PageNumbers p{m_first->text().toInt(), m_last->text().toInt()};
    if (p.last < p.first) {
        msgbox(QStringLiteral("S")
               + (tr2("頁數起迄輸入錯誤,電腦自動調整為從", "page number input error,computer automatically replace from"))
               + QStringLiteral("%1").arg(p.last, 5) + (tr2(" 至 ", " to "))
               + QStringLiteral("%1").arg(p.first, 5));
        std::swap(p.first, p.last);
    }
    return p;
}

PageNumbers getpageno(std::optional<int> total, QWidget *parent)
{
    GetPageNoWindow w(total, parent);
    // The result code is not looked at: however the window is left, the numbers in the fields are
    // returned.
    w.exec();
    return w.result();
}

} // namespace vm
