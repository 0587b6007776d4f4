/*
 * Lists the help articles meant for the current user's audience, grouped by category, filters them
 * as the user types and opens one in a dialog. Three pages are stacked in a fixed order: loading
 * at 0, error at 1 and content at 2. construire() chooses the page from the articles and the
 * profile and stores both in members; afficherListe() rebuilds the tree from those members, so a
 * search needs no new read. m_parId links a clicked row to its article and is refilled together
 * with the tree.
 */
#include "app/presentation/screens/informations/centre_aide_screen.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/presentation/providers/informations/articles_aide_providers.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/informations/contenu_article.h"
#include "platform/values/texte_erreur.h"

namespace
{

// Keeps the article's id on its row, apart from the displayed title. Application roles start at
// Qt::UserRole.
constexpr int roleId = Qt::UserRole + 1;

} // namespace

CentreAideScreen::CentreAideScreen(Conteneur& conteneur, bool, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("centreAideScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Centre d'aide"), this));
    m_pages = new QStackedWidget(this);
    colonne->addWidget(m_pages, 1);
    m_pages->addWidget(pageChargement(m_pages));
    m_erreur = new QLabel(m_pages);
    m_erreur->setObjectName(QStringLiteral("erreurArticles"));
    m_erreur->setAlignment(Qt::AlignCenter);
    m_erreur->setWordWrap(true);
    appliquerStyleTexte(m_erreur, AppTextStyles::texteCourant());
    m_pages->addWidget(m_erreur);

    auto* contenu = new QWidget(m_pages);
    auto* disposition = new QVBoxLayout(contenu);
    disposition->setContentsMargins(16, 16, 16, 16);
    m_recherche = new AppTextField(QStringLiteral("Rechercher"), contenu);
    m_recherche->setObjectName(QStringLiteral("recherche"));
    m_recherche->definirIndication(QStringLiteral("Ex : créer une vente, inventaire, signature..."));
    connect(m_recherche->saisie(), &QLineEdit::textChanged, this, [this] { afficherListe(); });
    disposition->addWidget(m_recherche);
    m_vide = new QLabel(QStringLiteral("Aucun article trouvé."), contenu);
    m_vide->setObjectName(QStringLiteral("aucunArticle"));
    m_vide->setAlignment(Qt::AlignCenter);
    appliquerStyleTexte(m_vide, AppTextStyles::texteCourant());
    disposition->addWidget(m_vide, 1);
    // Owned by the screen, because setModel() does not give the view ownership of its model.
    m_modele = new QStandardItemModel(this);
    m_liste = new QTreeView(contenu);
    m_liste->setObjectName(QStringLiteral("listeArticles"));
    m_liste->setHeaderHidden(true);
    m_liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_liste->setModel(m_modele);
    // Category rows carry no id under roleId, so a click on one finds no article and opens
    // nothing.
    connect(m_liste, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        const QString id = index.data(roleId).toString();
        if (m_parId.contains(id))
            ouvrirArticle(m_parId.value(id));
    });
    disposition->addWidget(m_liste, 1);
    m_pages->addWidget(contenu);
    // Registered once all the pages exist, since construire() writes to their widgets.
    partie([this](Lecteur& l) { construire(l); });
}

void CentreAideScreen::construire(Lecteur& l)
{
    const auto articles = l.watch(articlesAideActifsProvider);
    const auto profil = l.watch(currentUserProfileProvider);
    // An error wins over loading, and the articles' error wins over the profile's. If neither
    // failed, the null pointer makes the test below false.
    const std::exception_ptr erreur = articles.aErreur() ? articles.exception()
                                      : profil.aErreur() ? profil.exception()
                                                         : std::exception_ptr();
    if (erreur) {
        m_erreur->setText(QStringLiteral("Erreur : ") + texteErreur(erreur));
        m_pages->setCurrentIndex(1);
        return;
    }
    const std::optional<AppUserProfile> p = profilCourant(profil);
    // Both are needed before anything is listed: without the profile there is no audience to
    // filter the articles by.
    if (!articles.valeur() || !p) {
        m_pages->setCurrentIndex(0);
        return;
    }
    // The audience and the articles are stored before afficherListe(), which reads them from the
    // members.
    m_audience = p->audiencePublicCible();
    m_articles = *articles.valeur();
    afficherListe();
    m_pages->setCurrentIndex(2);
}

void CentreAideScreen::afficherListe()
{
    const QString requete = m_recherche->texte();
    QList<AppArticleAide> filtres;
    // Emptied and refilled with the same filter as the tree, so a click can open only an article
    // that is currently listed.
    m_parId.clear();
    for (const AppArticleAide& a : m_articles) {
        if (a.visiblePour(m_audience) && a.correspondARecherche(requete)) {
            filtres.append(a);
            m_parId.insert(a.id, a);
        }
    }
    // clear() deletes the previous items. Each new section receives its rows first and then passes
    // to the model, which owns it from there.
    m_modele->clear();
    for (const auto& [categorie, articles] : grouperParCategorie(filtres)) {
        auto* section = new QStandardItem(categorie);
        section->setFont(AppTextStyles::texteCourant().avecGraisse(QFont::DemiBold).police());
        for (const AppArticleAide& a : articles) {
            auto* ligne = new QStandardItem(style()->standardIcon(QStyle::SP_FileIcon), a.titre);
            ligne->setData(a.id, roleId);
            section->appendRow(ligne);
        }
        m_modele->appendRow(section);
    }
    // Typing "vente" opens each category so that the matches show at once, while an empty search
    // folds them all. This also runs when new articles or a new profile arrive, so categories
    // opened by hand fold again if the search is empty.
    const bool ouvertes = !requete.isEmpty();
    for (int r = 0; r < m_modele->rowCount(); ++r)
        m_liste->setExpanded(m_modele->index(r, 0), ouvertes);
    // The label and the tree are shown in turn, depending on whether any article passed the
    // filter.
    m_vide->setVisible(filtres.isEmpty());
    m_liste->setVisible(!filtres.isEmpty());
}

// The click handler passes a temporary copy that is gone once this method returns, while the
// dialog remains open. No handler connected here may therefore keep a reference to article.
void CentreAideScreen::ouvrirArticle(const AppArticleAide& article)
{
    auto* dialogue = new QDialog(this);
    dialogue->setObjectName(QStringLiteral("dialogueArticle"));
    // Closing deletes the dialog, including through accept(), so each opening creates a new one
    // and none pile up under the screen.
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setWindowTitle(article.titre);
    dialogue->resize(560, 520);
    auto* colonne = new QVBoxLayout(dialogue);
    auto* titre = new QLabel(article.titre, dialogue);
    titre->setObjectName(QStringLiteral("titreDialogue"));
    titre->setWordWrap(true);
    appliquerStyleTexte(titre, AppTextStyles::titre());
    colonne->addWidget(titre);
    auto* defilement = new QScrollArea(dialogue);
    // Lets the content follow the width of the scroll area instead of keeping its own size.
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidget(new ContenuArticle(article.contenu, defilement));
    colonne->addWidget(defilement, 1);
    auto* fermer = new SecondaryButton(
        QStringLiteral("Fermer"), [dialogue] { dialogue->accept(); }, dialogue);
    fermer->setObjectName(QStringLiteral("fermer"));
    colonne->addWidget(fermer, 0, Qt::AlignRight);
    // open() returns at once and starts no nested event loop; the dialog blocks only its parent
    // window.
    dialogue->open();
}
