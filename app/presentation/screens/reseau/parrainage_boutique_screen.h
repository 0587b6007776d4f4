#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "app/data/repositories/reseau/parrainage_repository.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class LibelleElide;
class QFrame;
class QLabel;
class QProgressBar;
class QStackedLayout;
class PrimaryButton;

// "Parrainage": the active shop's wallet ("soldeOvami"), its referral code ("codeParrain", copied by
// "copierCode") and its id ("identifiantBoutique", "copierIdentifiant"); then, until the shop has a
// sponsor, the code field ("champCode"), the messages ("erreurParrainage", "succesParrainage") and
// "Associer" ("associer"), or the sponsor's card ("texteParrain"). The shop document is followed for its
// sponsor; at each build it is read again for the wallet and the code, and a sponsor's name is asked
// again (the values shown stay until the answers replace them).
class ParrainageBoutiqueScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ParrainageBoutiqueScreen)

public:
    explicit ParrainageBoutiqueScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    QWidget* construireContenu();
    void construire(Lecteur& l);
    QCoro::Task<> lireSoldeEtCode(QString boutiqueId, int lecture);
    QCoro::Task<> resoudreParrain(QString boutiqueId, QString parrainId, int lecture);
    QCoro::Task<> associer();
    void actualiserFormulaire();
    void actualiserParrain();

    std::optional<QString> m_boutiqueId;
    std::optional<QString> m_parrainId;
    int m_lecture = 0; // the build whose reads are awaited: older answers are dropped
    std::optional<NomParrain> m_nomParrain;
    bool m_occupe = false;
    std::optional<QString> m_erreur;
    std::optional<QString> m_succes;

    QStackedLayout* m_pages = nullptr;
    QLabel* m_solde = nullptr;
    QFrame* m_carteCode = nullptr;
    QLabel* m_code = nullptr;
    LibelleElide* m_identifiant = nullptr;
    QWidget* m_formulaire = nullptr;
    AppTextField* m_champCode = nullptr;
    QLabel* m_messageErreur = nullptr;
    QLabel* m_messageSucces = nullptr;
    PrimaryButton* m_associer = nullptr;
    QProgressBar* m_indicateur = nullptr;
    QFrame* m_carteParrain = nullptr;
    QLabel* m_texteParrain = nullptr;
};
