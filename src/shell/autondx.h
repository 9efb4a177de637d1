#pragma once
// autondx "系統資料索引管理系統": the maintenance window of the data folder. It holds the
// maintenance panel (gendbc) set up for the 54 tables of the five databases and replaces the
// panel's two operations with runs over all of them: "執行維護" packs the store and rebuilds the
// indexes (with the box's words), "結構更新" rebuilds the store in the current layout and brings
// the rows back. Modal, centred, in editing mode so that the box takes text. Opened by the menu
// bar (7, 1) and by the start-up when the version changed.

#include "framework/stdforms.h"

namespace vm {

class gendbc;

class autondx : public stdforms
{
    Q_OBJECT
public:
    explicit autondx(QWidget *parent = nullptr);
    bool isModalWindow() const override { return true; }

    gendbc *panel() const { return m_panel; }

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;

private:
    gendbc *m_panel = nullptr;
};

// Registers autondx with the form factory.
void registerMaintenanceForms();

} // namespace vm
