#pragma once
/// \file
/// The camera's picture format: Windows bitmap files. The simulated camera writes 24-bit
/// uncompressed bitmaps of grey pixels; the reader takes the uncompressed kinds a camera or an
/// image program produces (8-bit with palette, 24-bit, 32-bit; bottom-up or top-down) and turns
/// them into grey levels. Anything else is refused.

#include "GrayImage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumetra::sim {

/// 24-bit bitmap of the image, grey levels rounded and clamped to 0..255.
std::vector<uint8_t> encodeBmp(const GrayImage& image);

/// Decodes a bitmap; false (and a reason in error) for anything that is not one of the
/// supported kinds, including truncated files.
bool decodeBmp(const uint8_t* data, size_t size, GrayImage& image, std::string* error = nullptr);

} // namespace lumetra::sim
