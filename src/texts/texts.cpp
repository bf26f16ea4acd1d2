#include "texts.h"

#include "version.h"

namespace sheaf::texts {

std::string_view NothingFound(BuildSource source) {
  switch (source) {
    case BuildSource::kChosenFolder:
      return "В выбранной директории нет vkp патчей";
    case BuildSource::kPatchFolder:
      return "В папке Patches нет vkp патчей";
  }
  return {};
}

std::string FailureMessage(IoError code) {
  switch (code) {
    case IoError::kFileNotFound:
      return "File not found.";
    case IoError::kPathNotFound:
      return "Invalid filename.";
    case IoError::kTooManyOpenFiles:
      return "Too many open files.";
    case IoError::kAccessDenied:
      return "File access denied.";
    case IoError::kReadBeyondEnd:
      return "Read beyond end of file.";
    case IoError::kDiskFull:
      return "Disk full.";
    case IoError::kInvalidNumericInput:
      return "Invalid numeric input.";
    default:
      return "I/O error " + std::to_string(static_cast<int32_t>(code)) + ".";
  }
}

const std::string_view kInfo = SHEAF_TITLE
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

}  // namespace sheaf::texts
