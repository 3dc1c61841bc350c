#include "AberrometrySession.h"
#include "ModuleCornea.h"

#include "DisplayFormat.h"
#include "MapExam.h"
#include "MapRenderer.h"
#include "StreamIO.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace lumetra::aberrometry {

using namespace optics;

namespace {

QString um(double v)
{
    return QStringLiteral("%1 µm").arg(display::number(v, 3));
}

} // namespace

QString zernikeName(int j)
{
    static const char* const names[] = {"Pistão",
                                        "Inclinação vertical",
                                        "Inclinação horizontal",
                                        "Astigmatismo oblíquo",
                                        "Desfoco",
                                        "Astigmatismo vertical",
                                        "Trefoil vertical",
                                        "Coma vertical",
                                        "Coma horizontal",
                                        "Trefoil oblíquo",
                                        "Quadrifólio oblíquo",
                                        "Astigmatismo secundário oblíquo",
                                        "Aberração esférica",
                                        "Astigmatismo secundário vertical",
                                        "Quadrifólio vertical"};
    if (j >= 0 && j < int(std::size(names)))
        return QString::fromUtf8(names[j]);
    const ZernikeIndex z = zernikeIndex(j);
    if (z.m == 0)
        return z.n == 6 ? QStringLiteral("Aberração esférica secundária") : QStringLiteral("Termo radial");
    return QStringLiteral("Ordem %1").arg(z.n);
}

AberrometrySession::AberrometrySession(CornealSurface cornea, CentralKeratometry k)
    : m_cornea(std::move(cornea)), m_k(k)
{
    m_reference_mm = m_k.valid ? m_k.meanRadius_mm() : m_cornea.fittedSphereRadius_mm();
    recompute();
}

std::unique_ptr<AberrometrySession>
AberrometrySession::fromContract(const TLumetraMatrixRow* matrizM, const TLumetraMatrixRow* matrizD,
                                 const int32_t* aneis, const char* coneType, int ringCount,
                                 double correctionFactor, double z0, TLumetraStream* dadosPac,
                                 TLumetraStream* clinica)
{
    TInfosVK info{};
    info.ConeType = coneType;
    info.RingCount = ringCount;
    info.CorrectionFactor = correctionFactor;
    info.Z0 = z0;
    const maps::ExamInput in = maps::ExamInput::fromContract(matrizM, aneis, matrizD, nullptr, 0, 0, &info);
    ModuleCornea cornea = corneaOf(in);
    auto session = std::make_unique<AberrometrySession>(std::move(cornea.surface), cornea.keratometry);
    session->messages = cornea.messages + session->messages;
    session->patientLines = maps::readLines(dadosPac);
    session->clinicLines = maps::readLines(clinica);
    return session;
}

void AberrometrySession::setPupil(double diameter_mm)
{
    m_pupil_mm = diameter_mm;
    recompute();
}

void AberrometrySession::setTerms(Terms terms)
{
    m_terms = terms;
    recompute();
}

bool AberrometrySession::included(int j) const
{
    return m_terms == Terms::HigherOrder ? j >= 6 : j >= 3;
}

void AberrometrySession::recompute()
{
    m_wavefront = cornealWavefront(m_cornea, m_pupil_mm, m_reference_mm);
    m_psf = m_wavefront.valid ? pointSpread(m_wavefront.c, m_pupil_mm, [this](int j) { return included(j); })
                              : PointSpread{};
}

QString AberrometrySession::referenceText() const
{
    return QStringLiteral(
               "Índice de refração %1; esfera de referência de raio %2 mm (%3), foco paraxial a %4 mm; "
               "pupila centrada no vértice")
        .arg(display::number(m_wavefront.index, 4), display::number(m_reference_mm, 2),
             m_k.valid ? QStringLiteral("K médio central de 3 mm")
                       : QStringLiteral("esfera de melhor ajuste"),
             display::number(m_wavefront.focalLength_mm(), 2));
}

QStringList AberrometrySession::summaryText() const
{
    const CornealWavefront& w = m_wavefront;
    if (!w.valid)
        return {QStringLiteral("Sem dados medidos suficientes na pupila de %1 mm (%2 % da área).")
                    .arg(display::number(m_pupil_mm, 0), display::number(100.0 * w.measuredFraction, 0))};
    const QChar deg(0x00b0);
    return {
        QStringLiteral("Pupila: %1 mm").arg(display::number(m_pupil_mm, 1)),
        QStringLiteral("RMS total (sem pistão e inclinação): %1").arg(um(w.totalRms_um())),
        QStringLiteral("RMS de alta ordem: %1").arg(um(w.higherOrderRms_um())),
        QStringLiteral("Desfoco Z(2,0): %1 (%2 D)")
            .arg(um(w.defocus_um()), display::number(w.meanPowerExcess_D(), 2)),
        QStringLiteral("Astigmatismo: %1 (cilindro %2 D @ %3%4)")
            .arg(um(w.astigmatism_um()), display::number(w.cylinder_D(), 2))
            .arg(w.steepAxis_deg())
            .arg(deg),
        QStringLiteral("Coma: %1 (vertical %2, horizontal %3)")
            .arg(um(w.coma_um()), display::number(w.coefficient(3, -1), 3),
                 display::number(w.coefficient(3, 1), 3)),
        QStringLiteral("Trefoil: %1").arg(um(w.trefoil_um())),
        QStringLiteral("Aberração esférica Z(4,0): %1").arg(um(w.spherical_um())),
        QStringLiteral("Strehl (%1): %2")
            .arg(m_terms == Terms::HigherOrder ? QStringLiteral("alta ordem") : QStringLiteral("total"),
                 display::number(m_psf.strehl, 3)),
    };
}

