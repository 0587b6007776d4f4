/*
 * Shows a shop's production runs as searchable cards, on top of the shared list frame of
 * EcranListeBoutique. The data goes from the repository stream through productionsTrieesProvider,
 * which sorts it, to construire, which hands it to the search field; the field calls back with the
 * runs it retains and gets a column of cards. Clicks on a card leave through the app router, with
 * the run's id in the path.
 */
#include "app/presentation/screens/stock/productions_list_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/repositories/stock/production_repository.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/providers/stock/production_repository_provider.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"

namespace
{
QDateTime momentDeTri(const AppProduction& p)
{
    return p.dateDebut.value_or(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
}

// A family keyed by the shop's id, so another shop gets its own sorted stream.
const auto productionsTrieesProvider = familleFlux<QString>(
    QStringLiteral("productionsTrieesProvider"),
    [](Ref& ref, const QString& boutiqueId) {
        return ref.watch(productionRepositoryProvider)
            ->ecouterProductions(boutiqueId)
            .map([](QList<AppProduction> productions) {
                // The sort works on the lambda's own copy of the list. It is stable so that runs
                // with the same moment, undated ones included, keep the repository's order from
                // one emission to the next.
                std::stable_sort(productions.begin(), productions.end(),
                                 [](const AppProduction& a, const AppProduction& b) {
                                     // Strictly greater puts the newest first. With >= two equal
                                     // dates would each come before the other, which
                                     // std::stable_sort does not allow.
                                     return momentDeTri(a) > momentDeTri(b);
                                 });
                return productions;
            });
    },
    OptionsProvider{.liberationAuto = true});
} // namespace

QString ProductionsListScreen::libelleStatut(const QString& statut)
{
    if (statut == QLatin1String("en_cours"))
        return QStringLiteral("En cours");
    if (statut == QLatin1String("terminee"))
        return QStringLiteral("Terminée");
    if (statut == QLatin1String("annulee"))
        return QStringLiteral("Annulée");
    // A status outside the three known keys is displayed raw. The comparison is exact, so
    // "Terminee" with a capital would also land here.
    return statut;
}

QRgb ProductionsListScreen::couleurStatut(const QString& statut)
{
    if (statut == QLatin1String("terminee"))
        return 0xFF16A34A;
    if (statut == QLatin1String("annulee"))
        return 0xFFDC2626;
    // Gold covers "en_cours" and also unknown statuses, so a status added to libelleStatut stays
    // gold until it gets a case here.
    return 0xFFF2B705;
}

ProductionsListScreen::ProductionsListScreen(Conteneur& conteneur, QWidget* parent)
    : EcranListeBoutique(conteneur,
                         {.nomEcran = QStringLiteral("productionsListScreen"),
                          .titre = QStringLiteral("Productions"),
                          .nomAjout = QStringLiteral("boutonNouvelleProduction"),
                          .bulleAjout = QStringLiteral("Nouvelle production"),
                          .routeAjout = QStringLiteral("/productions/nouvelle"),
                          .module = QStringLiteral("stock"),
                          .permissionVoir = QStringLiteral("gerer_productions"),
                          .vide = QStringLiteral("Aucune production."),
                          .nomVide = QStringLiteral("aucuneProduction"),
                          .invite = QStringLiteral("Rechercher une production..."),
                          .nomRecherche = QStringLiteral("rechercheProductions")},
                         parent)
{
    // The drawing is registered here, after the base has received its texts, route and permission.
    partie([this](Lecteur& l) { construire(l); });
}

ProductionsListScreen::~ProductionsListScreen() = default;

// Before the first list, and when the stream fails, the shop has no run.
void ProductionsListScreen::construire(Lecteur& l)
{
    // Without an access value nothing further runs: the list is not watched and the add button is
    // not shown from here.
    const std::optional<Acces> acces = lireAcces(l);
    if (!acces)
        return;
    boutonAjout()->setVisible(true);
    // value_or makes this optional hold a list in all cases, which is what permits *lignes below.
    // A stream without a value therefore gives an empty list, not a missing one.
    const std::optional<QList<AppProduction>> lignes =
        l.watch(productionsTrieesProvider(acces->boutique)).valeur().value_or(QList<AppProduction>());
    ListSearchField* recherche = recherchePour(lignes, acces->boutique);
    // A null field means there is nothing to fill for this pass.
    if (!recherche)
        return;
    recherche->definirElements<AppProduction>(
        *lignes, [](const AppProduction& p) { return p.reference; },
        [this](const QList<AppProduction>& retenues) -> QWidget* {
            auto* liste = new QWidget;
            auto* colonne = new QVBoxLayout(liste);
            for (const AppProduction& p : retenues)
                colonne->addWidget(carte(p, liste));
            // The stretch takes the spare height, so a few cards stay at the top at their natural
            // size.
            colonne->addStretch(1);
            return liste;
        });
}

QWidget* ProductionsListScreen::carte(const AppProduction& production, QWidget* parent)
{
    auto* carte = new BoutonCarte(parent);
    carte->setObjectName(QStringLiteral("carteProduction"));
    carte->setAccessibleName(production.id);
    auto* rangee = new QHBoxLayout(carte);
    auto* textes = new QVBoxLayout;
    auto* reference = new QLabel(production.reference, carte);
    reference->setObjectName(QStringLiteral("referenceProduction"));
    textes->addWidget(reference);
    // The produced quantity wins over the planned one: a run with 100 planned and 96 produced
    // shows the 96. With neither, the text stays empty and no label is added.
    const QString quantite =
        production.quantiteProduite ? QStringLiteral("Produit : ") + production.quantiteProduite->texte()
        : production.quantitePrevue ? QStringLiteral("Prévu : ") + production.quantitePrevue->texte()
                                    : QString();
    if (!quantite.isEmpty()) {
        auto* sousTitre = new QLabel(quantite, carte);
        sousTitre->setObjectName(QStringLiteral("quantiteProduction"));
        textes->addWidget(sousTitre);
    }
    rangee->addLayout(textes, 1);
    rangee->addWidget(pastilleCarte(libelleStatut(production.statut), QStringLiteral("pastilleStatut"),
                                    couleurStatut(production.statut), carte));
    // The click handlers run long after this call, so they capture a copy of the id and not the
    // reference to the run.
    const QString id = production.id;
    // The analysis button sits inside the card, itself a button. Qt gives the click to the inner
    // button, which accepts it, so the card's own handler does not also open the detail.
    if (production.estTerminee()) {
        auto* analyse = new QToolButton(carte);
        analyse->setObjectName(QStringLiteral("voirAnalyse"));
        analyse->setIcon(iconeApp(QStringLiteral("carres_empiles"), QColor(0xFF1E3A8A)));
        analyse->setToolTip(QStringLiteral("Voir l'analyse"));
        connect(analyse, &QToolButton::clicked, this, [this, id] {
            conteneur().lire(appRouterProvider)->push(QStringLiteral("/productions/%1/analyse").arg(id));
        });
        rangee->addWidget(analyse);
    }
    connect(carte, &QPushButton::clicked, this,
            [this, id] { conteneur().lire(appRouterProvider)->push(QStringLiteral("/productions/") + id); });
    return carte;
}
