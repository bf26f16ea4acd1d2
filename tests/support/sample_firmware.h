#pragma once

#include <string>

namespace sheaf::test_support {

// What `--check` on the samples reports against the sample firmware dump, given what it reports
// without it: the one line the dump is made to miss, after the other findings, and the
// firmware's counts at the end of the summary. "" when `plain` ends in no summary line.
inline std::string WithSampleFirmware(std::string plain) {
  if (!plain.ends_with(" comments never closed\n")) return "";
  const size_t summary = plain.rfind('\n', plain.size() - 2) + 1;
  plain.insert(
      summary,
      "firmware differs: backlight-60s.vkp:5 expects 0F at 0xA0389C14\u20130xA0389C14, the "
      "firmware has 1E\n");
  plain.insert(plain.size() - 1,
               ", 1 firmware difference, 0 lines outside the firmware; 6 patches fit the firmware "
               "wholly");
  return plain;
}

}  // namespace sheaf::test_support
