// The article form's stock, service and purchase settings and their dialogs.
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/repositories/achats/fournisseur_repository.h"
#include "app/data/models/achats/app_fournisseur.h"
#include "app/data/models/stock/app_emplacement.h"
#include "app/data/repositories/stock/emplacement_repository.h"
#include "app/presentation/providers/achats/fournisseur_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/providers/stock/emplacement_repository_provider.h"
#include "app/presentation/screens/catalogue/create_article_screen.h"
#include "app/presentation/screens/catalogue/dialogues_formulaire_article.h"
#include "app/presentation/screens/catalogue/elements_formulaire_article.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/disposition/vider_disposition.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

namespace
{
// Creates a section as one widget, so that it can be shown or hidden as a whole, and hands back
// its column through the second argument for the caller to fill.
QWidget* bloc(QWidget* parent, QVBoxLayout** colonne)
{
    auto* widget = new QWidget(parent);
    *colonne = new QVBoxLayout(widget);
    (*colonne)->setContentsMargins(0, 0, 0, 0);
    (*colonne)->setSpacing(12);
    return widget;
}

// Leaves placing and connecting the button to the caller.
QPushButton* boutonTexte(const QString& texte, const QString& nom, QWidget* parent)
{
    auto* bouton = new QPushButton(texte, parent);
    bouton->setObjectName(nom);
    bouton->setCursor(Qt::PointingHandCursor);
    return bouton;
}
} // namespace

// Builds the stock section. The packaging list starts as an empty layout that
// mettreAJourConditionnements() fills, so that method must not run before this one.
void CreateArticleScreen::construireStock(QVBoxLayout* colonne, QWidget* parent)
{
    QVBoxLayout* stock = nullptr;
    m_blocStock = bloc(parent, &stock);
    stock->addWidget(titreSection(QStringLiteral("Stock"), m_blocStock));
    stock->addWidget(texteFormulaire(QStringLiteral("Conditionnements (optionnel)"), QString(), m_blocStock));
    m_listeConditionnements = new QVBoxLayout;
    stock->addLayout(m_listeConditionnements);
    QPushButton* ajouter = boutonTexte(QStringLiteral("Ajouter un conditionnement"),
                                       QStringLiteral("ajouterConditionnement"), m_blocStock);
    connect(ajouter, &QPushButton::clicked, this,
            [this] { lancerDetache(ouvrirDialogueConditionnement(std::nullopt), this); });
    stock->addWidget(ajouter, 0, Qt::AlignLeft);
    // Moves existing fields into the section. The minimum threshold is not placed here, although
    // blocs() saves it together with these.
    for (AppTextField* f : {m_seuilMax, m_lotCommande, m_delaiReappro}) {
        f->setParent(m_blocStock);
        stock->addWidget(f);
    }
    // Editing only: the article's lots and movements, on top of the form, under its stored name.
    if (m_article) {
        // Both handlers below capture this map and the path by value, since these locals are gone
        // by the time a button is clicked.
        const QMap<QString, QString> textes{{QStringLiteral("articleId"), m_article->id},
                                            {QStringLiteral("nomArticle"), m_article->infosGenerales.nom}};
        // For an article with the id "a1", the two buttons open "/articles/a1/lots" and
        // "/articles/a1/mouvements".
        const QString racine = QStringLiteral("/articles/") + m_article->id;
        QPushButton* lots =
            boutonTexte(QStringLiteral("Voir les lots"), QStringLiteral("voirLots"), m_blocStock);
        connect(lots, &QPushButton::clicked, this, [this, textes, racine] {
            conteneur().lire(appRouterProvider)->push(racine + QStringLiteral("/lots"), textes);
        });
        stock->addWidget(lots, 0, Qt::AlignLeft);
        QPushButton* mouvements = boutonTexte(QStringLiteral("Voir les mouvements de stock"),
                                              QStringLiteral("voirMouvements"), m_blocStock);
        connect(mouvements, &QPushButton::clicked, this, [this, textes, racine] {
            conteneur().lire(appRouterProvider)->push(racine + QStringLiteral("/mouvements"), textes);
        });
        stock->addWidget(mouvements, 0, Qt::AlignLeft);
    }
    m_champEmplacement = new SearchSelectField(QStringLiteral("Emplacement préférentiel"), m_blocStock);
    m_champEmplacement->setObjectName(QStringLiteral("champEmplacement"));
    m_champEmplacement->definirPlaceholder(QStringLiteral("Optionnel"));
    // The choice goes to two places that must agree: the member, which blocs() saves, and the
    // selection displayed by the field.
    connect(m_champEmplacement, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_emplacementPrefereId = id;
        m_champEmplacement->definirIdSelectionne(id);
    });
    stock->addWidget(m_champEmplacement);
    colonne->addWidget(m_blocStock);
}

