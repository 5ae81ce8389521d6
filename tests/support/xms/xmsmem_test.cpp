/*
 * Exercises the extended memory support on a virtual DOS machine: its error texts, its two
 * reports, the heap check that can end the program, and transfers through the shared buffer. Tests
 * that touch the machine build one with StartMachine and hold the pointer to the end, since the
 * calls work on that machine without being handed it. A hook turns a program exit into a C++
 * exception, which lets a test go on after it. The sink and hooks outlast a test, so those that
 * set them clear them again.
 */
#include "support/xmsmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/console.h"
#include "platform/dos/dos.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory.h"
#include "platform/testing/stepped_settings.h"

namespace {

// StartXmsMemory has to follow the construction of the machine, because it sets up against the
// machine that exists at that moment. The caller must keep the returned pointer alive for as long
// as it uses memory calls.
std::unique_ptr<pc::Machine> StartMachine(bool xms_installed = true,
                                          uint32_t xms_bytes = 1024 * 1024) {
  pc::MachineSettings settings = pc::SteppedSettings({.card_installed = false});
  settings.xms_installed = xms_installed;
  settings.xms_total_bytes = xms_bytes;
  auto machine = std::make_unique<pc::Machine>(settings);
  StartXmsMemory();
  return machine;
}

TEST(XmsMemory, ErrorTexts) {
  struct Case {
    uint8_t code;
    const char* text;
  };
  // The last three codes have no text of their own and must fall back to the unknown error line,
  // 0x00 included.
  const Case cases[] = {
      {0x80, "Function not implemeted"},
      {0x94, "A20 line is still enabled"},
      {0xA0, "All extended memory is allocated"},
      {0xA1, "All available extended memory handles are in use"},
      {0xA2, "Handle is invalid"},
      {0xB1, "No UMB's are available"},
      {0xB2, "UMB segment number is invalid"},
      {0x00, "Unknown XMS error!"},
      {0x83, "Unknown XMS error!"},
      {0xFF, "Unknown XMS error!"},
  };
  // The braces turn the code into an int, as a uint8_t would be printed as a character in the
  // failure message.
  for (const Case& c : cases) EXPECT_EQ(XmsErrorText(c.code), c.text) << int{c.code};
}

TEST(XmsMemory, ErrorReportLines) {
  // Code 0xA2 brings in the text "Handle is invalid", to which the report adds an exclamation
  // mark; the other two arguments land in the loc_access and Files found lines.
  const std::vector<std::string> lines = XmsErrorReportLines("_putf", 0xA2, 394);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "Orbandel Player - extended memory (XMS) failure report");
  const std::vector<std::string> rest(lines.begin() + 1, lines.end());
  const std::vector<std::string> expected = {
      "",
      "",
      "An error occurred while accessing XMS!",
      "",
      "",
      "Description: Handle is invalid!",
      "Files found: 394",
      "loc_access: _putf",
      "",
      "Please read documentation for the solutions of memory problems.",
      "If you cannot solve this problem, please report this error to MDW with full",
      "description of your software and hardware configuration! Thank you!",
  };
  EXPECT_EQ(rest, expected);
}

