#include "Unit1.h"

#include <cstdlib>
#include <string_view>

#include "build.h"
#include "folders.h"
#include "forms/application.h"
#include "forms/dialogs.h"
#include "text_file.h"

TForm1* Form1 = nullptr;

namespace {

constexpr std::string_view kSavedPathFile = "root.sf";
constexpr std::string_view kNoProgramFolder = "Не удалось найти папку программы";

// Lines end with a single CR.
constexpr char kInfo[] = SHEAF_TITLE
    "\r"
    "Автор и разработчик: Sheafwright\r"
    "Генератор идей и главный тестер: Sheafwright\r"
    "\r"
    "Программа для собирания нескольких *.vkp патчей в один большой, для удобства патчевания.\r"
    "\r"
    "Работа с программой: Вы можете выбрать папку с патчами, нажав кнопку \"…\". "
    "Чтобы собрать патчи в один, нажмите кнопку \" Собрать из указанной директории \". "
    " Программа автоматически просканирует все подпапки. "
    " При этом в папке с программой создастся файл VadaZidid (Х).vkp, где Х - количество патчей, "
    "содержащихся в большом патче. "
    "Так же вы можете поместить патчи, которые нужно собрать, в папку \"Patches\", которая "
    "находится в папке с программой. "
    "Чтобы их собрать нажмите кнопку \"Собрать из папки программы\".\r"
    "\r"
    "Отзывы о программе и предложения по её дальнейшему развитию шлите на " SHEAF_AUTHOR_ADDRESS
    " или " SHEAF_FEEDBACK_ADDRESS;

// The window as a build's report: the lists in the memos, the captions in the labels.
class FormReport : public sheaf::BuildReport {
 public:
  explicit FormReport(TForm1& form) : form_(form) {}
  // However the build ends, the memos show what it left in them.
  ~FormReport() override { ShowLists(); }

  sheaf::LineList& StagedNames() override { return form_.Memo1.NextLines(); }
  sheaf::LineList* MergedLines() override { return &form_.Memo2.NextLines(); }
  void SetFoundCaption(std::string_view text) override { form_.Label1.SetCaption(text); }
  void SetCountCaption(std::string_view text) override { form_.Label2.SetCaption(text); }
  void ShowMessage(sheaf::MessageKind kind, std::string_view text) override {
    // The box is modal: the window behind it shows the lists as they are.
    ShowLists();
    switch (kind) {
      case sheaf::MessageKind::kPlain:
        forms::ShowMessage(text);
        break;
      case sheaf::MessageKind::kInformation:
        forms::MessageDlg(text, forms::TMsgDlgType::kInformation);
        break;
      case sheaf::MessageKind::kError:
        forms::MessageDlg(text, forms::TMsgDlgType::kError);
        break;
    }
  }

 private:
  // Once: showing hands the lists over to the boxes, which leaves them empty.
  void ShowLists() {
    if (shown_) return;
    shown_ = true;
    form_.Memo1.ShowNextLines();
    form_.Memo2.ShowNextLines();
  }

  TForm1& form_;
  bool shown_ = false;
};

std::string SavedPathFile(sheaf::Disk& disk) {
  std::string folder;
  if (disk.CurrentDir(folder) != 0) return std::string(kSavedPathFile);
  if (!folder.ends_with(sheaf::kSeparator)) folder += sheaf::kSeparator;
  return folder + std::string(kSavedPathFile);
}

// Replaced whole, so a save that fails keeps the earlier saved path.
void WriteSavedPath(sheaf::Disk& disk, const std::string& path, std::string_view text) {
  sheaf::ReplaceTextFile(disk, path,
                         [text](sheaf::TextFile& file) { file.WriteLine(text).Check(); });
}

}  // namespace

int StartMainWindow(forms::TApplication& application, sheaf::Disk& disk) {
  if (disk.ProgramFolder().empty()) {
    forms::MessageDlg(kNoProgramFolder, forms::TMsgDlgType::kError);
    return EXIT_FAILURE;
  }
  application.CreateForm(Form1, disk);
  return application.Run();
}

