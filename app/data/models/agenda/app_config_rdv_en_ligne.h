#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include "platform/values/nombre.h"

class Carte;
class Valeur;

// One day's booking hours, a day map {heure_debut, heure_fin, ferme}.
struct AppHoraireJour {
    QString heureDebut = QStringLiteral("09:00"); // "HH:mm" as the settings screen received it
    QString heureFin = QStringLiteral("18:00");
    bool ferme = false;

    struct HeureMinute {
        int heure = 0;
        int minute = 0;
        friend bool operator==(const HeureMinute&, const HeureMinute&) = default;
    };

    // None gives the default day; a value of the wrong kind throws ErreurValeur.
    static AppHoraireJour depuisFirestore(const Carte* jour);
    Carte versFirestore() const;

    // "08:30:00" reads 8 h 30, "9:5" 9 h 05; a text without ":" or a piece that is not an integer
    // ("9h00") throws ErreurValeur.
    HeureMinute debutTimeOfDay() const;
    HeureMinute finTimeOfDay() const;

    friend bool operator==(const AppHoraireJour&, const AppHoraireJour&) = default;
};

// Opening hours for online booking, the map `horaires` of config_rdv_en_ligne.
struct AppHorairesRdv {
    bool memeHoraireTousJours = true;
    AppHoraireJour horaireDefaut;
    QMap<QString, AppHoraireJour> horairesParJour; // day name ("lundi" ... "dimanche") → hours

    static AppHorairesRdv depuisFirestore(const Carte* horaires);
    // {meme_horaire_tous_jours, horaire_defaut, horaires_par_jour}, the days in the week's order.
    Carte versFirestore() const;

    // Weekday 1 (Monday) to 7: the day's own entry when the days differ and it exists, else the default.
    AppHoraireJour horairePour(int jourSemaine) const;

    friend bool operator==(const AppHorairesRdv&, const AppHorairesRdv&) = default;
};

// The shop's online-booking settings, the map `config_rdv_en_ligne` of boutiques/{id}.
struct AppConfigRdvEnLigne {
    bool choixEmployeClient = true;
    bool visibiliteCreneaux = true;
    bool validationCreneauObligatoire = true;
    Nombre delaiAnnulationClientHeures = Nombre(24);
    AppHorairesRdv horaires;

    // None gives the defaults; a value of the wrong kind throws ErreurValeur.
    static AppConfigRdvEnLigne depuisFirestore(const Carte* config);
    // From the shop document's field: null or absent gives the defaults, anything but a map throws.
    static AppConfigRdvEnLigne depuisValeur(const Valeur& config);
    // {choix_employe_client, visibilite_creneaux, validation_creneau_obligatoire,
    // delai_annulation_client_heures, horaires}.
    Carte versFirestore() const;
};

// The day names of horaires_par_jour, Monday first.
const QStringList& nomsJoursSemaine();
