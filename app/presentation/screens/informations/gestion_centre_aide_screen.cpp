/*
 * Shows help articles grouped by category in a two-level tree and lets the user search, add, edit,
 * export and import them. construire watches the article provider, copies its list into m_articles
 * and picks the loading, error or content page. afficherListe then rebuilds the tree from
 * m_articles, the search text and m_ouvertes, the set of open categories. The dialogs run as
 * detached coroutines that write through the repository and leave m_articles alone, so a change
 * reaches the tree when the provider delivers a new list. A coroutine that still needs the screen
 * after a wait checks a QPointer first, since the screen may have been destroyed meanwhile.
 */
#include "app/presentation/screens/informations/gestion_centre_aide_screen.h"

#include <exception>
#include <functional>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/core/repositories/informations/article_aide_repository.h"
#include "app/presentation/providers/informations/articles_aide_providers.h"
#include "app/presentation/screens/informations/dialogue_article_aide.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/bouton_ajout_flottant.h"
#include "app/presentation/widgets/boutons/bouton_barre.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/export_json_dialog.h"
#include "app/presentation/widgets/dialogues/import_json_dialog.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"
#include "platform/values/valeur.h"

namespace
{

// roleId sits on article titles and roleCategorie on section headings, so a row that lacks one of
// them yields an empty string for it.
constexpr int roleId = Qt::UserRole + 1;
constexpr int roleCategorie = Qt::UserRole + 2;

// Passed to the import dialog as its instructions. It spells out the keys and audience values, so
// it has to change together with what importerArticles accepts.
const QString consigneImport = QStringLiteral("Collez une liste JSON d'articles : [{\"titre\": \"...\", "
                                              "\"categorie\": \"...\", \"mots_cles\": [\"...\"], "
                                              "\"contenu\": \"...\", \"ordre\": 1, \"publics_cibles\": "
                                              "[\"dealer\"]}, ...]. Champ \"publics_cibles\" optionnel : "
                                              "absent ou vide = visible par tous (valeurs : boutique, "
                                              "preselectionne, dealer, superdealer, distributeur).");

} // namespace

GestionCentreAideScreen::GestionCentreAideScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("gestionCentreAideScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto* barre = new BarreApplication(QStringLiteral("Centre d'aide — Gestion"), this);
    connect(boutonBarre(QStringLiteral("exporterJson"), QStringLiteral("fleche_bas"),
                        QStringLiteral("Exporter en JSON"), barre),
            &QToolButton::clicked, this, [this] { lancerDetache(exporter(), this); });
    connect(boutonBarre(QStringLiteral("importerJson"), QStringLiteral("copier"),
                        QStringLiteral("Importer en masse (coller du JSON)"), barre),
            &QToolButton::clicked, this, [this] { lancerDetache(importer(), this); });
    colonne->addWidget(barre);
    m_pages = new QStackedWidget(this);
    colonne->addWidget(m_pages, 1);
    // The order of the addWidget calls fixes the indexes that construire uses: 0 for loading, 1
    // for the error, 2 for the content.
    m_pages->addWidget(pageChargement(m_pages));
    // A failed list offers to read it again rather than leaving the spinner for ever.
    auto* pageErreur = new QWidget(m_pages);
    auto* colonneErreur = new QVBoxLayout(pageErreur);
    colonneErreur->addStretch(1);
    m_erreur = new QLabel(pageErreur);
    m_erreur->setObjectName(QStringLiteral("erreurArticles"));
    m_erreur->setAlignment(Qt::AlignCenter);
    m_erreur->setWordWrap(true);
    appliquerStyleTexte(m_erreur, AppTextStyles::texteCourant());
    colonneErreur->addWidget(m_erreur);
    auto* reessayer = new QPushButton(QStringLiteral("Réessayer"), pageErreur);
    reessayer->setObjectName(QStringLiteral("reessayerArticles"));
    reessayer->setFlat(true);
    // Invalidating the provider that construire watches is what starts a new read; the button does
    // not change the page itself.
    connect(reessayer, &QPushButton::clicked, this,
            [this] { this->conteneur().invalider(tousLesArticlesAideProvider); });
    colonneErreur->addWidget(reessayer, 0, Qt::AlignHCenter);
    colonneErreur->addStretch(2);
    m_pages->addWidget(pageErreur);

    auto* contenu = new QWidget(m_pages);
    auto* disposition = new QVBoxLayout(contenu);
    disposition->setContentsMargins(16, 16, 16, 16);
    m_recherche = new AppTextField(QStringLiteral("Rechercher"), contenu);
    m_recherche->setObjectName(QStringLiteral("recherche"));
    m_recherche->definirIndication(QStringLiteral("Titre ou mot-clé..."));
    // Typing filters the articles already held in m_articles, without a new read from the
    // repository.
    connect(m_recherche->saisie(), &QLineEdit::textChanged, this, [this] { afficherListe(); });
    disposition->addWidget(m_recherche);
    m_message = new QLabel(contenu);
    m_message->setObjectName(QStringLiteral("messageImport"));
    m_message->setWordWrap(true);
    appliquerStyleTexte(m_message, AppTextStyles::texteCourant());
    // Stays hidden until an import reports a text through the montrer callback in importer.
    m_message->hide();
    disposition->addWidget(m_message);
    m_vide = new QLabel(QStringLiteral("Aucun article."), contenu);
    m_vide->setObjectName(QStringLiteral("aucunArticle"));
    m_vide->setAlignment(Qt::AlignCenter);
    appliquerStyleTexte(m_vide, AppTextStyles::texteCourant());
    disposition->addWidget(m_vide, 1);
    m_modele = new QStandardItemModel(this);
    m_liste = new QTreeView(contenu);
    m_liste->setObjectName(QStringLiteral("listeArticles"));
    m_liste->setHeaderHidden(true);
    m_liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_liste->setModel(m_modele);
    connect(m_liste, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        // A click on the status column is brought back to column 0, where the id is stored. A
        // section heading has no roleId, so its lookup finds no article and the click just leaves
        // the dialog closed.
        const QString id = index.siblingAtColumn(0).data(roleId).toString();
        if (m_parId.contains(id))
            lancerDetache(ouvrirDialogue(m_parId.value(id)), this);
    });
    // Open sections are remembered by the bare category, not by the displayed text: "Compte (3)"
    // turning into "Compte (4)" would otherwise look like a new, closed section.
    connect(m_liste, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { m_ouvertes.insert(index.data(roleCategorie).toString()); });
    connect(m_liste, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { m_ouvertes.remove(index.data(roleCategorie).toString()); });
    disposition->addWidget(m_liste, 1);
    m_pages->addWidget(contenu);

    m_ajouter = boutonAjoutFlottant(QStringLiteral("ajouterArticle"), QStringLiteral("Nouvel article"), this);
    connect(m_ajouter, &QPushButton::clicked, this,
            [this] { lancerDetache(ouvrirDialogue(std::nullopt), this); });
    // Registered last because construire uses the pages, labels, search field and tree created
    // above.
    partie([this](Lecteur& l) { construire(l); });
}

