#pragma once
/// \file
/// The clinic's database role: what the workstations' own user may use. Run with the
/// administrator's attachment after a database is created and after every schema upgrade, so
/// that whatever the steps added (tables, procedures, generators) is usable by the clinic.

#include "FbClient.h"

namespace lumetra {

/// Grants the clinic's role its rights on every table, procedure and generator of the
/// database `admin` is attached to (as its owner or SYSDBA). Commits its own transactions;
/// throws fb::DbError when a grant is refused. Granting again what is granted is harmless.
void grantClinicRole(fb::Connection& admin);

} // namespace lumetra
