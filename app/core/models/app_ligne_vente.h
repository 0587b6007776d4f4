#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "app/data/models/stock/app_repartition_lot.h"
#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

// A line given to a sale's creation. A physical line carries lot shares and no component shares, a
// combination component shares and no lot shares.
struct AppLigneVente {
    QString articleId;
    QString nomArticle;
    std::optional<QString> refArticle;
    QString type = QStringLiteral("physique"); // physique, service or combinaison
    Nombre qte;
    Nombre prixUnitaire;
    Nombre remiseLigne;
    QList<AppRepartitionLot> repartition;
    std::optional<QList<AppRepartitionComposant>> composantsRepartition;
    Nombre prfEnc;
    bool estLocation = false;
    bool estForfait = false;
    std::optional<Nombre> nombreSeances;
    Nombre tauxTva;

    // The line's amount before VAT less prfEnc × qte.
    Nombre margeHt(bool avecTva, const QString& modePrix) const;
    // The stored line map; categorieId is the cached article's category, "sans_categorie" or null.
    Carte versFirestore(const Valeur& categorieId, bool avecTva, const QString& modePrix) const;
};
