/*
 * Turns the figures of a simulated migration into a scrollable, read-only report. The constructor
 * runs ajouterSection() once per collection; that function writes the counters, then opens
 * collapsible blocks with ajouterBloc() and fills them through ajouterLignes() or directly. The
 * texts are built at once, including those of closed blocks, so opening a block only changes its
 * visibility and the simulation is not needed after construction.
 */
#include "app/presentation/screens/reference/dialogue_simulation_pays.h"

#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/data/models/reference/migration_pays.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/money/textes_rapport.h"

namespace
{

// "id · nom · pays : valeur[ · type]".
QString ligneDocument(const LigneSimulationPays& ligne, bool acteurs)
{
    // A missing name is dropped, but a missing country is spelled out because it is what the
    // report is about: id "a1" with no name, an empty country and type "x" gives "a1 · pays :
    // (vide) · x" for an actor.
    QStringList parties{ligne.id};
    if (ligne.nom && !ligne.nom->isEmpty())
        parties << *ligne.nom;
    parties << QStringLiteral("pays : ") +
                   (ligne.pays && !ligne.pays->isEmpty() ? *ligne.pays : QStringLiteral("(vide)"));
    if (acteurs && ligne.type)
        parties << *ligne.type;
    return parties.join(QStringLiteral(" · "));
}

// A block whose title button ("bloc") shows or hides its content; gives the content's layout.
QVBoxLayout* ajouterBloc(QVBoxLayout* disposition, const QString& titre)
{
    // The layout must already be installed on a widget: parentWidget() is null otherwise, and the
    // button and content would be created without a parent.
    auto* bouton = new QToolButton(disposition->parentWidget());
    bouton->setObjectName(QStringLiteral("bloc"));
    bouton->setText(titre);
    bouton->setCheckable(true);
    bouton->setAutoRaise(true);
    bouton->setArrowType(Qt::RightArrow);
    bouton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* contenu = new QWidget(disposition->parentWidget());
    contenu->setObjectName(QStringLiteral("contenuBloc"));
    // Hidden from the start to agree with the unchecked button and its right arrow; the handler
    // below then keeps the arrow and the visibility in step.
    contenu->hide();
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(16, 0, 0, 0);
    // The content is the context object, so the connection ends when that widget is destroyed.
    QObject::connect(bouton, &QToolButton::toggled, contenu, [bouton, contenu](bool ouvert) {
        bouton->setArrowType(ouvert ? Qt::DownArrow : Qt::RightArrow);
        contenu->setVisible(ouvert);
    });
    disposition->addWidget(bouton);
    disposition->addWidget(contenu);
    return colonne;
}

// Lists the documents of a block. An empty list still gets a line, so that an opened block is not
// blank.
void ajouterLignes(QVBoxLayout* bloc, const QList<LigneSimulationPays>& lignes, bool tronque, bool acteurs)
{
    if (lignes.isEmpty())
        ajouterTexte(bloc, QStringLiteral("Aucun."));
    for (const LigneSimulationPays& ligne : lignes)
        ajouterTexte(bloc, ligneDocument(ligne, acteurs))->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The figure is the number of lines received, so 50 lines of a cut list give "tronquée à 50
    // lignes" even when the count in the block's title is higher.
    if (tronque)
        ajouterTexte(bloc, QStringLiteral("Liste tronquée à %1 lignes.").arg(lignes.size()), true);
}

void ajouterSection(
    QVBoxLayout* d, const QString& titre, const ResumeSimulationPays& r, qint64 plafond, bool acteurs)
{
    ajouterTitreSection(d, titre);
    ajouterTexte(d, QString::number(r.lus) + QStringLiteral(" document(s) lu(s)"));
    // The counters below then cover only the documents read, which the reader must know before
    // trusting the totals.
    if (r.tronque)
        ajouterTexte(d,
                     QStringLiteral("Lecture limitée aux ") + QString::number(plafond) +
                         QStringLiteral(" premiers documents : il en reste à lire."),
                     true);
    ajouterCompteur(d, QStringLiteral("Convertis (table officielle)"), r.converti);
    ajouterCompteur(d, QStringLiteral("Corrigés (corrections / pays vide)"), r.corrige);
    ajouterCompteur(d, QStringLiteral("Total à convertir"), r.aConvertir());
    ajouterCompteur(d, QStringLiteral("Déjà convertis"), r.dejaConverti);
    ajouterCompteur(d, QStringLiteral("Ambigus"), r.ambigu);
    ajouterCompteur(d, QStringLiteral("Inconnus"), r.inconnu, r.inconnu >= 1);
    // This block exists only when something was corrected, while the blocks for ambiguous and
    // unknown documents are present even at 0 and then say "Aucun.".
    if (r.corrige > 0) {
        QVBoxLayout* bloc =
            ajouterBloc(d, QStringLiteral("Corrigés (") + QString::number(r.corrige) + QLatin1Char(')'));
        // One line per original value, with its target code and count: a value "Camerun" found 3
        // times reads "« Camerun » → CM : 3".
        for (const ValeurCorrigeePays& v : r.corrigesParValeur)
            ajouterTexte(bloc, QStringLiteral("« ") + v.valeur + QStringLiteral(" » → ") + v.code +
                                   QStringLiteral(" : ") + QString::number(v.nombre));
        if (r.corrigesParValeurTronque)
            ajouterTexte(bloc, QStringLiteral("Liste des valeurs tronquée."), true);
        if (!r.corrigesParCode.isEmpty()) {
            ajouterTitreSection(bloc, QStringLiteral("Par code cible"));
            for (const CodeCibleCorrigePays& c : r.corrigesParCode)
                ajouterTexte(bloc, c.code + QStringLiteral(" : ") + QString::number(c.nombre));
        }
    }
    ajouterLignes(ajouterBloc(d, QStringLiteral("Ambigus (") + QString::number(r.ambigu) + QLatin1Char(')')),
                  r.ambigus, r.ambigusTronque, acteurs);
    ajouterLignes(
        ajouterBloc(d, QStringLiteral("Inconnus (") + QString::number(r.inconnu) + QLatin1Char(')')),
        r.inconnus, r.inconnusTronque, acteurs);
    // Groups the unknown documents by the value they hold, outside any block so that it is seen
    // without a click.
    if (!r.valeursInconnues.isEmpty()) {
        ajouterTitreSection(d, QStringLiteral("Valeurs de pays inconnues"));
        for (const ValeurInconnuePays& v : r.valeursInconnues)
            ajouterTexte(d, v.valeur + QStringLiteral(" : ") + QString::number(v.nombre));
        if (r.valeursInconnuesTronque)
            ajouterTexte(d, QStringLiteral("Liste des valeurs tronquée."), true);
    }
}

} // namespace

