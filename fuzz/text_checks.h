#pragma once

#include <string>
#include <string_view>

namespace sheaf::fuzzing {

// Checks of the text-file type against the plain reading of the line rules, for the fuzz
// targets and their corpus replay. The first byte of `input` chooses how reads are split and
// how long lines are; the rest is the file. Each returns what went wrong, or "" when nothing.

// Reading: the lines read, one at a time and into a line list, are the rules' lines, and a
// read at the end yields an empty line without error.
std::string CheckReading(std::string_view input);

// Round trip: the rules' lines of the file, written with CR LF each (one by one, and as a
// line list) and read again, are the same lines; the bytes written are the lines and CR LFs.
std::string CheckRoundTrip(std::string_view input);

}  // namespace sheaf::fuzzing
