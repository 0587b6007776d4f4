/*
 * Draws one stock location as a clickable card and joins its levels into a readable label. Nearly
 * everything is fixed at construction from the table row, so another status or label needs a new
 * card. The exception is the badge for a pending modification, which follows a stream from the
 * operations queue through the subscription the card holds. Status changes are not applied here:
 * the card emits a signal and leaves the work to its owner.
 */
#include "app/presentation/widgets/stock/carte_emplacement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/icones_app.h"

namespace
{
// The trailing underscore is needed because "or" is a reserved alternative token in C++.
constexpr QRgb or_ = 0xFFD4A017;
constexpr QRgb gris = 0xFF6B7280;
constexpr QRgb jaune = 0xFFF2B705;
} // namespace

// Site, warehouse and location number are kept even when empty; the four levels between them are
// skipped when absent or empty. With site "A", warehouse "W1", row "3", an empty tier and number
// "07", the result is "A / W1 / 3 / 07".
QString libelleCompletEmplacement(const EmplacementsTableData& e)
{
    QStringList niveaux{e.site, e.warehouse};
    for (const std::optional<QString>& niveau : {e.bay, e.row, e.tier, e.bin})
        if (niveau && !niveau->isEmpty())
            niveaux.append(*niveau);
    niveaux.append(e.locationNum);
    return niveaux.join(QStringLiteral(" / "));
}

CarteEmplacement::CarteEmplacement(const EmplacementsTableData& emplacement,
                                   const OperationsEnAttenteDao& file,
                                   bool statutModifiable,
                                   QWidget* parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("carteEmplacement"));
    setAccessibleName(emplacement.id);
    setCursor(Qt::PointingHandCursor);
    // The selector names the object, so the style stays on the card and does not spread to the
    // buttons inside it; it must match the object name set above.
    setStyleSheet(
        QStringLiteral("QPushButton#carteEmplacement { background: %1; border: none; border-radius: 12px; }")
            .arg(CouleursApp::nomCss(CouleursApp::surface)));

    auto* disposition = new QHBoxLayout(this);
    disposition->setContentsMargins(12, 10, 12, 10);
    disposition->setSpacing(12);
    auto* icone = new QLabel(this);
    icone->setObjectName(QStringLiteral("iconeEmplacement"));
    // Lets the mouse reach the card beneath, which is the real button; the two labels below do the
    // same.
    icone->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QRgb couleurIcone = emplacement.estDefaut ? or_ : CouleursApp::primaire;
    // A pixmap does not tell its colour, so the name is kept as a property: "#d4a017" for the
    // default location.
    icone->setProperty("couleur", QColor(couleurIcone).name());
    icone->setPixmap(iconeApp(QStringLiteral("boite"), QColor(couleurIcone)).pixmap(28, 28));
    disposition->addWidget(icone);

    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(4);
    auto* ligne = new QHBoxLayout;
    ligne->setSpacing(6);
    // An id that starts with "LOCAL-" marks a location whose creation is still waiting. Such a
    // card gets a fixed badge, no subscription and no status button.
    const bool creationEnAttente = emplacement.id.startsWith(QLatin1String("LOCAL-"));
    if (creationEnAttente)
        ligne->addWidget(
            pastilleCarte(QStringLiteral("En attente"), QStringLiteral("badgeEnAttente"), jaune, this));
    else {
        QLabel* modification = pastilleCarte(QStringLiteral("Modif. en attente"),
                                             QStringLiteral("badgeModification"), jaune, this);
        // Stays hidden until the queue reports an operation for this location.
        modification->hide();
        ligne->addWidget(modification);
        // The callback holds a guarded pointer, so a value delivered after the label is gone is
        // ignored.
        QPointer<QLabel> suivi(modification);
        m_modification = file.ecouterModificationPourDocument(emplacement.boutiqueId, emplacement.id)
                             .ecouter([suivi](const std::optional<OperationsEnAttenteTableData>& operation) {
                                 if (suivi)
                                     suivi->setVisible(operation.has_value());
                             });
    }
    if (emplacement.estDefaut)
        ligne->addWidget(
            pastilleCarte(QStringLiteral("Par défaut"), QStringLiteral("badgeDefaut"), or_, this));
    auto* libelle = new LibelleElide(libelleCompletEmplacement(emplacement), this);
    libelle->setObjectName(QStringLiteral("libelleEmplacement"));
    libelle->setAttribute(Qt::WA_TransparentForMouseEvents);
    appliquerStyleTexte(libelle, AppTextStyles::texteCourant().avecGraisse(QFont::Medium));
    ligne->addWidget(libelle, 1);
    colonne->addLayout(ligne);
    // A missing code leaves an empty label in place, not a missing one.
    auto* code = new QLabel(emplacement.code.value_or(QString()), this);
    code->setObjectName(QStringLiteral("codeEmplacement"));
    code->setAttribute(Qt::WA_TransparentForMouseEvents);
    appliquerStyleTexte(code, AppTextStyles::texteLeger());
    colonne->addWidget(code);
    disposition->addLayout(colonne, 1);

    // Any status other than "actif" counts as inactive: grey chip and a button that reactivates.
    const bool actif = emplacement.statut == QLatin1String("actif");
    QLabel* puce = pastilleCarte(emplacement.statut, QStringLiteral("puceStatut"),
                                 actif ? CouleursApp::succes : gris, this);
    disposition->addWidget(puce, 0, Qt::AlignVCenter);
    if (statutModifiable && !emplacement.estDefaut && !creationEnAttente) {
        auto* bouton = new QToolButton(this);
        bouton->setObjectName(QStringLiteral("boutonStatut"));
        bouton->setToolTip(actif ? QStringLiteral("Désactiver") : QStringLiteral("Réactiver"));
        bouton->setAccessibleName(bouton->toolTip());
        bouton->setIcon(actif ? iconeApp(QStringLiteral("cercle_croix"), QColor(CouleursApp::erreur))
                              : iconeApp(QStringLiteral("actualiser"), QColor(CouleursApp::succes)));
        bouton->setIconSize(QSize(22, 22));
        bouton->setAutoRaise(true);
        bouton->setCursor(Qt::PointingHandCursor);
        // Asks for the opposite of the status the card was built with: an active location emits
        // false. The inner button handles its own left clicks, so they do not also fire the card's
        // clicked.
        connect(bouton, &QToolButton::clicked, this, [this, actif] { emit statutDemande(!actif); });
        disposition->addWidget(bouton, 0, Qt::AlignVCenter);
    }
}

// Relies on the layout installed by the constructor; the same holds for minimumSizeHint.
QSize CarteEmplacement::sizeHint() const
{
    return layout()->sizeHint();
}

QSize CarteEmplacement::minimumSizeHint() const
{
    return layout()->minimumSize();
}
