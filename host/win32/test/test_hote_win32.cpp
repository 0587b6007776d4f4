// The Windows layer of talvo, run under Wine: pure functions, the window's life and messages, the
// title bar's theme, a window that cannot be created. Prints one line per check and "N passed, M
// failed"; the exit code is 0 when every check passed. talvo.exe itself is checked by sonde_talvo.

#include <cstdio>
#include <string>
#include <vector>
#include <windows.h>

#include "host/win32/arguments_win32.h"
#include "host/win32/placement_dpi.h"
#include "host/win32/win32_window.h"

using namespace hote_win32;

namespace
{

int reussis = 0;
int echoues = 0;

void verifier(bool condition, const char* nom)
{
    std::printf("%s : %s\n", condition ? "PASS" : "FAIL", nom);
    (condition ? reussis : echoues)++;
}

// A window whose child, a plain window, stands in for the engine's view.
class FenetreEssai final : public Win32Window
{
public:
    // Counts the runs of AfterCreate, so creationRefusee can show that it was not reached.
    int creations = 0;

protected:
    // Reveal is not called here, unlike in HostWindow, which lets fenetre() see the window still
    // hidden after Open.
    bool AfterCreate() override
    {
        ++creations;
        HWND enfant = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, handle(),
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!enfant)
            return false;
        SetContent(enfant);
        return true;
    }
};

// Has the signature of CreateWindowExW so that it can replace it in coutureSysteme().
HWND WINAPI
creationImpossible(DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE, LPVOID)
{
    return nullptr;
}

int appelsDwm = 0;
BOOL dernierSombre = FALSE;
// Records only the dark mode attribute passed as a BOOL, and leaves the real title bar alone.
HRESULT WINAPI dwmObserve(HWND, DWORD attribut, LPCVOID valeur, DWORD taille)
{
    if (attribut == 20 && taille == sizeof(BOOL)) {
        ++appelsDwm;
        dernierSombre = *static_cast<const BOOL*>(valeur);
    }
    return S_OK;
}

UINT dpiEssai = 96;
UINT WINAPI dpiFixe(HMONITOR)
{
    return dpiEssai;
}

const wchar_t* const cleTheme = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Writes the same per-user value that ApplyThemeToTitleBar reads; null deletes it, to test the
// case where it is absent.
void definirTheme(const DWORD* valeur)
{
    if (valeur)
        RegSetKeyValueW(HKEY_CURRENT_USER, cleTheme, L"AppsUseLightTheme", REG_DWORD, valeur, sizeof(DWORD));
    else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, cleTheme, L"AppsUseLightTheme");
}

// The class belongs to this executable's module, so it is looked up there.
bool classeEnregistree()
{
    WNDCLASSEXW classe{};
    classe.cbSize = sizeof(classe);
    return GetClassInfoExW(GetModuleHandleW(nullptr), nomClasseFenetre, &classe) != 0;
}

void pures()
{
    verifier(placementPourDpi(10, 10, 1280, 720, 96) == Placement{10, 10, 1280, 720}, "DPI 96");
    // Truncation shows here: 10 × 1.25 = 12.5 gives 12, while 1280 and 720 scale exactly.
    verifier(placementPourDpi(10, 10, 1280, 720, 120) == Placement{12, 12, 1600, 900}, "DPI 120");
    verifier(placementPourDpi(10, 10, 1280, 720, 144) == Placement{15, 15, 1920, 1080}, "DPI 144");

    // These characters take two, three and four bytes in UTF-8; the last is a surrogate pair in
    // UTF-16.
    verifier(WideToUtf8(L"\u00e9\u20ac\U0001D11E") == "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", "UTF-8 de é€𝄞");
    // 0xD834 needs a low surrogate after it, but 'b' follows. The whole result must be empty, not
    // just that character.
    const wchar_t orphelin[] = {L'a', 0xD834, L'b', 0};
    verifier(WideToUtf8(orphelin).empty(), "surrogate isolé : vide");
    verifier(WideToUtf8(nullptr).empty(), "aucune chaîne : vide");
    const std::wstring long_(40000, L'x');
    verifier(WideToUtf8(long_.c_str()) == std::string(32767, 'x'), "40 000 unités : les 32 767 premières");

    const std::vector<std::string> attendus{"a b", "c", ""};
    verifier(ArgumentsDeLaLigne(L"C:\\talvo\\talvo.exe \"a b\" c \"\"") == attendus,
             "blanc entre guillemets gardé, chemin absent, vide gardé");
    verifier(ArgumentsDeLaLigne(L"talvo.exe").empty(), "sans argument : liste vide");
}

