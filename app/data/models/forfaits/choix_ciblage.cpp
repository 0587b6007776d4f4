/*
 * Prepares the choices offered by the targeting editor: filters dealer documents, gives them a
 * displayable name and sorts without regard to case.
 */
#include "app/data/models/forfaits/choix_ciblage.h"

#include <algorithm>
#include <numeric>

#include "app/domain/entities/identifiants_ciblage.h"
#include "platform/cloud/instantanes.h"
#include "platform/values/valeur.h"

QList<ChoixCiblage> trierParNom(const QList<ChoixCiblage>& choix)
{
    // Positions are sorted instead of the choices, which are copied once at the end: for "b", "A",
    // "a" the order 0, 1, 2 becomes 1, 2, 0, giving "A", "a", "b".
    QList<qsizetype> ordre(choix.size());
    std::iota(ordre.begin(), ordre.end(), 0);
    std::stable_sort(ordre.begin(), ordre.end(), [&choix](qsizetype a, qsizetype b) {
        return choix.at(a).nom.toLower() < choix.at(b).nom.toLower();
    });
    QList<ChoixCiblage> tries;
    for (const qsizetype i : ordre)
        tries.append(choix.at(i));
    return tries;
}

DealersCiblage DealersCiblage::depuisDocuments(const std::vector<InstantaneDocument>& documents, int limite)
{
    DealersCiblage dealers;
    // Judged on the raw count before filtering: with a limit of 200, 200 documents holding three
    // active dealers still count as truncated.
    dealers.tronque = documents.size() >= size_t(limite);
    for (const InstantaneDocument& d : documents) {
        const Carte& c = d.donnees();
        if (c.valeur(QStringLiteral("type")) != Valeur("dealer") ||
            c.valeur(QStringLiteral("statut")) != Valeur("actif"))
            continue;
        const Valeur nom = c.valeur(QStringLiteral("nom"));
        // A nom that is not a text is treated like a blank one instead of failing the whole list.
        const QString texte = nom.estTexte() ? nom.versTexte().trimmed() : QString();
        dealers.choix.append(ChoixCiblage{d.id(), texte.isEmpty() ? QStringLiteral("Sans nom") : texte,
                                          identifiantRaccourci(d.id())});
    }
    // Sorting follows the naming, so nameless dealers are placed under "sans nom" and keep the
    // query's order among themselves.
    std::stable_sort(
        dealers.choix.begin(), dealers.choix.end(),
        [](const ChoixCiblage& a, const ChoixCiblage& b) { return a.nom.toLower() < b.nom.toLower(); });
    return dealers;
}
