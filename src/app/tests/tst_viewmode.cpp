// No input changes a record outside adding and editing. Every window the program registers is
// opened over a store with two rows in every table and left in the mode it opens in; when that
// mode takes no input, every input of the window is clicked and typed into as the clerk would,
// the window moves to another record, and the store must hold exactly what it held before.

#include "app/areas.h"
#include "framework/formfactory.h"
#include "framework/fpointer.h"
#include "framework/stdforms.h"
#include "platform/db/bufferedview.h"
#include "platform/db/schema.h"
#include "shell/shellforms.h"
#include "testsupport/storesite.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

using namespace vm;

namespace {

// Two rows in every table: blank fields, the first text field "0001" and "0002".
void fillEveryTable(const test::StoreSite &site)
{
    for (const char *key : {"0001", "0002"})
        for (const db::TableDef *t : db::SchemaRegistry::instance().tables()) {
            QVariantHash values;
            for (const db::FieldDef &f : t->fields) {
                if (f.type == db::FieldType::Char) {
                    values.insert(f.name, QString::fromLatin1(key).left(qMax(1, f.width)));
                    break;
                }
            }
            site.add(t->name, values);
        }
}

// Every row of every table, each value with its storage type and its exact bytes.
QStringList storeContents(const test::StoreSite &site)
{
    QStringList out;
    QSqlDatabase db = site.db();
    for (const QString &table : db.tables()) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table)))
            continue;
        while (q.next()) {
            QStringList row;
            const QSqlRecord r = q.record();
            for (int c = 0; c < r.count(); ++c) {
                const QVariant v = q.value(c);
                row << QStringLiteral("%1=%2:%3").arg(r.fieldName(c), QString::fromLatin1(v.typeName()),
                                                      QString::fromLatin1(v.toByteArray().toHex()));
            }
            out << table + QLatin1Char(' ') + row.join(QLatin1Char(' '));
        }
    }
    return out;
}

// The inputs a clerk can click or type into.
QList<QWidget *> inputsOf(QWidget *form)
{
    QList<QWidget *> out;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(form))
            continue;
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w)
            || qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w) || qobject_cast<QComboBox *>(w)
            || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QAbstractSlider *>(w)
            || qobject_cast<QTableView *>(w))
            out << w;
    }
    return out;
}

// Clicks the input, and every cell of a grid's first row, types into it and chooses with it.
void clickAndType(QWidget *w)
{
    QPointer<QWidget> guard(w);
    const auto typeInto = [&guard](QWidget *target) {
        for (int key : {int(Qt::Key_7), int(Qt::Key_Space), int(Qt::Key_Down), int(Qt::Key_Backspace)}) {
            if (!guard)
                return;
            QTest::keyClick(target, Qt::Key(key));
        }
    };
    if (auto *grid = qobject_cast<QTableView *>(w)) {
        QAbstractItemModel *m = grid->model();
        for (int c = 0; m && c < m->columnCount() && guard; ++c) {
            const QRect cell = grid->visualRect(m->index(0, c));
            if (cell.isValid())
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            if (guard)
                typeInto(grid);
        }
        return;
    }
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(qMin(8, w->width() / 2), w->height() / 2));
    if (guard)
        typeInto(w);
    // A choice that reaches the widget past its events (an access key, an accessibility tool).
    if (auto *b = qobject_cast<QAbstractButton *>(guard.data()))
        b->click();
    else if (auto *c = qobject_cast<QComboBox *>(guard.data()); c && c->count() > 1)
        c->setCurrentIndex((c->currentIndex() + 1) % c->count());
}

// Moves every view of the window to another row: the navigator's next button where the window
// has one, else the views themselves (a row-buffered view writes its row when it is left).
void moveToAnotherRecord(stdforms *form)
{
    for (fpointer *nav : form->findChildren<fpointer *>()) {
        if (QAbstractButton *next = nav->button(NavButtons::nextbtn); next && next->isEnabled())
            QTest::mouseClick(next, Qt::LeftButton);
    }
    for (db::BufferedView *v : form->findChildren<db::BufferedView *>()) {
        if (v->rowCount() > 1)
            v->goTo(v->currentRow() == 0 ? 1 : 0);
    }
}

} // namespace

class TstViewMode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        registerShellForms();
        registerFeatureAreas();
        // A window that an input opens anyway is closed again, so that nothing waits on it.
        auto *closer = new QTimer(this);
        connect(closer, &QTimer::timeout, this, [] {
            if (QWidget *p = QApplication::activePopupWidget())
                p->close();
            if (QWidget *m = QApplication::activeModalWidget())
                m->close();
        });
        closer->start(50);
    }

    void noInputWritesOutsideAddAndEdit_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : FormFactory::instance().names())
            QTest::newRow(qPrintable(name)) << name;
    }
    void noInputWritesOutsideAddAndEdit()
    {
        QFETCH(QString, name);
        test::StoreSite site;
        QVERIFY(site.isValid());
        fillEveryTable(site);
        QPointer<stdforms> form = FormFactory::instance().create(name);
        QVERIFY(form);
        form->open({}, name);
        if (form->isReleased()) {
            delete form.data();
            QSKIP("the window closes as it opens");
        }
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QCoreApplication::processEvents();
        if (modeTakesInput(form->mode())) {
            form->release();
            delete form.data();
            QSKIP("the window opens adding or editing");
        }
        const QStringList before = storeContents(site);
        for (const QPointer<QWidget> &w : [&] {
                 QList<QPointer<QWidget>> ws;
                 for (QWidget *i : inputsOf(form))
                     ws << i;
                 return ws;
             }()) {
            if (!form || form->isReleased())
                break;
            if (w && w->isVisible())
                clickAndType(w);
        }
        if (form && !form->isReleased()) {
            QVERIFY2(!modeTakesInput(form->mode()), "an input put the window into adding or editing");
            moveToAnotherRecord(form);
        }
        QCoreApplication::processEvents();
        const QStringList after = storeContents(site);
        if (form) {
            if (!form->isReleased())
                form->release();
            delete form.data();
        }
        QCoreApplication::processEvents();
        QStringList changed;
        for (const QString &row : after)
            if (!before.contains(row))
                changed << row.left(400);
        QVERIFY2(after == before, qPrintable(QStringLiteral("store changed:\n") + changed.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TstViewMode)
#include "tst_viewmode.moc"
