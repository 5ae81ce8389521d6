#include "platform/machine/cpu_model.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "platform/board/pit.h"
#include "platform/machine/cpu.h"
#include "platform/machine/machine.h"

namespace pc {

namespace {

// What sets the models apart, as far as the identification tests and the
// clock measurement look.
struct ModelFacts {
  std::string_view name;  // as ORBANDEL_MACHINE_CPU writes it
  uint8_t generation;     // 0 8086 family, 1 80186, 2 286, 3 386, 4 486, 5 Pentium
  bool intel_8086;        // the Intel 8086/8088 (repeat lost on interrupt)
  uint8_t queue_bytes;    // prefetch queue
  uint8_t lodsb_clocks;   // REP LODSB, clocks per byte (about)
  uint16_t default_mhz;
  FpuModel default_fpu;
  // Clocks per instruction, in hundredths, for the two instructions clock
  // measurements time: the effective times the measurement routines of the
  // time were calibrated for (the documented worst case less the overlap
  // with the prefetch), so that a measurement reads the configured clock.
  // 0: the chip does not have the instruction.
  uint16_t bsf_hundredths;
  uint16_t idiv_hundredths;
};

constexpr std::array<ModelFacts, 11> kModels = {{
    {"8088", 0, true, 4, 13, 5, FpuModel::kNone, 0, 15020},
    {"8086", 0, true, 6, 13, 8, FpuModel::kNone, 0, 15020},
    {"v20", 0, false, 4, 13, 8, FpuModel::kNone, 0, 15020},
    {"v30", 0, false, 6, 13, 10, FpuModel::kNone, 0, 15020},
    {"80188", 1, false, 4, 11, 8, FpuModel::kNone, 0, 15020},
    {"80186", 1, false, 6, 11, 10, FpuModel::kNone, 0, 15020},
    {"286", 2, false, 6, 4, 12, FpuModel::kNone, 0, 2276},
    {"386", 3, false, 16, 5, 33, FpuModel::kNone, 9376, 2457},
    {"486", 4, false, 32, 5, 66, FpuModel::k80387, 3823, 2457},
    {"pentium", 5, false, 64, 4, 100, FpuModel::k80387, 3823, 2457},
    {"unknown", 2, false, 6, 4, 12, FpuModel::kNone, 0, 2276},
}};

const ModelFacts& Facts(CpuModel model) { return kModels[static_cast<size_t>(model)]; }

const CpuSettings& Settings() { return Machine::Current().settings().cpu; }
const ModelFacts& Current() { return Facts(Settings().model); }

bool Has(CpuInstruction instruction) {
  const uint8_t generation = Current().generation;
  switch (instruction) {
    case CpuInstruction::kSmsw: return generation >= 2;
    case CpuInstruction::kMovEaxCr0:
    case CpuInstruction::kBsf: return generation >= 3;
    case CpuInstruction::kXadd: return generation >= 4;
    case CpuInstruction::kCmpxchg8b: return generation >= 5;
  }
  return false;
}

// The 80186 brought the invalid-opcode trap; the 8086 family runs whatever
// the bytes happen to mean.
void InvalidOpcode() {
  if (Current().generation == 0) return;
  Machine& machine = Machine::Current();
  machine.RunHandler(machine.vector(6));
}

void SpendClocks(uint64_t hundredths_of_clocks) {
  const uint64_t mhz = Settings().clock_mhz == 0 ? 1 : Settings().clock_mhz;
  // ns = clocks * 1000 / MHz
  Machine::Current().AdvanceBy(hundredths_of_clocks * 10 / mhz);
}

bool FpuFits(CpuModel model, FpuModel fpu) {
  if (fpu == FpuModel::kNone || fpu == FpuModel::kUnknown) return model != CpuModel::kPentium;
  const uint8_t generation = Facts(model).generation;
  switch (fpu) {
    case FpuModel::k8087: return generation <= 1;
    case FpuModel::k80287: return generation == 2 || generation == 3;
    case FpuModel::k80387: return generation >= 2;
    default: return false;
  }
}

// The early Pentium's divider lacked five entries of its quotient-digit
// table. Divisors whose mantissa starts, after the leading 1, with one of
// the five patterns below followed by six 1 bits can reach them; the model
// lets every such division come out low by 2^-14 of the quotient, about
// what the textbook case 4195835 / 3145727 loses.
bool ReachesFaultyTableEntry(double divisor) {
  if (divisor == 0.0 || !std::isfinite(divisor)) return false;
  int exponent = 0;
  const double mantissa = std::frexp(std::fabs(divisor), &exponent) * 2.0 - 1.0;
  const auto bits = static_cast<uint64_t>(std::ldexp(mantissa, 52));
  const auto leading = static_cast<uint8_t>(bits >> 48);
  const bool ones_follow = ((bits >> 42) & 0x3F) == 0x3F;
  return ones_follow &&
         (leading == 0x1 || leading == 0x4 || leading == 0x7 || leading == 0xA || leading == 0xD);
}

}  // namespace

bool ParseCpuSetting(std::string_view text, CpuSettings& settings) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    std::string part(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    for (char& c : part) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    parts.push_back(part);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // "80286" and "80486sx" name the same chips as "286" and "486sx".
  std::string model_name = parts[0];
  if (model_name.size() >= 5 && model_name.compare(0, 2, "80") == 0 &&
      (model_name[2] == '2' || model_name[2] == '3' || model_name[2] == '4')) {
    model_name.erase(0, 2);
  }
  CpuSettings parsed;
  bool sx = false;
  if (model_name == "486dx") model_name = "486";
  if (model_name == "486sx") {
    model_name = "486";
    sx = true;
  }
  bool found = false;
  for (size_t index = 0; index < kModels.size(); ++index) {
    if (kModels[index].name == model_name) {
      parsed.model = static_cast<CpuModel>(index);
      found = true;
    }
  }
  if (!found) return false;
  parsed.clock_mhz = Facts(parsed.model).default_mhz;
  parsed.fpu = sx ? FpuModel::kNone : Facts(parsed.model).default_fpu;
  for (size_t index = 1; index < parts.size(); ++index) {
    const std::string& part = parts[index];
    // Coprocessor names first: "287" and "8087" would read as clocks too.
    uint16_t mhz = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), mhz);
    if (part == "none") {
      parsed.fpu = FpuModel::kNone;
    } else if (part == "8087") {
      parsed.fpu = FpuModel::k8087;
    } else if (part == "287" || part == "80287") {
      parsed.fpu = FpuModel::k80287;
    } else if (part == "387" || part == "80387" || part == "487") {
      parsed.fpu = FpuModel::k80387;
    } else if (part == "unknown") {
      parsed.fpu = FpuModel::kUnknown;
    } else if (part == "fdiv" && parsed.model == CpuModel::kPentium) {
      parsed.fdiv_flaw = true;
    } else if (error == std::errc() && end == part.data() + part.size() && mhz >= 1 &&
               mhz <= 1000) {
      parsed.clock_mhz = mhz;
    } else {
      return false;
    }
  }
  if (!FpuFits(parsed.model, parsed.fpu)) return false;
  settings = parsed;
  return true;
}

}  // namespace pc

