// The grey-level backgrounds, all shown through the grey ramp (index i is
// grey i div 4) and all dark enough that lettering and drawings, which only
// brighten, stand out on them:
//   item 3, the message pages' 320x240 background, enlarged to 640x480;
//   item 4, the 3D bars' 320x200 stage under the 4 x 4 grid of boxes;
//   item 9, the survey screen's tile, shown at half its brightness;
//   item 10, the oscilloscope's 86x83 graticule tile.
#include <algorithm>
#include <cmath>

#include "tools/artwork/artwork.h"

namespace artwork {

namespace {

IndexedImage FromGrey(const GreyImage& grey) {
  IndexedImage image(grey.width, grey.height);
  image.palette = GreyRamp();
  for (std::size_t i = 0; i < grey.pixels.size(); ++i) image.pixels[i] = GreyByte(grey.pixels[i]);
  return image;
}

// ---- message pages ---------------------------------------------------------

// A dark sky with faint nebula and stars, and the ringed planet of the title
// rising dark against its own rim light in the lower right.
GreyImage MessageBackground() {
  constexpr int kW = 320, kH = 240;
  GreyImage image(kW, kH);
  const double cx = 246, cy = 182, radius = 84;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const double nx = (x - kW / 2.0) / kW, ny = (y - kH / 2.0) / kH;
      const double vignette = 1 - 1.6 * (nx * nx + ny * ny);
      const double cloud = FractalNoise(x / 70.0, y / 70.0, 5, 303);
      double v = 0.05 + 0.07 * vignette + 0.11 * std::pow(Clamp01((cloud - 0.35) / 0.65), 1.5);
      const double dx = (x - cx) / radius, dy = (y - cy) / radius;
      const double d = std::sqrt(dx * dx + dy * dy);
      // The ring: a thin ellipse around the planet, tilted like the title's.
      const double rx = dx * 0.95 + dy * 0.30, ry = (-dx * 0.30 + dy * 0.95) / 0.30;
      const double rd = std::sqrt(rx * rx + ry * ry);
      const double ring = SmoothStep(1.30, 1.40, rd) * (1 - SmoothStep(2.05, 2.20, rd)) *
                          (0.7 + 0.3 * std::sin(rd * 38));
      const bool ring_in_front = ry > 0;
      if (!ring_in_front || d > 1) v += ring * 0.07;
      // The disc, its edge smoothed over a pixel.
      const double disc = SmoothStep(1 + 0.6 / radius, 1 - 0.6 / radius, d);
      if (disc > 0) {
        const double rim =
            std::pow(std::min(d, 1.0), 6) * Clamp01(-(dx * 0.7 + dy * 0.7) / d + 0.3);
        const double bands = 0.5 + 0.5 * std::sin((dy * 0.95 - dx * 0.3) * 14);
        double planet = 0.025 + 0.02 * bands + 0.22 * rim;
        if (ring_in_front) planet += ring * 0.08;
        v = v + (planet - v) * disc;
      }
      image.at(x, y) = v;
    }
  }
  Scatter scatter(240);
  for (int star = 0; star < 260; ++star) {
    const int x = static_cast<int>(scatter.Unit() * kW), y = static_cast<int>(scatter.Unit() * kH);
    const double bright = 0.10 + 0.30 * std::pow(scatter.Unit(), 4);
    const double dx = (x - cx) / radius, dy = (y - cy) / radius;
    if (dx * dx + dy * dy < 1) continue;
    image.at(x, y) = std::max(image.at(x, y), bright);
  }
  return image;
}

// ---- 3D bars stage -----------------------------------------------------------

