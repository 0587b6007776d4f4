/*
 * Runs the backup, restore and check commands from an already parsed command line, and turns their
 * results into French text and an exit code. The check goes to its own function. The other two
 * need a file option, which is tested before the data folder is touched. The counts that come back
 * are printed in full by the check and as a one-line summary by the other two. Problems and usage
 * errors go to the error stream, results to the output stream.
 */
#include "backend/commandes_sauvegarde.h"

#include <QCommandLineParser>
#include <QTextStream>

#include "backend/sauvegarde/archive_sauvegarde.h"
#include "backend/sauvegarde/sauvegarde_donnees.h"

namespace
{

void ecrireComptages(const ComptagesDonnees& c, QTextStream& sortie)
{
    for (auto it = c.documents.cbegin(); it != c.documents.cend(); ++it)
        sortie << it.key() << '\t' << it.value() << Qt::endl;
    sortie << "comptes\t" << c.comptes << Qt::endl << "fichiers stockés\t" << c.objetsStockes << Qt::endl;
}

qint64 totalDocuments(const ComptagesDonnees& c)
{
    qint64 total = 0;
    for (const qint64 n : c.documents)
        total += n;
    return total;
}

// For collections holding 3 and 2 documents, the text starts with "5 documents (2 collections)":
// the first number is the sum of the counts, the second the number of entries in the map.
QString resume(const ComptagesDonnees& c)
{
    return QStringLiteral("%1 documents (%2 collections), %3 comptes, %4 fichiers stockés")
        .arg(totalDocuments(c))
        .arg(c.documents.size())
        .arg(c.comptes)
        .arg(c.objetsStockes);
}

// The counts are printed before the problems, so they appear even when the exit code is 1.
int verifier(const QCommandLineParser& p, QTextStream& sortie, QTextStream& erreurs)
{
    const EtatDonnees etat = examinerDonnees(p.value(QStringLiteral("data")));
    ecrireComptages(etat.comptages, sortie);
    QStringList problemes = etat.problemes;
    // With an archive, its manifest is read and the count differences join the folder's own
    // problems; either kind is enough for exit code 1.
    if (p.isSet(QStringLiteral("depuis"))) {
        LectureArchiveSauvegarde archive(p.value(QStringLiteral("depuis")));
        const ManifesteSauvegarde m =
            ManifesteSauvegarde::depuisJson(archive.lire(ManifesteSauvegarde::nomEntree));
        problemes << differencesComptages(m.comptages, etat.comptages);
    }
    for (const QString& probleme : problemes)
        erreurs << probleme << Qt::endl;
    if (!problemes.isEmpty())
        return 1;
    sortie << "Données intègres." << Qt::endl;
    return 0;
}

} // namespace

bool estCommandeSauvegarde(const QString& commande)
{
    return commande == QLatin1String("sauvegarder") || commande == QLatin1String("restaurer") ||
           commande == QLatin1String("verifier");
}

int executerCommandeSauvegarde(const QString& commande,
                               const QCommandLineParser& p,
                               QTextStream& sortie,
                               QTextStream& erreurs)
{
    const QString dossier = p.value(QStringLiteral("data"));
    if (commande == QLatin1String("verifier"))
        return verifier(p, sortie, erreurs);
    const QString option =
        commande == QLatin1String("sauvegarder") ? QStringLiteral("vers") : QStringLiteral("depuis");
    if (!p.isSet(option)) {
        erreurs << "talvo-serveur : --" << option << " FICHIER est obligatoire." << Qt::endl;
        return 2;
    }
    const QString fichier = p.value(option);
    if (commande == QLatin1String("sauvegarder")) {
        const ManifesteSauvegarde m = sauvegarderDonnees(dossier, fichier);
        sortie << "Sauvegarde écrite : " << fichier << " (" << resume(m.comptages) << ")." << Qt::endl;
        return 0;
    }
    // The last branch is the restore, reached by elimination: the caller must pass a name accepted
    // by estCommandeSauvegarde.
    const ResumeRestauration r = restaurerDonnees(fichier, dossier);
    sortie << "Restauration terminée dans " << dossier << " (" << resume(r.manifeste.comptages)
           << ", sauvegarde du " << r.manifeste.creeeLe.toString(Qt::ISODate) << ")." << Qt::endl;
    if (!r.ancienContenu.isEmpty())
        sortie << "Les données précédentes sont dans " << r.ancienContenu << "." << Qt::endl;
    return 0;
}
