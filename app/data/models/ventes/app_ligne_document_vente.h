#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "platform/values/nombre.h"

class Carte;

// One line of a quote or a client order: the same eight keys in both documents.
struct AppLigneDocumentVente {
    QString articleId;
    QString nomArticle;
    QString refArticle;
    Nombre qte;
    Nombre prixUnitaire;
    Nombre remiseLigne;
    QString type = QStringLiteral("physique");
    Nombre tauxTva;

    // Missing keys take their defaults; a value of another type throws ErreurValeur.
    static AppLigneDocumentVente depuisFirestore(const Carte& donnees);
    // The eight keys, in their stored order.
    Carte versFirestore() const;
    // prix_unitaire × qte − remise_ligne, unrounded.
    Nombre sousTotal() const;
};

using AppLigneDevis = AppLigneDocumentVente;
using AppLigneBonCommandeClient = AppLigneDocumentVente;

// The priced content that quotes and client orders share: lines, totals, notes.
struct ContenuDocumentVente {
    QList<AppLigneDocumentVente> lignes;
    Nombre remiseGlobale;
    Nombre totalTtc;
    std::optional<Nombre> baseHt;
    Nombre montantTva;
    QList<Carte> tvaParTaux;
    QString modePrix = QStringLiteral("ht");
    bool avecTva = false;
    std::optional<QString> notes;

    // Also checks that total_ht, not kept, is a number.
    void lireContenu(const Carte& donnees, const QString& quoi);
};
