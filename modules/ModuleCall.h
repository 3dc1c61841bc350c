#pragma once
/// \file
/// Internal to the bindings: how streams are handed to a module. Output streams go in empty
/// (so a cancelled capture can never leave an earlier image behind) and come back rewound;
/// input streams go in at position 0.

#include "ModuleStream.h"

#include <array>

namespace lumetra::detail {

inline TLumetraStream* output(ModuleStream& stream)
{
    stream.clear();
    return stream.c();
}

inline TLumetraStream* input(ModuleStream& stream)
{
    stream.rewind();
    return stream.c();
}

inline TLumetraStream* input(ModuleStream* stream)
{
    return stream ? input(*stream) : nullptr;
}

template <class... Streams> void rewindAll(Streams&... streams)
{
    (streams.rewind(), ...);
}

/// The C array of four stream references; false when one is missing.
template <class Prepare>
bool streamArray(const OrthoStreams& streams, std::array<TLumetraStream*, LUMETRA_ORTHO_CAPTURES>& out,
                 Prepare prepare)
{
    for (size_t i = 0; i < streams.size(); ++i) {
        if (!streams[i])
            return false;
        out[i] = prepare(*streams[i]);
    }
    return true;
}

inline void rewindArray(const OrthoStreams& streams)
{
    for (ModuleStream* s : streams)
        s->rewind();
}

/// "InfoMapa" and "Info" share one form: an output text stream.
inline bool callInfo(TInfoFn fn, ModuleStream& stream)
{
    if (!fn)
        return false;
    fn(output(stream));
    stream.rewind();
    return true;
}

} // namespace lumetra::detail
