#include "faulty_disk.h"

#include <sys/stat.h>

#include <utility>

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
    case Op::kSync:
      return "Sync";
    case Op::kClose:
      return "Close";
    case Op::kOpenFolder:
      return "OpenFolder";
    case Op::kRealPath:
      return "RealPath";
    case Op::kLockFile:
      return "LockFile";
    case Op::kSyncFolder:
      return "SyncFolder";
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
  int Truncate(uint64_t size) override {
    if (int code = disk_.Fault(Op::kTruncate, path_)) return code;
    if (WriteProtected(path_)) return err::kAccessDenied;
    return inner_->Truncate(size);
  }
  int Sync() override {
    if (int code = disk_.Fault(Op::kSync, path_)) return code;
    return inner_->Sync();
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

Op OpenOp(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead:
      return Op::kOpenRead;
    case OpenMode::kAppend:
      return Op::kOpenAppend;
    case OpenMode::kCreate:
      return Op::kOpenCreate;
    case OpenMode::kUpdate:
      return Op::kOpenUpdate;
  }
  return Op::kOpenRead;
}

class FaultyFolder : public Folder {
 public:
  FaultyFolder(FaultyDisk& disk, std::string path, std::unique_ptr<Folder> inner)
      : disk_(disk), path_(std::move(path)), inner_(std::move(inner)) {}

  int List(const std::string& pattern, uint32_t allowed, std::vector<DirEntry>& entries) override {
    entries.clear();
    if (int code = disk_.Fault(Op::kList, path_)) return code;
    return inner_->List(pattern, allowed, entries);
  }
  int CopyIn(const std::string& from, const std::string& name) override {
    if (int code = disk_.Fault(Op::kCopyFile, from)) return code;
    return inner_->CopyIn(from, name);
  }
  int ClearReadOnly(const std::string& name) override {
    if (int code = disk_.Fault(Op::kClearReadOnly, Entry(name))) return code;
    return inner_->ClearReadOnly(name);
  }
  int DeleteFile(const std::string& name) override {
    if (int code = disk_.Fault(Op::kDeleteFile, Entry(name))) return code;
    return inner_->DeleteFile(name);
  }
  int Open(const std::string& name, OpenMode mode, std::unique_ptr<File>& file) override {
    return disk_.OpenWith(
        Entry(name), mode,
        [&](std::unique_ptr<File>& inner) { return inner_->Open(name, mode, inner); }, file);
  }
  int RealPath(std::string& path) override {
    if (int code = disk_.Fault(Op::kRealPath, path_)) return code;
    return inner_->RealPath(path);
  }

 private:
  std::string Entry(const std::string& name) const { return path_ + "/" + name; }

  FaultyDisk& disk_;
  std::string path_;
  std::unique_ptr<Folder> inner_;
};

}  // namespace

void FaultyDisk::Before(Op op, std::string path_part, std::function<void()> action) {
  actions_.push_back({op, std::move(path_part), std::move(action)});
}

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
  for (Action& action : actions_) {
    if (action.run && action.op == op && path.find(action.path_part) != std::string::npos) {
      std::exchange(action.run, nullptr)();
    }
  }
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

int FaultyDisk::DeleteFile(const std::string& path) {
  if (int code = Fault(Op::kDeleteFile, path)) return code;
  return inner_.DeleteFile(path);
}

int FaultyDisk::Rename(const std::string& from, const std::string& to) {
  if (int code = Fault(Op::kRename, to)) return code;
  return inner_.Rename(from, to);
}

int FaultyDisk::OpenWith(const std::string& path, OpenMode mode,
                         const std::function<int(std::unique_ptr<File>&)>& open,
                         std::unique_ptr<File>& file) {
  file.reset();
  if (int code = Fault(OpenOp(mode), path)) return code;
  if ((mode == OpenMode::kAppend || mode == OpenMode::kUpdate) && WriteProtected(path)) {
    return err::kAccessDenied;
  }
  std::unique_ptr<File> inner;
  if (int code = open(inner)) return code;
  file = std::make_unique<FaultyFile>(*this, path, std::move(inner));
  return 0;
}

int FaultyDisk::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) {
  return OpenWith(
      path, mode, [&](std::unique_ptr<File>& inner) { return inner_.Open(path, mode, inner); },
      file);
}

int FaultyDisk::OpenFolder(const std::string& path, std::unique_ptr<Folder>& folder) {
  folder.reset();
  if (int code = Fault(Op::kOpenFolder, path)) return code;
  std::unique_ptr<Folder> inner;
  if (int code = inner_.OpenFolder(path, inner)) return code;
  folder = std::make_unique<FaultyFolder>(*this, path, std::move(inner));
  return 0;
}

int FaultyDisk::LockFile(const std::string& path, bool wait, std::unique_ptr<Lock>& lock) {
  lock.reset();
  if (int code = Fault(Op::kLockFile, path)) return code;
  return inner_.LockFile(path, wait, lock);
}

int FaultyDisk::SyncFolder(const std::string& path) {
  if (int code = Fault(Op::kSyncFolder, path)) return code;
  return inner_.SyncFolder(path);
}

}  // namespace sheaf::testing
