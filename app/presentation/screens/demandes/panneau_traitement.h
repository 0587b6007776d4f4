#pragma once

// Internal to the processing panel (panneau_traitement_*.cpp); other code opens it through
// panneau_traitement_demande.h.

#include <any>
#include <optional>

#include <QCoroTask>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/core/utils/demandes/demande_avancement.h"
#include "app/data/models/clients/app_client.h"
#include "app/domain/entities/app_demande_catalogue.h"
#include "app/domain/entities/demande_rattachables.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/router/resultat_formulaire.h"
#include "app/presentation/theme/app_text_styles.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

QLabel* lignePanneau(const QString& contenu,
                     QWidget* parent,
                     const StyleTexte& style = AppTextStyles::texteCourant(),
                     const QString& nom = {});
QLabel* erreurPanneau(const QString& contenu, QWidget* parent, const QString& nom);
QPushButton* boutonPanneau(const QString& libelle, const QString& nom, QWidget* parent);
QPushButton* boutonTextePanneau(const QString& libelle, const QString& nom, QWidget* parent);
// An amber box of that objectName holding the text.
QWidget* boiteAmbre(const QString& texte, const QString& nom, QWidget* parent);

// One record offered by a chooser: its id and its two lines.
struct EntreeRattachable {
    QString id;
    QString titre;
    QString sousTitre;
};

// The chooser of an existing record ("dialogueRattachable", 360 wide, "Fermer"): a progress line while
// the list loads, the failure text, the empty text, else one entry per record ("entreeRattachable").
// The entry chosen, or none when closed.
QCoro::Task<std::optional<EntreeRattachable>> choisirRattachable(QWidget* parent,
                                                                 QString titre,
                                                                 QCoro::Task<QList<EntreeRattachable>> liste,
                                                                 QString texteEchec,
                                                                 QString texteVide);

// The panel: its state and its frame, rebuilt whenever the state, a permission or the connectivity
// changes. The dialog it sits in is its parent.
class PanneauTraitement final : public VueObservatrice
{
public:
    PanneauTraitement(Conteneur& conteneur,
                      QString boutiqueId,
                      AppDemandeCatalogue demande,
                      QDialog* dialogue);

    // Nothing created by a form or chosen waits to be attached.
    bool rienEnAttente() const { return !m_rdvEnAttente && !m_bcEnAttente; }
    QCoro::Task<> fermer();

private:
    // A record created or chosen and not yet attached, with the message of its last attachment.
    struct EnAttente {
        QString id;
        QString articleId; // the service of an appointment
        std::optional<QString> erreur;
    };

    AvancementDemande avancement() const;
    void construire();
    QCoro::Task<> verifier();

    // Pushes a form with the panel set aside, and gives the id it announced.
    template <typename Formulaire>
    QCoro::Task<std::optional<QString>>
    ouvrirFormulaire(QString emplacement, std::any extra, void (Formulaire::*annonce)(const QString&))
    {
        QPointer<QDialog> dialogue(m_dialogue);
        dialogue->hide();
        QCoro::Task<std::optional<QString>> attente = pousserEtAttendreResultat(
            conteneur().lire(appRouterProvider), std::move(emplacement), std::move(extra), annonce);
        std::optional<QString> id = co_await std::move(attente);
        if (dialogue)
            dialogue->show();
        co_return id;
    }

    void sectionClient(QWidget* page, QVBoxLayout* colonne);
    void casSansClient(QWidget* page, QVBoxLayout* colonne, bool avecTelephone);
    void suivreClient();
    QCoro::Task<> rechercher();
    QCoro::Task<> relier(QString clientId, bool ficheCreee, QString libelle);
    QCoro::Task<> creerFiche();

    void sectionServices(QWidget* page, QVBoxLayout* colonne);
    void carteService(QWidget* page, QVBoxLayout* colonne, const AppLigneDemande& ligne);
    QCoro::Task<> verifierServices();
    QCoro::Task<> planifierRdv(AppLigneDemande ligne);
    QCoro::Task<> rattacherRdvExistant(AppLigneDemande ligne);
    QCoro::Task<> rattacherRdv(QString rdvId, QString articleId);

    void sectionProduits(QWidget* page, QVBoxLayout* colonne);
    void carteProduit(QWidget* page, QVBoxLayout* colonne, const AppLigneDemande& ligne);
    std::optional<QString> blocageProduits(bool avecDisponible) const;
    QCoro::Task<> verifierProduits();
    QCoro::Task<> creerBc(QList<AppLigneDemande> disponibles, QList<AppLigneDemande> indisponibles);
    QCoro::Task<> rattacherBcExistant();
    QCoro::Task<> rattacherBc(QString bcId);

    // One attachment (call kind 2 or 3) of the record, pending until it succeeds.
    QCoro::Task<> rattacher(AppElementConversion element);
    std::optional<EnAttente>& enAttentePour(const QString& type);
    QList<AppLigneDemande> lignesDeType(const QString& type) const;
    QStringList idsElements(const QString& type) const;

    QCoro::Task<> marquerTraitee();

    QDialog* m_dialogue;
    QString m_boutiqueId;
    AppDemandeCatalogue m_demande;
    std::optional<QString> m_clientId;
    bool m_ficheCreee = false;
    QList<AppElementConversion> m_elements;
    bool m_occupe = false;
    std::optional<QString> m_erreur;
    bool m_permissionClient = false;
    bool m_permissionRdv = false;
    bool m_permissionBc = false;
    bool m_tousBc = false;
    bool m_enLigne = false;
    std::optional<QString> m_uid;

    bool m_recherche = false;
    bool m_rechercheFaite = false;
    std::optional<QString> m_erreurRecherche;
    QList<AppClient> m_fichesTrouvees;
    std::optional<QString> m_ficheCreeeNonReliee;
    QString m_libelleFicheCreee;

    std::optional<QHash<QString, bool>> m_servicesDispo;
    bool m_verificationServices = false;
    bool m_echecServices = false;
    std::optional<QHash<QString, ProduitActuel>> m_produits;
    bool m_verificationProduits = false;
    bool m_echecProduits = false;
    std::optional<EnAttente> m_rdvEnAttente;
    std::optional<EnAttente> m_bcEnAttente;

    QVBoxLayout* m_colonne = nullptr;
    QPointer<QWidget> m_corps;
    std::optional<QString> m_clientSuivi;
    std::optional<AppClient> m_client;
    Abonnement m_suiviClient;
};
