// The entry of talvo.exe: console, COM, entry arguments, the main window at its place and size, the
// message loop; 0 when the window was closed, 1 when it could not be opened.

#include <objbase.h>
#include <windows.h>

#include "host/win32/arguments_win32.h"
#include "host/win32/console_debogage.h"
#include "host/win32/engine_project.h"
#include "host/win32/host_window.h"

using namespace hote_win32;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    ConsoleAuDemarrage();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    EngineProject projet = projetDepuisDossier(L"data");
    projet.arguments = ReadEntryArguments();
    HostWindow fenetre(projet);
    if (!fenetre.Open(L"talvo", {10, 10}, {1280, 720}))
        return 1;
    fenetre.SetQuitOnDestroy(true);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) != 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CoUninitialize();
    return 0;
}
