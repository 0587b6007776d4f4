#pragma once

#include <QDialog>
#include <QString>

#include "platform/economie/app_config_frais.h"
#include "platform/values/nombre.h"

class AppTextField;
class PuceChoix;
class QLabel;

// The texts that differ between the fee breakdown dialogs.
struct TextesVentilation {
    QString titre;
    QString libelleNet;     // the field's label in the net mode
    QString libelleNetRecu; // the breakdown's last line, before the amount
};

// The withdrawal's texts: "Demander un retrait", "Montant net souhaité", "Montant net reçu : ".
TextesVentilation textesRetrait();

// A fee breakdown dialog: "Solde disponible : " and the balance ("soldeDisponible"), the entry mode
// ("modeDebit" "Montant à débiter", selected at first, or "modeNet"), the field labelled by the mode
// ("champMontant"), the fee breakdown that follows the field and the mode ("ventilation":
// "montantDebite", "fraisRetrait", "montantNetRecu") and the error line ("erreurDialogue"). "Confirmer"
// accepts a breakdown whose amount debited is at most the balance; montant() is that amount, unrounded.
class DialogueVentilationFrais final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueVentilationFrais)

public:
    DialogueVentilationFrais(TextesVentilation textes,
                             Nombre solde,
                             AppConfigFrais frais,
                             QWidget* parent = nullptr);

    Nombre montant() const { return m_montant; }

private:
    void choisirMode(bool net);
    void actualiserVentilation();
    void confirmer();

    TextesVentilation m_textes;
    Nombre m_solde;
    AppConfigFrais m_frais;
    bool m_modeNet = false;
    Nombre m_montant;
    PuceChoix* m_modeDebit = nullptr;
    PuceChoix* m_modeNetPuce = nullptr;
    AppTextField* m_champ = nullptr;
    QWidget* m_ventilation = nullptr;
    QLabel* m_debite = nullptr;
    QLabel* m_fraisTexte = nullptr;
    QLabel* m_net = nullptr;
    QLabel* m_erreur = nullptr;
};
