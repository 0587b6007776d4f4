#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QString>

#include "backend/store/document_stocke.h"
#include "backend/store/flux_modifications.h"
#include "backend/store/requete_structuree.h"

class MagasinDocuments;

// One change of a target's result.
struct ChangementEcoute {
    enum class Genre {
        Ajoute,
        Modifie,
        Supprime,
    };
    Genre genre = Genre::Ajoute;
    QString chemin;
    std::optional<DocumentStocke> document; // Ajoute, Modifie: the document as it now is
    Horodatage date;                        // Supprime: when it left the result
};

// What a listen connection follows: one document, or the result of a query on a parent. It keeps the
// update time of each document it has sent, and gives the changes of a commit from there. Queries
// are evaluated by the store itself.
class CibleEcoute final
{
public:
    static CibleEcoute document(QString chemin);
    static CibleEcoute requete(RequeteStructuree requete);

    bool estRequete() const { return m_requete.has_value(); }
    const QString& chemin() const { return m_chemin; }
    const RequeteStructuree& requeteStructuree() const { return *m_requete; }
    // The collection id of the followed document or query: only writes there can change the result.
    QString collection() const;

    // The whole current result, as additions.
    QList<ChangementEcoute> initialiser(MagasinDocuments& magasin, const QString& projet);
    // The changes that the commit made to the result (empty when it did not touch it).
    QList<ChangementEcoute> actualiser(MagasinDocuments& magasin, const ValidationPubliee& validation);

    // Whether the commit wrote a document the target follows.
    bool touchee(const ValidationPubliee& validation) const;
    // The current result.
    QList<DocumentStocke> resultat(MagasinDocuments& magasin, const QString& projet) const;
    // The changes from what was sent to resultat, which is sent from now on.
    QList<ChangementEcoute> comparer(const QList<DocumentStocke>& resultat, const Horodatage& date);

private:
    bool concerne(const QString& chemin) const;

    QString m_chemin;
    std::optional<RequeteStructuree> m_requete;
    QHash<QString, qint64> m_envoyes; // path -> microseconds of its update time
};
