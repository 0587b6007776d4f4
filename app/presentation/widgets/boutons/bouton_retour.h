#pragma once

class BarreApplication;
class Conteneur;

// Puts a back button ("boutonRetour") at the start of the bar of a page pushed on the application's
// router; it returns to the screen below.
void ajouterBoutonRetour(BarreApplication* barre, Conteneur& conteneur);
