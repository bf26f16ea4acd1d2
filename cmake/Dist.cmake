# Lays out one distribution archive: the programs (stripped), the sample patches in Patches and
# the short text on how to use them.
# Usage: cmake -DSTAGE=dir -DARCHIVE=file.zip|file.tar.gz -DSTRIP=strip -DPROGRAMS=a,b
#              -DSAMPLES=dir -DREADME=README.txt.in -DTITLE=... -DWINDOW=... -DCLI=...
#              -DNOTE=text-for-this-system.txt (or empty) -P Dist.cmake
cmake_policy(VERSION 3.25)

get_filename_component(name "${ARCHIVE}" NAME)
string(REGEX REPLACE "\\.(zip|tar\\.gz)$" "" top "${name}")
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/${top}/Patches")

string(REPLACE "," ";" programs "${PROGRAMS}")
foreach(program IN LISTS programs)
  get_filename_component(program_name "${program}" NAME)
  execute_process(COMMAND "${STRIP}" -o "${STAGE}/${top}/${program_name}" "${program}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${STRIP} ${program} failed")
  endif()
endforeach()

file(GLOB samples "${SAMPLES}/*.vkp")
file(COPY ${samples} DESTINATION "${STAGE}/${top}/Patches")

# CR LF, and the template's byte-order mark, so that every Notepad shows the Cyrillic and the
# lines.
set(SHEAF_TITLE "${TITLE}")
set(SHEAF_WINDOW "${WINDOW}")
set(SHEAF_CLI "${CLI}")
set(SHEAF_PLATFORM_NOTE "")
if(NOTE)
  file(READ "${NOTE}" SHEAF_PLATFORM_NOTE)
endif()
configure_file("${README}" "${STAGE}/readme.txt" @ONLY)
file(READ "${STAGE}/readme.txt" text)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${STAGE}/${top}/README.txt" "${text}")

if(name MATCHES "\\.zip$")
  set(format zip)
else()
  set(format gnutar)
  set(compress z)
endif()
get_filename_component(folder "${ARCHIVE}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
file(REMOVE "${ARCHIVE}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar c${compress}f "${ARCHIVE}" --format=${format} "${top}"
                WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot write ${ARCHIVE}")
endif()
message(STATUS "${ARCHIVE}")
