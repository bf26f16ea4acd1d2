#include "gui/forms/qt/long_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/display_text.h"

namespace forms {

namespace {

// The placeholders take the codes of planes 15 and 16 but the two last of each, which are not
// characters.
constexpr char32_t kPlaneSize = 0x10000;
constexpr char32_t kFirstCode = 0xF0000;
constexpr char32_t kLastCode = 0x10FFFD;
constexpr size_t kCodeBytes = 4;
// What one Windows-1251 character takes in UTF-8 at the most.
constexpr size_t kCp1251Bytes = 3;

bool IsPlaceholderCode(char32_t code) {
  return code >= kFirstCode && code <= kLastCode && code % kPlaneSize < kPlaneSize - 2;
}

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

// Whether a program line is shown as Windows-1251, being no UTF-8.
bool ShownAsCp1251(std::string_view line) {
  // Patch text is mostly ASCII: passed over eight bytes at a time, only the rest is checked.
  size_t ascii = 0;
  for (uint64_t word; ascii + sizeof word <= line.size(); ascii += sizeof word) {
    std::memcpy(&word, line.data() + ascii, sizeof word);
    if ((word & 0x8080808080808080) != 0) break;
  }
  return !sheaf::IsValidUtf8(line.substr(ascii));
}

}  // namespace

std::string LongLines::Placeholder(size_t i) const {
  const char32_t code = rests_[i].code;
  return {static_cast<char>(0xF0 | (code >> 18)), static_cast<char>(0x80 | ((code >> 12) & 0x3F)),
          static_cast<char>(0x80 | ((code >> 6) & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
}

void LongLines::Clear() {
  rests_.clear();
  rest_of_code_.clear();
  kept_codes_.clear();
  next_code_ = kFirstCode;
}

void LongLines::KeepCodesOf(std::string_view text) {
  // The lead bytes of planes 12 to 16; memchr finds them much faster than a loop would.
  for (const char lead : {'\xF3', '\xF4'}) {
    for (const char* at = text.data();
         (at = static_cast<const char*>(std::memchr(
              at, lead, static_cast<size_t>(text.data() + text.size() - at)))) != nullptr;
         ++at) {
      const char32_t code = CodeAt(text, static_cast<size_t>(at - text.data()));
      if (IsPlaceholderCode(code)) kept_codes_.insert(code);
    }
  }
}

char32_t LongLines::NextCode() {
  while (next_code_ <= kLastCode &&
         (!IsPlaceholderCode(next_code_) || kept_codes_.count(next_code_) != 0)) {
    ++next_code_;
  }
  return next_code_ <= kLastCode ? next_code_++ : 0;
}

void LongLines::AppendShown(std::string_view line, std::string& out) {
  AppendLine(line, ShownAsCp1251(line), out);
}

size_t LongLines::ShownSize(std::string_view line) {
  const size_t shown = ShownAsCp1251(line) ? line.size() * kCp1251Bytes : line.size();
  return std::min(shown, kShownBytes + kCodeBytes);
}

void LongLines::AppendShownText(std::string_view text, std::string& out) {
  KeepCodesOf(text);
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
  const char32_t code = shown.size() > kShownBytes ? NextCode() : 0;
  if (code == 0) {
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
  const size_t rest =
      cp1251 ? static_cast<size_t>(std::count_if(shown.begin(), shown.begin() + cut,
                                                 [](char c) { return (c & 0xC0) != 0x80; }))
             : cut;
  rest_of_code_[code] = rests_.size();
  rests_.push_back({{}, cp1251, code});
  rests_.back().bytes.Append(line.data() + rest, line.size() - rest);
  out += Placeholder(rests_.size() - 1);
}

const LongLines::Rest* LongLines::RestAt(std::string_view shown, size_t at) const {
  const auto found = rest_of_code_.find(CodeAt(shown, at));
  return found != rest_of_code_.end() ? &rests_[found->second] : nullptr;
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
