/*
 * Turns the engine's results into the texts the program shows: build outcomes, I/O failures,
 * progress lines, malformation descriptions and check summaries, in English for the command line
 * and in Russian for the window. One table holds both wordings of each malformation, read by
 * MalformationWords and FindingMalformationWords through the enum's value. The three summaries
 * take their figures from CountsOf, so the command line's and the window's closing lines count
 * alike; CheckSummary and WritesSummary choose each noun's form through Count, while
 * FindingsSummary puts each number after its words.
 */
#include "words/words.h"

#include "base/display_text.h"
#include "version.h"
#include "words/check_report.h"

namespace sheaf::words {

// Each source has its own words; a value outside the two cases falls through to the empty view
// after the switch.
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
    // A code without words of its own shows its number: a code of 103 reads "I/O error 103.".
    default:
      return "I/O error " + std::to_string(static_cast<int32_t>(code)) + ".";
  }
}

std::string FailureMessage(IoError code, std::string_view system_words) {
  std::string message = FailureMessage(code);
  // Every message above ends in its full stop, so the system's words go in just before it:
  // kDiskFull with "no space left" gives "Disk full (no space left).".
  message.insert(message.size() - 1, " (" + std::string(system_words) + ")");
  return message;
}

std::string FailureAt(std::string_view words, const IoFailure& failure) {
  // Nothing is put between `words` and the path, so the words passed in must end with their own
  // blank.
  return std::string(words) + ShownUtf8(failure.path()) + ": " + FailureMessage(failure.code());
}

std::string CliProgress(const Progress& progress, bool check) {
  // Any stage other than kFinding is worded as the copying or the reading, the patches done out of
  // those found: "read 3 of 10 patches".
  if (progress.stage == Progress::Stage::kFinding) {
    return "found " + std::to_string(progress.found) + " patches";
  }
  return std::string(check ? "read " : "staged ") + std::to_string(progress.done) + " of " +
         std::to_string(progress.found) + " patches";
}

std::string WindowProgress(const Progress& progress, bool check) {
  std::string shown = std::to_string(progress.found);
  // Only while patches are copied or read does the count done follow the count found; before that,
  // the found count stands alone.
  if (progress.stage == Progress::Stage::kDoing) {
    shown += (check ? ", прочитано " : ", скопировано ") + std::to_string(progress.done);
  }
  return shown;
}

std::string FirmwareProgressText(const FirmwareProgress& progress) {
  // Rounded up alike, so that a whole reading shows its two figures equal.
  const auto megabytes = [](uint64_t bytes) {
    // Adds 2^20 − 1 before the shift, rounding up: 1 byte gives 1 MB, 1048576 bytes give 1,
    // 1048577 give 2.
    return std::to_string((bytes + (1 << 20) - 1) >> 20);
  };
  return "Прочитано " + megabytes(progress.read) + " из " + megabytes(progress.most) + " МБ";
}

namespace {

// What each malformation is, in the command line's words and the window's.
struct MalformationText {
  std::string_view cli;
  std::string_view window;
};
// Both lookups below index this by a Malformation's value, so each entry's place must match its
// enum value, and the array holds kMalformations entries.
constexpr MalformationText kMalformationTexts[kMalformations] = {
    {"", ""},
    {"address wider than 32 bits", "адрес длиннее 32 бит"},
    {"address corrector wider than 32 bits", "поправка адреса длиннее 32 бит"},
    {"odd number of hexadecimal digits", "нечётное число шестнадцатеричных цифр"},
    {"new bytes longer than the old ones", "новых байт больше, чем старых"},
    {"bytes beyond the 32-bit address space",
     "байты за пределами 32-битного адресного пространства"},
    {"no bytes after the address", "после адреса нет байт"},
    {"more than two groups of bytes", "больше двух групп байт"},
    {"not a hexadecimal byte, number, string or placeholder",
     "не шестнадцатеричный байт, не число, не строка и не заполнитель"},
    {"a character no item takes (/, \\ or :)", "лишний символ (/, \\ или :)"},
    {"a comma with no item right before it", "запятая без элемента перед ней"},
    {"data after a comment within the line", "данные после комментария в строке"},
    {"something other than a comment after the address corrector",
     "после поправки адреса что-то кроме комментария"},
    {"a 0x number of more than 8 digits", "число 0x длиннее 8 цифр"},
    {"0x, 0i or 0n with no digits", "0x, 0i или 0n без цифр"},
    {"a 0i number of 4, 6, 7, 9, 11, 12, 14, 16, 18, 19 or more than 20 digits",
     "число 0i из 4, 6, 7, 9, 11, 12, 14, 16, 18, 19 или больше 20 цифр"},
    {"a 0i number too large for its count of digits",
     "число 0i слишком велико для своего числа цифр"},
    {"a 0n number of digits other than 0 and 1, or of more than 32",
     "число 0n с цифрами кроме 0 и 1 или длиннее 32 цифр"},
    {"an unknown escape in a string", "неизвестная escape-последовательность в строке"},
    {"an escape of 7F or above in a \"...\" string",
     "escape-последовательность 7F или больше в строке \"...\""},
    {"an unescaped /*, */ or // in a string (write /\\*, \\*/ or \\/\\/)",
     "/*, */ или // в строке без \\ (пишите /\\*, \\*/ или \\/\\/)"},
    {"a string not closed on its line", "строка не закрыта до конца строки"},
    {"#pragma takes enable or disable and old_equal_ff, undo, warn_no_old_on_apply, "
     "warn_if_new_exist_on_apply or warn_if_old_exist_on_undo",
     "после #pragma нужны enable или disable и old_equal_ff, undo, warn_no_old_on_apply, "
     "warn_if_new_exist_on_apply или warn_if_old_exist_on_undo"},
    {"a comment right after a 0x, 0i or 0n number (put a blank before it)",
     "комментарий сразу после числа 0x, 0i или 0n (нужен пробел перед ним)"},
    {"a \" in a '...' string without \\ (write \\\")", "\" в строке '...' без \\ (пишите \\\")"},
    {"a \\ after the new bytes, where nothing may follow (remove the blank before it)",
     "\\ после новых байт, за которыми ничего не может быть (уберите пробел перед ним)"},
    {"#pragma after the start of a line (a directive takes a line of its own)",
     "#pragma не в начале строки (директиве нужна своя строка)"},
};

}  // namespace

