/*
 * Builds the field map a shop is created with, and gives access to an existing shop's document and
 * name. The creation map is pure data: the caller performs the write, at which point the server
 * time marker is resolved. The name reader goes through the same reference function as other
 * callers can use.
 */
#include "app/data/repositories/boutique/document_boutique.h"

#include "platform/cloud/base_documents.h"
#include "platform/values/valeur.h"

namespace
{

// Trims before testing, so none, an empty text and a text of spaces all become null, while " Nord
// " is stored as "Nord".
Valeur texteOuNul(const std::optional<QString>& texte)
{
    const QString nettoye = texte.value_or(QString()).trimmed();
    return nettoye.isEmpty() ? Valeur(nullptr) : Valeur(nettoye);
}

} // namespace

Carte documentCreationBoutique(const NouvelleBoutique& boutique)
{
    // The owner is put in membres_ids as well as in proprietaire_uid, so a lookup by member also
    // finds him.
    Liste membres{Valeur(boutique.proprietaireUid)};
    return Carte{{QStringLiteral("nom_enc"), boutique.nom.trimmed()},
                 {QStringLiteral("secteur_id"), boutique.secteurId},
                 {QStringLiteral("devise_code"), boutique.deviseCode},
                 {QStringLiteral("langue"), boutique.langue},
                 {QStringLiteral("pays"), boutique.paysNom},
                 {QStringLiteral("pays_code"), boutique.paysCode},
                 {QStringLiteral("region"), texteOuNul(boutique.region)},
                 {QStringLiteral("ville"), texteOuNul(boutique.ville)},
                 {QStringLiteral("adresse_precise"), texteOuNul(boutique.adressePrecise)},
                 {QStringLiteral("proprietaire_uid"), boutique.proprietaireUid},
                 {QStringLiteral("membres_ids"), Valeur(std::move(membres))},
                 {QStringLiteral("auteur_id"), boutique.proprietaireUid},
                 {QStringLiteral("date_creation"), Valeur(Sentinelle::heureServeur())}};
}

RefDocument documentBoutique(const BaseDocuments& documents, const QString& boutiqueId)
{
    return documents.collection(QStringLiteral("boutiques")).document(boutiqueId);
}

// The id is copied into the coroutine, but the database is held by pointer and must stay alive
// until the task has finished.
QCoro::Task<QString> lireNomBoutique(BaseDocuments* documents, QString boutiqueId)
{
    QCoro::Task<InstantaneDocument> lecture = documents->lire(documentBoutique(*documents, boutiqueId));
    const InstantaneDocument document = co_await std::move(lecture);
    const Valeur nom = document.donnees().valeur(QStringLiteral("nom_enc"));
    // An existing but empty nom_enc is still a text and is returned empty; the fallback covers
    // only a value that is not text.
    co_return nom.estTexte() ? nom.versTexte() : QStringLiteral("Boutique");
}
