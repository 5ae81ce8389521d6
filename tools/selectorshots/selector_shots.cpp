// orbandel-selector-shots OUTDIR [MODULES_DIR]
//
// Shows the file selector and the database viewer on the headless machine
// and saves each screen as a PNG in OUTDIR: the modules folder itself, a
// folder holding links to every module of it sorted by each of the six
// keys, the same after a batch add (titles, authors, channels and times
// from the database), the viewer and its three information pages, and the
// title screen halfway through a directory read. The database, LOAD.TXT and
// a copy of the built packs go into a fresh temporary folder; the modules
// are only read.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/engine.h"
#include "graphics/desktop.h"
#include "graphics/pictures.h"
#include "platform/dos/dos_services.h"
#include "platform/testing/harness.h"
#include "platform/testing/stepped_settings.h"
#include "selector/batch_add.h"
#include "selector/database.h"
#include "selector/module_selector.h"
#include "selector/pages.h"
#include "selector/probe.h"
#include "selector/viewer.h"
#include "support/format.h"
#include "support/xmsmem.h"

namespace {

namespace fs = std::filesystem;

struct SortShot {
  pc::HostKey key;
  const char* name;
};
constexpr SortShot kSortShots[] = {
    {pc::HostKey::kN, "filename"}, {pc::HostKey::kT, "title"}, {pc::HostKey::kA, "author"},
    {pc::HostKey::kC, "channels"}, {pc::HostKey::kZ, "size"},  {pc::HostKey::kM, "time"},
};

// Links to every module below the folder, in one flat folder.
int LinkModules(const fs::path& modules, const fs::path& links) {
  std::set<std::string> taken;
  int count = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(modules)) {
    if (!entry.is_regular_file()) continue;
    const std::string extension = LowerText(entry.path().extension().string());
    if (extension != ".mod" && extension != ".s3m" && extension != ".xm") continue;
    std::string name = entry.path().filename().string();
    if (!taken.insert(LowerText(name)).second) {
      name = entry.path().parent_path().filename().string().substr(0, 3) + "-" + name;
      taken.insert(LowerText(name));
    }
    fs::create_symlink(fs::absolute(entry.path()), links / name);
    ++count;
  }
  return count;
}

class Shots {
 public:
  Shots(pc::Harness& harness, fs::path out) : harness_(harness), out_(std::move(out)) {}

  void Selector(const std::string& shot, bool create_new) {
    harness_.TypeText("\x1b");
    harness_.Run([&] {
      ChooseModule(create_new);
      return 0;
    });
    Save(shot);
  }
  void SortedSelector(const std::string& prefix) {
    for (const SortShot& sort : kSortShots) {
      harness_.TypeKey(sort.key, pc::kHostAlt);
      Selector(prefix + "-by-" + sort.name, false);
    }
  }
  void Viewer(const std::string& shot, pc::HostKey sort_key) {
    harness_.TypeKey(sort_key, pc::kHostAlt);
    harness_.TypeText("\x1b");
    harness_.Run([] {
      ShowDatabase(true);
      return 0;
    });
    Save(shot);
  }
  // The title screen while the directory is read, once the bar is half full.
  void TitleDuringRead(const std::string& shot, const std::string& directory) {
    harness_.TypeText("\x1b");
    harness_.Run([&] {
      TLoadFile files(directory);
      files.SetFilter(ModuleFilter);
      files.SetDescriber(DescribeModule);
      InstallTitleScreenHooks(files);
      bool saved = false;
      files.progress = [&, bar = files.progress](double added, double matched) {
        bar(added, matched);
        if (!saved && added * 2 >= matched) {
          Save(shot);
          saved = true;
        }
      };
      files.Choose(true, kModuleSelectorExitKeys);
      return 0;
    });
  }
  // The viewer's pages as it shows them: the first record's two pages and
  // the totals.
  void ViewerPages(const std::string& prefix) {
    const std::pair<const char*, MessagePage (*)()> record_pages[] = {
        {"-module-facts", ModuleInfoPage}, {"-instrument-names", InstrumentNamesPage}};
    for (const auto& [suffix, page] : record_pages) {
      harness_.Run([&] {
        ReadRecord(1);
        ShowMessagePage(page());
        return 0;
      });
      Save(prefix + suffix);
    }
    harness_.Run([] {
      TShowData viewer;
      viewer.ReadDatabase();
      ShowMessagePage(viewer.DatabaseInfoPage());
      return 0;
    });
    Save(prefix + "-database-info");
  }
  BatchAddResult Batch(const std::string& directory) {
    BatchAddResult result;
    harness_.Run([&] {
      result = BatchAdd(directory);
      return 0;
    });
    return result;
  }

