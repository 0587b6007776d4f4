/*
 * Runs the one-shot administration commands: seeding the starting lists, managing accounts and
 * their claims, listing the outbox, and handing archive work to the backup code.
 * executerCommandeAdmin parses and checks the arguments, then executer picks the work by the
 * command's name: seeding opens a document store of its own, while the account commands share one
 * accounts service built for the run. Results go to standard output and messages to standard
 * error. A failure travels up as an Erreur and becomes an exit status in a single place. The list
 * of names decides what is accepted, and the dispatcher's last branch relies on it.
 */
#include "backend/commandes_admin.h"

#include <cstdio>

#include <QCommandLineParser>
#include <QDateTime>
#include <QTextStream>

#include "backend/auth/parametres_comptes.h"
#include "backend/auth/service_comptes.h"
#include "backend/commandes_sauvegarde.h"
#include "backend/dossier_prive.h"
#include "backend/semis_references.h"
#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "backend/verrou_donnees.h"
#include "platform/values/erreur.h"
#include "platform/values/json_texte.h"
#include "platform/values/valeur.h"

namespace
{

// A name added here is accepted at once by estCommandeAdmin and shown in the usage line, but it
// also needs a branch in executer: without one it falls into the final else and prints the outbox.
// The help text is separate and has to be kept in step by hand.
const QStringList commandes = {
    QStringLiteral("creer-compte"),       QStringLiteral("revendications"),
    QStringLiteral("desactiver-compte"),  QStringLiteral("lister-comptes"),
    QStringLiteral("boite-envoi"),        QStringLiteral("semer-references"),
    QStringLiteral("donner-supra-admin"), QStringLiteral("sauvegarder"),
    QStringLiteral("restaurer"),          QStringLiteral("verifier"),
};

// Takes milliseconds since the epoch and writes them in UTC whatever the machine's time zone: 1500
// gives 1970-01-01T00:00:01.500Z.
QString date(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// The starting lists into the empty reference collections of the project, in the data folder's store.
int semerReferences(const QCommandLineParser& p, QTextStream& sortie)
{
    const QString dossier = p.value(QStringLiteral("data"));
    // Comes before the lock and the document file, which are both derived from this folder; it
    // runs with --postgres too.
    creerDossierPrive(dossier);
    MagasinDocuments::Options options;
    // Empty when the option is absent, and empty is what selects SQLite in the tests below.
    options.postgres = p.value(QStringLiteral("postgres"));
    // Its listeners would not see documents written behind its back (on PostgreSQL they do).
    const std::unique_ptr<QLockFile> verrou =
        options.postgres.isEmpty() ? verrouillerDonnees(dossier) : nullptr;
    // A null lock has two meanings: not requested on PostgreSQL, or refused on SQLite. Hence both
    // conditions; only the second stops the command.
    if (options.postgres.isEmpty() && !verrou)
        throw Erreur(QStringLiteral("Un serveur utilise ce dossier de données : arrêtez-le d'abord (il sème "
                                    "lui-même les listes de référence vides à son démarrage)."));
    if (options.postgres.isEmpty()) {
        options.fichier = ServeurBackend::fichierDocuments(dossier);
        // The file is prepared before the store is built on it, and after the lock is held, so a
        // refused run leaves it untouched.
        preparerBasePrivee(options.fichier);
    }
    // Declared after the lock, so destroyed before it: the folder stays locked until the store is
    // closed.
    MagasinDocuments magasin(options);
    const int ecrits = semerReferencesSiVides(magasin, p.value(QStringLiteral("projet")));
    sortie << ecrits << Qt::endl;
    return 0;
}

// Expects a name already accepted by estCommandeAdmin. The order of the tests matters: seeding and
// the archive commands return before the accounts service is built, so it is not open on the data
// folder while they work.
int executer(const QString& commande, const QCommandLineParser& p, QTextStream& sortie, QTextStream& erreurs)
{
    if (commande == QLatin1String("semer-references"))
        return semerReferences(p, sortie);
    // Tests whether the option was given, not its value, so even an empty --postgres is refused
    // here.
    if (estCommandeSauvegarde(commande) && p.isSet(QStringLiteral("postgres")))
        throw Erreur(QStringLiteral("La sauvegarde ne porte que sur un dossier de données SQLite ; "
                                    "une base PostgreSQL se sauvegarde avec pg_dump."));
    if (estCommandeSauvegarde(commande))
        return executerCommandeSauvegarde(commande, p, sortie, erreurs);
    ServiceComptes comptes(p.value(QStringLiteral("data")), ParametresComptes{},
                           p.value(QStringLiteral("postgres")));
    // Empty when --uid is absent; the commands that create an account or find it by e-mail do not
    // use it.
    const QString uid = p.value(QStringLiteral("uid"));
    if (commande == QLatin1String("creer-compte")) {
        // The password is one line of standard input, which keeps it out of the process's argument
        // list. readLine drops the line ending, and gives a null string if the input is already at
        // its end.
        QTextStream entree(stdin);
        const Compte c = comptes.creerCompte(p.value(QStringLiteral("email")), entree.readLine(),
                                             p.value(QStringLiteral("nom")));
        sortie << c.uid << Qt::endl;
    } else if (commande == QLatin1String("revendications")) {
        const auto compte = comptes.compte(uid);
        if (!compte)
            throw Erreur(QStringLiteral("USER_NOT_FOUND"));
        // Changes gather in this local map and are handed over by one definirRevendications call,
        // so an error thrown on the way leaves the stored claims as they were.
        Carte revendications = compte->revendications;
        if (p.isSet(QStringLiteral("definir"))) {
            const Valeur ajout = depuisJsonTexte(p.value(QStringLiteral("definir")).toUtf8());
            // Valid JSON that is not an object, such as [1] or "a", has no claim names to merge
            // and ends the command here.
            if (!ajout.estCarte())
                throw Erreur(QStringLiteral("--definir attend un objet JSON."));
            // A merge, not a replacement: claims that the object does not name are kept.
            for (const auto& [cle, valeur] : ajout.carte())
                revendications.inserer(cle, valeur);
        }
        // The option may be repeated. Removal follows the additions, so --definir {"a":true} with
        // --retirer a ends without a.
        for (const QString& nom : p.values(QStringLiteral("retirer")))
            revendications.retirer(nom);
        comptes.definirRevendications(uid, revendications);
        // Prints the resulting claims, so with neither option the command serves to read them.
        sortie << QString::fromUtf8(versJsonTexte(revendications)) << Qt::endl;
    } else if (commande == QLatin1String("donner-supra-admin")) {
        // The first operator of a new installation; the claim enters its tokens at its next sign-in.
        const auto compte = comptes.compteParEmail(p.value(QStringLiteral("email")).trimmed());
        if (!compte)
            throw Erreur(QStringLiteral("USER_NOT_FOUND"));
        Carte revendications = compte->revendications;
        // Added to the claims the account already has, as the boolean true and not as text.
        revendications.inserer(QStringLiteral("supra_admin"), Valeur(true));
        comptes.definirRevendications(compte->uid, revendications);
        sortie << compte->uid << Qt::endl;
    } else if (commande == QLatin1String("desactiver-compte")) {
        // The second argument is true to disable: without --reactiver it is true, with it false.
        comptes.desactiver(uid, !p.isSet(QStringLiteral("reactiver")));
    } else if (commande == QLatin1String("lister-comptes")) {
        // One account per line, separated by tabs. An empty e-mail or telephone still leaves its
        // tab, so the columns keep their places.
        for (const Compte& c : comptes.comptes())
            sortie << c.uid << '\t' << c.email << '\t' << c.telephone << '\t'
                   << (c.desactive ? "desactive" : "actif") << '\t'
                   << QString::fromUtf8(versJsonTexte(c.revendications)) << Qt::endl;
    } else {
        // Reached for boite-envoi, the one accepted name not tested above. The content comes last
        // and is written as it stands, so a message holding line breaks spans several lines.
        for (const MessageSortant& m : comptes.boiteEnvoi())
            sortie << m.id << '\t' << date(m.creeLe) << '\t' << m.genre << '\t' << m.destinataire << '\t'
                   << m.contenu << Qt::endl;
    }
    return 0;
}

} // namespace

bool estCommandeAdmin(const QString& commande)
{
    // Whole name, case-sensitive: "Verifier" is not a command.
    return commandes.contains(commande);
}

QString texteAide()
{
    // Describes serve as well, which is not in the list of commandes and so is not accepted by
    // executerCommandeAdmin.
    return QStringLiteral(
        "Usage : talvo-serveur COMMANDE [options]\n"
        "\n"
        "Backend de Talvo : base de documents, comptes, fichiers et fonctions du serveur.\n"
        "\n"
        "Commandes :\n"
        "  serve              Démarre le serveur ; sème les listes de référence vides au démarrage.\n"
        "      --data DOSSIER     Dossier des données (obligatoire).\n"
        "      --port P           Port d'écoute (8080 par défaut ; 0 : un port libre).\n"
        "      --host ADRESSE     Adresse d'écoute (127.0.0.1 par défaut).\n"
        "      --projet P         Projet des listes de référence (talvo-dev par défaut).\n"
        "      --postgres CONNINFO  Les documents, les comptes, les limites d'essais et les métadonnées\n"
        "                         des fichiers dans cette base PostgreSQL, que plusieurs serveurs\n"
        "                         partagent (le contenu des fichiers reste dans --data, un dossier\n"
        "                         commun aux serveurs). Aussi pour les commandes ci-dessous, sauf la\n"
        "                         sauvegarde (sur PostgreSQL : pg_dump).\n"
        "  semer-references   Remplit les collections de référence vides (serveur arrêté).\n"
        "      --data DOSSIER     Dossier des données (obligatoire).\n"
        "      --projet P         Projet des documents (talvo-dev par défaut).\n"
        "  creer-compte       Crée un compte (mot de passe lu sur l'entrée standard).\n"
        "      --data DOSSIER --email E [--nom N]\n"
        "  revendications     Lit ou modifie les revendications d'un compte.\n"
        "      --data DOSSIER --uid U [--definir JSON] [--retirer NOM]...\n"
        "  donner-supra-admin Donne le rôle de super-administrateur au compte de cet e-mail (pris en compte\n"
        "                     à sa prochaine connexion).\n"
        "      --data DOSSIER --email E\n"
        "  desactiver-compte  Désactive un compte (--reactiver : le réactive).\n"
        "      --data DOSSIER --uid U [--reactiver]\n"
        "  lister-comptes     Liste les comptes.\n"
        "      --data DOSSIER\n"
        "  boite-envoi        Liste les messages envoyés (e-mails, codes).\n"
        "      --data DOSSIER\n"
        "  sauvegarder        Sauvegarde le dossier de données dans une archive, serveur en marche ou non :\n"
        "                     copie en ligne de chaque base, fichiers stockés, manifeste (comptages,\n"
        "                     sommes de contrôle).\n"
        "      --data DOSSIER --vers FICHIER\n"
        "  restaurer          Restaure une archive dans le dossier de données (serveur arrêté) : vérifie\n"
        "                     l'archive, puis déplace les données présentes dans avant-restauration-DATE.\n"
        "      --depuis FICHIER --data DOSSIER\n"
        "  verifier           Ouvre les bases et la clé des jetons comme un serveur, vérifie leur\n"
        "                     intégrité et les fichiers stockés et affiche les comptages ; avec\n"
        "                     --depuis, les compare à ceux de l'archive.\n"
        "      --data DOSSIER [--depuis FICHIER]\n"
        "\n"
        "  -h, --help         Affiche cette aide.\n");
}

// Returns 0 on success or help, 1 when an Erreur stops the command and 2 for wrong usage. The
// first element of arguments must be the program's name, which the parser skips.
int executerCommandeAdmin(const QStringList& arguments)
{
    QCommandLineParser p;
    // Declared as an ordinary option rather than with addHelpOption, which would make process()
    // print Qt's generated help and exit before texteAide could be shown.
    p.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Affiche cette aide.")});
    p.addPositionalArgument(QStringLiteral("commande"), commandes.join(QStringLiteral(", ")));
    p.addOptions({
        {QStringLiteral("data"), QStringLiteral("Dossier des données."), QStringLiteral("dossier")},
        {QStringLiteral("email"), QStringLiteral("E-mail du compte visé."), QStringLiteral("email")},
        {QStringLiteral("nom"), QStringLiteral("Nom affiché du compte à créer."), QStringLiteral("nom")},
        {QStringLiteral("uid"), QStringLiteral("Compte visé."), QStringLiteral("uid")},
        {QStringLiteral("definir"), QStringLiteral("Revendications à poser (objet JSON)."),
         QStringLiteral("json")},
        {QStringLiteral("retirer"), QStringLiteral("Revendication à retirer."), QStringLiteral("nom")},
        {QStringLiteral("reactiver"), QStringLiteral("Réactive le compte au lieu de le désactiver.")},
        {QStringLiteral("projet"), QStringLiteral("Projet des documents (talvo-dev par défaut)."),
         QStringLiteral("projet"), QStringLiteral("talvo-dev")},
        {QStringLiteral("vers"), QStringLiteral("Archive de sauvegarde à écrire."),
         QStringLiteral("fichier")},
        {QStringLiteral("depuis"), QStringLiteral("Archive de sauvegarde à lire."),
         QStringLiteral("fichier")},
        {QStringLiteral("postgres"),
         QStringLiteral("Base PostgreSQL des documents et des comptes (conninfo)."),
         QStringLiteral("conninfo")},
    });
    // Does not return on an unknown option or a missing value: Qt prints the error and ends the
    // process itself.
    p.process(arguments);
    QTextStream erreurs(stderr);
    // Tested before the usage check, so that --help works without a command or --data.
    if (p.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << texteAide();
        return 0;
    }
    const QStringList positionnels = p.positionalArguments();
    // --data is required for each command, even with --postgres. Options specific to one command,
    // such as --uid or --email, are not checked here and arrive empty if left out.
    if (positionnels.size() != 1 || !estCommandeAdmin(positionnels.front()) ||
        !p.isSet(QStringLiteral("data"))) {
        erreurs << "usage : talvo-serveur " << commandes.join(QLatin1Char('|')) << " --data DOSSIER [options]"
                << Qt::endl;
        return 2;
    }
    QTextStream sortie(stdout);
    try {
        return executer(positionnels.front(), p, sortie, erreurs);
    } catch (const Erreur& e) {
        // Only Erreur is handled; another type of exception passes through to the caller.
        erreurs << "talvo-serveur : " << e.message() << Qt::endl;
        return 1;
    }
}
