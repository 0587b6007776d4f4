/*
 * Builds the home page of a network actor from one snapshot, m_etat. Each build watches the user
 * profile, then the actor and its lists; until both are there, a plain state page fills the body
 * instead. Once the snapshot is filled, afficher() keeps the scroll area and its video card and
 * replaces what follows them, so changes of the busy flag, the error and the threshold reach the
 * screen by the same path. Buttons launch the operation coroutines detached; these read m_etat,
 * change those members and call afficher() again.
 */
#include "app/presentation/screens/reseau/reseau_home_screen.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/recrutement/parcours_dealer_repository.h"
#include "app/core/utils/forfaits/formats_credit.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/domain/reseau/libelles_mouvements.h"
#include "app/presentation/providers/forfaits/dettes_credit_providers.h"
#include "app/presentation/providers/forfaits/forfait_boutique_providers.h"
#include "app/presentation/providers/reseau/reseau_home_providers.h"
#include "app/presentation/providers/reseau/reseau_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/router/app_routes.h"
#include "app/presentation/screens/forfaits/lignes_mouvements.h"
#include "app/presentation/screens/reseau/textes_credit_boutique.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/boutons/carte_cliquable.h"
#include "app/presentation/widgets/disposition/boite_teintee.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "app/presentation/widgets/informations/cloche_informations_widget.h"
#include "app/presentation/widgets/recrutement/carte_video_bienvenue.h"
#include "platform/economie/hierarchie_reseau.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/presse_papiers.h"
#include "platform/ui/barre_message.h"
#include "platform/values/texte_erreur.h"

namespace
{

// Used for error texts and for the badge of a child whose status is not "actif".
constexpr QRgb rouge = 0xFFDC2626;
constexpr QRgb jaune = 0xFFF59E0B;

const QString debutTextePartage = QStringLiteral("Utilisez mon code de parrainage Talvo : ");

// A live source's value; its default (a fixed fee of 0, an empty list) while it loads or after a failure.
template <typename T> T valeurOuDefaut(const EtatAsync<T>& etat)
{
    // The error is tested first, so a value that a failed state might still carry from before is
    // not used.
    return etat.aErreur() ? T{} : etat.valeur().value_or(T{});
}

// The name serves as object name and as style selector, so it must be valid as a style sheet id.
// The selector matters: QLabel derives from QFrame, and a bare QFrame rule would also paint every
// label inside the card white with rounded corners.
QFrame* carteBlanche(const QString& nom, QWidget* parent)
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(nom);
    carte->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 12px; }").arg(nom));
    return carte;
}

// The button has no text, so the tooltip is the only wording the user gets. The caller connects
// the click.
QToolButton* boutonIcone(const QString& nom, const QString& icone, const QString& info, QWidget* parent)
{
    auto* bouton = new QToolButton(parent);
    bouton->setObjectName(nom);
    bouton->setIcon(iconeApp(icone, QColor(CouleursApp::primaire)));
    bouton->setToolTip(info);
    bouton->setAutoRaise(true);
    return bouton;
}

// The enabled state is fixed at creation. It needs no later update because afficher() makes new
// buttons whenever the busy flag or the balances change.
QPushButton* boutonOperation(const QString& nom, const QString& libelle, bool actif, QWidget* parent)
{
    auto* bouton = new QPushButton(libelle, parent);
    bouton->setObjectName(nom);
    bouton->setEnabled(actif);
    return bouton;
}

// With a position label "Dealer" and a zone "Nord" this gives "Dealer — Nord"; without a zone, the
// label alone.
QString positionAvecZone(const AppActeurReseau& a)
{
    return a.zone ? a.libellePosition() + QStringLiteral(" — ") + *a.zone : a.libellePosition();
}

QLabel* texteVide(const QString& texte, const QString& nom, QWidget* parent)
{
    return texteEcran(texte, nom, AppTextStyles::texteLeger(), parent);
}

} // namespace