// The bars mode's view of its box grid (rotations in 512ths of a turn about
// x, y and z, then a perspective divide), so the floor lies under the boxes.
struct BarsView {
  double sa, ca, sb, cb, sc, cc;
  BarsView() {
    const auto turn = [](int units) { return 2 * M_PI * units / 512.0; };
    sa = std::sin(turn(50)), ca = std::cos(turn(50));
    sb = std::sin(turn(305)), cb = std::cos(turn(305));
    sc = std::sin(turn(511)), cc = std::cos(turn(511));
  }
  // A model point turned into view space (x, y, z); the eye looks along -z
  // from z = 512 and the screen is x * 512 / (512 - z) + 160, likewise y + 100.
  std::array<double, 3> Turn(double x, double y, double z) const {
    const double y1 = y * ca - z * sa, z1 = y * sa + z * ca;
    const double x2 = x * cb - z1 * sb, z2 = x * sb + z1 * cb;
    return {x2 * cc - y1 * sc, x2 * sc + y1 * cc, z2};
  }
  // The model floor point (y = 100) seen at a screen point: the turn is
  // linear, so screen = projection(x * X + 100 * Y + z * Z) is two linear
  // equations in x and z. False when the floor is not in front of the eye there.
  bool FloorPoint(double sx, double sy, double& x, double& z) const {
    const auto ax = Turn(1, 0, 0), ay = Turn(0, 100, 0), az = Turn(0, 0, 1);
    const double u = sx - 160, v = sy - 100;
    // u * (512 - Z) = 512 * X and v * (512 - Z) = 512 * Y.
    const double a11 = 512 * ax[0] + u * ax[2], a12 = 512 * az[0] + u * az[2];
    const double b1 = u * 512 - 512 * ay[0] - u * ay[2];
    const double a21 = 512 * ax[1] + v * ax[2], a22 = 512 * az[1] + v * az[2];
    const double b2 = v * 512 - 512 * ay[1] - v * ay[2];
    const double determinant = a11 * a22 - a12 * a21;
    if (std::abs(determinant) < 1e-9) return false;
    x = (b1 * a22 - a12 * b2) / determinant;
    z = (a11 * b2 - a21 * b1) / determinant;
    return ax[2] * x + ay[2] + az[2] * z < 500;
  }
};

GreyImage BarsStage() {
  constexpr int kW = 320, kH = 202;  // two rows more than shown: the item holds 64512 bytes
  const BarsView view;
  GreyImage image(kW, kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // The back wall: dark, with faint horizontal scan bands.
      const double wall = 0.05 + 0.05 * (1 - y / 200.0) + 0.012 * std::sin(y * 0.9);
      double fx = 0, fz = 0;
      if (!view.FloorPoint(x, y, fx, fz)) {
        image.at(x, y) = wall;
        continue;
      }
      // Cells of 80 x 60 around the boxes' places; a glowing line between cells.
      const double cell_x = (fx - 250 + 40) / 80, cell_z = (fz + 30) / 60;
      const double ex = std::abs(cell_x - std::round(cell_x)) * 80;
      const double ez = std::abs(cell_z - std::round(cell_z)) * 60;
      const double line = std::max(std::exp(-ex * ex / 6), std::exp(-ez * ez / 6));
      const bool inside = cell_x > -3 && cell_x < 1 && cell_z > 0 && cell_z < 4;
      const double fade = std::exp(-std::max(0.0, std::hypot(fx - 110, fz - 90) - 150) / 90);
      double v = 0.09 + 0.05 * FractalNoise(fx / 30, fz / 30, 3, 404);
      v += line * (inside ? 0.22 : 0.10);
      image.at(x, y) = std::max(wall, v * fade + wall * (1 - fade));
    }
  }
  return image;
}

// ---- survey tile ---------------------------------------------------------------

