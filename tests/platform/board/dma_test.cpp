// The 8237 pair: programming a channel, transfers, terminal count.
#include "platform/board/dma.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/memory.h"
#include "platform/machine/ports.h"
#include "tests/machine_fixture.h"

namespace {

using machine_test::SteppedHeadless;

// Programs an 8-bit channel as a driver does: mask, clear flip-flop, mode,
// address, page, count, unmask.
void ProgramByteChannel(uint8_t channel, uint8_t mode, uint32_t address, uint16_t bytes) {
  constexpr uint8_t kPage[4] = {0x87, 0x83, 0x81, 0x82};
  PortOut8(0x0A, static_cast<uint8_t>(0x04 | channel));
  PortOut8(0x0C, 0);
  PortOut8(0x0B, static_cast<uint8_t>(mode | channel));
  PortOut8(static_cast<uint16_t>(channel * 2), static_cast<uint8_t>(address));
  PortOut8(static_cast<uint16_t>(channel * 2), static_cast<uint8_t>(address >> 8));
  PortOut8(kPage[channel], static_cast<uint8_t>(address >> 16));
  PortOut8(static_cast<uint16_t>(channel * 2 + 1), static_cast<uint8_t>(bytes - 1));
  PortOut8(static_cast<uint16_t>(channel * 2 + 1), static_cast<uint8_t>((bytes - 1) >> 8));
  PortOut8(0x0A, channel);
}

TEST(Dma, MemoryToDeviceStopsAtTerminalCount) {
  pc::Machine machine(SteppedHeadless());
  for (int index = 0; index < 100; ++index)
    *PhysicalPtr(0x90000 + index) = static_cast<uint8_t>(index);
  ProgramByteChannel(1, 0x48, 0x90000, 64);  // single mode, read (memory to device)
  pc::DmaControllers& dma = machine.dma();
  ASSERT_TRUE(dma.IsChannelReady(1));
  std::array<uint8_t, 40> chunk{};
  EXPECT_EQ(dma.ReadFromMemory(1, chunk), 40u);
  EXPECT_EQ(chunk[39], 39);
  EXPECT_FALSE(dma.IsTerminalCount(1));
  EXPECT_EQ(dma.ReadFromMemory(1, chunk), 24u);
  EXPECT_EQ(chunk[23], 63);
  EXPECT_TRUE(dma.IsTerminalCount(1));
  EXPECT_FALSE(dma.IsChannelReady(1));
  EXPECT_EQ(dma.ReadFromMemory(1, chunk), 0u);
  // The status register shows TC for channel 1 once; reading clears it.
  EXPECT_EQ(PortIn8(0x08) & 0x0F, 0x02);
  EXPECT_EQ(PortIn8(0x08) & 0x0F, 0x00);
  // The current address and count read back through the flip-flop.
  PortOut8(0x0C, 0);
  EXPECT_EQ(PortIn8(0x02), 0x40);
  EXPECT_EQ(PortIn8(0x02), 0x00);
  EXPECT_EQ(PortIn8(0x03), 0xFF);
  EXPECT_EQ(PortIn8(0x03), 0xFF);
}

TEST(Dma, AutoInitialiseStartsAgain) {
  pc::Machine machine(SteppedHeadless());
  const std::vector<uint8_t> samples = {1, 2, 3, 4};
  ProgramByteChannel(3, 0x54, 0x20000, 4);  // auto-initialise, write (device to memory)
  pc::DmaControllers& dma = machine.dma();
  EXPECT_EQ(dma.WriteToMemory(3, samples), 4u);
  EXPECT_TRUE(dma.IsChannelReady(3));
  const std::vector<uint8_t> more = {9, 8};
  EXPECT_EQ(dma.WriteToMemory(3, more), 2u);
  EXPECT_EQ(*PhysicalPtr(0x20000), 9);
  EXPECT_EQ(*PhysicalPtr(0x20001), 8);
  EXPECT_EQ(*PhysicalPtr(0x20002), 3);
}

TEST(Dma, AddressWrapsInsideItsPage) {
  pc::Machine machine(SteppedHeadless());
  *PhysicalPtr(0x3FFFF) = 0xAA;
  *PhysicalPtr(0x30000) = 0xBB;
  *PhysicalPtr(0x40000) = 0xCC;
  ProgramByteChannel(1, 0x48, 0x3FFFF, 2);
  std::array<uint8_t, 2> bytes{};
  EXPECT_EQ(machine.dma().ReadFromMemory(1, bytes), 2u);
  EXPECT_EQ(bytes[0], 0xAA);
  EXPECT_EQ(bytes[1], 0xBB);  // not 0xCC: the page register does not count
}

TEST(Dma, WordChannelsAddressWords) {
  pc::Machine machine(SteppedHeadless());
  for (int index = 0; index < 8; ++index)
    *PhysicalPtr(0x60000 + index) = static_cast<uint8_t>(0x10 + index);
  // Channel 5: word address 30000h / 2 in page 6 (bit 0 ignored), 2 words.
  PortOut8(0xD4, 0x05);
  PortOut8(0xD8, 0);
  PortOut8(0xD6, 0x49);
  PortOut8(0xC4, 0x00);
  PortOut8(0xC4, 0x00);
  PortOut8(0x8B, 0x06);
  PortOut8(0xC6, 0x01);
  PortOut8(0xC6, 0x00);
  PortOut8(0xD4, 0x01);
  std::array<uint8_t, 5> bytes{};
  // Whole words only: five bytes asked, four moved.
  EXPECT_EQ(machine.dma().ReadFromMemory(5, bytes), 4u);
  EXPECT_EQ(bytes[3], 0x13);
  EXPECT_TRUE(machine.dma().IsTerminalCount(5));
  EXPECT_EQ(PortIn8(0xD0) & 0x02, 0x02);
}

TEST(Dma, CountingDownReadsBackwards) {
  pc::Machine machine(SteppedHeadless());
  for (int index = 0; index < 4; ++index)
    *PhysicalPtr(0x50000 + index) = static_cast<uint8_t>(0x20 + index);
  ProgramByteChannel(1, 0x68, 0x50003, 4);  // single mode, read, addresses count down
  std::array<uint8_t, 6> bytes{};
  EXPECT_EQ(machine.dma().ReadFromMemory(1, bytes), 4u);
  EXPECT_EQ(bytes[0], 0x23);
  EXPECT_EQ(bytes[1], 0x22);
  EXPECT_EQ(bytes[3], 0x20);
  EXPECT_TRUE(machine.dma().IsTerminalCount(1));
}

TEST(Dma, NothingAboveOneMebibyte) {
  pc::Machine machine(SteppedHeadless());
  *PhysicalPtr(0x00000) = 0x11;
  ProgramByteChannel(1, 0x48, 0x100000, 3);  // page 10h
  std::array<uint8_t, 3> bytes{};
  EXPECT_EQ(machine.dma().ReadFromMemory(1, bytes), 3u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[2], 0xFF);
  ProgramByteChannel(3, 0x44, 0x100000, 2);  // write: the bytes go nowhere
  const std::vector<uint8_t> samples = {7, 7};
  EXPECT_EQ(machine.dma().WriteToMemory(3, samples), 2u);
  EXPECT_EQ(*PhysicalPtr(0x00000), 0x11);
}

// A word channel's 128 KiB block at A0000h runs out of the video window into
// the memory above it; one transfer takes both sides.
TEST(Dma, WordTransferLeavesTheVideoWindow) {
  pc::Machine machine(SteppedHeadless());
  std::vector<uint8_t> bank(pc::kVideoWindowBytes, 0);
  bank[0xFFFE] = 0x31;
  bank[0xFFFF] = 0x32;
  machine.SetVideoWindow(bank.data());
  *PhysicalPtr(0xB0000) = 0x41;
  *PhysicalPtr(0xB0001) = 0x42;
  // Channel 5: word address AFFFEh / 2, page Ah, 2 words.
  PortOut8(0xD4, 0x05);
  PortOut8(0xD8, 0);
  PortOut8(0xD6, 0x49);
  PortOut8(0xC4, 0xFF);
  PortOut8(0xC4, 0x7F);
  PortOut8(0x8B, 0x0A);
  PortOut8(0xC6, 0x01);
  PortOut8(0xC6, 0x00);
  PortOut8(0xD4, 0x01);
  std::array<uint8_t, 4> bytes{};
  EXPECT_EQ(machine.dma().ReadFromMemory(5, bytes), 4u);
  EXPECT_EQ(bytes, (std::array<uint8_t, 4>{0x31, 0x32, 0x41, 0x42}));
}

TEST(Dma, MaskRegistersAndMasterClear) {
  pc::Machine machine(SteppedHeadless());
  ProgramByteChannel(1, 0x48, 0x1000, 16);
  pc::DmaControllers& dma = machine.dma();
  PortOut8(0x0F, 0x02);  // all-mask register: only channel 1 masked
  EXPECT_FALSE(dma.IsChannelReady(1));
  PortOut8(0x0E, 0);  // clear all masks
  EXPECT_TRUE(dma.IsChannelReady(1));
  PortOut8(0x0D, 0);  // master clear masks everything
  EXPECT_FALSE(dma.IsChannelReady(1));
  EXPECT_FALSE(dma.IsChannelReady(8));
}

}  // namespace
