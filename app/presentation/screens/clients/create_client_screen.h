#pragma once

#include <optional>

#include <QDateTime>
#include <QPointer>
#include <QString>

#include "app/data/models/clients/app_client.h"
#include "app/domain/entities/client_prefill_demande_catalogue.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"

class AppPhoneField;
class AppTextField;
class BarreApplication;
class BoutonOuProgression;
class Observation;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The client form: a new file ("Nouveau client", no id) or an existing one ("Modifier le client"), read
// once from the backend. Fields "champNom", "champPrenom", the phone "champTelephone", and under the
// section "Informations complémentaires" ("sectionInfos", open with a prefill) "champEmail", the date
// button "boutonDateNaissance", "champAdresse", "champNotes" and, for an existing file, "choixStatut";
// the error line "erreur"; for an existing file the QR image ("imageQrCode") and the sections "Avoirs"
// ("sectionAvoirs") and "Contrats" ("sectionContrats"); the button "boutonPrincipal". Needs
// clients.creer_modifier_client; the walk-in client's file shows only "texteClientDivers". A file created
// from a catalogue request is announced by clientCree and the form closes.
class CreateClientScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateClientScreen)

public:
    CreateClientScreen(Conteneur& conteneur,
                       std::optional<QString> clientId = std::nullopt,
                       std::optional<ClientPrefillDemandeCatalogue> prefill = std::nullopt,
                       QWidget* parent = nullptr);
    ~CreateClientScreen() override;

    bool chargementEnCours() const { return m_chargement; }
    bool enregistrementEnCours() const { return m_enregistrement; }

signals:
    // The new file's id, for the catalogue request that opened the form.
    void clientCree(const QString& clientId);

private:
    void construire(Lecteur& l);
    void definirTitre(const QString& titre);
    void remplacerCorps(QWidget* corps);
    QWidget* construireFormulaire();
    QWidget* sectionAvoirs(const QString& boutiqueId);
    QWidget* sectionContrats(const QString& boutiqueId);
    void afficherDateNaissance();
    void definirEnregistrement(bool enCours);
    QCoro::Task<> charger(QString boutiqueId);
    QCoro::Task<> choisirDateNaissance();
    QCoro::Task<> enregistrer();
    QCoro::Task<> verifierLiaisonCompte(QString boutiqueId, QString telephone);

    std::optional<QString> m_clientId;
    std::optional<ClientPrefillDemandeCatalogue> m_prefill;
    std::optional<AppClient> m_client;
    bool m_chargement = true;
    bool m_enregistrement = false;
    QString m_telephone;
    std::optional<QDateTime> m_dateNaissance;
    QString m_statut = QStringLiteral("actif");

    Observation* m_vue = nullptr;
    BarreApplication* m_barre = nullptr;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
    QPointer<QWidget> m_formulaire;
    AppTextField* m_nom = nullptr;
    AppTextField* m_prenom = nullptr;
    AppPhoneField* m_champTelephone = nullptr;
    AppTextField* m_email = nullptr;
    QPushButton* m_boutonDate = nullptr;
    AppTextField* m_adresse = nullptr;
    AppTextField* m_notes = nullptr;
    QComboBox* m_choixStatut = nullptr;
    QLabel* m_erreur = nullptr;
    BoutonOuProgression* m_action = nullptr;
    Abonnement m_avoirs;
    Abonnement m_contrats;
};
