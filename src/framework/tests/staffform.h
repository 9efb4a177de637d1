#pragma once
// The framework's example form: the staff file over the table `sales`, a single-table master
// form with the command bar, the record navigator, a key input with its pick list (seeksales),
// a few simple controls and the help strip. The first real master-data forms follow its shape:
//
//   buildControls()  the controls, named as the framework expects (cmdmenu1, fpointer1, fgetkey1)
//   onInit()         the data session: the table in its index order, row-buffered
//   bindings         each input shows a field of the current row and writes it back when typed
//                    (the key input and the text input bind themselves; the combo by hand)
//
// It is header-only so every framework test can include it.

#include "framework/cmdmenu.h"
#include "framework/controls.h"
#include "framework/fgetkey.h"
#include "framework/fpointer.h"
#include "framework/showgrid.h"
#include "framework/stdforms.h"
#include "framework/stextbox.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace vm::example {

// The staff picker: code and name from the seek view, answering the chosen salesno.
inline SeekDef seeksalesDef()
{
    return SeekDef{QStringLiteral("seeksales"), QStringLiteral("員工選擇視窗"), QStringLiteral("sales_sv"),
                   {{QStringLiteral("salesno"), QStringLiteral("員工代號")},
                    {QStringLiteral("salesname"), QStringLiteral("員 工 名 稱")}}};
}

class StaffForm : public stdforms
{
public:
    explicit StaffForm(const QSqlDatabase &db, QWidget *parent = nullptr)
        : stdforms(QStringLiteral("sales"), parent), m_session(std::make_unique<db::DataSession>(db))
    {
        setWindowTitle(QStringLiteral("員工基本資料管理系統"));
    }

    db::DataSession *session() const { return m_session.get(); }
    db::BufferedView *master() const { return m_master; }
    cmdmenu *bar() const { return m_bar; }
    fpointer *navigator() const { return m_nav; }
    fgetkey *keyInput() const { return m_keyInput; }
    QLineEdit *keyEdit() const { return m_keyInput->Text1(); }
    QLineEdit *nameEdit() const { return m_name; }
    chkbox *leftBox() const { return m_left; }
    combo *typeBox() const { return m_type; }
    fhelp *help() const { return m_help; }

    // How often the form's own add step ran (a real form proposes its number there).
    int ownAddSteps = 0;

protected:
    void buildControls() override
    {
        auto *lay = new QVBoxLayout(this);
        auto *top = new QHBoxLayout;
        m_bar = new cmdmenu(this);
        m_nav = new fpointer(this);
        top->addWidget(m_bar);
        top->addWidget(m_nav);
        lay->addLayout(top);

        auto *grid = new QGridLayout;
        // The document key input: new staff numbers must be free, F2 picks from the staff list.
        m_keyInput = new fgetkey(this);
        m_keyInput->setObjectName(QStringLiteral("fgetkey1"));
        m_keyInput->setCaption(QStringLiteral("員工代號"));
        m_keyInput->pmainkey = true;
        m_keyInput->pshowform = QStringLiteral("seeksales");
        m_keyInput->pshowselect = QStringLiteral("sales");
        m_keyInput->pshowkey = QStringLiteral("salesno");
        m_keyInput->pshoworder = QStringLiteral("salesn");
        grid->addWidget(m_keyInput, 0, 0, 1, 2);

        auto *nameLabel = new slabel(this);
        nameLabel->setText(QStringLiteral("員工名稱"));
        m_name = new stextbox(this);
        m_name->setObjectName(QStringLiteral("salesname"));
        grid->addWidget(nameLabel, 1, 0);
        grid->addWidget(m_name, 1, 1);

        auto *typeLabel = new slabel(this);
        typeLabel->setText(QStringLiteral("聘用方式"));
        m_type = new combo(this);
        m_type->setObjectName(QStringLiteral("emptype"));
        m_type->addItems({QString(), QStringLiteral("正職"), QStringLiteral("兼職")});
        grid->addWidget(typeLabel, 2, 0);
        grid->addWidget(m_type, 2, 1);

        m_left = new chkbox(this);
        m_left->setObjectName(QStringLiteral("chkbox1"));
        m_left->setText(QStringLiteral("已離職"));
        grid->addWidget(m_left, 3, 1);
        lay->addLayout(grid);

        m_help = new fhelp(this);
        m_help->ptopic = QStringLiteral("CH04");
        lay->addWidget(m_help);

        pgetkey = QStringLiteral("Form1.fgetkey1.Text1");
    }

    void onInit(const QVariantList &args) override
    {
        Q_UNUSED(args)
        m_master = m_session->openTable(QStringLiteral("sales"), db::BufferedView::Buffering::Row,
                                        {QStringLiteral("salesno")});
        CommandBar *bar = m_bar->bar();
        bar->ptablename = QStringLiteral("sales");
        bar->pitemtable.clear();
        bar->pmainfield = QStringLiteral("salesno");
        bar->bindViews(m_session.get());
        bar->setForm(this);
        bar->setNavigator(m_nav->nav());
        m_nav->nav()->setMaster(m_master);
        m_nav->nav()->pmainkey = QStringLiteral("salesno");
        peoffile = QStringLiteral("sales");

        // The form's own step after the standard add.
        bar->steps(CommandBar::Add).after = [this] { ++ownAddSteps; };
        // The browse list: the staff picker, positioned on the picked key.
        m_nav->browse = [this] {
            const QString key = showSeek(QStringLiteral("seeksales"), keyEdit()->text(), 5, 20);
            if (key != QLatin1String("NOSHOW") && m_master->locate(QStringLiteral("salesno"), key))
                refresh();
        };
        connect(bar, &CommandBar::refreshRequested, this, &StaffForm::refresh);
        connect(m_nav->nav(), &FPointerNav::refreshRequested, this, &StaffForm::refresh);

        m_keyInput->bind(m_master, QStringLiteral("salesno"));
        m_name->bind(m_master, QStringLiteral("salesname"));
        connect(m_type, &QComboBox::currentTextChanged, this, [this](const QString &t) {
            if (!m_loading)
                m_master->setValue(QStringLiteral("emptype"), t);
        });
        m_master->first();
        refresh();
    }

public:
    // Every control shows the current row.
    void refresh()
    {
        m_loading = true;
        m_type->setCurrentText(m_master->value(QStringLiteral("emptype")).toString());
        m_loading = false;
    }

private:
    std::unique_ptr<db::DataSession> m_session;
    db::BufferedView *m_master = nullptr;
    cmdmenu *m_bar = nullptr;
    fpointer *m_nav = nullptr;
    fgetkey *m_keyInput = nullptr;
    stextbox *m_name = nullptr;
    combo *m_type = nullptr;
    chkbox *m_left = nullptr;
    fhelp *m_help = nullptr;
    bool m_loading = false;
};

} // namespace vm::example
