#include "ProgressionChart.h"

#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>

namespace lumetra {

namespace {

struct SeriesStyle
{
    ProgressionIndex index;
    QColor colour;
    qreal width;
};

const SeriesStyle kStyles[] = {
    {ProgressionIndex::Kmax, QColor(200, 30, 30), 2.6},      {ProgressionIndex::K1, QColor(230, 130, 0), 1.6},
    {ProgressionIndex::K2, QColor(30, 90, 200), 1.6},        {ProgressionIndex::Km, QColor(20, 140, 70), 1.6},
    {ProgressionIndex::CentralK, QColor(130, 60, 170), 1.6}, {ProgressionIndex::IS, QColor(0, 120, 140), 2.0},
    {ProgressionIndex::KISA, QColor(150, 90, 40), 2.0},
};

const char* const kPanelTitles[] = {"Ceratometria (D)", "I-S (D)", "KISA (%)"};
constexpr qreal kLegendHeight = 24, kLeftMargin = 58, kRightMargin = 16, kBottomAxis = 22, kPanelGap = 14;

QString num(double v, int decimals)
{
    return QLocale::c().toString(v, 'f', decimals);
}

double niceStep(double span, int ticks)
{
    const double raw = span / std::max(1, ticks);
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double f : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (f * mag >= raw)
            return f * mag;
    return 10 * mag;
}

} // namespace

int ProgressionChartLayout::panelOf(ProgressionIndex i)
{
    return i == ProgressionIndex::IS ? 1 : i == ProgressionIndex::KISA ? 2 : 0;
}

ProgressionChartLayout::ProgressionChartLayout(const ProgressionSeries& s, const QRectF& rect) : m_s(s)
{
    const QRectF plot = rect.adjusted(kLeftMargin, kLegendHeight, -kRightMargin, -kBottomAxis);
    // The keratometry panel gets half the height; I-S and KISA a quarter each.
    const qreal usable = plot.height() - 2 * kPanelGap;
    const qreal h0 = usable * 0.5, h1 = usable * 0.25;
    m_panels[0] = QRectF(plot.left(), plot.top(), plot.width(), h0);
    m_panels[1] = QRectF(plot.left(), m_panels[0].bottom() + kPanelGap, plot.width(), h1);
    m_panels[2] = QRectF(plot.left(), m_panels[1].bottom() + kPanelGap, plot.width(), usable - h0 - h1);

    bool anyDate = false;
    for (int p = 0; p < 3; ++p) {
        m_min[p] = std::numeric_limits<double>::infinity();
        m_max[p] = -std::numeric_limits<double>::infinity();
    }
    for (const ProgressionExam& e : s.exams) {
        if (e.row.date.isValid()) {
            const qint64 day = e.row.date.toJulianDay();
            if (!anyDate || day < m_firstDay)
                m_firstDay = day;
            if (!anyDate || day > m_lastDay)
                m_lastDay = day;
            anyDate = true;
        }
        for (int k = 0; k < kProgressionIndexCount; ++k) {
            const double v = e.value[size_t(k)];
            if (!std::isfinite(v))
                continue;
            const int p = panelOf(ProgressionIndex(k));
            m_min[p] = std::min(m_min[p], v);
            m_max[p] = std::max(m_max[p], v);
        }
    }
    // The band and the threshold must be inside the keratometry panel.
    if (s.baseline >= 0) {
        const double base = s.exams[s.baseline].value[size_t(ProgressionIndex::Kmax)];
        m_min[0] = std::min(m_min[0], base - s.limits[ProgressionIndex::Kmax]);
        m_max[0] = std::max(m_max[0], base + s.threshold_D);
    }
    const double minSpan[3] = {2.0, 1.0, 20.0};
    for (int p = 0; p < 3; ++p) {
        if (!std::isfinite(m_min[p])) {
            m_min[p] = 0;
            m_max[p] = minSpan[p];
        }
        double span = m_max[p] - m_min[p];
        if (span < minSpan[p]) {
            const double mid = 0.5 * (m_min[p] + m_max[p]);
            m_min[p] = mid - 0.5 * minSpan[p];
            m_max[p] = mid + 0.5 * minSpan[p];
            span = minSpan[p];
        }
        m_min[p] -= 0.08 * span;
        m_max[p] += 0.08 * span;
    }
}

double ProgressionChartLayout::x(const QDate& d) const
{
    const QRectF& r = m_panels[0];
    const qreal inset = 18;
    if (!d.isValid() || m_lastDay == m_firstDay)
        return r.center().x();
    return r.left() + inset +
           (r.width() - 2 * inset) * double(d.toJulianDay() - m_firstDay) / double(m_lastDay - m_firstDay);
}

double ProgressionChartLayout::y(int panel, double v) const
{
    const QRectF& r = m_panels[panel];
    return r.bottom() - r.height() * (v - m_min[panel]) / (m_max[panel] - m_min[panel]);
}

bool ProgressionChartLayout::point(int exam, ProgressionIndex i, QPointF& at) const
{
    const double v = m_s.exams[exam].value[size_t(i)];
    if (!std::isfinite(v))
        return false;
    at = QPointF(x(m_s.exams[exam].row.date), y(panelOf(i), v));
    return true;
}

ProgressionPointHit ProgressionChartLayout::hit(const QPointF& pos, double radius_px) const
{
    ProgressionPointHit best;
    double bestDistance = radius_px;
    for (int e = 0; e < m_s.exams.size(); ++e)
        for (const SeriesStyle& st : kStyles) {
            QPointF at;
            if (!point(e, st.index, at))
                continue;
            const double d = std::hypot(at.x() - pos.x(), at.y() - pos.y());
            if (d <= bestDistance) {
                bestDistance = d;
                best.exam = e;
                best.index = st.index;
            }
        }
    return best;
}

QString progressionPointText(const ProgressionSeries& s, const ProgressionPointHit& hit)
{
    if (hit.exam < 0 || hit.exam >= s.exams.size())
        return {};
    const ProgressionExam& e = s.exams[hit.exam];
    QString text = QStringLiteral("%1 %2 — exame %3\n%4: %5 %6")
                       .arg(e.row.date.toString(QStringLiteral("dd/MM/yyyy")),
                            e.row.time.toString(QStringLiteral("HH:mm")))
                       .arg(e.row.code)
                       .arg(progressionIndexName(hit.index), num(e.value[size_t(hit.index)], 2),
                            progressionIndexUnit(hit.index));
    if (hit.exam == s.baseline)
        text += QStringLiteral("\nbase da evolução");
    else if (e.included) {
        const double b = e.fromBaseline[size_t(hit.index)];
        if (std::isfinite(b))
            text += QStringLiteral("\n%1%2 desde a base")
                        .arg(b >= 0 ? QStringLiteral("+") : QString(), num(b, 2));
        if (e.progressed && hit.index == ProgressionIndex::Kmax)
            text += QStringLiteral("\nprogressão (acima de %1 D)").arg(num(s.threshold_D, 1));
    }
    if (!e.included)
        text += QStringLiteral("\nfora da avaliação: ") + e.exclusion;
    return text;
}

void paintProgressionChart(QPainter& p, const QRectF& rect, const ProgressionSeries& s)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(rect, Qt::white);
    const ProgressionChartLayout layout(s, rect);
    QFont small = p.font();
    small.setPointSizeF(std::max(7.0, small.pointSizeF() * 0.85));
    p.setFont(small);
    const QFontMetricsF fm(small);

