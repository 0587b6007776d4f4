/*
 * Shows one supplier order, new or stored, as a form, and lets the user edit its lines, save it as
 * a draft, confirm it, cancel it, or move on to its PDF and receptions. The constructor puts up a
 * loading page, charger() fetches suppliers and articles, and construireFormulaire() then creates
 * the fields, which the other methods expect to exist. m_bc is the stored order, while
 * m_fournisseurId and m_lignes are the working copy that edits change. m_occupe is the shared
 * gate: definirOccupe() sets it and redraws lines and buttons. The coroutines keep a QPointer to
 * the screen and test it after waiting, before touching members.
 */
#include "app/presentation/screens/achats/create_bon_commande_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/bon_commande_repository_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/achats/bon_commande_repository.h"
#include "app/core/repositories/achats/fournisseur_repository.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/services/rest/firestore_rest_commit_service.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/achats/reception_repository.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/achats/fournisseur_repository_provider.h"
#include "app/presentation/providers/achats/reception_repository_provider.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/achats/dialogue_ligne_bon_commande.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/disposition/vider_disposition.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"
#include "platform/values/json_texte.h"
#include "platform/values/texte_erreur.h"

namespace
{
const QString achats = QStringLiteral("achats_fournisseurs");

QLabel* texte(const QString& contenu, const QString& nom, const StyleTexte& style, QWidget* parent)
{
    auto* label = new QLabel(contenu, parent);
    label->setObjectName(nom);
    label->setWordWrap(true);
    appliquerStyleTexte(label, style);
    return label;
}

// Rounds for display alone: 1234.6 is shown as "1235", while the amounts saved by enregistrer()
// keep their decimals.
QString sansDecimale(Nombre n)
{
    return QString::number(n.versReel(), 'f', 0);
}

// Gives std::nullopt when nobody is signed in; enregistrer() and changerStatut() then stop before
// changing anything.
std::optional<QString> utilisateurConnecte(Conteneur& c)
{
    const std::optional<UtilisateurCloud> u = c.lire(firebaseAuthProvider)->utilisateurActuel();
    return u ? std::optional<QString>(u->uid) : std::nullopt;
}
} // namespace

