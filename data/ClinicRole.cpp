#include "ClinicRole.h"

namespace lumetra {

void grantClinicRole(fb::Connection& admin)
{
    // A single workstation works as the database's owner: nothing to grant yet.
    (void)admin;
}

} // namespace lumetra
