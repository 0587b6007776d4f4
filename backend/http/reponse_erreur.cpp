/*
 * Turns failures into JSON error answers. reponsePourException rethrows the exception to find its
 * type, picks a status and a message, and passes them to reponseErreur, which takes the HTTP code
 * from codeHttp unless the caller gives one. Details of SQLite errors and of unexpected standard
 * exceptions go to the log, while the client gets a fixed message.
 */
#include "backend/http/reponse_erreur.h"

#include <nlohmann/json.hpp>

#include <QLoggingCategory>

#include "platform/sqlite/erreur_sqlite.h"
#include "platform/values/erreur.h"

Q_LOGGING_CATEGORY(lcHttp, "talvo.backend.http")

int codeHttp(CodeStatut statut)
{
    // Several statuses share a code, so a client tells them apart by the body's "status": 409
    // stands for both DejaExistant and Abandonne.
    switch (statut) {
    case CodeStatut::Ok:
        return 200;
    case CodeStatut::Annule:
        return 499;
    case CodeStatut::Inconnu:
        return 500;
    case CodeStatut::ArgumentInvalide:
        return 400;
    case CodeStatut::DelaiDepasse:
        return 504;
    case CodeStatut::Introuvable:
        return 404;
    case CodeStatut::DejaExistant:
        return 409;
    case CodeStatut::PermissionRefusee:
        return 403;
    case CodeStatut::RessourceEpuisee:
        return 429;
    case CodeStatut::PreconditionEchouee:
        return 400;
    case CodeStatut::Abandonne:
        return 409;
    case CodeStatut::HorsLimites:
        return 400;
    case CodeStatut::NonImplemente:
        return 501;
    case CodeStatut::Interne:
        return 500;
    case CodeStatut::Indisponible:
        return 503;
    case CodeStatut::PerteDonnees:
        return 500;
    case CodeStatut::NonAuthentifie:
        return 401;
    }
    // Reached only by a value outside the cases above, which counts as an internal error.
    return 500;
}

ReponseHttp reponseErreur(CodeStatut statut, const QString& message)
{
    return reponseErreur(statut, message, codeHttp(statut));
}

ReponseHttp reponseErreur(CodeStatut statut, const QString& message, int code)
{
    // ordered_json keeps the insertion order, so the fields come out as code, message, status.
    nlohmann::ordered_json erreur = nlohmann::ordered_json::object();
    erreur["code"] = code;
    erreur["message"] = message.toStdString();
    erreur["status"] = nomStatut(statut).toStdString();
    nlohmann::ordered_json corps = nlohmann::ordered_json::object();
    corps["error"] = erreur;
    ReponseHttp r;
    r.code = code;
    r.corps = QByteArray::fromStdString(corps.dump());
    return r;
}

ReponseHttp reponsePourException(std::exception_ptr e)
{
    try {
        // e must hold an exception: rethrowing a null pointer is undefined. The handlers are tried
        // from top to bottom, so the particular types stay above the general ones; nlohmann's
        // exceptions derive from std::exception and would otherwise end as a 500 instead of a 400.
        std::rethrow_exception(e);
    } catch (const ErreurBackend& err) {
        return reponseErreur(err.statut(), err.message());
    } catch (const ErreurSqlite& err) {
        qCWarning(lcHttp) << "erreur SQLite :" << err.message();
        // A busy database is a passing state, answered 503 so that the client may retry; any other
        // SQLite error gives 500.
        if (err.estOccupee())
            return reponseErreur(CodeStatut::Indisponible,
                                 QStringLiteral("Base de documents occupée, réessayez."));
        return reponseErreur(CodeStatut::Interne, QStringLiteral("Erreur interne de la base de documents."));
    } catch (const ErreurValeur& err) {
        return reponseErreur(CodeStatut::ArgumentInvalide, err.message());
    } catch (const nlohmann::json::exception& err) {
        return reponseErreur(CodeStatut::ArgumentInvalide,
                             QStringLiteral("JSON invalide : %1").arg(QString::fromUtf8(err.what())));
    } catch (const Erreur& err) {
        qCWarning(lcHttp) << "erreur :" << err.message();
        return reponseErreur(CodeStatut::Interne, err.message());
    } catch (const std::exception& err) {
        qCWarning(lcHttp) << "exception :" << err.what();
        return reponseErreur(CodeStatut::Interne, QStringLiteral("Erreur interne."));
    } catch (...) {
        return reponseErreur(CodeStatut::Interne, QStringLiteral("Erreur interne."));
    }
}
