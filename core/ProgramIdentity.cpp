#include "ProgramIdentity.h"

#include "Globals.h"

namespace lumetra {

void setProgramIdentity()
{
    DeviceInfo.ModelType = kProgramModelCode;
    DeviceInfo.RingCount = kProgramRingCount;
}

} // namespace lumetra
