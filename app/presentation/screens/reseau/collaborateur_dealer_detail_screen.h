#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/data/models/reseau/app_collaborateur_dealer.h"

class CollaborateurDealerRepository;
class Conteneur;
class QVBoxLayout;

// "Collaborateur": the record the route was opened with, changed only by the answers of its own
// operations: "Ajouter à l'enveloppe" ("ajouterEnveloppe"), "Fixer l'enveloppe" ("fixerEnveloppe"),
// "Désactiver" / "Réactiver" ("changerStatut") and "Voir l'historique" ("voirHistorique"); the messages
// ("messageInfo", "messageErreur") and the history ("historiqueEnveloppe"). Without a record, a way back
// to the list ("retourListe").
class CollaborateurDealerDetailScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CollaborateurDealerDetailScreen)

public:
    CollaborateurDealerDetailScreen(Conteneur& conteneur,
                                    std::optional<AppCollaborateurDealer> collaborateur,
                                    QWidget* parent = nullptr);

    // What an operation's answer changes: the message shown, and the record's new status or envelope.
    struct ReponseOperation {
        QString message;
        std::optional<QString> statut;
        std::optional<qint64> enveloppeRestante;
    };

private:
    using Operation =
        std::function<QCoro::Task<ReponseOperation>(std::shared_ptr<CollaborateurDealerRepository>)>;

    QCoro::Task<> _executer(Operation operation);
    QCoro::Task<> _ajouter();
    QCoro::Task<> _fixer();
    QCoro::Task<> _changerStatut();
    QCoro::Task<> _voirHistorique();
    QCoro::Task<bool> _confirmer(QString titre, QString texte);
    void afficher();
    QWidget* corps();

    Conteneur& m_conteneur;
    std::optional<AppCollaborateurDealer> m_collaborateur;
    bool m_occupe = false;
    std::optional<QString> m_info;
    std::optional<QString> m_erreur;
    std::optional<QList<AppLigneHistoriqueEnveloppe>> m_historique;
    bool m_historiqueEnChargement = false;
    std::optional<QString> m_erreurHistorique;
    QPointer<QWidget> m_corps;
    QVBoxLayout* m_zoneCorps = nullptr;
};
