#include "text/text_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <utility>

#include "disk/io_failure.h"
#include "text/patch_format.h"

namespace sheaf {

namespace {
constexpr size_t kBufferSize = size_t(1) << 16;
// True when every CR of `text`, which ends with LF, is followed by LF and every LF follows a
// CR: lines that the line rules read and write back unchanged. Written to compile to wide
// compares, without branches.
bool IsCrLfText(const char* text, size_t size) {
  unsigned char odd = text[0] == '\n';
  for (size_t i = 0; i + 1 < size; ++i) odd |= (text[i] == '\r') ^ (text[i + 1] == '\n');
  return odd == 0;
}

}  // namespace

TextFile::TextFile(Disk& disk, std::string path) : disk_(&disk), path_(std::move(path)) {}

TextFile::TextFile(std::unique_ptr<File> opened, std::string path)
    : disk_(nullptr),
      path_(std::move(path)),
      file_(std::move(opened)),
      state_(State::kReading),
      read_buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

TextFile::~TextFile() = default;

void TextFile::Fail(IoStatus status) { throw IoFailure(status, path_); }

TextFile& TextFile::Open(OpenMode mode) {
  file_.reset();
  state_ = State::kClosed;
  begin_ = end_ = 0;
  text_ended_ = false;
  write_buffer_.clear();
  if (disk_ == nullptr) Fail(IoError::kFileNotOpen);
  if (IoStatus code = disk_->Open(path_, mode, file_); code != IoError::kNone) Fail(code);
  if (mode == OpenMode::kRead) {
    if (!read_buffer_) read_buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
    state_ = State::kReading;
  } else {
    write_buffer_.reserve(kBufferSize);
    state_ = State::kWriting;
  }
  return *this;
}

TextFile& TextFile::Reset() { return Open(OpenMode::kRead); }
TextFile& TextFile::Rewrite() { return Open(OpenMode::kCreate); }

TextFile& TextFile::Sync() {
  if (state_ != State::kWriting) Fail(IoError::kNotOpenForOutput);
  Flush();
  if (IoStatus code = file_->Sync(); code != IoError::kNone) Fail(code);
  return *this;
}

TextFile& TextFile::Close() {
  if (state_ == State::kClosed) Fail(IoError::kFileNotOpen);
  if (state_ == State::kWriting) Flush();
  state_ = State::kClosed;
  IoStatus code = file_->Close();
  file_.reset();
  if (code != IoError::kNone) Fail(code);
  return *this;
}

bool TextFile::Fill() {
  if (begin_ < end_) return true;
  if (text_ended_) return false;
  size_t got = 0;
  if (IoStatus code = file_->Read(read_buffer_.get(), kBufferSize, got); code != IoError::kNone) {
    text_ended_ = true;
    Fail(code);
  }
  begin_ = 0;
  end_ = got;
  checked_ = false;
  if (got == 0) {
    text_ended_ = true;
    return false;
  }
  if (const void* stop = std::memchr(read_buffer_.get(), kEndOfText, got)) {
    end_ = static_cast<size_t>(static_cast<const char*>(stop) - read_buffer_.get());
    text_ended_ = true;
  }
  return begin_ < end_;
}

// Every CR goes: the one before LF is part of the line end, any other is dropped. The line's
// bytes go to put(first, last), piece by piece.
template <class Put>
void TextFile::AppendLineTo(Put&& put) {
  while (Fill()) {
    const char* const start = read_buffer_.get() + begin_;
    const size_t available = end_ - begin_;
    const char* const lf = static_cast<const char*>(std::memchr(start, '\n', available));
    const char* const stop = lf ? lf : start + available;
    // Most lines end in CR LF: that CR needs no search.
    const char* text_end = stop;
    if (text_end != start && text_end[-1] == '\r') --text_end;
    const char* piece = start;
    while (const char* cr = static_cast<const char*>(
               std::memchr(piece, '\r', static_cast<size_t>(text_end - piece)))) {
      put(piece, cr);
      piece = cr + 1;
    }
    put(piece, text_end);
    begin_ += static_cast<size_t>(stop - start);
    if (lf) {
      ++begin_;
      return;
    }
  }
}

TextFile& TextFile::ReadLine(std::string& line) {
  line.clear();
  if (state_ != State::kReading) Fail(IoError::kNotOpenForInput);
  AppendLineTo([&line](const char* first, const char* last) { line.append(first, last); });
  return *this;
}

TextFile& TextFile::ReadLineInPieces(const std::function<void(std::string_view piece)>& take) {
  if (state_ != State::kReading) Fail(IoError::kNotOpenForInput);
  AppendLineTo([&take](const char* first, const char* last) {
    take(std::string_view(first, static_cast<size_t>(last - first)));
  });
  return *this;
}

std::string_view TextFile::ReadBufferedLines() {
  if (state_ != State::kReading) Fail(IoError::kNotOpenForInput);
  if (!Fill()) return {};
  const char* const start = read_buffer_.get() + begin_;
  const char* const end = read_buffer_.get() + end_;
  const char* const after_lf =
      std::find(std::make_reverse_iterator(end), std::make_reverse_iterator(start), '\n').base();
  const auto whole = static_cast<size_t>(after_lf - start);
  begin_ += whole;
  return {start, whole};
}

TextFile& TextFile::ReadLines(LineList& lines) {
  if (state_ != State::kReading) Fail(IoError::kNotOpenForInput);
  while (Fill()) {
    // The lines that lie whole in the buffer and hold no CR but the one of their line end go
    // in as they stand; any other line is read piece by piece.
    const char* const buffer = read_buffer_.get();
    for (;;) {
      const char* const start = buffer + begin_;
      const char* const lf = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
      if (lf == nullptr) break;
      const char* const text_end = lf != start && lf[-1] == '\r' ? lf - 1 : lf;
      if (std::memchr(start, '\r', static_cast<size_t>(text_end - start)) != nullptr) break;
      lines.Add(std::string_view(start, static_cast<size_t>(text_end - start)));
      begin_ = static_cast<size_t>(lf + 1 - buffer);
    }
    if (begin_ < end_) lines.AddFrom([this](auto&& put) { AppendLineTo(put); });
  }
  return *this;
}

bool TextFile::Eof() {
  if (state_ != State::kReading) Fail(IoError::kNotOpenForInput);
  return !Fill();
}

void TextFile::Flush() {
  if (write_buffer_.empty()) return;
  const IoStatus code = file_->Write(write_buffer_.data(), write_buffer_.size());
  write_buffer_.clear();
  if (code != IoError::kNone) Fail(code);
}

TextFile& TextFile::WriteLine(std::string_view line) {
  if (state_ != State::kWriting) Fail(IoError::kNotOpenForOutput);
  if (write_buffer_.size() + line.size() + 2 > kBufferSize) Flush();
  if (line.size() + 2 > kBufferSize) {
    if (IoStatus code = file_->Write(line.data(), line.size()); code != IoError::kNone) Fail(code);
    line = {};
  }
  write_buffer_.append(line);
  write_buffer_.append("\r\n");
  return *this;
}

TextFile& TextFile::WriteLines(const LineList& lines) {
  for (size_t i = 0; i < lines.Count(); ++i) WriteLine(lines[i]);
  return *this;
}

void TextFile::PutBytes(const char* data, size_t size) {
  if (write_buffer_.size() + size > kBufferSize) Flush();
  if (size > kBufferSize) {
    if (IoStatus code = file_->Write(data, size); code != IoError::kNone) Fail(code);
    return;
  }
  write_buffer_.append(data, size);
}

TextFile& TextFile::CopyLinesTo(TextFile& out) {
  if (state_ != State::kReading) Fail(IoError::kNotOpenForInput);
  if (out.state_ != State::kWriting) out.Fail(IoError::kNotOpenForOutput);
  // Whole lines in CR LF already are what they become, and go out as they stand; any other
  // line is read by the line rules and written with its CR LF.
  const auto put = [&out](const char* first, const char* last) {
    out.PutBytes(first, static_cast<size_t>(last - first));
  };
  while (Fill()) {
    const char* const start = read_buffer_.get() + begin_;
    const char* const end = read_buffer_.get() + end_;
    const char* const after_lf =
        std::find(std::make_reverse_iterator(end), std::make_reverse_iterator(start), '\n').base();
    const size_t whole = static_cast<size_t>(after_lf - start);
    if (!checked_ && whole > 0 && IsCrLfText(start, whole)) {
      out.PutBytes(start, whole);
      begin_ += whole;
      continue;
    }
    // The rest of this buffer, line by line, without looking at it whole again.
    checked_ = true;
    AppendLineTo(put);
    out.PutBytes("\r\n", 2);
  }
  return *this;
}

namespace {

constexpr std::string_view kPartialEnd = ".part";
constexpr size_t kUniqueDigits = 16;

// A name beside `path` that no one else picks: taken names are never opened, so a clash with
// another writer or with anything planted there only costs another draw.
std::string PartialName(const std::string& path) {
  static std::random_device source;
  static std::mt19937_64 draw((static_cast<uint64_t>(source()) << 32) | source());
  char digits[kUniqueDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(draw()));
  return path + "." + digits + std::string(kPartialEnd);
}

std::string FolderOf(const std::string& path) {
  const size_t cut = path.rfind(kSeparator);
  return cut == std::string::npos ? "." : path.substr(0, cut + 1);
}

}  // namespace

std::optional<IoFailure> ReplaceTextFile(Disk& disk, const std::string& path,
                                         const std::function<void(TextFile&)>& write) {
  constexpr int kDraws = 16;
  std::string partial;
  std::optional<TextFile> out;
  for (int draw = 1;; ++draw) {
    partial = PartialName(path);
    out.emplace(disk, partial);
    try {
      out->Rewrite();
      break;
    } catch (const IoFailure& failure) {
      // The name of its own is gone with the failure: the file meant is `path`.
      if (failure.code() != IoError::kFileExists || draw == kDraws) {
        throw IoFailure(failure.status(), path);
      }
    }
  }
  try {
    write(*out);
    out->Sync().Close();
    ThrowIfFailed(disk.Rename(partial, path), path);
  } catch (const IoFailure& failure) {
    out.reset();
    disk.DeleteFile(partial);
    if (failure.path() == partial) throw IoFailure(failure.status(), path);
    throw;
  } catch (...) {
    out.reset();
    disk.DeleteFile(partial);
    throw;
  }
  // The file is in place now, whatever follows. Without this flush the rename itself could be
  // lost to a power cut.
  const std::string folder = FolderOf(path);
  if (IoStatus status = disk.SyncFolder(folder); status != IoError::kNone) {
    return IoFailure(status, folder);
  }
  return std::nullopt;
}

std::string_view ReplacedName(std::string_view candidate) {
  if (!candidate.ends_with(kPartialEnd)) return {};
  std::string_view name = candidate.substr(0, candidate.size() - kPartialEnd.size());
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && name.size() - dot - 1 == kUniqueDigits &&
      name.find_first_not_of("0123456789abcdef", dot + 1) == std::string_view::npos) {
    return name.substr(0, dot);
  }
  return name;
}

TextFile& TextFile::ReadAllLines(const std::function<void(std::string_view lines)>& lines,
                                 const std::function<void(std::string_view piece)>& piece,
                                 const std::function<void()>& line_end) {
  while (!Eof()) {
    const std::string_view whole = ReadBufferedLines();
    if (whole.empty()) {
      ReadLineInPieces(piece);
      line_end();
    } else {
      lines(whole);
    }
  }
  return *this;
}

}  // namespace sheaf
