# The Windows build as shipped: 32-bit x86, which runs on 32- and 64-bit Windows alike.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SHEAF_MINGW_TRIPLE i686-w64-mingw32)
# On 64-bit Windows the whole 4 GB of a 32-bit process's addresses, not 2 GB.
set(SHEAF_MINGW_LINKER_FLAGS -Wl,--large-address-aware)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
