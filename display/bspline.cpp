#include "display/bspline.h"

#include <algorithm>

namespace {

// With the basis scaled by 6 * 256^3 every weight at t = step / 256 is an
// integer: (256 - k)^3, 3k^3 - 6*256k^2 + 4*256^3, -3k^3 + 3*256k^2 +
// 3*256^2k + 256^3 and k^3 for step k. One rounding at the end gives the point.
constexpr int64_t kSteps = kSplineSteps;
constexpr int64_t kScale = 6 * kSteps * kSteps * kSteps;

// value / kScale to the nearest integer, halves upward.
int32_t Rounded(int64_t value) {
  const int64_t shifted = value + kScale / 2;
  const int64_t quotient = shifted >= 0 ? shifted / kScale : -((-shifted + kScale - 1) / kScale);
  return static_cast<int32_t>(quotient);
}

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
  const int64_t k = step;
  const int64_t n = kSteps;
  const int64_t weights[4] = {
      (n - k) * (n - k) * (n - k), 3 * k * k * k - 6 * n * k * k + 4 * n * n * n,
      -3 * k * k * k + 3 * n * k * k + 3 * n * n * k + n * n * n, k * k * k};
  int64_t x = 0;
  int64_t y = 0;
  for (size_t i = 0; i < 4; ++i) {
    const SplinePoint& control = controls[static_cast<size_t>(segment) + i];
    x += weights[i] * control.x;
    y += weights[i] * control.y;
  }
  return {Rounded(x), Rounded(y)};
}