// Lays out the fixed part, the application bar, above an empty zone whose content changes with the
// state. The zone has to exist before the builder is registered, since construire() and afficher()
// put their pages into it.
ReseauHomeScreen::ReseauHomeScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("ReseauHomeScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto* barre = new BarreApplication(QStringLiteral("Espace réseau"), this);
    barre->layout()->addWidget(new ClocheInformationsWidget(conteneur, barre));
    auto* aide = new QToolButton(barre);
    aide->setObjectName(QStringLiteral("boutonCentreAide"));
    aide->setIcon(iconeApp(QStringLiteral("aide"), Qt::white));
    aide->setToolTip(QStringLiteral("Centre d'aide"));
    aide->setAutoRaise(true);
    connect(aide, &QToolButton::clicked, this, [this] { pousser(QStringLiteral("/reseau/centre-aide")); });
    barre->layout()->addWidget(aide);
    colonne->addWidget(barre);
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    // Runs detached beside the builds: the threshold is not part of the snapshot, so a rebuild
    // neither waits for it nor asks for it again.
    lancerDetache(lireSeuilMinimum(), this);
    // Each run of this part replaces the snapshot and picks the page to show.
    partie([this](Lecteur& l) { construire(l); });
}

// Works as a series of gates: profile failed, profile loading, wrong kind of account, actor not
// available. Each one shows its own page and returns; only past the last one is the snapshot built
// and the full page shown.
void ReseauHomeScreen::construire(Lecteur& l)
{
    const EtatAsync<std::optional<AppUserProfile>> profil = l.watch(currentUserProfileProvider);
    // Emptied first, so that while a gate page is shown a running operation that calls afficher()
    // draws nothing over it, and the operations that need the snapshot refuse to start.
    m_etat.reset();
    if (profil.aErreur())
        return montrerEtat(texteCentreEcran(QStringLiteral("Erreur : ") + texteErreur(profil.exception()),
                                            QStringLiteral("etatReseau"), this));
    // A reload that still holds the earlier profile passes on, which keeps the page in place
    // instead of flashing the loading page.
    if (profil.enChargement() && !profil.aDonnee())
        return montrerEtat(pageChargement(this));
    const std::optional<AppUserProfile> p = profilCourant(profil);
    if (!p || p->typeCompte != AppTypeCompte::reseau)
        return montrerEtat(
            texteCentreEcran(QStringLiteral("— Accès restreint —"), QStringLiteral("etatReseau"), this));
    const EtatAsync<std::optional<AppActeurReseau>> acteur = l.watch(profilReseauProvider(p->uid));
    // The actor's record is required for everything below, so a failed read and a missing record
    // both leave the loading page up.
    if (acteur.aErreur() || !acteur.valeur() || !*acteur.valeur())
        return montrerEtat(pageChargement(this));

    // Filled in a local and moved into m_etat when complete, so the page is never drawn from half
    // a snapshot.
    Etat etat;
    etat.acteur = **acteur.valeur();
    etat.frais = valeurOuDefaut(l.watch(fraisReseauProvider));
    etat.bonus = valeurOuDefaut(l.watch(bonusConversionWalletProvider));
    // Kept as the whole asynchronous state, unlike its neighbours, because ajouterDettes has to
    // tell a failed read from an empty list.
    etat.dettes = l.watch(mesDettesProvider);
    etat.enfants = valeurOuDefaut(l.watch(enfantsDirectsProvider(p->uid)));
    etat.boutiques = valeurOuDefaut(l.watch(boutiquesParraineesProvider(p->uid)));
    etat.mouvementsWallet = valeurOuDefaut(l.watch(mouvementsWalletReseauProvider(p->uid)));
    etat.mouvementsCredit = valeurOuDefaut(l.watch(mouvementsCreditsReseauProvider(p->uid)));
    m_etat = std::move(etat);
    afficher();
}

