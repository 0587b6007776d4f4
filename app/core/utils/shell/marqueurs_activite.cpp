#include "app/core/utils/shell/marqueurs_activite.h"

#include <algorithm>

#include <QDate>

#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

namespace
{

constexpr qsizetype joursGardes = 60;

} // namespace

QString texteJourActivite(const QDate& jour)
{
    return QStringLiteral("%1-%2-%3")
        .arg(jour.year())
        .arg(jour.month(), 2, 10, QLatin1Char('0'))
        .arg(jour.day(), 2, 10, QLatin1Char('0'));
}

Carte miseAJourActiviteBoutique(const Valeur& joursActifsStockes, const QDate& aujourdhui)
{
    if (!joursActifsStockes.estNul() && !joursActifsStockes.estListe())
        throw ErreurValeur(
            QStringLiteral("Boutique : le champ jours_actifs_recents doit être une liste de dates."));
    QStringList jours;
    for (const Valeur& jour : joursActifsStockes.liste()) {
        if (!jour.estTexte())
            throw ErreurValeur(
                QStringLiteral("Boutique : le champ jours_actifs_recents doit être une liste de dates."));
        jours.append(jour.versTexte());
    }

    Carte miseAJour{{QStringLiteral("derniere_connexion"), Sentinelle::heureServeur()}};
    const QString jourTexte = texteJourActivite(aujourdhui);
    if (jours.contains(jourTexte))
        return miseAJour;

    jours.append(jourTexte);
    std::sort(jours.begin(), jours.end());
    if (jours.size() > joursGardes)
        jours.remove(0, jours.size() - joursGardes);
    Liste liste;
    for (const QString& jour : jours)
        liste.emplace_back(jour);
    miseAJour.inserer(QStringLiteral("jours_actifs_recents"), Valeur(std::move(liste)));
    return miseAJour;
}
