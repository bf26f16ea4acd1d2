#pragma once

#include "disk/io_error.h"

namespace sheaf {

// The error code of an errno value that a file operation set: the Windows system error of the
// same meaning, kDiskFull for the ways of running out of room, and kIoError for any value that
// has no code of its own (the system's number, which IoFailure keeps, tells those apart). Only
// 0 gives kNone.
IoError ErrorFromErrno(int error);

// ErrorFromErrno with `error` kept behind the code, for a failure a call just gave.
IoStatus FailureFromErrno(int error);

}  // namespace sheaf
