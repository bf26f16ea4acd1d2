#pragma once

#include <string>
#include <string_view>

namespace sheaf::test_support {

// Test helpers on the Win32 calls alone, for absolute wide paths of any length.

// Writes a whole file, creating or emptying it.
void PutFile(const std::wstring& path, std::string_view bytes);
// The whole content of a file.
std::string FileBytes(const std::wstring& path);
// Starts `program` with `arguments` after its quoted name, its standard input, output and
// errors being the inheritable handles `in`, `out` and `err` (this process's errors when null);
// returns the process handle, or null after adding a test failure.
void* StartProcess(const std::wstring& program, const std::wstring& arguments, void* in, void* out,
                   void* err = nullptr);
// Removes a folder and everything in it; links and junctions go as names, their targets stay.
void RemoveTree(const std::wstring& folder);

}  // namespace sheaf::test_support
