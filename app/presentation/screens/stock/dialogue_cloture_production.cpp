/*
 * Asks for the quantity produced and the location that receives it, and closes as accepted only
 * when both are usable. The constructor lays out the widgets; cloturer, run by the confirm button,
 * either shows the error line or calls accept. quantite and emplacementId read the widgets at call
 * time, so the caller reads them after acceptance while the dialog still exists.
 */
#include "app/presentation/screens/stock/dialogue_cloture_production.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"

DialogueClotureProduction::DialogueClotureProduction(const QList<AppEmplacement>& emplacements,
                                                     QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueCloture"));
    setWindowTitle(QStringLiteral("Clôturer la production"));
    setMinimumWidth(380);
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    auto* avertissement =
        new QLabel(QStringLiteral("Cette action est irréversible. Le prix de revient sera calculé "
                                  "et une entrée de stock sera créée."),
                   this);
    avertissement->setWordWrap(true);
    disposition->addWidget(avertissement);
    m_quantite = champTexte(QStringLiteral("champQuantiteProduite"), QStringLiteral("Quantité produite"),
                            QStringLiteral("Ex : 50"), {}, this);
    disposition->addWidget(m_quantite);
    QList<std::pair<QString, QString>> entrees;
    int preselection = -1; // the first default location, else the first
    // The test on preselection keeps the first default found: with defaults at indexes 1 and 3,
    // index 1 stays selected.
    for (qsizetype i = 0; i < emplacements.size(); ++i) {
        const AppEmplacement& e = emplacements[i];
        entrees.append(
            {e.site + QStringLiteral(" / ") + e.warehouse + QStringLiteral(" / ") + e.locationNum, e.id});
        if (e.estDefaut && preselection < 0)
            preselection = int(i);
    }
    if (preselection < 0 && !emplacements.isEmpty())
        preselection = 0;
    disposition->addWidget(champChoix(QStringLiteral("Emplacement de destination"),
                                      QStringLiteral("champEmplacement"), entrees, &m_emplacement, this));
    // Comes after champChoix, which fills in m_emplacement. With no locations the index is -1, the
    // current data is empty, and cloturer refuses.
    m_emplacement->setCurrentIndex(preselection);
    m_erreur = libelleErreur(QStringLiteral("erreurCloture"), this);
    disposition->addWidget(m_erreur);
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Clôturer"), [this] { cloturer(); });
}

Nombre DialogueClotureProduction::quantite() const
{
    // Text that can't be read counts as 0. cloturer refuses that text, so an accepted dialog gives
    // a value above 0.
    return lireNombrePoint(m_quantite->texte().trimmed()).value_or(Nombre(0));
}

QString DialogueClotureProduction::emplacementId() const
{
    return m_emplacement->currentData().toString();
}

void DialogueClotureProduction::cloturer()
{
    const std::optional<Nombre> quantite = lireNombrePoint(m_quantite->texte().trimmed());
    // The order matters: the optional is dereferenced only once it is known to hold a value.
    if (!quantite || !(quantite->versReel() > 0) || emplacementId().isEmpty()) {
        m_erreur->setText(QStringLiteral("Quantité et emplacement requis."));
        m_erreur->show();
        return;
    }
    accept();
}
