// The system's own texts, as each window shows them: captions, page and column headings, labels
// and tooltips are read from the opened window's widgets, so a text the window does not show fails
// even when the string is somewhere in the code.

#include "app/areas.h"
#include "common/frmoptions.h"
#include "framework/formfactory.h"
#include "framework/stdforms.h"
#include "schema/schema.h"
#include "shell/shellforms.h"
#include "testsupport/storesite.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace vm;

namespace {

// Every text the window shows: its title, labels, buttons, page tabs, group titles, table
// headings and tooltips.
QStringList shownTexts(QWidget *window)
{
    QStringList out{window->windowTitle()};
    // findChildren walks the whole tree below the window but leaves out the window itself, so the
    // window is appended next for its own tooltip to be read.
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets << window;
    for (QWidget *w : std::as_const(widgets)) {
        if (!w->toolTip().isEmpty())
            out << w->toolTip();
        // The first matching type decides what a widget adds. A tab widget gives one text per page
        // and a table one per model column, and a table without a model is passed over. Visibility
        // is not asked, so a label on a page that is not in front counts too.
        if (auto *l = qobject_cast<QLabel *>(w))
            out << l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            out << b->text();
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            out << g->title();
        else if (auto *t = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < t->count(); ++i)
                out << t->tabText(i);
        else if (auto *v = qobject_cast<QTableView *>(w); v && v->model())
            for (int c = 0; c < v->model()->columnCount(); ++c)
                out << v->model()->headerData(c, Qt::Horizontal).toString();
    }
    // The list may hold empty strings and duplicates, which do no harm to a caller that only asks
    // whether a text is contained.
    return out;
}

} // namespace

class TstTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first data function, so the factory can create the windows
    // by name in each row.
    void initTestCase()
    {
        schema::registerAll();
        registerShellForms();
        registerFeatureAreas();
    }

    void windowsShowTheirTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QStringList>("texts");
        // Each text must equal a widget's whole text, not a part of it: the spaces in "訂 金 金 額"
        // and the colon in "票據額度:" count. The plain literals reach the QString columns as UTF-8.
        QTest::newRow("system settings") << "setmark" << QVariantList{7, 4}
                                         << QStringList{"客戶自訂", "貨品自定", "房型自訂價錢欄位設定", "客戶專屬欄位設定"};
        QTest::newRow("optional modules") << "advmark" << QVariantList{6, 1}
                                          << QStringList{"單號名稱", "功能選擇", "起始字元", "目前編號"};
        QTest::newRow("deposit form") << "orprepay" << QVariantList{3, 1} << QStringList{"訂 金 金 額", "合計預收"};
        QTest::newRow("customer form") << "ctm" << QVariantList{1, 5}
                                       << QStringList{"按F5覆製地址,F6發票地址", "個人表身份證"};
        QTest::newRow("talk records") << "ctmrec" << QVariantList{1, 6} << QStringList{"額度設定", "票據額度:"};
        QTest::newRow("seller company") << "company" << QVariantList{6, 33}
                                        << QStringList{"區域名稱", "申報名稱", "總繳名稱"};
        QTest::newRow("about") << "versview" << QVariantList{7, 10}
                               << QStringList{"關於ERP管理系統", "軟體名稱", "原廠網站", "與我們聯絡",
                                              "點此可連結ERP全球資訊網", "點此可以email連絡原廠"};
    }
    void windowsShowTheirTexts()
    {
        QFETCH(QString, name);
        QFETCH(QVariantList, args);
        QFETCH(QStringList, texts);
        test::StoreSite site;
        QVERIFY(site.isValid());
        // The QPointer turns null if the window is destroyed meanwhile, which the check before
        // release() relies on; deleting a null pointer is harmless.
        QPointer<stdforms> form = FormFactory::instance().create(name);
        QVERIFY(form);
        form->open(args, name);
        // Read after open(), so texts set while opening are included; show() is not needed, as the
        // widgets' properties are read.
        const QStringList shown = shownTexts(form);
        for (const QString &t : texts)
            QVERIFY2(shown.contains(t), qPrintable(t + QStringLiteral(" not shown in ") + name));
        if (form && !form->isReleased())
            form->release();
        // Deleted here, while the site declared above it still exists.
        delete form.data();
    }

    void conversionHints_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("hint");
        QTest::newRow("PDF") << "PDF" << "本功能為簡易版,PDF僅支援英文字及英文版文件,可選購PDF轉檔套件";
        QTest::newRow("JPG") << "JPG"
                             << "本功能為簡易版,JPG轉檔因電腦環境有雜訊干擾或記憶體不足,會造成轉檔雜訊,"
                                "可利用小畫家等圖形編輯軟體去除,或選購圖檔轉檔套件";
        QTest::newRow("XFF") << "XFF" << "XFF為行動報表檔,可使用報表預覽工具打開或列印,大幅提高報表可攜及保密性";
    }
    void conversionHints()
    {
        QFETCH(QString, target);
        // QTEST fetches the "hint" column itself and compares it with the result, so only the
        // target is fetched by hand.
        QTEST(conversionHint(target, false), "hint");
    }
};

QTEST_MAIN(TstTexts)
#include "tst_texts.moc"
