/*
 * Builds the rows of a movement history and the folding section that holds them. The wallet and
 * credit variants only settle the second line and the amount's colour, then share one layout
 * function. The section gives back the column to which the caller adds rows or the empty notice,
 * and its open state lives in a bool owned by the caller.
 */
#include "app/presentation/screens/forfaits/lignes_mouvements.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/presentation/screens/reseau/textes_credit_boutique.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/section_repliable.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"

namespace
{

constexpr QRgb rouge = 0xFFDC2626;
constexpr QRgb sombre = 0xFF111827;

QWidget* ligneMouvement(const QString& id,
                        const QString& titre,
                        const QString& sousTitre,
                        Nombre montant,
                        QRgb couleur,
                        QWidget* parent)
{
    auto* cadre = new QFrame(parent);
    // The id becomes part of the selector: "a1" gives "QFrame#mouvement_a1". Naming the frame
    // matters because QLabel derives from QFrame, so a bare QFrame rule would also restyle labels
    // inside it.
    const QString nom = QStringLiteral("mouvement_") + id;
    cadre->setObjectName(nom);
    cadre->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 8px; }").arg(nom));
    auto* rangee = new QHBoxLayout(cadre);
    rangee->setContentsMargins(12, 8, 12, 8);
    auto* textes = new QVBoxLayout;
    textes->addWidget(texteEcran(titre, QStringLiteral("titre"), AppTextStyles::texteCourant(), cadre));
    if (!sousTitre.isEmpty())
        textes->addWidget(
            texteEcran(sousTitre, QStringLiteral("sousTitre"), AppTextStyles::texteLeger(), cadre));
    rangee->addLayout(textes, 1);
    rangee->addWidget(
        texteEcran(
            TextesCreditBoutique::entierSigne(montant), QStringLiteral("montant"),
            AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(couleur)).avecGraisse(QFont::Bold),
            cadre),
        0, Qt::AlignVCenter);
    return cadre;
}

QString dateOuRien(const std::optional<QDateTime>& date)
{
    // A missing date gives an empty text, for which ligneMouvement adds no second line.
    return date ? TextesCreditBoutique::date(*date) : QString();
}

QRgb couleurMontant(Nombre montant)
{
    return montant >= Nombre(0) ? CouleursApp::succes : rouge;
}

} // namespace

QWidget* ligneMouvementWallet(const QString& id,
                              const QString& libelle,
                              const QString& statut,
                              const std::optional<QDateTime>& date,
                              Nombre montant,
                              QWidget* parent)
{
    // A pending or rejected movement shows its status in place of the date. Only rejection
    // overrides the colour: a pending -500 is still red, a rejected one dark.
    const bool rejete = statut == QLatin1String("rejete");
    const QString sousTitre = statut == QLatin1String("en_attente")
                                  ? QStringLiteral("En attente de validation")
                              : rejete ? QStringLiteral("Rejeté")
                                       : dateOuRien(date);
    return ligneMouvement(id, libelle, sousTitre, montant, rejete ? sombre : couleurMontant(montant), parent);
}

QWidget* ligneMouvementCredit(const QString& id,
                              const QString& libelle,
                              const std::optional<QDateTime>& date,
                              Nombre montant,
                              QWidget* parent)
{
    return ligneMouvement(id, libelle, dateOuRien(date), montant, couleurMontant(montant), parent);
}

QVBoxLayout* historiqueRepliable(
    const QString& nom, const QString& titre, bool* ouvert, QWidget* parent, QVBoxLayout* colonne)
{
    QVBoxLayout* lignes = sectionRepliable(nom, titre, parent, colonne);
    // Found by name below parent, so the section must be created first and nom must be unique
    // there.
    auto* bascule = parent->findChild<QToolButton*>(nom);
    // Set before connecting, so restoring the state does not write it back.
    bascule->setChecked(*ouvert);
    // The pointer is kept by the connection, so *ouvert must outlive the button; the connection
    // ends with the button.
    QObject::connect(bascule, &QToolButton::toggled, bascule, [ouvert](bool o) { *ouvert = o; });
    return lignes;
}

void ajouterHistoriqueVide(QVBoxLayout* lignes)
{
    // The layout must already belong to a widget, since that widget becomes the label's parent.
    lignes->addWidget(texteEcran(QStringLiteral("Aucun mouvement pour le moment."),
                                 QStringLiteral("aucunMouvement"), AppTextStyles::texteCourant(),
                                 lignes->parentWidget()));
}
