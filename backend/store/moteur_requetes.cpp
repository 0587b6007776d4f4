/*
 * Answers structured queries over stored documents. Each query is first put in a prepared form,
 * with full document names and a complete sort order. It then takes one of two routes: rows that
 * SQL already gives in order are streamed to the visitor, or, when planifier returns no plan, the
 * whole collection is read, filtered and sorted in memory. Rows from a plan that is not exact go
 * through retenir, the same test as on the second route. Aggregations count in SQL when they can
 * and otherwise run over the same stream.
 */
#include "backend/store/moteur_requetes.h"

#include <algorithm>
#include <limits>

#include <QLoggingCategory>

#include "backend/store/chemin_document.h"
#include "backend/store/erreur_backend.h"
#include "backend/store/plan_requete.h"
#include "platform/values/comparaison.h"
#include "platform/values/condition_champ.h"
#include "platform/values/texte_json_rest.h"

Q_LOGGING_CATEGORY(lcRequetes, "talvo.backend.requetes")

namespace
{

// Goes through OR as well as AND and records each field once. The filters a > 1 and a < 9 give the
// single entry a, so ordreComplet adds one sort key for it.
void collecterInegalites(const Filtre& f, QList<CheminChamp>& champs)
{
    if (f.genre == Filtre::Genre::Composite) {
        for (const Filtre& s : f.sousFiltres)
            collecterInegalites(s, champs);
        return;
    }
    if (!f.estInegalite())
        return;
    for (const CheminChamp& c : champs)
        if (c.segments == f.champ.segments)
            return;
    champs.push_back(f.champ);
}

// Looks at the first n entries only, so a cursor with fewer values than the order has keys is
// compared as a prefix: keys (3, x) against a cursor (3) give 0 whatever x is. Both lists and tris
// must hold at least n entries.
int comparerCles(const std::vector<Valeur>& a,
                 const std::vector<Valeur>& b,
                 const QList<Tri>& tris,
                 qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        int c = comparerValeurs(a[size_t(i)], b[size_t(i)]);
        // With the sign reversed, a negative result means earlier in the query's order, not
        // smaller in value.
        if (tris[i].descendant)
            c = -c;
        if (c != 0)
            return c;
    }
    return 0;
}

// offset + limit without overflow.
qint64 somme(qint64 a, qint64 b)
{
    qint64 s = 0;
    // Saturates at the largest qint64. A wrapped sum of two positive numbers would be negative and
    // useless as a bound.
    return __builtin_add_overflow(a, b, &s) ? std::numeric_limits<qint64>::max() : s;
}

} // namespace

bool Filtre::estInegalite() const
{
    return genre != Genre::Composite && estConditionInegalite(operateur);
}

MoteurRequetes::MoteurRequetes(DepotDocuments& depot, const QString& projet)
    : m_depot(depot)
    , m_projet(projet)
{
}

// The result points into doc, or to tampon for __name__, which is built from the path. It is good
// only while both live unchanged. Null means that the document lacks the field.
const Valeur*
MoteurRequetes::valeurDe(const DocumentStocke& doc, const CheminChamp& champ, Valeur& tampon) const
{
    if (champ.estNom()) {
        tampon = Valeur(ReferenceDocument{nomDocument(m_projet, doc.chemin)});
        return &tampon;
    }
    return doc.champs.trouverChemin(champ.segments);
}

// Takes a reference or a text and returns a reference. A name that already starts with projects/
// is kept, so normalising twice changes nothing.
Valeur MoteurRequetes::normaliserNom(const Valeur& v, const RequeteStructuree& requete) const
{
    QString texte;
    if (v.estReference())
        texte = v.versReference().chemin;
    else if (v.estTexte())
        texte = v.versTexte();
    else
        refuserArgument(
            QStringLiteral("Une valeur comparée à __name__ doit être une référence de document."));
    if (!texte.startsWith(QLatin1String("projects/"))) {
        // A lone id belongs to the queried collection: with parent a/b and collection c, the text
        // d becomes a/b/c/d. A text with a slash is taken as a path within the project, and so is
        // any text in a descendants query, where no single collection could complete an id.
        if (!texte.contains(QLatin1Char('/')) && !requete.descendants) {
            const QString collection = requete.parent.isEmpty()
                                           ? requete.collectionId
                                           : requete.parent + QLatin1Char('/') + requete.collectionId;
            texte = nomDocument(m_projet, collection + QLatin1Char('/') + texte);
        } else {
            texte = nomDocument(m_projet, texte);
        }
    }
    return Valeur(ReferenceDocument{texte});
}

