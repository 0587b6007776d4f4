/*
 * Translates a structured query into SQL over the index tables. It picks an index to drive the
 * walk, joins one more index row for each other field needed, and turns filters and cursors into
 * comparisons of encoded keys. What SQL cannot test is left out of the conditions and clears
 * exact, so the rows are then a superset that the caller must test itself. The plan holds text and
 * parameters in separate pieces, from which selection and comptage assemble full statements.
 */
#include "backend/store/plan_requete.h"

#include <cmath>

#include "backend/store/chemin_document.h"
#include "backend/store/cle_index.h"

namespace
{

using Op = Filtre::Operateur;
using Parametres = PlanRequete::Parametres;

// SQLite joins at most 64 tables; longer lists of values are left to the engine.
constexpr qsizetype jointuresMax = 48;
// Longest IN or NOT IN list sent to SQL; a filter with more values is tested by the engine.
constexpr size_t valeursMax = 100;

// Splits the filter into leaves that must all hold. From a = 1 AND (b = 2 OR c = 3) it takes the
// leaf a = 1 and sets reste for the other part. An empty AND sets reste too. The leaves are
// pointers into the filter, which must outlive them.
void conjonction(const Filtre& f, QList<const Filtre*>& feuilles, bool& reste)
{
    if (f.genre == Filtre::Genre::Composite) {
        if (f.composition == Filtre::Composition::Et && !f.sousFiltres.isEmpty()) {
            for (const Filtre& s : f.sousFiltres)
                conjonction(s, feuilles, reste);
        } else {
            reste = true; // OR: tested by the engine
        }
        return;
    }
    feuilles.push_back(&f);
}

// These operators hold a field to a single key, so it can lead an index without disturbing the
// order of the fields after it.
bool estEgalite(const Filtre& f)
{
    return f.operateur == Op::Egal || f.operateur == Op::EstNul || f.operateur == Op::EstNaN;
}

bool estNaN(const Valeur& v)
{
    return v.estReel() && std::isnan(v.versReel());
}

// Builds the plan for one query. Text and parameters grow in step, as each ? is bound by position.
// m_composite or m_pilote must be settled before colonne is first called, because it reads them to
// choose between a column of the driving row and a join.
class Constructeur
{
public:
    Constructeur(const RequeteStructuree& requete,
                 const QString& projet,
                 const QList<DepotDocuments::Composite>& composites)
        : m_requete(requete)
        , m_projet(projet)
        , m_composites(composites)
        , m_prefixe(nomDocument(projet, QString()))
    {
    }

    // The key of a __name__ operand, none when it names no document of this project.
    std::optional<QByteArray> cleDeNom(const Valeur& v) const
    {
        if (!v.estReference())
            return std::nullopt;
        const QString& texte = v.versReference().chemin;
        // The prefix with nothing after it names no document either.
        if (!texte.startsWith(m_prefixe) || texte.size() == m_prefixe.size())
            return std::nullopt;
        return cleNom(QStringView(texte).mid(m_prefixe.size()));
    }

    // "o.cle", "j2.cle" or "o.nom": the SQL column of a field, joining it when needed.
    QString colonne(const CheminChamp& champ)
    {
        if (champ.estNom())
            return QStringLiteral("o.nom");
        const QString nom = DepotDocuments::champIndex(champ.segments);
        // A composite row holds its fields by position, the first in o.c0 and the second in o.c1.
        // Fields outside the index are joined below.
        if (m_composite) {
            for (qsizetype i = 0; i < m_composite->index.champs.size(); ++i)
                if (DepotDocuments::champIndex(m_composite->index.champs[i].segments) == nom)
                    return QStringLiteral("o.c%1").arg(i);
        } else if (nom == m_pilote) {
            return QStringLiteral("o.cle");
        }
        // A field joined once is reused: b > 1 AND b < 9 joins one row and tests it twice.
        for (qsizetype i = 0; i < m_joints.size(); ++i)
            if (m_joints[i] == nom)
                return QStringLiteral("j%1.cle").arg(i);
        const QString alias = QStringLiteral("j%1").arg(m_joints.size());
        m_joints.push_back(nom);
        // A document with no index row for the field drops out here, which gives the rule that
        // ordered and filtered fields must exist. In SQLite, CROSS JOIN also keeps the tables in
        // the written order, so the driving index stays outermost.
        m_jointures +=
            QStringLiteral(" CROSS JOIN index_champs AS %1 ON %1.doc = o.doc AND %1.champ = ?").arg(alias);
        m_parametresJointures.push_back(nom);
        return alias + QStringLiteral(".cle");
    }

