#include "LensSession.h"
#include "ModuleCornea.h"

#include "DisplayFormat.h"
#include "MapExam.h"
#include "MapPresentation.h"
#include "StreamIO.h"

#include <QFont>
#include <QPainter>
#include <cmath>

namespace lumetra::lens {

using namespace optics;

namespace {

QString um(double v)
{
    return QStringLiteral("%1 µm").arg(display::number(v, 1));
}

} // namespace

LensSession::LensSession(CornealSurface cornea, CentralKeratometry k) : m_cornea(std::move(cornea)), m_k(k)
{
    m_model = std::make_unique<TearLayerModel>(m_cornea, 360, kPictureField_mm);
    m_suggested = suggestFirstLens(m_k, &m_rule);
    setDesign(m_suggested);
}

std::unique_ptr<LensSession> LensSession::fromContract(TLumetraStream* central, TLumetraStream* dadosPac,
                                                       double centroX, double centroY,
                                                       const TLumetraMatrixRow* matrizM, const int32_t* aneis,
                                                       const TLumetraMatrixRow* matrizD, const TInfosVK* info)
{
    const maps::ExamInput in =
        maps::ExamInput::fromContract(matrizM, aneis, matrizD, nullptr, centroX, centroY, info);
    ModuleCornea cornea = corneaOf(in);
    auto session = std::make_unique<LensSession>(std::move(cornea.surface), cornea.keratometry);
    session->messages = cornea.messages;
    session->patientLines = maps::readLines(dadosPac);
    maps::MapPresentation rings;
    rings.exam = in;
    rings.central = maps::decodeImage(central);
    session->central = rings.centralWithRings();
    return session;
}

void LensSession::setDesign(const LensDesign& design)
{
    m_design = design;
    m_result = m_model->compute(design);
}

QImage LensSession::fluoresceinImage(int pixels) const
{
    const int n = m_result.size;
    QImage raw(n, n, QImage::Format_RGB32);
    raw.fill(QColor(12, 12, 16));
    for (int row = 0; row < n; ++row) {
        auto* line = reinterpret_cast<QRgb*>(raw.scanLine(row));
        for (int col = 0; col < n; ++col) {
            const float t = m_result.thickness[std::size_t(row) * std::size_t(n) + std::size_t(col)];
            if (std::isnan(t))
                continue;
            const auto c = fluoresceinColour(t);
            line[col] = qRgb(c[0], c[1], c[2]);
        }
    }
    QImage image = raw.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double scale = pixels / kPictureField_mm;
    const QPointF c(pixels / 2.0, pixels / 2.0);
    p.setPen(QPen(QColor(200, 200, 220), 1.2));
    p.drawEllipse(c, 0.5 * m_design.diameter_mm * scale, 0.5 * m_design.diameter_mm * scale);
    p.setPen(QPen(QColor(200, 200, 220, 110), 1.0, Qt::DashLine));
    const double zone = 0.5 * m_design.effectiveOpticZone_mm() * scale;
    p.drawEllipse(c, zone, zone);
    p.setPen(QPen(QColor(230, 230, 230, 150), 1.0));
    p.drawLine(c - QPointF(5, 0), c + QPointF(5, 0));
    p.drawLine(c - QPointF(0, 5), c + QPointF(0, 5));
    return image;
}

QStringList LensSession::readoutText() const
{
    QStringList lines{
        QStringLiteral("Apical: %1").arg(um(m_result.apicalClearance_um)),
        QStringLiteral("Médio-periférico (%1 mm): %2")
            .arg(display::number(2 * m_result.midRadius_mm, 1), um(m_result.midPeripheral_um)),
        QStringLiteral("Borda (%1 mm): %2")
            .arg(display::number(2 * m_result.edgeRadius_mm, 1), um(m_result.edge_um)),
    };
    if (m_result.extrapolated)
        lines << QStringLiteral(
                     "Parte da lente está além da área medida da córnea: ali a córnea foi estendida pela "
                     "esfera de melhor ajuste (%1 mm).")
                     .arg(display::number(m_cornea.fittedSphereRadius_mm(), 2));
    return lines;
}

QStringList LensSession::keratometryText() const
{
    if (!m_k.valid)
        return {QStringLiteral("Ceratometria simulada indisponível")};
    const QChar deg(0x00b0);
    return {QStringLiteral("K plano: %1 D (%2 mm) @ %3%4")
                .arg(display::number(m_k.flatK_D, 2), display::number(337.5 / m_k.flatK_D, 2))
                .arg(m_k.flatAxis_deg)
                .arg(deg),
            QStringLiteral("K curvo: %1 D (%2 mm) @ %3%4")
                .arg(display::number(m_k.steepK_D, 2), display::number(337.5 / m_k.steepK_D, 2))
                .arg(m_k.steepAxis_deg)
                .arg(deg)};
}

QString LensSession::cursorText(double x_mm, double y_mm) const
{
    double t = 0;
    if (!m_result.thicknessAt(x_mm, y_mm, t))
        return {};
    return QStringLiteral("%1 mm  %2°  lágrima %3")
        .arg(display::number(std::hypot(x_mm, y_mm), 2))
        .arg(int(std::lround(std::fmod(std::atan2(y_mm, x_mm) * 180.0 / M_PI + 360.0, 360.0))) % 360)
        .arg(um(t));
}

QImage LensSession::sheet() const
{
    QImage page(1000, 620, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.drawImage(10, 50, fluoresceinImage(560));
    if (!central.isNull())
        p.drawImage(QRect(590, 380, 240, 180),
                    central.scaled(240, 180, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    if (!mapdraw::canDrawText())
        return page;
    QFont title = p.font();
    title.setPointSize(15);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(14, 8, 900, 34), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Lente de contato rígida - fluoresceína simulada"));
    QFont body = p.font();
    body.setPointSize(10);
    body.setBold(false);
    p.setFont(body);
    QStringList lines = patientLines.mid(0, 1);
    lines << QStringLiteral("Curva base %1 mm, diâmetro %2 mm, zona óptica %3 mm")
                 .arg(display::number(m_design.baseCurve_mm, 2), display::number(m_design.diameter_mm, 1),
                      display::number(m_design.opticZone_mm, 1))
          << QString() << keratometryText() << QString() << readoutText();
    p.drawText(QRect(590, 50, 400, 320), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, lines.join(u'\n'));
    return page;
}

} // namespace lumetra::lens
