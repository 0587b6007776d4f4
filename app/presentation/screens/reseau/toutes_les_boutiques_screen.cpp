/*
 * Shows the shops in a list loaded page by page, with a text search, a status filter and a detail
 * dialog opened from a card. _chargerPage appends each page to m_boutiques, and the search and
 * filter then work in memory on what has been loaded so far. Handlers change a field and call
 * afficher, which derives the filtered rows and the visibility of the widgets from the fields. The
 * dialog is built from the shop the card holds, without fetching it again.
 */
#include "app/presentation/screens/reseau/toutes_les_boutiques_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/data/repositories/reseau/admin_monitoring_repository.h"
#include "app/presentation/providers/reseau/admin_monitoring_repository_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/carte_cliquable.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "app/presentation/widgets/reseau/interrupteur_sur_place_boutique.h"
#include "platform/models/modele_liste.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

ToutesLesBoutiquesScreen::ToutesLesBoutiquesScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("toutesLesBoutiquesScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Toutes les boutiques"), this));
    m_pages = new QStackedLayout;
    colonne->addLayout(m_pages, 1);
    // Added first, so it has index 0; the content added further down has index 1. afficher selects
    // the pages by these numbers.
    m_pages->addWidget(pageChargement(this));

    auto* contenu = new QWidget(this);
    auto* disposition = new QVBoxLayout(contenu);
    disposition->setContentsMargins(24, 16, 24, 16);
    disposition->setSpacing(10);
    m_champRecherche = new AppTextField(QStringLiteral("Rechercher"), contenu);
    m_champRecherche->setObjectName(QStringLiteral("champRecherche"));
    m_champRecherche->definirIndication(QStringLiteral("Nom de la boutique ou dealer parrain..."));
    // Runs at each change of the text; it only filters the loaded shops again and sends no
    // request.
    connect(m_champRecherche->saisie(), &QLineEdit::textChanged, this, [this](const QString& texte) {
        m_recherche = texte;
        afficher();
    });
    disposition->addWidget(m_champRecherche);
    auto* puces = new QHBoxLayout;
    // afficher matches the chips to their status by position, so the order here must stay that of
    // its own statuts list. A new filter has to be added in both places.
    const QList<std::tuple<QString, QString, std::optional<QString>>> filtres{
        {QStringLiteral("Tous"), QStringLiteral("filtreTous"), std::nullopt},
        {QStringLiteral("Actif"), QStringLiteral("filtreActif"), QStringLiteral("actif")},
        {QStringLiteral("Inactif"), QStringLiteral("filtreInactif"), QStringLiteral("inactif")}};
    for (const auto& [libelle, nom, statut] : filtres) {
        auto* puce = new PuceChoix(libelle, nom, contenu);
        // The status is captured by value because filtres is local to the constructor and gone by
        // the time of a click.
        connect(puce, &QPushButton::clicked, this, [this, statut] {
            m_filtreStatut = statut;
            afficher();
        });
        puces->addWidget(puce);
        m_puces.append(puce);
    }
    puces->addStretch(1);
    disposition->addLayout(puces);

    auto* erreur = new QHBoxLayout;
    m_messageErreur =
        texteEcran(QString(), QStringLiteral("erreurBoutiques"),
                   AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)), contenu);
    m_reessayer = new QPushButton(QStringLiteral("Réessayer"), contenu);
    m_reessayer->setObjectName(QStringLiteral("reessayerBoutiques"));
    // Retrying is the same call as loading more: a failure leaves m_curseur unchanged, so the page
    // that failed is asked for again.
    connect(m_reessayer, &QPushButton::clicked, this, [this] { lancerDetache(_chargerPage(), this); });
    erreur->addWidget(m_messageErreur, 1);
    erreur->addWidget(m_reessayer);
    disposition->addLayout(erreur);

    m_aucune =
        texteCentreEcran(QStringLiteral("Aucune boutique."), QStringLiteral("aucuneBoutique"), contenu);
    disposition->addWidget(m_aucune, 1);
    // Rows are identified by the shop's id. The second function gives no data for any role, since
    // ligne builds the card from the whole shop.
    m_modele = new ModeleListe<AppBoutiqueMonitoring>(
        [](const AppBoutiqueMonitoring& b) { return b.id; },
        [](const AppBoutiqueMonitoring&, int) { return QVariant(); }, this);
    // The index is a row of the filtered list, so the shop must be read from m_modele; the same
    // row in m_boutiques may be another shop.
    m_liste = new VueListeCartes(contenu, [this](const QModelIndex& index, QWidget* parent) {
        return ligne(m_modele->ligne(index.row()), parent);
    });
    m_liste->setObjectName(QStringLiteral("listeBoutiques"));
    m_liste->setModel(m_modele);
    disposition->addWidget(m_liste, 1);
    m_chargerPlus = new QPushButton(QStringLiteral("Charger plus"), contenu);
    m_chargerPlus->setObjectName(QStringLiteral("chargerPlus"));
    m_chargerPlus->setFlat(true);
    connect(m_chargerPlus, &QPushButton::clicked, this, [this] { lancerDetache(_chargerPage(), this); });
    disposition->addWidget(m_chargerPlus, 0, Qt::AlignHCenter);
    m_indicateurPage = indicateurProgression(contenu, QStringLiteral("chargementPage"));
    disposition->addWidget(m_indicateurPage, 0, Qt::AlignHCenter);
    m_pages->addWidget(contenu);

    // Must stay after the creation of all the widgets above, since afficher dereferences them.
    afficher();
    lancerDetache(_chargerPage(), this);
}

