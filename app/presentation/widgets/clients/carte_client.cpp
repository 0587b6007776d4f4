/*
 * Builds a client's card once, from the values given to the constructor; the client is not kept,
 * so changed data needs a new card. The card is a push button filled by a layout of child labels,
 * and the labels created here let mouse events through so that the button receives the click.
 * estClientDivers decides the icon, the cursor, and whether the card carries the generic badge or
 * the status.
 */
#include "app/presentation/widgets/clients/carte_client.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/data/models/clients/app_client.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/icones_app.h"

namespace
{
constexpr QRgb rouge = 0xFFDC2626;
constexpr QRgb gris = 0xFF374151;

// The comparison is exact and case-sensitive: "actif" gives the success colour, while "Actif" or
// an empty status falls through to grey.
QRgb couleurStatut(const QString& statut)
{
    if (statut == QLatin1String("actif"))
        return CouleursApp::succes;
    if (statut == QLatin1String("bloque"))
        return rouge;
    return gris;
}

// Adds a line to the column only for a text that is present and not empty, so a missing phone or
// e-mail leaves no gap.
void ligneTexte(const std::optional<QString>& texte,
                const QString& nom,
                QWidget* parent,
                QVBoxLayout* colonne)
{
    if (!texte || texte->isEmpty())
        return;
    auto* libelle = new QLabel(*texte, parent);
    libelle->setObjectName(nom);
    libelle->setAttribute(Qt::WA_TransparentForMouseEvents);
    appliquerStyleTexte(libelle, AppTextStyles::texteLeger());
    colonne->addWidget(libelle);
}
} // namespace

CarteClient::CarteClient(const AppClient& client, QWidget* parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("carteClient"));
    setAccessibleName(client.id);
    // Only the cursor differs for the walk-in client: the button is not disabled here and still
    // emits clicked.
    setCursor(client.estClientDivers ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setStyleSheet(
        QStringLiteral("QPushButton#carteClient { background: %1; border: none; border-radius: 12px; }")
            .arg(CouleursApp::nomCss(CouleursApp::surface)));

    // Computed once so that the icon and the status pill share the same colour.
    const QRgb couleur = couleurStatut(client.statut);
    auto* disposition = new QHBoxLayout(this);
    disposition->setContentsMargins(12, 10, 12, 10);
    disposition->setSpacing(12);
    auto* icone = new QLabel(this);
    icone->setObjectName(client.estClientDivers ? QStringLiteral("iconeGroupe")
                                                : QStringLiteral("iconePersonne"));
    icone->setAttribute(Qt::WA_TransparentForMouseEvents);
    icone->setPixmap(iconeApp(client.estClientDivers ? QStringLiteral("groupe") : QStringLiteral("personne"),
                              QColor(couleur))
                         .pixmap(28, 28));
    disposition->addWidget(icone);

    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(4);
    auto* ligne = new QHBoxLayout;
    ligne->setSpacing(6);
    // Without a first name the joined text ends in a space, which trimmed removes: "A" and "B"
    // give "A B", "A" alone gives "A".
    auto* nom = new LibelleElide(
        QString(client.nom + QLatin1Char(' ') + client.prenom.value_or(QString())).trimmed(), this);
    nom->setObjectName(QStringLiteral("nomClient"));
    nom->setAttribute(Qt::WA_TransparentForMouseEvents);
    appliquerStyleTexte(nom, AppTextStyles::texteCourant().avecGraisse(QFont::Medium));
    ligne->addWidget(nom, 1);
    if (client.estClientDivers)
        ligne->addWidget(
            pastilleCarte(QStringLiteral("Générique"), QStringLiteral("badgeGenerique"), gris, this));
    colonne->addLayout(ligne);
    ligneTexte(client.telephone, QStringLiteral("telephoneClient"), this, colonne);
    ligneTexte(client.email, QStringLiteral("emailClient"), this, colonne);
    disposition->addLayout(colonne, 1);
    if (!client.estClientDivers)
        disposition->addWidget(pastilleCarte(client.statut, QStringLiteral("puceStatut"), couleur, this), 0,
                               Qt::AlignVCenter);
}

// QPushButton derives its size from its own text and icon, which are not set here, and ignores the
// layout. Without this override the card would be too small for its labels. The constructor
// installs the layout, so layout() is not null.
QSize CarteClient::sizeHint() const
{
    return layout()->sizeHint();
}

// Keeps a parent layout from squeezing the card below what its labels need.
QSize CarteClient::minimumSizeHint() const
{
    return layout()->minimumSize();
}
