/*
 * Applies a stock count to the shop's stock when its inventory is validated, or sends the
 * inventory back when stock has moved since. The trigger builds one ValidationInventaire for each
 * validation and asks it for the writes. That object first looks for later movements, then goes
 * through the counted lines, changing stock files held in memory and gathering one movement for
 * each adjusted line. The stock files are turned into writes only after the last line, so several
 * lines on one article add up in a single document. The check must come before any adjustment,
 * since a refusal returns its own write alone.
 */
#include "backend/triggers/ajustements_inventaires.h"

#include <map>
#include <optional>

#include <QHash>
#include <QSet>
#include <QStringList>

#include "backend/functions/stock/fiche_stock.h"
#include "backend/functions/stock/mouvement_stock.h"
#include "backend/store/file_declencheurs.h"
#include "backend/store/magasin_documents.h"
#include "backend/triggers/repartiteur_declencheurs.h"

namespace
{

// Tells a missing or wrongly typed field (nothing) from a text; an empty text is still returned as
// a text.
std::optional<QString> texte(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estTexte() ? std::optional<QString>(v.versTexte()) : std::nullopt;
}

// A missing or wrongly typed quantity counts as 0 without an error, so a line with no theoretical
// quantity has its whole count as its gap.
Valeur nombre(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estNombre() ? v : Valeur(0);
}

CheminChamp champ(const QString& nom)
{
    return CheminChamp{{nom}, nom};
}

bool estValide(const Carte& inventaire)
{
    return inventaire.valeur(QStringLiteral("statut")) == Valeur(QStringLiteral("valide"));
}

// Serves one validation: the stock files and the movements pile up in its fields, so a second call
// to ecritures() would apply the gaps twice. It keeps references to the store and to the
// inventory, which must both outlive it.
class ValidationInventaire final
{
public:
    ValidationInventaire(MagasinDocuments& magasin,
                         const TravailDeclencheur& travail,
                         QString boutiqueId,
                         QString inventaireId,
                         const Carte& inventaire)
        : m_magasin(magasin)
        , m_projet(travail.projet)
        , m_boutiqueId(std::move(boutiqueId))
        , m_inventaireId(std::move(inventaireId))
        , m_inventaire(inventaire)
    {
        // Entries of lignes that are not maps are dropped here, so the other methods can read each
        // line as one.
        for (const Valeur& l : m_inventaire.valeur(QStringLiteral("lignes")).liste())
            if (l.estCarte())
                m_lignes.append(l.carte());
    }

    QList<Ecriture> ecritures()
    {
        if (stockChangeDepuisCreation())
            return {refus()};
        for (const Carte& ligne : m_lignes)
            ajuster(ligne);
        QList<Ecriture> ecritures;
        // Runs once all lines are applied, so the alert is worked out on the final quantities. The
        // map yields the articles in the order of their ids.
        for (auto& [articleId, fiche] : m_fiches) {
            const std::optional<Carte> article = lireArticle(articleId);
            fiche.recalculerAlerte(article);
            Ecriture e;
            e.chemin = chemin(QStringLiteral("stocks"), articleId);
            e.champs = fiche.champs();
            ecritures.append(std::move(e));
        }
        return ecritures + m_mouvements;
    }

private:
    QString chemin(const QString& collection, const QString& id) const
    {
        return QStringLiteral("boutiques/%1/%2/%3").arg(m_boutiqueId, collection, id);
    }

    // A movement of the shop, later than the inventory's creation, for an article of its lines.
    bool stockChangeDepuisCreation() const
    {
        const Valeur creation = m_inventaire.valeur(QStringLiteral("date_creation"));
        // Without a creation timestamp there is nothing to compare with, and the inventory goes on
        // as if stock had not moved.
        if (!creation.estHorodatage())
            return false;
        QSet<QString> articles;
        for (const Carte& ligne : m_lignes)
            if (const std::optional<QString> id = texte(ligne, QStringLiteral("article_id")))
                articles.insert(*id);
        // No article to look for, so the query is spared.
        if (articles.isEmpty())
            return false;
        RequeteStructuree requete;
        requete.parent = QStringLiteral("boutiques/") + m_boutiqueId;
        requete.collectionId = QStringLiteral("mouvements_stock");
        Filtre apres;
        apres.champ = champ(QStringLiteral("horodatage"));
        apres.operateur = Filtre::Operateur::Superieur;
        apres.valeur = creation;
        requete.filtre = apres;
        bool change = false;
        // The query narrows by time only; the article is matched here, movement by movement. Once
        // change is true, it stays true for the rest of the walk.
        m_magasin.parcourir(m_projet, requete, [&](DocumentStocke&& d, qint64) {
            change = change ||
                     articles.contains(texte(d.champs, QStringLiteral("article_id")).value_or(QString()));
        });
        return change;
    }

