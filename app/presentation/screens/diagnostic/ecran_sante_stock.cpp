#include "app/presentation/screens/diagnostic/ecran_sante_stock.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/presentation/providers/diagnostic/diagnostic_repository_provider.h"
#include "app/presentation/providers/reference/devise_repository_provider.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"

EcranSanteStock::EcranSanteStock(Conteneur& conteneur,
                                 const QString& titre,
                                 QString messageErreur,
                                 QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_messageErreur(std::move(messageErreur))
    , m_devise(deviseParDefaut())
{
    AppTheme::fondEcran(*this);
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    auto* barre = new BarreApplication(titre, this);
    m_actualiser = new QToolButton(barre);
    m_actualiser->setObjectName(QStringLiteral("actualiser"));
    m_actualiser->setIcon(iconeApp(QStringLiteral("actualiser"), Qt::white));
    m_actualiser->setToolTip(QStringLiteral("Actualiser"));
    m_actualiser->setAutoRaise(true);
    m_actualiser->hide();
    barre->layout()->addWidget(m_actualiser);
    connect(m_actualiser, &QToolButton::clicked, this, [this] { lancerDetache(_charger(true), this); });
    disposition->addWidget(barre);
    const ColonneDefilante zone = colonneDefilante(this, 16, 12);
    m_colonne = zone.colonne;
    disposition->addWidget(zone.zone, 1);
    partie([this](Lecteur& l) { construire(l); });
}

EcranSanteStock::~EcranSanteStock() = default;

void EcranSanteStock::construireEntete(QVBoxLayout*, QWidget*) {}

void EcranSanteStock::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const std::optional<bool> strategie =
        permissionStock(l, QStringLiteral("voir_conseils_strategiques"), QStringLiteral("finance"));
    const std::optional<bool> tableau =
        permissionStock(l, QStringLiteral("voir_tableau_bord_financier"), QStringLiteral("finance"));
    const std::optional<bool> stock = permissionStock(l, QStringLiteral("voir_stock"));
    m_valeurs = permissionStock(l, QStringLiteral("voir_prix_achat_prp")).value_or(false);
    const QString etat = !boutique || !stock                  ? QStringLiteral("chargement")
                         : (*strategie || *tableau || *stock) ? QStringLiteral("acces")
                                                              : QStringLiteral("restreint");
    m_actualiser->setVisible(etat == QLatin1String("acces"));
    if (etat != m_etatPorte) {
        m_etatPorte = etat;
        delete m_porte;
        if (etat == QLatin1String("chargement"))
            m_colonne->addWidget(m_porte = pageChargement(m_colonne->parentWidget()), 1);
        else if (etat == QLatin1String("restreint"))
            m_colonne->addWidget(m_porte = texteAccesRestreint(m_colonne->parentWidget()), 1);
    }
    if (etat != QLatin1String("acces")) {
        if (m_enteteZone)
            m_enteteZone->hide();
        if (m_contenu)
            m_contenu->hide();
        return;
    }
    if (!m_enteteZone) {
        m_enteteZone = new QWidget(m_colonne->parentWidget());
        auto* colonne = new QVBoxLayout(m_enteteZone);
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->setSpacing(12);
        construireEntete(colonne, m_enteteZone);
        m_colonne->addWidget(m_enteteZone);
    }
    m_enteteZone->show();
    if (!m_premierChargementDemande) {
        m_premierChargementDemande = true;
        QPointer<EcranSanteStock> moi(this);
        QTimer::singleShot(0, this, [moi] {
            if (moi)
                lancerDetache(moi->_charger(false), moi.data());
        });
    }
    afficherContenu();
}

QCoro::Task<> EcranSanteStock::_charger(bool forcer)
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    QPointer<EcranSanteStock> moi(this);
    m_chargement = true;
    m_erreur.reset();
    afficherContenu();
    const std::shared_ptr<DeviseRepository> devises = conteneur().lire(deviseRepositoryProvider);
    const std::shared_ptr<DiagnosticRepository> diagnostic = conteneur().lire(diagnosticRepositoryProvider);
    try {
        QCoro::Task<AppDevise> lectureDevise = devises->resoudreDeviseBoutique(*boutique);
        const AppDevise devise = co_await std::move(lectureDevise);
        QCoro::Task<StockDiagnostic> lecture = diagnostic->lireStockDiagnostic(*boutique, forcer);
        StockDiagnostic stock = co_await std::move(lecture);
        if (!moi)
            co_return;
        m_devise = devise;
        m_stock = std::move(stock);
    } catch (...) {
        if (!moi)
            co_return;
        m_stock.reset();
        m_erreur = m_messageErreur;
    }
    m_chargement = false;
    afficherContenu();
}

void EcranSanteStock::afficherContenu()
{
    m_actualiser->setEnabled(!m_chargement);
    if (m_etatPorte != QLatin1String("acces"))
        return;
    // Later: the content may hold the button whose click brought us here.
    if (m_contenu) {
        m_contenu->hide();
        m_contenu->deleteLater();
    }
    QWidget* parent = m_colonne->parentWidget();
    m_contenu = new QWidget(parent);
    auto* colonne = new QVBoxLayout(m_contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    if (m_chargement) {
        colonne->addWidget(indicateurProgression(m_contenu, QStringLiteral("indicateurChargement")), 0,
                           Qt::AlignHCenter);
    } else if (m_erreur) {
        colonne->addWidget(texteCentreEcran(*m_erreur, QStringLiteral("erreur"), m_contenu));
        auto* reessayer = new SecondaryButton(
            QStringLiteral("Réessayer"), [this] { lancerDetache(_charger(true), this); }, m_contenu);
        reessayer->setObjectName(QStringLiteral("reessayer"));
        colonne->addWidget(reessayer, 0, Qt::AlignHCenter);
    } else if (m_stock) {
        construireListe(*m_stock, colonne, m_contenu);
    }
    colonne->addStretch(1);
    m_colonne->addWidget(m_contenu, 1);
}

QVBoxLayout* EcranSanteStock::carte(const QString& nom, QWidget* parent, QVBoxLayout* colonne)
{
    return carteSurface(nom, parent, colonne);
}

QLabel* EcranSanteStock::texte(const QString& contenu, const QString& nom, QWidget* parent, bool gras)
{
    return texteEcran(contenu, nom, gras ? AppTextStyles::sousTitre() : AppTextStyles::texteCourant(),
                      parent);
}
