#pragma once

#include <string>
#include <utility>
#include <vector>

#include "build.h"

namespace sheaf::testing {

// A build report that keeps everything shown, for tests to look at. Without `keep_lines` it
// asks for the merged file alone, as the command line does.
class RecordingReport : public BuildReport {
 public:
  explicit RecordingReport(bool keep_lines = true) : keep_lines(keep_lines) {}

  LineList& StagedNames() override { return names; }
  LineList* MergedLines() override { return keep_lines ? &lines : nullptr; }
  void SetFoundCaption(std::string_view text) override { found = text; }
  void SetCountCaption(std::string_view text) override { count = text; }
  void ShowMessage(MessageKind kind, std::string_view text) override {
    messages.emplace_back(kind, std::string(text));
  }
  void WaitingForAnotherBuild() override { ++waits; }

  std::vector<std::string> Names() const { return ToVector(names); }
  std::vector<std::string> Lines() const { return ToVector(lines); }

  bool keep_lines;
  LineList names;
  LineList lines;
  int waits = 0;
  std::string found;
  std::string count;
  std::vector<std::pair<MessageKind, std::string>> messages;

 private:
  static std::vector<std::string> ToVector(const LineList& list) {
    std::vector<std::string> out;
    for (size_t i = 0; i < list.Count(); ++i) out.emplace_back(list[i]);
    return out;
  }
};

}  // namespace sheaf::testing
