#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QList>
#include <QString>

#include "backend/store/document_stocke.h"

// One document written by a commit: its state before and after (none when absent).
struct Modification {
    QString chemin;
    std::optional<DocumentStocke> avant;
    std::optional<DocumentStocke> apres;
};

// One commit as published: every document it changed, in the order of its writes.
struct ValidationPubliee {
    QString projet;
    Horodatage date;
    QList<Modification> modifications;
    qint64 numero = 0; // its rank on this store's feed, from 1 (see MagasinDocuments::Lecture)
};

// The change feed: the store publishes every committed write here, after its SQLite transaction is
// committed, on the store's thread. The listen channel and the triggers subscribe. A subscriber that
// throws is logged and does not stop the others. Subscribing or unsubscribing while publishing is safe.
class FluxModifications final
{
public:
    using Abonne = std::function<void(const ValidationPubliee&)>;

    int abonner(Abonne abonne); // gives the subscription number
    void desabonner(int numero);
    void publier(const ValidationPubliee& validation);

private:
    std::map<int, Abonne> m_abonnes;
    int m_prochain = 1;
};