// Builds the service section from fields that already exist. The duration is not placed here,
// though blocs() saves it in the same block.
void CreateArticleScreen::construireService(QVBoxLayout* colonne, QWidget* parent)
{
    QVBoxLayout* service = nullptr;
    m_blocService = bloc(parent, &service);
    service->addWidget(titreSection(QStringLiteral("Service"), m_blocService));
    for (AppTextField* f : {m_ressource, m_disponibilite, m_nbMaxRdv}) {
        f->setParent(m_blocService);
        service->addWidget(f);
    }
    colonne->addWidget(m_blocService);
}

// Builds the purchase section. Its cost panel is written once from the stored article and does not
// follow what is typed, unlike the cost of a combination, which is recomputed at each refresh.
void CreateArticleScreen::construireAchat(QVBoxLayout* colonne, QWidget* parent)
{
    QVBoxLayout* achat = nullptr;
    m_blocAchat = bloc(parent, &achat);
    achat->addWidget(titreSection(QStringLiteral("Achat"), m_blocAchat));
    m_champFournisseur = new SearchSelectField(QStringLiteral("Fournisseur principal"), m_blocAchat);
    m_champFournisseur->setObjectName(QStringLiteral("champFournisseur"));
    m_champFournisseur->definirPlaceholder(QStringLiteral("Pré-rempli avec le fournisseur par défaut"));
    // As for the location, the member to be saved and the field's selection are set together.
    connect(m_champFournisseur, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_fournisseurPrincipalId = id;
        m_champFournisseur->definirIdSelectionne(id);
    });
    achat->addWidget(m_champFournisseur);
    m_prixAchat->setParent(m_blocAchat);
    achat->addWidget(m_prixAchat);
    // The notice is created beside the price field whatever the user's rights; this method does
    // not choose which of the two is visible.
    m_prixAchatMasque = texteFormulaire(
        QStringLiteral("Prix d'achat masqué — vous n'avez pas la permission de le consulter."),
        QStringLiteral("prixAchatMasque"), m_blocAchat, true);
    achat->addWidget(m_prixAchatMasque);
    // A new article and a stored one without a purchase block both end with a default block, so
    // the panel needs no further test.
    const AppArticleConfigAchat stocke =
        m_article ? m_article->configAchat.value_or(AppArticleConfigAchat()) : AppArticleConfigAchat();
    // A stored cost of 0 is taken to mean that no goods have been received yet, and a sentence
    // replaces the amounts. Otherwise both are shown with two decimals, 1234.5 as "1234.50".
    m_panneauPrf =
        stocke.prfEnc == Nombre(0)
            ? texteFormulaire(QStringLiteral("PRF et marge : 0 — sera calculé après la première réception "
                                             "fournisseur."),
                              QStringLiteral("panneauPrf"), m_blocAchat, true)
            : texteFormulaire(QStringLiteral("PRF : %1\nMarge : %2")
                                  .arg(QString::number(stocke.prfEnc.versReel(), 'f', 2),
                                       QString::number(stocke.margeEnc.versReel(), 'f', 2)),
                              QStringLiteral("panneauPrf"), m_blocAchat);
    achat->addWidget(m_panneauPrf);
    colonne->addWidget(m_blocAchat);
}

