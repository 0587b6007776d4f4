#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/reference/app_devise.h"
#include "platform/state/flux.h"

class BaseDocuments;

// The platform's currencies (`devises`, document id = code) and the currency of a shop
// (boutiques/{id}.devise_code). Backend failures reach the caller as the kit's ErreurCloud; nothing
// is retried. The document database must outlive the repository.
class DeviseRepository final
{
public:
    explicit DeviseRepository(BaseDocuments& documents);

    // Every currency, active or not, by document id; a new list on every change. A document whose
    // fields have the wrong types ends the stream with an error.
    Flux<QList<AppDevise>> ecouterDevises() const;

    // Writes devises/{code} in full (replacing any currency of that code); active exactly when the
    // status is "actif".
    QCoro::Task<> creerDevise(QString auteurUid,
                              QString code,
                              int decimales,
                              QString nom,
                              QString positionSymbole,
                              QString separateurMilliers,
                              QString statut,
                              QString symbole);
    // The same fields as an update of the existing devises/{code} (fails when it does not exist).
    QCoro::Task<> modifierDevise(QString auteurUid,
                                 QString code,
                                 int decimales,
                                 QString nom,
                                 QString positionSymbole,
                                 QString separateurMilliers,
                                 QString statut,
                                 QString symbole);

    // When the referential holds no currency at all, writes the starting currencies in one batch.
    QCoro::Task<> preRemplirDevisesDepart(QString auteurUid);

    // The shop's currency; the built-in XAF currency when the shop, its devise_code or that currency
    // does not exist.
    QCoro::Task<AppDevise> resoudreDeviseBoutique(QString boutiqueId);
    // Sets the shop's devise_code (not checked against the referential).
    QCoro::Task<> definirDeviseBoutique(QString auteurUid, QString boutiqueId, QString code);

private:
    BaseDocuments& m_documents;
};

// The number of decimals of the shop's currency (resoudreDeviseBoutique's), for amounts in minor units.
QCoro::Task<int> decimalesDeviseBoutique(BaseDocuments& documents, QString boutiqueId);