// Used for pages other than the full one. Forgetting m_page makes the next afficher() build a new
// scroll area and video card, as the old ones leave the body here.
void ReseauHomeScreen::montrerEtat(QWidget* etat)
{
    m_page.clear();
    remplacerCorpsEcran(m_corps, etat, m_zoneCorps);
}

// Redraws the page from m_etat and the page's own members, and is called after each change of
// either. Without a snapshot it returns at once, so callers need not test for one.
void ReseauHomeScreen::afficher()
{
    if (!m_etat)
        return;
    if (!m_page) {
        // The page and its video card are made once; what follows the card is rebuilt from the state.
        auto* zone = new QScrollArea(this);
        zone->setObjectName(QStringLiteral("defilementReseau"));
        zone->setWidgetResizable(true);
        zone->setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget(zone);
        // The column is kept in m_colonnePage, because later calls add the rebuilt content to it
        // below the card.
        QVBoxLayout* centre = colonneCentree(page, 720, 16, 12);
        centre->addWidget(new CarteVideoBienvenue(
            conteneur(), [](ParcoursDealerRepository& d) { return d.ecouterVideoDealer(); },
            centre->parentWidget()));
        zone->setWidget(page);
        m_colonnePage = centre;
        remplacerCorpsEcran(m_corps, zone, m_zoneCorps);
        m_page = zone;
    }
    // Made as a child of the column's own widget, so it belongs to the scrolled page from the
    // start.
    QWidget* nouveau = contenu(m_colonnePage->parentWidget());
    if (m_contenu) {
        // The old content often holds the very button whose click led here, so it cannot be
        // destroyed on the spot: deleteLater() waits for the event loop. Hiding it first takes it
        // out of the layout's space, otherwise old and new content would briefly stand one under
        // the other.
        m_contenu->hide();
        m_contenu->deleteLater();
    }
    m_contenu = nouveau;
    m_colonnePage->addWidget(nouveau);
}

// Lays out the sections from top to bottom; each helper appends to the same column, so the order
// of the calls is the order on screen.
QWidget* ReseauHomeScreen::contenu(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("contenuReseau"));
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    ajouterEntete(colonne, page);
    // Debts are added in two passes: a warning banner here, above the balances, then the tile that
    // opens the debts page below them.
    ajouterDettes(colonne, page, false);
    ajouterSoldes(colonne, page);
    ajouterDettes(colonne, page, true);
    ajouterParrainage(colonne, page);
    ajouterReseau(colonne, page);
    ajouterLiens(colonne, page);
    colonne->addStretch(1);
    return page;
}

void ReseauHomeScreen::ajouterEntete(QVBoxLayout* colonne, QWidget* p)
{
    const AppActeurReseau& a = m_etat->acteur;
    colonne->addWidget(texteEcran(a.nom, QStringLiteral("nomActeur"), AppTextStyles::titre(), p));
    colonne->addWidget(
        texteEcran(positionAvecZone(a), QStringLiteral("positionActeur"), AppTextStyles::texteCourant(), p));
    QFrame* boite = carteBlanche(QStringLiteral("boiteIdentifiant"), p);
    auto* ligne = new QHBoxLayout(boite);
    ligne->setContentsMargins(12, 8, 12, 8);
    auto* textes = new QVBoxLayout;
    textes->addWidget(texteEcran(QStringLiteral("Identifiant"), QStringLiteral("libelleIdentifiant"),
                                 AppTextStyles::texteLeger(), boite));
    // The label may shorten what it shows, so the copy button below takes the identifier from its
    // own string and not from this widget.
    auto* id = new LibelleElide(a.id, boite);
    id->setObjectName(QStringLiteral("identifiantActeur"));
    id->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    textes->addWidget(id);
    ligne->addLayout(textes, 1);
    QToolButton* copier = boutonIcone(QStringLiteral("copierIdentifiant"), QStringLiteral("copier"),
                                      QStringLiteral("Copier"), boite);
    // Copied because a refers into m_etat, which the next build empties while this button can
    // still be clicked.
    const QString identifiant = a.id;
    connect(copier, &QToolButton::clicked, this, [this, identifiant] {
        copierTexte(identifiant);
        afficherMessage(this, QStringLiteral("Identifiant copié."));
    });
    ligne->addWidget(copier);
    colonne->addWidget(boite);
}

