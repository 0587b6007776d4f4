/*
 * Shows the financial figures of the active shop for a chosen period. lire watches the shop and
 * the permission, picks which of three pages is visible and starts the first load. A period chip
 * calls appliquer, which fixes the dates and detaches _charger; that coroutine runs five
 * repository queries and stores their results in members, from which afficherResultats rebuilds
 * the sections. The counter m_chargementCourant decides which of several overlapping loads may
 * write to those members. The collaborator picker works on the stored list and starts no query.
 */
#include "app/presentation/screens/money/analyse_financiere_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/finance_repository_provider.h"
#include "app/core/repositories/money/finance_repository.h"
#include "app/core/utils/texte/texte_sans_decimales.h"
#include "app/domain/finance/libelle_mode_paiement.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/champs/selecteur_employe.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/money/graphique_evolution.h"
#include "app/presentation/widgets/money/graphique_repartition.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"

namespace
{

using Periode = AnalyseFinanciereScreen::Periode;

struct ChoixPeriode {
    Periode periode;
    const char* nom;
    QString libelle;
};

// The order matters: construireContenu creates the chips in this order and afficherPeriode pairs
// chip i with entry i. The list is static, so the returned reference stays valid for the life of
// the program.
const QList<ChoixPeriode>& choixPeriodes()
{
    static const QList<ChoixPeriode> choix{
        {Periode::Jour, "periodeJour", QStringLiteral("Aujourd'hui")},
        {Periode::Semaine, "periodeSemaine", QStringLiteral("Cette semaine")},
        {Periode::Mois, "periodeMois", QStringLiteral("Ce mois")},
        {Periode::Annee, "periodeAnnee", QStringLiteral("Cette année")},
    };
    return choix;
}

QLabel* titreSection(const QString& texte, QWidget* parent)
{
    return texteEcran(texte, QStringLiteral("titreSection"), AppTextStyles::sousTitre(), parent);
}

QLabel* aucuneDonnee(const QString& texte, QWidget* parent)
{
    return texteEcran(texte, QStringLiteral("aucuneDonnee"), AppTextStyles::texteLeger(), parent);
}

// A section under its heading in a white box; its rows go in the returned column.
QVBoxLayout* section(const QString& nom, const QString& titre, QVBoxLayout* colonne, QWidget* parent)
{
    colonne->addWidget(titreSection(titre, parent));
    auto* boite = new QWidget(parent);
    boite->setObjectName(nom);
    // A plain QWidget paints a style sheet background only with this attribute. The selector by
    // object name below keeps the white box style from spreading to the widgets inside.
    boite->setAttribute(Qt::WA_StyledBackground);
    boite->setStyleSheet(QStringLiteral("QWidget#%1 { background: white; border-radius: 12px; }").arg(nom));
    auto* lignes = new QVBoxLayout(boite);
    lignes->setContentsMargins(16, 12, 16, 12);
    lignes->setSpacing(8);
    colonne->addWidget(boite);
    return lignes;
}

// Empties a column before it is filled again. takeAt(0) detaches the first item and moves the
// others up, so the loop ends when it returns null, at once for an empty column. Deleting a layout
// item does not delete its widget, hence the two deletes, with the widget read from the item
// first.
void vider(QVBoxLayout* lignes)
{
    while (QLayoutItem* element = lignes->takeAt(0)) {
        delete element->widget();
        delete element;
    }
}

// A row: the label (and its detail line), the amount at the right in bold.
QWidget* ligne(const QString& nom,
               const QString& libelle,
               const std::optional<QString>& detail,
               const QString& montant,
               QWidget* parent)
{
    auto* rangee = new QWidget(parent);
    rangee->setObjectName(nom);
    auto* disposition = new QHBoxLayout(rangee);
    disposition->setContentsMargins(0, 0, 0, 0);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(texteEcran(libelle, QStringLiteral("libelle"), AppTextStyles::texteCourant(), rangee));
    if (detail)
        textes->addWidget(texteEcran(*detail, QStringLiteral("detail"), AppTextStyles::texteLeger(), rangee));
    // The stretch gives the texts all the spare width, which pushes the amount to the right edge.
    disposition->addLayout(textes, 1);
    QLabel* valeur = texteEcran(montant, QStringLiteral("montant"),
                                AppTextStyles::texteCourant().avecGraisse(QFont::Bold), rangee);
    valeur->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    disposition->addWidget(valeur);
    return rangee;
}

QString entier(const Nombre& n)
{
    return texteSansDecimales(n.versReel());
}

} // namespace

