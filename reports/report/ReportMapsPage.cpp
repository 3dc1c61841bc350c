// The maps page of the printed report: each eye's map of the report's type, drawn by the map
// drawing of the map windows straight onto the page's device (the colour disc as a picture at
// the print resolution, grid, axes, labels and the colour bar as the device's own lines and
// text), right eye on the left as the doctor reads the report.
#include "report/ReportPagePaint.h"

#include "ColourScale.h"
#include "DisplayFormat.h"
#include "ExamKeratometry.h"
#include "KeratoconusIndices.h"
#include "MapRenderer.h"

#include <QPainter>
#include <cmath>

namespace lumetra::report {

namespace {

constexpr double kColumnWidth = 345;
constexpr double kColumnX[2] = {5, 368};
constexpr double kMapTop = 312, kMapHeight = 310;
constexpr double kBarWidth = 62;
constexpr double kLabelMargin = 26; ///< room around the disc for the angle labels

bool keratometryValid(const TDadosCeratometria& k)
{
    return std::isfinite(k.K1) && std::isfinite(k.K2) && k.K1 > 0 && k.K2 > 0;
}

QString degrees(int axis)
{
    return QString::number(axis) + QStringLiteral("º");
}

} // namespace

/// The scale both maps share, so that a colour means the same power in either eye: normalised
/// around the two eyes' ranges together (their extreme 0.5 % left out), at the settings' step
/// or one chosen from the range.
mapdraw::ColourScale reportMapScale(const ReportPageData& d)
{
    std::vector<const mapdraw::PolarGrid*> grids;
    for (const EyeResult& eye : d.eyes)
        if (eye.hasMap())
            grids.push_back(&eye.grid);
    return mapdraw::ColourScale::sharedNormalised(mapdraw::Quantity::Power_D, grids, d.mapStep_D);
}

/// Where the disc and the colour bar of an eye lie on the band (0 right, 1 left).
QRectF mapDiscRect(int eye)
{
    const double x = kColumnX[eye];
    const double w = kColumnWidth - kBarWidth;
    const double side = std::min(w, kMapHeight) - 2 * kLabelMargin;
    return QRectF(x + (w - side) / 2, kMapTop + (kMapHeight - side) / 2, side, side);
}

QRectF mapBarRect(int eye)
{
    return QRectF(kColumnX[eye] + kColumnWidth - kBarWidth, kMapTop + 10, kBarWidth, kMapHeight - 20);
}

namespace {

void drawMap(QPainter& painter, const EyeResult& eye, const mapdraw::ColourScale& scale, int index)
{
    const QTransform toDevice = painter.worldTransform();
    const QRectF disc = toDevice.mapRect(mapDiscRect(index));
    const QRectF bar = toDevice.mapRect(mapBarRect(index));
    const double radius = mapdraw::displayRadius_units(eye.grid, eye.mmPerUnit);
    // The colour disc is a picture of at most the print resolution (a 1200 dpi device gets it
    // scaled, not four times the pixels); everything over it is drawn on the device.
    const double dpi = painter.device()->logicalDpiX();
    const double reduce = std::min(1.0, kPrintDpi / dpi);
    const QSize pictureSize(int(std::ceil(disc.width() * reduce)), int(std::ceil(disc.height() * reduce)));
    const mapdraw::MapFrame pictureFrame =
        mapdraw::MapFrame::fit(QRectF(QPointF(0, 0), QSizeF(pictureSize)), radius);
    const QImage picture = mapdraw::renderColourMap(eye.grid, scale, pictureSize, pictureFrame, Qt::white);

    painter.save();
    painter.resetTransform();
    QFont font(QStringLiteral("Arial")); // the overlays size their own text, in points on paper
    font.setStyleHint(QFont::SansSerif);
    painter.setFont(font);
    // A map's colours are its values: the picture goes into the PDF losslessly, never as JPEG.
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    painter.drawImage(disc, picture);
    mapdraw::MapOverlay overlay;
    overlay.mmPerUnit = eye.mmPerUnit;
    overlay.grid = true;
    overlay.angleLabels = true;
    overlay.keratometryAxes = keratometryValid(eye.k);
    overlay.steepAxis_deg = eye.k.eixoCurvo;
    overlay.flatAxis_deg = eye.k.eixoPlano;
    mapdraw::drawOverlays(painter, mapdraw::MapFrame::fit(disc, radius), eye.grid, scale, overlay);
    mapdraw::drawColourBar(painter, bar, scale);
    painter.restore();
}

void drawEyeColumn(QPainter& painter, const ReportPageData& d, int index, const mapdraw::ColourScale& scale)
{
    const EyeResult& eye = d.eyes[std::size_t(index)];
    const double x = kColumnX[index];
    const int left = int(Qt::AlignLeft | Qt::AlignTop);
    drawFittedLabel(painter, QRectF(x, 266, kColumnWidth, 20),
                    index == 0 ? QStringLiteral("Olho Direito (OD)") : QStringLiteral("Olho Esquerdo (OS)"),
                    12, true, left);
    if (eye.examCode == -1) {
        drawFittedLabel(painter, QRectF(x, 290, kColumnWidth, 34),
                        QStringLiteral("Nenhum exame deste olho no laudo."), 10, false, left);
        return;
    }
    const QString type =
        d.map == MapKind::Tangential ? QStringLiteral("Mapa Tangencial") : QStringLiteral("Mapa Axial");
    drawFittedLabel(painter, QRectF(x, 289, kColumnWidth, 17),
                    (eye.caption.isEmpty() ? QString() : eye.caption + QStringLiteral("   ")) + type, 10,
                    false, left);
    if (!eye.hasMap()) {
        drawFittedLabel(painter, QRectF(x, 320, kColumnWidth, 40),
                        QStringLiteral("Mapa indisponível: %1.").arg(eye.mapProblem), 10, false, left);
        return;
    }
    drawMap(painter, eye, scale, index);

    // The examiner's view: the right eye's nose lies to the examiner's right, the left eye's
    // to the left.
    const QRectF disc = mapDiscRect(index);
    const QString leftSide = index == 0 ? QStringLiteral("Temporal") : QStringLiteral("Nasal");
    const QString rightSide = index == 0 ? QStringLiteral("Nasal") : QStringLiteral("Temporal");
    const double sideY = kMapTop + kMapHeight - 2;
    drawFittedLabel(painter, QRectF(x, sideY, 120, 15), leftSide, 9, false, left);
    drawFittedLabel(painter, QRectF(disc.right() + kLabelMargin - 120, sideY, 120, 15), rightSide, 9, false,
                    int(Qt::AlignRight | Qt::AlignTop));

    double y = 642;
    const auto line = [&](const QString& text, double points, bool bold, double height) {
        drawFittedLabel(painter, QRectF(x, y, kColumnWidth, height), text, points, bold, left);
        y += height;
    };
    line(keratometryTitle(d.map == MapKind::Tangential ? 1 : 0), 10, true, 18);
    if (keratometryValid(eye.k)) {
        line(QStringLiteral("K1: %1 D @ %2   (%3 mm)")
                 .arg(reportNumber(eye.k.K1), degrees(eye.k.eixoCurvo), reportNumber(eye.k.R1)),
             10, false, 17);
        line(QStringLiteral("K2: %1 D @ %2   (%3 mm)")
                 .arg(reportNumber(eye.k.K2), degrees(eye.k.eixoPlano), reportNumber(eye.k.R2)),
             10, false, 17);
        line(QStringLiteral("Astigmatismo: %1 D @ %2")
                 .arg(reportNumber(eye.k.deltaK), degrees(eye.k.eixoCurvo)),
             10, false, 17);
    } else {
        line(QStringLiteral("indisponível: há meridianos sem dados na zona central"), 10, false, 17);
    }
    y += 8;
    line(keratoconusInterpretation(eye.indices), 9, true, 30);
    if (eye.indices.valid)
        line(QStringLiteral("K central %1 D   I-S %2 D   SRAX %3   KISA% %4")
                 .arg(reportNumber(eye.indices.centralK_D), display::number(eye.indices.IS_D, 2),
                      degrees(int(std::lround(eye.indices.SRAX_deg))),
                      display::number(eye.indices.KISA_pct, 1)),
             9, false, 16);
}

} // namespace

void paintMapsPage(QPainter& painter, const ReportPageData& d)
{
    painter.save();
    setBandTransform(painter);
    painter.setPen(Qt::black);
    paintElements(
        painter, d, [](const QString& name) { return isHeaderElement(name) || isSignatureElement(name); },
        QStringLiteral("Mapas Topográficos"));
    const mapdraw::ColourScale scale = reportMapScale(d);
    for (int eye = 0; eye < 2; ++eye) {
        painter.setPen(Qt::black);
        drawEyeColumn(painter, d, eye, scale);
    }
    painter.setPen(Qt::black);
    drawFittedLabel(
        painter, QRectF(5, 830, 708, 34),
        QStringLiteral("Escala de cores: %1, a mesma nos dois olhos. Ceratometria e triagem medidas no "
                       "exame; a triagem de ceratocone é um auxílio, não um diagnóstico.")
            .arg(scale.describe()),
        9, false, int(Qt::AlignLeft | Qt::AlignTop));
    painter.restore();
}

} // namespace lumetra::report
