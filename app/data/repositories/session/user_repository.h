#pragma once

#include <QCoroTask>
#include <QString>

class BaseDocuments;

// The owner's user document utilisateurs/{uid}. The database must outlive it.
class UserRepository final
{
public:
    explicit UserRepository(BaseDocuments& base);

    // Writes utilisateurs/{uid} whole, replacing any existing document, with the registration fields;
    // the consent's version text is the setting Reglages::versionTexteConsentement.
    QCoro::Task<> creerProfilProprietaire(QString email, QString nom, QString telephone, QString uid);

private:
    BaseDocuments& m_base;
};
