/*
 * Derives dormant articles and lots near expiry from stock documents. Both calculations pass each
 * stock through stockValorise, which drops empty stock and articles without a price entry, then
 * read dates with lireDateTolerante and compare whole days with a limit. The current time is a
 * parameter, so one computation can use the same instant throughout. A malformed number or lot
 * list throws and ends the whole calculation, without a partial list.
 */
#include "app/domain/diagnostic/calcul_stock_diagnostic.h"

#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

namespace
{
constexpr qint64 msParJour = 24LL * 60 * 60 * 1000;
// Exclusive limit: 90 days is not dormant yet, 91 is.
constexpr qint64 joursDormance = 90;
// Inclusive limit: a lot with 30 days left is kept.
constexpr qint64 joursAvantPeremption = 30;

// Null counts as 0; another value that is not a number throws, naming the field.
double nombre(const Carte& carte, const QString& cle)
{
    const Valeur v = carte.valeur(cle);
    if (v.estNul())
        return 0;
    if (!v.estNombre())
        throw ErreurValeur(QStringLiteral("Stock : le champ %1 doit être un nombre.").arg(cle));
    return v.versReel();
}

QList<Carte> lots(const Carte& stock)
{
    const Valeur v = stock.valeur(QStringLiteral("lots"));
    if (v.estNul())
        return {};
    // Builds the exception without throwing it, so both checks below share one message.
    const auto refus = [] {
        return ErreurValeur(QStringLiteral("Stock : le champ lots doit être une liste de tables."));
    };
    if (!v.estListe())
        throw refus();
    QList<Carte> cartes;
    for (const Valeur& lot : v.liste()) {
        if (!lot.estCarte())
            throw refus();
        cartes.append(lot.carte());
    }
    return cartes;
}

// The stock's article id and its cost price, when the stock holds something and the article is physical.
std::optional<std::pair<QString, double>> stockValorise(const Carte& stock, const QHash<QString, double>& prp)
{
    const QString id = stock.valeur(QStringLiteral("id")).versTexte();
    // Read before the price lookup, so a malformed quantity throws even for an article that would
    // be left out.
    if (nombre(stock, QStringLiteral("qte_totale")) <= 0)
        return std::nullopt;
    // A lookup by iterator tells a missing entry from a price of 0: the first drops the article,
    // the second keeps it with a value of 0.
    const auto prix = prp.constFind(id);
    if (prix == prp.constEnd())
        return std::nullopt;
    return std::make_pair(id, *prix);
}
} // namespace

qint64 joursEntiers(const QDateTime& debut, const QDateTime& fin)
{
    // Days are blocks of 24 hours, not calendar dates: 47 hours give 1, and -5 hours give 0.
    return debut.msecsTo(fin) / msParJour;
}

QList<ArticleDormant> calculerArticlesDormants(const QDateTime& maintenant,
                                               const QHash<QString, QString>& noms,
                                               const QHash<QString, double>& prp,
                                               const QList<Carte>& stocks)
{
    QList<ArticleDormant> dormants;
    for (const Carte& stock : stocks) {
        const auto article = stockValorise(stock, prp);
        if (!article)
            continue;
        std::optional<QDateTime> reference =
            lireDateTolerante(stock.valeur(QStringLiteral("derniere_sortie")));
        // An article without a readable last exit is measured from its last entry; with neither
        // date there is nothing to count from.
        if (!reference)
            reference = lireDateTolerante(stock.valeur(QStringLiteral("derniere_entree")));
        if (!reference)
            continue;
        // A reference in the future gives 0 or less and is dropped by the limit.
        const qint64 jours = joursEntiers(*reference, maintenant);
        if (jours <= joursDormance)
            continue;
        const double qte = nombre(stock, QStringLiteral("qte_totale"));
        dormants.append({noms.value(article->first, article->first), jours, qte * article->second, qte});
    }
    return dormants;
}

QList<LotProchePeremption> calculerLotsProchesPeremption(const QDateTime& maintenant,
                                                         const QHash<QString, QString>& noms,
                                                         const QHash<QString, double>& prp,
                                                         const QList<Carte>& stocks)
{
    QList<LotProchePeremption> proches;
    for (const Carte& stock : stocks) {
        const auto article = stockValorise(stock, prp);
        if (!article)
            continue;
        // The value comes from the lot's own quantity, not from qte_totale.
        for (const Carte& lot : lots(stock)) {
            const double qte = nombre(lot, QStringLiteral("qte"));
            if (qte <= 0)
                continue;
            const std::optional<QDateTime> expiration =
                lireDateTolerante(lot.valeur(QStringLiteral("date_exp")));
            if (!expiration)
                continue;
            // Counted from now to the expiry, the reverse of the dormant count. A lot expired 3
            // days ago gives -3, but one expired 5 hours ago gives 0. With no lower limit,
            // long-expired lots stay in the list.
            const qint64 jours = joursEntiers(maintenant, *expiration);
            if (jours > joursAvantPeremption)
                continue;
            const Valeur numLot = lot.valeur(QStringLiteral("num_lot"));
            // A lot number that is not text is left out rather than converted.
            proches.append({article->first, noms.value(article->first, article->first),
                            numLot.estTexte() ? std::optional(numLot.versTexte()) : std::nullopt, jours,
                            qte * article->second, *expiration, qte});
        }
    }
    return proches;
}

std::optional<QDateTime> lireDateTolerante(const Valeur& valeur)
{
    if (valeur.estHorodatage())
        return valeur.versHorodatage().versQDateTimeLocale();
    if (valeur.estTexte()) {
        // Qt reads a text without an offset as local time; one with "Z" or an offset is converted
        // to local time below.
        QDateTime date = QDateTime::fromString(valeur.versTexte(), Qt::ISODateWithMs);
        if (!date.isValid())
            return std::nullopt;
        return date.toLocalTime();
    }
    // Integers only: a real number falls through to none.
    if (valeur.estEntier())
        return QDateTime::fromMSecsSinceEpoch(valeur.versEntier());
    return std::nullopt;
}
