#include "cli/json_report.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/display_text.h"
#include "check/finding_records.h"
#include "cli/cli.h"
#include "cli/json_keys.h"
#include "words/check_report.h"
#include "words/chunked_output.h"
#include "words/hex_text.h"
#include "words/report_order.h"
#include "words/words.h"

namespace sheaf {

namespace {

namespace keys = json_keys;

// Keys in the order written here, which is the order a reader expects them in.
using Json = nlohmann::ordered_json;

std::string_view Meaning(JsonDocument document, int status) {
  const bool writes = document == JsonDocument::kWrites;
  switch (status) {
    case kExitNothingFound:
      return words::kCliNoPatches;
    case kExitFailure:
      return words::kCliCheckFailed;
    case kExitConflicts:
      return writes ? words::kCliLinesNotRead : words::kCliConflictsFound;
    default:
      return writes ? words::kCliEveryLineRead : words::kCliCheckedClean;
  }
}

static_assert(std::size(keys::kFindingKinds) ==
              static_cast<size_t>(FindingKind::kOutsideFirmware) + 1);

std::string Kind(FindingKind kind) { return keys::kFindingKinds[static_cast<size_t>(kind)]; }

// Valid UTF-8 goes as it is. Other bytes go as the text report reads them (Windows-1251), and,
// as that reading cannot be undone for certain, the bytes themselves beside it under the key
// with kBytesSuffix: a script sees every name and can recover its bytes.
void PutText(Json& to, const char* key, std::string_view bytes) {
  if (IsValidUtf8(bytes)) {
    to[key] = std::string(bytes);
    return;
  }
  to[key] = ShownUtf8(bytes);
  to[std::string(key) + keys::kBytesSuffix] = HexText(bytes);
}

Json Status(JsonDocument document, int status) {
  Json json;
  json[keys::kStatus] = status;
  json[keys::kMeaning] = std::string(Meaning(document, status));
  return json;
}

// A Json object's members as text, without the braces around them.
std::string Members(const Json& object) {
  const std::string text = object.dump();
  return text.substr(1, text.size() - 2);
}

// Findings come by the hundred thousand: each is made and dumped on its own into one buffer,
// which goes out in large writes, so that memory stays flat; only the punctuation between them
// is written by hand. Each patch's name is made once.
class JsonPrinter {
 public:
  // `opening`: the document's text before the findings' list.
  JsonPrinter(const std::function<void(std::string_view)>& write, const CheckReport& report,
              std::string_view opening = "{")
      : out_(write), buffer_(out_.text()), report_(report) {
    for (const PatchSummary& patch : report.patches) {
      Json name;
      PutText(name, keys::kPatch, patch.name);
      names_.push_back(std::move(name));
    }
    // Appended in turn: GCC 12 at -O3 takes "{" + a temporary for an overlapping copy.
    buffer_ = opening;
    buffer_ += Json(keys::kFindings).dump();
    buffer_ += ":[";
  }

  void Overwrites(FindingKind kind, std::string_view, const FindingList<Overwrite>& overwrites) {
    const std::string name = Kind(kind);
    for (const Overwrite o : overwrites) {
      Json json = Finding(name);
      json[keys::kEarlier] = Line(o.earlier);
      json[keys::kLater] = Line(o.later);
      PutRange(json, o.first, o.last);
      Put(json);
    }
  }

  void Mismatches() {
    const std::string name = Kind(FindingKind::kMismatch);
    for (const OldBytesMismatch m : report_.mismatches) {
      Json json = Expected(name, m.expecter, m.expected, m.first, m.last);
      json[keys::kWriter] = Line(m.writer);
      json[keys::kWritten] = HexText(m.written);
      Put(json);
    }
  }

  void Lines(FindingKind kind, std::string_view, const std::vector<LineFinding>& findings) {
    const std::string name = Kind(kind);
    for (const LineFinding& f : findings) {
      Json json = Finding(name);
      json[keys::kAt] = Line(f.at);
      if (f.malformation != Malformation::kNone) {
        json[keys::kProblem] = std::string(words::MalformationWords(f.malformation));
      }
      // A long line is kept in part, to a whole character; its length tells it was cut.
      PutText(json, keys::kText, f.size > f.text.size() ? WholeCharacters(f.text) : f.text);
      json[keys::kLength] = f.size;
      Put(json);
    }
  }