// Without bc the screen starts a new order. The document id is drawn once per screen and not once
// per attempt, so a second online save after a failed one passes the same id to
// creerBonCommande().
CreateBonCommandeScreen::CreateBonCommandeScreen(Conteneur& conteneur,
                                                 std::optional<AppBonCommande> bc,
                                                 QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_bc(std::move(bc))
    , m_documentId(FirestoreRestCommitService::genererId())
{
    setObjectName(QStringLiteral("createBonCommandeScreen"));
    AppTheme::fondEcran(*this);
    // Edits go to these copies, so m_bc keeps describing the order as it was handed to the screen.
    if (m_bc) {
        m_fournisseurId = m_bc->fournisseurId;
        m_lignes = m_bc->lignes;
    }
    const ColonneDefilante c =
        ecranAvecBarre(this, m_bc ? m_bc->numeroAffiche() : QStringLiteral("Nouveau bon de commande"));
    m_contenu = c.contenu;
    m_colonne = c.colonne;
    // The badge needs both conditions: a provisional number and no final one. As soon as numeroBc
    // is filled, it no longer appears, even if the provisional number is still there.
    if (m_bc && m_bc->numeroBc.isEmpty() && m_bc->numeroBcProvisoire) {
        auto* barre = findChild<BarreApplication*>();
        barre->layout()->addWidget(pastilleCarte(QStringLiteral("Provisoire"),
                                                 QStringLiteral("badgeProvisoire"), 0xFFF2B705, barre));
    }
    // Holds the place of the form until construireFormulaire() deletes it.
    m_chargement = pageChargement(m_contenu);
    m_colonne->addWidget(m_chargement, 1);
    lancerDetache(charger(), this);
}

CreateBonCommandeScreen::~CreateBonCommandeScreen() = default;

// Takes the action first and the module second. A profile that is not available gives no account
// type and permissions that are not available give an empty map, so the answer may change once
// they arrive; that is why the form redraws when either provider changes.
bool CreateBonCommandeScreen::permis(const QString& action, const QString& module) const
{
    const std::optional<AppUserProfile> profil = profilCourant(conteneur().lire(currentUserProfileProvider));
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    const Carte permissions = conteneur().lire(currentPermissionsProvider).valeur().value_or(Carte());
    return aLaPermission(action, module, permissions, type);
}

// Takes the first emission of each stream, so suppliers or articles added later do not appear
// until the screen is opened again. The second query starts after the first has finished.
QCoro::Task<> CreateBonCommandeScreen::charger()
{
    QPointer<CreateBonCommandeScreen> moi(this);
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    const std::shared_ptr<FournisseurRepository> fournisseurs =
        conteneur().lire(fournisseurRepositoryProvider);
    const std::shared_ptr<ArticleRepository> articles = conteneur().lire(articleRepositoryProvider);
    const QList<FournisseursTableData> lignesFournisseurs =
        co_await fournisseurs->ecouterFournisseursAdaptatif(*boutique).premier();
    const QList<ArticlesTableData> lignesArticles =
        co_await articles->ecouterArticlesAdaptatif(*boutique).premier();
    // Up to here the function has worked on locals since its first wait; the member lists below
    // may be filled only if the screen is still there.
    if (!moi)
        co_return;
    // Only active suppliers are offered. When a stored order names an inactive one, that supplier
    // is missing from the list, but m_fournisseurId still carries its id.
    for (const FournisseursTableData& f : lignesFournisseurs) {
        if (f.statut != QLatin1String("actif"))
            continue;
        AppFournisseur fournisseur;
        fournisseur.id = f.id;
        fournisseur.raisonSociale = f.raisonSociale;
        fournisseur.contact = f.contact;
        fournisseur.telephone = f.telephone;
        fournisseur.email = f.email;
        m_fournisseurs.append(fournisseur);
    }
    // Lines can be built from physical articles alone; if none remain, editerLigne() shows a
    // message instead of its dialog.
    for (const ArticlesTableData& a : lignesArticles)
        if (a.type == QLatin1String("physique"))
            m_articles.append(a);
    construireFormulaire();
}

// Runs once, at the end of charger(). Widgets are added in the order they appear from top to
// bottom, and the fields, total and zones must all exist before definirOccupe(false), which uses
// them.
void CreateBonCommandeScreen::construireFormulaire()
{
    delete m_chargement;
    m_chargement = nullptr;
    if (lectureSeule()) {
        // The status is copied first because replace() changes the string in place.
        // "en_cours_reception" reads "en cours reception" in the banner and stays intact in m_bc
        // for the comparisons below.
        QLabel* bandeau =
            texte(QStringLiteral("🔒 Statut : ") +
                      QString(m_bc->statut).replace(QLatin1Char('_'), QLatin1Char(' ')) +
                      QStringLiteral(" — ce bon de commande n'est plus modifiable."),
                  QStringLiteral("bandeauLectureSeule"), AppTextStyles::texteCourant(), m_contenu);
        bandeau->setStyleSheet(QStringLiteral("background: #FEF3C7; border-radius: 8px; padding: 8px;"));
        m_colonne->addWidget(bandeau);
        // A confirmed order with nothing received yet, or a cancelled one, gets the banner without
        // this section.
        if (m_bc->statut == QLatin1String("en_cours_reception") ||
            m_bc->statut == QLatin1String("receptionne_totalement")) {
            auto* section = new QWidget(m_contenu);
            section->setObjectName(QStringLiteral("receptionsAssociees"));
            auto* colonne = new QVBoxLayout(section);
            colonne->setContentsMargins(0, 0, 0, 0);
            colonne->addWidget(texte(QStringLiteral("Réceptions associées"),
                                     QStringLiteral("titreReceptions"),
                                     AppTextStyles::texteCourant().avecGraisse(QFont::Bold), section));
            m_zoneReceptions = new QVBoxLayout;
            colonne->addLayout(m_zoneReceptions);
            m_colonne->addWidget(section);
            // Draws the loading state before subscribing, so that a list from the stream replaces
            // the indicator and not the other way round.
            afficherReceptions(std::nullopt);
            const QString boutique = conteneur().lire(activeBoutiqueIdProvider).value_or(QString());
            // Each emission redraws the whole list. The callback uses this, so the subscription is
            // held in a member instead of being left on its own.
            m_receptions = conteneur()
                               .lire(receptionRepositoryProvider)
                               ->ecouterReceptionsDuBc(boutique, m_bc->id)
                               .ecouter([this](const QList<AppReception>& r) { afficherReceptions(r); });
        }
    }
    m_fournisseur = new SearchSelectField(QStringLiteral("Fournisseur"), m_contenu);
    m_fournisseur->setObjectName(QStringLiteral("champFournisseur"));
    QList<SearchSelectItem> items;
    for (const AppFournisseur& f : m_fournisseurs)
        items.append({f.id, f.raisonSociale});
    m_fournisseur->definirItems(items);
    m_fournisseur->definirIdSelectionne(m_fournisseurId);
    // The choice is recorded in m_fournisseurId, which enregistrer() reads, and then written back
    // to the field so that both show the same supplier.
    connect(m_fournisseur, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_fournisseurId = id;
        m_fournisseur->definirIdSelectionne(id);
    });
    m_colonne->addWidget(m_fournisseur);
    m_colonne->addWidget(texte(QStringLiteral("Articles"), QStringLiteral("titreArticles"),
                               AppTextStyles::texteCourant().avecGraisse(QFont::Bold), m_contenu));
    m_zoneLignes = new QVBoxLayout;
    m_colonne->addLayout(m_zoneLignes);
    // In read-only mode the button is not created, which is why definirOccupe() tests m_ajouter
    // before using it.
    if (!lectureSeule()) {
        auto* ajouter = new SecondaryButton(
            QStringLiteral("Ajouter un article"), [this] { lancerDetache(editerLigne(std::nullopt), this); },
            m_contenu);
        ajouter->setObjectName(QStringLiteral("ajouterArticle"));
        m_ajouter = ajouter;
        m_colonne->addWidget(ajouter);
    }
    auto* boite = new QWidget(m_contenu);
    boite->setObjectName(QStringLiteral("boiteTotal"));
    // Has the container paint the background from its style sheet. The #boiteTotal selector limits
    // that style to the box, so the labels inside do not inherit its background and corners.
    boite->setAttribute(Qt::WA_StyledBackground);
    boite->setStyleSheet(QStringLiteral("#boiteTotal { background: %1; border-radius: 12px; }")
                             .arg(CouleursApp::nomCss(CouleursApp::surface)));
    auto* ligneTotal = new QHBoxLayout(boite);
    ligneTotal->addWidget(
        texte(QStringLiteral("Total"), QStringLiteral("libelleTotal"), AppTextStyles::texteCourant(), boite),
        1);
    m_total = texte(QString(), QStringLiteral("totalBonCommande"),
                    AppTextStyles::texteCourant().avecGraisse(QFont::Bold), boite);
    ligneTotal->addWidget(m_total);
    m_colonne->addWidget(boite);
    m_notes = new AppTextField(QStringLiteral("Notes"), m_contenu);
    m_notes->setObjectName(QStringLiteral("champNotes"));
    m_notes->definirIndication(QStringLiteral("Optionnel"));
    m_notes->definirTexte(m_bc ? m_bc->notes.value_or(QString()) : QString());
    m_colonne->addWidget(m_notes);
    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, m_contenu);
    m_colonne->addWidget(m_erreur);
    m_zoneActions = new QVBoxLayout;
    m_colonne->addLayout(m_zoneActions);
    m_colonne->addStretch(1);
    // First drawing of the form: it enables the fields according to the mode and fills the line
    // and action zones.
    definirOccupe(false);
    // The price display and the buttons follow the profile and the permissions.
    partie([this](Lecteur& l) {
        // The two watch() calls are made to register the dependency; the values themselves are
        // read again by permis() during the redraw.
        l.watch(currentUserProfileProvider);
        l.watch(currentPermissionsProvider);
        afficherLignes();
        afficherActions();
    });
}

