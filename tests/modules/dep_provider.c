/* A plain shared library that happens to export "Info": a module linked against it must
   still not count as having an "Info" of its own. */
#include "lumetra_module.h"

LUMETRA_EXPORT int32_t Info(TLumetraStream* output);
LUMETRA_EXPORT int32_t Info(TLumetraStream* output)
{
    LumetraStreamWriteLine(output, "not the module's");
    return 0;
}