void fenetre()
{
    // This replacement stays for the rest of the run, so the later tests also depend on dpiEssai,
    // put back to 96 after the loop.
    coutureSysteme().dpiMoniteur = &dpiFixe;
    for (UINT dpi : {96u, 120u, 144u}) {
        dpiEssai = dpi;
        FenetreEssai f;
        const bool ouverte = f.Open(L"talvo", {10, 10}, {1280, 720});
        RECT r{};
        GetWindowRect(f.handle(), &r);
        const Placement attendu = placementPourDpi(10, 10, 1280, 720, dpi);
        const std::string nom = "fenêtre à " + std::to_string(dpi) + " DPI";
        verifier(ouverte && r.left == attendu.x && r.top == attendu.y &&
                     r.right - r.left == attendu.largeur && r.bottom - r.top == attendu.hauteur,
                 nom.c_str());
    }
    dpiEssai = 96;

    FenetreEssai f;
    verifier(f.Open(L"talvo", {10, 10}, {1280, 720}), "Open");
    verifier(!IsWindowVisible(f.handle()), "cachée après Open");
    // Reveal returns the previous visibility, as ShowWindow does, so false is the expected result
    // on a hidden window.
    verifier(!f.Reveal(), "Reveal : elle était cachée");
    verifier(IsWindowVisible(f.handle()) != 0, "visible après Reveal");

    // WM_SIZE is handled before SetWindowPos returns, so the child can be measured at once.
    SetWindowPos(f.handle(), nullptr, 0, 0, 800, 500, SWP_NOZORDER | SWP_NOMOVE);
    RECT client = f.ClientArea();
    RECT enfant{};
    GetWindowRect(f.contenu(), &enfant);
    verifier(enfant.right - enfant.left == client.right && enfant.bottom - enfant.top == client.bottom,
             "WM_SIZE : l'enfant remplit la zone cliente");

    // SetContent already gave the child the focus; it is cleared so that only WM_ACTIVATE can
    // bring it back.
    SetFocus(nullptr);
    SendMessageW(f.handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    verifier(GetFocus() == f.contenu(), "WM_ACTIVATE : focus à l'enfant");

    // Scaling the current 800 × 500 by 120 / 96 would give 1000 × 625. A suggestion of 900 × 600
    // therefore shows that the rectangle is used as received.
    RECT suggere{100, 120, 100 + 900, 120 + 600};
    SendMessageW(f.handle(), WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggere));
    RECT r{};
    GetWindowRect(f.handle(), &r);
    verifier(r.left == 100 && r.top == 120 && r.right - r.left == 900 && r.bottom - r.top == 600,
             "WM_DPICHANGED : rectangle suggéré");

    f.SetQuitOnDestroy(true);
    PostMessageW(f.handle(), WM_CLOSE, 0, 0);
    MSG message{};
    BOOL lu = 0;
    // GetMessageW gives 0 for the quit message and -1 for an error. Both end the loop, and the
    // check below accepts only 0.
    while ((lu = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    verifier(lu == 0 && message.wParam == 0 && f.handle() == nullptr,
             "WM_CLOSE : détruite, boucle finie par 0");
}

void theme()
{
    coutureSysteme().definirAttributDwm = &dwmObserve;
    const DWORD sombre = 0;
    const DWORD clair = 1;
    struct Cas {
        const DWORD* valeur;
        int appels;
        BOOL sombre;
        const char* nom;
    };
    // Each case opens a new window and expects the exact number of calls: one when the value
    // exists, none when it does not.
    for (const Cas& cas : {Cas{&sombre, 1, TRUE, "AppsUseLightTheme 0 : sombre"},
                           Cas{&clair, 1, FALSE, "AppsUseLightTheme 1 : clair"},
                           Cas{nullptr, 0, FALSE, "AppsUseLightTheme absent : aucun appel"}}) {
        definirTheme(cas.valeur);
        appelsDwm = 0;
        dernierSombre = FALSE;
        FenetreEssai f;
        f.Open(L"talvo", {10, 10}, {1280, 720});
        verifier(appelsDwm == cas.appels && dernierSombre == cas.sombre, cas.nom);
    }
    definirTheme(&sombre);
    FenetreEssai f;
    f.Open(L"talvo", {10, 10}, {1280, 720});
    // Drops the call made by Open, so the count covers the message alone.
    appelsDwm = 0;
    SendMessageW(f.handle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    verifier(appelsDwm == 1 && dernierSombre == TRUE, "changement de couleurs : thème appliqué de nouveau");
    definirTheme(nullptr);
}

void classe()
{
    {
        FenetreEssai a;
        FenetreEssai b;
        a.Open(L"talvo", {10, 10}, {300, 200});
        b.Open(L"talvo", {10, 10}, {300, 200});
        verifier(classeEnregistree(), "classe enregistrée pour deux fenêtres");
        // The window is destroyed but the object a still counts as alive; the class goes only when
        // both destructors have run.
        a.Teardown();
        verifier(classeEnregistree(), "classe gardée tant qu'une fenêtre vit");
    }
    // Holds only if no other Win32Window object is alive at this point.
    verifier(!classeEnregistree(), "classe retirée après la seconde");
}

// Window creation refused: Open is false, with neither the theme nor AfterCreate run.
void creationRefusee()
{
    coutureSysteme().creerFenetre = &creationImpossible;
    coutureSysteme().definirAttributDwm = &dwmObserve;
    const DWORD sombre = 0;
    // With a theme value present, a call to the theme code would be counted, so a count of 0
    // proves it did not run.
    definirTheme(&sombre);
    appelsDwm = 0;
    FenetreEssai f;
    verifier(!f.Open(L"talvo", {10, 10}, {1280, 720}) && !f.handle() && appelsDwm == 0 && f.creations == 0,
             "création refusée : Open faux, ni thème ni AfterCreate");
    definirTheme(nullptr);
    // Put back so that windows opened after this test can be created again.
    coutureSysteme().creerFenetre = &CreateWindowExW;
}

} // namespace

int main()
{
    pures();
    fenetre();
    theme();
    classe();
    creationRefusee();
    std::printf("%d passed, %d failed\n", reussis, echoues);
    return echoues == 0 ? 0 : 1;
}
