#pragma once
/// \file
/// The previous ring detector (per-meridian bicubic profiles, 122 ms a frame), for the
/// benchmark's side-by-side runs only. Same options and results as detectRings().

#include "RingDetector.h"

namespace lumetra::sim::legacy {

/// referenceSampling selects the detector's first form (every sample with its own sin and cos,
/// the centre refined on 150 px profiles, about 300 ms).
DetectStatus legacyDetectRings(const GrayImage& image, const DetectorOptions& options, RingData& data,
                               bool referenceSampling = false);

} // namespace lumetra::sim::legacy
