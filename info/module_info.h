#pragma once
// The module information screen (Alt+I in the selector): the module under
// the selector's cursor is loaded and heard while a page of its facts is
// shown, registered in the database, and followed by a page of its
// instrument names. It stays loaded, stopped, until the next load.
#include <cstdint>
#include <string>
#include <string_view>

#include "selector/database.h"
#include "selector/pages.h"

// The first page for the loaded module: its song name and author trimmed,
// the figures of info (the playing time, the file's date and time and the
// rest), and the two credit lines.
MessagePage ModuleInformationPage(std::string_view song_name, std::string_view author,
                                  const InfoBlock& info);
// The engine's names of instruments 0 to 89, three columns of 30.
MessagePage LoadedInstrumentsPage();

// Both pages for the file entry under the selector's cursor; a module still
// in the engine is freed first. Returns the load
// result: on a failure nothing was shown and the caller shows its load
// error page. Without a file entry under the cursor nothing happens.
uint8_t ShowModuleInformation();
