#pragma once

// The console of the Windows program.
namespace hote_win32
{

// A new console with both standard streams on it (CONOUT$, or standard output's descriptor when
// the reopen fails); nothing when no console can be allocated.
void OpenDebugConsole();
// At start: the parent process's console when there is one, else a new one under a debugger, else
// none.
void ConsoleAuDemarrage();

} // namespace hote_win32
