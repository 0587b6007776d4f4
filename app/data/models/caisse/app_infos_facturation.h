#pragma once

#include <optional>

#include <QString>
#include <QtGlobal>

class Carte;
class Valeur;

// Which elements a document shows, one display set of infos_facturation.affichage_elements.
struct AppAffichageElements {
    bool logo = true;
    bool siretNui = true;
    bool registreCommerce = true;
    bool slogan = true;
    bool conditionsVente = true;

    static const AppAffichageElements tousAffiches;

    // None gives all shown; each flag absent or null counts as shown; another kind throws ErreurValeur.
    static AppAffichageElements depuisFirestore(const Carte* affichage);
    Carte versFirestore() const;
};

// The shop's billing information, the map `infos_facturation` of boutiques/{id}.
struct AppInfosFacturation {
    std::optional<QString> siretNui;
    std::optional<QString> registreCommerce;
    std::optional<QString> emailContact;
    std::optional<QString> telephoneContact;
    std::optional<QString> adresse;
    std::optional<QString> logoUrl;
    std::optional<QString> slogan;
    std::optional<QString> conditionsVente;
    AppAffichageElements affichageTicket;    // receipts
    AppAffichageElements affichageFacture;   // A4 documents
    std::optional<QString> couleurDocuments; // as stored, not validated
    std::optional<QString> cachetUrl;        // untrimmed, never blank
    bool afficherCachet = false;

    // None gives the defaults. A text key, affichage_elements or a flag of the wrong kind throws
    // ErreurValeur; a colour or stamp address of the wrong kind is dropped.
    static AppInfosFacturation depuisFirestore(const Carte* infos);
    static AppInfosFacturation depuisValeur(const Valeur& infos);
    // The stored map: the eight texts (null when none), affichage_elements, then couleur_documents when
    // set, cachet_url and afficher_cachet when a stamp is set.
    Carte versFirestore() const;
    // versFirestore written over the stored map: the stored keys this record does not know, nested
    // ones included, are kept.
    Carte versFirestoreSur(const Carte& stockee) const;

    quint32 couleurDocumentsArgb() const;
    bool cachetAffichable() const;
};

// The shop's print setting, the map `config_impression`.
struct AppConfigImpression {
    QString typeImprimante = QStringLiteral("thermique_58"); // "thermique_58", "thermique_80", "a4_ordinaire"
    QString documentParDefaut = QStringLiteral("ticket");    // "ticket" or "facture"

    static AppConfigImpression depuisFirestore(const Carte* config);
    static AppConfigImpression depuisValeur(const Valeur& config);
    // {type_imprimante, document_par_defaut} and the three printer keys as null.
    Carte versFirestore() const;
};
