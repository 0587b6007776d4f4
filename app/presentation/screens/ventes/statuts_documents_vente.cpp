/*
 * Turns stored status codes into a label and colour, and draws that pair as a small badge. Quotes
 * and client orders have separate tables, since their codes differ beyond the shared "brouillon";
 * both feed the same badge function.
 */
#include "app/presentation/screens/ventes/statuts_documents_vente.h"

#include <QLabel>

#include "app/presentation/theme/couleurs_app.h"

namespace
{
// QRgb is laid out as alpha, red, green, blue; the leading FF makes these opaque.
constexpr QRgb grisFonce = 0xFF374151;
constexpr QRgb orange = 0xFFEA580C;
} // namespace

PresentationStatut presentationStatutDevis(const QString& statut)
{
    if (statut == QLatin1String("brouillon"))
        return {QStringLiteral("Brouillon"), grisFonce};
    if (statut == QLatin1String("envoye"))
        return {QStringLiteral("Envoyé"), CouleursApp::secondaire};
    if (statut == QLatin1String("accepte"))
        return {QStringLiteral("Accepté"), CouleursApp::succes};
    if (statut == QLatin1String("refuse"))
        return {QStringLiteral("Refusé"), CouleursApp::erreur};
    if (statut == QLatin1String("expire"))
        return {QStringLiteral("Expiré"), orange};
    // An unknown code is shown as it is, in grey, rather than hidden. The comparisons are
    // case-sensitive, so "Envoye" ends here as well.
    return {statut, grisFonce};
}

PresentationStatut presentationStatutBcClient(const QString& statut)
{
    if (statut == QLatin1String("brouillon"))
        return {QStringLiteral("Brouillon"), grisFonce};
    if (statut == QLatin1String("confirme"))
        return {QStringLiteral("Confirmé"), CouleursApp::secondaire};
    if (statut == QLatin1String("converti"))
        return {QStringLiteral("Converti"), CouleursApp::succes};
    if (statut == QLatin1String("annule"))
        return {QStringLiteral("Annulé"), CouleursApp::erreur};
    return {statut, grisFonce};
}

QWidget* badgeStatut(const PresentationStatut& statut, const QString& nom, QWidget* parent)
{
    auto* badge = new QLabel(statut.libelle, parent);
    badge->setObjectName(nom);
    const QColor couleur = QColor::fromRgba(statut.couleur);
    QColor teinte = couleur;
    teinte.setAlpha(38);
    // Keeps the colour's name readable from the widget without parsing its style sheet.
    badge->setProperty("couleur", CouleursApp::nomCss(statut.couleur));
    // The text takes the full colour, the background the same one at alpha 38 of 255, about 15%.
    badge->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2, %3, %4, 38); border-radius: 8px; "
                                        "padding: 2px 8px;")
                             .arg(CouleursApp::nomCss(statut.couleur))
                             .arg(teinte.red())
                             .arg(teinte.green())
                             .arg(teinte.blue()));
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return badge;
}