// Tread plate: raised bars in a herringbone, on brushed steel; seamless.
GreyImage SurveyTile() {
  constexpr int kSize = 64;
  GreyImage height(kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      double h = 0;
      // Each 16 x 16 cell holds one bar, leaning the other way in the next cell.
      for (int cy = -1; cy <= 4; ++cy) {
        for (int cx = -1; cx <= 4; ++cx) {
          const double mx = cx * 16 + 8.0, my = cy * 16 + 8.0;
          const double lean = ((cx + cy) % 2 == 0) ? 1 : -1;
          const double dx = x - mx, dy = y - my;
          const double u = (dx + lean * dy) / std::sqrt(2.0), v = (dx - lean * dy) / std::sqrt(2.0);
          const double bar = Clamp01(1 - std::pow(u / 8.5, 2) - std::pow(v / 2.4, 2));
          h = std::max(h, std::sqrt(bar));
        }
      }
      height.at(x, y) = h;
    }
  }
  GreyImage image(kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const auto at = [&](int px, int py) {
        return height.at((px + kSize) % kSize, (py + kSize) % kSize);
      };
      const double slope = (at(x - 1, y - 1) - at(x + 1, y + 1)) * 0.9;
      const double brushed = FractalNoise(x / 32.0, y / 2.0, 3, 909, 2);
      const double base = 0.42 + 0.10 * brushed;
      image.at(x, y) = Clamp01(base + 0.10 * at(x, y) + slope * 0.45);
    }
  }
  return image;
}

// ---- oscilloscope tile -----------------------------------------------------------

// One cell of a scope's graticule: dark glass with scan lines, a faint line
// along the top and left edge and dotted fifths, so the tiled screen reads as
// a grid of 86 x 83 cells.
GreyImage ScopeTile() {
  constexpr int kW = 86, kH = 83;
  GreyImage image(kW, kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      double v = 0.075 + 0.02 * FractalNoise(x / 43.0, y / 41.5, 3, 1010, 2);
      if (y % 2 == 1) v -= 0.015;
      // Tenths of a cell along its top and left edges, fifths as dots inside.
      const auto tenth = [](int at, int size) { return (at * 10) % size < 10; };
      const auto fifth = [](int at, int size) { return (at * 5) % size < 5; };
      const bool line = x == 0 || y == 0;
      const bool tick = (y <= 2 && tenth(x, kW)) || (x <= 2 && tenth(y, kH));
      const bool dot = fifth(x, kW) && fifth(y, kH);
      if (line)
        v = 0.24;
      else if (tick)
        v = 0.19;
      else if (dot)
        v = 0.17;
      image.at(x, y) = v;
    }
  }
  return image;
}

// The bars mode's boxes, drawn as it draws them, to see the stage under them.
void DrawBarsBoxes(IndexedImage& screen, const int (&levels)[16]) {
  std::array<int, 512> sine{}, cosine{};
  for (int i = 0; i < 512; ++i) {
    sine[static_cast<std::size_t>(i)] =
        static_cast<int>(std::lround(std::sin(2 * M_PI * i / 512) * 4096));
    cosine[static_cast<std::size_t>(i)] =
        static_cast<int>(std::lround(std::cos(2 * M_PI * i / 512) * 4096));
  }
  const auto rotate = [&](int& x, int& y, int& z) {
    const int a = 50, b = 305, c = 511;
    const int y1 = (y * cosine[a] - z * sine[a]) / 4096, z1 = (y * sine[a] + z * cosine[a]) / 4096;
    const int x2 = (x * cosine[b] - z1 * sine[b]) / 4096,
              z2 = (x * sine[b] + z1 * cosine[b]) / 4096;
    const int x3 = (x2 * cosine[c] - y1 * sine[c]) / 4096,
              y3 = (x2 * sine[c] + y1 * cosine[c]) / 4096;
    x = x3, y = y3, z = z2;
  };
  constexpr int kUnit[8][3] = {{20, 20, 30},  {20, -20, 30},  {-20, -20, 30},  {-20, 20, 30},
                               {20, 20, -30}, {20, -20, -30}, {-20, -20, -30}, {-20, 20, -30}};
  constexpr int kFaces[6][4] = {{0, 3, 2, 1}, {5, 6, 7, 4}, {1, 2, 6, 5},
                                {2, 3, 7, 6}, {3, 0, 4, 7}, {0, 1, 5, 4}};
  constexpr int kNormals[6][3] = {{0, 0, 4096},  {0, 0, -4096}, {0, -4096, 0},
                                  {-4096, 0, 0}, {0, 4096, 0},  {4096, 0, 0}};
  for (int column = 0; column < 4; ++column) {
    for (int row = 3; row >= 0; --row) {
      const int level = levels[column + 4 * row];
      double sx[8], sy[8];
      for (int k = 0; k < 8; ++k) {
        int x = kUnit[k][0] + 250 - 80 * column;
        int y = kUnit[k][1] == 20 ? 100 : 100 - level;
        int z = k < 4 ? 60 * row + 20 : 60 * row - 20;
        rotate(x, y, z);
        sx[k] = x * 512 / (512 - z) + 160;
        sy[k] = y * 512 / (512 - z) + 100;
      }
      for (int f = 0; f < 6; ++f) {
        int nx = kNormals[f][0], ny = kNormals[f][1], nz = kNormals[f][2];
        rotate(nx, ny, nz);
        if (nz < 0) continue;
        const int shade = (nz * 63) >> 12;
        const int colour =
            shade == 29 ? level / 2 + 20 : static_cast<int>(std::lround(shade / 1.3));
        if (colour > 63) continue;
        // Fill the quadrilateral by testing every pixel against its edges.
        for (int py = 0; py < screen.height; ++py) {
          for (int px = 0; px < screen.width; ++px) {
            int negative = 0, positive = 0;
            for (int e = 0; e < 4; ++e) {
              const int p0 = kFaces[f][e], p1 = kFaces[f][(e + 1) % 4];
              const double cross =
                  (sx[p1] - sx[p0]) * (py - sy[p0]) - (sy[p1] - sy[p0]) * (px - sx[p0]);
              negative += cross < 0;
              positive += cross > 0;
            }
            if (negative == 0 || positive == 0)
              screen.at(px, py) = static_cast<uint8_t>(colour * 4);
          }
        }
      }
    }
  }
}

