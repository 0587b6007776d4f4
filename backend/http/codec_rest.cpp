/*
 * Turns JSON request bodies into the store's writes, queries and aggregations, and stored
 * documents back into REST JSON. A body goes through analyserCorps, then ecriture, requete or
 * agregations walk the tree with shared helpers that check the shape, refuse unknown members and
 * convert the leaves. Malformed input ends in refuserArgument with a text that names the place, so
 * a caller gets no partly filled object. On the way out, document builds a Json tree, while
 * ecrireDocument and texteDocument produce the text directly. Apart from one constant operator
 * table, nothing is kept between calls.
 */
#include "backend/http/codec_rest.h"

#include <nlohmann/json.hpp>

#include "backend/store/chemin_document.h"
#include "backend/store/erreur_backend.h"
#include "platform/values/chemin_champ.h"
#include "platform/values/erreur.h"
#include "platform/values/json_borne.h"
#include "platform/values/json_rest.h"
#include "platform/values/limites_valeurs.h"
#include "platform/values/texte_json_rest.h"

namespace codec_rest
{

namespace
{

// Bounds of a structured query: the hosted database's composite indexes hold at most 100 fields,
// which bounds the orderBy fields; filters are bounded alike, composite filters nest like values.
constexpr int trisMax = 100;
constexpr int filtresMax = 100;
constexpr int profondeurMaxFiltre = profondeurMaxValeur;

// Gives the type name used in refusal messages. The default branch covers the library's separate
// signed, unsigned and floating number types.
QString nomJson(const Json& j)
{
    switch (j.type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::object:
        return QStringLiteral("objet");
    case Json::value_t::array:
        return QStringLiteral("tableau");
    case Json::value_t::string:
        return QStringLiteral("texte");
    case Json::value_t::boolean:
        return QStringLiteral("booléen");
    default:
        return QStringLiteral("nombre");
    }
}

// Being noreturn, it lets valeur, entier and horodatage end on a refusal without a value to
// return.
[[noreturn]] void refuser(const char* contexte, const QString& detail)
{
    refuserArgument(QStringLiteral("%1 : %2").arg(QString::fromUtf8(contexte), detail));
}

// Returns its own argument so that a check can be written inside an expression, as filtre does for
// compositeFilter. The reference points into the caller's tree and lives only as long as that
// tree.
const Json& objet(const Json& j, const char* contexte)
{
    if (!j.is_object())
        refuser(contexte, QStringLiteral("un objet est attendu, pas un %1.").arg(nomJson(j)));
    return j;
}

const Json& tableau(const Json& j, const char* contexte)
{
    if (!j.is_array())
        refuser(contexte, QStringLiteral("un tableau est attendu, pas un %1.").arg(nomJson(j)));
    return j;
}

// Catches the converter's Erreur and refuses with the same message behind the context, so that the
// client learns which member holds the bad value.
Valeur valeur(const Json& j, const char* contexte)
{
    try {
        return depuisJsonRest(j);
    } catch (const Erreur& e) {
        refuser(contexte, e.message());
    }
}

// The type is checked after decoding, so integerValue and doubleValue are both accepted and any
// other kind of value is refused.
Valeur nombre(const Json& j, const char* contexte)
{
    Valeur v = valeur(j, contexte);
    if (!v.estNombre())
        refuser(contexte, QStringLiteral("un nombre (integerValue ou doubleValue) est attendu."));
    return v;
}

// Reads the {"values": [...]} wrapper of the two array transformations. A missing values member
// gives an empty list and is not an error, unlike in curseur.
Liste valeursDe(const Json& j, const char* contexte)
{
    objet(j, contexte);
    verifierMembres(j, {"values"}, contexte);
    Liste l;
    if (const Json* vs = membre(j, "values"))
        for (const Json& e : tableau(*vs, contexte))
            l.push_back(valeur(e, contexte));
    return l;
}

// Reads {"fieldPath": "..."}, the form in which filters, sorts, selections and aggregations name a
// field. The length and syntax rules are those of cheminChamp, so they are the same in all of
// these places.
CheminChamp champReference(const Json& j, const char* contexte)
{
    objet(j, contexte);
    verifierMembres(j, {"fieldPath"}, contexte);
    const Json* p = membre(j, "fieldPath");
    if (!p)
        refuser(contexte, QStringLiteral("fieldPath manque."));
    return cheminChamp(texte(*p, contexte));
}

Filtre::Operateur operateurChamp(const QString& op)
{
    using O = Filtre::Operateur;
    // Built once, on the first call, and only read afterwards. The names are matched exactly, case
    // included.
    static const QHash<QString, O> table = {
        {QStringLiteral("EQUAL"), O::Egal},
        {QStringLiteral("NOT_EQUAL"), O::Different},
        {QStringLiteral("LESS_THAN"), O::Inferieur},
        {QStringLiteral("LESS_THAN_OR_EQUAL"), O::InferieurOuEgal},
        {QStringLiteral("GREATER_THAN"), O::Superieur},
        {QStringLiteral("GREATER_THAN_OR_EQUAL"), O::SuperieurOuEgal},
        {QStringLiteral("ARRAY_CONTAINS"), O::TableauContient},
        {QStringLiteral("IN"), O::Dans},
        {QStringLiteral("ARRAY_CONTAINS_ANY"), O::TableauContientUnDe},
        {QStringLiteral("NOT_IN"), O::PasDans},
    };
    const auto it = table.find(op);
    if (it == table.end())
        refuserArgument(QStringLiteral("fieldFilter : opérateur inconnu « %1 ».").arg(op));
    return *it;
}

// profondeur: how many composite filters hold this one; feuilles: the field and unary filters so far.
Filtre filtre(const Json& j, int profondeur, int& feuilles)
{
    // Checked before anything else so that the recursion stays bounded. The root has depth 0, so a
    // leaf held by exactly profondeurMaxFiltre composites still passes and one level more is
    // refused.
    if (profondeur > profondeurMaxFiltre)
        refuserArgument(
            QStringLiteral("where : au plus %1 niveaux de filtres composés.").arg(profondeurMaxFiltre));
    objet(j, "where");
    verifierMembres(j, {"fieldFilter", "unaryFilter", "compositeFilter"}, "where");
    // Unknown members are already refused, so a size of 1 means exactly one of the three kinds is
    // there. The last branch relies on this when it dereferences compositeFilter.
    if (j.size() != 1)
        refuserArgument(QStringLiteral(
            "where : exactement un de fieldFilter, unaryFilter, compositeFilter est attendu."));
    Filtre f;
    // feuilles is one counter shared by the whole tree, not by level: the 100th leaf passes and
    // the 101st is refused, however they are nested. Composites themselves are not counted.
    if (!membre(j, "compositeFilter") && ++feuilles > filtresMax)
        refuserArgument(QStringLiteral("where : au plus %1 filtres par requête.").arg(filtresMax));
    if (const Json* ff = membre(j, "fieldFilter")) {
        objet(*ff, "fieldFilter");
        verifierMembres(*ff, {"field", "op", "value"}, "fieldFilter");
        const Json* champ = membre(*ff, "field");
        const Json* op = membre(*ff, "op");
        const Json* v = membre(*ff, "value");
        if (!champ || !op || !v)
            refuserArgument(QStringLiteral("fieldFilter : field, op et value sont attendus."));
        f.genre = Filtre::Genre::Champ;
        f.champ = champReference(*champ, "fieldFilter.field");
        f.operateur = operateurChamp(texte(*op, "fieldFilter.op"));
        f.valeur = valeur(*v, "fieldFilter.value");
        using O = Filtre::Operateur;
        // These three operators compare against a set of candidates, so the operand must be a list
        // with at least one element. The other operators take the decoded value as it is.
        if (f.operateur == O::Dans || f.operateur == O::PasDans || f.operateur == O::TableauContientUnDe) {
            if (!f.valeur.estListe() || f.valeur.liste().empty())
                refuserArgument(QStringLiteral("fieldFilter %1 : la valeur doit être un tableau non vide.")
                                    .arg(texte(*op, "op")));
        }
        return f;
    }
    if (const Json* uf = membre(j, "unaryFilter")) {
        objet(*uf, "unaryFilter");
        verifierMembres(*uf, {"field", "op"}, "unaryFilter");
        const Json* champ = membre(*uf, "field");
        const Json* op = membre(*uf, "op");
        if (!champ || !op)
            refuserArgument(QStringLiteral("unaryFilter : field et op sont attendus."));
        f.genre = Filtre::Genre::Unaire;
        f.champ = champReference(*champ, "unaryFilter.field");
        // Unary operators carry no operand, so f.valeur keeps its default and the test is held by
        // operateur alone.
        const QString o = texte(*op, "unaryFilter.op");
        if (o == QLatin1String("IS_NULL"))
            f.operateur = Filtre::Operateur::EstNul;
        else if (o == QLatin1String("IS_NAN"))
            f.operateur = Filtre::Operateur::EstNaN;
        else if (o == QLatin1String("IS_NOT_NULL"))
            f.operateur = Filtre::Operateur::NEstPasNul;
        else if (o == QLatin1String("IS_NOT_NAN"))
            f.operateur = Filtre::Operateur::NEstPasNaN;
        else
            refuserArgument(QStringLiteral("unaryFilter : opérateur inconnu « %1 ».").arg(o));
        return f;
    }
    // membre cannot return null here: the object has one known member, and the two other kinds
    // have returned above.
    const Json& cf = objet(*membre(j, "compositeFilter"), "compositeFilter");
    verifierMembres(cf, {"op", "filters"}, "compositeFilter");
    const Json* op = membre(cf, "op");
    // A missing op is left empty and ends in the same refusal as an unknown operator, instead of
    // defaulting to AND.
    const QString o = op ? texte(*op, "compositeFilter.op") : QString();
    f.genre = Filtre::Genre::Composite;
    if (o == QLatin1String("AND"))
        f.composition = Filtre::Composition::Et;
    else if (o == QLatin1String("OR"))
        f.composition = Filtre::Composition::Ou;
    else
        refuserArgument(QStringLiteral("compositeFilter : opérateur inconnu « %1 » (AND ou OR).").arg(o));
    const Json* fs = membre(cf, "filters");
    // An empty composite is refused, so a Composite filter that leaves this function has at least
    // one child.
    if (!fs || !fs->is_array() || fs->empty())
        refuserArgument(QStringLiteral("compositeFilter : filters doit être un tableau non vide."));
    // The children get one more level of depth but the same leaf counter, which is what makes the
    // limit hold for the whole query.
    for (const Json& s : *fs)
        f.sousFiltres.push_back(filtre(s, profondeur + 1, feuilles));
    return f;
}

Curseur curseur(const Json& j, const char* contexte)
{
    objet(j, contexte);
    verifierMembres(j, {"values", "before"}, contexte);
    Curseur c;
    if (const Json* vs = membre(j, "values"))
        for (const Json& e : tableau(*vs, contexte))
            c.valeurs.push_back(valeur(e, contexte));
    // Without before, avant keeps the default that Curseur gives it.
    if (const Json* b = membre(j, "before"))
        c.avant = booleen(*b, contexte);
    // Refuses a missing values member as well as an empty array, so a cursor that is returned has
    // at least one value to compare with.
    if (c.valeurs.empty())
        refuser(contexte, QStringLiteral("le curseur n'a pas de valeurs."));
    return c;
}

Transformation transformation(const Json& j)
{
    objet(j, "fieldTransforms");
    verifierMembres(j,
                    {"fieldPath", "setToServerValue", "increment", "maximum", "minimum",
                     "appendMissingElements", "removeAllFromArray"},
                    "transformation");
    const Json* p = membre(j, "fieldPath");
    if (!p)
        refuserArgument(QStringLiteral("transformation : fieldPath manque."));
    // Two members are fieldPath and one transformation. {"fieldPath": "a", "increment": ...,
    // "maximum": ...} has three and is refused, so the chain below need not look for a second
    // transformation.
    if (j.size() != 2)
        refuserArgument(
            QStringLiteral("transformation : exactement une transformation par champ est attendue."));
    Transformation t;
    t.champ = cheminChamp(texte(*p, "transformation.fieldPath"));
    if (const Json* s = membre(j, "setToServerValue")) {
        // REQUEST_TIME is the one server value accepted. No operand is stored, as the genre says
        // it all.
        if (texte(*s, "setToServerValue") != QLatin1String("REQUEST_TIME"))
            refuserArgument(QStringLiteral("setToServerValue : seule REQUEST_TIME est prise en charge."));
        t.genre = Transformation::Genre::HeureServeur;
    } else if (const Json* i = membre(j, "increment")) {
        t.genre = Transformation::Genre::Increment;
        // increment, maximum and minimum go through nombre, so a text or a list is refused here,
        // before the write reaches the store.
        t.operande = nombre(*i, "increment");
    } else if (const Json* mx = membre(j, "maximum")) {
        t.genre = Transformation::Genre::Maximum;
        t.operande = nombre(*mx, "maximum");
    } else if (const Json* mn = membre(j, "minimum")) {
        t.genre = Transformation::Genre::Minimum;
        t.operande = nombre(*mn, "minimum");
    } else if (const Json* a = membre(j, "appendMissingElements")) {
        t.genre = Transformation::Genre::AjoutManquants;
        t.elements = valeursDe(*a, "appendMissingElements");
    } else {
        t.genre = Transformation::Genre::RetraitTous;
        // The size check leaves removeAllFromArray as the last possibility, so the pointer is not
        // null. A new transformation needs its own branch above, or it would arrive here and
        // dereference null.
        t.elements = valeursDe(*membre(j, "removeAllFromArray"), "removeAllFromArray");
    }
    return t;
}

QList<Transformation> transformations(const Json& j, const char* contexte)
{
    QList<Transformation> l;
    for (const Json& t : tableau(j, contexte))
        l.push_back(transformation(t));
    return l;
}

} // namespace

Json analyserCorps(const QByteArray& corps)
{
    // An empty or blank body counts as an empty object, so the caller reports the member it misses
    // instead of a JSON syntax error.
    if (corps.trimmed().isEmpty())
        return Json::object();
    try {
        return analyserJsonBorne(corps);
    } catch (const ErreurValeur& e) {
        refuserArgument(QStringLiteral("Corps illisible : %1").arg(e.message()));
    }
}

// Returns a pointer into the given object, without a copy, or null when the member is absent or
// objet is not an object. A member whose value is JSON null is present and gives a non-null
// pointer, so the type checks of the caller then refuse it.
const Json* membre(const Json& objet, const char* nom)
{
    if (!objet.is_object())
        return nullptr;
    const auto it = objet.find(nom);
    return it == objet.end() ? nullptr : &*it;
}

// Refuses misspelt or unsupported members instead of ignoring them. o must be an object, because
// the iterator's key() throws on an array; callers therefore run objet first. When a parser learns
// a new member, its name must be added to the permitted list too.
void verifierMembres(const Json& o, std::initializer_list<const char*> permis, const char* contexte)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool connu = false;
        for (const char* p : permis)
            if (it.key() == p)
                connu = true;
        if (!connu)
            refuser(contexte, QStringLiteral("membre inconnu « %1 ».").arg(QString::fromStdString(it.key())));
    }
}

