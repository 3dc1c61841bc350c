/*
 * Draws the two calibrators from a CalibratorView, a copy of the session's picture state, so
 * painting does not touch the session. The square picture is still; the disc picture also animates
 * a turn. For that the caller loads a turn and plays it, a frame timer moves m_rotation_deg, and
 * paintEvent places the spheres from that angle. While a turn plays, frame owns the angle;
 * otherwise it follows the sphere on top in the view.
 */
#include "calibration/CalibratorPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

const QColor kPlate(0x3c, 0x46, 0x50);
const QColor kSteel(0xc8, 0xcc, 0xd2);
const QColor kOutline(0xff, 0xc8, 0x00);
const QColor kCheck(0x20, 0xb0, 0x40);

// The bright spot sits up and left of the centre. The radius text scales with the sphere but stays
// at 7 points or more: radius 50 gives 21 points, radius 10 would give 4.2 and gets 7.
void drawSphere(QPainter& p, const QPointF& centre, double radius, int sphere)
{
    QRadialGradient shine(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.3);
    shine.setColorAt(0, Qt::white);
    shine.setColorAt(0.4, kSteel);
    shine.setColorAt(1, QColor(0x50, 0x55, 0x5c));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawEllipse(centre, radius, radius);
    p.setPen(Qt::black);
    QFont f = p.font();
    f.setBold(true);
    f.setPointSizeF(std::max(7.0, radius * 0.42));
    p.setFont(f);
    p.drawText(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), Qt::AlignCenter,
               calibrationSphereText(sphere));
}

// Drawn 6 pixels outside the sphere so that it does not cover the edge; a position that is not set
// gets a thin grey dashed ring.
void drawOutline(QPainter& p, const QPointF& centre, double radius, bool solid)
{
    QPen pen(solid ? kOutline : QColor(0xa0, 0xa8, 0xb0), solid ? 4 : 1.5,
             solid ? Qt::SolidLine : Qt::DashLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius + 6, radius + 6);
}

// The point is the centre of the white backing and everything scales with size: 20 gives a backing
// of radius 12.4 and a stroke 3.6 wide.
void drawCheck(QPainter& p, const QPointF& at, double size)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(at, size * 0.62, size * 0.62);
    QPainterPath tick;
    tick.moveTo(at + QPointF(-size * 0.35, 0));
    tick.lineTo(at + QPointF(-size * 0.08, size * 0.3));
    tick.lineTo(at + QPointF(size * 0.4, -size * 0.3));
    p.setPen(QPen(kCheck, size * 0.18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without this the open tick would be filled with the white brush as a triangle.
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

} // namespace

CalibratorView calibratorView(const CalibrationSession& session)
{
    CalibratorView v;
    // The session counts positions from 1, the arrays of the view from 0.
    for (int k = 1; k <= 4; ++k) {
        v.outlined[size_t(k - 1)] = session.outlined(k);
        v.squareMarks[size_t(k - 1)] = session.squareMark(k);
    }
    v.discMarks = session.discMarks();
    v.picturesVisible = session.positionPicturesVisible();
    v.topSphere = session.discTopSphere();
    return v;
}

SquareCalibratorPicture::SquareCalibratorPicture(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(200, 320);
}

void SquareCalibratorPicture::setView(const CalibratorView& view)
{
    m_view = view;
    update();
}

void SquareCalibratorPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().window());
    // A widget of 260 x 380 gives h = 360 and w = min(240, 198) = 198. Each sphere then has a band
    // of 90 pixels, a radius of 28.8 and its centre at y = 55, 145, 235 or 325.
    const double h = height() - 20, w = std::min(double(width()) - 20, h * 0.55);
    const QRectF plate((width() - w) / 2, 10, w, h);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(kPlate);
    p.drawRoundedRect(plate, 12, 12);
    const double step = plate.height() / 4;
    const double radius = std::min(step * 0.32, plate.width() * 0.3);
    for (int k = 1; k <= 4; ++k) {
        const QPointF centre(plate.center().x(), plate.top() + step * (k - 0.5));
        drawSphere(p, centre, radius, k);
        // Hiding concerns outlines and marks; the spheres themselves are still drawn.
        if (!m_view.picturesVisible)
            continue;
        if (m_view.outlined[size_t(k - 1)])
            drawOutline(p, centre, radius, true);
        if (m_view.squareMarks[size_t(k - 1)])
            drawCheck(p, centre + QPointF(radius * 1.55, -radius * 0.6), radius * 0.7);
    }
}

