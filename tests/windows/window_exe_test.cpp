// The real sheafwright.exe, started in a folder of its own as a person starts it, found by its
// caption and driven by posted clicks, as another program (or a person) drives its window.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "disk/program_folders.h"
#include "gui/forms/win32/memo.h"
#include "samples.h"
#include "temp_tree.h"
#include "version.h"
#include "win32/lock_holder.h"

// After windows.h, which it needs.
#include <commctrl.h>

namespace sheaf {
namespace {

using test_support::LockHolder;
using test_support::MergedOf;
using test_support::Samples;
using test_support::TempTree;
using test_support::WideOf;

constexpr int kPolls = 3000;  // of 10 ms: enough for a slow first start of Wine

std::string TextOf(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

struct WindowSearch {
  DWORD process;
  const wchar_t* window_class;
  HWND found;
};

BOOL CALLBACK FindWindowOf(HWND window, LPARAM search) {
  auto& s = *reinterpret_cast<WindowSearch*>(search);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (owner != s.process || lstrcmpW(name, s.window_class) != 0) return TRUE;
  if (!IsWindowVisible(window)) return TRUE;
  s.found = window;
  return FALSE;
}

// What `find` finds, once it finds it; null if it never does.
HWND Await(const std::function<HWND()>& find) {
  HWND found = find();
  for (int poll = 1; poll < kPolls && found == nullptr; ++poll) {
    Sleep(10);
    found = find();
  }
  return found;
}

// A top-level window of `process` of that window class, once it is there; null if it never is.
HWND AwaitWindow(DWORD process, const wchar_t* window_class) {
  return Await([process, window_class] {
    WindowSearch search{process, window_class, nullptr};
    EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&search));
    return search.found;
  });
}

HWND Child(HWND parent, const wchar_t* window_class, const std::string& text) {
  return FindWindowExW(parent, nullptr, window_class, WideOf(text).c_str());
}

// Where the program and its samples come from: the build's program folder, or the folder named
// by SHEAF_PROGRAM_SOURCE (an unpacked distribution).
std::string Source() {
  wchar_t folder[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(L"SHEAF_PROGRAM_SOURCE", folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return RunningProgramFolders().program;
  std::string source = Narrow(folder);
  return source.ends_with('\\') ? source : source + '\\';
}

// The program copied into `app` below `tree`, its patches the samples, started there as a
// person starts it.
PROCESS_INFORMATION StartIn(TempTree& tree, const std::string& app,
                            const std::vector<std::pair<std::string, std::string>>& samples) {
  for (const auto& [name, text] : samples) tree.Write(app + "/Patches/" + name, text);
  const std::wstring program = WideOf(tree.Path(app + "/sheafwright.exe"));
  PROCESS_INFORMATION started{};
  if (!CopyFileW(WideOf(RunningProgramFolders().program + "sheafwright.exe").c_str(),
                 program.c_str(), TRUE)) {
    ADD_FAILURE() << "CopyFileW: " << GetLastError();
    return started;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  std::wstring command = L"\"" + program + L"\"";
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      WideOf(tree.Path(app)).c_str(), &startup, &started)) {
    ADD_FAILURE() << "CreateProcessW: " << GetLastError();
    return started;
  }
  CloseHandle(started.hThread);
  return started;
}

// Its exit code once it has ended; STILL_ACTIVE if it has not in time.
DWORD ExitCodeOf(const PROCESS_INFORMATION& started) {
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(started.hProcess, kPolls * 10) == WAIT_OBJECT_0) {
    GetExitCodeProcess(started.hProcess, &code);
  }
  CloseHandle(started.hProcess);
  return code;
}

TEST(WindowExeTest, StartedInItsFolderItMergesTheSamplesOnAClick) {
  const auto samples = Samples(Source());
  ASSERT_FALSE(samples.empty());
  const std::string count = std::to_string(samples.size());
  TempTree tree;
  // A folder of the program's own, named in Cyrillic: a path outside ASCII reaches the engine.
  const std::string app = "Сборщик";
  const PROCESS_INFORMATION started = StartIn(tree, app, samples);
  ASSERT_NE(started.hProcess, nullptr);

  HWND window = AwaitWindow(started.dwProcessId, L"SheafwrightForm");
  ASSERT_NE(window, nullptr) << "no window";
  EXPECT_EQ(TextOf(window), kTitle);
  HWND build = Child(window, L"Button", "Собрать из папки программы");
  ASSERT_NE(build, nullptr);
  PostMessageW(build, BM_CLICK, 0, 0);

  HWND box = AwaitWindow(started.dwProcessId, L"#32770");
  ASSERT_NE(box, nullptr) << "no box";
  EXPECT_EQ(TextOf(box), "Information");
  EXPECT_NE(Child(box, L"Static", "Патчи были успешно собраны"), nullptr);
  EXPECT_NE(Child(window, L"Static", "Найдено патчей:"), nullptr);
  EXPECT_NE(Child(window, L"Static", count), nullptr);
  PostMessageW(box, WM_COMMAND, IDOK, 0);

  // The samples overlap: the findings come next, and the main window takes no click meanwhile.
  HWND findings = AwaitWindow(started.dwProcessId, L"SheafwrightOwnedForm");
  ASSERT_NE(findings, nullptr) << "no findings window";
  EXPECT_EQ(TextOf(findings), "Проверка патчей");
  EXPECT_EQ(GetWindow(findings, GW_OWNER), window);
  EXPECT_FALSE(IsWindowEnabled(window));
  // The pairs, then the findings: counts, which another process may ask of a list-view.
  HWND pairs = FindWindowExW(findings, nullptr, L"SysListView32", nullptr);
  ASSERT_NE(pairs, nullptr);
  HWND rows = FindWindowExW(findings, pairs, L"SysListView32", nullptr);
  ASSERT_NE(rows, nullptr);
  // Every finding, and the two pairs of the samples that overlap.
  EXPECT_EQ(SendMessageW(pairs, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(rows, LVM_GETITEMCOUNT, 0, 0), 7);
  HWND summary = FindWindowExW(findings, nullptr, forms::kMemoClass, nullptr);
  ASSERT_NE(summary, nullptr);
  // Of a control in another process, GetWindowTextW gives nothing: the control is asked.
  std::wstring text(static_cast<size_t>(SendMessageW(summary, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
  text.resize(static_cast<size_t>(
      SendMessageW(summary, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
  EXPECT_TRUE(text.starts_with(WideOf("Прочитано патчей: " + count + ", "))) << Narrow(text);
  PostMessageW(Child(findings, L"Button", "Закрыть"), BM_CLICK, 0, 0);

  PostMessageW(Child(window, L"Button", "Выход"), BM_CLICK, 0, 0);
  EXPECT_EQ(ExitCodeOf(started), 0u);

  EXPECT_EQ(tree.Read(app + "/VadaZidid (" + count + ").vkp"), MergedOf(samples));
  // The default path, saved at the start in the folder it was started in, in the ANSI code
  // page (1251 under scripts/wine-run).
  if (GetACP() == 1251) {
    EXPECT_EQ(tree.Read(app + "/root.sf"),
              tree.Folder("") + "\xd1\xe1\xee\xf0\xf9\xe8\xea\\Patches\r\n");
  }
}

// While another program's build holds the program folder, the window's build waits: the window
// says so and goes on answering, and "Выход" stops the build and ends the program with nothing
// written.
TEST(WindowExeTest, ExitWhileTheBuildWaitsForAnotherEndsTheProgramWithNothingWritten) {
  const auto samples = Samples(Source());
  ASSERT_FALSE(samples.empty());
  const std::string merged = "VadaZidid (" + std::to_string(samples.size()) + ").vkp";
  TempTree tree;
  const std::string app = "program";
  tree.Write(app + "/" + merged, "an earlier build's\r\n");
  LockHolder other_build(WideOf(tree.Path(app + "/Temp.lock")));
  ASSERT_EQ(other_build.FirstLine(), "locked");
  const PROCESS_INFORMATION started = StartIn(tree, app, samples);
  ASSERT_NE(started.hProcess, nullptr);
  HWND window = AwaitWindow(started.dwProcessId, L"SheafwrightForm");
  ASSERT_NE(window, nullptr) << "no window";
  HWND build = Child(window, L"Button", "Собрать из папки программы");
  ASSERT_NE(build, nullptr);

  PostMessageW(build, BM_CLICK, 0, 0);
  ASSERT_NE(Await([window] { return Child(window, L"Static", "Ожидание другой сборки…"); }),
            nullptr)
      << "the window never said it waits";
  // A window that has not taken a message for five seconds is one Windows calls hung.
  DWORD_PTR answer = 0;
  EXPECT_NE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer), 0)
      << "the window does not answer";
  EXPECT_FALSE(IsWindowEnabled(build));
  PostMessageW(Child(window, L"Button", "Выход"), BM_CLICK, 0, 0);

  EXPECT_EQ(ExitCodeOf(started), 0u);
  EXPECT_EQ(tree.Read(app + "/" + merged), "an earlier build's\r\n");
  EXPECT_EQ(tree.Names(app), (std::vector<std::string>{"Patches", "Temp", "Temp.lock", merged,
                                                       "root.sf", "sheafwright.exe"}));
  EXPECT_EQ(tree.Names(app + "/Temp"), std::vector<std::string>{});
  other_build.Release();
  EXPECT_EQ(other_build.ExitCode(), 0u);
}

}  // namespace
}  // namespace sheaf
