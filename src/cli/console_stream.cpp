#include "cli/console_stream.h"

#include <algorithm>
#include <climits>

namespace sheaf {

namespace {

// Where a UTF-8 sequence cut short at the end of `bytes` begins; bytes.size() when none is.
size_t CompleteLength(std::string_view bytes) {
  const size_t size = bytes.size();
  for (size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? size - back : size;
  }
  return size;
}

bool WriteToConsole(HANDLE console, std::string_view text) {
  // Not Widen: a byte that is no UTF-8 is shown as U+FFFD rather than losing the line.
  const int size = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(std::max(n, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
  for (size_t done = 0; done < wide.size();) {
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(wide.size() - done),
                       &written, nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

bool WriteBytes(HANDLE handle, std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                   nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

}  // namespace

ConsoleBuffer::ConsoleBuffer(DWORD standard_handle) : handle_(GetStdHandle(standard_handle)) {
  if (handle_ == nullptr) handle_ = INVALID_HANDLE_VALUE;  // a process started without it
  DWORD mode = 0;
  console_ = handle_ != INVALID_HANDLE_VALUE && GetConsoleMode(handle_, &mode);
  // WriteConsoleW needs no code page; this one is for what other writers send to the console.
  if (console_) SetConsoleOutputCP(CP_UTF8);
}

ConsoleBuffer::int_type ConsoleBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? 0 : c;
  const char byte = traits_type::to_char_type(c);
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize ConsoleBuffer::xsputn(const char* data, std::streamsize size) {
  const std::string_view text(data, static_cast<size_t>(size));
  pending_ += text;
  // A line at a time, so that a message reaches the console before a long wait.
  if (text.find('\n') != std::string_view::npos && !Send()) return 0;
  return size;
}

int ConsoleBuffer::sync() { return Send() ? 0 : -1; }

bool ConsoleBuffer::Send() {
  const std::string_view text(pending_.data(), CompleteLength(pending_));
  const bool sent =
      text.empty() || (handle_ != INVALID_HANDLE_VALUE &&
                       (console_ ? WriteToConsole(handle_, text) : WriteBytes(handle_, text)));
  pending_.erase(0, text.size());
  return sent;
}

}  // namespace sheaf
