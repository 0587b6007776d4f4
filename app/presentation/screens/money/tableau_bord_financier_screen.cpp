/*
 * Shows a shop's financial figures for a chosen period and keeps the page in step with rights,
 * loads and report production. construire derives the rights from the watched providers and
 * launches the first load; later loads start when the period picker emits appliquee. _charger
 * collects its results in locals, stores them together if no newer load has begun, and raises
 * m_versionChiffres. afficher is the single way to the screen: it rebuilds the page when the
 * rights differ, otherwise it updates the widgets kept in m_parties, which also remember the
 * version they show. KPI labels are found by their caption, so the captions in construireKpis and
 * afficherDetail must match exactly.
 */
#include "app/presentation/screens/money/tableau_bord_financier_screen.h"

#include <algorithm>
#include <cmath>

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/providers/finance_repository_provider.h"
#include "app/core/providers/objectif_repository_provider.h"
#include "app/core/repositories/diagnostic/diagnostic_repository.h"
#include "app/core/repositories/money/finance_repository.h"
#include "app/core/repositories/money/objectif_repository.h"
#include "app/data/models/catalogue/app_config_tva.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/diagnostic/diagnostic_repository_provider.h"
#include "app/presentation/providers/money/config_tva_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/disposition/vider_disposition.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/money/carte_diagnostic_widget.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"

namespace
{

constexpr QRgb ambre = 0xFFF2B705;
constexpr QRgb rouge = CouleursApp::erreur;
// Default colour of a KPI value: definirValeur falls back on it when no colour is given.
constexpr QRgb sombre = CouleursApp::texte;

// Day and month without a leading zero: 1 March 2025 gives "1/3/2025". An invalid date gives an
// empty string.
QString dateSansZero(const QDate& jour)
{
    return jour.toString(QStringLiteral("d/M/yyyy"));
}

// The name serves both as object name and in the "#" selector, which keeps the background and the
// rounding on this frame and off the labels inside it. It must therefore be usable as a style
// sheet identifier.
QFrame* cadre(const QString& nom, QWidget* parent, QRgb fond = CouleursApp::surface)
{
    auto* c = new QFrame(parent);
    c->setObjectName(nom);
    c->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }")
                         .arg(nom, CouleursApp::nomCss(fond)));
    return c;
}

QProgressBar* barre(const QString& nom, double pourcentage, QRgb couleur, QWidget* parent)
{
    auto* b = new QProgressBar(parent);
    b->setObjectName(nom);
    b->setRange(0, 100);
    // Bounded first, then rounded to the nearest integer: 49.6 gives 50, 130 gives 100 and -5
    // gives 0. QProgressBar ignores a value outside its range, so an unbounded 130 would not fill
    // the bar.
    b->setValue(static_cast<int>(std::llround(std::clamp(pourcentage, 0.0, 100.0))));
    b->setTextVisible(false);
    b->setFixedHeight(10);
    b->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 5px; }"
                                    "QProgressBar::chunk { background: %2; border-radius: 5px; }")
                         .arg(CouleursApp::nomCss(CouleursApp::fond), CouleursApp::nomCss(couleur)));
    return b;
}

// Empties the zone but keeps its layout, which the callers fill again right after. The zone must
// already have a layout.
void viderZone(QWidget* zone)
{
    viderDisposition(zone->layout());
}

// The layout is a QVBoxLayout, which afficherDetail and afficherSuite rely on when they
// static_cast it back.
QWidget* nouvelleZone(QWidget* parent)
{
    auto* zone = new QWidget(parent);
    auto* colonne = new QVBoxLayout(zone);
    colonne->setContentsMargins(0, 0, 0, 0);
    return zone;
}

// Same bounds and same rounding as barre, so the text agrees with the bar beside it: 37.6 gives
// "38%", 130 gives "100%".
QString pourcentageBorne(double pourcentage)
{
    return TableauBordFinancierScreen::texteValeur(std::clamp(pourcentage, 0.0, 100.0)) + QStringLiteral("%");
}

} // namespace

TableauBordFinancierScreen::TableauBordFinancierScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("tableauBordFinancierScreen"));
    AppTheme::fondEcran(*this);
    // The root layout and the picker must exist before construire runs, because afficher adds the
    // page to the first and reads the period from the second.
    m_racine = new QVBoxLayout(this);
    m_racine->setContentsMargins(0, 0, 0, 0);
    // Made once for the screen and not with the page, so the chosen period survives a rebuild of
    // the page. It receives a function and not a date: each call reads the clock again.
    m_choix = new ChoixPeriode(
        PeriodePredefinie::jour,
        [this] { return this->conteneur().lire(horlogeProvider)->maintenantDateTime().date(); }, this);
    connect(m_choix, &ChoixPeriode::appliquee, this, [this] { lancerDetache(_charger(), this); });
    partie([this](Lecteur& l) { construire(l); });
}

TableauBordFinancierScreen::~TableauBordFinancierScreen() = default;

// Rounds to the nearest integer, halves away from zero: 1234.5 gives "1235" and -0.5 gives "-1".
// No thousands separator is added.
QString TableauBordFinancierScreen::texteValeur(double valeur)
{
    return QString::number(std::llround(valeur));
}

// An integer is written directly and not by way of double, which cannot hold each integer beyond
// 2^53 exactly. Other values take the rounding of the overload above.
QString TableauBordFinancierScreen::texteValeur(Nombre valeur)
{
    return valeur.estEntier() ? QString::number(valeur.versEntier()) : texteValeur(valeur.versReel());
}

