/*
 * Runs a top-level window whose single child fills its client area. Open registers the shared
 * window class if needed, scales the placement to the monitor's DPI, creates the window, themes
 * its title bar and calls AfterCreate, where a derived class can supply the child through
 * SetContent. WM_NCCREATE ties the window to its object; later messages go from procedure to
 * HandleMessage. System calls that tests replace go through coutureSysteme().
 */
#include "host/win32/win32_window.h"

#include <dwmapi.h>
#include <shellscalingapi.h>

#include "host/win32/placement_dpi.h"

namespace hote_win32
{

const wchar_t* const nomClasseFenetre = L"TALVO_FENETRE_PRINCIPALE";

namespace
{

constexpr DWORD attributModeSombre = 20; // DWMWA_USE_IMMERSIVE_DARK_MODE

// Process-wide, made at first use and never freed.
struct EtatClasse {
    // Counts Win32Window objects, open or not, from constructor to destructor.
    int fenetresVivantes = 0;
    bool classeEnregistree = false;
};
EtatClasse& etatClasse()
{
    // With no destructor run at exit, a window object with static lifetime can still use it then.
    static auto* etat = new EtatClasse;
    return *etat;
}

UINT dpiDe(HMONITOR moniteur)
{
    if (coutureSysteme().dpiMoniteur)
        return coutureSysteme().dpiMoniteur(moniteur);
    UINT x = 96;
    UINT y = 96;
    if (FAILED(GetDpiForMonitor(moniteur, MDT_EFFECTIVE_DPI, &x, &y)))
        return 96;
    return x;
}

void activerMiseALEchelleNonCliente(HWND fenetre)
{
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32)
        return;
    using Fonction = BOOL(WINAPI*)(HWND);
    // Looked up by name at run time, so a system without this function simply skips the step.
    if (FARPROC trouvee = GetProcAddress(user32, "EnableNonClientDpiScaling"))
        reinterpret_cast<Fonction>(reinterpret_cast<void*>(trouvee))(fenetre);
    FreeLibrary(user32);
}

} // namespace

// One shared instance: a replacement set here affects every window until it is put back.
CoutureSysteme& coutureSysteme()
{
    static CoutureSysteme couture;
    return couture;
}

void ApplyThemeToTitleBar(HWND fenetre)
{
    DWORD valeur = 0;
    DWORD taille = sizeof(valeur);
    const LSTATUS lu =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &valeur, &taille);
    // Without a readable value, the title bar keeps its current look.
    if (lu != ERROR_SUCCESS)
        return;
    const BOOL sombre = valeur == 0 ? TRUE : FALSE;
    auto definir =
        coutureSysteme().definirAttributDwm ? coutureSysteme().definirAttributDwm : &DwmSetWindowAttribute;
    definir(fenetre, attributModeSombre, &sombre, sizeof(sombre));
}

Win32Window::Win32Window()
{
    ++etatClasse().fenetresVivantes;
}

Win32Window::~Win32Window()
{
    // Lowered before Teardown, which unregisters the class only at 0; in the other order the last
    // object would leave it registered.
    --etatClasse().fenetresVivantes;
    Teardown();
}

bool Win32Window::Open(const wchar_t* titre, Point origine, Taille taille)
{
    // Lets Open be called again on the same object by removing the previous window first.
    Teardown();
    EtatClasse& etat = etatClasse();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!etat.classeEnregistree) {
        WNDCLASSW classe{};
        classe.style = CS_HREDRAW | CS_VREDRAW;
        classe.lpfnWndProc = &Win32Window::procedure;
        classe.hInstance = instance;
        classe.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(101));
        classe.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        classe.lpszClassName = nomClasseFenetre;
        RegisterClassW(&classe);
        etat.classeEnregistree = true;
    }
    const HMONITOR moniteur = MonitorFromPoint(POINT{origine.x, origine.y}, MONITOR_DEFAULTTONEAREST);
    const Placement p =
        placementPourDpi(origine.x, origine.y, taille.largeur, taille.hauteur, dpiDe(moniteur));
    // Passing this lets WM_NCCREATE find the object and store the handle in m_fenetre before the
    // call returns.
    const HWND fenetre =
        coutureSysteme().creerFenetre(0, nomClasseFenetre, titre, WS_OVERLAPPEDWINDOW, p.x, p.y, p.largeur,
                                      p.hauteur, nullptr, nullptr, instance, this);
    if (!fenetre)
        return false;
    ApplyThemeToTitleBar(fenetre);
    // On false the window still exists; Teardown or the destructor removes it.
    return AfterCreate();
}

// DestroyWindow sends WM_DESTROY before it returns, and that handler calls Teardown again.
// BeforeDestroy can therefore run more than once for one window, and overrides must allow it.
void Win32Window::Teardown()
{
    BeforeDestroy();
    if (m_fenetre) {
        DestroyWindow(m_fenetre);
        m_fenetre = nullptr;
    }
    EtatClasse& etat = etatClasse();
    if (etat.fenetresVivantes == 0 && etat.classeEnregistree) {
        UnregisterClassW(nomClasseFenetre, nullptr);
        etat.classeEnregistree = false;
    }
}

void Win32Window::SetContent(HWND contenu)
{
    m_contenu = contenu;
    SetParent(contenu, m_fenetre);
    const RECT zone = ClientArea();
    MoveWindow(contenu, zone.left, zone.top, zone.right - zone.left, zone.bottom - zone.top, TRUE);
    SetFocus(contenu);
}

RECT Win32Window::ClientArea() const
{
    RECT zone{};
    GetClientRect(m_fenetre, &zone);
    return zone;
}

bool Win32Window::Reveal()
{
    return ShowWindow(m_fenetre, SW_SHOWNORMAL) != 0;
}

LRESULT Win32Window::HandleMessage(HWND fenetre, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    switch (message) {
    case WM_DESTROY:
        // Cleared first, so the Teardown below does not destroy a window already being destroyed.
        m_fenetre = nullptr;
        Teardown();
        if (m_quitterALaDestruction)
            PostQuitMessage(0);
        return 0;
    case WM_SIZE: {
        const RECT zone = ClientArea();
        // WM_SIZE can arrive before SetContent has supplied a child.
        if (m_contenu)
            MoveWindow(m_contenu, zone.left, zone.top, zone.right - zone.left, zone.bottom - zone.top, TRUE);
        return 0;
    }
    case WM_ACTIVATE:
        if (m_contenu)
            SetFocus(m_contenu);
        return 0;
    case WM_DPICHANGED: {
        const auto* suggere = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(fenetre, nullptr, suggere->left, suggere->top, suggere->right - suggere->left,
                     suggere->bottom - suggere->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplyThemeToTitleBar(fenetre);
        return 0;
    default:
        return DefWindowProcW(m_fenetre, message, wparam, lparam);
    }
}

LRESULT CALLBACK Win32Window::procedure(HWND fenetre, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        auto* objet = static_cast<Win32Window*>(creation->lpCreateParams);
        SetWindowLongPtrW(fenetre, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(objet));
        activerMiseALEchelleNonCliente(fenetre);
        objet->m_fenetre = fenetre;
        return DefWindowProcW(fenetre, message, wparam, lparam);
    }
    // Messages that come before WM_NCCREATE find no object yet and get the default handling.
    if (auto* objet = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(fenetre, GWLP_USERDATA)))
        return objet->HandleMessage(fenetre, message, wparam, lparam);
    return DefWindowProcW(fenetre, message, wparam, lparam);
}

} // namespace hote_win32
