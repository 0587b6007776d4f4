#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/local/tables/fournisseurs_table.h"
#include "app/data/models/achats/app_fournisseur.h"
#include "app/data/models/achats/app_remboursement_dette.h"
#include "app/data/repositories/depot_hors_ligne.h"
#include "platform/state/flux.h"
#include "platform/values/erreur.h"

class Carte;

// A refusal of a repayment by the repository's own checks, before anything is written; its text form
// is "Exception: " and the message.
class ErreurRemboursementDette : public Erreur
{
public:
    using Erreur::Erreur;
    QString texte() const;
};

// The only way the application lists, creates, modifies, deactivates and reactivates the suppliers of
// boutiques/{boutiqueId}/fournisseurs. Creations and modifications go through the offline-aware
// writer; status changes are direct updates. The debt is lowered by repayments: a treasury exit through
// the backend, then the balance and the repayment document in one REST commit. Every operation takes
// the shop id.
class FournisseurRepository final : private DepotHorsLigne
{
public:
    using DepotHorsLigne::DepotHorsLigne;

    // From the backend: one list per snapshot of the whole collection, unfiltered and unsorted; an
    // unreadable document is logged and left out.
    Flux<QList<AppFournisseur>> ecouterFournisseurs(const QString& boutiqueId) const;
    // From the cache, unsorted; works offline.
    Flux<QList<FournisseursTableData>> ecouterFournisseursAdaptatif(const QString& boutiqueId) const;

    // An active supplier without debt; the optional texts are written as null when absent.
    QCoro::Task<> creerFournisseur(QString auteurUid,
                                   QString boutiqueId,
                                   QString raisonSociale,
                                   std::optional<QString> contact = std::nullopt,
                                   std::optional<QString> telephone = std::nullopt,
                                   std::optional<QString> email = std::nullopt,
                                   std::optional<QString> pays = std::nullopt,
                                   std::optional<QString> devise = std::nullopt,
                                   std::optional<QString> conditionsPaiement = std::nullopt);
    // The seven texts; never the status nor the balance.
    QCoro::Task<> modifierFournisseur(QString auteurUid,
                                      QString boutiqueId,
                                      QString fournisseurId,
                                      std::optional<Horodatage> modifTimestampConnu,
                                      QString raisonSociale,
                                      std::optional<QString> contact,
                                      std::optional<QString> telephone,
                                      std::optional<QString> email,
                                      std::optional<QString> pays,
                                      std::optional<QString> devise,
                                      std::optional<QString> conditionsPaiement);
    QCoro::Task<> desactiverFournisseur(QString auteurUid, QString boutiqueId, QString fournisseurId);
    QCoro::Task<> reactiverFournisseur(QString auteurUid, QString boutiqueId, QString fournisseurId);

    // One list per snapshot of the supplier's repayments, unsorted.
    Flux<QList<AppRemboursementDette>> ecouterRemboursementsDette(const QString& boutiqueId,
                                                                  const QString& fournisseurId) const;
    // The treasury exit, then the debt step. Fails with ErreurRemboursementDette for its own checks
    // (nothing written), with the treasury step's ErreurFonctionServeur, or, when the debt step fails
    // after the exit, with an ErreurFonctionServeur saying so (an alert notification is left).
    QCoro::Task<> enregistrerRemboursementDette(QString auteurUid,
                                                QString boutiqueId,
                                                QString fournisseurId,
                                                QString mode,
                                                Nombre montant,
                                                std::optional<QString> notes);
    // The balance lowered and the repayment document created in one guarded commit.
    QCoro::Task<> appliquerDetteParRest(QString auteurUid,
                                        QString boutiqueId,
                                        QString fournisseurId,
                                        QString mode,
                                        Nombre montant,
                                        int decimales,
                                        std::optional<QString> notes);

private:
    QCoro::Task<> ecrireLocal(QString boutiqueId, QString id, Carte donnees, bool modification) override;
};
