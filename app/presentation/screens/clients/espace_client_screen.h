#pragma once

#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include "app/data/models/clients/app_fiche_client_liee.h"
#include "platform/state/tache_partagee.h"
#include "platform/state/vue_observatrice.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;

// "Mon espace" (/espace-client), the home of a client account: "Accès non autorisé." ("accesRefuse")
// for another profile; else "Bienvenue !", the contracts to sign ("chargementContrats",
// "erreurContrats", "titreContrats", one "signer/{contratId}" per contract), "mesRendezVous", the linked
// shops ("aucuneFiche", or per file "nomBoutique/{i}", "idBoutique/{i}" and "reserver/{i}"), and under
// the scrolling part "mentionsLegales" and "seDeconnecter". Signing asks for the PIN
// ("dialogueDefinitionPin" the first time, then "dialogueSaisiePin", each with "champPin", "valider" and
// "annuler", the creation's error in "erreurPin") and the drawn signature ("dialogueSignature").
class EspaceClientScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EspaceClientScreen)

public:
    explicit EspaceClientScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    struct ContratAvecBoutique {
        QString boutiqueId;
        QString contratId;
        QString modeleNom;
    };

    void construire(Lecteur& l);
    void afficherContrats();
    void afficherFiches(const QList<AppFicheClientLiee>& fiches);
    QCoro::Task<> _chargerContratsEnAttente();
    QCoro::Task<QString> _resoudreNomBoutique(QString boutiqueId);
    QCoro::Task<> nommerTuile(QPointer<QLabel> titre, QString boutiqueId);
    QCoro::Task<> _signerContrat(ContratAvecBoutique contrat);
    // Closes with success once the server stored the new PIN.
    QCoro::Task<bool> _demanderDefinitionPin();
    // The trimmed PIN typed, none when cancelled.
    QCoro::Task<std::optional<QString>> _demanderSaisiePin();
    // The drawn signature as PNG bytes, none when closed without one.
    QCoro::Task<std::optional<QByteArray>> _demanderSignature(ContratAvecBoutique contrat);
    QCoro::Task<> seDeconnecter();

    QStackedWidget* m_pages = nullptr;
    QLabel* m_erreurProfil = nullptr;
    QWidget* m_blocContrats = nullptr;
    QVBoxLayout* m_dispositionContrats = nullptr;
    QWidget* m_blocFiches = nullptr;
    QVBoxLayout* m_dispositionFiches = nullptr;
    QList<ContratAvecBoutique> m_contrats;
    bool m_chargementContrats = true;
    bool m_chargementLance = false;
    std::optional<QString> m_erreurContrats;
    QList<AppFicheClientLiee> m_fichesAffichees;
    bool m_fichesConnues = false;
    QHash<QString, QString> m_nomsBoutiques;
    std::optional<TachePartagee<QHash<QString, QString>>> m_chargementNoms;
};
