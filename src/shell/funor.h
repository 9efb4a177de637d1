#pragma once
// funor: the main form. It lies under every other window in the main window's working area,
// fills it, and publishes the placement anchors at which the other windows open. Its exit hot
// spot ends the event loop; its adjust icon shows when the marker file sysinit.set exists.

#include "framework/stdforms.h"

class QLabel;
class QToolButton;

namespace vm {

class funor : public stdforms
{
    Q_OBJECT

public:
    explicit funor(QWidget *parent = nullptr);
    bool inSubWindow() const override { return false; }

protected:
    void buildControls() override;
    void onForm1Init() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutControls();

    QLabel *m_title = nullptr;
    QToolButton *m_exit = nullptr;
    QToolButton *m_adjust = nullptr;
};

} // namespace vm