    void definirPilote(const QString& champ) { m_pilote = champ; }

    // The text starts with AND, so it can only follow a WHERE that already has a condition. The
    // parameters must come in the order of the placeholders in sql.
    void condition(const QString& sql, const Parametres& parametres = {})
    {
        m_conditions += QStringLiteral(" AND ") + sql;
        m_parametresConditions += parametres;
    }

    // Gives (?, ?, ?) for 3 and () for 0, which SQLite accepts as an empty list.
    QString liste(qsizetype n) const
    {
        QString s = QStringLiteral("(");
        for (qsizetype i = 0; i < n; ++i)
            s += i ? QStringLiteral(", ?") : QStringLiteral("?");
        return s + QLatin1Char(')');
    }

    // The condition of one leaf filter in SQL; false when SQL cannot test it exactly.
    bool feuille(const Filtre& f)
    {
        if (f.champ.estNom()) {
            if (f.operateur == Op::Dans) {
                if (f.valeur.liste().size() > valeursMax)
                    return false;
                // The condition is added only once all the operands have a key, so returning false
                // leaves nothing half written.
                Parametres cles;
                for (const Valeur& e : f.valeur.liste()) {
                    const auto c = cleDeNom(e);
                    if (!c)
                        return false;
                    cles.push_back(*c);
                }
                condition(QStringLiteral("o.nom IN ") + liste(cles.size()), cles);
                return true;
            }
            const auto c = cleDeNom(f.valeur);
            if (!c)
                return false;
            switch (f.operateur) {
            case Op::Egal:
                condition(QStringLiteral("o.nom = ?"), {*c});
                return true;
            case Op::Inferieur:
                condition(QStringLiteral("o.nom < ?"), {*c});
                return true;
            case Op::InferieurOuEgal:
                condition(QStringLiteral("o.nom <= ?"), {*c});
                return true;
            case Op::Superieur:
                condition(QStringLiteral("o.nom > ?"), {*c});
                return true;
            case Op::SuperieurOuEgal:
                condition(QStringLiteral("o.nom >= ?"), {*c});
                return true;
            default:
                return false;
            }
        }
        // Null is compared through its own index key like any other value, not with IS NULL.
        const QByteArray nul = cleIndex(Valeur(nullptr));
        switch (f.operateur) {
        case Op::Egal:
            condition(colonne(f.champ) + QStringLiteral(" = ?"), {cleIndex(f.valeur)});
            return true;
        case Op::EstNul:
            condition(colonne(f.champ) + QStringLiteral(" = ?"), {nul});
            return true;
        case Op::EstNaN:
            condition(colonne(f.champ) + QStringLiteral(" = ?"), {cleIndex(Valeur(std::nan("")))});
            return true;
        case Op::NEstPasNul:
            condition(colonne(f.champ) + QStringLiteral(" <> ?"), {nul});
            return true;
        case Op::NEstPasNaN:
            condition(colonne(f.champ) + QStringLiteral(" NOT IN (?, ?)"),
                      {nul, cleIndex(Valeur(std::nan("")))});
            return true;
        case Op::Different:
            // Null goes out along with the operand: a filter != 5 keeps neither 5 nor null.
            condition(colonne(f.champ) + QStringLiteral(" NOT IN (?, ?)"), {nul, cleIndex(f.valeur)});
            return true;
        case Op::Dans:
        case Op::PasDans: {
            if (f.valeur.liste().size() > valeursMax)
                return false;
            Parametres cles;
            for (const Valeur& e : f.valeur.liste()) {
                if (f.operateur == Op::PasDans && e.estNul())
                    return false; // matches nothing: left to the engine
                cles.push_back(cleIndex(e));
            }
            if (f.operateur == Op::PasDans) {
                // The key of null is added, so NOT IN (1, 2) binds three keys.
                cles.push_back(nul);
                condition(colonne(f.champ) + QStringLiteral(" NOT IN ") + liste(cles.size()), cles);
            } else {
                condition(colonne(f.champ) + QStringLiteral(" IN ") + liste(cles.size()), cles);
            }
            return true;
        }
        case Op::Inferieur:
        case Op::InferieurOuEgal:
        case Op::Superieur:
        case Op::SuperieurOuEgal: {
            // An ordering comparison with NaN is left to the engine.
            if (estNaN(f.valeur))
                return false;
            const QString c = colonne(f.champ);
            const QByteArray cle = cleIndex(f.valeur);
            // A one-sided comparison becomes a range closed by debutClasse or finClasse, so it
            // does not run on into the keys outside the operand's class. The parameters follow the
            // text: lower bound first, upper bound second.
            if (f.operateur == Op::Inferieur || f.operateur == Op::InferieurOuEgal)
                condition(
                    c + QStringLiteral(" >= ? AND ") + c +
                        (f.operateur == Op::Inferieur ? QStringLiteral(" < ?") : QStringLiteral(" <= ?")),
                    {debutClasse(f.valeur), cle});
            else
                condition(
                    c + (f.operateur == Op::Superieur ? QStringLiteral(" > ?") : QStringLiteral(" >= ?")) +
                        QStringLiteral(" AND ") + c + QStringLiteral(" < ?"),
                    {cle, finClasse(f.valeur)});
            return true;
        }
        case Op::TableauContient:
        // Membership in an array is never put in SQL, so such a filter always makes the plan
        // inexact.
        case Op::TableauContientUnDe:
            return false;
        }
        return false;
    }

