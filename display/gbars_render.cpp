// The 3D bars' software renderer: box corners turned by the fixed view in
// integer fixed point (4096 is one), a perspective divide onto the 320x200
// screen, a shade per face from the light along +z, and the quadrilateral
// fill into the off-screen picture.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "display/gbars.h"

namespace {

constexpr int kTableSize = 512;  // angles in 512ths of a turn
constexpr int32_t kOne = 4096;
constexpr int kAngleX = 50;
constexpr int kAngleY = 305;
constexpr int kAngleZ = 511;
constexpr int kTopShade = 29;  // the shade of the top face, which takes the box's own colour
// A fill stops at this row at the latest; only rows 0..199 are kept.
constexpr int32_t kFillRowLimit = 320;

struct Vector {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
};

struct Trigonometry {
  std::array<int32_t, kTableSize> sine{};
  std::array<int32_t, kTableSize> cosine{};
  Trigonometry() {
    for (int i = 0; i < kTableSize; ++i) {
      const double angle = 2 * std::numbers::pi * i / kTableSize;
      sine[static_cast<size_t>(i)] = static_cast<int32_t>(std::lround(std::sin(angle) * kOne));
      cosine[static_cast<size_t>(i)] = static_cast<int32_t>(std::lround(std::cos(angle) * kOne));
    }
  }
};
const Trigonometry trig;

// Back from fixed point: the division rounds toward zero, for negative
// products too.
int32_t Unscale(int32_t product) { return product / kOne; }

// About x by a, about y by b, about z by c; the result is (x3, y3, z2).
Vector Turn(const Vector& v) {
  const int32_t sa = trig.sine[kAngleX], ca = trig.cosine[kAngleX];
  const int32_t sb = trig.sine[kAngleY], cb = trig.cosine[kAngleY];
  const int32_t sc = trig.sine[kAngleZ], cc = trig.cosine[kAngleZ];
  const int32_t y1 = Unscale(v.y * ca - v.z * sa);
  const int32_t z1 = Unscale(v.y * sa + v.z * ca);
  const int32_t x2 = Unscale(v.x * cb - z1 * sb);
  const int32_t z2 = Unscale(v.x * sb + z1 * cb);
  const int32_t x3 = Unscale(x2 * cc - y1 * sc);
  const int32_t y3 = Unscale(x2 * sc + y1 * cc);
  return {x3, y3, z2};
}

// The unit box's corners; corners 0..3 lie at the front (z = 30), and the
// corners with y = -20 form the top.
constexpr std::array<Vector, 8> kUnitBox = {{{20, 20, 30},
                                             {20, -20, 30},
                                             {-20, -20, 30},
                                             {-20, 20, 30},
                                             {20, 20, -30},
                                             {20, -20, -30},
                                             {-20, -20, -30},
                                             {-20, 20, -30}}};

struct Face {
  std::array<int, 4> corners;
  Vector normal;
};
constexpr std::array<Face, 6> kFaces = {{{{0, 3, 2, 1}, {0, 0, kOne}},
                                         {{5, 6, 7, 4}, {0, 0, -kOne}},
                                         {{1, 2, 6, 5}, {0, -kOne, 0}},
                                         {{2, 3, 7, 6}, {-kOne, 0, 0}},
                                         {{3, 0, 4, 7}, {0, kOne, 0}},
                                         {{0, 1, 5, 4}, {kOne, 0, 0}}}};

// A face's grey level from its turned normal: -1 for a face turned away or
// too bright to draw, kTopShade for the face that takes the box colour.
int FaceShade(const Face& face) {
  const int32_t z = Turn(face.normal).z;
  if (z < 0) return -1;
  const int32_t shade = Unscale(z * 63);
  if (shade == kTopShade) return kTopShade;
  const auto level = static_cast<int>(std::lround(shade / 1.3));
  return level > 63 ? -1 : level;
}

// The view is fixed, so every box shows the same faces in the same shades.
struct Shades {
  std::array<int, 6> face{};
  Shades() {
    for (size_t i = 0; i < kFaces.size(); ++i) face[i] = FaceShade(kFaces[i]);
  }
};
const Shades shades;

// One side of the fill: x in 8.8 fixed point, walking from corner to corner.
struct Edge {
  int to = 0;  // the corner it runs to
  int32_t x = 0;
  int32_t step = 0;
  int32_t end_y = 0;
};

Edge EdgeFrom(const std::array<ScreenCorner, 4>& corners, int from, int to) {
  const ScreenCorner& a = corners[static_cast<size_t>(from)];
  const ScreenCorner& b = corners[static_cast<size_t>(to)];
  const int32_t rows = b.y - a.y;
  // An edge that does not run downward is left at once; it needs no step.
  const int32_t step = rows >= 0 ? (b.x - a.x) * 256 / (rows + 1) : 0;
  return {to, a.x * 256, step, b.y};
}

}  // namespace

