#include "app/core/utils/forfaits/public_cible_utils.h"

namespace
{

const QString cleReseau = QStringLiteral("reseau");

} // namespace

const QList<std::pair<QString, QString>>& publicCible::cles()
{
    static const QList<std::pair<QString, QString>> liste{
        {QStringLiteral("boutique"), QStringLiteral("Boutiques")},
        {QStringLiteral("preselectionne"), QStringLiteral("Présélectionnés")},
        {QStringLiteral("dealer"), QStringLiteral("Dealers")},
        {QStringLiteral("superdealer"), QStringLiteral("Superdealers")},
        {QStringLiteral("distributeur"), QStringLiteral("Distributeurs")},
    };
    return liste;
}

const QStringList& publicCible::clesReseau()
{
    static const QStringList liste{QStringLiteral("preselectionne"), QStringLiteral("dealer"),
                                   QStringLiteral("superdealer"), QStringLiteral("distributeur")};
    return liste;
}

QStringList normaliserPublicCible(const QStringList& publicCible)
{
    QStringList resultat;
    const auto ajouter = [&resultat](const QString& cle) {
        if (!resultat.contains(cle))
            resultat.append(cle);
    };
    for (const QString& valeur : publicCible) {
        if (valeur == cleReseau) {
            for (const QString& cle : publicCible::clesReseau())
                ajouter(cle);
            continue;
        }
        for (const auto& [cle, libelle] : publicCible::cles()) {
            if (cle == valeur)
                ajouter(cle);
        }
    }
    return resultat;
}

bool estDansPublicCible(const QStringList& publicCible, const std::optional<QString>& audience)
{
    if (publicCible.isEmpty())
        return true;
    if (!audience)
        return false;
    for (const QString& valeur : publicCible) {
        if (valeur == *audience || (valeur == cleReseau && publicCible::clesReseau().contains(*audience)))
            return true;
    }
    return false;
}
