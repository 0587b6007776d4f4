/*
 * Swaps a refresh button for a busy indicator according to the enCours flag of a list's state. The
 * base builds both widgets and wires the click to the action; the derived classes subscribe to the
 * state. A click doesn't change the display itself: the swap comes when a state with enCours
 * arrives.
 */
#include "app/presentation/widgets/ecrans/boutons_actualiser_liste.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QToolButton>

#include "app/presentation/widgets/disposition/icones_app.h"

BoutonActualiserBase::BoutonActualiserBase(std::function<void()> action, QWidget* parent)
    : QWidget(parent)
    , m_bouton(new QToolButton(this))
    , m_indicateur(new QProgressBar(this))
{
    m_bouton->setObjectName(QStringLiteral("boutonActualiser"));
    m_bouton->setToolTip(QStringLiteral("Actualiser"));
    m_bouton->setIcon(iconeApp(QStringLiteral("actualiser"), QColor(Qt::white)));
    m_bouton->setAutoRaise(true);
    m_indicateur->setObjectName(QStringLiteral("indicateurActualisation"));
    m_indicateur->setRange(0, 0);
    m_indicateur->setTextVisible(false);
    m_indicateur->setFixedSize(20, 20);
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->addWidget(m_bouton);
    ligne->addWidget(m_indicateur);
    // The action is called without a test, and an empty std::function would throw. The public
    // constructors in the header satisfy this, since both fall back on or pass a refresh of the
    // list.
    connect(m_bouton, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
    afficher(false);
}

void BoutonActualiserBase::afficher(bool enCours)
{
    // Disabled as well as hidden, so a programmatic click() does nothing during a load.
    m_bouton->setEnabled(!enCours);
    m_bouton->setVisible(!enCours);
    m_indicateur->setVisible(enCours);
}

BoutonActualiserPagine::BoutonActualiserPagine(const Flux<EtatListePaginee>& etat,
                                               std::function<void()> action,
                                               QWidget* parent)
    : BoutonActualiserBase(std::move(action), parent)
{
    setObjectName(QStringLiteral("boutonActualiserPagine"));
    // The action built in the header captures the list's shared_ptr, so the button keeps the list
    // alive as long as its click connection exists.
    m_abonnement = etat.ecouter([this](const EtatListePaginee& e) { afficher(e.enCours); });
}

BoutonActualiserListe::BoutonActualiserListe(const Flux<EtatListeRest>& etat,
                                             std::function<void()> action,
                                             QWidget* parent)
    : BoutonActualiserBase(std::move(action), parent)
{
    setObjectName(QStringLiteral("boutonActualiserListe"));
    m_abonnement = etat.ecouter([this](const EtatListeRest& e) { afficher(e.enCours); });
}
