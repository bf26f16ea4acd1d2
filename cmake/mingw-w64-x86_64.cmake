# The 64-bit Windows build, tested where a machine runs no 32-bit code (docs/windows.md).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SHEAF_MINGW_TRIPLE x86_64-w64-mingw32)
set(SHEAF_MINGW_LINKER_FLAGS "")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
