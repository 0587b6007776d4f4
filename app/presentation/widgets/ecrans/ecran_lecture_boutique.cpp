/*
 * Runs a gated, reloadable reading of one shop's data. construire(), handed to partie() by
 * demarrer(), turns the active shop and the subclass's acces() into a gate state, shows the
 * matching page and, on the first pass with access, builds the header and queues the first
 * _charger(). _charger() awaits the currency and then the subclass's lire(), and leaves its
 * outcome in m_chargement and m_erreur, from which afficherContenu() rebuilds the content widget.
 * m_compteur decides which of several overlapping loads may still write to the screen.
 */
#include "app/presentation/widgets/ecrans/ecran_lecture_boutique.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/utils/texte/devise_utils.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/presentation/providers/reference/devise_repository_provider.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"

EcranLectureBoutique::EcranLectureBoutique(Conteneur& conteneur,
                                           const QString& titre,
                                           QString messageErreur,
                                           Actualisation actualisation,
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
    // The button stays hidden until construire() finds access, and m_actualiser stays null for a
    // screen without it, hence the tests before each use.
    if (actualisation == Actualisation::bouton) {
        m_actualiser = new QToolButton(barre);
        m_actualiser->setObjectName(QStringLiteral("actualiser"));
        m_actualiser->setIcon(iconeApp(QStringLiteral("actualiser"), Qt::white));
        m_actualiser->setToolTip(QStringLiteral("Actualiser"));
        m_actualiser->setAutoRaise(true);
        m_actualiser->hide();
        barre->layout()->addWidget(m_actualiser);
        connect(m_actualiser, &QToolButton::clicked, this, [this] { lancerDetache(_charger(true), this); });
    }
    disposition->addWidget(barre);
    const ColonneDefilante zone = colonneDefilante(this, 16, 12);
    m_colonne = zone.colonne;
    disposition->addWidget(zone.zone, 1);
}

EcranLectureBoutique::~EcranLectureBoutique() = default;

// Kept out of the constructor because construire() calls acces(), a pure virtual: it may only run
// once the subclass part of the object exists.
void EcranLectureBoutique::demarrer()
{
    partie([this](Lecteur& l) { construire(l); });
}

void EcranLectureBoutique::construireEntete(QVBoxLayout*, QWidget*) {}

void EcranLectureBoutique::actualiserEntete() {}

void EcranLectureBoutique::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const std::optional<bool> ouvert = acces(l);
    // An unknown shop or unknown rights both count as loading, so a refusal is shown only once it
    // is certain: a shop with ouvert empty gives "chargement", the same shop with ouvert false
    // gives "restreint".
    const QString etat = !boutique || !ouvert ? QStringLiteral("chargement")
                         : *ouvert            ? QStringLiteral("acces")
                                              : QStringLiteral("restreint");
    if (m_actualiser)
        m_actualiser->setVisible(etat == QLatin1String("acces"));
    // The gate page is replaced only when the state changes, so repeated passes in one state keep
    // the same widget. With access no new page is made, and the QPointer falls back to null after
    // the delete.
    if (etat != m_etatPorte) {
        m_etatPorte = etat;
        delete m_porte;
        if (etat == QLatin1String("chargement"))
            m_colonne->addWidget(m_porte = pageChargement(m_colonne->parentWidget()), 1);
        else if (etat == QLatin1String("restreint"))
            m_colonne->addWidget(m_porte = texteAccesRestreint(m_colonne->parentWidget()), 1);
    }
    // Header and content are hidden, not destroyed, so the header's widgets keep their state until
    // access returns.
    if (etat != QLatin1String("acces")) {
        if (m_entete)
            m_entete->hide();
        if (m_contenu)
            m_contenu->hide();
        return;
    }
    // Must be added before afficherContenu() appends the content for the first time, since the
    // column's order puts the header on top.
    if (!m_entete) {
        m_entete = new QWidget(m_colonne->parentWidget());
        auto* colonne = new QVBoxLayout(m_entete);
        colonne->setContentsMargins(0, 0, 0, 0);
        construireEntete(colonne, m_entete);
        m_colonne->addWidget(m_entete);
    }
    m_entete->show();
    // The flag is raised before the timer fires, so another pass in between cannot queue a second
    // first load. The zero delay lets construire() finish before _charger() starts.
    if (!m_premierChargementDemande) {
        m_premierChargementDemande = true;
        QPointer<EcranLectureBoutique> moi(this);
        QTimer::singleShot(0, this, [moi] {
            if (moi)
                lancerDetache(moi->_charger(), moi.data());
        });
    }
    afficherContenu();
}

// Each load takes the next number and may write its result only while that number is still the
// latest. If load 1 is waiting when load 2 starts, m_compteur becomes 2; load 1 then wakes with
// numero 1 and leaves without touching the data, the error or the progress state. Without an
// active shop it returns before counting, so a load already running stays current.
QCoro::Task<> EcranLectureBoutique::_charger(bool relire)
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    const int numero = ++m_compteur;
    QPointer<EcranLectureBoutique> moi(this);
    m_chargement = true;
    m_erreur.reset();
    afficherContenu();
    // Held in a local so the repository outlives the suspension even if the container lets go of
    // it.
    const std::shared_ptr<DeviseRepository> devises = conteneur().lire(deviseRepositoryProvider);
    try {
        QCoro::Task<AppDevise> lectureDevise = devises->resoudreDeviseBoutique(*boutique);
        const AppDevise devise = co_await std::move(lectureDevise);
        // The screen may have been destroyed during the wait; no member, lire() included, may be
        // used before this test.
        if (!moi)
            co_return;
        QCoro::Task<Application> lecture = lire(*boutique, relire);
        const Application appliquer = co_await std::move(lecture);
        if (!moi || numero != moi->m_compteur)
            co_return;
        // Currency and figures are applied together after both reads, so new amounts are never
        // shown in the previous shop's currency.
        m_devise = devise;
        appliquer();
    } catch (...) {
        // A failure can also arrive late, so the same two tests come first: an overtaken load must
        // not erase the data of the newer one. An exception thrown by appliquer() lands here too,
        // and oublier() then drops what it had half applied.
        if (!moi || numero != moi->m_compteur)
            co_return;
        oublier();
        m_erreur = m_messageErreur;
    }
    m_chargement = false;
    afficherContenu();
}

// Rebuilds the whole content from the current state, with progress taking precedence over the
// error and the error over the figures.
void EcranLectureBoutique::afficherContenu()
{
    if (m_actualiser)
        m_actualiser->setEnabled(!m_chargement);
    // A load can end while the gate is closed. Its result stays in the members, and construire()
    // calls here again when access returns.
    if (m_etatPorte != QLatin1String("acces"))
        return;
    actualiserEntete();
    // Later: the content may hold the button whose click brought us here.
    if (m_contenu) {
        // Hidden at once because deletion waits for the event loop, and the old content would
        // otherwise show beside the new one.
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
    } else {
        construireContenu(colonne, m_contenu);
    }
    colonne->addStretch(1);
    m_colonne->addWidget(m_contenu, 1);
}
