/*
 * Creates a child window in the given parent and paints the application's name at its centre, in
 * the system colours. The constructor registers the window class on first use, then creates the
 * window, and the destructor destroys it. A failure of either step is reported on stderr.
 */
#include "host/win32/controleur_vue.h"

#include <algorithm>
#include <cstdio>

namespace hote_win32
{

namespace
{

constexpr wchar_t nomApplication[] = L"Talvo";

LRESULT CALLBACK procedureVue(HWND vue, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    if (message != WM_PAINT)
        return DefWindowProcW(vue, message, wparam, lparam);
    PAINTSTRUCT peinture;
    // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(vue, &peinture);
    RECT zone{};
    GetClientRect(vue, &zone);
    FillRect(dc, &zone, GetSysColorBrush(COLOR_WINDOW));
    // A negative height sets the character height, not the cell height. It is an eighth of the
    // client area, at least 16: a height of 800 gives 100, a height of 100 gives 16.
    HFONT police = CreateFontW(-std::max<LONG>(16, (zone.bottom - zone.top) / 8), 0, 0, 0, FW_SEMIBOLD, FALSE,
                               FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI");
    HGDIOBJ avant = SelectObject(dc, police);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextW(dc, nomApplication, -1, &zone, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // A font must not be deleted while selected in a device context, so the previous one goes back
    // first.
    SelectObject(dc, avant);
    DeleteObject(police);
    EndPaint(vue, &peinture);
    return 0;
}

// Registered once per process, on first use.
bool classeVueEnregistree(HINSTANCE instance)
{
    static const bool enregistree = [instance] {
        WNDCLASSW classe{};
        // Any change of size repaints the whole area, as the text's size and position depend on
        // it.
        classe.style = CS_HREDRAW | CS_VREDRAW;
        classe.lpfnWndProc = &procedureVue;
        classe.hInstance = instance;
        classe.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        classe.lpszClassName = nomClasseVue;
        return RegisterClassW(&classe) != 0;
    }();
    return enregistree;
}

} // namespace

// The engine would run the application library of the project; the stand-in has nothing to run.
ControleurVue::ControleurVue(const EngineProject&, int largeur, int hauteur, HWND parent)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (classeVueEnregistree(instance))
        m_vue = CreateWindowExW(0, nomClasseVue, nomApplication, WS_CHILD | WS_VISIBLE, 0, 0, largeur,
                                hauteur, parent, nullptr, instance, nullptr);
    if (!m_vue)
        std::fputs("Failed to create view controller.\n", stderr);
}

ControleurVue::~ControleurVue()
{
    // Destroying a parent window destroys its children, so the handle may already be dead here.
    if (m_vue && IsWindow(m_vue))
        DestroyWindow(m_vue);
}

} // namespace hote_win32
