/*
 * Splits a Windows command line and converts what follows the program's path to UTF-8, one
 * argument at a time.
 */
#include "host/win32/arguments_win32.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>  // needs windows.h first
// clang-format on

namespace hote_win32
{

std::string WideToUtf8(const wchar_t* texte)
{
    if (!texte)
        return {};
    constexpr int maximum = 32767;
    const int longueur = static_cast<int>(wcsnlen(texte, maximum));
    // This first call only measures. The length is passed explicitly, so no terminator is counted
    // or written: "é" gives 2 bytes.
    const int taille =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, texte, longueur, nullptr, 0, nullptr, nullptr);
    if (taille <= 0)
        return {};
    std::string resultat(static_cast<size_t>(taille), '\0');
    const int ecrits = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, texte, longueur, resultat.data(),
                                           taille, nullptr, nullptr);
    if (ecrits == 0)
        return {};
    return resultat;
}

std::vector<std::string> ArgumentsDeLaLigne(const wchar_t* ligne)
{
    int nombre = 0;
    wchar_t** liste = CommandLineToArgvW(ligne, &nombre);
    if (!liste)
        return {};
    std::vector<std::string> arguments;
    for (int i = 1; i < nombre; ++i)
        arguments.push_back(WideToUtf8(liste[i]));
    // The array and its strings are one block, freed once, after every argument has been copied.
    LocalFree(liste);
    return arguments;
}

std::vector<std::string> ReadEntryArguments()
{
    return ArgumentsDeLaLigne(GetCommandLineW());
}

} // namespace hote_win32
