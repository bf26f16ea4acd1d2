/*
 * Carries TempTree on Windows with wide Win32 calls. The constructor makes a folder named by
 * process id and attempt number under the temporary path and resolves its real spelling. The
 * helpers convert each UTF-8 path from Path to UTF-16, and the destructor moves back to the
 * starting directory before removing the tree. Read reports a missing file as a test failure and
 * gives empty bytes rather than throwing.
 */
#include "temp_tree.h"

#include <algorithm>
#include <stdexcept>

#include "base/windows_api.h"
#include "disk/win32/wide_path.h"
#include "disk/win32/win32_disk.h"
#include "win32/files.h"

namespace sheaf::test_support {

namespace {

std::wstring Wide(const std::string& path) {
  std::wstring wide;
  if (!Widen(path, wide)) throw std::runtime_error("not UTF-8: " + path);
  return wide;
}

DWORD AttributesOf(const std::string& path) {
  // GetFileAttributesW yields INVALID_FILE_ATTRIBUTES for a missing path, which Exists and
  // IsReadOnly test for.
  return GetFileAttributesW(ForSystem(Wide(path)).c_str());
}

// The entries of `folder` but "." and "..", in the order the system lists them.
std::vector<WIN32_FIND_DATAW> Entries(const std::wstring& folder) {
  std::vector<WIN32_FIND_DATAW> entries;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(ForSystem(JoinName(folder, L"*")).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot list a folder");
  do {
    const std::wstring_view name = data.cFileName;
    if (name != L"." && name != L"..") entries.push_back(data);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return entries;
}

void TakeFiles(const std::wstring& folder, const std::string& under,
               std::map<std::string, std::string>& files) {
  for (const WIN32_FIND_DATAW& entry : Entries(folder)) {
    const std::wstring path = JoinName(folder, entry.cFileName);
    const std::string name = under + Narrow(entry.cFileName);
    // Reparse points are left out, so a link or junction is neither followed nor listed, and a
    // loop of junctions cannot recurse forever.
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      TakeFiles(path, name + "/", files);
    } else {
      files[name] = FileBytes(path);
    }
  }
}

}  // namespace

TempTree::TempTree() {
  wchar_t buffer[MAX_PATH + 1];
  // GetTempPathW returns the length it wrote, without the closing null, and that length sizes the
  // string.
  const std::wstring temp(buffer, GetTempPathW(MAX_PATH + 1, buffer));
  std::wstring folder;
  for (unsigned attempt = 0;; ++attempt) {
    folder = temp + L"sheafwright-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(attempt);
    // If process 1234 finds sheafwright-test-1234-0 taken, it tries -1; any error other than an
    // existing name stops the loop by throwing.
    if (CreateDirectoryW(folder.c_str(), nullptr)) break;
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot make a folder");
  }
  // Spelled as the system resolves it (the temporary path may hold 8.3 names), so that paths
  // built from the root compare equal to those the disk layer reports.
  Win32Disk disk;
  std::unique_ptr<sheaf::Folder> opened;
  if (disk.OpenFolder(Narrow(folder), opened) != sheaf::IoError::kNone ||
      opened->RealPath(root_) != sheaf::IoError::kNone) {
    throw std::runtime_error("cannot resolve the temporary folder");
  }
  start_dir_ = CurrentDir();
}

TempTree::~TempTree() {
  // Windows keeps the current directory from being removed.
  SetCurrentDirectoryW(Wide(start_dir_).c_str());
  RemoveTree(Wide(root_));
}

void TempTree::Write(std::string_view relative, std::string_view bytes) const {
  const std::string path = Path(relative);
  Win32Disk disk;
  // Parent folders are made first; the result is not checked, and PutFile's own assertion reports
  // a write that then fails.
  disk.MakeDirs(path.substr(0, path.rfind('\\')));
  PutFile(Wide(path), bytes);
}

void TempTree::MakeDir(std::string_view relative) const {
  Win32Disk disk;
  if (disk.MakeDirs(Path(relative)) != sheaf::IoError::kNone) {
    throw std::runtime_error("cannot make " + Path(relative));
  }
}

std::string TempTree::Read(std::string_view relative) const {
  return FileBytes(Wide(Path(relative)));
}

bool TempTree::Exists(std::string_view relative) const {
  return AttributesOf(Path(relative)) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> TempTree::Names(std::string_view relative) const {
  std::vector<std::string> names;
  for (const WIN32_FIND_DATAW& entry : Entries(Wide(Path(relative)))) {
    names.push_back(Narrow(entry.cFileName));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> TempTree::Snapshot(std::string_view relative) const {
  std::map<std::string, std::string> files;
  TakeFiles(Wide(Path(relative)), "", files);
  return files;
}

void TempTree::SetAttributes(std::string_view relative, uint32_t word) const {
  if (!SetFileAttributesW(ForSystem(Wide(Path(relative))).c_str(), word)) {
    throw std::runtime_error("cannot set the attributes of " + Path(relative));
  }
}

void TempTree::SetReadOnly(std::string_view relative, bool read_only) const {
  // FILE_ATTRIBUTE_NORMAL replaces the whole attribute word, so giving back write permission also
  // clears any other attribute set before.
  SetAttributes(relative, read_only ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
}

bool TempTree::IsReadOnly(std::string_view relative) const {
  const DWORD attributes = AttributesOf(Path(relative));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

std::string TempTree::CurrentDir() {
  // The first call, with no buffer, returns the size needed including the closing null; the second
  // returns the length copied without it, so resize drops the null.
  std::wstring dir(GetCurrentDirectoryW(0, nullptr), L'\0');
  dir.resize(GetCurrentDirectoryW(static_cast<DWORD>(dir.size()), dir.data()));
  TrimSeparators(dir);
  return Narrow(dir);
}

}  // namespace sheaf::test_support
