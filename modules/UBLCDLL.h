#pragma once
/// \file
/// Binding of the contact-lens module (a map-directory file whose name contains "LC"):
/// "ProcessaLente".

#include "ModuleBinding.h"
#include "ModuleStream.h"

#include <lumetra_module.h>

namespace lumetra {

/// Bound when the file loads and exports "ProcessaLente".
class UBLCDLL : public BoundModule
{
public:
    UBLCDLL();

    /// The lens analysis, shown by the module. False, without a call, when not bound or exam
    /// data is missing.
    bool ProcessaLente(void* window, ModuleStream& central, ModuleStream& dadosPac, double centroX,
                       double centroY, const TLumetraMatrixRow* matrizM, const int32_t* aneis,
                       const TLumetraMatrixRow* matrizD, const TInfosVK& info, const TPathsVK& paths);
};

} // namespace lumetra
