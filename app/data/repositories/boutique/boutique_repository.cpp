/*
 * Creates shop documents and reads them back, all through the injected database. Creation touches
 * two documents in a fixed order, because the owner's document can only list the new shop once the
 * backend has given its id. The two reads are independent of it; the clock serves only as a
 * fallback for a creation date that cannot be used.
 */
#include "app/data/repositories/boutique/boutique_repository.h"

#include "app/data/models/boutique/app_boutique_resume.h"
#include "app/data/repositories/boutique/document_boutique.h"
#include "platform/cloud/base_documents.h"
#include "platform/system/horloge.h"

BoutiqueRepository::BoutiqueRepository(BaseDocuments& documents, const Horloge& horloge)
    : m_documents(documents)
    , m_horloge(horloge)
{
}

// The shop is taken by value so that the coroutine frame owns it: proprietaireUid is still needed
// after the first suspension.
QCoro::Task<QString> BoutiqueRepository::creerBoutique(NouvelleBoutique boutique)
{
    const RefCollection boutiques = m_documents.collection(QStringLiteral("boutiques"));
    const RefDocument ajoute = co_await m_documents.ajouter(boutiques, documentCreationBoutique(boutique));
    const QString id = ajoute.id();
    Liste ids{Valeur(id)};
    // The array union adds this id to the ones already listed and does nothing if it is present,
    // where a plain list would replace the owner's other shops.
    Carte ajoutId{{QStringLiteral("boutiques_ids"), Valeur(Sentinelle::unionTableau(std::move(ids)))}};
    const RefDocument proprietaire =
        m_documents.document(QStringLiteral("utilisateurs/") + boutique.proprietaireUid);
    co_await m_documents.fusionner(proprietaire, std::move(ajoutId));
    co_return id;
}

QCoro::Task<QDateTime> BoutiqueRepository::lireDateCreation(QString boutiqueId)
{
    const InstantaneDocument instantane =
        co_await m_documents.lire(m_documents.document(QStringLiteral("boutiques/") + boutiqueId));
    const Valeur* date =
        instantane.existe() ? instantane.donnees().trouver(QStringLiteral("date_creation")) : nullptr;
    // A date_creation of another type is treated like a missing one.
    if (!date || !date->estHorodatage()) {
        co_return m_horloge.maintenantDateTime();
    }
    co_return date->versHorodatage().versQDateTimeLocale();
}

QCoro::Task<QList<AppBoutiqueResume>> BoutiqueRepository::listerBoutiquesDuProprietaire(QString uid)
{
    // The match on the uid is exact, and no order is requested for the shops.
    const RequeteCloud requete = RequeteCloud(m_documents.collection(QStringLiteral("boutiques")))
                                     .filtrer(QStringLiteral("proprietaire_uid"), OperateurFiltre::Egal, uid);
    const InstantaneRequete resultat = co_await m_documents.lire(requete);
    QList<AppBoutiqueResume> boutiques;
    for (const InstantaneDocument& document : resultat.documents)
        boutiques.append(AppBoutiqueResume::depuisFirestore(document.id(), document.donnees()));
    co_return boutiques;
}
