/*
 * Serves the document database over REST: single documents, lists, commits, batch reads, queries,
 * aggregations and transactions. traiter() turns the address into a Cible, then picks a handler
 * from the verb, or from the method and the parity of the path. Handlers decode with codec_rest,
 * have m_acces check reads before documents are fetched, and pass m_magasin a callback that checks
 * writes. Transactions live in the store under the name given by titulaire(); an empty id means
 * none. Failures are thrown, and answers are built as JSON values or appended as text.
 */
#include "backend/http/api_documents.h"

#include <nlohmann/json.hpp>

#include "backend/http/codec_rest.h"
#include "backend/http/controle_acces.h"
#include "backend/http/id_operation.h"
#include "backend/store/chemin_document.h"
#include "backend/store/erreur_backend.h"
#include "backend/store/magasin_documents.h"
#include "platform/values/identifiant.h"
#include "platform/values/json_rest.h"
#include "platform/values/texte_json_rest.h"

using codec_rest::Json;

// What an address designates once parsed. Collections and documents alternate in the path, so a
// non-empty even count of segments is a document, an odd count a collection, and no segment the
// database itself.
struct ApiDocuments::Cible {
    QString projet;
    QStringList segments; // path under documents/, validated
    QString chemin;       // segments joined
    QString verbe;        // "commit", "runQuery", ... or empty
};

