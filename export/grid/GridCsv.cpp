#include "grid/GridCsv.h"

#include "PolarGrid.h"
#include "TextCodec.h"

#include <QSaveFile>
#include <QStringList>

namespace lumetra {

namespace {

/// A number with two decimals in the C locale, the decimal mark swapped when asked.
QByteArray number(double v, char decimal, int decimals = 2)
{
    QByteArray text = QByteArray::number(v, 'f', decimals);
    if (decimal != '.')
        text.replace('.', decimal);
    return text;
}

} // namespace

QString gridMapName(int mapType)
{
    const QString name = mapTypeName(mapType);
    return name.isEmpty() ? QString::number(mapType) : name;
}

QString gridMapUnit(int mapType)
{
    return mapType == 3 ? QStringLiteral("µm") : QStringLiteral("D");
}

QByteArray gridCsv(const TBFuncoesMapas& maps, ElevationSlot slot, const GridCsvFormat& format)
{
    const bool elevation = maps.tipoMapa() == 3;
    const char sep = format.separator;
    QByteArray csv;
    csv.reserve(kMeridians * kGridSamples * 7 + 4096);
    if (format.spreadsheet) {
        QString map = gridMapName(maps.tipoMapa());
        if (elevation)
            map += slot == ElevationSlot::Diff  ? QStringLiteral(" (diferença da esfera de referência)")
                   : slot == ElevationSlot::Bfs ? QStringLiteral(" (esfera de referência)")
                                                : QStringLiteral(" (córnea)");
        const QString s(QChar::fromLatin1(sep));
        const QString header =
            QStringList{QStringLiteral("Mapa"),
                        map,
                        QStringLiteral("Unidade"),
                        gridMapUnit(maps.tipoMapa()),
                        QStringLiteral("Passo radial (mm)"),
                        QString::fromLatin1(number(format.mmPerUnit, format.decimal, 4)),
                        QStringLiteral("Meridianos"),
                        QStringLiteral(
                            "meridiano i a (179 - i) graus, anti-horário a partir da direita do examinador")}
                .join(s);
        csv += toWin1252(header) + "\r\n";
        csv += "Meridiano";
        csv += sep;
        csv += toWin1252(QStringLiteral("Ângulo (graus)"));
        for (int k = 0; k < kGridSamples; ++k) {
            csv += sep;
            csv += number(k * format.mmPerUnit, format.decimal, 3) + " mm";
        }
        csv += "\r\n";
    }
    for (int i = 0; i < kMeridians; ++i) {
        if (format.spreadsheet) {
            csv += QByteArray::number(i);
            csv += sep;
            csv += QByteArray::number(int(mapdraw::meridianAngle_deg(i)));
        }
        for (int k = 0; k < kGridSamples; ++k) {
            double v = maps.gradePotencia()[i][k];
            // The power grid marks "no value" with 0; the elevation slots have a value wherever
            // the power grid has one.
            const bool hasValue = v != 0.0;
            if (elevation) {
                const TElevacao& e = maps.gradeElevacao()[i][k];
                v = slot == ElevationSlot::Diff ? e.diff : slot == ElevationSlot::Bfs ? e.bfs : e.cornea;
            }
            if (k || format.spreadsheet)
                csv += sep;
            if (!format.spreadsheet || hasValue)
                // QByteArray::number formats with the C locale whatever the workstation's.
                csv += number(v, format.decimal);
        }
        csv += format.spreadsheet ? "\r\n" : "\n";
    }
    return csv;
}

bool writeGridCsv(const TBFuncoesMapas& maps, const QString& path, ElevationSlot slot,
                  const GridCsvFormat& format)
{
    const QByteArray csv = gridCsv(maps, slot, format);
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(csv) == csv.size() && file.commit();
}

} // namespace lumetra
