/*
 * Centres a button under a list and ties it to the list's state stream: a click calls the given
 * callback, and the states that follow update the button.
 */
#include "app/presentation/widgets/ecrans/pied_voir_plus.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/icones_app.h"

PiedVoirPlus::PiedVoirPlus(const Flux<EtatListePaginee>& etat,
                           std::function<void()> voirPlus,
                           QWidget* parent)
    : QWidget(parent)
    , m_bouton(new QPushButton(iconeApp(QStringLiteral("fleche_bas"), QColor(CouleursApp::primaire)),
                               QStringLiteral("Voir plus"),
                               this))
{
    setObjectName(QStringLiteral("piedVoirPlus"));
    m_bouton->setObjectName(QStringLiteral("boutonVoirPlus"));
    m_bouton->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid #1E3A8A; border-radius: 8px; padding: 8px 16px;"
                       " background: transparent; color: #1E3A8A; }"));
    auto* ligne = new QHBoxLayout(this);
    ligne->addStretch();
    ligne->addWidget(m_bouton);
    ligne->addStretch();
    // The callback is moved into the connection, which keeps it as long as the button and this
    // widget live.
    connect(m_bouton, &QPushButton::clicked, this, [voirPlus = std::move(voirPlus)] { voirPlus(); });
    m_abonnement = etat.ecouter([this](const EtatListePaginee& e) {
        // The whole footer hides when nothing more can be loaded, whereas a load under way only
        // disables the button, so a second click cannot ask for another page meanwhile.
        setVisible(e.peutVoirPlus);
        m_bouton->setEnabled(!e.enCours);
    });
}
