/*
 * Builds the stock history of one article from inputs that arrive at different times: the watched
 * providers, the shop's employees and the movement stream. When one of them changes, construire
 * runs again from the top and swaps in a spinner, a notice or the searchable list. chargerEmployes
 * reads the employees once, and no movement subscription is opened until it has finished.
 * construire then calls suivreMouvements, whose callback stores the list in m_mouvements and
 * requests another build, so the sort, the search and the rows work on that stored copy.
 */
#include "app/presentation/screens/stock/mouvements_stock_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/session/cold_start_controller.h"
#include "app/core/utils/demandes/demande_avancement.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/boutique/employe_repository.h"
#include "app/data/repositories/stock/mouvement_stock_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/screens/stock/libelles_mouvement_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/state/tache_detachee.h"

namespace
{
// An undated movement gives an empty text, so neither the row nor the search shows the default
// date that momentDeTri sorts by. 14 March 2024 gives 14/03/2024.
QString dateCourte(const std::optional<QDateTime>& moment)
{
    return moment ? moment->toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// Undated movements count as 1 January 2000 at midnight, local time.
QDateTime momentDeTri(const AppMouvementStock& m)
{
    // Static, so the default is built once and not at each comparison of the sort.
    static const QDateTime defaut(QDate(2000, 1, 1), QTime(0, 0));
    return m.horodatage.value_or(defaut);
}

// Returns the row as a child of parent. The author comes in already resolved, because this free
// function cannot reach the screen's employee list.
QWidget* ligneMouvement(const AppMouvementStock& m, const QString& auteur, QWidget* parent)
{
    auto* ligne = new QWidget(parent);
    ligne->setObjectName(QStringLiteral("ligneMouvement"));
    ligne->setAttribute(Qt::WA_StyledBackground);
    // The #ligneMouvement selector keeps the rounded background on the row itself; a rule without
    // a selector would also reach the labels inside.
    ligne->setStyleSheet(QStringLiteral("QWidget#ligneMouvement { background: %1; border-radius: 12px; }")
                             .arg(CouleursApp::nomCss(CouleursApp::surface)));
    const QString couleur = CouleursApp::nomCss(couleurTypeMouvement(m.type));
    auto* disposition = new QHBoxLayout(ligne);
    disposition->setContentsMargins(12, 10, 12, 10);
    disposition->setSpacing(12);
    auto* fleche = new QLabel(mouvementEntrant(m.type) ? QStringLiteral("↓") : QStringLiteral("↑"), ligne);
    fleche->setObjectName(QStringLiteral("flecheMouvement"));
    // The colour is also kept as a property, so it can be read back without parsing the style
    // sheet.
    fleche->setProperty("couleur", couleur);
    fleche->setStyleSheet(QStringLiteral("color: %1; font-size: 22px; font-weight: 700;").arg(couleur));
    disposition->addWidget(fleche);
    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(2);
    auto* libelle = new QLabel(libelleTypeMouvement(m.type, m.motif), ligne);
    libelle->setObjectName(QStringLiteral("libelleMouvement"));
    libelle->setProperty("couleur", couleur);
    appliquerStyleTexte(libelle, AppTextStyles::texteCourant().avecGraisse(QFont::Medium));
    colonne->addWidget(libelle);
    auto* detail = new QLabel(QStringLiteral("Qté : ") + texteQuantite(m.qte.versReel()) +
                                  QStringLiteral(" • Par : ") + auteur,
                              ligne);
    detail->setObjectName(QStringLiteral("detailMouvement"));
    appliquerStyleTexte(detail, AppTextStyles::texteLeger());
    colonne->addWidget(detail);
    // The stretch of 1 gives this column the spare width, which pushes the date to the right edge.
    disposition->addLayout(colonne, 1);
    auto* date = new QLabel(dateCourte(m.horodatage), ligne);
    date->setObjectName(QStringLiteral("dateMouvement"));
    appliquerStyleTexte(date, AppTextStyles::texteLeger());
    disposition->addWidget(date, 0, Qt::AlignVCenter);
    return ligne;
}
} // namespace

MouvementsStockScreen::MouvementsStockScreen(Conteneur& conteneur,
                                             QString articleId,
                                             QString nomArticle,
                                             QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_articleId(std::move(articleId))
{
    setObjectName(QStringLiteral("mouvementsStockScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Mouvements — ") + nomArticle, this));
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    // m_partie has to be set before chargerEmployes starts, since that coroutine ends by calling
    // reconstruire on it. A build that runs earlier stops at the m_chargement test, so it cannot
    // open the subscription whose callback also uses m_partie.
    m_partie = &partie([this](Lecteur& l) { construire(l); });
    lancerDetache(chargerEmployes(), this);
}

MouvementsStockScreen::~MouvementsStockScreen() = default;

// Takes the first list the employee stream gives and nothing after it, so the author names reflect
// that single reading.
QCoro::Task<> MouvementsStockScreen::chargerEmployes()
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    QPointer<MouvementsStockScreen> moi(this);
    const std::shared_ptr<EmployeRepository> employes = conteneur().lire(employeRepositoryProvider);
    QList<AppEmploye> lus = co_await employes->ecouterEmployesDeBoutique(*boutique).premier();
    // The screen may have been destroyed during the wait. The result therefore lands in a local
    // first: writing to m_employes before this test would touch a dead object.
    if (!moi)
        co_return;
    m_employes = std::move(lus);
    m_chargement = false;
    m_partie->reconstruire();
}

