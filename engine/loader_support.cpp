#include <algorithm>
#include <numeric>

#include "engine/loader.h"
#include "platform/dos/dos.h"

namespace engine {

// --- ModuleReader ------------------------------------------------------------

ModuleReader::~ModuleReader() {
  if (open_) DosClose(handle_);
}

bool ModuleReader::Open(std::string_view path, uint32_t start_offset) {
  if (DosOpen(path, kDosReadOnly, handle_) != kDosOk) return false;
  open_ = true;
  start_offset_ = start_offset;
  return Seek(0);
}

bool ModuleReader::Read(void* destination, uint32_t bytes) {
  if (failed_) return false;
  if (ReadSome(destination, bytes) != bytes) failed_ = true;
  return !failed_;
}

uint32_t ModuleReader::ReadSome(void* destination, uint32_t bytes) {
  if (failed_ || !open_ || bytes == 0) return 0;
  uint32_t bytes_read = 0;
  if (DosRead(handle_, destination, bytes, bytes_read) != kDosOk) {
    failed_ = true;
    return 0;
  }
  position_ += bytes_read;
  return bytes_read;
}

bool ModuleReader::Seek(uint32_t position) {
  if (failed_ || !open_) return false;
  const uint64_t absolute = uint64_t{start_offset_} + position;
  uint32_t new_position = 0;
  if (absolute > 0x7FFFFFFF ||
      DosSeek(handle_, static_cast<int32_t>(absolute), kDosSeekStart, new_position) != kDosOk) {
    failed_ = true;
    return false;
  }
  position_ = position;
  return true;
}

bool ModuleReader::Skip(uint32_t bytes) { return Seek(position_ + bytes); }

void SetAmigaPans(Song& song) {
  for (int channel = 0; channel < kMaxChannels; ++channel) {
    song.channel_pan[channel] = (channel % 4 == 0 || channel % 4 == 3) ? kPanLeft : kPanRight;
  }
}

// --- sample placement ------------------------------------------------------------

namespace {

constexpr uint32_t kCardBytes = kCardBanks * kCardBankBytes;

uint32_t RoundUp(uint32_t value, uint32_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

void Unplaced(SampleRecord& sample) {
  sample.placed = 0;
  sample.card_address = 0;
  sample.silenced = 1;
}

// Counters from a running total: full banks hold a whole bank, the bank
// holding the total's end the remainder.
void RefillBanks(uint32_t total, CardBankUse& bank_used) {
  for (int bank = 0; bank < kCardBanks; ++bank) {
    const uint32_t bank_start = bank * kCardBankBytes;
    bank_used[bank] = total <= bank_start ? 0 : std::min(total - bank_start, kCardBankBytes);
  }
}

// A 16-bit sample (the card addresses its values within one bank) that finds
// no room as one is kept as 8-bit: the high byte of every value.
void KeepHighBytes(SampleRecord& sample) {
  sample.sample_bits = 2;
  sample.length /= 2;
  sample.end /= 2;
  sample.loop_start /= 2;
}

// Where a packed 16-bit sample of `need` bytes goes after `total` used bytes:
// the next even address, or the next bank's start when it would straddle a
// bank; kCardBytes when it does not fit.
uint32_t WideSampleAddress(uint32_t total, uint32_t need) {
  if (need > kCardBankBytes) return kCardBytes;
  uint32_t address = RoundUp(total, 2);
  if (address / kCardBankBytes != (address + need - 1) / kCardBankBytes)
    address = RoundUp(address, kCardBankBytes);
  return uint64_t{address} + need <= kCardBytes ? address : kCardBytes;
}

}  // namespace

void PlaceSamplePacked(SampleRecord& sample, bool dma, CardBankUse& bank_used) {
  if (sample.end == 0) return Unplaced(sample);
  uint32_t address = std::accumulate(bank_used.begin(), bank_used.end(), 0u);
  if (sample.sample_bits == 1) {
    const uint32_t wide_address = WideSampleAddress(address, sample.end + 2);
    if (wide_address < kCardBytes) {
      address = wide_address;
    } else {
      KeepHighBytes(sample);
    }
  }
  const uint32_t need = sample.end + (sample.sample_bits == 1 ? 2 : 1);
  if (uint64_t{address} + need > kCardBytes) return Unplaced(sample);
  sample.card_address = address;
  sample.placed = 1;
  const uint32_t new_total = dma ? RoundUp(address + need, 32) : address + need;
  RefillBanks(std::min(new_total, kCardBytes), bank_used);
}

namespace {

uint32_t BankRoom(const CardBankUse& bank_used, int bank) {
  return kCardBankBytes - bank_used[bank];
}

// The first bank with `need` bytes of room takes them at its current fill.
bool PlaceInOneBank(SampleRecord& sample, uint32_t need, CardBankUse& bank_used) {
  for (int bank = 0; bank < kCardBanks; ++bank) {
    if (BankRoom(bank_used, bank) < need) continue;
    sample.card_address = bank * kCardBankBytes + bank_used[bank];
    bank_used[bank] += need;
    return true;
  }
  return false;
}

// A bank followed by banks that are still empty takes `need` bytes across
// the boundaries: it and the banks in between become full.
bool PlaceAcrossBanks(SampleRecord& sample, uint32_t need, CardBankUse& bank_used) {
  for (int bank = 0; bank + 1 < kCardBanks; ++bank) {
    uint32_t available = BankRoom(bank_used, bank);
    int last = bank;
    while (available < need && last + 1 < kCardBanks && bank_used[last + 1] == 0) {
      ++last;
      available += kCardBankBytes;
    }
    if (last == bank || available < need) continue;
    sample.card_address = bank * kCardBankBytes + bank_used[bank];
    for (int fill = bank; fill <= last; ++fill) {
      const uint32_t taken = std::min(need, BankRoom(bank_used, fill));
      bank_used[fill] += taken;
      need -= taken;
    }
    return true;
  }
  return false;
}

bool PlaceXm(SampleRecord& sample, CardBankUse& bank_used) {
  if (sample.end == 0) return false;
  if (sample.sample_bits == 1) {
    if (PlaceInOneBank(sample, sample.end + 2, bank_used)) return true;
    KeepHighBytes(sample);
  }
  return PlaceInOneBank(sample, sample.end + 1, bank_used) ||
         PlaceAcrossBanks(sample, sample.end + 1, bank_used);
}

}  // namespace

void PlaceSampleXm(SampleRecord& sample, bool dma, CardBankUse& bank_used) {
  if (PlaceXm(sample, bank_used)) {
    sample.placed = 1;
  } else {
    Unplaced(sample);
  }
  for (uint32_t& used : bank_used) used = std::min(RoundUp(used, dma ? 32 : 2), kCardBankBytes);
}

void UploadSamplePart(const SampleRecord& sample, uint32_t offset, uint32_t bytes,
                      SampleFormat format) {
  if (!sample.placed || offset >= sample.end || bytes == 0) return;
  const uint32_t count = std::min({bytes, sample.end - offset, kReadBufferBytes});
  UploadSample(count, sample.card_address + offset, format);
}

void UploadWideSamplePart(const SampleRecord& sample, uint32_t offset, uint32_t bytes) {
  const uint32_t values = bytes / 2;
  if (sample.sample_bits == 1)
    return UploadSamplePart(sample, offset, values * 2, SampleFormat::kSigned16);
  uint8_t* data = ReadBuffer();
  for (uint32_t i = 0; i < values; ++i) data[i] = data[2 * i + 1];
  UploadSamplePart(sample, offset / 2, values, SampleFormat::kSigned8);
}

}  // namespace engine
