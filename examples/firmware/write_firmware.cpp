// Writes a firmware dump for the samples to be checked against:
//   write-firmware OUTPUT BASE SIZE [ADDRESS:BYTES]...
// SIZE bytes whose first is at address BASE, each ADDRESS given its BYTES (all hexadecimal, two
// digits a byte), and the rest a fixed run of 4,093 pseudo-random bytes over and over: a prime,
// so that no offset of a power of two finds the same bytes, and short enough to pack small.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace {

std::optional<uint64_t> Hex(std::string_view text) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
  return value;
}

// The bytes of `digits`, or nothing when they are not whole bytes of hexadecimal digits.
std::optional<std::string> Bytes(std::string_view digits) {
  if (digits.empty() || digits.size() % 2 != 0) return {};
  std::string bytes;
  for (size_t i = 0; i < digits.size(); i += 2) {
    const std::optional<uint64_t> byte = Hex(digits.substr(i, 2));
    if (!byte) return {};
    bytes += static_cast<char>(*byte);
  }
  return bytes;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "write-firmware: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Fail("usage: write-firmware OUTPUT BASE SIZE [ADDRESS:BYTES]...");
  const std::optional<uint64_t> base = Hex(argv[2]);
  const std::optional<uint64_t> size = Hex(argv[3]);
  if (!base || !size || *size > (uint64_t(1) << 30)) return Fail("bad base or size");

  std::string dump(*size, '\0');
  constexpr uint32_t kRun = 4093;
  for (uint64_t i = 0; i < dump.size(); ++i) {
    uint32_t x = static_cast<uint32_t>(i % kRun) * 2654435761u;
    x = (x ^ x >> 15) * 2246822519u;
    dump[i] = static_cast<char>(x >> 24 ^ x >> 8);
  }
  for (int i = 4; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const size_t colon = arg.find(':');
    const std::optional<uint64_t> address = Hex(arg.substr(0, colon));
    const std::optional<std::string> bytes =
        colon == std::string_view::npos ? std::nullopt : Bytes(arg.substr(colon + 1));
    if (!address || !bytes) return Fail("not ADDRESS:BYTES: " + std::string(arg));
    if (*address < *base || *address - *base + bytes->size() > dump.size()) {
      return Fail("outside the dump: " + std::string(arg));
    }
    dump.replace(*address - *base, bytes->size(), *bytes);
  }

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(dump.data(), static_cast<std::streamsize>(dump.size()));
  out.close();
  if (!out) return Fail(std::string("cannot write ") + argv[1]);
  return 0;
}
