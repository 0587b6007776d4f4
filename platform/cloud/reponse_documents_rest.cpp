/*
 * Turns the JSON bodies of document reads and queries into DocumentDistant values. Both entry
 * points first try one pass over the raw bytes with LecteurJsonRest. When that reader abandons or
 * a value is refused, they drop what was built and parse the same bytes again into a JSON tree.
 * The tree route then decides the outcome, and a wrong structure found there surfaces as
 * ErreurCloud "internal".
 */
#include "platform/cloud/reponse_documents_rest.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/cloud/erreur_cloud.h"
#include "platform/values/erreur.h"
#include "platform/values/json_rest.h"
#include "platform/values/lecteur_json_rest.h"

using Json = nlohmann::ordered_json;

namespace
{

[[noreturn]] void illisible()
{
    throw ErreurCloud(QStringLiteral("internal"), QStringLiteral("Réponse illisible du serveur."));
}

// A Document resource read in one pass; its path is its name past prefixe characters. Throws
// LecteurJsonRest::Abandon on a form the reader does not know, and when it has no name.
DocumentDistant documentDepuis(LecteurJsonRest& l, qsizetype prefixe)
{
    DocumentDistant d;
    // Members may come in any order, so the presence of the name is tracked apart and checked once
    // the object is closed.
    bool nomVu = false;
    std::string tampon;
    l.attendre('{');
    if (!l.signe('}')) {
        do {
            const std::string_view membre = l.chaine(tampon);
            l.attendre(':');
            if (membre == "name") {
                // prefixe has to count the slash after the root. With 41,
                // "projects/P/databases/(default)/documents/boutiques/b1" gives "boutiques/b1";
                // with 40 the path would keep a leading slash.
                d.chemin = l.texte().mid(prefixe);
                nomVu = true;
            } else if (membre == "fields") {
                d.champs = l.champsOuNul();
            } else if (membre == "updateTime") {
                d.modification = l.horodatage();
            } else {
                // The value of an unused member must still be consumed, or the next read would
                // start in the middle of it.
                l.sauter();
            }
        } while (l.signe(','));
        l.attendre('}');
    }
    if (!nomVu)
        throw LecteurJsonRest::Abandon{};
    return d;
}

// The documents of a :runQuery answer, in their order.
std::vector<DocumentDistant> documentsEnUnePasse(QByteArrayView corps, qsizetype prefixe)
{
    LecteurJsonRest l(corps);
    std::vector<DocumentDistant> documents;
    std::string tampon;
    l.attendre('[');
    if (!l.signe(']')) {
        do {
            l.attendre('{');
            // In a do-while, continue jumps to the condition, so the comma after an empty element
            // is still read.
            if (l.signe('}'))
                continue;
            do {
                const std::string_view membre = l.chaine(tampon);
                l.attendre(':');
                // An element without this member adds no document, so the result can be shorter
                // than the array.
                if (membre == "document")
                    documents.push_back(documentDepuis(l, prefixe));
                else
                    l.sauter();
            } while (l.signe(','));
            l.attendre('}');
        } while (l.signe(','));
        l.attendre(']');
    }
    l.finir();
    return documents;
}

// Fallback for documentsEnUnePasse. It skips elements that are not objects or carry no document,
// but a document without a text name makes the whole answer unreadable.
std::vector<DocumentDistant> documentsParArbre(const QByteArray& corps, qsizetype prefixe)
{
    const Json reponse = jsonDeReponse(corps);
    if (!reponse.is_array()) {
        illisible();
    }
    std::vector<DocumentDistant> documents;
    try {
        for (const Json& element : reponse) {
            if (!element.is_object() || !element.contains("document")) {
                continue;
            }
            const Json& d = element.at("document");
            // at() and get() throw a JSON exception on a missing or non-text name, which the catch
            // below turns into ErreurCloud. Absent fields are legitimate and give an empty Carte.
            documents.push_back({QString::fromStdString(d.at("name").get<std::string>()).mid(prefixe),
                                 d.contains("fields") ? champsDepuisJsonRest(d.at("fields")) : Carte(),
                                 dateModification(d)});
        }
    } catch (const nlohmann::json::exception&) {
        illisible();
    }
    return documents;
}

} // namespace

Json jsonDeReponse(const QByteArray& corps)
{
    // The last argument turns exceptions off: a syntax error yields a discarded value, tested just
    // below.
    Json j = Json::parse(corps.constData(), corps.constData() + corps.size(), nullptr, false);
    if (j.is_discarded()) {
        illisible();
    }
    return j;
}

std::optional<Horodatage> dateModification(const Json& document)
{
    const auto it = document.find("updateTime");
    if (it == document.end() || !it->is_string()) {
        return std::nullopt;
    }
    return Horodatage::depuisRfc3339(QString::fromStdString(it->get<std::string>()));
}

// The rare forms and the faults go through the JSON library, which also gives the errors.
std::vector<DocumentDistant> documentsDeRequete(const QByteArray& corps, qsizetype prefixe)
{
    try {
        return documentsEnUnePasse(corps, prefixe);
    } catch (const LecteurJsonRest::Abandon&) {
    } catch (const ErreurValeur&) {
    }
    return documentsParArbre(corps, prefixe);
}

DocumentDistant documentDeLecture(const QByteArray& corps)
{
    try {
        LecteurJsonRest l(corps);
        DocumentDistant d = documentDepuis(l, 0);
        l.finir();
        // The name was read with prefixe 0 and is cleared so that both routes return the same
        // empty path.
        d.chemin.clear();
        return d;
    } catch (const LecteurJsonRest::Abandon&) {
    } catch (const ErreurValeur&) {
    }
    const Json j = jsonDeReponse(corps);
    if (!j.is_object()) {
        illisible();
    }
    try {
        return DocumentDistant{
            {}, j.contains("fields") ? champsDepuisJsonRest(j.at("fields")) : Carte(), dateModification(j)};
    } catch (const nlohmann::json::exception&) {
        illisible();
    }
}
