#pragma once
// The system BIOS of the virtual PC: the BIOS data area at 0040h, the power-on
// set-up of the interrupt controllers, timer and vector table, and the timer
// tick (IRQ 0 counts ticks at 0040:006C and calls interrupt 1Ch).
#include <cstdint>

namespace pc {

class Machine;

// Offsets in the BIOS data area (segment 0040h).
namespace bda {
constexpr uint16_t kSegment = 0x0040;
constexpr uint16_t kEquipment = 0x10;            // word: installed hardware
constexpr uint16_t kMemoryKib = 0x13;            // word: conventional memory in KiB
constexpr uint16_t kKeyboardFlags = 0x17;        // byte: shift and lock states
constexpr uint16_t kKeyboardFlags2 = 0x18;       // byte: left Ctrl/Alt and keys held
constexpr uint16_t kKeyboardHead = 0x1A;         // word: next keystroke to read
constexpr uint16_t kKeyboardTail = 0x1C;         // word: where the next keystroke goes
constexpr uint16_t kKeyboardBuffer = 0x1E;       // 16 words
constexpr uint16_t kVideoMode = 0x49;            // byte
constexpr uint16_t kColumns = 0x4A;              // word
constexpr uint16_t kPageBytes = 0x4C;            // word
constexpr uint16_t kPageOffset = 0x4E;           // word: start of the active page
constexpr uint16_t kCursorPositions = 0x50;      // 8 words, column low, row high
constexpr uint16_t kCursorShape = 0x60;          // word: end line low, start line high
constexpr uint16_t kActivePage = 0x62;           // byte
constexpr uint16_t kCrtcPort = 0x63;             // word
constexpr uint16_t kTickCount = 0x6C;            // dword: ticks since midnight
constexpr uint16_t kMidnight = 0x70;             // byte: the tick count passed midnight
constexpr uint16_t kBreak = 0x71;                // byte: bit 7 after Ctrl+Break
constexpr uint16_t kHardDiskCount = 0x75;        // byte
constexpr uint16_t kKeyboardBufferStart = 0x80;  // word
constexpr uint16_t kKeyboardBufferEnd = 0x82;    // word
constexpr uint16_t kRowsMinusOne = 0x84;         // byte
constexpr uint16_t kCharacterHeight = 0x85;      // word
constexpr uint16_t kKeyboardFlags3 = 0x96;       // byte: enhanced keyboard, right Ctrl/Alt
constexpr uint16_t kKeyboardLeds = 0x97;         // byte
}  // namespace bda

uint8_t BdaRead8(uint16_t offset);
uint16_t BdaRead16(uint16_t offset);
uint32_t BdaRead32(uint16_t offset);
void BdaWrite8(uint16_t offset, uint8_t value);
void BdaWrite16(uint16_t offset, uint16_t value);
void BdaWrite32(uint16_t offset, uint32_t value);

// Ticks in a day at 1193182 / 65536 Hz; at this count the tick count starts
// again at 0 and the midnight flag is set.
constexpr uint32_t kTicksPerDay = 0x1800B0;

// The power-on set-up. Runs once when the machine starts, before the other
// BIOS extensions (video, mouse) put in their own vectors and fields.
class Bios {
 public:
  explicit Bios(Machine& machine);
  Bios(const Bios&) = delete;
  Bios& operator=(const Bios&) = delete;
};

// The default handlers the vector table starts with.
void BiosTimerInterrupt();  // vector 08h
void BiosUserTick();        // vector 1Ch: does nothing

}  // namespace pc
