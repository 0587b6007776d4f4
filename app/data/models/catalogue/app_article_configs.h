#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

// The settings blocks of an article document. Each reads its map with the block's defaults (a value of
// another type throws ErreurValeur) and writes every key back, null for an absent value.

// `config_stock`, physical goods.
struct AppArticleConfigStock {
    QString uniteBase = QStringLiteral("pièce"); // an entry id of `unites`, or a unit name; empty for none
    QList<Carte> conditionnements;               // each {nom, facteur}
    std::optional<Nombre> seuilMin;
    std::optional<Nombre> seuilMax;
    std::optional<Nombre> lotCommande;
    std::optional<Nombre> delaiReappro; // days
    std::optional<QString> emplacementPrefereId;

    static AppArticleConfigStock depuisFirestore(const Carte& donnees);
    Carte versFirestore() const;
};

// `config_achat`, physical goods and services.
struct AppArticleConfigAchat {
    std::optional<QString> fournisseurPrincipalId;
    Nombre prixAchatPrincipalEnc = Nombre(1);
    QList<Carte> fournisseursAlt; // each {fournisseur_id, prix_achat_enc}, written back as read
    Nombre prpEnc = Nombre(0);
    Nombre prfEnc = Nombre(0);
    Nombre margeEnc = Nombre(0);

    static AppArticleConfigAchat depuisFirestore(const Carte& donnees);
    Carte versFirestore() const;
};

// `config_service`, services.
struct AppArticleConfigService {
    std::optional<Nombre> dureeExecutionMinutes; // none for a service without fixed duration
    std::optional<QString> ressourceNecessaire;
    std::optional<QString> disponibilite;
    Nombre nbMaxRdvSimultanes = Nombre(1);

    static AppArticleConfigService depuisFirestore(const Carte& donnees);
    Carte versFirestore() const;
};