    // The refusal leaves the inventory's lines as they were counted. Its own write does not start
    // another adjustment, because "en_cours" fails the trigger's test for "valide".
    Ecriture refus() const
    {
        Ecriture e;
        e.chemin = chemin(QStringLiteral("inventaires"), m_inventaireId);
        e.champs = Carte{{QStringLiteral("statut"), QStringLiteral("en_cours")},
                         {QStringLiteral("date_validation"), Valeur()}};
        // The mask limits the write to these two fields; modif_timestamp is set through its
        // transformation.
        e.masque =
            QList<CheminChamp>{champ(QStringLiteral("statut")), champ(QStringLiteral("date_validation"))};
        e.transformations.append(
            {champ(QStringLiteral("modif_timestamp")), Transformation::Genre::HeureServeur, {}, {}});
        // An inventory deleted in the meantime must not come back as a document holding just a
        // status.
        e.precondition.genre = Precondition::Genre::Existe;
        return e;
    }

    std::optional<Carte> lireArticle(const QString& articleId)
    {
        const auto article = m_magasin.lire(m_projet, chemin(QStringLiteral("articles"), articleId));
        return article ? std::optional<Carte>(article->champs) : std::nullopt;
    }

    // Loads an article's stock at its first use, then returns the same object so that later lines
    // build on earlier ones. The reference stays valid while other articles are added, as a
    // std::map does not move its elements. An article without a stock document starts from an
    // empty one.
    FicheStock& fiche(const QString& articleId)
    {
        auto f = m_fiches.find(articleId);
        if (f == m_fiches.end()) {
            const auto stocke = m_magasin.lire(m_projet, chemin(QStringLiteral("stocks"), articleId));
            f = m_fiches.emplace(articleId, FicheStock(stocke ? stocke->champs : Carte())).first;
        }
        return f->second;
    }

    // The shop's stock-exit strategy, "fefo" as the till has it by default.
    QString strategie()
    {
        // Read once, and only if a remainder has to be spread over lots. A missing shop or a
        // strategy that is not a text gives the default.
        if (!m_strategie) {
            const auto boutique = m_magasin.lire(m_projet, QStringLiteral("boutiques/") + m_boutiqueId);
            m_strategie = boutique
                              ? texte(boutique->champs.valeur(QStringLiteral("config_stock_sortie")).carte(),
                                      QStringLiteral("strategie"))
                              : std::nullopt;
            if (!m_strategie)
                m_strategie = QStringLiteral("fefo");
        }
        return *m_strategie;
    }

    // The location of a partial inventory on one location.
    std::optional<QString> emplacementDuFiltre() const
    {
        // The filter is ignored unless the type is "partiel". A partial inventory filtered on
        // something else has no emplacement_id and also gives nothing.
        if (m_inventaire.valeur(QStringLiteral("type")) != Valeur(QStringLiteral("partiel")))
            return std::nullopt;
        return texte(m_inventaire.valeur(QStringLiteral("filtre")).carte(), QStringLiteral("emplacement_id"));
    }

    // The fullest location is judged on the stock as it stands at the call, which is after the
    // lots of the line have been set. Returns nothing when the article has no preferred location
    // either.
    std::optional<QString> emplacementDuReste(const QString& articleId, FicheStock& stock)
    {
        if (const std::optional<QString> filtre = emplacementDuFiltre())
            return filtre;
        if (const std::optional<QString> garni = stock.emplacementLePlusGarni())
            return garni;
        const std::optional<Carte> article = lireArticle(articleId);
        return article ? texte(article->valeur(QStringLiteral("config_stock")).carte(),
                               QStringLiteral("emplacement_prefere_id"))
                       : std::nullopt;
    }

