#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/reseau/app_admin_monitoring.h"
#include "app/data/models/reseau/app_mouvements_plateforme.h"
#include "platform/cloud/instantanes.h"
#include "platform/state/flux.h"
#include "platform/values/nombre.h"

class BaseDocuments;
class Carte;
class FonctionsCloud;

// One page of all the shops and the cursor of the next one (none when the page is empty).
struct PageBoutiques {
    QList<AppBoutiqueMonitoring> boutiques;
    std::optional<InstantaneDocument> dernierDoc;
};

// The operators' reads and server calls beyond the network and plan repositories. Server errors reach
// the caller unchanged; an answer of the wrong shape fails with ErreurValeur. Keeps no state; the database
// and the functions client must outlive it.
class AdminMonitoringRepository final
{
public:
    AdminMonitoringRepository(BaseDocuments& documents, FonctionsCloud& fonctions);

    // Four reads in turn: boutiques, reseau, compte_administration/solde, plateforme/compte_supra_admin.
    QCoro::Task<AppIndicateursGlobaux> chargerIndicateursGlobaux();
    QCoro::Task<QList<AppAdminDelegue>> listerAdminsDelegues();
    QCoro::Task<> definirAdminDelegue(QString uid, bool valeur);
    QCoro::Task<AppUtilisateurTrouve> rechercherUtilisateurParEmail(QString email);

    // The pending withdrawals' maps, as the server lists them.
    QCoro::Task<QList<Carte>> listerRetraitsEnAttente();
    // Each with a new operation id, so that a retry of the same call books it once.
    QCoro::Task<> enregistrerBonusSupraAdmin(QString acteurId, Nombre montant, std::optional<QString> notes);
    QCoro::Task<> retirerCorrectifAdmin(
        QString cibleId, QString typeCible, Nombre montant, QString typeSolde, QString notes);
    QCoro::Task<> modifierParrainBoutique(QString boutiqueId, QString dealerId);

    // Every shop, labelled for the sponsorship dialog.
    QCoro::Task<QList<AppBoutiqueParrainage>> chargerBoutiquesParrainage();
    // The first 10 documents, in read order, of boutiques ("boutique") or reseau ("acteur_reseau") whose
    // name (nom_enc or nom, else the id) contains the text, both lower-cased.
    QCoro::Task<QList<AppCibleCorrectif>> rechercherCiblesCorrectif(QString typeCible, QString texte);
    // 25 shops by nom_enc, after the cursor's document when there is one.
    QCoro::Task<PageBoutiques> chargerPageBoutiques(std::optional<InstantaneDocument> curseur);
    static constexpr int taillePageBoutiques = 25;

    // The platform accounts, live: balances (0 while missing) and their last 100 movements, newest first.
    Flux<SoldesSupraAdmin> ecouterCompteSupraAdmin() const;
    Flux<QList<AppMouvementCompteSupraAdmin>> ecouterMouvementsSupraAdmin() const;
    Flux<Nombre> ecouterSoldeFrais() const;
    Flux<QList<AppMouvementAdministration>> ecouterMouvementsFrais() const;
    // One operation id per call: a transport retry creates the money once.
    QCoro::Task<> creerMonnaiePlateforme(Nombre montant, QString soldeConcerne, QString notes);
    static constexpr int maxMouvementsPlateforme = 100;

private:
    BaseDocuments& m_documents;
    FonctionsCloud& m_fonctions;
};

// The sponsorship label of a shop: nom_enc (else the id), then " (secteur — adresse)" with those of the
// two that are non-empty texts, then " — " and the id.
QString libelleBoutiqueParrainage(const QString& id, const Carte& donnees);
