#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "app/data/models/catalogue/app_article_configs.h"
#include "app/data/models/catalogue/app_article_infos_generales.h"
#include "platform/values/horodatage.h"
#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

// An article of boutiques/{boutiqueId}/articles/{articleId}: a physical good ("physique"), a service
// ("service") or a combination of other articles ("combinaison"), which may be a rental or a package.
struct AppArticle {
    QString id;
    QString type = QStringLiteral("physique");
    AppArticleInfosGenerales infosGenerales;
    std::optional<AppArticleConfigStock> configStock;     // "physique" only
    std::optional<AppArticleConfigAchat> configAchat;     // "physique" and "service"
    std::optional<AppArticleConfigService> configService; // "service" only
    std::optional<QList<Carte>> composants;               // "combinaison" only; each {article_id, quantite}
    bool estLocation = false;
    std::optional<Nombre> dureeLocation;       // in uniteDureeLocation units
    std::optional<QString> uniteDureeLocation; // "heure", "jour", "semaine" or "mois"
    bool estForfait = false;
    // Kept to the nanosecond: the conflict check of an offline modification compares it to the
    // microsecond. versQDateTimeLocale() gives the local date-time.
    std::optional<Horodatage> modifTimestamp;

    // Reads only the blocks that the type calls for, each with its defaults when the document lacks it;
    // the other blocks are none whatever the document holds. A value of another type than the document
    // format gives throws ErreurValeur; missing fields never fail.
    static AppArticle depuisFirestore(const QString& id, const Carte& donnees);

    bool estPhysique() const { return type == QLatin1String("physique"); }
    bool estService() const { return type == QLatin1String("service"); }
    bool estCombinaison() const { return type == QLatin1String("combinaison"); }
};

// The whole article document as written at a creation or a modification, without modif_timestamp (the
// writer adds it): type, infos_generales, appareil_id ("appareil-inconnu" when unknown), auteur_id; then
// the blocks that the type calls for and the article holds; then, for a combination only, composants,
// prf_enc 0, marge_enc 0, est_location, duree_location and unite_duree_location (null unless a rental),
// est_forfait.
Carte construireDonneesArticle(const AppArticle& article,
                               const std::optional<QString>& appareilId,
                               const QString& auteurId);
