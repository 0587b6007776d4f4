#pragma once

#include <QCoroTask>
#include <QString>

#include "app/data/models/catalogue/app_config_tva.h"
#include "platform/state/flux.h"

class BaseDocuments;

// The VAT setting of a shop, the map `config_tva` of boutiques/{id}. Backend failures reach the caller
// as the kit's ErreurCloud. The document database must outlive the repository.
class ConfigTvaRepository final
{
public:
    explicit ConfigTvaRepository(BaseDocuments& documents);

    // One setting per state of the shop document (a missing document or map gives the default); a
    // config_tva that is not a map ends the stream with an error.
    Flux<AppConfigTva> ecouterConfigTva(const QString& boutiqueId) const;

    // Nothing when both settings print the same; otherwise one batch: the dotted update of the three
    // keys of config_tva (the lock and any other key kept) with the audit fields, and its journal entry.
    QCoro::Task<> definirConfigTva(AppConfigTva nouvelle,
                                   QString auteurNom,
                                   QString auteurUid,
                                   AppConfigTva precedente,
                                   QString boutiqueId);

private:
    BaseDocuments& m_documents;
};