// Stops at the first part that decides. An empty AND accepts the document and an empty OR rejects
// it. For an absent field the leaf passes a null pointer on, so satisfaitCondition judges absence.
bool MoteurRequetes::correspond(const Filtre& f, const DocumentStocke& doc) const
{
    if (f.genre == Filtre::Genre::Composite) {
        if (f.composition == Filtre::Composition::Et) {
            for (const Filtre& s : f.sousFiltres)
                if (!correspond(s, doc))
                    return false;
            return true;
        }
        for (const Filtre& s : f.sousFiltres)
            if (correspond(s, doc))
                return true;
        return false;
    }
    Valeur tampon;
    return satisfaitCondition(valeurDe(doc, f.champ, tampon), f.operateur, f.valeur);
}

// Added keys take the direction of the last explicit one: order a DESC with a filter b > 1 gives a
// DESC, b DESC, __name__ DESC. Without an explicit order they ascend. Ending on a key that differs
// for each document leaves no ties, which cursors and offsets rely on.
QList<Tri> MoteurRequetes::ordreComplet(const RequeteStructuree& requete) const
{
    QList<Tri> tris = requete.tris;
    const bool descendant = tris.isEmpty() ? false : tris.back().descendant;
    if (requete.filtre) {
        QList<CheminChamp> inegalites;
        collecterInegalites(*requete.filtre, inegalites);
        // Sorting by path makes the order independent of how the client arranged its filters.
        std::sort(inegalites.begin(), inegalites.end(), [](const CheminChamp& a, const CheminChamp& b) {
            return a.segments.join(QLatin1Char('.')) < b.segments.join(QLatin1Char('.'));
        });
        for (const CheminChamp& c : inegalites) {
            const bool present = std::any_of(tris.begin(), tris.end(),
                                             [&c](const Tri& t) { return t.champ.segments == c.segments; });
            if (!present)
                tris.push_back(Tri{c, descendant});
        }
    }
    const bool nomPresent =
        std::any_of(tris.begin(), tris.end(), [](const Tri& t) { return t.champ.estNom(); });
    if (!nomPresent)
        tris.push_back(
            Tri{CheminChamp{{QStringLiteral("__name__")}, QStringLiteral("__name__")}, descendant});
    return tris;
}

// Works on a copy of the query. The full order is computed along with it because cursor values are
// matched to sort keys by position, including keys the client did not write.
MoteurRequetes::Preparee MoteurRequetes::preparer(const RequeteStructuree& requeteBrute) const
{
    Preparee p{requeteBrute, ordreComplet(requeteBrute)};
    RequeteStructuree& requete = p.requete;
    // __name__ values given by the client (filters and cursors) become full names.
    std::function<void(Filtre&)> normaliserFiltre = [&](Filtre& f) {
        if (f.genre == Filtre::Genre::Composite) {
            for (Filtre& s : f.sousFiltres)
                normaliserFiltre(s);
        } else if (f.genre == Filtre::Genre::Champ && f.champ.estNom()) {
            if (f.valeur.estListe()) {
                Liste l;
                for (const Valeur& e : f.valeur.liste())
                    l.push_back(normaliserNom(e, requete));
                f.valeur = Valeur(std::move(l));
            } else {
                f.valeur = normaliserNom(f.valeur, requete);
            }
        }
    };
    if (requete.filtre)
        normaliserFiltre(*requete.filtre);
    for (std::optional<Curseur>* c : {&requete.debut, &requete.fin}) {
        if (!*c)
            continue;
        // A cursor may stop early but not run past the order: with a, __name__ it holds at most
        // two values. The indexing of tris below and in comparerCles relies on this bound.
        if ((*c)->valeurs.size() > size_t(p.tris.size()))
            refuserArgument(QStringLiteral("Le curseur a plus de valeurs que la requête n'a de tris."));
        for (size_t i = 0; i < (*c)->valeurs.size(); ++i)
            if (p.tris[qsizetype(i)].champ.estNom())
                (*c)->valeurs[i] = normaliserNom((*c)->valeurs[i], requete);
    }
    return p;
}

