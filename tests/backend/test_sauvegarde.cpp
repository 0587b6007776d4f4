/*
 * Runs the server program's backup, restore and check commands as separate processes on temporary
 * data folders, and judges them by exit code, output text and the files they leave. A backup is
 * taken while documents are still being written, then restored, checked and served again. Other
 * tests build archives with a single defect, or damage a data folder, and expect a refusal with a
 * precise message. The servers used to prepare the data run in scoped blocks, so that they are
 * gone before their folder is altered.
 */
#include <zip.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "backend/auth/cle_signature.h"
#include "backend/auth/service_comptes.h"
#include "backend/sauvegarde/archive_sauvegarde.h"
#include "backend/sauvegarde/manifeste_sauvegarde.h"
#include "backend/serveur_backend.h"
#include "backend/storage/stockage_fichiers.h"
#include "client_services.h"
#include "platform/values/valeur.h"

namespace
{

// The folder comes from a macro set by the build, so the server program must have been built there
// before these tests run.
const QString programme = QStringLiteral(TALVO_BINARY_DIR "/backend/talvo-serveur");
const QByteArray jetonAdministrateur = "sauvegarde";
const QString bucket = QStringLiteral("talvo-dev.appspot.com");

// The code stays at -1 when the program did not exit normally. A crash therefore cannot be
// mistaken for the exit code 1 that the refusal tests expect.
struct Resultat {
    int code = -1;
    QString sortie;
    QString erreurs;
};

// Blocks the calling thread for up to 60 seconds without running its event loop. The arguments go
// to the program one by one, without a shell, so spaces in paths need no quoting.
Resultat lancer(const QStringList& arguments)
{
    QProcess p;
    p.start(programme, arguments);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Creates ecritures/{automatic id} documents one after the other, each with its number, until stopped
// (20 000 at most); keeps the numbers whose creation the server acknowledged.
class EcrivainContinu
{
public:
    explicit EcrivainContinu(QString racine)
        : m_adresse(racine + QStringLiteral("/v1/projects/talvo-dev/databases/(default)/documents/ecritures"))
    {
    }

    void demarrer() { envoyer(); }
    // Only raises a flag: the request already sent still completes. Wait until enCours is false
    // before reading the final counts.
    void arreter() { m_arret = true; }
    bool enCours() const { return m_enCours; }
    const QList<qint64>& acquittees() const { return m_acquittees; }
    int echecs() const { return m_echecs; }

private:
    // Requests never overlap: the next one is sent from the handler that ends the previous one.
    // The acknowledged numbers are therefore in ascending order, and at most one creation is in an
    // unknown state at any moment.
    void envoyer()
    {
        QNetworkRequest requete{QUrl(m_adresse)};
        requete.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        requete.setRawHeader("Authorization", "Bearer " + jetonAdministrateur);
        // The number is used up even when the creation fails, so no two requests ever carry the
        // same one. A number stored twice can then only come from the store, the backup or the
        // restore.
        const qint64 numero = m_suivant++;
        const QByteArray corps =
            R"({"fields":{"n":{"integerValue":")" + QByteArray::number(numero) + R"("}}})";
        QNetworkReply* reponse = m_reseau.post(requete, corps);
        m_enCours = true;
        // The handler uses this object, so the writer has to outlive its pending request. The
        // reply is released with deleteLater because it must not be destroyed inside its own
        // signal.
        QObject::connect(reponse, &QNetworkReply::finished, [this, reponse, numero] {
            reponse->deleteLater();
            if (reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
                m_acquittees.append(numero);
            else
                ++m_echecs;
            // Cleared before a possible new request, which sets it again within the same handler.
            // Seen from the event loop, it is false only before the start or once the writing has
            // ended.
            m_enCours = false;
            if (!m_arret && m_suivant < 20000)
                envoyer();
        });
    }

    QString m_adresse;
    QNetworkAccessManager m_reseau;
    qint64 m_suivant = 0;
    QList<qint64> m_acquittees;
    int m_echecs = 0;
    bool m_enCours = false;
    bool m_arret = false;
};

void reglerAdministrateur(ParametresServices& p)
{
    p.jetonAdministrateur = jetonAdministrateur;
}

// How many documents of ecritures hold each number.
QMap<qint64, int> numerosEcrits(ClientServices& serveur)
{
    // A count for each number, and not a plain set, so that a document restored twice shows up as
    // 2.
    QMap<qint64, int> numeros;
    serveur.surServeur([&](ServeurBackend& b) {
        RequeteStructuree requete;
        requete.collectionId = QStringLiteral("ecritures");
        for (const DocumentStocke& d : b.magasin().executer(QStringLiteral("talvo-dev"), requete).documents)
            ++numeros[d.champs.valeur(QStringLiteral("n")).versEntier(-1)];
    });
    return numeros;
}

// One entry of a forged archive: its name, content and Unix mode.
struct EntreeBrute {
    QString nom;
    QByteArray contenu;
    // An octal Unix mode with its file type: 0100000 marks a regular file and 0600 lets its owner
    // read and write it. Other types are given explicitly by archiveRefusee.
    quint32 mode = 0100600;
};

// An archive written as a forger would, whatever its entries' kinds.
void ecrireArchiveBrute(const QString& fichier, const QList<EntreeBrute>& entrees)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(fichier).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    // QVERIFY needs a function that returns void, and on failure it leaves only this helper. The
    // test is marked as failed, but the caller goes on.
    QVERIFY(archive);
    for (const EntreeBrute& e : entrees) {
        // The last argument, 0, leaves the buffer to the caller, and libzip reads it only in
        // zip_close. The contents of entrees must therefore stay alive until then.
        zip_source_t* source =
            zip_source_buffer(archive, e.contenu.constData(), static_cast<zip_uint64_t>(e.contenu.size()), 0);
        const zip_int64_t index = zip_file_add(archive, e.nom.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        QVERIFY(index >= 0);
        // ZIP keeps the Unix mode in the upper 16 bits of the external attributes, hence the
        // shift. Declaring the system as Unix is what gives those bits that meaning.
        QCOMPARE(zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                                  ZIP_OPSYS_UNIX, e.mode << 16),
                 0);
    }
    QCOMPARE(zip_close(archive), 0);
}

QByteArray contenuDe(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Prints the whole text when the expected part is missing, since QVERIFY alone would show only the
// expression that failed.
bool contient(const QString& texte, const QString& attendu)
{
    if (!texte.contains(attendu))
        qWarning().noquote() << texte;
    return texte.contains(attendu);
}

} // namespace

// talvo-serveur sauvegarder, restaurer and verifier, run as a separate program on a data folder that a
// server uses.
class TestSauvegarde : public QObject
{
    Q_OBJECT

private slots:
    void sauvegardeSousChargeRestaureeEtVerifiee();
    void archiveRefusee_data();
    void archiveRefusee();
    void extractionBorneeALaTailleDuManifeste();
    void verifierOuvreCleEtBases_data();
    void verifierOuvreCleEtBases();
    void serveurEnMarcheRefuseLaRestaurationEtSArreteProprement();

private:
    // One temporary folder serves all the tests and is removed with this object, so each test
    // picks file names of its own inside it.
    QTemporaryDir m_racine;
};

// Writes go on while the backup runs: every write acknowledged before it began is in the restored
// store once, and the accounts, the tokens' key and the stored files come back with it.
void TestSauvegarde::sauvegardeSousChargeRestaureeEtVerifiee()
{
    const QString source = m_racine.filePath(QStringLiteral("source"));
    const QString archive = m_racine.filePath(QStringLiteral("boutique.zip"));
    const QString restaure = m_racine.filePath(QStringLiteral("restaure"));
    // The length 4 is given explicitly for the signature, and 3000 filler bytes follow. The damage
    // done at the end of the test, at offset 10, falls within that filler.
    const QByteArray logo = QByteArray("\x89PNG", 4) + QByteArray(3000, 'x');
    QList<qint64> avant;
    qint64 envoyees = 0;
    {
        ClientServices serveur(source, reglerAdministrateur);
        serveur.inscrire(QStringLiteral("chef@talvo.fr"));
        serveur.surServeur([&](ServeurBackend& b) {
            b.services().stockage().ecrire(bucket, QStringLiteral("logos/b1.png"), logo, {});
        });
        EcrivainContinu ecrivain(serveur.racine());
        ecrivain.demarrer();
        // Waits for 100 acknowledged writes so that the backup starts on a store that already has
        // content and is still being written to.
        QTRY_VERIFY_WITH_TIMEOUT(ecrivain.acquittees().size() >= 100, 30000);

        // Copied before the backup process starts. Each number in it was acknowledged earlier, so
        // each must be in the archive; for later writes, both presence and absence are correct.
        avant = ecrivain.acquittees();
        // Started directly and not through lancer: the QTRY wait below keeps the event loop
        // running, so the writer goes on sending during the backup. A blocking wait would halt the
        // writes this test is about.
        QProcess sauvegarde;
        sauvegarde.start(programme, {QStringLiteral("sauvegarder"), QStringLiteral("--data"), source,
                                     QStringLiteral("--vers"), archive});
        QTRY_VERIFY_WITH_TIMEOUT(sauvegarde.state() == QProcess::NotRunning, 60000);
        const int pendant = ecrivain.acquittees().size() - avant.size();
        ecrivain.arreter();
        // Waits for the last request to end, so that the failures and the acknowledged numbers no
        // longer change.
        QTRY_VERIFY(!ecrivain.enCours());
        QCOMPARE(ecrivain.echecs(), 0);
        QVERIFY2(sauvegarde.exitCode() == 0, sauvegarde.readAllStandardError().constData());
        QVERIFY(contient(QString::fromUtf8(sauvegarde.readAllStandardOutput()),
                         QStringLiteral("Sauvegarde écrite : ") + archive));
        qInfo("%d écritures acquittées pendant la sauvegarde", pendant);
        // No creation failed, so the numbers sent are exactly 0 to envoyees - 1, and the restored
        // store can hold none beyond them.
        envoyees = ecrivain.acquittees().size();
    }

    const Resultat restauration = lancer({QStringLiteral("restaurer"), QStringLiteral("--depuis"), archive,
                                          QStringLiteral("--data"), restaure});
    QVERIFY2(restauration.code == 0, qPrintable(restauration.erreurs));
    QVERIFY(contient(restauration.sortie, QStringLiteral("Restauration terminée dans ") + restaure));
    const Resultat verification = lancer({QStringLiteral("verifier"), QStringLiteral("--data"), restaure,
                                          QStringLiteral("--depuis"), archive});
    QVERIFY2(verification.code == 0, qPrintable(verification.erreurs));
    QVERIFY(
        contient(verification.sortie, QStringLiteral("comptes\t1\nfichiers stockés\t1\nDonnées intègres.")));

    {
        ClientServices deuxieme(restaure, reglerAdministrateur);
        const QMap<qint64, int> numeros = numerosEcrits(deuxieme);
        // A number that was lost gives 0 and a duplicated one gives 2, so this single comparison
        // catches both.
        for (const qint64 n : avant)
            QVERIFY2(numeros.value(n) == 1, qPrintable(QString::number(n)));
        // Covers the writes made during the backup as well: they may be missing, but a number that
        // is present must be there once and must have been sent.
        for (auto it = numeros.cbegin(); it != numeros.cend(); ++it) {
            QCOMPARE(it.value(), 1);
            QVERIFY(it.key() < envoyees);
        }
        QVERIFY(!deuxieme.connecter(QStringLiteral("chef@talvo.fr")).jeton.isEmpty());
        QByteArray relu;
        deuxieme.surServeur([&](ServeurBackend& b) {
            StockageFichiers& stockage = b.services().stockage();
            relu = stockage.contenu(*stockage.lire(bucket, QStringLiteral("logos/b1.png")));
        });
        QCOMPARE(relu, logo);
    }

    // A stored file damaged after the restore is reported.
    const QDir objets(QDir(restaure).filePath(StockageFichiers::dossierObjets));
    // The only stored file is the logo, so the first entry is the one to damage. One byte is
    // replaced in place and the size stays 3004, so a check of sizes alone would not notice it.
    const QString fichier = objets.filePath(objets.entryList(QDir::Files).value(0));
    QFile abime(fichier);
    QVERIFY(abime.open(QIODevice::ReadWrite));
    abime.seek(10);
    abime.write("y");
    abime.close();
    const Resultat alteration = lancer({QStringLiteral("verifier"), QStringLiteral("--data"), restaure});
    QCOMPARE(alteration.code, 1);
    QVERIFY(contient(alteration.erreurs, QStringLiteral("Fichier stocké manquant ou altéré : ") + bucket +
                                             QStringLiteral("/logos/b1.png")));
}

// The first column names the defect, which archiveRefusee also uses in its file names. The second
// is a part of the error text, precise enough to show that the archive was refused for that defect
// and not for another.
void TestSauvegarde::archiveRefusee_data()
{
    QTest::addColumn<QString>("alteration");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("tronquée") << "tronquee"
                              << "illisible";
    QTest::newRow("sans manifeste") << "sans_manifeste"
                                    << "manifeste.json absente";
    QTest::newRow("somme de contrôle") << "somme"
                                       << "documents.sqlite ne correspond pas au manifeste";
    QTest::newRow("comptages") << "comptages"
                               << "comptes : 7 attendus, 0 trouvés";
    QTest::newRow("chemin hors du dossier") << "chemin"
                                            << "entrée « ../documents.sqlite » inattendue";
    QTest::newRow("entrée en trop") << "en_trop"
                                    << "entrée « intrus » absente du manifeste";
    QTest::newRow("clé en lien symbolique") << "lien"
                                            << "l'entrée « cle_jetons » n'est pas un fichier ordinaire";
    QTest::newRow("clé en dossier") << "dossier"
                                    << "l'entrée « cle_jetons » n'est pas un fichier ordinaire";
    QTest::newRow("entrée plus grande que son manifeste")
        << "trop_grande"
        << "l'entrée « cle_jetons » n'a pas la taille du manifeste";
    QTest::newRow("manifeste qui ment sur une taille")
        << "taille_mentie"
        << "l'entrée « cle_jetons » n'a pas la taille du manifeste";
}

// A damaged or forged archive is refused before anything of the data folder is touched.
void TestSauvegarde::archiveRefusee()
{
    QFETCH(QString, alteration);
    QFETCH(QString, attendu);
    // A small data folder of a stopped server, and its genuine archive.
    const QString source = m_racine.filePath(QStringLiteral("petite"));
    const QString bonne = m_racine.filePath(QStringLiteral("petite.zip"));
    // QtTest calls this function once per row. The genuine archive is made by the first row and
    // reused by the others.
    if (!QFile::exists(bonne)) {
        {
            ClientServices serveur(source);
        }
        QCOMPARE(lancer({QStringLiteral("sauvegarder"), QStringLiteral("--data"), source,
                         QStringLiteral("--vers"), bonne})
                     .code,
                 0);
    }
    LectureArchiveSauvegarde lecture(bonne);
    ManifesteSauvegarde manifeste =
        ManifesteSauvegarde::depuisJson(lecture.lire(ManifesteSauvegarde::nomEntree));
    const QString documents = m_racine.filePath(QStringLiteral("documents.extrait"));
    lecture.extraire(QStringLiteral("documents.sqlite"), documents, manifeste.fichiers.front().taille);
    QList<QPair<QString, QString>> entrees{{QStringLiteral("documents.sqlite"), documents}};
    // The manifest is cut down to the documents database and its account and file counts are set
    // to 0 to match. The archive would then be consistent, and each row adds one defect to it.
    manifeste.fichiers = {manifeste.fichiers.front()};
    QCOMPARE(manifeste.fichiers.front().nom, QStringLiteral("documents.sqlite"));
    manifeste.comptages.comptes = 0;
    manifeste.comptages.objetsStockes = 0;

    const QString fausse = m_racine.filePath(QStringLiteral("fausse-%1.zip").arg(alteration));
    if (alteration == QLatin1String("tronquee")) {
        QFile f(bonne);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QFile t(fausse);
        QVERIFY(t.open(QIODevice::WriteOnly));
        // A ZIP archive keeps its central directory at the end, so the first half of the file has
        // none and cannot be opened.
        t.write(f.read(f.size() / 2));
    } else if (QStringList{QStringLiteral("lien"), QStringLiteral("dossier"), QStringLiteral("trop_grande"),
                           QStringLiteral("taille_mentie")}
                   .contains(alteration)) {
        // A tokens' key beside the documents: a link to another file, a directory, 4 MiB declared as 32
        // bytes, or 32 bytes declared as 64.
        const bool lien = alteration == QLatin1String("lien");
        const bool dossier = alteration == QLatin1String("dossier");
        // In a ZIP archive the content of a symbolic link is the path it points to. The other
        // cases store nothing, 4 << 20 = 4,194,304 bytes, or 32 bytes.
        const QByteArray cle = lien                                         ? QByteArray("/etc/passwd")
                               : dossier                                    ? QByteArray()
                               : alteration == QLatin1String("trop_grande") ? QByteArray(4 << 20, '\0')
                                                                            : QByteArray(32, 'k');
        const qint64 taille = alteration == QLatin1String("trop_grande")     ? 32
                              : alteration == QLatin1String("taille_mentie") ? 64
                                                                             : cle.size();
        // The checksum is that of the bytes really stored, so it is correct in all four cases. The
        // refusal can then come only from the kind of the entry or from its size.
        manifeste.fichiers.append({QStringLiteral("cle_jetons"), taille,
                                   QCryptographicHash::hash(cle, QCryptographicHash::Sha256).toHex()});
        ecrireArchiveBrute(fausse, {{ManifesteSauvegarde::nomEntree, manifeste.versJson()},
                                    {QStringLiteral("documents.sqlite"), contenuDe(documents)},
                                    {QStringLiteral("cle_jetons"), cle,
                                     lien      ? 0120777u
                                     : dossier ? 040700u
                                               : 0100600u}});
    } else if (alteration == QLatin1String("sans_manifeste")) {
        ecrireArchiveSauvegarde(fausse, QStringLiteral("autre.json"), "{}", entrees);
    } else {
        // The false checksum has 64 characters, the length of a SHA-256 in hexadecimal, so only
        // its value is wrong. The last branch takes any name not tested before it, so a new kind
        // of defect needs a branch of its own.
        if (alteration == QLatin1String("somme"))
            manifeste.fichiers.front().sha256 = QByteArray(64, '0');
        else if (alteration == QLatin1String("comptages"))
            manifeste.comptages.comptes = 7;
        else if (alteration == QLatin1String("chemin"))
            manifeste.fichiers.front().nom = QStringLiteral("../documents.sqlite");
        else
            entrees.append({QStringLiteral("intrus"), documents});
        ecrireArchiveSauvegarde(fausse, ManifesteSauvegarde::nomEntree, manifeste.versJson(), entrees);
    }

    // The folder in place keeps its data, and no working folder is left behind.
    const QString cible = m_racine.filePath(QStringLiteral("cible-%1").arg(alteration));
    QVERIFY(QDir().mkpath(cible));
    QFile existant(QDir(cible).filePath(QStringLiteral("documents.sqlite")));
    QVERIFY(existant.open(QIODevice::WriteOnly));
    existant.write("données en place");
    existant.close();
    const Resultat r = lancer(
        {QStringLiteral("restaurer"), QStringLiteral("--depuis"), fausse, QStringLiteral("--data"), cible});
    QCOMPARE(r.code, 1);
    QVERIFY(contient(r.erreurs, attendu));
    // Hidden entries are listed too, so a working folder whose name starts with a dot would also
    // be noticed.
    QCOMPARE(QDir(cible).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("documents.sqlite")}));
    QVERIFY(existant.open(QIODevice::ReadOnly));
    QCOMPARE(existant.readAll(), QByteArray("données en place"));
}