QString texte(const Json& j, const char* contexte)
{
    if (!j.is_string())
        refuser(contexte, QStringLiteral("un texte est attendu, pas un %1.").arg(nomJson(j)));
    return QString::fromStdString(j.get<std::string>());
}

// Accepts 5, "5" and {"value": 5}, the wrapper being unfolded by recursion, so {"value": "5"}
// works as well. 5.0 is refused because it is a floating number, and so is the text
// "9223372036854775808", which is one above the largest qint64 and makes toLongLong fail. Sign and
// range are left to the caller.
qint64 entier(const Json& j, const char* contexte)
{
    if (j.is_number_integer())
        return j.get<qint64>();
    if (j.is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(j.get<std::string>()).toLongLong(&ok);
        if (ok)
            return n;
    }
    if (j.is_object() && j.size() == 1 && j.contains("value"))
        return entier(j["value"], contexte);
    refuser(contexte, QStringLiteral("un nombre entier est attendu."));
}

bool booleen(const Json& j, const char* contexte)
{
    if (!j.is_boolean())
        refuser(contexte, QStringLiteral("un booléen est attendu, pas un %1.").arg(nomJson(j)));
    return j.get<bool>();
}

CheminChamp cheminChamp(const QString& t)
{
    // The limit is in UTF-8 bytes, not characters: "é" counts for two.
    if (t.toUtf8().size() > tailleMaxNomChamp)
        refuserArgument(
            QStringLiteral("Chemin de champ trop long (%1 octets au plus).").arg(tailleMaxNomChamp));
    CheminChamp c;
    c.texte = t;
    // __name__ is kept whole as a single segment and skips decouperCheminChamp.
    if (t == QLatin1String("__name__")) {
        c.segments = QStringList{t};
        return c;
    }
    try {
        c.segments = decouperCheminChamp(t);
    } catch (const Erreur& e) {
        refuserArgument(QStringLiteral("Chemin de champ invalide « %1 » : %2").arg(t, e.message()));
    }
    // An empty list and an empty segment are both refused, so code that walks segments can rely on
    // at least one name and on none being empty.
    if (c.segments.isEmpty())
        refuserArgument(QStringLiteral("Chemin de champ vide."));
    for (const QString& s : c.segments)
        if (s.isEmpty())
            refuserArgument(QStringLiteral("Chemin de champ invalide « %1 » : segment vide.").arg(t));
    return c;
}

