#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "check/patch_check.h"
#include "patch/patch_lines.h"
#include "words/chunked_output.h"

namespace sheaf {

// The text report of --writes: a write a line as each comes, "PATCH:LINE: ADDRESS: [OLD] NEW",
// the address in 8 hexadecimal digits and the bytes in plain hexadecimal; then the lines that
// could not be read, in the check's words, and a summary line. `write` takes whole lines.
class WritesReport {
 public:
  explicit WritesReport(const std::function<void(std::string_view)>& write)
      : write_(write), out_(write) {}

  void Write(std::string_view patch, const PatchLine& line);
  // What closes the report, once every write is in.
  void End(const CheckReport& report);

 private:
  std::function<void(std::string_view)> write_;
  ChunkedOutput out_;
  // The patch of the last write, and its name as shown: names are made readable once a patch.
  std::string patch_;
  std::string shown_;
};

}  // namespace sheaf
