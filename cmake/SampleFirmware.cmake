# The sample firmware dump, bin/firmware-sample.bin: a flash image from 0xA0000000 that every
# sample patch of examples/patches fits but one, so that `--check --firmware` on the samples
# shows what a finding against the firmware looks like. It is written at build time by a small
# program of the build host (examples/firmware), as CMake cannot write a zero byte; this list is
# all it holds beyond its pseudo-random fill.
set(SHEAF_SAMPLE_FIRMWARE ${SHEAF_PROGRAM_DIR}/firmware-sample.bin)
set(SHEAF_SAMPLE_FIRMWARE_BASE A0000000)
# Just past the samples' last byte, 0xA0520007, rounded up to 64 KiB.
set(sample_firmware_size 530000)
# The old bytes the samples expect, by the patch that expects them first in the merge's order.
set(sample_firmware_bytes
  # backlight-60s.vkp:4 (backlight-90s.vkp comes after it and meets its bytes instead)
  A0389C10:0F
  # backlight-60s.vkp:5 expects 0F: the one sample the firmware does not fit
  A0389C14:1E
  # clock-seconds-draft.vkp:4
  A051F0A8:0A
  # no-startup-sound.vkp
  A012A4F0:0A00
  A012A4F4:1C46
  # ringtone-volume.vkp
  A045B2E4:00
  # russian-menu-font.vkp
  A0520000:0000000000000000
  # vibra-on-call.vkp
  A045B2E0:00
  A045B2E2:0000
)

# The host's compiler, whatever the build is for: the toolchain file is not passed on.
include(ExternalProject)
set(firmware_writer ${CMAKE_BINARY_DIR}/firmware-writer/write-firmware)
ExternalProject_Add(firmware_writer
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/examples/firmware
  BINARY_DIR ${CMAKE_BINARY_DIR}/firmware-writer
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${firmware_writer}
)
add_custom_command(OUTPUT ${SHEAF_SAMPLE_FIRMWARE}
  COMMAND ${firmware_writer} ${SHEAF_SAMPLE_FIRMWARE} ${SHEAF_SAMPLE_FIRMWARE_BASE}
          ${sample_firmware_size} ${sample_firmware_bytes}
  DEPENDS firmware_writer ${firmware_writer} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Writing the sample firmware dump"
  VERBATIM
)
add_custom_target(sample_firmware ALL DEPENDS ${SHEAF_SAMPLE_FIRMWARE})
