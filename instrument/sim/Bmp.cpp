#include "Bmp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumetra::sim {

namespace {

void put16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

uint32_t get16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t get32(const uint8_t* p)
{
    return get16(p) | get16(p + 2) << 16;
}

bool refuse(std::string* error, const char* text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

std::vector<uint8_t> encodeBmp(const GrayImage& image)
{
    const size_t rowBytes = (size_t(image.width) * 3 + 3) & ~size_t(3);
    const size_t dataSize = rowBytes * size_t(image.height);
    std::vector<uint8_t> out(54 + dataSize, 0);
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, uint32_t(out.size()));
    put32(out, 10, 54);
    put32(out, 14, 40);
    put32(out, 18, uint32_t(image.width));
    put32(out, 22, uint32_t(image.height)); // positive height: bottom-up rows
    put16(out, 26, 1);
    put16(out, 28, 24);
    put32(out, 34, uint32_t(dataSize));
    put32(out, 38, 2835); // 72 dpi
    put32(out, 42, 2835);
    for (int y = 0; y < image.height; ++y) {
        uint8_t* row = &out[54 + size_t(image.height - 1 - y) * rowBytes];
        for (int x = 0; x < image.width; ++x) {
            const float v = std::clamp(std::round(image.at(x, y)), 0.0f, 255.0f);
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = uint8_t(v);
        }
    }
    return out;
}

bool decodeBmp(const uint8_t* data, size_t size, GrayImage& image, std::string* error)
{
    if (!data || size < 54 || data[0] != 'B' || data[1] != 'M')
        return refuse(error, "not a bitmap");
    const uint32_t offset = get32(data + 10);
    const uint32_t headerSize = get32(data + 14);
    if (headerSize < 40 || 14 + size_t(headerSize) > size)
        return refuse(error, "unsupported bitmap header");
    const int32_t width = int32_t(get32(data + 18));
    const int32_t rawHeight = int32_t(get32(data + 22));
    const uint32_t planes = get16(data + 26);
    const uint32_t bits = get16(data + 28);
    const uint32_t compression = get32(data + 30);
    const bool bitfields32 = compression == 3 && bits == 32;
    if (planes != 1 || (compression != 0 && !bitfields32))
        return refuse(error, "compressed bitmaps are not supported");
    if (bits != 8 && bits != 24 && bits != 32)
        return refuse(error, "unsupported pixel depth");
    // The height's magnitude in 64 bits: the most negative 32-bit height has no 32-bit magnitude.
    const int64_t heightMagnitude = rawHeight < 0 ? -int64_t(rawHeight) : int64_t(rawHeight);
    if (width <= 0 || rawHeight == 0 || width > 16384 || heightMagnitude > 16384)
        return refuse(error, "bad bitmap size");
    const bool topDown = rawHeight < 0;
    const int height = int(heightMagnitude);
    const size_t rowBytes = (size_t(width) * bits / 8 + 3) & ~size_t(3);
    // The pixels start after the headers (and the palette, checked below), never inside them.
    if (offset < 14 + size_t(headerSize))
        return refuse(error, "pixel data inside the bitmap header");
    if (offset > size || size - offset < rowBytes * size_t(height))
        return refuse(error, "truncated bitmap");

    float palette[256];
    std::fill(std::begin(palette), std::end(palette), 0.0f);
    if (bits == 8) {
        uint32_t colours = get32(data + 46);
        if (colours == 0 || colours > 256)
            colours = 256;
        const size_t paletteAt = 14 + size_t(headerSize);
        if (paletteAt + 4 * size_t(colours) > offset)
            return refuse(error, "truncated palette");
        for (uint32_t i = 0; i < colours; ++i) {
            const uint8_t* c = data + paletteAt + 4 * i;
            palette[i] = float(0.114 * c[0] + 0.587 * c[1] + 0.299 * c[2]);
        }
    }

    image = GrayImage(width, height);
    const size_t step = bits / 8;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data + offset + size_t(topDown ? y : height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row + size_t(x) * step;
            image.at(x, y) = bits == 8 ? palette[p[0]] : float(0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2]);
        }
    }
    return true;
}

} // namespace lumetra::sim
