// The libFuzzer entry for one check of text_checks.h or patch_checks.h, named by
// SHEAF_FUZZ_CHECK.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "patch_checks.h"
#include "text_checks.h"

#define SHEAF_STRINGIFY(name) #name
#define SHEAF_NAME(name) SHEAF_STRINGIFY(name)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string wrong =
      sheaf::fuzzing::SHEAF_FUZZ_CHECK({reinterpret_cast<const char*>(data), size});
  if (!wrong.empty()) {
    std::fprintf(stderr, "%s: %s\n", SHEAF_NAME(SHEAF_FUZZ_CHECK), wrong.c_str());
    std::abort();
  }
  return 0;
}
