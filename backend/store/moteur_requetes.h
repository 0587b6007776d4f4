#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QList>

#include "backend/store/depot_documents.h"
#include "backend/store/document_stocke.h"
#include "backend/store/document_texte.h"
#include "backend/store/requete_structuree.h"

struct ResultatRequete {
    QList<DocumentStocke> documents; // in the query's order, with the selected fields only
    qint64 ignores = 0;              // skipped by the offset
};

// Runs structured queries with the document database's semantics: filters, the full ordering
// (explicit, then inequality fields, then __name__), existence of ordered fields, cursors, offset,
// limit, select. Values are ordered and compared by platform/values' comparerValeurs alone: the SQL
// plan (plan_requete.h) walks keys that sort as it does, and whatever it cannot decide is tested here
// on the rows it gives. A stored document that cannot be read is logged and left out of the answer.
// Internal to the store.
class MoteurRequetes final
{
public:
    // Given the result's documents in order; ignores (the documents skipped by the offset) is final
    // from the first call on. It must not use the store.
    using Visiteur = std::function<void(DocumentStocke&& document, qint64 ignores)>;
    // The same for an answer that passes the documents on as text (see DocumentTexte).
    using VisiteurTexte = std::function<void(const DocumentTexte& document, qint64 ignores)>;

    MoteurRequetes(DepotDocuments& depot, const QString& projet);

    ResultatRequete executer(const RequeteStructuree& requete);
    // The result one document at a time, none of them kept; returns the number skipped by the offset.
    qint64 parcourir(const RequeteStructuree& requete, const Visiteur& visiteur);
    // The same result as text: the stored text of each document that SQL alone keeps, when nothing
    // (select, a condition SQL cannot test) needs its fields here and it is the writer's own; the
    // others decoded, then written again.
    qint64 parcourirTextes(const RequeteStructuree& requete, const VisiteurTexte& visiteur);
    // The same result by the engine alone, every document of the collection read and tested here,
    // keeping only the best offset+limit: the reference of the plan, and the way of the queries that
    // the plan cannot serve.
    ResultatRequete executerSansPlan(const RequeteStructuree& requete);
    // count, sum and avg over the query's result (its offset and limit applied first).
    Carte agreger(const RequeteStructuree& requete, const QList<Agregation>& agregations);

    bool correspond(const Filtre& filtre, const DocumentStocke& doc) const;

private:
    struct Preparee {
        RequeteStructuree requete; // __name__ values as full names
        QList<Tri> tris;           // the full order
    };

    Preparee preparer(const RequeteStructuree& requete) const;
    QList<Tri> ordreComplet(const RequeteStructuree& requete) const;
    // The sort keys of a document the query keeps (filter, ordered fields present, cursors).
    std::optional<std::vector<Valeur>> retenir(const Preparee& p, const DocumentStocke& doc) const;
    std::optional<DocumentStocke> decoder(DepotDocuments::Ligne&& ligne) const;
    // textes, when given, takes the stored text of the rows SQL alone keeps and nothing needs decoded.
    qint64
    parcourirLignes(const RequeteStructuree& requete, const Visiteur& visiteur, const VisiteurTexte* textes);
    qint64 parcourirSansPlan(const Preparee& p, const Visiteur& visiteur);
    const Valeur* valeurDe(const DocumentStocke& doc, const CheminChamp& champ, Valeur& tampon) const;
    Valeur normaliserNom(const Valeur& v, const RequeteStructuree& requete) const;

    DepotDocuments& m_depot;
    QString m_projet;
};