using pc::CpuInstruction;
using pc::CpuTimedInstruction;
using pc::FpuModel;

uint16_t CpuRepLodsbWithOverride(uint16_t count) {
  YieldPoint();
  const pc::ModelFacts& facts = pc::Current();
  uint64_t bytes = count;
  // An interrupt breaks in, on average, half a timer tick into the run; a
  // repeat of 64 KiB outlasts a tick at any clock these chips ran at.
  if (facts.intel_8086 && InterruptsEnabled()) {
    constexpr uint64_t kHalfTickNs = 65536ull * 1'000'000'000 / pc::kPitInputHz / 2;
    const uint64_t bytes_in_half_tick =
        kHalfTickNs * pc::Settings().clock_mhz / 1000 / facts.lodsb_clocks;
    bytes = std::min<uint64_t>(bytes, bytes_in_half_tick);
  }
  pc::SpendClocks(bytes * facts.lodsb_clocks * 100);
  return static_cast<uint16_t>(count - bytes);
}

uint8_t CpuShiftLeft8(uint8_t value, uint8_t count) {
  YieldPoint();
  if (pc::Current().generation >= 1) count &= 0x1F;
  return count >= 8 ? 0 : static_cast<uint8_t>(value << count);
}

uint16_t CpuPushPopStackPointer(uint16_t stack_pointer) {
  YieldPoint();
  return pc::Current().generation == 0 || pc::Current().generation == 1
             ? static_cast<uint16_t>(stack_pointer - 2)
             : stack_pointer;
}

