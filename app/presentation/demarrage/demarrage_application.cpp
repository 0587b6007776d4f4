/*
 * Starts the application step by step and swaps the view on screen as it goes: start-up screen,
 * then root view or error screen. demarrer drives the sequence and turns failures into a title and
 * a detail, while preparer chooses the backend, restores the session and publishes the shared
 * context. The objects made on the way are kept as members, because callbacks and the context hold
 * plain pointers to them. Their teardown order therefore matters.
 */
#include "app/presentation/demarrage/demarrage_application.h"

#include <QCoroFuture>
#include <QDebug>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "app/core/services/rest/configuration_rest.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/reglages.h"
#include "app/data/sources/contexte_application.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/fenetre/geometrie_fenetre.h"
#include "app/presentation/my_app.h"
#include "app/presentation/screens/shell/demarrage_screen.h"
#include "app/presentation/screens/shell/erreur_demarrage_screen.h"
#include "backend/index_composites_declares.h"
#include "backend/serveur_embarque.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/system/connectivite.h"
#include "platform/system/dossiers.h"
#include "platform/system/horloge_provider.h"
#include "platform/system/stockage_securise.h"

namespace
{

// A step that failed: what the error screen says.
class EchecDemarrage final : public Erreur
{
public:
    // The detail becomes the base class's message, so only the title needs a field of its own.
    EchecDemarrage(QString titre, QString detail)
        : Erreur(detail)
        , m_titre(std::move(titre))
    {
    }
    const QString& titre() const { return m_titre; }

private:
    QString m_titre;
};

QString messageDe(const std::exception& e)
{
    // An Erreur carries its message as a QString; other exceptions offer only the bytes of what(),
    // read as UTF-8.
    if (const auto* erreur = dynamic_cast<const Erreur*>(&e)) {
        return erreur->message();
    }
    return QString::fromUtf8(e.what());
}

const QString titreStockage = QStringLiteral("Le stockage sécurisé de l'appareil est inaccessible.");

} // namespace

OptionsDemarrage OptionsDemarrage::depuisEnvironnement()
{
    OptionsDemarrage options;
    options.urlBackend = qEnvironmentVariable("TALVO_BACKEND_URL").trimmed();
    return options;
}

DemarrageApplication::DemarrageApplication(OptionsDemarrage options)
    : m_options(std::move(options))
{
}

DemarrageApplication::~DemarrageApplication()
{
    // The view goes first, since MyApp is built on the container. The connectivity subscription is
    // cancelled while its container still exists, and the context is emptied last so that its
    // plain pointers do not outlive this object.
    m_fenetre.reset();
    m_connectiviteKit.annuler();
    m_conteneur.reset();
    definirContexteApplication({});
}

void DemarrageApplication::ouvrir()
{
    afficher(m_options.creerEcranDemarrage ? m_options.creerEcranDemarrage()
                                           : std::make_unique<DemarrageScreen>());
}

QCoro::Task<> DemarrageApplication::demarrer()
{
    // The handlers only fill these texts, and an empty titre means success. A new handler must
    // therefore set a title, or the code below would go on to build the root view.
    QString titre;
    QString detail;
    try {
        // Shown at once: the backend, the kit and the root view are made while it is painted.
        if (!m_fenetre)
            ouvrir();
        co_await preparer();
    } catch (const EchecDemarrage& e) {
        // This handler must stay before the general one, which would otherwise catch the same
        // exception and replace the step's own title.
        titre = e.titre();
        detail = e.message();
    } catch (const std::exception& e) {
        titre = QStringLiteral("Talvo n'a pas pu démarrer.");
        detail = messageDe(e);
    }
    if (!titre.isEmpty()) {
        qWarning().noquote() << "Démarrage :" << titre << detail;
        afficher(std::make_unique<ErreurDemarrageScreen>(titre, detail));
        co_return;
    }
    afficher(std::make_unique<MyApp>(*m_conteneur));
}

