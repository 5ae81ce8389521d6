// Listing large module folders: 5,000 modules against a database of 20,000
// records (modules all known, or none known; the index copy kept or read
// again), and a folder of 50,000 modules with the machine's default XMS.
#include <benchmark/benchmark.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "platform/testing/stepped_settings.h"
#include "selector/database.h"
#include "selector/load_file.h"
#include "selector/module_selector.h"
#include "selector/probe.h"
#include "support/xmsmem.h"
#include "tests/engine/module_writer.h"

namespace {

std::string Numbered(const char* prefix, int number, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%05d.%s", prefix, number, extension);
  return name;
}

// A folder tree with the program's directory and module folders, and a
// machine over it with the default settings.
class Collection {
 public:
  Collection() {
    std::filesystem::create_directories(folder_.path() / "PROG");
    std::ofstream(folder_.path() / "PROG" / "ORBANDEL.EXE") << "program";
  }
  void Modules(const std::string& folder, const char* prefix, int count) {
    std::filesystem::create_directories(folder_.path() / folder);
    std::string header(64, ' ');
    for (int i = 0; i < count; ++i) {
      const std::string name = Numbered(prefix, i, "MOD");
      header.replace(0, 20, ("Title " + name + "            ").substr(0, 20));
      std::ofstream(folder_.path() / folder / name, std::ios::binary) << header;
    }
  }
  // records entries; the given names among them at random places, the rest made up.
  void Database(int records, const std::vector<std::string>& names) {
    std::vector<std::string> all = names;
    for (int i = static_cast<int>(all.size()); i < records; ++i)
      all.push_back(Numbered("R", i, "S3M"));
    std::shuffle(all.begin(), all.end(), std::mt19937(1));
    std::ofstream data(folder_.path() / "PROG" / "ORBANDEL.DAT", std::ios::binary);
    std::ofstream index(folder_.path() / "PROG" / "ORBANDEL.IDX", std::ios::binary);
    uint32_t position = 0;
    for (const std::string& name : all) {
      ModuleRecord record;
      record.file_name = name;
      record.title = "Title of " + name;
      record.author = "Somebody";
      for (int i = 0; i < 12; ++i) record.instrument_names[i] = "instrument " + std::to_string(i);
      record.info.playing_time = 200;
      const std::vector<uint8_t> bytes = EncodeRecord(record);
      data.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
      const char entry[5] = {char(position), char(position >> 8), char(position >> 16),
                             char(position >> 24), name[0]};
      index.write(entry, 5);
      position += static_cast<uint32_t>(bytes.size());
    }
  }
  void Start() {
    pc::MachineSettings settings = pc::SteppedSettings({.card_installed = false});
    settings.drives['C'] = folder_.path().string();
    settings.program_path = (folder_.path() / "PROG" / "ORBANDEL.EXE").string();
    machine_ = std::make_unique<pc::Machine>(settings);
    StartXmsMemory();
    StartFileSelector();
    StartDatabase();
    SortKey = 1;
  }
  // A new date for the index, so that the lookups read it again.
  void TouchIndex() {
    stamp_ = stamp_ == 1000000000 ? 1000000100 : 1000000000;
    const utimbuf times{stamp_, stamp_};
    utime((folder_.path() / "PROG" / "ORBANDEL.IDX").c_str(), &times);
  }

 private:
  module_writer::TempFolder folder_;
  std::unique_ptr<pc::Machine> machine_;
  time_t stamp_ = 0;
};

// The selector's reading of one folder, as ChooseModule sets it up.
uint16_t ListFolder(const char* directory) {
  TLoadFile files(directory);
  files.SetFilter(ModuleFilter);
  files.SetDescriber(DescribeModule);
  files.SetColourer(ModuleColourer);
  files.ReadDirectory();
  return files.count();
}

Collection& FiveThousandAgainstTwentyThousand() {
  static Collection* collection = [] {
    auto* made = new Collection;
    made->Modules("KNOWN", "K", 5000);
    made->Modules("NEW", "N", 5000);
    std::vector<std::string> known;
    for (int i = 0; i < 5000; ++i) known.push_back(Numbered("K", i, "MOD"));
    made->Database(20000, known);
    made->Start();
    return made;
  }();
  return *collection;
}

// Arguments: whether the modules are all in the database, and whether the
// lookups must read the index again first.
void BM_FiveThousandModules(benchmark::State& state) {
  Collection& collection = FiveThousandAgainstTwentyThousand();
  const char* folder = state.range(0) != 0 ? "C:\\KNOWN\\" : "C:\\NEW\\";
  const bool read_index_again = state.range(1) != 0;
  uint16_t count = 0;
  for (auto _ : state) {
    CloseLookupFiles();
    if (read_index_again) collection.TouchIndex();
    count = ListFolder(folder);
  }
  state.counters["entries"] = count;
}
BENCHMARK(BM_FiveThousandModules)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"known", "index_read_again"})
    ->Unit(benchmark::kMillisecond);

// What one unsuccessful lookup costs when the index is read through DOS
// five bytes at a time: a whole cycle of the 20,000 entries.
void BM_OneIndexCycleThroughDos(benchmark::State& state) {
  FiveThousandAgainstTwentyThousand();
  uint16_t handle = 0;
  DosOpen(DatabaseIndexPath(), kDosReadOnly, handle);
  uint8_t entry[5];
  for (auto _ : state) {
    uint32_t at = 0;
    uint32_t read = 0;
    DosSeek(handle, 0, kDosSeekStart, at);
    for (int i = 0; i < 20000; ++i) DosRead(handle, entry, 5, read);
    benchmark::DoNotOptimize(entry);
  }
  DosClose(handle);
}
BENCHMARK(BM_OneIndexCycleThroughDos)->Unit(benchmark::kMillisecond);

void BM_FiftyThousandModules(benchmark::State& state) {
  static const bool made = [] {
    auto* collection = new Collection;
    collection->Modules("HUGE", "H", 50000);
    collection->Start();
    return true;
  }();
  benchmark::DoNotOptimize(made);
  uint16_t count = 0;
  for (auto _ : state) count = ListFolder("C:\\HUGE\\");
  state.counters["entries"] = count;
}
BENCHMARK(BM_FiftyThousandModules)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
