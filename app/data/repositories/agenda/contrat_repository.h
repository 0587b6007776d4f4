#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/agenda/app_contrat.h"
#include "platform/state/flux.h"

class BaseDocuments;

// One reading of a contract: none while the document does not exist; duServeur once the backend answered.
struct LectureContrat {
    std::optional<AppContrat> contrat;
    bool duServeur = false;
};

// The contracts of boutiques/{boutiqueId}/contrats, directly through the kit (not the offline-aware
// writer). The streams leave out the temporary signing documents ({id}_sig{i}, temporaire true).
class ContratRepository final
{
public:
    explicit ContratRepository(BaseDocuments& documents);

    // Fails with "Un contrat doit avoir entre 1 et 4 signataire(s)." before any write unless there are
    // 1 to 4 signatories; otherwise one add (the caller trims the texts); the new id.
    QCoro::Task<QString> creerContrat(QString auteurUid,
                                      QString boutiqueId,
                                      QString contenu,
                                      QString modeleNom,
                                      std::optional<QString> rdvId,
                                      QList<AppSignataire> signataires);
    Flux<QList<AppContrat>> ecouterContrats(const QString& boutiqueId) const;
    // None while the document does not exist.
    Flux<std::optional<AppContrat>> ecouterContratUnique(const QString& boutiqueId,
                                                         const QString& contratId) const;
    // The same with whether the reading came from the backend.
    Flux<LectureContrat> ecouterContratDetail(const QString& boutiqueId, const QString& contratId) const;
    // The contracts with a client signatory of that id, in the order received.
    Flux<QList<AppContrat>> ecouterContratsDuClient(const QString& boutiqueId, const QString& clientId) const;
    // Updates pdf_url alone, without author, device or time.
    QCoro::Task<> enregistrerPdfUrl(QString boutiqueId, QString contratId, QString url);

private:
    BaseDocuments& m_documents;
};