    // A cursor as a row-value comparison; false when SQL cannot test it (mixed directions, a name
    // of another project).
    bool curseur(const Curseur& c, const QList<Tri>& tris, bool debut)
    {
        if (c.valeurs.empty())
            return true;
        const bool descendant = tris[0].descendant;
        Parametres cles;
        QStringList colonnes;
        for (size_t i = 0; i < c.valeurs.size(); ++i) {
            const Tri& t = tris[qsizetype(i)];
            // A row-value comparison has one operator for all its columns, so a ASC with b DESC
            // cannot use it.
            if (t.descendant != descendant)
                return false;
            if (t.champ.estNom()) {
                const auto cle = cleDeNom(c.valeurs[i]);
                if (!cle)
                    return false;
                cles.push_back(*cle);
            } else {
                cles.push_back(cleIndex(c.valeurs[i]));
            }
            colonnes.push_back(colonne(t.champ));
        }
        // In the query's order: start before -> >=, start after -> >, end before -> <, end at -> <=.
        QString op = debut ? (c.avant ? QStringLiteral(">=") : QStringLiteral(">"))
                           : (c.avant ? QStringLiteral("<") : QStringLiteral("<="));
        // In descending order, starting after 5 means the values below 5, so > turns into < and >=
        // into <=.
        if (descendant)
            op = op.startsWith(QLatin1Char('>')) ? QString(op).replace(QLatin1Char('>'), QLatin1Char('<'))
                                                 : QString(op).replace(QLatin1Char('<'), QLatin1Char('>'));
        // SQL compares row values as the sort does: in (a, b) > (1, 2), b matters only where a
        // equals 1.
        condition(QStringLiteral("(") + colonnes.join(QStringLiteral(", ")) + QStringLiteral(") ") + op +
                      QLatin1Char(' ') + liste(cles.size()),
                  cles);
        return true;
    }

