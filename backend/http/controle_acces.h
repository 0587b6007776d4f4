#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include "backend/store/document_stocke.h"
#include "backend/store/requete_structuree.h"

struct Identite;
struct RequeteHttp;

// Who sent a request, as resolved once per request by the HTTP layer.
struct Appelant {
    enum class Genre {
        Anonyme,        // no Authorization header
        Administrateur, // "Bearer owner", as the hosted emulators accept
        Utilisateur,    // an ID token (verified by the subclass that knows the accounts)
    };
    Genre genre = Genre::Anonyme;
    QByteArray jeton; // the bearer token as sent
    QString uid;
    std::shared_ptr<const Identite> identite; // the verified ID token, none when anonymous
};

// The seam for access control: the HTTP layer resolves the caller of every request here, then asks
// before each read, query and write. This base only reads the bearer token and allows everything;
// ControleAccesRegles verifies the ID tokens and decides by the access rules.
// A refusal throws ErreurBackend PERMISSION_DENIED or UNAUTHENTICATED.
// Threads: resoudre runs on the server's I/O threads and main thread at once (the accounts are read
// through ServiceComptes::verifierJeton, safe from any thread); verifierEcriture runs on the main
// thread (the commits are its); verifierLecture and verifierRequete also run on the read pool's
// threads at once (LecturesParalleles), reading the store through that thread's Lecture: they change
// no state.
class ControleAcces
{
public:
    virtual ~ControleAcces() = default;

    virtual Appelant resoudre(const RequeteHttp& requete);
    virtual void verifierLecture(const Appelant& appelant, const QString& projet, const QString& chemin);
    virtual void
    verifierRequete(const Appelant& appelant, const QString& projet, const RequeteStructuree& requete);
    virtual void verifierEcriture(const Appelant& appelant,
                                  const QString& projet,
                                  const QString& chemin,
                                  const std::optional<DocumentStocke>& avant,
                                  const std::optional<DocumentStocke>& apres);
    // A transaction begun, or a commit without writes: no document to decide by.
    virtual void verifierTransaction(const Appelant& appelant, const QString& projet);
};
