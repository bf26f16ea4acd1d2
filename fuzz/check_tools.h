#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "disk/io_failure.h"
#include "memory_disk.h"

namespace sheaf::fuzzing {

using test_support::MemoryDisk;

// What the checks share. The low six bits of an input's first byte: the most one read of the
// memory disk returns, 0 for no limit.
size_t ChunkFor(unsigned char options);

// Bytes for a message: the first 40, printable ASCII as it is and the rest escaped.
std::string Quoted(std::string_view bytes);

// "" when the lines `got` are those `expected`, else where they differ and how `what` read them.
std::string Compare(const std::vector<std::string>& got, const std::vector<std::string>& expected,
                    const char* what);

// What `what` met: "<what> failed with I/O error <code>".
std::string Failed(std::string_view what, const IoFailure& failure);

// The lines of `path`, read one at a time with the text-file type; stops after `most` lines.
// Returns what went wrong, or "".
std::string ReadEach(MemoryDisk& disk, const std::string& path, size_t most,
                     std::vector<std::string>& lines);

}  // namespace sheaf::fuzzing
