#include "app/presentation/screens/catalogue/articles_list_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/utils/libelle_prix_article.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/models/app_config_tva.h"
#include "app/data/models/app_user_profile.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/money/config_tva_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/barcode_scan_button.h"
#include "app/presentation/widgets/barre_application.h"
#include "app/presentation/widgets/catalogue/carte_article.h"
#include "app/presentation/widgets/indicateur_progression.h"
#include "app/presentation/widgets/list_search_field.h"
#include "app/presentation/widgets/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"

namespace
{
const auto articlesCachesProvider = familleFlux<QString>(
    QStringLiteral("articlesCachesProvider"),
    [](Ref& ref, const QString& boutiqueId) {
        return ref.watch(articleRepositoryProvider)->ecouterArticlesAdaptatif(boutiqueId);
    },
    OptionsProvider{.liberationAuto = true});

QLabel* texteCentre(const QString& texte, const QString& nom, QWidget* parent)
{
    auto* label = new QLabel(texte, parent);
    label->setObjectName(nom);
    label->setAlignment(Qt::AlignCenter);
    appliquerStyleTexte(label, AppTextStyles::texteCourant());
    return label;
}
} // namespace

ArticlesListScreen::ArticlesListScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_reseau(new QNetworkAccessManager(this))
{
    setObjectName(QStringLiteral("articlesListScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto* barre = new BarreApplication(QStringLiteral("Articles"), this);
    auto* scan = new BarcodeScanButton(barre, QColor(CouleursApp::surface));
    scan->setObjectName(QStringLiteral("scanArticles"));
    barre->layout()->addWidget(scan);
    connect(scan, &BarcodeScanButton::codeScanne, this, [this](const QString& code) {
        if (m_recherche)
            m_recherche->definirRecherche(code);
    });
    colonne->addWidget(barre);
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);

    m_ajouter = new QPushButton(QStringLiteral("+"), this);
    m_ajouter->setObjectName(QStringLiteral("boutonAjouterArticle"));
    m_ajouter->setAccessibleName(QStringLiteral("Nouvel article"));
    m_ajouter->setFixedSize(56, 56);
    m_ajouter->setCursor(Qt::PointingHandCursor);
    m_ajouter->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 28px;"
                       " font-size: 26px; font-weight: 700; }")
            .arg(CouleursApp::nomCss(CouleursApp::primaire), CouleursApp::nomCss(CouleursApp::surface)));
    connect(m_ajouter, &QPushButton::clicked, this,
            [this] { this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/articles/nouveau")); });
    auto* ligneAjout = new QHBoxLayout;
    ligneAjout->setContentsMargins(16, 8, 16, 16);
    ligneAjout->addStretch(1);
    ligneAjout->addWidget(m_ajouter);
    colonne->addLayout(ligneAjout);
    m_ajouter->hide();

    partie([this](Lecteur& l) { construire(l); });
}

ArticlesListScreen::~ArticlesListScreen() = default;

void ArticlesListScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    const EtatAsync<AppConfigTva> etatTva = l.watch(configTvaProvider);
    const EtatAsync<int> etatDecimales = l.watch(decimalesDeviseBoutiqueProvider);
    if (!boutique || !permissions.aDonnee()) {
        m_ajouter->hide();
        remplacerCorps(pageChargement(this));
        return;
    }
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    const auto permis = [&](const QString& action) {
        return aLaPermission(action, QStringLiteral("stock"), *permissions.valeur(), type);
    };
    if (!permis(QStringLiteral("voir_stock"))) {
        m_ajouter->hide();
        remplacerCorps(
            texteCentre(QStringLiteral("— Accès restreint —"), QStringLiteral("accesRestreint"), this));
        return;
    }
    const bool modifiable = permis(QStringLiteral("creer_modifier_article"));
    m_ajouter->setVisible(modifiable);
    const std::optional<QList<ArticlesTableData>> lignes =
        l.watch(articlesCachesProvider(*boutique)).valeur();
    if (!lignes) {
        remplacerCorps(pageChargement(this));
        return;
    }
    if (lignes->isEmpty()) {
        remplacerCorps(texteCentre(QStringLiteral("Aucun article."), QStringLiteral("aucunArticle"), this));
        return;
    }
    if (!m_recherche || m_boutiqueListe != boutique) {
        auto* recherche =
            new ListSearchField(QStringLiteral("Rechercher ou scanner un code-barres..."), this);
        recherche->setObjectName(QStringLiteral("rechercheArticles"));
        remplacerCorps(recherche);
        m_recherche = recherche;
        m_boutiqueListe = boutique;
    }
    const AppConfigTva config = etatTva.aDonnee() ? *etatTva.valeur() : AppConfigTva();
    const int decimales = etatDecimales.aDonnee() ? *etatDecimales.valeur() : 0;
    const QString boutiqueId = *boutique;
    m_recherche->definirElements<ArticlesTableData>(
        *lignes,
        [](const ArticlesTableData& a) -> QString {
            return a.nom + QLatin1Char(' ') + a.ref + QLatin1Char(' ') + a.codeBarre.value_or(QString());
        },
        [this, config, decimales, modifiable,
         boutiqueId](const QList<ArticlesTableData>& retenus) -> QWidget* {
            auto* modele = new ModeleListe<ArticlesTableData>([](const ArticlesTableData& a) { return a.id; },
                                                              [](const ArticlesTableData& a, int role) {
                                                                  return role == Qt::DisplayRole
                                                                             ? QVariant(a.nom)
                                                                             : QVariant();
                                                              });
            modele->remplacer(retenus);
            BaseDocuments* documents = this->conteneur().lire(firestoreProvider);
            std::shared_ptr<AppDatabase> database = this->conteneur().lire(appDatabaseProvider);
            auto* liste = new VueListeCartes(
                nullptr,
                [this, modele, config, decimales, modifiable, boutiqueId, documents,
                 database](const QModelIndex& index, QWidget* parent) -> QWidget* {
                    const ArticlesTableData& article = modele->ligne(index.row());
                    auto* carte =
                        new CarteArticle(article, libellePrixArticle(article, config, decimales), *documents,
                                         database->operationsEnAttenteDao(), m_reseau, parent);
                    const QString id = article.id;
                    connect(carte, &QPushButton::clicked, this, [this, modifiable, boutiqueId, id] {
                        if (modifiable)
                            lancerDetache(ouvrirEdition(boutiqueId, id), this);
                    });
                    return carte;
                });
            liste->setObjectName(QStringLiteral("listeArticles"));
            modele->setParent(liste);
            liste->setModel(modele);
            return liste;
        });
}

void ArticlesListScreen::remplacerCorps(QWidget* corps)
{
    if (corps != m_recherche.data())
        m_recherche.clear();
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
}

QCoro::Task<> ArticlesListScreen::ouvrirEdition(QString boutiqueId, QString articleId)
{
    if (m_ouvertureEnCours)
        co_return;
    QPointer<ArticlesListScreen> moi(this);
    m_ouvertureEnCours = true;
    std::optional<AppArticle> trouve;
    std::exception_ptr erreur;
    try {
        const QList<AppArticle> articles =
            co_await conteneur().lire(articleRepositoryProvider)->ecouterArticles(boutiqueId).premier();
        for (const AppArticle& article : articles) {
            if (article.id == articleId) {
                trouve = article;
                break;
            }
        }
    } catch (...) {
        erreur = std::current_exception();
    }
    if (!moi)
        co_return;
    m_ouvertureEnCours = false;
    if (erreur)
        std::rethrow_exception(erreur);
    if (!trouve) {
        afficherMessage(this, QStringLiteral("Article introuvable."), BarreMessage::Genre::Info, 4000);
        co_return;
    }
    conteneur().lire(appRouterProvider)->push(QStringLiteral("/articles/%1/edition").arg(articleId), *trouve);
}
