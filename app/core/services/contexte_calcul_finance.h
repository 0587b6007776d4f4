#pragma once

#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include "app/core/services/resultat_partage.h"
#include "platform/cloud/instantanes.h"
#include "platform/values/horodatage.h"

class BaseDocuments;

// The reads of one computation run (a dashboard load, a report) under boutiques/<shop>: each document
// or query is read at most once, even by computations interleaved on the event loop, because its pending
// read is recorded before anything is awaited. A failed read stays failed for the context's life. Only
// reads. Owned by the run; the document database must outlive it.
class ContexteCalculFinance final
{
public:
    ContexteCalculFinance(BaseDocuments* documents, QString boutiqueId);

    // agregats_journaliers/<cleJour>.
    QCoro::Task<InstantaneDocument> agregatJour(const QString& cleJour);
    QCoro::Task<InstantaneRequete> charges();
    // articles where type == "physique".
    QCoro::Task<InstantaneRequete> articlesPhysiques();
    QCoro::Task<InstantaneRequete> stocks();
    QCoro::Task<InstantaneRequete> clients();
    QCoro::Task<InstantaneRequete> fournisseurs();
    // The shop document.
    QCoro::Task<InstantaneDocument> boutique();
    // The sales "validee" whose date is a timestamp within [debut, fin]: from the first fetched window
    // that covers the range, else from one new query recorded as a window before it is awaited.
    QCoro::Task<QList<InstantaneDocument>> ventesValidees(QDateTime debut, QDateTime fin);

    static QList<InstantaneDocument>
    _filtrer(const std::vector<InstantaneDocument>& documents, Horodatage debut, Horodatage fin);

private:
    struct _FenetreVentes {
        Horodatage debut;
        Horodatage fin;
        ResultatPartage<InstantaneRequete> ventes;
    };

    QCoro::Task<InstantaneRequete> collection(std::optional<ResultatPartage<InstantaneRequete>>& lecture,
                                              const QString& nom);

    BaseDocuments* m_documents;
    QString m_boutiqueId;
    QHash<QString, ResultatPartage<InstantaneDocument>> m_agregats;
    std::optional<ResultatPartage<InstantaneRequete>> m_charges;
    std::optional<ResultatPartage<InstantaneRequete>> m_articlesPhysiques;
    std::optional<ResultatPartage<InstantaneRequete>> m_stocks;
    std::optional<ResultatPartage<InstantaneRequete>> m_clients;
    std::optional<ResultatPartage<InstantaneRequete>> m_fournisseurs;
    std::optional<ResultatPartage<InstantaneDocument>> m_boutique;
    QList<_FenetreVentes> m_fenetres;
};
