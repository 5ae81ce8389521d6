// The score's vertical strokes (bar lines and stems) at the three madness
// levels.
#include <algorithm>
#include <array>
#include <cstdint>

#include "config/settings.h"
#include "display/score.h"
#include "graphics/desktop.h"
#include "support/random.h"

namespace {

enum MadnessLevel : uint8_t { kNormal = 0, kHurry = 1, kMad = 2 };

struct Point {
  int64_t x = 0;
  int64_t y = 0;
};

// Uniform cubic B-spline segments are evaluated at t = step / 256; with the
// basis scaled by 6 * 256^3 every weight is an integer, and one rounding at
// the end gives the point.
constexpr int kCurveSteps = 256;
constexpr int64_t kCurveScale = 6LL * kCurveSteps * kCurveSteps * kCurveSteps;

int64_t RoundedQuotient(int64_t value) {
  const int64_t shifted = value + kCurveScale / 2;
  return shifted >= 0 ? shifted / kCurveScale : -((-shifted + kCurveScale - 1) / kCurveScale);
}

void Plot2(int64_t x, int64_t y, uint8_t colour) {
  PutPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y), colour);
  PutPixel(static_cast<uint16_t>(x + 1), static_cast<uint16_t>(y), colour);
}

void CurvedStroke(int x, int y1, int y2, uint8_t colour) {
  const int x2 = x + static_cast<int>(Random(20)) - 10;
  const int my = std::min(y1, y2) + (std::max(y1, y2) - std::min(y1, y2)) / 2;
  const int sixth = (std::max(x, x2) - std::min(x, x2)) / 6;
  const int mx = y1 < y2 ? std::min(x, x2) + sixth : std::max(x, x2) + sixth;
  const std::array<Point, 7> control = {
      {{x, y1}, {x, y1}, {x, y1}, {mx, my}, {x2, y2}, {x2, y2}, {x2, y2}}};
  constexpr int64_t n = kCurveSteps;
  for (size_t segment = 0; segment < 4; ++segment) {
    for (int64_t t = 0; t < kCurveSteps; ++t) {
      // 6 * 256^3 times (1-t)^3/6, (3t^3 - 6t^2 + 4)/6, (-3t^3 + 3t^2 + 3t + 1)/6, t^3/6.
      const std::array<int64_t, 4> weight = {
          (n - t) * (n - t) * (n - t),
          3 * t * t * t - 6 * n * t * t + 4 * n * n * n,
          -3 * t * t * t + 3 * n * t * t + 3 * n * n * t + n * n * n,
          t * t * t,
      };
      Point sum;
      for (size_t i = 0; i < 4; ++i) {
        sum.x += weight[i] * control[segment + i].x;
        sum.y += weight[i] * control[segment + i].y;
      }
      Plot2(RoundedQuotient(sum.x), RoundedQuotient(sum.y), colour);
    }
  }
}

void WigglyStroke(int x, int y1, int y2, uint8_t colour) {
  int drift = 0;
  for (int y = y1; y <= y2; ++y) {
    drift += Random(2) == 0 ? 1 : -1;
    Plot2(x + drift, y, colour);
  }
}

}  // namespace

void ScoreStroke(int x, int y1, int y2) {
  const auto colour = static_cast<uint8_t>(GetColor());
  switch (settings.madness_level) {
    case kHurry: CurvedStroke(x, y1, y2, colour); break;
    case kMad: WigglyStroke(x, y1, y2, colour); break;
    default:
      VLine(static_cast<int16_t>(x), static_cast<int16_t>(y1), static_cast<int16_t>(y2));
      break;
  }
}