QDate AnalyseFinanciereScreen::debutPeriode(Periode periode, const QDate& aujourdhui)
{
    switch (periode) {
    case Periode::Jour:
        return aujourdhui;
    case Periode::Semaine:
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so the result is the Monday of the
        // current week. For Thursday 15 May 2025 the shift is 1 - 4 = -3, giving 12 May. The week
        // may start in the previous year: Wednesday 1 January 2025 shifts by -2 to 30 December
        // 2024.
        return aujourdhui.addDays(1 - aujourdhui.dayOfWeek());
    case Periode::Mois:
        return QDate(aujourdhui.year(), aujourdhui.month(), 1);
    case Periode::Annee:
        return QDate(aujourdhui.year(), 1, 1);
    }
    // Reached only by a value outside the enumeration; it is then treated as a single day.
    return aujourdhui;
}

// Gives the step of the trend points, which _charger passes to calculerEvolution. The step widens
// with the period: a whole year is cut into 12 months instead of 365 days.
QString AnalyseFinanciereScreen::granularite(Periode periode)
{
    switch (periode) {
    case Periode::Jour:
    case Periode::Semaine:
        return QStringLiteral("jour");
    case Periode::Mois:
        return QStringLiteral("semaine");
    case Periode::Annee:
        return QStringLiteral("mois");
    }
    return QStringLiteral("jour");
}

AnalyseFinanciereScreen::AnalyseFinanciereScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("analyseFinanciereScreen"));
    AppTheme::fondEcran(*this);
    const ColonneDefilante zone = ecranAvecBarre(this, QStringLiteral("Analyse financière"));
    m_pageChargement = pageChargement(zone.contenu);
    zone.colonne->addWidget(m_pageChargement, 1);
    m_restreint = texteAccesRestreint(zone.contenu);
    zone.colonne->addWidget(m_restreint, 1);
    m_analyse = new QWidget(zone.contenu);
    auto* colonne = new QVBoxLayout(m_analyse);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    construireContenu(m_analyse, colonne);
    zone.colonne->addWidget(m_analyse);
    zone.colonne->addStretch(1);
    // Until lire has run, only the loading page may show, so neither the figures nor the refusal
    // appears before the permission is known.
    m_restreint->hide();
    m_analyse->hide();
    // Registered last because lire uses the three pages and, through appliquer, the chips, labels
    // and sections made by construireContenu.
    partie([this](Lecteur& l) { lire(l); });
}

AnalyseFinanciereScreen::~AnalyseFinanciereScreen() = default;

