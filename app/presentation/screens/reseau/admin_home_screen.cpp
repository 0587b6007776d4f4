/*
 * Shows the administration home as three stacked pages (loading, refusal text, content), chosen
 * from the operator's profile. The first time access is granted, the screen loads the pending
 * withdrawals and the indicators and subscribes to the actors. Results are stored in members, from
 * which afficherRetraits() and afficherActeurs() rebuild the rows, each row carrying a copy of the
 * busy flag. Clicks start detached coroutines that call a repository and check that the screen
 * still exists before touching it again; menu entries either navigate or open an operator dialog.
 */
#include "app/presentation/screens/reseau/admin_home_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/acces_operateur.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/reseau/admin_monitoring_repository.h"
#include "app/data/repositories/reseau/reseau_repository.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/providers/reseau/admin_monitoring_repository_provider.h"
#include "app/presentation/providers/reseau/reseau_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/boutique/deconnexion_ecran.h"
#include "app/presentation/screens/reseau/dialogues_reseau_admin.h"
#include "app/presentation/screens/reseau/menu_administration.h"
#include "app/presentation/screens/reseau/textes_credit_boutique.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/disposition/disposition_flux.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/disposition/section_repliable.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/values/texte_erreur.h"

namespace
{

// Number of text lines the error label may occupy; the full message stays readable in its tooltip.
constexpr int lignesErreur = 3;

// A missing or non-text value gives an empty string, so callers can compare or display the result
// without testing its type.
QString texteDe(const Carte& carte, const QString& cle)
{
    const Valeur v = carte.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

// Anything other than the exact text "boutique", a missing type included, is treated as a network
// withdrawal.
bool estBoutique(const Carte& retrait)
{
    return texteDe(retrait, QStringLiteral("typeEntite")) == QLatin1String("boutique");
}

// The selector names the frame itself because QLabel derives from QFrame: a plain "QFrame" rule
// would also give the labels inside the card the white background and rounded corners.
QFrame* cadreCarte(const QString& nom, QWidget* parent)
{
    auto* cadre = new QFrame(parent);
    cadre->setObjectName(nom);
    cadre->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 8px; }").arg(nom));
    return cadre;
}

QPushButton* boutonTexte(const QString& texte, QRgb couleur, const QString& nom, QWidget* parent)
{
    auto* bouton = new QPushButton(texte, parent);
    bouton->setObjectName(nom);
    bouton->setFlat(true);
    bouton->setCursor(Qt::PointingHandCursor);
    // The sheet sets its own disabled colour, otherwise the button would keep its active colour
    // while an operation is under way.
    bouton->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; font-weight: 600; }"
                       " QPushButton:disabled { color: %2; }")
            .arg(CouleursApp::nomCss(couleur), CouleursApp::nomCss(CouleursApp::texteEstompe)));
    return bouton;
}

// The button carries no text, so the caller has to give it a tooltip that says what it does.
QPushButton* boutonIcone(const QString& icone, QRgb couleur, const QString& nom, QWidget* parent)
{
    auto* bouton = new QPushButton(parent);
    bouton->setObjectName(nom);
    bouton->setIcon(iconeApp(icone, QColor(couleur)));
    bouton->setFlat(true);
    bouton->setFixedWidth(40);
    return bouton;
}

} // namespace

AdminHomeScreen::AdminHomeScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("adminHomeScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Administration Talvo"), this));
    // The order in which pages are added is their index: 0 for loading, 1 for the status text, 2
    // for the content. construire() and montrerEtat() select them by these numbers, so a page
    // inserted in between would shift them.
    m_pages = new QStackedLayout;
    colonne->addLayout(m_pages, 1);
    m_pages->addWidget(pageChargement(this));
    auto* pageEtat = new QWidget(this);
    auto* colonneEtat = new QVBoxLayout(pageEtat);
    m_etat = texteCentreEcran(QString(), QStringLiteral("etatAdmin"), pageEtat);
    colonneEtat->addWidget(m_etat, 0, Qt::AlignCenter);
    m_pages->addWidget(pageEtat);
    construireContenu();
    // Registered last, because construire() switches between the pages and starts loads that write
    // to the widgets built above.
    partie([this](Lecteur& l) { construire(l); });
}

AdminHomeScreen::~AdminHomeScreen() = default;

