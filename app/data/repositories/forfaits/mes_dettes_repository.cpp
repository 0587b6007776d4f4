/*
 * Streams the credit debts of one actor: the backend query filters on acteur_id alone, and each
 * list it yields is put in order here before it reaches the listener.
 */
#include "app/data/repositories/forfaits/mes_dettes_repository.h"

#include <algorithm>

#include "app/data/models/forfaits/app_dette_credit_talvo.h"
#include "app/data/repositories/ecoute_collection.h"
#include "platform/cloud/base_documents.h"
#include "platform/values/valeur.h"

MesDettesRepository::MesDettesRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

Flux<QList<AppDetteCreditTalvo>> MesDettesRepository::ecouterMesDettes(const QString& acteurId) const
{
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(QStringLiteral("dettes_credit_talvo")))
            .filtrer(QStringLiteral("acteur_id"), OperateurFiltre::Egal, Valeur(acteurId));
    return ecouterRequete<AppDetteCreditTalvo>(m_documents, requete, &AppDetteCreditTalvo::depuisFirestore)
        .map([](QList<AppDetteCreditTalvo> dettes) {
            std::stable_sort(dettes.begin(), dettes.end(),
                             [](const AppDetteCreditTalvo& a, const AppDetteCreditTalvo& b) {
                                 // A dated debt goes before an undated one and two undated ones
                                 // count as equal, which keeps the comparison a strict ordering,
                                 // as the sort requires. The stable sort leaves equal debts in the
                                 // order received.
                                 if (!a.dateCreation || !b.dateCreation)
                                     return a.dateCreation.has_value() && !b.dateCreation.has_value();
                                 return *a.dateCreation > *b.dateCreation;
                             });
            return dettes;
        });
}