// The command line's words; FindingMalformationWords reads the window's from the same entry.
std::string_view MalformationWords(Malformation malformation) {
  return kMalformationTexts[static_cast<size_t>(malformation)].cli;
}

namespace {

// The singular only for exactly one: 1 gives "1 patch", while 0 and 2 give "0 patches" and "2
// patches".
std::string Count(uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

// Templates, though SummaryCounts counts them, are left out of this line; the firmware clause
// follows only when the counts were taken against one.
std::string CheckSummary(const CheckReport& report, const FirmwareReport* firmware) {
  const SummaryCounts c = CountsOf(report, firmware);
  std::string summary =
      Count(c.patches, "patch", "patches") + " read, " +
      Count(c.byte_ranges, "byte range", "byte ranges") + " written, " +
      Count(c.directives, "directive", "directives") +
      " noted: " + Count(c.overlaps, "overlap", "overlaps") + ", " +
      Count(c.changed_old_bytes, "changed old bytes", "changed old bytes") + ", " +
      Count(c.written_twice, "byte range written twice", "byte ranges written twice") + ", " +
      Count(c.malformed, "malformed line", "malformed lines") + ", " +
      Count(c.not_understood, "line not understood", "lines not understood") + ", " +
      Count(c.open_comments, "comment never closed", "comments never closed");
  if (c.against_firmware) {
    summary +=
        ", " + Count(c.firmware_differences, "firmware difference", "firmware differences") + ", " +
        Count(c.outside_firmware, "line outside the firmware", "lines outside the firmware") +
        "; " + Count(c.patches_fitting, "patch fits", "patches fit") + " the firmware wholly";
  }
  return summary;
}

// Counts as without a firmware; the byte ranges are worded as the writes --writes lists, and
// templates appear here beside the malformed lines and those not understood.
std::string WritesSummary(const CheckReport& report) {
  const SummaryCounts c = CountsOf(report, nullptr);
  return Count(c.patches, "patch", "patches") + " read, " +
         Count(c.byte_ranges, "write", "writes") + " listed, " +
         Count(c.malformed, "malformed line", "malformed lines") + ", " +
         Count(c.templates, "template", "templates") + ", " +
         Count(c.not_understood, "line not understood", "lines not understood");
}

std::string_view FindingMalformationWords(Malformation malformation) {
  return kMalformationTexts[static_cast<size_t>(malformation)].window;
}

// Each count after its words, so that no number needs a word form of its own.
std::string PairCounts(const PatchPair& pair) {
  // Kinds with no ranges are left out and the rest joined in this order: a pair with 1 changed old
  // byte range and 2 overlaps reads "изменённых старых байт: 1, пересечений: 2", and a pair with
  // none gives an empty string.
  const std::pair<std::string_view, uint64_t> counts[] = {
      {"изменённых старых байт", pair.changed_old_bytes},
      {"несовпадений с прошивкой", pair.firmware_differences},
      {"вне прошивки", pair.outside_firmware},
      {"пересечений", pair.overlaps},
      {"записанных дважды", pair.written_twice},
  };
  std::string text;
  for (const auto& [words, n] : counts) {
    if (n == 0) continue;
    // The comma goes before every kind shown but the first, so none is left trailing.
    if (!text.empty()) text += ", ";
    text += std::string(words) + ": " + std::to_string(n);
  }
  return text;
}

// Two sentences, each ended by a full stop, then a third with the firmware's counts only when the
// check ran against one.
std::string FindingsSummary(const CheckReport& report, const FirmwareReport* firmware) {
  const SummaryCounts c = CountsOf(report, firmware);
  const auto count = [](std::string_view words, uint64_t n) {
    return std::string(words) + ": " + std::to_string(n);
  };
  std::string summary = count("Прочитано патчей", c.patches) + ", " +
                        count("записано диапазонов байт", c.byte_ranges) + ", " +
                        count("директив", c.directives) + ". " + count("Пересечений", c.overlaps) +
                        ", " + count("изменённых старых байт", c.changed_old_bytes) + ", " +
                        count("диапазонов, записанных дважды", c.written_twice) + ", " +
                        count("строк с ошибкой", c.malformed) + ", " +
                        count("непонятных строк", c.not_understood) + ", " +
                        count("незакрытых комментариев", c.open_comments) + ".";
  if (c.against_firmware) {
    summary += " " + count("Несовпадений с прошивкой", c.firmware_differences) + ", " +
               count("строк вне прошивки", c.outside_firmware) + ", " +
               count("патчей, целиком подходящих к прошивке", c.patches_fitting) + ".";
  }
  return summary;
}

// SHEAF_TITLE and the two address macros are joined with the literals at compile time, so each
// must expand to a string literal.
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

}  // namespace sheaf::words
