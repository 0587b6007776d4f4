/*
 * Builds a static, centred page that tells the candidate to wait and offers sign-out as its sole
 * action. Everything is laid out once in the constructor; no state is kept and nothing is listened
 * to, so the page does not react by itself when the application's status changes.
 */
#include "app/presentation/screens/recrutement/espace_attente_reseau_screen.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/presentation/screens/recrutement/deconnexion_directe.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "platform/state/conteneur.h"

EspaceAttenteReseauScreen::EspaceAttenteReseauScreen(Conteneur& conteneur, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("espaceAttenteReseauScreen"));
    AppTheme::fondEcran(*this);
    QVBoxLayout* colonne = colonneCentree(this, 520, 24, 20);
    // colonneCentree answers the layout, and the widgets below need the widget that carries it as
    // parent, not the screen itself.
    QWidget* page = colonne->parentWidget();
    // Pairs with the stretch added last: the two share the spare height equally and keep the
    // content vertically centred.
    colonne->addStretch(1);
    auto* icone = new QLabel(page);
    icone->setPixmap(iconeApp(QStringLiteral("sablier"), QColor(CouleursApp::primaire)).pixmap(72, 72));
    icone->setAlignment(Qt::AlignCenter);
    colonne->addWidget(icone);
    auto* titre = new QLabel(QStringLiteral("Votre candidature est en cours d'examen"), page);
    titre->setObjectName(QStringLiteral("titreAttente"));
    titre->setAlignment(Qt::AlignCenter);
    titre->setWordWrap(true);
    appliquerStyleTexte(titre, AppTextStyles::titre());
    colonne->addWidget(titre);
    auto* texte = new QLabel(QStringLiteral("Notre équipe va étudier votre candidature et vous recontactera "
                                            "rapidement via WhatsApp. Merci de votre patience."),
                             page);
    texte->setAlignment(Qt::AlignCenter);
    texte->setWordWrap(true);
    appliquerStyleTexte(texte, AppTextStyles::texteCourant());
    colonne->addWidget(texte);
    // The click comes long after construction, so the closure holds a guarded pointer and does
    // nothing once the container is destroyed, where a captured reference would dangle.
    QPointer<Conteneur> c(&conteneur);
    auto* deconnexion = new PrimaryButton(
        QStringLiteral("Se déconnecter"),
        [c] {
            if (c)
                deconnecterDirectement(*c);
        },
        page);
    deconnexion->setObjectName(QStringLiteral("boutonDeconnexion"));
    colonne->addWidget(deconnexion, 0, Qt::AlignHCenter);
    colonne->addStretch(1);
}