// Turns the watched state into m_boutique, m_tvaActive and m_droits, then redraws. The four
// watches come before the early return, so a run that stops there has still read the same
// providers as a full one.
void TableauBordFinancierScreen::construire(Lecteur& l)
{
    m_boutique = l.watch(activeBoutiqueIdProvider);
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    const EtatAsync<std::optional<AppUserProfile>> profil = l.watch(currentUserProfileProvider);
    const EtatAsync<AppConfigTva> tva = l.watch(configTvaProvider);
    // False also while the VAT settings have not arrived; afficherDetail can still show the VAT
    // block then, if the amounts are not zero.
    m_tvaActive = tva.aDonnee() && tva.valeur()->tvaActive;
    if (!m_boutique || !permissions.aDonnee() || !profil.aDonnee()) {
        // Empty rights mean "not known yet" and lead to the loading page, unlike a Droits with its
        // fields false, which leads to the restricted access text.
        m_droits.reset();
        afficher();
        return;
    }
    const std::optional<AppUserProfile> p = profilCourant(profil);
    // Without a profile the type stays empty, and the comparison with proprietaire below is then
    // false.
    const std::optional<AppTypeCompte> type = p ? std::optional(p->typeCompte) : std::nullopt;
    const Carte& carte = *permissions.valeur();
    const auto a = [&](const char* action, const char* module) {
        return aLaPermission(QString::fromLatin1(action), QString::fromLatin1(module), carte, type);
    };
    Droits d;
    d.tableau = a("voir_tableau_bord_financier", "finance");
    d.tresorerie = a("gerer_tresorerie", "finance");
    d.productions = a("gerer_productions", "stock");
    d.strategie = a("voir_conseils_strategiques", "finance");
    d.collaborateurs = a("voir_conseils_collaborateurs", "finance");
    // Needs the dashboard right first, then either the owner account or at least one permission in
    // the services_rdv module.
    d.topPrestations = d.tableau && (type == AppTypeCompte::proprietaire ||
                                     aAuMoinsUnePermissionDansModule(carte, QStringLiteral("services_rdv")));
    // Stored before the launch below: _charger runs at once up to its first wait and copies
    // m_droits on the way.
    m_droits = d;
    // The automatic load happens once per screen, even if the providers change later. The treasury
    // or productions right is enough to trigger it, since the diagnostic can be shown without the
    // dashboard detail.
    if (!m_premierChargement && (d.tableau || d.tresorerie || d.productions)) {
        m_premierChargement = true;
        lancerDetache(_charger(), this);
    }
    afficher();
}

// A chip does not load anything itself: it passes the period to the picker, and the load starts
// when the picker emits appliquee.
void TableauBordFinancierScreen::_appliquerPeriode(PeriodePredefinie periode)
{
    m_choix->appliquer(periode);
}

DialogueIntervalleDates* TableauBordFinancierScreen::dialogue() const
{
    return m_choix->dialogue();
}

// Loads may overlap when the period changes quickly. Each takes a number, and only the holder of
// the latest one may write figures, set an error or end the loading state.
QCoro::Task<> TableauBordFinancierScreen::_charger()
{
    if (!m_boutique)
        co_return;
    // Copied before the first wait, so the whole load stays with one shop.
    const QString boutique = *m_boutique;
    // Example: load 1 for the day is still waiting when the month is chosen and load 2 starts.
    // Load 1 then finds m_compteur at 2 and drops its result, leaving m_chargement true for load 2
    // to lower.
    const int numero = ++m_compteur;
    QPointer<TableauBordFinancierScreen> moi(this);
    // Counts the loads still running, outdated ones included, whereas m_chargement speaks for the
    // latest one alone.
    ++m_enCours;
    m_chargement = true;
    m_erreur.reset();
    afficher();
    // A snapshot: rights that change during the wait do not alter what this load calculates.
    const Droits droits = m_droits.value_or(Droits{});
    const QDateTime debut(m_choix->debut(), QTime(0, 0));
    const QDateTime fin(m_choix->fin(), QTime(0, 0));
    const std::shared_ptr<FinanceRepository> finance = conteneur().lire(financeRepositoryProvider);
    const std::shared_ptr<ObjectifRepository> objectifs = conteneur().lire(objectifRepositoryProvider);
    const std::shared_ptr<DiagnosticRepository> diagnostics = conteneur().lire(diagnosticRepositoryProvider);
    // One context for the KPIs, the break-even, the diagnostic and the objectives of this load; a
    // new load gets a new one.
    const std::shared_ptr<ContexteCalculFinance> contexte = finance->nouveauContexte(boutique);
    try {
        QCoro::Task<AppKpisFinanciers> lectureKpis = finance->calculerKpis(contexte, debut, fin);
        const AppKpisFinanciers kpis = co_await std::move(lectureKpis);
        QCoro::Task<AppBreakingPoint> lectureSeuil = finance->calculerBreakingPoint(contexte, debut, fin);
        const AppBreakingPoint seuil = co_await std::move(lectureSeuil);
        std::optional<ResultatDiagnostic> diagnostic;
        // Without the strategy right the diagnostic stays empty, which also removes an earlier
        // card once the load is stored. The collaborators right is passed on to the calculation.
        if (droits.strategie) {
            QCoro::Task<ResultatDiagnostic> calcul =
                diagnostics->calculerDiagnostic(boutique, contexte, droits.collaborateurs);
            diagnostic = co_await std::move(calcul);
        }
        QCoro::Task<ObjectifsSuivis> suivi = suivreObjectifs(objectifs, contexte, debut, fin);
        const ObjectifsSuivis paires = co_await std::move(suivi);
        // The screen may have been destroyed during a wait. From here on members are used, so this
        // test has to come first.
        if (!moi)
            co_return;
        // All of the load at once.
        if (numero == m_compteur) {
            // There is no co_await from here to the last insert, so the figures, the diagnostic
            // and the objectives on screen come from the same load.
            m_kpis = kpis;
            m_seuil = seuil;
            m_diagnostic = std::move(diagnostic);
            // Tells afficherDiagnostic and afficherSuite that their content is out of date.
            // Without it they would keep showing the previous load.
            ++m_versionChiffres;
            // The list keeps the order in which the objectives were returned; the map finds the
            // follow-up of an objective by its id.
            m_objectifs.clear();
            m_suivis.clear();
            for (const auto& [objectif, s] : paires) {
                m_objectifs.append(objectif);
                m_suivis.insert(objectif.id, s);
            }
        }
    } catch (...) {
        // The exception may come from a wait during which the screen was destroyed, so the handler
        // needs its own test.
        if (!moi)
            co_return;
        // The figures and their version are left as they were: after a failed load the page shows
        // the error above the previous values.
        if (numero == m_compteur)
            m_erreur = texteEchecOperation(std::current_exception());
    }
    // An outdated load must not hide the indicator of the newer one that is still running.
    if (numero == m_compteur) {
        m_chargement = false;
        afficher();
    }
    --m_enCours;
}

