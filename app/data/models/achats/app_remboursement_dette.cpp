/*
 * Reads a supplier-debt repayment from its document, and holds the table of repayment modes with
 * their labels. The stored mode is kept as plain text and is not checked against that table on
 * reading.
 */
#include "app/data/models/achats/app_remboursement_dette.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/horodatage.h"

AppRemboursementDette AppRemboursementDette::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Remboursement");
    AppRemboursementDette r;
    r.id = id;
    r.montantEnc = lireNombre(donnees, QStringLiteral("montant_enc"), Nombre(0), quoi);
    r.mode = lireTexte(donnees, QStringLiteral("mode"), QStringLiteral("especes"), quoi);
    if (const auto date = lireHorodatageOptionnel(donnees, QStringLiteral("date"), quoi))
        r.date = date->versQDateTimeLocale();
    r.notes = lireTexteOptionnel(donnees, QStringLiteral("notes"), quoi);
    // The result is not kept: the call's one effect is that an auteur_id of another type throws,
    // as for the other fields.
    lireTexteOptionnel(donnees, QStringLiteral("auteur_id"), quoi);
    return r;
}

const QList<ModeRemboursementDette>& modesRemboursementDette()
{
    // Built once, on the first call. The values are what documents store in "mode", so changing
    // one would leave existing repayments without a label.
    static const QList<ModeRemboursementDette> modes{
        {QStringLiteral("especes"), QStringLiteral("Espèces")},
        {QStringLiteral("mobile_money"), QStringLiteral("Mobile Money")},
        {QStringLiteral("virement"), QStringLiteral("Virement")},
        {QStringLiteral("cheque"), QStringLiteral("Chèque")},
        {QStringLiteral("cb"), QStringLiteral("Carte bancaire")},
    };
    return modes;
}

QString libelleModeRemboursementDette(const QString& mode)
{
    // "cb" gives "Carte bancaire"; a mode outside the table, such as "troc", comes back unchanged.
    for (const ModeRemboursementDette& m : modesRemboursementDette())
        if (m.valeur == mode)
            return m.libelle;
    return mode;
}