TForm1::TForm1(sheaf::Disk& disk) : disk_(disk), saved_path_file_(SavedPathFile(disk)) {
  SetCaption(kTitle);
  SetOuterSize(546, 543);
  SetClientSize(538, 505);
  SetPosition(forms::TPosition::kScreenCenter);
  SetColor(forms::TColor::kBtnFace);
  SetFont("MS Sans Serif", 8);
  OnCreate = {this, &TForm1::DirCreate};

  Memo1.SetBounds(16, 16, 497, 153);
  Memo1.SetTabOrder(0);
  Memo2.SetBounds(16, 184, 497, 209);
  Memo2.SetTabOrder(1);
  Edit1.SetBounds(16, 440, 297, 21);
  Edit1.SetTabOrder(5);
  Label1.SetPlace(16, 472);
  Label2.SetPlace(103, 472);

  struct ButtonDescription {
    forms::TButton TForm1::*button;
    int left, top, width, height;
    const char* caption;
    int tab_order;
    void (TForm1::*click)(forms::TObject*);
  };
  const ButtonDescription buttons[] = {
      {&TForm1::Button1, 266, 408, 249, 25, "Собрать из папки программы", 2, &TForm1::Button1Click},
      {&TForm1::Button2, 360, 472, 75, 25, "Инфо", 3, &TForm1::Button2Click},
      {&TForm1::Button3, 440, 472, 75, 25, "Выход", 4, &TForm1::Button3Click},
      {&TForm1::Button4, 320, 440, 35, 25, "...", 6, &TForm1::Button4Click},
      {&TForm1::Button5, 360, 440, 75, 25, "Сохр. путь", 7, &TForm1::Button5Click},
      {&TForm1::Button7, 440, 440, 75, 25, "Загр. путь", 8, &TForm1::DirCreate},
      {&TForm1::Button6, 16, 408, 249, 25, "Собрать из указанной директории", 9,
       &TForm1::Button6Click},
  };
  for (const ButtonDescription& description : buttons) {
    forms::TButton& button = this->*description.button;
    button.SetBounds(description.left, description.top, description.width, description.height);
    button.SetCaption(description.caption);
    button.SetTabOrder(description.tab_order);
    button.OnClick = {this, description.click};
  }
}

void TForm1::Button1Click(forms::TObject*) {
  forms::TWaitCursor wait;
  FormReport report(*this);
  sheaf::BuildFromProgramFolder(disk_, report);
}

void TForm1::Button6Click(forms::TObject*) {
  forms::TWaitCursor wait;
  FormReport report(*this);
  sheaf::BuildFromFolder(disk_, report, Edit1.Text());
}

void TForm1::Button2Click(forms::TObject*) { forms::ShowMessage(kInfo); }

void TForm1::Button3Click(forms::TObject*) { Close(); }

void TForm1::Button4Click(forms::TObject*) {
  const std::string folder = PickFolder("Выберите папку");
  if (!folder.empty()) Edit1.SetText(folder);
}

void TForm1::Button5Click(forms::TObject*) {
  WriteSavedPath(disk_, saved_path_file_, Edit1.Text());
  forms::MessageDlg("Путь был успешно сохранен", forms::TMsgDlgType::kInformation);
}

void TForm1::DirCreate(forms::TObject*) {
  const std::string program_folder = disk_.ProgramFolder();
  disk_.MakeDirs(sheaf::DefaultPatchFolder(program_folder));
  Edit1.SetText("");
  {
    // Unchecked: a missing or unreadable file is replaced by the default.
    sheaf::TextFile file(disk_, saved_path_file_);
    std::string line;
    file.Reset().ReadLine(line);
    Edit1.SetText(line);
    if (file.TakeResult() == 0) {
      file.Close().Check();
      return;
    }
  }
  const std::string folder = sheaf::DefaultPatchFolderText(program_folder);
  Edit1.SetText(folder);
  WriteSavedPath(disk_, saved_path_file_, folder);
}

std::string PickFolder(const std::string& caption) {
  std::string folder = forms::SelectDirectory(caption);
  // A bare drive ("C:") names its current folder; the root is meant.
  if (folder.size() == 2 && folder[1] == ':') folder += '\\';
  return folder;
}
