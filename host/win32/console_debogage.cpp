/*
 * Attaches to the parent's console or, under a debugger, allocates one and sends the output
 * streams to it.
 */
#include "host/win32/console_debogage.h"

#include <cstdio>
#include <io.h>
#include <iostream>
#include <windows.h>

namespace hote_win32
{

void OpenDebugConsole()
{
    if (!AllocConsole())
        return;
    FILE* flux = nullptr;
    if (freopen_s(&flux, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&flux, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    // Keeps std::cout and std::cerr in step with the C streams reopened above.
    std::ios::sync_with_stdio();
}

void ConsoleAuDemarrage()
{
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        OpenDebugConsole();
}

} // namespace hote_win32
