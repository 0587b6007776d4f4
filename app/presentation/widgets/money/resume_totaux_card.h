#pragma once

#include <QFrame>

#include "platform/economie/calcul_totaux.h"

class QLabel;
class QVBoxLayout;

// The totals card under the cart of the sale screen and of the quote and order forms.
// Rows of a label (objectName "libelle") and an amount ("montant"), each row a widget named
// "ligneResume", then the title label "titreTotal" (property styleTexte = "titre", accent = true, for
// the theme). Amounts: plain numbers with a point, the currency's decimals with VAT on, 2 without.
class ResumeTotauxCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResumeTotauxCard)

public:
    explicit ResumeTotauxCard(const ResultatTotaux& totaux, int decimales, QWidget* parent = nullptr);

    // Rebuilds the card for new totals.
    void definirTotaux(const ResultatTotaux& totaux, int decimales);

private:
    void ajouterLigne(const QString& libelle, const QString& montant);
    void viderLignes();

    QVBoxLayout* m_lignes = nullptr;
    QLabel* m_titre = nullptr;
};
