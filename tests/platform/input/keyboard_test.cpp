// The US keyboard translation and the BIOS keystroke queue.
#include "platform/input/keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/board/bios.h"
#include "platform/input/host_input.h"
#include "platform/machine/clock.h"
#include "tests/machine_fixture.h"

namespace {

using machine_test::SteppedHeadless;
using pc::HostKey;

// Tests the keyboard in two stages. TranslateHostKey is called without a machine and turns a host
// key and its modifiers into a BIOS keystroke word. The queue tests build a machine, feed it with
// KeyboardPressKey and take keystrokes out with KeyAvailable and ReadKey, sometimes looking
// directly at the BIOS data area behind them. The idle tests measure how much machine time polling
// and waiting use; they run on the stepped clock so the times are exact, except the last, which
// needs real time and a second thread.
constexpr uint8_t kNone = 0;
constexpr uint8_t kShift = pc::kHostShift;
constexpr uint8_t kCtrl = pc::kHostCtrl;
constexpr uint8_t kAlt = pc::kHostAlt;
constexpr uint8_t kCaps = pc::kHostCapsLock;
constexpr uint8_t kNum = pc::kHostNumLock;

// The expected word holds the scan code in its high byte and the character in its low byte: 0x1E61
// is scan 1Eh with 'a'. Zero means that the key queues nothing.
struct TranslationCase {
  HostKey key;
  uint8_t modifiers;
  uint16_t enhanced;  // as function 10h gives it
};

// Codes as a PC BIOS queues them, including every key the player reads.
// clang-format off
constexpr TranslationCase kTranslations[] = {
    {HostKey::kA, kNone, 0x1E61},          {HostKey::kA, kShift, 0x1E41},
    {HostKey::kA, kCaps, 0x1E41},          {HostKey::kA, kCaps | kShift, 0x1E61},
    {HostKey::kA, kCtrl, 0x1E01},          {HostKey::kD, kCtrl, 0x2004},
    {HostKey::kF, kCtrl, 0x2106},          {HostKey::kL, kCtrl, 0x260C},
    {HostKey::kP, kAlt, 0x1900},           {HostKey::kS, kAlt, 0x1F00},
    {HostKey::kD, kAlt, 0x2000},           {HostKey::kM, kAlt, 0x3200},
    {HostKey::kN, kAlt, 0x3100},           {HostKey::kT, kAlt, 0x1400},
    {HostKey::kZ, kAlt, 0x2C00},           {HostKey::kC, kAlt, 0x2E00},
    {HostKey::kA, kCtrl | kAlt, 0x1E00},   {HostKey::k1, kNone, 0x0231},
    {HostKey::k1, kShift, 0x0221},         {HostKey::k2, kShift, 0x0340},
    {HostKey::k2, kCtrl, 0x0300},          {HostKey::k9, kShift, 0x0A28},
    {HostKey::k0, kShift, 0x0B29},         {HostKey::k0, kCaps, 0x0B30},
    {HostKey::k1, kAlt, 0x7800},           {HostKey::kMinus, kCtrl, 0x0C1F},
    {HostKey::kLeftBracket, kNone, 0x1A5B}, {HostKey::kRightBracket, kNone, 0x1B5D},
    {HostKey::kLeftBracket, kShift, 0x1A7B}, {HostKey::kEnter, kNone, 0x1C0D},
    {HostKey::kEnter, kCtrl, 0x1C0A},      {HostKey::kEnter, kAlt, 0x1C00},
    {HostKey::kEscape, kNone, 0x011B},     {HostKey::kBackspace, kNone, 0x0E08},
    {HostKey::kBackspace, kCtrl, 0x0E7F},  {HostKey::kTab, kShift, 0x0F00},
    {HostKey::kSpace, kCtrl, 0x3920},      {HostKey::kSemicolon, kShift, 0x273A},
    {HostKey::kF1, kNone, 0x3B00},         {HostKey::kF1, kShift, 0x5400},
    {HostKey::kF1, kCtrl, 0x5E00},         {HostKey::kF1, kAlt, 0x6800},
    {HostKey::kF10, kNone, 0x4400},        {HostKey::kF10, kAlt, 0x7100},
    {HostKey::kF11, kNone, 0x8500},        {HostKey::kF12, kCtrl, 0x8A00},
    {HostKey::kUp, kNone, 0x48E0},         {HostKey::kDown, kNone, 0x50E0},
    {HostKey::kPageUp, kNone, 0x49E0},     {HostKey::kPageDown, kNone, 0x51E0},
    {HostKey::kHome, kCtrl, 0x77E0},       {HostKey::kDelete, kNone, 0x53E0},
    {HostKey::kUp, kAlt, 0x9800},          {HostKey::kKeypad8, kNone, 0x4800},
    {HostKey::kKeypad8, kNum, 0x4838},     {HostKey::kKeypad8, kNum | kShift, 0x4800},
    {HostKey::kKeypad7, kCtrl, 0x7700},    {HostKey::kKeypadPeriod, kNum, 0x532E},
    {HostKey::kKeypadDivide, kNone, 0xE02F}, {HostKey::kKeypadEnter, kCtrl, 0xE00A},
    {HostKey::kKeypadMultiply, kNone, 0x372A}, {HostKey::kKeypadMinus, kAlt, 0x4A00},
    {HostKey::kPrintScreen, kCtrl, 0x7200},
    // Keys that queue nothing by themselves.
    {HostKey::kLeftShift, kShift, 0},      {HostKey::kCapsLock, kCaps, 0},
    {HostKey::kKeypad5, kAlt, 0},          {HostKey::k3, kCtrl, 0},
};
// clang-format on

TEST(KeyboardTranslation, UsTable) {
  // The table also fixes how modifiers combine: Caps Lock and Shift cancel out on a letter
  // (0x1E61), Caps Lock leaves digits alone (0x0B30), and Alt wins over Ctrl (0x1E00).
  for (const TranslationCase& c : kTranslations) {
    EXPECT_EQ(pc::TranslateHostKey(c.key, c.modifiers), c.enhanced)
        << "key " << int(c.key) << " modifiers " << int(c.modifiers);
  }
}

// Every printable key of the typewriter block gives a distinct unshifted code.
TEST(KeyboardTranslation, EveryTypewriterKeyHasItsOwnCode) {
  std::vector<uint16_t> seen;
  // Walks the enum by number, so the test depends on the typewriter keys staying contiguous from
  // kGrave to kSlash. A key inserted in that range with a code of its own changes the total below.
  for (int key = int(HostKey::kGrave); key <= int(HostKey::kSlash); ++key) {
    const uint16_t code = pc::TranslateHostKey(HostKey(key), kNone);
    if (code == 0) continue;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), code), 0) << "key " << key;
    seen.push_back(code);
  }
  // Without this total, a translation that returned 0 for every key would pass, because zero codes
  // are skipped above.
  EXPECT_EQ(seen.size(), 50u);
}

