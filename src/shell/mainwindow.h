#pragma once
// The application's main window: the menu bar, and a working area in which the main form `funor`
// lies at the bottom and the modeless windows open above it. It has no close box: the run ends
// through the menu's exit bar or the main form's exit icon (clearEvents()); a close that a window
// manager sends anyway does what the exit bar does.

#include <QMainWindow>
#include <QPixmap>

class QMdiArea;

namespace vm {

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    QMdiArea *area() const { return m_area; }
    // Caption, icon and background picture (a site's own jpg/vmbk.jpg wins over the built-in one).
    void dress(const QString &caption);
    // Lets the shutdown close the window.
    void allowClose() { m_closing = true; }

    static QIcon applicationIcon();
    static QPixmap backgroundPicture();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateBackground();

    QMdiArea *m_area;
    QPixmap m_background;
    bool m_closing = false;
};

// Runs the event loop until clearEvents() (at once when it was already asked for).
void runEventLoop();
// Ends the event loop.
void clearEvents();
// Forgets an end request made before the loop ran (each run starts fresh).
void resetEventLoop();

} // namespace vm
