#pragma once

#include <string>

namespace sheaf {

// Where the program keeps its files: the install layout, which no file operation needs. Each
// front end's main finds it once and hands it down; tests point it at folders of their own.
// Each folder ends with a separator; one left out is empty.
struct ProgramFolders {
  // The folder of the running program: where the build beside its programs keeps its files, or
  // the user's data folder in the installed build; empty where it cannot be found.
  std::string program{};
  // The folder the window keeps its saved path in; empty where that is the folder the process
  // started in, as in the build beside its programs.
  std::string settings{};
  // The folder of the sample patches a new patch folder starts with; empty where there are none
  // to copy (the build tree has its own from CMake).
  std::string samples{};
};

// The folders of the running program: the folder of its executable; in the installed build, the
// user's folders and the installed samples.
ProgramFolders RunningProgramFolders();

}  // namespace sheaf
