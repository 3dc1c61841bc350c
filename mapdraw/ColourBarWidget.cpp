#include "ColourBarWidget.h"

#include "MapRenderer.h"

#include <QPainter>

namespace lumetra::mapdraw {

ColourBarWidget::ColourBarWidget(QWidget* parent) : QWidget(parent)
{
    setMinimumWidth(70);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void ColourBarWidget::setScale(const ColourScale& scale)
{
    m_scale = scale;
    update();
}

void ColourBarWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    drawColourBar(p, QRectF(4, 8, width() - 8, height() - 16), m_scale);
}

} // namespace lumetra::mapdraw
