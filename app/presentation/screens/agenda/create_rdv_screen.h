#pragma once

#include <optional>

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTime>

#include "app/data/local/tables/articles_table.h"
#include "app/data/local/tables/clients_table.h"
#include "app/data/models/boutique/app_employe.h"
#include "app/data/models/demandes/rdv_prefill_demande_catalogue.h"
#include "app/data/models/ventes/app_ligne_forfait_disponible.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SearchSelectField;

// "Nouveau rendez-vous": a plain booking, a session of a prepaid package ("modeForfait", the picker
// "champForfait") or a visitor's catalogue request. The pickers "champService", "champClient" (with "Créer
// un nouveau client") and "champCollaborateur", "boutonDate", "boutonHeure", "champDuree", the red
// "erreurRdv" and "Créer le rendez-vous" ("creerRdv"). Saved online it opens /rdv/{id}; offline it says
// the appointment will show after the synchronisation and closes; from a catalogue request it closes
// and gives the id through rdvCree.
class CreateRdvScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateRdvScreen)

public:
    CreateRdvScreen(Conteneur& conteneur,
                    std::optional<QDateTime> dateHeure,
                    std::optional<AppLigneForfaitDisponible> ligneForfait,
                    std::optional<RdvPrefillDemandeCatalogue> demande,
                    QWidget* parent = nullptr);
    ~CreateRdvScreen() override;

signals:
    // The new appointment's id, for the catalogue request that opened the form.
    void rdvCree(const QString& id);

private:
    void construire(Lecteur& l);
    QCoro::Task<> charger(QString boutiqueId);
    QWidget* formulaire();
    void rafraichir();
    void choisirService(const QString& id);
    void selectionnerForfait(const AppLigneForfaitDisponible& ligne);
    QCoro::Task<> lireServiceDuForfait(AppLigneForfaitDisponible ligne);
    void basculerModeForfait(bool actif);
    QCoro::Task<> chargerForfaits();
    void choisirDate();
    void choisirHeure();
    void enregistrer();
    QCoro::Task<> creer(QString uid, QString boutiqueId);
    QCoro::Task<std::optional<QString>> creerClient(QString texte);

    std::optional<QString> m_boutique;
    std::optional<QString> m_uid;
    bool m_creerClient = false;
    std::optional<RdvPrefillDemandeCatalogue> m_demande;
    std::optional<AppLigneForfaitDisponible> m_ligneInitiale;

    QList<ArticlesTableData> m_services;
    QList<ClientsTableData> m_clients;
    QList<AppEmploye> m_employes;
    QList<AppLigneForfaitDisponible> m_forfaits;
    std::optional<QString> m_serviceId;
    std::optional<QString> m_clientId;
    std::optional<QString> m_employeId;
    QDate m_date;
    QTime m_heure;
    bool m_modeForfait = false;
    std::optional<AppLigneForfaitDisponible> m_forfait;
    bool m_chargement = true;
    bool m_enregistrement = false;
    bool m_chargementForfaits = false;
    bool m_limiteForfaits = false;
    bool m_indiceVisiteur = false;
    std::optional<QString> m_erreur;
    QStringList m_avertissements;

    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
    QCheckBox* m_bascule = nullptr;
    QWidget* m_zoneForfaits = nullptr;
    QVBoxLayout* m_colonneForfaits = nullptr;
    QWidget* m_zoneAvertissements = nullptr;
    QVBoxLayout* m_colonneAvertissements = nullptr;
    SearchSelectField* m_choixService = nullptr;
    SearchSelectField* m_choixClient = nullptr;
    SearchSelectField* m_choixEmploye = nullptr;
    QPushButton* m_boutonDate = nullptr;
    QPushButton* m_boutonHeure = nullptr;
    QLabel* m_indice = nullptr;
    AppTextField* m_duree = nullptr;
    QLabel* m_texteErreur = nullptr;
    QWidget* m_bouton = nullptr;
    QWidget* m_indicateurEnregistrement = nullptr;
};
