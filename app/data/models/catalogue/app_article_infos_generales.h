#pragma once

#include <optional>

#include <QString>

#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

// The general block `infos_generales` of an article document. Amounts are kept as stored (integer or real).
struct AppArticleInfosGenerales {
    QString ref;
    QString nom;
    QString categorieId; // an entry id of `categories`, or a category name in older documents; empty for none
    QString statut = QStringLiteral("actif"); // "actif", "inactif" or "archive"
    bool tvaActive = false;
    Nombre tva = Nombre(0); // percent
    Nombre prixVenteHt = Nombre(0);
    std::optional<Nombre> prixVenteTtc; // only when the price was entered including VAT
    Carte tarifs;                       // price-list name ("standard", "grossiste", "vip") -> number
    std::optional<QString> codeBarre;
    std::optional<QString> description;
    std::optional<QString> photoUrl;
    bool visibleExterne = false; // true only when the stored value is the boolean true

    // Missing keys take their defaults; a value of another type throws ErreurValeur (visible_externe aside).
    static AppArticleInfosGenerales depuisFirestore(const Carte& donnees);
    // Every key in the block's order, null for an absent text; prix_vente_ttc is left out when absent.
    Carte versFirestore() const;
};