void GestionCentreAideScreen::resizeEvent(QResizeEvent* evenement)
{
    VueObservatrice::resizeEvent(evenement);
    placerBoutonFlottant(m_ajouter, this);
}

// Chooses the page from the provider's state. An error with earlier data still available does not
// take the error page, so a failed refresh leaves the articles usable.
void GestionCentreAideScreen::construire(Lecteur& l)
{
    const auto articles = l.watch(tousLesArticlesAideProvider);
    // A list that fails says so: a badly typed document would otherwise hide the whole editor.
    if (articles.aErreur() && !articles.aDonnee()) {
        m_erreur->setText(QStringLiteral("Erreur : ") + texteErreur(articles.exception()));
        m_pages->setCurrentIndex(1);
        return;
    }
    if (!articles.valeur()) {
        m_pages->setCurrentIndex(0);
        return;
    }
    // The sole place where m_articles is replaced; afficherListe reads it again at each change of
    // the search text.
    m_articles = *articles.valeur();
    afficherListe();
    m_pages->setCurrentIndex(2);
}

// Rebuilds the whole tree from m_articles. An empty search keeps each article, and m_parId ends up
// holding exactly the articles that are shown, which is where a click looks them up.
void GestionCentreAideScreen::afficherListe()
{
    const QString requete = m_recherche->texte();
    QList<AppArticleAide> filtres;
    m_parId.clear();
    for (const AppArticleAide& a : m_articles) {
        if (requete.isEmpty() || a.correspondARecherche(requete)) {
            filtres.append(a);
            m_parId.insert(a.id, a);
        }
    }
    // Clearing the model loses the expansion state, and setExpanded below fires the expanded
    // handler that writes to m_ouvertes. Working from a copy keeps the loop independent of those
    // writes.
    const QSet<QString> ouvertes = m_ouvertes;
    m_modele->clear();
    for (const auto& [categorie, articles] : grouperParCategorie(filtres)) {
        auto* section = new QStandardItem(QStringLiteral("%1 (%2)").arg(categorie).arg(articles.size()));
        // The raw category is kept beside the label because the label also carries the count and
        // could not serve as a stable key.
        section->setData(categorie, roleCategorie);
        section->setFont(AppTextStyles::texteCourant().avecGraisse(QFont::DemiBold).police());
        for (const AppArticleAide& a : articles) {
            auto* titre = new QStandardItem(a.titre);
            titre->setData(a.id, roleId);
            auto* statut = new QStandardItem(a.actif ? QStringLiteral("Actif") : QStringLiteral("Inactif"));
            statut->setForeground(QColor(a.actif ? CouleursApp::succes : CouleursApp::erreur));
            section->appendRow({titre, statut});
        }
        // The empty second item gives the heading the same two columns as its article rows.
        m_modele->appendRow({section, new QStandardItem()});
    }
    // clear() also drops the columns, so with no section appended the model would have none; this
    // keeps column 1 present for the resize below.
    m_modele->setColumnCount(2);
    for (int r = 0; r < m_modele->rowCount(); ++r) {
        const QModelIndex index = m_modele->index(r, 0);
        m_liste->setExpanded(index, ouvertes.contains(index.data(roleCategorie).toString()));
    }
    // Restores the full set, including categories the current search filters out, so they reopen
    // once the search is cleared.
    m_ouvertes = ouvertes;
    m_liste->resizeColumnToContents(1);
    m_vide->setVisible(filtres.isEmpty());
    m_liste->setVisible(!filtres.isEmpty());
}

