/*
 * Runs the backend inside the test process and gives tests the levers to drive it: settings for
 * kits, restarts, clocks, sent messages and direct store edits. The data folder, the port and both
 * clocks belong to the fixture, not to the server object, so redemarrer() can rebuild the server
 * around them. The backend's accounts and documents are reached through executer(), whose lambdas
 * fill locals by reference that are used once it returns.
 */
#include "backend_test_cloud.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "backend/auth/mot_de_passe.h"
#include "backend/auth/service_comptes.h"
#include "backend/serveur_embarque.h"
#include "backend/store/magasin_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"

BackendTestCloud::BackendTestCloud()
{
    // One temporary folder serves the whole process, and each fixture takes its own subfolder
    // (donnees-1, donnees-2), so two fixtures never share data.
    static QTemporaryDir dossier;
    static int numero = 0;
    m_dossier = dossier.filePath(QStringLiteral("donnees-%1").arg(++numero));
    redemarrer();
}

void BackendTestCloud::arreter()
{
    m_serveur.reset();
}

void BackendTestCloud::redemarrer()
{
    ServeurBackend::Options o;
    o.dossierDonnees = m_dossier;
    // Zero on the first start; the port read back below is asked for again on later starts, which
    // keeps the URLs already given to kits valid.
    o.port = m_port;
    o.services.comptes.projet = QStringLiteral("talvo-essai");
    o.services.comptes.limitesArgon2 = LimitesArgon2::minimales();
    o.services.comptes.horlogeMs = m_horlogeComptes.fonctionMs();
    o.horloge = m_horlogeDocuments.fonction();
    m_serveur = std::make_unique<ServeurEmbarque>(o);
    m_port = m_serveur->port();
}

// Defined here because destroying the unique_ptr needs the complete ServeurEmbarque, which the
// header only declares.
BackendTestCloud::~BackendTestCloud() = default;

OptionsCloud BackendTestCloud::options() const
{
    OptionsCloud o;
    o.urlBackend = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
    o.projet = QStringLiteral("talvo-essai");
    o.bucket = QStringLiteral("talvo-essai.appspot.com");
    o.cleApi = QStringLiteral("cle-essai");
    o.delaiReseauMs = 5000;
    return o;
}

std::unique_ptr<KitCloud> BackendTestCloud::nouveauKit(StockageSecurise& stockage) const
{
    return std::make_unique<KitCloud>(options(), stockage, Horloge::systeme());
}

QString BackendTestCloud::nouvelEmail()
{
    return QStringLiteral("n%1@essai.fr").arg(++m_compteur);
}

QString BackendTestCloud::dernierCodeSms(const QString& telephone)
{
    QString code;
    m_serveur->executer([&](ServeurBackend& s) {
        // The loop doesn't stop at a match: a later message overwrites the code of an earlier one.
        for (const MessageSortant& m : s.services().comptes().boiteEnvoi()) {
            if (m.genre == QLatin1String("code_sms") && m.destinataire == telephone) {
                code = QRegularExpression(QStringLiteral("(\\d{6})")).match(m.contenu).captured(1);
            }
        }
    });
    return code;
}

void BackendTestCloud::definirRevendications(const QString& uid, const Carte& revendications)
{
    m_serveur->executer(
        [&](ServeurBackend& s) { s.services().comptes().definirRevendications(uid, revendications); });
}

void BackendTestCloud::retirerFichesDeDepart(const QString& boutiqueId)
{
    const QString projet = options().projet;
    const QString racine = QStringLiteral("boutiques/") + boutiqueId;
    QList<Ecriture> suppressions;
    const auto chercher = [&] {
        suppressions.clear();
        m_serveur->executer([&](ServeurBackend& s) {
            for (const DocumentStocke& d : s.magasin().descendants(projet, racine)) {
                const QStringList segments = d.chemin.split(QLatin1Char('/'));
                // "boutiques/B/clients/X" has four segments and is kept; a document nested deeper
                // has six and is skipped.
                if (segments.size() == 4 && (segments[2] == QLatin1String("clients") ||
                                             segments[2] == QLatin1String("fournisseurs"))) {
                    Ecriture e;
                    e.genre = Ecriture::Genre::Suppression;
                    e.chemin = d.chemin;
                    suppressions.append(e);
                }
            }
        });
        return suppressions.size() == 2;
    };
    // The backend makes the two documents some time after the shop, so the search is repeated,
    // with this thread's events handled in between. After ten seconds the loop ends and whatever
    // the last pass found is deleted.
    const QDeadlineTimer limite(10000);
    while (!chercher() && !limite.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    m_serveur->executer([&](ServeurBackend& s) { s.magasin().valider(projet, suppressions); });
}
