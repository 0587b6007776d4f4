#pragma once

#include <windows.h>

#include "host/win32/engine_project.h"

// Stands in for the UI engine's view controller, which is not built here: its view is a plain child
// window of our own that paints the application's name.
namespace hote_win32
{

// The stand-in view's window class.
inline constexpr wchar_t nomClasseVue[] = L"TALVO_VUE";

class ControleurVue final
{
public:
    // A view of that size under parent; when it cannot be made, "Failed to create view controller."
    // goes to standard error and the controller has no view.
    ControleurVue(const EngineProject& projet, int largeur, int hauteur, HWND parent);
    // Destroys the view if it still exists.
    ~ControleurVue();
    ControleurVue(const ControleurVue&) = delete;
    ControleurVue& operator=(const ControleurVue&) = delete;

    HWND vue() const { return m_vue; }

private:
    HWND m_vue = nullptr;
};

} // namespace hote_win32
