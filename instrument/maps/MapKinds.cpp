#include "MapKinds.h"

namespace lumetra::maps {

// Texts are UTF-8 here; the module turns them into Windows-1252 where they cross the contract.
const MapKind kAxial{"Axial", "Mapa Axial", "Mapa Axial", 0, 4, mapdraw::Quantity::Power_D};
const MapKind kTangencial{
    "Tangencial", "Mapa Tangencial", "Mapa Tangencial", 1, 5, mapdraw::Quantity::Power_D};
const MapKind kRefrativo{"Refrativo", "Mapa Refrativo", "Mapa Refrativo", 2, 6, mapdraw::Quantity::Power_D};
const MapKind kElevacao{
    "Elevacao", "Mapa de Elevação", "Mapa de Elevação", 3, -1, mapdraw::Quantity::Elevation_um};

} // namespace lumetra::maps