// Draws one of three states: std::nullopt while loading, an empty list as a short text, otherwise
// one clickable tile per reception. The zone is emptied first, since each call draws it from
// scratch.
void CreateBonCommandeScreen::afficherReceptions(const std::optional<QList<AppReception>>& receptions)
{
    viderDisposition(m_zoneReceptions);
    if (!receptions) {
        m_zoneReceptions->addWidget(indicateurProgression(m_contenu, QStringLiteral("chargementReceptions")));
        return;
    }
    if (receptions->isEmpty()) {
        m_zoneReceptions->addWidget(texte(QStringLiteral("Aucune réception trouvée."),
                                          QStringLiteral("aucuneReception"), AppTextStyles::texteLeger(),
                                          m_contenu));
        return;
    }
    for (const AppReception& r : *receptions) {
        auto* tuile = new BoutonCarte(m_contenu);
        tuile->setObjectName(QStringLiteral("tuileReception"));
        auto* colonne = new QVBoxLayout(tuile);
        // A missing delivery note number and an empty one are treated alike and give "Sans numéro
        // de BL"; "A17" gives "BL : A17".
        const QString bl = r.numeroBonLivraisonFournisseur.value_or(QString());
        colonne->addWidget(
            texte(bl.isEmpty() ? QStringLiteral("Sans numéro de BL") : QStringLiteral("BL : ") + bl,
                  QStringLiteral("titreTuile"), AppTextStyles::texteCourant(), tuile));
        if (r.dateReception)
            colonne->addWidget(texte(r.dateReception->toString(QStringLiteral("dd/MM/yyyy")),
                                     QStringLiteral("dateTuile"), AppTextStyles::texteLeger(), tuile));
        // Lets the mouse pass through the labels to the button beneath, so a click on the text
        // opens the reception too.
        for (QLabel* l : tuile->findChildren<QLabel*>())
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The click comes after this call has returned, so the handler owns a copy. The router
        // receives the id in the path and the whole reception beside it.
        const AppReception reception = r;
        connect(tuile, &QPushButton::clicked, this, [this, reception] {
            conteneur()
                .lire(appRouterProvider)
                ->push(QStringLiteral("/receptions/") + reception.id, reception);
        });
        m_zoneReceptions->addWidget(tuile);
    }
}