std::array<ScreenCorner, 8> BoxCorners(int column, int row, int level) {
  std::array<ScreenCorner, 8> projected{};
  for (size_t i = 0; i < kUnitBox.size(); ++i) {
    const Vector& unit = kUnitBox[i];
    const Vector model{unit.x + 250 - 80 * column, unit.y == 20 ? 100 : 100 - level,
                       i < 4 ? 60 * row + 20 : 60 * row - 20};
    const Vector seen = Turn(model);
    const int32_t depth = std::max<int32_t>(512 - seen.z, 1);
    projected[i] = {seen.x * 512 / depth + 160, seen.y * 512 / depth + 100};
  }
  return projected;
}

void DrawBox(std::span<uint8_t> stage, int column, int row, int level, uint8_t box_colour) {
  const std::array<ScreenCorner, 8> corners = BoxCorners(column, row, std::clamp(level, 0, 64));
  for (size_t f = 0; f < kFaces.size(); ++f) {
    const int shade = shades.face[f];
    if (shade < 0) continue;
    const int grey = shade == kTopShade ? box_colour : shade;
    if (grey > 63) continue;
    std::array<ScreenCorner, 4> face{};
    for (size_t k = 0; k < 4; ++k) face[k] = corners[static_cast<size_t>(kFaces[f].corners[k])];
    FillQuadrilateral(stage, face, static_cast<uint8_t>(grey * 4));
  }
}

void FillQuadrilateral(std::span<uint8_t> stage, const std::array<ScreenCorner, 4>& corners,
                       uint8_t colour) {
  int top = 0;
  for (int i = 1; i < 4; ++i) {
    if (corners[static_cast<size_t>(i)].y < corners[static_cast<size_t>(top)].y) top = i;
  }
  // The left edge runs to the previous corner in the face's order, the
  // right one to the next; each continues with the next edge its way when it
  // reaches its corner, until all four edges have been walked. The faces the
  // view shows wind clockwise on the screen, so for them the edge to the
  // previous corner is the left one.
  Edge left_edge = EdgeFrom(corners, top, (top + 3) % 4);
  Edge right_edge = EdgeFrom(corners, top, (top + 1) % 4);
  int edges_begun = 2;
  const auto advance = [&](Edge& edge, int direction) {
    edge = EdgeFrom(corners, edge.to, (edge.to + direction + 4) % 4);
    ++edges_begun;
  };
  for (int32_t y = corners[static_cast<size_t>(top)].y; y < kFillRowLimit; ++y) {
    while (y >= left_edge.end_y) {
      if (edges_begun == 4) return;
      advance(left_edge, -1);
    }
    while (y >= right_edge.end_y) {
      if (edges_begun == 4) return;
      advance(right_edge, 1);
    }
    const int32_t left = left_edge.x / 256;
    const int32_t right = right_edge.x / 256;
    if (y >= 0 && y < kStageRows && left < right) {
      const int32_t from = std::max(left, 0);
      const int32_t to = std::min(right, kStageWidth - 1);
      if (from <= to) {
        std::memset(stage.data() + y * kStageWidth + from, colour,
                    static_cast<size_t>(to - from + 1));
      }
    }
    left_edge.x += left_edge.step;
    right_edge.x += right_edge.step;
  }
}
