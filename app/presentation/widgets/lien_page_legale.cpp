/*
 * Opens a legal page in the browser and falls back to the clipboard and a message shown for 8000
 * milliseconds.
 */
#include "app/presentation/widgets/lien_page_legale.h"

#include <QUrl>

#include "app/core/utils/pages_legales.h"
#include "platform/system/liens.h"
#include "platform/system/presse_papiers.h"
#include "platform/ui/barre_message.h"

void ouvrirPageLegale(QWidget* depuis, const QString& chemin)
{
    const QUrl adresse = adressePageLegale(chemin);
    // Stops on an empty address before trying to open it; the lines below run only when the
    // opening failed.
    if (adresse.isEmpty() || ouvrirLien(adresse))
        return;
    const QString texte = adresse.toString();
    copierTexte(texte);
    afficherMessage(
        depuis,
        QStringLiteral("Aucun navigateur n'a pu ouvrir la page. Son adresse a été copiée : %1").arg(texte),
        BarreMessage::Genre::Info, 8000);
}
