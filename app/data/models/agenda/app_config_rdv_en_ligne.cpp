/*
 * Reads and writes the online booking settings: four options and the opening hours, either one
 * schedule for the whole week or one per day. Loading goes down from the settings to the schedule
 * to each day, and a missing map at any of these levels gives that level's default object. Saving
 * rebuilds the same nesting. Hours stay as text throughout and are parsed only when a caller asks
 * for hour and minute.
 */
#include "app/data/models/agenda/app_config_rdv_en_ligne.h"

#include <QStringList>

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

namespace
{

const QString quoiConfigRdvEnLigne = QStringLiteral("Réservation en ligne");

// cle is the path of the value within the settings, handed on with it. When there is no map, the
// pointer is null and the day takes its default hours.
AppHoraireJour jourDepuisValeur(const Valeur& v, const QString& cle)
{
    return AppHoraireJour::depuisFirestore(carteOuAucune(v, cle, quoiConfigRdvEnLigne));
}

AppHoraireJour::HeureMinute lireHeure(const QString& texte)
{
    const QStringList morceaux = texte.split(QLatin1Char(':'));
    bool heureOk = false;
    bool minuteOk = false;
    // With fewer than two pieces the flags stay false, so "9" ends in the throw below just as
    // "9:xx" does. "09:30" gives 9 and 30; pieces after the second are ignored, so "09:30:15"
    // gives the same.
    const int heure = morceaux.size() >= 2 ? morceaux.at(0).toInt(&heureOk, 10) : 0;
    const int minute = morceaux.size() >= 2 ? morceaux.at(1).toInt(&minuteOk, 10) : 0;
    if (!heureOk || !minuteOk)
        throw ErreurValeur(QStringLiteral("Heure illisible : « %1 » (format attendu HH:mm).").arg(texte));
    return {heure, minute};
}

} // namespace

const QStringList& nomsJoursSemaine()
{
    // The order is part of the contract: Monday is at index 0, and the lookup by weekday number
    // relies on it. The names are also the stored keys, so they are not display text to translate.
    static const QStringList noms{QStringLiteral("lundi"),    QStringLiteral("mardi"),
                                  QStringLiteral("mercredi"), QStringLiteral("jeudi"),
                                  QStringLiteral("vendredi"), QStringLiteral("samedi"),
                                  QStringLiteral("dimanche")};
    return noms;
}

AppHoraireJour AppHoraireJour::depuisFirestore(const Carte* jour)
{
    AppHoraireJour h;
    if (jour == nullptr)
        return h;
    // The fallback is the value h already holds, so the default hours are stated only in the
    // struct.
    h.heureDebut = lireTexte(*jour, QStringLiteral("heure_debut"), h.heureDebut, quoiConfigRdvEnLigne);
    h.heureFin = lireTexte(*jour, QStringLiteral("heure_fin"), h.heureFin, quoiConfigRdvEnLigne);
    h.ferme = lireBooleenOptionnel(*jour, QStringLiteral("ferme"), quoiConfigRdvEnLigne).value_or(false);
    return h;
}

Carte AppHoraireJour::versFirestore() const
{
    return Carte{{QStringLiteral("heure_debut"), Valeur(heureDebut)},
                 {QStringLiteral("heure_fin"), Valeur(heureFin)},
                 {QStringLiteral("ferme"), Valeur(ferme)}};
}

AppHoraireJour::HeureMinute AppHoraireJour::debutTimeOfDay() const
{
    // Throws ErreurValeur when the text cannot be parsed; loading the settings does not, since it
    // accepts any text here.
    return lireHeure(heureDebut);
}

AppHoraireJour::HeureMinute AppHoraireJour::finTimeOfDay() const
{
    return lireHeure(heureFin);
}

AppHorairesRdv AppHorairesRdv::depuisFirestore(const Carte* horaires)
{
    AppHorairesRdv h;
    if (horaires == nullptr)
        return h;
    // Absent means one schedule for the whole week, so horaires_par_jour is loaded but not
    // consulted by horairePour.
    h.memeHoraireTousJours =
        lireBooleenOptionnel(*horaires, QStringLiteral("meme_horaire_tous_jours"), quoiConfigRdvEnLigne)
            .value_or(true);
    h.horaireDefaut = jourDepuisValeur(horaires->valeur(QStringLiteral("horaire_defaut")),
                                       QStringLiteral("horaire_defaut"));
    const Carte parJour = lireCarte(*horaires, QStringLiteral("horaires_par_jour"), quoiConfigRdvEnLigne);
    // Every stored key is kept, even one that is not a weekday name, so that saving does not lose
    // it. The path passed for Tuesday is "horaires_par_jour.mardi".
    for (const auto& [jour, valeur] : parJour)
        h.horairesParJour.insert(jour, jourDepuisValeur(valeur, QStringLiteral("horaires_par_jour.") + jour));
    return h;
}

