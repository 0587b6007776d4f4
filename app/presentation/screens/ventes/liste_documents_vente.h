#pragma once

#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/session/app_user_profile.h"
#include "app/presentation/screens/ventes/statuts_documents_vente.h"
#include "platform/state/abonnement.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"
#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

class ListSearchField;
class QPushButton;
class QVBoxLayout;
class SelecteurEmploye;

// One quote or client order as its list shows it.
struct ResumeDocumentVente {
    QString id;
    QString numero;
    QString clientId;
    std::optional<QString> auteurId;
    std::optional<QDateTime> dateCreation;
    PresentationStatut statut;
    Nombre totalTtc;
};

// The list that the quote and client-order lists share: newest first (undated as 1 January 2000), the
// collaborator picker ("selecteurCollaborateur") for those who see everybody's documents, otherwise the
// user's own (by auteur_id), the search box ("recherche") over "number client dd/MM/yyyy", the rows
// ("ligneDocument": "numeroDocument", "clientDocument", "dateDocument", "statutDocument",
// "montantDocument", the total rounded to a whole number) that open the detail, the empty text
// ("aucunDocument") and the "+" button ("ajouterDocument"). A progress indicator ("chargement") while the
// shop, the permissions, the cached clients or the first list are missing; "— Accès restreint —"
// ("accesRestreint") without the permission.
class ListeDocumentsVente : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListeDocumentsVente)

public:
    struct Textes {
        QString titre;
        QString actionVoir;     // of module caisse: the screen at all
        QString actionVoirTous; // of module caisse: every collaborator's documents
        QString indication;     // of the search box
        QString vide;
        QString routeDetail; // the detail's route, before the id
        QString routeNouveau;
        QString icone;
    };

    ~ListeDocumentsVente() override;

protected:
    ListeDocumentsVente(Conteneur& conteneur, Textes textes, QWidget* parent);
    // Starts following; the screen calls it once constructed.
    void demarrer();
    // The shop's documents, followed live; an unreadable document fails the stream.
    virtual Flux<QList<ResumeDocumentVente>> ecouter(const QString& boutiqueId) const = 0;

    void resizeEvent(QResizeEvent* evenement) override;

private:
    QCoro::Task<> chargerClients(QString boutiqueId);
    void afficherEtat();
    void afficherListe();
    void remplacerCorps(QWidget* corps);
    QString nomClient(const QString& clientId) const;
    QWidget* ligne(const ResumeDocumentVente& d, QWidget* parent);

    Textes m_textes;
    std::optional<QString> m_boutique;
    std::optional<AppUserProfile> m_profil;
    std::optional<Carte> m_permissions;
    bool m_clientsDemandes = false;
    std::optional<QHash<QString, QString>> m_clients; // id → nom, read once
    std::optional<QList<ResumeDocumentVente>> m_documents;
    std::optional<QString> m_collaborateur;
    QString m_uid;
    bool m_tous = false;
    QString m_suiviCle;
    Abonnement m_suivi;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
    QVBoxLayout* m_zoneListe = nullptr;
    QPointer<QWidget> m_contenuListe;
    QPointer<ListSearchField> m_recherche;
    QPushButton* m_ajouter = nullptr;
};
