#include "forms/qt/long_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "display_text.h"

namespace forms {

namespace {

// The placeholders take the codes of planes 15 and 16 but their two last, which are not
// characters.
constexpr char32_t kPlaneSize = 0x10000;
constexpr char32_t kPerPlane = kPlaneSize - 2;
constexpr char32_t kFirstCode = 0xF0000;
constexpr size_t kMaxRests = 2 * kPerPlane;
constexpr size_t kCodeBytes = 4;

// The bytes of a four-byte UTF-8 sequence at `at`, decoded; 0 when there is none.
char32_t CodeAt(std::string_view text, size_t at) {
  if (at + kCodeBytes > text.size()) return 0;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  if ((byte(0) & 0xF8) != 0xF0) return 0;
  for (size_t i = 1; i < kCodeBytes; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  return char32_t(byte(0) & 0x07) << 18 | char32_t(byte(1) & 0x3F) << 12 |
         char32_t(byte(2) & 0x3F) << 6 | char32_t(byte(3) & 0x3F);
}

}  // namespace

std::string LongLines::Placeholder(size_t i) {
  const char32_t code = kFirstCode + static_cast<char32_t>(i / kPerPlane) * kPlaneSize +
                        static_cast<char32_t>(i % kPerPlane);
  return {static_cast<char>(0xF0 | (code >> 18)), static_cast<char>(0x80 | ((code >> 12) & 0x3F)),
          static_cast<char>(0x80 | ((code >> 6) & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
}

void LongLines::AppendShown(std::string_view line, std::string& out) {
  // Patch text is mostly ASCII: passed over eight bytes at a time, only the rest is checked.
  size_t ascii = 0;
  for (uint64_t word; ascii + sizeof word <= line.size(); ascii += sizeof word) {
    std::memcpy(&word, line.data() + ascii, sizeof word);
    if ((word & 0x8080808080808080) != 0) break;
  }
  AppendLine(line, !sheaf::IsValidUtf8(line.substr(ascii)), out);
}

void LongLines::AppendShownText(std::string_view text, std::string& out) {
  while (!text.empty()) {
    const size_t end = std::min(text.find_first_of("\r\n"), text.size());
    AppendLine(text.substr(0, end), false, out);
    const size_t next = text.find_first_not_of("\r\n", end);
    out.append(text.substr(end, std::min(next, text.size()) - end));
    text.remove_prefix(std::min(next, text.size()));
  }
}

void LongLines::AppendLine(std::string_view line, bool cp1251, std::string& out) {
  std::string converted;
  std::string_view shown = line;
  if (cp1251) {
    // Each byte is one character: converting more than can be shown is of no use.
    converted = sheaf::Cp1251ToUtf8(line.substr(0, kShownBytes + 1));
    shown = converted;
  }
  // Past the last code a line is shown whole: slow to lay out, but never lost.
  if (shown.size() <= kShownBytes || rests_.size() == kMaxRests) {
    if (!cp1251) {
      out.append(line);
    } else {
      out += line.size() <= kShownBytes + 1 ? converted : sheaf::Cp1251ToUtf8(line);
    }
    return;
  }
  // A UTF-8 character stays whole on the shown side.
  size_t cut = kShownBytes;
  while ((static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
  out.append(shown.substr(0, cut));
  out += Placeholder(rests_.size());
  const size_t rest =
      cp1251 ? static_cast<size_t>(std::count_if(shown.begin(), shown.begin() + cut,
                                                 [](char c) { return (c & 0xC0) != 0x80; }))
             : cut;
  rests_.push_back({{}, cp1251});
  rests_.back().bytes.Append(line.data() + rest, line.size() - rest);
}

const LongLines::Rest* LongLines::RestAt(std::string_view shown, size_t at) const {
  const char32_t code = CodeAt(shown, at);
  if (code < kFirstCode || code >= kFirstCode + 2 * kPlaneSize || code % kPlaneSize >= kPerPlane) {
    return nullptr;
  }
  const size_t i = (code - kFirstCode) / kPlaneSize * kPerPlane + code % kPlaneSize;
  return i < rests_.size() ? &rests_[i] : nullptr;
}

bool LongLines::HoldsPlaceholder(std::string_view shown) const {
  if (rests_.empty()) return false;
  for (size_t at = shown.find_first_of("\xF3\xF4"); at != std::string_view::npos;
       at = shown.find_first_of("\xF3\xF4", at + 1)) {
    if (RestAt(shown, at) != nullptr) return true;
  }
  return false;
}

std::string LongLines::Expand(std::string_view shown) const {
  if (!HoldsPlaceholder(shown)) return std::string(shown);
  std::string whole;
  size_t copied = 0;
  for (size_t at = shown.find_first_of("\xF3\xF4"); at != std::string_view::npos;
       at = shown.find_first_of("\xF3\xF4", at + 1)) {
    const Rest* rest = RestAt(shown, at);
    if (rest == nullptr) continue;
    whole.append(shown.substr(copied, at - copied));
    if (rest->cp1251) {
      whole += sheaf::Cp1251ToUtf8(rest->view());
    } else {
      whole.append(rest->view());
    }
    copied = at + kCodeBytes;
  }
  whole.append(shown.substr(copied));
  return whole;
}

}  // namespace forms
