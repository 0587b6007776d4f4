/*
 * Judges a write by which of its two states exist: no apres is a removal and is refused, no avant
 * is a creation and goes to creationValide, and both present is an update. A creation is checked
 * whole, while an update is only checked for the three fields that must stay as stored.
 */
#include "backend/rules/regles_prestations.h"

#include <QSet>

namespace ReglesPrestations
{

namespace
{

// A missing key fails even when attendu is null, so a field expected to be null must be present
// and null.
bool egal(const Carte& donnees, const QString& cle, const Valeur& attendu)
{
    const Valeur* v = donnees.trouver(cle);
    return v && *v == attendu;
}

bool creationValide(const Carte& apres, const QString& uid)
{
    static const QSet<QString> champs = {QStringLiteral("vente_id"),   QStringLiteral("ligne_vente_id"),
                                         QStringLiteral("statut"),     QStringLiteral("total_depenses_enc"),
                                         QStringLiteral("date_debut"), QStringLiteral("date_fin"),
                                         QStringLiteral("notes"),      QStringLiteral("appareil_id"),
                                         QStringLiteral("auteur_id"),  QStringLiteral("modif_timestamp")};
    const QStringList cles = apres.cles();
    return QSet<QString>(cles.begin(), cles.end()) == champs &&
           egal(apres, QStringLiteral("statut"), Valeur(QStringLiteral("en_cours"))) &&
           egal(apres, QStringLiteral("total_depenses_enc"), Valeur(0)) &&
           egal(apres, QStringLiteral("date_fin"), Valeur()) &&
           egal(apres, QStringLiteral("notes"), Valeur()) &&
           egal(apres, QStringLiteral("auteur_id"), Valeur(uid));
}

} // namespace

bool ecriturePrestation(const std::optional<Carte>& avant,
                        const std::optional<Carte>& apres,
                        const QString& uid)
{
    if (!apres)
        return false;
    if (!avant)
        return creationValide(*apres, uid);
    for (const QString& champ :
         {QStringLiteral("statut"), QStringLiteral("date_fin"), QStringLiteral("total_depenses_enc")}) {
        const Valeur* a = avant->trouver(champ);
        const Valeur* b = apres->trouver(champ);
        // Presence is compared first: adding or dropping one of these fields counts as a change,
        // and neither pointer is dereferenced when the field is missing on both sides.
        if (bool(a) != bool(b) || (a && !(*a == *b)))
            return false;
    }
    return true;
}

} // namespace ReglesPrestations
