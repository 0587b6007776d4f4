#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/forfaits/app_mouvements_boutique.h"
#include "app/presentation/screens/forfaits/ecran_credit_boutique.h"
#include "platform/economie/app_config_frais.h"

// The active shop's wallet, live: "Solde Ovami" ("soldeOvami") with "Demander un retrait"
// ("demanderRetrait") and "Convertir en crédit Talvo" ("convertirCredit"), the error ("erreurWallet"),
// then the two closed histories ("historiqueOvami", "historiqueCredit") of rows "mouvement_<id>"
// ("titre", "sousTitre", "montant"). It checks no right: the router and the entry points decide who
// reaches it.
class MonWalletBoutiqueScreen final : public EcranCreditBoutique
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MonWalletBoutiqueScreen)

public:
    explicit MonWalletBoutiqueScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    struct Etat {
        std::optional<QString> boutiqueId;
        Nombre solde;
        AppConfigFrais fraisRetrait;
        AppConfigFrais bonusConversion;
        bool reglagesRecus = false; // fees and bonus read: the dialogs show them
        QList<AppMouvementWalletBoutique> mouvementsWallet;
        QList<AppMouvementCreditTalvo> mouvementsCredit;
    };

    bool pret() const override;
    QWidget* contenu(QWidget* parent) override;
    QCoro::Task<> convertir();
    QCoro::Task<> retirer();

    Etat m_etat;
    // The histories opened by the user, kept across rebuilds.
    bool m_historiqueOvamiOuvert = false;
    bool m_historiqueCreditOuvert = false;
};
