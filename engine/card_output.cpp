/*
 * Drives the GF1 through its ports: resets it, fills its DRAM with sample data and passes channel
 * state on to its voices. UploadSample writes byte by byte or in DMA blocks cut at bank borders,
 * and a DMA transfer that times out is repeated by port I/O. Settings, channels and the CardOutput
 * record live in the shared state object. ResetCard fixes voice count and rate constant and arms
 * the DMA warm-up, so it precedes uploads; BuildWorkVolumeTable precedes the commits that read its
 * volumes. CommitRampDown first fades voices about to be repositioned, then CommitVoices sets
 * addresses, volume and pitch and starts them.
 */
#include "engine/card_output.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/engine_state.h"
#include "engine/song.h"
#include "platform/dos/dos.h"
#include "platform/machine/clock.h"
#include "platform/machine/cpu.h"
#include "platform/machine/memory.h"
#include "platform/machine/ports.h"

namespace engine {

namespace {

// Automatic amplification by used channel count 1..32.
constexpr std::array<uint8_t, 32> kAutoAmplification = {64, 64, 64, 64, 64, 63, 63, 62, 62, 61, 61,
                                                        60, 60, 59, 59, 58, 58, 58, 57, 57, 57, 56,
                                                        56, 56, 56, 55, 55, 55, 55, 54, 54, 54};

// A GF1 volume word as an amplitude: 2^exponent x (256 + mantissa), so the
// table's fixed points can be joined linearly in amplitude.
constexpr uint32_t VolumeAmplitude(uint16_t volume) {
  // The exponent is the top four bits, the mantissa the next eight: 0x7FF0 gives (256 + 255) << 7
  // = 65408.
  return (256u + ((volume >> 4) & 0xFF)) << (volume >> 12);
}

// Inverse of VolumeAmplitude, rounded to the nearest mantissa. The amplitude must be at least 256,
// or mantissa - 256 would wrap; the lowest table point, 0x4000, is already 4096.
constexpr uint16_t VolumeFromAmplitude(uint32_t amplitude) {
  int exponent = 0;
  while ((amplitude >> exponent) >= 512) ++exponent;
  const uint32_t unit = 1u << exponent;
  uint32_t mantissa = (amplitude + unit / 2) / unit;
  // Rounding can push the mantissa one past its range. Amplitude 1023 has exponent 1 and rounds to
  // 512, which becomes exponent 2 with mantissa 256, the word 0x2000.
  if (mantissa >= 512) {
    ++exponent;
    mantissa = 256;
  }
  return static_cast<uint16_t>((exponent << 12) | ((mantissa - 256) << 4));
}

struct VolumePoint {
  uint16_t index;
  uint16_t volume;
};
// Indexes and amplitudes must both rise from point to point, and the indexes must run from 0 to
// 256: MakeVolumeTable subtracts neighbours as unsigned values and fills just the entries between
// them.
constexpr std::array<VolumePoint, 13> kVolumePoints = {{{0, 0x4000},
                                                        {1, 0x7000},
                                                        {2, 0x7FF0},
                                                        {3, 0x8FF0},
                                                        {4, 0x9400},
                                                        {8, 0xA600},
                                                        {16, 0xB700},
                                                        {32, 0xC780},
                                                        {64, 0xD7C0},
                                                        {128, 0xE7E0},
                                                        {192, 0xF1F0},
                                                        {255, 0xF7E0},
                                                        {256, 0xF7F0}}};

// Copies the fixed points and fills the gaps by straight lines in amplitude. Between index 4
// (0x9400, amplitude 163840) and index 8 (0xA600, amplitude 360448), entry 6 gets 262144, which is
// the word 0xA000.
constexpr std::array<uint16_t, 257> MakeVolumeTable() {
  std::array<uint16_t, 257> table{};
  for (size_t p = 0; p + 1 < kVolumePoints.size(); ++p) {
    const VolumePoint low = kVolumePoints[p];
    const VolumePoint high = kVolumePoints[p + 1];
    const uint32_t low_amplitude = VolumeAmplitude(low.volume);
    const uint32_t high_amplitude = VolumeAmplitude(high.volume);
    table[low.index] = low.volume;
    for (uint16_t i = low.index + 1; i < high.index; ++i) {
      const uint64_t span = high.index - low.index;
      const uint64_t amplitude =
          low_amplitude +
          (uint64_t{high_amplitude - low_amplitude} * (i - low.index) + span / 2) / span;
      table[i] = VolumeFromAmplitude(static_cast<uint32_t>(amplitude));
    }
  }
  // The loop stores the lower point of each pair, so the last point has to be stored here.
  table[256] = kVolumePoints.back().volume;
  return table;
}

CardOutput& Card() { return state.card; }

// The values read are dropped; the reads serve for the bus time they take, which ResetCard needs
// between its writes to the reset register.
void CardDelay() {
  for (int i = 0; i < 56; ++i) PortIn8(CardPort(kMixControl));
}

// Codes the IRQ latch takes for each line the card can use; any other number gives 0, no line.
uint8_t IrqLatchValue(uint8_t irq) {
  switch (irq) {
    case 2: return 1;
    case 3: return 3;
    case 5: return 2;
    case 7: return 4;
    case 11: return 5;
    case 12: return 6;
    case 15: return 7;
    default: return 0;
  }
}

uint8_t DmaLatchValue(uint8_t dma) {
  switch (dma) {
    case 1: return 1;
    case 3: return 2;
    case 5: return 3;
    case 6: return 4;
    case 7: return 5;
    default: return 0;
  }
}

// The reads are made for their effect: reading these registers acknowledges interrupts the card
// has pending, and the values are not needed.
void ClearCardInterrupts() {
  ReadRegister8(kRegDmaControl);
  ReadRegister8(kRegSamplingControl);
  ReadRegister8(kRegIrqSource);
}

// Splits a 20-bit address over a register pair: bits 7 to 19 go to the high register, bits 0 to 6
// to the top of the low one, with the fraction left zero. Address 0x12345 is written as 0x0246 and
// 0x8A00. The address is used as given, with no translation for 16-bit samples.
void WriteVoiceAddress(uint8_t high_register, uint32_t address) {
  WriteRegister16(high_register, static_cast<uint16_t>((address >> 7) & 0x1FFF));
  WriteRegister16(static_cast<uint8_t>(high_register + 1),
                  static_cast<uint16_t>((address & 0x7F) << 9));
}

// Takes 20 address bits, 1 MiB; higher bits are dropped.
void SetDramAddress(uint32_t address) {
  WriteRegister16(kRegDramLow, static_cast<uint16_t>(address & 0xFFFF));
  WriteRegister8(kRegDramHigh, static_cast<uint8_t>((address >> 16) & 0x0F));
}

// --- DMA uploads ---------------------------------------------------------------

struct DmaPorts {
  uint16_t address, count, page, mask, mode, flip_flop, status;
};

// Channels 0 to 3 sit on the byte controller with adjacent ports, 4 to 7 on the word controller
// with ports two apart. Channel 5 thus has its address at 0xC4, its count at 0xC6 and its page at
// 0x8B.
DmaPorts PortsOf(uint8_t channel) {
  static constexpr std::array<uint16_t, 8> kPages = {0x87, 0x83, 0x81, 0x82,
                                                     0x8F, 0x8B, 0x89, 0x8A};
  const uint16_t page = kPages[channel & 7];
  if (channel < 4) {
    return {static_cast<uint16_t>(channel * 2),
            static_cast<uint16_t>(channel * 2 + 1),
            page,
            0x0A,
            0x0B,
            0x0C,
            0x08};
  }
  const uint16_t index = channel & 3;
  return {static_cast<uint16_t>(0xC0 + index * 4),
          static_cast<uint16_t>(0xC2 + index * 4),
          page,
          0xD4,
          0xD6,
          0xD8,
          0xD0};
}

// Longest the upload waits for the controller's terminal count, in machine
// time; a transfer of 64 KiB takes about 0.1 s on a real card.
constexpr pc::MachineTime kDmaTimeout = 2 * pc::kNanosecondsPerSecond;

// Programs the DMA controller for `bytes` (even) from physical address
// `physical`, starts the card's side of the transfer with `control` and waits
// for the controller's terminal count. `card_start` is already in the form
// register 0x42 takes before its shift (translated for 16-bit channels).
// False when the transfer did not finish in time: both sides are stopped.
bool RunDmaTransfer(uint32_t physical, uint32_t bytes, uint32_t card_start, uint8_t control) {
  const uint8_t channel = CardSettings().dma;
  const bool word_channel = channel >= 4;
  const DmaPorts ports = PortsOf(channel);
  // A word channel counts addresses in words, so bit 16 of the physical address moves into the top
  // of the 16-bit offset and is removed from the page. Physical 0x90000 becomes offset 0x8000 with
  // page 0x08, against offset 0 with page 0x09 on a byte channel.
  const uint32_t address = word_channel ? (physical >> 1) & 0xFFFF : physical & 0xFFFF;
  const uint8_t page =
      static_cast<uint8_t>(word_channel ? (physical >> 16) & 0xFE : physical >> 16);
  // The controller transfers one unit more than its count register says, hence the minus one; zero
  // bytes would wrap, so callers must pass at least one unit.
  const uint32_t count = (word_channel ? bytes / 2 : bytes) - 1;

  // Stays in force until the function returns. The timer interrupt also selects card registers, so
  // it must not come between a register select and its data here.
  InterruptsOff interrupts_off;
  PortOut8(ports.mask, static_cast<uint8_t>(0x04 | (channel & 3)));
  // Resets the byte pointer so that the next address write is taken as the low byte. Two writes
  // bring it back, which is why the count needs no reset of its own.
  PortOut8(ports.flip_flop, 0);
  // Single transfer mode, reading memory towards the card, with rising addresses and no automatic
  // restart.
  PortOut8(ports.mode, static_cast<uint8_t>(0x48 | (channel & 3)));
  PortOut8(ports.address, static_cast<uint8_t>(address & 0xFF));
  PortOut8(ports.address, static_cast<uint8_t>(address >> 8));
  PortOut8(ports.page, page);
  PortOut8(ports.count, static_cast<uint8_t>(count & 0xFF));
  PortOut8(ports.count, static_cast<uint8_t>(count >> 8));
  PortOut8(ports.mask, static_cast<uint8_t>(channel & 3));

  // The register holds the address in units of 16, so the low four bits are lost. For a word
  // channel card_start is already halved, which makes the needed alignment 32 bytes.
  WriteRegister16(kRegDmaAddress, static_cast<uint16_t>(card_start >> 4));
  // This write starts the transfer, so the controller must be programmed and unmasked by now. Bit
  // 2 tells the card that the channel is 16 bits wide.
  WriteRegister8(kRegDmaControl, static_cast<uint8_t>(control | (word_channel ? 0x04 : 0)));

  const pc::MachineTime started = MachineNow();
  bool finished = false;
  for (int polls = 0;; ++polls) {
    // The low four status bits are the terminal counts of the controller's channels, and reading
    // clears them, so one poll that sees the bit has to settle the matter.
    if (PortIn8(ports.status) & (1u << (channel & 3))) {
      finished = true;
      break;
    }
    // Short transfers finish within the first 64 polls without touching the clock; after that each
    // round checks the timeout and idles.
    if (polls >= 64) {
      if (MachineNow() - started > kDmaTimeout) break;
      WaitIdle();
    }
  }
  if (!finished) {
    WriteRegister8(kRegDmaControl, 0);
    PortOut8(ports.mask, static_cast<uint8_t>(0x04 | (channel & 3)));
  }
  // Acknowledges the terminal-count interrupt that the control value has enabled, on success and
  // on timeout alike.
  ReadRegister8(kRegDmaControl);
  PortIn8(CardPort(kIrqStatus));
  return finished;
}

// Writes `bytes` of the read buffer from `buffer_offset` on to card DRAM at
// `card_address`, byte by byte; unsigned data has bit 7 flipped first.
void WriteByPorts(uint32_t buffer_offset, uint32_t bytes, uint32_t card_address,
                  SampleFormat format) {
  uint8_t* buffer = ReadBuffer() + buffer_offset;
  // The flip is made in the buffer itself. After a failed DMA transfer it is still due, as there
  // the card was to flip the bits and the buffer kept its original data.
  if (format == SampleFormat::kUnsigned8) {
    for (uint32_t i = 0; i < bytes; ++i) buffer[i] ^= 0x80;
  }
  for (uint32_t i = 0; i < bytes; ++i) {
    // The address is set anew for each byte, since nothing here relies on the card advancing it.
    SetDramAddress(card_address + i);
    PortOut8(CardPort(kDramData), buffer[i]);
  }
}

// A transfer the card never finishes (its DMA latch names no channel, or not
// the one the controller was programmed for) would leave the samples wrong.
// The upload goes on by port I/O instead, for this module and the next ones
// until the program sets a DMA channel again, and the console says so once.
void NoteDmaStalled() {
  if (state.dma_stalled) return;
  state.dma_stalled = true;
  DosWriteText("GUS DMA channel " + std::to_string(CardSettings().dma) +
               " does not finish its transfers: samples are uploaded by port I/O.\r\n");
}

// One transfer of `bytes` (even, 2..65534) from the read buffer at
// `buffer_offset` to card DRAM at `card_address` (16-byte aligned).
void DmaTransfer(uint32_t buffer_offset, uint32_t bytes, uint32_t card_address,
                 SampleFormat format) {
  const uint32_t physical = pc::LinearAddress(kReadBufferSegment, 0) + buffer_offset;
  // A 16-bit channel needs the word form: card address 0x40020 becomes 0x40010, so register 0x42
  // receives 0x4001.
  const uint32_t card_start = CardSettings().dma >= 4 ? To16BitAddress(card_address) : card_address;
  // Enables the transfer and its terminal-count interrupt. Below, 0x80 has the card flip the top
  // bit of each sample and 0x40 marks the data as 16-bit.
  uint8_t control = 0x21;
  if (format == SampleFormat::kUnsigned8) control |= 0x80;
  if (format == SampleFormat::kSigned16) control |= 0x40;
  // Once a stall is noted no further transfer is tried. The fallback writes the whole block again
  // from its start, covering whatever part the DMA had delivered.
  if (!state.dma_stalled && RunDmaTransfer(physical, bytes, card_start, control)) return;
  NoteDmaStalled();
  WriteByPorts(buffer_offset, bytes, card_address, format);
}

void DmaWarmUp() {
  // Four two-byte transfers from physical address 0 to card address 0 settle
  // the card's DMA logic after a reset, before real data is sent.
  for (int i = 0; i < 4 && !state.dma_stalled; ++i) {
    // The transfers overwrite the first two bytes of card DRAM, so they have to come before any
    // sample data is placed there.
    if (!RunDmaTransfer(0, 2, 0, 0x21)) NoteDmaStalled();
  }
}

// Sends a block that lies in one 256 KiB bank of the card.
void DmaBlock(uint32_t buffer_offset, uint32_t bytes, uint32_t card_address, SampleFormat format) {
  // The controller's count is 16 bits; a full 64 KiB block goes as a short
  // block and its tail. The tail is 32 bytes so that both parts start on
  // the 32-byte boundaries a 16-bit DMA channel needs.
  constexpr uint32_t kTail = 32;
  // A full 65536 bytes goes as 65504 and 32. The tail is moved to the start of the buffer, which
  // is allowed because DmaTransfer returns after the head has been sent or written by ports.
  if (bytes > 0x10000 - kTail) {
    const uint32_t head = 0x10000 - kTail;
    DmaTransfer(buffer_offset, head, card_address, format);
    std::memmove(ReadBuffer(), ReadBuffer() + buffer_offset + head, bytes - head);
    DmaTransfer(0, bytes - head, card_address + head, format);
    return;
  }
  DmaTransfer(buffer_offset, bytes, card_address, format);
}

void UploadByDmaBlocks(uint32_t bytes, uint32_t card_address, SampleFormat format) {
  // Due once after each ResetCard, and put off until an upload really uses DMA.
  if (Card().dma_warm_up_due) {
    DmaWarmUp();
    Card().dma_warm_up_due = false;
  }
  // Word channels move whole words, so an odd length is rounded up: 5 bytes go as 6, the last
  // being whatever the buffer holds there.
  bytes = std::min<uint32_t>((bytes + 1) & ~1u, kReadBufferBytes);
  // A DMA transfer cannot run across a card bank. With 256 KiB banks, 0x200 bytes for 0x3FF00 are
  // split into 0x100 bytes there and 0x100 at 0x40000. The mask needs the bank size to be a power
  // of two.
  const uint32_t bank_end = (card_address & ~(kCardBankBytes - 1)) + kCardBankBytes;
  if (card_address + bytes > bank_end) {
    const uint32_t first = bank_end - card_address;
    DmaBlock(0, first, card_address, format);
    std::memmove(ReadBuffer(), ReadBuffer() + first, bytes - first);
    DmaBlock(0, bytes - first, bank_end, format);
    return;
  }
  DmaBlock(0, bytes, card_address, format);
}

}  // namespace

// --- register access -------------------------------------------------------------

const CardConfig& CardSettings() { return state.settings.card; }

uint16_t CardPort(uint16_t offset) { return static_cast<uint16_t>(CardSettings().port + offset); }

// Select and data are two port writes, so code that the timer interrupt can break into needs
// interrupts off around the call.
void WriteRegister8(uint8_t reg, uint8_t value) {
  PortOut8(CardPort(kRegisterSelect), reg);
  PortOut8(CardPort(kDataHigh), value);
}

void WriteSelectedRegister8(uint8_t value) { PortOut8(CardPort(kDataHigh), value); }

// The 16-bit port write fills the low and high data ports at once.
void WriteRegister16(uint8_t reg, uint16_t value) {
  PortOut8(CardPort(kRegisterSelect), reg);
  PortOut16(CardPort(kDataLow), value);
}

uint8_t ReadRegister8(uint8_t reg) {
  PortOut8(CardPort(kRegisterSelect), reg);
  return PortIn8(CardPort(kDataHigh));
}

void SelectVoice(uint8_t voice) { PortOut8(CardPort(kVoiceSelect), voice); }

uint16_t ActiveVoices() { return Card().active_voices; }
uint32_t RateConstant() { return Card().rate_constant; }

// Being built at compile time, the table is complete before any CardOutput copies it as its
// default work_volume, whatever the order of static initialization.
constinit const std::array<uint16_t, 257> kVolumeTable = MakeVolumeTable();

// Scales each volume word's distance from entry 0 by factor/64, so it works on the logarithmic
// word and not on amplitude. Amplification 48 gives 64/64 and changes nothing; 0xFF picks the
// factor by channel count. With 32 channels that is 54, and the top entry 0xF7F0 drops to 0xDB32.
void BuildWorkVolumeTable(uint8_t amplification, uint16_t used_channels) {
  uint32_t factor = amplification + 16u;
  if (amplification == 0xFF) {
    const uint16_t channels_in_use = std::clamp<uint16_t>(used_channels, 1, kMaxChannels);
    factor = kAutoAmplification[channels_in_use - 1];
  }
  std::array<uint16_t, 257>& work_volume = Card().work_volume;
  // The floor is not scaled, so WorkVolume(0) is the same at any amplification.
  work_volume[0] = kVolumeTable[0];
  for (size_t i = 1; i < kVolumeTable.size(); ++i) {
    const uint32_t scaled =
        ((uint32_t{kVolumeTable[i]} - kVolumeTable[0]) * factor >> 6) + kVolumeTable[0];
    // Strong amplification would run past the top of the card's scale.
    work_volume[i] = static_cast<uint16_t>(std::min<uint32_t>(scaled, 0xFFF0));
  }
}

uint16_t WorkVolume(uint16_t index) { return Card().work_volume[std::min<uint16_t>(index, 256)]; }

void WriteVoicePan(uint8_t voice, uint8_t pan_register) {
  SelectVoice(voice);
  WriteRegister8(kRegPan, pan_register & 0x0F);
}

// Covers the voice count of the last ResetCard and leaves the last of these voices selected.
void StopAllVoices() {
  const uint16_t active_voices = ActiveVoices();
  for (uint8_t voice = 0; voice < active_voices; ++voice) {
    SelectVoice(voice);
    WriteRegister8(kRegVoiceControl, 3);
    WriteRegister8(kRegRampControl, 3);
  }
}

uint8_t PeekDram(uint32_t address) {
  SetDramAddress(address);
  return PortIn8(CardPort(kDramData));
}

void PokeDram(uint32_t address, uint8_t value) {
  SetDramAddress(address);
  PortOut8(CardPort(kDramData), value);
}

// --- loader side -----------------------------------------------------------------

uint8_t* ReadBuffer() { return FarPtr(kReadBufferSegment, 0); }

void ResetCard(uint16_t used_channels) {
  CardOutput& output = Card();
  // Four used channels still give 14 voices. The rate constant may take the raw count, because its
  // entries 0 to 14 are equal.
  output.active_voices = std::clamp<uint16_t>(used_channels, kMinimumVoices, kMaxChannels);
  output.rate_constant = RateConstantFor(used_channels);
  const uint16_t active_voices = output.active_voices;

  // Pulls the chip into reset and releases it, with a delay after each step so that the change
  // takes hold before the next register write.
  WriteRegister8(kRegReset, 0);
  CardDelay();
  WriteRegister8(kRegReset, 1);
  CardDelay();

  WriteRegister8(kRegDmaControl, 0);
  WriteRegister8(kRegTimerControl, 0);
  WriteRegister8(kRegSamplingControl, 0);
  // The register takes the count minus one with the top two bits set: 14 voices are written as
  // 0xCD.
  WriteRegister8(kRegActiveVoices, static_cast<uint8_t>((active_voices - 1) | 0xC0));
  PortIn8(CardPort(kIrqStatus));
  ClearCardInterrupts();

  // Stops all possible voices and not just the active ones, so none keeps running from earlier
  // use.
  for (uint8_t voice = 0; voice < kMaxChannels; ++voice) {
    SelectVoice(voice);
    WriteRegister8(kRegVoiceControl, 3);
    WriteRegister8(kRegRampControl, 3);
  }

  // The IRQ and DMA latches; a latch write is taken only right after a
  // write to the mix register.
  PortOut8(CardPort(kRegisterControl), 5);
  PortOut8(CardPort(kMixControl), 3);
  PortOut8(CardPort(kLatchPort), 0);
  PortOut8(CardPort(kRegisterControl), 0);
  PortOut8(CardPort(kMixControl), 3);
  PortOut8(CardPort(kLatchPort), DmaLatchValue(CardSettings().dma));
  // Bit 6 of the mix register routes the next latch write to the IRQ latch; with it clear, as
  // above, the write goes to the DMA latch.
  PortOut8(CardPort(kMixControl), 0x43);
  PortOut8(CardPort(kLatchPort), IrqLatchValue(CardSettings().irq));
  SelectVoice(0);
  PortOut8(CardPort(kMixControl), 9);
  SelectVoice(0);

  ClearCardInterrupts();
  // Keeps the chip running and turns on its output and its interrupts, which is why pending
  // interrupts are cleared just before.
  WriteRegister8(kRegReset, 7);

  for (uint8_t voice = 0; voice < active_voices; ++voice) {
    SelectVoice(voice);
    // The commits start volume ramps without setting a rate, so they depend on this value.
    WriteRegister8(kRegRampRate, 0x1F);
    WriteRegister16(kRegCurrentVolume, static_cast<uint16_t>(output.work_volume[0] + 0x4E20));
  }
  output.dma_warm_up_due = true;
}

void SetUploadByDma(bool use_dma) { Card().upload_by_dma = use_dma && CardSettings().dma != 0; }
bool UploadByDma() { return Card().upload_by_dma; }

// Zero bytes must stop here, because the DMA count is the length minus one and would wrap.
void UploadSample(uint32_t bytes, uint32_t card_address, SampleFormat format) {
  bytes = std::min(bytes, kReadBufferBytes);
  if (bytes == 0) return;
  if (Card().upload_by_dma) {
    UploadByDmaBlocks(bytes, card_address, format);
  } else {
    WriteByPorts(0, bytes, card_address, format);
  }
}

// Writes one byte past the end of an 8-bit sample and two past a 16-bit one, so placement must
// leave that room. An 8-bit sample at 0x1000 with end 0x200 and a loop from 0x80 has the byte at
// 0x1080 copied to 0x1200; without a loop it is the one at 0x11FF.
void PrepareLoopEnds(const Song& song) {
  for (int i = 0; i < song.instrument_count; ++i) {
    const InstrumentRecord* instrument = song.Instrument(i);
    if (instrument == nullptr) continue;
    for (const SampleRecord& sample : instrument->Samples()) {
      if (!sample.placed || sample.end == 0) continue;
      const uint32_t end = sample.card_address + sample.end;
      if (sample.sample_bits == 1) {
        // Too short to hold one 16-bit value; end - 2 would wrap.
        if (sample.end < 2) continue;
        const uint32_t from =
            sample.card_address + (sample.loop_type == 1 ? sample.loop_start : sample.end - 2);
        const uint8_t low = PeekDram(from);
        const uint8_t high = PeekDram(from + 1);
        PokeDram(end, low);
        PokeDram(end + 1, high);
      } else {
        const uint32_t from =
            sample.card_address + (sample.loop_type != 0 ? sample.loop_start : sample.end - 1);
        PokeDram(end, PeekDram(from));
      }
    }
  }
}

// --- commit ------------------------------------------------------------------------

void CommitRampDown() {
  // Fades each voice that CommitVoices will move one interrupt later, so the jump in the waveform
  // falls at the floor volume and does not click.
  const uint16_t used_channels = state.song.used_channels;
  for (int ch = 0; ch < used_channels && ch < kMaxChannels; ++ch) {
    ChannelState& channel = state.play.channels[ch];
    if (channel.restart_request == kRestartNone && channel.sample_offset == 0) continue;
    SelectVoice(static_cast<uint8_t>(ch));
    WriteRegister8(kRegRampControl, 3);
    // The ramp registers take the top byte of a volume word. The start is the lower bound even
    // though this ramp runs downwards; 0x40 sets the direction.
    WriteRegister8(kRegRampStart, static_cast<uint8_t>(WorkVolume(0) >> 8));
    WriteRegister8(kRegRampEnd,
                   static_cast<uint8_t>(WorkVolume(channel.previous_final_volume) >> 8));
    WriteRegister8(kRegRampControl, 0x40);
    // Tells CommitVoices that the voice now stands at zero, so that it ramps up from there, and
    // makes a nonzero volume count as new for the meter.
    channel.previous_final_volume = 0;
    channel.tick_start_volume = 0;
  }
}

// Works in two passes: the first gives each voice its addresses, volume and pitch, the second
// starts the restarted ones close together with everything in place.
void CommitVoices() {
  const int used = std::min<int>(state.song.used_channels, kMaxChannels);
  std::array<ChannelState, kMaxChannels>& channels = state.play.channels;
  for (int ch = 0; ch < used; ++ch) {
    ChannelState& channel = channels[ch];
    SelectVoice(static_cast<uint8_t>(ch));
    if (channel.restart_request != kRestartNone) {
      // The voice is halted before its addresses change, or it could run on with a mix of old and
      // new bounds.
      WriteRegister8(kRegVoiceControl, 3);
      WriteVoiceAddress(kRegPositionHigh, channel.start_address + channel.sample_offset);
      WriteVoiceAddress(kRegEndHigh, channel.end_address);
      WriteVoiceAddress(kRegLoopStartHigh, channel.loop_start_address);
    } else if (channel.sample_offset != 0) {
      // An offset without a restart moves the position of the voice and leaves its bounds and
      // control as they are.
      WriteVoiceAddress(kRegPositionHigh, channel.start_address + channel.sample_offset);
    }

    const uint32_t meter_clock = state.play.playback.meter_clock;
    if (channel.volume != channel.tick_start_volume) {
      SetMeterLevel(channel, channel.volume, meter_clock);
    }
    uint16_t target = channel.final_volume;
    if ((state.play.playback.channel_enable_mask & (1u << ch)) == 0 || channel.silenced) {
      target = 0;
      SetMeterLevel(channel, 0, meter_clock);
    }
    const uint16_t old_volume = WorkVolume(channel.previous_final_volume);
    const uint16_t new_volume = WorkVolume(target);
    // Ramp bounds have eight bits, so 0xC780 and 0xC7F0 would give an empty ramp; such a small
    // change is written directly.
    if ((old_volume >> 8) == (new_volume >> 8)) {
      WriteRegister16(kRegCurrentVolume, new_volume);
    } else {
      WriteRegister8(kRegRampStart, static_cast<uint8_t>(std::min(old_volume, new_volume) >> 8));
      WriteRegister8(kRegRampEnd, static_cast<uint8_t>(std::max(old_volume, new_volume) >> 8));
      WriteRegister8(kRegRampControl, new_volume < old_volume ? 0x40 : 0x00);
    }

    uint32_t frequency = channel.frequency;
    // The tick after a vibrato or arpeggio writes as well, so that the voice returns to its base
    // pitch.
    bool write = frequency != channel.written_frequency || channel.previous_vibrato_active ||
                 channel.previous_arpeggio_active;
    if (channel.vibrato_active) {
      frequency = channel.vibrato_frequency;
      write = true;
    } else if (channel.arpeggio_active) {
      frequency = channel.arpeggio_frequency[std::min<uint8_t>(channel.arpeggio_step, 2)];
      write = true;
    }
    if (write) {
      // The register holds 16 bits; the highest pitches stop at its top.
      WriteRegister16(kRegFrequency, static_cast<uint16_t>(std::min<uint32_t>(frequency, 0xFFFE)));
      // Stores the value before the cap: a base frequency of 70000 is written as 0xFFFE but
      // compares equal on the next tick and is not written again.
      channel.written_frequency = frequency;
    }
  }
  for (int ch = 0; ch < used; ++ch) {
    ChannelState& channel = channels[ch];
    // Any other request except kRestartNone leaves the voice halted at its new addresses.
    if (channel.restart_request == kRestartStart) {
      // Loop type 1 gives the loop bit 0x08. Type 2 gives the two-way bit 0x10, which needs the
      // loop bit too, so a 16-bit sample of type 2 ends up as 0x1C.
      uint8_t control = static_cast<uint8_t>(channel.loop_type << 3);
      if (control & 0x10) control |= 0x08;
      if (channel.is_16bit) control |= 0x04;
      SelectVoice(static_cast<uint8_t>(ch));
      WriteRegister8(kRegVoiceControl, control);
    }
    // Both requests are cleared here and not in CommitRampDown, because the first pass still needs
    // them.
    channel.restart_request = kRestartNone;
    channel.sample_offset = 0;
  }
}

}  // namespace engine