struct ReadCase {
  HostKey key;
  uint8_t modifiers;
  uint16_t read_key;  // what ReadKey gives the program
};

// ReadKey gives the older form of a keystroke, so the E0h marks of the enhanced form must be
// folded away: Up goes from 0x48E0 to 0x4800, and the keypad's divide key from 0xE02F to 0x352F,
// the scan code of the main slash key.
TEST(KeyboardQueue, ReadKeyGivesExtendedKeysWithAsciiZero) {
  const ReadCase cases[] = {
      {HostKey::kUp, kNone, 0x4800},          {HostKey::kPageDown, kNone, 0x5100},
      {HostKey::kHome, kCtrl, 0x7700},        {HostKey::kF1, kCtrl, 0x5E00},
      {HostKey::kEnter, kAlt, 0x1C00},        {HostKey::kEnter, kCtrl, 0x1C0A},
      {HostKey::kKeypadEnter, kNone, 0x1C0D}, {HostKey::kKeypadDivide, kNone, 0x352F},
      {HostKey::kQ, kShift, 0x1051},
  };
  pc::Machine machine(SteppedHeadless());
  for (const ReadCase& c : cases) {
    pc::KeyboardPressKey(c.key, c.modifiers);
    ASSERT_TRUE(KeyAvailable());
    EXPECT_EQ(ReadKey(), c.read_key) << "key " << int(c.key);
    // One press must give exactly one keystroke. This also leaves the queue empty for the next
    // case.
    EXPECT_FALSE(KeyAvailable());
  }
  // The same key as the first case, read through the enhanced call, keeps its E0h. The folding
  // therefore belongs to the read and not to what is queued.
  pc::KeyboardPressKey(HostKey::kUp, kNone);
  EXPECT_EQ(ReadKeyEnhanced(), 0x48E0);
}

