#pragma once
/// \file
/// The progression plot: three panels over one time axis (keratometry with the repeatability
/// band around the baseline's Kmax and the progression threshold; I-S; KISA%), drawn with
/// QPainter so that the window, its PNG and a printed page share one drawing. Excluded exams
/// are grey and hollow; an exam marked as progressed has its Kmax ringed. Hovering a point
/// tells its exam's date, code and value (or why it is greyed out).

#include "ProgressionSeries.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace lumetra {

struct ProgressionPointHit
{
    int exam = -1; ///< index into the series' exams (-1: none near)
    ProgressionIndex index = ProgressionIndex::Kmax;
};

/// Where every point of the series lies when the chart fills rect.
class ProgressionChartLayout
{
public:
    ProgressionChartLayout(const ProgressionSeries& s, const QRectF& rect);
    /// The point of exam e's value of index i; false when the exam has no such value.
    bool point(int exam, ProgressionIndex i, QPointF& at) const;
    /// The nearest point within radius_px of pos.
    ProgressionPointHit hit(const QPointF& pos, double radius_px = 8.0) const;

    QRectF panel(int p) const { return m_panels[p]; }
    double x(const QDate& d) const;
    double y(int panel, double v) const;
    double minValue(int panel) const { return m_min[panel]; }
    double maxValue(int panel) const { return m_max[panel]; }
    static int panelOf(ProgressionIndex i);

private:
    const ProgressionSeries& m_s;
    QRectF m_panels[3];
    double m_min[3]{}, m_max[3]{};
    qint64 m_firstDay = 0, m_lastDay = 0;
};

/// Draws the whole chart into rect (white background, legend, axes, band, series).
void paintProgressionChart(QPainter& p, const QRectF& rect, const ProgressionSeries& s);

/// The tooltip text of one point.
QString progressionPointText(const ProgressionSeries& s, const ProgressionPointHit& hit);

class ProgressionChart : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressionChart(QWidget* parent = nullptr);
    void setSeries(const ProgressionSeries* s);
    QSize sizeHint() const override { return {900, 420}; }
    QSize minimumSizeHint() const override { return {520, 300}; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    const ProgressionSeries* m_series = nullptr;
};

} // namespace lumetra
