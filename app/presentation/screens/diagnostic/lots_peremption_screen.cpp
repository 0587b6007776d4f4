/*
 * Draws the expiring lots of the loaded stock diagnosis as a summary card followed by one card per
 * lot. construireListe sorts a copy of the list by days left, which puts the lots of one group
 * side by side, then walks it once and adds a heading whenever the group changes. Group, heading
 * text and card colours all derive from the same day count, negative once the lot has expired.
 * Amounts are added when valeursVisibles allows them.
 */
#include "app/presentation/screens/diagnostic/lots_peremption_screen.h"

#include <algorithm>

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/utils/demandes/demande_avancement.h"
#include "app/core/utils/texte/devise_utils.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"

namespace
{

// Shared by the grouping and the red marking of a card, so that the two agree; the heading text in
// titreGroupe spells out 7 and must be changed with it.
constexpr qint64 joursUrgents = 7;

// The numbers rise with the days, which the single pass in construireListe relies on: -1 gives 0,
// 0 and 7 give 1, 8 and 14 give 2, 15 gives 3.
int groupe(qint64 jours)
{
    if (jours < 0)
        return 0;
    if (jours <= joursUrgents)
        return 1;
    return jours <= 14 ? 2 : 3;
}

QString titreGroupe(int groupe)
{
    switch (groupe) {
    case 0:
        return QStringLiteral("Déjà expirés");
    case 1:
        return QStringLiteral("7 jours ou moins");
    case 2:
        return QStringLiteral("8 à 14 jours");
    // Takes all that is beyond 14 days; no upper bound is checked here, the 30 rests on the lots
    // received.
    default:
        return QStringLiteral("15 à 30 jours");
    }
}

} // namespace

LotsPeremptionScreen::LotsPeremptionScreen(Conteneur& conteneur, QWidget* parent)
    : EcranSanteStock(
          conteneur,
          QStringLiteral("Lots à péremption"),
          QStringLiteral("Impossible de charger les lots. Vérifiez votre connexion et réessayez."),
          parent)
{
    setObjectName(QStringLiteral("lotsPeremptionScreen"));
    // Started here because the construireListe override is in place by now, which it is not while
    // the base constructor runs.
    demarrer();
}

LotsPeremptionScreen::~LotsPeremptionScreen() = default;

QString LotsPeremptionScreen::_formaterDate(const QDateTime& date)
{
    return date.date().toString(QStringLiteral("dd/MM/yyyy"));
}

QString LotsPeremptionScreen::_libelleJours(qint64 jours)
{
    if (jours < 0)
        return QStringLiteral("Expiré depuis %1 jour%2")
            .arg(-jours)
            .arg(-jours >= 2 ? QStringLiteral("s") : QString());
    if (jours == 0)
        return QStringLiteral("Expire aujourd'hui");
    const QString s = jours >= 2 ? QStringLiteral("s") : QString();
    // arg replaces both %2 at once, so the noun and "restant" agree: 2 gives "2 jours restants".
    return QStringLiteral("%1 jour%2 restant%2").arg(jours).arg(s);
}

void LotsPeremptionScreen::construireListe(const StockDiagnostic& stock,
                                           QVBoxLayout* colonne,
                                           QWidget* parent)
{
    // stock is const, so a copy is sorted; stable_sort keeps lots with equal days in the order
    // received.
    QList<LotProchePeremption> lots = stock.lotsProchesPeremption;
    std::stable_sort(lots.begin(), lots.end(),
                     [](const LotProchePeremption& a, const LotProchePeremption& b) {
                         return a.joursRestants < b.joursRestants;
                     });
    if (lots.isEmpty()) {
        colonne->addWidget(texteCentreEcran(QStringLiteral("Aucun lot expiré ou proche de la péremption."),
                                            QStringLiteral("aucunLot"), parent));
        return;
    }
    QVBoxLayout* resume = carte(QStringLiteral("resumeLots"), parent, colonne);
    resume->addWidget(texte(QStringLiteral("%1 lot(s) à surveiller").arg(lots.size()),
                            QStringLiteral("nombreLots"), parent, true));
    if (valeursVisibles()) {
        double total = 0;
        for (const LotProchePeremption& lot : lots)
            total += lot.valeurEnc;
        resume->addWidget(texte(formaterMontant(total, devise()), QStringLiteral("totalLots"), parent, true));
        resume->addWidget(texte(QStringLiteral("Valeur des lots, au prix de revient actuel"),
                                QStringLiteral("noteCout"), parent));
    }
    // -1 matches no group, so the first lot brings its heading; days of 3, 5 and 9 give headings
    // before 3 and 9 only.
    int groupeCourant = -1;
    for (const LotProchePeremption& lot : lots) {
        if (groupe(lot.joursRestants) != groupeCourant) {
            groupeCourant = groupe(lot.joursRestants);
            colonne->addWidget(texte(titreGroupe(groupeCourant), QStringLiteral("groupeLots"), parent, true));
        }
        _carteLot(lot, colonne, parent);
    }
}

