#include "app/core/repositories/reference/pays_repository.h"

#include <functional>
#include <memory>

#include "app/core/services/appel_fonction_serveur.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/models/reference/migration_pays.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/domain/pays/documents_pays.h"
#include "app/domain/pays/liste_pays.h"
#include "app/domain/pays/saisie_pays.h"
#include "platform/cloud/base_documents.h"
#include "platform/reference/pays_depart.h"
#include "platform/values/erreur.h"

namespace
{

const QString pays = QStringLiteral("pays");

RefDocument documentPays(const BaseDocuments& documents, const QString& code)
{
    if (code.isEmpty() || code.contains(QLatin1Char('/')))
        throw ErreurValeur(QStringLiteral("Code de pays invalide : « %1 ».").arg(code));
    return documents.collection(pays).document(code);
}

using FonctionTransaction = std::function<QCoro::Task<>(TransactionCloud&)>;

// The transactions are built outside the coroutines (a lambda's captures made in a coroutine frame
// trip GCC 12).
FonctionTransaction transactionCreation(RefDocument document, Carte champs, std::shared_ptr<bool> cree)
{
    return [document, champs, cree](TransactionCloud& t) -> QCoro::Task<> {
        const InstantaneDocument existant = co_await t.lire(document);
        *cree = !existant.existe();
        if (*cree)
            t.definir(document, champs);
    };
}

FonctionTransaction transactionSemis(QSet<QString> codesDevises,
                                     QString auteurId,
                                     std::optional<QString> appareilId,
                                     std::shared_ptr<int> ecrits)
{
    return [codesDevises, auteurId, appareilId, ecrits](TransactionCloud& t) -> QCoro::Task<> {
        QSet<QString> existants;
        for (const PaysDepart& depart : paysDepart()) {
            const InstantaneDocument lu = co_await t.lire(RefDocument(pays + QLatin1Char('/') + depart.code));
            if (lu.existe())
                existants.insert(depart.code);
        }
        const auto documents = documentsPaysDepart(existants, codesDevises, auteurId, appareilId);
        for (const auto& [code, champs] : documents)
            t.definir(RefDocument(pays + QLatin1Char('/') + code), champs);
        *ecrits = static_cast<int>(documents.size());
    };
}

// {attendu: {boutiques, reseau}}; built outside the coroutine (brace lists there trip GCC 12).
Carte argumentsMigration(qint64 attenduBoutiques, qint64 attenduReseau)
{
    const Carte attendu{{QStringLiteral("boutiques"), Valeur(attenduBoutiques)},
                        {QStringLiteral("reseau"), Valeur(attenduReseau)}};
    return Carte{{QStringLiteral("attendu"), Valeur(attendu)}};
}

} // namespace

PaysRepository::PaysRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

Flux<QList<AppPays>> PaysRepository::ecouterPays() const
{
    return ecouterCollection<AppPays>(m_documents, pays, &AppPays::depuisFirestore)
        .map([](const QList<AppPays>& liste) { return trierPaysParNom(liste); });
}

QCoro::Task<bool> PaysRepository::creerPays(QString auteurId, SaisiePays saisie)
{
    const RefDocument document = documentPays(m_documents, saisie.code);
    const Carte champs = documentCreationPays(saisie, auteurId, AppareilIdService::identifiant());
    auto cree = std::make_shared<bool>(false);
    co_await m_documents.executerTransaction(transactionCreation(document, champs, cree));
    co_return *cree;
}

QCoro::Task<> PaysRepository::modifierPays(QString auteurId, SaisiePays saisie)
{
    const RefDocument document = documentPays(m_documents, saisie.code);
    co_await m_documents.mettreAJour(document,
                                     miseAJourPays(saisie, auteurId, AppareilIdService::identifiant()));
}

QCoro::Task<QSet<QString>> PaysRepository::lireCodesDevises()
{
    const InstantaneRequete devises =
        co_await m_documents.lire(RequeteCloud(m_documents.collection(QStringLiteral("devises"))));
    QSet<QString> codes;
    for (const InstantaneDocument& devise : devises.documents)
        codes.insert(devise.id());
    co_return codes;
}

QCoro::Task<int> PaysRepository::initialiserPaysDepart(QString auteurId)
{
    const QSet<QString> codesDevises = co_await lireCodesDevises();
    auto ecrits = std::make_shared<int>(0);
    co_await m_documents.executerTransaction(
        transactionSemis(codesDevises, auteurId, AppareilIdService::identifiant(), ecrits));
    co_return *ecrits;
}

QCoro::Task<SimulationMigrationPays> PaysRepository::simulerMigration()
{
    const Carte reponse =
        co_await CloudFunctionsRestService::call(QStringLiteral("simulerMigrationPays"), Carte());
    co_return SimulationMigrationPays::depuisReponse(reponse);
}

QCoro::Task<ResultatApplicationPays> PaysRepository::appliquerMigration(qint64 attenduBoutiques,
                                                                        qint64 attenduReseau)
{
    const Carte reponse = co_await CloudFunctionsRestService::call(
        QStringLiteral("appliquerMigrationPays"), argumentsMigration(attenduBoutiques, attenduReseau));
    co_return ResultatApplicationPays::depuisReponse(reponse);
}
