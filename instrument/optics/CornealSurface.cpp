#include "CornealSurface.h"

#include "ExamErrors.h"
#include "ExamKeratometry.h"
#include "UBFuncoesMapas.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace lumetra::optics {

double sphereSag_mm(double radius_mm, double h_mm)
{
    const double h = std::min(std::abs(h_mm), std::abs(radius_mm));
    return radius_mm - std::sqrt(std::max(0.0, radius_mm * radius_mm - h * h));
}

double conicSag_mm(double radius_mm, double q, double h_mm)
{
    const double d = radius_mm * radius_mm - (1.0 + q) * h_mm * h_mm;
    return h_mm * h_mm / (radius_mm + std::sqrt(std::max(0.0, d)));
}

CornealSurface::CornealSurface()
    : m_sag_um(std::size_t(kMeridians) * kSamples, 0.0), m_valid(std::size_t(kMeridians) * kSamples, 0),
      m_outer(kMeridians, -1)
{
}

void CornealSurface::setSample(int meridian, int sample, double sag_um)
{
    const std::size_t at = std::size_t(meridian) * kSamples + std::size_t(sample);
    m_sag_um[at] = sag_um;
    m_valid[at] = 1;
}

void CornealSurface::finish()
{
    double sumW = 0, sumWZ = 0;
    m_minOuter_mm = 1e9;
    m_maxOuter_mm = 0;
    for (int i = 0; i < kMeridians; ++i) {
        int outer = -1;
        // The data run from the centre outwards without gaps; a hole ends the meridian.
        for (int k = 0; k < kSamples && m_valid[std::size_t(i) * kSamples + k]; ++k)
            outer = k;
        m_outer[std::size_t(i)] = outer;
        const double r = std::max(0, outer) * m_mmPerSample;
        m_minOuter_mm = std::min(m_minOuter_mm, outer < 0 ? 0.0 : r);
        m_maxOuter_mm = std::max(m_maxOuter_mm, outer < 0 ? 0.0 : r);
        for (int k = 1; k <= outer; ++k) {
            // Sphere through the apex: r² + z² = 2Rz, solved for R by least squares in z.
            const double z = m_sag_um[std::size_t(i) * kSamples + k] * 1e-3;
            const double rk = k * m_mmPerSample;
            sumW += z * z;
            sumWZ += (rk * rk + z * z) * z;
        }
    }
    if (m_minOuter_mm > 1e8)
        m_minOuter_mm = 0;
    if (sumW > 0 && sumWZ > 0)
        m_sphere_mm = std::clamp(sumWZ / (2.0 * sumW), 4.0, 15.0);
}

CornealSurface CornealSurface::fromFunction(const std::function<double(double, double)>& sag_mm,
                                            double radius_mm, double mmPerSample)
{
    CornealSurface s;
    s.m_mmPerSample = mmPerSample;
    const int last = std::min(kSamples - 1, int(std::floor(radius_mm / mmPerSample + 1e-9)));
    for (int i = 0; i < kMeridians; ++i) {
        const double a = double(((179 - i) % 360 + 360) % 360) * M_PI / 180.0;
        for (int k = 0; k <= last; ++k) {
            const double r = k * mmPerSample;
            s.setSample(i, k, sag_mm(r * std::cos(a), r * std::sin(a)) * 1000.0);
        }
    }
    s.finish();
    return s;
}

CornealSurface CornealSurface::fromExam(const ExamGeometry& exam, const ConeLibrary* cone,
                                        QStringList& messages, CentralKeratometry* keratometry)
{
    CornealSurface s;
    s.m_mmPerSample = exam.correctionFactor;
    try {
        // TBFuncoesMapas works on the arrays in place: it gets copies.
        auto D = std::make_unique<TMatrizAngAnel>(exam.matrizD);
        auto n = std::make_unique<TMatrizAng>(exam.aneis);
        const double F = exam.correctionFactor, Z0 = exam.z0;
        const int N = exam.ringCount;
        TBFuncoesMapas maps(*D, exam.matrizM, *n, F, Z0, exam.coneType, N, cone);
        maps.DefineTipoMapa(3);
        messages << maps.mensagens(); // shown in the window, not in boxes over it
        const TGradePotencia& power = maps.gradePotencia();
        const TGradeElevacao& elevation = maps.gradeElevacao();
        for (int i = 0; i < kMeridians; ++i)
            for (int k = 0; k < kSamples; ++k)
                // The power grid marks where the exam has data; a height of 0 is a real value.
                if (power[i][k] > 0.0)
                    s.setSample(i, k, elevation[i][k].cornea);
        s.finish();
    } catch (const std::exception& e) {
        messages << QStringLiteral("Não foi possível reconstruir a córnea: %1")
                        .arg(QString::fromLocal8Bit(e.what()));
    }
    if (keratometry) {
        try {
            // The exam's own keratometry, the one every map window and the report show.
            MapParameters params;
            params.correctionFactor = exam.correctionFactor;
            params.z0 = exam.z0;
            params.coneType = exam.coneType;
            params.ringCount = exam.ringCount;
            const TDadosCeratometria k = mapKeratometry(exam.matrizD, exam.matrizM, exam.aneis, params, 0,
                                                        kSimKZone_mm, cone, &messages);
            if (std::isfinite(k.K1) && std::isfinite(k.K2) && k.K1 > 0 && k.K2 > 0) {
                keratometry->valid = true;
                keratometry->steepK_D = k.K1;
                keratometry->flatK_D = k.K2;
                keratometry->steepAxis_deg = k.eixoCurvo;
                keratometry->flatAxis_deg = k.eixoPlano;
            }
        } catch (const EMathError&) {
            messages << QStringLiteral(
                "Ceratometria indisponível: há meridianos sem dados na zona central de 3 mm.");
        } catch (const std::exception&) {
            messages << QStringLiteral("Ceratometria indisponível.");
        }
    }
    if (s.empty())
        messages << QStringLiteral("O exame não tem dados de elevação da córnea.");
    messages.removeDuplicates();
    return s;
}

double CornealSurface::meridianSag_mm(int meridian, double r_mm, bool& measured) const
{
    const int outer = m_outer[std::size_t(meridian)];
    const double* row = m_sag_um.data() + std::size_t(meridian) * kSamples;
    if (outer < 1) {
        measured = false;
        return sphereSag_mm(m_sphere_mm, r_mm);
    }
    const double s = r_mm / m_mmPerSample;
    if (s <= outer) {
        const int k = std::min(int(s), outer - 1);
        const double t = s - k;
        return (row[k] * (1.0 - t) + row[k + 1] * t) * 1e-3;
    }
    measured = false;
    const double rEdge = outer * m_mmPerSample;
    return row[outer] * 1e-3 + sphereSag_mm(m_sphere_mm, r_mm) - sphereSag_mm(m_sphere_mm, rEdge);
}

double CornealSurface::sag_mm(double x_mm, double y_mm, bool* measured) const
{
    const double r = std::hypot(x_mm, y_mm);
    double angle = std::atan2(y_mm, x_mm) * 180.0 / M_PI;
    double m = std::fmod(179.0 - angle, 360.0);
    if (m < 0)
        m += 360.0;
    const int i0 = int(m) % kMeridians;
    const int i1 = (i0 + 1) % kMeridians;
    const double t = m - std::floor(m);
    bool ok = true;
    const double z = meridianSag_mm(i0, r, ok) * (1.0 - t) + meridianSag_mm(i1, r, ok) * t;
    if (measured)
        *measured = ok;
    return z;
}

} // namespace lumetra::optics
