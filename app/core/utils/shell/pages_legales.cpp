#include "app/core/utils/shell/pages_legales.h"

#include "app/data/local/reglages.h"

QUrl adressePageLegale(const QString& chemin)
{
    QUrl adresse;
    adresse.setScheme(QStringLiteral("https"));
    adresse.setHost(lireReglage(Reglages::hotePagesLegales), QUrl::StrictMode);
    adresse.setPath(chemin);
    if (!adresse.isValid() || adresse.host().isEmpty()) {
        return {};
    }
    return adresse;
}
