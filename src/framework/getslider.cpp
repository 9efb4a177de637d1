/*
 * Stacks a slider above a captioned input and carries values one way only: the slider's
 * valueChanged signal reaches sliderMoved, which writes the number into the input as text.
 */
#include "framework/getslider.h"

#include "common/settings.h"
#include "framework/controls.h"
#include "framework/getkey.h"
#include "framework/stdforms.h"

#include <QSlider>
#include <QVBoxLayout>

namespace vm {

getslider::getslider(QWidget *parent)
    : QFrame(parent)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("Olecontrol1"));
    m_value = new getkey(this);
    m_value->setObjectName(QStringLiteral("Getkey1"));
    m_value->setCaption(englishUi() ? QStringLiteral("Current value") : QStringLiteral("目前刻度"));
    lay->addWidget(m_slider);
    lay->addWidget(m_value);
    connect(m_slider, &QSlider::valueChanged, this, &getslider::sliderMoved);
}

void getslider::sliderMoved(int value)
{
    // Where formOf finds no form there is no mode to ask, so the value is copied as well.
    const stdforms *form = formOf(this);
    if (form && !modeTakesInput(form->mode()))
        return;
    m_value->input()->setText(QString::number(value));
}

} // namespace vm
