#pragma once
/// \file
/// Creating a clinical database: a new file (page size 8192, WIN1252, dialect 3) with the
/// base schema script and the default phrase library, both built into the program, then
/// brought up to the program's schema version by the upgrade steps (SchemaUpgrade.h).

#include "FbClient.h"

#include <QString>

namespace lumetra {

/// The schema script and the phrase library as shipped.
QString schemaScript();
QString phraseLibraryScript();

/// Creates the database at `databaseName` (a file path, or "host:/path" on a server) and
/// fills it. Refuses (fb::DbError, nothing touched) when the file already exists; a database
/// left half-made by a failure is removed again. A local file is created owner-only (mode
/// 0600), or 0660 with the group params.clinicGroup when one is named.
void createClinicalDatabase(const QString& databaseName, const fb::CreateParams& params = {});

} // namespace lumetra
