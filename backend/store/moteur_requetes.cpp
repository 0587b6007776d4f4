#include "backend/store/moteur_requetes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "backend/store/chemin_document.h"
#include "backend/store/depot_documents.h"
#include "backend/store/erreur_backend.h"
#include "platform/values/comparaison.h"
#include "platform/values/condition_champ.h"
#include "platform/values/json_rest.h"

namespace {

// The field condition of a leaf filter (composite operators have none).
OperateurCondition condition(Filtre::Operateur op)
{
    using Op = Filtre::Operateur;
    switch (op) {
    case Op::Egal: return OperateurCondition::Egal;
    case Op::Different: return OperateurCondition::Different;
    case Op::Inferieur: return OperateurCondition::Inferieur;
    case Op::InferieurOuEgal: return OperateurCondition::InferieurOuEgal;
    case Op::Superieur: return OperateurCondition::Superieur;
    case Op::SuperieurOuEgal: return OperateurCondition::SuperieurOuEgal;
    case Op::TableauContient: return OperateurCondition::TableauContient;
    case Op::Dans: return OperateurCondition::Dans;
    case Op::TableauContientUnDe: return OperateurCondition::TableauContientUnDe;
    case Op::PasDans: return OperateurCondition::PasDans;
    case Op::EstNul: return OperateurCondition::EstNul;
    case Op::EstNaN: return OperateurCondition::EstNaN;
    case Op::NEstPasNul: return OperateurCondition::NEstPasNul;
    case Op::NEstPasNaN: return OperateurCondition::NEstPasNaN;
    case Op::Et:
    case Op::Ou:
        break;
    }
    return OperateurCondition::Egal;
}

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

// Equality conditions on the top-level AND that SQL can pre-test.
void collecterPrefiltres(const Filtre& f, QList<DepotDocuments::Prefiltre>& out)
{
    if (f.genre == Filtre::Genre::Composite) {
        if (f.operateur == Filtre::Operateur::Et)
            for (const Filtre& s : f.sousFiltres)
                collecterPrefiltres(s, out);
        return;
    }
    if (f.genre != Filtre::Genre::Champ || f.operateur != Filtre::Operateur::Egal || f.champ.estNom())
        return;
    const QString chemin = DepotDocuments::cheminJson(f.champ.segments);
    if (chemin.isEmpty())
        return;
    DepotDocuments::Prefiltre p;
    p.cheminJson = chemin;
    const Valeur& v = f.valeur;
    if (v.estTexte()) {
        p.genre = DepotDocuments::Prefiltre::Genre::Texte;
        p.texte = v.versTexte();
    } else if (v.estBooleen()) {
        p.genre = DepotDocuments::Prefiltre::Genre::Booleen;
        p.booleen = v.versBooleen();
    } else if (v.estEntier()) {
        const qint64 i = v.versEntier();
        if (std::abs(i) > (qint64(1) << 53))
            return;  // not exact as a double: no pushdown
        p.genre = DepotDocuments::Prefiltre::Genre::Nombre;
        p.entier = i;
        p.nombre = static_cast<double>(i);
    } else if (v.estReel() && std::isfinite(v.versReel())) {
        const double d = v.versReel();
        p.genre = DepotDocuments::Prefiltre::Genre::Nombre;
        p.nombre = d;
        if (d == std::floor(d) && std::abs(d) < 9.0e15)
            p.entier = static_cast<qint64>(d);
    } else {
        return;
    }
    out.push_back(p);
}

struct Ligne {
    DocumentStocke doc;  // fields: only the extracted ones until the row is kept
    QByteArray champsJson;
    std::vector<Valeur> cles;
};

void collecterChamps(const Filtre& f, QList<QStringList>& champs)
{
    if (f.genre == Filtre::Genre::Composite) {
        for (const Filtre& s : f.sousFiltres)
            collecterChamps(s, champs);
    } else if (!f.champ.estNom() && !champs.contains(f.champ.segments)) {
        champs.push_back(f.champ.segments);
    }
}

int comparerCles(const std::vector<Valeur>& a, const std::vector<Valeur>& b, const QList<Tri>& tris, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        int c = comparerValeurs(a[size_t(i)], b[size_t(i)]);
        if (tris[i].descendant)
            c = -c;
        if (c != 0)
            return c;
    }
    return 0;
}

}  // namespace

bool Filtre::estInegalite() const
{
    return genre != Genre::Composite && estConditionInegalite(condition(operateur));
}

