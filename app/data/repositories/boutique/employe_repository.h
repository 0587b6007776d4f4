#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/boutique/app_employe.h"
#include "platform/state/conteneur.h"

class BaseDocuments;

// What mettreAJourInfos writes, and the status it replaces (for the journal entry).
struct MiseAJourInfosEmploye {
    std::optional<QString> adresse;
    QString auteurNom;
    QString auteurUid;
    QString boutiqueId;
    QString employeId;
    std::optional<QString> matricule;
    QString nom;
    QString nouveauStatut;
    QString ancienStatut;
    QString telephone;
};

// What mettreAJourPermissions writes, and the map it replaces (for the journal entry).
struct MiseAJourPermissionsEmploye {
    QString auteurNom;
    QString auteurUid;
    QString boutiqueId;
    QString employeId;
    QString nomEmploye;
    Carte nouvellesPermissions;
    Carte anciennesPermissions;
};

// The collaborators of the shops (boutiques/{id}/employes). A document that cannot be read as an
// AppEmploye ends the stream that carries it with the ErreurValeur. The database must outlive it.
class EmployeRepository final
{
public:
    explicit EmployeRepository(BaseDocuments& base);

    // Every snapshot of the collection, whole, in the backend's order; a document that is not an
    // employee record is logged and left out.
    Flux<QList<AppEmploye>> ecouterEmployesDeBoutique(const QString& boutiqueId) const;
    // The collaborator's record, none while the document does not exist; a snapshot that is not an
    // employee record gives a passing error, the next one is read again.
    Flux<std::optional<AppEmploye>> ecouterEmploye(const QString& boutiqueId, const QString& uid) const;

    // Updates only: a missing document fails the call with the backend's error, as does a refusal.
    // Each sets auteur_id and modif_timestamp (server time).
    // One batch: nom, telephone, statut, matricule and adresse (none clears them) and, from "actif" to
    // another status, the "desactivation_employe" journal entry.
    QCoro::Task<> mettreAJourInfos(MiseAJourInfosEmploye infos) const;
    // One batch: the whole permissions map and, when its JSON text differs from the previous map's
    // (order of modules and actions included), the "modification_permissions_employe" journal entry.
    QCoro::Task<> mettreAJourPermissions(MiseAJourPermissionsEmploye miseAJour) const;
    QCoro::Task<> mettreAJourRoleLabel(QString auteurUid,
                                       QString boutiqueId,
                                       QString employeId,
                                       std::optional<QString> roleLabel) const;
    QCoro::Task<>
    definirAutoGestion(QString auteurUid, bool autorise, QString boutiqueId, QString employeId) const;

private:
    BaseDocuments& m_base;
};

extern const Provider<std::shared_ptr<EmployeRepository>> employeRepositoryProvider;
