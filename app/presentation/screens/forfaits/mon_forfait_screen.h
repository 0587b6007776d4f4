#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/forfaits/app_forfait.h"
#include "app/data/models/forfaits/app_forfait_boutique.h"
#include "app/presentation/screens/forfaits/ecran_credit_boutique.h"
#include "platform/state/etat_async.h"

class QVBoxLayout;

// The active shop's own plan, live: the credit ("soldeCredit"), the current plan ("carteForfaitActuel"
// or "aucunForfait"), the pending plan ("carteForfaitSuivant"), the automatic renewal
// ("renouvellementAuto"), the error ("erreurForfait"), "Renouveler maintenant" ("renouvelerMaintenant")
// or the busy indicator ("indicateurOccupe"), the offered plans ("forfait_<id>", "choisir_<id>"), the
// add-ons ("addon_<id>", "ajouter_<id>") and the success ("succesForfait"). It checks no right: the
// router and the entry points decide who reaches it.
class MonForfaitScreen final : public EcranCreditBoutique
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MonForfaitScreen)

public:
    explicit MonForfaitScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    struct Etat {
        std::optional<QString> boutiqueId;
        std::optional<AppForfaitBoutique> boutique; // none until the first snapshot with data
        std::optional<QList<AppForfait>> forfaits;
        EtatAsync<QList<AppForfait>> proposes;
        QList<AppAddonForfait> addons;
        std::optional<QString> uid;
        bool expire = false;
    };

    bool pret() const override;
    QWidget* contenu(QWidget* parent) override;
    void ajouterForfaitActuel(QVBoxLayout* colonne, QWidget* parent);
    void ajouterRenouvellement(QVBoxLayout* colonne, QWidget* parent);
    void ajouterProposes(QVBoxLayout* colonne, QWidget* parent);
    void ajouterComplements(QVBoxLayout* colonne, QWidget* parent);
    QString nomForfait(const QString& id) const;

    QCoro::Task<> choisirForfait(QString forfaitId);
    QCoro::Task<> choisirAddon(QString addonId);
    QCoro::Task<> renouveler();
    QCoro::Task<> definirRenouvellementAuto(bool valeur);

    Etat m_etat;
    std::optional<QString> m_succes;
};
