// A window hook for sonde_talvo: set on talvo.exe's thread, it refuses the creation of the stand-in view.

#include <cwchar>
#include <windows.h>

#include "host/win32/controleur_vue.h"

extern "C" __declspec(dllexport) LRESULT CALLBACK refuserVue(int code, WPARAM wparam, LPARAM lparam)
{
    wchar_t classe[64] = {};
    if (code == HCBT_CREATEWND && GetClassNameW(reinterpret_cast<HWND>(wparam), classe, 64) &&
        std::wcscmp(classe, hote_win32::nomClasseVue) == 0)
        return 1;
    return CallNextHookEx(nullptr, code, wparam, lparam);
}