// Redraws all the cards and the total from m_lignes. It must run after any change to the list,
// because the card buttons remember their line by rank, and after a change of busy state or
// permissions, because both are applied when the cards are created.
void CreateBonCommandeScreen::afficherLignes()
{
    viderDisposition(m_zoneLignes);
    const bool prix = permis(QStringLiteral("voir_prix_achat_prp"), QStringLiteral("stock"));
    if (m_lignes.isEmpty())
        m_zoneLignes->addWidget(texte(QStringLiteral("Aucun article ajouté."), QStringLiteral("aucunArticle"),
                                      AppTextStyles::texteLeger(), m_contenu));
    Nombre total;
    for (int i = 0; i < m_lignes.size(); ++i) {
        const AppLigneBonCommande& l = m_lignes[i];
        // Adds the subtotals stored in the lines rather than multiplying again, and rounds once at
        // the end. Two subtotals of 10.4 show as 10 and 10 on the cards, while the total of 20.8
        // shows as 21.
        total = total + l.sousTotalEnc;
        auto* carte = new QWidget(m_contenu);
        carte->setObjectName(QStringLiteral("carteLigne"));
        carte->setAttribute(Qt::WA_StyledBackground);
        carte->setStyleSheet(QStringLiteral("#carteLigne { background: %1; border-radius: 12px; }")
                                 .arg(CouleursApp::nomCss(CouleursApp::surface)));
        auto* ligne = new QHBoxLayout(carte);
        auto* colonne = new QVBoxLayout;
        colonne->addWidget(texte(l.nomArticle, QStringLiteral("nomArticle"),
                                 AppTextStyles::texteCourant().avecGraisse(QFont::Medium), carte));
        // With the price permission a line reads "3 × 500 = 1500"; without it, "Quantité : 3".
        colonne->addWidget(texte(prix ? QString(l.quantite.texte() + QStringLiteral(" × ") +
                                                sansDecimale(l.prixAchatUnitaireEnc) + QStringLiteral(" = ") +
                                                sansDecimale(l.sousTotalEnc))
                                      : QString(QStringLiteral("Quantité : ") + l.quantite.texte()),
                                 QStringLiteral("detailLigne"), AppTextStyles::texteLeger(), carte));
        ligne->addLayout(colonne, 1);
        if (!lectureSeule()) {
            auto* modifier = new QToolButton(carte);
            modifier->setObjectName(QStringLiteral("modifierLigne"));
            modifier->setText(QStringLiteral("✎"));
            modifier->setToolTip(QStringLiteral("Modifier"));
            // The state is fixed at creation; definirOccupe() changes it by redrawing the cards.
            modifier->setEnabled(!m_occupe);
            // The rank is captured by value and holds until the next redraw, which creates new
            // buttons with new ranks.
            connect(modifier, &QToolButton::clicked, this,
                    [this, i] { lancerDetache(editerLigne(i), this); });
            ligne->addWidget(modifier);
            auto* supprimer = new QToolButton(carte);
            supprimer->setObjectName(QStringLiteral("supprimerLigne"));
            supprimer->setText(QStringLiteral("✕"));
            supprimer->setToolTip(QStringLiteral("Supprimer"));
            supprimer->setEnabled(!m_occupe);
            connect(supprimer, &QToolButton::clicked, this, [this, i] {
                // The redraw is needed to renumber the remaining cards: after removing rank 0 of
                // three lines, ranks 1 and 2 become 0 and 1. The removal stays in memory until the
                // draft is saved.
                m_lignes.removeAt(i);
                afficherLignes();
            });
            ligne->addWidget(supprimer);
        }
        m_zoneLignes->addWidget(carte);
    }
    m_total->setText(sansDecimale(total));
}

