// How fast the DOS layer lists and opens a large module folder (5000 files,
// half of them with long host names), as the file selector does.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "tests/platform/dos/dos_test_tree.h"

namespace {

constexpr int kFiles = 5000;

struct BigFolder {
  BigFolder() {
    for (int i = 0; i < kFiles; ++i) {
      tree.Write(i % 2 == 0 ? "music/Module number " + std::to_string(i) + ".mod"
                            : "music/t" + std::to_string(i) + ".s3m",
                 "x");
    }
    tree.Start();
    DosFindData data;
    for (uint16_t error = DosFindFirst("C:\\MUSIC\\*.*", 0x37, data); error == kDosOk;
         error = DosFindNext(data)) {
      names.push_back("C:\\MUSIC\\" + data.name);
    }
  }
  DosTestTree tree;
  std::vector<std::string> names;
};

BigFolder& Folder() {
  static BigFolder folder;
  return folder;
}

void BM_ListFolder(benchmark::State& state) {
  Folder();
  for (auto _ : state) {
    int count = 0;
    DosFindData data;
    for (uint16_t error = DosFindFirst("C:\\MUSIC\\*.*", 0x37, data); error == kDosOk;
         error = DosFindNext(data)) {
      ++count;
    }
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);

void BM_OpenEveryFile(benchmark::State& state) {
  BigFolder& folder = Folder();
  for (auto _ : state) {
    for (const std::string& name : folder.names) {
      uint16_t handle = 0;
      if (DosOpen(name, kDosReadOnly, handle) == kDosOk) DosClose(handle);
    }
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_OpenEveryFile)->Unit(benchmark::kMillisecond);

void BM_NameTheFolderAfresh(benchmark::State& state) {
  BigFolder& folder = Folder();
  pc::DosServices& dos = pc::DosServices::Current();
  const std::string host = folder.tree.Host("music");
  for (auto _ : state) {
    dos.ForgetTable(host);
    benchmark::DoNotOptimize(dos.Table(host));
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_NameTheFolderAfresh)->Unit(benchmark::kMillisecond);

// What a machine start pays with the program path and the environment asked
// for: drives, the current directory, the program path, COMSPEC and TEMP
// found on the host root as drive C:.
void BM_StartDos(benchmark::State& state) {
  const pc::MachineSettings settings;
  for (auto _ : state) {
    pc::DosServices dos(settings);
    benchmark::DoNotOptimize(dos.program_path());
    benchmark::DoNotOptimize(dos.environment());
  }
}
BENCHMARK(BM_StartDos)->Unit(benchmark::kMillisecond);

// What a renderer pays to open a module it is given by its host path: DOS
// started, the path turned into a DOS path and that path opened, through a
// few folders of a few dozen names each.
void BM_OpenByHostPath(benchmark::State& state) {
  DosTestTree tree;
  for (int i = 0; i < 30; ++i) {
    tree.Folder("folder" + std::to_string(i));
    tree.Write("shared/Modules/file " + std::to_string(i) + ".txt", "x");
    tree.Write("shared/Modules/Tracker Songs/song" + std::to_string(i) + ".mod", "x");
  }
  const std::string host = tree.Host("shared/Modules/Tracker Songs/song7.mod");
  for (auto _ : state) {
    const std::optional<std::string> dos = tree.Start().HostToDosPath(host);
    uint16_t handle = 0;
    if (dos && DosOpen(*dos, kDosReadOnly, handle) == kDosOk) DosClose(handle);
    benchmark::DoNotOptimize(handle);
  }
}
BENCHMARK(BM_OpenByHostPath)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
