/*
 * Lists the articles in stock alert for the active shop and creates purchase orders from the
 * ticked ones. State lives in members: charger fills m_articles or m_erreur, the checkboxes fill
 * m_selection, and afficher redraws body and footer from them. Whatever changes that state must
 * call afficher afterwards. generer confirms the grouped selection in a dialog, calls the
 * repository, then clears the selection and reloads. The coroutines watch the screen through a
 * QPointer, since it can be destroyed while they wait.
 */
#include "app/presentation/screens/stock/reapprovisionnement_list_screen.h"

#include <cmath>

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/bon_commande_repository_provider.h"
#include "app/core/repositories/stock/reapprovisionnement_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/providers/stock/reapprovisionnement_repository_provider.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

namespace
{
const QString module = QStringLiteral("reapprovisionnement");
constexpr QRgb rouge = 0xFFDC2626;
constexpr QRgb ambre = 0xFFF2B705;

QLabel* texteLigne(const QString& texte, const QString& nom, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setObjectName(nom);
    appliquerStyleTexte(l, AppTextStyles::texteCourant());
    return l;
}

using Groupe = std::pair<std::optional<QString>, QList<AppArticleReappro>>;

// By principal supplier, in the order of their first article, as the generation groups them.
QList<Groupe> grouper(const QList<AppArticleReappro>& articles)
{
    // A list of pairs is used instead of a map because the order of first appearance must be kept.
    // Articles without a supplier compare equal as empty optionals and share one group: suppliers
    // F1, none, F1, none give two groups of two.
    QList<Groupe> groupes;
    for (const AppArticleReappro& a : articles) {
        auto g = std::find_if(groupes.begin(), groupes.end(),
                              [&a](const Groupe& x) { return x.first == a.fournisseurPrincipalId; });
        if (g == groupes.end())
            groupes.append({a.fournisseurPrincipalId, {a}});
        else
            g->second.append(a);
    }
    return groupes;
}

// The summary before a generation: one block per order to create.
QDialog* dialogueGeneration(const QList<Groupe>& groupes, QWidget* parent)
{
    // The dialog is returned unopened; the caller opens it, reads the answer and deletes it.
    auto* dialogue = new QDialog(parent);
    dialogue->setObjectName(QStringLiteral("dialogueGeneration"));
    dialogue->setWindowTitle(QStringLiteral("%1 bon%2 de commande seront créés")
                                 .arg(groupes.size())
                                 .arg(groupes.size() >= 2 ? QStringLiteral("s") : QString()));
    dialogue->setMinimumWidth(420);
    auto* disposition = new QVBoxLayout(dialogue);
    ajouterTitreDialogue(dialogue, disposition);
    auto* zone = new QScrollArea(dialogue);
    zone->setWidgetResizable(true);
    auto* contenu = new QWidget(zone);
    auto* colonne = new QVBoxLayout(contenu);
    for (const auto& [fournisseur, articles] : groupes) {
        // front() needs a non-empty group, which grouper ensures by creating a group with its
        // first article. That article's supplier name stands for the whole group.
        const std::optional<QString> nom = articles.front().nomFournisseur;
        // The fallback title also serves a group whose supplier id is known but whose name is
        // missing.
        auto* entete = texteLigne(fournisseur && nom ? *nom : QStringLiteral("Sans fournisseur"),
                                  QStringLiteral("groupeFournisseur"), contenu);
        appliquerStyleTexte(entete, AppTextStyles::texteCourant().avecGraisse(QFont::Bold));
        colonne->addWidget(entete);
        // One article on the default supplier is enough to show the warning for its group.
        if (std::any_of(articles.begin(), articles.end(),
                        [](const AppArticleReappro& a) { return a.estFournisseurParDefaut; })) {
            auto* alerte =
                texteLigne(QStringLiteral("Aucun vrai fournisseur configuré pour ce(s) article(s) — pensez "
                                          "à le renseigner."),
                           QStringLiteral("alerteFournisseur"), contenu);
            alerte->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(rouge)));
            alerte->setWordWrap(true);
            colonne->addWidget(alerte);
        }
        for (const AppArticleReappro& a : articles)
            colonne->addWidget(
                texteLigne(QStringLiteral("• ") + a.nom + QStringLiteral(" — qté ") +
                               ReapprovisionnementListScreen::texteArrondi(a.quantiteSuggeree()),
                           QStringLiteral("articleGroupe"), contenu));
    }
    colonne->addStretch(1);
    zone->setWidget(contenu);
    disposition->addWidget(zone, 1);
    // Accepting is what lets generer go on; it stops on another result.
    ajouterBoutonsDialogue(dialogue, disposition, QStringLiteral("Générer"),
                           [dialogue] { dialogue->accept(); });
    return dialogue;
}
} // namespace