void AnalyseFinanciereScreen::construireContenu(QWidget* contenu, QVBoxLayout* colonne)
{
    auto* puces = new QHBoxLayout;
    for (const ChoixPeriode& c : choixPeriodes()) {
        auto* puce = new PuceChoix(c.libelle, QString::fromLatin1(c.nom), contenu);
        // The lambda runs long after the loop, so it captures its own copy of the period.
        const Periode periode = c.periode;
        connect(puce, &PuceChoix::clicked, this, [this, periode] { appliquer(periode); });
        puces->addWidget(puce);
        m_puces.append(puce);
    }
    puces->addStretch(1);
    colonne->addLayout(puces);
    m_textePeriode =
        texteEcran(QString(), QStringLiteral("textePeriode"), AppTextStyles::texteCourant(), contenu);
    colonne->addWidget(m_textePeriode);
    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, contenu);
    colonne->addWidget(m_erreur);
    m_indicateur = indicateurProgression(contenu, QStringLiteral("chargementAnalyse"));
    colonne->addWidget(m_indicateur, 0, Qt::AlignHCenter);

    m_sections = new QWidget(contenu);
    auto* sections = new QVBoxLayout(m_sections);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(12);
    QVBoxLayout* evolution = section(QStringLiteral("sectionEvolution"),
                                     QStringLiteral("Évolution du CA et de la marge"), sections, m_sections);
    m_graphiqueEvolution = new GraphiqueEvolution(m_sections);
    m_graphiqueEvolution->setObjectName(QStringLiteral("graphiqueEvolution"));
    // The chart and the empty message share one box; afficherResultats shows exactly one of them.
    evolution->addWidget(m_graphiqueEvolution);
    m_aucuneEvolution = aucuneDonnee(QStringLiteral("Aucune donnée pour cette période."), m_sections);
    evolution->addWidget(m_aucuneEvolution);
    m_lignesTopMarge = section(QStringLiteral("sectionTopMarge"), QStringLiteral("Top articles — par marge"),
                               sections, m_sections);
    m_lignesTopVolume = section(QStringLiteral("sectionTopVolume"),
                                QStringLiteral("Top articles — par volume"), sections, m_sections);
    QVBoxLayout* categories = section(QStringLiteral("sectionCategories"),
                                      QStringLiteral("Répartition par catégorie"), sections, m_sections);
    m_graphiqueRepartition = new GraphiqueRepartition(m_sections);
    m_graphiqueRepartition->setObjectName(QStringLiteral("graphiqueRepartition"));
    categories->addWidget(m_graphiqueRepartition);
    m_aucuneCategorie = aucuneDonnee(QStringLiteral("Aucune donnée."), m_sections);
    categories->addWidget(m_aucuneCategorie);
    QVBoxLayout* employes = section(QStringLiteral("sectionCollaborateurs"),
                                    QStringLiteral("Analyse par collaborateur"), sections, m_sections);
    // The callback uses m_selecteur, which is assigned only once this constructor has returned, so
    // it relies on being called later, on a user's choice. It hands the value back to the picker
    // and then filters the stored rows; an empty value means every collaborator.
    m_selecteur = new SelecteurEmploye(
        conteneur(), std::nullopt,
        [this](const std::optional<QString>& uid) {
            m_employeChoisi = uid;
            m_selecteur->definirValeur(uid);
            afficherCollaborateurs();
        },
        m_sections);
    m_selecteur->setObjectName(QStringLiteral("selecteurEmploye"));
    employes->addWidget(m_selecteur);
    // The rows get a column of their own inside the section. Clearing the section's column instead
    // would delete the picker along with the rows.
    m_lignesEmployes = new QVBoxLayout;
    m_lignesEmployes->setSpacing(8);
    employes->addLayout(m_lignesEmployes);
    m_lignesModes = section(QStringLiteral("sectionModes"), QStringLiteral("Analyse par mode de paiement"),
                            sections, m_sections);
    colonne->addWidget(m_sections);
}

// Runs again when a watched value changes, and shows one page at a time: loading while the shop or
// the permission is unknown, then either the refusal or the analysis.
void AnalyseFinanciereScreen::lire(Lecteur& l)
{
    m_boutique = l.watch(activeBoutiqueIdProvider).has_value();
    m_permis = permissionStock(l, QStringLiteral("voir_tableau_bord_financier"), QStringLiteral("finance"));
    // An empty m_permis means not known yet, which differs from a refusal. The tests below
    // dereference it only after pret has been found true.
    const bool pret = m_boutique && m_permis.has_value();
    m_pageChargement->setVisible(!pret);
    m_restreint->setVisible(pret && !*m_permis);
    m_analyse->setVisible(pret && *m_permis);
    // The flag limits the automatic load to the first time access is granted. Without it, each
    // later run of lire would put the period back to the month and undo the user's choice.
    if (pret && *m_permis && !m_premierChargement) {
        m_premierChargement = true;
        appliquer(Periode::Mois);
    }
}

