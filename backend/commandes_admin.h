#pragma once

#include <QStringList>

// The admin commands of talvo-serveur, run locally on a data folder (the server may be running):
//   creer-compte --data D --email E [--nom N]        (the password is read from the standard input)
//   revendications --data D --uid U [--definir JSON] [--retirer NOM]...
//   donner-supra-admin --data D --email E
//   desactiver-compte --data D --uid U [--reactiver]
//   lister-comptes --data D
//   boite-envoi --data D
//   semer-references --data D [--projet P]            (fills the empty reference collections; refused
//                                                      while a server holds the data folder)
//   sauvegarder, restaurer, verifier                  (commandes_sauvegarde.h)
bool estCommandeAdmin(const QString& commande);
// The help of the whole program (every command with its options), in French.
QString texteAide();
// arguments: the program's arguments (the program name first). Gives the exit code.
int executerCommandeAdmin(const QStringList& arguments);
