#include "CameraNoise.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumetra::sim {

double cameraNoise_grey(const GrayImage& image)
{
    const int w = image.width, h = image.height;
    if (w < 3 || h < 3)
        return 0.0;
    std::vector<float> response;
    response.reserve(size_t((w / 2) * (h / 2)));
    for (int y = 1; y + 1 < h; y += 2) {
        const float* up = &image.pixels[size_t(y - 1) * size_t(w)];
        const float* row = up + w;
        const float* down = row + w;
        for (int x = 1; x + 1 < w; x += 2) {
            const float v = up[x - 1] - 2.0f * up[x] + up[x + 1] - 2.0f * row[x - 1] + 4.0f * row[x] -
                            2.0f * row[x + 1] + down[x - 1] - 2.0f * down[x] + down[x + 1];
            response.push_back(std::fabs(v));
        }
    }
    const auto middle = response.begin() + long(response.size() / 2);
    std::nth_element(response.begin(), middle, response.end());
    // The median of |N(0, s)| is 0.6745 s.
    return double(*middle) / (0.6745 * 6.0);
}

double confidenceUnderNoise(double confidence_pct, double noise_grey)
{
    return noise_grey > kValidatedCameraNoise_grey
               ? std::round(10.0 * confidence_pct * kNoisyFrameConfidence) / 10.0
               : confidence_pct;
}

} // namespace lumetra::sim
