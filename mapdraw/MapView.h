#pragma once
/// \file
/// A widget that shows one colour map with its overlays and reports the value under the mouse.
/// The map image is drawn again only when the data, the scale or the size change.

#include "MapRenderer.h"

#include <QImage>
#include <QWidget>

namespace lumetra::mapdraw {

class MapView : public QWidget
{
    Q_OBJECT
public:
    explicit MapView(QWidget* parent = nullptr);

    void setGrid(const PolarGrid& grid);
    void setScale(const ColourScale& scale);
    void setOverlay(const MapOverlay& overlay);
    const PolarGrid& grid() const { return m_grid; }
    const ColourScale& scale() const { return m_scale; }
    const MapOverlay& overlay() const { return m_overlay; }
    /// The frame the map is drawn in at the widget's current size.
    MapFrame frame() const;
    /// The map with its overlays at \p size, as the widget would draw it.
    QImage render(const QSize& size) const;

    QSize sizeHint() const override { return {520, 520}; }

signals:
    /// The cursor read-out ("2.40 mm  135°  44.25 D"), empty when the cursor is off the map.
    void pointDescribed(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    MapFrame frameFor(const QSize& size) const;

    PolarGrid m_grid;
    ColourScale m_scale = ColourScale::absolute(Quantity::Power_D);
    MapOverlay m_overlay;
    QImage m_cache;
};

} // namespace lumetra::mapdraw
