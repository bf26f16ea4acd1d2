#include "faulty_disk.h"

#include <sys/stat.h>

namespace sheaf::testing {

namespace {

const char* OpName(Op op) {
  switch (op) {
    case Op::kMakeDirs:
      return "MakeDirs";
    case Op::kChangeDir:
      return "ChangeDir";
    case Op::kCurrentDir:
      return "CurrentDir";
    case Op::kList:
      return "List";
    case Op::kCopyFile:
      return "CopyFile";
    case Op::kClearReadOnly:
      return "ClearReadOnly";
    case Op::kDeleteFile:
      return "DeleteFile";
    case Op::kRename:
      return "Rename";
    case Op::kTruncate:
      return "Truncate";
    case Op::kOpenRead:
      return "OpenRead";
    case Op::kOpenAppend:
      return "OpenAppend";
    case Op::kOpenCreate:
      return "OpenCreate";
    case Op::kOpenUpdate:
      return "OpenUpdate";
    case Op::kRead:
      return "Read";
    case Op::kWrite:
      return "Write";
    case Op::kClose:
      return "Close";
  }
  return "?";
}

bool WriteProtected(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

class FaultyFile : public File {
 public:
  FaultyFile(FaultyDisk& disk, std::string path, std::unique_ptr<File> inner)
      : disk_(disk), path_(std::move(path)), inner_(std::move(inner)) {}

  int Read(char* buffer, size_t capacity, size_t& got) override {
    got = 0;
    if (int code = disk_.Fault(Op::kRead, path_)) return code;
    return inner_->Read(buffer, capacity, got);
  }
  int Write(const char* data, size_t size) override {
    if (int code = disk_.Fault(Op::kWrite, path_)) return code;
    return inner_->Write(data, size);
  }
  int Close() override {
    // The handle is released even when the close is made to fail, as a real close does.
    int code = disk_.Fault(Op::kClose, path_);
    int real = inner_->Close();
    return code ? code : real;
  }

 private:
  FaultyDisk& disk_;
  std::string path_;
  std::unique_ptr<File> inner_;
};

}  // namespace

void FaultyDisk::FailNth(int n, int code) {
  fail_at_ = operations_ + n;
  fail_code_ = code;
}

void FaultyDisk::FailWhen(Op op, std::string path_part, int code, int skip) {
  rules_.push_back({op, std::move(path_part), code, skip});
}

int FaultyDisk::Fault(Op op, const std::string& path) {
  ++operations_;
  log_.push_back(std::string(OpName(op)) + " " + path);
  if (operations_ == fail_at_) return fail_code_;
  for (Rule& rule : rules_) {
    if (rule.op != op || path.find(rule.path_part) == std::string::npos) continue;
    if (rule.skip > 0) {
      --rule.skip;
      continue;
    }
    return rule.code;
  }
  return 0;
}

int FaultyDisk::MakeDirs(const std::string& path) {
  if (int code = Fault(Op::kMakeDirs, path)) return code;
  return inner_.MakeDirs(path);
}

int FaultyDisk::ChangeDir(const std::string& path) {
  if (int code = Fault(Op::kChangeDir, path)) return code;
  return inner_.ChangeDir(path);
}

int FaultyDisk::CurrentDir(std::string& path) {
  if (int code = Fault(Op::kCurrentDir, "")) return code;
  return inner_.CurrentDir(path);
}

int FaultyDisk::List(const std::string& folder, const std::string& pattern, uint32_t allowed,
                     std::vector<DirEntry>& entries) {
  entries.clear();
  if (int code = Fault(Op::kList, folder)) return code;
  return inner_.List(folder, pattern, allowed, entries);
}

int FaultyDisk::CopyFile(const std::string& from, const std::string& to) {
  if (int code = Fault(Op::kCopyFile, from)) return code;
  return inner_.CopyFile(from, to);
}

int FaultyDisk::ClearReadOnly(const std::string& path) {
  if (int code = Fault(Op::kClearReadOnly, path)) return code;
  return inner_.ClearReadOnly(path);
}

int FaultyDisk::DeleteFile(const std::string& path) {
  if (int code = Fault(Op::kDeleteFile, path)) return code;
  return inner_.DeleteFile(path);
}

int FaultyDisk::Rename(const std::string& from, const std::string& to) {
  if (int code = Fault(Op::kRename, to)) return code;
  return inner_.Rename(from, to);
}

int FaultyDisk::Truncate(const std::string& path, uint64_t size) {
  if (int code = Fault(Op::kTruncate, path)) return code;
  if (WriteProtected(path)) return err::kAccessDenied;
  return inner_.Truncate(path, size);
}

int FaultyDisk::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) {
  file.reset();
  Op op = Op::kOpenRead;
  if (mode == OpenMode::kAppend) op = Op::kOpenAppend;
  if (mode == OpenMode::kCreate) op = Op::kOpenCreate;
  if (mode == OpenMode::kUpdate) op = Op::kOpenUpdate;
  if (int code = Fault(op, path)) return code;
  if (mode != OpenMode::kRead && WriteProtected(path)) return err::kAccessDenied;
  std::unique_ptr<File> inner;
  if (int code = inner_.Open(path, mode, inner)) return code;
  file = std::make_unique<FaultyFile>(*this, path, std::move(inner));
  return 0;
}

}  // namespace sheaf::testing
