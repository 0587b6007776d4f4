/*
 * Builds a card once from a diagnostic result and never updates it: m_resultat is const, so
 * another result needs another card. The constructor stacks the header from creerEntete, then a
 * separator and one row from creerConseil for each piece of advice. The static functions map
 * health and severity to colours, label and icon name, and both the border and the header use
 * them. The container is touched only when a detail link is clicked.
 */
#include "app/presentation/widgets/money/carte_diagnostic_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "platform/router/routeur.h"

namespace
{
constexpr int coteBadge = 40;

// A colour at an opacity, for style sheets.
QString rgba(const QColor& couleur, qreal opacite)
{
    // The opacity multiplies the colour's own alpha instead of replacing it: 0.3 on an opaque
    // colour gives 0.3, and 1 leaves a translucent colour as it is.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(couleur.red())
        .arg(couleur.green())
        .arg(couleur.blue())
        .arg(opacite * couleur.alphaF());
}

// Draws the icon once as a pixmap of the given size. The name and colour are also kept as
// properties, since they can't be read back from the pixmap; color names from name() carry no
// alpha.
QLabel* icone(const QString& nom, const QColor& couleur, int cote, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(iconeApp(nom, couleur).pixmap(cote, cote));
    label->setProperty("icone", nom);
    label->setProperty("couleur", couleur.name());
    return label;
}

// Wrapping is on for every label made here; a caller that needs a single line has to turn it off
// again.
QLabel* texte(const QString& contenu, const StyleTexte& style, const QString& nom, QWidget* parent)
{
    auto* label = new QLabel(contenu, parent);
    label->setObjectName(nom);
    label->setWordWrap(true);
    appliquerStyleTexte(label, style);
    return label;
}
} // namespace

CarteDiagnosticWidget::CarteDiagnosticWidget(Conteneur& conteneur,
                                             ResultatDiagnostic resultat,
                                             QWidget* parent)
    : QFrame(parent)
    , m_conteneur(conteneur)
    , m_resultat(std::move(resultat))
{
    setObjectName(QStringLiteral("carteDiagnostic"));
    // The id selector limits the border and background to the card; without it the child widgets
    // would inherit the rule. The border is the health colour at opacity 0.3.
    setStyleSheet(
        QStringLiteral(
            "#carteDiagnostic { background: #FFFFFF; border: 1.5px solid %1; border-radius: 12px; }")
            .arg(rgba(couleurSante(m_resultat.sante), 0.3)));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(16, 16, 16, 16);
    colonne->setSpacing(12);
    colonne->addWidget(creerEntete());
    // Without advice the separator is left out too, so the card does not end on a line.
    if (!m_resultat.conseils.isEmpty()) {
        auto* separateur = new QFrame(this);
        separateur->setObjectName(QStringLiteral("separateurConseils"));
        separateur->setFixedHeight(1);
        separateur->setStyleSheet(
            QStringLiteral("background: %1;").arg(CouleursApp::nomCss(CouleursApp::fond)));
        colonne->addWidget(separateur);
        // The rank only serves to name the rows, "conseil0", "conseil1" and so on, in the order of
        // the result.
        for (int rang = 0; rang < m_resultat.conseils.size(); ++rang)
            colonne->addWidget(creerConseil(rang, m_resultat.conseils[rang]));
    }
    // Takes the extra height when the card is stretched, so the rows are not spread apart.
    colonne->addStretch(1);
}

QWidget* CarteDiagnosticWidget::creerEntete()
{
    auto* entete = new QWidget(this);
    entete->setObjectName(QStringLiteral("enteteDiagnostic"));
    auto* ligne = new QHBoxLayout(entete);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(12);

    const SanteTalvoMira sante = m_resultat.sante;
    QLabel* badge = icone(iconeSante(sante), couleurSante(sante), 22, entete);
    badge->setObjectName(QStringLiteral("iconeSante"));
    // The 22 pixel icon sits centred in a 40 pixel square, with 9 pixels on each side; half the
    // side, 20, as the radius makes the square a circle.
    badge->setFixedSize(coteBadge, coteBadge);
    badge->setAlignment(Qt::AlignCenter);
    // couleurFond already carries its alpha, so the opacity passed here is 1; anything lower would
    // fade the background twice.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                             .arg(rgba(couleurFond(sante), 1))
                             .arg(coteBadge / 2));
    ligne->addWidget(badge, 0, Qt::AlignTop);

    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(texte(libelleSante(sante), AppTextStyles::texteCourant().avecGraisse(QFont::Bold),
                            QStringLiteral("libelleSante"), entete));
    // An empty message gets no label, which would otherwise leave a gap under the health label.
    if (!m_resultat.message.isEmpty())
        textes->addWidget(texte(m_resultat.message, AppTextStyles::texteLeger(),
                                QStringLiteral("messageDiagnostic"), entete));
    // The stretch gives the texts the width left by the badge and the tag, which pushes the tag to
    // the right edge.
    ligne->addLayout(textes, 1);

    // A neutral result carries no mention of the current month.
    if (sante != SanteTalvoMira::neutre) {
        QLabel* tag = texte(QStringLiteral("Mois en cours"), AppTextStyles::texteLeger(),
                            QStringLiteral("tagMoisEnCours"), entete);
        tag->setWordWrap(false);
        // Appended to the sheet already on the label, because setStyleSheet replaces the whole
        // sheet and would drop any style set there before.
        tag->setStyleSheet(tag->styleSheet() +
                           QStringLiteral("background: %1; border-radius: 10px; padding: 2px 10px;")
                               .arg(CouleursApp::nomCss(CouleursApp::fond)));
        ligne->addWidget(tag, 0, Qt::AlignTop);
    }
    return entete;
}

