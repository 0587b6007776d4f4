/*
 * Reads the credit and wallet movements of a network actor into two separate records. They share
 * the strict date helper and the same style of labelled reads, but find their amount differently:
 * a credit tries three keys in turn, a wallet movement reads one.
 */
#include "app/data/models/reseau/app_mouvements_reseau.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

namespace
{

// Absence gives none, but a date of another kind throws instead of being dropped.
std::optional<QDateTime> dateLocale(const Carte& donnees, const QString& quoi)
{
    if (const auto date = lireHorodatageOptionnel(donnees, QStringLiteral("date"), quoi))
        return date->versQDateTimeLocale();
    return std::nullopt;
}

} // namespace

AppMouvementCreditTalvoReseau AppMouvementCreditTalvoReseau::depuisFirestore(const QString& id,
                                                                             const Carte& donnees)
{
    const QString quoi = QStringLiteral("Mouvement de crédit");
    AppMouvementCreditTalvoReseau m;
    m.id = id;
    m.type = lireTexte(donnees, QStringLiteral("type"), {}, quoi);
    std::optional<Nombre> montant;
    // The first key present wins, yet the loop still reads the later ones, so a wrong kind in any
    // of the three throws. With no montant, total_enc 500 and montant_enc 480, the result is 500.
    // A montant of 0 is present and therefore wins over a total_enc of 500.
    for (const QString& cle :
         {QStringLiteral("montant"), QStringLiteral("total_enc"), QStringLiteral("montant_enc")}) {
        if (const auto n = lireNombreOptionnel(donnees, cle, quoi); n && !montant)
            montant = n;
    }
    m.montant = montant.value_or(Nombre(0));
    m.date = dateLocale(donnees, quoi);
    m.source = lireTexteOptionnel(donnees, QStringLiteral("source"), quoi);
    m.notes = lireTexteOptionnel(donnees, QStringLiteral("notes"), quoi);
    return m;
}

AppMouvementWallet AppMouvementWallet::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Mouvement de wallet");
    AppMouvementWallet m;
    m.id = id;
    m.type = lireTexte(donnees, QStringLiteral("type"), {}, quoi);
    m.montant = lireNombre(donnees, QStringLiteral("montant_enc"), Nombre(0), quoi);
    m.statut = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("valide"), quoi);
    m.date = dateLocale(donnees, quoi);
    m.boutiqueSourceId = lireTexteOptionnel(donnees, QStringLiteral("boutique_source_id"), quoi);
    m.notes = lireTexteOptionnel(donnees, QStringLiteral("notes"), quoi);
    return m;
}
