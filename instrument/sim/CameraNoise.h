#pragma once
/// \file
/// How noisy the camera's frame is, and what that does to the confidence of its measurement.

#include "GrayImage.h"

namespace lumetra::sim {

/// The standard deviation of the frame's camera noise in grey levels, from the median of the
/// absolute response to the 3 x 3 kernel [1 -2 1; -2 4 -2; 1 -2 1], which cancels any plane
/// and nearly cancels the blurred rings, and answers noise of deviation s with deviation 6 s.
/// The median, unlike the mean, ignores the ring edges and isolated dead or hot pixels (5 %
/// salt and pepper reads 1.5). Every second row and column: the noise is the same everywhere.
/// A noise of 40 grey reads 38.5 and 50 reads 46.8: the clamping at 0 and 255 takes some.
double cameraNoise_grey(const GrayImage& image);

/// Estimated noise above which the instrument has not been shown to hold its bounds: the steep
/// axis within 5 degrees and SimK within 0.25 D are checked on torics up to a noise of 40
/// grey (read 38.5); at 50 a frame already reads 0.26 D steep. Such a frame's confidence is
/// halved, below the 70 % clinics set for INDICECONF, so the operator captures again.
constexpr double kValidatedCameraNoise_grey = 42.0;
constexpr double kNoisyFrameConfidence = 0.5;

/// The confidence the frame's measurement keeps under its camera noise.
double confidenceUnderNoise(double confidence_pct, double noise_grey);

} // namespace lumetra::sim
