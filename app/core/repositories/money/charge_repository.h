#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include "app/core/services/appel_reessayable.h"
#include "app/core/services/rest/liste_rest_paginee.h"
#include "app/data/models/money/app_charge.h"
#include "app/data/models/money/app_paiement_charge.h"
#include "platform/state/flux.h"
#include "platform/values/horodatage.h"

class BaseDocuments;
class Horloge;
class OfflineAwareWriteService;

// The shop's expenses, boutiques/{boutiqueId}/charges, and their payments. Creations and modifications go
// through the offline-aware writer (expenses have no cache rows), links are direct updates, payments are
// recorded by the backend (enregistrerPaiementCharge); every operation takes the shop id.
class ChargeRepository final
{
public:
    ChargeRepository(BaseDocuments& documents,
                     std::shared_ptr<OfflineAwareWriteService> ecriture,
                     const Horloge& horloge);

    // One list per snapshot of the whole collection, unfiltered and unsorted.
    Flux<QList<AppCharge>> ecouterCharges(const QString& boutiqueId) const;

    // mode_paiement "administration"; the new id is not given back.
    QCoro::Task<> creerCharge(QString auteurUid,
                              QString boutiqueId,
                              QString categorie,
                              QDateTime dateDebut,
                              QString frequence,
                              QString libelle,
                              Nombre montant,
                              std::optional<QDateTime> dateFin = std::nullopt,
                              std::optional<QString> documentLieId = std::nullopt,
                              std::optional<QString> documentLieType = std::nullopt,
                              std::optional<QString> notes = std::nullopt);
    // Rewrites the same fields as the creation (absent optionals as null) with the given payment mode.
    QCoro::Task<> modifierCharge(QString auteurUid,
                                 QString boutiqueId,
                                 QString categorie,
                                 QString chargeId,
                                 QDateTime dateDebut,
                                 std::optional<QDateTime> dateFin,
                                 std::optional<QString> documentLieId,
                                 std::optional<QString> documentLieType,
                                 QString frequence,
                                 QString libelle,
                                 std::optional<Horodatage> modifTimestampConnu,
                                 Nombre montant,
                                 QString modePaiement = QStringLiteral("administration"),
                                 std::optional<QString> notes = std::nullopt);
    // Sets the linked document (id and type), whether the expense counts in its cost and the author's
    // fields, by a direct update on the backend.
    QCoro::Task<> lierChargeADocument(QString auteurUid,
                                      QString boutiqueId,
                                      QString chargeId,
                                      QString documentLieId,
                                      QString documentLieType,
                                      bool utilisePourCalculCout);

    // One list per snapshot of the expense's payments, unsorted.
    Flux<QList<AppPaiementCharge>> ecouterPaiementsCharge(const QString& boutiqueId,
                                                          const QString& chargeId) const;
    // Completes when the backend has recorded it; fails with ErreurFonctionServeur, carrying the payments
    // warning when the effect is uncertain. A form passes its own call so that pressing again after an
    // uncertain failure cannot record the payment twice.
    QCoro::Task<> enregistrerPaiementCharge(QString boutiqueId,
                                            QString chargeId,
                                            QString modePaiement,
                                            Nombre montant,
                                            AppelReessayable appel = AppelReessayable());

    // The paged list of the shop's expenses (of one author when given), newest start first; the clock
    // dates an expense without date_debut.
    static std::shared_ptr<ListeRestPaginee<AppCharge>> listeChargesRest(
        const QString& boutiqueId, const std::optional<QString>& auteurId, const Horloge& horloge);
    // One page by date_debut descending, strictly after the cursor; the next cursor is the last document's
    // date_debut, none when it is not a timestamp.
    static QCoro::Task<PageRest<AppCharge>> lirePageChargesRest(QString boutiqueId,
                                                                std::optional<Valeur> curseur,
                                                                std::optional<QString> auteurId,
                                                                int taillePage,
                                                                const Horloge* horloge);

private:
    BaseDocuments& m_documents;
    std::shared_ptr<OfflineAwareWriteService> m_ecriture;
    const Horloge& m_horloge;
};
