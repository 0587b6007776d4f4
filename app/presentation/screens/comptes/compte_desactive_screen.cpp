/*
 * Tells the user that the account is disabled and ends the session, either at the press of the
 * button or after a delay started by the first show. Both routes end in deconnecter, a static
 * coroutine that holds the container and the screen through QPointers, since either may be
 * destroyed while it waits. The delayed route is tied to the container, the button's route to the
 * screen.
 */
#include "app/presentation/screens/comptes/compte_desactive_screen.h"

#include <QDebug>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/session/deconnexion.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"

namespace
{

// A red prohibition sign: a ring crossed by a diagonal bar.
class IconeInterdit final : public QWidget
{
public:
    explicit IconeInterdit(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("iconeInterdit"));
        setFixedSize(72, 72);
    }

protected:
    // Every measure follows from the width. At 72 px the stroke is 72 / 9 = 8, the inset square
    // has a side of 56 and the radius is 28. The factor 0.7071 is the cosine of 45°, so d is about
    // 19.8 and the bar runs from (16.2, 16.2) to (55.8, 55.8), its flat ends hidden inside the
    // ring's stroke.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal epaisseur = width() / 9.0;
        p.setPen(QPen(QColor(CouleursApp::erreur), epaisseur, Qt::SolidLine, Qt::FlatCap));
        const QRectF cercle = QRectF(rect()).adjusted(epaisseur, epaisseur, -epaisseur, -epaisseur);
        p.drawEllipse(cercle);
        const qreal d = cercle.width() / 2 * 0.7071;
        p.drawLine(QPointF(cercle.center().x() - d, cercle.center().y() - d),
                   QPointF(cercle.center().x() + d, cercle.center().y() + d));
    }
};

} // namespace

CompteDesactiveScreen::CompteDesactiveScreen(Conteneur& conteneur, QWidget* parent)
    : QWidget(parent)
    , m_conteneur(&conteneur)
{
    setObjectName(QStringLiteral("compteDesactiveScreen"));
    AppTheme::fondEcran(*this);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 24, 24, 24);
    colonne->setSpacing(24);
    colonne->addStretch(1);
    colonne->addWidget(new IconeInterdit(this), 0, Qt::AlignHCenter);
    auto* texte = new QLabel(QStringLiteral("Ce compte a été désactivé."), this);
    texte->setObjectName(QStringLiteral("texteCompteDesactive"));
    texte->setAlignment(Qt::AlignCenter);
    appliquerStyleTexte(texte, AppTextStyles::titre());
    colonne->addWidget(texte);
    auto* retour = new PrimaryButton(
        QStringLiteral("Retour à la connexion"),
        [this] { lancerDetache(deconnecter(m_conteneur, this), this); }, this);
    retour->setObjectName(QStringLiteral("retourConnexion"));
    colonne->addWidget(retour, 0, Qt::AlignHCenter);
    colonne->addStretch(1);
}

void CompteDesactiveScreen::showEvent(QShowEvent* evenement)
{
    QWidget::showEvent(evenement);
    // A widget receives a show event each time it reappears; the flag keeps the countdown to a
    // single start.
    if (m_planifiee || !m_conteneur) {
        return;
    }
    m_planifiee = true;
    // Bound to the container: it runs even when the screen is gone by then.
    lancerDetache(deconnecterApresDelai(m_conteneur, this), m_conteneur.data());
}

// Static, with both pointers taken by value: the copies live in the coroutine's frame, so nothing
// here reads a member of a screen that may already be destroyed.
QCoro::Task<> CompteDesactiveScreen::deconnecterApresDelai(QPointer<Conteneur> conteneur,
                                                           QPointer<CompteDesactiveScreen> ecran)
{
    if (!conteneur)
        co_return;
    co_await conteneur->lire(horlogeProvider)->attendre(std::chrono::milliseconds(delaiDeconnexionMs));
    co_await deconnecter(conteneur, ecran);
}

QCoro::Task<> CompteDesactiveScreen::deconnecter(QPointer<Conteneur> conteneur,
                                                 QPointer<CompteDesactiveScreen> ecran)
{
    if (!conteneur) {
        co_return;
    }
    QString echec;
    try {
        co_await deconnecterProprement(*conteneur);
    } catch (const std::exception& e) {
        echec = QString::fromUtf8(e.what());
    }
    // A failed sign-out never navigates. The log line is written in either case, the message bar
    // only while the screen exists.
    if (!echec.isEmpty()) {
        qWarning().noquote() << "Compte désactivé : la déconnexion a échoué :" << echec;
        if (ecran) {
            afficherMessage(ecran, QStringLiteral("Erreur : ") + echec, BarreMessage::Genre::Erreur);
        }
        co_return;
    }
    // Checked again because the wait may have outlived both objects. If the button has already led
    // to /login, the delayed sign-out finds the screen hidden or gone and leaves the current page
    // alone.
    if (conteneur && ecran && ecran->isVisible()) {
        conteneur->lire(appRouterProvider)->go(QStringLiteral("/login"));
    }
}
