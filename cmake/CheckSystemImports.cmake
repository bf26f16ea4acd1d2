# Fails unless each of PROGRAMS (comma-separated .exe paths) imports DLLs of Windows itself only:
# a MinGW runtime DLL (libstdc++, libgcc, libwinpthread) would be missing on the users' machines.
# A 32-bit program must also be large address aware, or 64-bit Windows gives it 2 GB, not 4.
# Usage: cmake -DOBJDUMP=... -DPROGRAMS=a.exe,b.exe -P CheckSystemImports.cmake
cmake_policy(VERSION 3.25)
set(system_dlls
  ADVAPI32.DLL COMCTL32.DLL COMDLG32.DLL GDI32.DLL KERNEL32.DLL MSVCRT.DLL NTDLL.DLL OLE32.DLL
  OLEAUT32.DLL SHELL32.DLL SHLWAPI.DLL USER32.DLL UXTHEME.DLL VERSION.DLL WS2_32.DLL)

string(REPLACE "," ";" programs "${PROGRAMS}")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${OBJDUMP} -p ${program} failed")
  endif()
  if(dump MATCHES "file format pei-i386" AND NOT dump MATCHES "\n[ \t]+large address aware")
    message(SEND_ERROR "${program} is 32-bit and not large address aware")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
  if(NOT imports)
    message(FATAL_ERROR "${program}: no imported DLLs found")
  endif()
  foreach(line IN LISTS imports)
    string(REGEX REPLACE "DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOUPPER "${dll}" upper)
    if(NOT upper IN_LIST system_dlls)
      message(SEND_ERROR "${program} imports ${dll}, which Windows does not have")
    endif()
  endforeach()
  message(STATUS "${program}: ${imports}")
endforeach()