// Every key the player, the selector and the database viewer act on, as
// ReadKey gives it: a normal key by its ASCII code, an extended key by ASCII 0
// and its scan code. The grey Delete key is extended (scan 53h); the
// type-ahead search's Delete (127) is Ctrl+Backspace, as on a PC.
struct ProgramKeyCase {
  const char* name;
  HostKey key;
  uint8_t modifiers;
  // Zero marks an extended key, which is then told apart by its scan code. For the other keys the
  // scan field is just a filler 0 and is not compared.
  uint8_t ascii;
  uint8_t scan;  // checked when ascii is 0
};

// clang-format off
constexpr ProgramKeyCase kProgramKeys[] = {
    {"Ctrl+A", HostKey::kA, kCtrl, 1, 0},          {"Ctrl+D", HostKey::kD, kCtrl, 4, 0},
    {"Ctrl+F", HostKey::kF, kCtrl, 6, 0},          {"Ctrl+Enter", HostKey::kEnter, kCtrl, 10, 0},
    {"Ctrl+keypad Enter", HostKey::kKeypadEnter, kCtrl, 10, 0},
    {"Ctrl+L", HostKey::kL, kCtrl, 12, 0},         {"Enter", HostKey::kEnter, kNone, 13, 0},
    {"keypad Enter", HostKey::kKeypadEnter, kNone, 13, 0},
    {"Escape", HostKey::kEscape, kNone, 27, 0},    {"Backspace", HostKey::kBackspace, kNone, 8, 0},
    {"Ctrl+Backspace", HostKey::kBackspace, kCtrl, 127, 0},
    {"(", HostKey::k9, kShift, 40, 0},             {")", HostKey::k0, kShift, 41, 0},
    {"[", HostKey::kLeftBracket, kNone, 91, 0},    {"]", HostKey::kRightBracket, kNone, 93, 0},
    {"1", HostKey::k1, kNone, 49, 0},              {"2", HostKey::k2, kNone, 50, 0},
    {"3", HostKey::k3, kNone, 51, 0},              {"4", HostKey::k4, kNone, 52, 0},
    {"5", HostKey::k5, kNone, 53, 0},              {"6", HostKey::k6, kNone, 54, 0},
    {"7", HostKey::k7, kNone, 55, 0},              {"8", HostKey::k8, kNone, 56, 0},
    {"9", HostKey::k9, kNone, 57, 0},              {"0", HostKey::k0, kNone, 48, 0},
    {"b", HostKey::kB, kNone, 'b', 0},             {"C", HostKey::kC, kShift, 'C', 0},
    {"d", HostKey::kD, kNone, 'd', 0},             {"e", HostKey::kE, kNone, 'e', 0},
    {"f", HostKey::kF, kNone, 'f', 0},             {"g", HostKey::kG, kNone, 'g', 0},
    {"h", HostKey::kH, kNone, 'h', 0},             {"L", HostKey::kL, kCaps, 'L', 0},
    {"m", HostKey::kM, kNone, 'm', 0},             {"n", HostKey::kN, kNone, 'n', 0},
    {"o", HostKey::kO, kNone, 'o', 0},             {"p", HostKey::kP, kNone, 'p', 0},
    {"s", HostKey::kS, kNone, 's', 0},             {"t", HostKey::kT, kNone, 't', 0},
    {"v", HostKey::kV, kNone, 'v', 0},             {"y", HostKey::kY, kNone, 'y', 0},
    {"Alt+E", HostKey::kE, kAlt, 0, 0x12},         {"Alt+T", HostKey::kT, kAlt, 0, 0x14},
    {"Alt+I", HostKey::kI, kAlt, 0, 0x17},         {"Alt+O", HostKey::kO, kAlt, 0, 0x18},
    {"Alt+P", HostKey::kP, kAlt, 0, 0x19},         {"Alt+Enter", HostKey::kEnter, kAlt, 0, 0x1C},
    {"Alt+A", HostKey::kA, kAlt, 0, 0x1E},         {"Alt+S", HostKey::kS, kAlt, 0, 0x1F},
    {"Alt+D", HostKey::kD, kAlt, 0, 0x20},         {"Alt+G", HostKey::kG, kAlt, 0, 0x22},
    {"Alt+Z", HostKey::kZ, kAlt, 0, 0x2C},         {"Alt+C", HostKey::kC, kAlt, 0, 0x2E},
    {"Alt+N", HostKey::kN, kAlt, 0, 0x31},         {"Alt+M", HostKey::kM, kAlt, 0, 0x32},
    {"Alt+shifted P", HostKey::kP, kAlt | kShift, 0, 0x19},
    {"F1", HostKey::kF1, kNone, 0, 0x3B},          {"Ctrl+F1", HostKey::kF1, kCtrl, 0, 0x5E},
    {"Up", HostKey::kUp, kNone, 0, 0x48},          {"keypad Up", HostKey::kKeypad8, kNone, 0, 0x48},
    {"PgUp", HostKey::kPageUp, kNone, 0, 0x49},    {"keypad PgUp", HostKey::kKeypad9, kNone, 0, 0x49},
    {"Down", HostKey::kDown, kNone, 0, 0x50},      {"keypad Down", HostKey::kKeypad2, kNone, 0, 0x50},
    {"PgDn", HostKey::kPageDown, kNone, 0, 0x51},  {"keypad PgDn", HostKey::kKeypad3, kNone, 0, 0x51},
    {"Delete", HostKey::kDelete, kNone, 0, 0x53},  {"Ctrl+Home", HostKey::kHome, kCtrl, 0, 0x77},
    {"Ctrl+keypad Home", HostKey::kKeypad7, kCtrl, 0, 0x77},
};
// clang-format on