// Without fieldPaths the list is empty. That is a mask naming no field, which differs from having
// no mask: in document, an empty mask drops all the fields.
QList<CheminChamp> cheminsChamps(const Json& masque, const char* contexte)
{
    objet(masque, contexte);
    verifierMembres(masque, {"fieldPaths"}, contexte);
    QList<CheminChamp> l;
    if (const Json* ps = membre(masque, "fieldPaths"))
        for (const Json& p : tableau(*ps, contexte))
            l.push_back(cheminChamp(texte(p, contexte)));
    return l;
}

// The context tells which member held the bad date; the quoted text and the parser's reason follow
// it.
Horodatage horodatage(const QString& t, const char* contexte)
{
    try {
        return Horodatage::depuisRfc3339(t);
    } catch (const Erreur& e) {
        refuser(contexte, QStringLiteral("horodatage illisible « %1 » (%2)").arg(t, e.message()));
    }
}

// nom receives the document's name when the pointer is given, and is left untouched when name is
// absent, so the caller must start from an empty string to notice that. createTime and updateTime
// are permitted but not read. Without fields the result is an empty map.
Carte champsDocument(const Json& d, QString* nom)
{
    objet(d, "document");
    verifierMembres(d, {"name", "fields", "createTime", "updateTime"}, "document");
    if (nom) {
        if (const Json* n = membre(d, "name"))
            *nom = texte(*n, "document.name");
    }
    const Json* f = membre(d, "fields");
    if (!f)
        return {};
    objet(*f, "document.fields");
    try {
        return champsDepuisJsonRest(*f);
    } catch (const Erreur& e) {
        refuserArgument(QStringLiteral("document.fields : %1").arg(e.message()));
    }
}

