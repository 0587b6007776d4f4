#pragma once

class Conteneur;
class QWidget;

// Back navigation for every screen of the application's router: a screen above the bottom of the
// stack gets a back button at the start of its title bar, and Esc, Alt+Left or the mouse's back button in
// the window pops it.
// fenetre: the root view holding the router's host.
void installerNavigationRetour(Conteneur& conteneur, QWidget* fenetre);

// While refused, the screen (the router's current screen) gets no back button and Esc, Alt+Left or the
// mouse's back button leave it where it is.
void refuserRetour(QWidget* ecran, bool refuse);
