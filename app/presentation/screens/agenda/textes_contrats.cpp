/*
 * Turns a contract into the label, colour and file name that a screen shows or saves. The three
 * functions are independent and keep no state; label and colour both test estSigne() on the
 * contract, so they agree on what counts as signed.
 */
#include "app/presentation/screens/agenda/textes_contrats.h"

#include <algorithm>

#include "app/data/models/agenda/app_contrat.h"

QString libelleStatutContrat(const AppContrat& contrat)
{
    if (contrat.estSigne())
        return QStringLiteral("Signé");
    const auto signes = std::count_if(contrat.signataires.begin(), contrat.signataires.end(),
                                      [](const AppSignataire& s) { return s.estSigne(); });
    return QStringLiteral("%1/%2 signé(s)").arg(signes).arg(contrat.signataires.size());
}

QRgb couleurStatutContrat(const AppContrat& contrat)
{
    return contrat.estSigne() ? 0xFF16A34A : 0xFFF2B705;
}

QString nomFichierContrat(const QString& titre)
{
    static const QString interdits = QStringLiteral("/\\:*?\"<>|");
    QString nom = titre;
    for (QChar& c : nom)
        if (interdits.contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    // Trimming comes after the replacement: a title of "?" has already become "_" and gives
    // "_.pdf", while an empty title or one of spaces falls through to "contrat".
    nom = nom.trimmed();
    if (nom.isEmpty())
        nom = QStringLiteral("contrat");
    return nom + QStringLiteral(".pdf");
}