Precondition precondition(const Json& j)
{
    objet(j, "currentDocument");
    verifierMembres(j, {"exists", "updateTime"}, "currentDocument");
    Precondition p;
    // exists and updateTime exclude each other. An empty object passes and leaves the default
    // Precondition.
    if (j.size() > 1)
        refuserArgument(QStringLiteral("currentDocument : exists ou updateTime, pas les deux."));
    // "exists": false is a condition of its own, that the document is absent, and not the lack of
    // a condition.
    if (const Json* e = membre(j, "exists"))
        p.genre = booleen(*e, "currentDocument.exists") ? Precondition::Genre::Existe
                                                        : Precondition::Genre::NExistePas;
    else if (const Json* u = membre(j, "updateTime")) {
        p.genre = Precondition::Genre::DateModification;
        p.dateModification =
            horodatage(texte(*u, "currentDocument.updateTime"), "currentDocument.updateTime");
    }
    return p;
}

Ecriture ecriture(const Json& j, const QString& projet)
{
    objet(j, "write");
    verifierMembres(
        j, {"update", "delete", "transform", "verify", "updateMask", "updateTransforms", "currentDocument"},
        "write");
    Ecriture e;
    const Json* update = membre(j, "update");
    const Json* del = membre(j, "delete");
    const Json* transform = membre(j, "transform");
    const Json* verify = membre(j, "verify");
    // The sum counts the operations present: update with delete gives 2, an object with only
    // currentDocument gives 0, and both are refused. The final else below can therefore
    // dereference verify.
    if (int(update != nullptr) + int(del != nullptr) + int(transform != nullptr) + int(verify != nullptr) !=
        1)
        refuserArgument(
            QStringLiteral("write : exactement un de update, delete, transform, verify est attendu."));
    // Refused outright, because the delete, transform and verify branches do not read these
    // members and would drop them silently.
    if (!update && (membre(j, "updateMask") || membre(j, "updateTransforms")))
        refuserArgument(QStringLiteral("write : updateMask et updateTransforms ne vont qu'avec update."));
    if (update) {
        e.genre = Ecriture::Genre::MiseAJour;
        QString nom;
        e.champs = champsDocument(*update, &nom);
        // The name is needed to know which document is written; champsDocument itself lets it be
        // absent.
        if (nom.isEmpty())
            refuserArgument(QStringLiteral("write.update : name manque."));
        e.chemin = cheminDepuisNom(projet, nom);
        // The mask is set only when the member is present, so an empty updateMask still goes
        // through cheminsChamps.
        if (const Json* m = membre(j, "updateMask"))
            e.masque = cheminsChamps(*m, "write.updateMask");
        if (const Json* t = membre(j, "updateTransforms"))
            e.transformations = transformations(*t, "write.updateTransforms");
    } else if (del) {
        e.genre = Ecriture::Genre::Suppression;
        e.chemin = cheminDepuisNom(projet, texte(*del, "write.delete"));
    } else if (transform) {
        e.genre = Ecriture::Genre::Transformation;
        objet(*transform, "write.transform");
        verifierMembres(*transform, {"document", "fieldTransforms"}, "write.transform");
        const Json* d = membre(*transform, "document");
        if (!d)
            refuserArgument(QStringLiteral("write.transform : document manque."));
        e.chemin = cheminDepuisNom(projet, texte(*d, "write.transform.document"));
        // fieldTransforms may be missing, in which case the write carries no transformation.
        if (const Json* t = membre(*transform, "fieldTransforms"))
            e.transformations = transformations(*t, "write.transform.fieldTransforms");
    } else {
        e.genre = Ecriture::Genre::Verification;
        e.chemin = cheminDepuisNom(projet, texte(*verify, "write.verify"));
    }
    // Read after the branches because a precondition may go with any of the four operations.
    if (const Json* p = membre(j, "currentDocument"))
        e.precondition = precondition(*p);
    return e;
}