ToutesLesBoutiquesScreen::~ToutesLesBoutiquesScreen() = default;

// Loads the page that follows m_curseur and adds it to the loaded shops. Serves the first load,
// "Charger plus" and "Réessayer" alike.
QCoro::Task<> ToutesLesBoutiquesScreen::_chargerPage()
{
    // A second load started before the first ends would use the same cursor and append the same
    // shops twice.
    if (m_chargementPage)
        co_return;
    // The screen can be destroyed while the request is pending; this pointer then becomes null and
    // tells the resumed coroutine to leave the members alone.
    QPointer<ToutesLesBoutiquesScreen> moi(this);
    m_chargementPage = true;
    afficher();
    // Held in a local so that the repository outlives the request even if the screen does not.
    const std::shared_ptr<AdminMonitoringRepository> depot =
        conteneur().lire(adminMonitoringRepositoryProvider);
    const std::optional<InstantaneDocument> curseur = m_curseur;
    std::optional<PageBoutiques> page;
    // The failure is kept aside rather than handled in the catch, so that success and failure both
    // pass the check on moi before a member is touched.
    std::exception_ptr echec;
    try {
        page = co_await depot->chargerPageBoutiques(curseur);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    // On failure the loaded shops, the cursor and m_fin stay as they were, and only the message
    // changes.
    if (echec) {
        m_erreur = QStringLiteral("Erreur : ") + texteErreur(echec);
    } else {
        m_erreur.reset();
        m_boutiques.append(page->boutiques);
        m_curseur = page->dernierDoc;
        // A page that is not full is the last one. When the total is an exact multiple of the page
        // size, the end is only known after one more load, which brings an empty page.
        m_fin = page->boutiques.size() < AdminMonitoringRepository::taillePageBoutiques;
    }
    // Cleared after a failure too, because the error line and the retry button are on the content
    // page, not on the loading page.
    m_premierChargement = false;
    m_chargementPage = false;
    afficher();
}

// Keeps the loading order. A shop must pass both the status filter and the search; the search is
// satisfied by the name or by the sponsor's id, ignoring case, so "DAK" finds "Boutique Dakar".
QList<AppBoutiqueMonitoring> ToutesLesBoutiquesScreen::_boutiquesFiltrees() const
{
    const QString recherche = m_recherche.toLower();
    QList<AppBoutiqueMonitoring> liste;
    for (const AppBoutiqueMonitoring& b : m_boutiques) {
        // The status is compared exactly, case included; without a chosen status every shop passes
        // this test.
        if (m_filtreStatut && b.statut != *m_filtreStatut)
            continue;
        // An empty search excludes nothing, and a shop without a sponsor can only match by its
        // name.
        if (!recherche.isEmpty() && !b.nom.toLower().contains(recherche) &&
            !(b.dealerParrainId && b.dealerParrainId->toLower().contains(recherche)))
            continue;
        liste.append(b);
    }
    return liste;
}

// Brings the widgets in line with the fields. It changes none of those fields, so it can be called
// again after any change.
void ToutesLesBoutiquesScreen::afficher()
{
    m_pages->setCurrentIndex(m_premierChargement ? 0 : 1);
    for (int i = 0; i < m_puces.size(); ++i) {
        static const QList<std::optional<QString>> statuts{std::nullopt, QStringLiteral("actif"),
                                                           QStringLiteral("inactif")};
        // Two empty optionals compare equal, which is how "Tous" gets checked when no status is
        // chosen. Setting every chip also unchecks the previous one.
        m_puces.at(i)->setChecked(statuts.at(i) == m_filtreStatut);
    }
    m_messageErreur->setText(m_erreur.value_or(QString()));
    m_messageErreur->setVisible(m_erreur.has_value());
    // During a retry the button disappears but the old message stays, since m_erreur is only reset
    // once a page arrives.
    m_reessayer->setVisible(m_erreur.has_value() && !m_chargementPage);
    const QList<AppBoutiqueMonitoring> filtrees = _boutiquesFiltrees();
    m_modele->remplacer(filtrees);
    const bool vide = filtrees.isEmpty();
    m_aucune->setVisible(vide);
    m_liste->setVisible(!vide);
    m_indicateurPage->setVisible(!vide && !m_fin && m_chargementPage);
    // Gives way to the progress indicator during a load and to "Réessayer" after a failure, and
    // goes away once the last page is in.
    m_chargerPlus->setVisible(!vide && !m_fin && !m_chargementPage && !m_erreur);
}

QWidget* ToutesLesBoutiquesScreen::ligne(const AppBoutiqueMonitoring& boutique, QWidget* parent)
{
    const QString nom = QStringLiteral("boutique_") + boutique.id;
    // The shop is captured by value: the card can be clicked long after the reference passed here
    // has ceased to be valid.
    auto* carte = new CarteCliquable([this, boutique] { _voirDetail(boutique); }, parent);
    carte->setObjectName(nom);
    // The selector names this card because QLabel is itself a QFrame: a plain QFrame rule would
    // also give the labels inside a background and rounded corners. It must match the object name
    // set just above.
    carte->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 8px; }").arg(nom));
    auto* rangee = new QHBoxLayout(carte);
    rangee->setContentsMargins(16, 10, 16, 10);
    auto* textes = new QVBoxLayout;
    textes->addWidget(texteEcran(boutique.nom, QStringLiteral("nomBoutique"),
                                 AppTextStyles::texteCourant().avecGraisse(QFont::Bold), carte));
    QString details = QStringLiteral("Forfait : ") + boutique.forfaitId.value_or(QStringLiteral("Aucun"));
    if (boutique.dealerParrainId)
        details += QStringLiteral("   Dealer : ") + *boutique.dealerParrainId;
    textes->addWidget(
        texteEcran(details, QStringLiteral("detailsBoutique"), AppTextStyles::texteLeger(), carte));
    rangee->addLayout(textes, 1);
    // Any status other than exactly "actif" is shown as "Inactif" in the error colour; the detail
    // dialog shows the stored text instead.
    const bool actif = boutique.statut == QLatin1String("actif");
    rangee->addWidget(pastilleCarte(actif ? QStringLiteral("Actif") : QStringLiteral("Inactif"),
                                    QStringLiteral("statutBoutique"),
                                    actif ? CouleursApp::succes : CouleursApp::erreur, carte),
                      0, Qt::AlignVCenter);
    return carte;
}

