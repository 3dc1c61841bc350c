#include "MapView.h"

#include <QMouseEvent>
#include <QPainter>

namespace lumetra::mapdraw {

MapView::MapView(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setMinimumSize(240, 240);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MapView::setGrid(const PolarGrid& grid)
{
    m_grid = grid;
    m_cache = {};
    update();
}

void MapView::setScale(const ColourScale& scale)
{
    m_scale = scale;
    m_cache = {};
    update();
}

void MapView::setOverlay(const MapOverlay& overlay)
{
    m_overlay = overlay;
    m_cache = {};
    update();
}

MapFrame MapView::frameFor(const QSize& size) const
{
    // Room around the disc for the angle labels.
    const double margin = 32.0;
    return MapFrame::fit(QRectF(margin, margin, size.width() - 2 * margin, size.height() - 2 * margin),
                         displayRadius_units(m_grid, m_overlay.mmPerUnit));
}

MapFrame MapView::frame() const
{
    return frameFor(size());
}

QImage MapView::render(const QSize& size) const
{
    const MapFrame f = frameFor(size);
    QImage image = renderColourMap(m_grid, m_scale, size, f, Qt::white);
    QPainter p(&image);
    drawOverlays(p, f, m_grid, m_scale, m_overlay);
    return image;
}

void MapView::paintEvent(QPaintEvent*)
{
    if (m_cache.size() != size())
        m_cache = render(size());
    QPainter p(this);
    p.drawImage(0, 0, m_cache);
}

void MapView::mouseMoveEvent(QMouseEvent* event)
{
    emit pointDescribed(describePoint(m_grid, m_scale, frame(), event->position(), m_overlay.mmPerUnit));
}

void MapView::leaveEvent(QEvent*)
{
    emit pointDescribed(QString());
}

void MapView::resizeEvent(QResizeEvent*)
{
    m_cache = {};
}

} // namespace lumetra::mapdraw
