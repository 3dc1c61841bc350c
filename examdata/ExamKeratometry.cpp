#include "ExamKeratometry.h"

#include "ExamErrors.h"

#include <memory>

namespace lumetra {

TDadosCeratometria mapKeratometry(const TMatrizAngAnel& D, const TMatrizAngAnel& m, const TMatrizAng& n,
                                  const MapParameters& params, int mapType, double zone_mm, const ConeLibrary* cone,
                                  QStringList* messages)
{
    // The map types that replace the power matrix work on copies.
    auto d = std::make_unique<TMatrizAngAnel>(D);
    auto limits = std::make_unique<TMatrizAng>(n);
    const double factor = params.correctionFactor, z0 = params.z0;
    const int rings = params.ringCount;
    TBFuncoesMapas maps(*d, m, *limits, factor, z0, params.coneType, rings, cone);
    maps.DefineTipoMapa(mapType);
    if (messages)
        *messages << maps.mensagens();
    return maps.Ceratometria(zone_mm);
}

ExamKeratometry examKeratometry(const TMatrizAngAnel& D, const TMatrizAngAnel& m, const TMatrizAng& n,
                                const MapParameters& params, const ConeLibrary* cone)
{
    ExamKeratometry out;
    auto d = std::make_unique<TMatrizAngAnel>(D);
    auto limits = std::make_unique<TMatrizAng>(n);
    const double factor = params.correctionFactor, z0 = params.z0;
    const int rings = params.ringCount;
    TBFuncoesMapas maps(*d, m, *limits, factor, z0, params.coneType, rings, cone);
    maps.DefineTipoMapa(0);
    out.mapMessages << maps.mensagens();
    try {
        out.simK = maps.Ceratometria(kSimKZone_mm);
        out.valid = true;
    } catch (const EMathError& e) {
        out.message = e.text();
    }
    maps.DefineTipoMapa(1); // the tangential transform reads the axial powers it replaces
    out.mapMessages << maps.mensagens();
    out.mapMessages.removeDuplicates();
    out.steepest = tangentialSteepestPoint(maps.gradePotencia(), factor);
    return out;
}

QString keratometryTitle(int mapType, double zone_mm)
{
    const QString zone = QString::number(2 * zone_mm, 'f', 1);
    switch (mapType % 128) {
    case 1:
    case 5: return QStringLiteral("Ceratometria tangencial (%1 mm)").arg(zone);
    case 2:
    case 6: return QStringLiteral("Ceratometria refrativa (%1 mm)").arg(zone);
    default: break;
    }
    return QStringLiteral("Ceratometria simulada (%1 mm)").arg(zone);
}

} // namespace lumetra