// parent is stored as given; it comes from the caller and not from the query's JSON. Members that
// are absent leave the matching field of RequeteStructuree at its default.
RequeteStructuree requete(const Json& q, const QString& parent)
{
    objet(q, "structuredQuery");
    verifierMembres(q, {"select", "from", "where", "orderBy", "startAt", "endAt", "offset", "limit"},
                    "structuredQuery");
    RequeteStructuree r;
    r.parent = parent;
    const Json* from = membre(q, "from");
    // from is an array in the format, but exactly one entry is accepted, which makes the access to
    // index 0 below valid.
    if (!from || !from->is_array() || from->size() != 1)
        refuserArgument(QStringLiteral("structuredQuery.from : exactement une collection est attendue."));
    const Json& sel = objet((*from)[0], "structuredQuery.from");
    verifierMembres(sel, {"collectionId", "allDescendants"}, "structuredQuery.from");
    const Json* cid = membre(sel, "collectionId");
    if (!cid)
        refuserArgument(QStringLiteral("structuredQuery.from : collectionId manque."));
    r.collectionId = texte(*cid, "structuredQuery.from.collectionId");
    // The id is checked as a one-segment path, since it is later compared with the collection part
    // of document paths.
    validerSegments(QStringList{r.collectionId}, r.collectionId);
    if (const Json* d = membre(sel, "allDescendants"))
        r.descendants = booleen(*d, "structuredQuery.from.allDescendants");
    if (const Json* w = membre(q, "where")) {
        // The leaf count starts again for each query.
        int feuilles = 0;
        r.filtre = filtre(*w, 0, feuilles);
    }
    if (const Json* o = membre(q, "orderBy")) {
        // The size is checked before the loop, so an oversized list is refused without being
        // converted. 100 sort fields pass, 101 do not.
        if (tableau(*o, "structuredQuery.orderBy").size() > trisMax)
            refuserArgument(
                QStringLiteral("structuredQuery.orderBy : au plus %1 champs de tri.").arg(trisMax));
        for (const Json& t : *o) {
            objet(t, "structuredQuery.orderBy");
            verifierMembres(t, {"field", "direction"}, "structuredQuery.orderBy");
            const Json* f = membre(t, "field");
            if (!f)
                refuserArgument(QStringLiteral("structuredQuery.orderBy : field manque."));
            Tri tri;
            tri.champ = champReference(*f, "structuredQuery.orderBy.field");
            if (const Json* dir = membre(t, "direction")) {
                const QString sens = texte(*dir, "structuredQuery.orderBy.direction");
                // ASCENDING, DIRECTION_UNSPECIFIED and a missing direction all leave descendant at
                // its default; any other text is refused.
                if (sens == QLatin1String("DESCENDING"))
                    tri.descendant = true;
                else if (sens != QLatin1String("ASCENDING") && sens != QLatin1String("DIRECTION_UNSPECIFIED"))
                    refuserArgument(
                        QStringLiteral("structuredQuery.orderBy : direction inconnue « %1 ».").arg(sens));
            }
            r.tris.push_back(tri);
        }
    }
    if (const Json* s = membre(q, "startAt"))
        r.debut = curseur(*s, "structuredQuery.startAt");
    if (const Json* e = membre(q, "endAt"))
        r.fin = curseur(*e, "structuredQuery.endAt");
    if (const Json* o = membre(q, "offset")) {
        r.decalage = entier(*o, "structuredQuery.offset");
        // entier lets negative numbers through, so the sign is tested here. An offset of 0 is
        // valid.
        if (r.decalage < 0)
            refuserArgument(QStringLiteral("structuredQuery.offset : doit être positif ou nul."));
    }
    if (const Json* l = membre(q, "limit")) {
        r.limite = entier(*l, "structuredQuery.limit");
        // A limit of 0 is accepted and kept as a set limit, distinct from an absent one.
        if (*r.limite < 0)
            refuserArgument(QStringLiteral("structuredQuery.limit : doit être positif ou nul."));
    }
    if (const Json* s = membre(q, "select")) {
        objet(*s, "structuredQuery.select");
        verifierMembres(*s, {"fields"}, "structuredQuery.select");
        QList<CheminChamp> champs;
        if (const Json* fs = membre(*s, "fields"))
            for (const Json& f : tableau(*fs, "structuredQuery.select.fields"))
                champs.push_back(champReference(f, "structuredQuery.select.fields"));
        // An empty fields list is treated like no select at all, so selection, when set here,
        // names at least one field.
        if (!champs.isEmpty())
            r.selection = champs;
    }
    return r;
}

