#pragma once
/// \file
/// Binding of a single-map module (a file of the map directory): "ProcessaMapa",
/// "ProcessaMapaOrto", "Visualizar" and "InfoMapa".
///
///     UBMapaDLL mapa;
///     if (!mapa.bind(dir + "/Axial.so")) { ...ERROMAP02...; return; }
///     mapa.ProcessaMapa(this, &central, &lateral, cx, cy, dadosPac, m, aneis, d, aux, nullptr, DeviceInfo);
///     mapa.release();

#include "ModuleBinding.h"
#include "ModuleStream.h"

#include <lumetra_module.h>

namespace lumetra {

/// Bound when the file loads, exports "InfoMapa" and at least one of "ProcessaMapa" and
/// "ProcessaMapaOrto". "Visualizar" is optional.
class UBMapaDLL : public BoundModule
{
public:
    UBMapaDLL();

    bool hasProcessaMapa() const;
    bool hasProcessaMapaOrto() const;
    bool hasVisualizar() const;

    /// Shows one map; the module presents it itself. central/lateral may be null (examples).
    /// valoresOrto: null or 3 doubles Sag, Div, Raio. False, without a call, when not bound, the
    /// module lacks the entry, or exam data is missing.
    bool ProcessaMapa(void* window, ModuleStream* central, ModuleStream* lateral, double centroX,
                      double centroY, ModuleStream& dadosPac, const TLumetraMatrixRow* matrizM,
                      const int32_t* aneis, const TLumetraMatrixRow* matrizD, const int32_t* auxiliares,
                      const double* valoresOrto, const TInfosVK& info);
    /// The same arguments, for an orthokeratology exam with an axial or tangential module.
    bool ProcessaMapaOrto(void* window, ModuleStream* central, ModuleStream* lateral, double centroX,
                          double centroY, ModuleStream& dadosPac, const TLumetraMatrixRow* matrizM,
                          const int32_t* aneis, const TLumetraMatrixRow* matrizD, const int32_t* auxiliares,
                          const double* valoresOrto, const TInfosVK& info);

    /// Draws the mini map into output (cleared first, rewound after: load it as the bitmap).
    /// The zero-filled parameter area and the constant arguments are supplied here.
    /// imageControl: the mini-map widget, or null. False when not bound or no "Visualizar".
    bool Visualizar(void* window, ModuleStream& output, double centroX, double centroY,
                    const TLumetraMatrixRow* matrizM, const int32_t* aneis, const TLumetraMatrixRow* matrizD,
                    const int32_t* auxiliares, const TInfosVK& info, void* imageControl);

    /// The module's description lines into output (cleared first, rewound after).
    bool InfoMapa(ModuleStream& output);

private:
    bool callMap(size_t slot, void* window, ModuleStream* central, ModuleStream* lateral, double centroX,
                 double centroY, ModuleStream& dadosPac, const TLumetraMatrixRow* matrizM,
                 const int32_t* aneis, const TLumetraMatrixRow* matrizD, const int32_t* auxiliares,
                 const double* valoresOrto, const TInfosVK& info);
};

} // namespace lumetra