MoteurRequetes::MoteurRequetes(DepotDocuments& depot, const QString& projet)
    : m_depot(depot)
    , m_projet(projet)
{
}

const Valeur* MoteurRequetes::valeurDe(const DocumentStocke& doc, const CheminChamp& champ, Valeur& tampon) const
{
    if (champ.estNom()) {
        tampon = Valeur(ReferenceDocument{nomDocument(m_projet, doc.chemin)});
        return &tampon;
    }
    return doc.champs.trouverChemin(champ.segments);
}

Valeur MoteurRequetes::normaliserNom(const Valeur& v, const RequeteStructuree& requete) const
{
    QString texte;
    if (v.estReference())
        texte = v.versReference().chemin;
    else if (v.estTexte())
        texte = v.versTexte();
    else
        refuserArgument(QStringLiteral("Une valeur comparée à __name__ doit être une référence de document."));
    if (!texte.startsWith(QLatin1String("projects/"))) {
        if (!texte.contains(QLatin1Char('/')) && !requete.descendants) {
            const QString collection = requete.parent.isEmpty() ? requete.collectionId
                                                                : requete.parent + QLatin1Char('/') + requete.collectionId;
            texte = nomDocument(m_projet, collection + QLatin1Char('/') + texte);
        } else {
            texte = nomDocument(m_projet, texte);
        }
    }
    return Valeur(ReferenceDocument{texte});
}

