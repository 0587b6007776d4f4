#pragma once

#include <QList>
#include <QString>

class Carte;

// One entry of the dashboard's column.
struct EntreeDashboard {
    enum class Genre { ouvrir, demandesCatalogue, changerBoutique, deconnecter };

    QString libelle;
    QString route; // for ouvrir and demandesCatalogue: the location pushed on top of the dashboard
    bool secondaire = false;
    Genre genre = Genre::ouvrir;

    friend bool operator==(const EntreeDashboard&, const EntreeDashboard&) = default;
};

// The entries that the user may use, in the column's order: the module groups by the permission map
// (an owner sees every one; the finance dashboard also for the holder of gerer_productions, whose
// productions open from it), then the entries of every user and those of the owner.
QList<EntreeDashboard> entreesDashboard(bool proprietaire, const Carte& permissions);
