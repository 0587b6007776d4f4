/*
 * Opens legal pages and builds the acceptance sentence that links to them. The label only reports
 * a clicked link's path; its user connects linkActivated, for instance to ouvrirPageLegale, which
 * turns a path into an address.
 */
#include "app/presentation/widgets/informations/lien_page_legale.h"

#include <QLabel>
#include <QUrl>

#include "app/core/utils/shell/pages_legales.h"
#include "app/presentation/theme/couleurs_app.h"
#include "platform/system/liens.h"
#include "platform/system/presse_papiers.h"
#include "platform/ui/barre_message.h"

void ouvrirPageLegale(QWidget* depuis, const QString& chemin)
{
    const QUrl adresse = adressePageLegale(chemin);
    // The order matters: an empty address returns before ouvrirLien is tried, and only a failed
    // opening goes on to the clipboard and the message.
    if (adresse.isEmpty() || ouvrirLien(adresse))
        return;
    const QString texte = adresse.toString();
    copierTexte(texte);
    afficherMessage(
        depuis,
        QStringLiteral("Aucun navigateur n'a pu ouvrir la page. Son adresse a été copiée : %1").arg(texte),
        BarreMessage::Genre::Info, 8000);
}

QLabel* texteAcceptationPagesLegales(QWidget* parent)
{
    // Filled once for each link with path, colour and name in a single arg call, so a % in one
    // value is not taken for a placeholder.
    const QString lien = QStringLiteral("<a href=\"%1\" style=\"color:%2;\">%3</a>");
    const QString couleur = CouleursApp::nomCss(CouleursApp::primaire);
    auto* texte = new QLabel(QStringLiteral("J'accepte les ") +
                                 lien.arg(QStringLiteral("/legal/cgu.html"), couleur,
                                          QStringLiteral("Conditions Générales d'Utilisation")) +
                                 QStringLiteral(" et la ") +
                                 lien.arg(QStringLiteral("/legal/confidentialite.html"), couleur,
                                          QStringLiteral("Politique de Confidentialité")),
                             parent);
    texte->setWordWrap(true);
    texte->setTextFormat(Qt::RichText);
    return texte;
}
