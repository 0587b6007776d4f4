/*
 * Derives extra writes from one document change under boutiques. A boutique newly created by a
 * client gets a date_creation taken from the commit, and a sale's validation or cancellation
 * creates or deletes an activity document with the same identifier in a sibling collection. Other
 * changes yield an empty list.
 */
#include "backend/triggers/activite_commissions.h"

#include <QStringList>

#include "backend/functions/reseau/activite_ventes.h"
#include "backend/triggers/changement_vente.h"

namespace
{

Ecriture dateCreationServeur(const QString& chemin, const Horodatage& date)
{
    const QString champ = QStringLiteral("date_creation");
    Ecriture e;
    e.chemin = chemin;
    // As a server-time sentinel of the same commit would read.
    e.champs.inserer(champ, Valeur(Horodatage::depuisMillisecondes(date.millisecondes())));
    // The mask names the one field this write carries.
    e.masque = QList<CheminChamp>{CheminChamp{{champ}, champ}};
    return e;
}

QList<Ecriture> activiteDeLaVente(const MagasinDocuments::ChangementValidation& changement,
                                  const MagasinDocuments::LecteurValidation& lire,
                                  const QStringList& s)
{
    // Dereferencing apres relies on activiteCommissions having returned early for deletions.
    const std::optional<ChangementVente> quoi = changementDeVente(changement.avant, *changement.apres);
    const QString chemin = QStringLiteral("boutiques/%1/%2/%3").arg(s[1], activite_ventes::collection, s[3]);
    // The lookup makes a repeated validation harmless: an existing activity document keeps its
    // first day and date. Both come from the commit's date, not from the sale's fields.
    if (quoi == ChangementVente::Validation && !lire(chemin)) {
        Ecriture e;
        e.chemin = chemin;
        e.champs.inserer(
            activite_ventes::champJour,
            Valeur(changement.date.versQDateTimeLocale().date().toString(activite_ventes::formatJour)));
        e.champs.inserer(QStringLiteral("date"), Valeur(changement.date.tronqueMicrosecondes()));
        return {e};
    }
    // Without an activity document there is nothing to delete, so no write is produced.
    if (quoi == ChangementVente::Annulation && lire(chemin)) {
        Ecriture e;
        e.genre = Ecriture::Genre::Suppression;
        e.chemin = chemin;
        return {e};
    }
    return {};
}

} // namespace

QList<Ecriture> activiteCommissions(const MagasinDocuments::ChangementValidation& changement,
                                    const MagasinDocuments::LecteurValidation& lire)
{
    if (!changement.apres)
        return {};
    // The number of segments tells the levels apart: boutiques/a has two, boutiques/a/ventes/v has
    // four. Deeper documents match neither test.
    const QStringList s = changement.chemin.split(QLatin1Char('/'));
    if (s.size() < 2 || s[0] != QLatin1String("boutiques"))
        return {};
    if (s.size() == 2 && !changement.avant && changement.ecritureCliente)
        return {dateCreationServeur(changement.chemin, changement.date)};
    if (s.size() == 4 && s[2] == QLatin1String("ventes"))
        return activiteDeLaVente(changement, lire, s);
    return {};
}