// Creates the widgets of the content page once; later updates only change their text, visibility
// and models. The models and labels must exist before the two display calls that end the method.
void AdminHomeScreen::construireContenu()
{
    auto* contenu = new QWidget(this);
    auto* disposition = new QVBoxLayout(contenu);
    disposition->setContentsMargins(24, 16, 24, 16);
    disposition->setSpacing(10);

    m_blocIndicateurs = new QWidget(contenu);
    auto* colonneIndicateurs = new QVBoxLayout(m_blocIndicateurs);
    colonneIndicateurs->setContentsMargins(0, 0, 0, 0);
    m_cartesIndicateurs =
        sectionRepliable(QStringLiteral("indicateursGlobaux"), QStringLiteral("Voir les indicateurs globaux"),
                         m_blocIndicateurs, colonneIndicateurs);
    // Stays hidden until afficherIndicateurs() has figures to put in it, so a failed load leaves
    // no empty section.
    m_blocIndicateurs->hide();
    disposition->addWidget(m_blocIndicateurs);

    auto* titre = new QHBoxLayout;
    titre->addWidget(texteEcran(QStringLiteral("Réseau commercial"), QStringLiteral("titreReseau"),
                                AppTextStyles::sousTitre(), contenu),
                     1);
    m_boutonMenu = new QToolButton(contenu);
    m_boutonMenu->setObjectName(QStringLiteral("menuAdministration"));
    m_boutonMenu->setIcon(iconeApp(QStringLiteral("plus_vertical"), QColor(CouleursApp::texte)));
    m_boutonMenu->setToolTip(QStringLiteral("Menu"));
    m_boutonMenu->setAutoRaise(true);
    connect(m_boutonMenu, &QToolButton::clicked, this, [this] { ouvrirMenu(); });
    titre->addWidget(m_boutonMenu);
    disposition->addLayout(titre);

    auto* puces = new QHBoxLayout;
    // Adds one filter chip. The type is captured by value in the click handler, which outlives
    // this method; an absent type means no filtering.
    const auto ajouterPuce = [&](const QString& libelle, const QString& nom, std::optional<QString> type) {
        auto* puce = new PuceChoix(libelle, nom, contenu);
        connect(puce, &QPushButton::clicked, this, [this, type] {
            m_filtreType = type;
            afficherActeurs();
        });
        puces->addWidget(puce);
        m_puces.append(puce);
    };
    // "Tous" must come first, followed by the types in the order of libellesTypesActeur():
    // afficherActeurs() finds the type of a chip from its position.
    ajouterPuce(QStringLiteral("Tous"), QStringLiteral("filtreTous"), std::nullopt);
    for (const auto& [type, libelle] : libellesTypesActeur())
        ajouterPuce(libelle, QStringLiteral("filtre_") + type, type);
    puces->addStretch(1);
    disposition->addLayout(puces);

    m_erreur = texteEcran(QString(), QStringLiteral("erreurAdmin"),
                          AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)), contenu);
    // Room for three lines plus two pixels: with a line spacing of 17, the label stops at 17 * 3 +
    // 2 = 53 pixels, and a long server message cannot push the lists off the page.
    m_erreur->setMaximumHeight(m_erreur->fontMetrics().lineSpacing() * lignesErreur + 2);
    m_erreur->hide();
    disposition->addWidget(m_erreur);
    m_occupation = new QProgressBar(contenu);
    m_occupation->setObjectName(QStringLiteral("occupation"));
    // A range from 0 to 0 puts QProgressBar in its busy mode, which shows activity without a
    // percentage.
    m_occupation->setRange(0, 0);
    m_occupation->setTextVisible(false);
    m_occupation->setFixedHeight(4);
    m_occupation->hide();
    disposition->addWidget(m_occupation);

    m_titreRetraits = texteEcran(QStringLiteral("Retraits en attente"), QStringLiteral("titreRetraits"),
                                 AppTextStyles::texteCourant().avecGraisse(QFont::Bold), contenu);
    disposition->addWidget(m_titreRetraits);
    // The first function gives the mouvementId of a row, the second an empty QVariant, since what
    // the user sees is built by ligneRetrait() from the row itself.
    m_modeleRetraits = new ModeleListe<LigneRetrait>(
        [](const LigneRetrait& l) { return texteDe(l.retrait, QStringLiteral("mouvementId")); },
        [](const LigneRetrait&, int) { return QVariant(); }, this);
    m_listeRetraits = new VueListeCartes(contenu, [this](const QModelIndex& index, QWidget* parent) {
        return ligneRetrait(m_modeleRetraits->ligne(index.row()), parent);
    });
    m_listeRetraits->setObjectName(QStringLiteral("listeRetraits"));
    m_listeRetraits->setModel(m_modeleRetraits);
    // Capped so that many pending withdrawals still leave height for the actors, whose list takes
    // the stretch.
    m_listeRetraits->setMaximumHeight(220);
    disposition->addWidget(m_listeRetraits);

    // This text and the actor list both have a stretch of 1, but afficherActeurs() shows only one
    // of them at a time, which then gets the free height.
    m_aucunActeur = texteCentreEcran(QStringLiteral("Aucun acteur."), QStringLiteral("aucunActeur"), contenu);
    disposition->addWidget(m_aucunActeur, 1);
    m_modeleActeurs = new ModeleListe<LigneActeur>([](const LigneActeur& l) { return l.acteur.id; },
                                                   [](const LigneActeur&, int) { return QVariant(); }, this);
    m_listeActeurs = new VueListeCartes(contenu, [this](const QModelIndex& index, QWidget* parent) {
        return ligneActeur(m_modeleActeurs->ligne(index.row()), parent);
    });
    m_listeActeurs->setObjectName(QStringLiteral("listeActeurs"));
    m_listeActeurs->setModel(m_modeleActeurs);
    disposition->addWidget(m_listeActeurs, 1);

    auto* deconnexion = new SecondaryButton(
        QStringLiteral("Se déconnecter"),
        [this] {
            // The sign-out runs detached and may outlast the screen or the container, hence the
            // guarded pointers, which turn null when their object is destroyed.
            lancerDetache(
                deconnecterPuisAllerConnexion(QPointer<Conteneur>(&conteneur()), QPointer<QWidget>(this)),
                this);
        },
        contenu);
    deconnexion->setObjectName(QStringLiteral("seDeconnecter"));
    disposition->addWidget(deconnexion, 0, Qt::AlignHCenter);
    m_pages->addWidget(contenu);
    // First pass on empty data: the withdrawal section is hidden, "Aucun acteur." is displayed and
    // the chips take their checked state.
    afficherRetraits();
    afficherActeurs();
}

