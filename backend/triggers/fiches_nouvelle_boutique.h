#pragma once

struct Declencheur;

// The two files every shop starts with, created by the backend in the commit that follows the shop
// document's creation: the default supplier ("Fournisseur par défaut") and the walk-in client
// ("Client Divers").
Declencheur declencheurFichesNouvelleBoutique();
