// Elevacao.so: the elevation map (difference to the best-fit sphere). It has no
// orthokeratology variant, so it exports no "ProcessaMapaOrto".
#include "MapEntries.h"

LUMETRA_MAP_MODULE_ENTRIES(lumetra::maps::kElevacao);
