#include "app/core/utils/pages_legales.h"

#include <QUrl>

#include "app/core/constants/reglages.h"
#include "platform/system/liens.h"

void ouvrirPageLegale(const QString& chemin)
{
    QUrl adresse;
    adresse.setScheme(QStringLiteral("https"));
    adresse.setHost(lireReglage(Reglages::hotePagesLegales), QUrl::StrictMode);
    adresse.setPath(chemin);
    if (!adresse.isValid() || adresse.host().isEmpty()) {
        return;
    }
    ouvrirLien(adresse);
}
