/*
 * Lists the shop's receptions, newest first, with a search over delivery note, supplier and date.
 * Supplier names are loaded once by a coroutine, while lire() watches the shop, the permission and
 * the cold start phase and follows the receptions. Both lead to afficher(), which picks a single
 * body from the current members: loading, restricted, empty or the searchable list. The search
 * field stays in place from one refresh to the next, and a click on a card passes the whole
 * reception to the router.
 */
#include "app/presentation/screens/achats/receptions_list_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/achats/fournisseur_repository.h"
#include "app/core/session/cold_start_controller.h"
#include "app/data/repositories/achats/reception_repository.h"
#include "app/presentation/providers/achats/fournisseur_repository_provider.h"
#include "app/presentation/providers/achats/reception_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"

namespace
{
// Gives undated receptions the date 1 January 2000 for sorting only, which puts them after any
// later date in a newest-first list. The cards use dateReception itself, so this date is not
// displayed.
QDateTime momentDeTri(const AppReception& r)
{
    return r.dateReception.value_or(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
}

QString dateCourte(const std::optional<QDateTime>& date)
{
    return date ? date->toString(QStringLiteral("dd/MM/yyyy")) : QString();
}
} // namespace

ReceptionsListScreen::ReceptionsListScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("receptionsListScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Historique des réceptions"), this));
    // The body's layout has to exist before the observed part is registered, since lire() ends in
    // afficher(), which puts a page into it.
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    partie([this](Lecteur& l) { lire(l); });
    lancerDetache(_chargerFournisseurs(), this);
}

ReceptionsListScreen::~ReceptionsListScreen() = default;

// Returns the first supplier with this id, or nullopt so that each caller picks its own fallback:
// this screen says "Fournisseur inconnu", the detail screen "Inconnu".
std::optional<QString> ReceptionsListScreen::nomFournisseur(const QList<AppFournisseur>& fournisseurs,
                                                            const QString& id)
{
    for (const AppFournisseur& f : fournisseurs) {
        if (f.id == id)
            return f.raisonSociale;
    }
    return std::nullopt;
}

QString ReceptionsListScreen::_nomFournisseur(const AppReception& reception) const
{
    return nomFournisseur(m_fournisseurs, reception.fournisseurId)
        .value_or(QStringLiteral("Fournisseur inconnu"));
}

QCoro::Task<> ReceptionsListScreen::_chargerFournisseurs()
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    // The screen may be closed while the read is suspended; the pointer tells so before any member
    // is written.
    QPointer<ReceptionsListScreen> moi(this);
    QList<AppFournisseur> fournisseurs;
    try {
        QCoro::Task<QList<AppFournisseur>> lecture =
            conteneur().lire(fournisseurRepositoryProvider)->ecouterFournisseurs(*boutique).premier();
        fournisseurs = co_await std::move(lecture);
    } catch (...) {
        // Unknown suppliers then read "Fournisseur inconnu".
    }
    if (!moi)
        co_return;
    m_fournisseurs = std::move(fournisseurs);
    // Cleared after a failed read as well. The list then appears with fallback names instead of
    // staying on the loading page.
    m_chargementFournisseurs = false;
    afficher();
}

// The three watches come before any condition, so a change in any of them runs this again,
// whatever page is on display.
void ReceptionsListScreen::lire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    m_permis =
        permissionStock(l, QStringLiteral("enregistrer_reception"), QStringLiteral("achats_fournisseurs"));
    m_historiqueEnCours = l.watch(coldStartStateProvider).phase == ColdStartPhase::phase3;
    m_boutique = boutique.has_value();
    // The receptions are followed only for a known shop and a granted permission; an undecided
    // permission counts as refused here, while afficher() still shows it as loading.
    if (boutique && m_permis.value_or(false))
        m_receptions.suivre(*boutique, [this](const QString& id) {
            return conteneur().lire(receptionRepositoryProvider)->ecouterReceptions(id);
        });
    afficher();
}

// Every change of body goes through here. When a page other than the search field takes over,
// m_recherche is cleared, so that afficher() builds a new field later instead of filling the one
// that was replaced.
void ReceptionsListScreen::remplacerCorps(QWidget* corps)
{
    if (corps != m_recherche.data())
        m_recherche.clear();
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
}

