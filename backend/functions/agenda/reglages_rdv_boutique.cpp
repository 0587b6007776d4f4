/*
 * Turns a shop's stored booking settings into typed values, and a date into opening hours. Reading
 * is tolerant: a missing or wrongly typed setting gives its default rather than an error. The
 * schedule is kept as stored and interpreted on each request for a day.
 */
#include "backend/functions/agenda/reglages_rdv_boutique.h"

#include <QDate>
#include <QStringList>

namespace
{

bool booleen(const Carte& carte, const QString& cle, bool defaut)
{
    const Valeur& v = carte.valeur(cle);
    return v.estBooleen() ? v.versBooleen() : defaut;
}

// The result refers either to a map inside parent, which must outlive it, or to a shared empty
// map, in which each lookup then leads to the defaults.
const Carte& carte(const Carte& parent, const QString& cle)
{
    static const Carte vide;
    const Valeur& v = parent.valeur(cle);
    return v.estCarte() ? v.carte() : vide;
}

// "HH:MM" as minutes of the day, none otherwise.
std::optional<int> minutes(const Carte& jour, const QString& cle, const QString& defaut)
{
    // The default replaces a value that is not text; text that cannot be read gives none instead.
    // "09:30" gives 570, "24:00" gives 1440 and "9h30" gives none.
    const Valeur& v = jour.valeur(cle);
    const QStringList parties = (v.estTexte() ? v.versTexte() : defaut).split(QLatin1Char(':'));
    bool heureLue = false;
    bool minuteLue = false;
    // Without exactly two parts the flags stay false, and the test below rejects the text.
    const int heure = parties.size() == 2 ? parties[0].toInt(&heureLue) : 0;
    const int minute = parties.size() == 2 ? parties[1].toInt(&minuteLue) : 0;
    if (!heureLue || !minuteLue || heure < 0 || heure > 24 || minute < 0 || minute > 59)
        return std::nullopt;
    return heure * 60 + minute;
}

// Monday first, in the order of QDate's day numbers; these are also the keys of horaires_par_jour.
const QStringList nomsJours = {
    QStringLiteral("lundi"),    QStringLiteral("mardi"),  QStringLiteral("mercredi"), QStringLiteral("jeudi"),
    QStringLiteral("vendredi"), QStringLiteral("samedi"), QStringLiteral("dimanche")};

} // namespace

ReglagesRdvBoutique ReglagesRdvBoutique::depuis(const Carte& boutique)
{
    const Carte& config = carte(boutique, QStringLiteral("config_rdv_en_ligne"));
    ReglagesRdvBoutique r;
    r.choixEmployeClient = booleen(config, QStringLiteral("choix_employe_client"), true);
    r.visibiliteCreneaux = booleen(config, QStringLiteral("visibilite_creneaux"), true);
    r.validationCreneauObligatoire = booleen(config, QStringLiteral("validation_creneau_obligatoire"), true);
    const Valeur& delai = config.valeur(QStringLiteral("delai_annulation_client_heures"));
    // The number is kept as stored; anything else leaves the 24 hours of the declaration.
    if (delai.estNombre())
        r.delaiAnnulationHeures = delai;
    // A copy, so the settings do not depend on the shop's document staying in memory.
    r.m_horaires = carte(config, QStringLiteral("horaires"));
    return r;
}

double ReglagesRdvBoutique::delaiAnnulationMs() const
{
    // Hours to milliseconds: 24 gives 86,400,000.
    return delaiAnnulationHeures.versReel() * 60 * 60 * 1000;
}

std::optional<std::pair<int, int>> ReglagesRdvBoutique::heuresDu(const QDate& jour) const
{
    // A pointer, so that the day's own schedule can take the place of the default one.
    const Carte* heures = &carte(m_horaires, QStringLiteral("horaire_defaut"));
    if (!booleen(m_horaires, QStringLiteral("meme_horaire_tous_jours"), true)) {
        const Carte& parJour = carte(m_horaires, QStringLiteral("horaires_par_jour"));
        // QDate numbers the days 1 for Monday to 7 for Sunday, hence indexes 0 to 6.
        const QString nom = nomsJours[jour.dayOfWeek() - 1];
        // A day without its own schedule keeps the default one.
        if (parJour.valeur(nom).estCarte())
            heures = &parJour.valeur(nom).carte();
    }
    if (booleen(*heures, QStringLiteral("ferme"), false))
        return std::nullopt;
    // A schedule without hours gives 540 and 1080.
    const std::optional<int> debut = minutes(*heures, QStringLiteral("heure_debut"), QStringLiteral("09:00"));
    const std::optional<int> fin = minutes(*heures, QStringLiteral("heure_fin"), QStringLiteral("18:00"));
    if (!debut || !fin)
        return std::nullopt;
    return std::pair{*debut, *fin};
}
