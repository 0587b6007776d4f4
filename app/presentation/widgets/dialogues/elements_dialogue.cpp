/*
 * Supplies the parts that form dialogues share: title, text and choice fields, error label and
 * button row. Each function creates widgets under the given parent, which owns them, and returns
 * them or adds them to the caller's layout. The order of calls matters for the button row, which
 * goes in after the input fields.
 */
#include "app/presentation/widgets/dialogues/elements_dialogue.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/libelle_champ.h"

// Copies the window title as it is now, so setWindowTitle() has to be called first; a later change
// does not reach the label.
QLabel* ajouterTitreDialogue(QDialog* dialogue, QBoxLayout* disposition)
{
    auto* titre = new QLabel(dialogue->windowTitle(), dialogue);
    titre->setObjectName(QStringLiteral("titreDialogue"));
    appliquerStyleTexte(titre, AppTextStyles::titre());
    disposition->addWidget(titre);
    return titre;
}

AppTextField* champTexte(const QString& nom,
                         const QString& libelle,
                         const QString& indication,
                         const QString& texte,
                         QWidget* parent)
{
    auto* champ = new AppTextField(libelle, parent);
    champ->setObjectName(nom);
    champ->definirIndication(indication);
    champ->definirTexte(texte);
    return champ;
}

QLabel* libelleErreur(const QString& nom, QWidget* parent)
{
    auto* erreur = new QLabel(parent);
    erreur->setObjectName(nom);
    erreur->setWordWrap(true);
    appliquerStyleTexte(erreur, AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)));
    // Starts hidden so that an empty message takes no room in the layout; montrerErreur() fills
    // and shows it.
    erreur->hide();
    return erreur;
}

// Each entry is a pair of shown text and stored value; the value is read back through
// currentData(). The combo box is handed out through choix, which must not be null, while the
// returned widget is the one to place in a layout.
QWidget* champChoix(const QString& libelle,
                    const QString& nom,
                    const QList<std::pair<QString, QString>>& entrees,
                    QComboBox** choix,
                    QWidget* parent)
{
    auto* champ = new QWidget(parent);
    QLabel* titre = nullptr;
    auto* disposition = dispositionChamp(champ, libelle, &titre);
    auto* liste = new QComboBox(champ);
    liste->setObjectName(nom);
    for (const auto& [texte, valeur] : entrees)
        liste->addItem(texte, valeur);
    disposition->addWidget(liste);
    *choix = liste;
    return champ;
}

// "Actif" comes first, so a combo box filled from this list starts on it.
QList<std::pair<QString, QString>> entreesStatut()
{
    return {{QStringLiteral("Actif"), QStringLiteral("actif")},
            {QStringLiteral("Inactif"), QStringLiteral("inactif")}};
}

// Without a selection currentData() is invalid and converts to an empty string, which counts as
// "actif".
QString statutChoisi(const QComboBox* choix)
{
    const QString valeur = choix->currentData().toString();
    return valeur.isEmpty() ? QStringLiteral("actif") : valeur;
}

// The confirm button does not close the dialogue: action has to call accept() itself, which lets
// it stay open on bad input. Only cancelling closes it here.
void ajouterBoutonsDialogue(QDialog* dialogue,
                            QBoxLayout* disposition,
                            const QString& confirmer,
                            std::function<void()> action)
{
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto* annuler = new SecondaryButton(
        QStringLiteral("Annuler"), [dialogue] { dialogue->reject(); }, dialogue);
    annuler->setObjectName(QStringLiteral("annuler"));
    boutons->addWidget(annuler);
    // Enter in a line edit runs the same action as the button. Only the line edits that exist now,
    // at whatever depth, are connected; one added later would not react.
    for (QLineEdit* saisie : dialogue->findChildren<QLineEdit*>())
        QObject::connect(saisie, &QLineEdit::returnPressed, dialogue, action);
    // Each connection above took its own copy of action, so it may be moved only here, after the
    // loop.
    auto* valider = new PrimaryButton(confirmer, std::move(action), dialogue);
    valider->setObjectName(QStringLiteral("valider"));
    boutons->addWidget(valider);
    disposition->addLayout(boutons);
}

void montrerErreur(QLabel* erreur, const QString& texte)
{
    erreur->setText(texte);
    erreur->show();
}
