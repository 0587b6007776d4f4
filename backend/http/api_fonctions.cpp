#include "backend/http/api_fonctions.h"

#include <nlohmann/json.hpp>

#include <QLoggingCategory>

#include "backend/functions/erreur_fonction.h"
#include "backend/functions/registre_fonctions.h"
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

ReponseHttp erreur(CodeStatut statut, const QString& message, const Valeur& details = {})
{
    Json e = Json::object();
    e["status"] = nomStatut(statut).toStdString();
    e["message"] = message.toStdString();
    if (!details.estNul())
        e["details"] = versJsonAppel(details);
    return reponse(codeHttp(statut), Json{{"error", e}});
}

} // namespace

ApiFonctions::ApiFonctions(RegistreFonctions& registre, MagasinDocuments& magasin, ServiceComptes& comptes)
    : m_registre(registre)
    , m_magasin(magasin)
    , m_comptes(comptes)
{
}

bool ApiFonctions::concerne(const RequeteHttp& r) const
{
    return r.segments.size() == 3 && !premiersSegmentsReserves.contains(r.segments[0]);
}

ReponseHttp ApiFonctions::traiter(const RequeteHttp& r, const Appelant& appelant)
{
    const QString& projet = r.segments[0];
    const QString& nom = r.segments[2];
    if (r.methode != "POST" || projet.isEmpty() || r.segments[1].isEmpty() || nom.isEmpty())
        return erreur(CodeStatut::Introuvable, QStringLiteral("Adresse inconnue."));
    const QByteArray type = r.entete("content-type").split(';').front().trimmed().toLower();
    if (type != "application/json")
        return erreur(CodeStatut::ArgumentInvalide, QStringLiteral("Bad Request"));
    std::optional<QString> id;
    try {
        id = idOperation(r);
    } catch (const ErreurBackend& e) {
        return erreur(e.statut(), e.message());
    }
    if (id) {
        if (const std::optional<QByteArray> dejaDonnee =
                m_magasin.reponseOperation(projet, appelant.uid, *id)) {
            ReponseHttp deja;
            deja.corps = *dejaDonnee;
            return deja;
        }
    }
    Valeur donnees;
    try {
        const Json corps = analyserJsonBorne(r.corps);
        if (!corps.is_object() || corps.size() != 1 || !corps.contains("data"))
            return erreur(CodeStatut::ArgumentInvalide, QStringLiteral("Bad Request"));
        donnees = depuisJsonAppel(corps["data"]);
    } catch (const ErreurValeur&) {
        return erreur(CodeStatut::ArgumentInvalide, QStringLiteral("Bad Request"));
    } catch (const Json::exception&) {
        return erreur(CodeStatut::ArgumentInvalide, QStringLiteral("Bad Request"));
    } catch (const ErreurBackend&) {
        return erreur(CodeStatut::ArgumentInvalide, QStringLiteral("Bad Request"));
    }
    try {
        const auto corpsReponse = [](const Valeur& resultat) {
            return QByteArray::fromStdString(Json{{"result", versJsonAppel(resultat)}}.dump());
        };
        const Valeur resultat =
            m_registre.appeler(nom, appelant.identite.get(), donnees, projet, m_magasin, m_comptes,
                               id.value_or(QString()), corpsReponse, r.adresseDistante);
        ReponseHttp ok;
        ok.corps = corpsReponse(resultat);
        return ok;
    } catch (const ErreurFonction& e) {
        return erreur(e.statut(), e.message(), e.details());
    } catch (const ErreurBackend& e) {
        return erreur(e.statut(), e.message());
    } catch (const std::exception& e) {
        qCWarning(lcFonctions) << "fonction" << nom << ":" << e.what();
        return erreur(CodeStatut::Interne, QStringLiteral("INTERNAL"));
    }
}