// Returns the objectives in progress that overlap the period, paired with their follow-up. The
// parameters are taken by value because a coroutine keeps them across its waits, where references
// to a caller's locals could dangle.
QCoro::Task<TableauBordFinancierScreen::ObjectifsSuivis>
TableauBordFinancierScreen::suivreObjectifs(std::shared_ptr<ObjectifRepository> objectifs,
                                            std::shared_ptr<ContexteCalculFinance> contexte,
                                            QDateTime debut,
                                            QDateTime fin)
{
    QCoro::Task<QList<AppObjectif>> lecture = objectifs->objectifs(contexte);
    const QList<AppObjectif> tous = co_await std::move(lecture);
    ObjectifsSuivis paires;
    for (const AppObjectif& objectif : tous) {
        // Two ranges overlap unless one ends before the other starts, and touching bounds count.
        // For 1/3 to 31/3, an objective from 15/2 to 10/3 is kept, while one from 1/4 to 30/4 is
        // skipped because it starts after fin.
        if (objectif.statut != QLatin1String("en_cours") || objectif.dateFin < debut ||
            objectif.dateDebut > fin)
            continue;
        // The period is not passed on: it selects the objectives but does not narrow the follow-up
        // asked for here. The follow-ups are calculated one at a time.
        QCoro::Task<AppSuiviObjectif> calcul = objectifs->calculerSuivi(contexte, objectif);
        paires.append({objectif, co_await std::move(calcul)});
    }
    co_return paires;
}

void TableauBordFinancierScreen::ouvrir(const QString& route)
{
    conteneur().lire(appRouterProvider)->push(route);
}

void TableauBordFinancierScreen::afficher()
{
    // The page is built anew only when the rights change; a load updates it in place.
    if (!m_page || m_droitsPage != m_droits)
        construirePage();
    // The loading and restricted pages have no zoneDetail, nor the chips and texts updated below,
    // so there is nothing more to do for them.
    if (!m_droits || !m_parties.zoneDetail)
        return;
    // The chips are set from the picker and not from the last click, so they show the period
    // really in force.
    m_parties.puces->definirChoisie(m_choix->periode());
    m_parties.periodeTexte->setText(dateSansZero(m_choix->debut()) + QStringLiteral(" → ") +
                                    dateSansZero(m_choix->fin()));
    m_parties.erreurTexte->setText(m_erreur.value_or(QString()));
    m_parties.erreurTexte->setVisible(m_erreur.has_value());
    // Placed before the dashboard test because the diagnostic depends on another right and may be
    // shown without the detail.
    afficherDiagnostic();
    // Without the dashboard right construirePage makes no indicator, and the pointer used below
    // would not be set.
    if (!m_droits->tableau)
        return;
    m_parties.indicateur->setVisible(m_chargement);
    if (m_chargement) {
        // The visibility test makes this a single step per load: a further call to afficher finds
        // the detail hidden and keeps the height already saved.
        if (m_parties.detail && m_parties.detail->isVisible()) {
            // The figures' place kept while they load: the page neither shrinks nor loses its scroll
            // bar, so it is not laid out again at another width, twice per load.
            m_parties.zoneDetail->setMinimumHeight(m_parties.zoneDetail->height());
            m_parties.detail->hide();
        }
        // The detail is left alone during a load. A change of the report state or the VAT setting
        // in the meantime is picked up by afficherDetail when the load ends.
        return;
    }
    // Releases the height reserved during the load, so that a shorter detail can shrink the page
    // again.
    m_parties.zoneDetail->setMinimumHeight(0);
    afficherDetail();
}

