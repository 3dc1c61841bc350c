#include "ExamKeratometry.h"

#include "ExamErrors.h"

#include <memory>

namespace lumetra {

MapsOnCopies::MapsOnCopies(const TMatrizAngAnel& D, const TMatrizAngAnel& m, const TMatrizAng& n,
                           const MapParameters& params, const ConeLibrary* cone)
    : m_d(std::make_unique<TMatrizAngAnel>(D)), m_n(std::make_unique<TMatrizAng>(n)),
      m_factor(params.correctionFactor), m_z0(params.z0), m_rings(params.ringCount),
      m_maps(*m_d, m, *m_n, m_factor, m_z0, params.coneType, m_rings, cone)
{
}

TDadosCeratometria mapKeratometry(const TMatrizAngAnel& D, const TMatrizAngAnel& m, const TMatrizAng& n,
                                  const MapParameters& params, int mapType, double zone_mm,
                                  const ConeLibrary* cone, QStringList* messages)
{
    MapsOnCopies copies(D, m, n, params, cone);
    TBFuncoesMapas& maps = copies.maps();
    maps.DefineTipoMapa(mapType);
    if (messages)
        *messages << maps.mensagens();
    return maps.Ceratometria(zone_mm);
}

ExamKeratometry examKeratometry(const TMatrizAngAnel& D, const TMatrizAngAnel& m, const TMatrizAng& n,
                                const MapParameters& params, const ConeLibrary* cone)
{
    ExamKeratometry out;
    MapsOnCopies copies(D, m, n, params, cone);
    TBFuncoesMapas& maps = copies.maps();
    maps.DefineTipoMapa(0);
    out.mapMessages << maps.mensagens();
    const double axialMaximum = maps.CurvaturaMaxima();
    try {
        out.simK = maps.Ceratometria(kSimKZone_mm);
        out.valid = true;
    } catch (const EMathError& e) {
        out.message = e.text();
    }
    maps.DefineTipoMapa(1); // the tangential transform reads the axial powers it replaces
    out.mapMessages << maps.mensagens();
    out.mapMessages.removeDuplicates();
    out.steepest = tangentialSteepestPoint(maps.gradePotencia(), params.correctionFactor);
    out.maxCurvature_D = out.steepest.found ? out.steepest.power_D : axialMaximum;
    return out;
}

QString keratometryTitle(int mapType, double zone_mm)
{
    const QString zone = QString::number(2 * zone_mm, 'f', 1);
    switch (mapType % 128) {
    case 1:
    case 5:
        return QStringLiteral("Ceratometria tangencial (%1 mm)").arg(zone);
    case 2:
    case 6:
        return QStringLiteral("Ceratometria refrativa (%1 mm)").arg(zone);
    default:
        break;
    }
    return QStringLiteral("Ceratometria simulada (%1 mm)").arg(zone);
}

} // namespace lumetra