// Sets the period and its dates before launching the load, because _charger reads them from the
// members. The clock is read on each call, so a screen left open past midnight moves to the new
// day at the next tap. The load is detached: this method returns while it is still running.
void AnalyseFinanciereScreen::appliquer(Periode periode)
{
    const QDate aujourdhui = conteneur().lire(horlogeProvider)->maintenantDateTime().date();
    m_periode = periode;
    m_debut = debutPeriode(periode, aujourdhui);
    m_fin = aujourdhui;
    afficherPeriode();
    lancerDetache(_charger(), this);
}

void AnalyseFinanciereScreen::afficherPeriode()
{
    for (qsizetype i = 0; i < m_puces.size(); ++i)
        m_puces[i]->setChecked(choixPeriodes()[i].periode == m_periode);
    m_textePeriode->setText(dateSansZeros(m_debut) + QStringLiteral(" → ") + dateSansZeros(m_fin));
    // The indicator and the sections exclude each other, both driven by m_chargement.
    m_indicateur->setVisible(m_chargement);
    m_sections->setVisible(!m_chargement);
}

// Loads the five analyses for the current dates. Other taps can start further loads while this one
// is suspended, and the screen can even be destroyed, so results stay in locals until the check
// after the last wait.
QCoro::Task<> AnalyseFinanciereScreen::_charger()
{
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    // Each load takes the next number. If the week is tapped and then the year, they may get 2 and
    // 3; when load 2 ends it finds 3 in the member and leaves without touching the screen.
    const int numero = ++m_chargementCourant;
    m_chargement = true;
    definirMessage(m_erreur, std::nullopt);
    afficherPeriode();
    // Becomes null if the screen is deleted during a wait; no member may be read after a co_await
    // until it has been checked.
    QPointer<AnalyseFinanciereScreen> moi(this);
    // The shared pointer lives in the coroutine frame and keeps the repository alive across the
    // waits.
    const std::shared_ptr<FinanceRepository> finance = c.lire(financeRepositoryProvider);
    const QDateTime debut(m_debut, QTime(0, 0));
    const QDateTime fin(m_fin, QTime(0, 0));
    // The five started at once, each awaited to its end whatever the others do.
    QCoro::Task<QList<AppPointEvolution>> evolution =
        finance->calculerEvolution(*boutique, debut, fin, granularite(m_periode));
    QCoro::Task<AppTopArticles> tops = finance->calculerTopArticles(*boutique, debut, fin);
    QCoro::Task<QList<AppRepartitionCategorie>> categories =
        finance->calculerRepartitionCategories(*boutique, debut, fin);
    QCoro::Task<QList<AppAnalyseEmploye>> employes = finance->calculerAnalyseEmployes(*boutique, debut, fin);
    QCoro::Task<QList<AppRepartitionModePaiement>> modes =
        finance->calculerRepartitionModesPaiement(*boutique, debut, fin);
    // Holds the first failure in the order of the waits. Catching around each wait lets the
    // remaining tasks be awaited too, and a later exception does not replace an earlier one.
    std::exception_ptr echec;
    QList<AppPointEvolution> pointsLus;
    AppTopArticles topsLus;
    QList<AppRepartitionCategorie> categoriesLues;
    QList<AppAnalyseEmploye> employesLus;
    QList<AppRepartitionModePaiement> modesLus;
    try {
        pointsLus = co_await std::move(evolution);
    } catch (...) {
        echec = std::current_exception();
    }
    try {
        topsLus = co_await std::move(tops);
    } catch (...) {
        echec = echec ? echec : std::current_exception();
    }
    try {
        categoriesLues = co_await std::move(categories);
    } catch (...) {
        echec = echec ? echec : std::current_exception();
    }
    try {
        employesLus = co_await std::move(employes);
    } catch (...) {
        echec = echec ? echec : std::current_exception();
    }
    try {
        modesLus = co_await std::move(modes);
    } catch (...) {
        echec = echec ? echec : std::current_exception();
    }
    // moi is tested first, since m_chargementCourant cannot be read once the screen is gone. An
    // outdated load leaves m_chargement true, because the newer load will clear it.
    if (!moi || numero != m_chargementCourant)
        co_return;
    // A single failure discards the other four results as well, so the sections never mix the
    // figures of two loads.
    if (echec) {
        definirMessage(m_erreur, texteEchecOperation(echec));
    } else {
        m_evolution = std::move(pointsLus);
        m_topMarge = std::move(topsLus.parMarge);
        m_topVolume = std::move(topsLus.parVolume);
        m_categories = std::move(categoriesLues);
        m_employes = std::move(employesLus);
        m_modes = std::move(modesLus);
    }
    m_chargement = false;
    // The rows are rebuilt while the sections are still hidden; afficherPeriode then reveals them
    // finished.
    afficherResultats();
    afficherPeriode();
}

