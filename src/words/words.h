#pragma once

#include <string>
#include <string_view>

#include "check/finding_records.h"
#include "check/firmware.h"
#include "check/patch_check.h"
#include "disk/io_failure.h"
#include "merge/build.h"
#include "merge/progress.h"

// Every text the program shows, for the window and the command line alike. The engine shows
// nothing: its results are worded here. The one exception is the form layer's own box titles
// (gui/forms/dialogs.cpp), which the form classes give their boxes as a class library does.
namespace sheaf::words {

// What the builds show.
inline constexpr std::string_view kFound = "Найдено патчей:";
inline constexpr std::string_view kMerged = "Патчи были успешно собраны";
// Followed by the copy's path.
inline constexpr std::string_view kUnreadableCopy = "Ошибка доступа к файлу ";
std::string_view NothingFound(BuildSource source);
// After the success message, when a file written is in place but its folder could not be
// flushed: followed by the folder and the failure's message.
inline constexpr std::string_view kNotConfirmed =
    "Файл записан, но не удалось подтвердить его сохранение на диске: ";
// Before a build's outcome, when other users could open its lock file: followed by the file.
inline constexpr std::string_view kLockWasOpenToOthers =
    "Файл блокировки сборок могли открыть другие пользователи и так задержать любую сборку; "
    "теперь он доступен только вам: ";
// The message for an error code, with its closing full stop.
std::string FailureMessage(IoError code);
// The same, with the system's own words for the failure in brackets before the full stop.
std::string FailureMessage(IoError code, std::string_view system_words);
// `words`, then the failure's path as shown, ": " and its message, as the window's boxes say
// what failed where.
std::string FailureAt(std::string_view words, const IoFailure& failure);

// The window's.
// A build's or a check's progress beside kFound, where a build's count goes once it ends: the
// patches found so far, then also the copies staged or the patches read.
std::string WindowProgress(const Progress& progress, bool check);
// In place of kFound while a build waits for another build of the program folder.
inline constexpr std::string_view kWaitingForBuild = "Ожидание другой сборки…";
// In place of kFound after the last copy: while the merged file is written and put in place,
// then while the window fills its lists.
inline constexpr std::string_view kWritingMerged = "Запись собранного файла…";
inline constexpr std::string_view kShowingLists = "Вывод списков…";
inline constexpr std::string_view kNoProgramFolder = "Не удалось найти папку программы";
inline constexpr std::string_view kChooseFolder = "Выберите папку";
inline constexpr std::string_view kPathSaved = "Путь был успешно сохранен";
inline constexpr std::string_view kBuildFromProgramFolder = "Собрать из папки программы";
inline constexpr std::string_view kBuildFromChosenFolder = "Собрать из указанной директории";
inline constexpr std::string_view kInfoButton = "Инфо";
inline constexpr std::string_view kExitButton = "Выход";
inline constexpr std::string_view kBrowseButton = "...";
inline constexpr std::string_view kSavePathButton = "Сохр. путь";
inline constexpr std::string_view kLoadPathButton = "Загр. путь";
// The context menu of the window's boxes, each word with its access key after '&'.
inline constexpr std::string_view kMenuUndo = "&Отменить";
inline constexpr std::string_view kMenuRedo = "&Повторить";
inline constexpr std::string_view kMenuCut = "Вы&резать";
inline constexpr std::string_view kMenuCopy = "&Копировать";
inline constexpr std::string_view kMenuPaste = "Вст&авить";
inline constexpr std::string_view kMenuDelete = "&Удалить";
inline constexpr std::string_view kMenuSelectAll = "Выделить &все";
// About the program; its lines end with a single CR.
extern const std::string_view kInfo;

// The findings window's.
inline constexpr std::string_view kCheckButton = "Проверить";
inline constexpr std::string_view kFindingsTitle = "Проверка патчей";
inline constexpr std::string_view kFirmwareLabel = "Прошивка:";
inline constexpr std::string_view kBaseLabel = "База (hex):";
inline constexpr std::string_view kCompareButton = "Сверить";
inline constexpr std::string_view kCloseButton = "Закрыть";
inline constexpr std::string_view kChooseFirmware = "Выберите файл прошивки";
inline constexpr std::string_view kNoFirmwareChosen = "Укажите файл прошивки";
// Followed by the base as typed.
inline constexpr std::string_view kBadBase =
    "База - шестнадцатеричный адрес, \"0x\" можно не писать, не больше FFFFFFFF: ";
// Followed by the dump's path, ": " and the failure's message.
inline constexpr std::string_view kFirmwareUnreadable = "Не удалось прочитать прошивку ";
// How far "Сверить" has read the dump, in MB, of what it reads at most.
std::string FirmwareProgressText(const FirmwareProgress& progress);
// Its findings, a finding a line: the facts of the command line's report, in Russian.
inline constexpr std::string_view kFindingOverlap = "пересечение: ";
inline constexpr std::string_view kFindingDoubleWrite = "записано дважды: ";
inline constexpr std::string_view kFindingMismatch = "изменены старые байты: ";
inline constexpr std::string_view kFindingMalformed = "ошибка в строке: ";
inline constexpr std::string_view kFindingNotUnderstood = "непонятная строка: ";
inline constexpr std::string_view kFindingTemplate = "заготовка: ";
inline constexpr std::string_view kFindingLeftOn = "не восстановлено: ";
inline constexpr std::string_view kFindingLeftEnabled = " включён";
inline constexpr std::string_view kFindingLeftDisabled = " выключен";
inline constexpr std::string_view kFindingLeftContinued = "последняя строка продолжена знаком \\";
inline constexpr std::string_view kFindingOpenComment = "комментарий не закрыт: ";
inline constexpr std::string_view kFindingFirmwareDiffers = "не совпадает с прошивкой: ";
inline constexpr std::string_view kFindingOutsideFirmware = "вне прошивки: ";
inline constexpr std::string_view kFindingAnd = " и ";
inline constexpr std::string_view kFindingWrite = " пишут ";
inline constexpr std::string_view kFindingExpects = " ожидает ";
inline constexpr std::string_view kFindingAt = " по адресам ";
inline constexpr std::string_view kFindingWhere = ", а ";
inline constexpr std::string_view kFindingWrote = " записал ";
inline constexpr std::string_view kFindingFirmwareHas = ", в прошивке ";
inline constexpr std::string_view kFindingWrites = " пишет ";
inline constexpr std::string_view kFindingFirmwareEnds = ", прошивка кончается на ";
// Between the bytes a line expects and those found there, in the table's last column.
inline constexpr std::string_view kFindingBytesApart = " / ";
// The table's columns, in the order of FindingColumn.
inline constexpr std::string_view kFindingColumnTitles[] = {
    "Находка", "Патч:строка", "Другой патч:строка", "Адреса", "Ожидается / найдено"};
// The pairs above it: the first row shows every finding; then a pair a row, the firmware
// named as the other.
inline constexpr std::string_view kPairColumnTitles[] = {"Патч", "С чем", "Диапазонов"};
inline constexpr std::string_view kAllFindings = "Все находки";
inline constexpr std::string_view kPairFirmware = "прошивка";
// The ranges between a pair, of each kind it has: "пересечений: 2, изменённых старых байт: 1".
std::string PairCounts(const PatchPair& pair);
std::string_view FindingMalformationWords(Malformation malformation);
std::string FindingsSummary(const CheckReport& report, const FirmwareReport* firmware = nullptr);

// The command line's. Each of its messages begins with its name.
inline constexpr std::string_view kCliProgram = "sheafwright-cli: ";
inline constexpr std::string_view kCliUsage =
    "Usage: sheafwright-cli [--check [--json] [--firmware DUMP [--base ADDRESS]]] [--]"
    " [FOLDER]\n"
    "       sheafwright-cli --writes [--json] [--] [FOLDER]\n"
    "Merges the *.vkp patches of FOLDER and all its subfolders into \"VadaZidid (N).vkp\"\n"
    "in the program folder. Without FOLDER, merges the Patches folder in the program folder.\n"
    "One build at a time runs in the program folder; another one waits for it.\n"
    "On a terminal, standard error shows the progress on one line, cleared before the report.\n"
    "\n"
    "  --check    write nothing: read the patches a merge would take, in its order, and\n"
    "             report the bytes that two of them write, old bytes that an earlier patch\n"
    "             has changed, and lines that are malformed or not understood\n"
    "  --firmware DUMP\n"
    "             with --check: also hold the patches against DUMP, an image of the flash,\n"
    "             patched in memory in the merge's order as a flasher would: report old\n"
    "             bytes that no earlier line wrote and DUMP does not hold, and lines\n"
    "             that write outside it (\"ends at\" is the address just past its last byte);\n"
    "             the summary tells how many patches fit it wholly\n"
    "  --base ADDRESS\n"
    "             the address of DUMP's first byte, in hexadecimal (\"0x\" optional, at\n"
    "             most FFFFFFFF); 0 without it. A line at address A with corrector C\n"
    "             lands at offset A + C - ADDRESS of DUMP\n"
    "  --json     with --check: write the report as one JSON document, {\"findings\": [...],\n"
    "             \"summary\": {...}, \"status\": N, \"meaning\": \"...\"}, a finding a line in\n"
    "             the report's order, each with its \"kind\" as the report words it, its\n"
    "             lines as {\"patch\": NAME, \"line\": N}, addresses as \"0x...\" and bytes as\n"
    "             hexadecimal text. A name or line that is not valid UTF-8 is given as read\n"
    "             in Windows-1251, with its bytes in hexadecimal beside it (\"patch_bytes\",\n"
    "             \"text_bytes\"). With status 1 or 2 the document holds only \"status\" and\n"
    "             \"meaning\" (and the writes listed before a failure), and a usage error\n"
    "             writes none; messages go to standard error as without --json\n"
    "  --writes   write nothing: list every data write of the patches a merge would take,\n"
    "             in its order, corrector applied, one a line: PATCH:LINE: ADDRESS: [OLD] NEW\n"
    "             (ADDRESS in 8 hexadecimal digits; OLD what the flasher expects there, FF\n"
    "             under old_equal_ff, or nothing), then the lines that could not be read and\n"
    "             a summary. With --json: {\"writes\": [{\"patch\", \"line\", \"address\",\n"
    "             \"old\", \"new\"}, ...], \"findings\": [...], \"summary\": {...}, \"status\",\n"
    "             \"meaning\"}, the address a number and \"old\" null where there is none\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "  --         take the next argument as FOLDER, even if it begins with \"-\"\n"
    "\n"
    "Names and paths are printed in UTF-8, one per line: a control character in them is\n"
    "written as \\n, \\r, \\t, \\xHH (below U+0080) or \\uHHHH (U+0080 to U+009F), the line\n"
    "and paragraph separators and the byte-order mark as \\u2028, \\u2029 and \\uFEFF, and a\n"
    "backslash as \\\\; --check shows the lines it reports the same way.\n"
    "\n"
    "Exit status: 0 merged, or checked with nothing of status 3 found, or every line's writes\n"
    "listed; 1 no patches found; 2 failure (a patch or DUMP that cannot be read); 3 overlaps,\n"
    "changed old bytes, or old bytes or lines that do not fit DUMP found, or, with --writes,\n"
    "lines that could not be read; 4 merged, but the merged file could not be confirmed on\n"
    "disk (it is in place, but may not survive a power cut); 64 usage error (such as an\n"
    "unknown option, or --firmware or --base given twice).\n"
    "\n"
    "Files:\n"
    "The program folder holds Patches, Temp, Temp.lock and the merged files. Where the\n"
    "program was unpacked or built, it is the program's own folder. Where it was installed\n"
    "(in /usr/bin, from the Debian package), it is $XDG_DATA_HOME/sheafwright, by default\n"
    "~/.local/share/sheafwright, whose Patches starts with a copy of the samples of\n"
    "/usr/share/sheafwright/examples; the window keeps its saved path, root.sf, in\n"
    "$XDG_CONFIG_HOME/sheafwright, by default ~/.config/sheafwright.\n";
// A build's or a check's progress at a terminal, in ASCII.
std::string CliProgress(const Progress& progress, bool check);
inline constexpr std::string_view kCliWaiting =
    "waiting for another build in this program folder to end";
// Followed by the path and the failure's message.
inline constexpr std::string_view kCliNotConfirmed = "warning: merged, but not confirmed on disk: ";
inline constexpr std::string_view kCliCopyLeft =
    "warning: staged copies could not be deleted, the next build deletes them: ";
inline constexpr std::string_view kCliReportFailed = "cannot write the report to standard output";
inline constexpr std::string_view kCliNoProgramFolder = "cannot find the program's own folder";
// Followed by the lock file.
inline constexpr std::string_view kCliLockWasOpenToOthers =
    "warning: other users could open the build lock, and so hold up every build; it is now "
    "yours alone: ";
// Followed by the option.
inline constexpr std::string_view kCliUnknownOption = "unknown option ";
inline constexpr std::string_view kCliOneFolder = "only one folder can be merged at a time";
// Followed by the option.
inline constexpr std::string_view kCliMissingValue = "missing value after ";
// Followed by the option, one that takes a value.
inline constexpr std::string_view kCliRepeatedOption = "option given twice: ";
inline constexpr std::string_view kCliFirmwareWithoutCheck = "--firmware goes with --check";
inline constexpr std::string_view kCliBaseWithoutFirmware = "--base goes with --firmware";
inline constexpr std::string_view kCliJsonWithoutCheck = "--json goes with --check or --writes";
inline constexpr std::string_view kCliCheckOrWrites = "--check and --writes go one at a time";
// What the exit status of a check means, in its JSON report.
inline constexpr std::string_view kCliCheckedClean = "checked, nothing of status 3 found";
inline constexpr std::string_view kCliNoPatches = "no patches found";
inline constexpr std::string_view kCliCheckFailed = "failure, told on standard error";
inline constexpr std::string_view kCliConflictsFound =
    "overlaps, changed old bytes, or old bytes or lines that do not fit the firmware found";
// What the exit status of --writes means, in its JSON report, where it differs from a check's.
inline constexpr std::string_view kCliEveryLineRead = "every line read";
inline constexpr std::string_view kCliLinesNotRead = "lines that could not be read found";
// Followed by the address given.
inline constexpr std::string_view kCliBadBase =
    "the base is hexadecimal, \"0x\" optional, at most FFFFFFFF: ";

// The check's report, a finding a line.
inline constexpr std::string_view kCheckOverlap = "overlap: ";
inline constexpr std::string_view kCheckDoubleWrite = "written twice: ";
inline constexpr std::string_view kCheckMismatch = "old bytes changed: ";
inline constexpr std::string_view kCheckMalformed = "malformed: ";
inline constexpr std::string_view kCheckNotUnderstood = "not understood: ";
inline constexpr std::string_view kCheckTemplate = "template: ";
inline constexpr std::string_view kCheckLeftOn = "left on: ";
inline constexpr std::string_view kCheckLeftEnabled = " enabled";
inline constexpr std::string_view kCheckLeftDisabled = " disabled";
inline constexpr std::string_view kCheckLeftContinued = "the last line continued by \\";
inline constexpr std::string_view kCheckOpenComment = "comment never closed: ";
inline constexpr std::string_view kCheckAnd = " and ";
inline constexpr std::string_view kCheckWrite = " write ";
inline constexpr std::string_view kCheckExpects = " expects ";
inline constexpr std::string_view kCheckAt = " at ";
inline constexpr std::string_view kCheckWhere = ", where ";
inline constexpr std::string_view kCheckWrote = " wrote ";
inline constexpr std::string_view kCheckRangeDash = "\u2013";
inline constexpr std::string_view kCheckFirmwareDiffers = "firmware differs: ";
inline constexpr std::string_view kCheckFirmwareHas = ", the firmware has ";
inline constexpr std::string_view kCheckOutsideFirmware = "outside firmware: ";
inline constexpr std::string_view kCheckWrites = " writes ";
inline constexpr std::string_view kCheckFirmwareEnds = ", the firmware ends at ";
std::string_view MalformationWords(Malformation malformation);
// The closing line: patches read, byte ranges written, findings by kind; with a firmware, those
// against it and the patches that fit it.
std::string CheckSummary(const CheckReport& report, const FirmwareReport* firmware = nullptr);
// The closing line of --writes: patches read, writes listed, lines not read by kind.
std::string WritesSummary(const CheckReport& report);

}  // namespace sheaf::words