// One pass of the debts: the banner when tuile is false, the clickable tile when it is true. Both
// work from the same totals. The banner needs at least one open debt, while the tile appears as
// soon as the list holds any debt, even if all are closed.
void ReseauHomeScreen::ajouterDettes(QVBoxLayout* colonne, QWidget* p, bool tuile)
{
    const EtatAsync<QList<AppDetteCreditTalvo>>& dettes = m_etat->dettes;
    if (dettes.aErreur()) {
        // Only the tile pass reports the failure; otherwise the same message would appear twice on
        // the page.
        if (tuile)
            colonne->addWidget(texteEcran(
                QStringLiteral("Impossible de lire vos dettes : ") + texteErreur(dettes.exception()),
                QStringLiteral("erreurDettes"),
                AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(rouge)), p));
        return;
    }
    // Still loading and no debt at all look the same here: nothing is added.
    if (!dettes.valeur() || dettes.valeur()->isEmpty())
        return;
    double reste = 0;
    int ouvertes = 0;
    // Only open debts count. With two open ones of 300 and 200 and a closed one of 900, reste is
    // 500 and ouvertes is 2.
    for (const AppDetteCreditTalvo& d : *dettes.valeur()) {
        if (!d.estOuverte())
            continue;
        reste += d.resteFcfaEnc;
        ++ouvertes;
    }
    const QString somme = formaterMontantEntier(reste);
    if (!tuile) {
        if (ouvertes == 0)
            return;
        QFrame* banniere = boiteTeintee(QStringLiteral("banniereDette"), jaune, 12, p);
        auto* ligne = new QHBoxLayout(banniere);
        ligne->setContentsMargins(12, 10, 12, 10);
        auto* icone = new QLabel(banniere);
        icone->setPixmap(iconeApp(QStringLiteral("ampoule"), QColor::fromRgb(jaune)).pixmap(22, 22));
        ligne->addWidget(icone, 0, Qt::AlignTop);
        ligne->addWidget(
            texteEcran(QStringLiteral("Vous avez une dette de ") + somme +
                           QStringLiteral(" FCFA envers TALVO. Elle peut être remboursée par paiement ou par "
                                          "prélèvement sur votre Ovami, après information préalable."),
                       QStringLiteral("texteBanniereDette"), AppTextStyles::texteCourant(), banniere),
            1);
        colonne->addWidget(banniere);
        return;
    }
    // French takes the plural from two upwards, so 0 and 1 give "dette ouverte" and 2 gives
    // "dettes ouvertes".
    const QString s = ouvertes >= 2 ? QStringLiteral("s") : QString();
    auto* carte = new CarteCliquable([this] { pousser(QStringLiteral("/reseau/mes-dettes")); }, p);
    // Must match the id in the style sheet set below, or the card loses its background.
    carte->setObjectName(QStringLiteral("tuileDettes"));
    carte->setCursor(Qt::PointingHandCursor);
    carte->setStyleSheet(QStringLiteral("QFrame#tuileDettes { background: white; border-radius: 12px; }"));
    auto* textes = new QVBoxLayout(carte);
    textes->setContentsMargins(16, 12, 16, 12);
    textes->addWidget(texteEcran(QStringLiteral("Mes dettes"), QStringLiteral("titreTuileDettes"),
                                 AppTextStyles::texteCourant().avecGraisse(QFont::Bold), carte));
    textes->addWidget(texteEcran(somme + QStringLiteral(" FCFA restants — ") + QString::number(ouvertes) +
                                     QStringLiteral(" dette") + s + QStringLiteral(" ouverte") + s,
                                 QStringLiteral("sousTitreTuileDettes"), AppTextStyles::texteLeger(), carte));
    // Mouse events pass through the labels to the card, so a click on the text opens the page too.
    // The loop comes after the labels are added, since it reaches only those that exist by then.
    for (QLabel* l : carte->findChildren<QLabel*>())
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    colonne->addWidget(carte);
}

