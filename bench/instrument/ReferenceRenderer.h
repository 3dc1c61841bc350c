#pragma once
// The central camera as it was before the tabled, banded renderer (bench_renderer only).
#include "Renderer.h"

namespace lumetra::sim::reference {

GrayImage renderCentralReference(const ModelEye& eye, const ConeGeometry& cone, const RenderOptions& options);
GrayImage renderLateralReference(const ModelEye& eye, bool rightEye, const RenderOptions& options);

} // namespace lumetra::sim::reference