QString ReapprovisionnementListScreen::texteArrondi(Nombre n)
{
    // llround rounds halves away from zero, so 2.5 is shown as 3 and 2.4 as 2. The rounding is for
    // display; the quantities themselves keep their decimals.
    return QString::number(std::llround(n.versReel()));
}

ReapprovisionnementListScreen::ReapprovisionnementListScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("reapprovisionnementListScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    auto* barre = new BarreApplication(QStringLiteral("Réapprovisionnement"), this);
    auto* actualiser = new QToolButton(barre);
    actualiser->setObjectName(QStringLiteral("actualiser"));
    actualiser->setIcon(iconeApp(QStringLiteral("actualiser"), Qt::white));
    actualiser->setToolTip(QStringLiteral("Actualiser"));
    connect(actualiser, &QToolButton::clicked, this, [this] { lancerDetache(charger(), this); });
    barre->layout()->addWidget(actualiser);
    m_barre = barre;
    colonne->addWidget(barre);
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    // The footer lies outside m_zoneCorps, so it stays in place when remplacerCorps changes the
    // body.
    m_pied = new QWidget(this);
    m_colonnePied = new QVBoxLayout(m_pied);
    colonne->addWidget(m_pied);

    // This comes after the widgets are built, because afficher uses m_barre, m_pied and
    // m_zoneCorps without testing them. The permissions are stored in members so that redraws
    // started elsewhere, by charger or a checkbox, can use them without a Lecteur.
    partie([this](Lecteur& l) {
        const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
        const std::optional<bool> voir = permissionStock(l, QStringLiteral("voir_liste_reappro"), module);
        // A permission still unknown counts as refused here, so the related controls stay hidden
        // until it is granted. The view permission keeps its third state, which afficher turns
        // into the loading page.
        m_permisGenerer =
            permissionStock(l, QStringLiteral("generer_bc_depuis_liste"), module).value_or(false);
        m_permisSeuils = permissionStock(l, QStringLiteral("voir_modifier_seuils"), module).value_or(false);
        m_permisReajustement =
            permissionStock(l, QStringLiteral("demander_reajustement_pdc"), module).value_or(false);
        // Without an active shop the view permission is treated as unknown, whatever was read.
        m_permisVoir = boutique ? voir : std::nullopt;
        // The flag keeps a later run of this block, after a permission change for instance, from
        // starting another load. The load does not wait for the permission; afficher checks that
        // before it shows the rows.
        if (boutique && !m_chargementDemande) {
            m_chargementDemande = true;
            lancerDetache(charger(), this);
        }
        afficher();
    });
}

ReapprovisionnementListScreen::~ReapprovisionnementListScreen() = default;

QCoro::Task<> ReapprovisionnementListScreen::charger()
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    // The screen may be closed during the read. The QPointer then becomes null, and the coroutine
    // must leave without touching a member.
    QPointer<ReapprovisionnementListScreen> moi(this);
    m_chargement = true;
    m_erreur.reset();
    // Drawn before the wait, so that the loading page replaces the old rows or the old error.
    afficher();
    const std::shared_ptr<ReapprovisionnementRepository> depot =
        conteneur().lire(reapprovisionnementRepositoryProvider);
    // Result and error stay in local variables until the screen is known to be alive.
    std::optional<QString> erreur;
    QList<AppArticleReappro> articles;
    try {
        QCoro::Task<QList<AppArticleReappro>> lecture = depot->listerArticlesEnAlerte(*boutique);
        articles = co_await std::move(lecture);
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    // After a failure m_articles keeps the previous list, although afficher shows the error in its
    // place.
    if (!erreur)
        m_articles = std::move(articles);
    m_erreur = erreur;
    m_chargement = false;
    afficher();
}