QList<Agregation> agregations(const Json& liste)
{
    QList<Agregation> l;
    int n = 0;
    for (const Json& a : tableau(liste, "aggregations")) {
        ++n;
        objet(a, "aggregations");
        verifierMembres(a, {"alias", "count", "sum", "avg"}, "aggregations");
        Agregation ag;
        // The default alias uses the position in the list, counting the entries that have their
        // own alias: in [{"alias": "x", ...}, {...}] the second one becomes field_2, not field_1.
        ag.alias =
            membre(a, "alias") ? texte(a["alias"], "aggregations.alias") : QStringLiteral("field_%1").arg(n);
        if (const Json* c = membre(a, "count")) {
            objet(*c, "aggregations.count");
            verifierMembres(*c, {"upTo"}, "aggregations.count");
            ag.genre = GenreAgregation::Compte;
            // Without upTo, jusquA keeps its default.
            if (const Json* u = membre(*c, "upTo"))
                ag.jusquA = entier(*u, "aggregations.count.upTo");
        } else if (const Json* s = membre(a, "sum")) {
            ag.genre = GenreAgregation::Somme;
            objet(*s, "aggregations.sum");
            verifierMembres(*s, {"field"}, "aggregations.sum");
            if (!membre(*s, "field"))
                refuserArgument(QStringLiteral("aggregations.sum : field manque."));
            ag.champ = champReference((*s)["field"], "aggregations.sum.field");
        } else if (const Json* m = membre(a, "avg")) {
            ag.genre = GenreAgregation::Moyenne;
            objet(*m, "aggregations.avg");
            verifierMembres(*m, {"field"}, "aggregations.avg");
            if (!membre(*m, "field"))
                refuserArgument(QStringLiteral("aggregations.avg : field manque."));
            ag.champ = champReference((*m)["field"], "aggregations.avg.field");
        } else {
            refuserArgument(QStringLiteral("aggregations : count, sum ou avg est attendu."));
        }
        l.push_back(ag);
    }
    // Tested after the loop, so a malformed entry is reported before a wrong number of entries.
    if (l.isEmpty() || l.size() > 5)
        refuserArgument(QStringLiteral("aggregations : de 1 à 5 agrégations sont attendues."));
    return l;
}