// Redraws the packaging rows from m_conditionnements. It needs the section made by
// construireStock(), which also serves as parent of the new widgets.
void CreateArticleScreen::mettreAJourConditionnements()
{
    // Emptying the layout first avoids doubled rows and discards buttons whose captured index may
    // no longer match.
    viderDisposition(m_listeConditionnements);
    QWidget* parent = m_blocStock;
    if (m_conditionnements.isEmpty()) {
        m_listeConditionnements->addWidget(texteFormulaire(QStringLiteral("Aucun conditionnement ajouté."),
                                                           QStringLiteral("aucunConditionnement"), parent));
        return;
    }
    for (int i = 0; i < m_conditionnements.size(); ++i) {
        const Carte& c = m_conditionnements.at(i);
        auto* ligne = new QWidget(parent);
        ligne->setObjectName(QStringLiteral("conditionnement"));
        auto* disposition = new QHBoxLayout(ligne);
        disposition->setContentsMargins(0, 0, 0, 0);
        // A factor that is not a number is shown as an empty text, whereas a component's quantity
        // falls back on 0.
        const QString facteur = c.valeur(QStringLiteral("facteur")).estNombre()
                                    ? Nombre::depuisValeur(c.valeur(QStringLiteral("facteur"))).texte()
                                    : QString();
        auto* texte = texteFormulaire(c.valeur(QStringLiteral("nom")).versTexte() +
                                          QStringLiteral(" — facteur ") + facteur,
                                      QStringLiteral("texteConditionnement"), ligne);
        disposition->addWidget(texte, 1);
        QPushButton* modifier =
            boutonTexte(QStringLiteral("Modifier"), QStringLiteral("modifierConditionnement"), ligne);
        // Captures the row's index by value; it stays right as long as the rows are redrawn after
        // a change to the list.
        connect(modifier, &QPushButton::clicked, this,
                [this, i] { lancerDetache(ouvrirDialogueConditionnement(i), this); });
        disposition->addWidget(modifier);
        QPushButton* supprimer =
            boutonTexte(QStringLiteral("Supprimer"), QStringLiteral("supprimerConditionnement"), ligne);
        connect(supprimer, &QPushButton::clicked, this, [this, i] { supprimerConditionnement(i); });
        disposition->addWidget(supprimer);
        m_listeConditionnements->addWidget(ligne);
    }
}

// Waits for the dialog and stores its result in m_conditionnements. Nothing is written to the
// database here: the list is saved with the article by valider().
QCoro::Task<> CreateArticleScreen::ouvrirDialogueConditionnement(std::optional<int> indexAModifier)
{
    QPointer<CreateArticleScreen> moi(this);
    // A copy goes to the dialog, so cancelling changes nothing in the list.
    const std::optional<Carte> entree =
        indexAModifier ? std::optional<Carte>(m_conditionnements.at(*indexAModifier)) : std::nullopt;
    QPointer<DialogueConditionnement> dialogue = new DialogueConditionnement(entree, this);
    const int resultat = co_await ouvrirEtAttendre(dialogue.data());
    // Either object may have been destroyed during the wait, as the dialog is a child of the
    // screen.
    if (!moi || !dialogue)
        co_return;
    // Deferred deletion: the dialog must still answer resultat() below.
    dialogue->deleteLater();
    if (resultat != QDialog::Accepted)
        co_return;
    // The list may have changed while the dialog was open. An index that is now too large leads to
    // an append, so the edited values are not lost.
    if (indexAModifier && *indexAModifier < m_conditionnements.size())
        m_conditionnements[*indexAModifier] = dialogue->resultat();
    else
        m_conditionnements.append(dialogue->resultat());
    mettreAJour();
}

// An index outside the list is ignored. The entries after the removed one move down by one, so the
// refresh must follow.
void CreateArticleScreen::supprimerConditionnement(int index)
{
    if (index < 0 || index >= m_conditionnements.size())
        return;
    m_conditionnements.removeAt(index);
    mettreAJour();
}

