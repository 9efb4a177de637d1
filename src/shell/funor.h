#pragma once
// funor: the main form. It lies under every other window in the main window's working area, fills
// it, and publishes the placement anchors at which the other windows open. On its picture (the
// site's jpg/vm_orv50.jpg, else a map drawn by the program) stand 29 function hot spots that open
// their windows by name after a rights test of their own, eight icons with hover pictures (about,
// customer service, phone messages, mail, SMS, to-do, backup, exit), the site's title and banner
// pictures, the version and title labels, the adjust icon (with the marker file sysinit.set) and
// the call panel of the caller-ID poll (shell/callerid.h).

#include "framework/stdforms.h"

#include <QList>
#include <QRect>

class QLabel;
class QToolButton;

namespace vm {

class CallerIdPoll;

// The rights test of a hot spot: with login_required '0' the window opens with no arguments;
// otherwise with (pad, bar) when the cell is unloaded or its rights string begins with '1', and
// not at all (allowed false) for any other first character.
struct SpotOpening {
    bool allowed = true;
    QVariantList args;
};
SpotOpening hotSpotOpening(int pad, int bar);

struct HotSpot {
    QString form;
    int pad = 0;        // 0: no cell, no rights test (the front-desk calendar)
    int bar = 0;
    QString caption;    // drawn on the program's own picture
    QRect area;         // in the design space of 1000 x 700
};
// The 29 function hot spots in menu order of their cells, then the front-desk spot.
QList<HotSpot> hotSpots();

class funor : public stdforms
{
    Q_OBJECT

public:
    explicit funor(QWidget *parent = nullptr);
    ~funor() override;
    bool inSubWindow() const override { return false; }

    static constexpr int kDesignWidth = 1000;
    static constexpr int kDesignHeight = 700;

    // Clicks, as the mouse gives them.
    void clickSpot(const QString &form);
    void clickIcon(int n);          // 1-8, in the order of the icons
    void clickAdjust();
    CallerIdPoll *poll() const { return m_poll; }
    QWidget *callPanel() const { return m_panel; }

    // The icons' captions (1-8).
    static QStringList iconCaptions();

protected:
    void buildControls() override;
    void onForm1Init() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutControls();
    void showSitePictures();
    void showPanel();
    QRect scaled(const QRect &design) const;

    QLabel *m_title = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_system = nullptr;
    QLabel *m_titlePicture = nullptr;
    QLabel *m_bannerPicture = nullptr;
    QToolButton *m_adjust = nullptr;
    QWidget *m_panel = nullptr;
    QLabel *m_panelNumber = nullptr;
    QLabel *m_panelName = nullptr;
    QList<QWidget *> m_spots;
    QList<QWidget *> m_icons;
    QPixmap m_picture;
    CallerIdPoll *m_poll = nullptr;
};

} // namespace vm
