#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "backend/http/api_http.h"

class ControleAcces;
struct CheminChamp;
class MagasinDocuments;
struct Appelant;

// The document REST v1 protocol under /v1/projects/{P}/databases/(default)/documents: GET, PATCH,
// POST (create), DELETE, list, and the verbs :commit, :batchGet, :beginTransaction, :rollback,
// :runQuery, :runAggregationQuery; plus the emulator's wipe of a project
// (DELETE /emulator/v1/projects/{P}/databases/(default)/documents).
// Paths of any depth are dispatched here, not by Qt's pattern router. Failures are thrown as
// ErreurBackend; the server turns them into answers.
class ApiDocuments final : public ApiHttp
{
public:
    ApiDocuments(MagasinDocuments& magasin, ControleAcces& acces);

    bool concerne(const RequeteHttp& requete) const override;
    // GET, list, :runQuery, :runAggregationQuery, :batchGet.
    bool lectureSeule(const RequeteHttp& requete) const override;
    ReponseHttp traiter(const RequeteHttp& requete, const Appelant& appelant) override;

    struct Cible; // the project, the path and the verb of one request

private:
    // The transaction named by the request, open and the caller's (else the answer of an expired one).
    QByteArray transactionDe(const Cible& c, const QString& texte, const Appelant& a);
    // A transaction begun for the caller, with the options of beginTransaction or newTransaction.
    QByteArray nouvelleTransaction(const Cible& c, const nlohmann::ordered_json* options, const Appelant& a);

    ReponseHttp lire(const Cible& c, const RequeteHttp& r, const Appelant& a);
    // Appends the Document resource of the document at chemin (its fields as stored, or only those
    // of the mask); false when it does not exist.
    bool ecrireLu(QByteArray& corps,
                  const Cible& c,
                  const QString& chemin,
                  const std::optional<QList<CheminChamp>>& masque,
                  const QByteArray& transaction);
    ReponseHttp lister(const Cible& c, const RequeteHttp& r, const Appelant& a);
    ReponseHttp modifier(const Cible& c, const RequeteHttp& r, const Appelant& a);
    ReponseHttp creer(const Cible& c, const RequeteHttp& r, const Appelant& a);
    ReponseHttp supprimer(const Cible& c, const RequeteHttp& r, const Appelant& a);
    ReponseHttp valider(const Cible& c, const RequeteHttp& r, const Appelant& a);
    ReponseHttp lireLot(const Cible& c, const RequeteHttp& r, const Appelant& a);
    ReponseHttp commencer(const Cible& c, const RequeteHttp& r, const Appelant& a);
    ReponseHttp annuler(const Cible& c, const RequeteHttp& r, const Appelant& a);
    ReponseHttp executerRequete(const Cible& c, const RequeteHttp& r, const Appelant& a);
    ReponseHttp executerAgregation(const Cible& c, const RequeteHttp& r, const Appelant& a);

    MagasinDocuments& m_magasin;
    ControleAcces& m_acces;
};
