# Cross build for Windows with Debian's MinGW-w64 (POSIX threads), included by the toolchain file
# of each processor after it sets CMAKE_SYSTEM_PROCESSOR and SHEAF_MINGW_TRIPLE; the programs and
# tests run under Wine through scripts/wine-run.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${SHEAF_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SHEAF_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SHEAF_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SHEAF_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtime libraries go into each .exe, which then imports system DLLs only.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ ${SHEAF_MINGW_LINKER_FLAGS}")

# Wine with the build tree's own prefix and locale (build-windows/wine, build-windows/locale).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run ${CMAKE_BINARY_DIR})