// Opens the dialog for a new article when given nullopt, otherwise for the given one. The article
// is taken by value because the coroutine outlives the click, and m_parId may be rebuilt while the
// dialog is open.
QCoro::Task<> GestionCentreAideScreen::ouvrirDialogue(std::optional<AppArticleAide> article)
{
    // One dialog at a time: a second click while one is still a child of the screen does nothing.
    if (findChild<DialogueArticleAide*>())
        co_return;
    QPointer<GestionCentreAideScreen> moi(this);
    QPointer<DialogueArticleAide> dialogue = new DialogueArticleAide(article, this);
    const int resultat = co_await ouvrirEtAttendre(dialogue);
    // The dialog is a child of the screen, so either may have been deleted during the wait.
    if (!moi || !dialogue)
        co_return;
    // The entry is copied out before the dialog is scheduled for deletion, as the write below runs
    // after that.
    const SaisieArticleAide saisie = dialogue->saisie();
    const bool actif = dialogue->actif();
    dialogue->deleteLater();
    if (resultat != QDialog::Accepted)
        co_return;
    const auto depot = conteneur().lire(articleAideRepositoryProvider);
    try {
        // The active flag goes along when an existing article is changed; a new one is created
        // from the entry alone.
        if (article)
            co_await depot->modifierArticle(actif, article->id, saisie);
        else
            co_await depot->creerArticle(saisie);
    } catch (const std::exception&) {
        // No message: the list shows what was written.
    }
}

// Exports the full list from the repository, whatever the search field currently filters.
QCoro::Task<> GestionCentreAideScreen::exporter()
{
    QPointer<GestionCentreAideScreen> moi(this);
    const auto depot = conteneur().lire(articleAideRepositoryProvider);
    QList<Carte> elements;
    try {
        // Takes just the first list the stream delivers; later changes do not reach this export.
        const Flux<QList<AppArticleAide>> flux = depot->ecouterTousLesArticles();
        QCoro::Task<QList<AppArticleAide>> premier = flux.premier();
        const QList<AppArticleAide> articles = co_await std::move(premier);
        elements = articlesPourExport(articles);
    } catch (...) {
        const std::exception_ptr erreur = std::current_exception();
        // The failure can arrive after the screen is gone, and the message needs the screen as its
        // parent.
        if (moi)
            afficherMessage(this, QStringLiteral("Export impossible : ") + texteErreur(erreur),
                            BarreMessage::Genre::Erreur);
        co_return;
    }
    if (!moi)
        co_return;
    const QString nomFichier = QStringLiteral("articles_aide.json");
    const QString titre = QStringLiteral("Exporter les articles (JSON)");
    co_await ouvrirDialogueExportJson(this, elements, nomFichier, titre);
}

QCoro::Task<> GestionCentreAideScreen::importer()
{
    QPointer<GestionCentreAideScreen> moi(this);
    const auto depot = conteneur().lire(articleAideRepositoryProvider);
    // Captures its own copy of the repository handle, so the import does not go through the
    // screen.
    const std::function<QCoro::Task<int>(QList<Carte>)> importerListe = [depot](QList<Carte> elements) {
        return depot->importerArticles(std::move(elements));
    };
    // Called back by the import dialog with a text to show. The QPointer turns a late call into a
    // no-op once the screen is destroyed.
    const std::function<void(QString)> montrer = [moi](QString texte) {
        if (!moi)
            return;
        moi->m_message->setText(texte);
        moi->m_message->show();
    };
    const QString titre = QStringLiteral("Importer en masse (JSON)");
    co_await ouvrirDialogueImportJson(this, consigneImport, importerListe, montrer, titre);
}