// Builds one of three pages: a loading page while the rights are unknown, a restricted page when
// no right opens the screen, or the full page. The full page is left without figures; afficher
// fills it right after.
void TableauBordFinancierScreen::construirePage()
{
    auto* page = new QWidget(this);
    auto* disposition = new QVBoxLayout(page);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    // Later: the page may hold the button whose click brought us here.
    if (m_page) {
        // deleteLater acts only once control is back in the event loop. Hidden at once, the old
        // page does not share the layout with the new one until then.
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = page;
    // Remembers the rights this page was built for, which afficher compares with the current ones
    // to decide on a rebuild.
    m_droitsPage = m_droits;
    // Drops the pointers into the old page before its widgets die, and resets the marks of what
    // was shown, so that the new zones can be filled.
    m_parties = {};
    m_racine->addWidget(page);
    if (!m_droits) {
        disposition->addWidget(pageChargement(page));
        return;
    }
    const Droits& d = *m_droits;
    // The strategy and collaborators rights do not open the screen by themselves.
    if (!d.tableau && !d.tresorerie && !d.productions) {
        disposition->addWidget(new BarreApplication(QStringLiteral("Finance"), page));
        disposition->addWidget(texteAccesRestreint(page), 1);
        return;
    }
    disposition->addWidget(new BarreApplication(QStringLiteral("Tableau de bord financier"), page));
    const ColonneDefilante zone = colonneDefilante(page, 16, 12);
    disposition->addWidget(zone.zone, 1);
    QWidget* parent = zone.contenu;
    QVBoxLayout* colonne = zone.colonne;
    m_parties.zoneDiagnostic = new QWidget(parent);
    auto* diagnostic = new QVBoxLayout(m_parties.zoneDiagnostic);
    diagnostic->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(m_parties.zoneDiagnostic);
    // Starts on the picker's current period, so a rebuild after a change of rights does not jump
    // back to the day.
    m_parties.puces = new PucesPeriode(m_choix->periode(), parent);
    connect(m_parties.puces, &PucesPeriode::choisie, this, &TableauBordFinancierScreen::_appliquerPeriode);
    colonne->addWidget(m_parties.puces);
    m_parties.periodeTexte =
        texteCouleur(QString(), QStringLiteral("periodeTexte"), parent, AppTextStyles::texteCourant());
    colonne->addWidget(m_parties.periodeTexte);
    ajouterRaccourcis(colonne, parent);
    m_parties.erreurTexte = texteCouleur(QString(), QStringLiteral("erreurChargement"), parent,
                                         AppTextStyles::texteCourant(), rouge);
    colonne->addWidget(m_parties.erreurTexte);
    m_parties.zoneDetail = new QWidget(parent);
    auto* detail = new QVBoxLayout(m_parties.zoneDetail);
    detail->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(m_parties.zoneDetail);
    if (d.tableau) {
        // The indicator sits beside the detail and not inside it, so it stays visible when
        // afficher hides the detail. AlignTop keeps it at the top of the height reserved during
        // the load.
        m_parties.indicateur =
            indicateurProgression(m_parties.zoneDetail, QStringLiteral("indicateurChargement"));
        detail->addWidget(m_parties.indicateur, 0, Qt::AlignHCenter | Qt::AlignTop);
    } else {
        // Stays in place for the life of the page: afficher returns before the detail when the
        // dashboard right is missing.
        detail->addWidget(
            texteCouleur(QStringLiteral("Vous n'avez pas accès au détail du tableau de bord financier, mais "
                                        "pouvez utiliser les actions ci-dessus selon vos permissions."),
                         QStringLiteral("sansDetail"), m_parties.zoneDetail, AppTextStyles::texteCourant()));
    }
    // Takes the spare height, so on a tall window the content stays at the top instead of
    // spreading out.
    colonne->addStretch(1);
}

void TableauBordFinancierScreen::afficherDiagnostic()
{
    // The card depends on the loaded figures alone, so the frequent redraws for the loading state
    // or the report do not rebuild it.
    if (m_parties.diagnosticAffiche == m_versionChiffres)
        return;
    m_parties.diagnosticAffiche = m_versionChiffres;
    viderZone(m_parties.zoneDiagnostic);
    if (m_diagnostic)
        m_parties.zoneDiagnostic->layout()->addWidget(
            new CarteDiagnosticWidget(conteneur(), *m_diagnostic, m_parties.zoneDiagnostic));
    // With no diagnostic the zone is hidden, as an empty but visible widget would still cost the
    // column its spacing.
    m_parties.zoneDiagnostic->setVisible(m_diagnostic.has_value());
}

// Needs known rights, since m_droits is dereferenced; construirePage calls it after its own test.
// The buttons follow the rights of the page and need no update, because other rights bring a new
// page.
void TableauBordFinancierScreen::ajouterRaccourcis(QVBoxLayout* colonne, QWidget* parent)
{
    const Droits& d = *m_droits;
    const auto bouton = [&](const QString& libelle, const QString& nom, const QString& route) {
        // The click handler copies the route, since the button outlives this method and its
        // arguments.
        auto* b = new SecondaryButton(
            libelle, [this, route] { ouvrir(route); }, parent);
        b->setObjectName(nom);
        return b;
    };
    if (d.tableau) {
        auto* ligne = new QHBoxLayout;
        ligne->addWidget(bouton(QStringLiteral("Analyse détaillée"), QStringLiteral("raccourciAnalyse"),
                                QStringLiteral("/finance/analyse")));
        ligne->addWidget(bouton(QStringLiteral("Objectifs"), QStringLiteral("raccourciObjectifs"),
                                QStringLiteral("/objectifs")));
        colonne->addLayout(ligne);
        colonne->addWidget(
            bouton(QStringLiteral("Pertes"), QStringLiteral("raccourciPertes"), QStringLiteral("/pertes")));
        // Nested under the dashboard right, which topPrestations already includes.
        if (d.topPrestations)
            colonne->addWidget(bouton(QStringLiteral("Top prestations"),
                                      QStringLiteral("raccourciTopPrestations"),
                                      QStringLiteral("/top-prestations")));
    }
    if (d.tresorerie)
        colonne->addWidget(bouton(QStringLiteral("Mouvement de trésorerie"),
                                  QStringLiteral("raccourciTresorerie"),
                                  QStringLiteral("/tresorerie/nouveau")));
    if (d.productions)
        colonne->addWidget(bouton(QStringLiteral("Productions"), QStringLiteral("raccourciProductions"),
                                  QStringLiteral("/productions")));
}

// Creates the cards on the first call for a page, then only changes their texts and colours. The
// parts whose widgets vary, the break-even with the objectives and the report, have zones of their
// own that are emptied and refilled when their mark differs.
void TableauBordFinancierScreen::afficherDetail()
{
    if (!m_parties.detail) {
        m_parties.detail = nouvelleZone(m_parties.zoneDetail);
        auto* colonne = static_cast<QVBoxLayout*>(m_parties.detail->layout());
        // The KPI cards come before suite is created: construireKpis collects the cards found
        // under detail and must not meet those of the break-even.
        construireKpis(colonne, m_parties.detail);
        m_parties.suite = nouvelleZone(m_parties.detail);
        colonne->addWidget(m_parties.suite);
        m_parties.zoneRapport = nouvelleZone(m_parties.detail);
        colonne->addWidget(m_parties.zoneRapport);
        m_parties.zoneDetail->layout()->addWidget(m_parties.detail);
    }
    // Before a load has succeeded, the cards show the repository's empty KPIs.
    const AppKpisFinanciers k = m_kpis.value_or(FinanceRepository::kpisVides());
    const Nombre zero(0);
    struct Figure {
        QString libelle;
        Nombre montant;
        std::optional<QRgb> couleur;
    };
    // The caption is the key to the value label, so it must be spelled as in construireKpis. An
    // empty colour means the default one. Signs matter for two rows: a net result of 0 is still
    // green, while VAT to pay turns red only below 0, so 0 is amber and -50 red.
    const Figure figures[] = {
        {QStringLiteral("Chiffre d'affaires"), k.caEnc, CouleursApp::secondaire},
        {QStringLiteral("Coût des ventes"), k.cogsEnc, {}},
        {QStringLiteral("Marge brute"), k.margeBruteEnc, CouleursApp::succes},
        {QStringLiteral("Charges"), k.chargesEnc, {}},
        {QStringLiteral("Résultat net"), k.resultatNetEnc,
         k.resultatNetEnc >= zero ? CouleursApp::succes : rouge},
        {QStringLiteral("Remises accordées"), k.remisesEnc, ambre},
        {QStringLiteral("Nombre de ventes"), Nombre(k.nbVentes), {}},
        {QStringLiteral("TVA collectée"), k.tvaCollecteeEnc, CouleursApp::secondaire},
        {QStringLiteral("TVA reversée"), k.tvaReverseeEnc, {}},
        {QStringLiteral("TVA à reverser (estimation)"), k.tvaAReverserEnc(),
         k.tvaAReverserEnc() < zero ? rouge : ambre},
        {QStringLiteral("Ventes TTC"), k.ventesTtcEnc(), {}},
        {QStringLiteral("Achats"), k.achatsEnc, {}},
        {QStringLiteral("Avoirs émis"), k.avoirsEmisEnc, ambre},
        {QStringLiteral("Remboursements créance"), k.remboursementsCreanceEnc, {}},
        {QStringLiteral("Commissions Ovami"), k.commissionsWalletEnc, {}},
        {QStringLiteral("Valeur du stock"), k.valeurStockEnc, CouleursApp::secondaire},
        {QStringLiteral("Créances en cours"), k.creancesEnc, rouge},
        {QStringLiteral("Solde bancaire"), k.soldeBancaireEnc, CouleursApp::succes},
        {QStringLiteral("Dettes fournisseurs"), k.dettesEnc, rouge},
    };
    // value() gives a null pointer for an unknown caption, and definirValeur uses the label
    // without a test; each row here needs its card.
    for (const Figure& f : figures)
        definirValeur(m_parties.valeurs.value(f.libelle), texteValeur(f.montant), f.couleur);
    // With VAT switched off the block still appears when VAT was collected or paid in the period,
    // so those amounts are not hidden.
    m_parties.blocTva->setVisible(m_tvaActive || k.tvaCollecteeEnc != zero || k.tvaReverseeEnc != zero);

    // The break-even and the objectives differ in shape from load to load: made anew for new figures.
    if (m_parties.suiteAffichee != m_versionChiffres) {
        m_parties.suiteAffichee = m_versionChiffres;
        afficherSuite();
    }
    // The report part is rebuilt only when a production starts or ends; other refreshes leave the
    // buttons in place.
    if (m_parties.rapportAffiche != m_rapportEnCours) {
        m_parties.rapportAffiche = m_rapportEnCours;
        viderZone(m_parties.zoneRapport);
        ajouterRapport(static_cast<QVBoxLayout*>(m_parties.zoneRapport->layout()), m_parties.zoneRapport);
    }
    // Undoes the hide() made by afficher at the start of the load.
    m_parties.detail->show();
}

// Rebuilds the break-even section and the objectives. The heading of the break-even is shown even
// before there is a threshold, whereas the heading of the objectives needs at least one of them.
void TableauBordFinancierScreen::afficherSuite()
{
    viderZone(m_parties.suite);
    auto* colonne = static_cast<QVBoxLayout*>(m_parties.suite->layout());
    QWidget* parent = m_parties.suite;
    colonne->addWidget(texteCouleur(QStringLiteral("Seuil de rentabilité"), QStringLiteral("titreSeuil"),
                                    parent, AppTextStyles::sousTitre()));
    if (m_seuil)
        colonne->addWidget(_sectionBreakingPoint(*m_seuil, parent));
    if (m_objectifs.isEmpty())
        return;
    colonne->addWidget(texteCouleur(QStringLiteral("Objectifs en cours"), QStringLiteral("titreObjectifs"),
                                    parent, AppTextStyles::sousTitre()));
    for (const AppObjectif& objectif : m_objectifs) {
        // _charger fills the list and the map from the same pairs; an id without a follow-up would
        // be skipped here and not read past the end.
        const auto suivi = m_suivis.constFind(objectif.id);
        if (suivi != m_suivis.constEnd())
            colonne->addWidget(_sectionObjectif(objectif, *suivi, parent));
    }
}

// Lays out the cards with a placeholder 0 and records their value labels by caption. The real
// amounts are written by afficherDetail, in this same call and on later loads.
void TableauBordFinancierScreen::construireKpis(QVBoxLayout* colonne, QWidget* parent)
{
    const auto carte = [&](const QString& libelle) { return _carteKpi(libelle, 0, parent); };
    const auto cliquable = [&](const QString& libelle, const QString& route) {
        return _carteKpiCliquable(libelle, 0, sombre, route, parent);
    };
    colonne->addWidget(
        _blocKpis(QStringLiteral("Résultat"),
                  {carte(QStringLiteral("Chiffre d'affaires")), carte(QStringLiteral("Coût des ventes")),
                   carte(QStringLiteral("Marge brute")), carte(QStringLiteral("Charges")),
                   carte(QStringLiteral("Résultat net")), carte(QStringLiteral("Remises accordées")),
                   carte(QStringLiteral("Nombre de ventes"))},
                  parent));
    // A container of its own, so that the heading, the four cards and the note are shown or hidden
    // together.
    m_parties.blocTva = new QWidget(parent);
    auto* tva = new QVBoxLayout(m_parties.blocTva);
    tva->setContentsMargins(0, 0, 0, 0);
    tva->addWidget(
        _blocKpis(QStringLiteral("TVA"),
                  {carte(QStringLiteral("TVA collectée")), carte(QStringLiteral("TVA reversée")),
                   carte(QStringLiteral("TVA à reverser (estimation)")), carte(QStringLiteral("Ventes TTC"))},
                  m_parties.blocTva));
    tva->addWidget(
        texteCouleur(QStringLiteral("TVA à reverser : estimation, sans la TVA déductible sur vos achats. Un "
                                    "montant négatif signifie que vous avez reversé plus que collecté sur la "
                                    "période."),
                     QStringLiteral("noteTva"), m_parties.blocTva, AppTextStyles::texteLeger()));
    colonne->addWidget(m_parties.blocTva);
    colonne->addWidget(_blocKpis(QStringLiteral("Trésorerie"),
                                 {carte(QStringLiteral("Achats")), carte(QStringLiteral("Avoirs émis")),
                                  carte(QStringLiteral("Remboursements créance")),
                                  carte(QStringLiteral("Commissions Ovami"))},
                                 parent));
    colonne->addWidget(
        _blocKpis(QStringLiteral("Situation actuelle"),
                  {carte(QStringLiteral("Valeur du stock")), carte(QStringLiteral("Créances en cours")),
                   cliquable(QStringLiteral("Solde bancaire"), QStringLiteral("/tresorerie")),
                   cliquable(QStringLiteral("Dettes fournisseurs"), QStringLiteral("/dettes-fournisseurs"))},
                  parent));
    // The search goes through nested children, so it also finds the cards inside the clickable
    // buttons, whose inner frame bears the same name. It must run after the last block is built; a
    // card added below it would have no entry in valeurs.
    for (QWidget* c : parent->findChildren<QWidget*>(QStringLiteral("carteKpi")))
        m_parties.valeurs.insert(c->findChild<QLabel*>(QStringLiteral("libelleKpi"))->text(),
                                 c->findChild<QLabel*>(QStringLiteral("valeurKpi")));
}

void TableauBordFinancierScreen::definirValeur(QLabel* valeur,
                                               const QString& texte,
                                               std::optional<QRgb> couleur)
{
    valeur->setText(texte);
    const QString css = CouleursApp::nomCss(couleur.value_or(sombre));
    // Setting a style sheet makes Qt work out the style of the widget again, so it is done only
    // when the colour changes. The property remembers the last colour; on a new label it is empty,
    // so the first call sets the style.
    if (valeur->property("couleur").toString() != css) {
        valeur->setStyleSheet(QStringLiteral("color: %1;").arg(css));
        valeur->setProperty("couleur", css);
    }
}

// Lays the cards out four to a row under a heading. Seven cards give a row of four and a row of
// three.
QWidget* TableauBordFinancierScreen::_blocKpis(const QString& titre,
                                               const QList<QWidget*>& cartes,
                                               QWidget* parent) const
{
    auto* bloc = new QWidget(parent);
    bloc->setObjectName(QStringLiteral("blocKpis"));
    auto* colonne = new QVBoxLayout(bloc);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(texteCouleur(titre, QStringLiteral("titreBloc"), bloc, AppTextStyles::sousTitre()));
    auto* grille = new QGridLayout;
    grille->setSpacing(8);
    constexpr int colonnes = 4;
    for (qsizetype i = 0; i < cartes.size(); ++i) {
        // The caller made the cards under its own parent, before this block existed; from here the
        // block owns them.
        cartes.at(i)->setParent(bloc);
        // Row and column come from the index: card 5 goes to row 1, column 1.
        grille->addWidget(cartes.at(i), static_cast<int>(i / colonnes), static_cast<int>(i % colonnes));
    }
    // Equal stretch keeps the four columns the same width whatever the length of the captions or
    // amounts.
    for (int c = 0; c < colonnes; ++c)
        grille->setColumnStretch(c, 1);
    colonne->addLayout(grille);
    return bloc;
}

// The inner names "libelleKpi" and "valeurKpi" are those construireKpis searches for, so they must
// change together. The value is rounded to an integer by texteValeur.
QWidget* TableauBordFinancierScreen::_carteKpi(const QString& libelle,
                                               double valeur,
                                               QWidget* parent,
                                               std::optional<QRgb> couleur) const
{
    QFrame* carte = cadre(QStringLiteral("carteKpi"), parent);
    auto* colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(12, 10, 12, 10);
    colonne->addWidget(
        texteCouleur(libelle, QStringLiteral("libelleKpi"), carte, AppTextStyles::texteLeger()));
    QLabel* v = texteCouleur(QString(), QStringLiteral("valeurKpi"), carte, AppTextStyles::titre());
    definirValeur(v, texteValeur(valeur), couleur);
    colonne->addWidget(v);
    return carte;
}

QWidget* TableauBordFinancierScreen::_carteKpiCliquable(
    const QString& libelle, double valeur, QRgb couleur, const QString& route, QWidget* parent)
{
    auto* bouton = new BoutonCarte(parent);
    bouton->setObjectName(QStringLiteral("carteKpiCliquable"));
    bouton->setCursor(Qt::PointingHandCursor);
    // The selector names this button, so the card and the chevron inside do not inherit the rule.
    bouton->setStyleSheet(
        QStringLiteral("QPushButton#carteKpiCliquable { background: %1; border: none; border-radius: 12px; "
                       "text-align: left; }")
            .arg(CouleursApp::nomCss(CouleursApp::surface)));
    auto* ligne = new QHBoxLayout(bouton);
    ligne->setContentsMargins(0, 0, 12, 0);
    QWidget* carte = _carteKpi(libelle, valeur, bouton, couleur);
    // Lets the mouse through to the button, which then gets the hover and the click over the whole
    // card.
    carte->setAttribute(Qt::WA_TransparentForMouseEvents);
    ligne->addWidget(carte, 1);
    ligne->addWidget(
        texteCouleur(QStringLiteral("›"), QStringLiteral("chevron"), bouton, AppTextStyles::titre()));
    connect(bouton, &QPushButton::clicked, this, [this, route] { ouvrir(route); });
    return bouton;
}

// Shows either the message alone or four cards, a progress bar and a closing line. Its cards are
// rebuilt with each new set of figures and are not recorded in m_parties.valeurs.
QWidget* TableauBordFinancierScreen::_sectionBreakingPoint(const AppBreakingPoint& seuil,
                                                           QWidget* parent) const
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("sectionSeuil"));
    auto* colonne = new QVBoxLayout(section);
    colonne->setContentsMargins(0, 0, 0, 0);
    // A message replaces the figures altogether, so the missing values are not shown as zeros.
    if (seuil.message) {
        QFrame* info = cadre(QStringLiteral("messageSeuilBoite"), section, 0xFFDBEAFE);
        auto* l = new QVBoxLayout(info);
        l->addWidget(texteCouleur(*seuil.message, QStringLiteral("messageSeuil"), info,
                                  AppTextStyles::texteCourant()));
        colonne->addWidget(info);
        return section;
    }
    const double ca = seuil.caEnc.versReel();
    auto* grille = new QGridLayout;
    grille->setSpacing(8);
    grille->addWidget(_carteKpi(QStringLiteral("Charges fixes"), seuil.chargesEnc.versReel(), section), 0, 0);
    // The rate is a fraction: 0.35 is shown as 35, without a percent sign. A missing rate is shown
    // as 0.
    grille->addWidget(_carteKpi(QStringLiteral("Taux de marge"), seuil.tauxMarge.value_or(0) * 100, section),
                      0, 1);
    grille->addWidget(_carteKpi(QStringLiteral("CA nécessaire"), seuil.seuilEnc.value_or(0), section), 1, 0);
    grille->addWidget(_carteKpi(QStringLiteral("CA réalisé"), ca, section,
                                seuil.atteint ? CouleursApp::succes : CouleursApp::secondaire),
                      1, 1);
    colonne->addLayout(grille);
    colonne->addWidget(texteCouleur(QStringLiteral("Progression vers le seuil"),
                                    QStringLiteral("libelleProgression"), section,
                                    AppTextStyles::texteCourant()));
    // Already a percentage, unlike the margin rate: 62.4 gives a bar at 62 and the text "62%".
    const double progression = seuil.progression.value_or(0);
    colonne->addWidget(barre(QStringLiteral("barreSeuil"), progression,
                             seuil.atteint ? CouleursApp::succes : CouleursApp::secondaire, section));
    colonne->addWidget(texteCouleur(pourcentageBorne(progression), QStringLiteral("progressionSeuil"),
                                    section, AppTextStyles::texteCourant()));
    // The reached state comes first, whatever the estimated date. The date is read only in the
    // last branch, where it is known to be set.
    if (seuil.atteint) {
        QFrame* boite = cadre(QStringLiteral("seuilAtteintBoite"), section, 0xFFDCFCE7);
        auto* l = new QVBoxLayout(boite);
        l->addWidget(texteCouleur(QStringLiteral("Seuil de rentabilité déjà atteint sur cette période."),
                                  QStringLiteral("seuilAtteint"), boite, AppTextStyles::texteCourant(),
                                  CouleursApp::succes));
        colonne->addWidget(boite);
    } else if (!seuil.dateEstimee) {
        colonne->addWidget(texteCouleur(
            QStringLiteral("Au rythme de vente actuel, le seuil ne sera pas atteint sur cette période."),
            QStringLiteral("seuilHorsPortee"), section, AppTextStyles::texteCourant(), rouge));
    } else {
        colonne->addWidget(texteCouleur(
            QStringLiteral("Estimation d'atteinte du seuil : ") + dateSansZero(seuil.dateEstimee->date()) +
                QStringLiteral(" (au rythme de vente actuel)"),
            QStringLiteral("estimationSeuil"), section, AppTextStyles::texteCourant()));
    }
    return section;
}

