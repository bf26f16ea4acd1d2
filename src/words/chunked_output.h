#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace sheaf {

// A report's text put together in one buffer and handed on in writes of 64 KiB: reports come
// by the million lines, and a write a line would cost more than making them. `write` takes
// whole lines.
class ChunkedOutput {
 public:
  explicit ChunkedOutput(std::function<void(std::string_view)> write) : write_(std::move(write)) {}
  ~ChunkedOutput() { Flush(); }
  ChunkedOutput(const ChunkedOutput&) = delete;
  ChunkedOutput& operator=(const ChunkedOutput&) = delete;

  // Where the next line is put together.
  std::string& text() { return text_; }
  // A line is whole: what is put together goes out once enough of it is.
  void LineDone() {
    if (text_.size() >= kWriteSize) Flush();
  }
  void Flush() {
    if (!text_.empty()) write_(text_);
    text_.clear();
  }

 private:
  static constexpr size_t kWriteSize = size_t(1) << 16;
  std::function<void(std::string_view)> write_;
  std::string text_;
};

}  // namespace sheaf
