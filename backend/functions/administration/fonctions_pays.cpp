/*
 * Registers a dry run and a write call that give shops and network actors a country code. Both go
 * through the same steps: a collection is read, each document is classified from its pays and
 * pays_code fields, the list is sorted, then cut at a ceiling. The dry run turns the part read
 * into counts and bounded lists. The write call takes the dry run's counts back, reads and
 * classifies again, and writes only if the counts still agree. One write budget is shared by the
 * two collections, shops first, so a large migration takes several rounds of dry run and write.
 */
#include "backend/functions/administration/fonctions_pays.h"

#include <algorithm>
#include <utility>

#include <QList>

#include "backend/auth/identite.h"
#include "backend/functions/administration/classement_pays.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"

namespace
{

// Hard ceiling on the writes of one call, both collections together; the configured
// ecrituresMaxParAppel is clamped to it.
constexpr int ecrituresMaxParCommit = 500;

// One document with its classification, computed once at reading so that counting, reporting and
// writing all rest on the same verdict.
struct DocumentPays {
    QString chemin;
    QString id;
    Carte champs;
    ClassementPays classement;
};

// The one definition of a document to write. The expected count, the writing loop and the search
// for leftovers all use it; if they differed, a correct dry run could be refused or resteAFaire be
// wrong.
bool aEcrire(const DocumentPays& d)
{
    return d.classement.classe == ClassePays::converti || d.classement.classe == ClassePays::corrige;
}

// A value of another type reads as empty text, so callers need no type check of their own.
QString texteOuVide(const Carte& champs, const QString& cle)
{
    const Valeur v = champs.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

// A collection as the migration reads it: every document classified, those without a code first,
// each group in document-id order; the first `plafond` are read, the others remain.
struct LectureCollection {
    QList<DocumentPays> lus;
    QList<DocumentPays> restants;
};

// The query sets no filter or limit, so plafond does not reduce what is fetched: it splits the
// list after classification and sorting.
LectureCollection lireCollection(ContexteFonction& contexte, const QString& collection, int plafond)
{
    RequeteStructuree requete;
    requete.collectionId = collection;
    QList<DocumentPays> documents;
    for (DocumentStocke& d : contexte.executer(requete).documents) {
        DocumentPays doc;
        // The id is the last segment of the path, "abc" for "boutiques/abc". It must be taken
        // before the path is moved away on the next step.
        doc.id = d.chemin.section(QLatin1Char('/'), -1);
        doc.chemin = std::move(d.chemin);
        doc.champs = std::move(d.champs);
        const Valeur pays = doc.champs.valeur(QStringLiteral("pays"));
        // A pays that is text or null reaches the classifier as a string; one of any other type is
        // passed as no value.
        doc.classement = classerPays(
            texteOuVide(doc.champs, QStringLiteral("pays_code")),
            pays.estTexte() || pays.estNul() ? std::optional<QString>(pays.versTexte()) : std::nullopt);
        documents.append(std::move(doc));
    }
    // Documents already converted go last so that they do not use up the ceiling. With ids a
    // (converted), b and c (not converted) and a ceiling of 2, b and c are read and a remains.
    std::stable_sort(documents.begin(), documents.end(), [](const DocumentPays& a, const DocumentPays& b) {
        const bool aCode = a.classement.classe == ClassePays::dejaConverti;
        const bool bCode = b.classement.classe == ClassePays::dejaConverti;
        if (aCode != bCode)
            return !aCode;
        // Ordering by id makes the cut repeatable: on unchanged data the dry run and the write
        // call read the same documents and so find the same counts.
        return a.id < b.id;
    });
    LectureCollection lecture;
    lecture.lus = documents.mid(0, plafond);
    // The start is held to the list's size: with 3 documents and a ceiling of 1000 it is 3, and
    // nothing remains.
    lecture.restants = documents.mid(std::min<qsizetype>(plafond, documents.size()));
    return lecture;
}

// Counts by key in the order of first appearance.
class Comptage
{
public:
    // The entry is kept at the key's first appearance; later calls with that key raise the count
    // and drop theirs.
    void ajouter(const QString& cle, Carte entree)
    {
        const auto it = m_index.constFind(cle);
        if (it != m_index.cend()) {
            ++m_nombres[*it];
            return;
        }
        // The size before the append is the position the entry is about to take, so this must come
        // before the two appends.
        m_index.insert(cle, m_entrees.size());
        m_entrees.append(std::move(entree));
        m_nombres.append(1);
    }
    // The entries, each with its "nombre", cut at `max`; tronque tells whether they were.
    Liste liste(int max, bool* tronque) const
    {
        Liste l;
        for (qsizetype i = 0; i < m_entrees.size() && i < max; ++i) {
            // A copy receives "nombre", leaving the stored entry as it was given.
            Carte e = m_entrees[i];
            e.inserer(QStringLiteral("nombre"), static_cast<qint64>(m_nombres[i]));
            l.push_back(Valeur(std::move(e)));
        }
        // The flag is optional: a null pointer means the caller does not want it.
        if (tronque)
            *tronque = m_entrees.size() > max;
        return l;
    }

private:
    // Key to position in m_entrees and m_nombres, which grow together and share their indexes.
    QHash<QString, qsizetype> m_index;
    QList<Carte> m_entrees;
    QList<qint64> m_nombres;
};

// Describes one document for the report. Actors have their name in "nom" and also show their type,
// shops have theirs in "nom_enc"; a field that is not text is left out of the line.
Carte ligne(const DocumentPays& d, bool acteur)
{
    Carte l{{QStringLiteral("id"), Valeur(d.id)}};
    const Valeur nom = d.champs.valeur(acteur ? QStringLiteral("nom") : QStringLiteral("nom_enc"));
    if (nom.estTexte())
        l.inserer(QStringLiteral("nom"), nom);
    const Valeur pays = d.champs.valeur(QStringLiteral("pays"));
    if (pays.estTexte())
        l.inserer(QStringLiteral("pays"), pays);
    const Valeur type = d.champs.valeur(QStringLiteral("type"));
    if (acteur && type.estTexte())
        l.inserer(QStringLiteral("type"), type);
    return l;
}

// Builds the dry run's answer for one collection from the documents read; those beyond the ceiling
// appear only through the "tronque" flag.
Carte resumeSimulation(const LectureCollection& lecture, bool acteurs, int lignesMax)
{
    // Indexed by the numeric value of ClassePays, so every value of the enum must stay between 0
    // and 4; a new class needs a larger array.
    qint64 nombres[5] = {};
    Liste ambigus;
    Liste inconnus;
    Comptage valeursInconnues;
    Comptage corrigesParValeur;
    Comptage corrigesParCode;
    for (const DocumentPays& d : lecture.lus) {
        ++nombres[static_cast<int>(d.classement.classe)];
        const QString pays = texteOuVide(d.champs, QStringLiteral("pays"));
        switch (d.classement.classe) {
        case ClassePays::ambigu:
            ambigus.push_back(Valeur(ligne(d, acteurs)));
            break;
        case ClassePays::inconnu:
            inconnus.push_back(Valeur(ligne(d, acteurs)));
            valeursInconnues.ajouter(pays, Carte{{QStringLiteral("valeur"), Valeur(pays)}});
            break;
        case ClassePays::corrige:
            // The key joins the value and its code, so one value corrected to two different codes
            // gives two entries. The line break keeps the two parts apart.
            corrigesParValeur.ajouter(pays + QLatin1Char('\n') + d.classement.code,
                                      Carte{{QStringLiteral("valeur"), Valeur(pays)},
                                            {QStringLiteral("code"), Valeur(d.classement.code)}});
            corrigesParCode.ajouter(d.classement.code,
                                    Carte{{QStringLiteral("code"), Valeur(d.classement.code)}});
            break;
        // The other classes need no detail: they were counted above.
        default:
            break;
        }
    }
    // Cuts a list after the counting, so the totals stay exact: with 250 ambiguous documents and
    // lignesMax at 100, "ambigu" is 250, "ambigus" has 100 lines and ambigusTronque is true.
    const auto couper = [lignesMax](Liste l, bool* tronque) {
        *tronque = static_cast<qsizetype>(l.size()) > lignesMax;
        if (*tronque)
            l.resize(static_cast<size_t>(lignesMax));
        return l;
    };
    bool ambigusTronque = false;
    bool inconnusTronque = false;
    bool valeursTronque = false;
    bool corrigesTronque = false;
    Liste listeAmbigus = couper(std::move(ambigus), &ambigusTronque);
    Liste listeInconnus = couper(std::move(inconnus), &inconnusTronque);
    Liste listeValeurs = valeursInconnues.liste(lignesMax, &valeursTronque);
    Liste listeCorriges = corrigesParValeur.liste(lignesMax, &corrigesTronque);
    // "tronque" concerns documents left unread by the ceiling, while the flags ending in Tronque
    // concern shortened lists.
    return Carte{
        {QStringLiteral("lus"), Valeur(static_cast<qint64>(lecture.lus.size()))},
        {QStringLiteral("tronque"), Valeur(!lecture.restants.isEmpty())},
        {QStringLiteral("converti"), Valeur(nombres[static_cast<int>(ClassePays::converti)])},
        {QStringLiteral("corrige"), Valeur(nombres[static_cast<int>(ClassePays::corrige)])},
        {QStringLiteral("dejaConverti"), Valeur(nombres[static_cast<int>(ClassePays::dejaConverti)])},
        {QStringLiteral("ambigu"), Valeur(nombres[static_cast<int>(ClassePays::ambigu)])},
        {QStringLiteral("inconnu"), Valeur(nombres[static_cast<int>(ClassePays::inconnu)])},
        {QStringLiteral("ambigus"), Valeur(std::move(listeAmbigus))},
        {QStringLiteral("ambigusTronque"), Valeur(ambigusTronque)},
        {QStringLiteral("inconnus"), Valeur(std::move(listeInconnus))},
        {QStringLiteral("inconnusTronque"), Valeur(inconnusTronque)},
        {QStringLiteral("valeursInconnues"), Valeur(std::move(listeValeurs))},
        {QStringLiteral("valeursInconnuesTronque"), Valeur(valeursTronque)},
        {QStringLiteral("corrigesParValeur"), Valeur(std::move(listeCorriges))},
        {QStringLiteral("corrigesParValeurTronque"), Valeur(corrigesTronque)},
        {QStringLiteral("corrigesParCode"), Valeur(corrigesParCode.liste(lignesMax, nullptr))},
    };
}

// A call without an identified caller is refused like one from a caller lacking the right; the
// first test also protects the access in the second.
void exigerSupraAdmin(const ContexteFonction& contexte)
{
    if (!contexte.appelant() || !contexte.appelant()->estSupraAdmin())
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Réservé au super-administrateur."));
}

// Counts among the documents read, not those beyond the ceiling, to match the converti and corrige
// totals of the dry run.
qint64 nombreAEcrire(const LectureCollection& lecture)
{
    return std::count_if(lecture.lus.cbegin(), lecture.lus.cend(), aEcrire);
}

// Reads attendu.boutiques or attendu.reseau from the request. A missing map or a number that is
// not an integer is refused rather than taken as zero, as zero is a valid expectation.
qint64 attenduDe(const Valeur& donnees, const QString& collection)
{
    const Valeur attendu = donnees.estCarte() ? donnees.carte().valeur(QStringLiteral("attendu")) : Valeur();
    const Valeur nombre = attendu.estCarte() ? attendu.carte().valeur(collection) : Valeur();
    if (!nombre.estEntier())
        throw ErreurFonction(CodeStatut::ArgumentInvalide,
                             QStringLiteral("attendu doit donner les nombres entiers boutiques et reseau."));
    return nombre.versEntier();
}

// Writes pays_code on the documents to write of one collection, within the budget left; gives the
// collection's summary.
Carte appliquer(ContexteFonction& contexte, const LectureCollection& lecture, qint64& budget)
{
    qint64 ecrits = 0;
    qint64 sautes = 0;
    qint64 restants = 0;
    for (const DocumentPays& d : lecture.lus) {
        // Already converted, ambiguous and unknown documents all count as skipped.
        if (!aEcrire(d)) {
            ++sautes;
            continue;
        }
        // The loop goes on once the budget is spent, to count what is left. With a budget of 500,
        // 450 shops and 100 actors to write, the shops leave 50: 50 actors are written and 50 are
        // counted in restants.
        if (budget <= 0) {
            ++restants;
            continue;
        }
        Ecriture e;
        e.chemin = d.chemin;
        e.champs = Carte{{QStringLiteral("pays_code"), Valeur(d.classement.code)}};
        // The mask limits the write to pays_code; the document's other fields are left alone.
        e.masque =
            QList<CheminChamp>{CheminChamp{{QStringLiteral("pays_code")}, QStringLiteral("pays_code")}};
        // A document deleted since the reading must not come back holding nothing but a code.
        e.precondition.genre = Precondition::Genre::Existe;
        contexte.ecrire(std::move(e));
        ++ecrits;
        --budget;
    }
    return Carte{
        {QStringLiteral("ecrits"), Valeur(ecrits)},
        {QStringLiteral("sautes"), Valeur(sautes)},
        {QStringLiteral("erreurs"), Valeur(qint64(0))},
        {QStringLiteral("restants"), Valeur(restants)},
    };
}

} // namespace

// The parameters and collection names are captured by value because the registered functions run
// after this one has returned. The two names also serve as keys in the request and in the answers.
void enregistrerFonctionsPays(RegistreFonctions& registre, ParametresMigrationPays parametres)
{
    const QString boutiques = QStringLiteral("boutiques");
    const QString reseau = QStringLiteral("reseau");

    registre.enregistrer(QStringLiteral("simulerMigrationPays"), [parametres, boutiques,
                                                                  reseau](ContexteFonction& contexte,
                                                                          const Valeur&) {
        exigerSupraAdmin(contexte);
        const int plafond = parametres.plafondParCollection;
        return Valeur(Carte{
            {QStringLiteral("plafondParCollection"), Valeur(static_cast<qint64>(plafond))},
            {boutiques, Valeur(resumeSimulation(lireCollection(contexte, boutiques, plafond), false,
                                                parametres.lignesMax))},
            {reseau,
             Valeur(resumeSimulation(lireCollection(contexte, reseau, plafond), true, parametres.lignesMax))},
        });
    });

    // The counts to write must still be those of the dry run: otherwise the database changed since,
    // and nothing is written.
    registre.enregistrer(
        QStringLiteral("appliquerMigrationPays"),
        [parametres, boutiques, reseau](ContexteFonction& contexte, const Valeur& donnees) {
            exigerSupraAdmin(contexte);
            // Both expectations are checked before the reads, so a malformed request costs no
            // query.
            const qint64 attenduBoutiques = attenduDe(donnees, boutiques);
            const qint64 attenduReseau = attenduDe(donnees, reseau);
            const LectureCollection lectureBoutiques =
                lireCollection(contexte, boutiques, parametres.plafondParCollection);
            const LectureCollection lectureReseau =
                lireCollection(contexte, reseau, parametres.plafondParCollection);
            // Each collection must match by itself: one shop fewer and one actor more is a change,
            // even with an equal total. The comparison comes before the first write.
            if (nombreAEcrire(lectureBoutiques) != attenduBoutiques ||
                nombreAEcrire(lectureReseau) != attenduReseau)
                throw ErreurFonction(
                    CodeStatut::PreconditionEchouee,
                    QStringLiteral(
                        "La base a changé depuis la simulation : relancez la simulation avant d'appliquer "
                        "la migration."));
            // A setting of 800 gives 500 and a negative one gives 0, which writes nothing and
            // reports the documents as remaining.
            qint64 budget = std::clamp(parametres.ecrituresMaxParAppel, 0, ecrituresMaxParCommit);
            Carte resumeBoutiques = appliquer(contexte, lectureBoutiques, budget);
            Carte resumeReseau = appliquer(contexte, lectureReseau, budget);
            // Documents beyond the ceiling were classified too, so it is known whether any of them
            // still needs a write.
            const auto resteNonLu = [](const LectureCollection& l) {
                return std::any_of(l.restants.cbegin(), l.restants.cend(), aEcrire);
            };
            // Must be worked out before the summaries are moved into the answer. Work can remain
            // for two reasons: the budget ran out, or the ceiling left documents to write unread.
            const bool resteAFaire = resumeBoutiques.valeur(QStringLiteral("restants")).versEntier() > 0 ||
                                     resumeReseau.valeur(QStringLiteral("restants")).versEntier() > 0 ||
                                     resteNonLu(lectureBoutiques) || resteNonLu(lectureReseau);
            return Valeur(Carte{
                {boutiques, Valeur(std::move(resumeBoutiques))},
                {reseau, Valeur(std::move(resumeReseau))},
                {QStringLiteral("resteAFaire"), Valeur(resteAFaire)},
            });
        });
}
