#pragma once
/// \file
/// The four reference map modules: what each one computes and how it introduces itself.

#include "ColourScale.h"

namespace lumetra::maps {

struct MapKind
{
    const char* moduleName;  ///< file name without ".so"
    const char* displayName; ///< "InfoMapa" line 1: button hint and module list
    const char* title;       ///< window title
    int mapType;             ///< TBFuncoesMapas::DefineTipoMapa for "ProcessaMapa"
    int orthoMapType;        ///< the same for "ProcessaMapaOrto"; −1 when the kind has none
    mapdraw::Quantity quantity;
};

extern const MapKind kAxial;
extern const MapKind kTangencial;
extern const MapKind kRefrativo;
extern const MapKind kElevacao;

} // namespace lumetra::maps