DiscCalibratorPicture::DiscCalibratorPicture(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(240, 240);
    // About 40 frames for a turn of 1200 ms.
    m_frames.setInterval(30);
    connect(&m_frames, &QTimer::timeout, this, &DiscCalibratorPicture::frame);
}

void DiscCalibratorPicture::setView(const CalibratorView& view)
{
    m_view = view;
    // The window sets the view right after starting a turn; taking the angle from it then would
    // make the disc jump to the end.
    if (!playing())
        m_rotation_deg = 90.0 * view.topSphere;
    update();
}

void DiscCalibratorPicture::play(int duration_ms)
{
    // At least 1 ms, because frame divides by the duration.
    m_duration_ms = std::max(1, duration_ms);
    m_rotation_deg = 90.0 * m_turn.from;
    m_clock.start();
    m_frames.start();
    update();
}

void DiscCalibratorPicture::stop()
{
    m_frames.stop();
    // Snaps to the sphere on top in the last view, whatever turn was loaded or however far it had
    // come.
    m_rotation_deg = 90.0 * m_view.topSphere;
    update();
}

void DiscCalibratorPicture::frame()
{
    // Capped at 1, so a late tick ends exactly on the target. For the turn 2 to 3, 300 of 1200 ms
    // give t = 0.25, eased to about 0.146, and so about 193 degrees on the way from 180 to 270.
    const double t = std::min(1.0, double(m_clock.elapsed()) / m_duration_ms);
    // Eased like a hand turning the disc: slow start, slow stop.
    const double eased = 0.5 - 0.5 * std::cos(t * M_PI);
    m_rotation_deg = 90.0 * (m_turn.from + (m_turn.to - m_turn.from) * eased);
    if (t >= 1.0)
        m_frames.stop();
    update();
}

void DiscCalibratorPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().window());
    const QPointF c(width() / 2.0, height() / 2.0);
    // Half the shorter side less a margin of 8 pixels: 300 x 300 gives a disc radius of 142.
    const double disc = std::min(width(), height()) / 2.0 - 8;
    const double orbit = disc * 0.6, radius = disc * 0.26;

    QRadialGradient metal(c, disc);
    metal.setColorAt(0, QColor(0x5a, 0x64, 0x6e));
    metal.setColorAt(1, kPlate);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(metal);
    p.drawEllipse(c, disc, disc);
    p.setBrush(QColor(0x20, 0x24, 0x28));
    p.drawEllipse(c, disc * 0.1, disc * 0.1);

    // With sphere k on top the spheres clockwise from the top are k-1, k-2, k-3: sphere j sits
    // at (rotation - 90 j) degrees clockwise from the top.
    std::array<QPointF, 4> at{};
    for (int j = 1; j <= 4; ++j) {
        // At 270 degrees sphere 3 has angle 0 and is on top, 2 has 90 and is at the right, 1 has
        // 180 and is at the bottom, and 4 has -90 and is at the left. The cosine is negated
        // because y grows downwards.
        const double a = (m_rotation_deg - 90.0 * j) * M_PI / 180.0;
        at[size_t(j - 1)] = c + QPointF(orbit * std::sin(a), -orbit * std::cos(a));
        drawSphere(p, at[size_t(j - 1)], radius, j);
    }
    if (playing() || !m_view.picturesVisible)
        return;
    for (int j = 1; j <= 4; ++j)
        drawOutline(p, at[size_t(j - 1)], radius, m_view.outlined[size_t(j - 1)]);
    // Marks belong to places on the widget, not to sphere numbers; timerFired has already worked
    // out which sphere stands at each place.
    const std::array<std::pair<bool, QPointF>, 4> marks = {{
        {m_view.discMarks.top, c + QPointF(radius * 1.3, -orbit - radius * 0.9)},
        {m_view.discMarks.right, c + QPointF(orbit + radius * 0.9, -radius * 1.3)},
        {m_view.discMarks.bottom, c + QPointF(radius * 1.3, orbit + radius * 0.9)},
        {m_view.discMarks.left, c + QPointF(-orbit - radius * 0.9, -radius * 1.3)},
    }};
    for (const auto& [set, point] : marks)
        if (set)
            drawCheck(p, point, radius * 0.6);
}

} // namespace lumetra
