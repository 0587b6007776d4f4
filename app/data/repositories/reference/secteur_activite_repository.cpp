/*
 * Reads and writes the activity sectors collection. Both writes of a single sector build their
 * fields through the same helper, so creation and update store the same set plus the audit fields.
 * The initial fill takes its documents from the platform's starting list and does nothing once the
 * collection holds a document.
 */
#include "app/data/repositories/reference/secteur_activite_repository.h"

#include "app/data/repositories/champs_audit.h"
#include "app/data/repositories/ecoute_collection.h"
#include "platform/cloud/base_documents.h"
#include "platform/reference/secteurs_depart.h"
#include "platform/values/erreur.h"

namespace
{

const QString secteurs = QStringLiteral("secteurs_activite");

Carte champsSecteur(const QString& auteurUid, const QString& nom, const QString& statut)
{
    // Only the exact text "actif" gives true; "Actif" or an empty status stores false.
    Carte champs{{QStringLiteral("nom"), Valeur(nom)},
                 {QStringLiteral("actif"), Valeur(statut == QLatin1String("actif"))}};
    ajouterChampsAudit(champs, auteurUid);
    return champs;
}

} // namespace

SecteurActiviteRepository::SecteurActiviteRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

Flux<QList<AppSecteurActivite>> SecteurActiviteRepository::ecouterSecteurs() const
{
    return ecouterCollection<AppSecteurActivite>(m_documents, secteurs, &AppSecteurActivite::depuisFirestore);
}

QCoro::Task<> SecteurActiviteRepository::creerSecteur(QString auteurUid, QString nom, QString statut)
{
    co_await m_documents.ajouter(m_documents.collection(secteurs), champsSecteur(auteurUid, nom, statut));
}

QCoro::Task<>
SecteurActiviteRepository::modifierSecteur(QString auteurUid, QString secteurId, QString nom, QString statut)
{
    // The id becomes one segment of a document path: a slash, as in "a/b", would add a segment and
    // address something other than a sector.
    if (secteurId.isEmpty() || secteurId.contains(QLatin1Char('/')))
        throw ErreurValeur(QStringLiteral("Identifiant de secteur invalide : « %1 ».").arg(secteurId));
    const RefDocument document = m_documents.collection(secteurs).document(secteurId);
    co_await m_documents.mettreAJour(document, champsSecteur(auteurUid, nom, statut));
}

QCoro::Task<> SecteurActiviteRepository::preRemplirSecteursDepart(QString auteurUid)
{
    // One document is enough to know that the collection is not empty, so the read stops there.
    const RequeteCloud requete = RequeteCloud(m_documents.collection(secteurs)).limiter(1);
    const InstantaneRequete existants = co_await m_documents.lire(requete);
    if (!existants.documents.empty())
        co_return;

    const RefCollection collection = m_documents.collection(secteurs);
    LotEcritures lot = m_documents.lot();
    // Each document is taken by value because it receives the audit fields and is then moved into
    // the batch.
    for (Carte document : documentsSecteursDepart()) {
        ajouterChampsAudit(document, auteurUid);
        lot.definir(collection.nouveauDocument(), std::move(document));
    }
    co_await lot.valider();
}
