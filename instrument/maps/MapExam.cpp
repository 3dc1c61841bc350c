#include "MapExam.h"

#include "MapParameters.h"

#include "ConeLibrary.h"
#include "ExamErrors.h"
#include "ExamKeratometry.h"
#include "UBFuncoesMapas.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <exception>
#include <memory>

namespace lumetra::maps {

ExamInput ExamInput::fromContract(const TLumetraMatrixRow* matrizM, const int32_t* aneis,
                                  const TLumetraMatrixRow* matrizD, const int32_t* auxiliares, double centroX,
                                  double centroY, const TInfosVK* info)
{
    ExamInput e;
    for (int i = 0; i < kMeridians; ++i) {
        for (int j = 0; j < kRingColumns; ++j) {
            if (matrizM)
                e.matrizM[i][j] = matrizM[i][j];
            if (matrizD)
                e.matrizD[i][j] = matrizD[i][j];
        }
        if (aneis)
            e.aneis[i] = std::clamp<int32_t>(aneis[i], 0, kMaxRingLimit);
    }
    if (auxiliares)
        std::copy(auxiliares, auxiliares + 4, e.auxiliares.begin());
    e.centroX = centroX;
    e.centroY = centroY;
    if (info) {
        if (std::isfinite(info->CorrectionFactor) && info->CorrectionFactor > 0)
            e.correctionFactor = info->CorrectionFactor;
        if (std::isfinite(info->Z0) && info->Z0 > 0)
            e.z0 = info->Z0;
        if (info->ConeType && *info->ConeType)
            e.coneType = QString::fromLatin1(info->ConeType);
        if (info->RingCount == 16 || info->RingCount == 32)
            e.ringCount = info->RingCount;
    }
    return e;
}

namespace {

QString moduleDirectory()
{
    Dl_info dl{};
    if (dladdr(reinterpret_cast<void*>(&moduleDirectory), &dl) && dl.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(dl.dli_fname)).absolutePath();
    return {};
}

bool needsCone(int mapType)
{
    const int t = mapType % 128;
    return t == 2 || t == 3 || t == 6;
}

} // namespace

/// The cone-data library lies in the workstation directory, beside the program; a module
/// in Mapas/ also finds it one level up when the program runs from elsewhere (tools, tests).
const ConeLibrary* moduleConeLibrary(QStringList& messages)
{
    static std::unique_ptr<ConeLibrary> cone;
    if (cone && cone->loaded())
        return cone.get();
    cone = std::make_unique<ConeLibrary>();
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/ViruZere.so");
    const QString here = moduleDirectory();
    if (!here.isEmpty())
        candidates << here + QStringLiteral("/../ViruZere.so") << here + QStringLiteral("/ViruZere.so");
    for (const QString& path : candidates)
        if (QFileInfo::exists(path) && cone->bind(path))
            return cone.get();
    messages << QStringLiteral("Biblioteca de dados do cone (ViruZere.so) não encontrada.");
    return nullptr;
}

namespace {

Keratometry keratometryOf(const TDadosCeratometria& k)
{
    Keratometry out;
    if (!(std::isfinite(k.K1) && std::isfinite(k.K2) && k.K1 > 0 && k.K2 > 0))
        return out;
    out.valid = true;
    out.steepAxis_deg = k.eixoCurvo;
    out.flatAxis_deg = k.eixoPlano;
    out.zone_mm = k.zona;
    out.k1_D = k.K1;
    out.k2_D = k.K2;
    out.deltaK_D = k.deltaK;
    out.r1_mm = k.R1;
    out.r2_mm = k.R2;
    out.deltaR_mm = k.deltaR;
    return out;
}

/// The map types whose own powers are not the axial ones: their keratometry is that map's.
bool ownPowers(int mapType)
{
    const int t = mapType % 128;
    return t == 1 || t == 2 || t == 5 || t == 6;
}

} // namespace

MapResult computeMap(const ExamInput& exam, int mapType, mapdraw::Quantity quantity, bool withIndices)
{
    MapResult result;
    result.quantity = quantity;
    try {
        // TBFuncoesMapas works on the arrays in place: give it copies of our copies.
        auto D = std::make_unique<TMatrizAngAnel>(exam.matrizD);
        auto n = std::make_unique<TMatrizAng>(exam.aneis);
        const double F = exam.correctionFactor;
        const double Z0 = exam.z0;
        const int N = exam.ringCount;
        const ConeLibrary* cone = needsCone(mapType) ? moduleConeLibrary(result.messages) : nullptr;
        ConeLibrary unbound;
        TBFuncoesMapas maps(*D, exam.matrizM, *n, F, Z0, exam.coneType, N, cone ? cone : &unbound);
        maps.DefineTipoMapa(mapType);
        result.messages << maps.mensagens();
        result.typeName = maps.nomeMapa();
        result.maxCurvature_D = maps.CurvaturaMaxima();

        const TGradePotencia& power = maps.gradePotencia();
        if (quantity == mapdraw::Quantity::Elevation_um) {
            const TGradeElevacao& elevation = maps.gradeElevacao();
            // The power grid marks where the exam has data; elevation 0 is a real value. Shown:
            // the height above the best-fit sphere (sags grow into the eye, so the sphere's sag
            // minus the cornea's), zero on the sphere; also the difference map of the exam
            // computation, counted from its lowest point.
            auto measured = [&](int i, int k) { return power[i][k] > 0.0; };
            result.grid = mapdraw::PolarGrid::build(
                [&](int i, int k) { return elevation[i][k].bfs - elevation[i][k].cornea; }, measured);
            result.shiftedGrid =
                mapdraw::PolarGrid::build([&](int i, int k) { return elevation[i][k].diff; }, measured);
            result.bestFitRadius_mm = maps.raioEsferaReferencia();
        } else {
            result.grid = mapdraw::PolarGrid::fromPowerGrid([&](int i, int k) { return power[i][k]; });
        }

        // The exam's keratometry (the axial reading over the central 3 mm) is the same in every
        // window; a map with powers of its own adds its reading under its own title.
        MapParameters params;
        params.correctionFactor = F;
        params.z0 = Z0;
        params.coneType = exam.coneType;
        params.ringCount = N;
        const ExamKeratometry examK =
            examKeratometry(exam.matrizD, exam.matrizM, exam.aneis, params, cone ? cone : &unbound);
        if (examK.valid)
            result.keratometry = keratometryOf(examK.simK);
        else
            result.messages << QStringLiteral(
                "Ceratometria indisponível: há meridianos sem dados na zona central de 3 mm.");
        if (ownPowers(mapType)) {
            try {
                result.mapKeratometry = keratometryOf(maps.Ceratometria(kSimKZone_mm));
                result.mapKeratometryTitle = keratometryTitle(mapType);
            } catch (const EMathError&) {
                // The exam's reading stands; this map's own has no zone to average.
            }
        }
        if (withIndices && (mapType == 0 || mapType == 1)) {
            // The screening indices read the axial map whatever the map shown, as published.
            result.hasIndices = true;
            result.indices = examKeratoconusIndices(exam.matrizD, exam.matrizM, exam.aneis, params,
                                                    cone ? cone : &unbound);
        }
    } catch (const std::exception& e) {
        result.messages
            << QStringLiteral("Não foi possível calcular o mapa: %1").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        result.messages << QStringLiteral("Não foi possível calcular o mapa.");
    }
    result.messages.removeDuplicates();
    return result;
}

} // namespace lumetra::maps
