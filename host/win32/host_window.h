#pragma once

#include <memory>

#include "host/win32/controleur_vue.h"
#include "host/win32/engine_project.h"
#include "host/win32/win32_window.h"

// The main window of talvo: the view controller made with the window, its view as the focused child
// filling the client area, the window shown with it. It owns the view controller.
namespace hote_win32
{

class HostWindow final : public Win32Window
{
public:
    explicit HostWindow(EngineProject projet);
    ~HostWindow() override;

protected:
    bool AfterCreate() override;
    void BeforeDestroy() override;

private:
    EngineProject m_projet;
    std::unique_ptr<ControleurVue> m_controleur;
};

} // namespace hote_win32
