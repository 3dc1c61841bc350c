#pragma once
/// \file
/// A grey-level image in floating point, the working form of the simulated camera's frames.
/// Pixel (x, y) has its centre at the continuous coordinate (x, y); x grows to the examiner's
/// right, y grows downwards, as in the bitmap the camera delivers.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumetra::sim {

struct GrayImage
{
    int width = 0;
    int height = 0;
    std::vector<float> pixels; ///< row after row, grey levels 0..255

    GrayImage() = default;
    GrayImage(int w, int h, float value = 0.0f) : width(w), height(h), pixels(size_t(w) * size_t(h), value) {}

    bool empty() const { return width <= 0 || height <= 0; }
    float& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    float at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }

    /// Bilinear sample at a continuous position; positions outside the image take the nearest
    /// border pixel.
    float sample(double x, double y) const;
    /// Bicubic (Catmull-Rom) sample: follows narrow bands far better than bilinear, which
    /// matters for edges measured to hundredths of a pixel.
    float sampleCubic(double x, double y) const;
};

/// Gaussian blur with standard deviation sigma_px (separable; sigma_px <= 0 leaves the image).
void gaussianBlur(GrayImage& image, double sigma_px);

/// The normalised kernel gaussianBlur applies along each axis: 2 r + 1 taps, r = ceil(3.5 sigma)
/// (at least 1). sigma_px > 0.
std::vector<double> gaussianKernel(double sigma_px);

/// Dead and hot pixels: each pixel turned black with probability share / 2 and white with
/// probability share / 2, drawn from seed (the same seed, the same pixels).
void addSaltAndPepper(GrayImage& image, double share, uint32_t seed);

} // namespace lumetra::sim