// An entry longer than the size it is read for is refused when it passes it, not written in full.
void TestSauvegarde::extractionBorneeALaTailleDuManifeste()
{
    const QString source = m_racine.filePath(QStringLiteral("bornee"));
    const QString archive = m_racine.filePath(QStringLiteral("bornee.zip"));
    {
        ClientServices serveur(source);
    }
    QCOMPARE(lancer({QStringLiteral("sauvegarder"), QStringLiteral("--data"), source,
                     QStringLiteral("--vers"), archive})
                 .code,
             0);
    LectureArchiveSauvegarde lecture(archive);
    const QString extrait = m_racine.filePath(QStringLiteral("bornee.extrait"));
    // The limit of 1000 bytes stands in for a manifest that declares too little, as the database
    // is larger than that. The file left behind, if there is one, must not exceed the limit.
    QVERIFY_THROWS_EXCEPTION(Erreur, lecture.extraire(QStringLiteral("documents.sqlite"), extrait, 1000));
    QVERIFY(QFileInfo(extrait).size() <= 1000);
}

// verifier opens what a server opens: the tokens' key and each database, beyond their counts.
void TestSauvegarde::verifierOuvreCleEtBases_data()
{
    QTest::addColumn<QString>("fichier");
    QTest::addColumn<QByteArray>("contenu"); // empty: a link to the documents database
    QTest::addColumn<QString>("attendu");
    // The content is these 11 characters themselves, written to a regular file: the key is refused
    // for its form, not for what the text names.
    QTest::newRow("clé de 11 octets")
        << QString(fichierCleSignature) << QByteArray("/etc/passwd") << "Clé des jetons malformée";
    QTest::newRow("clé en lien symbolique")
        << QString(fichierCleSignature) << QByteArray() << "n'est pas un fichier ordinaire";
    QTest::newRow("base des comptes illisible")
        << QString(ServiceComptes::baseComptes) << QByteArray(4096, 'x')
        << QString(ServiceComptes::baseComptes) + QStringLiteral(" : ne s'ouvre pas");
}

