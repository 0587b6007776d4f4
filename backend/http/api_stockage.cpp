/*
 * Serves stored objects under /v0/b/{bucket}/o: POST on the collection uploads, while GET and
 * DELETE act on the object named by a fifth segment. traiter settles the object's name first,
 * validates it, then asks the access rules before the store is changed. Reads go through lire,
 * where a download token can stand in for the rules. Refusals and failures leave as exceptions,
 * and successful uploads answer with the same metadata JSON as a plain GET.
 */
#include "backend/http/api_stockage.h"

#include <nlohmann/json.hpp>

#include <QDateTime>

#include "backend/http/controle_acces_regles.h"
#include "backend/http/multipart.h"
#include "backend/rules/regles_acces.h"
#include "backend/storage/stockage_fichiers.h"
#include "backend/store/erreur_backend.h"
#include "platform/values/json_borne.h"

using Json = nlohmann::ordered_json;

namespace
{

std::string s(const QString& texte)
{
    return texte.toStdString();
}

// Goes through whole milliseconds, so anything finer is dropped; the text is UTC and ends like
// 03:04:05.678Z.
QString heure(const Horodatage& h)
{
    return Horodatage::depuisMillisecondes(h.millisecondes()).versQDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Generations and size go out as decimal strings, so a size of 2048 is "2048", which spares
// clients that read JSON numbers as doubles any loss on large values. Disposition, cache control,
// language and custom metadata are left out when empty, whereas contentEncoding is written even
// then.
Json metadonnees(const ObjetStocke& o)
{
    Json m = Json::object();
    m["name"] = s(o.nom);
    m["bucket"] = s(o.bucket);
    m["generation"] = std::to_string(o.generation);
    m["metageneration"] = std::to_string(o.metageneration);
    m["contentType"] = s(o.typeContenu);
    m["timeCreated"] = s(heure(o.creation));
    m["updated"] = s(heure(o.modification));
    m["storageClass"] = "STANDARD";
    m["size"] = std::to_string(o.taille);
    m["md5Hash"] = s(o.md5);
    m["contentEncoding"] = s(o.contentEncoding);
    if (!o.contentDisposition.isEmpty())
        m["contentDisposition"] = s(o.contentDisposition);
    if (!o.cacheControl.isEmpty())
        m["cacheControl"] = s(o.cacheControl);
    if (!o.contentLanguage.isEmpty())
        m["contentLanguage"] = s(o.contentLanguage);
    m["downloadTokens"] = s(o.jetons);
    if (!o.metadonnees.isEmpty()) {
        Json perso = Json::object();
        for (const auto& [cle, valeur] : o.metadonnees)
            perso[s(cle)] = s(valeur);
        m["metadata"] = perso;
    }
    return m;
}

ReponseHttp json(const Json& corps)
{
    ReponseHttp r;
    r.corps = QByteArray::fromStdString(corps.dump());
    return r;
}

// An absent key and a null both give an empty text, which callers treat as not given; any other
// type that is not a string is refused.
QString texteDe(const Json& objet, const char* nom)
{
    const auto it = objet.find(nom);
    if (it == objet.end() || it->is_null())
        return {};
    if (!it->is_string())
        refuserArgument(QStringLiteral("%1 : un texte est attendu.").arg(QLatin1String(nom)));
    return QString::fromStdString(it->get<std::string>());
}

// The description and name given by the JSON part of a multipart upload.
DescriptionObjet descriptionDepuis(const Json& m, QString& nom)
{
    if (!m.is_object())
        refuserArgument(QStringLiteral("Les métadonnées de l'objet doivent être un objet JSON."));
    DescriptionObjet d;
    // A name in the JSON replaces the one already in nom, which traiter took from the query; an
    // empty one leaves it alone.
    if (const QString n = texteDe(m, "name"); !n.isEmpty())
        nom = n;
    d.typeContenu = texteDe(m, "contentType");
    d.cacheControl = texteDe(m, "cacheControl");
    d.contentDisposition = texteDe(m, "contentDisposition");
    d.contentEncoding = texteDe(m, "contentEncoding");
    d.contentLanguage = texteDe(m, "contentLanguage");
    if (const auto it = m.find("metadata"); it != m.end() && !it->is_null()) {
        if (!it->is_object())
            refuserArgument(QStringLiteral("metadata : un objet est attendu."));
        // Values are stored as text: a string is kept as it is, anything else as its JSON form, so
        // 3 becomes "3" and true becomes "true".
        for (const auto& [cle, valeur] : it->items())
            d.metadonnees.append({QString::fromStdString(cle),
                                  valeur.is_string() ? QString::fromStdString(valeur.get<std::string>())
                                                     : QString::fromStdString(valeur.dump())});
    }
    return d;
}

} // namespace

ApiStockage::ApiStockage(StockageFichiers& stockage, ControleAccesRegles& acces)
    : m_stockage(stockage)
    , m_acces(acces)
{
}

// Longer paths are claimed too, and traiter answers them with not found; an object name therefore
// has to arrive as a single segment.
bool ApiStockage::concerne(const RequeteHttp& r) const
{
    return r.segments.size() >= 4 && r.segments[0] == QLatin1String("v0") &&
           r.segments[1] == QLatin1String("b") && r.segments[3] == QLatin1String("o");
}

// Limited to GET on one object, which ends in lire and its lookups. A GET that came to write
// something would have to be excluded here, since these requests may run on the read pool.
bool ApiStockage::lectureSeule(const RequeteHttp& r) const
{
    return concerne(r) && r.segments.size() == 5 && r.methode == "GET";
}

void ApiStockage::verifierAcces(const Appelant& appelant,
                                const QString& bucket,
                                const QString& nom,
                                bool ecriture) const
{
    // The rules are chosen by the part of the bucket before its first dot: demo.appspot.com uses
    // those of demo, and a bucket without a dot uses its whole name. The identity pointer is null
    // for a caller without one.
    if (!m_acces.regles(bucket.section(QLatin1Char('.'), 0, 0))
             .peutAccederObjet(appelant.identite.get(), nom, ecriture))
        ControleAccesRegles::refuser();
}

ReponseHttp ApiStockage::lire(const RequeteHttp& r, const Appelant& appelant) const
{
    const QString& bucket = r.segments[2];
    const QString& nom = r.segments[4];
    // Without alt=media the answer is the metadata, and the token is ignored, so the rules decide.
    const bool media = r.parametre(QStringLiteral("alt")) == QStringLiteral("media");
    const auto jeton = r.parametre(QStringLiteral("token"));
    // A replacement or a deletion committed meanwhile removes the file read: the object is read again.
    constexpr int essais = 5;
    // Each round looks the object up afresh and repeats the token and rules checks, because a
    // replacement may carry other tokens than the object first seen.
    for (int essai = 0; essai < essais; ++essai) {
        const auto objet = m_stockage.consulter(bucket, nom);
        // A token that matches nothing (no object, or not its token) falls back to the rules, so the
        // answer does not tell a missing object from an existing one.
        const bool parJeton = media && jeton && objet && StockageFichiers::jetonValide(*objet, *jeton);
        if (!parJeton)
            verifierAcces(appelant, bucket, nom, false);
        // Tested after the access check, so a missing object is reported only to a caller whom the
        // rules let read that name.
        if (!objet)
            throw ErreurBackend(CodeStatut::Introuvable,
                                QStringLiteral("Objet introuvable : %1/%2").arg(bucket, nom));
        if (!media)
            return json(metadonnees(*objet));
        // The test is on the optional and not on the size, so zero bytes of content are still an
        // answer; no value means another round.
        if (std::optional<QByteArray> octets = m_stockage.contenuSiPresent(*objet)) {
            ReponseHttp reponse;
            reponse.corps = std::move(*octets);
            reponse.typeContenu = objet->typeContenu.toUtf8();
            return reponse;
        }
    }
    throw ErreurBackend(CodeStatut::Indisponible,
                        QStringLiteral("L'objet %1 change sans cesse. Veuillez réessayer.").arg(nom));
}

ReponseHttp ApiStockage::traiter(const RequeteHttp& r, const Appelant& appelant)
{
    const QString bucket = r.segments[2];
    // concerne guarantees at least four segments, so after this test there are four (the
    // collection) or five (one object).
    if (bucket.isEmpty() || r.segments.size() > 5)
        throw ErreurBackend(CodeStatut::Introuvable, QStringLiteral("Adresse inconnue."));

    if (r.segments.size() == 4) {
        if (r.methode != "POST")
            throw ErreurBackend(CodeStatut::Introuvable, QStringLiteral("Adresse inconnue."));
        QString nom = r.parametre(QStringLiteral("name")).value_or(QString());
        const QByteArray typeContenu = r.entete("content-type");
        QByteArray contenu;
        DescriptionObjet description;
        // Either sign marks a multipart upload, but the boundary is read from the content type in
        // both cases.
        if (r.entete("x-goog-upload-protocol") == "multipart" || typeContenu.startsWith("multipart/")) {
            const QList<PartieMultipart> parties =
                decouperMultipart(r.corps, frontiereMultipart(typeContenu));
            if (parties.size() != 2)
                refuserArgument(
                    QStringLiteral("Un envoi multipart a deux parties : les métadonnées puis le contenu."));
            description = descriptionDepuis(analyserJsonBorne(parties[0].contenu), nom);
            // The type given in the JSON wins over the content part's own, which serves when the
            // JSON has none.
            if (description.typeContenu.isEmpty())
                description.typeContenu = QString::fromUtf8(parties[1].typeContenu);
            contenu = parties[1].contenu;
        } else {
            // In a plain upload the whole body is the content, and the name can only come from the
            // query.
            description.typeContenu = QString::fromUtf8(typeContenu);
            contenu = r.corps;
        }
        // Validation and access checks wait until here because the JSON part may have changed the
        // name: made earlier, they would cover another name than the one written.
        StockageFichiers::validerNom(nom);
        verifierAcces(appelant, bucket, nom, true);
        // For a name that is written once, the first upload passes and later ones are refused as
        // long as the object exists.
        if (!ReglesAcces::typeObjetPermis(nom, description.typeContenu) ||
            (ReglesAcces::objetEcritUneFois(nom) && m_stockage.lire(bucket, nom)))
            ControleAccesRegles::refuser();
        return json(metadonnees(m_stockage.ecrire(bucket, nom, contenu, description)));
    }

    const QString nom = r.segments[4];
    StockageFichiers::validerNom(nom);
    // Placed before the method is examined, so this covers reads as well as deletions, and a
    // download token does not get past it.
    if (ReglesAcces::objetEcritUneFois(nom))
        ControleAccesRegles::refuser();
    // The access check is left to lire because a valid token may replace it; the deletion below
    // makes its own, as a write.
    if (r.methode == "GET")
        return lire(r, appelant);
    if (r.methode == "DELETE") {
        verifierAcces(appelant, bucket, nom, true);
        if (!m_stockage.supprimer(bucket, nom))
            throw ErreurBackend(CodeStatut::Introuvable,
                                QStringLiteral("Objet introuvable : %1/%2").arg(bucket, nom));
        // 204 carries no body, so the content type is cleared as well.
        ReponseHttp reponse;
        reponse.code = 204;
        reponse.typeContenu.clear();
        return reponse;
    }
    throw ErreurBackend(CodeStatut::Introuvable, QStringLiteral("Adresse inconnue."));
}
