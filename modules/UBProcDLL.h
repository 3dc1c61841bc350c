#pragma once
/// \file
/// Binding of the processing module (MODULOS / PROCESSAMENTO): "ProcessaImagem" (ring
/// detection) and "ProcessaEsfera" (calibration sphere).
///
///     UBProcDLL proc;
///     if (!proc.bind(path)) return;
///     const auto r = proc.ProcessaImagem(this, central, cx, cy, m, aneis, d, aux, indConf,
///                                        DeviceInfo, Paths);
///     proc.release();
///     if (r == 1) { ...use the outputs... }   // an unbound call gives std::nullopt, never 1

#include "ModuleBinding.h"
#include "ModuleStream.h"

#include <lumetra_module.h>

#include <optional>

namespace lumetra {

/// Bound when the file loads and exports both "ProcessaImagem" and "ProcessaEsfera".
class UBProcDLL : public BoundModule
{
public:
    UBProcDLL();

    /// Ring detection of a central image. auxiliares (4 values) is zeroed before the call. The
    /// module's result (exactly 1 = success, only then are the outputs meaningful), or nullopt
    /// without a call when not bound or an output is missing.
    std::optional<int32_t> ProcessaImagem(void* window, ModuleStream& central, double& centroX,
                                          double& centroY, TLumetraMatrixRow* matrizM, int32_t* aneis,
                                          TLumetraMatrixRow* matrizD, int32_t* auxiliares, double& indConf,
                                          const TInfosVK& info, const TPathsVK& paths);

    /// Sphere measurement; result is cleared first and rewound after. The module's result
    /// (1 = success), or nullopt without a call when not bound.
    std::optional<int32_t> ProcessaEsfera(void* window, ModuleStream& image, const QString& radiusText,
                                          ModuleStream& result, const TInfosVK& info);
};

} // namespace lumetra