namespace
{

ReponseHttp json(QByteArray texte)
{
    ReponseHttp r;
    r.corps = std::move(texte);
    return r;
}

ReponseHttp json(const Json& j)
{
    return json(QByteArray::fromStdString(j.dump()));
}

// The answer of :commit.
Json reponseCommit(const ResultatValidation& res)
{
    // Used by valider() for the direct answer and in the function it hands the store for an
    // identified operation, so both have the same form.
    Json reponse = Json::object();
    // A commit without write results answers with commitTime alone, without an empty writeResults.
    if (!res.resultats.isEmpty()) {
        Json resultats = Json::array();
        for (const ResultatEcriture& er : res.resultats) {
            Json o = Json::object();
            if (er.dateModification)
                o["updateTime"] = codec_rest::texteHorodatage(*er.dateModification).toStdString();
            // transformResults depends on the flag, not on the list being filled, so it can be an
            // empty array.
            if (er.avecTransformations) {
                Json tr = Json::array();
                for (const Valeur& v : er.resultatsTransformations)
                    tr.push_back(versJsonRest(v));
                o["transformResults"] = tr;
            }
            resultats.push_back(o);
        }
        reponse["writeResults"] = resultats;
    }
    reponse["commitTime"] = codec_rest::texteHorodatage(res.dateValidation).toStdString();
    return reponse;
}

[[noreturn]] void introuvable(const QString& message)
{
    throw ErreurBackend(CodeStatut::Introuvable, message);
}

QByteArray decoderTransaction(const QString& texte)
{
    const QByteArray b = texte.toLatin1();
    // Ids are issued in standard base64 by encoderTransaction(), and the URL alphabet is accepted
    // as a second try. Aborting on errors is what makes the fallback work: without it Qt skips "-"
    // and "_" and the first decoding would yield wrong bytes instead of failing.
    auto r = QByteArray::fromBase64Encoding(b, QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        r = QByteArray::fromBase64Encoding(b, QByteArray::Base64UrlEncoding |
                                                  QByteArray::AbortOnBase64DecodingErrors);
    // An empty id must be refused here, because the handlers use an empty QByteArray to mean that
    // no transaction was given.
    if (!r || r.decoded.isEmpty())
        refuserArgument(QStringLiteral("Identifiant de transaction illisible."));
    return r.decoded;
}

// Who a transaction belongs to: the account, or the administrative caller.
QString titulaire(const Appelant& a)
{
    // Administrative callers share one holder name, whatever their uid.
    return a.genre == Appelant::Genre::Administrateur ? QStringLiteral("#administrateur") : a.uid;
}

std::string encoderTransaction(const QByteArray& id)
{
    return id.toBase64().toStdString();
}

// Accepts exactly "true" and "false"; "True", "1" or an empty value is refused with the
// parameter's name in the message.
bool booleenParametre(const QString& v, const char* nom)
{
    if (v == QLatin1String("true"))
        return true;
    if (v == QLatin1String("false"))
        return false;
    refuserArgument(QStringLiteral("%1 : true ou false est attendu.").arg(QString::fromUtf8(nom)));
}

// Builds the write condition from the address. With neither parameter the Precondition keeps its
// default; exists=false asks for a document that is not there yet.
Precondition preconditionParametres(const RequeteHttp& r)
{
    Precondition p;
    const auto existe = r.parametre(QStringLiteral("currentDocument.exists"));
    const auto date = r.parametre(QStringLiteral("currentDocument.updateTime"));
    if (existe && date)
        refuserArgument(QStringLiteral("currentDocument : exists ou updateTime, pas les deux."));
    if (existe)
        p.genre = booleenParametre(*existe, "currentDocument.exists") ? Precondition::Genre::Existe
                                                                      : Precondition::Genre::NExistePas;
    if (date) {
        p.genre = Precondition::Genre::DateModification;
        p.dateModification = codec_rest::horodatage(*date, "currentDocument.updateTime");
    }
    return p;
}

std::optional<QList<CheminChamp>> masqueParametres(const RequeteHttp& r, const QString& cle)
{
    // Absence of the key and a list of paths are kept apart: nullopt means no mask at all. The key
    // may be repeated, one path per occurrence, so "k=a&k=b" gives two paths.
    if (!r.parametres.hasQueryItem(cle))
        return std::nullopt;
    QList<CheminChamp> l;
    for (const QString& t : r.valeursParametre(cle))
        l.push_back(codec_rest::cheminChamp(t));
    return l;
}

// corps is null for requests that carry no body to look at; otherwise readTime is refused in both
// places.
void refuserDateLecture(const RequeteHttp& r, const Json* corps)
{
    if (r.parametres.hasQueryItem(QStringLiteral("readTime")) ||
        (corps && codec_rest::membre(*corps, "readTime")))
        refuserArgument(
            QStringLiteral("Les lectures à une date passée (readTime) ne sont pas prises en charge."));
}

// True when readOnly is present. Missing options, or readWrite alone, give false, that is a
// transaction that may write.
bool lectureSeuleDesOptions(const Json* options)
{
    if (!options)
        return false;
    if (!options->is_object())
        refuserArgument(QStringLiteral("options : un objet est attendu."));
    codec_rest::verifierMembres(*options, {"readWrite", "readOnly"}, "options");
    if (codec_rest::membre(*options, "readOnly")) {
        const Json& ro = (*options)["readOnly"];
        if (codec_rest::membre(ro, "readTime"))
            refuserArgument(QStringLiteral(
                "Les transactions à une date passée (readTime) ne sont pas prises en charge."));
        return true;
    }
    return false;
}

} // namespace

// Every handler that receives a transaction id passes it through here, so the store checks it
// against the project and the caller before it is used to read, commit or roll back.
QByteArray ApiDocuments::transactionDe(const Cible& c, const QString& texte, const Appelant& a)
{
    const QByteArray id = decoderTransaction(texte);
    m_magasin.verifierTransaction(c.projet, id, titulaire(a));
    return id;
}

QByteArray ApiDocuments::nouvelleTransaction(const Cible& c, const Json* options, const Appelant& a)
{
    // Access is checked before the store is asked, so a refusal thrown here opens no transaction.
    m_acces.verifierTransaction(a, c.projet);
    return m_magasin.commencerTransaction(c.projet, lectureSeuleDesOptions(options), titulaire(a));
}

ApiDocuments::ApiDocuments(MagasinDocuments& magasin, ControleAcces& acces)
    : m_magasin(magasin)
    , m_acces(acces)
{
}

// Position of the segments: v1, projects, {project}, databases, {database}, documents. The sixth
// is compared by prefix because a verb may be attached to it, as in "documents:commit"; traiter()
// refuses other endings. The size tests must come first, as they protect the indexing.
bool ApiDocuments::concerne(const RequeteHttp& r) const
{
    const QStringList& s = r.segments;
    if (s.size() >= 2 && s[0] == QLatin1String("emulator") && s[1] == QLatin1String("v1"))
        return true;
    return s.size() >= 6 && s[0] == QLatin1String("v1") && s[1] == QLatin1String("projects") &&
           s[3] == QLatin1String("databases") && s[5].startsWith(QLatin1String("documents"));
}

// Decides from the method and the address, without reading the body. Queries and batchGet are
// reads although sent with POST; commit, beginTransaction and rollback are not counted as such.
// concerne() goes first, which guarantees the segments read afterwards.
bool ApiDocuments::lectureSeule(const RequeteHttp& r) const
{
    if (!concerne(r) || r.segments[0] != QLatin1String("v1"))
        return false;
    if (r.methode == "GET")
        return true;
    const QString& dernier = r.segments.back();
    return r.methode == "POST" &&
           (dernier.endsWith(QLatin1String(":runQuery")) ||
            dernier.endsWith(QLatin1String(":runAggregationQuery")) ||
            (r.segments.size() == 6 && dernier == QLatin1String("documents:batchGet")));
}

namespace
{

// document tells which kind is expected. "clients/c1" has 2 segments, so it passes with true and
// is refused with false; "clients" does the reverse, and an empty path is refused in both cases.
void verifierDocument(const ApiDocuments::Cible& c, bool document)
{
    if (c.segments.isEmpty() || (c.segments.size() % 2 == 0) != document)
        refuserArgument(document
                            ? QStringLiteral("« %1 » n'est pas le chemin d'un document.").arg(c.chemin)
                            : QStringLiteral("« %1 » n'est pas le chemin d'une collection.").arg(c.chemin));
}

} // namespace

ReponseHttp ApiDocuments::traiter(const RequeteHttp& r, const Appelant& a)
{
    // Expects a request accepted by concerne(): the indexes up to s[5] in the v1 branch rely on
    // its size test.
    const QStringList& s = r.segments;
    // Emptying a project needs the exact address and the administrative caller, both checked
    // before the store is touched.
    if (s[0] == QLatin1String("emulator")) {
        // DELETE /emulator/v1/projects/{P}/databases/(default)/documents
        if (r.methode != "DELETE" || s.size() != 7 || s[2] != QLatin1String("projects") ||
            s[4] != QLatin1String("databases") || s[5] != QLatin1String("(default)") ||
            s[6] != QLatin1String("documents") || s[3].isEmpty())
            introuvable(QStringLiteral("Adresse inconnue."));
        if (a.genre != Appelant::Genre::Administrateur)
            throw ErreurBackend(CodeStatut::PermissionRefusee, QStringLiteral("Réservé à l'administrateur."));
        m_magasin.viderProjet(s[3]);
        return json(Json::object());
    }
    Cible c;
    c.projet = s[2];
    if (c.projet.isEmpty())
        refuserArgument(QStringLiteral("Identifiant de projet vide."));
    if (s[4] != QLatin1String("(default)"))
        introuvable(QStringLiteral("Base de données inconnue « %1 » : seule (default) existe.").arg(s[4]));
    // What follows "documents" in the address; empty when the request is about the whole database.
    c.segments = s.mid(6);
    if (s[5] != QLatin1String("documents")) {
        if (!s[5].startsWith(QLatin1String("documents:")) || !c.segments.isEmpty())
            introuvable(QStringLiteral("Adresse inconnue."));
        // "documents:" has 10 characters, so "documents:commit" leaves "commit". A bare
        // "documents:" leaves an empty verb and ends in the not-found answer further down.
        c.verbe = s[5].mid(10);
    } else if (!c.segments.isEmpty() && r.methode == "POST") {
        // A document id may itself contain a colon, so the last segment is split on POST for the
        // listed verbs and no others: "clients/c1:runQuery" becomes "clients/c1" with the verb
        // runQuery, while "clients/a:b" stays whole. Splitting at the last colon keeps earlier
        // ones in the id, and a colon in first position is not split, which would leave an empty
        // id.
        QString& dernier = c.segments.back();
        const qsizetype deuxPoints = dernier.lastIndexOf(QLatin1Char(':'));
        if (deuxPoints > 0) {
            const QString v = dernier.mid(deuxPoints + 1);
            if (v == QLatin1String("runQuery") || v == QLatin1String("runAggregationQuery") ||
                v == QLatin1String("listCollectionIds")) {
                c.verbe = v;
                dernier.truncate(deuxPoints);
            }
        }
    }
    // Joined after the verb has been cut off, so neither the path nor its validation includes it.
    c.chemin = c.segments.join(QLatin1Char('/'));
    validerSegments(c.segments, c.chemin);

    if (!c.verbe.isEmpty()) {
        if (r.methode != "POST")
            refuserArgument(QStringLiteral("« :%1 » s'appelle avec POST.").arg(c.verbe));
        if (c.verbe == QLatin1String("runQuery") || c.verbe == QLatin1String("runAggregationQuery")) {
            // A query runs from the database root or from a document, whose subcollections it then
            // names; a collection path is refused.
            if (!c.segments.isEmpty())
                verifierDocument(c, true);
            return c.verbe == QLatin1String("runQuery") ? executerRequete(c, r, a)
                                                        : executerAgregation(c, r, a);
        }
        // From here on the verbs apply to the database, so a path in front of them is an error.
        if (!c.segments.isEmpty())
            introuvable(QStringLiteral("Adresse inconnue : « :%1 » s'applique à la base.").arg(c.verbe));
        if (c.verbe == QLatin1String("commit"))
            return valider(c, r, a);
        if (c.verbe == QLatin1String("batchGet"))
            return lireLot(c, r, a);
        if (c.verbe == QLatin1String("beginTransaction"))
            return commencer(c, r, a);
        if (c.verbe == QLatin1String("rollback"))
            return annuler(c, r, a);
        throw ErreurBackend(CodeStatut::NonImplemente,
                            QStringLiteral("Opération « :%1 » non prise en charge.").arg(c.verbe));
    }
    if (c.segments.isEmpty())
        introuvable(QStringLiteral("Adresse inconnue."));
    // Parity chooses between reading and listing for GET, limits PATCH and DELETE to documents,
    // and POST to collections.
    const bool document = c.segments.size() % 2 == 0;
    if (r.methode == "GET")
        return document ? lire(c, r, a) : lister(c, r, a);
    if (r.methode == "PATCH" && document)
        return modifier(c, r, a);
    if (r.methode == "POST" && !document)
        return creer(c, r, a);
    if (r.methode == "DELETE" && document)
        return supprimer(c, r, a);
    refuserArgument(QStringLiteral("Méthode %1 non prise en charge sur « %2 ».")
                        .arg(QString::fromLatin1(r.methode), c.chemin));
}

ReponseHttp ApiDocuments::lire(const Cible& c, const RequeteHttp& r, const Appelant& a)
{
    refuserDateLecture(r, nullptr);
    const auto masque = masqueParametres(r, QStringLiteral("mask.fieldPaths"));
    const auto texteTransaction = r.parametre(QStringLiteral("transaction"));
    // Access comes before the store is read, so a refused caller gets the refusal and not the news
    // that the document is missing.
    m_acces.verifierLecture(a, c.projet, c.chemin);
    const QByteArray transaction = texteTransaction ? transactionDe(c, *texteTransaction, a) : QByteArray();
    QByteArray corps;
    if (!ecrireLu(corps, c, c.chemin, masque, transaction))
        introuvable(QStringLiteral("Document « %1 » introuvable.").arg(nomDocument(c.projet, c.chemin)));
    return json(std::move(corps));
}

// Appends the document to corps and tells whether it exists. Without a mask the store hands its
// text to the writer inside the callback; with one, the document is loaded first and filtered
// while being written. Shared by lire() and lireLot().
bool ApiDocuments::ecrireLu(QByteArray& corps,
                            const Cible& c,
                            const QString& chemin,
                            const std::optional<QList<CheminChamp>>& masque,
                            const QByteArray& transaction)
{
    if (!masque)
        return m_magasin.lireTexte(
            c.projet, chemin, [&](const DocumentTexte& d) { codec_rest::ecrireDocument(corps, c.projet, d); },
            transaction);
    const auto doc = m_magasin.lire(c.projet, chemin, transaction);
    if (doc)
        codec_rest::ecrireDocument(corps, c.projet, *doc, masque);
    return doc.has_value();
}

ReponseHttp ApiDocuments::lister(const Cible& c, const RequeteHttp& r, const Appelant& a)
{
    refuserDateLecture(r, nullptr);
    RequeteStructuree q;
    q.parent = c.segments.mid(0, c.segments.size() - 1).join(QLatin1Char('/'));
    q.collectionId = c.segments.back();
    // -1 stands for no pageSize. A pageSize of 0 is accepted and has the same effect, since the
    // tests below ask for more than 0.
    qint64 taille = -1;
    if (const auto t = r.parametre(QStringLiteral("pageSize"))) {
        bool ok = false;
        taille = t->toLongLong(&ok);
        if (!ok || taille < 0)
            refuserArgument(QStringLiteral("pageSize : un entier positif est attendu."));
    }
    // One more document than the page is requested to learn whether another page exists. With
    // pageSize 2 the limit is 3: two documents are written and the third just sets suite.
    if (taille > 0)
        q.limite = taille + 1;
    // The token is the base64url path of the last document of the previous page, as written at the
    // end of this method. It becomes a cursor holding a reference to that document by its full
    // name.
    if (const auto jeton = r.parametre(QStringLiteral("pageToken")); jeton && !jeton->isEmpty()) {
        const QString dernier =
            QString::fromUtf8(QByteArray::fromBase64(jeton->toLatin1(), QByteArray::Base64UrlEncoding));
        q.debut = Curseur{Liste{Valeur(ReferenceDocument{nomDocument(c.projet, dernier)})}, false};
    }
    // The query is checked once its limit and cursor are in place, so the check sees what the
    // store will run.
    m_acces.verifierRequete(a, c.projet, q);
    const auto texteTransaction = r.parametre(QStringLiteral("transaction"));
    const QByteArray transaction = texteTransaction ? transactionDe(c, *texteTransaction, a) : QByteArray();
    const auto masque = masqueParametres(r, QStringLiteral("mask.fieldPaths"));
    // The documents are written as the store gives them; the one past the page only tells that
    // another page follows the last one written.
    QByteArray reponse = "{";
    qint64 ecrits = 0;
    QByteArray dernier;
    bool suite = false;
    // Called before each document: refuses the one past the page, otherwise writes the separator
    // and counts.
    const auto place = [&](QByteArrayView chemin) {
        if (taille > 0 && ecrits == taille) {
            suite = true;
            return false;
        }
        // The first document opens the array, so a listing without documents answers "{}" with no
        // documents member.
        reponse += ecrits++ ? "," : "\"documents\":[";
        // True when the page has just been filled. The count is at least 1 here, so it never
        // equals a taille of -1 or 0, and no path is kept for an unlimited listing.
        if (ecrits == taille)
            dernier = chemin.toByteArray();
        return true;
    };
    // Both branches share place() and differ in the form in which the store supplies documents:
    // loaded ones when a mask must be applied, ready text otherwise.
    if (masque)
        m_magasin.parcourir(
            c.projet, q,
            [&](DocumentStocke&& d, qint64) {
                if (place(d.chemin.toUtf8()))
                    codec_rest::ecrireDocument(reponse, c.projet, d, masque);
            },
            transaction);
    else
        m_magasin.parcourirTextes(
            c.projet, q,
            [&](const DocumentTexte& d, qint64) {
                if (place(d.chemin))
                    codec_rest::ecrireDocument(reponse, c.projet, d);
            },
            transaction);
    if (ecrits > 0)
        reponse += ']';
    if (suite) // follows the documents
        reponse += ",\"nextPageToken\":\"" + dernier.toBase64(QByteArray::Base64UrlEncoding) + '"';
    reponse += '}';
    return json(std::move(reponse));
}

ReponseHttp ApiDocuments::modifier(const Cible& c, const RequeteHttp& r, const Appelant& a)
{
    const Json corps = codec_rest::analyserCorps(r.corps);
    Ecriture e;
    e.genre = Ecriture::Genre::MiseAJour;
    e.chemin = c.chemin;
    QString nom;
    e.champs = codec_rest::champsDocument(corps, &nom);
    // The name in the body is optional, but if given it must designate the document in the
    // address.
    if (!nom.isEmpty() && nom != nomDocument(c.projet, c.chemin))
        refuserArgument(QStringLiteral("Le nom du document (%1) ne correspond pas à l'adresse.").arg(nom));
    // Two masks play a part: updateMask accompanies the write, mask chooses the fields of the
    // document sent back.
    e.masque = masqueParametres(r, QStringLiteral("updateMask.fieldPaths"));
    e.precondition = preconditionParametres(r);
    // The store supplies the states before and after the write, which the handler does not have,
    // so the access check is made in this callback. The empty braces mean no transaction.
    m_magasin.valider(c.projet, {e}, {}, [&](const QString& chemin, const auto& avant, const auto& apres) {
        m_acces.verifierEcriture(a, c.projet, chemin, avant, apres);
    });
    const auto doc = m_magasin.lire(c.projet, c.chemin);
    return json(
        codec_rest::texteDocument(c.projet, *doc, masqueParametres(r, QStringLiteral("mask.fieldPaths"))));
}

ReponseHttp ApiDocuments::creer(const Cible& c, const RequeteHttp& r, const Appelant& a)
{
    const Json corps = codec_rest::analyserCorps(r.corps);
    QString nom;
    Ecriture e;
    e.genre = Ecriture::Genre::MiseAJour;
    e.champs = codec_rest::champsDocument(corps, &nom);
    if (!nom.isEmpty())
        refuserArgument(QStringLiteral(
            "Un document à créer ne doit pas avoir de nom ; l'identifiant va dans documentId."));
    // An empty documentId counts as missing, and an id is then generated.
    QString id = r.parametre(QStringLiteral("documentId")).value_or(QString());
    if (id.isEmpty())
        id = genererIdDocument();
    // This segment did not come from the address, so it missed the validation done in traiter()
    // and needs its own.
    validerSegments(QStringList{id}, id);
    e.chemin = c.chemin + QLatin1Char('/') + id;
    // Turns the update into a creation: if the id is already taken, the condition fails instead of
    // the existing document being replaced.
    e.precondition.genre = Precondition::Genre::NExistePas;
    m_magasin.valider(c.projet, {e}, {}, [&](const QString& chemin, const auto& avant, const auto& apres) {
        m_acces.verifierEcriture(a, c.projet, chemin, avant, apres);
    });
    const auto doc = m_magasin.lire(c.projet, e.chemin);
    return json(
        codec_rest::texteDocument(c.projet, *doc, masqueParametres(r, QStringLiteral("mask.fieldPaths"))));
}

ReponseHttp ApiDocuments::supprimer(const Cible& c, const RequeteHttp& r, const Appelant& a)
{
    Ecriture e;
    e.genre = Ecriture::Genre::Suppression;
    e.chemin = c.chemin;
    // Without currentDocument parameters the deletion carries the default condition.
    e.precondition = preconditionParametres(r);
    m_magasin.valider(c.projet, {e}, {}, [&](const QString& chemin, const auto& avant, const auto& apres) {
        m_acces.verifierEcriture(a, c.projet, chemin, avant, apres);
    });
    return json(Json::object());
}

ReponseHttp ApiDocuments::valider(const Cible& c, const RequeteHttp& r, const Appelant& a)
{
    const Json corps = codec_rest::analyserCorps(r.corps);
    if (!corps.is_object())
        refuserArgument(QStringLiteral("commit : un objet est attendu."));
    codec_rest::verifierMembres(corps, {"writes", "transaction"}, "commit");
    QList<Ecriture> ecritures;
    if (const Json* ws = codec_rest::membre(corps, "writes")) {
        if (!ws->is_array())
            refuserArgument(QStringLiteral("commit.writes : un tableau est attendu."));
        // The writes are decoded in full before anything is applied, so a malformed one refuses
        // the commit as a whole.
        for (const Json& w : *ws)
            ecritures.push_back(codec_rest::ecriture(w, c.projet));
    }
    QByteArray transaction;
    if (const Json* t = codec_rest::membre(corps, "transaction"))
        transaction = transactionDe(c, codec_rest::texte(*t, "commit.transaction"), a);
    // Access is otherwise checked per write in the callback below; with no write there is nothing
    // to call it for, so the right to use a transaction is checked here.
    if (ecritures.isEmpty())
        m_acces.verifierTransaction(a, c.projet);
    const std::optional<QString> id = idOperation(r);
    if (id) {
        // A repeated operation is recognised by project, account and operation id. The recorded
        // answer is returned as it was, and the writes are not applied a second time.
        if (const std::optional<QByteArray> dejaDonnee = m_magasin.reponseOperation(c.projet, a.uid, *id)) {
            ReponseHttp reponse;
            reponse.corps = *dejaDonnee;
            return reponse;
        }
    }
    // Gives the store the identity of the operation and a way to turn the result into the answer
    // to keep. It is a local object passed by address, so it has to stay alive for the whole call
    // to valider(); without an operation id a null pointer is passed instead.
    const OperationIdentifiee operation{a.uid, id.value_or(QString()), [](const ResultatValidation& res) {
                                            return QByteArray::fromStdString(reponseCommit(res).dump());
                                        }};
    const ResultatValidation res = m_magasin.valider(
        c.projet, ecritures, transaction,
        [&](const QString& chemin, const auto& avant, const auto& apres) {
            m_acces.verifierEcriture(a, c.projet, chemin, avant, apres);
        },
        id ? &operation : nullptr);
    return json(reponseCommit(res));
}

ReponseHttp ApiDocuments::lireLot(const Cible& c, const RequeteHttp& r, const Appelant& a)
{
    const Json corps = codec_rest::analyserCorps(r.corps);
    if (!corps.is_object())
        refuserArgument(QStringLiteral("batchGet : un objet est attendu."));
    codec_rest::verifierMembres(corps, {"documents", "mask", "transaction", "newTransaction", "readTime"},
                                "batchGet");
    refuserDateLecture(r, &corps);
    std::optional<QList<CheminChamp>> masque;
    if (const Json* m = codec_rest::membre(corps, "mask"))
        masque = codec_rest::cheminsChamps(*m, "batchGet.mask");
    QStringList noms;
    if (const Json* ds = codec_rest::membre(corps, "documents")) {
        if (!ds->is_array())
            refuserArgument(QStringLiteral("batchGet.documents : un tableau est attendu."));
        // Each name is checked against the project here, before the answer is begun or a
        // transaction opened; the path is computed again when reading. Names A, B, A give two
        // entries, in the order A, B.
        for (const Json& d : *ds) {
            const QString nom = codec_rest::texte(d, "batchGet.documents");
            cheminDepuisNom(c.projet, nom);
            if (!noms.contains(nom))
                noms.push_back(nom); // duplicates elided
        }
    }
    QByteArray reponse = "[";
    QByteArray transaction;
    if (const Json* t = codec_rest::membre(corps, "transaction"))
        transaction = transactionDe(c, codec_rest::texte(*t, "batchGet.transaction"), a);
    if (const Json* n = codec_rest::membre(corps, "newTransaction")) {
        // A new transaction replaces one given by id, and its id opens the answer so that the
        // client can use it for later requests.
        transaction = nouvelleTransaction(c, n, a);
        Json e = Json::object();
        e["transaction"] = encoderTransaction(transaction);
        reponse += QByteArray::fromStdString(e.dump()) + ',';
    }
    // Computed once, so the entries share one read time. The text also closes the entry and adds a
    // comma: {"found":…,"readTime":"…"}, and the last comma is dealt with after the loop.
    QByteArray dateLecture = ",\"readTime\":";
    ecrireChaineJson(dateLecture, codec_rest::texteHorodatage(m_magasin.maintenant()).toUtf8());
    dateLecture += "},";
    for (const QString& nom : noms) {
        const QString chemin = cheminDepuisNom(c.projet, nom);
        // Checked document by document; a refusal on one name abandons the whole answer, including
        // entries already written.
        m_acces.verifierLecture(a, c.projet, chemin);
        // Marks where the entry starts: "found" is written before knowing whether the document
        // exists, and is cut off again to make room for "missing".
        const qsizetype debut = reponse.size();
        reponse += "{\"found\":";
        if (!ecrireLu(reponse, c, chemin, masque, transaction)) {
            reponse.truncate(debut);
            reponse += "{\"missing\":";
            ecrireChaineJson(reponse, nom.toUtf8());
        }
        reponse += dateLecture;
    }
    // More than one character means that the text ends with a comma, which becomes the closing
    // bracket. With no entry there is just "[", and the bracket is added to give "[]".
    if (reponse.size() > 1)
        reponse.back() = ']';
    else
        reponse += ']';
    return json(std::move(reponse));
}

ReponseHttp ApiDocuments::commencer(const Cible& c, const RequeteHttp& r, const Appelant& a)
{
    const Json corps = codec_rest::analyserCorps(r.corps);
    if (!corps.is_object())
        refuserArgument(QStringLiteral("beginTransaction : un objet est attendu."));
    codec_rest::verifierMembres(corps, {"options"}, "beginTransaction");
    // Options may be absent: the null pointer is accepted and gives a transaction that may write.
    const QByteArray id = nouvelleTransaction(c, codec_rest::membre(corps, "options"), a);
    Json reponse = Json::object();
    reponse["transaction"] = encoderTransaction(id);
    return json(reponse);
}

ReponseHttp ApiDocuments::annuler(const Cible& c, const RequeteHttp& r, const Appelant& a)
{
    const Json corps = codec_rest::analyserCorps(r.corps);
    if (!corps.is_object())
        refuserArgument(QStringLiteral("rollback : un objet est attendu."));
    codec_rest::verifierMembres(corps, {"transaction"}, "rollback");
    const Json* t = codec_rest::membre(corps, "transaction");
    if (!t)
        refuserArgument(QStringLiteral("rollback : transaction manque."));
    // The id is checked against the project and the caller before the rollback, so a transaction
    // is cancelled under its holder's name.
    m_magasin.annulerTransaction(c.projet,
                                 transactionDe(c, codec_rest::texte(*t, "rollback.transaction"), a));
    return json(Json::object());
}

ReponseHttp ApiDocuments::executerRequete(const Cible& c, const RequeteHttp& r, const Appelant& a)
{
    const Json corps = codec_rest::analyserCorps(r.corps);
    if (!corps.is_object())
        refuserArgument(QStringLiteral("runQuery : un objet est attendu."));
    codec_rest::verifierMembres(corps, {"structuredQuery", "transaction", "newTransaction", "readTime"},
                                "runQuery");
    refuserDateLecture(r, &corps);
    const Json* sq = codec_rest::membre(corps, "structuredQuery");
    if (!sq)
        refuserArgument(QStringLiteral("runQuery : structuredQuery manque."));
    const RequeteStructuree q = codec_rest::requete(*sq, c.chemin);
    // Must be done now: the documents are read later by production, once this method has returned
    // its answer.
    m_acces.verifierRequete(a, c.projet, q);
    // Holds at most the entry announcing a new transaction, which is sent ahead of the documents.
    Json reponse = Json::array();
    QByteArray transaction;
    if (const Json* t = codec_rest::membre(corps, "transaction"))
        transaction = transactionDe(c, codec_rest::texte(*t, "runQuery.transaction"), a);
    if (const Json* n = codec_rest::membre(corps, "newTransaction")) {
        transaction = nouvelleTransaction(c, n, a);
        Json e = Json::object();
        e["transaction"] = encoderTransaction(transaction);
        reponse.push_back(e);
    }
    // The documents are written into the answer as the store gives them, none kept, and sent in
    // chunks as the answer grows.
    ReponseHttp http;
    http.corps = "[";
    // The comma after this entry needs a successor, and production supplies one even when no
    // document matches.
    for (const Json& e : reponse)
        http.corps += QByteArray::fromStdString(e.dump()) + ',';
    // Runs after this method has returned, hence the copies of the target, the query and the
    // transaction id; the ApiDocuments object itself must still exist. The corps parameter is the
    // text being sent, not the JSON body above.
    http.production = [this, c, q, transaction](QByteArray& corps, const std::function<void()>& envoyer) {
        // Unlike in lireLot(), the closing brace is left out, because skippedResults may still
        // follow in the same entry.
        QByteArray dateLecture = ",\"readTime\":";
        ecrireChaineJson(dateLecture, codec_rest::texteHorodatage(m_magasin.maintenant()).toUtf8());
        bool premier = true;
        const auto ignoresEcrits = [&corps](qint64 ignores) {
            if (ignores > 0)
                corps += ",\"skippedResults\":" + QByteArray::number(ignores);
        };
        const qint64 ignores = m_magasin.parcourirTextes(
            c.projet, q,
            [&](const DocumentTexte& d, qint64 ignoresAvant) {
                corps += premier ? "{\"document\":" : ",{\"document\":";
                codec_rest::ecrireDocument(corps, c.projet, d);
                corps += dateLecture;
                // The number of skipped results is reported once, on the first entry. If 3 were
                // passed over, that entry ends with ,"skippedResults":3} and the following ones
                // say nothing.
                if (premier)
                    ignoresEcrits(ignoresAvant);
                corps += '}';
                premier = false;
                // Called after a complete entry, so what has been produced at that point never
                // stops in the middle of a document.
                envoyer();
            },
            transaction);
        // Nothing matched: one entry still gives the read time, and the skipped count returned by
        // the store if above 0. mid(1) drops the leading comma, which would be invalid right after
        // the brace.
        if (premier) {
            corps += '{' + dateLecture.mid(1);
            ignoresEcrits(ignores);
            corps += '}';
        }
        corps += ']';
    };
    return http;
}

ReponseHttp ApiDocuments::executerAgregation(const Cible& c, const RequeteHttp& r, const Appelant& a)
{
    const Json corps = codec_rest::analyserCorps(r.corps);
    if (!corps.is_object())
        refuserArgument(QStringLiteral("runAggregationQuery : un objet est attendu."));
    codec_rest::verifierMembres(corps,
                                {"structuredAggregationQuery", "transaction", "newTransaction", "readTime"},
                                "runAggregationQuery");
    refuserDateLecture(r, &corps);
    const Json* saq = codec_rest::membre(corps, "structuredAggregationQuery");
    if (!saq || !saq->is_object())
        refuserArgument(QStringLiteral("runAggregationQuery : structuredAggregationQuery manque."));
    codec_rest::verifierMembres(*saq, {"structuredQuery", "aggregations"}, "structuredAggregationQuery");
    const Json* sq = codec_rest::membre(*saq, "structuredQuery");
    const Json* ags = codec_rest::membre(*saq, "aggregations");
    if (!sq || !ags)
        refuserArgument(
            QStringLiteral("structuredAggregationQuery : structuredQuery et aggregations sont attendus."));
    const RequeteStructuree q = codec_rest::requete(*sq, c.chemin);
    const QList<Agregation> agregations = codec_rest::agregations(*ags);
    // The underlying query is checked as for runQuery, before a transaction is opened or a total
    // computed.
    m_acces.verifierRequete(a, c.projet, q);
    Json reponse = Json::array();
    QByteArray transaction;
    if (const Json* t = codec_rest::membre(corps, "transaction"))
        transaction = transactionDe(c, codec_rest::texte(*t, "runAggregationQuery.transaction"), a);
    if (const Json* n = codec_rest::membre(corps, "newTransaction")) {
        transaction = nouvelleTransaction(c, n, a);
        Json e = Json::object();
        e["transaction"] = encoderTransaction(transaction);
        reponse.push_back(e);
    }
    // The store computes the aggregates and returns them as one map, so the answer holds a single
    // result entry, after the transaction's entry if there is one.
    const Carte resultat = m_magasin.agreger(c.projet, q, agregations, transaction);
    Json e = Json::object();
    e["result"] = Json::object();
    e["result"]["aggregateFields"] = champsVersJsonRest(resultat);
    e["readTime"] = codec_rest::texteHorodatage(m_magasin.maintenant()).toStdString();
    reponse.push_back(e);
    return json(reponse);
}
