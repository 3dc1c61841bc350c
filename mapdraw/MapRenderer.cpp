#include "MapRenderer.h"

#include "DisplayFormat.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace lumetra::mapdraw {

namespace {
constexpr double kDeg = M_PI / 180.0;
} // namespace

MapFrame MapFrame::fit(const QRectF& area, double radius_units)
{
    MapFrame f;
    f.centre_px = area.center();
    f.radius_units = radius_units > 0 ? radius_units : kOuterSample;
    f.pixelsPerUnit = 0.5 * std::min(area.width(), area.height()) / f.radius_units;
    return f;
}

QPointF MapFrame::toPixel(double x_units, double y_units) const
{
    return {centre_px.x() + x_units * pixelsPerUnit, centre_px.y() - y_units * pixelsPerUnit};
}

QPointF MapFrame::toUnits(const QPointF& px) const
{
    return {(px.x() - centre_px.x()) / pixelsPerUnit, (centre_px.y() - px.y()) / pixelsPerUnit};
}

QPointF MapFrame::polarToPixel(double radius_units, double angle_deg) const
{
    return toPixel(radius_units * std::cos(angle_deg * kDeg), radius_units * std::sin(angle_deg * kDeg));
}

bool canDrawText()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

namespace {

// The grid cell of every pixel inside a panel's disc, found once per panel size and frame: the
// per-pixel hypot, atan2 and fmod were most of a map's drawing time, and a panel is redrawn
// with the same frame on every change of scale, type or overlay.
struct PixelCells
{
    QSize size;
    QPointF centre;
    double pixelsPerUnit = 0.0, radius = 0.0;
    std::vector<int32_t> pixel; ///< y * width + x
    std::vector<PolarGrid::Cell> cell;
};

std::shared_ptr<const PixelCells> pixelCells(const QSize& size, const MapFrame& frame)
{
    static std::mutex lock;
    static std::vector<std::shared_ptr<const PixelCells>> cache; // a few panel sizes at most
    {
        const std::lock_guard<std::mutex> guard(lock);
        for (const auto& c : cache)
            if (c->size == size && c->centre == frame.centre_px && c->pixelsPerUnit == frame.pixelsPerUnit &&
                c->radius == frame.radius_units)
                return c;
    }
    auto table = std::make_shared<PixelCells>();
    table->size = size;
    table->centre = frame.centre_px;
    table->pixelsPerUnit = frame.pixelsPerUnit;
    table->radius = frame.radius_units;
    const double r2max = frame.radius_units * frame.radius_units;
    for (int y = 0; y < size.height(); ++y) {
        const double yu = (frame.centre_px.y() - (y + 0.5)) / frame.pixelsPerUnit;
        for (int x = 0; x < size.width(); ++x) {
            const double xu = (x + 0.5 - frame.centre_px.x()) / frame.pixelsPerUnit;
            PolarGrid::Cell c;
            if (xu * xu + yu * yu > r2max || !PolarGrid::cellAt(xu, yu, c))
                continue;
            table->pixel.push_back(y * size.width() + x);
            table->cell.push_back(c);
        }
    }
    const std::lock_guard<std::mutex> guard(lock);
    if (cache.size() >= 8)
        cache.erase(cache.begin());
    cache.push_back(table);
    return table;
}

} // namespace

QImage renderColourMap(const PolarGrid& grid, const ColourScale& scale, const QSize& size,
                       const MapFrame& frame, const QColor& background)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    // Band colours looked up once; the inner loop then only samples the grid.
    std::vector<QRgb> colours(std::size_t(scale.bandCount()));
    for (int b = 0; b < scale.bandCount(); ++b)
        colours[std::size_t(b)] = scale.colour(b).rgb();
    const std::shared_ptr<const PixelCells> table = pixelCells(size, frame);
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
    const int width = size.width();
    for (std::size_t p = 0; p < table->cell.size(); ++p) {
        double v;
        if (grid.sampleCell(table->cell[p], v)) {
            const int at = table->pixel[p];
            bits[qsizetype(at / width) * stride + at % width] = colours[std::size_t(scale.bandOf(v))];
        }
    }
    return image;
}

