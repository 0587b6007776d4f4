#pragma once

#include <QString>
#include <QtGlobal>

#include "platform/values/valeur.h"

// One account of the accounts service. Times in milliseconds since the epoch except valideDepuis.
struct Compte {
    QString uid;
    QString email;     // lower case; empty when the account has none
    QString telephone; // E.164; empty when none
    QString nomAffiche;
    bool aMotDePasse = false;
    bool desactive = false;
    Carte revendications;
    qint64 creeLe = 0;
    qint64 derniereConnexion = 0;
    qint64 motDePasseModifieLe = 0;
    qint64 valideDepuis = 0; // seconds: tokens issued before are revoked
};

// A signed-in session: the account and its fresh tokens.
struct SessionCompte {
    Compte compte;
    QString jetonId;
    QString jetonRafraichissement;
    bool nouveauCompte = false;
};

// A message the server would have sent by e-mail or SMS.
struct MessageSortant {
    qint64 id = 0;
    QString genre;        // "reinitialisation_mot_de_passe", "code_sms"
    QString destinataire; // e-mail or phone number
    QString contenu;
    qint64 creeLe = 0; // ms
};