// Redraws each section from the members alone, so after a failed load it shows the earlier lists
// again. Each row column is emptied first, otherwise new rows would pile up under the old ones.
void AnalyseFinanciereScreen::afficherResultats()
{
    m_graphiqueEvolution->definirPoints(m_evolution);
    m_graphiqueEvolution->setVisible(!m_evolution.isEmpty());
    m_aucuneEvolution->setVisible(m_evolution.isEmpty());

    vider(m_lignesTopMarge);
    for (const AppTopArticle& a : m_topMarge)
        m_lignesTopMarge->addWidget(
            ligne(QStringLiteral("ligneTopMarge"), a.nom, std::nullopt, entier(a.valeur), m_sections));
    if (m_topMarge.isEmpty())
        m_lignesTopMarge->addWidget(aucuneDonnee(QStringLiteral("Aucune donnée."), m_sections));
    vider(m_lignesTopVolume);
    for (const AppTopArticle& a : m_topVolume)
        m_lignesTopVolume->addWidget(ligne(QStringLiteral("ligneTopVolume"), a.nom, std::nullopt,
                                           entier(a.valeur) + QStringLiteral(" unité(s)"), m_sections));
    if (m_topVolume.isEmpty())
        m_lignesTopVolume->addWidget(aucuneDonnee(QStringLiteral("Aucune donnée."), m_sections));

    m_graphiqueRepartition->definirCategories(m_categories);
    m_graphiqueRepartition->setVisible(!m_categories.isEmpty());
    m_aucuneCategorie->setVisible(m_categories.isEmpty());

    // Shared with the picker's callback, so a collaborator chosen earlier stays applied to the
    // newly loaded period.
    afficherCollaborateurs();

    vider(m_lignesModes);
    for (const AppRepartitionModePaiement& m : m_modes)
        m_lignesModes->addWidget(ligne(QStringLiteral("ligneMode"), libelleModePaiement(m.mode), std::nullopt,
                                       entier(m.montantEnc), m_sections));
    if (m_modes.isEmpty())
        m_lignesModes->addWidget(aucuneDonnee(QStringLiteral("Aucune donnée."), m_sections));
}

// Rebuilds the collaborator rows from m_employes, keeping those that match m_employeChoisi, or all
// of them when nobody is chosen.
void AnalyseFinanciereScreen::afficherCollaborateurs()
{
    vider(m_lignesEmployes);
    // Stays true when the list is empty and also when the chosen collaborator has no entry in it,
    // so one message covers both cases.
    bool aucun = true;
    for (const AppAnalyseEmploye& e : m_employes) {
        if (m_employeChoisi && e.employeId != *m_employeChoisi)
            continue;
        aucun = false;
        m_lignesEmployes->addWidget(ligne(QStringLiteral("ligneCollaborateur"), e.nom,
                                          QString::number(e.nbVentes) + QStringLiteral(" vente(s)"),
                                          entier(e.montantEnc), m_sections));
    }
    if (aucun)
        m_lignesEmployes->addWidget(aucuneDonnee(QStringLiteral("Aucune donnée."), m_sections));
}
