#pragma once

#include <QDialog>
#include <QString>

#include "platform/values/nombre.h"

class AppTextField;
class QLabel;

// "Transférer du crédit Talvo à <nom>": "Crédit Talvo disponible : " and the balance ("soldeDisponible"),
// "Montant intégral, aucun frais.", "Montant" ("champMontant") and the error line ("erreurDialogue").
// "Confirmer" accepts only an amount above 0 and at most the balance.
class DialogueTransfertCreditTalvo final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueTransfertCreditTalvo)

public:
    DialogueTransfertCreditTalvo(const QString& nomEnfant, Nombre solde, QWidget* parent = nullptr);

    Nombre montant() const { return m_montant; }

private:
    void confirmer();

    Nombre m_solde;
    Nombre m_montant;
    AppTextField* m_champ = nullptr;
    QLabel* m_erreur = nullptr;
};
