// A resample3.dll left in a working folder, as anybody may leave one: loading it
// sets IMAGEIO3_PLANTED_LOADED in the process's environment, and it creates no
// component.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "imageio3/component_abi.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) SetEnvironmentVariableA("IMAGEIO3_PLANTED_LOADED", "1");
    return TRUE;
}

extern "C" imageio3::ComponentBase* CreateClassOnce(imageio3::ModuleHandle) { return nullptr; }
