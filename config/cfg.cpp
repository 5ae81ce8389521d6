#include "config/cfg.h"

#include <array>

#include "platform/dos/dos.h"
#include "support/fatal.h"
#include "support/format.h"

namespace {

constexpr std::size_t kMaxNameLength = 128;

// Reads a DOS text file line by line. Lines end at CR LF (a lone CR or LF
// also ends one); Ctrl+Z ends the file; lines are cut at 255 characters. A
// read error ends the lines too, and failed() tells it from the file's end.
class LineReader {
 public:
  explicit LineReader(uint16_t handle) : handle_(handle) {}

  bool failed() const { return failed_; }

  bool ReadLine(std::string& line) {
    line.clear();
    bool any = false;
    while (true) {
      int character = Next();
      if (character < 0) return any;
      any = true;
      if (character == '\n') return true;
      if (character == '\r') {
        if (Peek() == '\n') Next();
        return true;
      }
      if (line.size() < kMaxTextLength) line += static_cast<char>(character);
    }
  }

 private:
  int Peek() {
    if (position_ == filled_ && !Fill()) return -1;
    return buffer_[position_] == 0x1A ? -1 : buffer_[position_];
  }
  int Next() {
    const int character = Peek();
    if (character >= 0) ++position_;
    return character;
  }
  bool Fill() {
    if (at_end_) return false;
    uint32_t bytes_read = 0;
    if (DosRead(handle_, buffer_.data(), buffer_.size(), bytes_read) != kDosOk) failed_ = true;
    if (failed_ || bytes_read == 0) {
      at_end_ = true;
      return false;
    }
    position_ = 0;
    filled_ = bytes_read;
    return true;
  }

  uint16_t handle_;
  std::array<uint8_t, 512> buffer_{};
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
};

bool IsValueBlank(char character) {
  const auto code = static_cast<uint8_t>(character);
  return code == 0 || code == 9 || code == 32 || code == 255;
}

}  // namespace

TCfg::TCfg(std::string_view file_name, bool create)
    : file_name_(file_name.substr(0, kMaxNameLength)),
      directory_(ProgramDir().substr(0, kMaxNameLength)) {
  const std::string path = directory_ + file_name_;
  if (DosOpen(path, kDosReadOnly, handle_) == kDosOk) {
    is_open_ = true;
    return;
  }
  if (!create) FatalError("TCfg.Error: Cannot open config file (" + path + ")!");
  if (DosCreate(path, 0, handle_) != kDosOk)
    FatalError("TCfg.Error: Cannot create config file (" + path + ")!");
  is_open_ = true;
}

TCfg::~TCfg() { Close(); }

void TCfg::Close() {
  if (is_open_) DosClose(handle_);
  is_open_ = false;
}

std::string TCfg::GetItem(std::string_view item) {
  if (item.empty()) FatalError("TCfg.Error: Nul item specified!");
  Close();
  if (DosOpen(directory_ + file_name_, kDosReadOnly, handle_) != kDosOk) {
    FatalError("Cannot open config file (" + file_name_ + ")!");
  }
  is_open_ = true;

  const std::string key = UpperText(item);
  LineReader reader(handle_);
  std::string line;
  bool found = false;
  while (reader.ReadLine(line)) {
    if (UpperText(std::string_view(line).substr(0, key.size())) == key) {
      found = true;
      break;
    }
  }
  // A file that cannot be read to its end is not a file without the item.
  if (!found && reader.failed()) {
    FatalError("TCfg.Error: Cannot read config file (" + directory_ + file_name_ + ")!");
  }
  if (!found) FatalError("TCfg.Error: Cannot find item in config file (" + key + ")!");

  std::string_view value = line;
  value = value.substr(0, value.find(';'));
  while (!value.empty() && IsValueBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && IsValueBlank(value.back())) value.remove_suffix(1);
  // The character right after the item name is the separator.
  return key.size() + 1 < value.size() ? std::string(value.substr(key.size() + 1)) : std::string();
}
