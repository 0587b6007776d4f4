/*
 * Turns untyped answer data into client appointments and applies the client space's local rules:
 * PIN format, cancellation delay, opening days, slots and occupancy. No function keeps state
 * between calls; the current time and the shop's settings come in as arguments. Fields are read
 * through small helpers that put a default in place of an absent or mistyped value, so one bad
 * field does not lose the whole answer.
 */
#include "app/presentation/screens/clients/regles_espace_client.h"

#include <algorithm>

#include <QDate>
#include <QRegularExpression>

#include "app/data/models/agenda/app_config_rdv_en_ligne.h"
#include "platform/values/valeur.h"

namespace
{

constexpr int dureeCreneauMinutes = 30;
constexpr int minutesParJour = 24 * 60;

QString texte(const Carte& carte, const QString& cle, const QString& defaut)
{
    const Valeur& v = carte.valeur(cle);
    return v.estTexte() ? v.versTexte() : defaut;
}

bool booleen(const Carte& carte, const QString& cle, bool defaut)
{
    // Strict on the type: a number or a text is not converted, it gives the default.
    const Valeur& v = carte.valeur(cle);
    return v.estBooleen() ? v.versBooleen() : defaut;
}

const Liste& liste(const Carte& carte, const QString& cle)
{
    // Static because a reference is returned: a plain local list would be gone once the call
    // ended.
    static const Liste vide;
    const Valeur& v = carte.valeur(cle);
    return v.estListe() ? v.liste() : vide;
}

int minutes(const AppHoraireJour::HeureMinute& h)
{
    return h.heure * 60 + h.minute;
}

} // namespace

std::optional<QString> pinClientSaisi(const QString& saisie)
{
    static const QRegularExpression chiffres(QStringLiteral("^[0-9]{4,6}$"));
    // Trimming comes first, so " 1234 " gives "1234", while "12 34" still fails on its inner
    // space.
    const QString pin = saisie.trimmed();
    if (!chiffres.match(pin).hasMatch())
        return std::nullopt;
    return pin;
}

bool RdvClient::peutEncoreAnnuler(const QDateTime& maintenant) const
{
    if (statut != QLatin1String("planifie") && statut != QLatin1String("confirme"))
        return false;
    // A delay of 24 hours makes 86,400,000 ms; the double keeps fractions, so 1.5 hours makes
    // 5,400,000.
    const double delaiMs = delaiAnnulationClientHeures.versReel() * 60 * 60 * 1000;
    // The difference is negative for a past appointment, so even a delay of 0 refuses it. Exactly
    // at the delay, cancelling is still allowed.
    return double(maintenant.msecsTo(dateHeure)) >= delaiMs;
}

QList<std::pair<QString, QList<RdvClient>>> rdvClientParBoutique(const Carte& reponse)
{
    QList<std::pair<QString, QList<RdvClient>>> groupes;
    for (const Valeur& f : liste(reponse, QStringLiteral("fiches"))) {
        if (!f.estCarte())
            continue;
        const Carte& fiche = f.carte();
        const Valeur& delai = fiche.valeur(QStringLiteral("delai_annulation_client_heures"));
        QList<RdvClient> rdvs;
        for (const Valeur& r : liste(fiche, QStringLiteral("rdv"))) {
            if (!r.estCarte())
                continue;
            const Carte& donnees = r.carte();
            RdvClient rdv;
            rdv.rdvId = texte(donnees, QStringLiteral("rdv_id"), {});
            rdv.boutiqueId = texte(fiche, QStringLiteral("boutique_id"), {});
            rdv.nomBoutique = texte(fiche, QStringLiteral("nom_boutique"), QStringLiteral("Boutique"));
            rdv.nomService = texte(donnees, QStringLiteral("nom_service"), {});
            const Valeur& ms = donnees.valeur(QStringLiteral("date_heure_ms"));
            // Without a numeric time the appointment is kept and dated at the epoch, so it sorts
            // ahead of current ones.
            rdv.dateHeure = QDateTime::fromMSecsSinceEpoch(ms.estNombre() ? qint64(ms.versReel()) : 0);
            rdv.statut = texte(donnees, QStringLiteral("statut"), QStringLiteral("planifie"));
            const Valeur& employe = donnees.valeur(QStringLiteral("nom_employe"));
            if (employe.estTexte())
                rdv.nomEmploye = employe.versTexte();
            rdv.surbooking = booleen(donnees, QStringLiteral("surbooking"), false);
            rdv.visibiliteCreneaux = booleen(fiche, QStringLiteral("visibilite_creneaux"), true);
            // Otherwise the 24 hours set by the struct stay.
            if (delai.estNombre())
                rdv.delaiAnnulationClientHeures = Nombre::depuisValeur(delai);
            rdvs.append(rdv);
        }
        // Skipping an empty shop also keeps the first() below valid.
        if (rdvs.isEmpty())
            continue;
        // Stable, so appointments at the same time keep the answer's order.
        std::stable_sort(rdvs.begin(), rdvs.end(),
                         [](const RdvClient& a, const RdvClient& b) { return a.dateHeure < b.dateHeure; });
        groupes.append({rdvs.first().boutiqueId, rdvs});
    }
    return groupes;
}

bool jourFerme(const AppConfigRdvEnLigne& config, const QDate& jour)
{
    // QDate counts the days from Monday 1 to Sunday 7.
    return config.horaires.horairePour(jour.dayOfWeek()).ferme;
}

QList<QTime> creneauxJournee(const AppConfigRdvEnLigne& config, const QDate& jour)
{
    const AppHoraireJour horaire = config.horaires.horairePour(jour.dayOfWeek());
    QList<QTime> creneaux;
    if (horaire.ferme)
        return creneaux;
    const int fin = minutes(horaire.finTimeOfDay());
    // Hours from 09:00 to 10:45 run from 540 to 645 and give 09:00, 09:30, 10:00 and 10:30. The
    // bound of 1440 keeps debut / 60 at 23 or less, as QTime is invalid beyond.
    for (int debut = minutes(horaire.debutTimeOfDay()); debut < fin && debut < minutesParJour;
         debut += dureeCreneauMinutes)
        creneaux.append(QTime(debut / 60, debut % 60));
    return creneaux;
}

bool creneauOccupe(const AppConfigRdvEnLigne& config,
                   const QList<CreneauOccupe>& occupes,
                   const std::optional<QString>& employeId,
                   const QDate& jour,
                   QTime debut)
{
    // This test also makes the dereference of employeId below valid.
    if (!config.visibiliteCreneaux || !employeId)
        return false;
    const QDateTime depart(jour, debut);
    const QDateTime arrivee = depart.addSecs(dureeCreneauMinutes * 60);
    // Touching is not overlapping: for the slot 10:00 to 10:30, an interval ending at 10:00 or
    // starting at 10:30 leaves it free, one from 10:15 to 10:20 occupies it.
    for (const CreneauOccupe& o : occupes)
        if (o.employeId == *employeId && o.fin > depart && o.debut < arrivee)
            return true;
    return false;
}
