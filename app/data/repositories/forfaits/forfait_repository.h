#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "platform/economie/ciblage_forfait.h"
#include "platform/economie/eligibilite_forfait.h"
#include "platform/state/flux.h"
#include "platform/values/erreur.h"
#include "platform/values/nombre.h"

class BaseDocuments;
class Carte;
class FonctionsCloud;
class Horodatage;
class LotEcritures;
struct AppAddonForfait;
struct AppForfaitBoutique;
struct AppMouvementCreditTalvo;
struct AppMouvementWalletBoutique;
struct ResultatConversion;
struct AppForfait;

// A refusal of the catalogue's delete guards; its text form is "Exception: " and the message.
class ErreurCatalogue : public Erreur
{
public:
    using Erreur::Erreur;
    QString texte() const;
};

// What an administrator saves of a plan.
struct SaisieForfait {
    QString auteurId;
    CiblageForfait ciblage;
    std::optional<QString> description; // none for a blank description
    Nombre dureeJours = 30;
    bool estFreemium = false;
    QString nom;
    QString statut;
    Nombre tarifMensuelEnc;
};

// What an administrator saves of an add-on.
struct SaisieAddon {
    QString auteurId;
    std::optional<QString> description;
    Nombre dureeJours = 30;
    bool estBienvenue = false;
    QString nom;
    QString statut;
    Nombre tarifMensuelEnc;
};

// What a recharge may credit, each as (id, label), by document id: the shops ("nom_enc — id") and the
// network actors ("nom (type) — id").
struct CiblesRecharge {
    QList<std::pair<QString, QString>> boutiques;
    QList<std::pair<QString, QString>> acteurs;
};

// A shop as the plan assignment offers it: "nom_enc — secteur — id" (the sector left out when empty).
struct BoutiqueAssignable {
    QString id;
    QString libelle;
    BoutiqueCiblable ciblable;
};

// The plans and add-ons catalogue (forfaits, addons_forfait) and its guards against the shops that use
// them. Saving a freemium plan (a welcome add-on) makes every other active one inactive in the same
// batch as the save: the one-shot query first, then one commit, so that a failure writes nothing. A
// shop's plan choices are carried out by the backend's functions. The database and the functions must
// outlive it.
class ForfaitRepository final
{
public:
    ForfaitRepository(BaseDocuments& documents, FonctionsCloud& fonctions);

    // The whole collection, in the backend's order (by document id).
    Flux<QList<AppForfait>> ecouterForfaits() const;
    Flux<QList<AppAddonForfait>> ecouterAddons() const;

    QCoro::Task<QString> creerForfait(SaisieForfait saisie);
    // Fails with not-found when the plan no longer exists.
    QCoro::Task<> modifierForfait(QString forfaitId, SaisieForfait saisie);
    // Throws ErreurCatalogue when a shop holds the plan.
    QCoro::Task<> supprimerForfait(QString forfaitId);
    // A shop holds the plan as forfait_id or as forfait_suivant.forfait_id.
    QCoro::Task<bool> estAssigneAUneBoutique(QString forfaitId);

    QCoro::Task<QString> creerAddon(SaisieAddon saisie);
    QCoro::Task<> modifierAddon(QString addonId, SaisieAddon saisie);
    // Throws ErreurCatalogue when a shop lists the add-on, even with an ended attachment.
    QCoro::Task<> supprimerAddon(QString addonId);
    // Reads every shop document.
    QCoro::Task<bool> addonEstUtiliseParUneBoutique(QString addonId);

    // A shop's plan, paid by the backend from the shop's credit; each call is one operation id.
    QCoro::Task<> choisirForfaitBoutique(QString boutiqueId, QString forfaitId);
    QCoro::Task<> choisirAddonBoutique(QString addonId, QString boutiqueId);
    QCoro::Task<> renouvelerMaintenant(QString boutiqueId);
    // Direct updates of the shop document, with the audit fields.
    QCoro::Task<> definirRenouvellementAuto(bool valeur, QString auteurUid, QString boutiqueId);
    // An array union: an identical element already there leaves the array unchanged.
    QCoro::Task<> ajouterAddonABoutique(QString addonId,
                                        QString auteurUid,
                                        QString boutiqueId,
                                        Horodatage debut,
                                        std::optional<Horodatage> fin);
    // An array removal of the element exactly as read: every equal entry goes.
    QCoro::Task<> retirerAddonDeBoutique(QString auteurUid, QString boutiqueId, Carte element);

    // The shop's plan fields and credit at each snapshot; none while the document does not exist.
    Flux<std::optional<AppForfaitBoutique>> ecouterForfaitBoutique(const QString& boutiqueId) const;
    // The shop's wallet_enc at each snapshot, 0 when absent.
    Flux<Nombre> ecouterWalletBoutique(const QString& boutiqueId) const;
    // The 50 latest credit movements, newest first.
    Flux<QList<AppMouvementCreditTalvo>> ecouterMouvementsCreditsTalvo(const QString& boutiqueId) const;
    // Every wallet movement, newest first.
    Flux<QList<AppMouvementWalletBoutique>> ecouterMouvementsWalletBoutique(const QString& boutiqueId) const;
    QCoro::Task<ResultatConversion> convertirWalletBoutiqueEnCreditTalvo(QString boutiqueId, Nombre montant);
    // The request's status: "valide" when carried out at once.
    QCoro::Task<QString> demanderRetraitBoutique(QString boutiqueId, Nombre montant);

    // Reads boutiques once, whole, by document id.
    QCoro::Task<QList<BoutiqueAssignable>> lireBoutiquesAssignables();
    // Reads boutiques and reseau once, whole.
    QCoro::Task<CiblesRecharge> lireCiblesRecharge();
    // Credits a shop ("boutique") or a network actor ("acteur_reseau") through crediterCompteTalvo; the
    // key, when given, is also the call's operation id. Failures pass unchanged.
    QCoro::Task<> crediterCompteTalvo(QString cibleId,
                                      std::optional<QString> cleIdempotence,
                                      Nombre montant,
                                      std::optional<QString> notes,
                                      QString typeCible);

private:
    // Adds to the batch the deactivation (statut alone) of every active freemium plan (welcome add-on)
    // but exclureId.
    QCoro::Task<> _desactiverAncienFreemium(LotEcritures* lot, std::optional<QString> exclureId);
    QCoro::Task<> _desactiverAncienBienvenue(LotEcritures* lot, std::optional<QString> exclureId);
    QCoro::Task<>
    desactiverAutres(LotEcritures* lot, QString collection, QString champ, std::optional<QString> exclureId);

    QCoro::Task<> mettreAJourBoutique(QString boutiqueId, QString auteurUid, Carte champs);

    BaseDocuments& m_documents;
    FonctionsCloud& m_fonctions;
};
