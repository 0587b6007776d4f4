#pragma once

#include <optional>

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "app/domain/entities/app_demande_catalogue.h"
#include "app/domain/entities/demande_rattachables.h"
#include "platform/cloud/instantanes.h"
#include "platform/state/flux.h"

class BaseDocuments;

// One page of the requests list: the requests in the order read, the last document read (the cursor of
// the next page; none for an empty page) and whether more may follow (exactly when the page is full).
struct PageDemandes {
    QList<AppDemandeCatalogue> demandes;
    std::optional<InstantaneDocument> dernier;
    bool plusPossible = false;
};

// The shop's catalogue requests (boutiques/{id}/demandes_catalogue). Pages, searches and counts are read
// from the server; every failure but the live stream's reaches the caller as a DemandeCatalogueException
// with the French message to show. The document database must outlive the repository.
class DemandesCatalogueRepository final
{
public:
    static constexpr int taillePage = 20;

    explicit DemandesCatalogueRepository(BaseDocuments& documents);

    // At most 20 requests, newest first, after the cursor, of the status when one is given.
    QCoro::Task<PageDemandes>
    lirePage(QString boutiqueId, std::optional<InstantaneDocument> curseur, std::optional<QString> statut);
    // The request, live; none while the document does not exist. Errors pass through as they come.
    Flux<std::optional<AppDemandeCatalogue>> ecouterDemande(const QString& boutiqueId,
                                                            const QString& demandeId);
    // One update of the existing document: the field, then appareil_id, auteur_id and modif_timestamp.
    QCoro::Task<>
    changerStatut(std::optional<QString> auteurUid, QString boutiqueId, QString demandeId, QString statut);
    QCoro::Task<>
    enregistrerNote(std::optional<QString> auteurUid, QString boutiqueId, QString demandeId, QString note);
    // The request whose reference is the trimmed text in upper case, or none.
    QCoro::Task<std::optional<AppDemandeCatalogue>> chercherParReference(QString boutiqueId,
                                                                         QString reference);
    // Requests with the status "recue": the backend's count, or, when it fails, at most 100 read.
    QCoro::Task<qint64> compterRecues(QString boutiqueId);

    // One call of convertirDemandeCatalogue: links the client file (with ficheCreee), appends the elements,
    // and finishes the processing when terminer is set. Fails with the French message to show.
    QCoro::Task<> convertir(QString boutiqueId,
                            QString demandeId,
                            std::optional<QString> clientId,
                            std::optional<bool> ficheCreee,
                            bool terminer = false,
                            QList<AppElementConversion> elements = {});

    // The requested products (articles/{id} read from the server, one after the other) as they stand now;
    // an empty id is unavailable without a read. One failed read fails the whole check.
    QCoro::Task<QHash<QString, ProduitActuel>> lireProduitsActuels(QStringList articleIds,
                                                                   QString boutiqueId);
    // The same reads: true for an existing, active service.
    QCoro::Task<QHash<QString, bool>> verifierServicesDisponibles(QStringList articleIds, QString boutiqueId);
    // Of the client's first 30 orders read from the server: the ones not cancelled, not left out and, when
    // an author is given, of that author; latest first, an order without a date as of 1 January 2000.
    QCoro::Task<QList<BcRattachable>> listerBonsCommandeRattachables(std::optional<QString> auteurUid,
                                                                     QString boutiqueId,
                                                                     QString clientId,
                                                                     QStringList exclus);
    // Of the client's first 30 appointments read from the server: those of the service, planned, confirmed
    // or in progress, not left out, dated by a timestamp or milliseconds; latest first.
    QCoro::Task<QList<RdvRattachable>>
    listerRdvRattachables(QString boutiqueId, QString clientId, QStringList exclus, QString serviceArticleId);

    // The message of a failure of the kit (or of anything else).
    static DemandeCatalogueException traduire(std::exception_ptr erreur);

    // The message of a failure of the server-function call.
    static DemandeCatalogueException traduireConversion(std::exception_ptr erreur);

private:
    // Each distinct id read once; none for an empty id or one that is not a document id.
    QCoro::Task<QHash<QString, std::optional<InstantaneDocument>>> lireArticles(QStringList articleIds,
                                                                                QString boutiqueId);
    QCoro::Task<QList<InstantaneDocument>>
    lireDuClient(QString boutiqueId, QString collection, QString clientId);
    QCoro::Task<> mettreAJour(std::optional<QString> auteurUid,
                              QString boutiqueId,
                              QString demandeId,
                              QString champ,
                              QString valeur);

    BaseDocuments& m_documents;
};
