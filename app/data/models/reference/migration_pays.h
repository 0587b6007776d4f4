#pragma once

#include <optional>

#include <QList>
#include <QString>

class Carte;

// The answers of the country-code migration's server functions. A malformed answer never fails:
// an integer is the integer part of any number (0 otherwise), a boolean is true only for true, a
// summary that is not a map reads as empty, a list that is not a list is empty and its elements
// that are not maps are dropped, a text that is not a text is empty (none where optional).

// One document of a reported list.
struct LigneSimulationPays {
    QString id;
    std::optional<QString> nom;
    std::optional<QString> pays;
    std::optional<QString> type; // network actors only

    static LigneSimulationPays depuisReponse(const Carte& reponse);
};

struct ValeurInconnuePays {
    QString valeur;
    qint64 nombre = 0;

    static ValeurInconnuePays depuisReponse(const Carte& reponse);
};

struct ValeurCorrigeePays {
    QString valeur;
    QString code;
    qint64 nombre = 0;

    static ValeurCorrigeePays depuisReponse(const Carte& reponse);
};

struct CodeCibleCorrigePays {
    QString code;
    qint64 nombre = 0;

    static CodeCibleCorrigePays depuisReponse(const Carte& reponse);
};

// The dry run's report on one collection.
struct ResumeSimulationPays {
    qint64 lus = 0;
    bool tronque = false;
    qint64 converti = 0;
    qint64 corrige = 0;
    qint64 dejaConverti = 0;
    qint64 ambigu = 0;
    qint64 inconnu = 0;
    QList<LigneSimulationPays> ambigus;
    bool ambigusTronque = false;
    QList<LigneSimulationPays> inconnus;
    bool inconnusTronque = false;
    QList<ValeurInconnuePays> valeursInconnues;
    bool valeursInconnuesTronque = false;
    QList<ValeurCorrigeePays> corrigesParValeur;
    bool corrigesParValeurTronque = false;
    QList<CodeCibleCorrigePays> corrigesParCode;

    // The documents to write: converti + corrige.
    qint64 aConvertir() const { return converti + corrige; }

    static ResumeSimulationPays depuisReponse(const Carte& reponse);
};

// The answer of simulerMigrationPays.
struct SimulationMigrationPays {
    qint64 plafondParCollection = 0;
    ResumeSimulationPays boutiques;
    ResumeSimulationPays reseau;

    static SimulationMigrationPays depuisReponse(const Carte& reponse);
};

struct ResumeApplicationPays {
    qint64 ecrits = 0;
    qint64 sautes = 0;
    qint64 erreurs = 0;
    qint64 restants = 0;

    static ResumeApplicationPays depuisReponse(const Carte& reponse);
};

// The answer of appliquerMigrationPays.
struct ResultatApplicationPays {
    ResumeApplicationPays boutiques;
    ResumeApplicationPays reseau;
    bool resteAFaire = false;

    static ResultatApplicationPays depuisReponse(const Carte& reponse);
};
