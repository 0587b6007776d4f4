#pragma once

#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include "app/domain/entities/app_demande_catalogue.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"

class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

// One catalogue request, live: header, processing card, visitor, basket, wished date, the visitor's
// notes and the shop's internal note ("noteInterne"), then the message line ("messageDemande") and
// the actions "Accepter", "Refuser", "Convertir" ("accepterDemande", "refuserDemande",
// "convertirDemande"). The note field is filled once from the first document received.
class DemandeCatalogueDetailScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DemandeCatalogueDetailScreen)

public:
    DemandeCatalogueDetailScreen(Conteneur& conteneur, QString demandeId, QWidget* parent = nullptr);
    ~DemandeCatalogueDetailScreen() override;

private:
    struct Droits {
        std::optional<QString> boutiqueId;
        bool traiter = false;
        bool enLigne = false;
        std::optional<QString> uid;
    };

    void suivre(const QString& boutiqueId);
    void afficher();
    QWidget* contenu(const AppDemandeCatalogue& demande);
    QWidget* carteTraitement(const AppDemandeCatalogue& demande, QWidget* parent);
    QWidget* carteVisiteur(const AppDemandeCatalogue& demande, QWidget* parent);
    QWidget* cartePanier(const AppDemandeCatalogue& demande, QWidget* parent);
    QWidget* carteNote(const AppDemandeCatalogue& demande, QWidget* parent);
    QWidget* actions(const AppDemandeCatalogue& demande, QWidget* parent);

    QCoro::Task<> changerStatut(QString statut);
    QCoro::Task<> enregistrerNote();
    QCoro::Task<> traiter();
    void montrerCarteNote();
    void copierNumero();
    void ouvrirWhatsapp();
    void montrerMessage(const QString& texte, bool erreur);

    QString m_demandeId;
    Droits m_droits;
    QString m_boutiqueSuivie;
    Abonnement m_suivi;
    // None while the first answer is awaited; then the document, none when it does not exist.
    std::optional<std::optional<AppDemandeCatalogue>> m_demande;
    bool m_echecFlux = false;
    bool m_noteRemplie = false;
    bool m_occupe = false;
    std::optional<QString> m_message;
    bool m_messageErreur = false;

    QVBoxLayout* m_colonne = nullptr;
    QPointer<QWidget> m_corps;
    QPlainTextEdit* m_note = nullptr;
};
