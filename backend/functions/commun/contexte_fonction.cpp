/*
 * Ties a function's store access to one project and one transaction, and holds back its effects
 * until the outcome is known. Reads go to the store at once with the transaction's id, while
 * writes only join a list that the registry passes to the commit. Undo actions for effects outside
 * the store wait in a second list.
 */
#include "backend/functions/commun/contexte_fonction.h"

#include <utility>

#include "backend/store/erreur_backend.h"
#include "backend/store/magasin_documents.h"

ContexteFonction::ContexteFonction(const Identite* appelant,
                                   const QString& projet,
                                   MagasinDocuments& magasin,
                                   ServiceComptes& comptes,
                                   QByteArray transaction,
                                   QString adresse,
                                   ExtrasAppel extras)
    : m_appelant(appelant)
    , m_projet(projet)
    , m_magasin(magasin)
    , m_comptes(comptes)
    , m_transaction(std::move(transaction))
    , m_adresse(std::move(adresse))
    , m_extras(std::move(extras))
{
}

StockageFichiers& ContexteFonction::stockage()
{
    if (!m_extras.stockage)
        throw ErreurBackend(CodeStatut::Interne, QStringLiteral("Stockage des fichiers indisponible."));
    return *m_extras.stockage;
}

std::optional<DocumentStocke> ContexteFonction::lire(const QString& chemin)
{
    return m_magasin.lire(m_projet, chemin, m_transaction);
}

ResultatRequete ContexteFonction::executer(const RequeteStructuree& requete)
{
    return m_magasin.executer(m_projet, requete, m_transaction);
}

QList<DocumentStocke> ContexteFonction::descendants(const QString& cheminDocument)
{
    return m_magasin.descendants(m_projet, cheminDocument, m_transaction);
}

Horodatage ContexteFonction::maintenant()
{
    return m_magasin.maintenant();
}

// Nothing reaches the store here, so a later `lire` in the same run does not show this write.
void ContexteFonction::ecrire(Ecriture ecriture)
{
    m_ecritures.append(std::move(ecriture));
}

void ContexteFonction::siNonValide(std::function<void()> annulation)
{
    m_annulations.append(std::move(annulation));
}

void ContexteFonction::annulerEffetsExternes()
{
    // Each action leaves the list before it runs, so a second call does not repeat it. The last
    // effect is undone first, as it may depend on earlier ones.
    while (!m_annulations.isEmpty())
        m_annulations.takeLast()();
}
