/*
 * Serves the platform's messages as live lists and writes their creations, edits and activations.
 * The three listeners differ in their query alone: each hands it to one helper that decodes the
 * documents and sorts the resulting list on the device. A write builds a field map, adds the audit
 * fields last, then hands the map to the database and awaits it, so a failure surfaces in the
 * caller's own await. The two writes that target an existing message check its id before building
 * anything.
 */
#include "app/core/repositories/informations/informations_plateforme_repository.h"

#include <algorithm>

#include "app/data/repositories/champs_audit.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"
#include "platform/values/erreur.h"

namespace
{

const QString collection = QStringLiteral("informations_plateforme");

// Holds what a creation and an edit have in common. The active flag and the publication date are
// left out on purpose: an edit built from this map does not name them, which is how they keep
// their stored values.
Carte champsSaisie(const SaisieInformation& s)
{
    // A missing link is written as an empty Valeur instead of being left out, so an edit that
    // removes the link replaces the stored one.
    return Carte{{QStringLiteral("titre"), s.titre},
                 {QStringLiteral("contenu"), s.contenu},
                 {QStringLiteral("type"), s.type},
                 {QStringLiteral("lien_externe"), s.lienExterne ? Valeur(*s.lienExterne) : Valeur()},
                 {QStringLiteral("public_cible"), listeDeTextes(s.publicCible)},
                 {QStringLiteral("secteurs_activite_ids"), listeDeTextes(s.secteursActiviteIds)},
                 {QStringLiteral("modules_concernes"), listeDeTextes(s.modulesConcernes)}};
}

// The query carries no order of its own; the sort runs again on each list the stream emits.
Flux<QList<AppInformationPlateforme>> ecouterTriees(BaseDocuments& documents, const RequeteCloud& requete)
{
    return ecouterRequete<AppInformationPlateforme>(documents, requete,
                                                    &AppInformationPlateforme::depuisFirestore)
        .map([](QList<AppInformationPlateforme> informations) {
            const QDateTime sansDate(QDate(2000, 1, 1), QTime(0, 0));
            // Stable, so messages with equal dates, and undated ones among themselves, keep the
            // order in which the query gave them.
            std::stable_sort(
                informations.begin(), informations.end(),
                [&sansDate](const AppInformationPlateforme& a, const AppInformationPlateforme& b) {
                    // The comparison must stay strict: with >= two equal dates would each come
                    // before the other, which std::stable_sort does not allow.
                    return a.datePublication.value_or(sansDate) > b.datePublication.value_or(sansDate);
                });
            return informations;
        });
}

// Rejects an id that cannot be a single path segment: an empty one names no document, and "a/b"
// would point deeper than the collection. Called inside coroutines, so the exception reaches the
// caller when the task is awaited.
RefDocument documentInformation(BaseDocuments& documents, const QString& id)
{
    if (id.isEmpty() || id.contains(QLatin1Char('/')))
        throw ErreurValeur(QStringLiteral("Identifiant d'information invalide : « %1 ».").arg(id));
    return documents.collection(collection).document(id);
}

} // namespace

InformationsPlateformeRepository::InformationsPlateformeRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

Flux<QList<AppInformationPlateforme>> InformationsPlateformeRepository::ecouterInformationsActives() const
{
    // A message has one type, so this stream and the one for training messages never show the same
    // record at the same time.
    return ecouterTriees(
        m_documents, RequeteCloud(m_documents.collection(collection))
                         .filtrer(QStringLiteral("actif"), OperateurFiltre::Egal, true)
                         .filtrer(QStringLiteral("type"), OperateurFiltre::Dans,
                                  Valeur(Liste{QStringLiteral("annonce"), QStringLiteral("mise_a_jour")})));
}

Flux<QList<AppInformationPlateforme>> InformationsPlateformeRepository::ecouterFormationsActives() const
{
    return ecouterTriees(m_documents, RequeteCloud(m_documents.collection(collection))
                                          .filtrer(QStringLiteral("actif"), OperateurFiltre::Egal, true)
                                          .filtrer(QStringLiteral("type"), OperateurFiltre::Egal,
                                                   QStringLiteral("formation")));
}

Flux<QList<AppInformationPlateforme>> InformationsPlateformeRepository::ecouterToutesLesInformations() const
{
    // No filter, so inactive messages and other types come through as well.
    return ecouterTriees(m_documents, RequeteCloud(m_documents.collection(collection)));
}

QCoro::Task<> InformationsPlateformeRepository::creerInformation(QString auteurUid, SaisieInformation saisie)
{
    Carte champs = champsSaisie(saisie);
    // The backend fills in the time when it stores the message, so a wrong device clock cannot
    // disturb the newest-first order.
    champs.inserer(QStringLiteral("date_publication"), Sentinelle::heureServeur());
    champs.inserer(QStringLiteral("actif"), true);
    ajouterChampsAudit(champs, auteurUid);
    co_await m_documents.ajouter(m_documents.collection(collection), std::move(champs));
}

QCoro::Task<>
InformationsPlateformeRepository::modifierInformation(QString auteurUid, QString id, SaisieInformation saisie)
{
    const RefDocument document = documentInformation(m_documents, id);
    Carte champs = champsSaisie(saisie);
    // The lists written by champsSaisie take the place of these two single values. Left in the
    // document, they could disagree with the new lists.
    champs.inserer(QStringLiteral("secteur_activite_id"), Sentinelle::suppression());
    champs.inserer(QStringLiteral("module_concerne"), Sentinelle::suppression());
    ajouterChampsAudit(champs, auteurUid);
    co_await m_documents.mettreAJour(document, std::move(champs));
}

QCoro::Task<> InformationsPlateformeRepository::definirActif(bool actif, QString auteurUid, QString id)
{
    const RefDocument document = documentInformation(m_documents, id);
    // Names the flag and the audit fields alone, so putting a message back online does not give it
    // a new publication date.
    Carte champs{{QStringLiteral("actif"), actif}};
    ajouterChampsAudit(champs, auteurUid);
    co_await m_documents.mettreAJour(document, std::move(champs));
}

const Provider<std::shared_ptr<InformationsPlateformeRepository>> informationsPlateformeRepositoryProvider =
    provider(QStringLiteral("informationsPlateformeRepositoryProvider"), [](Ref& ref) {
        // The pointer is dereferenced at once and the repository keeps a reference, so the
        // provider must yield a database that is not null.
        return std::make_shared<InformationsPlateformeRepository>(*ref.watch(firestoreProvider));
    });