// The single place where this code writes a date, so that the tree and the text forms give the
// same timestamps.
QString texteHorodatage(const Horodatage& h)
{
    return h.versRfc3339();
}

namespace
{

// The fields a mask keeps.
Carte champsMasques(const Carte& champs, const QList<CheminChamp>& masque)
{
    Carte gardes;
    // A masked path that the document lacks is skipped, so it adds neither a null nor an error.
    // The rest is copied to a new map and the stored document is untouched.
    for (const CheminChamp& c : masque)
        if (const Valeur* v = champs.trouverChemin(c.segments))
            gardes.definirChemin(c.segments, *v);
    return gardes;
}

} // namespace

Json document(const QString& projet,
              const DocumentStocke& doc,
              const std::optional<QList<CheminChamp>>& masque)
{
    Json j = Json::object();
    j["name"] = nomDocument(projet, doc.chemin).toStdString();
    // No mask means all fields. The test for emptiness comes after masking, so a mask that matches
    // nothing leaves out the fields member altogether.
    const Carte champs = masque ? champsMasques(doc.champs, *masque) : doc.champs;
    if (!champs.estVide())
        j["fields"] = champsVersJsonRest(champs);
    j["createTime"] = texteHorodatage(doc.creation).toStdString();
    j["updateTime"] = texteHorodatage(doc.modification).toStdString();
    return j;
}

