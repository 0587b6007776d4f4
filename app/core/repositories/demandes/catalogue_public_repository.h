#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "app/domain/entities/app_catalogue_reglages.h"
#include "platform/state/flux.h"

class BaseDocuments;
class Carte;

// The settings of the shop's public catalogue: read from their document, changed through four server
// functions only. A refusal of a function reaches the caller as CatalogueException with the server's
// message; any other failure passes through unchanged. The document database must outlive it.
class CataloguePublicRepository final
{
public:
    explicit CataloguePublicRepository(BaseDocuments& documents);

    // One record per snapshot; a missing document gives the defaults.
    Flux<AppCatalogueReglages> ecouterReglages(const QString& boutiqueId) const;
    QCoro::Task<> definirLien(QString boutiqueId, QString lien);
    QCoro::Task<> definirActif(QString boutiqueId, bool actif);
    QCoro::Task<> definirDemandesActives(QString boutiqueId, bool actif);
    // numero: digits, none to clear the number.
    QCoro::Task<> definirWhatsapp(QString boutiqueId, std::optional<QString> numero, bool actif);

private:
    static QCoro::Task<Carte> appeler(QString nom, Carte arguments);

    BaseDocuments& m_documents;
};
