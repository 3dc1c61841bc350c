#pragma once
/// \file
/// Binding of the orthokeratology capture module (MODULOS / DIGITALIZACAO_ORTO): its
/// "Digitalizar" takes four central and four lateral streams.

#include "ModuleBinding.h"
#include "ModuleStream.h"

#include <lumetra_module.h>

namespace lumetra {

/// Bound when the file loads and exports "Digitalizar".
class UBCapturaOrtoDLL : public BoundModule
{
public:
    UBCapturaOrtoDLL();

    /// Captures into the four central and four lateral streams (all cleared first, rewound
    /// after). False, without a call, when not bound or a stream is missing. The capture counts
    /// when the first central stream is not empty.
    bool Digitalizar(void* window, const OrthoStreams& central, const OrthoStreams& lateral, int32_t selector,
                     const TInfosVK& info, const QString& caption);
};

} // namespace lumetra
