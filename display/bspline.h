#pragma once
// The bent strokes of the score's hurried staff and of the two curve modes:
// a uniform cubic B-spline over seven control points, (x1, y1) three times,
// a middle point and (x2, y2) three times, so that the curve leaves the first
// point and arrives at the second with no kink where strokes meet. It runs
// through four segments of 256 steps each; each point is worked out exactly
// in integers and rounded once to the nearest pixel.
#include <array>
#include <cstdint>

struct SplinePoint {
  int32_t x = 0;
  int32_t y = 0;
};

constexpr int kSplineSegments = 4;
constexpr int kSplineSteps = 256;

using StrokeControls = std::array<SplinePoint, 7>;

// The control points from (x1, y1) to (x2, y2). The middle point's y is the
// smaller y plus half the difference; its x is the smaller x plus a sixth of
// the difference of the x values when y1 < y2, else the larger x plus that sixth.
StrokeControls StrokeControlPoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Step 0..255 of segment 0..3: the point at t = step / 256 of the segment
// over control points segment .. segment + 3.
SplinePoint StrokePoint(const StrokeControls& controls, int segment, int step);