// Rebuilds the buttons from the busy flag, the status of the order and the permissions. While an
// operation runs, a progress indicator takes their place, so no second action can be started from
// here.
void CreateBonCommandeScreen::afficherActions()
{
    viderDisposition(m_zoneActions);
    if (m_occupe) {
        m_zoneActions->addWidget(indicateurProgression(m_contenu, QStringLiteral("indicateurOccupe")), 0,
                                 Qt::AlignHCenter);
        return;
    }
    const auto bouton = [this](BoutonApp* b, const QString& nom) {
        b->setObjectName(nom);
        m_zoneActions->addWidget(b);
    };
    // construirePdf() throws without a stored order, so a new one gets no PDF buttons.
    if (m_bc) {
        auto* rangee = new QWidget(m_contenu);
        auto* disposition = new QHBoxLayout(rangee);
        disposition->setContentsMargins(0, 0, 0, 0);
        auto* voir = new SecondaryButton(
            QStringLiteral("Voir le PDF"), [this] { lancerDetache(voirPdf(), this); }, rangee);
        voir->setObjectName(QStringLiteral("voirPdf"));
        disposition->addWidget(voir, 1);
        auto* partager = new QToolButton(rangee);
        partager->setObjectName(QStringLiteral("partagerPdf"));
        partager->setToolTip(QStringLiteral("Partager"));
        partager->setIcon(iconeApp(QStringLiteral("lien_externe"), QColor(CouleursApp::primaire)));
        partager->setAutoRaise(true);
        connect(partager, &QToolButton::clicked, this, [this] { lancerDetache(partagerPdf(), this); });
        disposition->addWidget(partager);
        m_zoneActions->addWidget(rangee);
    }
    // One permission governs both ends of the decision: confirming a draft and cancelling a
    // confirmed order.
    const bool valider = permis(QStringLiteral("valider_confirmer_bc"), achats);
    if (!lectureSeule()) {
        bouton(new PrimaryButton(
                   QStringLiteral("Enregistrer en brouillon"), [this] { lancerDetache(enregistrer(), this); },
                   m_contenu),
               QStringLiteral("enregistrerBrouillon"));
        // Confirmation works on the id of a stored order, so a new one has to be saved as a draft
        // first.
        if (m_bc && valider)
            bouton(new SecondaryButton(
                       QStringLiteral("Confirmer"), [this] { lancerDetache(confirmer(), this); }, m_contenu),
                   QStringLiteral("confirmer"));
        return;
    }
    // From here on the order is read-only, and the code relies on that mode implying that m_bc is
    // set. Receiving stays possible after a first partial delivery, hence the two statuses.
    const bool receptionPossible =
        m_bc->statut == QLatin1String("confirme") || m_bc->statut == QLatin1String("en_cours_reception");
    if (receptionPossible && permis(QStringLiteral("enregistrer_reception"), achats)) {
        // The handler keeps its own copy of the order and passes it along with the route.
        const AppBonCommande bc = *m_bc;
        bouton(new PrimaryButton(
                   QStringLiteral("Réceptionner"),
                   [this, bc] {
                       conteneur()
                           .lire(appRouterProvider)
                           ->push(QStringLiteral("/bons-commande/%1/reception").arg(bc.id), bc);
                   },
                   m_contenu),
               QStringLiteral("receptionner"));
    }
    // Cancelling is offered for "confirme" alone; once the status has moved to
    // "en_cours_reception", the button is gone.
    if (m_bc->statut == QLatin1String("confirme") && valider)
        bouton(new SecondaryButton(
                   QStringLiteral("Annuler le bon de commande"), [this] { lancerDetache(annuler(), this); },
                   m_contenu),
               QStringLiteral("annulerBonCommande"));
}

