/*
 * Builds a dialog for one catalogue entry, waits for it to close and returns the entry, or nothing
 * when cancelled. The confirm handler checks the name and the price, gathers the fields, then
 * accepts at once or first runs the caller's asynchronous verification, which can keep the dialog
 * open. The handler, the verification and the waiting function share the result and a "running"
 * flag through shared pointers. The result is written before accept(), since the waiting function
 * reads it as soon as the dialog has closed.
 */
#include "app/presentation/screens/forfaits/dialogue_element_catalogue.h"

#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"

QCoro::Task<std::optional<SaisieElementCatalogue>> demanderElementCatalogue(
    QWidget* parent, OptionsDialogueCatalogue options, VerificationCatalogue verification)
{
    // The parent owns the dialog and can destroy it during the wait below; the QPointer then
    // becomes null.
    QPointer<QDialog> dialogue = new QDialog(parent);
    dialogue->setObjectName(QStringLiteral("dialogueCatalogue"));
    dialogue->setWindowTitle(options.titre);
    dialogue->setMinimumWidth(480);
    auto* colonne = new QVBoxLayout(dialogue);
    ajouterTitreDialogue(dialogue, colonne)->setText(options.titre);
    QWidget* parentChamps = dialogue;
    QVBoxLayout* champs = colonne;
    // With the extra widget the fields move into a scrolling column, while the title and the
    // buttons stay in the outer layout and remain visible.
    if (options.sousDrapeau) {
        const ColonneDefilante defilante = colonneDefilante(dialogue, 0, 8);
        colonne->addWidget(defilante.zone, 1);
        parentChamps = defilante.contenu;
        champs = defilante.colonne;
        dialogue->resize(560, 680);
    }
    AppTextField* nom = champTexte(QStringLiteral("champNom"), QStringLiteral("Nom"), options.indicationNom,
                                   options.nom, parentChamps);
    AppTextField* description = champTexte(QStringLiteral("champDescription"), QStringLiteral("Description"),
                                           QStringLiteral("Optionnel"), options.description, parentChamps);
    AppTextField* tarif =
        champTexte(QStringLiteral("champTarif"), QStringLiteral("Tarif mensuel (en crédits Talvo)"),
                   options.indicationTarif, options.tarif, parentChamps);
    AppTextField* duree = champTexte(QStringLiteral("champDuree"), QStringLiteral("Durée (jours)"),
                                     QStringLiteral("Ex : 30"), options.duree, parentChamps);
    for (AppTextField* c : {nom, description, tarif, duree})
        champs->addWidget(c);
    QComboBox* statut = nullptr;
    champs->addWidget(champChoix(QStringLiteral("Statut"), QStringLiteral("champStatut"), entreesStatut(),
                                 &statut, parentChamps));
    // findData() gives -1 for a status missing from the list; qMax() then selects the first entry
    // instead of leaving the choice empty.
    statut->setCurrentIndex(qMax(0, statut->findData(options.statut)));
    auto* drapeau = new QCheckBox(options.libelleDrapeau, parentChamps);
    drapeau->setObjectName(QStringLiteral("caseDrapeau"));
    drapeau->setChecked(options.drapeau);
    champs->addWidget(drapeau);
    if (options.sousDrapeau) {
        QWidget* sousDrapeau = options.sousDrapeau(parentChamps);
        // The box was ticked or not before the connection below exists, so the starting visibility
        // has to be set by hand.
        sousDrapeau->setVisible(!options.drapeau);
        champs->addWidget(sousDrapeau);
        QObject::connect(drapeau, &QCheckBox::toggled, sousDrapeau,
                         [sousDrapeau](bool coche) { sousDrapeau->setVisible(!coche); });
    }
    QLabel* message = libelleErreur(QStringLiteral("messageDialogue"), parentChamps);
    champs->addWidget(message);
    if (options.sousDrapeau)
        champs->addStretch(1);

    const auto afficher = [message](const QString& texte) {
        message->setText(texte);
        message->setVisible(!texte.isEmpty());
    };
    // Both values are on the heap because the detached verification keeps its own hold on them and
    // does not depend on this function's frame.
    auto resultat = std::make_shared<std::optional<SaisieElementCatalogue>>();
    auto verificationEnCours = std::make_shared<bool>(false);
    const auto confirmer = [=, d = dialogue.data()] {
        // A second confirmation is ignored while a verification is still waiting, so that two of
        // them cannot run for the same dialog.
        if (*verificationEnCours)
            return;
        const std::optional<Nombre> prix = lireNombrePoint(tarif->texte().trimmed());
        // A price of 0 passes and -1 does not; a name made only of spaces counts as blank.
        if (nom->texte().trimmed().isEmpty() || !prix || prix->versReel() < 0) {
            afficher(QStringLiteral("Nom et tarif valides requis."));
            return;
        }
        SaisieElementCatalogue saisie{.nom = nom->texte().trimmed(),
                                      .description = std::nullopt,
                                      .tarif = *prix,
                                      .duree = lireNombrePoint(duree->texte().trimmed()).value_or(Nombre(30)),
                                      .statut = statutChoisi(statut),
                                      .drapeau = drapeau->isChecked()};
        if (const QString d2 = description->texte().trimmed(); !d2.isEmpty())
            saisie.description = d2;
        // Without a verification the entry is final, and the dialog closes in the same call.
        if (!verification) {
            *resultat = saisie;
            d->accept();
            return;
        }
        *verificationEnCours = true;
        // The lambda captures nothing and takes all it needs as parameters: a coroutine copies its
        // parameters into its frame, whereas captures would vanish with the temporary lambda at
        // its first suspension.
        lancerDetache(
            [](QPointer<QDialog> d, SaisieElementCatalogue saisie, VerificationCatalogue verification,
               std::function<void(QString)> afficher,
               std::shared_ptr<std::optional<SaisieElementCatalogue>> resultat,
               std::shared_ptr<bool> enCours) -> QCoro::Task<> {
                QCoro::Task<bool> verdict = verification(saisie, afficher, d);
                const bool accepte = co_await std::move(verdict);
                *enCours = false;
                // d is a QPointer here, so a dialog destroyed during the verification is left
                // alone. On refusal nothing is stored, and the flag reset above allows another
                // try.
                if (d && accepte) {
                    *resultat = saisie;
                    d->accept();
                }
            }(d, saisie, verification, afficher, resultat, verificationEnCours),
            d);
    };
    ajouterBoutonsDialogue(dialogue, colonne, options.libelleConfirmer, confirmer);
    const int fin = co_await ouvrirEtAttendre(dialogue);
    // deleteLater() waits for the event loop, so handlers of the dialog that are still on the
    // stack can finish first.
    if (dialogue)
        dialogue->deleteLater();
    if (fin != QDialog::Accepted)
        co_return std::nullopt;
    co_return *resultat;
}
