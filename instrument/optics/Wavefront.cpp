/*
 * Samples the cornea at quadrature points of the pupil, converts each sag to an optical path
 * difference and fits Zernike terms to the measured points. The clinical figures are then derived
 * from those coefficients on demand. They read 0 when no fit was made, so callers need to check
 * valid first.
 */
#include "Wavefront.h"

#include <algorithm>
#include <cmath>

namespace lumetra::optics {

double CornealWavefront::coefficient(int n, int m) const
{
    const int j = zernikeJ(n, m);
    return j >= 0 && j < int(c.size()) ? c[std::size_t(j)] : 0.0;
}

double CornealWavefront::totalRms_um() const
{
    double s = 0;
    // Terms are normalised to unit mean square over the disc, so the RMS is the root of their
    // summed squares; j = 3 is the first term of order 2.
    for (std::size_t j = 3; j < c.size(); ++j)
        s += c[j] * c[j];
    return std::sqrt(s);
}

double CornealWavefront::higherOrderRms_um() const
{
    double s = 0;
    // Order 3 begins at j = 6, which leaves out defocus and astigmatism.
    for (std::size_t j = 6; j < c.size(); ++j)
        s += c[j] * c[j];
    return std::sqrt(s);
}

double CornealWavefront::astigmatism_um() const
{
    return std::hypot(coefficient(2, -2), coefficient(2, 2));
}

double CornealWavefront::coma_um() const
{
    return std::hypot(coefficient(3, -1), coefficient(3, 1));
}

double CornealWavefront::trefoil_um() const
{
    return std::hypot(coefficient(3, -3), coefficient(3, 3));
}

double CornealWavefront::cylinder_D() const
{
    // W = ½ h² P(θ) for a power P(θ) = M + A cos 2(θ − θs): each astigmatic term carries
    // A r² / (2√6) µm with r in mm, and the cylinder is 2A.
    const double r = 0.5 * pupilDiameter_mm;
    // With 1 µm of astigmatism over a 6 mm pupil this is 9.80 / 9, about 1.09 D.
    return 2.0 * 2.0 * std::sqrt(6.0) * astigmatism_um() / (r * r);
}

int CornealWavefront::steepAxis_deg() const
{
    // The terms go as sin 2θ and cos 2θ, so the arctangent is halved, giving -90 to 90 degrees;
    // the next line wraps -30 to 150.
    const double a = 0.5 * std::atan2(coefficient(2, -2), coefficient(2, 2)) * 180.0 / M_PI;
    return ((int(std::lround(a)) % 180) + 180) % 180;
}

double CornealWavefront::meanPowerExcess_D() const
{
    const double r = 0.5 * pupilDiameter_mm;
    return 4.0 * std::sqrt(3.0) * defocus_um() / (r * r);
}

double wavefrontError_um(double sag_mm, double x_mm, double y_mm, double referenceRadius_mm, double index)
{
    // For R = 7.8 mm and index 1.3375 the focus lies 30.91 mm behind the vertex, where the path is
    // index * f.
    const double f = index * referenceRadius_mm / (index - 1.0);
    const double opl = sag_mm + index * std::sqrt(x_mm * x_mm + y_mm * y_mm + (f - sag_mm) * (f - sag_mm));
    return (index * f - opl) * 1000.0;
}

CornealWavefront cornealWavefront(const CornealSurface& cornea, double pupilDiameter_mm,
                                  double referenceRadius_mm, double index)
{
    CornealWavefront w;
    w.pupilDiameter_mm = pupilDiameter_mm;
    w.referenceRadius_mm = referenceRadius_mm;
    w.index = index;
    if (cornea.empty() || !(pupilDiameter_mm > 0) || !(referenceRadius_mm > 0))
        return w;
    // Built on the first call and shared by later ones, since the nodes do not depend on the pupil
    // size.
    static const DiscQuadrature q = DiscQuadrature::make();
    const double r = 0.5 * pupilDiameter_mm;
    std::vector<double> f(q.rho.size());
    std::vector<bool> use(q.rho.size());
    double measuredWeight = 0;
    for (std::size_t p = 0; p < q.rho.size(); ++p) {
        const double x = r * q.rho[p] * std::cos(q.theta[p]);
        const double y = r * q.rho[p] * std::sin(q.theta[p]);
        bool measured = true;
        const double z = cornea.sag_mm(x, y, &measured);
        f[p] = wavefrontError_um(z, x, y, referenceRadius_mm, index);
        use[p] = measured;
        if (measured)
            measuredWeight += q.weight[p];
    }
    // The quadrature weights sum to 1, so this is a share of the pupil's area, not of its point
    // count.
    w.measuredFraction = measuredWeight;
    if (measuredWeight < 0.9)
        return w;
    w.c = fitZernike(q, f, use);
    w.valid = !w.c.empty();
    return w;
}

} // namespace lumetra::optics