void ecrireDocument(QByteArray& sortie, const QString& projet, const DocumentTexte& doc)
{
    sortie += "{\"name\":";
    // doc.chemin already holds UTF-8 bytes, so the root is converted first and the path appended
    // as bytes. The whole name then goes through ecrireChaineJson, which writes it as a JSON
    // string.
    QByteArray nom = (racineDocuments(projet) + QLatin1Char('/')).toUtf8();
    nom += doc.chemin;
    ecrireChaineJson(sortie, nom);
    // champs is ready JSON text and is copied as it is, so it must be a valid object. An empty map
    // is recognised by the exact text {}; a form with a space inside would be written out as an
    // empty fields member.
    if (doc.champs != "{}") {
        sortie += ",\"fields\":";
        sortie += doc.champs;
    }
    sortie += ",\"createTime\":";
    ecrireChaineJson(sortie, texteHorodatage(doc.creation).toUtf8());
    sortie += ",\"updateTime\":";
    ecrireChaineJson(sortie, texteHorodatage(doc.modification).toUtf8());
    sortie += '}';
}

void ecrireDocument(QByteArray& sortie,
                    const QString& projet,
                    const DocumentStocke& doc,
                    const std::optional<QList<CheminChamp>>& masque)
{
    // The masked fields are turned into text first, so the overload above does all the writing and
    // both kinds of document get the same layout.
    const QByteArray champs = texteChampsJsonRest(masque ? champsMasques(doc.champs, *masque) : doc.champs);
    ecrireDocument(sortie, projet,
                   DocumentTexte{doc.chemin.toUtf8(), champs, doc.creation, doc.modification});
}

// For callers that want one document as its own buffer; ecrireDocument appends to an existing one,
// which suits a response that holds several.
QByteArray texteDocument(const QString& projet,
                         const DocumentStocke& doc,
                         const std::optional<QList<CheminChamp>>& masque)
{
    QByteArray sortie;
    ecrireDocument(sortie, projet, doc, masque);
    return sortie;
}

} // namespace codec_rest
