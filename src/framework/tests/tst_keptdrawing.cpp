// Kept drawings put the pixels that drawing in place gives: tool buttons in their states, over
// backgrounds that change, drawn afresh and from what was kept; a heading of a grid; line-edit
// panels, scroll bars and labels' captions through the program's style; an item view's rows, whose
// empty panels the program's style does not ask for.

#include "framework/gridfit.h"
#include "framework/keptdrawing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QLineEdit>
#include <QTableView>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

#include <functional>
#include <memory>

using namespace vm;

class TstKeptDrawing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toolButtonsAsDrawnInPlace();
    void headingsAsDrawnInPlace();
    void lineEditPanelsAsDrawnInPlace();
    void scrollBarsAsDrawnInPlace();
    void labelsAsDrawnInPlace();
    void rowPanelsAsDrawnInPlace();
};

namespace {

// A window that paints a colour of its own under its children (its palette stays the same).
class Ground : public QWidget
{
public:
    QColor colour = QColor(236, 236, 236);

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), colour); }
};

// What the widget looks like in its window: the window drawn whole, the widget's part of it.
QImage shot(QWidget *w)
{
    QWidget *window = w->window();
    QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    window->render(&image);
    return image.copy(QRect(w->mapTo(window, QPoint()), w->size()));
}

// Each step done to both widgets: the kept one looks as the plain one, drawn afresh and again.
template<class W>
struct Step {
    const char *what;
    std::function<void(W *)> set;
};

template<class W>
bool sameThroughSteps(W *plain, W *kept, const std::vector<Step<W>> &steps)
{
    for (const Step<W> &s : steps) {
        s.set(plain);
        s.set(kept);
        QCoreApplication::processEvents();
        for (int twice = 0; twice < 2; ++twice)
            if (shot(kept) != shot(plain)) {
                qWarning("differs: %s", s.what);
                return false;
            }
    }
    return true;
}

// A widget drawn through the program's style beside the same widget drawn through the
// platform's plain style, in a window of their own (made, shaped alike and shown).
template<class W>
struct ThroughTheProgramStyle {
    std::unique_ptr<QStyle> plainStyle;
    Ground window;   // after the style: it goes first
    W *plain = nullptr;
    W *kept = nullptr;

    ThroughTheProgramStyle(const std::function<W *(QWidget *)> &make, const std::function<void(W *)> &shape)
    {
        useKeptDrawingStyle();
        if (auto *program = qobject_cast<QProxyStyle *>(QApplication::style()))
            plainStyle.reset(QStyleFactory::create(program->baseStyle()->name()));
        window.setStyle(QApplication::style());
        auto *lay = new QHBoxLayout(&window);
        plain = make(&window);
        kept = make(&window);
        if (plainStyle)
            plain->setStyle(plainStyle.get());
        for (W *w : {plain, kept}) {
            shape(w);
            lay->addWidget(w);
        }
        window.show();
    }
    bool ready() { return plainStyle && QTest::qWaitForWindowExposed(&window); }
    // A step that paints the window under both in another colour.
    Step<W> otherBackground()
    {
        return {"over another background", [this](W *) {
                    window.colour = QColor(255, 240, 200);
                    window.update();
                }};
    }
};

} // namespace

