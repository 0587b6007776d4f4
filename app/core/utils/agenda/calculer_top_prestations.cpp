/*
 * Ranks services by what their finished jobs earn. Each job is matched to its line in its sale,
 * then added to the running total of its service, and the totals are sorted at the end. Unfinished
 * jobs leave no trace in the result, while those set aside for their sale or line are counted
 * apart and stay out of the totals.
 */
#include "app/core/utils/agenda/calculer_top_prestations.h"

#include <algorithm>

#include "app/core/utils/ventes/ca_ht_utils.h"

namespace
{

struct _Cumul {
    QString cle;
    QString nom;
    int nombrePrestations = 0;
    Nombre revenuHtEnc;
    Nombre depensesEnc;
};

QString texteOuVide(const Carte& c, const QString& cle)
{
    const Valeur& v = c.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

} // namespace

// A revenue of 200 with expenses of 50 gives 0.75; expenses above a positive revenue give a
// negative rate.
std::optional<double> ServiceClasse::tauxMarge() const
{
    if (revenuHtEnc == Nombre(0))
        return std::nullopt;
    return rentabilite() / revenuHtEnc;
}

double ServiceClasse::rentabiliteMoyenne() const
{
    return nombrePrestations < 1 ? 0 : rentabilite() / Nombre(nombrePrestations);
}

ResultatTopPrestations calculerTopPrestations(const QList<PrestationBrute>& prestations,
                                              const QHash<QString, Carte>& ventes)
{
    ResultatTopPrestations r;
    QList<_Cumul> cumuls;
    // Holds positions in cumuls, not pointers, because appending may move the elements. cumuls
    // itself keeps the services in order of first appearance.
    QHash<QString, qsizetype> parCle;
    for (const PrestationBrute& p : prestations) {
        if (p.statut != QLatin1String("terminee"))
            continue;
        const auto vente = ventes.constFind(p.venteId);
        const Valeur* lignes =
            vente == ventes.constEnd() ? nullptr : vente->trouver(QStringLiteral("lignes"));
        // ligneVenteId is a position in the list: with two lines, 0 and 1 are found, while -1 and
        // 2 count as ignored.
        if (!lignes || !lignes->estListe() || p.ligneVenteId < 0 ||
            p.ligneVenteId >= qint64(lignes->liste().size())) {
            ++r.nombreIgnorees;
            continue;
        }
        // Tested after the line lookup, so a job whose line is missing counts as ignored even when
        // its sale is not validated.
        if (texteOuVide(*vente, QStringLiteral("statut")) != QLatin1String("validee")) {
            ++r.nombreExclues;
            continue;
        }
        const Valeur& ligne = lignes->liste()[size_t(p.ligneVenteId)];
        if (!ligne.estCarte()) {
            ++r.nombreIgnorees;
            continue;
        }
        const QString nom = texteOuVide(ligne.carte(), QStringLiteral("nom_article"));
        const QString articleId = texteOuVide(ligne.carte(), QStringLiteral("article_id"));
        // Lines with neither an id nor a name share the empty key and form a single service.
        const QString cle = articleId.isEmpty() ? nom : articleId;
        const Nombre revenu = htDeLigneDeVente(ligne.carte(), *vente);
        auto trouve = parCle.constFind(cle);
        if (trouve == parCle.constEnd()) {
            trouve = parCle.insert(cle, cumuls.size());
            cumuls.append(_Cumul{cle, nom, 0, Nombre(0), Nombre(0)});
        }
        _Cumul& c = cumuls[*trouve];
        // A service opened by a line without a name takes the first name a later line brings;
        // failing that, its key is shown.
        if (c.nom.isEmpty())
            c.nom = nom;
        ++c.nombrePrestations;
        c.revenuHtEnc += revenu;
        c.depensesEnc += p.totalDepensesEnc;
        r.revenuHtTotalEnc += revenu;
        r.depensesTotalesEnc += p.totalDepensesEnc;
        ++r.nombreRetenues;
    }
    for (const _Cumul& c : cumuls)
        r.services.append(ServiceClasse{c.nom.isEmpty() ? c.cle : c.nom, c.nombrePrestations, c.revenuHtEnc,
                                        c.depensesEnc});
    // Being stable, the sort leaves services of equal profitability in order of first appearance.
    std::stable_sort(
        r.services.begin(), r.services.end(),
        [](const ServiceClasse& a, const ServiceClasse& b) { return a.rentabilite() > b.rentabilite(); });
    return r;
}