TEST(XmsMemory, ShortageReportBoundaries) {
  const std::vector<std::string> tail = {
      "Please free a little memory up and try again!  If the problem could not",
      "be eliminated by freeing memory up, please refer to the troubleshooting",
      "section of the documentation!",
  };
  struct Case {
    int32_t size;
    int32_t free_heap;
    std::vector<std::string> middle;  // empty with enough: no report at all
  };
  // Memory is enough from size + 17 bytes upward. Up to size 101 the report gives the plain size;
  // from 102 it gives the missing amount, size + 16 - free, in KiB with one decimal and a blank
  // line after it. So 102 against 118 free misses 0 bytes and prints 0.0k, while 64512 against
  // 1000 misses 63528 and prints 62.0k.
  const Case cases[] = {
      {101, 118, {}},
      {101, 117, {"Memory_Operation_Error(101)"}},  // exactly size + 16 is not enough
      {101, 0, {"Memory_Operation_Error(101)"}},
      {102, 119, {}},
      {102, 118, {"Memory_Operation_Error(0.0k)", ""}},
      {102, 0, {"Memory_Operation_Error(0.1k)", ""}},
      {16384, 10000, {"Memory_Operation_Error(6.3k)", ""}},  // 6400 bytes short: 6.25 rounds up
      {64512, 1000, {"Memory_Operation_Error(62.0k)", ""}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = MemoryShortageLines(c.size, c.free_heap);
    if (c.middle.empty()) {
      EXPECT_TRUE(lines.empty()) << c.size << " " << c.free_heap;
      continue;
    }
    std::vector<std::string> expected = {
        "Orbandel Player: Not enough memory to complete operation!"};
    expected.insert(expected.end(), c.middle.begin(), c.middle.end());
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(lines, expected) << c.size << " " << c.free_heap;
  }
}

// Thrown by the exit hook to unwind out of the code that ends the program, carrying the exit code
// to the test's catch.
struct ExitCaught {
  uint8_t code;
};

// The context is the std::string given to ConsoleSetHostSink, so that string must outlive the
// registration.
void CollectText(std::string_view text, void* context) {
  static_cast<std::string*>(context)->append(text);
}

TEST(XmsMemory, NeedMemoryStopsTheProgramOnlyWhenTheHeapIsShort) {
  auto machine = StartMachine();
  std::string output;
  pc::ConsoleSetHostSink(CollectText, &output);
  pc::SetExitHook([](uint8_t code) { throw ExitCaught{code}; });
  // Static, because a lambda without captures can still reach it.
  static int shortage_calls = 0;
  SetMemoryShortageHook([] { ++shortage_calls; });

  // Leave exactly 4096 bytes free.
  uint16_t segment = 0;
  uint16_t largest = 0;
  // A request for 0xFFFF paragraphs cannot be met; it is made for its side result, the size of the
  // largest free block in paragraphs.
  DosAllocate(0xFFFF, segment, largest);
  // 256 paragraphs of 16 bytes are the 4096 to be left over, and the one further paragraph goes to
  // the header DOS puts before a memory block.
  ASSERT_EQ(DosAllocate(largest - 256 - 1, segment, largest), kDosOk);
  ASSERT_EQ(FreeHeapBytes(), 4096);

  // 4079 + 17 is exactly 4096, the largest request that still passes; one byte more, below, is
  // refused.
  NeedMemory(4096 - 17);
  EXPECT_EQ(shortage_calls, 0);
  EXPECT_EQ(output, "");
  // Starts at a value other than the expected 0, so a call that returns without exiting is
  // noticed.
  uint8_t exit_code = 0xFF;
  try {
    NeedMemory(4096 - 16);
  } catch (const ExitCaught& caught) {
    exit_code = caught.code;
  }
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(shortage_calls, 1);
  EXPECT_NE(output.find("Orbandel Player: Not enough memory to complete operation!\r\n"
                        "Memory_Operation_Error(0.0k)\r\n\r\nPlease free"),
            std::string::npos);

  pc::SetExitHook(nullptr);
  SetMemoryShortageHook(nullptr);
  // The sink holds the address of the local output string, which is about to go away.
  pc::ConsoleSetHostSink(nullptr, nullptr);
}

TEST(XmsMemory, TransferBufferInScatteredMemoryIsAShortage) {
  auto machine = StartMachine();
  std::string output;
  pc::ConsoleSetHostSink(CollectText, &output);
  pc::SetExitHook([](uint8_t code) { throw ExitCaught{code}; });

  // 19200 bytes free in all, in two pieces of 9600.
  uint16_t first = 0;
  uint16_t between = 0;
  uint16_t second = 0;
  uint16_t rest = 0;
  uint16_t largest = 0;
  ASSERT_EQ(DosAllocate(600, first, largest), kDosOk);
  // This one-paragraph block stays allocated between the two pieces, so that they cannot merge
  // into one block when they are freed.
  ASSERT_EQ(DosAllocate(1, between, largest), kDosOk);
  ASSERT_EQ(DosAllocate(600, second, largest), kDosOk);
  DosAllocate(0xFFFF, rest, largest);
  // Takes the remaining memory, which leaves the two pieces freed next as the whole heap.
  ASSERT_EQ(DosAllocate(largest, rest, largest), kDosOk);
  DosFree(first);
  DosFree(second);
  ASSERT_EQ(FreeHeapBytes(), 19200);

  uint8_t exit_code = 0xFF;
  try {
    // The total of 19200 bytes would do, but the buffer needs one block. For 16 KiB the largest
    // piece leaves 16384 + 16 - 9600 = 6800 bytes missing, printed as 6.6k.
    AllocateXmsTransferBuffer();
  } catch (const ExitCaught& caught) {
    exit_code = caught.code;
  }
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(XmsTransferBuffer(), 0u);
  EXPECT_NE(output.find("Memory_Operation_Error(6.6k)\r\n"), std::string::npos);

  pc::SetExitHook(nullptr);
  pc::ConsoleSetHostSink(nullptr, nullptr);
}

TEST(XmsMemory, StoreAndFetchThroughTheTransferBuffer) {
  auto machine = StartMachine();
  AllocateXmsTransferBuffer();
  ASSERT_NE(XmsTransferBuffer(), 0u);
  uint8_t* buffer = XmsTransferBufferBytes();
  // Mixing in the high byte of the offset makes neighbouring 256-byte pages differ: offset 0x0001
  // holds 0x01, offset 0x0101 holds 0x00. A copy shifted by a page would therefore show.
  for (uint32_t i = 0; i < kXmsTransferBufferBytes; ++i)
    buffer[i] = static_cast<uint8_t>(i ^ (i >> 8));
  const std::vector<uint8_t> original(buffer, buffer + kXmsTransferBufferBytes);

  EXPECT_TRUE(XmsDetect());
  EXPECT_EQ(XmsFreeTotal(), 1024);
  const uint16_t handle = XmsAlloc(16);
  ASSERT_NE(handle, 0);
  ASSERT_TRUE(XmsStore(XmsTransferBuffer(), kXmsTransferBufferBytes, handle, 0));
  // Wiped so that a match after the fetch can come from extended memory alone.
  std::memset(buffer, 0, kXmsTransferBufferBytes);
  ASSERT_TRUE(XmsFetch(handle, 0, kXmsTransferBufferBytes, XmsTransferBuffer()));
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + kXmsTransferBufferBytes), original);
  EXPECT_EQ(XmsLastError, 0);

  EXPECT_TRUE(XmsRelease(handle));
  EXPECT_FALSE(XmsRelease(handle));
  EXPECT_EQ(XmsLastError, 0xA2);
  // The released handle is now the source of a move, which has its own code, 0xA3, instead of the
  // 0xA2 that a release reports.
  EXPECT_FALSE(XmsFetch(handle, 0, 2, XmsTransferBuffer()));
  EXPECT_EQ(XmsLastError, 0xA3);
  // One KiB more than the 1024 the machine has.
  EXPECT_EQ(XmsAlloc(1025), 0);
  EXPECT_EQ(XmsLastError, 0xA0);
  // Every operation starts with the error cleared.
  EXPECT_NE(XmsAlloc(1), 0);
  EXPECT_EQ(XmsLastError, 0);
}

// Without a driver the calls report failure through their return values while XmsLastError stays
// 0, so a caller cannot rely on the error code to notice it.
TEST(XmsMemory, WithoutADriverEverythingFailsSilently) {
  auto machine = StartMachine(false);
  EXPECT_FALSE(XmsDetect());
  EXPECT_EQ(XmsAlloc(16), 0);
  EXPECT_EQ(XmsLastError, 0);
  EXPECT_EQ(XmsFreeTotal(), 0);
  EXPECT_FALSE(XmsStore(0, 2, 1, 0));
  EXPECT_FALSE(XmsRelease(1));
  EXPECT_EQ(XmsLastError, 0);
}

}  // namespace
