// ORBANDEL.IDX and ORBANDEL.DAT (the input: a 16-bit little-endian length,
// that many bytes of index, the rest data) through every reader: the record
// count, each record by number and its display line, lookups by name from
// wherever the last one ended, the selector's description of a file, the
// viewer's sorted list and its totals page. Then a module's record is added
// to the damaged files and must read back whole, by number and by name.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fuzz/fuzz_machine.h"
#include "selector/database.h"
#include "selector/probe.h"
#include "selector/viewer.h"
#include "support/format.h"
#include "support/xmsmem.h"
#include "tests/engine/module_writer.h"

namespace {

constexpr const char* kModulePath = "C:\\SEED.MOD";
constexpr uint32_t kMostRecordsRead = 64;

void WriteDatabase(fuzz::Input input) {
  const size_t index_bytes =
      input.size() < 2 ? 0 : std::min<size_t>(input[0] | input[1] << 8, input.size() - 2);
  const fuzz::Input rest = input.subspan(std::min<size_t>(input.size(), 2));
  fuzz::WriteFile("ORBANDEL.IDX", rest.first(index_bytes));
  fuzz::WriteFile("ORBANDEL.DAT", rest.subspan(index_bytes));
}

void ReadEveryWay() {
  const uint32_t count = RecordCount();
  std::vector<std::string> names;
  for (uint32_t number = 0; number <= std::min(count, kMostRecordsRead) + 1; ++number) {
    ReadRecord(number);
    if (!RecordBuffer.file_name.empty()) names.push_back(RecordBuffer.file_name);
    RecordDisplayLine();
  }
  names.push_back("NOSUCH.MOD");
  for (const std::string& name : names) {
    for (int pass = 0; pass < 2; ++pass) {
      if (FindRecord("C:\\" + name)) RecordDisplayLine();
    }
  }
  DescribeModule(kModulePath);
  CloseLookupFiles();
}

void View(uint8_t sort_key) {
  ViewerSortKey = sort_key;
  TShowData viewer;
  if (!viewer.ReadDatabase()) return;
  for (uint32_t index = 0; index < viewer.count(); ++index) viewer.GetEntry(index);
  viewer.DatabaseInfoPage();
}

bool StartsWith(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& start) {
  return bytes.size() >= start.size() && std::equal(start.begin(), start.end(), bytes.begin());
}

// The module's record goes after the whole records, over a torn last entry,
// and nothing that was there before is lost: the data file keeps its bytes,
// the index its whole entries.
void AddAndReadBack() {
  if (LoadModuleTitled(kModulePath, 0, 0) != kLoadOk)
    fuzz::Finding("the starting module does not load");
  const uint32_t count = RecordCount();
  std::vector<uint8_t> index = fuzz::ReadFile("ORBANDEL.IDX");
  index.resize(index.size() / kIndexEntryBytes * kIndexEntryBytes);
  const std::vector<uint8_t> data = fuzz::ReadFile("ORBANDEL.DAT");
  if (AddRecord(kModulePath) != 0) fuzz::Finding("a record cannot be added to the database");
  const std::vector<uint8_t> added = EncodeRecord(RecordBuffer);
  if (!StartsWith(fuzz::ReadFile("ORBANDEL.IDX"), index) ||
      !StartsWith(fuzz::ReadFile("ORBANDEL.DAT"), data)) {
    fuzz::Finding("adding a record changed what the database held");
  }
  if (RecordCount() != count + 1) fuzz::Finding("the added record is not counted");
  ReadRecord(count + 1);
  if (EncodeRecord(RecordBuffer) != added) fuzz::Finding("the added record reads back otherwise");
  if (!FindRecord(kModulePath)) fuzz::Finding("the added record is not found by name");
  CloseLookupFiles();
  UnloadModule();
}

// The database's copy of the index lives as long as the process; empty files
// give it one state, the same whatever the previous input held.
void ForgetIndexCopy() {
  fuzz::WriteFile("ORBANDEL.IDX", {});
  fuzz::WriteFile("ORBANDEL.DAT", {});
  StartDatabase();
  FindRecord(kModulePath);
  CloseLookupFiles();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  module_writer::ModSong song;
  song.title = "seed song";
  module_writer::ModSample sample;
  sample.name = "by the fuzzer";
  sample.data.assign(64, 20);
  song.samples.push_back(sample);
  song.patterns.assign(1, std::vector<module_writer::ModCell>(64 * 4));
  const module_writer::Bytes bytes = module_writer::WriteMod(song);
  fuzz::WriteFile("SEED.MOD", bytes);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteDatabase({data, size});
  fuzz::FuzzMachine machine;
  const pc::MachineSettings& settings = machine.machine().settings();
  SetGusPort(settings.card_port);
  SetGusIrq(settings.card_irq);
  SetGusDma(0);
  StartXmsMemory();
  AllocateXmsTransferBuffer();
  machine.KeepForTheRun();
  UseCountryInfo(DefaultCountryInfo());
  StartDatabase();
  fuzz::RunProgram([&] {
    const std::vector<uint8_t> index = fuzz::ReadFile("ORBANDEL.IDX");
    const std::vector<uint8_t> data = fuzz::ReadFile("ORBANDEL.DAT");
    ReadEveryWay();
    View(static_cast<uint8_t>(1 + size % 6));
    if (fuzz::ReadFile("ORBANDEL.IDX") != index || fuzz::ReadFile("ORBANDEL.DAT") != data)
      fuzz::Finding("reading the database changed its files");
    AddAndReadBack();
  });
  CloseLookupFiles();
  UnloadModule();
  ForgetIndexCopy();
  return 0;
}