// Shows the two balances, each followed by the operations that spend it. The wallet pays for
// withdrawals and conversions, the Talvo credit pays for crediting a shop.
void ReseauHomeScreen::ajouterSoldes(QVBoxLayout* colonne, QWidget* p)
{
    const AppActeurReseau& a = m_etat->acteur;
    QFrame* carte = carteBlanche(QStringLiteral("carteSoldes"), p);
    auto* c = new QVBoxLayout(carte);
    c->setContentsMargins(16, 12, 16, 12);
    c->addWidget(texteEcran(QStringLiteral("Ovami"), QStringLiteral("libelleOvami"),
                            AppTextStyles::sousTitre(), carte));
    c->addWidget(texteEcran(TextesCreditBoutique::entier(a.walletEnc), QStringLiteral("soldeOvami"),
                            AppTextStyles::titre(), carte));
    // A button is active only when no operation runs and its own balance is above zero: with a
    // wallet of 0 and a credit of 40, the withdrawal and the conversion are disabled while
    // crediting a shop stays possible.
    const bool wallet = !m_occupe && a.walletEnc > Nombre(0);
    const bool credit = !m_occupe && a.soldeCreditsTalvoEnc > Nombre(0);
    auto* boutons = new QHBoxLayout;
    QPushButton* retrait = boutonOperation(QStringLiteral("demanderRetrait"),
                                           QStringLiteral("Demander un retrait"), wallet, carte);
    // The slot cannot await, so the coroutine is launched detached with the page as its context;
    // the other operation buttons do the same.
    connect(retrait, &QPushButton::clicked, this, [this] { lancerDetache(_demanderRetrait(), this); });
    QPushButton* conversion = boutonOperation(QStringLiteral("convertirCredit"),
                                              QStringLiteral("Convertir en crédit Talvo"), wallet, carte);
    connect(conversion, &QPushButton::clicked, this,
            [this] { lancerDetache(_convertirEnCreditTalvo(), this); });
    boutons->addWidget(retrait);
    boutons->addWidget(conversion);
    boutons->addStretch(1);
    c->addLayout(boutons);
    c->addWidget(
        texteEcran(QStringLiteral("Crédit Talvo : ") + TextesCreditBoutique::entier(a.soldeCreditsTalvoEnc),
                   QStringLiteral("soldeCredit"), AppTextStyles::texteCourant(), carte));
    QPushButton* crediterBoutique = boutonOperation(QStringLiteral("crediterBoutique"),
                                                    QStringLiteral("Créditer une boutique"), credit, carte);
    connect(crediterBoutique, &QPushButton::clicked, this,
            [this] { lancerDetache(_crediterBoutique(), this); });
    c->addWidget(crediterBoutique, 0, Qt::AlignLeft);
    // Missing until lireSeuilMinimum() has an answer; the line is then added by the rebuild that
    // follows.
    if (m_seuilMinimum)
        c->addWidget(
            texteEcran(QStringLiteral("Montant minimum : ") + TextesCreditBoutique::entier(*m_seuilMinimum),
                       QStringLiteral("montantMinimum"), AppTextStyles::texteLeger(), carte));
    colonne->addWidget(carte);
}

