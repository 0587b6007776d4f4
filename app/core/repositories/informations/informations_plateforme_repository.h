#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include "app/core/models/app_information_plateforme.h"
#include "platform/state/conteneur.h"
#include "platform/state/flux.h"

class BaseDocuments;

// What a create or an edit of a message writes.
struct SaisieInformation {
    QString titre;
    QString contenu;
    QString type;
    std::optional<QString> lienExterne;
    QStringList publicCible;
    QStringList secteursActiviteIds;
    QStringList modulesConcernes;
};

// The platform's messages (`informations_plateforme`, generated ids). Each stream sorts its records by
// publication date, newest first (undated ones as of 1 January 2000, local time); a document of the wrong
// kinds fails it. Write failures reach the caller. The database must outlive it.
class InformationsPlateformeRepository final
{
public:
    explicit InformationsPlateformeRepository(BaseDocuments& documents);

    // Active announcements and update notices.
    Flux<QList<AppInformationPlateforme>> ecouterInformationsActives() const;
    Flux<QList<AppInformationPlateforme>> ecouterFormationsActives() const;
    Flux<QList<AppInformationPlateforme>> ecouterToutesLesInformations() const;

    // Published now (server time) and active.
    QCoro::Task<> creerInformation(QString auteurUid, SaisieInformation saisie);
    // The older single sector and module fields deleted; the publication date and the flag kept.
    QCoro::Task<> modifierInformation(QString auteurUid, QString id, SaisieInformation saisie);
    QCoro::Task<> definirActif(bool actif, QString auteurUid, QString id);

private:
    BaseDocuments& m_documents;
};

extern const Provider<std::shared_ptr<InformationsPlateformeRepository>>
    informationsPlateformeRepositoryProvider;
