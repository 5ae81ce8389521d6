/*
 * Tests the extended memory calls and the multiplex interrupt through which a program finds the
 * XMS driver and other resident software. Each test starts a machine and keeps it alive in a
 * local, because the Xms and Multiplex functions take no machine argument. The XMS tests follow
 * blocks from allocation through moves and resizing to the errors for bad handles and ranges. The
 * multiplex tests compare raw register calls with the helper functions that wrap the same probes.
 */
#include "platform/dos/xms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/multiplex.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory.h"
#include "platform/testing/stepped_settings.h"

namespace {

// The pool size is given in bytes, while the XMS calls count in KiB, so 1024 * 1024 here shows up
// as 1024 in a query.
std::unique_ptr<pc::Machine> StartMachine(uint32_t xms_bytes, uint16_t handles,
                                          bool installed = true) {
  pc::MachineSettings settings = pc::SteppedSettings({.card_installed = false});
  settings.xms_installed = installed;
  settings.xms_total_bytes = xms_bytes;
  settings.xms_handles = handles;
  return std::make_unique<pc::Machine>(settings);
}

TEST(Xms, AllocatesUntilMemoryOrHandlesRunOut) {
  auto machine = StartMachine(1024 * 1024, 6);
  uint16_t largest = 0;
  uint16_t total = 0;
  ASSERT_EQ(XmsQueryFree(largest, total), kXmsOk);
  EXPECT_EQ(total, 1024);
  EXPECT_EQ(largest, 1024);

  std::vector<uint16_t> handles;
  // Four blocks of 256 KiB use up the whole 1024 KiB while two of the six handles are still free,
  // so the next failure is about memory and not handles.
  for (int i = 0; i < 4; ++i) {
    uint16_t handle = 0;
    ASSERT_EQ(XmsAllocate(256, handle), kXmsOk);
    EXPECT_NE(handle, 0);
    handles.push_back(handle);
  }
  uint16_t handle = 0;
  EXPECT_EQ(XmsAllocate(1, handle), kXmsOutOfMemory);
  EXPECT_EQ(handle, 0);
  // With nothing free, the query itself returns an error besides setting the total to zero.
  EXPECT_EQ(XmsQueryFree(largest, total), kXmsOutOfMemory);
  EXPECT_EQ(total, 0);

  ASSERT_EQ(XmsFree(handles[1]), kXmsOk);
  ASSERT_EQ(XmsQueryFree(largest, total), kXmsOk);
  EXPECT_EQ(total, 256);
  // The block has 256 KiB and 256 more are free, so 512 is the most it can reach and 513 is one
  // too many.
  EXPECT_EQ(XmsResize(handles[0], 513), kXmsOutOfMemory);
  EXPECT_EQ(XmsResize(handles[0], 512), kXmsOk);
  EXPECT_EQ(XmsQueryFree(largest, total), kXmsOutOfMemory);

  // Zero-sized blocks still take handles: six in all.
  ASSERT_EQ(XmsResize(handles[0], 0), kXmsOk);
  // Three handles are still in use after the one freed above, so three more make six. The next
  // call fails for want of a handle even though shrinking the first block released 512 KiB.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(XmsAllocate(0, handle), kXmsOk);
  EXPECT_EQ(XmsAllocate(0, handle), kXmsOutOfHandles);
}

TEST(Xms, BadHandlesAreRefused) {
  auto machine = StartMachine(1024 * 1024, 4);
  uint16_t handle = 0;
  ASSERT_EQ(XmsAllocate(16, handle), kXmsOk);
  ASSERT_EQ(XmsFree(handle), kXmsOk);
  // In turn: zero, which never names a block, a handle already freed, a number above the four
  // handles of this machine, and the largest value.
  const uint16_t bad_handles[] = {0, handle, 5, 0xFFFF};
  for (const uint16_t bad : bad_handles) {
    EXPECT_EQ(XmsFree(bad), kXmsInvalidHandle) << bad;
    EXPECT_EQ(XmsResize(bad, 1), kXmsInvalidHandle) << bad;
  }
  uint16_t good = 0;
  ASSERT_EQ(XmsAllocate(16, good), kXmsOk);
  XmsMove move;
  move.length = 2;
  // Only one block is allocated at this point, so handle 3 is within the range of four but not in
  // use.
  move.source_handle = 3;
  move.destination_handle = good;
  EXPECT_EQ(XmsMoveBlock(move), kXmsInvalidSourceHandle);
  move.source_handle = good;
  move.destination_handle = 3;
  EXPECT_EQ(XmsMoveBlock(move), kXmsInvalidDestinationHandle);
}

TEST(Xms, MovesCarryExactBytesBothWays) {
  auto machine = StartMachine(1024 * 1024, 8);
  uint16_t block = 0;
  uint16_t other = 0;
  ASSERT_EQ(XmsAllocate(4, block), kXmsOk);
  ASSERT_EQ(XmsAllocate(4, other), kXmsOk);

  // 1000 bytes from an odd conventional address to an odd block offset.
  uint8_t* source = FarPtr(0x1234, 0x0001);
  // The pattern changes from byte to byte, so a copy shifted by one would not compare equal.
  for (int i = 0; i < 1000; ++i) source[i] = static_cast<uint8_t>(i * 7 + 3);
  // Handle 0 stands for conventional memory, and its offset is then a far address with the segment
  // in the high word. The fields are length, source handle and offset, then destination handle and
  // offset.
  XmsMove store{1000, 0, (uint32_t{0x1234} << 16) | 0x0001, block, 3};
  ASSERT_EQ(XmsMoveBlock(store), kXmsOk);
  // Block to block, then back to another conventional address.
  XmsMove copy{1000, block, 3, other, 1025};
  ASSERT_EQ(XmsMoveBlock(copy), kXmsOk);
  XmsMove fetch{1000, other, 1025, 0, (uint32_t{0x2000} << 16) | 0x0FFF};
  ASSERT_EQ(XmsMoveBlock(fetch), kXmsOk);
  EXPECT_EQ(std::memcmp(FarPtr(0x2000, 0x0FFF), source, 1000), 0);
  EXPECT_EQ(FarPtr(0x2000, 0x0FFF)[1000], 0);  // not a byte more

  // Growing a block keeps what it holds.
  ASSERT_EQ(XmsResize(other, 8), kXmsOk);
  // The target is cleared first; otherwise the bytes of the earlier fetch would still be there and
  // the comparison would prove nothing.
  std::memset(FarPtr(0x2000, 0x0FFF), 0, 1000);
  ASSERT_EQ(XmsMoveBlock(fetch), kXmsOk);
  EXPECT_EQ(std::memcmp(FarPtr(0x2000, 0x0FFF), source, 1000), 0);

  struct Case {
    XmsMove move;
    uint8_t error;
  };
  // Lengths must be even. An offset beyond the block is an offset error, but a valid offset with
  // too long a run is a length error: 2 + 4096 passes the 4096-byte end. A zero length is accepted
  // even at offset 4096, exactly the end of the block. In the far address case, FFFFh:FFF0h is
  // linear 10FFE0h.
  const Case cases[] = {
      {{999, 0, 0, block, 0}, kXmsInvalidLength},
      {{2, 0, 0, block, 4097}, kXmsInvalidDestinationOffset},
      {{4096, 0, 0, block, 2}, kXmsInvalidLength},
      {{2, block, 5000, 0, 0}, kXmsInvalidSourceOffset},
      {{32, 0, 0xFFFF'FFF0, block, 0}, kXmsInvalidSourceOffset},  // past the first megabyte
      {{4096, block, 0, 0, 0x1000'0000}, kXmsOk},
      {{0, block, 4096, other, 0}, kXmsOk},
  };
  for (const Case& c : cases) EXPECT_EQ(XmsMoveBlock(c.move), c.error) << c.move.length;
}

TEST(Xms, NoDriverAnswersNotImplemented) {
  auto machine = StartMachine(1024 * 1024, 8, false);
  EXPECT_FALSE(XmsInstalled());
  uint16_t handle = 0;
  EXPECT_EQ(XmsAllocate(1, handle), kXmsNotImplemented);
  MultiplexRegisters registers;
  registers.ax = 0x4300;
  CallMultiplex(registers);
  // AX coming back unchanged is how a program sees that no driver took the call.
  EXPECT_EQ(registers.ax, 0x4300);
  EXPECT_FALSE(MultiplexXmsInstalled());
  EXPECT_EQ(MultiplexXmsEntryPoint(), 0u);
}

// Kept outside the test because the title callback captures nothing and can reach only static
// storage.
std::string last_title;

TEST(Multiplex, AnswersAsPlainDosWithAnXmsDriver) {
  auto machine = StartMachine(1024 * 1024, 8);
  MultiplexRegisters registers;
  registers.ax = 0x4300;
  CallMultiplex(registers);
  EXPECT_EQ(registers.ax & 0xFF, 0x80);
  // Clearing the registers makes a nonzero ES proof that the call filled it in. The driver's entry
  // point is returned in ES:BX.
  registers = {};
  registers.ax = 0x4310;
  CallMultiplex(registers);
  EXPECT_NE(registers.es, 0);
  EXPECT_EQ(MultiplexXmsEntryPoint(), (uint32_t{registers.es} << 16) | registers.bx);
  EXPECT_TRUE(MultiplexXmsInstalled());

  // Nobody answers the Windows, cache, DoubleSpace and CD-ROM probes.
  const uint16_t probes[] = {0x160A, 0x1600, 0x1684, 0x4A10, 0x4A11,
                             0xFE00, 0x1500, 0x150B, 0xD8C0, 0xCC01};
  for (const uint16_t ax : probes) {
    // Each register gets its own marker, so a change to one or a swap between two would show.
    MultiplexRegisters probe{ax, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777};
    CallMultiplex(probe);
    EXPECT_EQ(probe.ax, ax);
    EXPECT_EQ(probe.bx, 0x1111);
    EXPECT_EQ(probe.si, 0x4444);
    EXPECT_EQ(probe.es, 0x7777);
  }
  // The program's probes read the same interrupt: nothing answers them either.
  EXPECT_EQ(MultiplexWindowsVersion(), 0);
  EXPECT_EQ(MultiplexVirtualDeviceEntry(0x048B), 0u);
  EXPECT_EQ(MultiplexCdromDriveCount(), 0);
  EXPECT_FALSE(MultiplexSmartDriveInstalled());

  // The title call hands the text at ES:DI to the front end.
  pc::InstallHostSetTitle([](std::string_view title) { last_title = std::string(title); });
  // The text has 30 characters, and the 31st byte copied is its terminating zero. CX allows up to
  // 127 bytes below, so it is this zero that ends the title.
  std::memcpy(FarPtr(0x3000, 0x0010), "Orbandel Player (Fileselector)", 31);
  MultiplexRegisters title{0x168E, 0, 127, 0, 0, 0x0010, 0, 0x3000};
  CallMultiplex(title);
  EXPECT_EQ(last_title, "Orbandel Player (Fileselector)");
  MultiplexSetTitle(std::string(200, 'x'));
  // A longer title is cut to 127 characters, not refused.
  EXPECT_EQ(last_title.size(), 127u);
  // Removes the callback so that titles set later no longer reach this test's variable.
  pc::InstallHostSetTitle(nullptr);
}

TEST(Multiplex, AWindowsHostReportsItsVersionOnly) {
  pc::MachineSettings settings;
  settings.front_end = pc::FrontEnd::kHeadless;
  settings.stepped_clock = true;
  settings.card_installed = false;
  // The major version is in the high byte and the minor in the low one, so this is 3.11.
  settings.windows_version = 0x030B;
  pc::Machine machine(settings);
  MultiplexRegisters version{0x160A, 0, 0x2222};
  CallMultiplex(version);
  EXPECT_EQ(version.ax, 0);
  EXPECT_EQ(version.bx, 0x030B);
  // Only AX and BX carry the answer; the marker in CX must survive.
  EXPECT_EQ(version.cx, 0x2222);
  EXPECT_EQ(MultiplexWindowsVersion(), 0x030B);
  MultiplexRegisters device{0x1684, 0x048B};
  CallMultiplex(device);
  // Reporting a Windows version does not bring device entry points with it: AX is unchanged and ES
  // stays zero.
  EXPECT_EQ(device.ax, 0x1684);
  EXPECT_EQ(device.es, 0);
}

}  // namespace
