#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/agenda/app_rdv.h"
#include "app/data/models/ventes/app_ligne_forfait_disponible.h"
#include "platform/state/flux.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

class AppDatabase;
class BaseDocuments;
class Horloge;
class OfflineAwareWriteService;

// A refused appointment operation (no session left, missing sale, line or appointment, already done).
class ErreurRdv : public Erreur
{
public:
    using Erreur::Erreur;
};

// What a booking writes of an appointment besides its author and shop.
struct SaisieRdv {
    QString clientId;
    Horodatage debut;
    Nombre dureeMin = Nombre(30);
    std::optional<QString> employeId;
    QString nomService;
    QString serviceId;
    bool surbooking = false;
};

// One snapshot of an appointment: none while no document has the id; duServeur when the backend
// answered it rather than the local copy.
struct LectureRdv {
    std::optional<AppRdv> rdv;
    bool duServeur = false;
};

// The shop's appointments of boutiques/{boutiqueId}/rdv. The creation goes through the offline-aware
// writer (offline: a cache row and a queued creation); status, collaborator and sale changes are direct
// updates with the audit fields. The document database and the clock must outlive the repository.
class RdvRepository final
{
public:
    RdvRepository(BaseDocuments& documents,
                  std::shared_ptr<OfflineAwareWriteService> ecriture,
                  std::shared_ptr<AppDatabase> database,
                  const Horloge& horloge);

    // Every appointment at each snapshot, unfiltered; a document that cannot be read fails the stream.
    Flux<QList<AppRdv>> ecouterRdv(const QString& boutiqueId) const;
    // None while no document has that id.
    Flux<std::optional<AppRdv>> ecouterRdvUnique(const QString& boutiqueId, const QString& rdvId) const;
    // The same, telling the backend's answers from the local copy's.
    Flux<LectureRdv> ecouterRdvDetail(const QString& boutiqueId, const QString& rdvId) const;

    // date_heure: the start's milliseconds, rounded toward the earlier instant. The backend's id, or
    // the temporary id offline.
    QCoro::Task<QString> creerRdv(QString auteurUid, QString boutiqueId, SaisieRdv saisie);
    // Any status; "annule" also writes annule_par "boutique".
    QCoro::Task<> changerStatut(QString auteurUid, QString boutiqueId, QString statut, QString rdvId);
    // None clears the collaborator (employe_id null).
    QCoro::Task<>
    assignerEmploye(QString auteurUid, QString boutiqueId, std::optional<QString> employeId, QString rdvId);
    // statut "realise" and vente_id with the audit fields, by an update of the appointment.
    QCoro::Task<>
    marquerRealiseAvecVente(QString auteurUid, QString boutiqueId, QString rdvId, QString venteId);

    // Prepaid packages (rdv_repository_forfaits.cpp).

    // Sessions bought, less those consumed, less the line's open appointments; none for a missing sale
    // or line, or a line without nombre_seances. donneesVente spares the read of the sale.
    QCoro::Task<std::optional<Nombre>> calculerSoldeForfait(QString boutiqueId,
                                                            qint64 ligneIndex,
                                                            QString venteId,
                                                            std::optional<Carte> donneesVente = std::nullopt);
    // The package lines with sessions left among the 100 most recent validated package sales, in sale
    // then line order; sets limiteForfaitsAtteinte.
    QCoro::Task<QList<AppLigneForfaitDisponible>> listerForfaitsDisponibles(QString boutiqueId);
    // Whether the last listing's sales query reached its 100 documents.
    bool limiteForfaitsAtteinte() const { return m_limiteForfaitsAtteinte; }
    // ErreurRdv without a session left; then as creerRdv, with the two package fields.
    QCoro::Task<QString> creerRdvDepuisForfait(
        QString auteurUid, QString boutiqueId, SaisieRdv saisie, qint64 ligneIndex, QString venteId);
    // One transaction: the line's quantite_consommee + 1 and the appointment "realise". ErreurRdv, with
    // nothing written, for a missing sale, line or appointment, or an appointment already done.
    QCoro::Task<> clorerRdvPrepaye(
        QString auteurUid, QString boutiqueId, qint64 ligneIndex, QString rdvId, QString venteId);

private:
    struct LigneForfait {
        QString venteId;
        qint64 index = 0;
    };
    // creerRdv's document, with the package fields when forfait is given.
    QCoro::Task<QString>
    creer(QString auteurUid, QString boutiqueId, SaisieRdv saisie, std::optional<LigneForfait> forfait);
    QCoro::Task<> ecrireLigneLocale(QString boutiqueId, QString id, Carte donnees);
    QCoro::Task<> mettreAJour(QString auteurUid, QString boutiqueId, QString rdvId, Carte champs);

    BaseDocuments& m_documents;
    std::shared_ptr<OfflineAwareWriteService> m_ecriture;
    std::shared_ptr<AppDatabase> m_database;
    const Horloge& m_horloge;
    bool m_limiteForfaitsAtteinte = false;
};
