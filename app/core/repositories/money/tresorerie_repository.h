#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/core/services/appel_reessayable.h"
#include "app/core/services/rest/liste_rest_paginee.h"
#include "app/data/models/money/app_mouvement_tresorerie.h"
#include "platform/state/flux.h"
#include "platform/values/nombre.h"

class BaseDocuments;

// The shop's treasury movements, recorded by the backend through enregistrerMouvementTresorerie.
class TresorerieRepository final
{
public:
    // The client kit's documents must outlive the repository.
    explicit TresorerieRepository(BaseDocuments& documents);

    // Completes when the server function has answered; fails with ErreurFonctionServeur, carrying the
    // payments warning when the effect is uncertain. A form passes its own call so that pressing again
    // after an uncertain failure cannot record the movement twice.
    QCoro::Task<> enregistrerMouvement(QString boutiqueId,
                                       QString type,
                                       QString source,
                                       QString destination,
                                       Nombre montant,
                                       std::optional<QString> notes,
                                       std::optional<QString> receptionLieeId = std::nullopt,
                                       std::optional<QString> motif = std::nullopt,
                                       AppelReessayable appel = AppelReessayable());
    // lierSortieTresorerieAReception; fails with ErreurFonctionServeur, carrying the payments warning when
    // the effect is uncertain.
    QCoro::Task<> lierSortieAReception(QString boutiqueId, QString mouvementId, QString receptionId);

    // The exits (type "sortie") whose reception_liee_id is absent or null, one list per snapshot; an
    // empty text counts as linked.
    Flux<QList<AppMouvementTresorerie>> ecouterSortiesNonLiees(const QString& boutiqueId) const;

    // The paged history (50 a page, 200 at most), newest modif_timestamp first; the caller closes it.
    static std::shared_ptr<ListeRestPaginee<AppMouvementTresorerie>>
    listeMouvementsRest(const QString& boutiqueId);
    // One page by modif_timestamp descending, strictly after the cursor; the next cursor is the last
    // document's modif_timestamp, none when it has none.
    static QCoro::Task<PageRest<AppMouvementTresorerie>>
    lirePageMouvementsRest(QString boutiqueId, std::optional<Valeur> curseur, int taillePage);

private:
    BaseDocuments& m_documents;
};
