#pragma once
// The program's own access to the Gravis UltraSound (a GF1, or an InterWave
// in its GF1 mode): the configuration from ULTRASND, finding, resetting and
// setting up the card at start-up, and the few services the rest of the
// program asks for (DRAM bytes and size, voice positions, the card's
// names). Playback is the engine's, which reads ULTRASND and drives the card
// on its own.
#include <cstdint>
#include <string>
#include <string_view>

// The card's configuration: its base port, DMA channels and interrupts.
struct GusConfig {
  uint16_t port = 0x220;
  uint16_t play_dma = 1;
  uint16_t record_dma = 1;
  uint16_t gf1_irq = 11;
  uint16_t midi_irq = 5;
};

// Reads an ULTRASND text ("220,1,1,11,5") into config, which starts with the
// defaults; fields are replaced as they are read. True when all five were
// read. The port's digits count as hexadecimal digits, but only 0-9 are
// taken, so "2A0" ends the port at "2" and the next field fails at "A".
bool ParseUltrasnd(std::string_view text, GusConfig& config);

// Start-up of the card unit: clears its state and reads ULTRASND.
void GusReadConfiguration();
// Whether ULTRASND gave a whole configuration, or a card search found one.
bool GusConfigurationRead();
// The configuration in use (the defaults until one was read).
const GusConfig& GusConfiguration();

// Start-up check, right after the configuration was read: finds, opens and
// resets the card, and ends the program with a diagnosis screen when that
// fails (exit code 0 without a configuration, 2 without a card at the port,
// 3 when it cannot be opened, 4 when it cannot be reset). windows_name is
// the name of the Windows that hosts the program, empty under plain DOS.
//
// Without a configuration but with the command-line word gus, the card is
// looked for at the usual ports 210h-260h and the first that answers is used
// with the default DMA channels and interrupts (220h when none answers).
void GusStartupCheck(std::string_view windows_name);
// Whether the card in use was found by that search instead of ULTRASND.
bool GusFoundBySearch();
// The first of the ports 210h, 220h, ... 260h where a card answers, 0 if none.
uint16_t GusFindCard();

// Resets the card at base and looks whether its DRAM keeps two test bytes
// (they are put back). The card unit works at base from then on.
bool GusProbe(uint16_t base);
// Takes the configuration, probes, resets with that many voices (14..32),
// programs the IRQ and DMA latches, hooks the card's interrupt lines and
// turns the line output on. Fails for an interrupt above 15 or a DMA channel
// above 7 before touching the card.
bool GusOpen(const GusConfig& config, uint8_t voices);
// Fails for a voice count outside 14..32, or when the card does not come out
// of reset running.
bool GusReset(uint8_t voices);

// The bytes written to the card's DMA and IRQ latches for a configuration:
// each holds the first channel's latch code in bits 0-2 and the second's in
// bits 3-5, or bit 6 ("combine") when both are the same and not 0. Channels
// and interrupts without a latch code are programmed as 0.
struct GusLatchBytes {
  uint8_t dma = 0;
  uint8_t irq = 0;
};
GusLatchBytes GusLatchValues(uint16_t play_dma, uint16_t record_dma, uint16_t gf1_irq,
                             uint16_t midi_irq);
void GusProgramLatches(uint16_t play_dma, uint16_t record_dma, uint16_t gf1_irq, uint16_t midi_irq);

// One byte of DRAM (20-bit address). These do not disable interrupts: they
// serve the memory test (no module plays) and the oscilloscope (reads only).
uint8_t GusPeek(uint32_t address);
void GusPoke(uint32_t address, uint8_t value);
// The DRAM in KiB as found by writing every KiB (0..1023; a 1 MiB card gives 1023).
uint16_t GusDramSize();

// A voice's current position: (high word * 128 + low word / 256) mod 65536,
// that is the address in 20.9 form without its fraction.
uint16_t GusVoicePosition(uint8_t voice);
// The same position whole, as the registers hold it: the 20-bit DRAM address
// ((high word bits 12..0) << 7 | low word bits 15..9), so a voice past the
// first 64 KiB of card memory is found where it plays.
uint32_t GusVoiceAddress(uint8_t voice);
// Whether the voice is stopped (bit 0 or 1 of its voice control).
bool GusVoiceStopped(uint8_t voice);

// "GUS Plug&Play" with INTERWAVE set, else "GUS Max" with ULTRA16, else
// "Gravis UltraSound".
std::string GusCardName();
// "InterWave" with INTERWAVE set, else "GF1".
std::string GusChipName();
// The card's set-up tool: "IWINIT" with INTERWAVE set, else "ULTRINIT".
std::string GusSetupToolName();
// Bits per sample of the card's output.
constexpr uint8_t GusSampleWidth() { return 16; }
