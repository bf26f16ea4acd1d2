// The window's build under Wine: from the click on "Собрать из указанной директории" to the
// box, with both memos filled, and until the window has painted them, and to the findings window
// drawn where the check opens it; beside it the command line's time for the same tree. Run by `make
// bench-windows` on Xvfb.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "disk/win32/wide_path.h"
#include "disk/win32/win32_disk.h"
#include "gui/Unit1.h"
#include "gui/forms/application.h"
#include "gui/forms/dialogs.h"
#include "gui/forms/win32/peer.h"
#include "patch_trees.h"

namespace {

using Clock = std::chrono::steady_clock;

// 300 patches of about 30 lines.
constexpr sheaf::bench::TreeShape kTypicalShape{300, 10, 600, 60};

double Seconds(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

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
  sheaf::Widen(sheaf::Win32Disk::ForRunningProgram().ProgramFolder() + "sheafwright-cli.exe",
               program);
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

void Measure(const char* name, const sheaf::bench::TreeShape& shape, const std::string& root) {
  const std::string folder = root + "\\" + name;
  const std::string source = folder + "\\src";
  std::filesystem::create_directories(folder + "\\prog");
  sheaf::bench::WritePatchTree(source, shape, 1);
  sheaf::Win32Disk disk(folder + "\\prog\\");

  Clock::time_point boxed;
  const forms::MessageBoxFunction before =
      forms::SetMessageBoxFunction([&](const forms::BoxRequest&) { boxed = Clock::now(); });
  {
    auto form = forms::CreateForm<TForm1>(disk);
    form->Show();
    Pump();
    form->Edit1.SetText(source);
    measured = form.get();
    findings_shown = {};
    const UINT_PTR watch = SetTimer(nullptr, 0, 10, CloseFindings);
    const Clock::time_point clicked = Clock::now();
    SendMessageW(forms::HandleOf(form->Button6), BM_CLICK, 0, 0);
    KillTimer(nullptr, watch);
    RedrawWindow(forms::HandleOf(*form), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    const Clock::time_point painted = Clock::now();
    std::printf("%-8s %5d patches, %7zu lines: click to box %6.2f s, painted %6.2f s;", name,
                shape.patches, form->Memo2.LineCount(), Seconds(boxed - clicked),
                Seconds(painted - clicked));
    if (findings_shown != Clock::time_point{}) {
      std::printf(" findings shown %6.2f s;", Seconds(findings_shown - clicked));
    }
  }
  forms::SetMessageBoxFunction(before);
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
  Measure("typical", kTypicalShape, root);
  Measure("many", sheaf::bench::kManyShape, root);
  // Every build leaves the current directory in the tree.
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::filesystem::remove_all(root);
  return 0;
}
