#pragma once
/// \file
/// The keratometry of one exam, the same numbers wherever they are shown: every map window, the
/// comparisons, the report, the DICOM object and lumetra-cli.
///
/// The simulated keratometry (SimK) is a property of the exam: the axial map's keratometry over
/// the central 3 mm. The steepest point is the tangential map's within 3 mm of the centre (the
/// screening indices' "Ponto mais curvo"), and it is also the report's "curvatura máxima". A
/// reading on another map's own powers (tangential, refractive) is that map's and carries that
/// map's name ("Ceratometria tangencial (3.0 mm)"), never the exam's title.

#include "KeratoconusIndices.h"
#include "MapParameters.h"
#include "UBFuncoesMapas.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace lumetra {

class ConeLibrary;

/// Semi-diameter of the simulated keratometry's zone: the central 3 mm.
constexpr double kSimKZone_mm = 1.5;

/// TBFuncoesMapas over copies of an exam's arrays, so that the map types that replace the power
/// matrix and the ring limits leave the exam as it was loaded.
class MapsOnCopies
{
public:
    MapsOnCopies(const TMatrizAngAnel& D, const TMatrizAngAnel& m, const TMatrizAng& n,
                 const MapParameters& params, const ConeLibrary* cone);
    TBFuncoesMapas& maps() { return m_maps; }

private:
    std::unique_ptr<TMatrizAngAnel> m_d;
    std::unique_ptr<TMatrizAng> m_n;
    double m_factor, m_z0;
    int m_rings;
    TBFuncoesMapas m_maps;
};

struct ExamKeratometry
{
    bool valid = false;               ///< simK holds a reading
    QString message;                  ///< why not (a meridian without axial values in the zone)
    TDadosCeratometria simK;          ///< axial map, semi-diameter kSimKZone_mm
    TangentialSteepestPoint steepest; ///< "Ponto mais curvo"
    /// The report's and the DICOM object's maximum curvature: the steepest point's power, or the
    /// largest axial power where the tangential map has no complete neighbourhood within 3 mm.
    double maxCurvature_D = 0;
    QStringList mapMessages; ///< what the map computation told, for the caller to show
};

/// The exam's keratometry from its arrays as loaded (TBMapOperation): computed on copies, so the
/// exam stays as it was loaded. cone: the bound cone-data library (nullptr: the run's). Never throws.
ExamKeratometry examKeratometry(const TMatrizAngAnel& D, const TMatrizAngAnel& m, const TMatrizAng& n,
                                const MapParameters& params, const ConeLibrary* cone = nullptr);

/// The keratometry of map type mapType (0..6) on its own powers over the zone of semi-diameter
/// zone_mm, on copies. Type 0 with kSimKZone_mm is the exam's SimK. Throws EMathError as
/// TBFuncoesMapas::Ceratometria does; messages (may be nullptr) receives the computation's.
TDadosCeratometria mapKeratometry(const TMatrizAngAnel& D, const TMatrizAngAnel& m, const TMatrizAng& n,
                                  const MapParameters& params, int mapType, double zone_mm = kSimKZone_mm,
                                  const ConeLibrary* cone = nullptr, QStringList* messages = nullptr);

/// The title of a keratometry reading: "Ceratometria simulada (3.0 mm)" for the exam's (axial
/// types 0 and 4), "Ceratometria tangencial (3.0 mm)" / "Ceratometria refrativa (3.0 mm)" for
/// a map's own reading.
QString keratometryTitle(int mapType, double zone_mm = kSimKZone_mm);

} // namespace lumetra
