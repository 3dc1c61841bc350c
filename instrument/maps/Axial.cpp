// Axial.so: the axial (sagittal) curvature map, its orthokeratology variant and the exam
// browser's mini map.
#include "MapEntries.h"

LUMETRA_MAP_MODULE_ENTRIES(lumetra::maps::kAxial);
LUMETRA_MAP_MODULE_ORTHO_ENTRY(lumetra::maps::kAxial);

LUMETRA_EXPORT int32_t Visualizar(TLumetraWindow window, TLumetraStream* output, TLumetraStream* reserved3,
                                  int32_t reserved4, double centroX, double centroY,
                                  const TLumetraMatrixRow* matrizM, const int32_t* aneis,
                                  const TLumetraMatrixRow* matrizD, const int32_t* auxiliares, void* area,
                                  int32_t reserved12, const TInfosVK* info, void* imageControl)
{
    return lumetra::maps::visualizar(lumetra::maps::kAxial, output, centroX, centroY, matrizM, aneis, matrizD,
                                     auxiliares, info, imageControl);
}
LUMETRA_CHECK_ENTRY(Visualizar, TVisualizarFn);