QCoro::Task<> DemarrageApplication::preparer()
{
    const QString projet = lireReglage(Reglages::projetBackend);
    QUrl url;
    // No address means that the embedded server is used; otherwise m_serveur stays null, which is
    // also how backendEmbarque is worked out further down.
    if (m_options.urlBackend.isEmpty()) {
        ServeurBackend::Options o;
        o.dossierDonnees = m_options.dossierBackend.isEmpty()
                               ? dossierDonneesApplication() + QStringLiteral("/backend")
                               : m_options.dossierBackend;
        o.services.comptes.projet = projet;
        o.indexComposites = indexCompositesDeclares();
        try {
            m_serveur = std::make_unique<ServeurEmbarque>(o, ServeurEmbarque::Differe{projet});
            co_await m_serveur->demarrage();
        } catch (const std::exception& e) {
            throw EchecDemarrage(QStringLiteral("Le serveur local de Talvo n'a pas pu démarrer."),
                                 messageDe(e));
        }
        // Read only once the awaited start has completed.
        url = m_serveur->url();
    } else {
        url = QUrl(m_options.urlBackend, QUrl::StrictMode);
        // A missing scheme is caught here: "localhost:8080" parses with "localhost" as its scheme
        // and is refused.
        const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
        if (!url.isValid() || !web || url.host().isEmpty()) {
            throw EchecDemarrage(QStringLiteral("L'adresse du serveur n'est pas valide."),
                                 QStringLiteral("TALVO_BACKEND_URL vaut « %1 » ; attendu : http://hôte:port.")
                                     .arg(m_options.urlBackend));
        }
    }

    m_stockage = m_options.creerStockage ? m_options.creerStockage() : creerStockageSecurise();
    // Made before the kit, which reads "now" from the container's clock; kept once start-up succeeds.
    auto conteneur = std::make_unique<Conteneur>();
    OptionsCloud options;
    options.urlBackend = url;
    options.projet = projet;
    options.bucket = lireReglage(Reglages::bucketStockage);
    options.cleApi = lireReglage(Reglages::cleApiWeb);
    options.region = lireReglage(Reglages::regionFonctions);
    options.dossierCopieLocale = dossierDonneesApplication() + QStringLiteral("/copie_locale");
    options.delaiReseauMs = lireReglage(Reglages::delaiReponseServeurMs);
    m_kit = std::make_unique<KitCloud>(options, *m_stockage, *conteneur->lire(horlogeProvider));
    KitCloud* kit = m_kit.get();
    ConfigurationRest::definirRacine(url);
    // The lambda asks the kit for the token when it is called, so requests are not tied to a token
    // read at start-up.
    ConfigurationRest::definirSourceJeton([kit]() { return kit->auth().jetonId(); });

    // A kept session that cannot be checked now (backend out of reach) is resumed later by the kit.
    QString echecStockage;
    // Only a secure storage failure stops the start-up here. Any other failure is logged and the
    // start-up goes on without the resumed session.
    try {
        co_await kit->auth().restaurer();
    } catch (const ErreurStockageSecurise& e) {
        echecStockage = e.message();
    } catch (const std::exception& e) {
        qWarning().noquote() << "Démarrage : session non reprise :" << messageDe(e);
    }
    if (!echecStockage.isEmpty()) {
        throw EchecDemarrage(titreStockage, echecStockage);
    }

    m_connectivite = m_options.creerConnectivite ? m_options.creerConnectivite()
                                                 : std::make_unique<SourceConnectiviteQt>();
    ContexteApplication contexte;
    contexte.kit = kit;
    contexte.stockage = m_stockage.get();
    contexte.connectivite = m_connectivite.get();
    contexte.backendEmbarque = m_serveur != nullptr;
    definirContexteApplication(contexte);

    try {
        // Here any exception counts as a storage failure, unlike during the session restore above.
        co_await AppareilIdService::initialiser(*m_stockage);
    } catch (const std::exception& e) {
        echecStockage = messageDe(e);
    }
    if (!echecStockage.isEmpty()) {
        throw EchecDemarrage(titreStockage, echecStockage);
    }

    // demarrer dereferences m_conteneur as soon as this coroutine ends normally, so it must be set
    // by then. After an earlier failure it stays empty and the error screen does without it.
    m_conteneur = std::move(conteneur);
    // The user is looked up at each call, so the database follows sign-in and sign-out; signed out
    // gives no value.
    m_conteneur->lire(appDatabaseProvider)->definirLireUidCourant([kit]() -> std::optional<QString> {
        const std::optional<UtilisateurCloud>& utilisateur = kit->auth().utilisateurActuel();
        return utilisateur ? std::optional<QString>(utilisateur->uid) : std::nullopt;
    });
    // The subscription is kept in a member so that the destructor can cancel it.
    m_connectiviteKit = m_conteneur->ecouter(
        estEnLigneProvider, [kit](bool enLigne) { kit->definirEnLigne(enLigne); }, true);
}

void DemarrageApplication::afficher(std::unique_ptr<QWidget> fenetre)
{
    if (QWidget* hote = m_options.fenetreHote) {
        // The layout is made for the first view and reused for the next ones, each filling the
        // host without margins.
        if (!hote->layout()) {
            auto* disposition = new QVBoxLayout(hote);
            disposition->setContentsMargins(0, 0, 0, 0);
        }
        fenetre->setParent(hote);
        hote->layout()->addWidget(fenetre.get());
        // The assignment destroys the view shown before, which also takes it out of the host's
        // layout.
        m_fenetre = std::move(fenetre);
        m_fenetre->show();
        return;
    }
    // The window takes the place of the one shown before (the start-up screen).
    if (m_fenetre) {
        // Copied while the old window still exists, so the new one opens at the same place and
        // size.
        fenetre->setGeometry(m_fenetre->geometry());
    } else {
        fenetre->resize(1280, 800);
    }
    fenetre->show();
    // The old window is destroyed only now, after the new one is shown, so the screen is not left
    // without a window in between.
    m_fenetre = std::move(fenetre);
    ouvrirFenetrePrincipale(m_fenetre.get());
}