QWidget* CarteDiagnosticWidget::creerConseil(int rang, const ConseilDiagnostic& conseil)
{
    auto* ligne = new QWidget(this);
    ligne->setObjectName(QStringLiteral("conseil%1").arg(rang));
    auto* disposition = new QHBoxLayout(ligne);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(10);
    QLabel* ampoule = icone(QStringLiteral("ampoule"), couleurGravite(conseil.gravite), 20, ligne);
    ampoule->setObjectName(QStringLiteral("ampoule"));
    disposition->addWidget(ampoule, 0, Qt::AlignTop);

    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(texte(conseil.titre, AppTextStyles::texteCourant().avecGraisse(QFont::Medium),
                            QStringLiteral("titreConseil"), ligne));
    textes->addWidget(
        texte(conseil.message, AppTextStyles::texteLeger(), QStringLiteral("messageConseil"), ligne));
    auto* lien = new QPushButton(QStringLiteral("Voir le détail"), ligne);
    lien->setObjectName(QStringLiteral("voirDetail"));
    lien->setFlat(true);
    lien->setCursor(Qt::PointingHandCursor);
    lien->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; color: %1; "
                       "text-decoration: underline; text-align: left; }")
            .arg(CouleursApp::nomCss(CouleursApp::primaire)));
    // The slot holds its own copy of the route, so it does not depend on the reference parameter
    // after this method returns.
    const QString route = conseil.route;
    // The router is read at each click, not when the card is built, which is why the container has
    // to stay alive.
    connect(lien, &QPushButton::clicked, this,
            [this, route] { m_conteneur.lire(appRouterProvider)->push(route); });
    textes->addWidget(lien, 0, Qt::AlignLeft);
    disposition->addLayout(textes, 1);
    return ligne;
}

// The neutral case leaves the switch and shares the final return with any value outside the
// enumeration. With no default label, a compiler can warn when a new enumerator is not handled.
QColor CarteDiagnosticWidget::couleurSante(SanteTalvoMira sante)
{
    switch (sante) {
    case SanteTalvoMira::vert:
        return QColor(CouleursApp::succes);
    case SanteTalvoMira::orange:
        return QColor(CouleursApp::accent);
    case SanteTalvoMira::rouge:
        return QColor(CouleursApp::erreur);
    case SanteTalvoMira::neutre:
        break;
    }
    return QColor(CouleursApp::texte);
}

// Uses the same three colours as couleurSante, but green is the fallback here, as a severity has
// no neutral value.
QColor CarteDiagnosticWidget::couleurGravite(GraviteDiagnostic gravite)
{
    switch (gravite) {
    case GraviteDiagnostic::rouge:
        return QColor(CouleursApp::erreur);
    case GraviteDiagnostic::orange:
        return QColor(CouleursApp::accent);
    case GraviteDiagnostic::vert:
        break;
    }
    return QColor(CouleursApp::succes);
}

// A faint tint of the health colour: alpha 0.10 for orange, 0.08 for green and red. Neutral
// returns first with the plain background colour, since its health colour is the text colour and
// would give a tint of that.
QColor CarteDiagnosticWidget::couleurFond(SanteTalvoMira sante)
{
    if (sante == SanteTalvoMira::neutre)
        return QColor(CouleursApp::fond);
    QColor fond = couleurSante(sante);
    fond.setAlphaF(sante == SanteTalvoMira::orange ? 0.10f : 0.08f);
    return fond;
}

QString CarteDiagnosticWidget::libelleSante(SanteTalvoMira sante)
{
    switch (sante) {
    case SanteTalvoMira::vert:
        return QStringLiteral("Talvo mira");
    case SanteTalvoMira::orange:
        return QStringLiteral("Talvo presque mira");
    case SanteTalvoMira::rouge:
        return QStringLiteral("Talvo mira pas encore");
    case SanteTalvoMira::neutre:
        break;
    }
    return QStringLiteral("Diagnostic");
}

// The names returned go to iconeApp through creerEntete, so each must be an icon it knows.
QString CarteDiagnosticWidget::iconeSante(SanteTalvoMira sante)
{
    switch (sante) {
    case SanteTalvoMira::vert:
        return QStringLiteral("cercle_coche");
    case SanteTalvoMira::orange:
        return QStringLiteral("triangle_alerte");
    case SanteTalvoMira::rouge:
        return QStringLiteral("cercle_croix");
    case SanteTalvoMira::neutre:
        break;
    }
    return QStringLiteral("sablier");
}
