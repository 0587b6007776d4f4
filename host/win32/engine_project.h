#pragma once

#include <string>
#include <vector>

// What the UI engine is started with: paths relative to the program's folder, the entry point and the
// entry arguments.
namespace hote_win32
{

struct EngineProject {
    std::wstring ressources;   // the asset bundle
    std::wstring donneesIcu;   // the ICU data file
    std::wstring bibliotheque; // the application library
    std::string pointEntree;   // empty: the library's default entry
    std::vector<std::string> arguments;
};

// Each path is the folder, a backslash and the item's name, kept relative.
EngineProject projetDepuisDossier(const std::wstring& dossier);

} // namespace hote_win32
