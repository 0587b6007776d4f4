#pragma once

#include <QDialog>

#include "platform/economie/app_config_frais.h"
#include "platform/values/nombre.h"

class AppTextField;
class QLabel;

// "Convertir en crédit Talvo": "Solde Ovami disponible : " and the balance ("soldeDisponible"), "Montant"
// ("champMontant"), the preview that follows the field ("apercuConversion": "montantDemande",
// "bonusConversion", "totalCredite") and the error line ("erreurDialogue"). "Confirmer" accepts only an
// amount above 0 and at most the balance.
class DialogueConversionWallet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueConversionWallet)

public:
    DialogueConversionWallet(Nombre solde, AppConfigFrais bonus, QWidget* parent = nullptr);

    Nombre montant() const { return m_montant; }

private:
    void actualiserApercu();
    void confirmer();

    Nombre m_solde;
    AppConfigFrais m_bonus;
    Nombre m_montant;
    AppTextField* m_champ = nullptr;
    QWidget* m_apercu = nullptr;
    QLabel* m_demande = nullptr;
    QLabel* m_bonusTexte = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_erreur = nullptr;
};