// Shows either the button that asks for a code or the card with the code, depending on whether the
// actor has one.
void ReseauHomeScreen::ajouterParrainage(QVBoxLayout* colonne, QWidget* p)
{
    const std::optional<QString>& code = m_etat->acteur.codeParrain;
    if (!code) {
        // While an operation runs the button is given an empty function instead of the launcher.
        // This plays the part of the enabled flag that the plain operation buttons receive.
        auto* generer = new PrimaryButton(
            QStringLiteral("Générer mon code de parrainage"),
            m_occupe ? std::function<void()>() : [this] { lancerDetache(_genererCodeParrain(), this); }, p);
        generer->setObjectName(QStringLiteral("genererCode"));
        colonne->addWidget(generer, 0, Qt::AlignLeft);
        return;
    }
    QFrame* carte = carteBlanche(QStringLiteral("carteCodeParrain"), p);
    auto* ligne = new QHBoxLayout(carte);
    ligne->setContentsMargins(16, 12, 16, 12);
    auto* textes = new QVBoxLayout;
    textes->addWidget(texteEcran(QStringLiteral("Code de parrainage"), QStringLiteral("libelleCodeParrain"),
                                 AppTextStyles::texteLeger(), carte));
    QLabel* texteCode = texteEcran(*code, QStringLiteral("codeParrain"), AppTextStyles::titre(), carte);
    // Appended to the style that texteEcran set, because setStyleSheet() replaces the whole text
    // and the title's look would be lost. That existing text has to be bare declarations for the
    // addition to be valid.
    texteCode->setStyleSheet(texteCode->styleSheet() + QStringLiteral("letter-spacing: 3px;"));
    textes->addWidget(texteCode);
    ligne->addLayout(textes, 1);
    // Held by value in both click handlers, as code refers into the snapshot.
    const QString valeur = *code;
    QToolButton* copier =
        boutonIcone(QStringLiteral("copierCode"), QStringLiteral("copier"), QStringLiteral("Copier"), carte);
    connect(copier, &QToolButton::clicked, this, [this, valeur] {
        copierTexte(valeur);
        afficherMessage(this, QStringLiteral("Code copié."));
    });
    // The desktop has no share sheet for a text: sharing copies the text to share.
    QToolButton* partager = boutonIcone(QStringLiteral("partagerCode"), QStringLiteral("lien_externe"),
                                        QStringLiteral("Partager"), carte);
    connect(partager, &QToolButton::clicked, this, [this, valeur] {
        copierTexte(debutTextePartage + valeur);
        afficherMessage(this, QStringLiteral("Texte copié."));
    });
    ligne->addWidget(copier);
    ligne->addWidget(partager);
    colonne->addWidget(carte);
}

