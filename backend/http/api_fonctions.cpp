/*
 * Turns an HTTP call into one run of a registered function, and the result or failure into a JSON
 * answer. lireAppel checks the request and gives either the parsed call or an answer already due;
 * executer then runs the function through the registry. Functions with a preparation go through
 * FaceDifferee, a coroutine that awaits the preparation between those two steps, while the others
 * go straight through traiter. Failures of the preparation and of the run are both mapped by
 * reponseEchec.
 */
#include "backend/http/api_fonctions.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include <QLoggingCategory>

#include "backend/auth/identite.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/http/controle_acces.h"
#include "backend/http/id_operation.h"
#include "backend/http/json_appel.h"
#include "backend/http/reponse_erreur.h"
#include "backend/store/magasin_documents.h"
#include "platform/values/erreur.h"
#include "platform/values/json_borne.h"
#include "platform/values/valeur.h"

using Json = nlohmann::ordered_json;

Q_LOGGING_CATEGORY(lcFonctions, "talvo.backend.fonctions")

namespace
{

// First segments that estAppel turns away: a path such as /v0/b/x has three segments too and would
// otherwise pass for function x of project v0.
const QStringList premiersSegmentsReserves = {
    QStringLiteral("v0"),
    QStringLiteral("v1"),
    QStringLiteral("emulator"),
    QStringLiteral("identitytoolkit.googleapis.com"),
    QStringLiteral("securetoken.googleapis.com"),
};

ReponseHttp reponse(int code, const Json& corps)
{
    ReponseHttp r;
    r.code = code;
    r.corps = QByteArray::fromStdString(corps.dump());
    return r;
}

// Null details leave the key out, so a plain refusal holds just status and message. The HTTP code
// is derived from the same status, which keeps the two in step.
ReponseHttp erreur(CodeStatut statut, const QString& message, const Valeur& details = {})
{
    Json e = Json::object();
    e["status"] = nomStatut(statut).toStdString();
    e["message"] = message.toStdString();
    if (!details.estNul())
        e["details"] = versJsonAppel(details);
    return reponse(codeHttp(statut), Json{{"error", e}});
}

// Refusals of the call, as the endpoint answers them.
ReponseHttp reponseEchec(std::exception_ptr echec, const QString& nom)
{
    // Rethrowing gives the stored exception its type back, so one list of handlers serves both the
    // awaited preparation and executer.
    try {
        std::rethrow_exception(echec);
    } catch (const ErreurFonction& e) {
        return erreur(e.statut(), e.message(), e.details());
    } catch (const ErreurBackend& e) {
        return erreur(e.statut(), e.message());
    } catch (const std::exception& e) {
        // The reason goes to the log with the function's name, because the answer says just
        // INTERNAL.
        qCWarning(lcFonctions) << "fonction" << nom << ":" << e.what();
        return erreur(CodeStatut::Interne, QStringLiteral("INTERNAL"));
    }
}

} // namespace

// The parts of a call read from its request.
struct AppelLu {
    QString projet;
    QString nom;
    // Without a value, no stored answer is looked up and executer passes an empty id to the
    // registry.
    std::optional<QString> id;
    Valeur donnees;
};

namespace
{

// The call, or the answer already due: a malformed request, or an operation id answered before.
std::variant<ReponseHttp, AppelLu>
lireAppel(const RequeteHttp& r, const Appelant& appelant, MagasinDocuments& magasin)
{
    AppelLu appel;
    // These indexes rely on estAppel, which both concerne methods call first and which requires
    // exactly three segments.
    appel.projet = r.segments[0];
    appel.nom = r.segments[2];
    if (r.methode != "POST" || appel.projet.isEmpty() || r.segments[1].isEmpty() || appel.nom.isEmpty())
        return erreur(CodeStatut::Introuvable, QStringLiteral("Adresse inconnue."));
    // Parameters and case are dropped before comparing: "Application/JSON; charset=utf-8" becomes
    // "application/json". An empty header still splits into one empty element, so front() is valid
    // and the call is refused.
    const QByteArray type = r.entete("content-type").split(';').front().trimmed().toLower();
    if (type != "application/json")
        return erreur(CodeStatut::ArgumentInvalide, QStringLiteral("Bad Request"));
    try {
        appel.id = idOperation(r);
    } catch (const ErreurBackend& e) {
        return erreur(e.statut(), e.message());
    }
    // A repeated operation gets its stored body back without running the function again. The
    // lookup uses project, caller and id, and comes before the body is parsed, so a repeat is
    // answered whatever its body holds.
    if (appel.id) {
        if (const std::optional<QByteArray> dejaDonnee =
                magasin.reponseOperation(appel.projet, appelant.uid, *appel.id)) {
            ReponseHttp deja;
            deja.corps = *dejaDonnee;
            return deja;
        }
    }
    try {
        // Exactly one key, "data", is accepted: {"data":null} passes, {} and {"data":1,"x":2} do
        // not. The contains test must come before corps["data"], since operator[] on a const
        // nlohmann object requires the key to exist.
        const Json corps = analyserJsonBorne(r.corps);
        if (!corps.is_object() || corps.size() != 1 || !corps.contains("data"))
            return erreur(CodeStatut::ArgumentInvalide, QStringLiteral("Bad Request"));
        appel.donnees = depuisJsonAppel(corps["data"]);
    } catch (const ErreurValeur&) {
        return erreur(CodeStatut::ArgumentInvalide, QStringLiteral("Bad Request"));
    } catch (const Json::exception&) {
        return erreur(CodeStatut::ArgumentInvalide, QStringLiteral("Bad Request"));
    } catch (const ErreurBackend&) {
        return erreur(CodeStatut::ArgumentInvalide, QStringLiteral("Bad Request"));
    }
    return appel;
}

} // namespace

