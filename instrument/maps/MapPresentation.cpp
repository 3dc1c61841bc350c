#include "MapPresentation.h"

#include "DisplayFormat.h"
#include "ExamKeratometry.h"
#include "StreamIO.h"

#include <QFont>
#include <QPainter>
#include <cmath>

namespace lumetra::maps {

namespace {

QStringList keratometryLines(const Keratometry& k)
{
    return {
        QStringLiteral("K1: %1 D  (%2 mm) @ %3")
            .arg(display::number(k.k1_D, 2), display::number(k.r1_mm, 2), display::degrees(k.steepAxis_deg)),
        QStringLiteral("K2: %1 D  (%2 mm) @ %3")
            .arg(display::number(k.k2_D, 2), display::number(k.r2_mm, 2), display::degrees(k.flatAxis_deg)),
        QString::fromUtf8("\u0394K: %1 D @ %2")
            .arg(display::number(k.deltaK_D, 2), display::degrees(k.steepAxis_deg)),
    };
}

} // namespace

MapPresentation MapPresentation::build(const MapKind& kind, int mapType, const ExamInput& exam,
                                       const TInfosVK* info, bool withIndices)
{
    MapPresentation p;
    p.kind = &kind;
    p.exam = exam;
    p.result = computeMap(exam, mapType, kind.quantity, withIndices);
    p.scaleChoice = scaleChoiceFromSettings(info, kind.quantity);
    p.overlay.mmPerUnit = exam.correctionFactor;
    p.overlay.grid = info ? info->ShowGrid != 0 : true;
    p.overlay.pointKeratometry = info ? info->ShowPointKeratometry != 0 : false;
    p.overlay.pointColour = mapdraw::colourFromName(
        info && info->PointKeratometryColour ? QString::fromLatin1(info->PointKeratometryColour) : QString());
    p.overlay.keratometryAxes = p.result.keratometry.valid;
    p.overlay.steepAxis_deg = p.result.keratometry.steepAxis_deg;
    p.overlay.flatAxis_deg = p.result.keratometry.flatAxis_deg;
    return p;
}

mapdraw::ColourScale MapPresentation::scale() const
{
    return makeScale(scaleChoice, kind->quantity, shownGrid());
}

QStringList MapPresentation::patientText() const
{
    // Lines 0..8 have the same meaning for every caller; later lines (the database path of
    // a new exam) mean nothing to the reader of a map.
    static const char* const labels[] = {"Paciente", "Código", "RG",    "Olho", "Data",
                                         "Hora",     "Médico", "Exame", ""};
    QStringList out;
    for (int i = 0; i < std::min<int>(int(patientLines.size()), 9); ++i) {
        const QString value = patientLines[i].trimmed();
        if (value.isEmpty() || (i == 7 && value == QLatin1String("0")))
            continue;
        const QString label = i == 8 ? display::confidenceLabel() : QString::fromUtf8(labels[i]);
        out << QStringLiteral("%1: %2").arg(label, value);
    }
    return out;
}

QStringList MapPresentation::keratometryText() const
{
    const Keratometry& k = result.keratometry;
    QStringList lines;
    if (!k.valid)
        lines << QStringLiteral("Ceratometria simulada indisponível");
    else
        lines << keratometryTitle(0, k.zone_mm) << keratometryLines(k);
    // A map with powers of its own reads them too, under its own title.
    if (result.mapKeratometry.valid && !result.mapKeratometryTitle.isEmpty())
        lines << result.mapKeratometryTitle << keratometryLines(result.mapKeratometry);
    return lines;
}

QStringList MapPresentation::orthoText() const
{
    if (!ortho)
        return {};
    // An orthokeratology example carries 99.9999 in each place: no measured value.
    auto show = [](double v) {
        return (!std::isfinite(v) || v >= 99.99) ? QStringLiteral("--") : display::number(v, 2);
    };
    const auto& o = *ortho;
    return {QStringLiteral("Ortoceratologia"), QStringLiteral("Sag: %1").arg(show(o[0])),
            QStringLiteral("Div: %1").arg(show(o[1])), QStringLiteral("Raio: %1").arg(show(o[2]))};
}

QString MapPresentation::indicesHtml() const
{
    if (!result.hasIndices)
        return {};
    const KeratoconusIndices& k = result.indices;
    if (!k.valid)
        return keratoconusInterpretation(k).toHtmlEscaped();
    auto colour = [](KeratoconusClass c) {
        switch (c) {
        case KeratoconusClass::Ceratocone:
            return QStringLiteral("#c62828");
        case KeratoconusClass::Suspeito:
            return QStringLiteral("#e65100");
        case KeratoconusClass::Normal:
            break;
        }
        return QStringLiteral("#2e7d32");
    };
    auto row = [&](const QString& name, const QString& value, std::optional<KeratoconusClass> c) {
        const QString text = QStringLiteral("%1: %2").arg(name, value).toHtmlEscaped();
        return c ? QStringLiteral("<span style=\"color:%1\">%2</span>").arg(colour(*c), text) : text;
    };
    const QChar deg(0x00b0);
    QStringList lines{
        row(QStringLiteral("K central"), QStringLiteral("%1 D").arg(display::number(k.centralK_D, 2)),
            k.centralKClass),
        row(QStringLiteral("I-S"), QStringLiteral("%1 D").arg(display::number(k.IS_D, 2)), k.ISClass),
        row(QStringLiteral("SRAX"), QStringLiteral("%1%2").arg(display::number(k.SRAX_deg, 0), deg),
            std::nullopt),
        row(QStringLiteral("Assimetria SimK"),
            QStringLiteral("%1 D").arg(display::number(k.simKAsymmetry_D, 2)), std::nullopt),
        row(QStringLiteral("KISA%"), display::number(k.KISA_pct, 1), k.KISAClass),
    };
    if (k.steepestPower_D > 0)
        lines << row(QStringLiteral("Ponto mais curvo"),
                     QStringLiteral("%1 D a %2 mm (x %3, y %4)")
                         .arg(display::number(k.steepestPower_D, 2),
                              display::number(k.steepestDistance_mm, 2), display::number(k.steepestX_mm, 2),
                              display::number(k.steepestY_mm, 2)),
                     std::nullopt);
    lines << QStringLiteral("<b style=\"color:%1\">%2</b>")
                 .arg(colour(k.overall), keratoconusInterpretation(k).toHtmlEscaped());
    return lines.join(QStringLiteral("<br>"));
}

QString MapPresentation::bestFitText() const
{
    if (kind->quantity != mapdraw::Quantity::Elevation_um || !(result.bestFitRadius_mm > 0))
        return {};
    return QStringLiteral("Esfera de melhor ajuste: raio %1 mm")
        .arg(display::number(result.bestFitRadius_mm, 2));
}

QImage MapPresentation::centralWithRings() const
{
    if (central.isNull())
        return {};
    QImage image = central.convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 40, 40));
    const double dot = std::max(1.2, image.width() / 400.0);
    for (int i = 0; i < kMeridians; i += 2) {
        const double a = mapdraw::meridianAngle_deg(i) * M_PI / 180.0;
        for (int j = 1; j <= exam.aneis[i]; ++j) {
            const double r = exam.matrizM[i][j];
            if (!(r > 0))
                continue;
            p.drawEllipse(QPointF(exam.centroX + r * std::cos(a), exam.centroY - r * std::sin(a)), dot, dot);
        }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(40, 255, 40), 1.5));
    const QPointF c(exam.centroX, exam.centroY);
    p.drawLine(c - QPointF(6, 0), c + QPointF(6, 0));
    p.drawLine(c - QPointF(0, 6), c + QPointF(0, 6));
    return image;
}

