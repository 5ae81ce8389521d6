#pragma once
// TCfg reads single values from a small line-oriented text file in the
// program's directory: "item=value ; comment". Every look-up rereads the
// file from its first line; anything missing ends the program.
#include <cstdint>
#include <string>
#include <string_view>

class TCfg {
 public:
  // Opens directory + file_name for reading. When it cannot be opened: with
  // create set the file is made empty, else the program stops.
  TCfg(std::string_view file_name, bool create);
  ~TCfg();
  TCfg(const TCfg&) = delete;
  TCfg& operator=(const TCfg&) = delete;

  // The value of the first line that begins with the item name (case
  // ignored), without comment, trimmed, from after the separator on.
  std::string GetItem(std::string_view item);

  const std::string& file_name() const { return file_name_; }
  const std::string& directory() const { return directory_; }

 private:
  void Close();

  std::string file_name_;
  std::string directory_;
  uint16_t handle_ = 0;
  bool is_open_ = false;
};