    // Legend.
    qreal lx = rect.left() + kLeftMargin;
    const qreal ly = rect.top() + kLegendHeight / 2;
    for (const SeriesStyle& st : kStyles) {
        p.setPen(QPen(st.colour, st.width));
        p.drawLine(QPointF(lx, ly), QPointF(lx + 18, ly));
        p.setPen(Qt::black);
        const QString name = progressionIndexName(st.index);
        p.drawText(QPointF(lx + 22, ly + fm.ascent() / 2 - 1), name);
        lx += 30 + fm.horizontalAdvance(name);
    }
    p.setBrush(QColor(120, 120, 120, 60));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(lx, ly - 5, 18, 10));
    p.setPen(Qt::black);
    p.drawText(QPointF(lx + 22, ly + fm.ascent() / 2 - 1), QStringLiteral("repetibilidade"));

    for (int panel = 0; panel < 3; ++panel) {
        const QRectF r = layout.panel(panel);
        p.setPen(QPen(QColor(200, 200, 200), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        const double lo = layout.minValue(panel), hi = layout.maxValue(panel);
        const double step = niceStep(hi - lo, panel == 0 ? 6 : 3);
        const int decimals = step < 0.1 ? 2 : step < 1 ? 1 : 0;
        for (double v = std::ceil(lo / step) * step; v <= hi + 1e-9; v += step) {
            const qreal yy = layout.y(panel, v);
            p.setPen(QPen(QColor(235, 235, 235), 1));
            p.drawLine(QPointF(r.left(), yy), QPointF(r.right(), yy));
            p.setPen(Qt::black);
            const QString label = num(std::abs(v) < step * 1e-6 ? 0.0 : v, decimals);
            p.drawText(QRectF(rect.left(), yy - fm.height() / 2, kLeftMargin - 6, fm.height()),
                       Qt::AlignRight | Qt::AlignVCenter, label);
        }
        p.setPen(QColor(60, 60, 60));
        p.drawText(QPointF(r.left() + 4, r.top() + fm.ascent() + 2), QString::fromUtf8(kPanelTitles[panel]));
    }

    // The repeatability band around the baseline's Kmax and the progression threshold.
    if (s.baseline >= 0) {
        const double base = s.exams[s.baseline].value[size_t(ProgressionIndex::Kmax)];
        const QRectF r = layout.panel(0);
        const double lim = s.limits[ProgressionIndex::Kmax];
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 120, 120, 60));
        p.drawRect(
            QRectF(QPointF(r.left(), layout.y(0, base + lim)), QPointF(r.right(), layout.y(0, base - lim))));
        p.setPen(QPen(QColor(200, 30, 30), 1, Qt::DashLine));
        const qreal yt = layout.y(0, base + s.threshold_D);
        p.drawLine(QPointF(r.left(), yt), QPointF(r.right(), yt));
        p.drawText(
            QPointF(r.right() - fm.horizontalAdvance(QStringLiteral("limiar de progressão")) - 4, yt - 3),
            QStringLiteral("limiar de progressão"));
    }

    // Series: lines through the included exams, then every point.
    for (const SeriesStyle& st : kStyles) {
        QPainterPath path;
        bool started = false;
        for (int e = 0; e < s.exams.size(); ++e) {
            QPointF at;
            if (!s.exams[e].included || !layout.point(e, st.index, at))
                continue;
            if (!started)
                path.moveTo(at);
            else
                path.lineTo(at);
            started = true;
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(st.colour, st.width));
        p.drawPath(path);
        for (int e = 0; e < s.exams.size(); ++e) {
            QPointF at;
            if (!layout.point(e, st.index, at))
                continue;
            const ProgressionExam& ex = s.exams[e];
            if (!ex.included) {
                p.setPen(QPen(QColor(150, 150, 150), 1.4));
                p.setBrush(Qt::white);
                p.drawEllipse(at, 4, 4);
                continue;
            }
            p.setPen(QPen(st.colour.darker(130), 1));
            p.setBrush(st.colour);
            p.drawEllipse(at, 3.5, 3.5);
            if (ex.progressed && st.index == ProgressionIndex::Kmax) {
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(QColor(200, 30, 30), 2));
                p.drawEllipse(at, 8, 8);
            }
        }
    }

    // Time axis: each exam's date under the last panel.
    const QRectF last = layout.panel(2);
    p.setPen(Qt::black);
    qreal lastRight = -1e9;
    for (const ProgressionExam& e : s.exams) {
        const QString d = e.row.date.toString(QStringLiteral("dd/MM/yyyy"));
        const qreal w = fm.horizontalAdvance(d);
        const qreal xx = layout.x(e.row.date);
        if (xx - w / 2 < lastRight + 6)
            continue; // dates closer than their labels are told apart on hover
        p.drawText(QPointF(xx - w / 2, last.bottom() + fm.ascent() + 4), d);
        lastRight = xx + w / 2;
    }
    p.restore();
}

ProgressionChart::ProgressionChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("grafEvolucao"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ProgressionChart::setSeries(const ProgressionSeries* s)
{
    m_series = s;
    update();
}

void ProgressionChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_series) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    paintProgressionChart(p, QRectF(rect()), *m_series);
}

bool ProgressionChart::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip && m_series) {
        auto* help = static_cast<QHelpEvent*>(e);
        const ProgressionChartLayout layout(*m_series, QRectF(rect()));
        const ProgressionPointHit hit = layout.hit(help->pos());
        if (hit.exam >= 0)
            QToolTip::showText(help->globalPos(), progressionPointText(*m_series, hit), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

} // namespace lumetra