// Creates a supplier from the typed text without leaving the form. After the dialog it writes the
// supplier, reads the list again, refreshes m_fournisseurs and gives back the new id. This write
// is independent of the article: the supplier remains even if the form is then abandoned.
QCoro::Task<std::optional<QString>> CreateArticleScreen::creerFournisseurRapide(QString texte)
{
    if (m_boutiqueId.isEmpty() || m_uid.isEmpty())
        co_return std::nullopt;
    QPointer<CreateArticleScreen> moi(this);
    QPointer<DialogueFournisseurRapide> dialogue = new DialogueFournisseurRapide(texte, this);
    const int resultat = co_await ouvrirEtAttendre(dialogue.data());
    if (!moi || !dialogue)
        co_return std::nullopt;
    dialogue->deleteLater();
    if (resultat != QDialog::Accepted)
        co_return std::nullopt;
    // Copied out before the next wait, because the deferred deletion can destroy the dialog as
    // soon as the event loop runs again.
    const QString nom = dialogue->raisonSociale();
    // The shared pointer keeps the repository alive during the waits, even if the screen is closed
    // meanwhile.
    std::shared_ptr<FournisseurRepository> repo = conteneur().lire(fournisseurRepositoryProvider);
    std::optional<QString> id;
    try {
        // The creation returns no id, which is why the list is read again and the new supplier is
        // looked up by its name.
        QCoro::Task<> creation = repo->creerFournisseur(m_uid, m_boutiqueId, {.raisonSociale = nom});
        co_await std::move(creation);
        QCoro::Task<QList<AppFournisseur>> lecture = repo->ecouterFournisseurs(m_boutiqueId).premier();
        const QList<AppFournisseur> fournisseurs = co_await std::move(lecture);
        if (!moi)
            co_return std::nullopt;
        // Cleared only once the new list has arrived, so a failed read leaves the previous choices
        // in place.
        m_fournisseurs.clear();
        for (const AppFournisseur& f : fournisseurs) {
            // An inactive supplier is neither offered nor returned, even when its name matches.
            if (f.statut != QLatin1String("actif"))
                continue;
            m_fournisseurs.append({f.id, f.raisonSociale});
            // The search goes on to the end, so among active suppliers with the same name the last
            // one in the list is returned. Without a match the id stays nullopt.
            if (f.raisonSociale == nom)
                id = f.id;
        }
    } catch (...) {
        // The exception may arrive after the screen was closed; the error is then dropped, as
        // there is nowhere to show it.
        if (moi) {
            m_erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
            mettreAJour();
        }
        co_return std::nullopt;
    }
    // The refreshed list already holds the new supplier when the caller receives its id.
    mettreAJour();
    co_return id;
}

// Follows the same path as creerFournisseurRapide() for a storage location, with three values in
// place of one name.
QCoro::Task<std::optional<QString>> CreateArticleScreen::creerEmplacementRapide(QString texte)
{
    if (m_boutiqueId.isEmpty() || m_uid.isEmpty())
        co_return std::nullopt;
    QPointer<CreateArticleScreen> moi(this);
    QPointer<DialogueEmplacementRapide> dialogue = new DialogueEmplacementRapide(texte, this);
    const int resultat = co_await ouvrirEtAttendre(dialogue.data());
    if (!moi || !dialogue)
        co_return std::nullopt;
    dialogue->deleteLater();
    if (resultat != QDialog::Accepted)
        co_return std::nullopt;
    // The three values are copied before the waits that follow, since they are needed again to
    // find the location once the dialog may be gone.
    const QString site = dialogue->site();
    const QString warehouse = dialogue->warehouse();
    const QString locationNum = dialogue->locationNum();
    std::shared_ptr<EmplacementRepository> repo = conteneur().lire(emplacementRepositoryProvider);
    std::optional<QString> id;
    try {
        QCoro::Task<> creation = repo->creerEmplacement(
            m_uid, m_boutiqueId, {.site = site, .warehouse = warehouse, .locationNum = locationNum});
        co_await std::move(creation);
        // Reads the list once more after the creation, which does not give the new id itself.
        QCoro::Task<QList<AppEmplacement>> lecture = repo->ecouterEmplacements(m_boutiqueId).premier();
        const QList<AppEmplacement> emplacements = co_await std::move(lecture);
        if (!moi)
            co_return std::nullopt;
        // Replaces the choices only after a successful read; the active locations alone are put
        // back.
        m_emplacements.clear();
        for (const AppEmplacement& e : emplacements) {
            if (e.statut != QLatin1String("actif"))
                continue;
            m_emplacements.append({e.id, libelleEmplacement(e.site, e.warehouse, e.locationNum)});
            // The three parts must match together, since locations may share a site or a warehouse
            // and differ only by number. If several active ones match, the last wins.
            if (e.site == site && e.warehouse == warehouse && e.locationNum == locationNum)
                id = e.id;
        }
    } catch (...) {
        // The form's error can be written only while the screen exists; in both cases the caller
        // gets nullopt and has nothing to select.
        if (moi) {
            m_erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
            mettreAJour();
        }
        co_return std::nullopt;
    }
    mettreAJour();
    co_return id;
}