 private:
  void Save(const std::string& shot) {
    const fs::path path = out_ / (shot + ".png");
    if (!harness_.SaveScreenshot(path.string()))
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::printf("%s\n", path.c_str());
  }
  pc::Harness& harness_;
  fs::path out_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: orbandel-selector-shots OUTDIR [MODULES_DIR]\n");
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path modules = fs::canonical(argc == 3 ? argv[2] : ORBANDEL_MODULES_DIR);
  fs::create_directories(out);
  char pattern[] = "/tmp/orbandel-shots-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path work = pattern;
  fs::create_directories(work / "ALL");
  fs::create_directories(work / "PROG");
  std::ofstream(work / "PROG" / "ORBANDEL.EXE") << "program";
  for (const char* pack : {"ORBANDEL.PAK", "DESIGN.PAK", "OLDSTYLE.PAK", "NEWSTYLE.PAK"}) {
    std::error_code copy_error;
    fs::copy_file(fs::path(ORBANDEL_PROGRAM_DIR) / pack, work / "PROG" / pack, copy_error);
    if (copy_error) {
      std::fprintf(stderr, "cannot copy %s from %s\n", pack, ORBANDEL_PROGRAM_DIR);
      return 1;
    }
  }
  const int linked = LinkModules(modules, work / "ALL");

  pc::MachineSettings settings = pc::SteppedSettings();
  settings.drives['C'] = "/";
  settings.program_path = (work / "PROG" / "ORBANDEL.EXE").string();
  settings.country_from_host = false;
  int status = 0;
  {
    pc::Harness harness(settings);
    SetGusPort(EnvGusPort());
    SetGusIrq(EnvGusIrq());
    SetGusDma(EnvGusDma());
    StartXmsMemory();
    harness.Run([] {
      StartGraphicsDesktop();
      OrbandelPack.Init(ProgramDir() + "ORBANDEL.PAK");
      return 0;
    });
    StartFileSelector();
    StartDatabase();
    auto& dos = pc::DosServices::Current();
    const std::string modules_dos = dos.HostToDosPath(modules.string()).value_or("C:\\");
    const std::string all_dos =
        AddBackslash(dos.HostToDosPath((work / "ALL").string()).value_or("C:\\"));

    Shots shots(harness, out);
    SelectorStartDirectory = modules_dos;
    shots.Selector("01-modules-folder", true);
    SelectorStartDirectory = all_dos;
    shots.Selector("02-all-modules", true);
    shots.SortedSelector("03-all");
    const BatchAddResult added = shots.Batch(all_dos);
    std::printf("batch add: %d of %d module files handled (%d linked), log %s\n", added.done,
                added.total, linked, added.log_path.c_str());
    CloseModuleSelector();
    SortKey = 1;
    SelectorStartDirectory = all_dos;
    shots.Selector("04-after-batch-add", true);
    shots.SortedSelector("05-after-batch-add");
    shots.Viewer("06-viewer-by-filename", pc::HostKey::kN);
    shots.Viewer("07-viewer-by-author", pc::HostKey::kA);
    shots.Viewer("08-viewer-by-time", pc::HostKey::kM);
    shots.ViewerPages("09-viewer");
    shots.TitleDuringRead("10-title-during-read", all_dos);
    if (added.done != added.total || added.total != linked) status = 1;
    CloseLookupFiles();
    CloseModuleSelector();
    UnloadModule();
    OrbandelPack.Done();
  }
  std::error_code error;
  fs::remove_all(work, error);
  return status;
}
