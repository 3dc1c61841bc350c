#pragma once
/// \file
/// Which colour scale a map opens with, from the settings, and the scale itself for a grid.
///
/// The settings hold the map increment (OPCOES/INCMAP, TInfosVK.MapIncrement) and its switch
/// (OPCOES/AUTOINCMAP, TInfosVK.AutoMapIncrement). The tools window stores the switch as 1 when
/// the user chooses "Personalizado" ("Incremento fixo:" enabled), so 1 means "use the fixed
/// increment" and 0 "choose the increment automatically", whatever the field's name suggests.
/// A map opens on the normalised scale; the user switches to the absolute one in the window.
/// An elevation map opens about the best-fit sphere, or shifted when MAPA/ELEVACAODESLOCADA
/// (TInfosVK.ShiftedElevation) is 1; the window switches between them.

#include "ColourScale.h"
#include "PolarGrid.h"
#include "lumetra_module.h"

namespace lumetra::maps {

struct ScaleChoice
{
    bool absolute = false;
    double step = 0.0; ///< normalised step; 0 = automatic (0.5 / 1.0 / 1.5 D)
    /// Elevation maps: the shifted scale (the difference map counted from its lowest point, all
    /// positive) instead of the elevation about the best-fit sphere centred on zero.
    bool shiftedElevation = false;
};

/// The scale the settings ask for. A fixed increment applies to power maps only (it is in
/// dioptres); it must be a positive number up to 10 D, else the automatic step is used.
ScaleChoice scaleChoiceFromSettings(const TInfosVK* info, mapdraw::Quantity quantity);

/// The colour scale of a grid under a choice: the absolute scale, or a normalised one around
/// the grid's own range (its extreme 0.5 % left out). The elevation about the best-fit sphere
/// takes a centred scale (zero neutral, above warm, below blue): fixed 10 µm bands to ±60 µm as
/// its absolute scale, or steps fitted to the exam's own range (at least ±10 µm).
mapdraw::ColourScale makeScale(const ScaleChoice& choice, mapdraw::Quantity quantity,
                               const mapdraw::PolarGrid& grid);

} // namespace lumetra::maps
