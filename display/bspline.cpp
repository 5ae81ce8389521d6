#include "display/bspline.h"

#include <algorithm>

namespace {

constexpr int64_t kOne = 1 << 16;  // 1.0 in 16.16

// The four basis weights at each step t = k / 256, in 16.16:
// (1 - t)^3 / 6, (3t^3 - 6t^2 + 4) / 6, (-3t^3 + 3t^2 + 3t + 1) / 6, t^3 / 6.
// The second is taken as what the others leave of 1, so the weights always
// sum to exactly 1 and the first point of a stroke comes out exactly.
struct Basis {
  std::array<std::array<int64_t, 4>, kSplineSteps> weights{};
  Basis() {
    for (int step = 0; step < kSplineSteps; ++step) {
      const int64_t t = int64_t{step} * kOne / kSplineSteps;
      const int64_t t2 = t * t >> 16;
      const int64_t t3 = t2 * t >> 16;
      const int64_t u = kOne - t;
      const int64_t u3 = (u * u >> 16) * u >> 16;
      const int64_t first = u3 / 6;
      const int64_t third = (-3 * t3 + 3 * t2 + 3 * t + kOne) / 6;
      const int64_t fourth = t3 / 6;
      weights[step] = {first, kOne - first - third - fourth, third, fourth};
    }
  }
};

const Basis basis;

}  // namespace

StrokeControls StrokeControlPoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t low_y = std::min(y1, y2);
  const int32_t middle_y = low_y + (std::max(y1, y2) - low_y) / 2;
  const int32_t sixth = (std::max(x1, x2) - std::min(x1, x2)) / 6;
  const int32_t middle_x = y1 < y2 ? std::min(x1, x2) + sixth : std::max(x1, x2) + sixth;
  const SplinePoint first{x1, y1};
  const SplinePoint last{x2, y2};
  return {first, first, first, SplinePoint{middle_x, middle_y}, last, last, last};
}

SplinePoint StrokePoint(const StrokeControls& controls, int segment, int step) {
  const std::array<int64_t, 4>& w = basis.weights[static_cast<size_t>(step)];
  int64_t x = 0;
  int64_t y = 0;
  for (size_t i = 0; i < 4; ++i) {
    const SplinePoint& control = controls[static_cast<size_t>(segment) + i];
    x += w[i] * control.x;
    y += w[i] * control.y;
  }
  // To the nearest pixel.
  return {static_cast<int32_t>((x + kOne / 2) >> 16), static_cast<int32_t>((y + kOne / 2) >> 16)};
}