void LotsPeremptionScreen::_carteLot(const LotProchePeremption& lot,
                                     QVBoxLayout* colonne,
                                     QWidget* parent) const
{
    // Includes expired lots, as their count is negative.
    const bool urgent = lot.joursRestants <= joursUrgents;
    const QRgb couleurBarre = urgent ? CouleursApp::erreur : CouleursApp::accent;
    auto* cadre = new QFrame(parent);
    cadre->setObjectName(QStringLiteral("carteLot"));
    // QLabel is itself a QFrame: the #carteLot selector keeps the background and radius off the
    // labels inside.
    cadre->setStyleSheet(QStringLiteral("QFrame#carteLot { background: %1; border-radius: 12px; }")
                             .arg(CouleursApp::nomCss(CouleursApp::surface)));
    auto* ligne = new QHBoxLayout(cadre);
    // No left, top or bottom margin, so that the bar touches the card's edge and its rounded
    // corners coincide.
    ligne->setContentsMargins(0, 0, 16, 0);
    auto* barre = new QFrame(cadre);
    barre->setObjectName(QStringLiteral("barreLot"));
    barre->setFixedWidth(6);
    barre->setProperty("couleur", CouleursApp::nomCss(couleurBarre));
    barre->setStyleSheet(QStringLiteral("QFrame#barreLot { background: %1; border-top-left-radius: 12px; "
                                        "border-bottom-left-radius: 12px; }")
                             .arg(CouleursApp::nomCss(couleurBarre)));
    ligne->addWidget(barre);
    auto* gauche = new QVBoxLayout;
    gauche->setContentsMargins(12, 12, 0, 12);
    gauche->addWidget(texte(lot.nom, QStringLiteral("nomArticle"), cadre, true));
    // The trimmed copy serves for the blank test: an absent or all-space number shows "—", any
    // other is shown untrimmed.
    const QString numero = lot.numLot ? lot.numLot->trimmed() : QString();
    gauche->addWidget(texte(QStringLiteral("Lot ") + (numero.isEmpty() ? QStringLiteral("—") : *lot.numLot),
                            QStringLiteral("numeroLot"), cadre));
    gauche->addWidget(texte(QStringLiteral("Expire le ") + _formaterDate(lot.dateExp),
                            QStringLiteral("dateExpiration"), cadre));
    QLabel* jours = texte(_libelleJours(lot.joursRestants), QStringLiteral("joursRestants"), cadre);
    jours->setStyleSheet(QStringLiteral("color: %1;")
                             .arg(CouleursApp::nomCss(urgent ? CouleursApp::erreur : CouleursApp::texte)));
    gauche->addWidget(jours);
    ligne->addLayout(gauche, 1);
    auto* droite = new QVBoxLayout;
    // With the stretch after the amounts, this centres them vertically.
    droite->addStretch(1);
    QLabel* quantite =
        texte(texteQuantite(lot.qte) + QStringLiteral(" u."), QStringLiteral("quantite"), cadre);
    quantite->setAlignment(Qt::AlignRight);
    droite->addWidget(quantite);
    if (valeursVisibles()) {
        QLabel* valeur =
            texte(formaterMontant(lot.valeurEnc, devise()), QStringLiteral("valeur"), cadre, true);
        valeur->setAlignment(Qt::AlignRight);
        droite->addWidget(valeur);
    }
    droite->addStretch(1);
    ligne->addLayout(droite);
    colonne->addWidget(cadre);
}
