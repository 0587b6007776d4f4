#pragma once

#include <QString>

class QCommandLineParser;
class QTextStream;

// The backup commands of talvo-serveur (see sauvegarde/sauvegarde_donnees.h):
//   sauvegarder --data D --vers F       (a running server's folder too)
//   restaurer --depuis F --data D       (refused while a server holds the folder)
//   verifier --data D [--depuis F]      (integrity; with an archive, its counts compared)
bool estCommandeSauvegarde(const QString& commande);
// Gives the exit code (2 for a missing option); throws Erreur on a failure.
int executerCommandeSauvegarde(const QString& commande,
                               const QCommandLineParser& p,
                               QTextStream& sortie,
                               QTextStream& erreurs);