// The order of the tests matters: the first one ensures that the permission has a value before it
// is dereferenced, and the null test on the rows comes before isEmpty().
void ReceptionsListScreen::afficher()
{
    // Supplier names are waited for too, because they are part of both the cards and the text to
    // search in.
    if (!m_boutique || !m_permis.has_value() || m_chargementFournisseurs) {
        remplacerCorps(pageChargement(this));
        return;
    }
    if (!*m_permis) {
        remplacerCorps(
            texteCentreEcran(QStringLiteral("— Accès restreint —"), QStringLiteral("accesRestreint"), this));
        return;
    }
    // No rows yet is not the same as an empty list: the first shows loading, the second "Aucune
    // réception.".
    if (!m_receptions.lignes()) {
        remplacerCorps(pageChargement(this));
        return;
    }
    if (m_receptions.lignes()->isEmpty()) {
        remplacerCorps(pageListeVide(QStringLiteral("Aucune réception."), QStringLiteral("aucuneReception"),
                                     m_historiqueEnCours, this));
        return;
    }
    // Sorted on a copy, so the followed list keeps its own order. The sort is stable: receptions
    // with the same moment, including all undated ones, stay in the order in which they arrived.
    QList<AppReception> triees = *m_receptions.lignes();
    std::stable_sort(triees.begin(), triees.end(), [](const AppReception& a, const AppReception& b) {
        return momentDeTri(a) > momentDeTri(b);
    });
    // An existing field is kept and only given new elements, so a data refresh does not replace
    // the widget the user may be typing in.
    if (!m_recherche) {
        auto* recherche = new ListSearchField(QStringLiteral("Rechercher une réception..."), this);
        recherche->setObjectName(QStringLiteral("rechercheReceptions"));
        remplacerCorps(recherche);
        m_recherche = recherche;
    }
    m_recherche->definirElements<AppReception>(
        triees,
        [this](const AppReception& r) {
            // Joins what the card shows into one text: note "12", supplier "Alpha" and 5 March
            // 2024 give "12 Alpha 05/03/2024". A missing number or date leaves its place empty, so
            // the fallback "Sans numéro de BL" is not part of it.
            const QStringList parties{r.numeroBonLivraisonFournisseur.value_or(QString()), _nomFournisseur(r),
                                      dateCourte(r.dateReception)};
            return parties.join(QLatin1Char(' '));
        },
        [this](const QList<AppReception>& retenus) -> QWidget* {
            // The model supplies only ids and rows; it returns no data for any role because the
            // factory below draws the whole card.
            auto* modele = new ModeleListe<AppReception>([](const AppReception& r) { return r.id; },
                                                         [](const AppReception&, int) { return QVariant(); });
            modele->remplacer(retenus);
            auto* liste = new VueListeCartes(
                nullptr, [this, modele](const QModelIndex& index, QWidget* parent) -> QWidget* {
                    // Copied, because the click handler needs the full reception later, when this
                    // row or the model may have been replaced.
                    const AppReception reception = modele->ligne(index.row());
                    auto* carte = new BoutonCarte(parent);
                    carte->setObjectName(QStringLiteral("carteReception"));
                    // All cards share one object name; the id as accessible name tells them apart.
                    carte->setAccessibleName(reception.id);
                    auto* rangee = new QHBoxLayout(carte);
                    rangee->setContentsMargins(16, 12, 16, 12);
                    auto* icone = new QLabel(carte);
                    icone->setPixmap(
                        iconeApp(QStringLiteral("boite"), QColor(CouleursApp::primaire)).pixmap(24, 24));
                    rangee->addWidget(icone);
                    auto* textes = new QVBoxLayout;
                    textes->addWidget(
                        texteEcran(_nomFournisseur(reception), QStringLiteral("fournisseurReception"),
                                   AppTextStyles::texteCourant().avecGraisse(QFont::Bold), carte));
                    textes->addWidget(
                        texteEcran(QStringLiteral("BL : ") + reception.numeroBonLivraisonFournisseur.value_or(
                                                                 QStringLiteral("Sans numéro de BL")),
                                   QStringLiteral("blReception"), AppTextStyles::texteLeger(), carte));
                    rangee->addLayout(textes, 1);
                    // An undated reception gets no label at all, rather than an empty one taking
                    // up space in the row.
                    if (reception.dateReception)
                        rangee->addWidget(texteEcran(dateCourte(reception.dateReception),
                                                     QStringLiteral("dateReception"),
                                                     AppTextStyles::texteLeger(), carte));
                    connect(carte, &QPushButton::clicked, this, [this, reception] {
                        // The reception travels with the route, so the next screen can show it
                        // without reading it again by its id.
                        conteneur()
                            .lire(appRouterProvider)
                            ->push(QStringLiteral("/receptions/") + reception.id, reception);
                    });
                    return carte;
                });
            liste->setObjectName(QStringLiteral("listeReceptions"));
            // The factory uses the model through a raw pointer, so the list owns it: both live and
            // end together each time the search rebuilds the list.
            modele->setParent(liste);
            liste->setModel(modele);
            return liste;
        });
}
