#pragma once
/// \file
/// One exam as a map module receives it, and the map computed from it.

#include "ExamTypes.h"
#include "InstrumentNominal.h"
#include "KeratoconusIndices.h"
#include "MapKinds.h"
#include "PolarGrid.h"
#include "lumetra_module.h"

#include <QString>
#include <QStringList>

namespace lumetra {
class ConeLibrary;
}

namespace lumetra::maps {

/// The module's own copies of the exam arrays and of the instrument parameters it needs:
/// the computation rewrites the power matrix and the ring limits, and the host's arrays are
/// read-only for a module.
struct ExamInput
{
    TMatrizAngAnel matrizM{};
    TMatrizAngAnel matrizD{};
    TMatrizAng aneis{};
    TAuxiliares auxiliares{};
    double centroX = 0;
    double centroY = 0;
    double correctionFactor = kNominalCorrectionFactor_mm; ///< mm per image unit
    double z0 = kNominalWorkingDistance_mm;                ///< working distance, mm
    QString coneType = QStringLiteral("4");
    int ringCount = 32;

    /// Copies the arguments of an entry point; NULL arrays stay zero, a NULL info keeps the
    /// project defaults. Ring limits are clamped to 0..32 so that a damaged vector cannot
    /// make the computation read outside the matrices.
    static ExamInput fromContract(const TLumetraMatrixRow* matrizM, const int32_t* aneis,
                                  const TLumetraMatrixRow* matrizD, const int32_t* auxiliares, double centroX,
                                  double centroY, const TInfosVK* info);
};

struct Keratometry
{
    bool valid = false;
    int steepAxis_deg = 0;
    int flatAxis_deg = 90;
    double zone_mm = 1.5;
    double k1_D = 0, k2_D = 0, deltaK_D = 0;
    double r1_mm = 0, r2_mm = 0, deltaR_mm = 0;
};

struct MapResult
{
    QString typeName; ///< "Axial", "Elevação", "Ortoceratologia (Axial)" ...
    mapdraw::Quantity quantity = mapdraw::Quantity::Power_D;
    mapdraw::PolarGrid grid; ///< the values drawn: power, or the elevation above the best-fit sphere (µm)
    mapdraw::PolarGrid shiftedGrid; ///< elevation maps: the same counted from its lowest point (all positive)
    Keratometry keratometry;        ///< the exam's: axial map, central 3 mm (whatever the map type)
    Keratometry mapKeratometry;     ///< tangential and refractive types: the map's own powers, same zone
    QString mapKeratometryTitle;    ///< "Ceratometria tangencial (3.0 mm)" ...; empty: no reading of its own
    double bestFitRadius_mm = 0;    ///< elevation maps: radius of the best-fit sphere
    double maxCurvature_D = 0;
    QStringList messages; ///< what the computation reported (shown in the window)
    /// Keratoconus screening indices, computed for the axial and tangential types (0, 1) only.
    bool hasIndices = false;
    KeratoconusIndices indices;
};

/// The cone-data library (ViruZere.so) a module computes elevations with, bound once: beside the
/// program, or one level above the module's own folder. nullptr, with a message, when missing.
const ConeLibrary* moduleConeLibrary(QStringList& messages);

/// Runs TBFuncoesMapas over a copy of the exam for one map type (0..6) and turns its grid
/// into a polar grid. Never throws; problems end up in MapResult::messages. The screening
/// indices (axial and tangential types) take two more grids: pictures that do not show them
/// (the mini map, the comparisons) pass withIndices false.
MapResult computeMap(const ExamInput& exam, int mapType, mapdraw::Quantity quantity, bool withIndices = true);

} // namespace lumetra::maps
