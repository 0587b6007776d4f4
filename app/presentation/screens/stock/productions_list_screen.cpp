#include "app/presentation/screens/stock/productions_list_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/stock/production_repository.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/providers/stock/production_repository_provider.h"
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
QDateTime momentDeTri(const AppProduction& p)
{
    return p.dateDebut.value_or(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
}
} // namespace

QString ProductionsListScreen::libelleStatut(const QString& statut)
{
    if (statut == QLatin1String("en_cours"))
        return QStringLiteral("En cours");
    if (statut == QLatin1String("terminee"))
        return QStringLiteral("Terminée");
    if (statut == QLatin1String("annulee"))
        return QStringLiteral("Annulée");
    return statut;
}

QRgb ProductionsListScreen::couleurStatut(const QString& statut)
{
    if (statut == QLatin1String("terminee"))
        return 0xFF16A34A;
    if (statut == QLatin1String("annulee"))
        return 0xFFDC2626;
    return 0xFFF2B705;
}

ProductionsListScreen::ProductionsListScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("productionsListScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Productions"), this));
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    m_ajouter = new QPushButton(this);
    m_ajouter->setObjectName(QStringLiteral("boutonNouvelleProduction"));
    m_ajouter->setIcon(iconeApp(QStringLiteral("plus"), Qt::white));
    m_ajouter->setAccessibleName(QStringLiteral("Nouvelle production"));
    m_ajouter->setFixedSize(56, 56);
    connect(m_ajouter, &QPushButton::clicked, this, [this] {
        this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/productions/nouvelle"));
    });
    auto* pied = new QHBoxLayout;
    pied->addStretch(1);
    pied->addWidget(m_ajouter);
    colonne->addLayout(pied);
    partie([this](Lecteur& l) {
        const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
        const std::optional<bool> permis = permissionStock(l, QStringLiteral("gerer_productions"));
        m_permis = boutique ? permis : std::nullopt;
        if (boutique && permis.value_or(false))
            suivre(*boutique);
        afficher();
    });
}

ProductionsListScreen::~ProductionsListScreen() = default;

void ProductionsListScreen::suivre(const QString& boutiqueId)
{
    if (m_boutiqueSuivie == boutiqueId)
        return;
    m_boutiqueSuivie = boutiqueId;
    m_productions.clear();
    QPointer<ProductionsListScreen> moi(this);
    m_abonnement = conteneur()
                       .lire(productionRepositoryProvider)
                       ->ecouterProductions(boutiqueId)
                       .ecouter([moi](const QList<AppProduction>& productions) {
                           if (!moi)
                               return;
                           moi->m_productions = productions;
                           std::stable_sort(moi->m_productions.begin(), moi->m_productions.end(),
                                            [](const AppProduction& a, const AppProduction& b) {
                                                return momentDeTri(a) > momentDeTri(b);
                                            });
                           moi->afficher();
                       });
}

void ProductionsListScreen::remplacerCorps(QWidget* corps)
{
    if (m_corps) {
        m_corps->hide();
        m_corps->deleteLater();
    }
    m_corps = corps;
    m_zoneCorps->addWidget(corps, 1);
}

void ProductionsListScreen::afficher()
{
    m_ajouter->setVisible(m_permis.value_or(false));
    if (!m_permis) {
        remplacerCorps(pageChargement(this));
        return;
    }
    if (!*m_permis) {
        remplacerCorps(texteAccesRestreint(this));
        return;
    }
    if (m_productions.isEmpty()) {
        remplacerCorps(
            texteCentreEcran(QStringLiteral("Aucune production."), QStringLiteral("aucuneProduction"), this));
        return;
    }
    const QString recherche = m_corps && m_corps->objectName() == QLatin1String("rechercheProductions")
                                  ? static_cast<ListSearchField*>(m_corps.data())->recherche()
                                  : QString();
    auto* champ = new ListSearchField(QStringLiteral("Rechercher une production..."), this);
    champ->setObjectName(QStringLiteral("rechercheProductions"));
    remplacerCorps(champ);
    champ->definirElements<AppProduction>(
        m_productions, [](const AppProduction& p) { return p.reference; },
        [this](const QList<AppProduction>& retenues) -> QWidget* {
            auto* liste = new QWidget;
            auto* colonne = new QVBoxLayout(liste);
            for (const AppProduction& p : retenues)
                colonne->addWidget(carte(p, liste));
            colonne->addStretch(1);
            return liste;
        });
    champ->definirRecherche(recherche);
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
    const QString id = production.id;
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
