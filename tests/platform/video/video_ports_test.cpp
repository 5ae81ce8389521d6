// The DAC and the input status register as a program sees them on the ports.
#include <gtest/gtest.h>

#include "platform/machine/clock.h"
#include "platform/machine/ports.h"
#include "platform/video/video.h"
#include "platform/video/video_card.h"
#include "platform/video/video_frame.h"
#include "tests/machine_fixture.h"

namespace {

TEST(VideoDac, WritesStepThroughComponentsAndEntriesAndKeepSixBits) {
  pc::Machine machine(machine_test::SteppedHeadless());
  PortOut8(0x3C8, 5);
  for (uint8_t value : {10, 20, 30, 0xFF, 0x41, 0x80}) PortOut8(0x3C9, value);
  EXPECT_EQ(PortIn8(0x3C8), 7);  // the write index has moved past entries 5 and 6
  EXPECT_EQ(PortIn8(0x3C7), 0x00);
  PortOut8(0x3C7, 5);
  EXPECT_EQ(PortIn8(0x3C7), 0x03);  // DAC in read mode
  const uint8_t expected[] = {10, 20, 30, 0x3F, 0x01, 0x00};
  for (uint8_t value : expected) EXPECT_EQ(PortIn8(0x3C9), value);
  uint8_t red = 0, green = 0, blue = 0;
  VideoGetDacRegister(6, red, green, blue);
  EXPECT_EQ(red, 0x3F);
  EXPECT_EQ(green, 0x01);
}

TEST(VideoDac, WholePaletteBurstWrapsToEntryZero) {
  pc::Machine machine(machine_test::SteppedHeadless());
  PortOut8(0x3C8, 0);
  for (int index = 0; index < 768; ++index) PortOut8(0x3C9, static_cast<uint8_t>(index % 64));
  PortOut8(0x3C9, 33);  // the 769th value lands in entry 0 red again
  PortOut8(0x3C7, 255);
  EXPECT_EQ(PortIn8(0x3C9), 765 % 64);
  EXPECT_EQ(PortIn8(0x3C9), 766 % 64);
  EXPECT_EQ(PortIn8(0x3C9), 767 % 64);
  EXPECT_EQ(PortIn8(0x3C9), 33);  // reading wraps too
}

TEST(VideoDac, ModeSetsLoadTheDefaultPalettes) {
  pc::Machine machine(machine_test::SteppedHeadless());
  uint8_t red = 0, green = 0, blue = 0;
  VideoSetMode(0x03);
  VideoGetDacRegister(20, red, green, blue);  // text colour 6 (brown) is DAC entry 20
  EXPECT_EQ(red, 42);
  EXPECT_EQ(green, 21);
  EXPECT_EQ(blue, 0);
  VideoSetMode(0x13);
  VideoGetDacRegister(6, red, green, blue);
  EXPECT_EQ(red, 42);
  EXPECT_EQ(green, 21);
  VideoGetDacRegister(31, red, green, blue);
  EXPECT_EQ(red, 63);  // end of the grey ramp
  VideoGetDacRegister(40, red, green, blue);
  EXPECT_EQ(red, 63);  // pure red in the first hue ring
  EXPECT_EQ(green, 0);
  EXPECT_EQ(blue, 0);
}

// The program's wait for retrace: while bit 3 is set, then until it is set.
void WaitRetrace() {
  while (PortIn8(0x3DA) & 0x08) {}
  while (!(PortIn8(0x3DA) & 0x08)) {}
}

TEST(VideoRetrace, WaitingEndsAtTheStartOfEachRetraceAt70Hertz) {
  pc::Machine machine(machine_test::SteppedHeadless());
  const pc::MachineTime retrace_start = pc::kVideoRetraceStartLine * pc::kVideoLineNs;
  WaitRetrace();
  const pc::MachineTime first = MachineNow();
  EXPECT_EQ(first % pc::kVideoFrameNs, retrace_start);
  WaitRetrace();
  EXPECT_EQ(MachineNow() - first, pc::kVideoFrameNs);
  // 70 frames take about a second of machine time.
  for (int frame = 0; frame < 70; ++frame) WaitRetrace();
  const double seconds = static_cast<double>(MachineNow() - first) / pc::kNanosecondsPerSecond;
  EXPECT_NEAR(seconds, 71 / 70.086, 1e-4);
}

TEST(VideoRetrace, StatusFollowsMachineTimeAndPollingSleepsUntilItChanges) {
  struct StatusCase {
    uint32_t line;
    uint8_t status;
  };
  const StatusCase cases[] = {{0, 0x00},   {399, 0x00}, {400, 0x01}, {411, 0x01},
                              {412, 0x09}, {413, 0x09}, {414, 0x01}, {448, 0x01}};
  for (const StatusCase& c : cases) {
    EXPECT_EQ(pc::VideoCard::InputStatusAt(c.line * pc::kVideoLineNs + 5), c.status) << c.line;
  }
  pc::Machine machine(machine_test::SteppedHeadless());
  machine.AdvanceTo(100 * pc::kVideoLineNs);
  EXPECT_EQ(PortIn8(0x3DA), 0x00);
  EXPECT_EQ(MachineNow(), 100 * pc::kVideoLineNs);  // a first read does not wait
  EXPECT_EQ(PortIn8(0x3DA), 0x01);                  // the same state again: sleep to blanking
  EXPECT_EQ(MachineNow(), 400 * pc::kVideoLineNs);
  EXPECT_EQ(PortIn8(0x3DA), 0x09);
  EXPECT_EQ(MachineNow(), 412 * pc::kVideoLineNs);
  // Time moved on by itself past the retrace: the new state comes at once.
  machine.AdvanceBy(10 * pc::kVideoLineNs);
  EXPECT_EQ(PortIn8(0x3DA), 0x01);
  EXPECT_EQ(MachineNow(), 422 * pc::kVideoLineNs);
}

// In real time a poller that slept until blanking wakes about a millisecond
// late, after the two-line retrace has passed; it must still see the retrace.
TEST(VideoRetrace, APollerWokenLateStillSeesTheRetrace) {
  pc::Machine machine(machine_test::SteppedHeadless());
  machine.AdvanceTo(100 * pc::kVideoLineNs);
  EXPECT_EQ(PortIn8(0x3DA), 0x00);
  EXPECT_EQ(PortIn8(0x3DA), 0x01);                    // slept until blanking at line 400
  machine.AdvanceBy(pc::kNanosecondsPerMillisecond);  // woken late: line 431
  EXPECT_EQ(PortIn8(0x3DA), 0x09);                    // the retrace of lines 412-413
  EXPECT_EQ(PortIn8(0x3DA), 0x01);
  // Work between reads (not a wait) is not stepped over: the state of now.
  machine.AdvanceBy(pc::kNanosecondsPerMillisecond);
  EXPECT_EQ(PortIn8(0x3DA), 0x00);
}

TEST(VideoRetrace, ReadingStatusResetsTheAttributeFlipFlop) {
  pc::Machine machine(machine_test::SteppedHeadless());
  PortOut8(0x3C0, 0x10);  // index: mode control; the next write would be data
  PortIn8(0x3DA);
  PortOut8(0x3C0, 0x11);  // taken as an index again
  PortOut8(0x3C0, 0x2A);  // overscan colour
  EXPECT_EQ(pc::CurrentVideoCard().attribute()[0x11], 0x2A);
  EXPECT_NE(pc::CurrentVideoCard().attribute()[0x10], 0x11);
}

}  // namespace