void CreateBonCommandeScreen::definirErreur(const std::optional<QString>& erreur)
{
    definirMessage(m_erreur, erreur);
}

// Sets the flag and brings the form in line with it. The read-only test is repeated here so that
// the end of an operation does not reopen the supplier and notes fields of a locked order. Lines
// and actions are redrawn because their widgets read the flag when they are built.
void CreateBonCommandeScreen::definirOccupe(bool occupe)
{
    m_occupe = occupe;
    m_fournisseur->setEnabled(!occupe && !lectureSeule());
    m_notes->setEnabled(!occupe && !lectureSeule());
    if (m_ajouter)
        m_ajouter->setEnabled(!occupe);
    afficherLignes();
    afficherActions();
}

// Without a rank the dialog starts empty and its result is added at the end; with one it starts
// from that line and replaces it. Only m_lignes changes, nothing is stored.
QCoro::Task<> CreateBonCommandeScreen::editerLigne(std::optional<int> rang)
{
    if (m_articles.isEmpty()) {
        definirErreur(QStringLiteral("Aucun article physique disponible. Créez-en un d'abord."));
        co_return;
    }
    QPointer<CreateBonCommandeScreen> moi(this);
    auto* dialogue =
        new DialogueLigneBonCommande(m_articles, rang ? std::optional(m_lignes[*rang]) : std::nullopt, this);
    // The dialog is a child of the screen and can be destroyed with it while the coroutine waits,
    // so both pointers are checked before either object is used.
    QPointer<DialogueLigneBonCommande> garde(dialogue);
    const int resultat = co_await ouvrirEtAttendre(dialogue);
    if (!moi || !garde)
        co_return;
    // The result is copied out before the dialog is scheduled for deletion, which happens on
    // cancellation as well.
    const std::optional<AppLigneBonCommande> ligne = dialogue->ligne();
    dialogue->deleteLater();
    if (resultat != QDialog::Accepted || !ligne)
        co_return;
    // The rank is checked again because the list may have shrunk during the wait. Rank 2 with only
    // two lines left is out of range, so the edited line is appended as the third.
    if (rang && *rang < m_lignes.size())
        m_lignes[*rang] = *ligne;
    else
        m_lignes.append(*ligne);
    afficherLignes();
}