bool MoteurRequetes::correspond(const Filtre& f, const DocumentStocke& doc) const
{
    using Op = Filtre::Operateur;
    if (f.genre == Filtre::Genre::Composite) {
        if (f.operateur == Op::Et) {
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
    return satisfaitCondition(valeurDe(doc, f.champ, tampon), condition(f.operateur), f.valeur);
}

QList<Tri> MoteurRequetes::ordreComplet(const RequeteStructuree& requete) const
{
    QList<Tri> tris = requete.tris;
    const bool descendant = tris.isEmpty() ? false : tris.back().descendant;
    if (requete.filtre) {
        QList<CheminChamp> inegalites;
        collecterInegalites(*requete.filtre, inegalites);
        std::sort(inegalites.begin(), inegalites.end(), [](const CheminChamp& a, const CheminChamp& b) {
            return a.segments.join(QLatin1Char('.')) < b.segments.join(QLatin1Char('.'));
        });
        for (const CheminChamp& c : inegalites) {
            const bool present = std::any_of(tris.begin(), tris.end(), [&c](const Tri& t) { return t.champ.segments == c.segments; });
            if (!present)
                tris.push_back(Tri{c, descendant});
        }
    }
    const bool nomPresent = std::any_of(tris.begin(), tris.end(), [](const Tri& t) { return t.champ.estNom(); });
    if (!nomPresent)
        tris.push_back(Tri{CheminChamp{{QStringLiteral("__name__")}, QStringLiteral("__name__")}, descendant});
    return tris;
}

ResultatRequete MoteurRequetes::executer(const RequeteStructuree& requeteBrute)
{
    RequeteStructuree requete = requeteBrute;
    const QList<Tri> tris = ordreComplet(requete);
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
        if ((*c)->valeurs.size() > size_t(tris.size()))
            refuserArgument(QStringLiteral("Le curseur a plus de valeurs que la requête n'a de tris."));
        for (size_t i = 0; i < (*c)->valeurs.size(); ++i)
            if (tris[qsizetype(i)].champ.estNom())
                (*c)->valeurs[i] = normaliserNom((*c)->valeurs[i], requete);
    }

    QList<DepotDocuments::Prefiltre> prefiltres;
    if (requete.filtre)
        collecterPrefiltres(*requete.filtre, prefiltres);

    // The fields that the filter and the order read are extracted by SQL; a row is decoded in full
    // only when it is part of the answer (or when a field path cannot be written as a JSON path).
    QList<QStringList> champs;
    if (requete.filtre)
        collecterChamps(*requete.filtre, champs);
    for (const Tri& t : tris)
        if (!t.champ.estNom() && !champs.contains(t.champ.segments))
            champs.push_back(t.champ.segments);
    QStringList cheminsJson;
    bool complet = false;
    for (const QStringList& c : champs) {
        const QString j = DepotDocuments::cheminJson(c);
        complet = complet || j.isEmpty();
        cheminsJson.push_back(j);
    }
    if (complet)
        cheminsJson.clear();

    std::vector<Ligne> lignes;
    m_depot.parcourir(m_projet, requete.parent, requete.collectionId, requete.descendants, prefiltres, cheminsJson,
        [&](DepotDocuments::Ligne&& brute) {
            Ligne l;
            l.doc.chemin = std::move(brute.chemin);
            l.doc.creation = brute.creation;
            l.doc.modification = brute.modification;
            if (complet) {
                l.doc.champs = DepotDocuments::decoderChamps(brute.champsJson);
            } else {
                for (qsizetype i = 0; i < champs.size(); ++i) {
                    const QByteArray& j = brute.extraits[i];
                    if (!j.isNull())
                        l.doc.champs.definirChemin(champs[i],
                            depuisJsonRest(nlohmann::ordered_json::parse(j.constData(), j.constData() + j.size())));
                }
                l.champsJson = std::move(brute.champsJson);
            }
            const DocumentStocke& doc = l.doc;
            if (requete.filtre && !correspond(*requete.filtre, doc))
                return;
            l.cles.reserve(size_t(tris.size()));
            for (const Tri& t : tris) {
                Valeur tampon;
                const Valeur* v = valeurDe(doc, t.champ, tampon);
                if (!v)
                    return;  // a document lacking an ordered field is not in the result
                l.cles.push_back(*v);
            }
            if (requete.debut) {
                const int c = comparerCles(l.cles, requete.debut->valeurs, tris, qsizetype(requete.debut->valeurs.size()));
                if (requete.debut->avant ? c < 0 : c <= 0)
                    return;
            }
            if (requete.fin) {
                const int c = comparerCles(l.cles, requete.fin->valeurs, tris, qsizetype(requete.fin->valeurs.size()));
                if (requete.fin->avant ? c >= 0 : c > 0)
                    return;
            }
            lignes.push_back(std::move(l));
        });

    const auto inferieur = [&tris](const Ligne& a, const Ligne& b) {
        return comparerCles(a.cles, b.cles, tris, tris.size()) < 0;
    };
    const size_t total = lignes.size();
    const size_t debut = size_t(std::min<qint64>(requete.decalage, qint64(total)));
    size_t fin = total;
    if (requete.limite)
        fin = std::min(total, debut + size_t(*requete.limite));
    if (fin < total)
        std::partial_sort(lignes.begin(), lignes.begin() + qsizetype(fin), lignes.end(), inferieur);
    else
        std::sort(lignes.begin(), lignes.end(), inferieur);

    ResultatRequete res;
    res.ignores = qint64(debut);
    res.documents.reserve(qsizetype(fin - debut));
    for (size_t i = debut; i < fin; ++i) {
        DocumentStocke& d = lignes[i].doc;
        if (!complet)
            d.champs = DepotDocuments::decoderChamps(lignes[i].champsJson);
        if (requete.selection) {
            Carte choisis;
            for (const CheminChamp& c : *requete.selection) {
                if (c.estNom())
                    continue;
                if (const Valeur* v = d.champs.trouverChemin(c.segments))
                    choisis.definirChemin(c.segments, *v);
            }
            d.champs = std::move(choisis);
        }
        res.documents.push_back(std::move(d));
    }
    return res;
}

Carte MoteurRequetes::agreger(const RequeteStructuree& requete, const QList<Agregation>& agregations)
{
    RequeteStructuree sansSelection = requete;
    sansSelection.selection.reset();
    const ResultatRequete r = executer(sansSelection);
    Carte res;
    for (const Agregation& a : agregations) {
        switch (a.genre) {
        case GenreAgregation::Compte: {
            qint64 n = r.documents.size();
            if (a.jusquA)
                n = std::min(n, *a.jusquA);
            res.inserer(a.alias, Valeur(n));
            break;
        }
        case GenreAgregation::Somme:
        case GenreAgregation::Moyenne: {
            qint64 somme = 0;
            double sommeReelle = 0;
            bool entiers = true;
            qint64 n = 0;
            for (const DocumentStocke& d : r.documents) {
                const Valeur* v = d.champs.trouverChemin(a.champ.segments);
                if (!v || !v->estNombre())
                    continue;
                ++n;
                sommeReelle += v->versReel();
                if (entiers && v->estEntier()) {
                    if (__builtin_add_overflow(somme, v->versEntier(), &somme))
                        entiers = false;
                } else {
                    entiers = false;
                }
            }
            if (a.genre == GenreAgregation::Somme)
                res.inserer(a.alias, entiers ? Valeur(somme) : Valeur(sommeReelle));
            else
                res.inserer(a.alias, n == 0 ? Valeur(nullptr) : Valeur(sommeReelle / double(n)));
            break;
        }
        }
    }
    return res;
}
