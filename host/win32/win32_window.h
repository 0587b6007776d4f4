#pragma once

#include <windows.h>

// The top-level window of the Windows program: created hidden, its one child content kept filling
// the client area and focused, DPI changes and the title bar's light or dark theme followed, the
// message loop ended when it is destroyed (once SetQuitOnDestroy(true)).
namespace hote_win32
{

// Around the system calls a test must make fail or observe (Wine draws no themed title bar).
struct CoutureSysteme {
    decltype(&CreateWindowExW) creerFenetre = &CreateWindowExW;
    HRESULT(WINAPI* definirAttributDwm)(HWND, DWORD, LPCVOID, DWORD) = nullptr; // none: dwmapi's
    UINT(WINAPI* dpiMoniteur)(HMONITOR) = nullptr;                              // none: the system's
};
CoutureSysteme& coutureSysteme();

// The window class's name, registered once while any window object lives.
extern const wchar_t* const nomClasseFenetre;

class Win32Window
{
public:
    struct Point {
        int x;
        int y;
    };
    struct Taille {
        int largeur;
        int hauteur;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window hidden at origin and size (logical units) scaled for the nearest monitor's
    // DPI; false when it cannot be created or AfterCreate() refuses.
    bool Open(const wchar_t* titre, Point origine, Taille taille);
    void Teardown();
    // The child content: parented, made to fill the client area, focused.
    void SetContent(HWND contenu);
    RECT ClientArea() const;
    void SetQuitOnDestroy(bool quitter) { m_quitterALaDestruction = quitter; }
    // Shows the window; whether it was visible before.
    bool Reveal();

    HWND handle() const { return m_fenetre; }
    HWND contenu() const { return m_contenu; }

protected:
    virtual LRESULT HandleMessage(HWND fenetre, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    virtual bool AfterCreate() { return true; }
    virtual void BeforeDestroy() {}

private:
    static LRESULT CALLBACK procedure(HWND fenetre, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

    bool m_quitterALaDestruction = false;
    HWND m_fenetre = nullptr;
    HWND m_contenu = nullptr;
};

// The title bar dark when the user's AppsUseLightTheme is 0, light for any other value, left as it is
// when the value cannot be read.
void ApplyThemeToTitleBar(HWND fenetre);

} // namespace hote_win32