    // The declared index whose first fields are equality filters of the query and whose other
    // fields are the query's order, in the same directions or all reversed; the one with the most
    // equality fields.
    const DepotDocuments::Composite* choisirComposite(const QList<const Filtre*>& feuilles,
                                                      const QList<Tri>& tris) const
    {
        // A final __name__ is set apart, as it is not matched against the declared fields; only
        // its direction counts below.
        QList<Tri> ordonnes = tris;
        const bool nomEnDernier = !ordonnes.isEmpty() && ordonnes.back().champ.estNom();
        const bool nomDescendant = nomEnDernier && ordonnes.back().descendant;
        if (nomEnDernier)
            ordonnes.pop_back();
        QStringList egalites;
        // With __name__ anywhere before the end, no declared index is used.
        for (const Tri& t : ordonnes)
            if (t.champ.estNom())
                return nullptr;
        for (const Filtre* f : feuilles)
            if (!f->champ.estNom() && estEgalite(*f))
                egalites.push_back(DepotDocuments::champIndex(f->champ.segments));
        const DepotDocuments::Composite* choisi = nullptr;
        qsizetype meilleur = -1;
        for (const DepotDocuments::Composite& c : m_composites) {
            const QList<IndexComposite::Champ>& champs = c.index.champs;
            // Number of leading fields that equality filters must cover. An index on a, b, c with
            // order b, c leaves k = 1, so a needs an equality.
            const qsizetype k = champs.size() - ordonnes.size();
            // An index that would not beat the best so far is skipped, so the first one wins a
            // tie.
            if (c.index.collection != m_requete.collectionId || c.index.groupe != m_requete.descendants ||
                k < 0 || k <= meilleur)
                continue;
            bool convient = true;
            for (qsizetype i = 0; i < k && convient; ++i)
                convient = egalites.contains(DepotDocuments::champIndex(champs[i].segments));
            // The SQLite index can be walked forwards or backwards, not in mixed directions.
            const bool inverse = nomEnDernier && nomDescendant != champs.back().descendant;
            // The walk's direction is set by __name__ against the index's last field, and each
            // ordered field must agree. An index on b DESC serves b ASC, __name__ ASC backwards
            // and b DESC, __name__ DESC forwards, but not b DESC, __name__ ASC.
            for (qsizetype j = 0; j < ordonnes.size() && convient; ++j)
                convient = DepotDocuments::champIndex(champs[k + j].segments) ==
                               DepotDocuments::champIndex(ordonnes[j].champ.segments) &&
                           (champs[k + j].descendant != ordonnes[j].descendant) == inverse;
            if (convient) {
                choisi = &c;
                meilleur = k;
            }
        }
        return choisi;
    }