// Chooses the page from the profile. Loading and refusal are dealt with first, so the profile is
// dereferenced only once access is granted. It can run again with another profile, which is why
// demarrer() guards itself.
void AdminHomeScreen::construire(Lecteur& l)
{
    const AccesOperateur acces = accesOperateur(l.watch(currentUserProfileProvider));
    if (acces.etat == AccesOperateur::Etat::Chargement) {
        m_pages->setCurrentIndex(0);
        return;
    }
    if (acces.refuse()) {
        montrerEtat(acces.message);
        return;
    }
    // Refreshed on each granted pass and read when the menu is opened, so a change of account type
    // shows in the next menu without rebuilding the page.
    m_supraAdmin = acces.profil->typeCompte == AppTypeCompte::supraAdmin;
    m_pages->setCurrentIndex(2);
    demarrer();
}

void AdminHomeScreen::montrerEtat(const QString& texte)
{
    m_etat->setText(texte);
    m_pages->setCurrentIndex(1);
}

// Starts the loads and the actor subscription a single time: on a second granted pass m_demarre is
// already true and nothing is launched twice.
void AdminHomeScreen::demarrer()
{
    if (m_demarre)
        return;
    m_demarre = true;
    lancerDetache(_chargerRetraitsEnAttente(), this);
    lancerDetache(_chargerIndicateurs(), this);
    const std::shared_ptr<ReseauRepository> reseau = conteneur().lire(reseauRepositoryProvider);
    m_abonnementActeurs = reseau->ecouterTousLesActeurs().ecouter(
        [this](const QList<AppActeurReseau>& acteurs) {
            // Each list received replaces the previous one whole. The withdrawals are redrawn too,
            // because their second line shows a name looked up in m_acteurs and may have been
            // drawn before the actors arrived.
            m_acteurs = acteurs;
            afficherRetraits();
            afficherActeurs();
        },
        [](std::exception_ptr) {});
}

