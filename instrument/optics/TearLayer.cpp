#include "TearLayer.h"

#include "DisplayFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumetra::optics {

double lensSag_mm(const LensDesign& lens, double h_mm)
{
    const double h = std::abs(h_mm);
    const double zone = 0.5 * lens.effectiveOpticZone_mm();
    if (h <= zone)
        return sphereSag_mm(lens.baseCurve_mm, h);
    // The peripheral sphere is joined at the zone edge: same height there, flatter beyond.
    const double rp = lens.baseCurve_mm + lens.peripheralFlattening_mm;
    return sphereSag_mm(lens.baseCurve_mm, zone) + sphereSag_mm(rp, h) - sphereSag_mm(rp, zone);
}

LensDesign suggestFirstLens(const CentralKeratometry& k, QString* rule)
{
    LensDesign lens;
    if (!k.valid) {
        if (rule)
            *rule = QStringLiteral("Sem ceratometria: lente padrão de 7.80 mm.");
        return lens;
    }
    const double astig = std::max(0.0, k.steepK_D - k.flatK_D);
    const double power = k.flatK_D + astig / 4.0;
    lens.baseCurve_mm = std::round(337.5 / power / 0.05) * 0.05;
    if (rule)
        *rule =
            QStringLiteral("Curva base = K plano + 1/4 do astigmatismo corneano: %1 D + %2 D = %3 D (%4 mm)")
                .arg(display::number(k.flatK_D, 2), display::number(astig / 4.0, 2),
                     display::number(power, 2), display::number(lens.baseCurve_mm, 2));
    return lens;
}

double fluoresceinIntensity(double t)
{
    if (!(t > 2.0))
        return 0.0;
    if (t <= 20.0) {
        const double u = (t - 2.0) / 18.0;
        return u * u * (3.0 - 2.0 * u);
    }
    return 1.0 - 0.25 * std::min(1.0, (t - 20.0) / 120.0);
}

std::array<int, 3> fluoresceinColour(double t)
{
    const double i = fluoresceinIntensity(t);
    // Cobalt-blue light on a lens without dye under it reads as a dark blue-violet.
    const double dark[3] = {18, 22, 70}, bright[3] = {150, 255, 70};
    std::array<int, 3> c{};
    for (int k = 0; k < 3; ++k)
        c[std::size_t(k)] = int(std::lround(dark[k] + (bright[k] - dark[k]) * i));
    return c;
}

bool TearLayerResult::thicknessAt(double x_mm, double y_mm, double& out) const
{
    if (size <= 0)
        return false;
    const int col = int(std::floor(x_mm / mmPerPixel + size / 2.0));
    const int row = int(std::floor(size / 2.0 - y_mm / mmPerPixel));
    if (col < 0 || row < 0 || col >= size || row >= size)
        return false;
    const float t = thickness[std::size_t(row) * std::size_t(size) + std::size_t(col)];
    if (std::isnan(t))
        return false;
    out = t;
    return true;
}

TearLayerModel::TearLayerModel(const CornealSurface& cornea, int size, double field_mm)
    : m_size(size), m_mmPerPixel(field_mm / size), m_cornea_mm(std::size_t(size) * std::size_t(size)),
      m_radius_mm(std::size_t(size) * std::size_t(size)), m_measured(std::size_t(size) * std::size_t(size)),
      m_surface(&cornea)
{
    for (int row = 0; row < size; ++row)
        for (int col = 0; col < size; ++col) {
            const double x = (col + 0.5 - size / 2.0) * m_mmPerPixel;
            const double y = (size / 2.0 - row - 0.5) * m_mmPerPixel;
            const std::size_t at = std::size_t(row) * std::size_t(size) + std::size_t(col);
            bool measured = true;
            m_cornea_mm[at] = cornea.sag_mm(x, y, &measured);
            m_radius_mm[at] = float(std::hypot(x, y));
            m_measured[at] = measured ? 1 : 0;
        }
}

TearLayerResult TearLayerModel::compute(const LensDesign& lens) const
{
    TearLayerResult out;
    out.size = m_size;
    out.mmPerPixel = m_mmPerPixel;
    out.thickness.assign(m_cornea_mm.size(), std::numeric_limits<float>::quiet_NaN());
    const double half = 0.5 * lens.diameter_mm;
    // The lens side depends on the radius only: one table, finer than a pixel.
    const double step = m_mmPerPixel / 8.0;
    std::vector<double> sagTable(std::size_t(half / step) + 2);
    for (std::size_t k = 0; k < sagTable.size(); ++k)
        sagTable[k] = lensSag_mm(lens, std::min(half, double(k) * step));
    auto lensAt = [&](double r) {
        const double s = r / step;
        const std::size_t k = std::min(std::size_t(s), sagTable.size() - 2);
        const double t = s - double(k);
        return sagTable[k] * (1.0 - t) + sagTable[k + 1] * t;
    };

    // Rest position: the lens apex stands clear of the corneal apex by the largest amount the
    // back surface dips below the cornea, so the thinnest point of the layer is exactly 0.
    double clearance = 0.0;
    for (std::size_t at = 0; at < m_cornea_mm.size(); ++at)
        if (m_radius_mm[at] <= half)
            clearance = std::max(clearance, lensAt(m_radius_mm[at]) - m_cornea_mm[at]);
    // The pixel centres stop short of the rim, where a steep lens lands: the rim itself.
    for (int a = 0; a < 720; ++a) {
        const double angle = a * M_PI / 360.0;
        clearance = std::max(clearance, lensSag_mm(lens, half) - m_surface->sag_mm(half * std::cos(angle),
                                                                                   half * std::sin(angle)));
    }

    double midSum = 0, edgeSum = 0;
    int midCount = 0, edgeCount = 0;
    out.midRadius_mm = 0.6 * half;
    out.edgeRadius_mm = std::max(0.0, half - 0.2);
    for (std::size_t at = 0; at < m_cornea_mm.size(); ++at) {
        const double r = m_radius_mm[at];
        if (r > half)
            continue;
        const double t_um = std::max(0.0, (m_cornea_mm[at] - lensAt(r) + clearance) * 1000.0);
        out.thickness[at] = float(t_um);
        if (!m_measured[at])
            out.extrapolated = true;
        if (std::abs(r - out.midRadius_mm) < m_mmPerPixel) {
            midSum += t_um;
            ++midCount;
        }
        if (std::abs(r - out.edgeRadius_mm) < m_mmPerPixel) {
            edgeSum += t_um;
            ++edgeCount;
        }
    }
    out.apicalClearance_um = clearance * 1000.0;
    out.midPeripheral_um = midCount ? midSum / midCount : 0.0;
    out.edge_um = edgeCount ? edgeSum / edgeCount : 0.0;
    return out;
}

} // namespace lumetra::optics
