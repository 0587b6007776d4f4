/*
 * Lays out the outcome of a migration as two sections of counters, a conclusion and two buttons.
 * The result is read only while the constructor runs, so the dialog keeps no reference to it. The
 * way it is closed tells the opener what comes next: a plain end, or another simulation.
 */
#include "app/presentation/screens/reference/dialogue_resultat_migration.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/data/models/reference/migration_pays.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/money/textes_rapport.h"

namespace
{

void ajouterSection(QVBoxLayout* d, const QString& titre, const ResumeApplicationPays& r)
{
    ajouterTitreSection(d, titre);
    ajouterTexte(d, QStringLiteral("Écrits : ") + QString::number(r.ecrits));
    ajouterTexte(d, QStringLiteral("Sautés : ") + QString::number(r.sautes));
    // The last argument flags the line as soon as one document failed; with 0 errors it is an
    // ordinary line.
    ajouterTexte(d, QStringLiteral("En erreur : ") + QString::number(r.erreurs), r.erreurs >= 1);
    // Nothing left is the normal case, so this line appears only when there is a remainder.
    if (r.restants > 0)
        ajouterTexte(d, QStringLiteral("Restants : ") + QString::number(r.restants), true);
}

} // namespace

DialogueResultatMigration::DialogueResultatMigration(const ResultatApplicationPays& resultat, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueResultat"));
    setWindowTitle(QStringLiteral("Résultat de la migration"));
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    ajouterSection(disposition, QStringLiteral("Boutiques"), resultat.boutiques);
    ajouterSection(disposition, QStringLiteral("Acteurs du réseau"), resultat.reseau);
    // Either sign is enough: with resteAFaire false, 0 errors for the shops and 2 for the network
    // still give 0 + 2 > 0, hence the incomplete message. Both branches name their label
    // "conclusion", and just one of them is created.
    if (resultat.resteAFaire || resultat.boutiques.erreurs + resultat.reseau.erreurs > 0)
        ajouterTexte(disposition,
                     QStringLiteral("Tout n'a pas été traité. Relancez la simulation, puis appliquez de "
                                    "nouveau : les documents déjà codés sont sautés."),
                     true)
            ->setObjectName(QStringLiteral("conclusion"));
    else
        ajouterTexte(disposition,
                     QStringLiteral("Migration terminée. Relancez la simulation pour le vérifier : "
                                    "« Total à convertir » doit être à 0."))
            ->setObjectName(QStringLiteral("conclusion"));

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto* fermer = new SecondaryButton(
        QStringLiteral("Fermer"), [this] { accept(); }, this);
    fermer->setObjectName(QStringLiteral("fermer"));
    boutons->addWidget(fermer);
    // The code 2 differs from QDialog::Rejected (0) and QDialog::Accepted (1), so the opener can
    // tell this button from "Fermer" and from a dismissal.
    auto* relancer = new PrimaryButton(
        QStringLiteral("Relancer la simulation"), [this] { done(relancerSimulation); }, this);
    relancer->setObjectName(QStringLiteral("relancer"));
    boutons->addWidget(relancer);
    disposition->addLayout(boutons);
}
