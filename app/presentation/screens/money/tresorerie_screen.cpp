/*
 * Shows a shop's bank balance above its treasury movements, newest first, with a search field and
 * a floating button that opens the new-movement route. construire watches the shop, the permission
 * and the currency decimals, then picks the loading page, the restricted text or the list. Once
 * access is granted, installerListe starts two feeds: the paged movements, whose changes call
 * afficherMouvements, and the shop document, whose snapshots call afficherSolde. m_genreCorps
 * names the body on display, so a body is rebuilt only when its kind changes or the list is
 * installed anew. fermerListe ends both feeds.
 */
#include "app/presentation/screens/money/tresorerie_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/money/tresorerie_repository.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/core/utils/money/motifs_tresorerie.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/money/config_tva_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/bouton_ajout_flottant.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/bandeaux_liste_rest.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/boutons_actualiser_liste.h"
#include "app/presentation/widgets/ecrans/message_recherche_limitee.h"
#include "app/presentation/widgets/ecrans/pied_voir_plus.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/cloud/base_documents.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/values/montant_mineur.h"

namespace
{

// The sort key. A movement without a timestamp counts as 1 January 2000, so it falls after those
// dated later than that.
QDateTime momentDeTri(const AppMouvementTresorerie& m)
{
    return m.modifTimestamp.value_or(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
}

// Digits only: QString::number adds neither a currency symbol nor a thousands separator, and the
// decimals serve solely for the rounding to a whole number.
QString texteEntier(Nombre montant, int decimales)
{
    return QString::number(MontantMineur(montant, decimales).arrondiEntier());
}
} // namespace

TresorerieScreen::TresorerieScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_suiviListe(this, QStringLiteral("actualiserMouvements"), [this] { afficherMouvements(); })
{
    setObjectName(QStringLiteral("tresorerieScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto* barre = new BarreApplication(QStringLiteral("Trésorerie"), this);
    m_barre = qobject_cast<QHBoxLayout*>(barre->layout());
    colonne->addWidget(barre);
    m_zoneCorps = new QVBoxLayout;
    // The stretch of 1 gives the body all the height left under the bar.
    colonne->addLayout(m_zoneCorps, 1);
    // The button is in no layout, so resizeEvent has to place it by hand. It stays hidden until
    // construire has granted access.
    m_ajouter = boutonAjoutFlottant(QStringLiteral("boutonNouveauMouvement"),
                                    QStringLiteral("Nouveau mouvement"), this);
    connect(m_ajouter, &QPushButton::clicked, this, [this] {
        // "this->" is needed here: the constructor's parameter has the same name as the accessor
        // and is not captured.
        this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/tresorerie/nouveau"));
    });
    m_ajouter->hide();
    // Registered last, as construire uses m_barre, m_zoneCorps and m_ajouter, all set above.
    partie([this](Lecteur& l) { construire(l); });
}

// Both feeds are closed while the members their callbacks use still exist.
TresorerieScreen::~TresorerieScreen()
{
    fermerListe();
}

void TresorerieScreen::resizeEvent(QResizeEvent* evenement)
{
    VueObservatrice::resizeEvent(evenement);
    placerBoutonFlottant(m_ajouter, this);
}

// Chooses the body from three values that may each be unknown at first. An unknown permission
// counts as loading, not as a refusal, so the restricted text appears only on an explicit false.
// The loading and restricted branches both hide the button and close the feeds, so no movement or
// balance is followed without a known shop and right.
void TresorerieScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const std::optional<bool> permis =
        permissionStock(l, QStringLiteral("voir_tableau_bord_financier"), QStringLiteral("finance"));
    const std::optional<int> decimales = l.watch(decimalesDeviseBoutiqueProvider).valeur();
    if (!boutique || !permis || !decimales) {
        m_ajouter->hide();
        fermerListe();
        if (m_genreCorps != QStringLiteral("chargement"))
            remplacerCorps(pageChargement(this), QStringLiteral("chargement"));
        return;
    }
    if (!*permis) {
        m_ajouter->hide();
        fermerListe();
        if (m_genreCorps != QStringLiteral("restreint"))
            remplacerCorps(texteCentreEcran(QStringLiteral("— Accès restreint —"),
                                            QStringLiteral("accesRestreint"), this),
                           QStringLiteral("restreint"));
        return;
    }
    // Set before the list is installed and shown, since the balance and the amounts are formatted
    // with it.
    m_decimales = *decimales;
    m_ajouter->show();
    m_ajouter->raise();
    installerListe(*boutique);
    afficherMouvements();
}

// Goes on only when the tracker reports a new installation; otherwise the balance feed and the
// body in place are kept.
void TresorerieScreen::installerListe(const QString& boutiqueId)
{
    if (!m_suiviListe.installer(boutiqueId, m_barre,
                                [&] { return TresorerieRepository::listeMouvementsRest(boutiqueId); }))
        return;
    suivreSolde(boutiqueId);
    // With no kind recorded, the next afficherMouvements builds a new body. This matters because
    // the banner, the search-limit message and the footer made by corpsListe are tied to the list
    // they were built from.
    m_genreCorps.clear();
}

// Follows the balance on the shop's own document. A missing or non-numeric field reads as 0, and
// so does a failed listen.
void TresorerieScreen::suivreSolde(const QString& boutiqueId)
{
    BaseDocuments* documents = conteneur().lire(firestoreProvider);
    QPointer<TresorerieScreen> moi(this);
    // Back to zero first, so that the previous shop's balance is not shown for the new one while
    // its first snapshot is awaited.
    m_solde = Nombre(0);
    m_suiviSolde =
        documents->ecouter(documents->document(QStringLiteral("boutiques/") + boutiqueId))
            .ecouter(
                [moi](const InstantaneDocument& boutique) {
                    // The callback holds a guarded pointer, which turns null if the screen is
                    // destroyed before a snapshot arrives.
                    if (!moi)
                        return;
                    const Valeur& solde = boutique.donnees().valeur(QStringLiteral("solde_bancaire_enc"));
                    moi->afficherSolde(solde.estNombre() ? Nombre::depuisValeur(solde) : Nombre(0));
                },
                [moi](std::exception_ptr) {
                    if (moi)
                        moi->afficherSolde(Nombre(0));
                });
}

void TresorerieScreen::afficherSolde(Nombre solde)
{
    // Kept even when no label exists: corpsListe reads it when it builds the balance card later.
    m_solde = solde;
    if (m_soldeTexte)
        m_soldeTexte->setText(texteEntier(m_solde, m_decimales));
}

void TresorerieScreen::fermerListe()
{
    m_suiviSolde.annuler();
    m_suiviListe.fermer();
}

void TresorerieScreen::remplacerCorps(QWidget* corps, QString genre)
{
    // Other bodies have none of these widgets, so the pointers are cleared and afficherSolde then
    // skips the label. For "liste" they must be kept: corpsListe ran as the argument of this call
    // and has already pointed them at the new widgets.
    if (genre != QStringLiteral("liste")) {
        m_soldeTexte.clear();
        m_recherche.clear();
        m_vide.clear();
        m_limite.clear();
    }
    m_genreCorps = std::move(genre);
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
}

QWidget* TresorerieScreen::corpsListe()
{
    auto* corps = new QWidget(this);
    auto* colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(16, 12, 16, 0);
    colonne->setSpacing(8);
    auto* carte = new QFrame(corps);
    carte->setObjectName(QStringLiteral("carteSolde"));
    carte->setStyleSheet(QStringLiteral("QFrame#carteSolde { background: white; border-radius: 12px; }"));
    auto* solde = new QVBoxLayout(carte);
    solde->setContentsMargins(16, 12, 16, 12);
    solde->addWidget(texteEcran(QStringLiteral("Solde bancaire"), QStringLiteral("titreSolde"),
                                AppTextStyles::texteLeger(), carte));
    m_soldeTexte = texteEcran(texteEntier(m_solde, m_decimales), QStringLiteral("soldeBancaire"),
                              AppTextStyles::titre(), carte);
    solde->addWidget(m_soldeTexte);
    colonne->addWidget(carte);
    colonne->addWidget(texteEcran(QStringLiteral("Historique des mouvements"),
                                  QStringLiteral("titreHistorique"), AppTextStyles::sousTitre(), corps));
    colonne->addWidget(new BandeauListePaginee(m_suiviListe.liste()->etat().flux(), corps));
    m_limite = new MessageRechercheLimitee(m_suiviListe.liste(), 0, corps);
    m_limite->setObjectName(QStringLiteral("rechercheLimiteeMouvements"));
    colonne->addWidget(m_limite);
    // The search field and the empty text both stretch, but afficherMouvements shows just one of
    // them at a time, and a hidden widget takes no room in the layout.
    m_recherche =
        new ListSearchField(QStringLiteral("Rechercher par notes, source ou destination..."), corps);
    m_recherche->setObjectName(QStringLiteral("rechercheMouvements"));
    colonne->addWidget(m_recherche, 1);
    m_vide = texteCentreEcran(QStringLiteral("Aucun mouvement de trésorerie."),
                              QStringLiteral("aucunMouvement"), corps);
    m_vide->hide();
    colonne->addWidget(m_vide, 1);
    colonne->addWidget(m_suiviListe.piedVoirPlus(corps));
    return corps;
}

// Called by the list tracker on changes and by construire. It does nothing while no list is
// installed.
void TresorerieScreen::afficherMouvements()
{
    if (!m_suiviListe.liste())
        return;
    // An error takes over the whole body only when no rows were ever received; with rows in hand,
    // the list stays on screen.
    if (m_suiviListe.erreurLecture() && !m_suiviListe.recues()) {
        if (m_genreCorps != QStringLiteral("erreur")) {
            QLabel* erreur = texteErreurCentreEcran(*m_suiviListe.erreurLecture(),
                                                    QStringLiteral("erreurMouvements"), this);
            remplacerCorps(erreur, QStringLiteral("erreur"));
        }
        return;
    }
    if (m_genreCorps != QStringLiteral("liste"))
        remplacerCorps(corpsListe(), QStringLiteral("liste"));
    QList<AppMouvementTresorerie> tries = m_suiviListe.recues().value_or(QList<AppMouvementTresorerie>());
    // Newest first. Rows dated 3 May, undated and 5 May come out as 5 May, 3 May, undated; the
    // stable sort leaves equal moments in the order received.
    std::stable_sort(tries.begin(), tries.end(),
                     [](const AppMouvementTresorerie& a, const AppMouvementTresorerie& b) {
                         return momentDeTri(a) > momentDeTri(b);
                     });
    const bool vide = tries.isEmpty();
    m_vide->setVisible(vide);
    m_recherche->setVisible(!vide);
    m_limite->definirLignesAffichees(static_cast<int>(tries.size()));
    m_recherche->definirElements<AppMouvementTresorerie>(
        tries,
        [](const AppMouvementTresorerie& m) -> QString {
            // The search text holds the account labels as the row displays them, not the stored
            // values. The space keeps the last word of one part from merging with the first of the
            // next.
            const QStringList parties{m.notes.value_or(QString()), libelleCompteTresorerie(m.source),
                                      libelleCompteTresorerie(m.destination)};
            return parties.join(QLatin1Char(' '));
        },
        [this](const QList<AppMouvementTresorerie>& retenus) -> QWidget* {
            // The model gives out no role data: each card is built as a widget by ligne from the
            // row's movement.
            auto* modele = new ModeleListe<AppMouvementTresorerie>(
                [](const AppMouvementTresorerie& m) { return m.id; },
                [](const AppMouvementTresorerie&, int) { return QVariant(); });
            modele->remplacer(retenus);
            auto* vue =
                new VueListeCartes(nullptr, [this, modele](const QModelIndex& index, QWidget* parent) {
                    return ligne(modele->ligne(index.row()), parent);
                });
            vue->setObjectName(QStringLiteral("listeMouvements"));
            // The view's card builder captures the model, so the model must exist first; the view
            // then becomes its parent and deletes it along with itself.
            modele->setParent(vue);
            vue->setModel(modele);
            return vue;
        });
}

QWidget* TresorerieScreen::ligne(const AppMouvementTresorerie& m, QWidget* parent) const
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(QStringLiteral("ligneMouvement"));
    carte->setStyleSheet(QStringLiteral("QFrame#ligneMouvement { background: white; border-radius: 12px; }"));
    auto* colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->setSpacing(4);
    auto* entete = new QHBoxLayout;
    entete->addWidget(texteEcran(libelleCompteTresorerie(m.source) + QStringLiteral(" → ") +
                                     libelleCompteTresorerie(m.destination),
                                 QStringLiteral("comptesMouvement"), AppTextStyles::texteCourant(), carte),
                      1);
    // Only "sortie" gets a minus and the error colour; any other type is shown as an entry, with a
    // plus and the success colour.
    const bool sortie = m.type == QLatin1String("sortie");
    QLabel* montant = texteEcran((sortie ? QStringLiteral("-") : QStringLiteral("+")) +
                                     texteEntier(m.montantEnc, m_decimales),
                                 QStringLiteral("montantMouvement"),
                                 AppTextStyles::texteCourant()
                                     .avecGraisse(QFont::Bold)
                                     .avecCouleur(QColor(sortie ? CouleursApp::erreur : CouleursApp::succes)),
                                 carte);
    // The colour is also exposed as a "#rrggbb" property, readable without parsing the label's
    // style.
    montant->setProperty("couleur", QColor(sortie ? CouleursApp::erreur : CouleursApp::succes).name());
    entete->addWidget(montant);
    colonne->addLayout(entete);
    const StyleTexte& leger = AppTextStyles::texteLeger();
    // The lines below are optional: a motive without a label, absent notes, no linked reception or
    // no timestamp each simply leave their line out.
    if (const std::optional<QString> motif = libelleMotifTresorerie(m.motif))
        colonne->addWidget(
            texteEcran(QStringLiteral("Motif : ") + *motif, QStringLiteral("motifMouvement"), leger, carte));
    if (m.notes)
        colonne->addWidget(texteEcran(*m.notes, QStringLiteral("notesMouvement"), leger, carte));
    if (m.receptionLieeId) {
        auto* lien = new QHBoxLayout;
        auto* icone = new QLabel(carte);
        icone->setPixmap(
            iconeApp(QStringLiteral("lien_externe"), QColor(CouleursApp::primaire)).pixmap(16, 16));
        lien->addWidget(icone);
        lien->addWidget(
            texteEcran(QStringLiteral("Lié à une réception"), QStringLiteral("lienReception"), leger, carte),
            1);
        colonne->addLayout(lien);
    }
    if (m.modifTimestamp)
        colonne->addWidget(texteEcran(dateSansZeros(m.modifTimestamp->date()),
                                      QStringLiteral("dateMouvement"), leger, carte));
    return carte;
}
