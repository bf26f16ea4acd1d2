#pragma once

#include <ostream>
#include <streambuf>
#include <string>

#include "base/windows_api.h"

namespace sheaf {

// The UTF-8 text the command line writes, sent to a standard handle of Windows: to a console
// as UTF-16 through WriteConsoleW (any script shows whatever the console's code page), to a
// file or pipe as the UTF-8 bytes they are.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(DWORD standard_handle);
  bool IsConsole() const { return console_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int sync() override;

 private:
  // Writes what is buffered, keeping back a UTF-8 sequence cut short at its end; false when
  // the handle refuses it.
  bool Send();

  HANDLE handle_;
  bool console_;
  std::string pending_;
};

class ConsoleStream : public std::ostream {
 public:
  explicit ConsoleStream(DWORD standard_handle)
      : std::ostream(&buffer_), buffer_(standard_handle) {}
  // Whether the handle is a console, rather than a file or a pipe.
  bool IsConsole() const { return buffer_.IsConsole(); }

 private:
  ConsoleBuffer buffer_;
};

}  // namespace sheaf
