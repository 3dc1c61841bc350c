// Tangencial.so: the tangential (instantaneous) curvature map and its orthokeratology variant.
#include "MapEntries.h"

LUMETRA_MAP_MODULE_ENTRIES(lumetra::maps::kTangencial);
LUMETRA_MAP_MODULE_ORTHO_ENTRY(lumetra::maps::kTangencial);
