#include "ConeGeometry.h"

#include <algorithm>
#include <cmath>

namespace lumetra::sim {

void ConeGeometry::Spline::build(const std::vector<double>& values)
{
    // Natural cubic spline on the unit-spaced knots u = 1..N.
    y = values;
    const size_t n = y.size();
    y2.assign(n, 0.0);
    std::vector<double> u(n, 0.0);
    for (size_t i = 1; i + 1 < n; ++i) {
        const double p = 0.5 * y2[i - 1] + 2.0;
        y2[i] = -0.5 / p;
        u[i] = (3.0 * (y[i + 1] - 2.0 * y[i] + y[i - 1]) - 0.5 * u[i - 1]) / p;
    }
    y2[n - 1] = 0.0;
    for (size_t k = n - 1; k-- > 0;)
        y2[k] = y2[k] * y2[k + 1] + u[k];
}

double ConeGeometry::Spline::eval(double t) const
{
    const double last = double(y.size());
    if (t < 1.0)
        return y.front() + (t - 1.0) * slope(1.0);
    if (t > last)
        return y.back() + (t - last) * slope(last);
    const size_t k = std::min(size_t(t - 1.0), y.size() - 2);
    const double b = t - 1.0 - double(k);
    const double a = 1.0 - b;
    return a * y[k] + b * y[k + 1] + ((a * a * a - a) * y2[k] + (b * b * b - b) * y2[k + 1]) / 6.0;
}

double ConeGeometry::Spline::slope(double t) const
{
    const double last = double(y.size());
    t = std::clamp(t, 1.0, last);
    const size_t k = std::min(size_t(t - 1.0), y.size() - 2);
    const double b = t - 1.0 - double(k);
    const double a = 1.0 - b;
    return y[k + 1] - y[k] + (-(3.0 * a * a - 1.0) * y2[k] + (3.0 * b * b - 1.0) * y2[k + 1]) / 6.0;
}

void ConeGeometry::Spline::polynomial(int k, double c[4]) const
{
    const int n = int(y.size());
    if (k <= 0 || k >= n) {
        // The straight continuations: y(1) + (u - 1) y'(1) before the first knot,
        // y(N) + (u - N) y'(N) after the last.
        const double s = slope(k <= 0 ? 1.0 : double(n));
        c[0] = k <= 0 ? y.front() - s : y.back();
        c[1] = s;
        c[2] = c[3] = 0.0;
        return;
    }
    // eval's cubic on [k, k + 1] (knots k - 1 and k), expanded in powers of b.
    const size_t i = size_t(k - 1);
    c[0] = y[i];
    c[1] = y[i + 1] - y[i] - (2.0 * y2[i] + y2[i + 1]) / 6.0;
    c[2] = 0.5 * y2[i];
    c[3] = (y2[i + 1] - y2[i]) / 6.0;
}

ConeGeometry::ConeGeometry(std::vector<double> axial_mm, std::vector<double> radial_mm)
    : m_axial(std::move(axial_mm)), m_radial(std::move(radial_mm))
{
    for (double& z : m_axial)
        z = std::fabs(z);
    m_valid = m_axial.size() >= 3 && m_axial.size() == m_radial.size();
    for (size_t i = 1; m_valid && i < m_axial.size(); ++i)
        m_valid = m_axial[i] < m_axial[i - 1] && m_radial[i] > m_radial[i - 1] && m_radial[i - 1] > 0.0;
    if (m_valid) {
        m_axialSpline.build(m_axial);
        m_radialSpline.build(m_radial);
    }
}

void ConeGeometry::wallAt(double u, double& axial_mm, double& radial_mm) const
{
    axial_mm = m_axialSpline.eval(u);
    radial_mm = m_radialSpline.eval(u);
}

void ConeGeometry::wallPolynomial(int k, double axial[4], double radial[4]) const
{
    m_axialSpline.polynomial(k, axial);
    m_radialSpline.polynomial(k, radial);
}

ConeGeometry ConeGeometry::shifted(double delta_mm) const
{
    std::vector<double> axial = m_axial;
    for (double& z : axial)
        z += delta_mm;
    return ConeGeometry(axial, m_radial);
}

} // namespace lumetra::sim