QList<QStringList> AberrometrySession::coefficientRows() const
{
    QList<QStringList> rows;
    for (int j = 0; j < int(m_wavefront.c.size()); ++j) {
        const ZernikeIndex z = zernikeIndex(j);
        rows << QStringList{QString::number(j), QStringLiteral("%1, %2").arg(z.n).arg(z.m), zernikeName(j),
                            display::number(m_wavefront.c[std::size_t(j)], 4)};
    }
    return rows;
}

QImage AberrometrySession::wavefrontImage(const QSize& size) const
{
    if (!m_wavefront.valid) {
        QImage blank(size, QImage::Format_RGB32);
        blank.fill(Qt::white);
        return blank;
    }
    // Sample k of the drawing grid lies k / 300 of the pupil radius from the centre.
    const double r = 0.5 * m_pupil_mm;
    const auto& c = m_wavefront.c;
    auto include = [this](int j) { return included(j); };
    const mapdraw::PolarGrid grid = mapdraw::PolarGrid::build(
        [&](int i, int k) {
            const double theta = mapdraw::meridianAngle_deg(i) * M_PI / 180.0;
            return zernikeSum(c, k / 300.0, theta, include);
        },
        [](int, int) { return true; });
    const mapdraw::ValueRange range = grid.range();
    const double span = std::max(1e-3, range.max - range.min);
    double step = 5.0;
    for (double s : {0.02, 0.05, 0.1, 0.25, 0.5, 1.0, 2.0, 5.0})
        if (span / s <= 20.0) {
            step = s;
            break;
        }
    const mapdraw::ColourScale scale =
        mapdraw::ColourScale::normalised(mapdraw::Quantity::Elevation_um, range.min, range.max, step);
    mapdraw::MapOverlay overlay;
    overlay.mmPerUnit = r / 300.0;
    overlay.grid = true;
    return mapdraw::renderMapPanel(grid, scale, overlay, size);
}

QImage AberrometrySession::psfImage(int pixels) const
{
    QImage image(std::max(1, m_psf.size), std::max(1, m_psf.size), QImage::Format_RGB32);
    image.fill(Qt::black);
    float peak = 0;
    for (float v : m_psf.intensity)
        peak = std::max(peak, v);
    if (peak > 0)
        for (int row = 0; row < m_psf.size; ++row)
            for (int col = 0; col < m_psf.size; ++col) {
                // Square root: the halo of an aberrated eye stays visible beside the core.
                const double v = std::sqrt(m_psf.intensity[std::size_t(row * m_psf.size + col)] / peak);
                const int g = std::clamp(int(std::lround(255.0 * v)), 0, 255);
                image.setPixel(col, row, qRgb(g, g, g));
            }
    QImage scaled = image.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (mapdraw::canDrawText() && m_psf.size > 0) {
        QPainter p(&scaled);
        p.setPen(QColor(255, 220, 60));
        const double field = m_psf.size * m_psf.arcminPerSample;
        const double barPx = pixels / field; // one arc minute
        p.drawLine(QPointF(10, pixels - 12), QPointF(10 + barPx, pixels - 12));
        p.drawText(QPointF(14 + barPx, pixels - 8), QStringLiteral("1'"));
        p.drawText(QRectF(6, 4, pixels - 12, 18), Qt::AlignLeft,
                   QStringLiteral("Campo %1' x %1'").arg(display::number(field, 1)));
    }
    return scaled;
}

QImage AberrometrySession::sheet() const
{
    QImage page(1100, 700, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.drawImage(10, 50, wavefrontImage(QSize(560, 460)));
    p.drawImage(590, 50, psfImage(240));
    if (!mapdraw::canDrawText())
        return page;
    QFont title = p.font();
    title.setPointSize(15);
    title.setBold(true);
    p.setFont(title);
    p.drawText(
        QRect(14, 8, 1000, 34), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Aberrometria corneana") +
            (patientLines.isEmpty() ? QString() : QStringLiteral(" - ") + patientLines.front().trimmed()));
    QFont body = p.font();
    body.setPointSize(9);
    body.setBold(false);
    p.setFont(body);
    p.drawText(QRect(10, 520, 560, 170), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               (summaryText() << referenceText()).join(u'\n'));
    QStringList table;
    for (const QStringList& row : coefficientRows())
        table << QStringLiteral("%1  (%2)  %3: %4").arg(row[0], row[1], row[2], row[3]);
    p.drawText(QRect(840, 50, 255, 640), Qt::AlignLeft | Qt::AlignTop, table.join(u'\n'));
    return page;
}

} // namespace lumetra::aberrometry
