/*
 * Fills the shop list screen with article cards that can be searched and scanned. The constructor
 * gives the base class its names, route, permissions and messages, then adds a scan button that
 * writes into the current search field. construire reads the access, VAT settings, decimals and
 * cached rows, and hands the search field two callbacks: one gives the text to match, the other
 * builds the card list for the rows kept. A tap on a card leads to ouvrirEdition, which looks the
 * article up through the repository before the edit route opens.
 */
#include "app/presentation/screens/catalogue/articles_list_screen.h"

#include <QLayout>
#include <QNetworkAccessManager>
#include <QPushButton>

#include "app/core/utils/catalogue/libelle_prix_article.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/models/catalogue/app_config_tva.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/money/config_tva_provider.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/catalogue/carte_article.h"
#include "app/presentation/widgets/champs/barcode_scan_button.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/state/tache_detachee.h"

namespace
{
// Keyed by shop id, so another active shop gets its own stream and not the rows of the previous
// one.
const auto articlesCachesProvider = familleFlux<QString>(
    QStringLiteral("articlesCachesProvider"),
    [](Ref& ref, const QString& boutiqueId) {
        return ref.watch(articleRepositoryProvider)->ecouterArticlesAdaptatif(boutiqueId);
    },
    OptionsProvider{.liberationAuto = true});
} // namespace

ArticlesListScreen::ArticlesListScreen(Conteneur& conteneur, QWidget* parent)
    : EcranListeBoutique(conteneur,
                         {.nomEcran = QStringLiteral("articlesListScreen"),
                          .titre = QStringLiteral("Articles"),
                          .nomAjout = QStringLiteral("boutonAjouterArticle"),
                          .bulleAjout = QStringLiteral("Nouvel article"),
                          .routeAjout = QStringLiteral("/articles/nouveau"),
                          .module = QStringLiteral("stock"),
                          .permissionVoir = QStringLiteral("voir_stock"),
                          .vide = QStringLiteral("Aucun article."),
                          .nomVide = QStringLiteral("aucunArticle"),
                          .invite = QStringLiteral("Rechercher ou scanner un code-barres..."),
                          .nomRecherche = QStringLiteral("rechercheArticles")},
                         parent)
    , m_reseau(new QNetworkAccessManager(this))
{
    auto* scan = new BarcodeScanButton(barre(), QColor(CouleursApp::surface));
    scan->setObjectName(QStringLiteral("scanArticles"));
    barre()->layout()->addWidget(scan);
    // A scanned code becomes the search text, and it finds the article because construire puts the
    // barcode in the text to match. While there is no search field the scan is dropped.
    connect(scan, &BarcodeScanButton::codeScanne, this, [this](const QString& code) {
        if (ListSearchField* recherche = rechercheCourante())
            recherche->definirRecherche(code);
    });
    partie([this](Lecteur& l) { construire(l); });
}

ArticlesListScreen::~ArticlesListScreen() = default;

void ArticlesListScreen::construire(Lecteur& l)
{
    // Both values are watched ahead of the early returns, so they are read on each pass, even one
    // that stops for lack of access or rows.
    const EtatAsync<AppConfigTva> etatTva = l.watch(configTvaProvider);
    const EtatAsync<int> etatDecimales = l.watch(decimalesDeviseBoutiqueProvider);
    const std::optional<Acces> acces = lireAcces(l);
    if (!acces)
        return;
    const bool modifiable = acces->permis(QStringLiteral("creer_modifier_article"));
    boutonAjout()->setVisible(modifiable);
    const std::optional<QList<ArticlesTableData>> lignes =
        l.watch(articlesCachesProvider(acces->boutique)).valeur();
    // The dereference of lignes below relies on recherchePour giving no field as long as there are
    // no rows.
    ListSearchField* recherche = recherchePour(lignes, acces->boutique);
    if (!recherche)
        return;
    // Default VAT settings and 0 decimals fill in until the real ones are there, so the cards need
    // not wait for them.
    const AppConfigTva config = etatTva.aDonnee() ? *etatTva.valeur() : AppConfigTva();
    const int decimales = etatDecimales.aDonnee() ? *etatDecimales.valeur() : 0;
    const QString boutiqueId = acces->boutique;
    recherche->definirElements<ArticlesTableData>(
        *lignes,
        [](const ArticlesTableData& a) -> QString {
            // Name, reference and barcode are joined by spaces: "Riz", "R12" and "376" give "Riz
            // R12 376". An article without a barcode just ends with a space.
            return a.nom + QLatin1Char(' ') + a.ref + QLatin1Char(' ') + a.codeBarre.value_or(QString());
        },
        [this, config, decimales, modifiable,
         boutiqueId](const QList<ArticlesTableData>& retenus) -> QWidget* {
            // The id identifies a row, and the name is its display text; other roles get an empty
            // value.
            auto* modele = new ModeleListe<ArticlesTableData>([](const ArticlesTableData& a) { return a.id; },
                                                              [](const ArticlesTableData& a, int role) {
                                                                  return role == Qt::DisplayRole
                                                                             ? QVariant(a.nom)
                                                                             : QVariant();
                                                              });
            modele->remplacer(retenus);
            BaseDocuments* documents = this->conteneur().lire(firestoreProvider);
            // The card callback keeps a copy of this pointer, so the database lives as long as the
            // list can still build cards from its DAO.
            std::shared_ptr<AppDatabase> database = this->conteneur().lire(appDatabaseProvider);
            auto* liste = new VueListeCartes(
                nullptr,
                [this, modele, config, decimales, modifiable, boutiqueId, documents,
                 database](const QModelIndex& index, QWidget* parent) -> QWidget* {
                    const ArticlesTableData& article = modele->ligne(index.row());
                    auto* carte =
                        new CarteArticle(article, libellePrixArticle(article, config, decimales), *documents,
                                         database->operationsEnAttenteDao(), m_reseau, parent);
                    // The click comes later, when the model's row may have changed, so the handler
                    // keeps its own copy of the id and not the reference.
                    const QString id = article.id;
                    connect(carte, &QPushButton::clicked, this, [this, modifiable, boutiqueId, id] {
                        // Without the right to modify, the card still takes the click but nothing
                        // opens.
                        if (modifiable)
                            lancerDetache(ouvrirEdition(boutiqueId, id), this);
                    });
                    return carte;
                });
            liste->setObjectName(QStringLiteral("listeArticles"));
            // The model was created without a parent. Giving it to the list ties their lifetimes,
            // which the raw pointer captured by the card callback depends on.
            modele->setParent(liste);
            liste->setModel(modele);
            return liste;
        });
}

// Takes the first value of ecouterArticles, not the adaptive stream that feeds the list, so the
// form starts from that reading. The lambda holds the repository by shared pointer because the
// lookup may outlast this call. For the id "a1" the route is "/articles/a1/edition".
QCoro::Task<> ArticlesListScreen::ouvrirEdition(QString boutiqueId, QString articleId)
{
    const std::shared_ptr<ArticleRepository> depot = conteneur().lire(articleRepositoryProvider);
    return ouvrirTrouve<AppArticle>(
        [depot, boutiqueId] { return depot->ecouterArticles(boutiqueId).premier(); }, articleId,
        QStringLiteral("/articles/%1/edition").arg(articleId), QStringLiteral("Article introuvable."), true);
}
