/*
 * Shows treasury exits as a list and takes a single click as the choice. The row number is the
 * link back to m_sorties, so the list widget must keep the same order and may not be sorted or
 * filtered on its own. Cancelling leaves the choice empty.
 */
#include "app/presentation/widgets/achats/dialogue_lier_sortie.h"

#include <QListWidget>
#include <QVBoxLayout>

#include "app/core/utils/texte/texte_sans_decimales.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"

DialogueLierSortie::DialogueLierSortie(QList<AppMouvementTresorerie> sorties, QWidget* parent)
    : QDialog(parent)
    , m_sorties(std::move(sorties))
{
    setObjectName(QStringLiteral("dialogueLierSortie"));
    setWindowTitle(QStringLiteral("Lier une sortie de trésorerie"));
    setMinimumWidth(380);
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    m_liste = new QListWidget(this);
    m_liste->setObjectName(QStringLiteral("listeSorties"));
    // Reads the member, because the parameter was moved from in the initialiser list.
    for (const AppMouvementTresorerie& m : m_sorties) {
        QString sousTitre = m.source + QStringLiteral(" → ") + m.destination;
        if (m.notes)
            sousTitre += QStringLiteral(" — ") + *m.notes;
        m_liste->addItem(texteSansDecimales(m.montantEnc.versReel()) + QLatin1Char('\n') + sousTitre);
    }
    connect(m_liste, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // Row 2 gives m_sorties[2]. The choice is stored before accept(), so it is already
        // readable when the accepted signal is handled.
        m_choisie = m_sorties.value(m_liste->row(item));
        accept();
    });
    disposition->addWidget(m_liste);
    auto* annuler = new SecondaryButton(
        QStringLiteral("Annuler"), [this] { reject(); }, this);
    annuler->setObjectName(QStringLiteral("annuler"));
    disposition->addWidget(annuler);
}