void ReapprovisionnementListScreen::remplacerCorps(QWidget* corps)
{
    // deleteLater leaves the old body among the children until the event loop gets to it. Its name
    // is cleared and it is hidden at once, so that it neither shows nor answers a lookup by name
    // beside the new one.
    if (m_corps) {
        m_corps->setObjectName(QString());
        m_corps->hide();
        m_corps->deleteLater();
    }
    m_corps = corps;
    m_zoneCorps->addWidget(corps, 1);
}

void ReapprovisionnementListScreen::afficher()
{
    m_barre->setVisible(m_permisVoir.has_value());
    // The footer needs both permissions and at least one ticked article.
    m_pied->setVisible(m_permisVoir.value_or(false) && m_permisGenerer && !m_selection.isEmpty());
    // The order of the tests matters: unknown permission, refusal, loading, error, empty list,
    // then rows. An earlier state hides the later ones, so an error is shown even when m_articles
    // still holds rows.
    if (!m_permisVoir) {
        remplacerCorps(pageChargement(this));
        return;
    }
    if (!*m_permisVoir) {
        remplacerCorps(texteAccesRestreint(this));
        return;
    }
    // The footer is rebuilt on each pass that gets this far, so its former button or indicator
    // must go first or they would pile up. Its layout is not a widget and is left in place.
    for (QWidget* w : m_pied->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        w->setObjectName(QString());
        w->hide();
        w->deleteLater();
    }
    // During a generation the indicator takes the button's place, so there is nothing to click a
    // second time.
    if (m_occupe) {
        m_colonnePied->addWidget(indicateurProgression(m_pied, QStringLiteral("generationEnCours")), 0,
                                 Qt::AlignHCenter);
    } else {
        auto* generer = new PrimaryButton(
            QStringLiteral("Générer les bons de commande (%1)").arg(m_selection.size()),
            [this] { lancerDetache(this->generer(), this); }, m_pied);
        generer->setObjectName(QStringLiteral("genererBons"));
        m_colonnePied->addWidget(generer);
    }
    if (m_chargement) {
        remplacerCorps(pageChargement(this));
        return;
    }
    if (m_erreur) {
        QLabel* erreur = texteCentreEcran(*m_erreur, QStringLiteral("erreur"), this);
        erreur->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(rouge)));
        remplacerCorps(erreur);
        return;
    }
    if (m_articles.isEmpty()) {
        remplacerCorps(texteCentreEcran(QStringLiteral("Aucun article en alerte."),
                                        QStringLiteral("aucunArticle"), this));
        return;
    }
    // The typed text must be read before remplacerCorps, which replaces the field holding it. The
    // name check makes the static_cast valid: the body can also be a loading page or a message,
    // and then the search starts empty.
    const QString recherche = m_corps && m_corps->objectName() == QLatin1String("rechercheReappro")
                                  ? static_cast<ListSearchField*>(m_corps.data())->recherche()
                                  : QString();
    auto* champ = new ListSearchField(QStringLiteral("Rechercher par nom ou référence..."), this);
    champ->setObjectName(QStringLiteral("rechercheReappro"));
    remplacerCorps(champ);
    // Name and reference are joined into one text, so a single field searches both: "Vis" with
    // reference "V-12" gives "Vis V-12".
    champ->definirElements<AppArticleReappro>(
        m_articles,
        [](const AppArticleReappro& a) -> QString { return a.nom + QLatin1Char(' ') + a.reference; },
        [this](const QList<AppArticleReappro>& retenus) -> QWidget* {
            auto* liste = new QWidget;
            auto* colonne = new QVBoxLayout(liste);
            for (const AppArticleReappro& a : retenus)
                colonne->addWidget(ligne(a, liste));
            colonne->addStretch(1);
            return liste;
        });
    // Putting the text back keeps the filter when ticking a box rebuilds the list.
    champ->definirRecherche(recherche);
}