void TstKeptDrawing::toolButtonsAsDrawnInPlace()
{
    Ground window;
    auto *lay = new QHBoxLayout(&window);
    auto *plain = new QToolButton(&window);
    auto *kept = new KeptToolButton(&window);
    const QIcon icon = window.style()->standardIcon(QStyle::SP_DialogSaveButton);
    for (QToolButton *b : {plain, static_cast<QToolButton *>(kept)}) {
        b->setText(QStringLiteral("存檔&S"));
        b->setIcon(icon);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFixedSize(52, 44);
        lay->addWidget(b);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const std::vector<Step<QToolButton>> steps{
        {"enabled", [](QToolButton *) {}},
        {"disabled", [](QToolButton *b) { b->setEnabled(false); }},
        {"enabled again, drawn from what was kept", [](QToolButton *b) { b->setEnabled(true); }},
        {"checked", [](QToolButton *b) { b->setCheckable(true); b->setChecked(true); }},
        {"another caption", [](QToolButton *b) { b->setText(QStringLiteral("還原&U")); }},
        {"the caption back", [](QToolButton *b) { b->setText(QStringLiteral("存檔&S")); }},
        {"over another background", [&window](QToolButton *) {
             window.colour = QColor(200, 230, 255);
             window.update();
         }},
        {"over a semi-transparent background", [&window](QToolButton *) {
             window.colour = QColor(20, 120, 40, 90);
             window.update();
         }},
        {"in another palette", [&window](QToolButton *) {
             QPalette p = window.palette();
             p.setColor(QPalette::ButtonText, QColor(160, 0, 0));
             window.setPalette(p);
         }},
    };
    QVERIFY(sameThroughSteps<QToolButton>(plain, kept, steps));
}

// A grid's heading drawn by its header: the same pixels through the kept drawings.
void TstKeptDrawing::headingsAsDrawnInPlace()
{
    QStandardItemModel model(3, 4);
    model.setHorizontalHeaderLabels({QStringLiteral("客房編號"), QStringLiteral("房型名稱"), QStringLiteral("序"), QStringLiteral("房價")});
    QTableView plain, own;
    for (QTableView *grid : {&plain, &own}) {
        if (grid == &own)
            grid->setHorizontalHeader(new FixedHeader(Qt::Horizontal, grid));
        grid->setModel(&model);
        grid->resize(320, 120);
        grid->setCurrentIndex(model.index(1, 1));
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid));
    }
    for (int twice = 0; twice < 2; ++twice)
        QCOMPARE(shot(own.horizontalHeader()), shot(plain.horizontalHeader()));
    model.setHorizontalHeaderItem(2, new QStandardItem(QStringLiteral("序號")));
    QCoreApplication::processEvents();
    QCOMPARE(shot(own.horizontalHeader()), shot(plain.horizontalHeader()));
}

// A line edit's panel through the program's style: as the platform's style draws it, in the
// states a form puts its inputs in.
void TstKeptDrawing::lineEditPanelsAsDrawnInPlace()
{
    useKeptDrawingStyle();
    QStyle *const programStyle = QApplication::style();
    useKeptDrawingStyle();   // once is enough: the style is not wrapped again
    QCOMPARE(QApplication::style(), programStyle);
    ThroughTheProgramStyle<QLineEdit> edits(
        [](QWidget *parent) { return new QLineEdit(QStringLiteral("A000123"), parent); },
        [](QLineEdit *e) {
            e->setFixedSize(180, 24);
            e->setFocusPolicy(Qt::NoFocus);   // neither shows the focus or a cursor
        });
    QVERIFY(edits.ready());
    const std::vector<Step<QLineEdit>> steps{
        {"enabled", [](QLineEdit *) {}},
        {"read only", [](QLineEdit *e) { e->setReadOnly(true); }},
        {"disabled", [](QLineEdit *e) { e->setEnabled(false); }},
        {"enabled again", [](QLineEdit *e) { e->setEnabled(true); e->setReadOnly(false); }},
        {"another text", [](QLineEdit *e) { e->setText(QStringLiteral("王小明")); }},
        edits.otherBackground(),
    };
    QVERIFY(sameThroughSteps<QLineEdit>(edits.plain, edits.kept, steps));
}

// A scroll bar through the program's style: as the platform's style draws it, as a list's range
// and position change, and pressed, disabled and laid the other way.
void TstKeptDrawing::scrollBarsAsDrawnInPlace()
{
    ThroughTheProgramStyle<QScrollBar> bars([](QWidget *parent) { return new QScrollBar(Qt::Vertical, parent); },
                                            [](QScrollBar *b) {
                                                b->setFixedSize(16, 240);
                                                b->setRange(0, 40);
                                                b->setPageStep(12);
                                            });
    QVERIFY(bars.ready());
    const std::vector<Step<QScrollBar>> steps{
        {"at the top", [](QScrollBar *) {}},
        {"moved", [](QScrollBar *b) { b->setValue(17); }},
        {"at the end", [](QScrollBar *b) { b->setValue(b->maximum()); }},
        {"longer list", [](QScrollBar *b) { b->setRange(0, 400); }},
        {"held down", [](QScrollBar *b) { b->setSliderDown(true); }},
        {"let go", [](QScrollBar *b) { b->setSliderDown(false); }},
        {"disabled", [](QScrollBar *b) { b->setEnabled(false); }},
        {"enabled, right to left", [](QScrollBar *b) {
             b->setEnabled(true);
             b->setLayoutDirection(Qt::RightToLeft);
         }},
        bars.otherBackground(),
        {"lying", [](QScrollBar *b) {
             b->setOrientation(Qt::Horizontal);
             b->setFixedSize(240, 16);
         }},
        {"back at the start", [](QScrollBar *b) { b->setValue(0); }},
    };
    QVERIFY(sameThroughSteps<QScrollBar>(bars.plain, bars.kept, steps));
}