// Adds the heading with the creation button, the last error, the two histories, the sponsored
// shops and the attached actors, then the progress indicator while an operation runs.
void ReseauHomeScreen::ajouterReseau(QVBoxLayout* colonne, QWidget* p)
{
    const AppActeurReseau& a = m_etat->acteur;
    auto* entete = new QHBoxLayout;
    entete->addWidget(texteEcran(QStringLiteral("Mon réseau"), QStringLiteral("titreMonReseau"),
                                 AppTextStyles::sousTitre(), p),
                      1);
    // The same test as in _creerEnfant: an actor that can have no child type gets no button.
    if (const std::optional<QString> type = a.typeEnfant()) {
        QPushButton* creer =
            boutonOperation(QStringLiteral("creerEnfant"),
                            QStringLiteral("Créer un ") + libellePosition(*type), !m_occupe, p);
        connect(creer, &QPushButton::clicked, this, [this] { lancerDetache(_creerEnfant(), this); });
        entete->addWidget(creer);
    }
    colonne->addLayout(entete);
    // The message stays through rebuilds until the next operation clears it when it starts.
    if (m_erreur)
        colonne->addWidget(texteEcran(*m_erreur, QStringLiteral("erreurReseau"),
                                      AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(rouge)), p));

    // The address of the member is passed so that the open or folded state lives in the page and
    // not in the widget, which is thrown away at each rebuild; otherwise a history would fold
    // again after every operation.
    QVBoxLayout* ovami = historiqueRepliable(QStringLiteral("historiqueOvami"),
                                             QStringLiteral("Voir l'historique complet (Ovami)"),
                                             &m_historiqueOvamiOuvert, p, colonne);
    // Rows take the widget that carries the returned layout as parent, not p, so they belong to
    // the fold and follow its visibility.
    for (const AppMouvementWallet& m : m_etat->mouvementsWallet)
        ovami->addWidget(ligneMouvementWallet(m.id, libelleTypeMouvementWallet(m.type), m.statut, m.date,
                                              m.montant, ovami->parentWidget()));
    if (m_etat->mouvementsWallet.isEmpty())
        ajouterHistoriqueVide(ovami);
    QVBoxLayout* credit = historiqueRepliable(QStringLiteral("historiqueCredit"),
                                              QStringLiteral("Voir l'historique complet (crédit Talvo)"),
                                              &m_historiqueCreditOuvert, p, colonne);
    for (const AppMouvementCreditTalvoReseau& m : m_etat->mouvementsCredit)
        credit->addWidget(ligneMouvementCredit(m.id, libelleTypeMouvementCredit(m.type), m.date, m.montant,
                                               credit->parentWidget()));
    if (m_etat->mouvementsCredit.isEmpty())
        ajouterHistoriqueVide(credit);

    colonne->addWidget(texteEcran(QStringLiteral("Mes boutiques parrainées"),
                                  QStringLiteral("titreBoutiques"), AppTextStyles::sousTitre(), p));
    // The list is also empty while its source loads or after it failed, so this text appears in
    // those cases too; the same holds for the histories and the attached actors.
    if (m_etat->boutiques.isEmpty())
        colonne->addWidget(texteVide(QStringLiteral("Aucune boutique parrainée pour le moment."),
                                     QStringLiteral("aucuneBoutique"), p));
    for (const AppBoutiqueRecherchee& b : m_etat->boutiques) {
        QFrame* ligne = carteBlanche(QStringLiteral("boutique_") + b.id, p);
        auto* r = new QHBoxLayout(ligne);
        r->setContentsMargins(12, 8, 12, 8);
        auto* icone = new QLabel(ligne);
        icone->setPixmap(iconeApp(QStringLiteral("caisse"), QColor(CouleursApp::primaire)).pixmap(22, 22));
        r->addWidget(icone);
        r->addWidget(texteEcran(b.nom, QStringLiteral("nomBoutique"), AppTextStyles::texteCourant(), ligne),
                     1);
        colonne->addWidget(ligne);
    }
    if (m_etat->enfants.isEmpty())
        colonne->addWidget(texteVide(QStringLiteral("Aucun acteur rattaché pour le moment."),
                                     QStringLiteral("aucunEnfant"), p));
    for (const AppActeurReseau& enfant : m_etat->enfants)
        colonne->addWidget(ligneEnfant(enfant, p));
    // Placed last, under the list, and gone with the rebuild that ends the operation.
    if (m_occupe)
        colonne->addWidget(indicateurProgression(p, QStringLiteral("occupation")), 0, Qt::AlignHCenter);
}

