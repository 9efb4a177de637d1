#pragma once
// getslider: a slider (Olecontrol1) with the labelled input Getkey1 ("目前刻度"). Moving or
// scrolling the slider copies its value into Getkey1's box while the form adds or edits (modes
// 1 and 3); in other modes the box is left as it is.

#include <QFrame>

class QSlider;

namespace vm {

class getkey;

class getslider : public QFrame
{
    Q_OBJECT
public:
    explicit getslider(QWidget *parent = nullptr);
    QSlider *Olecontrol1() const { return m_slider; }
    getkey *Getkey1() const { return m_value; }

private:
    void sliderMoved(int value);
    QSlider *m_slider;
    getkey *m_value;
};

} // namespace vm