uint8_t Identity(uint8_t v) { return v; }
uint8_t Halve(uint8_t v) { return static_cast<uint8_t>((v >> 1) & 0x7F); }

}  // namespace

void AddBackgroundItems(Artwork& art) {
  const IndexedImage message = FromGrey(MessageBackground());
  art.Add("ORBANDEL", 3, "03-message-background.gfx", GfxRaw(message, true));

  const IndexedImage stage = FromGrey(BarsStage());
  Bytes stage_pixels(stage.pixels.begin(), stage.pixels.begin() + 64512);
  art.Add("ORBANDEL", 4, "04-bars-stage.gfx", GfxRawBytes(320, 200, GreyRamp(), stage_pixels));

  const IndexedImage survey = FromGrey(SurveyTile());
  art.Add("ORBANDEL", 9, "09-survey-tile.gfx", GfxRaw(survey, true));

  const IndexedImage scope = FromGrey(ScopeTile());
  art.Add("ORBANDEL", 10, "10-scope-tile.gfx", GfxRaw(scope, true));

  // Previews as the screens show them.
  IndexedImage page(640, 480);
  page.palette = GreyRamp();
  for (int r = 0; r < 240; ++r) {
    const int below = std::min(r + 1, 239);
    for (int c = 0; c < 319; ++c) {
      const int a0 = message.at(c, r), a1 = message.at(c + 1, r);
      const int b0 = message.at(c, below), b1 = message.at(c + 1, below);
      page.at(2 * c, 2 * r) = static_cast<uint8_t>(a0);
      page.at(2 * c + 1, 2 * r) = static_cast<uint8_t>((a0 + a1) / 2);
      page.at(2 * c, 2 * r + 1) = static_cast<uint8_t>((a0 + b0) / 2);
      page.at(2 * c + 1, 2 * r + 1) = static_cast<uint8_t>((a0 + a1 + b0 + b1) / 4);
    }
  }
  IndexedImage old_page = page;
  const char* lines[] = {"Orbandel Player 3.57",
                         "Brightfold Sound Lab",
                         "",
                         "Video Card: Orbandel VESA BIOS",
                         "Video Memory: 2048k, VESA version is 2.0",
                         "CPU type is 80486DX 66MHz, FPU is 80487"};
  for (int i = 0; i < 6; ++i)
    DrawStyleTextCentred(old_page, art, "OLDSTYLE", 30 + 30 * i, lines[i], 1.0);
  art.AddPreview("orbandel-03-message-page-old-style", ToRgb(old_page));
  const char* help[] = {"General Keys:",
                        "    F1: Online help",
                        "    Ctrl+F1: Screenshot",
                        "    Escape twice: Quit player",
                        "",
                        "Module Specific Keys:",
                        "    Page Up: Previous pattern",
                        "    Ctrl+A: Save volume and panning options"};
  for (int i = 0; i < 8; ++i) {
    DrawStyleText(page, art, "NEWSTYLE", 20, 20 + 15 * i, help[i], 1.5);
    DrawStyleText(page, art, "NEWSTYLE", 20, 20 + 15 * i, std::string(70, ' ') + help[i], 1.5);
  }
  art.AddPreview("orbandel-03-message-page-new-style", ToRgb(page));

  IndexedImage bars(320, 200);
  bars.palette = GreyRamp();
  std::copy(stage.pixels.begin(), stage.pixels.begin() + 64000, bars.pixels.begin());
  art.AddPreview("orbandel-04-bars-stage", ToRgb(bars));
  const int levels[16] = {64, 40, 12, 50, 30, 58, 22, 8, 44, 0, 36, 60, 16, 26, 52, 4};
  DrawBarsBoxes(bars, levels);
  art.AddPreview("orbandel-04-bars-with-boxes", ToRgb(bars));

  IndexedImage survey_screen(800, 600);
  survey_screen.palette = GreyRamp();
  TileGfx(survey_screen, GfxRaw(survey, true), Halve);
  const char* labels[] = {"Video Card", "CPU Type", "Soundcard Found", "Output Chip"};
  const char* values[] = {"Orbandel VESA BIOS (2048k)", "80486DX 66MHz, FPU is 80487",
                          "Gravis UltraSound at 240h IRQ5 DMA1", "44KHz, 16bits, Stereo, GF1"};
  for (int n = 0; n < 4; ++n) {
    DrawStyleText(survey_screen, art, "OLDSTYLE", 10, 50 + 40 * n, labels[n], 1.0);
    DrawStyleText(survey_screen, art, "OLDSTYLE", 230, 50 + 40 * n, values[n], 1.0);
  }
  DrawStyleTextCentred(survey_screen, art, "OLDSTYLE", 570, "Checking Program Integrity", 1.0);
  for (int y = 570; y <= 610 && y < 600; ++y) {
    for (int x = 0; x < 300; ++x) survey_screen.at(x, y) = 255 - survey_screen.at(x, y);
  }
  art.AddPreview("orbandel-09-survey-screen", ToRgb(survey_screen));

  IndexedImage scope_screen(640, 480);
  scope_screen.palette = GreyRamp();
  TileGfx(scope_screen, GfxRaw(scope, true), Identity);
  DrawStyleTextCentred(scope_screen, art, "OLDSTYLE", 20, "Space Debris", 1.0);
  for (int side = 0; side < 2; ++side) {
    for (int j = 1; j <= 300; ++j) {
      const double phase = j * 0.09 + side;
      const int y = 150 + static_cast<int>(std::sin(phase) * std::sin(j * 0.013) * 60);
      scope_screen.at(side * 320 + j + 8, y) = 250;
    }
    for (int k = 1; k <= 62; ++k) {
      const int h = static_cast<int>(60 * std::exp(-k / 14.0));
      for (int col = 0; col < 3; ++col) {
        for (int y = 325 - h; y <= 325; ++y)
          scope_screen.at(320 * side + 4 * k + 38 + col, y) = 250;
      }
    }
  }
  art.AddPreview("orbandel-10-scope-screen", ToRgb(scope_screen));
}

}  // namespace artwork