  void OpenComments() {
    const std::string name = Kind(FindingKind::kOpenComment);
    for (uint32_t i = 0; i < report_.patches.size(); ++i) {
      const uint64_t line = report_.patches[i].left_open.comment_line;
      if (line == 0) continue;
      Json json = Finding(name);
      json[keys::kAt] = Line({i, line});
      Put(json);
    }
  }

  void LeftOn() {
    const std::string name = Kind(FindingKind::kLeftOn);
    for (uint32_t i = 0; i < report_.patches.size(); ++i) {
      const LeftOpen& left = report_.patches[i].left_open;
      for (size_t d = 0; d < kDirectives.size(); ++d) {
        if (left.directive_lines[d] == 0) continue;
        Json json = Finding(name);
        json[keys::kAt] = Line({i, left.directive_lines[d]});
        json[keys::kDirective] = std::string(kDirectives[d].name);
        json[keys::kState] = kDirectives[d].enabled_at_start ? keys::kDisabled : keys::kEnabled;
        Put(json);
      }
      if (left.continued_line == 0) continue;
      Json json = Finding(name);
      json[keys::kAt] = Line({i, left.continued_line});
      json[keys::kContinued] = true;
      Put(json);
    }
  }

  void Firmware(const FirmwareReport& firmware) {
    const std::string differs = Kind(FindingKind::kFirmwareDiffers);
    for (const FirmwareMismatch& m : firmware.differs) {
      Json json = Expected(differs, m.line, m.expected, m.first, m.last);
      json[keys::kFirmware] = HexText(m.firmware);
      Put(json);
    }
    const std::string outside = Kind(FindingKind::kOutsideFirmware);
    for (const OutsideFirmware& o : firmware.outside) {
      Json json = Finding(outside);
      json[keys::kAt] = Line(o.line);
      PutRange(json, o.first, o.last);
      json[keys::kEnds] = AddressText(firmware.end);
      Put(json);
    }
  }

  // The pairs where there are (the check's), the summary and the status, which close the
  // document.
  void End(Json summary, const Json& status, Json pairs = nullptr) {
    Json rest;
    if (!pairs.is_null()) rest[keys::kPairs] = std::move(pairs);
    rest[keys::kSummary] = std::move(summary);
    rest.update(status);
    // The rest of the document's object, after the findings: its dump without the opening brace.
    buffer_ += findings_ ? "\n]," : "],";
    buffer_ += rest.dump().substr(1);
    buffer_ += '\n';
  }

 private:
  static Json Finding(const std::string& kind) {
    Json json;
    json[keys::kKind] = kind;
    return json;
  }

  static void PutRange(Json& json, uint32_t first, uint32_t last) {
    json[keys::kFirst] = AddressText(first);
    json[keys::kLast] = AddressText(last);
  }

  // A finding of old bytes: the line that expects them, what it expects, and where.
  Json Expected(const std::string& kind, const PatchLineRef& at, std::string_view expected,
                uint32_t first, uint32_t last) const {
    Json json = Finding(kind);
    json[keys::kAt] = Line(at);
    PutRange(json, first, last);
    json[keys::kExpected] = HexText(expected);
    return json;
  }

  Json Line(const PatchLineRef& at) const {
    Json json = names_[at.patch];
    json[keys::kLine] = at.line;
    return json;
  }

  void Put(const Json& finding) {
    buffer_ += findings_++ ? ",\n" : "\n";
    buffer_ += finding.dump();
    out_.LineDone();
  }