    // Splits a line's gap between the lots counted one by one and a remainder. Counted 7 for 10
    // expected gives a gap of -3; if setting lot A accounts for -2, the remainder of -1 goes to
    // one location, while the totals take the full -3.
    void ajuster(const Carte& ligne)
    {
        const std::optional<QString> articleId = texte(ligne, QStringLiteral("article_id"));
        const Valeur compte = ligne.valeur(QStringLiteral("quantite_comptee"));
        // A line not counted yet has no number and is skipped; a count of 0 is a number and
        // empties the stock expected.
        if (!articleId || articleId->isEmpty() || !compte.estNombre())
            return;
        const Valeur ecart =
            sommeQuantites(compte, opposeQuantite(nombre(ligne, QStringLiteral("quantite_theorique"))));
        QList<std::pair<Carte, int>> lotsChanges; // each lot counted differently, with its rank by number
        QHash<QString, int> rangs;
        for (const Valeur& l : ligne.valeur(QStringLiteral("lots_comptes")).liste()) {
            if (!l.estCarte())
                continue;
            const Carte& lot = l.carte();
            const Valeur numero = lot.valeur(QStringLiteral("num_lot"));
            // Unchanged lots take a rank too, so the second lot of a number keeps rank 1 even if
            // the first was counted right. The prefixes keep a lot with an empty number apart from
            // one without any: L1, L1, none give ranks 0, 1, 0.
            const int rang =
                rangs[numero.estTexte() ? QStringLiteral("t:") + numero.versTexte() : QStringLiteral("n:")]++;
            if (nombre(lot, QStringLiteral("quantite_comptee")).versReel() !=
                nombre(lot, QStringLiteral("quantite_theorique")).versReel())
                lotsChanges.append({lot, rang});
        }
        // A gap of 0 is not enough to stop: one lot at +1 and another at -1 cancel out, yet both
        // must be set.
        if (ecart.versReel() == 0 && lotsChanges.isEmpty())
            return;

        FicheStock& stock = fiche(*articleId);
        const std::optional<QString> filtre = emplacementDuFiltre();
        Valeur reste = ecart;
        for (const auto& [lot, rang] : lotsChanges) {
            // When no difference comes back, that lot's part stays in the remainder and is put on
            // a location below.
            const std::optional<Valeur> difference =
                stock.fixerLot(lot.valeur(QStringLiteral("num_lot")), filtre, rang,
                               nombre(lot, QStringLiteral("quantite_comptee")));
            if (difference)
                reste = sommeQuantites(reste, opposeQuantite(*difference));
        }
        // Asked for after the lots are set, because their changes can alter which location holds
        // the most.
        const std::optional<QString> lieu = emplacementDuReste(*articleId, stock);
        // With no location to charge, the remainder reaches neither lots nor locations, but the
        // totals and the movement still carry the gap.
        if (lieu && reste.versReel() != 0) {
            // Lots not counted one by one (a lone lot): the difference is theirs.
            if (ligne.valeur(QStringLiteral("lots_comptes")).liste().empty())
                stock.ajusterLots(*lieu, reste, strategie());
            stock.ajusterEmplacements(*lieu, reste);
        }
        // Takes the whole gap, not the remainder: the totals have not yet received the part
        // settled lot by lot.
        stock.ajouterAuxTotaux(ecart);

        MouvementStock mouvement{QStringLiteral("ajustement"), *articleId, ecart};
        // The quantity keeps its sign, and the side follows it: a loss names the location as
        // source, a gain or a gap of 0 as destination.
        if (ecart.versReel() < 0)
            mouvement.emplacementSourceId = lieu;
        else
            mouvement.emplacementDestId = lieu;
        mouvement.documentLieId = m_inventaireId;
        mouvement.documentType = QStringLiteral("inventaire");
        m_mouvements.append(ecritureMouvementStock(
            m_boutiqueId, mouvement, texte(m_inventaire, QStringLiteral("auteur_id")).value_or(QString())));
    }

    MagasinDocuments& m_magasin;
    QString m_projet;
    QString m_boutiqueId;
    QString m_inventaireId;
    // Refers to the document held by the trigger's TravailDeclencheur, not to a copy.
    const Carte& m_inventaire;
    QList<Carte> m_lignes;
    std::map<QString, FicheStock> m_fiches; // by article, read once
    QList<Ecriture> m_mouvements;
    std::optional<QString> m_strategie;
};

} // namespace

Declencheur declencheurAjustementsInventaires()
{
    return Declencheur{
        [](const QString& chemin) {
            const QStringList s = chemin.split(QLatin1Char('/'));
            return s.size() == 4 && s[0] == QLatin1String("boutiques") &&
                   s[2] == QLatin1String("inventaires");
        },
        [](MagasinDocuments& magasin, const TravailDeclencheur& travail) -> QList<Ecriture> {
            // Acts only on the passage to "valide", including an inventory created so. Rewriting
            // one that was already valid must not apply its gaps again.
            if (!travail.apres || !estValide(*travail.apres) || (travail.avant && estValide(*travail.avant)))
                return {};
            const QStringList s = travail.chemin.split(QLatin1Char('/'));
            return ValidationInventaire(magasin, travail, s[1], s[3], *travail.apres).ecritures();
        },
    };
}
