#pragma once

#include <string>
#include <string_view>

namespace sheaf::fuzzing {

// The check of the patch reader and checker, for the fuzz target and its corpus replay. The
// first byte of `input` chooses how reads are split (see check_tools.h); the rest holds the
// patches, separated by two 0x1A bytes, and with the first byte's bit 0x80 set the last piece
// describes a firmware dump to hold them against (see MakeDump in the source). Every line the
// text-file type reads from a patch is one the reader takes, of one kind; the checker fed line by
// line, or each line in the pieces the reads return, says what it says fed whole; each finding,
// of the patches and against the dump, is well formed and in its place; and where few bytes are
// written, the overwrites, mismatches and findings against the dump are those of a byte-by-byte
// model. Returns what went wrong, or "" when nothing.
std::string CheckPatchParse(std::string_view input);

}  // namespace sheaf::fuzzing
