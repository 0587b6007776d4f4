#include "app/core/repositories/recrutement/candidats_reseau_repository.h"

#include "app/core/models/dealer_valide.h"
#include "app/core/services/appel_fonction_serveur.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/requete_cloud.h"

namespace
{
const QString quoi = QStringLiteral("Candidat");
constexpr int limiteDealersValides = 200;

AppCandidatReseau candidatDepuis(const QString& id, const Carte& d)
{
    AppCandidatReseau c;
    c.id = id;
    c.nom = lireTexte(d, QStringLiteral("nom"), QString(), quoi);
    c.telephone = lireTexte(d, QStringLiteral("telephone"), QString(), quoi);
    c.ville = lireTexte(d, QStringLiteral("ville"), QString(), quoi);
    c.pays = lireTexte(d, QStringLiteral("pays"), QString(), quoi);
    c.activiteActuelle = lireTexteOptionnel(d, QStringLiteral("activite_actuelle"), quoi);
    c.codeParrainageSaisi = lireTexteOptionnel(d, QStringLiteral("code_parrainage_saisi"), quoi);
    c.dateCandidature = lireDateLocaleOptionnelle(d, QStringLiteral("date_candidature"), quoi);
    return c;
}

AppActeurActif acteurDepuis(const QString& id, const Carte& d)
{
    const QString acteur = QStringLiteral("Acteur");
    return AppActeurActif{id, lireTexteOptionnel(d, QStringLiteral("nom"), acteur),
                          lireTexteOptionnel(d, QStringLiteral("position"), acteur),
                          lireTexteOptionnel(d, QStringLiteral("type"), acteur),
                          lireTexteOptionnel(d, QStringLiteral("code_parrain"), acteur)};
}
} // namespace

QString AppActeurActif::libelle() const
{
    return nom.value_or(id) + QStringLiteral(" (") + position.value_or(type.value_or(QString())) +
           QStringLiteral(")");
}

CandidatsReseauRepository::CandidatsReseauRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

Flux<QList<AppCandidatReseau>> CandidatsReseauRepository::ecouterCandidats(const QString& statut) const
{
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(QStringLiteral("reseau")))
            .filtrer(QStringLiteral("statut_cycle_vie"), OperateurFiltre::Egal, statut);
    return ecouterRequeteLisible<AppCandidatReseau>(m_documents, requete, QStringLiteral("reseau"),
                                                    &candidatDepuis);
}

QCoro::Task<> CandidatsReseauRepository::changerStatut(QString uid, QString nouveauStatut)
{
    Carte arguments{{QStringLiteral("uid"), uid}, {QStringLiteral("nouveauStatut"), nouveauStatut}};
    QCoro::Task<Carte> appel =
        CloudFunctionsRestService::call(QStringLiteral("gererStatutCandidatureDealer"), std::move(arguments));
    co_await std::move(appel);
}

QCoro::Task<QList<AppActeurActif>> CandidatsReseauRepository::lireActeursActifs()
{
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(QStringLiteral("reseau")))
            .filtrer(QStringLiteral("statut"), OperateurFiltre::Egal, QStringLiteral("actif"));
    const InstantaneRequete resultat = co_await m_documents.lire(requete);
    QList<AppActeurActif> acteurs;
    for (const InstantaneDocument& d : resultat.documents)
        acteurs.append(acteurDepuis(d.id(), d.donnees()));
    co_return acteurs;
}

Flux<DealersValidesLus> CandidatsReseauRepository::ecouterDealersValides() const
{
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(QStringLiteral("reseau")))
            .filtrer(QStringLiteral("statut_cycle_vie"), OperateurFiltre::Egal, QStringLiteral("dealer"))
            .limiter(limiteDealersValides);
    return convertirFlux(m_documents.ecouter(requete), [](const InstantaneRequete& instantane) {
        QList<std::pair<QString, Carte>> documents;
        for (const InstantaneDocument& document : instantane.documents)
            documents.append({document.id(), document.donnees()});
        return lireDealersValides(documents);
    });
}

QString formaterDateCandidature(const std::optional<QDateTime>& date)
{
    return date ? date->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("—");
}
