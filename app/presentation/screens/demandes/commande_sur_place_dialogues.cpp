/*
 * Builds the two windows used when adding a tablet, each as a coroutine that resumes once its
 * window has ended. The first asks for a name and yields it trimmed, or nothing when the user
 * gives up. The second shows the link or token just created, with a button that copies it. The
 * screen's ajouter awaits them in that order, with the repository's creation in between. Both
 * allow for the dialog vanishing with its parent during the wait.
 */
#include <memory>

#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/presentation/screens/demandes/commande_sur_place_screen.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/system/presse_papiers.h"
#include "platform/ui/dialogues.h"

namespace
{

// Closed by its "Fermer" button only: neither Escape nor the window's close does it.
class FenetreJetonCree final : public QDialog
{
public:
    using QDialog::QDialog;

    // QDialog turns Escape into reject(), so an empty body keeps the window open. done() does not
    // go through reject(), which is why "Fermer" still works.
    void reject() override {}

protected:
    // Hiding the close button does not stop a system shortcut from sending a close event, so the
    // event itself is refused.
    void closeEvent(QCloseEvent* evenement) override { evenement->ignore(); }
};

} // namespace

QCoro::Task<std::optional<QString>> demanderLibelleTablette(QWidget* parent)
{
    // A QPointer, because the parent owns the dialog and may be destroyed while this coroutine
    // waits; it then reads as null.
    QPointer<QDialog> dialogue = new QDialog(parent);
    dialogue->setObjectName(QStringLiteral("dialogueLibelleTablette"));
    dialogue->setWindowTitle(QStringLiteral("Ajouter une tablette"));
    auto* colonne = new QVBoxLayout(dialogue);
    colonne->addWidget(
        texteEcran(QStringLiteral("Ajouter une tablette"), QString(), AppTextStyles::sousTitre(), dialogue));
    auto* champ = new AppTextField(QStringLiteral("Nom de la tablette"), dialogue);
    champ->setObjectName(QStringLiteral("champLibelleTablette"));
    champ->definirIndication(QStringLiteral("Exemple : salle"));
    colonne->addWidget(champ);
    auto* boutons = new QHBoxLayout;
    // Held by both the click handler and the coroutine, so the name can still be read once the
    // dialog is gone.
    auto libelle = std::make_shared<std::optional<QString>>();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), dialogue);
    annuler->setObjectName(QStringLiteral("annulerLibelle"));
    QObject::connect(annuler, &QPushButton::clicked, dialogue, &QDialog::reject);
    auto* creer = new QPushButton(QStringLiteral("Créer"), dialogue);
    creer->setObjectName(QStringLiteral("creerLibelle"));
    QObject::connect(creer, &QPushButton::clicked, dialogue, [dialogue, champ, libelle] {
        // Spaces at both ends go before counting: " a " has size 1 and is refused, while sizes 2
        // and 40 pass and 41 does not. A refusal leaves the dialog open with the error on the
        // field.
        const QString texte = champ->texte().trimmed();
        if (texte.size() < 2 || texte.size() > 40) {
            champ->definirErreur(QStringLiteral("Le nom doit faire de 2 à 40 caractères."));
            return;
        }
        *libelle = texte;
        // The name must be stored first, since accept() ends the wait that reads it.
        dialogue->accept();
    });
    boutons->addStretch(1);
    boutons->addWidget(annuler);
    boutons->addWidget(creer);
    colonne->addLayout(boutons);
    const int resultat = co_await ouvrirEtAttendre(dialogue);
    if (dialogue)
        dialogue->deleteLater();
    // "Annuler", Escape and the window's close all reject the dialog and end here.
    if (resultat != QDialog::Accepted)
        co_return std::nullopt;
    co_return *libelle;
}

QCoro::Task<> montrerJetonCree(QWidget* parent, AppJetonCree jeton)
{
    QPointer<QDialog> dialogue = new FenetreJetonCree(parent);
    dialogue->setObjectName(QStringLiteral("fenetreJetonCree"));
    dialogue->setWindowTitle(QStringLiteral("Tablette créée"));
    dialogue->setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* colonne = new QVBoxLayout(dialogue);
    colonne->addWidget(
        texteEcran(QStringLiteral("Tablette créée"), QString(), AppTextStyles::sousTitre(), dialogue));
    // A missing lienComplet is not an error: this notice explains it, and the field below falls
    // back to the bare token.
    if (!jeton.lienComplet) {
        QLabel* sansLien = texteEcran(
            QStringLiteral(
                "Le lien du catalogue public n'est pas défini : ouvrez « Catalogue public » et définissez "
                "d'abord votre lien. Voici le jeton seul, à conserver pour cette tablette."),
            QStringLiteral("sansLienCatalogue"), AppTextStyles::texteCourant(), dialogue);
        sansLien->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(CouleursApp::erreur)));
        colonne->addWidget(sansLien);
    }
    auto* texte = new QLineEdit(jeton.lienComplet.value_or(jeton.jeton), dialogue);
    texte->setObjectName(QStringLiteral("texteJeton"));
    texte->setReadOnly(true);
    colonne->addWidget(texte);
    QLabel* avis =
        texteEcran(QStringLiteral("Copiez ce lien maintenant. Il ne sera plus affiché. Ne le partagez "
                                  "qu'avec la tablette de votre établissement."),
                   QStringLiteral("avisJeton"), AppTextStyles::texteCourant(), dialogue);
    avis->setStyleSheet(QStringLiteral("border: 1px solid #D1D5DB; border-radius: 8px; padding: 10px;"));
    colonne->addWidget(avis);
    QLabel* copie = texteEcran(QStringLiteral("Copié."), QStringLiteral("jetonCopie"),
                               AppTextStyles::texteCourant(), dialogue);
    copie->setStyleSheet(QStringLiteral("color: #16A34A;"));
    copie->hide();
    colonne->addWidget(copie);
    auto* boutons = new QHBoxLayout;
    auto* copier = new QPushButton(QStringLiteral("Copier"), dialogue);
    copier->setObjectName(QStringLiteral("copierJeton"));
    QObject::connect(copier, &QPushButton::clicked, dialogue, [texte, copie] {
        copierTexte(texte->text());
        copie->show();
    });
    auto* fermer = new QPushButton(QStringLiteral("Fermer"), dialogue);
    fermer->setObjectName(QStringLiteral("fermerJeton"));
    QObject::connect(fermer, &QPushButton::clicked, dialogue,
                     [dialogue] { dialogue->done(QDialog::Accepted); });
    boutons->addStretch(1);
    boutons->addWidget(copier);
    boutons->addWidget(fermer);
    colonne->addLayout(boutons);
    // Must come after the field is filled, as value_or reads this string when there is no link.
    jeton.jeton.fill(QLatin1Char('\0'));
    jeton.jeton.clear();
    co_await ouvrirEtAttendre(dialogue);
    // The field is a child of the dialog, so it may only be touched while the dialog exists.
    if (dialogue) {
        texte->clear();
        dialogue->deleteLater();
    }
}