class ApiFonctions::FaceDifferee final : public ApiDifferee
{
public:
    FaceDifferee(ApiFonctions& api, ControleAcces& acces)
        : m_api(api)
        , m_acces(acces)
    {
    }

    // Exact complement of ApiFonctions::concerne among calls, so a given function belongs to one
    // face or the other.
    bool concerne(const RequeteHttp& r) const override
    {
        return m_api.estAppel(r) && m_api.m_registre.estPreparee(r.segments[2]);
    }

    // The request is taken by value so that it lives in the coroutine frame: it is read again by
    // executer after the suspension, when the caller's own object may be gone.
    QCoro::Task<ReponseHttp> traiter(RequeteHttp r) override
    {
        const Appelant appelant = m_acces.resoudre(r);
        std::variant<ReponseHttp, AppelLu> lu = lireAppel(r, appelant, m_api.m_magasin);
        if (ReponseHttp* reponse = std::get_if<ReponseHttp>(&lu))
            co_return *reponse;
        const AppelLu appel = std::get<AppelLu>(std::move(lu));
        RegistreFonctions::DemandePreparation demande;
        if (appelant.identite)
            demande.appelant = *appelant.identite;
        // Copied, not moved, because executer needs the same data once the preparation is done.
        demande.donnees = appel.donnees;
        demande.projet = appel.projet;
        demande.magasin = &m_api.m_magasin;
        demande.comptes = &m_api.m_comptes;
        std::exception_ptr echec;
        Valeur preparation;
        try {
            QCoro::Task<Valeur> tache = m_api.m_registre.preparer(appel.nom, std::move(demande));
            preparation = co_await std::move(tache);
        } catch (...) {
            // The failure is kept and answered after the block, through the same mapping as a
            // failure of the function itself.
            echec = std::current_exception();
        }
        if (echec)
            co_return reponseEchec(echec, appel.nom);
        co_return m_api.executer(r, appelant, appel, preparation);
    }

private:
    ApiFonctions& m_api;
    ControleAcces& m_acces;
};

ApiFonctions::ApiFonctions(RegistreFonctions& registre,
                           MagasinDocuments& magasin,
                           ServiceComptes& comptes,
                           StockageFichiers& stockage)
    : m_registre(registre)
    , m_magasin(magasin)
    , m_comptes(comptes)
    , m_stockage(stockage)
{
}

std::unique_ptr<ApiDifferee> ApiFonctions::faceDifferee(ControleAcces& acces)
{
    return std::make_unique<FaceDifferee>(*this, acces);
}

bool ApiFonctions::estAppel(const RequeteHttp& r) const
{
    return r.segments.size() == 3 && !premiersSegmentsReserves.contains(r.segments[0]);
}

bool ApiFonctions::concerne(const RequeteHttp& r) const
{
    return estAppel(r) && !m_registre.estPreparee(r.segments[2]);
}

ReponseHttp ApiFonctions::traiter(const RequeteHttp& r, const Appelant& appelant)
{
    // No preparation takes place on this path, so executer receives a null value for it.
    const std::variant<ReponseHttp, AppelLu> lu = lireAppel(r, appelant, m_magasin);
    if (const ReponseHttp* reponse = std::get_if<ReponseHttp>(&lu))
        return *reponse;
    return executer(r, appelant, std::get<AppelLu>(lu), {});
}

ReponseHttp ApiFonctions::executer(const RequeteHttp& r,
                                   const Appelant& appelant,
                                   const AppelLu& appel,
                                   const Valeur& preparation)
{
    try {
        // Handed to the registry and used again for the answer below, so both build the body the
        // same way: a result of 3 gives {"result":3}.
        const auto corpsReponse = [](const Valeur& resultat) {
            return QByteArray::fromStdString(Json{{"result", versJsonAppel(resultat)}}.dump());
        };
        ExtrasAppel extras;
        extras.stockage = &m_stockage;
        extras.racine = QStringLiteral("http://") + QString::fromLatin1(r.entete("host"));
        extras.preparation = preparation;
        const Valeur resultat = m_registre.appeler(
            appel.nom, appelant.identite.get(), appel.donnees, appel.projet, m_magasin, m_comptes,
            appel.id.value_or(QString()), corpsReponse, r.adresseDistante, extras);
        ReponseHttp ok;
        ok.corps = corpsReponse(resultat);
        return ok;
    } catch (...) {
        return reponseEchec(std::current_exception(), appel.nom);
    }
}
