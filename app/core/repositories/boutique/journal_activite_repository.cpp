/*
 * Reads a shop's activity journal page by page and hands it out as a paged list. listeJournalRest
 * gives the list the filters and the functions it needs, and each page request comes back to
 * lirePageJournalRest with the cursor of the page before. The repository object holds no data, so
 * lists made from it share nothing through it.
 */
#include "app/core/repositories/boutique/journal_activite_repository.h"

#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/data/sources/session_providers.h"
#include "platform/values/horodatage.h"

std::shared_ptr<ListeRestPaginee<AppEntreeJournal>>
JournalActiviteRepository::listeJournalRest(const QString& boutiqueId,
                                            const std::optional<QString>& auteurUid,
                                            const std::optional<QString>& typeAction) const
{
    return std::make_shared<ListeRestPaginee<AppEntreeJournal>>(
        [boutiqueId, auteurUid, typeAction](std::optional<Valeur> curseur, int taille) {
            // The captured shop and filters are copied into the coroutine's parameters, so every
            // page of one list uses the same filters and a running read does not depend on this
            // lambda.
            return lirePageJournalRest(boutiqueId, std::move(curseur), auteurUid, taille, typeAction);
        },
        [](const AppEntreeJournal& e) -> std::optional<Horodatage> {
            if (!e.date)
                return std::nullopt;
            return Horodatage::depuisQDateTime(*e.date);
        },
        [](const AppEntreeJournal& e) { return e.id; });
}

QCoro::Task<PageRest<AppEntreeJournal>>
JournalActiviteRepository::lirePageJournalRest(QString boutiqueId,
                                               std::optional<Valeur> curseur,
                                               std::optional<QString> auteurUid,
                                               int taillePage,
                                               std::optional<QString> typeAction)
{
    OptionsLectureCollection options;
    // Only an absent filter is skipped; one holding an empty string still asks for equality with
    // "".
    if (typeAction)
        options.filtres.append({QStringLiteral("type_action"), QStringLiteral("EQUAL"), Valeur(*typeAction)});
    if (auteurUid)
        options.filtres.append({QStringLiteral("auteur_id"), QStringLiteral("EQUAL"), Valeur(*auteurUid)});
    // The cursor is a value of this field, so the sort field here and the field read for the next
    // cursor below must stay the same.
    options.triChamp = QStringLiteral("date");
    options.limite = taillePage;
    options.apres = std::move(curseur);

    const ResultatListeRest resultat = co_await FirestoreRestLectureService::lireCollection(
        QStringLiteral("journal_activite"), QStringLiteral("boutiques/") + boutiqueId, std::move(options));
    PageRest<AppEntreeJournal> page;
    page.suite = resultat.aSuite;
    for (const DocumentRestListe& d : resultat.documents)
        page.elements.append(AppEntreeJournal::depuisFirestore(d.id, d.champs));
    if (!resultat.documents.isEmpty()) {
        // Taken from the raw fields of the last document rather than from the converted entry, so
        // the next page starts from the stored value itself.
        const Valeur derniere = resultat.documents.back().champs.valeur(QStringLiteral("date"));
        if (derniere.estHorodatage())
            page.curseur = derniere;
    }
    co_return page;
}

const Provider<std::shared_ptr<JournalActiviteRepository>> journalActiviteRepositoryProvider =
    provider(QStringLiteral("journalActiviteRepositoryProvider"), [](Ref& ref) {
        // The value is not used; the watch only ties this provider to firestoreProvider.
        ref.watch(firestoreProvider);
        return std::make_shared<JournalActiviteRepository>();
    });