void TestSauvegarde::verifierOuvreCleEtBases()
{
    QFETCH(QString, fichier);
    QFETCH(QByteArray, contenu);
    QFETCH(QString, attendu);
    // Each row damages its folder, so the counter gives the next one a fresh folder with its own
    // key and databases.
    static int dossiers = 0;
    const QString dossier = m_racine.filePath(QStringLiteral("verifiee-%1").arg(++dossiers));
    {
        ClientServices serveur(dossier);
    }
    const QString chemin = QDir(dossier).filePath(fichier);
    // A successful removal also proves that the server had created the file, so the row does
    // replace something a server opens.
    QVERIFY(QFile::remove(chemin));
    if (contenu.isEmpty()) {
        QVERIFY(QFile::link(ServeurBackend::fichierDocuments(dossier), chemin));
    } else {
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contenu);
    }
    const Resultat r = lancer({QStringLiteral("verifier"), QStringLiteral("--data"), dossier});
    QCOMPARE(r.code, 1);
    QVERIFY(contient(r.erreurs, attendu));
    QVERIFY(!r.sortie.contains(QStringLiteral("Données intègres.")));
}

// The folder of a running server cannot be restored over; SIGTERM (the service's stop) closes the store
// in order: the databases checkpointed, no WAL left.
void TestSauvegarde::serveurEnMarcheRefuseLaRestaurationEtSArreteProprement()
{
    const QString dossier = m_racine.filePath(QStringLiteral("en-service"));
    QProcess serveur;
    // Port 0 lets the system pick a free port, so the test does not collide with another server on
    // the machine.
    serveur.start(programme, {QStringLiteral("serve"), QStringLiteral("--port"), QStringLiteral("0"),
                              QStringLiteral("--data"), dossier});
    QVERIFY(serveur.waitForStarted());
    QString sortie;
    // QTRY evaluates the expression again at each poll, and reading the output empties it. The
    // pieces are therefore added to sortie, so that a message arriving in two parts is still
    // found.
    QTRY_VERIFY_WITH_TIMEOUT((sortie += QString::fromUtf8(serveur.readAllStandardOutput()),
                              sortie.contains(QStringLiteral("à l'écoute"))),
                             20000);
    const QString archive = m_racine.filePath(QStringLiteral("en-service.zip"));
    QCOMPARE(lancer({QStringLiteral("sauvegarder"), QStringLiteral("--data"), dossier,
                     QStringLiteral("--vers"), archive})
                 .code,
             0);
    const Resultat refus = lancer({QStringLiteral("restaurer"), QStringLiteral("--depuis"), archive,
                                   QStringLiteral("--data"), dossier});
    QCOMPARE(refus.code, 1);
    QVERIFY(contient(refus.erreurs,
                     QStringLiteral("Un serveur utilise ce dossier de données : arrêtez-le d'abord.")));
    // The write-ahead log exists while the server runs. That gives its meaning to the later check
    // that none remains after the stop.
    QVERIFY(QFile::exists(ServeurBackend::fichierDocuments(dossier) + QStringLiteral("-wal")));

    serveur.terminate();
    QVERIFY(serveur.waitForFinished(20000));
    // A process killed by the signal itself would be reported as a crash, so a normal exit with
    // code 0 shows that the server handled the request to stop.
    QCOMPARE(serveur.exitStatus(), QProcess::NormalExit);
    QCOMPARE(serveur.exitCode(), 0);
    QCOMPARE(QDir(dossier).entryList({QStringLiteral("*-wal")}, QDir::Files), QStringList());
    // Stopped, the same folder is restored; its previous data is kept aside.
    const Resultat restauration = lancer({QStringLiteral("restaurer"), QStringLiteral("--depuis"), archive,
                                          QStringLiteral("--data"), dossier});
    QVERIFY2(restauration.code == 0, qPrintable(restauration.erreurs));
    QVERIFY(contient(restauration.sortie, QStringLiteral("Les données précédentes sont dans ") + dossier +
                                              QStringLiteral("/avant-restauration-")));
    QCOMPARE(lancer({QStringLiteral("verifier"), QStringLiteral("--data"), dossier,
                     QStringLiteral("--depuis"), archive})
                 .code,
             0);
}

QTEST_GUILESS_MAIN(TestSauvegarde)
#include "test_sauvegarde.moc"
