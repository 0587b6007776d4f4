/*
 * Joins fixed item names to the given folder, leaving the entry point and arguments empty for the
 * caller.
 */
#include "host/win32/engine_project.h"

namespace hote_win32
{

EngineProject projetDepuisDossier(const std::wstring& dossier)
{
    EngineProject projet;
    projet.ressources = dossier + L"\\ressources_interface";
    projet.donneesIcu = dossier + L"\\icudtl.dat";
    projet.bibliotheque = dossier + L"\\app.so";
    return projet;
}

} // namespace hote_win32
