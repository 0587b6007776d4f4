#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/core/services/rest/liste_rest_rafraichissable.h"
#include "app/data/models/achats/app_bon_commande.h"
#include "platform/state/flux.h"
#include "platform/values/nombre.h"

class BaseDocuments;
class Horloge;
struct OperationRejouee;

// The only way the application stores, confirms and cancels the supplier purchase orders of
// boutiques/{boutiqueId}/bons_commande. Creation numbers the order through the REST numbered creation;
// confirmation and cancellation are updates through the client kit. Nothing is queued here.
class BonCommandeRepository final
{
public:
    static constexpr int limiteListeRest = 200;

    // The client kit's documents and the device clock must outlive the repository.
    BonCommandeRepository(BaseDocuments& documents, const Horloge& horloge);

    // A draft numbered "BC-<year>-<sequence>"; the total is stored as given. Completes once stored, also
    // when a document already exists under idPredefini. Fails with ErreurFonctionServeur.
    QCoro::Task<> creerBonCommande(QString auteurUid,
                                   QString boutiqueId,
                                   QString fournisseurId,
                                   QList<AppLigneBonCommande> lignes,
                                   Nombre totalEnc,
                                   std::optional<QString> notes = std::nullopt,
                                   std::optional<QString> numeroBcProvisoireOrigine = std::nullopt,
                                   std::optional<QString> idPredefini = std::nullopt);
    // A stored draft's supplier, lines, total and notes rewritten in one transaction that reads the order
    // first: an order that is no longer a draft is refused (Erreur) and nothing is written.
    QCoro::Task<> modifierBrouillon(QString auteurUid,
                                    QString boutiqueId,
                                    QString bcId,
                                    QString fournisseurId,
                                    QList<AppLigneBonCommande> lignes,
                                    Nombre totalEnc,
                                    std::optional<QString> notes);
    QCoro::Task<> confirmerBonCommande(QString auteurUid, QString bcId, QString boutiqueId);
    QCoro::Task<> annulerBonCommande(QString auteurUid, QString bcId, QString boutiqueId);
    // "PROV-", 8 characters of the device identifier without hyphens, "-", the clock in milliseconds.
    QString genererNumeroBcProvisoire() const;

    // Every order of the shop, in the snapshot's order; an unreadable document fails the stream.
    Flux<QList<AppBonCommande>> ecouterBonsCommande(const QString& boutiqueId) const;
    // The newest orders first, at most limiteListeRest.
    QCoro::Task<ResultatChargement<AppBonCommande>> lireBonsCommandeRest(QString boutiqueId) const;
    static QString cleListeRest(const QString& boutiqueId);

    // The replay of a queued "creation_bc": a draft of the row's shop under "bc-" + its provisional
    // number (a fresh id without one), so that a second replay of the row stores nothing more.
    QCoro::Task<> rejouerCreationBc(OperationRejouee operation);

private:
    BaseDocuments& m_documents;
    const Horloge& m_horloge;
};
