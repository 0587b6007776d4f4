#pragma once

#include <functional>

#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

// Where the REST client sends its requests, and where it takes the signed-in user's ID token.
namespace ConfigurationRest
{
// Gives the current user's ID token; a null text means nobody is signed in.
using SourceJeton = std::function<QCoro::Task<QString>()>;

// Root of the backend (scheme, host, port), set at run time; the setting is used while none is set.
void definirRacine(const QUrl& racine);
QUrl racine();
void definirSourceJeton(SourceJeton source);
// Null when no source is set or nobody is signed in.
QCoro::Task<QString> jeton();

// .../v1/projects/{projet}/databases/(default)/documents
QString adresseDocuments();
// Resource root that prefixes the document names written in a commit.
QString racineRessources();
// .../{projet}/{region}/{nom}
QUrl adresseFonction(const QString& nom);
} // namespace ConfigurationRest