// Loads the global figures in the background. On failure the section simply stays hidden and the
// rest of the page remains usable.
QCoro::Task<> AdminHomeScreen::_chargerIndicateurs()
{
    QPointer<AdminHomeScreen> moi(this);
    const std::shared_ptr<AdminMonitoringRepository> depot =
        conteneur().lire(adminMonitoringRepositoryProvider);
    std::optional<AppIndicateursGlobaux> indicateurs;
    std::exception_ptr echec;
    try {
        indicateurs = co_await depot->chargerIndicateursGlobaux();
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec) {
        // Does not replace an error already on display, whereas a failed load of the withdrawals
        // does replace the current one.
        if (!m_erreurTexte)
            definirErreur(QStringLiteral("Erreur indicateurs : ") + texteErreur(echec));
        co_return;
    }
    m_indicateurs = indicateurs;
    afficherIndicateurs();
}

// Used for the first load and again after each decision on a withdrawal. The loading flag hides
// the section during the wait, so its buttons cannot be pressed on rows about to be replaced.
QCoro::Task<> AdminHomeScreen::_chargerRetraitsEnAttente()
{
    QPointer<AdminHomeScreen> moi(this);
    m_retraitsEnChargement = true;
    afficherRetraits();
    const std::shared_ptr<AdminMonitoringRepository> depot =
        conteneur().lire(adminMonitoringRepositoryProvider);
    std::optional<QList<Carte>> retraits;
    std::exception_ptr echec;
    try {
        retraits = co_await depot->listerRetraitsEnAttente();
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    // A failure leaves m_retraits as it was: if three withdrawals were listed before a reload that
    // fails, the same three reappear under the error message.
    if (echec)
        definirErreur(QStringLiteral("Erreur retraits : ") + texteErreur(echec));
    else
        m_retraits = *retraits;
    m_retraitsEnChargement = false;
    afficherRetraits();
}

// The actor is taken by value because the row that launched the task may be rebuilt during the
// wait. Nothing here changes m_acteurs: the card shows the new status when the subscription
// delivers an updated list.
QCoro::Task<> AdminHomeScreen::_changerStatut(AppActeurReseau acteur)
{
    QPointer<AdminHomeScreen> moi(this);
    definirOccupe(true);
    const std::shared_ptr<ReseauRepository> reseau = conteneur().lire(reseauRepositoryProvider);
    // Only the exact text "actif" leads to "inactif"; any other status leads to "actif".
    const QString statut =
        acteur.statut == QLatin1String("actif") ? QStringLiteral("inactif") : QStringLiteral("actif");
    std::exception_ptr echec;
    try {
        co_await reseau->definirStatut(acteur.id, statut);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec)
        definirErreur(QStringLiteral("Erreur : ") + texteErreur(echec));
    definirOccupe(false);
}

// Approves or rejects one withdrawal, then reloads the pending ones. The busy state lasts from the
// call to the end of the reload, and both outcomes clear it.
QCoro::Task<> AdminHomeScreen::_validerRejeterRetrait(Carte retrait, bool approuver)
{
    QPointer<AdminHomeScreen> moi(this);
    definirOccupe(true);
    const std::shared_ptr<ReseauRepository> reseau = conteneur().lire(reseauRepositoryProvider);
    // A withdrawal without a type is sent as "reseau", in line with estBoutique(), which also
    // counts it as a network one.
    const QString typeEntite = retrait.valeur(QStringLiteral("typeEntite")).estNul()
                                   ? QStringLiteral("reseau")
                                   : texteDe(retrait, QStringLiteral("typeEntite"));
    const QString acteurId = texteDe(retrait, QStringLiteral("acteurId"));
    const QString mouvementId = texteDe(retrait, QStringLiteral("mouvementId"));
    std::exception_ptr echec;
    try {
        co_await reseau->validerRejeterRetrait(acteurId, approuver, mouvementId, typeEntite);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    // The list is not reloaded after a failure: the withdrawal stays in place and its buttons
    // become active again.
    if (echec) {
        definirErreur(QStringLiteral("Erreur : ") + texteErreur(echec));
        definirOccupe(false);
        co_return;
    }
    // Reloaded before the message is shown, so that the confirmation appears over a refreshed
    // list.
    co_await _chargerRetraitsEnAttente();
    // The reload is a second suspension, during which the screen may also have been destroyed; the
    // earlier check does not cover it.
    if (!moi)
        co_return;
    afficherMessage(this, approuver ? QStringLiteral("Retrait validé.") : QStringLiteral("Retrait rejeté."),
                    BarreMessage::Genre::Succes);
    definirOccupe(false);
}

QWidget*
AdminHomeScreen::_indicateurCarte(const QString& libelle, const QString& valeur, int rang, QWidget* parent)
{
    // The rank makes the object name unique among the cards: the first is "indicateur_0".
    const QString nom = QStringLiteral("indicateur_%1").arg(rang);
    QFrame* carte = cadreCarte(nom, parent);
    auto* colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(14, 10, 14, 10);
    colonne->addWidget(
        texteEcran(libelle, QStringLiteral("libelleIndicateur"), AppTextStyles::texteLeger(), carte));
    colonne->addWidget(texteEcran(valeur, QStringLiteral("valeurIndicateur"),
                                  AppTextStyles::texteCourant().avecGraisse(QFont::Bold), carte));
    return carte;
}

// Builds a new set of cards and adds it to the section without removing an earlier one, which
// suits the single load started by demarrer().
void AdminHomeScreen::afficherIndicateurs()
{
    if (!m_indicateurs)
        return;
    auto* cartes = new QWidget(m_cartesIndicateurs->parentWidget());
    auto* flux = new DispositionFlux(cartes, 10);
    // Card order is fixed by this list: the two shop counts, one count per actor type, then three
    // amounts. With two actor types that makes 2 + 2 + 3 = 7 cards, from "indicateur_0" to
    // "indicateur_6".
    QList<std::pair<QString, QString>> valeurs{
        {QStringLiteral("Boutiques actives"), QString::number(m_indicateurs->boutiquesActives)},
        {QStringLiteral("Boutiques inactives"), QString::number(m_indicateurs->boutiquesInactives)}};
    for (const auto& [type, nombre] : m_indicateurs->acteursParType)
        valeurs.append({libelleTypeActeur(type), QString::number(nombre)});
    valeurs.append(
        {QStringLiteral("Frais collectés"), TextesCreditBoutique::entier(m_indicateurs->fraisCollectes)});
    valeurs.append({QStringLiteral("Solde supra-admin (Ovami)"),
                    TextesCreditBoutique::entier(m_indicateurs->walletSupraAdmin)});
    valeurs.append({QStringLiteral("Solde supra-admin (crédit Talvo)"),
                    TextesCreditBoutique::entier(m_indicateurs->creditsSupraAdmin)});
    for (int i = 0; i < valeurs.size(); ++i)
        flux->addWidget(_indicateurCarte(valeurs.at(i).first, valeurs.at(i).second, i, cartes));
    m_cartesIndicateurs->addWidget(cartes);
    m_blocIndicateurs->show();
}

// Rebuilds the rows from m_retraits, m_acteurs and m_occupe. During a load, or with nothing
// pending, the model is emptied and both title and list disappear.
void AdminHomeScreen::afficherRetraits()
{
    const bool visible = !m_retraitsEnChargement && !m_retraits.isEmpty();
    QList<LigneRetrait> lignes;
    if (visible) {
        for (const Carte& r : m_retraits) {
            const QString id = texteDe(r, QStringLiteral("acteurId"));
            QString ligne = id;
            // A shop shows its id alone, without a lookup. For a network actor the name comes
            // first: id "a1" named "Dépôt Nord" gives "Dépôt Nord — a1", and "a1 — a1" as long as
            // that actor is not in m_acteurs.
            if (!estBoutique(r)) {
                const auto acteur = std::find_if(m_acteurs.cbegin(), m_acteurs.cend(),
                                                 [&](const AppActeurReseau& a) { return a.id == id; });
                ligne = (acteur != m_acteurs.cend() ? acteur->nom : id) + QStringLiteral(" — ") + id;
            }
            lignes.append({r, ligne, m_occupe});
        }
    }
    m_modeleRetraits->remplacer(lignes);
    m_titreRetraits->setVisible(visible);
    m_listeRetraits->setVisible(visible);
}

// Applies the current filter to the actors. It runs after a chip is clicked, a list is received or
// the busy state changes.
void AdminHomeScreen::afficherActeurs()
{
    for (int i = 0; i < m_puces.size(); ++i) {
        // Position 0 is "Tous" and has no type; the others are offset by one, so chip 2 stands for
        // entry 1 of libellesTypesActeur().
        const std::optional<QString> type =
            i == 0 ? std::nullopt : std::optional(libellesTypesActeur().at(i - 1).first);
        // The checked state is derived from the filter, so clicking the chip already chosen leaves
        // it checked. setChecked() does not emit clicked, so this cannot call the method again.
        m_puces.at(i)->setChecked(type == m_filtreType);
    }
    QList<LigneActeur> lignes;
    for (const AppActeurReseau& a : m_acteurs)
        if (!m_filtreType || a.type == *m_filtreType)
            lignes.append({a, m_occupe});
    m_modeleActeurs->remplacer(lignes);
    // Also shown when actors exist but none has the chosen type.
    m_aucunActeur->setVisible(lignes.isEmpty());
    m_listeActeurs->setVisible(!lignes.isEmpty());
}

// Builds the card of one withdrawal, with its amount, kind, holder and the two decision buttons.
QWidget* AdminHomeScreen::ligneRetrait(const LigneRetrait& ligne, QWidget* parent)
{
    // Copied because the click handlers keep it, and the row passed in may be gone by the time a
    // button is pressed.
    const Carte retrait = ligne.retrait;
    QFrame* carte =
        cadreCarte(QStringLiteral("retrait_") + texteDe(retrait, QStringLiteral("mouvementId")), parent);
    auto* rangee = new QHBoxLayout(carte);
    rangee->setContentsMargins(16, 10, 16, 10);
    auto* textes = new QVBoxLayout;
    auto* haut = new QHBoxLayout;
    // The sign is reversed for display: a montantEnc of -5000 becomes 5000 before formatting. The
    // second argument is the fallback amount, zero.
    const Nombre montant = Nombre::depuisValeur(retrait.valeur(QStringLiteral("montantEnc")), Nombre(0));
    haut->addWidget(texteEcran(TextesCreditBoutique::entier(Nombre(0) - montant),
                               QStringLiteral("montantRetrait"),
                               AppTextStyles::texteCourant().avecGraisse(QFont::Bold), carte));
    const bool boutique = estBoutique(retrait);
    haut->addWidget(pastilleCarte(boutique ? QStringLiteral("Boutique") : QStringLiteral("Réseau"),
                                  QStringLiteral("typeRetrait"),
                                  boutique ? CouleursApp::secondaire : CouleursApp::succes, carte));
    haut->addStretch(1);
    textes->addLayout(haut);
    textes->addWidget(texteEcran(ligne.secondeLigne, QStringLiteral("titulaireRetrait"),
                                 AppTextStyles::texteLeger(), carte));
    rangee->addLayout(textes, 1);
    QPushButton* approuver =
        boutonIcone(QStringLiteral("cercle_coche"), CouleursApp::succes, QStringLiteral("approuver"), carte);
    QPushButton* rejeter =
        boutonIcone(QStringLiteral("cercle_croix"), CouleursApp::erreur, QStringLiteral("rejeter"), carte);
    approuver->setToolTip(QStringLiteral("Valider"));
    rejeter->setToolTip(QStringLiteral("Rejeter"));
    // The flag is the one copied into the row when it was built; definirOccupe() rebuilds the rows
    // to change it.
    approuver->setEnabled(!ligne.occupe);
    rejeter->setEnabled(!ligne.occupe);
    connect(approuver, &QPushButton::clicked, this,
            [this, retrait] { lancerDetache(_validerRejeterRetrait(retrait, true), this); });
    connect(rejeter, &QPushButton::clicked, this,
            [this, retrait] { lancerDetache(_validerRejeterRetrait(retrait, false), this); });
    rangee->addWidget(approuver);
    rangee->addWidget(rejeter);
    return carte;
}

QWidget* AdminHomeScreen::ligneActeur(const LigneActeur& ligne, QWidget* parent)
{
    const AppActeurReseau acteur = ligne.acteur;
    QFrame* carte = cadreCarte(QStringLiteral("acteur_") + acteur.id, parent);
    auto* rangee = new QHBoxLayout(carte);
    rangee->setContentsMargins(16, 10, 16, 10);
    auto* textes = new QVBoxLayout;
    textes->addWidget(texteEcran(acteur.nom, QStringLiteral("nomActeur"),
                                 AppTextStyles::texteCourant().avecGraisse(QFont::Bold), carte));
    auto* details = new QHBoxLayout;
    // The zone is appended only when there is one: a type labelled "Dealer" in zone "Nord" reads
    // "Dealer — Nord". The label is hidden if the result is empty.
    QString type = libelleTypeActeur(acteur.type);
    if (acteur.zone)
        type += QStringLiteral(" — ") + *acteur.zone;
    QLabel* libelleType = texteEcran(type, QStringLiteral("typeActeur"), AppTextStyles::texteLeger(), carte);
    libelleType->setVisible(!type.isEmpty());
    details->addWidget(libelleType);
    // The same comparison as in _changerStatut(), so the badge, the wording of the button and the
    // status it requests agree.
    const bool actif = acteur.statut == QLatin1String("actif");
    details->addWidget(pastilleCarte(actif ? QStringLiteral("Actif") : QStringLiteral("Inactif"),
                                     QStringLiteral("statutActeur"),
                                     actif ? CouleursApp::succes : CouleursApp::erreur, carte));
    details->addStretch(1);
    textes->addLayout(details);
    rangee->addLayout(textes, 1);
    QPushButton* bouton = boutonTexte(actif ? QStringLiteral("Désactiver") : QStringLiteral("Activer"),
                                      actif ? CouleursApp::erreur : CouleursApp::succes,
                                      QStringLiteral("basculerStatut"), carte);
    bouton->setEnabled(!ligne.occupe);
    // The handler keeps its own copy of the actor, and the new status is worked out from the one
    // this card displays.
    connect(bouton, &QPushButton::clicked, this,
            [this, acteur] { lancerDetache(_changerStatut(acteur), this); });
    rangee->addWidget(bouton, 0, Qt::AlignVCenter);
    return carte;
}

// Both lists are rebuilt because their rows hold a copy of the flag; changing m_occupe alone would
// leave the buttons as they were.
void AdminHomeScreen::definirOccupe(bool occupe)
{
    m_occupe = occupe;
    m_occupation->setVisible(occupe);
    afficherRetraits();
    afficherActeurs();
}

void AdminHomeScreen::definirErreur(const QString& texte)
{
    // Kept beside the label because _chargerIndicateurs() tests it to know whether an error is
    // already on display.
    m_erreurTexte = texte;
    m_erreur->setText(texte);
    // The label is cut at three lines, so the tooltip carries the whole text.
    m_erreur->setToolTip(texte);
    m_erreur->show();
}

void AdminHomeScreen::ouvrirMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menuEntrees"));
    // A new menu is built at each opening from the current account type, and this attribute frees
    // it on closing instead of letting menus pile up under the screen.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const EntreeMenuAdministration& entree : entreesMenuAdministration(m_supraAdmin)) {
        QAction* action = menu->addAction(entree.libelle);
        action->setObjectName(entree.cle);
        // The entry is captured by value: the list being iterated is a temporary that ends with
        // the loop, before the user chooses.
        connect(action, &QAction::triggered, this, [this, entree] { choisirEntree(entree); });
    }
    // Opens at the button's lower left corner: for a button 30 pixels high, the point (0, 30)
    // converted to screen coordinates. popup() returns at once, without waiting for a choice.
    menu->popup(m_boutonMenu->mapToGlobal(QPoint(0, m_boutonMenu->height())));
}

void AdminHomeScreen::choisirEntree(const EntreeMenuAdministration& entree)
{
    // A route takes precedence: the entry then only navigates and its key is not examined.
    if (!entree.route.isEmpty()) {
        conteneur().lire(appRouterProvider)->push(entree.route);
        return;
    }
    // Entries without a route are matched by key, and an unknown key does nothing. The operations
    // are coroutines, which this ordinary slot cannot await, so they are launched detached.
    if (entree.cle == QLatin1String("bonus"))
        lancerDetache(_crediterBonus(), this);
    else if (entree.cle == QLatin1String("parrainage"))
        lancerDetache(_associerBoutiqueDealer(), this);
    else if (entree.cle == QLatin1String("creer"))
        lancerDetache(_creerActeur(), this);
    else if (entree.cle == QLatin1String("correctif_admin"))
        lancerDetache(_retirerCorrectifAdmin(), this);
}
