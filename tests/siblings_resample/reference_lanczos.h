// A plain Lanczos-3 scaler in double precision, written for clarity rather than
// speed, against which the resampler is measured: pixel centres aligned, the
// kernel widened by the reduction factor, taps outside the picture dropped and
// the rest renormalised.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace resampletest {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<double> samples;  // width x height x 3, rows top first
    double& at(int x, int y, int c) { return samples[(static_cast<size_t>(y) * width + x) * 3 + c]; }
    double at(int x, int y, int c) const { return samples[(static_cast<size_t>(y) * width + x) * 3 + c]; }
};

inline double Lanczos3(double x) {
    x = std::abs(x);
    if (x < 1e-12) return 1.0;
    if (x >= 3.0) return 0.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// Weights of output sample i over input samples [first, first + weights.size()).
struct Taps {
    int first;
    std::vector<double> weights;
};

inline Taps TapsFor(int i, int from, int to) {
    const double scale = static_cast<double>(from) / to;
    const double widen = std::max(scale, 1.0);
    const double centre = (i + 0.5) * scale - 0.5;
    const int first = std::max(0, static_cast<int>(std::floor(centre - 3.0 * widen)));
    const int last = std::min(from - 1, static_cast<int>(std::ceil(centre + 3.0 * widen)));
    Taps taps{first, {}};
    double sum = 0;
    for (int j = first; j <= last; ++j) {
        taps.weights.push_back(Lanczos3((j - centre) / widen));
        sum += taps.weights.back();
    }
    for (double& w : taps.weights) w /= sum;
    return taps;
}

inline Picture ScaleAxis(const Picture& in, int width, int height, bool horizontal) {
    Picture out{width, height, std::vector<double>(static_cast<size_t>(width) * height * 3)};
    const int count = horizontal ? width : height;
    for (int i = 0; i < count; ++i) {
        const Taps taps = TapsFor(i, horizontal ? in.width : in.height, count);
        const int other = horizontal ? height : width;
        for (int k = 0; k < other; ++k)
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (size_t t = 0; t < taps.weights.size(); ++t) {
                    const int j = taps.first + static_cast<int>(t);
                    sum += taps.weights[t] * (horizontal ? in.at(j, k, c) : in.at(k, j, c));
                }
                (horizontal ? out.at(i, k, c) : out.at(k, i, c)) = sum;
            }
    }
    return out;
}

inline Picture ReferenceScale(const Picture& in, int width, int height) {
    return ScaleAxis(ScaleAxis(in, width, in.height, true), width, height, false);
}

}  // namespace resampletest
