/*
 * Sets up the world of a sync test around one running backend: two cloud kits signed in to the
 * same account, new shops, and containers whose database opens a fresh cache file. Tests change
 * the server either through a kit, as a client does, or through helpers that hand a write to the
 * document store on the server's side. The constructor publishes the first kit, its storage and
 * the connectivity source as the application context, so the environment has to outlive the
 * containers that use them.
 */
#include "tests/app/sync/environnement_sync.h"

#include <QSettings>
#include <QTest>

#include "app/core/services/rest/configuration_rest.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/sources/contexte_application.h"
#include "app/data/sources/session_providers.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/store/document_stocke.h"
#include "backend/store/ecriture.h"
#include "backend/store/magasin_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "tests/platform/attente_erreur.h"

EnvironnementSync::EnvironnementSync()
    : m_backend(std::make_unique<BackendTestCloud>())
{
    // Separate storages keep the two kits' sessions apart although the account is the same.
    m_kit = m_backend->nouveauKit(m_stockage);
    m_autre = m_backend->nouveauKit(m_stockageAutre);
    m_email = m_backend->nouvelEmail();
    // Sign-up comes first: it creates the account that the second kit then signs in to.
    m_uid = attendre(m_kit->auth().inscrire(m_email, QStringLiteral("secret1"))).uid;
    attendre(m_autre->auth().connecter(m_email, QStringLiteral("secret1")));
    // The context receives raw pointers to members, valid only while this object lives.
    definirContexteApplication({m_kit.get(), &m_stockage, &m_connectivite});
}

// Defined here because the header only forward-declares KitCloud, and unique_ptr needs the
// complete type to destroy it.
EnvironnementSync::~EnvironnementSync() = default;

QString EnvironnementSync::nouvelleBoutique()
{
    // Gives boutique1, boutique2 and so on, unique within one environment.
    const QString id = QStringLiteral("boutique%1").arg(++m_boutiques);
    Carte boutique;
    boutique.inserer(QStringLiteral("nom"), id);
    boutique.inserer(QStringLiteral("proprietaire_uid"), m_uid);
    boutique.inserer(QStringLiteral("membres_ids"), Liste{Valeur(m_uid)});
    attendre(
        m_kit->documents().definir(m_kit->documents().document(QStringLiteral("boutiques/") + id), boutique));
    return id;
}

std::unique_ptr<Conteneur> EnvironnementSync::nouveauConteneur(std::vector<Surcharge> autres)
{
    const QString fichier = m_dossier.filePath(QStringLiteral("cache-%1.sqlite").arg(++m_fichiers));
    std::vector<Surcharge> surcharges = std::move(autres);
    // Appended after the caller's overrides. The path is captured by value because the connection
    // may be opened after this method has returned.
    surcharges.push_back(appDatabaseProvider.surchargerPar([fichier](Ref&) {
        return std::make_shared<AppDatabase>([fichier]() { return ConnexionSqlite(fichier); },
                                             Horloge::systeme());
    }));
    return std::make_unique<Conteneur>(std::move(surcharges));
}

std::shared_ptr<AppDatabase> EnvironnementSync::database(Conteneur& conteneur)
{
    return conteneur.lire(appDatabaseProvider);
}

void EnvironnementSync::definirEnLigne(bool enLigne)
{
    m_connectivite.signaler({enLigne ? TypeConnexion::Wifi : TypeConnexion::Aucune});
}

namespace
{

void valider(BackendTestCloud& backend, Ecriture ecriture)
{
    const QString projet = backend.options().projet;
    backend.serveur().executer(
        [&](ServeurBackend& serveur) { serveur.magasin().valider(projet, {ecriture}); });
}

} // namespace

void EnvironnementSync::ecrireSurServeur(const QString& chemin, const Carte& champs)
{
    Ecriture ecriture;
    ecriture.chemin = chemin;
    ecriture.champs = champs;
    valider(*m_backend, std::move(ecriture));
}

void EnvironnementSync::fusionnerSurServeur(const QString& chemin, const Carte& champs)
{
    Ecriture ecriture;
    ecriture.chemin = chemin;
    ecriture.champs = champs;
    // One single-segment path per top-level key: {contact: x} gives the mask [contact], and a
    // nested map counts as one field.
    QList<CheminChamp> masque;
    for (const auto& [cle, valeur] : champs)
        masque.append(CheminChamp{{cle}, cle});
    ecriture.masque = std::move(masque);
    valider(*m_backend, std::move(ecriture));
}

void EnvironnementSync::supprimerSurServeur(const QString& chemin)
{
    const QString projet = m_backend->options().projet;
    m_backend->serveur().executer([&](ServeurBackend& serveur) {
        Ecriture ecriture;
        ecriture.genre = Ecriture::Genre::Suppression;
        ecriture.chemin = chemin;
        serveur.magasin().valider(projet, {ecriture});
    });
}

void EnvironnementSync::activerRest()
{
    QSettings().setValue(QStringLiteral("rest/projet"), m_backend->options().projet);
    ConfigurationRest::definirRacine(m_backend->options().urlBackend);
    // Captured as a raw pointer: the token source must not be called once the environment is gone.
    KitCloud* kit = m_kit.get();
    ConfigurationRest::definirSourceJeton(
        [kit]() -> QCoro::Task<QString> { co_return co_await kit->auth().jetonId(); });
}

std::optional<Horodatage> EnvironnementSync::modificationSurServeur(const QString& chemin)
{
    const QString projet = m_backend->options().projet;
    std::optional<Horodatage> modification;
    // The result is filled by reference and returned just below, which relies on executer
    // finishing the lambda before it returns.
    m_backend->serveur().executer([&](ServeurBackend& serveur) {
        if (const std::optional<DocumentStocke> d = serveur.magasin().lire(projet, chemin))
            modification = d->modification;
    });
    return modification;
}

void EnvironnementSync::definirEnLigne(Conteneur& conteneur, bool enLigne)
{
    // Read first so that the flag's provider exists when the signal comes. On timeout a warning is
    // printed and the test goes on.
    conteneur.lire(estEnLigneProvider);
    definirEnLigne(enLigne);
    if (!QTest::qWaitFor([&] { return conteneur.lire(estEnLigneProvider) == enLigne; }))
        qWarning("Le drapeau de connexion n'a pas suivi.");
}
