#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/large_allocator.h"
#include "check/patch_check.h"
#include "disk/disk.h"

namespace sheaf {

// A flash dump to hold the patches against: `base` is the address of its first byte in the
// patches' address space (after correctors).
struct FirmwareDump {
  std::string path;
  uint32_t base = 0;
};

// A base as the user writes it: hexadecimal, "0x" or "0X" optional, at most FFFFFFFF.
std::optional<uint32_t> ParseFirmwareBase(std::string_view text);

// A line's old bytes over first .. last, which no earlier line wrote (of its own patch or
// another: an earlier line's bytes are held against it by the check's mismatches), differ from
// the dump's there. first .. last is a whole run of such bytes: the bytes shown are the line's
// and the dump's over all of it.
struct FirmwareMismatch {
  PatchLineRef line;
  uint32_t first = 0;
  uint32_t last = 0;
  std::string_view expected;
  std::string_view firmware;
};

// A data line, with or without old bytes, whose bytes first .. last, old or new, are not wholly
// within the dump. Its old bytes are not held against the dump.
struct OutsideFirmware {
  PatchLineRef line;
  uint32_t first = 0;
  uint32_t last = 0;
};

// The dump against the patches as the merge would flash them. Both lists by first address (then
// feed order). The views stay valid while this report lives.
struct FirmwareReport {
  uint32_t base = 0;
  // The address just past the dump's last byte: base + its size, as the system tells it
  // (the dump is read only as far as the lines reach), or as far as it could be read where a
  // read found its end first; at most 2^32, where the addresses end.
  uint64_t end = 0;
  // In large blocks, as a line outside may be every line.
  LargeVector<FirmwareMismatch> differs;
  LargeVector<OutsideFirmware> outside;
  uint64_t patches_fitting = 0;  // patches with no line in either list
  std::shared_ptr<const Meetings> ranges;
  std::shared_ptr<const std::string> held;  // the dump's bytes that `differs` shows
};

// Reads the dump at `dump.path` once from its start, in pieces of a fixed size and only as far
// as the report's ranges reach, and holds the data lines of `report` against it. Raises
// IoFailure naming the dump when it cannot be opened, its size told, or read.
FirmwareReport CompareFirmware(const CheckReport& report, Disk& disk, const FirmwareDump& dump);

// How far a comparison has read its dump: the bytes read, of the most it reads (where the
// report's ranges end; a shorter dump ends before).
struct FirmwareProgress {
  uint64_t read = 0;
  uint64_t most = 0;
};
// Called on the comparing thread after each piece read.
using FirmwareProgressFunction = std::function<void(const FirmwareProgress&)>;

// The same, told of each piece read, and stopped by `stop` before any piece: nothing then.
std::optional<FirmwareReport> CompareFirmware(const CheckReport& report, Disk& disk,
                                              const FirmwareDump& dump, std::stop_token stop,
                                              const FirmwareProgressFunction& progress);

}  // namespace sheaf
