#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/line_list.h"
#include "disk/disk.h"
#include "disk/io_failure.h"

namespace sheaf {

// A buffered text file. Reading: the program's line rules (text/text_lines.h). Writing: every
// line ends with CR LF.
// An operation that fails raises its IoFailure, naming this file.
class TextFile {
 public:
  TextFile(Disk& disk, std::string path);
  // A file already opened for reading elsewhere (in a folder opened once), named `path`.
  TextFile(std::unique_ptr<File> opened, std::string path);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  TextFile& Reset();    // open for reading
  TextFile& Rewrite();  // create a new file: a name that is taken fails with IoError::kFileExists
  TextFile& Sync();     // write out what is buffered and wait until it is on stable storage
  TextFile& Close();

  // At the end of the text a line reads as empty, without error.
  TextFile& ReadLine(std::string& line);
  // Reads a line as ReadLine would, but hands its bytes to `take` as they come, in pieces of at
  // most the buffer's size however long the line is.
  TextFile& ReadLineInPieces(const std::function<void(std::string_view piece)>& take);
  // The lines the buffer holds whole next, read from the file when it holds none: their bytes up
  // to and with the last LF there, which TextLines splits as ReadLine would read them. Empty at
  // the end of the text and where the next line goes on past the buffer (ReadLineInPieces reads
  // that one).
  std::string_view ReadBufferedLines();
  // Reads the lines up to the end of the text, as ReadLine until Eof would; stops at a failure.
  TextFile& ReadLines(LineList& lines);
  // Reads the lines up to the end of the text in as few calls as the buffer allows, so that
  // memory stays small however long a line is: those it holds whole go to `lines` together (as
  // ReadBufferedLines gives them), a line that goes on past it to `piece` as ReadLineInPieces
  // reads it, then `line_end`.
  TextFile& ReadAllLines(const std::function<void(std::string_view lines)>& lines,
                         const std::function<void(std::string_view piece)>& piece,
                         const std::function<void()>& line_end);
  TextFile& WriteLine(std::string_view line);
  // Writes every line, as WriteLine would one by one; stops at a failure.
  TextFile& WriteLines(const LineList& lines);
  // Writes the rest of this file's lines to `out`, as ReadLine and out.WriteLine would one by
  // one, but in pieces of the buffer's size however long a line is. A failure names the file it
  // happened in.
  TextFile& CopyLinesTo(TextFile& out);
  // True when no bytes are left or the next byte is 0x1A.
  bool Eof();

  const std::string& path() const { return path_; }

 private:
  enum class State { kClosed, kReading, kWriting };
  TextFile& Open(OpenMode mode);
  template <class Put>
  void AppendLineTo(Put&& put);
  bool Fill();
  void Flush();
  void PutBytes(const char* data, size_t size);
  [[noreturn]] void Fail(IoStatus status);

  Disk* disk_;
  std::string path_;
  std::unique_ptr<File> file_;
  State state_ = State::kClosed;
  std::unique_ptr<char[]> read_buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool text_ended_ = false;
  bool checked_ = false;  // the rest of the buffer is known not to be all CR LF lines
  std::string write_buffer_;
};

// Writes the text file `path` with `write`, through a new file of a name of its own beside it,
// which is flushed to stable storage and renamed over `path`, and the folder flushed after it.
// A step that fails, or anything else `write` raises, leaves no partial file and any
// earlier file of that name as it was; a failure of the file's own is raised naming `path`.
// Once the new file is in place nothing is raised: a failure to flush the folder after the
// rename is returned, as the file is there but not known to stay.
[[nodiscard]] std::optional<IoFailure> ReplaceTextFile(Disk& disk, const std::string& path,
                                                       const std::function<void(TextFile&)>& write);

// For a name that ReplaceTextFile writes through (or that an earlier version of the program
// wrote through, the name + ".part"), the name it stands for; otherwise empty.
std::string_view ReplacedName(std::string_view candidate);

}  // namespace sheaf
