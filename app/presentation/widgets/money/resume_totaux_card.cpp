/*
 * Lays out already computed totals as text rows above one title line with the final amount. The
 * constructor creates the fixed frame, then fills it through definirTotaux, which can be called
 * again for new totals: it clears the rows, chooses new ones from the VAT flag, the discount and
 * the tax groups, and resets the title.
 */
#include "app/presentation/widgets/money/resume_totaux_card.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QSizePolicy>
#include <QVBoxLayout>

#include "app/core/utils/ventes/recap_totaux.h"

ResumeTotauxCard::ResumeTotauxCard(const ResultatTotaux& totaux, int decimales, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("resumeTotauxCard"));
    setFrameShape(QFrame::StyledPanel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* disposition = new QVBoxLayout(this);
    // The rows have a layout of their own, so viderLignes can empty it without touching the title
    // below.
    m_lignes = new QVBoxLayout;
    m_lignes->setContentsMargins(0, 0, 0, 0);
    disposition->addLayout(m_lignes);
    disposition->addSpacing(8);
    m_titre = new QLabel(this);
    m_titre->setObjectName(QStringLiteral("titreTotal"));
    m_titre->setProperty("styleTexte", QStringLiteral("titre"));
    m_titre->setProperty("accent", true);
    disposition->addWidget(m_titre);

    // Must come last, as it uses m_lignes and m_titre.
    definirTotaux(totaux, decimales);
}

void ResumeTotauxCard::definirTotaux(const ResultatTotaux& totaux, int decimales)
{
    viderLignes();
    // A negative decimal count becomes 0 with VAT on; without VAT, decimales is ignored.
    const int n = totaux.avecTva ? std::max(decimales, 0) : 2;
    const auto texte = [n](Nombre x) { return QString::number(x.versReel(), 'f', n); };

    if (totaux.avecTva) {
        if (totaux.remiseGlobale != Nombre(0))
            ajouterLigne(QStringLiteral("Remise"), texte(totaux.remiseGlobale));
        ajouterLigne(QStringLiteral("Total HT"), texte(totaux.baseHt));
        // Groups at rate 0 get no row. Rates 0 and 20 thus leave a single VAT row, while 10 and 20
        // give a row each and then the sum. With one taxed group the amount comes from the overall
        // montantTva, not from the group.
        QList<GroupeTva> taxes;
        for (const GroupeTva& g : totaux.groupes) {
            if (g.taux != Nombre(0))
                taxes.append(g);
        }
        if (taxes.isEmpty()) {
            ajouterLigne(QStringLiteral("TVA"), texte(totaux.montantTva));
        } else if (taxes.size() == 1) {
            ajouterLigne(QStringLiteral("TVA ") + texteTaux(taxes.first().taux) + QStringLiteral(" %"),
                         texte(totaux.montantTva));
        } else {
            for (const GroupeTva& g : taxes) {
                ajouterLigne(QStringLiteral("TVA ") + texteTaux(g.taux) + QStringLiteral(" %"),
                             texte(Nombre(g.montantTva)));
            }
            ajouterLigne(QStringLiteral("TVA totale"), texte(totaux.montantTva));
        }
        m_titre->setText(QStringLiteral("Total à payer TTC : ") + texte(totaux.totalTtc));
    } else {
        // Without VAT and without a discount the card has no rows, just the title.
        if (totaux.remiseGlobale != Nombre(0)) {
            ajouterLigne(QStringLiteral("Sous-total"), texte(totaux.totalHt));
            ajouterLigne(QStringLiteral("Remise"), texte(totaux.remiseGlobale));
        }
        m_titre->setText(QStringLiteral("Total : ") + texte(totaux.totalTtc));
    }
}

void ResumeTotauxCard::ajouterLigne(const QString& libelle, const QString& montant)
{
    auto* ligne = new QWidget(this);
    ligne->setObjectName(QStringLiteral("ligneResume"));
    auto* disposition = new QHBoxLayout(ligne);
    disposition->setContentsMargins(0, 2, 0, 2);
    auto* gauche = new QLabel(libelle, ligne);
    gauche->setObjectName(QStringLiteral("libelle"));
    auto* droite = new QLabel(montant, ligne);
    droite->setObjectName(QStringLiteral("montant"));
    droite->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    disposition->addWidget(gauche);
    disposition->addStretch(1);
    disposition->addWidget(droite);
    m_lignes->addWidget(ligne);
}

void ResumeTotauxCard::viderLignes()
{
    // Deleting the row widget takes its two labels and inner layout with it; the layout item is
    // separate and needs its own delete.
    while (QLayoutItem* element = m_lignes->takeAt(0)) {
        delete element->widget();
        delete element;
    }
}
