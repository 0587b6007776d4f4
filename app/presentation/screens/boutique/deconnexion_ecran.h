#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class Conteneur;

// The sign-out of the shop screens: the clean sign-out, a pause of delaiApresDeconnexionMs, then
// /login in place of the current location, unless the screen is gone by then. A failed sign-out is
// shown on the screen as "Erreur : " followed by its text, and nothing else happens.
inline constexpr int delaiApresDeconnexionMs = 300;
QCoro::Task<> deconnecterPuisAllerConnexion(QPointer<Conteneur> conteneur, QPointer<QWidget> ecran);
