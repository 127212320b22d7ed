// What the reference host asks of the system it runs on: the module's library
// found from the program's own folder, and whether standard error is a terminal.
// One file per system.
#pragma once

#include <string>

namespace host::system {

// Loads the module from the installed module folder or the build tree's ../lib,
// both found from the program's own folder, else by name; null with `error` set
// on failure.
void* LoadModuleLibrary(std::string& error);
void* FindSymbol(void* library, const char* name);
void UnloadModuleLibrary(void* library);

bool ErrorsGoToTerminal();

}  // namespace host::system
