#pragma once
/// \file
/// The exam data as the host keeps it for the modules: the contract's own C arrays, so an exam's
/// matrices are handed over as they stand (no conversion, no copy).

#include <lumetra_module.h>

namespace lumetra {

/// 360 meridians (0..359) x 33 ring positions (0 = centre); element [meridian][ring].
using MeridianMatrix = TLumetraMatrix;
/// Highest ring position with data, per meridian.
using RingCounts = TLumetraRingCounts;
/// The four integers returned by ring detection, handed back unchanged.
using AuxiliaryValues = TLumetraAuxiliares;

} // namespace lumetra
