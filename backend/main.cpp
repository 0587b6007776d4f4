// talvo-serveur: the stand-in backend as a program.
//   talvo-serveur serve --port P --data DIR [--host ADDRESS] [--projet P] [--postgres CONNINFO]
//   talvo-serveur ADMIN-COMMAND --data DIR ...   (commandes_admin.h)
// A serving process holds the data folder's lock and seeds the empty reference collections first.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QSocketNotifier>

#include "backend/commandes_admin.h"
#include "backend/index_composites_declares.h"
#include "backend/semis_references.h"
#include "backend/serveur_backend.h"
#include "backend/verrou_donnees.h"
#include "platform/values/erreur.h"

namespace
{

// The handler writes to the first end and the event loop watches the second. They are global
// because a signal handler receives nothing but the signal number.
int extremitesSignal[2] = {-1, -1};

// write() is among the few calls allowed in a signal handler. The byte's value does not matter:
// its arrival is what wakes the loop.
void signalerArret(int)
{
    const char octet = 1;
    [[maybe_unused]] const ssize_t ecrit = ::write(extremitesSignal[0], &octet, 1);
}

// SIGTERM (the service's stop) and SIGINT end the event loop, from the loop itself (a signal handler
// may only write to a socket), so that the server closes in order: no new request, then the store,
// its databases checkpointed and closed.
bool arreterSurSignal(QCoreApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, extremitesSignal) != 0)
        return false;
    // Owned by the application object, so it lives beyond this function and keeps watching while
    // the loop runs.
    auto* notificateur = new QSocketNotifier(extremitesSignal[1], QSocketNotifier::Read, &app);
    QObject::connect(notificateur, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    // The handlers are installed last, once the socket pair and its notifier exist, so the handler
    // never writes to descriptor -1.
    struct sigaction action = {};
    action.sa_handler = signalerArret;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal are resumed where the system allows it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("talvo-serveur"));
    // Looked for in every position and before anything else, so that "--help" also works after an
    // administration command and never reaches the parser, which does not declare it.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(texteAide().toUtf8().constData(), stdout);
            return 0;
        }
    }
    // Handled before the parser is set up: process() ends the program on an option it does not
    // know, and the parser declares the options of "serve" alone. The command must be the first
    // argument.
    if (argc > 1 && estCommandeAdmin(QString::fromLocal8Bit(argv[1])))
        return executerCommandeAdmin(QCoreApplication::arguments());

    QCommandLineParser parseur;
    parseur.addPositionalArgument(QStringLiteral("commande"), QStringLiteral("serve"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port d'écoute (0 : un port libre)."),
                                  QStringLiteral("port"), QStringLiteral("8080"));
    const QCommandLineOption donnees(QStringLiteral("data"), QStringLiteral("Dossier des données."),
                                     QStringLiteral("dossier"));
    const QCommandLineOption hote(QStringLiteral("host"),
                                  QStringLiteral("Adresse d'écoute (127.0.0.1 par défaut)."),
                                  QStringLiteral("adresse"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption projet(QStringLiteral("projet"),
                                    QStringLiteral("Projet des listes de référence (talvo-dev par défaut)."),
                                    QStringLiteral("projet"), QStringLiteral("talvo-dev"));
    const QCommandLineOption postgres(
        QStringLiteral("postgres"),
        QStringLiteral(
            "Les documents, les comptes et les métadonnées des fichiers dans cette base PostgreSQL "
            "(conninfo), que plusieurs serveurs partagent."),
        QStringLiteral("conninfo"));
    parseur.addOptions({port, donnees, hote, projet, postgres});
    parseur.process(app);

    const QStringList args = parseur.positionalArguments();
    if (args.size() != 1 || args.front() != QLatin1String("serve")) {
        std::fprintf(stderr,
                     "usage : talvo-serveur serve --port P --data DOSSIER [--host ADRESSE] [--projet P] "
                     "[--postgres CONNINFO]\n"
                     "(talvo-serveur --help : toutes les commandes)\n");
        // Exit code 2 means a wrong command line; 1 means that the start itself failed.
        return 2;
    }
    if (!parseur.isSet(donnees)) {
        std::fprintf(stderr, "talvo-serveur : --data DOSSIER est obligatoire.\n");
        return 2;
    }
    bool ok = false;
    const uint numero = parseur.value(port).toUInt(&ok);
    QHostAddress adresse;
    // The upper bound protects the cast to quint16 below, where 65536 would become 0, a request
    // for any free port. setAddress() takes a literal IP address and does no name lookup.
    if (!ok || numero > 65535 || !adresse.setAddress(parseur.value(hote))) {
        std::fprintf(stderr, "talvo-serveur : port ou adresse invalide.\n");
        return 2;
    }

    ServeurBackend::Options options;
    options.dossierDonnees = parseur.value(donnees);
    options.adresse = adresse;
    options.port = static_cast<quint16>(numero);
    options.postgres = parseur.value(postgres);
    options.indexComposites = indexCompositesDeclares();
    // Succeeds when the folder already exists. It comes before the lock, which is then asked for
    // on a folder that is there.
    if (!QDir().mkpath(options.dossierDonnees)) {
        std::fprintf(stderr, "talvo-serveur : impossible de créer le dossier de données.\n");
        return 1;
    }
    // On PostgreSQL, several servers share the database (and may share the folder).
    const std::unique_ptr<QLockFile> verrou =
        options.postgres.isEmpty() ? verrouillerDonnees(options.dossierDonnees) : nullptr;
    // A null lock is normal on PostgreSQL, so it counts as a failure only without it.
    if (options.postgres.isEmpty() && !verrou) {
        std::fprintf(stderr, "talvo-serveur : un autre serveur utilise déjà ce dossier de données.\n");
        return 1;
    }
    // Done before the server starts, so that a stop signal received during the start leaves its
    // byte in the socket for the event loop to find.
    if (!arreterSurSignal(app)) {
        std::fprintf(stderr, "talvo-serveur : impossible d'intercepter les signaux d'arrêt.\n");
        return 1;
    }
    // Declared after the lock and therefore destroyed before it: the data folder stays locked
    // until the server is gone.
    ServeurBackend serveur(options);
    try {
        serveur.demarrer();
        const int semes = semerReferencesSiVides(serveur.magasin(), parseur.value(projet));
        if (semes > 0)
            std::printf("talvo-serveur : %d documents de référence semés\n", semes);
    } catch (const Erreur& e) {
        std::fprintf(stderr, "talvo-serveur : %s\n", e.message().toUtf8().constData());
        return 1;
    }
    std::printf("talvo-serveur : à l'écoute sur %s\n", serveur.url().toString().toUtf8().constData());
    // Output to a pipe or a file is buffered in blocks. Without the flush, a process waiting for
    // this line could wait as long as the server runs.
    std::fflush(stdout);
    // quit(), called through the notifier, makes exec() return 0, so a stop by signal is a normal
    // exit.
    return app.exec();
}
