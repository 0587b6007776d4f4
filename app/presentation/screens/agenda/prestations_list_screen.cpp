/*
 * Lists the service jobs of a shop as cards that can be searched by their notes. A provider keyed
 * by shop id turns the repository's stream into sorted lists; construire watches it, so a new list
 * or a change of access builds the view again. The search field receives the whole list and calls
 * back with the jobs it retains, from which carte makes the widgets. Access is checked before the
 * provider is watched, so without it no list is requested.
 */
#include "app/presentation/screens/agenda/prestations_list_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/repositories/agenda/prestation_repository.h"
#include "app/core/utils/texte/texte_sans_decimales.h"
#include "app/presentation/providers/agenda/prestation_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/agenda/elements_prestations.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"

namespace
{
// Gives a job without a start date a fixed old one, so that it can be compared like the others.
// With starts of 3 May 2024, none and 1 May 2024, the order is 3 May, 1 May, then the job without
// a date.
QDateTime momentDeTri(const AppPrestation& p)
{
    return p.dateDebut.value_or(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
}

// One stream per shop id, sorted before any widget sees it. With liberationAuto the provider is
// released when it is no longer watched, instead of keeping the stream of a shop that was left.
const auto prestationsTrieesProvider = familleFlux<QString>(
    QStringLiteral("prestationsTrieesProvider"),
    [](Ref& ref, const QString& boutiqueId) {
        return ref.watch(prestationRepositoryProvider)
            ->ecouterPrestations(boutiqueId)
            .map([](QList<AppPrestation> prestations) {
                // The sort is stable, so jobs with the same start, including all those without
                // one, keep the order given by the repository. The list is taken by value and can
                // be sorted in place.
                std::stable_sort(prestations.begin(), prestations.end(),
                                 [](const AppPrestation& a, const AppPrestation& b) {
                                     // Greater-than puts the latest start first; it must stay
                                     // strict, because the sort requires that equal elements
                                     // compare false.
                                     return momentDeTri(a) > momentDeTri(b);
                                 });
                return prestations;
            });
    },
    OptionsProvider{.liberationAuto = true});
} // namespace

PrestationsListScreen::PrestationsListScreen(Conteneur& conteneur, QWidget* parent)
    : EcranListeBoutique(conteneur,
                         {.nomEcran = QStringLiteral("prestationsListScreen"),
                          .titre = QStringLiteral("Prestations"),
                          .module = QStringLiteral("services_rdv"),
                          .permissionVoir = QStringLiteral("gerer_prestations"),
                          .vide = QStringLiteral("Aucune prestation."),
                          .nomVide = QStringLiteral("aucunePrestation"),
                          .invite = QStringLiteral("Rechercher par notes..."),
                          .nomRecherche = QStringLiteral("recherchePrestations")},
                         parent)
{
    m_top = new QToolButton(barre());
    m_top->setObjectName(QStringLiteral("topPrestations"));
    m_top->setIcon(iconeApp(QStringLiteral("trophee"), Qt::white));
    m_top->setToolTip(QStringLiteral("Top prestations"));
    m_top->setAutoRaise(true);
    // Hidden until construire has read the permission, so that the button does not appear to a
    // user who may not see the ranking.
    m_top->hide();
    connect(m_top, &QToolButton::clicked, this,
            [this] { this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/top-prestations")); });
    barre()->layout()->addWidget(m_top);
    // Registered last, since construire uses m_top.
    partie([this](Lecteur& l) { construire(l); });
}

PrestationsListScreen::~PrestationsListScreen() = default;

// Before the first list, and when the stream fails, the shop has no job.
void PrestationsListScreen::construire(Lecteur& l)
{
    const std::optional<Acces> acces = lireAcces(l);
    // An undecided permission counts as refused. This line stands before the early return so that
    // losing access also hides the button.
    m_top->setVisible(acces && accesTopPrestations(l).value_or(false));
    if (!acces)
        return;
    // The fallback to an empty list means that lignes holds a value in each case, which the
    // dereference below relies on.
    const std::optional<QList<AppPrestation>> lignes =
        l.watch(prestationsTrieesProvider(acces->boutique)).valeur().value_or(QList<AppPrestation>());
    // Without a search field there is nothing to fill, and the build ends here.
    ListSearchField* recherche = recherchePour(lignes, acces->boutique);
    if (!recherche)
        return;
    // The first function gives the text to search in, empty for a job without notes; the second
    // builds the cards of the jobs retained. The new widget has no parent yet and passes to the
    // search field.
    recherche->definirElements<AppPrestation>(
        *lignes, [](const AppPrestation& p) { return p.notes.value_or(QString()); },
        [this](const QList<AppPrestation>& retenues) -> QWidget* {
            auto* liste = new QWidget;
            auto* colonne = new QVBoxLayout(liste);
            for (const AppPrestation& p : retenues)
                colonne->addWidget(carte(p, liste));
            // The stretch takes the spare height, so that a few cards stay at the top with their
            // natural size.
            colonne->addStretch(1);
            return liste;
        });
}

// Builds the card of one job. Text, chip and target are fixed at this moment, so a changed job
// needs a new card, which the next list brings.
QWidget* PrestationsListScreen::carte(const AppPrestation& prestation, QWidget* parent)
{
    auto* carte = new BoutonCarte(parent);
    carte->setObjectName(QStringLiteral("cartePrestation"));
    carte->setAccessibleName(prestation.id);
    auto* rangee = new QHBoxLayout(carte);
    auto* textes = new QVBoxLayout;
    const QString notes = prestation.notes.value_or(QString());
    // A job without notes is named after its sale: with the sale id "v12" the title reads "Vente
    // v12".
    auto* titre = new QLabel(notes.isEmpty() ? QStringLiteral("Vente ") + prestation.venteId : notes, carte);
    titre->setObjectName(QStringLiteral("titrePrestation"));
    textes->addWidget(titre);
    // The total is shown for finished jobs only; others get no label at all rather than a zero.
    if (prestation.estTerminee()) {
        auto* total = new QLabel(QStringLiteral("Total dépenses : ") +
                                     texteSansDecimales(prestation.totalDepensesEnc.versReel()),
                                 carte);
        total->setObjectName(QStringLiteral("totalDepenses"));
        textes->addWidget(total);
    }
    rangee->addLayout(textes, 1);
    rangee->addWidget(pastilleCarte(libelleStatutPrestation(prestation.statut),
                                    QStringLiteral("statutPrestation"),
                                    couleurStatutPrestation(prestation.statut), carte));
    // For the id "p7" a finished job leads to "/prestations/p7/analyse" and any other to
    // "/prestations/p7".
    const QString chemin = prestation.estTerminee()
                               ? QStringLiteral("/prestations/%1/analyse").arg(prestation.id)
                               : QStringLiteral("/prestations/") + prestation.id;
    connect(carte, &QPushButton::clicked, this,
            [this, chemin] { conteneur().lire(appRouterProvider)->push(chemin); });
    return carte;
}