// One attached actor: name, position, status badge and the two ways to send it funds. Rows are
// recreated at each rebuild, so they carry no state of their own.
QWidget* ReseauHomeScreen::ligneEnfant(const AppActeurReseau& enfant, QWidget* parent)
{
    QFrame* ligne = carteBlanche(QStringLiteral("enfant_") + enfant.id, parent);
    auto* r = new QHBoxLayout(ligne);
    r->setContentsMargins(12, 8, 12, 8);
    auto* textes = new QVBoxLayout;
    textes->addWidget(texteEcran(enfant.nom, QStringLiteral("nomEnfant"),
                                 AppTextStyles::texteCourant().avecGraisse(QFont::Bold), ligne));
    textes->addWidget(texteEcran(positionAvecZone(enfant), QStringLiteral("positionEnfant"),
                                 AppTextStyles::texteLeger(), ligne));
    r->addLayout(textes, 1);
    // Affects only the colour of the badge; the status text is shown as received, and the two
    // transfer buttons do not depend on it.
    const bool actif = enfant.statut == QLatin1String("actif");
    QLabel* puce = pastilleCarte(enfant.statut, QStringLiteral("statutEnfant"),
                                 actif ? CouleursApp::succes : rouge, ligne);
    r->addWidget(puce, 0, Qt::AlignVCenter);
    // The buttons depend on the balances of the current actor, who pays, and not on those of the
    // child.
    const AppActeurReseau& a = m_etat->acteur;
    QToolButton* wallet = boutonIcone(QStringLiteral("crediterEnfant"), QStringLiteral("portefeuille"),
                                      QStringLiteral("Créditer (Ovami, avec frais)"), ligne);
    wallet->setEnabled(!m_occupe && a.walletEnc > Nombre(0));
    // enfant is captured by value: the reference points into the snapshot's list, which can be
    // replaced before the click. The same goes for the credit button below.
    connect(wallet, &QToolButton::clicked, this,
            [this, enfant] { lancerDetache(_crediterEnfant(enfant), this); });
    QToolButton* credit = boutonIcone(QStringLiteral("transfererCredit"), QStringLiteral("echange"),
                                      QStringLiteral("Transférer du crédit Talvo (sans frais)"), ligne);
    credit->setEnabled(!m_occupe && a.soldeCreditsTalvoEnc > Nombre(0));
    connect(credit, &QToolButton::clicked, this,
            [this, enfant] { lancerDetache(_transfererCreditTalvo(enfant), this); });
    r->addWidget(wallet);
    r->addWidget(credit);
    return ligne;
}

// Adds the links at the foot of the page. The collaborators' link needs three things: a life-cycle
// status of "dealer", which a missing one counts as, the status "actif", and a registered route.
// The others are shown without condition.
void ReseauHomeScreen::ajouterLiens(QVBoxLayout* colonne, QWidget* p)
{
    const AppActeurReseau& a = m_etat->acteur;
    // Called only within this function, so it may hold the layout and parent pointers. The inner
    // handler lives as long as its button and therefore keeps its own copy of the route.
    const auto lien = [this, colonne, p](const QString& nom, const QString& libelle, const QString& route) {
        auto* bouton = new PrimaryButton(
            libelle, [this, route] { pousser(route); }, p);
        bouton->setObjectName(nom);
        colonne->addWidget(bouton);
    };
    // Shown once the collaborators' screens are in the route table.
    if (a.statutCycleVie.value_or(QStringLiteral("dealer")) == QLatin1String("dealer") &&
        a.statut == QLatin1String("actif") && routeEnregistree(QStringLiteral("/reseau/collaborateurs")))
        lien(QStringLiteral("mesCollaborateurs"), QStringLiteral("Mes collaborateurs"),
             QStringLiteral("/reseau/collaborateurs"));
    lien(QStringLiteral("baremeEnVigueur"), QStringLiteral("Barème en vigueur"),
         QStringLiteral("/reseau/bareme"));
    lien(QStringLiteral("mentionsLegales"), QStringLiteral("Mentions légales"),
         QStringLiteral("/mentions-legales"));
    // Not tied to m_occupe, so signing out stays possible while an operation runs.
    auto* deconnexion = new SecondaryButton(
        QStringLiteral("Se déconnecter"), [this] { lancerDetache(seDeconnecter(), this); }, p);
    deconnexion->setObjectName(QStringLiteral("seDeconnecter"));
    colonne->addWidget(deconnexion);
}

// Every link of the page opens its route through here with push; only the sign-out uses go, to
// move to the login page. The router is read at the moment of the click and not stored.
void ReseauHomeScreen::pousser(const QString& route)
{
    conteneur().lire(appRouterProvider)->push(route);
}
