#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

#include <QString>

#include "platform/values/valeur.h"

class InstantaneDocument;
class RefCollection;

enum class OperateurFiltre {
    Egal,
    Different,
    Inferieur,
    InferieurOuEgal,
    Superieur,
    SuperieurOuEgal,
    ContientTableau,
    ContientUnDe,
    Dans,
    PasDans,
};

// A condition on a field, or an AND / OR of conditions.
struct FiltreCloud {
    enum class Genre { Champ, Et, Ou };

    Genre genre = Genre::Champ;
    QString champ; // a field path ("client.nom")
    OperateurFiltre operateur = OperateurFiltre::Egal;
    Valeur valeur;
    std::vector<FiltreCloud> filtres;

    static FiltreCloud sur(QString champ, OperateurFiltre operateur, Valeur valeur);
    static FiltreCloud et(std::vector<FiltreCloud> filtres);
    static FiltreCloud ou(std::vector<FiltreCloud> filtres);
};

// A query of a collection, or of every collection of one id (collection group). Value type: each
// method returns a new query.
class RequeteCloud
{
public:
    explicit RequeteCloud(const RefCollection& collection);
    static RequeteCloud groupeCollections(const QString& idCollection);

    RequeteCloud filtrer(const QString& champ, OperateurFiltre operateur, Valeur valeur) const;
    RequeteCloud filtrer(FiltreCloud filtre) const;
    RequeteCloud trierPar(const QString& champ, bool descendant = false) const;
    RequeteCloud limiter(int n) const;
    // The last n documents of the ordering (an order is required).
    RequeteCloud limiterAuxDerniers(int n) const;
    // Cursors: values of the ordered fields in order, or the ordered fields of a document.
    RequeteCloud commencerA(Liste valeurs) const;
    RequeteCloud commencerApres(Liste valeurs) const;
    RequeteCloud finirA(Liste valeurs) const;
    RequeteCloud finirAvant(Liste valeurs) const;
    RequeteCloud commencerA(const InstantaneDocument& document) const;
    RequeteCloud commencerApres(const InstantaneDocument& document) const;
    RequeteCloud finirA(const InstantaneDocument& document) const;
    RequeteCloud finirAvant(const InstantaneDocument& document) const;

    // The parent of the REST query, relative to the documents root (empty: the root).
    const QString& cheminParent() const { return m_parent; }
    const QString& idCollection() const { return m_idCollection; }
    bool estGroupe() const { return m_groupe; }
    bool limiteAuxDerniers() const { return m_auxDerniers; }
    // The structuredQuery of :runQuery; racineNoms is "projects/P/databases/(default)/documents".
    // With limiterAuxDerniers, the ordering is reversed here and the caller reverses the result.
    nlohmann::ordered_json versStructuredQuery(const QString& racineNoms) const;
    // Order of two documents in the result, the backend's full order: the ordered fields, then the
    // fields of inequality filters, then the path, in the direction of the last order. Negative, 0 or
    // positive.
    int comparer(const QString& cheminA, const Carte& a, const QString& cheminB, const Carte& b) const;

    // Local evaluation with the backend's semantics (evaluation_locale.cpp). racineNoms is
    // "projects/P/databases/(default)/documents", for the __name__ field.
    // Whether the document belongs to the collection (or collection group) the query reads.
    bool couvre(const QString& cheminDocument) const;
    bool correspond(const QString& chemin, const Carte& champs, const QString& racineNoms) const;
    // The query's result among these documents: filters, ordered fields present, order, cursors, limit.
    std::vector<InstantaneDocument> evaluer(std::vector<InstantaneDocument> documents,
                                            const QString& racineNoms) const;

private:
    struct Tri {
        QString champ;
        bool descendant = false;
    };
    struct Curseur {
        Liste valeurs;
        std::optional<QString> document; // a document path: its name follows the values
        bool inclus = true;
    };

    RequeteCloud() = default;
    Curseur curseurDepuis(const InstantaneDocument& document, bool inclus) const;
    std::vector<Tri> trisComplets() const;
    int comparerAuCurseur(const QString& chemin,
                          const Carte& champs,
                          const Curseur& curseur,
                          const QString& racineNoms) const;

    QString m_parent;
    QString m_idCollection;
    bool m_groupe = false;
    std::vector<FiltreCloud> m_filtres;
    std::vector<Tri> m_tris;
    std::optional<int> m_limite;
    bool m_auxDerniers = false;
    std::optional<Curseur> m_debut;
    std::optional<Curseur> m_fin;
};
