/*
 * Builds one supplier as a large button with its icon, texts, chip and action buttons laid out
 * inside. The constructor does all the work from the row it receives, and the row is not kept. The
 * id decides between two shapes: a row awaiting creation gets a fixed badge and no action buttons,
 * another gets a badge that follows the queue of pending operations through the subscription in
 * m_modification. The action buttons change nothing themselves: they emit signals for the owner to
 * act on.
 */
#include "app/presentation/widgets/achats/carte_fournisseur.h"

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
constexpr QRgb gris = 0xFF374151;
constexpr QRgb jaune = 0xFFF2B705;

// These buttons show an icon without text, so the tooltip also serves as the name given to
// assistive tools.
QToolButton* boutonIcone(const QString& nom, const QString& infobulle, const QIcon& icone, QWidget* parent)
{
    auto* bouton = new QToolButton(parent);
    bouton->setObjectName(nom);
    bouton->setToolTip(infobulle);
    bouton->setAccessibleName(infobulle);
    bouton->setIcon(icone);
    bouton->setIconSize(QSize(22, 22));
    bouton->setAutoRaise(true);
    bouton->setCursor(Qt::PointingHandCursor);
    return bouton;
}
} // namespace

CarteFournisseur::CarteFournisseur(const FournisseursTableData& fournisseur,
                                   const OperationsEnAttenteDao& file,
                                   bool statutModifiable,
                                   QWidget* parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("carteFournisseur"));
    setAccessibleName(fournisseur.id);
    setCursor(Qt::PointingHandCursor);
    // The selector carries the object name set above, so the rule does not spread to other push
    // buttons placed inside the card; the two names must stay equal.
    setStyleSheet(
        QStringLiteral("QPushButton#carteFournisseur { background: %1; border: none; border-radius: 12px; }")
            .arg(CouleursApp::nomCss(CouleursApp::surface)));

    auto* disposition = new QHBoxLayout(this);
    disposition->setContentsMargins(12, 10, 12, 10);
    disposition->setSpacing(12);
    auto* icone = new QLabel(this);
    // Lets the click through to the card underneath; the name and phone labels do the same, so
    // pressing them presses the card.
    icone->setAttribute(Qt::WA_TransparentForMouseEvents);
    icone->setPixmap(iconeApp(QStringLiteral("camion"), QColor(CouleursApp::primaire)).pixmap(28, 28));
    disposition->addWidget(icone);

    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(4);
    auto* ligne = new QHBoxLayout;
    ligne->setSpacing(6);
    // Decides the badge here and the early return further down.
    const bool creationEnAttente = fournisseur.id.startsWith(QLatin1String("LOCAL-"));
    if (creationEnAttente) {
        ligne->addWidget(
            pastilleCarte(QStringLiteral("En attente"), QStringLiteral("badgeEnAttente"), jaune, this));
    } else {
        QLabel* modification = pastilleCarte(QStringLiteral("Modif. en attente"),
                                             QStringLiteral("badgeModification"), jaune, this);
        // Hidden until the subscription reports a pending operation.
        modification->hide();
        ligne->addWidget(modification);
        // The callback captures this guarded pointer and not the card: it turns null once the
        // label is deleted, and a late notification then does nothing.
        QPointer<QLabel> suivi(modification);
        // The handle is stored in the member so that it lives as long as the card. A value shows
        // the badge and an empty optional hides it again, so it follows the operation in and out
        // of the queue.
        m_modification = file.ecouterModificationPourDocument(fournisseur.boutiqueId, fournisseur.id)
                             .ecouter([suivi](const std::optional<OperationsEnAttenteTableData>& operation) {
                                 if (suivi)
                                     suivi->setVisible(operation.has_value());
                             });
    }
    auto* nom = new LibelleElide(fournisseur.raisonSociale, this);
    nom->setObjectName(QStringLiteral("nomFournisseur"));
    nom->setAttribute(Qt::WA_TransparentForMouseEvents);
    appliquerStyleTexte(nom, AppTextStyles::texteCourant().avecGraisse(QFont::Medium));
    // The stretch gives the name the width left by the badge, which keeps its own size.
    ligne->addWidget(nom, 1);
    colonne->addLayout(ligne);
    // A missing phone and an empty one are treated alike: no label is created and no blank line is
    // left.
    const QString telephone = fournisseur.telephone.value_or(QString());
    if (!telephone.isEmpty()) {
        auto* libelle = new QLabel(telephone, this);
        libelle->setObjectName(QStringLiteral("telephoneFournisseur"));
        libelle->setAttribute(Qt::WA_TransparentForMouseEvents);
        appliquerStyleTexte(libelle, AppTextStyles::texteLeger());
        colonne->addWidget(libelle);
    }
    disposition->addLayout(colonne, 1);

    // The comparison is exact and case-sensitive. A status other than "actif" gets the grey chip
    // and, where the button exists, the offer to reactivate; the chip shows the status text as
    // received.
    const bool actif = fournisseur.statut == QLatin1String("actif");
    disposition->addWidget(pastilleCarte(fournisseur.statut, QStringLiteral("puceStatut"),
                                         actif ? CouleursApp::succes : gris, this),
                           0, Qt::AlignVCenter);
    // Comes after the chip, so a row awaiting creation still shows its status but has neither
    // button.
    if (creationEnAttente)
        return;
    QToolButton* dette =
        boutonIcone(QStringLiteral("boutonDette"), QStringLiteral("Dette fournisseur"),
                    iconeApp(QStringLiteral("portefeuille"), QColor(CouleursApp::primaire)), this);
    connect(dette, &QToolButton::clicked, this, &CarteFournisseur::detteDemandee);
    disposition->addWidget(dette, 0, Qt::AlignVCenter);
    if (statutModifiable) {
        QToolButton* statut =
            boutonIcone(QStringLiteral("boutonStatut"),
                        actif ? QStringLiteral("Désactiver") : QStringLiteral("Réactiver"),
                        actif ? iconeApp(QStringLiteral("cercle_croix"), QColor(CouleursApp::erreur))
                              : iconeApp(QStringLiteral("actualiser"), QColor(CouleursApp::succes)),
                        this);
        // Tooltip, icon and argument derive from the same flag, fixed at construction: an active
        // supplier offers "Désactiver" and emits statutDemande(false).
        connect(statut, &QToolButton::clicked, this, [this, actif] { emit statutDemande(!actif); });
        disposition->addWidget(statut, 0, Qt::AlignVCenter);
    }
}

// QPushButton computes its size from its own text and icon, which are unset here, so the card
// would be far too small; the layout knows what the contents need.
QSize CarteFournisseur::sizeHint() const
{
    return layout()->sizeHint();
}

// Keeps a parent layout from squeezing the card below the minimum of its contents, for the same
// reason as sizeHint().
QSize CarteFournisseur::minimumSizeHint() const
{
    return layout()->minimumSize();
}
