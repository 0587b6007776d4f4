#pragma once

#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

class Carte;
class Valeur;

// Stock that has not left the shop for more than 90 days.
struct ArticleDormant {
    QString nom; // the id when the name is missing
    qint64 joursSansSortie = 0;
    double valeurEnc = 0; // at the current cost price
    double qteTotale = 0;
};

// A lot that expires within 30 days or has expired.
struct LotProchePeremption {
    QString articleId;
    QString nom;
    std::optional<QString> numLot;
    qint64 joursRestants = 0; // negative once expired
    double valeurEnc = 0;
    QDateTime dateExp;
    double qte = 0;
};

// Whole days from debut to fin: the elapsed time over 24 hours, truncated toward zero.
qint64 joursEntiers(const QDateTime& debut, const QDateTime& fin);

// stocks: the shop's stock documents, each with its "id" (the article id). prp: the cost price of each
// physical article; an article without an entry is left out. A qte_totale or qte that is not a number, or
// lots that are not a list of maps, throw ErreurValeur; an unreadable date only leaves the entry out.
QList<ArticleDormant> calculerArticlesDormants(const QDateTime& maintenant,
                                               const QHash<QString, QString>& noms,
                                               const QHash<QString, double>& prp,
                                               const QList<Carte>& stocks);
QList<LotProchePeremption> calculerLotsProchesPeremption(const QDateTime& maintenant,
                                                         const QHash<QString, QString>& noms,
                                                         const QHash<QString, double>& prp,
                                                         const QList<Carte>& stocks);

// A stored date: a timestamp, an ISO 8601 text, or an integer of milliseconds since the epoch; none for
// null and anything else. Local time.
std::optional<QDateTime> lireDateTolerante(const Valeur& valeur);
