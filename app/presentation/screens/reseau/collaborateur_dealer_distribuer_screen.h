#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/reseau/app_acteur_reseau.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class PrimaryButton;
class QLabel;
class QListWidget;
class QProgressBar;
class RechercheDifferee;

// "Distribuer du Crédit Talvo": the collaborator searches a shop ("rechercheBoutique", 400 ms after the
// last change, 2 characters at least; "resultatsBoutiques", "aucuneBoutique", "erreurRecherche"), chooses
// it ("boutiqueChoisie"), types the amount ("montant") and distributes ("distribuer") after a confirmation.
// One key per shop and amount, kept after a failure (not after "already-exists") and forgotten on success.
class CollaborateurDealerDistribuerScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CollaborateurDealerDistribuerScreen)

public:
    explicit CollaborateurDealerDistribuerScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~CollaborateurDealerDistribuerScreen() override;

    // The key the next distribution of the same shop and amount sends again (none after success).
    std::optional<QString> cleEnAttente() const;

private:
    struct CleEnAttente {
        QString cle;
        QString boutiqueId;
        qint64 montant = 0;
    };

    QCoro::Task<> rechercher();
    void choisir(int ligne);
    std::optional<qint64> montant() const;
    bool peutDistribuer() const;
    QString cleCourante(const QString& boutiqueId, qint64 montant);
    QCoro::Task<> distribuer();
    void actualiser();

    RechercheDifferee* m_attente = nullptr;
    QList<AppBoutiqueRecherchee> m_resultats;
    std::optional<AppBoutiqueRecherchee> m_choisie;
    bool m_recherche = false;
    std::optional<QString> m_erreurRecherche;
    bool m_distribution = false;
    std::optional<QString> m_erreur;
    std::optional<CleEnAttente> m_cle;

    AppTextField* m_champRecherche = nullptr;
    QProgressBar* m_progression = nullptr;
    QLabel* m_messageRecherche = nullptr;
    QLabel* m_aucune = nullptr;
    QListWidget* m_liste = nullptr;
    QLabel* m_libelleChoisie = nullptr;
    AppTextField* m_champMontant = nullptr;
    QLabel* m_messageErreur = nullptr;
    PrimaryButton* m_bouton = nullptr;
};

// 32 characters drawn from A-Z, a-z and 0-9 by the system's secure random source.
QString nouvelleCleDistribution();
