#pragma once

#include "backend/store/document_stocke.h"
#include "backend/store/requete_structuree.h"

#include <QList>

class DepotDocuments;

struct ResultatRequete {
    QList<DocumentStocke> documents;  // in the query's order, with the selected fields only
    qint64 ignores = 0;               // skipped by the offset
};

// Runs structured queries with the document database's semantics: filters, the full ordering
// (explicit, then inequality fields, then __name__), existence of ordered fields, cursors, offset,
// limit, select. Values are ordered and compared by platform/values' comparerValeurs alone.
// Internal to the store.
class MoteurRequetes final {
public:
    MoteurRequetes(DepotDocuments& depot, const QString& projet);

    ResultatRequete executer(const RequeteStructuree& requete);
    // count, sum and avg over the query's result (its offset and limit applied first).
    Carte agreger(const RequeteStructuree& requete, const QList<Agregation>& agregations);

    // The documents that match the filter, before ordering (change feed and listeners use it too).
    bool correspond(const Filtre& filtre, const DocumentStocke& doc) const;

private:
    QList<Tri> ordreComplet(const RequeteStructuree& requete) const;
    const Valeur* valeurDe(const DocumentStocke& doc, const CheminChamp& champ, Valeur& tampon) const;
    Valeur normaliserNom(const Valeur& v, const RequeteStructuree& requete) const;

    DepotDocuments& m_depot;
    QString m_projet;
};