Carte AppHorairesRdv::versFirestore() const
{
    Carte parJour;
    // Weekdays go in first, Monday to Sunday, whatever order the container iterates in; days
    // without an entry are skipped rather than written with defaults.
    for (const QString& jour : nomsJoursSemaine())
        if (const auto it = horairesParJour.constFind(jour); it != horairesParJour.cend())
            parJour.inserer(jour, it->versFirestore());
    // Then the remaining keys. The contient test keeps the weekdays already inserted from being
    // written twice.
    for (auto it = horairesParJour.cbegin(); it != horairesParJour.cend(); ++it)
        if (!parJour.contient(it.key()))
            parJour.inserer(it.key(), it->versFirestore());
    return Carte{{QStringLiteral("meme_horaire_tous_jours"), Valeur(memeHoraireTousJours)},
                 {QStringLiteral("horaire_defaut"), Valeur(horaireDefaut.versFirestore())},
                 {QStringLiteral("horaires_par_jour"), Valeur(std::move(parJour))}};
}

AppHoraireJour AppHorairesRdv::horairePour(int jourSemaine) const
{
    // Days count from 1 for Monday to 7 for Sunday, as in QDate::dayOfWeek. The range test also
    // protects the at() below, which needs an index from 0 to 6.
    if (memeHoraireTousJours || jourSemaine < 1 || jourSemaine > 7)
        return horaireDefaut;
    // Day 3 reads index 2, "mercredi". A day without its own entry uses the default schedule; a
    // closed day is returned like any other, so the caller has to look at ferme.
    return horairesParJour.value(nomsJoursSemaine().at(jourSemaine - 1), horaireDefaut);
}

AppConfigRdvEnLigne AppConfigRdvEnLigne::depuisFirestore(const Carte* config)
{
    AppConfigRdvEnLigne c;
    if (config == nullptr)
        return c;
    // The three options are on unless the document says otherwise: only a stored false turns one
    // off.
    c.choixEmployeClient =
        lireBooleenOptionnel(*config, QStringLiteral("choix_employe_client"), quoiConfigRdvEnLigne)
            .value_or(true);
    c.visibiliteCreneaux =
        lireBooleenOptionnel(*config, QStringLiteral("visibilite_creneaux"), quoiConfigRdvEnLigne)
            .value_or(true);
    c.validationCreneauObligatoire =
        lireBooleenOptionnel(*config, QStringLiteral("validation_creneau_obligatoire"), quoiConfigRdvEnLigne)
            .value_or(true);
    // 24 hours when absent. It stays a Nombre, so versFirestore writes it back through versValeur.
    c.delaiAnnulationClientHeures = lireNombre(*config, QStringLiteral("delai_annulation_client_heures"),
                                               Nombre(24), quoiConfigRdvEnLigne);
    c.horaires = AppHorairesRdv::depuisFirestore(carteOuAucune(
        config->valeur(QStringLiteral("horaires")), QStringLiteral("horaires"), quoiConfigRdvEnLigne));
    return c;
}

AppConfigRdvEnLigne AppConfigRdvEnLigne::depuisValeur(const Valeur& config)
{
    // For a caller that holds the raw field value instead of a map; no map leads to the default
    // settings.
    return depuisFirestore(
        carteOuAucune(config, QStringLiteral("config_rdv_en_ligne"), quoiConfigRdvEnLigne));
}

Carte AppConfigRdvEnLigne::versFirestore() const
{
    // All five keys are written, defaults included, so settings loaded from nothing and saved
    // become explicit in the document.
    return Carte{
        {QStringLiteral("choix_employe_client"), Valeur(choixEmployeClient)},
        {QStringLiteral("visibilite_creneaux"), Valeur(visibiliteCreneaux)},
        {QStringLiteral("validation_creneau_obligatoire"), Valeur(validationCreneauObligatoire)},
        {QStringLiteral("delai_annulation_client_heures"), delaiAnnulationClientHeures.versValeur()},
        {QStringLiteral("horaires"), Valeur(horaires.versFirestore())},
    };
}
