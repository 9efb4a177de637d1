#pragma once
// The framework's example form: the staff file over the table `sales`, declared over the
// master-data shape. The declaration names the table, its order, the key with its pick list and
// the fields; the shape builds, names, binds and wires everything. The subclass only adds its own
// step after the standard add (a real form proposes its number there).
//
// It is header-only so every framework test can include it.

#include "framework/shapes.h"
#include "framework/showgrid.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"

#include <QLineEdit>

namespace vm::example {

// The staff picker: code and name from the seek view, answering the chosen salesno.
inline SeekDef seeksalesDef()
{
    return SeekDef{QStringLiteral("seeksales"), QStringLiteral("員工選擇視窗"), QStringLiteral("sales_sv"),
                   {{QStringLiteral("salesno"), QStringLiteral("員工代號")},
                    {QStringLiteral("salesname"), QStringLiteral("員 工 名 稱")}}};
}

inline FormDecl staffDecl()
{
    FormDecl d;
    d.name = QStringLiteral("sales");
    d.title = "員工基本資料管理系統";
    d.table = QStringLiteral("sales");
    d.order = {QStringLiteral("salesno")};
    d.key = QStringLiteral("salesno");
    d.keyCaption = "員工代號";
    d.picker = QStringLiteral("seeksales");
    d.fields = {
        fields::text(QStringLiteral("salesname"), "員工名稱"),
        fields::choice(QStringLiteral("emptype"), "聘用方式", FieldKind::Combo,
                       {QString(), QStringLiteral("正職"), QStringLiteral("兼職")}),
        fields::of(QStringLiteral("startdate"), "到職日期", FieldKind::Date),
    };
    d.helpTopic = QStringLiteral("CH04");
    return d;
}

class StaffForm : public masterform
{
public:
    StaffForm() : masterform(staffDecl()) {}

    QLineEdit *keyEdit() const { return keyInput()->Text1(); }
    QLineEdit *nameEdit() const { return input<QLineEdit>(QStringLiteral("salesname")); }
    combo *typeBox() const { return input<combo>(QStringLiteral("emptype")); }
    fhelp *help() const { return helpStrip(); }

    // How often the form's own add step ran.
    int ownAddSteps = 0;

protected:
    void onOpened(const QVariantList &) override
    {
        commands()->steps(CommandBar::Add).after = [this] { ++ownAddSteps; };
    }
};

} // namespace vm::example
