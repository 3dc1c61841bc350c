#pragma once
// The "Info" text of the reference instrument modules: line 1 is the name the about window
// shows, line 2 what the module does.

#include "TextCodec.h"
#include "lumetra_module.h"

namespace lumetra::sim {

inline int32_t writeModuleInfo(TLumetraStream* output, const QString& name, const QString& description)
{
    if (output) {
        const QByteArray text = joinLinesCrLf({name, description});
        output->Write(output, text.constData(), text.size());
    }
    return 0;
}

} // namespace lumetra::sim
