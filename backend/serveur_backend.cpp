/*
 * Builds the backend in dependency order and takes it down in reverse. The constructor only keeps
 * the options; demarrer opens the store, then creates the triggers, the services, the HTTP server
 * and the two background tasks, each from objects made before it. The accessors dereference what
 * demarrer fills, so they are usable only after it.
 */
#include "backend/serveur_backend.h"

#include <QDir>

#include "backend/dossier_prive.h"
#include "backend/echeance_forfaits.h"
#include "backend/http/serveur_http.h"
#include "backend/triggers/repartiteur_declencheurs.h"
#include "backend/versement_commissions.h"
#include "platform/values/erreur.h"

ServeurBackend::ServeurBackend(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
}

ServeurBackend::~ServeurBackend()
{
    // The tasks go first because they hold the store and the accounts, and the store goes last
    // because the others were built on it.
    m_commissions.reset();
    m_echeances.reset();
    m_http.reset();
    m_services.reset();
    m_declencheurs.reset();
    m_magasin.reset();
}

QString ServeurBackend::fichierDocuments(const QString& dossierDonnees)
{
    return QDir(dossierDonnees).filePath(baseDocuments);
}

quint16 ServeurBackend::demarrer()
{
    MagasinDocuments::Options o;
    o.horloge = m_options.horloge;
    o.indexComposites = m_options.indexComposites;
    o.postgres = m_options.postgres;
    // PostgreSQL takes precedence: the folder is then created only if one is given, and no
    // documents file is set.
    if (!m_options.postgres.isEmpty()) {
        if (!m_options.dossierDonnees.isEmpty())
            creerDossierPrive(m_options.dossierDonnees);
    } else if (m_options.dossierDonnees.isEmpty()) {
        o.fichier = QStringLiteral(":memory:");
    } else {
        creerDossierPrive(m_options.dossierDonnees);
        o.fichier = fichierDocuments(m_options.dossierDonnees);
        preparerBasePrivee(o.fichier);
    }
    m_magasin = std::make_unique<MagasinDocuments>(o);
    // Set before listening starts, so that no request is committed without this step.
    m_magasin->definirEtapeValidation(etapeValidationSysteme());
    m_declencheurs = std::make_unique<RepartiteurDeclencheurs>(*m_magasin, declencheursSysteme());
    m_services = std::make_unique<ServicesBackend>(*m_magasin, m_options.dossierDonnees, m_options.postgres,
                                                   m_options.services);
    m_http = m_services->creerServeurHttp();
    m_port = m_http->ecouter(m_options.adresse, m_options.port, m_options.services.delaiInactiviteMs);
    // Port 0 in the options asks for a free port, but 0 as a result means that listening failed.
    if (m_port == 0)
        throw Erreur(QStringLiteral("Impossible d'écouter sur %1:%2.")
                         .arg(m_options.adresse.toString(), QString::number(m_options.port)));
    // Created only once listening has succeeded, so a failed start runs neither task.
    m_echeances = std::make_unique<EcheanceForfaits>(*m_magasin, m_services->comptes());
    m_echeances->demarrer();
    m_commissions = std::make_unique<VersementCommissions>(*m_magasin, m_services->comptes());
    m_commissions->demarrer();
    return m_port;
}

QUrl ServeurBackend::url() const
{
    QUrl u;
    u.setScheme(QStringLiteral("http"));
    u.setHost(m_options.adresse.toString());
    u.setPort(m_port);
    return u;
}