// One card per objective, with a bar for the turnover and one for the margin where they apply.
// With neither, the title stands alone.
QWidget* TableauBordFinancierScreen::_sectionObjectif(const AppObjectif& objectif,
                                                      const AppSuiviObjectif& suivi,
                                                      QWidget* parent) const
{
    QFrame* carte = cadre(QStringLiteral("carteObjectif"), parent);
    auto* colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(16, 12, 16, 12);
    const QString jourMois = QStringLiteral("d/M");
    colonne->addWidget(
        texteCouleur(QStringLiteral("Objectif %1 (%2 → %3)")
                         .arg(objectif.periodeType, objectif.dateDebut.date().toString(jourMois),
                              objectif.dateFin.date().toString(jourMois)),
                     QStringLiteral("titreObjectif"), carte, AppTextStyles::sousTitre()));
    // Needs both a target and a calculated progress; the progress is dereferenced, so the second
    // test cannot be dropped.
    if (objectif.objectifCaEnc && suivi.ca)
        colonne->addWidget(
            _barreProgressionDimension(QStringLiteral("Chiffre d'affaires"), *suivi.ca, carte));
    if (objectif.objectifMargeEnc && suivi.marge)
        colonne->addWidget(_barreProgressionDimension(QStringLiteral("Marge"), *suivi.marge, carte));
    return carte;
}

