/*
 * Presents the outcome of an exam from a map of plain values. The constructor parses the map once
 * into a ResultatExamen and lays out a centred column from it: icon, score, percentage, indicative
 * threshold and a notice that the decision is still pending. Nothing is loaded or listened to, so
 * the page shows what it was given for as long as it exists. The button leads back to the
 * candidate's space.
 */
#include "app/presentation/screens/recrutement/resultat_examen_dealer_screen.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/utils/recrutement/examen_formats.h"
#include "app/core/utils/texte/texte_sans_decimales.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/boite_teintee.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"

namespace
{
// Makes the centred, wrapping labels used throughout the page; the object name given is what tells
// one from another in the widget tree.
QLabel* texte(const QString& contenu, const QString& nom, const StyleTexte& style, QWidget* parent)
{
    auto* l = new QLabel(contenu, parent);
    l->setObjectName(nom);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    appliquerStyleTexte(l, style);
    return l;
}
} // namespace

ResultatExamenDealerScreen::ResultatExamenDealerScreen(Conteneur& conteneur,
                                                       const QMap<QString, QVariant>& resultat,
                                                       QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("resultatExamenDealerScreen"));
    AppTheme::fondEcran(*this);
    // Parsed before any widget is made, since the icon, the optional sentence and the figures
    // below depend on it.
    const ResultatExamen r = ResultatExamen::depuisMap(resultat);
    QVBoxLayout* colonne = colonneCentree(this, 560, 24, 16);
    QWidget* page = colonne->parentWidget();
    colonne->addStretch(1);
    auto* icone = new QLabel(page);
    // An expired exam and one handed in differ here by object name and picture, and below by one
    // extra sentence; the score part is the same for both.
    icone->setObjectName(r.tempsEcoule() ? QStringLiteral("iconeTempsEcoule")
                                         : QStringLiteral("iconeTermine"));
    icone->setPixmap(iconeApp(r.tempsEcoule() ? QStringLiteral("horloge") : QStringLiteral("cercle_coche"),
                              QColor(CouleursApp::primaire))
                         .pixmap(72, 72));
    icone->setAlignment(Qt::AlignCenter);
    colonne->addWidget(icone);
    if (r.tempsEcoule())
        colonne->addWidget(texte(
            QStringLiteral("Le temps imparti est écoulé. Vos réponses ont été enregistrées automatiquement."),
            QStringLiteral("texteTempsEcoule"), AppTextStyles::texteCourant(), page));
    colonne->addWidget(
        texte(QStringLiteral("Votre score"), QStringLiteral("titreScore"), AppTextStyles::titre(), page));
    colonne->addWidget(
        texte(texteSansDecimales(r.scoreFinal) + QStringLiteral(" / ") + texteSansDecimales(r.scoreMax),
              QStringLiteral("score"), AppTextStyles::titreGrand(), page));
    colonne->addWidget(texte(texteSansDecimales(r.pourcentage()) + QStringLiteral(" %"),
                             QStringLiteral("pourcentage"), AppTextStyles::titre(), page));
    // Displayed for information: the score is not compared with the threshold here, so no pass or
    // fail wording depends on it.
    colonne->addWidget(texte(QStringLiteral("Seuil indicatif : ") + texteSansDecimales(r.seuilReussite) +
                                 QStringLiteral(" %"),
                             QStringLiteral("seuil"), AppTextStyles::texteCourant(), page));
    // Stands after the figures, whatever their values, so that a high or low score is not read as
    // the final decision. Its label has the box as parent, not the page.
    QFrame* avis = boiteTeintee(QStringLiteral("avisValidation"), CouleursApp::secondaire, 12, page);
    auto* colonneAvis = new QVBoxLayout(avis);
    colonneAvis->setContentsMargins(16, 12, 16, 12);
    colonneAvis->addWidget(
        texte(QStringLiteral("Votre candidature est en attente de validation par l'équipe TALVO. "
                             "Ce score est une information, pas une décision finale."),
              QStringLiteral("texteAvis"), AppTextStyles::texteCourant(), avis));
    colonne->addWidget(avis);
    // The closure runs on a later click, so it tests a guarded pointer instead of keeping the
    // constructor's reference.
    QPointer<Conteneur> c(&conteneur);
    auto* retour = new PrimaryButton(
        QStringLiteral("Retour à mon espace"),
        [c] {
            // Navigates with go to a fixed route rather than stepping back, so the destination
            // does not depend on how this page was reached.
            if (c)
                c->lire(appRouterProvider)->go(QStringLiteral("/reseau/preselectionne"));
        },
        page);
    retour->setObjectName(QStringLiteral("retourEspace"));
    colonne->addWidget(retour);
    colonne->addStretch(1);
}
