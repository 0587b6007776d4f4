#include "app/presentation/screens/agenda/prestations_list_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/agenda/prestation_repository.h"
#include "app/core/utils/texte_sans_decimales.h"
#include "app/presentation/providers/agenda/prestation_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/agenda/elements_prestations.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/barre_application.h"
#include "app/presentation/widgets/elements_carte.h"
#include "app/presentation/widgets/icones_app.h"
#include "app/presentation/widgets/indicateur_progression.h"
#include "app/presentation/widgets/list_search_field.h"
#include "app/presentation/widgets/textes_ecran.h"
#include "platform/router/routeur.h"

namespace
{
QDateTime momentDeTri(const AppPrestation& p)
{
    return p.dateDebut.value_or(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
}
} // namespace

PrestationsListScreen::PrestationsListScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("prestationsListScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    auto* barre = new BarreApplication(QStringLiteral("Prestations"), this);
    m_top = new QToolButton(barre);
    m_top->setObjectName(QStringLiteral("topPrestations"));
    m_top->setIcon(iconeApp(QStringLiteral("trophee"), Qt::white));
    m_top->setToolTip(QStringLiteral("Top prestations"));
    m_top->setAutoRaise(true);
    m_top->hide();
    connect(m_top, &QToolButton::clicked, this,
            [this] { this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/top-prestations")); });
    barre->layout()->addWidget(m_top);
    colonne->addWidget(barre);
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    partie([this](Lecteur& l) {
        const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
        const std::optional<bool> permis =
            permissionStock(l, QStringLiteral("gerer_prestations"), QStringLiteral("services_rdv"));
        m_permis = boutique ? permis : std::nullopt;
        m_top->setVisible(m_permis.value_or(false) && accesTopPrestations(l).value_or(false));
        if (boutique && permis.value_or(false))
            suivre(*boutique);
        afficher();
    });
}

PrestationsListScreen::~PrestationsListScreen() = default;

void PrestationsListScreen::suivre(const QString& boutiqueId)
{
    if (m_boutiqueSuivie == boutiqueId)
        return;
    m_boutiqueSuivie = boutiqueId;
    m_prestations.clear();
    QPointer<PrestationsListScreen> moi(this);
    m_abonnement = conteneur()
                       .lire(prestationRepositoryProvider)
                       ->ecouterPrestations(boutiqueId)
                       .ecouter(
                           [moi](const QList<AppPrestation>& prestations) {
                               if (!moi)
                                   return;
                               moi->m_prestations = prestations;
                               std::stable_sort(moi->m_prestations.begin(), moi->m_prestations.end(),
                                                [](const AppPrestation& a, const AppPrestation& b) {
                                                    return momentDeTri(a) > momentDeTri(b);
                                                });
                               moi->afficher();
                           },
                           [](std::exception_ptr) {});
}

void PrestationsListScreen::remplacerCorps(QWidget* corps)
{
    if (m_corps) {
        m_corps->hide();
        m_corps->deleteLater();
    }
    m_corps = corps;
    m_zoneCorps->addWidget(corps, 1);
}

void PrestationsListScreen::afficher()
{
    if (!m_permis) {
        remplacerCorps(pageChargement(this));
        return;
    }
    if (!*m_permis) {
        remplacerCorps(texteAccesRestreint(this));
        return;
    }
    if (m_prestations.isEmpty()) {
        remplacerCorps(
            texteCentreEcran(QStringLiteral("Aucune prestation."), QStringLiteral("aucunePrestation"), this));
        return;
    }
    const QString recherche = m_corps && m_corps->objectName() == QLatin1String("recherchePrestations")
                                  ? static_cast<ListSearchField*>(m_corps.data())->recherche()
                                  : QString();
    auto* champ = new ListSearchField(QStringLiteral("Rechercher par notes..."), this);
    champ->setObjectName(QStringLiteral("recherchePrestations"));
    remplacerCorps(champ);
    champ->definirElements<AppPrestation>(
        m_prestations, [](const AppPrestation& p) { return p.notes.value_or(QString()); },
        [this](const QList<AppPrestation>& retenues) -> QWidget* {
            auto* liste = new QWidget;
            auto* colonne = new QVBoxLayout(liste);
            for (const AppPrestation& p : retenues)
                colonne->addWidget(carte(p, liste));
            colonne->addStretch(1);
            return liste;
        });
    champ->definirRecherche(recherche);
}

QWidget* PrestationsListScreen::carte(const AppPrestation& prestation, QWidget* parent)
{
    auto* carte = new BoutonCarte(parent);
    carte->setObjectName(QStringLiteral("cartePrestation"));
    carte->setAccessibleName(prestation.id);
    auto* rangee = new QHBoxLayout(carte);
    auto* textes = new QVBoxLayout;
    const QString notes = prestation.notes.value_or(QString());
    auto* titre = new QLabel(notes.isEmpty() ? QStringLiteral("Vente ") + prestation.venteId : notes, carte);
    titre->setObjectName(QStringLiteral("titrePrestation"));
    textes->addWidget(titre);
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
    const QString chemin = prestation.estTerminee()
                               ? QStringLiteral("/prestations/%1/analyse").arg(prestation.id)
                               : QStringLiteral("/prestations/") + prestation.id;
    connect(carte, &QPushButton::clicked, this,
            [this, chemin] { conteneur().lire(appRouterProvider)->push(chemin); });
    return carte;
}