QWidget* TableauBordFinancierScreen::_barreProgressionDimension(const QString& libelle,
                                                                const AppProgressionObjectif& p,
                                                                QWidget* parent) const
{
    auto* dimension = new QWidget(parent);
    dimension->setObjectName(QStringLiteral("dimensionObjectif"));
    auto* colonne = new QVBoxLayout(dimension);
    colonne->setContentsMargins(0, 4, 0, 4);
    colonne->addWidget(
        texteCouleur(libelle, QStringLiteral("libelleDimension"), dimension, AppTextStyles::texteCourant()));
    colonne->addWidget(
        barre(QStringLiteral("barreObjectif"), p.pourcentage, CouleursApp::secondaire, dimension));
    // The percentage is capped but the amounts are not: 1200 achieved for a target of 1000, at 120
    // percent, reads "1200 / 1000 (100%)".
    colonne->addWidget(texteCouleur(
        texteValeur(p.realise.versReel()) + QStringLiteral(" / ") + texteValeur(p.objectif.versReel()) +
            QStringLiteral(" (") + pourcentageBorne(p.pourcentage) + QStringLiteral(")"),
        QStringLiteral("avancementObjectif"), dimension, AppTextStyles::texteCourant()));
    // The verdict rests on the status alone; the forecast is displayed but not compared with the
    // target here. A status other than these two counts as below the objective and is shown in
    // red.
    const bool bon = p.statut == QLatin1String("depasse") || p.statut == QLatin1String("atteint");
    const QString verdict =
        p.statut == QLatin1String("depasse")   ? QStringLiteral("La prévision dépasse l'objectif")
        : p.statut == QLatin1String("atteint") ? QStringLiteral("La prévision atteint tout juste l'objectif")
                                               : QStringLiteral("La prévision est en dessous de l'objectif");
    colonne->addWidget(texteCouleur(QStringLiteral("Prévision fin de période : ") +
                                        texteValeur(p.prevision.versReel()) + QStringLiteral(" — ") + verdict,
                                    QStringLiteral("previsionObjectif"), dimension,
                                    AppTextStyles::texteCourant(), bon ? CouleursApp::succes : rouge));
    return dimension;
}
