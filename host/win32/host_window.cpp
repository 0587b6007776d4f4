#include "host/win32/host_window.h"

#include <utility>

namespace hote_win32
{

HostWindow::HostWindow(EngineProject projet)
    : m_projet(std::move(projet))
{
}

HostWindow::~HostWindow()
{
    m_controleur.reset();
}

bool HostWindow::AfterCreate()
{
    if (!Win32Window::AfterCreate())
        return false;
    const RECT zone = ClientArea();
    m_controleur =
        std::make_unique<ControleurVue>(m_projet, zone.right - zone.left, zone.bottom - zone.top, handle());
    if (!m_controleur->vue())
        return false;
    SetContent(m_controleur->vue());
    // The stand-in view paints as soon as it is shown: no first frame to wait for.
    Reveal();
    return true;
}

void HostWindow::BeforeDestroy()
{
    m_controleur.reset();
    Win32Window::BeforeDestroy();
}

} // namespace hote_win32