DialogueSimulationPays::DialogueSimulationPays(const SimulationMigrationPays& simulation, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueSimulation"));
    setWindowTitle(QStringLiteral("Simulation de la migration"));
    setMinimumSize(560, 520);
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);

    auto* defilement = new QScrollArea(this);
    // Lets the content follow the width of the viewport; without it the widget would keep its own
    // size.
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget(defilement);
    auto* colonne = new QVBoxLayout(contenu);
    ajouterTitreSection(colonne, QStringLiteral("Simulation : rien n'a été modifié."));
    // The last argument says whether lines show a type, which is done for the network actors only.
    // Both sections share the same reading limit.
    ajouterSection(colonne, QStringLiteral("Boutiques"), simulation.boutiques,
                   simulation.plafondParCollection, false);
    ajouterSection(colonne, QStringLiteral("Acteurs du réseau"), simulation.reseau,
                   simulation.plafondParCollection, true);
    // Takes up the spare height, so that the texts stay together at the top when the blocks are
    // closed.
    colonne->addStretch(1);
    // Set once the content has its layout, as QScrollArea requires for the content to be sized and
    // shown properly.
    defilement->setWidget(contenu);
    disposition->addWidget(defilement, 1);

    // Placed outside the scroll area, so it stays in view however long the report is.
    auto* fermer = new SecondaryButton(
        QStringLiteral("Fermer"), [this] { accept(); }, this);
    fermer->setObjectName(QStringLiteral("fermer"));
    disposition->addWidget(fermer, 0, Qt::AlignRight);
}
