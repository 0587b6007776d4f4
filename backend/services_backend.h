#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

#include "backend/auth/parametres_comptes.h"
#include "backend/functions/administration/fonctions_pays.h"
#include "backend/functions/commun/registre_fonctions.h"

class ControleAccesRegles;
class MagasinDocuments;
class QTemporaryDir;
class ServeurHttp;
class ServiceComptes;
class StockageFichiers;

struct ParametresServices {
    ParametresComptes comptes;
    // Open listen connections are checked this often against their account (disabled, revoked).
    int intervalleVerificationEcouteMs = 30000;
    // A connection is closed when it has not sent a whole request this long after it opened or
    // after its last request; a listen connection, when it has not sent its token this long after
    // it opened.
    int delaiInactiviteMs = 30000;
    // Targets one listen connection may follow at once.
    int ciblesMaxEcoute = 100;
    ParametresMigrationPays migrationPays;
    // A bearer token that grants every document operation without rules; empty: none (the default).
    QByteArray jetonAdministrateur;
};

// The services beside the document store: accounts, file storage and server functions, with the
// HTTP server that serves them all under the access rules. Data in the data folder (a temporary
// folder when it is empty); with a PostgreSQL conninfo, all but the stored files' contents in that
// database. Owns the services; the store belongs to the caller and must outlive it,
// and the HTTP server it makes must be destroyed before it.
class ServicesBackend final
{
public:
    ServicesBackend(MagasinDocuments& magasin,
                    const QString& dossierDonnees,
                    const QString& postgres,
                    ParametresServices parametres);
    ~ServicesBackend();
    ServicesBackend(const ServicesBackend&) = delete;
    ServicesBackend& operator=(const ServicesBackend&) = delete;

    // The HTTP server with the document API, the accounts, storage and callable endpoints and the
    // listen channel.
    std::unique_ptr<ServeurHttp> creerServeurHttp();

    ServiceComptes& comptes() { return *m_comptes; }
    StockageFichiers& stockage() { return *m_stockage; }
    RegistreFonctions& fonctions() { return m_fonctions; }
    // The access rules of the HTTP server made last (none before), for the test rules they accept.
    ControleAccesRegles* regles() { return m_regles; }

private:
    MagasinDocuments& m_magasin;
    ParametresServices m_parametres;
    std::unique_ptr<QTemporaryDir> m_dossierTemporaire;
    std::unique_ptr<ServiceComptes> m_comptes;
    std::unique_ptr<StockageFichiers> m_stockage;
    RegistreFonctions m_fonctions;
    ControleAccesRegles* m_regles = nullptr; // owned by the HTTP server
};
