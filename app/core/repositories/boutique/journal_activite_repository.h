#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "app/core/services/rest/liste_rest_paginee.h"
#include "app/data/models/money/app_entree_journal.h"
#include "platform/state/conteneur.h"

// A shop's activity journal (boutiques/{id}/journal_activite) read over REST, newest first. Holds nothing.
class JournalActiviteRepository final
{
public:
    // A list the caller owns, loads (actualiser) and closes; each filter given is an equality.
    std::shared_ptr<ListeRestPaginee<AppEntreeJournal>>
    listeJournalRest(const QString& boutiqueId,
                     const std::optional<QString>& auteurUid,
                     const std::optional<QString>& typeAction) const;
    // One page by date descending, after the cursor (an entry's date); the next cursor is the page's last
    // date when it is a timestamp.
    static QCoro::Task<PageRest<AppEntreeJournal>> lirePageJournalRest(QString boutiqueId,
                                                                       std::optional<Valeur> curseur,
                                                                       std::optional<QString> auteurUid,
                                                                       int taillePage,
                                                                       std::optional<QString> typeAction);
};

extern const Provider<std::shared_ptr<JournalActiviteRepository>> journalActiviteRepositoryProvider;