// A label's caption through the program's style: as the platform's style draws it, in the ways
// a form shows its captions.
void TstKeptDrawing::labelsAsDrawnInPlace()
{
    ThroughTheProgramStyle<QLabel> labels([](QWidget *parent) { return new QLabel(QStringLiteral("客戶名稱"), parent); },
                                          [](QLabel *l) {
                                              l->setFixedSize(120, 40);
                                              l->setTextFormat(Qt::PlainText);
                                          });
    QVERIFY(labels.ready());
    const std::vector<Step<QLabel>> steps{
        {"a caption", [](QLabel *) {}},
        {"disabled", [](QLabel *l) { l->setEnabled(false); }},
        {"enabled", [](QLabel *l) { l->setEnabled(true); }},
        {"right and bottom", [](QLabel *l) { l->setAlignment(Qt::AlignRight | Qt::AlignBottom); }},
        {"longer than its room, wrapped", [](QLabel *l) {
             l->setText(QStringLiteral("訂房資料管理系統 booking records"));
             l->setWordWrap(true);
         }},
        {"another colour", [](QLabel *l) {
             QPalette p = l->palette();
             p.setColor(QPalette::WindowText, QColor(160, 0, 0));
             l->setPalette(p);
         }},
        {"bold", [](QLabel *l) {
             QFont f = l->font();
             f.setBold(true);
             l->setFont(f);
         }},
        labels.otherBackground(),
        {"back to the first caption", [](QLabel *l) {
             l->setText(QStringLiteral("客戶名稱"));
             l->setWordWrap(false);
         }},
    };
    QVERIFY(sameThroughSteps<QLabel>(labels.plain, labels.kept, steps));
}

void TstKeptDrawing::rowPanelsAsDrawnInPlace()
{
    QStandardItemModel model(4, 3);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            model.setItem(r, c, new QStandardItem(QStringLiteral("R%1 房型%2").arg(r).arg(c)));
    ThroughTheProgramStyle<QTableView> views([&model](QWidget *parent) { return new QTableView(parent); },
                                             [&model](QTableView *v) {
                                                 v->setFixedSize(260, 140);
                                                 v->setFocusPolicy(Qt::NoFocus);   // neither shows a focus
                                                 v->setModel(&model);
                                             });
    QVERIFY(views.ready());
    const std::vector<Step<QTableView>> steps{
        {"no row selected", [](QTableView *) {}},
        {"a row selected", [](QTableView *v) { v->selectRow(1); }},
        {"the selection shown on the whole row", [](QTableView *v) {
             v->setSelectionBehavior(QAbstractItemView::SelectRows);
             v->selectRow(2);
         }},
        {"alternate rows", [](QTableView *v) { v->setAlternatingRowColors(true); }},
        {"another alternate colour", [](QTableView *v) {
             QPalette p = v->palette();
             p.setColor(QPalette::AlternateBase, QColor(200, 230, 255));
             v->setPalette(p);
         }},
        {"disabled", [](QTableView *v) { v->setEnabled(false); }},
        {"enabled, plain rows", [](QTableView *v) {
             v->setEnabled(true);
             v->setAlternatingRowColors(false);
             v->clearSelection();
         }},
    };
    QVERIFY(sameThroughSteps<QTableView>(views.plain, views.kept, steps));
}

QTEST_MAIN(TstKeptDrawing)
#include "tst_keptdrawing.moc"
