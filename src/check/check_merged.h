#pragma once

#include <stop_token>

#include "check/check_folder.h"
#include "merge/build.h"

namespace sheaf {

// Checks what a build merged from the lines it kept, reading no patch again: each copy holds
// its patch's text, so the findings are those a check of the build's folder gives. kChecked,
// with nothing found for a build that merged nothing or kept no lines; kCancelled once `cancel`
// asks it to stop, which it honours between copies; kFailed without the memory for it.
CheckResult CheckMerged(const BuildResult& build, std::stop_token cancel = {});

}  // namespace sheaf