QImage decodeImage(TLumetraStream* stream)
{
    const QByteArray bytes = readAll(stream);
    if (bytes.isEmpty())
        return {};
    QImage image;
    image.loadFromData(bytes);
    return image;
}

QImage renderSheet(const MapPresentation& p, const QSize& size)
{
    QImage sheet(size, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    const mapdraw::ColourScale scale = p.scale();
    const int panelHeight = size.height() - 50;
    const QSize panel(int(panelHeight * 1.2), panelHeight);
    QPainter painter(&sheet);
    painter.drawImage(10, 45, mapdraw::renderMapPanel(p.shownGrid(), scale, p.overlay, panel));
    if (!mapdraw::canDrawText())
        return sheet;
    QFont title = painter.font();
    title.setPointSize(15);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::black);
    painter.drawText(QRect(14, 6, size.width() - 28, 34), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8(p.kind->title) + (p.result.typeName.startsWith(QLatin1String("Orto"))
                                                             ? QStringLiteral(" - ") + p.result.typeName
                                                             : QString()));
    QFont body = painter.font();
    body.setPointSize(10);
    body.setBold(false);
    painter.setFont(body);
    QStringList lines = p.patientText();
    lines << QString() << p.keratometryText();
    if (const QString bfs = p.bestFitText(); !bfs.isEmpty())
        lines << QString() << bfs;
    if (const QStringList o = p.orthoText(); !o.isEmpty())
        lines << QString() << o;
    lines << QString() << QStringLiteral("Escala: %1").arg(scale.describe());
    const int left = 20 + panel.width();
    painter.drawText(QRect(left, 50, size.width() - left - 10, size.height() - 60),
                     Qt::AlignLeft | Qt::AlignTop, lines.join(u'\n'));
    return sheet;
}

QImage renderMiniMap(const MapPresentation& p, const QSize& size)
{
    mapdraw::MapOverlay overlay = p.overlay;
    overlay.pointKeratometry = false;
    overlay.angleLabels = false;
    return mapdraw::renderMapPanel(p.shownGrid(), p.scale(), overlay, size);
}

} // namespace lumetra::maps