namespace {

void drawGrid(QPainter& p, const MapFrame& frame, const MapOverlay& o)
{
    const double mmUnits = 1.0 / o.mmPerUnit;
    QPen pen(QColor(0, 0, 0, 110), 1.0);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (int mm = 1; mm * mmUnits <= frame.radius_units + 1e-6; ++mm) {
        const double r = mm * mmUnits * frame.pixelsPerUnit;
        p.drawEllipse(frame.centre_px, r, r);
    }
    for (int a = 0; a < 180; a += 30)
        p.drawLine(frame.polarToPixel(frame.radius_units, a),
                   frame.polarToPixel(frame.radius_units, a + 180));
}

void drawAngleLabels(QPainter& p, const MapFrame& frame)
{
    QFont f = p.font();
    f.setPointSizeF(std::clamp(frame.radius_units * frame.pixelsPerUnit / 22.0, 6.0, 10.0));
    p.setFont(f);
    p.setPen(Qt::black);
    const QFontMetricsF fm(f);
    const double rText = frame.radius_units * frame.pixelsPerUnit + fm.height() * 0.75;
    for (int a = 0; a < 360; a += 30) {
        const QPointF c(frame.centre_px.x() + rText * std::cos(a * kDeg),
                        frame.centre_px.y() - rText * std::sin(a * kDeg));
        const QString t = QString::number(a) + QChar(0x00b0);
        const QRectF box(c.x() - fm.horizontalAdvance(t) / 2 - 1, c.y() - fm.height() / 2,
                         fm.horizontalAdvance(t) + 2, fm.height());
        p.drawText(box, Qt::AlignCenter, t);
    }
}

void drawAxis(QPainter& p, const MapFrame& frame, int axis_deg, const QPen& pen, const QString& label,
              bool text)
{
    p.setPen(pen);
    const double r = frame.radius_units;
    p.drawLine(frame.polarToPixel(r, axis_deg), frame.polarToPixel(r, axis_deg + 180));
    if (!text)
        return;
    QFont f = p.font();
    f.setBold(true);
    f.setPointSizeF(std::clamp(frame.radius_units * frame.pixelsPerUnit / 20.0, 6.0, 11.0));
    p.setFont(f);
    const QFontMetricsF fm(f);
    const QPointF at = frame.polarToPixel(r * 0.86, axis_deg);
    const QRectF box(at.x() - fm.horizontalAdvance(label) / 2 - 2, at.y() - fm.height() / 2,
                     fm.horizontalAdvance(label) + 4, fm.height());
    p.fillRect(box, QColor(255, 255, 255, 190));
    p.setPen(pen.color());
    p.drawText(box, Qt::AlignCenter, label);
}

void drawPointKeratometry(QPainter& p, const MapFrame& frame, const PolarGrid& grid, const ColourScale& scale,
                          const MapOverlay& o)
{
    QFont f = p.font();
    f.setBold(false);
    f.setPointSizeF(std::clamp(frame.radius_units * frame.pixelsPerUnit / 26.0, 5.5, 9.0));
    p.setFont(f);
    p.setPen(o.pointColour);
    const QFontMetricsF fm(f);
    const double zones_mm[] = {1.5, 2.5, 3.5};
    for (double zone : zones_mm) {
        const double r = zone / o.mmPerUnit;
        if (r > frame.radius_units)
            continue;
        for (int a = 0; a < 360; a += 45) {
            double v;
            if (!grid.sample(meridianAt(a), r, v))
                continue;
            const QString t = display::number(v, scale.quantity() == Quantity::Power_D ? 1 : 0);
            const QPointF c = frame.polarToPixel(r, a);
            p.drawText(QRectF(c.x() - fm.horizontalAdvance(t) / 2, c.y() - fm.height() / 2,
                              fm.horizontalAdvance(t), fm.height()),
                       Qt::AlignCenter, t);
        }
    }
}

} // namespace