    // The order of the steps matters: the driving index is chosen first, since the column names
    // depend on it, and the pieces are put together only when no further join can appear. tris
    // must not be empty.
    std::optional<PlanRequete> construire(const QList<Tri>& tris)
    {
        QList<const Filtre*> feuilles;
        bool reste = false;
        if (m_requete.filtre)
            conjonction(*m_requete.filtre, feuilles, reste);

        m_composite = choisirComposite(feuilles, tris);
        // The driving field: the first ordered one, else an equality's, else the document rows.
        if (m_composite) {
            m_pilote.clear();
        } else if (!tris[0].champ.estNom()) {
            m_pilote = DepotDocuments::champIndex(tris[0].champ.segments);
        } else {
            m_pilote = DepotDocuments::champIndex({});
            for (const Filtre* f : feuilles)
                if (!f->champ.estNom() && estEgalite(*f)) {
                    m_pilote = DepotDocuments::champIndex(f->champ.segments);
                    break;
                }
        }
        // Brings in each ordered field even if no filter names it, so that documents lacking it
        // are left out.
        for (const Tri& t : tris)
            colonne(t.champ);
        // The other leaves are still tried after one fails, since each condition in SQL spares the
        // engine some rows.
        for (const Filtre* f : feuilles)
            if (!feuille(*f))
                reste = true;
        if (m_requete.debut && !curseur(*m_requete.debut, tris, true))
            reste = true;
        if (m_requete.fin && !curseur(*m_requete.fin, tris, false))
            reste = true;
        // Too many joins give up the plan altogether, whereas reste keeps it and only asks for a
        // test of its rows.
        if (m_joints.size() > jointuresMax)
            return std::nullopt;

        PlanRequete plan;
        plan.exact = !reste;
        const bool groupe = m_requete.descendants;
        if (m_composite) {
            // The partial index applies to the literal id only.
            plan.jointures = QStringLiteral("FROM index_composites AS o INDEXED BY ") +
                             m_composite->nomSql() + m_jointures;
            plan.conditions = QStringLiteral(" WHERE o.projet = ? AND o.composite = %1").arg(m_composite->id);
            plan.parametresConditions = {m_projet};
        } else {
            plan.jointures =
                QStringLiteral("FROM index_champs AS o INDEXED BY ") +
                (groupe ? QStringLiteral("index_champs_groupe") : QStringLiteral("index_champs_collection")) +
                m_jointures;
            plan.conditions = QStringLiteral(" WHERE o.projet = ? AND o.collection = ? AND o.champ = ?");
            plan.parametresConditions = {m_projet, m_requete.collectionId, m_pilote};
        }
        plan.parametresJointures = m_parametresJointures;
        // A null parent becomes an empty string that is not null, so both are bound alike.
        const QString parent = m_requete.parent.isNull() ? QString(QLatin1String("")) : m_requete.parent;
        if (!groupe) {
            plan.conditions += QStringLiteral(" AND o.parent = ?");
            plan.parametresConditions.push_back(parent);
        } else if (!parent.isEmpty()) {
            // The character 0 comes right after the slash, so the range holds just the paths
            // starting with the parent and a slash. For a/b it runs from a/b/ up to a/b0: a/b/c/d
            // is inside, a/bc is not.
            plan.conditions += QStringLiteral(" AND (o.parent = ? OR (o.parent >= ? AND o.parent < ?))");
            plan.parametresConditions +=
                Parametres{parent, parent + QLatin1Char('/'), parent + QLatin1Char('0')};
        }
        // Appended after the conditions on the driving row in both text and parameters, so the
        // positions still match.
        plan.conditions += m_conditions;
        plan.parametresConditions += m_parametresConditions;
        QStringList ordre;
        // All these columns were resolved earlier, so colonne adds no join here; one added now
        // would be missing from the joins already copied to the plan.
        for (const Tri& t : tris)
            ordre.push_back(colonne(t.champ) +
                            (t.descendant ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
        plan.ordre = QStringLiteral(" ORDER BY ") + ordre.join(QStringLiteral(", "));
        return plan;
    }

private:
    // Held by reference, like m_composites, so both must outlive this object.
    const RequeteStructuree& m_requete;
    QString m_projet;
    const QList<DepotDocuments::Composite>& m_composites;
    QString m_prefixe; // the names of this project's documents start with it
    const DepotDocuments::Composite* m_composite = nullptr; // the declared index driving the query
    // Index name of the field whose rows drive the walk; empty when a composite index does.
    QString m_pilote;
    // Position i holds the field joined under the alias ji.
    QStringList m_joints;
    QString m_jointures;
    Parametres m_parametresJointures;
    QString m_conditions;
    Parametres m_parametresConditions;
};

} // namespace

// Replaces what parametres held. The order is that of the placeholders in the text: joins,
// conditions, then the limit.
QString PlanRequete::selection(std::optional<qint64> limite, Parametres& parametres) const
{
    parametres = parametresJointures + parametresConditions;
    // documents is joined last, so the index sets the order and its rows are looked up by id.
    QString sql = QStringLiteral("SELECT d.chemin, d.champs, d.creation_us, d.modification_us ") + jointures +
                  QStringLiteral(" CROSS JOIN documents AS d ON d.id = o.doc") + conditions + ordre;
    if (limite) {
        sql += QStringLiteral(" LIMIT ?");
        parametres.push_back(*limite);
    }
    return sql;
}

// The limit sits inside the subquery, where it stops the count early; outside, it would bound only
// the single row of count(*). The order is left out because it cannot change a number.
QString PlanRequete::comptage(std::optional<qint64> limite, Parametres& parametres) const
{
    parametres = parametresJointures + parametresConditions;
    QString sql = QStringLiteral("SELECT count(*) FROM (SELECT 1 ") + jointures + conditions;
    if (limite) {
        parametres.push_back(*limite);
        sql += QStringLiteral(" LIMIT ?");
    }
    return sql + QStringLiteral(") AS t");
}

// Expects the full order from ordreComplet. No value means that SQL cannot serve the query; a plan
// with exact false is usable, but each of its rows must still be tested.
std::optional<PlanRequete> planifier(const RequeteStructuree& requete,
                                     const QList<Tri>& tris,
                                     const QString& projet,
                                     const QList<DepotDocuments::Composite>& composites)
{
    return Constructeur(requete, projet, composites).construire(tris);
}
