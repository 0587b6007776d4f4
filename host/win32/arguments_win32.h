#pragma once

#include <string>
#include <vector>

// The command line of the Windows program turned into the application's entry arguments.
namespace hote_win32
{

// UTF-16 to UTF-8 with strict conversion: at most the first 32 767 units; none, an empty string or
// an invalid one (an unpaired surrogate) gives "".
std::string WideToUtf8(const wchar_t* texte);

// The arguments of a command line (CommandLineToArgvW), the first one (the program's path)
// skipped, each other converted with WideToUtf8 and kept even when empty; a line that cannot be
// split gives none.
std::vector<std::string> ArgumentsDeLaLigne(const wchar_t* ligne);
// ArgumentsDeLaLigne of the process's own command line.
std::vector<std::string> ReadEntryArguments();

} // namespace hote_win32
