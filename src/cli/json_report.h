#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "check/firmware.h"
#include "check/patch_check.h"
#include "patch/patch_lines.h"
#include "words/chunked_output.h"

namespace sheaf {

// The check's report as one JSON document: its findings in the text report's order, a line
// each, then the summary and the exit status `status` with its meaning.
void PrintJsonReport(std::ostream& out, const CheckReport& report, const FirmwareReport* firmware,
                     int status);

// Which of the two documents: they differ in the words of a status.
enum class JsonDocument { kCheck, kWrites };

// The document of a check or a listing that found nothing to report on or failed: the status
// alone.
void PrintJsonStatus(std::ostream& out, JsonDocument document, int status);

// The writes' report as one JSON document, streamed: {"writes": [...], "findings": [...],
// "summary": {...}, "status": N, "meaning": "..."}, each write and finding on a line of its own,
// the findings of the lines not read as the check's report gives them.
class JsonWrites {
 public:
  // `write` takes whole lines.
  explicit JsonWrites(const std::function<void(std::string_view)>& write);

  void Write(std::string_view patch, const PatchLine& line);
  // The findings, the summary and the status, once every write is in.
  void End(const CheckReport& report, int status);
  // The status of a listing that found no patch or failed: alone, or after the writes listed
  // before the failure.
  void Fail(int status);

 private:
  std::function<void(std::string_view)> write_;
  ChunkedOutput out_;
  bool opened_ = false;  // the document and its list of writes have begun
  // The patch of the last write, and its members of a write's object.
  std::string patch_;
  std::string name_;
};

}  // namespace sheaf
