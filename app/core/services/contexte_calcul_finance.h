#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include "app/core/services/resultat_partage.h"
#include "platform/cloud/instantanes.h"
#include "platform/values/horodatage.h"

class BaseDocuments;
class RequeteCloud;
enum class SourceLecture;

// The daily aggregates of a run of calendar days, one map per day (empty for a day without aggregate),
// kept in the documents read. Copies share them.
class AgregatsJournaliers final
{
public:
    // The documents read and, day after day from premier, each day's map among them (none without
    // aggregate).
    struct Jours {
        InstantaneRequete lus;
        std::vector<const Carte*> parJour;
    };

    AgregatsJournaliers() = default;
    AgregatsJournaliers(QDate premier, std::shared_ptr<const Jours> jours);

    // The day's map; empty outside the run.
    const Carte& du(const QDate& jour) const;
    QDate premier() const { return m_premier; }
    QDate dernier() const { return m_premier.addDays(qint64(m_jours ? m_jours->parJour.size() : 0) - 1); }

private:
    QDate m_premier;
    std::shared_ptr<const Jours> m_jours;
};

// The shop's daily aggregates from premier to dernier (both included; none when dernier is before
// premier), by one query of their ids, which are their dates ("2024-03-05") and sort as them.
QCoro::Task<AgregatsJournaliers> lireAgregatsJournaliers(
    BaseDocuments* documents, QString boutiqueId, QDate premier, QDate dernier, SourceLecture source);

// The reads of one computation run (a dashboard load, a report) under boutiques/<shop>: each document
// or query is read at most once, even by computations interleaved on the event loop, because its pending
// read is recorded before anything is awaited. A failed read stays failed for the context's life. Only
// reads. Owned by the run; the document database must outlive it.
class ContexteCalculFinance final
{
public:
    ContexteCalculFinance(BaseDocuments* documents, QString boutiqueId);

    // The daily aggregates of premier to dernier: from the first fetched run of days that covers them,
    // else from one new read recorded before it is awaited.
    QCoro::Task<AgregatsJournaliers> agregats(QDate premier, QDate dernier);
    // The aggregate of the day whose key is cle ("2024-03-05"), empty without a document: from the
    // first fetched run of days that holds it, else from a read of that day recorded before it is awaited.
    QCoro::Task<Carte> agregatJour(QString cle);
    QCoro::Task<RequetePartagee> charges();
    // articles where type == "physique".
    QCoro::Task<RequetePartagee> articlesPhysiques();
    QCoro::Task<RequetePartagee> stocks();
    QCoro::Task<RequetePartagee> clients();
    QCoro::Task<RequetePartagee> fournisseurs();
    QCoro::Task<RequetePartagee> objectifs();
    // The shop document.
    QCoro::Task<InstantaneDocument> boutique();
    // The sales "validee" whose date is a timestamp within [debut, fin]: from the first fetched window
    // that covers the range, else from one new query recorded as a window before it is awaited.
    QCoro::Task<QList<InstantaneDocument>> ventesValidees(QDateTime debut, QDateTime fin);

    // The queries read whole: a collection of the shop ("charges", "stocks", "clients", "fournisseurs",
    // "objectifs"), and the physical articles.
    static RequeteCloud requeteCollection(const QString& boutiqueId, const QString& nom);
    static RequeteCloud requeteArticlesPhysiques(const QString& boutiqueId);

    static QList<InstantaneDocument>
    _filtrer(const std::vector<InstantaneDocument>& documents, Horodatage debut, Horodatage fin);

private:
    struct _FenetreVentes {
        Horodatage debut;
        Horodatage fin;
        ResultatPartage<RequetePartagee> ventes;
    };

    QCoro::Task<RequetePartagee> collection(std::optional<ResultatPartage<RequetePartagee>>& lecture,
                                            const QString& nom);

    BaseDocuments* m_documents;
    QString m_boutiqueId;
    struct _FenetreAgregats {
        QDate premier;
        QDate dernier;
        ResultatPartage<AgregatsJournaliers> agregats;
    };
    QList<_FenetreAgregats> m_agregats;
    std::optional<ResultatPartage<RequetePartagee>> m_charges;
    std::optional<ResultatPartage<RequetePartagee>> m_articlesPhysiques;
    std::optional<ResultatPartage<RequetePartagee>> m_stocks;
    std::optional<ResultatPartage<RequetePartagee>> m_clients;
    std::optional<ResultatPartage<RequetePartagee>> m_fournisseurs;
    std::optional<ResultatPartage<RequetePartagee>> m_objectifs;
    std::optional<ResultatPartage<InstantaneDocument>> m_boutique;
    QList<_FenetreVentes> m_fenetres;
};
