#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/achats/app_reception.h"
#include "platform/state/flux.h"
#include "platform/values/horodatage.h"

class BaseDocuments;
class RequeteCloud;

// Stores and lists the receptions of boutiques/{boutiqueId}/receptions; the backend derives the stock,
// cost prices, supplier debt and order status from each stored one. No offline path: the entry screen
// queues a "reception" itself (NouvelleReception::versPayloadEnAttente).
class ReceptionRepository final
{
public:
    // The client kit's documents must outlive the repository.
    explicit ReceptionRepository(BaseDocuments& documents);

    // In the snapshot's order; an unreadable document fails the stream.
    Flux<QList<AppReception>> ecouterReceptions(const QString& boutiqueId) const;
    // The receptions whose bc_id is the order's; an empty list when it has none.
    Flux<QList<AppReception>> ecouterReceptionsDuBc(const QString& boutiqueId, const QString& bcId) const;
    // The same, read once.
    QCoro::Task<QList<AppReception>> lireReceptionsDuBc(QString boutiqueId, QString bcId) const;
    // The stored date_reception (the backend's time), read from the backend; none when it is not a
    // timestamp.
    QCoro::Task<std::optional<Horodatage>> lireDateReception(QString boutiqueId, QString receptionId) const;
    // Adds the reception (statut "partielle", server-time dates); the new document's id.
    QCoro::Task<QString> creerReception(QString auteurUid,
                                        QString bcId,
                                        QString boutiqueId,
                                        QString fournisseurId,
                                        QList<AppLigneReception> lignes,
                                        QString modePaiement,
                                        std::optional<QString> notes,
                                        std::optional<QString> numeroBonLivraisonFournisseur);

private:
    RequeteCloud requeteDuBc(const QString& boutiqueId, const QString& bcId) const;

    BaseDocuments& m_documents;
};
