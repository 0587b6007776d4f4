// Test helper: writes through the kit into a local copy until it is killed, the backend reachable
// or not. Usage: ecrivain_hors_ligne URL PROJET DOSSIER_COPIE FICHIER_STOCKAGE COLLECTION
//
// The writes go in a fixed order: write 2k-1 increments COLLECTION/compteur's "n" (the document
// exists and the copy holds it), write 2k sets COLLECTION/ajout-k to {"k": k}. At start it reads the
// local copy (the queue applied) and prints "etat W" (W writes already queued), or "incoherent …"
// when the copy does not match that order; then it prints "ecrite W" once write W is in the queue.

#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QCoroTask>
#include <QTimer>

#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/system/stockage_securise.h"
#include "tests/platform/attente_erreur.h"

namespace
{

void dire(const QString& ligne)
{
    std::fputs((ligne + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 6) {
        dire(QStringLiteral("usage"));
        return 2;
    }
    OptionsCloud options;
    options.urlBackend = QUrl(args[1]);
    options.projet = args[2];
    options.dossierCopieLocale = args[3];
    options.cleApi = QStringLiteral("cle-essai");
    options.delaiReseauMs = 2000;
    StockageSecuriseFichier stockage(args[4]);
    KitCloud kit(options, stockage, Horloge::systeme());
    // With the backend down, the kept user comes back offline (restaurer() then says so).
    QCoro::waitFor(erreurDe(kit.auth().restaurer()));
    if (!kit.auth().utilisateurActuel()) {
        dire(QStringLiteral("incoherent : aucun utilisateur repris"));
        return 1;
    }
    BaseDocuments& d = kit.documents();
    const RefCollection collection = d.collection(args[5]);
    const RefDocument compteur = collection.document(QStringLiteral("compteur"));

    if (QCoro::waitFor(erreurDe(d.lire(compteur, SourceLecture::Cache))).exception) {
        dire(QStringLiteral("incoherent : le compteur n'est pas dans la copie"));
        return 1;
    }
    const qint64 increments =
        attendre(d.lire(compteur, SourceLecture::Cache)).champ(QStringLiteral("n")).versEntier();
    const InstantaneRequete ajouts = attendre(
        d.lire(RequeteCloud(collection).filtrer(QStringLiteral("k"), OperateurFiltre::SuperieurOuEgal, 1),
               SourceLecture::Cache));
    qint64 k = 0;
    for (const InstantaneDocument& a : ajouts.documents) {
        ++k;
        if (a.id() != QStringLiteral("ajout-%1").arg(a.champ(QStringLiteral("k")).versEntier())) {
            dire(QStringLiteral("incoherent : %1").arg(a.id()));
            return 1;
        }
    }
    if (increments != k && increments != k + 1) {
        dire(QStringLiteral("incoherent : %1 incréments pour %2 ajouts").arg(increments).arg(k));
        return 1;
    }
    qint64 ecrites = increments + k;
    dire(QStringLiteral("etat %1").arg(ecrites));

    std::vector<QCoro::Task<>> envois;
    QTimer cadence;
    QObject::connect(&cadence, &QTimer::timeout, &cadence, [&] {
        const qint64 w = ecrites + 1;
        if (w % 2 == 1) {
            envois.push_back(d.mettreAJour(compteur, {{QStringLiteral("n"), Sentinelle::incrementer(1)}}));
        } else {
            envois.push_back(d.definir(collection.document(QStringLiteral("ajout-%1").arg(w / 2)),
                                       {{QStringLiteral("k"), w / 2}}));
        }
        ecrites = w;
        dire(QStringLiteral("ecrite %1").arg(w));
    });
    cadence.start(1);
    return application.exec();
}
