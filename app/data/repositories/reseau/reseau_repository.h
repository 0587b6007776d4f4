#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "platform/economie/app_config_frais.h"
#include "platform/state/flux.h"
#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

class BaseDocuments;
class FonctionsCloud;
struct AppActeurReseau;
struct AppBoutiqueRecherchee;
struct AppMouvementCreditTalvoReseau;
struct AppMouvementWallet;

// The two wallet fee rules of config/reseau.
struct FraisReseau {
    AppConfigFrais retrait;   // frais_retrait_wallet
    AppConfigFrais transfert; // frais_transfert_wallet
};

// What a conversion of wallet money into credit gave.
struct ResultatConversion {
    Nombre bonus;
    Nombre montant;
    Nombre totalCredite;
};

// A pair of network parameter documents as read; none for a missing document.
struct DocumentsConfigReseau {
    std::optional<Carte> publicDonnees;
    std::optional<Carte> priveDonnees;
};

// A new network actor and its login account.
struct NouvelActeurReseau {
    QString nom;
    QString email;
    QString motDePasse;
    QString type;
    std::optional<QString> parentId;
    QString pays;
    QString paysCode;
    QString region;
    QString ville;
    QString adresse;
    std::optional<QString> telephone;
};

// The network's reads (live streams) and its server calls. The balance-changing calls carry a new
// operation id each, so that the backend books each call once. The database and the functions client
// must outlive it.
class ReseauRepository final
{
public:
    ReseauRepository(BaseDocuments& documents, FonctionsCloud& fonctions);

    Flux<QList<AppActeurReseau>> ecouterTousLesActeurs() const;
    Flux<QList<AppActeurReseau>> ecouterEnfantsDirects(const QString& acteurId) const;
    // None while the document does not exist.
    Flux<std::optional<AppActeurReseau>> ecouterMonProfilReseau(const QString& acteurId) const;
    Flux<FraisReseau> ecouterConfigFrais() const;
    Flux<AppConfigFrais> ecouterConfigBonusConversion() const;
    // For each state of the actor's document, the shops of the first 30 ids of boutiques_ids (one read,
    // states one after the other), each under its nom_enc, else its id.
    Flux<QList<AppBoutiqueRecherchee>> ecouterBoutiquesParrainees(const QString& acteurId) const;
    // Newest first; a movement without date is not listed.
    Flux<QList<AppMouvementCreditTalvoReseau>> ecouterMouvementsCreditsTalvo(const QString& acteurId) const;
    Flux<QList<AppMouvementWallet>> ecouterMouvementsWallet(const QString& acteurId) const;

    // statut alone, no audit field; fails on a missing document.
    QCoro::Task<> definirStatut(QString acteurId, QString statut);
    QCoro::Task<>
    validerRejeterRetrait(QString acteurId, bool approuver, QString mouvementId, QString typeEntite);
    // The new actor's id.
    QCoro::Task<QString> creerActeurAvecCompte(NouvelActeurReseau acteur);
    QCoro::Task<> transfererCreditTalvoReseau(QString cibleId, Nombre montant);
    QCoro::Task<> transfererWalletReseau(QString cibleId, Nombre montant);
    QCoro::Task<ResultatConversion> convertirWalletEnCreditTalvo(Nombre montant);
    // The request's status: "valide" when carried out at once.
    QCoro::Task<QString> demanderRetrait(Nombre montant);
    // The backend gives the caller a referral code when it has none; the answer is not read.
    QCoro::Task<> genererCodeParrainDealer();
    // seuil_retrait_minimum_enc of config/reseau, one read; 0 when the field or the document is absent.
    QCoro::Task<Nombre> lireSeuilRetraitMinimum();
    // The shops rechercherBoutiquesPourCredit finds for the term, in its order; an answer element
    // whose id or nom is not a text fails the call.
    QCoro::Task<QList<AppBoutiqueRecherchee>> rechercherBoutiquesPourCredit(QString terme);

    // config/reseau, then config/reseau_prive: one read each.
    QCoro::Task<DocumentsConfigReseau> lireConfigReseau();
    // config_reseau_pays/{code}, then config_reseau_pays_prive/{code}.
    QCoro::Task<DocumentsConfigReseau> lireConfigReseauPays(QString code);
    // The global parameters through the kit's callable interface; the answer is not read.
    QCoro::Task<> definirConfigReseau(Carte arguments);

private:
    BaseDocuments& m_documents;
    FonctionsCloud& m_fonctions;
};

// The wallet functions, for an actor (no shop) or for the shop given; one operation id per call.
QCoro::Task<ResultatConversion>
appelerConversionWallet(FonctionsCloud& fonctions, Nombre montant, std::optional<QString> boutiqueId);
QCoro::Task<QString>
appelerDemandeRetrait(FonctionsCloud& fonctions, Nombre montant, std::optional<QString> boutiqueId);