TEST(KeyboardQueue, EveryKeyTheProgramReadsArrivesWithItsCode) {
  pc::Machine machine(SteppedHeadless());
  for (const ProgramKeyCase& c : kProgramKeys) {
    SCOPED_TRACE(c.name);
    pc::KeyboardPressKey(c.key, c.modifiers);
    ASSERT_TRUE(KeyAvailable());
    const uint16_t keystroke = ReadKey();
    // Splits the word as a program would: F1 reads as 0x3B00, whose low byte 0 says extended and
    // whose high byte 3Bh names the key.
    EXPECT_EQ(keystroke & 0xFF, c.ascii);
    if (c.ascii == 0) {
      EXPECT_EQ(keystroke >> 8, c.scan);
    }
  }
}

TEST(KeyboardQueue, KeysComeOutInOrderThroughTheBiosBuffer) {
  pc::Machine machine(SteppedHeadless());
  // More keys than the 15-key buffer holds: the rest wait and none is lost.
  const HostKey keys[] = {HostKey::kQ, HostKey::kW, HostKey::kE, HostKey::kR, HostKey::kT,
                          HostKey::kY, HostKey::kU, HostKey::kI, HostKey::kO, HostKey::kP,
                          HostKey::kA, HostKey::kS, HostKey::kD, HostKey::kF, HostKey::kG,
                          HostKey::kH, HostKey::kJ, HostKey::kK, HostKey::kL, HostKey::kZ};
  // All twenty keys are pressed before the first read, so five of them have to wait outside the
  // buffer and move in, still in order, as reads make room.
  for (HostKey key : keys) pc::KeyboardPressKey(key, kNone);
  std::string typed;
  while (KeyAvailable()) typed += static_cast<char>(ReadKey() & 0xFF);
  EXPECT_EQ(typed, "qwertyuiopasdfghjklz");
  // The buffer is the BIOS's: head and tail at 0040:001A/001C, between 001Eh and 003Eh.
  EXPECT_EQ(pc::BdaRead16(pc::bda::kKeyboardHead), pc::BdaRead16(pc::bda::kKeyboardTail));
  // The ring is 32 bytes, or 16 two-byte slots, and one stays free so that equal pointers can mean
  // empty. Twenty keys must wrap around it: without wrapping, the head would end at 1Eh + 40 =
  // 46h, past the limit.
  EXPECT_GE(pc::BdaRead16(pc::bda::kKeyboardHead), 0x1E);
  EXPECT_LT(pc::BdaRead16(pc::bda::kKeyboardHead), 0x3E);
}

