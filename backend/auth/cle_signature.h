#pragma once

#include <QByteArray>
#include <QString>

// The HMAC-SHA256 key that signs ID tokens: the file "cle_jetons" of the data folder, created with
// mode 0600 at first start. Throws Erreur when the file cannot be read or written or is malformed.
QByteArray chargerOuCreerCleSignature(const QString& dossierDonnees);
// An existing key file, read as a server reads it; throws Erreur as above.
QByteArray lireCleSignature(const QString& chemin);
class BaseSql;
// The key in the database shared by several servers (table cle_signature), created by the first.
QByteArray chargerOuCreerCleSignature(BaseSql& base);
// Its name in the data folder.
inline constexpr QLatin1String fichierCleSignature{"cle_jetons"};
