#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

class BaseDocuments;
class Horloge;
struct AppBoutiqueResume;
struct NouvelleBoutique;

// The shop documents boutiques/{id}. The database and the clock must outlive it.
class BoutiqueRepository final
{
public:
    BoutiqueRepository(BaseDocuments& documents, const Horloge& horloge);

    // Adds the shop document, then adds its id to boutiques_ids of utilisateurs/{owner}; gives the id.
    // Two separate writes: when the second fails, the shop stays and the failure is passed on.
    QCoro::Task<QString> creerBoutique(NouvelleBoutique boutique);
    // date_creation of the shop, or now when the document or the field is missing.
    QCoro::Task<QDateTime> lireDateCreation(QString boutiqueId);
    // The shops whose proprietaire_uid is the uid ("Boutique" for a shop without nom_enc).
    QCoro::Task<QList<AppBoutiqueResume>> listerBoutiquesDuProprietaire(QString uid);

private:
    BaseDocuments& m_documents;
    const Horloge& m_horloge;
};
