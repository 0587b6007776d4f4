#include "backend/commandes_admin.h"

#include "backend/auth/parametres_comptes.h"
#include "backend/auth/service_comptes.h"
#include "backend/dossier_prive.h"
#include "backend/semis_references.h"
#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "platform/values/erreur.h"
#include "platform/values/json_texte.h"
#include "platform/values/valeur.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QTextStream>

#include <cstdio>

namespace {

const QStringList commandes = {
    QStringLiteral("creer-compte"), QStringLiteral("revendications"), QStringLiteral("desactiver-compte"),
    QStringLiteral("lister-comptes"), QStringLiteral("boite-envoi"), QStringLiteral("semer-references"),
};

QString date(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// The starting lists into the empty reference collections of the project, in the data folder's store.
int semerReferences(const QCommandLineParser& p, QTextStream& sortie)
{
    const QString dossier = p.value(QStringLiteral("data"));
    creerDossierPrive(dossier);
    MagasinDocuments::Options options;
    options.fichier = ServeurBackend::fichierDocuments(dossier);
    preparerBasePrivee(options.fichier);
    MagasinDocuments magasin(options);
    const int ecrits = semerReferencesSiVides(magasin, p.value(QStringLiteral("projet")));
    sortie << ecrits << Qt::endl;
    return 0;
}

int executer(const QString& commande, const QCommandLineParser& p, QTextStream& sortie)
{
    if (commande == QLatin1String("semer-references"))
        return semerReferences(p, sortie);
    ServiceComptes comptes(p.value(QStringLiteral("data")), ParametresComptes{});
    const QString uid = p.value(QStringLiteral("uid"));
    if (commande == QLatin1String("creer-compte")) {
        QTextStream entree(stdin);
        const Compte c = comptes.creerCompte(p.value(QStringLiteral("email")), entree.readLine(), p.value(QStringLiteral("nom")));
        sortie << c.uid << Qt::endl;
    } else if (commande == QLatin1String("revendications")) {
        const auto compte = comptes.compte(uid);
        if (!compte)
            throw Erreur(QStringLiteral("USER_NOT_FOUND"));
        Carte revendications = compte->revendications;
        if (p.isSet(QStringLiteral("definir"))) {
            const Valeur ajout = depuisJsonTexte(p.value(QStringLiteral("definir")).toUtf8());
            if (!ajout.estCarte())
                throw Erreur(QStringLiteral("--definir attend un objet JSON."));
            for (const auto& [cle, valeur] : ajout.carte())
                revendications.inserer(cle, valeur);
        }
        for (const QString& nom : p.values(QStringLiteral("retirer")))
            revendications.retirer(nom);
        comptes.definirRevendications(uid, revendications);
        sortie << QString::fromUtf8(versJsonTexte(revendications)) << Qt::endl;
    } else if (commande == QLatin1String("desactiver-compte")) {
        comptes.desactiver(uid, !p.isSet(QStringLiteral("reactiver")));
    } else if (commande == QLatin1String("lister-comptes")) {
        for (const Compte& c : comptes.comptes())
            sortie << c.uid << '\t' << c.email << '\t' << c.telephone << '\t' << (c.desactive ? "desactive" : "actif") << '\t'
                   << QString::fromUtf8(versJsonTexte(c.revendications)) << Qt::endl;
    } else {
        for (const MessageSortant& m : comptes.boiteEnvoi())
            sortie << m.id << '\t' << date(m.creeLe) << '\t' << m.genre << '\t' << m.destinataire << '\t' << m.contenu << Qt::endl;
    }
    return 0;
}

}  // namespace

bool estCommandeAdmin(const QString& commande)
{
    return commandes.contains(commande);
}

int executerCommandeAdmin(const QStringList& arguments)
{
    QCommandLineParser p;
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("commande"), commandes.join(QStringLiteral(", ")));
    p.addOptions({
        {QStringLiteral("data"), QStringLiteral("Dossier des données."), QStringLiteral("dossier")},
        {QStringLiteral("email"), QStringLiteral("E-mail du compte à créer."), QStringLiteral("email")},
        {QStringLiteral("nom"), QStringLiteral("Nom affiché du compte à créer."), QStringLiteral("nom")},
        {QStringLiteral("uid"), QStringLiteral("Compte visé."), QStringLiteral("uid")},
        {QStringLiteral("definir"), QStringLiteral("Revendications à poser (objet JSON)."), QStringLiteral("json")},
        {QStringLiteral("retirer"), QStringLiteral("Revendication à retirer."), QStringLiteral("nom")},
        {QStringLiteral("reactiver"), QStringLiteral("Réactive le compte au lieu de le désactiver.")},
        {QStringLiteral("projet"), QStringLiteral("Projet des documents (talvo-dev par défaut)."), QStringLiteral("projet"),
            QStringLiteral("talvo-dev")},
    });
    p.process(arguments);
    QTextStream erreurs(stderr);
    const QStringList positionnels = p.positionalArguments();
    if (positionnels.size() != 1 || !estCommandeAdmin(positionnels.front()) || !p.isSet(QStringLiteral("data"))) {
        erreurs << "usage : talvo-serveur " << commandes.join(QLatin1Char('|')) << " --data DOSSIER [options]" << Qt::endl;
        return 2;
    }
    QTextStream sortie(stdout);
    try {
        return executer(positionnels.front(), p, sortie);
    } catch (const Erreur& e) {
        erreurs << "talvo-serveur : " << e.message() << Qt::endl;
        return 1;
    }
}