// The filter comes first, as it can spare building the keys; the cursors come last, as they are
// compared with those keys. The keys are returned so that parcourirSansPlan can sort by them.
std::optional<std::vector<Valeur>> MoteurRequetes::retenir(const Preparee& p, const DocumentStocke& doc) const
{
    const RequeteStructuree& requete = p.requete;
    if (requete.filtre && !correspond(*requete.filtre, doc))
        return std::nullopt;
    std::vector<Valeur> cles;
    cles.reserve(size_t(p.tris.size()));
    for (const Tri& t : p.tris) {
        Valeur tampon;
        const Valeur* v = valeurDe(doc, t.champ, tampon);
        if (!v)
            return std::nullopt; // a document lacking an ordered field is not in the result
        // Copied, because v may point to tampon, which dies with this turn of the loop.
        cles.push_back(*v);
    }
    if (requete.debut) {
        const int c =
            comparerCles(cles, requete.debut->valeurs, p.tris, qsizetype(requete.debut->valeurs.size()));
        // With avant the start lies before equal keys and keeps them. For a cursor at 5, a
        // document with 5 stays when avant is set and goes when it is not.
        if (requete.debut->avant ? c < 0 : c <= 0)
            return std::nullopt;
    }
    if (requete.fin) {
        const int c =
            comparerCles(cles, requete.fin->valeurs, p.tris, qsizetype(requete.fin->valeurs.size()));
        // The end mirrors the start: avant cuts before the equal keys and drops 5, otherwise 5 is
        // still kept.
        if (requete.fin->avant ? c >= 0 : c > 0)
            return std::nullopt;
    }
    return cles;
}

