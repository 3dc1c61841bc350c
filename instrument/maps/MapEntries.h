#pragma once
/// \file
/// The entry points every map module shares, parameterised by its kind. Each module's own
/// file exports the contract's symbols and forwards to these.

#include "MapKinds.h"
#include "lumetra_module.h"

#include <QImage>

namespace lumetra::maps {

/// "InfoMapa": display name, "1" (a single map), and the number of maps the module shows
/// ("1"), which the tools window lists under "Nº de Mapas".
int32_t infoMapa(const MapKind& kind, TLumetraStream* output);

/// "ProcessaMapa" (orto false) and "ProcessaMapaOrto" (orto true): computes the map and shows
/// it modally over the calling window. Without a window, or without a QApplication to show
/// one in, nothing is shown.
int32_t processaMapa(const MapKind& kind, bool orto, TLumetraWindow window, TLumetraStream* central,
                     TLumetraStream* lateral, double centroX, double centroY, TLumetraStream* dadosPac,
                     const TLumetraMatrixRow* matrizM, const int32_t* aneis, const TLumetraMatrixRow* matrizD,
                     const int32_t* auxiliares, const double* valoresOrto, const TInfosVK* info);

/// "Visualizar": the mini map as a BMP in \p output, without a window. Its size is that of
/// the host's image control when one is given, else 260 × 200.
int32_t visualizar(const MapKind& kind, TLumetraStream* output, double centroX, double centroY,
                   const TLumetraMatrixRow* matrizM, const int32_t* aneis, const TLumetraMatrixRow* matrizD,
                   const int32_t* auxiliares, const TInfosVK* info, void* imageControl);

/// The mini map "Visualizar" draws, as an image.
QImage miniMapImage(const MapKind& kind, const QSize& size, double centroX, double centroY,
                    const TLumetraMatrixRow* matrizM, const int32_t* aneis, const TLumetraMatrixRow* matrizD,
                    const int32_t* auxiliares, const TInfosVK* info);

} // namespace lumetra::maps

/// Defines the exported "InfoMapa" and "ProcessaMapa" of a module.
#define LUMETRA_MAP_MODULE_ENTRIES(kind)                                                                     \
    LUMETRA_EXPORT int32_t InfoMapa(TLumetraStream* output)                                                  \
    {                                                                                                        \
        return lumetra::maps::infoMapa(kind, output);                                                        \
    }                                                                                                        \
    LUMETRA_EXPORT int32_t ProcessaMapa(                                                                     \
        TLumetraWindow window, TLumetraStream* central, TLumetraStream* lateral, double centroX,             \
        double centroY, TLumetraStream* dadosPac, const TLumetraMatrixRow* matrizM, const int32_t* aneis,    \
        const TLumetraMatrixRow* matrizD, const int32_t* auxiliares, const double* valoresOrto,              \
        const TInfosVK* info)                                                                                \
    {                                                                                                        \
        return lumetra::maps::processaMapa(kind, false, window, central, lateral, centroX, centroY,          \
                                           dadosPac, matrizM, aneis, matrizD, auxiliares, valoresOrto,       \
                                           info);                                                            \
    }                                                                                                        \
    LUMETRA_CHECK_ENTRY(InfoMapa, TInfoMapaFn);                                                              \
    LUMETRA_CHECK_ENTRY(ProcessaMapa, TProcessaMapaFn);                                                      \
    LUMETRA_DEFINE_CONTRACT_VERSION()

/// Adds the exported "ProcessaMapaOrto" (kinds with an orthokeratology variant).
#define LUMETRA_MAP_MODULE_ORTHO_ENTRY(kind)                                                                 \
    LUMETRA_EXPORT int32_t ProcessaMapaOrto(                                                                 \
        TLumetraWindow window, TLumetraStream* central, TLumetraStream* lateral, double centroX,             \
        double centroY, TLumetraStream* dadosPac, const TLumetraMatrixRow* matrizM, const int32_t* aneis,    \
        const TLumetraMatrixRow* matrizD, const int32_t* auxiliares, const double* valoresOrto,              \
        const TInfosVK* info)                                                                                \
    {                                                                                                        \
        return lumetra::maps::processaMapa(kind, true, window, central, lateral, centroX, centroY, dadosPac, \
                                           matrizM, aneis, matrizD, auxiliares, valoresOrto, info);          \
    }                                                                                                        \
    LUMETRA_CHECK_ENTRY(ProcessaMapaOrto, TProcessaMapaOrtoFn)
