/*
 * Works out what a followed document or query result gained, changed or lost since the last
 * comparison. initialiser sets the starting point, then actualiser reads the result again for a
 * commit that touches the target. Both end in comparer, which replaces m_envoyes, so the calls
 * must follow commit order.
 */
#include "backend/http/cible_ecoute.h"

#include <utility>

#include <QSet>
#include <QStringList>

#include "backend/store/chemin_document.h"
#include "backend/store/magasin_documents.h"

CibleEcoute CibleEcoute::document(QString chemin)
{
    CibleEcoute c;
    c.m_chemin = std::move(chemin);
    return c;
}

CibleEcoute CibleEcoute::requete(RequeteStructuree requete)
{
    CibleEcoute c;
    c.m_requete = std::move(requete);
    return c;
}

QList<DocumentStocke> CibleEcoute::resultat(MagasinDocuments& magasin, const QString& projet) const
{
    if (m_requete)
        return magasin.executer(projet, *m_requete).documents;
    if (auto doc = magasin.lire(projet, m_chemin))
        return {std::move(*doc)};
    return {};
}

QList<ChangementEcoute> CibleEcoute::initialiser(MagasinDocuments& magasin, const QString& projet)
{
    // With nothing recorded as sent, comparer reports the whole result as Ajoute.
    m_envoyes.clear();
    return comparer(resultat(magasin, projet), magasin.maintenant());
}

QString CibleEcoute::collection() const
{
    return m_requete ? m_requete->collectionId : collectionDe(m_chemin);
}

bool CibleEcoute::concerne(const QString& chemin) const
{
    if (!m_requete)
        return chemin == m_chemin;
    if (collectionDe(chemin) != m_requete->collectionId)
        return false;
    if (!m_requete->descendants)
        return parentDe(chemin) == m_requete->parent;
    // The added slash keeps siblings out: parent users/u1 takes users/u1/notes/n1 but not
    // users/u12/notes/n1. An empty parent takes the collection id at any depth.
    return m_requete->parent.isEmpty() || chemin.startsWith(m_requete->parent + QLatin1Char('/'));
}

bool CibleEcoute::touchee(const ValidationPubliee& validation) const
{
    // Paths alone decide, not filters: a write may count as touching a query and still give no
    // change in comparer.
    for (const Modification& m : validation.modifications)
        if (concerne(m.chemin))
            return true;
    return false;
}

QList<ChangementEcoute> CibleEcoute::actualiser(MagasinDocuments& magasin,
                                                const ValidationPubliee& validation)
{
    if (!touchee(validation))
        return {};
    return comparer(resultat(magasin, validation.projet), validation.date);
}

QList<ChangementEcoute> CibleEcoute::comparer(const QList<DocumentStocke>& resultat, const Horodatage& date)
{
    QList<ChangementEcoute> changements;
    QSet<QString> presents;
    for (const DocumentStocke& d : resultat)
        presents.insert(d.chemin);
    QStringList sortis;
    for (auto it = m_envoyes.constBegin(); it != m_envoyes.constEnd(); ++it)
        if (!presents.contains(it.key()))
            sortis.append(it.key());
    // QHash iterates in no fixed order, so sorting makes the order of removals repeatable. They
    // come before additions and updates, which follow the result's order.
    sortis.sort();
    for (const QString& chemin : sortis)
        changements.append({ChangementEcoute::Genre::Supprime, chemin, std::nullopt, date});
    QHash<QString, qint64> envoyes;
    for (const DocumentStocke& d : resultat) {
        // The update time stands for the content: a document with an unchanged time is recorded
        // again but not reported.
        const qint64 version = d.modification.microsecondes();
        envoyes.insert(d.chemin, version);
        const auto avant = m_envoyes.constFind(d.chemin);
        if (avant == m_envoyes.constEnd())
            changements.append({ChangementEcoute::Genre::Ajoute, d.chemin, d, {}});
        else if (*avant != version)
            changements.append({ChangementEcoute::Genre::Modifie, d.chemin, d, {}});
    }
    m_envoyes = std::move(envoyes);
    return changements;
}
