/*
 * Holds the program's user-facing wording: messages for I/O failures, progress lines for the
 * command line and the window, the words for malformed lines, the two check summaries, and the
 * about text. The command-line texts are in English and the window's are in Russian, and
 * CliReportWords and WindowReportWords pair them up. Each function builds a fresh string or
 * returns a view of a literal, so the functions share no state and may be called in any order.
 */
#include "texts/texts.h"

#include "base/display_text.h"
#include "texts/check_report.h"
#include "version.h"

namespace sheaf::texts {

// The message shown when a build finds no patch, naming the place it searched; a value outside the
// two cases gets an empty view.
std::string_view NothingFound(BuildSource source) {
  switch (source) {
    case BuildSource::kChosenFolder:
      return "В выбранной директории нет vkp патчей";
    case BuildSource::kPatchFolder:
      return "В папке Patches нет vkp патчей";
  }
  return {};
}

// Each known code maps to one sentence ending in a period; any other code becomes "I/O error N."
// with its number, so a code of 42 reads "I/O error 42.".
std::string FailureMessage(IoError code) {
  switch (code) {
    case IoError::kFileNotFound:
      return "File not found.";
    // A name the system cannot take is worded as a path that is none: the error table's words.
    case IoError::kPathNotFound:
    case IoError::kInvalidName:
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
    case IoError::kOwnedByAnotherUser:
      return "File owned by another user, who could hold up every build.";
    default:
      return "I/O error " + std::to_string(static_cast<int32_t>(code)) + ".";
  }
}

// Puts the system's words just before the closing period, so "Disk full." with "no space" becomes
// "Disk full (no space).". This relies on every FailureMessage text ending in that one period.
std::string FailureMessage(IoError code, std::string_view system_words) {
  std::string message = FailureMessage(code);
  message.insert(message.size() - 1, " (" + std::string(system_words) + ")");
  return message;
}

// The caller's words run straight into the path as ShownUtf8 gives it, so `words` must carry its
// own trailing space or separator; the message for the failure's code follows a colon.
std::string FailureAt(std::string_view words, const IoFailure& failure) {
  return std::string(words) + ShownUtf8(failure.path()) + ": " + FailureMessage(failure.code());
}

// While finding, only the count so far; afterwards done of found, with the verb telling a check
// ("read") from a build ("staged"), e.g. "staged 3 of 10 patches".
std::string CliProgress(const Progress& progress, bool check) {
  if (progress.stage == Progress::Stage::kFinding) {
    return "found " + std::to_string(progress.found) + " patches";
  }
  return std::string(check ? "read " : "staged ") + std::to_string(progress.done) + " of " +
         std::to_string(progress.found) + " patches";
}

// The window shows the count found, then, once the work has begun, the count done after it: 10
// found and 3 copied reads "10, скопировано 3".
std::string WindowProgress(const Progress& progress, bool check) {
  std::string shown = std::to_string(progress.found);
  if (progress.stage == Progress::Stage::kDoing) {
    shown += (check ? ", прочитано " : ", скопировано ") + std::to_string(progress.done);
  }
  return shown;
}

// English words for a malformation in the command-line report; kNone, and any value outside the
// enumeration, yields an empty view.
std::string_view MalformationWords(Malformation malformation) {
  switch (malformation) {
    case Malformation::kNone:
      break;
    case Malformation::kAddressTooWide:
      return "address wider than 32 bits";
    case Malformation::kCorrectorTooWide:
      return "address corrector wider than 32 bits";
    case Malformation::kOddDigits:
      return "odd number of hexadecimal digits";
    case Malformation::kLengthMismatch:
      return "old and new bytes of different lengths";
    case Malformation::kOutsideAddressSpace:
      return "bytes beyond the 32-bit address space";
  }
  return {};
}

// One English sentence of counts. Each number stands before its noun, singular for exactly 1 and
// plural otherwise (1 patch, 2 patches), and the firmware counts are added only when a firmware
// report was given.
std::string CheckSummary(const CheckReport& report, const FirmwareReport* firmware) {
  const SummaryCounts c = CountsOf(report, firmware);
  const auto count = [](uint64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
  };
  std::string summary =
      count(c.patches, "patch", "patches") + " read, " +
      count(c.byte_ranges, "byte range", "byte ranges") + " written, " +
      count(c.directives, "directive", "directives") +
      " noted: " + count(c.overlaps, "overlap", "overlaps") + ", " +
      count(c.changed_old_bytes, "changed old bytes", "changed old bytes") + ", " +
      count(c.written_twice, "byte range written twice", "byte ranges written twice") + ", " +
      count(c.malformed, "malformed line", "malformed lines") + ", " +
      count(c.not_understood, "line not understood", "lines not understood") + ", " +
      count(c.open_comments, "comment never closed", "comments never closed");
  // CountsOf sets against_firmware only when `firmware` is not null.
  if (c.against_firmware) {
    summary +=
        ", " + count(c.firmware_differences, "firmware difference", "firmware differences") + ", " +
        count(c.outside_firmware, "line outside the firmware", "lines outside the firmware") +
        "; " + count(c.patches_fitting, "patch fits", "patches fit") + " the firmware wholly";
  }
  return summary;
}

// The same malformations worded in Russian for the window, case for case as MalformationWords
// words them.
std::string_view FindingMalformationWords(Malformation malformation) {
  switch (malformation) {
    case Malformation::kNone:
      break;
    case Malformation::kAddressTooWide:
      return "адрес длиннее 32 бит";
    case Malformation::kCorrectorTooWide:
      return "поправка адреса длиннее 32 бит";
    case Malformation::kOddDigits:
      return "нечётное число шестнадцатеричных цифр";
    case Malformation::kLengthMismatch:
      return "старые и новые байты разной длины";
    case Malformation::kOutsideAddressSpace:
      return "байты за пределами 32-битного адресного пространства";
  }
  return {};
}

// Each count after its words, so that no number needs a word form of its own.
std::string FindingsSummary(const CheckReport& report, const FirmwareReport* firmware) {
  // The counts come from CountsOf, as for CheckSummary, so the two summaries give the same numbers
  // for the same report.
  const SummaryCounts c = CountsOf(report, firmware);
  const auto count = [](std::string_view words, uint64_t n) {
    return std::string(words) + ": " + std::to_string(n);
  };
  // Two sentences, each closed by a period: the counts of what was read, then the counts of
  // problems. Each count reads as, for example, "Прочитано патчей: 3".
  std::string summary = count("Прочитано патчей", c.patches) + ", " +
                        count("записано диапазонов байт", c.byte_ranges) + ", " +
                        count("директив", c.directives) + ". " + count("Пересечений", c.overlaps) +
                        ", " + count("изменённых старых байт", c.changed_old_bytes) + ", " +
                        count("диапазонов, записанных дважды", c.written_twice) + ", " +
                        count("строк с ошибкой", c.malformed) + ", " +
                        count("непонятных строк", c.not_understood) + ", " +
                        count("незакрытых комментариев", c.open_comments) + ".";
  // A third sentence holds the firmware counts, added only when a firmware report was given.
  if (c.against_firmware) {
    summary += " " + count("Несовпадений с прошивкой", c.firmware_differences) + ", " +
               count("строк вне прошивки", c.outside_firmware) + ", " +
               count("патчей, целиком подходящих к прошивке", c.patches_fitting) + ".";
  }
  return summary;
}

// The about text for the window, joined at compile time from adjacent literals and the macros from
// version.h. Its lines are separated by a lone CR.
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
