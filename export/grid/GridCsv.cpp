#include "grid/GridCsv.h"

#include <QSaveFile>

namespace lumetra {

QByteArray gridCsv(const TBFuncoesMapas& maps, ElevationSlot slot)
{
    const bool elevation = maps.tipoMapa() == 3;
    QByteArray csv;
    csv.reserve(kMeridians * kGridSamples * 7);
    for (int i = 0; i < kMeridians; ++i) {
        for (int k = 0; k < kGridSamples; ++k) {
            double v = maps.gradePotencia()[i][k];
            if (elevation) {
                const TElevacao& e = maps.gradeElevacao()[i][k];
                v = slot == ElevationSlot::Diff ? e.diff : slot == ElevationSlot::Bfs ? e.bfs : e.cornea;
            }
            if (k)
                csv += ',';
            // QByteArray::number formats with the C locale whatever the workstation's.
            csv += QByteArray::number(v, 'f', 2);
        }
        csv += '\n';
    }
    return csv;
}

bool writeGridCsv(const TBFuncoesMapas& maps, const QString& path, ElevationSlot slot)
{
    const QByteArray csv = gridCsv(maps, slot);
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(csv) == csv.size() && file.commit();
}

} // namespace lumetra