QWidget* ReapprovisionnementListScreen::ligne(const AppArticleReappro& a, QWidget* parent)
{
    // The bound is inclusive: a ratio of 0.34 is critical and red, 0.35 is an alert and gold.
    const bool critique = a.ratioUrgence() <= 0.34;
    const QRgb couleur = critique ? rouge : ambre;
    auto* cadre = new QFrame(parent);
    cadre->setObjectName(QStringLiteral("ligneReappro"));
    cadre->setProperty("articleId", a.articleId);
    // The selector names this frame because QLabel derives from QFrame; a plain QFrame rule would
    // also give the labels inside the border and the background.
    cadre->setStyleSheet(QStringLiteral("QFrame#ligneReappro { background: %1; border-left: 4px solid %2; "
                                        "border-radius: 8px; }")
                             .arg(CouleursApp::nomCss(CouleursApp::surface), CouleursApp::nomCss(couleur)));
    auto* rangee = new QHBoxLayout(cadre);
    if (m_permisGenerer) {
        auto* coche = new QCheckBox(cadre);
        coche->setObjectName(QStringLiteral("selection"));
        // The state is restored before toggled is connected. In the other order, each ticked row
        // would trigger the handler while being built, and that would queue another redraw,
        // without end.
        coche->setChecked(m_selection.contains(a.articleId));
        const QString id = a.articleId;
        connect(coche, &QCheckBox::toggled, this, [this, id](bool coche) {
            if (coche)
                m_selection.insert(id);
            else
                m_selection.remove(id);
            // afficher replaces the list that contains this checkbox, so the call is queued to run
            // once the signal has returned. It updates the footer's count and its visibility.
            QMetaObject::invokeMethod(
                this, [this] { afficher(); }, Qt::QueuedConnection);
        });
        rangee->addWidget(coche, 0, Qt::AlignTop);
    }
    auto* textes = new QVBoxLayout;
    auto* titre = new QHBoxLayout;
    auto* nom = new LibelleElide(a.nom, cadre);
    nom->setObjectName(QStringLiteral("nomArticle"));
    titre->addWidget(nom, 1);
    titre->addWidget(pastilleCarte(critique ? QStringLiteral("Critique") : QStringLiteral("Alerte"),
                                   QStringLiteral("badgeUrgence"), couleur, cadre));
    textes->addLayout(titre);
    textes->addWidget(texteLigne(a.reference, QStringLiteral("referenceArticle"), cadre));
    // With 3 in stock, a minimum of 5 and a maximum of 20 this reads "Stock : 3 / seuil min 5 (max
    // 20)"; without a maximum the parenthesis is left out.
    textes->addWidget(texteLigne(
        QStringLiteral("Stock : ") + texteArrondi(a.quantiteDisponible) + QStringLiteral(" / seuil min ") +
            texteArrondi(a.seuilMin) +
            (a.seuilMax ? QStringLiteral(" (max ") + texteArrondi(*a.seuilMax) + QStringLiteral(")")
                        : QString()),
        QStringLiteral("stockArticle"), cadre));
    QLabel* suggeree = texteLigne(QStringLiteral("Quantité suggérée : ") + texteArrondi(a.quantiteSuggeree()),
                                  QStringLiteral("quantiteSuggeree"), cadre);
    appliquerStyleTexte(suggeree, AppTextStyles::texteCourant().avecGraisse(QFont::Bold));
    textes->addWidget(suggeree);
    const bool sansVraiFournisseur = !a.fournisseurPrincipalId || a.estFournisseurParDefaut;
    QString fournisseur;
    // The default supplier is tested before the name, so its own name is not shown as if it were a
    // real one. The last case is an id for which no name came with the article.
    if (!a.fournisseurPrincipalId)
        fournisseur = QStringLiteral("Aucun fournisseur configuré.");
    else if (a.estFournisseurParDefaut)
        fournisseur = QStringLiteral("Fournisseur : par défaut (aucun vrai fournisseur configuré)");
    else if (a.nomFournisseur)
        fournisseur = QStringLiteral("Fournisseur : ") + *a.nomFournisseur;
    else
        fournisseur =
            QStringLiteral("Fournisseur : introuvable (") + *a.fournisseurPrincipalId + QStringLiteral(")");
    QLabel* ligneFournisseur = texteLigne(fournisseur, QStringLiteral("fournisseurArticle"), cadre);
    // Red marks the three cases that need attention; the line keeps its normal colour when a real
    // supplier has a name.
    if (sansVraiFournisseur || !a.nomFournisseur)
        ligneFournisseur->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(rouge)));
    textes->addWidget(ligneFournisseur);
    auto* boutons = new QHBoxLayout;
    if (m_permisSeuils) {
        // The article is captured by copy: the row's reference comes from a list that a reload can
        // replace before the click or during the coroutine.
        auto* seuils = new SecondaryButton(
            QStringLiteral("Modifier les seuils"), [this, a] { lancerDetache(modifierSeuils(a), this); },
            cadre);
        seuils->setObjectName(QStringLiteral("modifierSeuils"));
        boutons->addWidget(seuils);
    }
    if (m_permisReajustement) {
        auto* reajuster = new SecondaryButton(
            QStringLiteral("Suggérer un réajustement"),
            [this, a] { lancerDetache(suggererReajustement(a), this); }, cadre);
        reajuster->setObjectName(QStringLiteral("suggererReajustement"));
        boutons->addWidget(reajuster);
    }
    boutons->addStretch(1);
    textes->addLayout(boutons);
    rangee->addLayout(textes, 1);
    return cadre;
}

