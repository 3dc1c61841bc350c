#pragma once
/// \file
/// Binding of the capture module (MODULOS / DIGITALIZACAO): "Digitalizar".
///
///     UBCapturaDLL captura;
///     if (!captura.bind(path)) return;            // missing file or entry: nothing is called
///     captura.Digitalizar(this, central, lateral, LUMETRA_EYE_RIGHT, DeviceInfo, caption);
///     captura.release();                          // also done by the destructor

#include "ModuleBinding.h"
#include "ModuleStream.h"

#include <lumetra_module.h>

namespace lumetra {

/// Bound when the file loads and exports "Digitalizar".
class UBCapturaDLL : public BoundModule
{
public:
    UBCapturaDLL();

    /// Captures into central and lateral (cleared first, rewound after). selector: 0 left eye,
    /// 1 right eye, 2 calibration sphere. False, without a call, when not bound. An eye capture
    /// counts when central is not empty; a sphere capture when it holds at least 10 bytes.
    bool Digitalizar(void* window, ModuleStream& central, ModuleStream& lateral, int32_t selector,
                     const TInfosVK& info, const QString& caption);
};

} // namespace lumetra