// Saves by one of three routes: a stored draft is modified online, a new order is created online,
// or a new order is queued locally when offline. All the checks come before the busy flag is set,
// so an early return leaves the form usable.
QCoro::Task<> CreateBonCommandeScreen::enregistrer()
{
    if (m_occupe)
        co_return;
    if (!m_fournisseurId) {
        definirErreur(QStringLiteral("Sélectionnez un fournisseur."));
        co_return;
    }
    if (m_lignes.isEmpty()) {
        definirErreur(QStringLiteral("Ajoutez au moins un article."));
        co_return;
    }
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    const std::optional<QString> uid = utilisateurConnecte(c);
    if (!boutique || !uid)
        co_return;
    const bool enLigne = c.lire(estEnLigneProvider);
    // The offline route below queues creations only, so changes to an existing draft have to wait
    // for a connection.
    if (m_bc && !enLigne) {
        definirErreur(QStringLiteral("Connexion requise pour modifier un brouillon enregistré."));
        co_return;
    }
    QPointer<CreateBonCommandeScreen> moi(this);
    definirOccupe(true);
    definirErreur(std::nullopt);
    Nombre total;
    // Recomputed from the lines in the same way as the displayed total, but kept unrounded.
    for (const AppLigneBonCommande& l : m_lignes)
        total = total + l.sousTotalEnc;
    // Notes made only of spaces count as absent: "   " is trimmed to an empty string and saved as
    // std::nullopt.
    const QString notesSaisies = m_notes->texte().trimmed();
    const std::optional<QString> notes =
        notesSaisies.isEmpty() ? std::nullopt : std::optional<QString>(notesSaisies);
    const std::shared_ptr<BonCommandeRepository> depot = c.lire(bonCommandeRepositoryProvider);
    std::optional<QString> erreur;
    try {
        // The stored order is tested first; by now it implies a connection, since the offline case
        // has already returned.
        if (m_bc) {
            QCoro::Task<> ecriture =
                depot->modifierBrouillon(*uid, *boutique, m_bc->id, *m_fournisseurId, m_lignes, total, notes);
            co_await std::move(ecriture);
        } else if (!enLigne) {
            Liste lignes;
            for (const AppLigneBonCommande& l : m_lignes)
                lignes.push_back(l.versFirestore());
            // The queued operation has to be self-contained, so the author, device and lines
            // travel inside it. It carries a provisional number, which the badge in the title bar
            // marks on such orders. The notes key is written even without notes, with an empty
            // Valeur.
            const Carte payload{{QStringLiteral("numero_bc_provisoire"), depot->genererNumeroBcProvisoire()},
                                {QStringLiteral("fournisseur_id"), *m_fournisseurId},
                                {QStringLiteral("lignes"), lignes},
                                {QStringLiteral("total_enc"), total.versValeur()},
                                {QStringLiteral("notes"), notes ? Valeur(*notes) : Valeur()},
                                {QStringLiteral("appareil_id"), AppareilIdService::identifiantOuInconnu()},
                                {QStringLiteral("auteur_id"), *uid}};
            QCoro::Task<qint64> ajout =
                c.lire(appDatabaseProvider)
                    ->operationsEnAttenteDao()
                    .ajouterOperation(AppareilIdService::identifiantOuInconnu(), *boutique,
                                      QString::fromUtf8(versJsonTexte(payload)),
                                      TypeOperationEnAttente::creationBc);
            co_await std::move(ajout);
        } else {
            // Passes the id drawn in the constructor, so repeated attempts from this screen name
            // the same document.
            QCoro::Task<> creation = depot->creerBonCommande(*uid, *boutique, *m_fournisseurId, m_lignes,
                                                             total, notes, std::nullopt, m_documentId);
            co_await std::move(creation);
        }
    } catch (const ErreurFonctionServeur& e) {
        // The text of a server function error is shown as it is; other exceptions get the "Erreur
        // : " prefix below.
        erreur = e.texte();
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    // The flag is released before the outcome is examined. On failure the screen stays open with
    // its edits intact, ready for another attempt; only success leaves it.
    definirOccupe(false);
    if (erreur) {
        definirErreur(erreur);
        co_return;
    }
    c.lire(appRouterProvider)->pop();
}

// Not a coroutine itself: it prepares the question and returns the task of changerStatut(). The
// options are moved into that call by value, so nothing refers to this function's locals after it
// returns.
QCoro::Task<> CreateBonCommandeScreen::confirmer()
{
    OptionsConfirmation options;
    options.titre = QStringLiteral("Confirmer le bon de commande ?");
    options.message = QStringLiteral(
        "Une fois confirmé, ce bon de commande ne sera plus modifiable. Il pourra encore être annulé "
        "si nécessaire.");
    options.libelleConfirmer = QStringLiteral("Confirmer");
    options.libelleAnnuler = QStringLiteral("Annuler");
    return changerStatut(std::move(options), true);
}

// Takes the same path as confirmer(), with the question marked as destructive and false selecting
// the cancellation.
QCoro::Task<> CreateBonCommandeScreen::annuler()
{
    OptionsConfirmation options;
    options.titre = QStringLiteral("Annuler ce bon de commande ?");
    options.message = QStringLiteral("Cette action est définitive.");
    options.libelleConfirmer = QStringLiteral("Oui, annuler");
    options.libelleAnnuler = QStringLiteral("Non");
    options.destructif = true;
    return changerStatut(std::move(options), false);
}

// Asks, then confirms or cancels the stored order; an earlier error stays during a cancellation.
QCoro::Task<> CreateBonCommandeScreen::changerStatut(OptionsConfirmation options, bool confirmation)
{
    QPointer<CreateBonCommandeScreen> moi(this);
    const bool oui = co_await demanderConfirmation(this, options);
    // The busy flag is tested after the dialog and not before, because another operation may have
    // started while the question was open.
    if (!moi || !oui || m_occupe)
        co_return;
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    const std::optional<QString> uid = utilisateurConnecte(c);
    if (!boutique || !uid)
        co_return;
    definirOccupe(true);
    if (confirmation)
        definirErreur(std::nullopt);
    std::optional<QString> erreur;
    try {
        // Both calls identify the order by its id and send no lines; edits held in m_lignes reach
        // the store through enregistrer().
        const std::shared_ptr<BonCommandeRepository> depot = c.lire(bonCommandeRepositoryProvider);
        QCoro::Task<> ecriture = confirmation ? depot->confirmerBonCommande(*uid, m_bc->id, *boutique)
                                              : depot->annulerBonCommande(*uid, m_bc->id, *boutique);
        co_await std::move(ecriture);
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    // A failure keeps the screen open with its message and its buttons back. Success closes it, so
    // m_bc is not refreshed with the new status here.
    definirOccupe(false);
    if (erreur) {
        definirErreur(erreur);
        co_return;
    }
    c.lire(appRouterProvider)->pop();
}