TEST(KeyboardQueue, ProgramFlushOfTheBufferDropsKeys) {
  pc::Machine machine(SteppedHeadless());
  pc::KeyboardPressKey(HostKey::kX, kNone);
  ASSERT_TRUE(KeyAvailable());
  // Setting the head equal to the tail is the customary way for a DOS program to flush the
  // keyboard. It works here only if KeyAvailable goes by the pointers in the BIOS data area and
  // not by a private count.
  pc::BdaWrite16(pc::bda::kKeyboardHead, pc::BdaRead16(pc::bda::kKeyboardTail));
  EXPECT_FALSE(KeyAvailable());
}

TEST(KeyboardQueue, ShiftFlagsFollowModifierKeys) {
  pc::Machine machine(SteppedHeadless());
  // The modifiers passed with an event describe the state after it, so pressing Shift already
  // includes kShift, and releasing it below passes only the Ctrl that is still held.
  pc::KeyboardPressKey(HostKey::kRightShift, kShift);
  EXPECT_EQ(KeyShiftFlags() & 0x0F, 0x01);
  pc::KeyboardPressKey(HostKey::kLeftCtrl, kShift | kCtrl);
  // Bit 0 is right Shift and bit 2 is Ctrl of either side, giving 05h. Which Ctrl it was shows in
  // the second flag byte, where bit 0 is the left one.
  EXPECT_EQ(KeyShiftFlags() & 0x0F, 0x05);
  EXPECT_EQ(pc::BdaRead8(pc::bda::kKeyboardFlags2) & 0x01, 0x01);
  pc::KeyboardReleaseKey(HostKey::kRightShift, kCtrl);
  pc::KeyboardReleaseKey(HostKey::kLeftCtrl, kNone);
  EXPECT_EQ(KeyShiftFlags() & 0x0F, 0x00);
  // Lock states come from the host.
  pc::KeyboardPressKey(HostKey::kCapsLock, kCaps | kNum);
  // The mask covers Scroll Lock (10h), Num Lock (20h) and Caps Lock (40h). The expected 60h means
  // the last two are on and Scroll Lock is off.
  EXPECT_EQ(KeyShiftFlags() & 0x70, 0x60);
  EXPECT_FALSE(KeyAvailable());
}

// While Alt is held, keypad digits build up a decimal number instead of queuing keys. Releasing
// Alt queues it as a character with scan code 0: 2, 5, 1 gives 251, which is 0x00FB.
TEST(KeyboardQueue, AltWithKeypadDigitsComposesACode) {
  pc::Machine machine(SteppedHeadless());
  pc::KeyboardPressKey(HostKey::kLeftAlt, kAlt);
  pc::KeyboardPressKey(HostKey::kKeypad2, kAlt);
  pc::KeyboardPressKey(HostKey::kKeypad5, kAlt);
  pc::KeyboardPressKey(HostKey::kKeypad1, kAlt);
  EXPECT_FALSE(KeyAvailable());
  pc::KeyboardReleaseKey(HostKey::kLeftAlt, kNone);
  ASSERT_TRUE(KeyAvailable());
  EXPECT_EQ(ReadKey(), 0x00FB);
}

// An interrupt vector takes a plain function without a context, so the count has to be a global.
// The test resets it before use.
int break_calls = 0;
void CountBreak() { ++break_calls; }

TEST(KeyboardQueue, CtrlBreakEmptiesTheBufferAndCallsVector1B) {
  pc::Machine machine(SteppedHeadless());
  break_calls = 0;
  SetVector(0x1B, CountBreak);
  pc::KeyboardPressKey(HostKey::kA, kNone);
  pc::KeyboardPressKey(HostKey::kPause, kCtrl);
  ASSERT_TRUE(KeyAvailable());
  // The A pressed earlier is gone, and a single zero word stands in its place. A zero from ReadKey
  // is therefore a real keystroke here and does not mean an empty queue.
  EXPECT_EQ(ReadKey(), 0x0000);
  EXPECT_FALSE(KeyAvailable());
  EXPECT_EQ(break_calls, 1);
  // Bit 7 of the BIOS break byte records that Ctrl+Break was pressed.
  EXPECT_EQ(pc::BdaRead8(pc::bda::kBreak) & 0x80, 0x80);
}

