/*
 * Shows a form that launches a production for one article and, once it is created, opens that
 * production in place of the form. The constructor builds the widgets, then registers a block that
 * follows the active shop and the gerer_productions permission and starts the article load when a
 * shop is first known. afficher() derives the visible page and the enabled fields from m_permis,
 * m_chargement and m_enregistrement, so whoever changes one of them calls it afterwards. _lancer()
 * checks the input, locks the form and sends the creation.
 */
#include "app/presentation/screens/stock/create_production_screen.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/stock/production_repository.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/providers/stock/production_repository_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/router/remplacement.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"

CreateProductionScreen::CreateProductionScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("createProductionScreen"));
    const CadreOperationStock cadre = cadreOperationStock(this, QStringLiteral("Lancer une production"));
    // Found by object name in the frame just built, so it has to follow cadreOperationStock().
    // afficher() uses the pointer without testing it.
    m_titre = findChild<QLabel*>(QStringLiteral("titreBarre"));
    m_pageChargement = cadre.chargement;
    m_restreint = cadre.restreint;
    m_formulaire = cadre.formulaire;
    QVBoxLayout* colonne = cadre.colonne;
    m_reference = champTexte(QStringLiteral("champReference"), QStringLiteral("Référence"),
                             QStringLiteral("Ex : Production savons artisanaux — lot 3"), {}, m_formulaire);
    colonne->addWidget(m_reference);
    m_article = new SearchSelectField(QStringLiteral("Article ciblé"), m_formulaire);
    m_article->setObjectName(QStringLiteral("champArticle"));
    connect(m_article, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_articleId = id;
        m_article->definirIdSelectionne(id);
    });
    colonne->addWidget(m_article);
    m_quantite = champTexte(QStringLiteral("champQuantitePrevue"), QStringLiteral("Quantité prévue"),
                            QStringLiteral("Optionnel, informatif"), {}, m_formulaire);
    colonne->addWidget(m_quantite);
    m_notes = champTexte(QStringLiteral("champNotes"), QStringLiteral("Notes"), QStringLiteral("Optionnel"),
                         {}, m_formulaire);
    colonne->addWidget(m_notes);
    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, m_formulaire);
    colonne->addWidget(m_erreur);
    m_lancer = new PrimaryButton(
        QStringLiteral("Lancer la production"), [this] { lancerDetache(_lancer(), this); }, m_formulaire);
    m_lancer->setObjectName(QStringLiteral("lancerProduction"));
    colonne->addWidget(m_lancer);
    m_indicateur = indicateurProgression(m_formulaire, QStringLiteral("enregistrement"));
    colonne->addWidget(m_indicateur, 0, Qt::AlignHCenter);

    // Registered after all the widgets exist, because the block calls afficher(), which touches
    // them.
    partie([this](Lecteur& l) {
        const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
        m_permis = permissionStock(l, QStringLiteral("gerer_productions"));
        // The block can run again when a watched value changes; m_chargementDemande makes sure the
        // articles are loaded only once.
        if (boutique && !m_chargementDemande) {
            m_chargementDemande = true;
            lancerDetache(charger(*boutique), this);
        }
        afficher();
    });
}

CreateProductionScreen::~CreateProductionScreen() = default;

// The shop id is taken by value so that the coroutine owns its copy; a reference to the caller's
// local would dangle after the first wait.
QCoro::Task<> CreateProductionScreen::charger(QString boutiqueId)
{
    QPointer<CreateProductionScreen> moi(this);
    const std::shared_ptr<ArticleRepository> depot = conteneur().lire(articleRepositoryProvider);
    QCoro::Task<QList<ArticlesTableData>> lecture = depot->ecouterArticlesAdaptatif(boutiqueId).premier();
    const QList<ArticlesTableData> articles = co_await std::move(lecture);
    // The screen may have been closed during the read, so this test has to precede any use of a
    // member.
    if (!moi)
        co_return;
    QList<SearchSelectItem> items;
    // Only active physical articles are offered; a service or an inactive article never reaches
    // the picker.
    for (const ArticlesTableData& a : articles)
        if (a.type == QLatin1String("physique") && a.statut == QLatin1String("actif")) {
            // Appending without clearing first relies on charger() being started once.
            m_articles.append(a);
            items.append({a.id, a.nom});
        }
    m_article->definirItems(items);
    m_chargement = false;
    afficher();
}

