#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "app/domain/diagnostic/calcul_stock_diagnostic.h"

// Gravity of an advice, in priority order.
enum class GraviteDiagnostic { rouge, orange, vert };

// The shop's health; neutre for a gated diagnostic.
enum class SanteTalvoMira { vert, orange, rouge, neutre };

struct ConseilDiagnostic {
    GraviteDiagnostic gravite = GraviteDiagnostic::vert;
    QString titre;
    QString message;
    double impact = 0; // orders advice of equal gravity; never rounded
    QString route;     // the screen of "Voir le détail"
};

struct ResultatDiagnostic {
    SanteTalvoMira sante = SanteTalvoMira::neutre;
    QString message;
    QList<ConseilDiagnostic> conseils; // at most 3, in display order
};

struct ArticleClasseA {
    QString articleId;
    QString nom;
    double caEnc = 0;
    double margeEnc = 0;
    double partCa = 0; // percent of the month's article turnover

    double tauxMarge() const { return caEnc > 0 ? margeEnc / caEnc : 0; }
};

struct ArticlePerteMois {
    QString articleId;
    QString nom;
    double margeEnc = 0; // negative
    double qte = 1;      // 1 when the article had no quantity entry
};

struct ChargeCategoriePeriode {
    QString categorie;
    double montantMoisEnc = 0;
    std::optional<double> moyenne3MoisEnc;
};

struct ObjectifActifPeriode {
    QString objectifId;
    QString libelle; // the objective's periode_type
    double objectif = 0;
    double realise = 0;
    double pourcentage = 0;
};

struct ValeurPertesMois {
    double valeurEnc = 0;
};

struct CollaborateurTauxRemise {
    QString nom;
    double remisesEnc = 0;
    double baseEnc = 0;
    int nbVentes = 0;

    double tauxRemise() const { return baseEnc > 0 ? remisesEnc / baseEnc : 0; }
};

// The rule input of one computation, gathered once.
struct ContexteDiagnostic {
    QDateTime maintenant; // local
    QDateTime dateCreationBoutique;
    int jourDuMois = 1;
    int joursDansMois = 30;
    std::optional<double> seuilEnc; // break-even turnover of the month to date
    bool seuilAtteint = false;
    std::optional<QDateTime> dateSeuil;
    double caMoisEnc = 0;
    double caMoisPrecedentEnc = 0; // up to the same day number
    QList<ChargeCategoriePeriode> chargesParCategorie;
    QList<ObjectifActifPeriode> objectifsActifs;
    double margeTotaleEnc = 0;
    QList<ArticlePerteMois> articlesEnPerte;
    QList<ArticleClasseA> articlesClasseA;
    QList<ArticleDormant> articlesDormants;
    QList<LotProchePeremption> lotsProchesPeremption;
    ValeurPertesMois pertesMois;
    double creancesEnc = 0;
    double ca30JoursEnc = 0;
    QList<CollaborateurTauxRemise> collaborateurs; // empty without voirConseilsCollaborateurs
    double remisesTotalesEnc = 0;
    double baseRemisesTotaleEnc = 0;
    bool voirConseilsCollaborateurs = false;

    // Fewer than 30 whole days from the shop's creation to now.
    bool historiqueInsuffisant() const;
};