uint16_t CpuPrefetchQueueTest() {
  YieldPoint();
  // Each INC DX is one byte; those already queued run although overwritten.
  return std::min<uint16_t>(pc::Current().queue_bytes, 7);
}

uint16_t CpuStoreMachineStatusWord() {
  YieldPoint();
  if (!pc::Has(CpuInstruction::kSmsw)) {
    pc::InvalidOpcode();
    return 0;
  }
  // Under Windows a DOS program runs in virtual-8086 mode. The 286 reads its
  // unused bits as 1; the 386 and later show the extension-type bit.
  const bool protected_mode = pc::Machine::Current().settings().windows_version != 0;
  const uint16_t other_bits = pc::Current().generation == 2 ? 0xFFF0 : 0x0010;
  return static_cast<uint16_t>(other_bits | (protected_mode ? 1 : 0));
}

uint16_t CpuFlagsRoundTrip(uint16_t value) {
  YieldPoint();
  const pc::CpuModel model = pc::Settings().model;
  const uint8_t generation = pc::Current().generation;
  constexpr uint16_t kHighBits = 0xF000;
  // Bit 1 always reads 1; the 8086 family keeps bits 12-15 set, the 286 in
  // real mode clear, the 386 and later keep what was written to 12-14 (bit
  // 15 stays clear).
  uint16_t flags = static_cast<uint16_t>((value & 0x0FD5) | 0x0002);
  if (generation <= 1 || model == pc::CpuModel::kUnknown) {
    flags |= kHighBits;
  } else if (generation >= 3) {
    flags |= value & 0x7000;
  }
  return flags;
}

uint32_t CpuEflagsRoundTrip(uint32_t value) {
  YieldPoint();
  constexpr uint32_t kAlignmentCheck = 0x40000;
  const uint32_t low = CpuFlagsRoundTrip(static_cast<uint16_t>(value));
  // The alignment-check flag exists from the 486 on.
  const uint32_t writable_high = pc::Current().generation >= 4 ? kAlignmentCheck : 0;
  return low | (value & writable_high);
}

void CpuExecute(CpuInstruction instruction) {
  YieldPoint();
  if (!pc::Has(instruction)) pc::InvalidOpcode();
}

void CpuRunTimed(CpuTimedInstruction instruction, uint16_t count) {
  YieldPoint();
  const pc::ModelFacts& facts = pc::Current();
  const uint16_t hundredths =
      instruction == CpuTimedInstruction::kBsfBit31 ? facts.bsf_hundredths : facts.idiv_hundredths;
  if (hundredths == 0) {
    pc::InvalidOpcode();
    return;
  }
  pc::SpendClocks(uint64_t{count} * hundredths);
}

uint16_t FpuStoreControlWordAfterInit(uint16_t previous) {
  YieldPoint();
  switch (pc::Settings().fpu) {
    case FpuModel::kNone: return previous;
    case FpuModel::k8087: return 0x03FF;
    case FpuModel::k80287:
    case FpuModel::k80387: return 0x037F;
    case FpuModel::kUnknown: return 0x0360;
  }
  return previous;
}

bool FpuInfinitiesCompareEqual() {
  YieldPoint();
  const FpuModel fpu = pc::Settings().fpu;
  return fpu == FpuModel::k8087 || fpu == FpuModel::k80287;
}

double FpuDivide(double dividend, double divisor) {
  YieldPoint();
  const double quotient = dividend / divisor;
  if (pc::Settings().fdiv_flaw && pc::ReachesFaultyTableEntry(divisor)) {
    return quotient - std::ldexp(quotient, -14);
  }
  return quotient;
}
