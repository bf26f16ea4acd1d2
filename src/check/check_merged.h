#pragma once

#include "check/patch_check.h"
#include "merge/build.h"

namespace sheaf {

// Checks what a build merged from the lines it kept, reading no patch again: each copy holds
// its patch's text, so the findings are those a check of the build's folder gives. Empty for a
// build that merged nothing or kept no lines.
CheckReport CheckMerged(const BuildResult& build);

}  // namespace sheaf
