#include "app/core/repositories/recrutement/examen_dealer_repository.h"

#include "app/core/services/appel_fonction_serveur.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/requete_cloud.h"

namespace
{
const QString tentatives = QStringLiteral("tentatives_examen");
const QString champCandidat = QStringLiteral("candidat_uid");

QCoro::Task<Carte> appeler(QString nom, Carte arguments)
{
    QCoro::Task<Carte> appel = CloudFunctionsRestService::call(std::move(nom), std::move(arguments));
    co_return co_await std::move(appel);
}
} // namespace

ExamenDealerRepository::ExamenDealerRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

QCoro::Task<std::optional<AppTentativeExamen>> ExamenDealerRepository::trouverTentativeEnCours(QString uid)
{
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(tentatives))
            .filtrer(champCandidat, OperateurFiltre::Egal, uid)
            .filtrer(QStringLiteral("statut"), OperateurFiltre::Egal, QStringLiteral("en_cours"))
            .limiter(1);
    const InstantaneRequete resultat = co_await m_documents.lire(requete);
    if (resultat.documents.empty())
        co_return std::nullopt;
    const InstantaneDocument& d = resultat.documents.front();
    co_return AppTentativeExamen::depuisFirestore(d.id(), d.donnees());
}

QCoro::Task<Carte> ExamenDealerRepository::demarrerExamen()
{
    co_return co_await appeler(QStringLiteral("demarrerExamen"), Carte());
}

QCoro::Task<>
ExamenDealerRepository::sauvegarderReponse(QString questionId, QString reponseId, QString tentativeId)
{
    Carte arguments{{QStringLiteral("tentativeId"), tentativeId},
                    {QStringLiteral("questionId"), questionId},
                    {QStringLiteral("reponseId"), reponseId}};
    co_await appeler(QStringLiteral("sauvegarderReponseExamen"), std::move(arguments));
}

QCoro::Task<Carte> ExamenDealerRepository::soumettreExamen(QMap<QString, QString> reponses,
                                                           QString tentativeId)
{
    Carte carte;
    for (auto it = reponses.cbegin(); it != reponses.cend(); ++it)
        carte.inserer(it.key(), it.value());
    Carte arguments{{QStringLiteral("tentativeId"), tentativeId},
                    {QStringLiteral("reponses"), std::move(carte)}};
    co_return co_await appeler(QStringLiteral("soumettreExamen"), std::move(arguments));
}

QCoro::Task<QList<AppTentativeExamen>> ExamenDealerRepository::listerTentativesSoumisesDuCandidat(QString uid)
{
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(tentatives))
            .filtrer(champCandidat, OperateurFiltre::Egal, uid)
            .filtrer(QStringLiteral("statut"), OperateurFiltre::Dans,
                     Liste{QStringLiteral("termine_soumis"), QStringLiteral("termine_temps_ecoule")});
    const InstantaneRequete resultat = co_await m_documents.lire(requete);
    QList<AppTentativeExamen> liste;
    for (const InstantaneDocument& d : resultat.documents)
        liste.append(AppTentativeExamen::depuisFirestore(d.id(), d.donnees()));
    co_return liste;
}

QCoro::Task<Carte> ExamenDealerRepository::validerCandidatEnDealer(QString candidatUid,
                                                                   std::optional<QString> parentId)
{
    Carte arguments{{QStringLiteral("candidatUid"), candidatUid},
                    {QStringLiteral("parentId"), parentId ? Valeur(*parentId) : Valeur()}};
    co_return co_await appeler(QStringLiteral("validerCandidatEnDealer"), std::move(arguments));
}