void CreateProductionScreen::afficher()
{
    // An unset m_permis means the permission is not known yet, which differs from a refusal. The
    // loading page stays until both the articles and the permission are there, then exactly one of
    // the restricted notice and the form shows. With articles loaded and m_permis false, pret is
    // true and permis false, so the notice appears under the title "Nouvelle production".
    const bool pret = !m_chargement && m_permis.has_value();
    const bool permis = m_permis.value_or(false);
    m_pageChargement->setVisible(!pret);
    m_restreint->setVisible(pret && !permis);
    m_formulaire->setVisible(pret && permis);
    m_titre->setText(pret && !permis ? QStringLiteral("Nouvelle production")
                                     : QStringLiteral("Lancer une production"));
    // The casts give the braced list a single element type; the loop could not deduce one from the
    // different widget classes.
    for (QWidget* champ : {static_cast<QWidget*>(m_reference), static_cast<QWidget*>(m_article),
                           static_cast<QWidget*>(m_quantite), static_cast<QWidget*>(m_notes)})
        champ->setEnabled(!m_enregistrement);
    m_lancer->setVisible(!m_enregistrement);
    m_indicateur->setVisible(m_enregistrement);
}

QCoro::Task<> CreateProductionScreen::_lancer()
{
    // m_enregistrement is set before the wait, so a repeated start while a creation is pending
    // ends here.
    if (m_enregistrement)
        co_return;
    // The checks come before the lock, so an early return leaves the form editable. A reference
    // made only of spaces counts as empty.
    const QString reference = m_reference->texte().trimmed();
    if (reference.isEmpty()) {
        definirMessage(m_erreur, QStringLiteral("La référence est obligatoire."));
        co_return;
    }
    if (!m_articleId) {
        definirMessage(m_erreur, QStringLiteral("Sélectionnez un article."));
        co_return;
    }
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur = c.lire(firebaseAuthProvider)->utilisateurActuel();
    if (!boutique || !utilisateur)
        co_return;
    QPointer<CreateProductionScreen> moi(this);
    m_enregistrement = true;
    definirMessage(m_erreur, std::nullopt);
    afficher();
    // The quantity is optional: when no number can be read from the field, the production is
    // created without one and no error is shown.
    const std::optional<Nombre> quantite = lireNombrePoint(m_quantite->texte().trimmed());
    const QString notes = m_notes->texte().trimmed();
    // Blank notes are passed as absent, not as an empty text: "  " is trimmed to nothing and
    // becomes nullopt.
    const std::optional<QString> notesGardees =
        notes.isEmpty() ? std::nullopt : std::optional<QString>(notes);
    const std::shared_ptr<ProductionRepository> depot = c.lire(productionRepositoryProvider);
    // Fetched before the wait and held by shared pointer, so the router stays alive until the
    // navigation at the end.
    const std::shared_ptr<Routeur> routeur = c.lire(appRouterProvider);
    std::optional<QString> id;
    std::exception_ptr echec;
    try {
        QCoro::Task<QString> creation = depot->creerProduction(*m_articleId, utilisateur->uid, *boutique,
                                                               notesGardees, quantite, reference);
        id = co_await std::move(creation);
    } catch (...) {
        // Stored so that the test on moi comes first; showing the error needs a screen that still
        // exists.
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    // After a failure the form is unlocked with its fields untouched, so the user can try again
    // without retyping.
    if (echec) {
        m_enregistrement = false;
        definirMessage(m_erreur, texteEchecOperation(echec));
        afficher();
        co_return;
    }
    // On success m_enregistrement stays true, which keeps the button hidden until the screen is
    // replaced and prevents a second creation. The message comes before the replacement because it
    // needs this screen, and id is set here since no exception was caught.
    afficherMessage(this, QStringLiteral("Production lancée."), BarreMessage::Genre::Succes);
    remplacer(*routeur, QStringLiteral("/productions/") + *id);
}
