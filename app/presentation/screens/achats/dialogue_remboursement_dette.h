#pragma once

#include <optional>

#include <QDialog>
#include <QString>

#include "platform/values/montant_mineur.h"
#include "platform/values/nombre.h"

class AppTextField;
class QComboBox;
class QLabel;

// "Enregistrer un remboursement": "Solde actuel : " and the balance shown, "Montant" ("champMontant"),
// "Mode" ("choixMode", "Espèces" first), "Notes" ("champNotes"), the till warning while "especes" is chosen
// ("avertissementCaisse", left out for a repayment that does not touch the till), the error line
// ("erreurDialogue"). "Valider" accepts only an amount above 0 and at most the balance, in the balance's
// minor units.
class DialogueRemboursementDette final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueRemboursementDette)

public:
    DialogueRemboursementDette(MontantMineur solde,
                               QWidget* parent = nullptr,
                               bool avertissementCaisse = true);

    Nombre montant() const { return m_montant; }
    QString mode() const;
    // Trimmed, none when empty.
    std::optional<QString> notes() const;

private:
    void valider();

    MontantMineur m_solde;
    Nombre m_montant;
    AppTextField* m_champMontant = nullptr;
    AppTextField* m_champNotes = nullptr;
    QComboBox* m_mode = nullptr;
    QLabel* m_avertissement = nullptr;
    QLabel* m_erreur = nullptr;
};