// Errors derived from std::exception are caught here, so one bad row does not end the walk over
// the others.
std::optional<DocumentStocke> MoteurRequetes::decoder(DepotDocuments::Ligne&& ligne) const
{
    DocumentStocke d;
    try {
        d.champs = DepotDocuments::decoderChamps(ligne.champsJson);
    } catch (const std::exception& e) {
        qCWarning(lcRequetes).noquote()
            << QStringLiteral("Document illisible, laissé hors de la réponse : %1 (%2)")
                   .arg(nomDocument(m_projet, QString::fromUtf8(ligne.chemin)), QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    d.chemin = QString::fromUtf8(ligne.chemin);
    d.creation = ligne.creation;
    d.modification = ligne.modification;
    return d;
}

namespace
{

// Copies the selected paths into a new map; an absent one is skipped, not set to null. Selecting
// __name__ alone leaves no fields, as the path is held apart from them. Run it after retenir,
// which may need fields that the selection removes.
void selectionner(DocumentStocke& d, const RequeteStructuree& requete)
{
    if (!requete.selection)
        return;
    Carte choisis;
    for (const CheminChamp& c : *requete.selection) {
        if (c.estNom())
            continue;
        if (const Valeur* v = d.champs.trouverChemin(c.segments))
            choisis.definirChemin(c.segments, *v);
    }
    d.champs = std::move(choisis);
}

} // namespace

qint64 MoteurRequetes::parcourir(const RequeteStructuree& requete, const Visiteur& visiteur)
{
    return parcourirLignes(requete, visiteur, nullptr);
}

// Gives parcourirLignes two ways out to the same caller: visiteur for stored text that can go as
// it is, and ecrire for decoded documents. Each delivered row takes just one of them, so the order
// is kept.
qint64 MoteurRequetes::parcourirTextes(const RequeteStructuree& requete, const VisiteurTexte& visiteur)
{
    QByteArray chemin;
    QByteArray champs;
    const Visiteur ecrire = [&](DocumentStocke&& d, qint64 ignores) {
        chemin = d.chemin.toUtf8();
        // The buffer is shared by all documents, so the text of the one before must go first.
        champs.clear();
        ecrireChampsJsonRest(champs, d.champs);
        visiteur(DocumentTexte{chemin, champs, d.creation, d.modification}, ignores);
    };
    return parcourirLignes(requete, ecrire, &visiteur);
}

qint64 MoteurRequetes::parcourirLignes(const RequeteStructuree& requeteBrute,
                                       const Visiteur& visiteur,
                                       const VisiteurTexte* textes)
{
    const Preparee p = preparer(requeteBrute);
    const RequeteStructuree& requete = p.requete;
    const std::optional<PlanRequete> plan = planifier(requete, p.tris, m_projet, m_depot.composites());
    if (!plan)
        return parcourirSansPlan(p, visiteur);
    std::optional<qint64> limiteSql;
    // SQL may cut the rows only when it tests everything; otherwise rows rejected here would use
    // up the limit. The offset is added since its rows are read and skipped here: offset 20 and
    // limit 10 ask for 30.
    if (plan->exact && requete.limite)
        limiteSql = somme(requete.decalage, *requete.limite);
    // Stored text can go out unread only when no row needs testing and no field needs removing.
    const bool textesTels = textes && plan->exact && !requete.selection;
    PlanRequete::Parametres parametres;
    const QString sql = plan->selection(limiteSql, parametres);
    qint64 ignores = 0;
    qint64 livres = 0;
    m_depot.parcourirSql(sql, parametres, [&](DepotDocuments::Ligne&& ligne) {
        // Needed for a limit of 0, which must deliver nothing: the test after a delivery would
        // come too late.
        if (ignores >= requete.decalage && requete.limite && livres >= *requete.limite)
            return false;
        // Each row of an exact plan belongs to the result, so the offset can pass over it without
        // decoding.
        if (plan->exact && ignores < requete.decalage) {
            ++ignores;
            return true;
        }
        if (textesTels && estTexteChampsJsonRest(ligne.champsJson)) {
            ++livres;
            (*textes)(DocumentTexte{ligne.chemin, ligne.champsJson, ligne.creation, ligne.modification},
                      ignores);
            return !requete.limite || livres < *requete.limite;
        }
        std::optional<DocumentStocke> doc = decoder(std::move(ligne));
        if (!doc || (!plan->exact && !retenir(p, *doc)))
            return true;
        // Reached with offset left only when the plan is not exact. Rows that fail retenir have
        // already gone and do not count towards the offset.
        if (ignores < requete.decalage) {
            ++ignores;
            return true;
        }
        selectionner(*doc, requete);
        ++livres;
        visiteur(std::move(*doc), ignores);
        // Stops right after the last wanted document, without fetching another row.
        return !requete.limite || livres < *requete.limite;
    });
    return ignores;
}

// Reads every row, since the best one may come last. Nothing reaches the visitor before the walk
// ends, and the offset is dropped only after sorting.
qint64 MoteurRequetes::parcourirSansPlan(const Preparee& p, const Visiteur& visiteur)
{
    const RequeteStructuree& requete = p.requete;
    struct Ligne {
        DocumentStocke doc;
        std::vector<Valeur> cles;
    };
    const auto inferieur = [&p](const Ligne& a, const Ligne& b) {
        return comparerCles(a.cles, b.cles, p.tris, p.tris.size()) < 0;
    };
    // With a limit, a max-heap of the best offset+limit rows: its first row is the worst kept.
    std::optional<size_t> garder;
    // Offset 5 and limit 10 keep 15 rows. The number is capped at the largest qint32.
    if (requete.limite)
        garder = size_t(
            std::min<qint64>(somme(requete.decalage, *requete.limite), std::numeric_limits<qint32>::max()));
    std::vector<Ligne> lignes;
    qint64 total = 0;
    m_depot.parcourir(m_projet, requete.parent, requete.collectionId, requete.descendants,
                      [&](DepotDocuments::Ligne&& brute) {
                          std::optional<DocumentStocke> doc = decoder(std::move(brute));
                          if (!doc)
                              return;
                          std::optional<std::vector<Valeur>> cles = retenir(p, *doc);
                          if (!cles)
                              return;
                          // Counts all matches, also those the heap turns away, as ignores is
                          // worked out from it.
                          ++total;
                          Ligne l{std::move(*doc), std::move(*cles)};
                          if (!garder) {
                              lignes.push_back(std::move(l));
                          } else if (lignes.size() < *garder) {
                              lignes.push_back(std::move(l));
                              std::push_heap(lignes.begin(), lignes.end(), inferieur);
                          } else if (!lignes.empty() && inferieur(l, lignes.front())) {
                              // The new row beats the worst one kept and takes its place: pop_heap
                              // moves the worst to the back, where it is overwritten.
                              std::pop_heap(lignes.begin(), lignes.end(), inferieur);
                              lignes.back() = std::move(l);
                              std::push_heap(lignes.begin(), lignes.end(), inferieur);
                          }
                      });
    // A heap guarantees only its first element, so the kept rows still need a full sort.
    std::sort(lignes.begin(), lignes.end(), inferieur);
    // With 3 matches and an offset of 5, ignores is 3 and the loop delivers nothing.
    const qint64 ignores = std::min(requete.decalage, total);
    for (size_t i = size_t(ignores); i < lignes.size(); ++i) {
        selectionner(lignes[i].doc, requete);
        visiteur(std::move(lignes[i].doc), ignores);
    }
    return ignores;
}

ResultatRequete MoteurRequetes::executer(const RequeteStructuree& requete)
{
    ResultatRequete res;
    res.ignores =
        parcourir(requete, [&res](DocumentStocke&& d, qint64) { res.documents.push_back(std::move(d)); });
    return res;
}

ResultatRequete MoteurRequetes::executerSansPlan(const RequeteStructuree& requete)
{
    ResultatRequete res;
    res.ignores = parcourirSansPlan(
        preparer(requete), [&res](DocumentStocke&& d, qint64) { res.documents.push_back(std::move(d)); });
    return res;
}

Carte MoteurRequetes::agreger(const RequeteStructuree& requete, const QList<Agregation>& agregations)
{
    RequeteStructuree q = requete;
    // A selection could remove the very fields to be summed.
    q.selection.reset();
    // Counts alone, each bounded by upTo: no need to look further than the largest bound.
    const bool comptes = std::all_of(agregations.begin(), agregations.end(),
                                     [](const Agregation& a) { return a.genre == GenreAgregation::Compte; });
    if (comptes && std::all_of(agregations.begin(), agregations.end(),
                               [](const Agregation& a) { return a.jusquA.has_value(); })) {
        qint64 borne = 0;
        for (const Agregation& a : agregations)
            borne = std::max(borne, *a.jusquA);
        // A limit of 100 with bounds 10 and 50 becomes 50; the smaller bound is applied to its own
        // count at the end.
        q.limite = std::min(q.limite.value_or(borne), borne);
    }

    // Both sums run side by side, so the real one is complete whenever the integer one has to be
    // given up. n counts the numeric values alone and divides the mean.
    struct Cumul {
        qint64 somme = 0;
        double sommeReelle = 0;
        bool entiers = true;
        qint64 n = 0;
    };
    std::vector<Cumul> cumuls(size_t(agregations.size()));
    qint64 n = 0;
    const Preparee p = preparer(q);
    const std::optional<PlanRequete> plan =
        comptes ? planifier(p.requete, p.tris, m_projet, m_depot.composites()) : std::nullopt;
    if (plan && plan->exact) {
        PlanRequete::Parametres parametres;
        const QString sql =
            plan->comptage(q.limite ? std::optional(somme(q.decalage, *q.limite)) : std::nullopt, parametres);
        // SQL counts the offset's rows too. With offset 20 and limit 10, 25 matches give 25 - 20 =
        // 5, and 15 matches give -5, raised to 0.
        n = std::max<qint64>(0, m_depot.entierSql(sql, parametres) - q.decalage);
    } else {
        parcourir(q, [&](DocumentStocke&& d, qint64) {
            ++n;
            for (qsizetype i = 0; i < agregations.size(); ++i) {
                const Agregation& a = agregations[i];
                if (a.genre == GenreAgregation::Compte)
                    continue;
                const Valeur* v = d.champs.trouverChemin(a.champ.segments);
                if (!v || !v->estNombre())
                    continue;
                Cumul& c = cumuls[size_t(i)];
                ++c.n;
                c.sommeReelle += v->versReel();
                if (c.entiers && v->estEntier()) {
                    // After an overflow somme no longer holds the true sum; clearing entiers for
                    // good keeps it out of the result.
                    if (__builtin_add_overflow(c.somme, v->versEntier(), &c.somme))
                        c.entiers = false;
                } else {
                    c.entiers = false;
                }
            }
        });
    }
    Carte res;
    for (qsizetype i = 0; i < agregations.size(); ++i) {
        const Agregation& a = agregations[i];
        const Cumul& c = cumuls[size_t(i)];
        switch (a.genre) {
        case GenreAgregation::Compte:
            res.inserer(a.alias, Valeur(a.jusquA ? std::min(n, *a.jusquA) : n));
            break;
        case GenreAgregation::Somme:
            // Stays an integer while all the values were integers and their sum fitted; with no
            // numeric value it is the integer 0.
            res.inserer(a.alias, c.entiers ? Valeur(c.somme) : Valeur(c.sommeReelle));
            break;
        case GenreAgregation::Moyenne:
            // A mean over no numeric value is null, which also avoids dividing by zero.
            res.inserer(a.alias, c.n == 0 ? Valeur(nullptr) : Valeur(c.sommeReelle / double(c.n)));
            break;
        }
    }
    return res;
}
