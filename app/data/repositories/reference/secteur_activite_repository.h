#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/reference/app_secteur_activite.h"
#include "platform/state/flux.h"

class BaseDocuments;

// The platform's activity sectors (`secteurs_activite`, generated ids). Backend failures reach the
// caller as the kit's ErreurCloud. The document database must outlive the repository.
class SecteurActiviteRepository final
{
public:
    explicit SecteurActiviteRepository(BaseDocuments& documents);

    // Every sector, active or not, by document id; a new list on every change. A document whose
    // fields have the wrong types ends the stream with an error.
    Flux<QList<AppSecteurActivite>> ecouterSecteurs() const;

    // Adds a sector under a generated id; active exactly when the status is "actif".
    QCoro::Task<> creerSecteur(QString auteurUid, QString nom, QString statut);
    // The same fields as an update of the existing secteurs_activite/{id} (fails when it does not exist).
    QCoro::Task<> modifierSecteur(QString auteurUid, QString secteurId, QString nom, QString statut);
    // When the referential holds no sector at all, adds the twelve starting sectors in one batch.
    QCoro::Task<> preRemplirSecteursDepart(QString auteurUid);

private:
    BaseDocuments& m_documents;
};
