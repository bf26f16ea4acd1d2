// The window's build under Wine: from the click on "Собрать из указанной директории" to the
// box, with both memos filled, and until the window has painted them, and to the findings window
// drawn where the check opens it; the longest wait of a repaint asked of the window from the
// click to the box, and the part of it after the build's end reached the window; the process's
// peak memory by then; the time to fill the memos of a new window with the same lines; beside it
// the command line's time for the same tree. Run by `make bench-windows` on Xvfb.
//
// Usage: window_bench_windows [TREE ...], of "typical", "many", "real" (a phone model's folder as
// users keep it), "real15" (15 of them) and "small" (all by default, in that order).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "disk/program_folders.h"
#include "disk/win32/wide_path.h"
#include "disk/win32/win32_disk.h"
#include "gui/Unit1.h"
#include "gui/forms/application.h"
#include "gui/forms/dialogs.h"
#include "gui/forms/win32/peer.h"
#include "patch_trees.h"
#include "repaint_waits.h"
#include "words/words.h"

// After windows.h, which they need.
#include <commctrl.h>
#include <psapi.h>

namespace {

using Clock = sheaf::bench::RepaintWaits::Clock;

// 300 patches of about 30 lines.
constexpr sheaf::bench::TreeShape kTypicalShape{300, 10, 600, 60};

double Seconds(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

// The process's peak working set so far; under Wine, Wine's own share in it.
double PeakMib() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return static_cast<double>(counters.PeakWorkingSetSize) / (1 << 20);
}

// The waits of the repaints asked of the form, each by invalidating it; and when the build's end
// reached the window.
class RepaintProbe {
 public:
  RepaintProbe(HWND form, const TForm1& built) : form_(form), built_(built) {
    SetWindowSubclass(form_, Watch, 0, reinterpret_cast<DWORD_PTR>(this));
  }
  ~RepaintProbe() {
    Stop();
    RemoveWindowSubclass(form_, Watch, 0);
  }
  RepaintProbe(const RepaintProbe&) = delete;
  RepaintProbe& operator=(const RepaintProbe&) = delete;

  // Wine was seen to drop the form's update region unpainted during a build.
  void Start() {
    waits_.Start([form = form_] { InvalidateRect(form, nullptr, FALSE); },
                 [form = form_] { return !GetUpdateRect(form, nullptr, FALSE); });
  }
  void Stop() { waits_.Stop(!ended_); }

  const sheaf::bench::RepaintWaits& Waits() const { return waits_; }
  Clock::time_point BuildEnded() const { return build_ended_; }

 private:
  static LRESULT CALLBACK Watch(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                DWORD_PTR data) {
    auto& probe = *reinterpret_cast<RepaintProbe*>(data);
    if (message == WM_PAINT) probe.waits_.Painted(!probe.ended_);
    // The build's end is the message in which the window shows the lists' stage.
    const Clock::time_point delivered = Clock::now();
    const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
    if (!probe.ended_ && probe.built_.Busy() && probe.ShowsListsStage()) {
      probe.ended_ = true;
      probe.build_ended_ = delivered;
    }
    return result;
  }

  bool ShowsListsStage() const {
    wchar_t caption[64] = {};
    GetWindowTextW(forms::HandleOf(built_.Label1), caption, 64);
    return forms::Wide(sheaf::words::kShowingLists) == caption;
  }

