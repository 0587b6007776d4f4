/*
 * Checks catalogue links and words their refusal; the limits and pattern must stay in step with
 * the message.
 */
#include "platform/reference/lien_catalogue.h"

#include <QRegularExpression>

bool lienCatalogueValide(const QString& lien)
{
    static const QRegularExpression formatLien(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*$"));
    // The pattern sets no length, hence the separate bounds.
    return lien.size() >= 3 && lien.size() <= 40 && formatLien.match(lien).hasMatch();
}

QString messageLienCatalogueInvalide()
{
    return QStringLiteral(
        "Lien invalide : 3 à 40 caractères, lettres minuscules sans accent, chiffres et tirets "
        "(jamais au début, à la fin ni doublés).");
}
