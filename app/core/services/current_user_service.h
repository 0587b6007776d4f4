#pragma once

#include <QCoroTask>

class BaseDocuments;
struct AppUserProfile;

// The last-connection and information-read markers of the signed-in user. The database must outlive it.
class CurrentUserService final
{
public:
    explicit CurrentUserService(BaseDocuments& base);

    // derniere_connexion = server time, merged into the document of the profile's kind; for employees
    // and the other kinds one batch over boutiques/{id}/employes/{uid} of every shop of the profile where
    // that record exists and is active (committed even when empty); nothing for a dealer collaborator.
    QCoro::Task<> mettreAJourDerniereConnexion(AppUserProfile profil);
    // Network actor: the server function marquerInformationsLuesReseau; owner and employee:
    // derniere_info_lue = server time merged into their documents; nothing for the other kinds.
    QCoro::Task<> marquerInformationsLues(AppUserProfile profil);

private:
    QCoro::Task<> fusionnerDansEmployes(AppUserProfile profil, QString champ);

    BaseDocuments& m_base;
};
