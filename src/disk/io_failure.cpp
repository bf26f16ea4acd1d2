/*
 * Each thread keeps its last noted failure; TakeSystemError reads and clears it, returning the
 * system number only when the codes match, else 0.
 */
#include "disk/io_failure.h"

namespace sheaf {

namespace {

struct Note {
  IoError code = IoError::kNone;
  int system_error = 0;
};

thread_local Note last_failure;

}  // namespace

IoError NoteFailure(IoError code, int system_error) {
  last_failure = {code, system_error};
  return code;
}

int TakeSystemError(IoError code) {
  const Note note = last_failure;
  last_failure = {};
  return note.code == code ? note.system_error : 0;
}

}  // namespace sheaf
