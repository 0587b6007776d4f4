#include "backend/triggers/sorties_stock_ventes.h"

#include <map>
#include <optional>

#include <QDebug>
#include <QStringList>

#include "backend/functions/fiche_stock.h"
#include "backend/functions/mouvement_stock.h"
#include "backend/store/file_declencheurs.h"
#include "backend/store/magasin_documents.h"
#include "backend/triggers/changement_vente.h"
#include "backend/triggers/repartiteur_declencheurs.h"

namespace
{

QString texte(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

Valeur quantite(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estNombre() ? v : Valeur(0);
}

// What one article of the sale gives up: its shares, or a quantity without shares.
struct Sortie {
    QString articleId;
    Liste parts;
    Valeur quantiteSansPart;
};

Valeur negatif(const Valeur& v)
{
    return v.estEntier() ? Valeur(-v.versEntier()) : Valeur(-v.versReel());
}

// Rental lines still with the client are left out of a cancellation: the rental end brings them back.
QList<Sortie> sortiesDeLaVente(const Carte& vente, bool sansLocationsEnCours)
{
    QList<Sortie> sorties;
    for (const Valeur& l : vente.valeur(QStringLiteral("lignes")).liste()) {
        const Carte& ligne = l.carte();
        if (sansLocationsEnCours &&
            ligne.valeur(QStringLiteral("statut_location")) == Valeur(QStringLiteral("en_cours")))
            continue;
        const QString type = ligne.contient(QStringLiteral("type")) ? texte(ligne, QStringLiteral("type"))
                                                                    : QStringLiteral("physique");
        if (type == QLatin1String("combinaison")) {
            for (const Valeur& c : ligne.valeur(QStringLiteral("composants_repartition")).liste()) {
                const Carte& composant = c.carte();
                if (composant.valeur(QStringLiteral("est_service")) == Valeur(true))
                    continue;
                sorties.append({texte(composant, QStringLiteral("article_composant_id")),
                                composant.valeur(QStringLiteral("repartition")).liste(),
                                quantite(composant, QStringLiteral("quantite_totale"))});
            }
        } else if (type == QLatin1String("physique")) {
            sorties.append({texte(ligne, QStringLiteral("article_id")),
                            ligne.valeur(QStringLiteral("repartition")).liste(),
                            quantite(ligne, QStringLiteral("qte"))});
        }
    }
    return sorties;
}

QList<Ecriture> postingsStock(MagasinDocuments& magasin,
                              const TravailDeclencheur& travail,
                              const QString& boutiqueId,
                              const QString& venteId,
                              const Carte& vente,
                              ChangementVente posting)
{
    const bool livre = texte(vente, QStringLiteral("statut_livraison")) != QLatin1String("reserve_paye");
    const bool mouvementsEcrits = posting == ChangementVente::Livraison || livre;
    const QString employeId = texte(vente, QStringLiteral("employe_id"));
    std::map<QString, FicheStock> fiches; // by article, read once
    QList<Ecriture> mouvements;
    for (const Sortie& sortie : sortiesDeLaVente(vente, posting == ChangementVente::Annulation)) {
        if (sortie.articleId.isEmpty())
            continue;
        const QString chemin = QStringLiteral("boutiques/%1/stocks/%2").arg(boutiqueId, sortie.articleId);
        auto fiche = fiches.find(sortie.articleId);
        if (fiche == fiches.end()) {
            const auto stocke = magasin.lire(travail.projet, chemin);
            fiche = fiches.emplace(sortie.articleId, FicheStock(stocke ? stocke->champs : Carte())).first;
        }
        const auto totaux = [&](const Valeur& q) {
            switch (posting) {
            case ChangementVente::Validation:
                if (livre)
                    fiche->second.retirerVenduDesTotaux(q);
                else
                    fiche->second.reserver(q);
                break;
            case ChangementVente::Annulation:
                if (livre)
                    fiche->second.ajouterAuxTotaux(q);
                else
                    fiche->second.reserver(negatif(q));
                break;
            case ChangementVente::Livraison:
                fiche->second.livrerReserve(q);
                break;
            }
        };
        if (sortie.parts.empty()) {
            totaux(sortie.quantiteSansPart);
            continue;
        }
        for (const Valeur& p : sortie.parts) {
            const Carte& part = p.carte();
            const QString emplacementId = texte(part, QStringLiteral("emplacement_id"));
            const Valeur numLot = part.valeur(QStringLiteral("num_lot"));
            const std::optional<QString> lot =
                numLot.estTexte() ? std::optional<QString>(numLot.versTexte()) : std::nullopt;
            const Valeur q = quantite(part, QStringLiteral("quantite"));
            if (posting == ChangementVente::Validation)
                fiche->second.retirerPartVendue(emplacementId, lot, q);
            else if (posting == ChangementVente::Annulation)
                fiche->second.rendrePartVendue(emplacementId, identiteLotDeLaPart(part), q);
            totaux(q);
            if (!mouvementsEcrits)
                continue;
            MouvementStock mouvement{posting == ChangementVente::Annulation
                                         ? QStringLiteral("annulation_vente")
                                         : QStringLiteral("sortie_vente"),
                                     sortie.articleId, q};
            if (posting == ChangementVente::Annulation)
                mouvement.emplacementDestId = emplacementId;
            else
                mouvement.emplacementSourceId = emplacementId;
            mouvement.numLot = lot;
            mouvement.documentLieId = venteId;
            mouvement.documentType = QStringLiteral("vente");
            mouvements.append(ecritureMouvementStock(boutiqueId, mouvement, employeId));
        }
    }

    QList<Ecriture> ecritures;
    for (auto& [articleId, fiche] : fiches) {
        const auto article = magasin.lire(
            travail.projet, QStringLiteral("boutiques/%1/articles/%2").arg(boutiqueId, articleId));
        fiche.recalculerAlerte(article ? std::optional<Carte>(article->champs) : std::nullopt);
        Ecriture e;
        e.chemin = QStringLiteral("boutiques/%1/stocks/%2").arg(boutiqueId, articleId);
        e.champs = fiche.champs();
        if (posting != ChangementVente::Annulation && mouvementsEcrits)
            e.transformations.append(
                {CheminChamp{{QStringLiteral("derniere_sortie")}, QStringLiteral("derniere_sortie")},
                 Transformation::Genre::HeureServeur,
                 {},
                 {}});
        ecritures.append(std::move(e));
    }
    return ecritures + mouvements;
}

} // namespace

Declencheur declencheurSortiesStockVentes()
{
    return Declencheur{
        [](const QString& chemin) {
            const QStringList s = chemin.split(QLatin1Char('/'));
            return s.size() == 4 && s[0] == QLatin1String("boutiques") && s[2] == QLatin1String("ventes");
        },
        [](MagasinDocuments& magasin, const TravailDeclencheur& travail) -> QList<Ecriture> {
            if (!travail.apres)
                return {};
            const std::optional<ChangementVente> posting = changementDeVente(travail.avant, *travail.apres);
            if (!posting)
                return {};
            const QStringList s = travail.chemin.split(QLatin1Char('/'));
            // A cancellation gives back what was taken, by the shares and delivery of the sale as it stood.
            const Carte& vente = *posting == ChangementVente::Annulation ? *travail.avant : *travail.apres;
            return postingsStock(magasin, travail, s[1], s[3], vente, *posting);
        },
    };
}