QString MouvementsStockScreen::nomAuteur(const AppMouvementStock& mouvement) const
{
    return nomAuteurParmi(mouvement.employeId, m_employes);
}

// Keeps one subscription at most, for the shop in m_boutiqueSuivie. construire calls this at each
// build that passes the permission test; without the early return, every emission would subscribe
// again, empty the list and trigger yet another build.
void MouvementsStockScreen::suivreMouvements(const QString& boutiqueId)
{
    if (m_boutiqueSuivie == boutiqueId)
        return;
    m_boutiqueSuivie = boutiqueId;
    // The previous shop's movements are dropped at once, so construire shows the spinner and not
    // the old list until the new stream answers.
    m_mouvements.reset();
    QPointer<MouvementsStockScreen> moi(this);
    m_suivi = conteneur()
                  .lire(mouvementStockRepositoryProvider)
                  ->ecouterMouvementsArticle(m_articleId, boutiqueId)
                  .ecouter([moi](const QList<AppMouvementStock>& mouvements) {
                      if (!moi)
                          return;
                      moi->m_mouvements = mouvements;
                      moi->m_partie->reconstruire();
                  });
}

// Picks one body per run by testing in order: inputs not ready, no permission, no answer from the
// stream, empty list, then the list itself.
void MouvementsStockScreen::construire(Lecteur& l)
{
    // All five values are watched before the first return, so a change in any of them rebuilds the
    // screen whichever branch was taken.
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    const ColdStartState demarrage = l.watch(coldStartStateProvider);
    const bool enLigne = l.watch(estEnLigneProvider);
    if (!boutique || !permissions.aDonnee() || m_chargement) {
        remplacerCorps(pageChargement(this));
        return;
    }
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    if (!aLaPermission(QStringLiteral("voir_mouvements_stock"), QStringLiteral("stock"),
                       *permissions.valeur(), type)) {
        // Clearing m_boutiqueSuivie matters as much as the cancel: if it kept its value,
        // suivreMouvements would return early once the permission came back, and no stream would
        // be opened.
        m_suivi.annuler();
        m_boutiqueSuivie.reset();
        remplacerCorps(
            texteCentreEcran(QStringLiteral("— Accès restreint —"), QStringLiteral("accesRestreint"), this));
        return;
    }
    suivreMouvements(*boutique);
    // An absent optional means the stream has not answered yet; an empty list is an answer and
    // gets its own message below.
    if (!m_mouvements) {
        remplacerCorps(pageChargement(this));
        return;
    }
    if (m_mouvements->isEmpty()) {
        remplacerCorps(pageListeVide(
            enLigne ? QStringLiteral("Aucun mouvement enregistré.")
                    : QStringLiteral("Historique non disponible hors ligne tant que cet article n'a pas été "
                                     "consulté en ligne."),
            QStringLiteral("aucunMouvement"), demarrage.phase == ColdStartPhase::phase3, this));
        return;
    }
    QList<AppMouvementStock> tries = *m_mouvements;
    // Descending by moment: 5 May 2024, undated and 9 May 2024 come out as 9 May, 5 May, undated.
    // The sort is stable, so movements of the same moment stay in the stream's order.
    std::stable_sort(tries.begin(), tries.end(), [](const AppMouvementStock& a, const AppMouvementStock& b) {
        return momentDeTri(a) > momentDeTri(b);
    });
    // A field already on screen is kept and only given the new elements, so a new emission does
    // not replace the widget the user is typing in.
    if (!m_recherche) {
        auto* recherche = new ListSearchField(QStringLiteral("Rechercher un mouvement..."), this);
        recherche->setObjectName(QStringLiteral("rechercheMouvements"));
        remplacerCorps(recherche);
        m_recherche = recherche;
    }
    m_recherche->definirElements<AppMouvementStock>(
        tries,
        [this](const AppMouvementStock& m) -> QString {
            return libelleTypeMouvement(m.type) + QLatin1Char(' ') + nomAuteur(m) + QLatin1Char(' ') +
                   dateCourte(m.horodatage);
        },
        [this](const QList<AppMouvementStock>& retenus) -> QWidget* {
            // The model comes first because the view's row factory captures it. setModel does not
            // take ownership, so the setParent call below is what frees the model together with
            // its view.
            auto* modele = new ModeleListe<AppMouvementStock>(
                [](const AppMouvementStock& m) { return m.id; },
                [](const AppMouvementStock& m, int role) {
                    return role == Qt::DisplayRole ? QVariant(libelleTypeMouvement(m.type, m.motif))
                                                   : QVariant();
                });
            modele->remplacer(retenus);
            auto* liste =
                new VueListeCartes(nullptr, [this, modele](const QModelIndex& index, QWidget* parent) {
                    const AppMouvementStock& m = modele->ligne(index.row());
                    return ligneMouvement(m, nomAuteur(m), parent);
                });
            liste->setObjectName(QStringLiteral("listeMouvements"));
            modele->setParent(liste);
            liste->setModel(modele);
            return liste;
        });
}

// m_recherche tells construire whether the search field is the current body. It is cleared when
// another widget takes over; otherwise the next list would go to a field that has left the screen.
void MouvementsStockScreen::remplacerCorps(QWidget* corps)
{
    if (corps != m_recherche.data())
        m_recherche.clear();
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
}