// On the stepped clock a program that spins on KeyAvailable would see time stand still unless the
// polling itself moved the clock on. The two bounds allow 99 to 100 milliseconds for the hundred
// polls.
TEST(KeyboardIdle, PollingAnEmptyQueueLetsSteppedTimePass) {
  pc::Machine machine(SteppedHeadless());
  const pc::MachineTime start = MachineNow();
  for (int poll = 0; poll < 100; ++poll) EXPECT_FALSE(KeyAvailable());
  // The first poll does not wait; each one after it waits about a millisecond.
  EXPECT_GE(MachineNow() - start, 99 * pc::kNanosecondsPerMillisecond);
  EXPECT_LE(MachineNow() - start, 100 * pc::kNanosecondsPerMillisecond);
}

// Counts the polls that found a key, not the polls made, so zero is the expected result.
int handler_polls = 0;
void PollingHandler() {
  for (int poll = 0; poll < 10; ++poll) handler_polls += KeyAvailable() ? 1 : 0;
}

// Waiting inside an interrupt handler would move the clock while the handler runs. Ten polls in a
// row, enough to cause waits in ordinary code, must leave the time exactly as it was.
TEST(KeyboardIdle, PollsInsideAHandlerNeverWait) {
  pc::Machine machine(SteppedHeadless());
  const pc::MachineTime start = MachineNow();
  machine.RunHandler(PollingHandler);
  EXPECT_EQ(MachineNow(), start);
  EXPECT_EQ(handler_polls, 0);
}

// The wait is meant for tight loops. With 20 milliseconds between them, each poll counts as a
// first one and costs no time, so a program that does work between polls is not slowed down.
TEST(KeyboardIdle, PollsFarApartDoNotWait) {
  pc::Machine machine(SteppedHeadless());
  for (int poll = 0; poll < 10; ++poll) {
    machine.AdvanceBy(20 * pc::kNanosecondsPerMillisecond);  // the program worked in between
    const pc::MachineTime before = MachineNow();
    EXPECT_FALSE(KeyAvailable());
    EXPECT_EQ(MachineNow(), before);
  }
}

struct TypeOnIdle {
  int idle_calls = 0;
  // Static because the idle hook is a plain function pointer; the object comes back through the
  // context argument.
  static void Hook(void* context) {
    auto* self = static_cast<TypeOnIdle*>(context);
    // Comparing with exactly 5 presses Escape once, however many more idle calls might follow.
    if (++self->idle_calls == 5) pc::KeyboardPressKey(HostKey::kEscape, 0);
  }
};

// ReadKey has to run the idle hook while it waits, as the key it waits for comes from that hook.
// The exact count of 5 also shows that it stops idling as soon as the key is there.
TEST(KeyboardIdle, ReadKeyWaitsUntilAKeyArrives) {
  pc::Machine machine(SteppedHeadless());
  TypeOnIdle typist;
  machine.SetIdleHook(TypeOnIdle::Hook, &typist);
  EXPECT_EQ(ReadKey(), 0x011B);
  EXPECT_EQ(typist.idle_calls, 5);
  // The typist is declared after the machine and so is destroyed before it. Clearing the hook
  // keeps the machine from holding a pointer to a dead object.
  machine.SetIdleHook(nullptr, nullptr);
}

// In real time a key from the front end's thread wakes a waiting ReadKey.
TEST(KeyboardIdle, KeyFromAnotherThreadReachesAWaitingProgram) {
  pc::MachineSettings settings = SteppedHeadless();
  // The key comes from another thread at a moment the test does not control, so the machine runs
  // on the real clock here.
  settings.stepped_clock = false;
  pc::Machine machine(settings);
  std::thread front_end([] {
    for (HostKey key : {HostKey::kO, HostKey::kK, HostKey::kEnter}) pc::KeyboardPressKey(key, 0);
  });
  std::string typed;
  // Enter, with ASCII code 13, ends the loop and is not added to the text. Because ReadKey blocks,
  // a lost Enter would show up as a hang and not as a failed check.
  for (uint16_t key = ReadKey(); (key & 0xFF) != 13; key = ReadKey())
    typed += static_cast<char>(key & 0xFF);
  // Needed before the thread object goes out of scope: destroying a std::thread that is still
  // joinable ends the process.
  front_end.join();
  EXPECT_EQ(typed, "ok");
}

}  // namespace
