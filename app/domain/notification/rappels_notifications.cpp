/*
 * Reads the few article and appointment fields the reminders need, then counts what is due. The
 * depuisDonnee readers turn missing or mistyped fields into none or a neutral value, and the
 * counting functions leave such records out where the field matters. Expiry goes through
 * calculerLotsProchesPeremption: one function collects the article ids of the lots found, the
 * other counts lots for a given set of article ids. The current time is passed in, never read from
 * the clock here.
 */
#include "app/domain/notification/rappels_notifications.h"

#include "app/domain/diagnostic/calcul_stock_diagnostic.h"
#include "platform/values/valeur.h"

namespace
{

std::optional<QString> texte(const Valeur& v)
{
    return v.estTexte() ? std::optional<QString>(v.versTexte()) : std::nullopt;
}

// The lot calculation takes a cost per article id. Only ids and the number of lots are used from
// its result here, so the costs are filled with 0.
QHash<QString, double> coutsNuls(const QSet<QString>& ids)
{
    QHash<QString, double> couts;
    for (const QString& id : ids)
        couts.insert(id, 0);
    return couts;
}

} // namespace

ArticleReapproBrut ArticleReapproBrut::depuisDonnee(const Carte& donnees)
{
    ArticleReapproBrut a;
    a.type = texte(donnees.valeur(QStringLiteral("type")));
    const Valeur infos = donnees.valeur(QStringLiteral("infos_generales"));
    if (infos.estCarte())
        a.statut = texte(infos.carte().valeur(QStringLiteral("statut")));
    const Valeur config = donnees.valeur(QStringLiteral("config_stock"));
    if (config.estCarte()) {
        const Valeur seuil = config.carte().valeur(QStringLiteral("seuil_min"));
        // A threshold that is not a number stays none, which the count later treats as 0 and
        // therefore leaves out.
        if (seuil.estNombre())
            a.seuilMin = seuil.versReel();
    }
    return a;
}

RdvBrutRappel RdvBrutRappel::depuisDonnee(const QString& id, const Carte& donnees)
{
    RdvBrutRappel r;
    r.id = id;
    r.date = lireDateTolerante(donnees.valeur(QStringLiteral("date_heure")));
    const Valeur statut = donnees.valeur(QStringLiteral("statut"));
    // An absent status counts as planned, while one of another type becomes "", which matches no
    // accepted status and so is not counted.
    r.statut = statut.estNul()     ? QStringLiteral("planifie")
               : statut.estTexte() ? statut.versTexte()
                                   : QString();
    r.employeId = texte(donnees.valeur(QStringLiteral("employe_id")));
    return r;
}

int compterArticlesAReapprovisionner(const QStringList& candidats,
                                     const QHash<QString, ArticleReapproBrut>& articles)
{
    // Collecting ids in a set makes a candidate listed twice count once.
    QSet<QString> comptes;
    for (const QString& id : candidats) {
        const auto it = articles.constFind(id);
        if (it == articles.constEnd())
            continue;
        // An optional without a value never equals a text, so an article lacking type or status
        // fails here.
        if (it->type == QStringLiteral("physique") && it->statut == QStringLiteral("actif") &&
            it->seuilMin.value_or(0) > 0)
            comptes.insert(id);
    }
    return int(comptes.size());
}

QSet<QString> idsArticlesCandidatsPeremption(const QList<Carte>& stocks, const QDateTime& maintenant)
{
    // The ids come from the stocks themselves, so every stock's article has a cost entry.
    QSet<QString> ids;
    for (const Carte& stock : stocks)
        ids.insert(stock.valeur(QStringLiteral("id")).versTexte());
    QSet<QString> candidats;
    for (const LotProchePeremption& lot :
         calculerLotsProchesPeremption(maintenant, {}, coutsNuls(ids), stocks))
        candidats.insert(lot.articleId);
    return candidats;
}

int compterLotsProchesPeremption(const QList<Carte>& stocks,
                                 const QSet<QString>& idsPhysiques,
                                 const QDateTime& maintenant)
{
    return int(calculerLotsProchesPeremption(maintenant, {}, coutsNuls(idsPhysiques), stocks).size());
}

int compterRdvAVenir(const QList<RdvBrutRappel>& rdvs,
                     const std::optional<QString>& employeUid,
                     const QDateTime& maintenant)
{
    const qint64 debut = maintenant.toMSecsSinceEpoch();
    // 86,400,000 ms is 24 hours; both ends are included, so an appointment exactly 24 hours away
    // still counts.
    const qint64 fin = debut + 86'400'000;
    QSet<QString> comptes;
    for (const RdvBrutRappel& rdv : rdvs) {
        if (!rdv.date)
            continue;
        const qint64 ms = rdv.date->toMSecsSinceEpoch();
        if (ms < debut || ms > fin)
            continue;
        if (rdv.statut != QStringLiteral("planifie") && rdv.statut != QStringLiteral("confirme"))
            continue;
        // With a filter set, an appointment without an employee is left out too, since none
        // differs from any uid.
        if (employeUid && rdv.employeId != employeUid)
            continue;
        comptes.insert(rdv.id);
    }
    return int(comptes.size());
}
