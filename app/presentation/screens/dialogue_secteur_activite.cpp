/*
 * Asks for the name and status of a business sector, either new or existing. The constructor
 * builds the form and fills it from the sector passed in, if there is one; the Enter key in the
 * name field and the confirm button both go through valider, which accepts the dialog once the
 * name is not blank. Nothing is saved here: the entries are offered through nom() and statut().
 */
#include "app/presentation/screens/dialogue_secteur_activite.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/app_text_field.h"
#include "app/presentation/widgets/boutons_app.h"
#include "app/presentation/widgets/libelle_champ.h"

DialogueSecteurActivite::DialogueSecteurActivite(const std::optional<AppSecteurActivite>& secteur,
                                                 QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueSecteur"));
    // An empty secteur means creation; the same test picks the confirm button's label.
    setWindowTitle(secteur ? QStringLiteral("Modifier le secteur") : QStringLiteral("Nouveau secteur"));
    auto* disposition = new QVBoxLayout(this);

    auto* titre = new QLabel(windowTitle(), this);
    titre->setObjectName(QStringLiteral("titreDialogue"));
    appliquerStyleTexte(titre, AppTextStyles::titre());
    disposition->addWidget(titre);

    m_nom = new AppTextField(QStringLiteral("Nom"), this);
    m_nom->setObjectName(QStringLiteral("nom"));
    m_nom->definirIndication(QStringLiteral("Ex : Commerce général"));
    if (secteur)
        m_nom->definirTexte(secteur->nom);
    disposition->addWidget(m_nom);

    auto* champStatut = new QWidget(this);
    QLabel* titreStatut = nullptr;
    auto* dispositionStatut = dispositionChamp(champStatut, QStringLiteral("Statut"), &titreStatut);
    m_statut = new QComboBox(champStatut);
    m_statut->setObjectName(QStringLiteral("statut"));
    // The item data holds the code that statut() returns, so the visible label can change without
    // affecting it.
    m_statut->addItem(QStringLiteral("Actif"), QStringLiteral("actif"));
    m_statut->addItem(QStringLiteral("Inactif"), QStringLiteral("inactif"));
    // The index follows the order of the two addItem calls; a new sector starts as active.
    m_statut->setCurrentIndex(secteur && !secteur->actif ? 1 : 0);
    dispositionStatut->addWidget(m_statut);
    disposition->addWidget(champStatut);

    m_erreur = new QLabel(this);
    m_erreur->setObjectName(QStringLiteral("erreurDialogue"));
    m_erreur->setWordWrap(true);
    appliquerStyleTexte(m_erreur, AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)));
    // Hidden until valider finds the name blank.
    m_erreur->hide();
    disposition->addWidget(m_erreur);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto* annuler = new SecondaryButton(
        QStringLiteral("Annuler"), [this] { reject(); }, this);
    annuler->setObjectName(QStringLiteral("annuler"));
    boutons->addWidget(annuler);
    auto* confirmer = new PrimaryButton(
        secteur ? QStringLiteral("Enregistrer") : QStringLiteral("Créer"), [this] { valider(); }, this);
    confirmer->setObjectName(QStringLiteral("valider"));
    connect(m_nom->saisie(), &QLineEdit::returnPressed, this, [this] { valider(); });
    boutons->addWidget(confirmer);
    disposition->addLayout(boutons);
}

QString DialogueSecteurActivite::nom() const
{
    // Trimmed here, so the check in valider and the value read by the caller agree: "  Textile "
    // gives "Textile", spaces alone give an empty name.
    return m_nom->texte().trimmed();
}

QString DialogueSecteurActivite::statut() const
{
    return m_statut->currentData().toString();
}

void DialogueSecteurActivite::valider()
{
    if (nom().isEmpty()) {
        m_erreur->setText(QStringLiteral("Le nom est requis."));
        m_erreur->show();
        // Leaves the dialog open with the entries intact.
        return;
    }
    accept();
}
