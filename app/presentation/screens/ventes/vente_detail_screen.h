#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>

#include "app/data/local/tables/clients_table.h"
#include "app/data/models/agenda/app_prestation.h"
#include "app/data/models/ventes/app_avoir.h"
#include "app/data/models/ventes/app_vente_resume.h"
#include "platform/state/vue_observatrice.h"

template <typename T> class ListeRestRafraichissable;
class Observation;
class QHBoxLayout;
class VenteRepository;
struct OptionsConfirmation;
class QVBoxLayout;

// One sale of the active shop ("Détail de la vente"): a stored sale read through the detail holder the
// registry keeps under VenteRepository::cleDetailRest (refreshed after the first frame), or a sale
// queued offline ("attente-" + its queue row). Shows its totals, payment, status, delivery, conflict,
// notes and lines, and offers by state and permission the cancellation with its refund, the conflict's
// adjustment and cancellation, the delivery confirmation, the rental end and the service job's launch.
// An id that is not one path segment shows "Élément introuvable." and reads nothing.
class VenteDetailScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VenteDetailScreen)

public:
    VenteDetailScreen(Conteneur& conteneur, QString venteId, QWidget* parent = nullptr);
    ~VenteDetailScreen() override;

private:
    struct Droits {
        bool creerVente = false;
        bool annuler = false;
        bool confirmerLivraison = false;
        bool gererPrestations = false;
        bool creerClient = false;
    };

    void construire(Lecteur& l);
    void suivreVente(const QString& boutiqueId, const QString& uid);
    void suivreFile(qint64 ligne);
    void suivreVenteRejouee();
    void suivreAvoirs(const QString& boutiqueId);
    void suivrePrestations(const QString& boutiqueId);
    QCoro::Task<> chargerClients(QString boutiqueId);
    void afficher();
    QWidget* blocsVente(const AppVenteResume& vente);
    QWidget* carteLigne(const AppVenteResume& vente, int rang);
    void ajouterActions(const AppVenteResume& vente, QVBoxLayout* colonne, QWidget* parent);
    QString nomClient(const std::optional<QString>& clientId) const;
    bool estProvisoire() const;
    std::optional<qint64> idOperationLocale() const;
    void remplacerCorps(QWidget* corps);

    // The actions (vente_detail_actions.cpp).
    QCoro::Task<> annuler(AppVenteResume vente);
    QCoro::Task<std::optional<QString>> demanderClient();
    // The quick client dialog over parent, then the selectable clients read again: the new id or none.
    QCoro::Task<std::optional<QString>> creerNouveauClient(QWidget* parent);
    QCoro::Task<> annulerConflitStock(AppVenteResume vente);
    QCoro::Task<> ajusterEtRevalider(AppVenteResume vente);
    QCoro::Task<> confirmerLivraison(AppVenteResume vente);
    QCoro::Task<> terminerLocation(AppVenteResume vente, QString articleId);
    QCoro::Task<> lancerPrestation(AppVenteResume vente, int rang);
    // Busy while the steps run; "Erreur : " and the failure's text when they fail; the message on success.
    QCoro::Task<bool> executerAction(std::function<QCoro::Task<QString>()> etapes);
    // The question over the screen: true when accepted with the screen still there.
    QCoro::Task<bool> confirmer(OptionsConfirmation options);
    // executerAction of the write on the sales, then the sale read again.
    QCoro::Task<bool> ecrireEtRelire(std::function<QCoro::Task<>(VenteRepository& ventes)> ecriture,
                                     QString message);
    // A write for the shop and the signed-in user, on the sales.
    using EcritureVente =
        std::function<QCoro::Task<>(VenteRepository& ventes, const QString& boutique, const QString& uid)>;
    // Unless the shop or the user is unknown: the question, then ecrireEtRelire of the write.
    QCoro::Task<> confirmerEtEcrire(OptionsConfirmation options, EcritureVente ecriture, QString message);
    QCoro::Task<> relireApresAction();

    // The documents (vente_detail_documents.cpp).
    void ajouterDocuments(const AppVenteResume& vente, QVBoxLayout* colonne, QWidget* parent);
    QCoro::Task<> genererEtOuvrirPdf(AppVenteResume vente, std::optional<QString> formatForce = std::nullopt);
    QCoro::Task<> partagerPdf(AppVenteResume vente);
    QCoro::Task<> imprimerManuellement(AppVenteResume vente);
    void ouvrirPadSignature(const AppVenteResume& vente);
    // The walk-in answer of the sale, asked once per sale for the life of the screen (ecran may be gone).
    static QCoro::Task<bool>
    resoudreEstClientDivers(QPointer<VenteDetailScreen> ecran, QString boutiqueId, AppVenteResume vente);
    struct DocumentVente {
        QString type; // "ticket" or "facture"
        QByteArray pdf;
    };
    // The receipt or the invoice of the default kind, or of formatForce; the invoice signed when asked.
    QCoro::Task<DocumentVente> produireDocument(QString boutiqueId,
                                                AppVenteResume vente,
                                                std::optional<QString> formatForce,
                                                bool avecSignature);
    // Busy on and error cleared; then busy off and the error shown, when the view is still open.
    void commencerDocument();
    void finirDocument(std::optional<QString> erreur);

    QString m_venteId;
    bool m_idValide = true;
    std::optional<QString> m_boutique;
    int m_decimales = 0; // of the shop's currency
    std::optional<QString> m_uid;
    Droits m_droits;
    bool m_occupe = false;
    std::optional<QString> m_erreurAction;
    QList<ClientsTableData> m_clients;
    QList<ClientsTableData> m_clientsSelectionnables;
    bool m_clientsDemandes = false;
    QHash<QString, bool> m_clientsDivers;

    std::shared_ptr<ListeRestRafraichissable<AppVenteResume>> m_detail;
    bool m_venteSuivie = false;
    Abonnement m_suiviVente;
    // A queued sale: where its replay stores it, followed once its row leaves the queue.
    std::optional<QString> m_idVenteRejouee;
    std::optional<AppVenteResume> m_vente;
    bool m_venteRecue = false;
    std::exception_ptr m_erreurVente;
    std::optional<QList<AppAvoir>> m_avoirs;
    Abonnement m_suiviAvoirs;
    bool m_avoirsSuivis = false;
    std::optional<QList<AppPrestation>> m_prestations;
    Abonnement m_suiviPrestations;
    bool m_prestationsSuivies = false;

    Observation* m_partie = nullptr;
    QHBoxLayout* m_barre = nullptr;
    QPointer<QWidget> m_actualiser;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
};