  HWND form_;
  const TForm1& built_;
  bool ended_ = false;
  Clock::time_point build_ended_;
  sheaf::bench::RepaintWaits waits_;
};

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// The findings window, where a build opens it: drawn, timed and closed from inside its loop.
TForm1* measured = nullptr;
Clock::time_point findings_shown;

void CALLBACK CloseFindings(HWND, UINT, UINT_PTR, DWORD) {
  TForm2* findings = measured->Findings();
  if (findings == nullptr || !IsWindowVisible(forms::HandleOf(*findings))) return;
  UpdateWindow(forms::HandleOf(*findings));
  findings_shown = Clock::now();
  findings->Close();
}

double CommandLineSeconds(const std::string& source) {
  std::wstring program;
  sheaf::Widen(sheaf::RunningProgramFolders().program + "sheafwright-cli.exe", program);
  std::wstring command = L"\"" + program + L"\" \"" + forms::Wide(source) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process{};
  const Clock::time_point start = Clock::now();
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  const double seconds = Seconds(Clock::now() - start);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return seconds;
}

// The names and the merged file's lines a build of `source` into `program` showed, read back.
void ReadShown(const std::vector<std::string>& patches, const std::string& program,
               sheaf::LineList& names, sheaf::LineList& lines) {
  for (const std::string& patch : patches) {
    names.Add(std::filesystem::path(patch).filename().string());
  }
  for (const auto& entry : std::filesystem::directory_iterator(program)) {
    if (entry.path().extension() != ".vkp") continue;
    std::ifstream merged(entry.path(), std::ios::binary);
    for (std::string line; std::getline(merged, line);) {
      if (line.ends_with('\r')) line.pop_back();
      lines.Add(line);
    }
  }
}

// Lays out a tree under the folder it is given, returning its patches' paths below it.
using Lay = std::function<std::vector<std::string>(const std::string&)>;

void Measure(const char* name, const Lay& lay, const std::string& root) {
  const std::string folder = root + "\\" + name;
  const std::string source = folder + "\\src";
  const std::string program = folder + "\\prog\\";
  std::filesystem::create_directories(program);
  const std::vector<std::string> patches = lay(source);
  sheaf::Win32Disk disk;
  const sheaf::ProgramFolders folders{.program = program};

  Clock::time_point boxed;
  RepaintProbe* probe = nullptr;
  const forms::MessageBoxFunction before =
      forms::SetMessageBoxFunction([&](const forms::BoxRequest&) {
        if (boxed != Clock::time_point{}) return;
        boxed = Clock::now();
        probe->Stop();
      });
  {
    auto form = forms::CreateForm<TForm1>(disk, folders);
    form->Show();
    Pump();
    form->Edit1.SetText(source);
    RepaintProbe repaints(forms::HandleOf(*form), *form);
    probe = &repaints;
    measured = form.get();
    findings_shown = {};
    const UINT_PTR watch = SetTimer(nullptr, 0, 10, CloseFindings);
    repaints.Start();
    const Clock::time_point clicked = Clock::now();
    // The click only starts the build; its end, the box and the findings window come as
    // messages.
    SendMessageW(forms::HandleOf(form->Button6), BM_CLICK, 0, 0);
    while (form->Busy() || boxed == Clock::time_point{}) {
      MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
      Pump();
    }
    KillTimer(nullptr, watch);
    RedrawWindow(forms::HandleOf(*form), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    const Clock::time_point painted = Clock::now();
    std::printf("%-8s %6d patches, %7zu lines: click to box %6.2f s, painted %6.2f s;", name,
                static_cast<int>(patches.size()), form->Memo2.LineCount(), Seconds(boxed - clicked),
                Seconds(painted - clicked));
    if (findings_shown != Clock::time_point{}) {
      std::printf(" findings shown %6.2f s;", Seconds(findings_shown - clicked));
    }
    std::printf(
        " repaint max %6.3f s (%6.3f s while building, %d dropped unpainted), box %6.3f s after "
        "the build's end;",
        repaints.Waits().Longest(), repaints.Waits().LongestBuilding(), repaints.Waits().Lost(),
        Seconds(boxed - repaints.BuildEnded()));
    std::printf(" peak %.0f MiB;", PeakMib());
  }
  forms::SetMessageBoxFunction(before);
  {
    sheaf::LineList names, lines;
    ReadShown(patches, program, names, lines);
    auto form = forms::CreateForm<TForm1>(disk, folders);
    form->Show();
    Pump();
    const Clock::time_point start = Clock::now();
    form->Memo1.SetLines(std::move(names));
    form->Memo2.ShowLines(std::make_shared<const sheaf::LineList>(std::move(lines)));
    std::printf(" fill %6.2f s;", Seconds(Clock::now() - start));
  }
  std::printf(" command line %6.2f s\n", CommandLineSeconds(source));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  forms::TApplication application(argc, argv);
  application.SetTitle(kTitle);
  const std::string root = (std::filesystem::temp_directory_path() /
                            ("sheafwright-bench-" + std::to_string(GetCurrentProcessId())))
                               .string();
  const auto shaped = [](const sheaf::bench::TreeShape& shape) -> Lay {
    return [shape](const std::string& folder) {
      return sheaf::bench::WritePatchTree(folder, shape, 1);
    };
  };
  // A phone model's folder as users keep it, and a whole collection of them.
  const auto real = [](int scale) -> Lay {
    return [scale](const std::string& folder) {
      return sheaf::bench::WriteRealShapedTree(folder, scale, 1);
    };
  };
  // "small" last: under Wine its build of 100,000 patches takes longer than all the others.
  const std::pair<const char*, Lay> trees[] = {{"typical", shaped(kTypicalShape)},
                                               {"many", shaped(sheaf::bench::kManyShape)},
                                               {"real", real(1)},
                                               {"real15", real(15)},
                                               {"small", shaped(sheaf::bench::kSmallShape)}};
  for (const auto& [name, lay] : trees) {
    const bool asked = std::any_of(argv + 1, argv + argc, [name = name](const char* tree) {
      return tree == std::string_view(name);
    });
    if (argc == 1 || asked) Measure(name, lay, root);
  }
  // Every build leaves the current directory in the tree.
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::filesystem::remove_all(root);
  return 0;
}
