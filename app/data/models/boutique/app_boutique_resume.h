#pragma once

#include <QList>
#include <QString>

class Carte;

// A shop the user can open: its document id and its name.
struct AppBoutiqueResume {
    QString id;
    QString nom; // nom_enc, "Boutique" when absent

    // A nom_enc that is not a text throws ErreurValeur.
    static AppBoutiqueResume depuisFirestore(const QString& id, const Carte& donnees);

    friend bool operator==(const AppBoutiqueResume&, const AppBoutiqueResume&) = default;
};

// The shops the user can open, in the order of the profile's shop ids, and how many shop reads the
// backend refused.
struct BoutiquesAccessibles {
    QList<AppBoutiqueResume> boutiques;
    int nombreRefusees = 0;

    friend bool operator==(const BoutiquesAccessibles&, const BoutiquesAccessibles&) = default;
};
