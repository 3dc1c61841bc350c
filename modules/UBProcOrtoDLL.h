#pragma once
/// \file
/// Binding of the orthokeratology processing module (MODULOS / PROCESSAMENTO_ORTO): its
/// "ProcessaImagem" takes the four central captures and returns text streams.

#include "ModuleBinding.h"
#include "ModuleStream.h"

#include <lumetra_module.h>

#include <optional>

namespace lumetra {

/// Bound when the file loads and exports "ProcessaImagem".
class UBProcOrtoDLL : public BoundModule
{
public:
    UBProcOrtoDLL();

    /// fluxoM, fluxoD: 4 x 360 lines of m.txt / d.txt; resumo: 16 lines (Sag, Div, Raio, unused
    /// per capture); indConf: 4 doubles. Output streams are cleared first and rewound after. The
    /// module's result (1 = success), or nullopt without a call when not bound or an argument is
    /// missing.
    std::optional<int32_t> ProcessaImagem(void* window, const OrthoStreams& central, ModuleStream& fluxoM,
                                          ModuleStream& fluxoD, ModuleStream& resumo, double* indConf,
                                          const TInfosVK& info, const TPathsVK& paths);
};

} // namespace lumetra
