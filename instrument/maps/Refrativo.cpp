// Refrativo.so: the refractive power map and its orthokeratology variant.
#include "MapEntries.h"

LUMETRA_MAP_MODULE_ENTRIES(lumetra::maps::kRefrativo);
LUMETRA_MAP_MODULE_ORTHO_ENTRY(lumetra::maps::kRefrativo);