QCoro::Task<> ReapprovisionnementListScreen::generer()
{
    if (m_occupe)
        co_return;
    QList<AppArticleReappro> choisis;
    // Walking m_articles and not the set gives the orders a stable sequence and skips ids that a
    // reload has removed: with A, B and C ticked and B gone from the list, A and C are sent.
    for (const AppArticleReappro& a : m_articles)
        if (m_selection.contains(a.articleId))
            choisis.append(a);
    QPointer<ReapprovisionnementListScreen> moi(this);
    // The dialog is a child of the screen and is destroyed with it, hence a QPointer that is
    // tested before deleteLater.
    QPointer<QDialog> dialogue = dialogueGeneration(grouper(choisis), this);
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (dialogue)
        dialogue->deleteLater();
    if (!moi || reponse != QDialog::Accepted)
        co_return;
    Conteneur& c = conteneur();
    // Shop and user are read after the dialog closes, since either may have changed while it was
    // open.
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur = c.lire(firebaseAuthProvider)->utilisateurActuel();
    if (!boutique || !utilisateur)
        co_return;
    // Set after the last early return, so that a cancelled dialog or a missing user does not leave
    // the screen busy. From here on, both outcomes must reset it.
    m_occupe = true;
    afficher();
    const std::shared_ptr<ReapprovisionnementRepository> depot =
        c.lire(reapprovisionnementRepositoryProvider);
    const std::shared_ptr<BonCommandeRepository> bons = c.lire(bonCommandeRepositoryProvider);
    std::optional<AppResultatGenerationBc> resultat;
    std::optional<QString> erreur;
    try {
        QCoro::Task<AppResultatGenerationBc> generation =
            depot->genererBonsCommandeDepuisSelection(choisis, utilisateur->uid, *bons, *boutique);
        resultat = co_await std::move(generation);
    } catch (...) {
        erreur = QStringLiteral("Erreur lors de la génération : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    m_occupe = false;
    // The selection is kept after a failure, so the footer button remains available under the
    // error message.
    if (erreur) {
        m_erreur = erreur;
        afficher();
        co_return;
    }
    // The result can be read without a test here, because the branch above has returned on
    // failure.
    const qsizetype nombre = resultat->bcIds.size();
    afficherMessage(this, QStringLiteral("%1 bon(s) de commande créé(s).").arg(nombre),
                    BarreMessage::Genre::Succes);
    // Cleared before the reload, so that its redraws hide the footer and show the boxes unticked.
    m_selection.clear();
    // The orders page opens when at least one order exists; with none, the user stays on this
    // list.
    if (nombre > 0)
        c.lire(appRouterProvider)->push(QStringLiteral("/bons-commande"));
    // The list is read again in both cases, so it reflects the stock data after the generation.
    co_await charger();
}
