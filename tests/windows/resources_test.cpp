// What the built sheafwright.exe carries: its version resource, read back as Windows Explorer
// reads it, and its manifest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/windows_api.h"
#include "disk/program_folders.h"
#include "disk/win32/wide_path.h"
#include "version.h"

namespace sheaf {
namespace {

// The result of Widen is not checked here: a path that fails to convert shows up only as failures
// of the calls that use it.
std::wstring Program() {
  std::wstring program;
  Widen(RunningProgramFolders().program + "sheafwright.exe", program);
  return program;
}

// Each test reads the whole version block once, in the constructor; on any failure block_ is left
// empty, which Value reports as "<missing>".
class VersionResourceTest : public ::testing::Test {
 protected:
  VersionResourceTest() {
    DWORD unused = 0;
    // The size is asked for first and the buffer is filled by a second call on the same path; a
    // size of 0 means there is no resource.
    const DWORD size = GetFileVersionInfoSizeW(Program().c_str(), &unused);
    block_.resize(size);
    // A size of 0 short-circuits, so GetFileVersionInfoW is never handed a zero-length buffer.
    if (size == 0 || !GetFileVersionInfoW(Program().c_str(), 0, size, block_.data())) {
      ADD_FAILURE() << "no version resource: " << GetLastError();
      block_.clear();
    }
  }

  // A value of the Russian, Windows-1251 string table; "<missing>" when it is not there.
  std::string Value(const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    // The table key is the language and then the code page, in hex, as the Translation pair
    // checked below names them.
    const std::wstring path = L"\\StringFileInfo\\041904E3\\" + name;
    if (block_.empty() || !VerQueryValueW(block_.data(), path.c_str(), &value, &length)) {
      return "<missing>";
    }
    // The length counts the closing NUL where there is text.
    return Narrow(std::wstring_view(static_cast<const wchar_t*>(value), length ? length - 1 : 0));
  }

  std::vector<char> block_;
};

TEST_F(VersionResourceTest, FixedPartNamesTheVersionAndAWindowsProgram) {
  void* value = nullptr;
  UINT length = 0;
  // The root query "\\" gives the fixed part; a length other than sizeof(VS_FIXEDFILEINFO) stops
  // the test before the cast reads it.
  ASSERT_TRUE(VerQueryValueW(block_.data(), L"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto& fixed = *static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
  // 2.0.0.0, as the project's version.
  const std::string version = std::to_string(HIWORD(fixed.dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed.dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed.dwFileVersionLS)) + "." +
                              std::to_string(LOWORD(fixed.dwFileVersionLS));
  // Each DWORD holds two 16-bit parts, high word first: dwFileVersionMS 0x00020000 gives "2.0",
  // and an LS of 0 adds ".0.0".
  EXPECT_EQ(version, SHEAF_VERSION);
  EXPECT_EQ(fixed.dwProductVersionMS, fixed.dwFileVersionMS);
  EXPECT_EQ(fixed.dwProductVersionLS, fixed.dwFileVersionLS);
  // Only the flag bits that the mask declares valid are compared, and none of them may be set.
  EXPECT_EQ(fixed.dwFileFlags & fixed.dwFileFlagsMask, 0u);
  EXPECT_EQ(fixed.dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
  EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed.dwFileSubtype, 0u);
}

TEST_F(VersionResourceTest, TranslationIsRussianInWindows1251) {
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block_.data(), L"\\VarFileInfo\\Translation", &value, &length));
  // Translation is an array of WORD pairs, language then code page, so 4 bytes is exactly one
  // pair.
  ASSERT_EQ(length, 4u);
  const auto* pair = static_cast<const WORD*>(value);
  EXPECT_EQ(pair[0], 0x0419);
  EXPECT_EQ(pair[1], 1251);
}

TEST_F(VersionResourceTest, EveryStringIsThere) {
  const struct {
    const wchar_t* name;
    std::string value;
  } fields[] = {
      {L"Comments", ""},
      {L"CompanyName", ""},
      {L"FileDescription",
       "Программа для собирания нескольких *.vkp патчей в один большой, для удобства "
       "патчевания."},
      {L"FileVersion", SHEAF_VERSION},
      {L"InternalName", ""},
      {L"LegalCopyright", ""},
      {L"LegalTrademarks", ""},
      {L"OriginalFilename", kTitle},
      {L"PrivateBuild", ""},
      {L"ProductName", kTitle},
      {L"ProductVersion", SHEAF_VERSION},
      {L"SpecialBuild", ""},
  };
  // An empty value differs from "<missing>": a field that is present but empty passes, and an
  // absent one fails.
  for (const auto& field : fields) {
    EXPECT_EQ(Value(field.name), field.value) << Narrow(field.name);
  }
}

// The manifest as the system loader finds it: resource 1 of type RT_MANIFEST.
std::string Manifest() {
  // Loaded as a data file, the image's code is not run; a load failure gives an empty manifest,
  // which the test rejects.
  HMODULE image = LoadLibraryExW(Program().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (image == nullptr) return {};
  std::string text;
  if (HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    // The pointer is into the loaded image and is valid only until FreeLibrary, so the bytes are
    // copied first; SizeofResource bounds the copy, since the resource need not end in a NUL.
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(image, found)));
    text.assign(bytes, SizeofResource(image, found));
  }
  FreeLibrary(image);
  return text;
}

TEST(ManifestTest, AsksForThemedControlsPerMonitorDpiAndWindows7To11) {
  const std::string manifest = Manifest();
  ASSERT_FALSE(manifest.empty());
  for (const char* part : {
           "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", "PerMonitorV2",
           "true/pm",
           "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
       }) {
    // Each part is found only as a substring, so the manifest's layout and the order of its
    // elements are not checked.
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
  // The system's code page stays the program's ANSI code page: no UTF-8 is asked for.
  EXPECT_EQ(manifest.find("activeCodePage"), std::string::npos);
}

}  // namespace
}  // namespace sheaf
