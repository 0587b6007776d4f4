/*
 * Builds a clickable card for one employee: a round initial, two stacked lines of text and a
 * status pill. The card is itself the button, and its avatar and text labels let the mouse through
 * so that a click on them still reaches it. Nothing is kept after the build, so a changed employee
 * needs a new card.
 */
#include "app/presentation/widgets/boutique/carte_employe.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/data/models/boutique/app_employe.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"

namespace
{
constexpr QRgb gris = 0xFF374151;
constexpr int coteAvatar = 36;

// The initial is taken after trimming, so " awa" gives "A"; an empty or blank name leaves the
// circle without a letter.
QLabel* avatar(const QString& nom, QWidget* parent)
{
    auto* rond = new QLabel(nom.trimmed().left(1).toUpper(), parent);
    rond->setObjectName(QStringLiteral("avatarEmploye"));
    rond->setAttribute(Qt::WA_TransparentForMouseEvents);
    rond->setFixedSize(coteAvatar, coteAvatar);
    rond->setAlignment(Qt::AlignCenter);
    // A radius of half the side, 36 / 2 = 18, turns the square label into a circle.
    rond->setStyleSheet(
        QStringLiteral("QLabel#avatarEmploye { background: %1; color: %2; border-radius: %3px; "
                       "font-weight: bold; }")
            .arg(CouleursApp::nomCss(CouleursApp::primaire), CouleursApp::nomCss(CouleursApp::surface))
            .arg(coteAvatar / 2));
    return rond;
}
} // namespace

BoutonCarte* carteEmploye(const AppEmploye& employe, QWidget* parent)
{
    auto* carte = new BoutonCarte(parent);
    carte->setObjectName(QStringLiteral("carteEmploye"));
    carte->setAccessibleName(employe.id);
    carte->setCursor(Qt::PointingHandCursor);
    // The selector names this button, so the background and radius do not spread to the child
    // widgets.
    carte->setStyleSheet(
        QStringLiteral("QPushButton#carteEmploye { background: %1; border: none; border-radius: 12px; }")
            .arg(CouleursApp::nomCss(CouleursApp::surface)));

    auto* disposition = new QHBoxLayout(carte);
    disposition->setContentsMargins(12, 10, 12, 10);
    disposition->setSpacing(12);
    disposition->addWidget(avatar(employe.nom, carte));

    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(4);
    auto* nom = new LibelleElide(employe.nom, carte);
    nom->setObjectName(QStringLiteral("nomEmploye"));
    nom->setAttribute(Qt::WA_TransparentForMouseEvents);
    appliquerStyleTexte(nom, AppTextStyles::texteCourant().avecGraisse(QFont::Medium));
    colonne->addWidget(nom);
    auto* email = new LibelleElide(employe.email, carte);
    email->setObjectName(QStringLiteral("emailEmploye"));
    email->setAttribute(Qt::WA_TransparentForMouseEvents);
    appliquerStyleTexte(email, AppTextStyles::texteLeger());
    colonne->addWidget(email);
    disposition->addLayout(colonne, 1);

    // The comparison is exact and case-sensitive: "Actif" would be drawn grey, like an empty or
    // unknown status.
    const bool actif = employe.statut == QLatin1String("actif");
    disposition->addWidget(pastilleCarte(employe.statut, QStringLiteral("puceStatut"),
                                         actif ? CouleursApp::succes : gris, carte),
                           0, Qt::AlignVCenter);
    return carte;
}