void drawOverlays(QPainter& painter, const MapFrame& frame, const PolarGrid& grid, const ColourScale& scale,
                  const MapOverlay& overlay)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const bool text = canDrawText();
    if (overlay.grid)
        drawGrid(painter, frame, overlay);
    // The disc outline keeps the map readable on a white page even without the grid.
    painter.setPen(QPen(QColor(60, 60, 60), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(frame.centre_px, frame.radius_units * frame.pixelsPerUnit,
                        frame.radius_units * frame.pixelsPerUnit);
    if (overlay.keratometryAxes) {
        QPen steep(QColor(0, 0, 0), 2.0);
        QPen flat(QColor(0, 0, 0), 1.5, Qt::DashLine);
        drawAxis(painter, frame, overlay.steepAxis_deg, steep, QStringLiteral("K1"), text);
        drawAxis(painter, frame, overlay.flatAxis_deg, flat, QStringLiteral("K2"), text);
    }
    if (text && overlay.pointKeratometry)
        drawPointKeratometry(painter, frame, grid, scale, overlay);
    if (text && overlay.angleLabels)
        drawAngleLabels(painter, frame);
    painter.restore();
}

void drawColourBar(QPainter& painter, const QRectF& area, const ColourScale& scale)
{
    painter.save();
    const bool text = canDrawText();
    const int n = scale.bandCount();
    double headerHeight = 0.0;
    QFont f = painter.font();
    if (text) {
        // As large as the cells allow, but the scale's name must fit the bar's width.
        double size = std::clamp(area.height() / (n + 3) * 0.55, 5.5, 9.0);
        f.setPointSizeF(size);
        while (size > 5.0 &&
               QFontMetricsF(f).horizontalAdvance(QStringLiteral("Normalizada")) > area.width()) {
            size -= 0.5;
            f.setPointSizeF(size);
        }
        painter.setFont(f);
        headerHeight = QFontMetricsF(f).height() * 2.2;
    }
    const QRectF bars(area.left(), area.top() + headerHeight, std::min(area.width() * 0.35, 28.0),
                      area.height() - headerHeight);
    const double cell = bars.height() / n;
    for (int b = 0; b < n; ++b) {
        const QRectF r(bars.left(), bars.bottom() - (b + 1) * cell, bars.width(), cell);
        painter.fillRect(r, scale.colour(b));
    }
    painter.setPen(QPen(QColor(40, 40, 40), 1.0));
    painter.drawRect(bars);
    if (text) {
        painter.setPen(Qt::black);
        const QFontMetricsF fm(f);
        painter.drawText(QRectF(area.left(), area.top(), area.width(), headerHeight / 2),
                         Qt::AlignLeft | Qt::AlignVCenter, scale.unit());
        painter.drawText(QRectF(area.left(), area.top() + headerHeight / 2, area.width(), headerHeight / 2),
                         Qt::AlignLeft | Qt::AlignVCenter, scale.describe().section(u' ', 0, 0));
        // Skip labels where the cells are too small for the text.
        const int every = std::max(1, int(std::ceil(fm.height() / std::max(cell, 1.0))));
        for (int b = 0; b < n; b += every) {
            const QRectF r(bars.right() + 3, bars.bottom() - (b + 1) * cell, area.right() - bars.right() - 3,
                           cell);
            painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, scale.format(scale.labelValue(b)));
        }
    }
    painter.restore();
}

double displayRadius_units(const PolarGrid& grid, double mmPerUnit)
{
    if (!(mmPerUnit > 0))
        return kOuterSample;
    const int outer = grid.outerSample();
    const double mm = std::max(1.0, std::ceil(std::max(outer, 0) * mmPerUnit * 2.0 - 1e-9) / 2.0);
    return std::min(double(kOuterSample), mm / mmPerUnit);
}

MapFrame panelFrame(const QSize& size, bool angleLabels, double radius_units)
{
    // The bar takes a fifth of the width (at least 34 px); the disc keeps a margin for the
    // angle labels when it is large enough to carry them.
    const double barWidth = std::max(34.0, size.width() * 0.18);
    const double side = std::min(size.width() - barWidth, double(size.height()));
    const double margin = angleLabels && side >= 200 ? 32.0 : 3.0;
    return MapFrame::fit(
        QRectF(margin, (size.height() - side) / 2 + margin, side - 2 * margin, side - 2 * margin),
        radius_units);
}

QImage renderMapPanel(const PolarGrid& grid, const ColourScale& scale, const MapOverlay& overlay,
                      const QSize& size)
{
    const MapFrame frame =
        panelFrame(size, overlay.angleLabels, displayRadius_units(grid, overlay.mmPerUnit));
    QImage image = renderColourMap(grid, scale, size, frame, Qt::white);
    QPainter p(&image);
    MapOverlay o = overlay;
    // Angle labels need the margin panelFrame leaves only on larger panels.
    o.angleLabels = overlay.angleLabels && frame.radius_units * frame.pixelsPerUnit >= 68;
    drawOverlays(p, frame, grid, scale, o);
    const double left =
        frame.centre_px.x() + frame.radius_units * frame.pixelsPerUnit + (o.angleLabels ? 36.0 : 6.0);
    drawColourBar(p, QRectF(left, size.height() * 0.04, size.width() - left - 2, size.height() * 0.92),
                  scale);
    return image;
}

QString describePoint(const PolarGrid& grid, const ColourScale& scale, const MapFrame& frame,
                      const QPointF& px, double mmPerUnit)
{
    const QPointF u = frame.toUnits(px);
    const double r = std::hypot(u.x(), u.y());
    if (r > frame.radius_units)
        return {};
    double v;
    if (!grid.sampleAt(u.x(), u.y(), v))
        return {};
    double angle = std::atan2(u.y(), u.x()) / kDeg;
    if (angle < 0)
        angle += 360.0;
    const int a = int(std::lround(angle)) % 360;
    return QStringLiteral("%1 mm  %2%3  %4 %5")
        .arg(display::number(r * mmPerUnit, 2))
        .arg(a)
        .arg(QChar(0x00b0))
        .arg(scale.format(v), scale.unit());
}

} // namespace lumetra::mapdraw