  ChunkedOutput out_;
  std::string& buffer_;
  const CheckReport& report_;
  std::vector<Json> names_;
  uint64_t findings_ = 0;
};

Json CheckSummaryJson(const CheckReport& report, const FirmwareReport* firmware) {
  const SummaryCounts c = CountsOf(report, firmware);
  Json summary;
  summary[keys::kPatches] = c.patches;
  summary[keys::kByteRanges] = c.byte_ranges;
  summary[keys::kDirectives] = c.directives;
  summary[keys::kOverlaps] = c.overlaps;
  summary[keys::kChangedOldBytes] = c.changed_old_bytes;
  summary[keys::kWrittenTwice] = c.written_twice;
  summary[keys::kMalformed] = c.malformed;
  summary[keys::kNotUnderstood] = c.not_understood;
  summary[keys::kCommentsNeverClosed] = c.open_comments;
  summary[keys::kTemplates] = c.templates;
  summary[keys::kLeftOn] = c.left_on;
  if (c.against_firmware) {
    summary[keys::kFirmwareDifferences] = c.firmware_differences;
    summary[keys::kOutsideFirmware] = c.outside_firmware;
    summary[keys::kPatchesFitting] = c.patches_fitting;
  }
  summary[keys::kText] = words::CheckSummary(report, firmware);
  return summary;
}

// One object a pair, worst first, with its counts as the summary names them.
Json PairsJson(const CheckReport& report, const FirmwareReport* firmware) {
  Json pairs = Json::array();
  for (const PatchPair& p : PairsOf(report, firmware)) {
    Json pair;
    PutText(pair, keys::kPatch, report.patches[p.earlier].name);
    if (p.later == PatchPair::kFirmware) {
      pair[keys::kFirmware] = true;
    } else {
      PutText(pair, keys::kOther, report.patches[p.later].name);
    }
    pair[keys::kOverlaps] = p.overlaps;
    pair[keys::kChangedOldBytes] = p.changed_old_bytes;
    pair[keys::kWrittenTwice] = p.written_twice;
    if (firmware) {
      pair[keys::kFirmwareDifferences] = p.firmware_differences;
      pair[keys::kOutsideFirmware] = p.outside_firmware;
    }
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

Json WritesSummaryJson(const CheckReport& report) {
  const SummaryCounts c = CountsOf(report, nullptr);
  Json summary;
  summary[keys::kPatches] = c.patches;
  summary[keys::kWritesListed] = c.byte_ranges;
  summary[keys::kMalformed] = c.malformed;
  summary[keys::kTemplates] = c.templates;
  summary[keys::kNotUnderstood] = c.not_understood;
  summary[keys::kText] = words::WritesSummary(report);
  return summary;
}

}  // namespace

void PrintJsonReport(std::ostream& out, const CheckReport& report, const FirmwareReport* firmware,
                     int status) {
  JsonPrinter printer(StreamWriter(out), report);
  PrintInReportOrder(printer, CliReportWords(), report, firmware);
  printer.End(CheckSummaryJson(report, firmware), Status(JsonDocument::kCheck, status),
              PairsJson(report, firmware));
}

void PrintJsonStatus(std::ostream& out, JsonDocument document, int status) {
  out << Status(document, status).dump() << '\n';
}

JsonWrites::JsonWrites(const std::function<void(std::string_view)>& write)
    : write_(write), out_(write) {}

void JsonWrites::Write(std::string_view patch, const PatchLine& line) {
  std::string& text = out_.text();
  if (!opened_) {
    text += '{';
    text += Json(keys::kWrites).dump();
    text += ":[\n";
    opened_ = true;
  } else {
    text += ",\n";
  }
  if (patch != patch_) {
    patch_ = patch;
    Json name;
    PutText(name, keys::kPatch, patch);
    name_ = Members(name);
  }
  // Made by hand, as writes come by the million: the name is JSON's own, the rest numbers and
  // hexadecimal digits.
  const auto key = [&text](const char* name) {
    text += ",\"";
    text += name;
    text += "\":";
  };
  text += '{';
  text += name_;
  key(keys::kLine);
  text += std::to_string(line.line);
  key(keys::kAddress);
  text += std::to_string(line.address);
  key(keys::kOld);
  if (line.old_bytes.empty()) {
    text += "null";
  } else {
    text += '"';
    PutHex(text, line.old_bytes);
    text += '"';
  }
  key(keys::kNew);
  text += '"';
  PutHex(text, line.new_bytes);
  text += "\"}";
  out_.LineDone();
}

void JsonWrites::End(const CheckReport& report, int status) {
  // The findings' list follows the writes', which a listing of no write has yet to open.
  std::string opening = opened_ ? "\n]," : "{" + Json(keys::kWrites).dump() + ":[],";
  out_.Flush();
  JsonPrinter printer(write_, report, opening);
  PrintLineFindings(printer, CliReportWords(), report);
  printer.End(WritesSummaryJson(report), Status(JsonDocument::kWrites, status));
}

void JsonWrites::Fail(int status) {
  out_.text() += opened_ ? "\n]," + Members(Status(JsonDocument::kWrites, status)) + "}\n"
                         : Status(JsonDocument::kWrites, status).dump() + '\n';
  out_.Flush();
}

}  // namespace sheaf
