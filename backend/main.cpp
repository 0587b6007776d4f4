// talvo-serveur: the stand-in backend as a program.
//   talvo-serveur serve --port P --data DIR [--host ADDRESS]
//   talvo-serveur ADMIN-COMMAND --data DIR ...   (commandes_admin.h)

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <csignal>
#include <cstdio>

#include "backend/commandes_admin.h"
#include "backend/serveur_backend.h"
#include "platform/values/erreur.h"

namespace {

void arreter(int)
{
    QCoreApplication::quit();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("talvo-serveur"));
    if (argc > 1 && estCommandeAdmin(QString::fromLocal8Bit(argv[1])))
        return executerCommandeAdmin(QCoreApplication::arguments());

    QCommandLineParser parseur;
    parseur.setApplicationDescription(QStringLiteral("Backend de Talvo : base de documents (REST v1) sur une adresse locale."));
    parseur.addHelpOption();
    parseur.addPositionalArgument(QStringLiteral("commande"), QStringLiteral("serve"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port d'écoute (0 : un port libre)."),
        QStringLiteral("port"), QStringLiteral("8080"));
    const QCommandLineOption donnees(QStringLiteral("data"), QStringLiteral("Dossier des données."),
        QStringLiteral("dossier"));
    const QCommandLineOption hote(QStringLiteral("host"), QStringLiteral("Adresse d'écoute (127.0.0.1 par défaut)."),
        QStringLiteral("adresse"), QStringLiteral("127.0.0.1"));
    parseur.addOptions({port, donnees, hote});
    parseur.process(app);

    const QStringList args = parseur.positionalArguments();
    if (args.size() != 1 || args.front() != QLatin1String("serve")) {
        std::fprintf(stderr, "usage : talvo-serveur serve --port P --data DOSSIER [--host ADRESSE]\n");
        return 2;
    }
    if (!parseur.isSet(donnees)) {
        std::fprintf(stderr, "talvo-serveur : --data DOSSIER est obligatoire.\n");
        return 2;
    }
    bool ok = false;
    const uint numero = parseur.value(port).toUInt(&ok);
    QHostAddress adresse;
    if (!ok || numero > 65535 || !adresse.setAddress(parseur.value(hote))) {
        std::fprintf(stderr, "talvo-serveur : port ou adresse invalide.\n");
        return 2;
    }

    ServeurBackend::Options options;
    options.dossierDonnees = parseur.value(donnees);
    options.adresse = adresse;
    options.port = static_cast<quint16>(numero);
    ServeurBackend serveur(options);
    try {
        serveur.demarrer();
    } catch (const Erreur& e) {
        std::fprintf(stderr, "talvo-serveur : %s\n", e.message().toUtf8().constData());
        return 1;
    }
    std::printf("talvo-serveur : à l'écoute sur %s\n", serveur.url().toString().toUtf8().constData());
    std::fflush(stdout);
    std::signal(SIGINT, arreter);
    std::signal(SIGTERM, arreter);
    return app.exec();
}