void ToutesLesBoutiquesScreen::_voirDetail(const AppBoutiqueMonitoring& boutique)
{
    auto* fiche = new DetailBoutiqueSheet(conteneur(), boutique, this);
    // open() returns at once, so the dialog cannot live on the stack; this attribute deletes it on
    // closing instead of leaving it until the screen is destroyed.
    fiche->setAttribute(Qt::WA_DeleteOnClose);
    fiche->open();
}

DetailBoutiqueSheet::DetailBoutiqueSheet(Conteneur& conteneur,
                                         const AppBoutiqueMonitoring& boutique,
                                         QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("detailBoutique"));
    setWindowTitle(boutique.nom);
    auto* externe = new QVBoxLayout(this);
    const ColonneDefilante defilante = colonneDefilante(this, 16, 8);
    externe->addWidget(defilante.zone, 1);
    QWidget* page = defilante.contenu;
    QVBoxLayout* colonne = defilante.colonne;
    colonne->addWidget(texteEcran(boutique.nom, QStringLiteral("titreFiche"), AppTextStyles::titre(), page));
    QLabel* id = texteEcran(QStringLiteral("ID : ") + boutique.id, QStringLiteral("idBoutique"),
                            AppTextStyles::texteCourant(), page);
    QFont mono = id->font();
    mono.setFamily(QStringLiteral("monospace"));
    // Lets Qt choose another fixed-width font where no family is called "monospace".
    mono.setStyleHint(QFont::Monospace);
    id->setFont(mono);
    colonne->addWidget(id);
    // Status and plan always have a line, with "Aucun" for a missing plan; sponsor, sector and
    // country get one only when they have a value.
    QList<std::pair<QString, QString>> lignes{
        {QStringLiteral("statutFiche"), QStringLiteral("Statut : ") + boutique.statut},
        {QStringLiteral("forfaitFiche"),
         QStringLiteral("Forfait : ") + boutique.forfaitId.value_or(QStringLiteral("Aucun"))}};
    if (boutique.dealerParrainId)
        lignes.append({QStringLiteral("parrainFiche"),
                       QStringLiteral("Dealer parrain : ") + *boutique.dealerParrainId});
    if (boutique.secteur)
        lignes.append({QStringLiteral("secteurFiche"), QStringLiteral("Secteur : ") + *boutique.secteur});
    if (boutique.pays)
        lignes.append({QStringLiteral("paysFiche"), QStringLiteral("Pays : ") + *boutique.pays});
    for (const auto& [nom, texte] : lignes)
        colonne->addWidget(texteEcran(texte, nom, AppTextStyles::texteCourant(), page));
    colonne->addWidget(new InterrupteurSurPlaceBoutique(conteneur, boutique.id, page));
    colonne->addWidget(texteEcran(QStringLiteral("Pour le détail complet (Ovami, crédit Talvo, historique de "
                                                 "mouvements), consultez les écrans dédiés depuis le compte "
                                                 "propriétaire de cette boutique."),
                                  QStringLiteral("noteFiche"), AppTextStyles::texteLeger(), page));
    colonne->addStretch(1);
    // Sizes follow the height of the window that holds the parent, or 768 without a parent: 768
    // gives at most 691 and 460 at opening. Multiplying before dividing matters, as 6 / 10 alone
    // is 0 in integers.
    const int hauteur = parent && parent->window() ? parent->window()->height() : 768;
    setMinimumWidth(480);
    setMaximumHeight(hauteur * 9 / 10);
    resize(560, hauteur * 6 / 10);
}
