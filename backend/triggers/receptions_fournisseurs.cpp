/*
 * Turns one newly created supplier reception into the list of writes that post it to stock, costs,
 * supplier debt, daily purchases and the purchase order. The trigger keeps only creations and
 * hands each one to a short-lived TraitementReception, which first shares out the charges over the
 * lines, then posts line by line into one in-memory sheet per article, and last turns those sheets
 * and the summed amount into writes. Nothing is written here: the store is only read, and the
 * returned list is committed by the dispatcher together with the removal of the work.
 */
#include "backend/triggers/receptions_fournisseurs.h"

#include <map>

#include <QDebug>
#include <QMap>
#include <QStringList>

#include "backend/functions/achats/dette_fournisseur.h"
#include "backend/functions/commun/decimales_devise.h"
#include "backend/functions/money/agregats_journaliers.h"
#include "backend/functions/stock/cout_entree_stock.h"
#include "backend/functions/stock/fiche_stock.h"
#include "backend/functions/stock/mouvement_stock.h"
#include "backend/functions/stock/prix_revient.h"
#include "backend/store/file_declencheurs.h"
#include "backend/store/magasin_documents.h"
#include "backend/triggers/repartiteur_declencheurs.h"
#include "platform/values/montant_mineur.h"

namespace
{

// A missing field and a field of another type both read as empty text, so callers test isEmpty()
// and need no type check of their own.
QString texte(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

// Unlike texte, keeps a missing field apart from an empty one: an empty text comes back as a
// value, only a missing or non-text field as nullopt.
std::optional<QString> texteOptionnel(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estTexte() ? std::optional<QString>(v.versTexte()) : std::nullopt;
}

// Returns the Valeur itself rather than a double, so a quantity reaches the stock sheet and the
// movement in the kind it was stored in. A missing or non-number field counts as 0.
Valeur nombre(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estNombre() ? v : Valeur(0);
}

// Builds both forms a CheminChamp holds, the segments and their dotted text, from one list so that
// they cannot disagree.
CheminChamp champ(const QStringList& segments)
{
    return CheminChamp{segments, segments.join(QLatin1Char('.'))};
}

// One article of the reception as it is being posted: its stock document and its cost price.
struct ArticleRecu {
    Carte article;
    FicheStock fiche;
    // Starts at the article's stored prp_enc and is replaced by each line posted for the article;
    // the last value is the one written.
    double prp = 0;
};

// Works for one reception and one call of ecritures(), since the lines, articles and movements
// pile up in its members. It holds references to the store and to the reception, so it must not
// outlive the work it was built from.
class TraitementReception
{
public:
    TraitementReception(MagasinDocuments& magasin,
                        const TravailDeclencheur& travail,
                        const QString& boutiqueId,
                        const QString& receptionId,
                        const Carte& reception)
        : m_magasin(magasin)
        , m_projet(travail.projet)
        , m_boutiqueId(boutiqueId)
        , m_receptionId(receptionId)
        , m_reception(reception)
    {
    }

    // Charges come first because a line's cost price needs its share of them, and
    // ecrituresArticles comes after the loop because a sheet is final only once every line has
    // been posted.
    QList<Ecriture> ecritures()
    {
        for (const Valeur& l : m_reception.valeur(QStringLiteral("lignes")).liste())
            if (l.estCarte())
                m_lignes.append(l.carte());
        // One entry per element of m_lignes, in the same order, because charges[i] is read by line
        // index below. Lines skipped for their quantity are therefore still passed to the sharing.
        const QList<double> charges = chargesDesLignes();
        const int decimales = decimalesDevise([this](const QString& c) { return lire(c); }, m_boutiqueId);
        // Kept in the currency's minor units, so the debt and the day's purchases are raised by
        // exactly the same sum: 3 × 2.50 and 2 × 1.25 give 7.50 + 2.50 = 10.00 for both.
        MontantMineur du(Nombre(0), decimales);
        for (int i = 0; i < m_lignes.size(); ++i) {
            const Carte& ligne = m_lignes[i];
            const Nombre q = Nombre::depuisValeur(nombre(ligne, QStringLiteral("quantite_recue")));
            // Tested in the quantity's own smallest unit, not on the raw number: 0.0000001 is
            // above zero but makes no millionth, so the line is skipped.
            if (!MontantMineur(q, decimalesQuantite).estPositif()) {
                journaliser(ligne, QStringLiteral("quantité reçue nulle ou négative"));
                continue;
            }
            // Added before posterLigne, which may still set the line aside: goods that are not
            // stocked, or whose article is not found, are left out of stock but still count in
            // what the supplier is owed.
            du += MontantMineur(
                q * Nombre::depuisValeur(nombre(ligne, QStringLiteral("prix_achat_reel_enc"))), decimales);
            posterLigne(ligne, charges[i]);
        }
        QList<Ecriture> ecritures = ecrituresArticles();
        ecritures += m_mouvements;
        if (auto dette = detteFournisseur(du))
            ecritures.append(std::move(*dette));
        if (auto achats = achatsDuJour(du))
            ecritures.append(std::move(*achats));
        if (auto statut = statutBonCommande())
            ecritures.append(std::move(*statut));
        return ecritures;
    }

private:
    QString chemin(const QString& collection, const QString& id) const
    {
        return QStringLiteral("boutiques/%1/%2/%3").arg(m_boutiqueId, collection, id);
    }

    std::optional<Carte> lire(const QString& cheminDocument) const
    {
        const auto document = m_magasin.lire(m_projet, cheminDocument);
        return document ? std::optional<Carte>(document->champs) : std::nullopt;
    }

    void journaliser(const Carte& ligne, const QString& raison) const
    {
        qInfo().noquote() << QStringLiteral("Réception %1 : ligne de l'article « %2 » non postée (%3).")
                                 .arg(m_receptionId, texte(ligne, QStringLiteral("article_id")), raison);
    }

    // All lines go into one call because several of them can name the same charge, whose amount
    // then has to be split between them.
    QList<double> chargesDesLignes() const
    {
        QList<LigneAchatCharges> lignes;
        QMap<QString, double> montants;
        for (const Carte& ligne : m_lignes) {
            LigneAchatCharges l;
            l.quantite = nombre(ligne, QStringLiteral("quantite_recue")).versReel();
            l.prix = nombre(ligne, QStringLiteral("prix_achat_reel_enc")).versReel();
            // Set only when the line holds a number; otherwise the field keeps the default of
            // LigneAchatCharges.
            const Valeur totales = ligne.valeur(QStringLiteral("charges_directes_totales_enc"));
            if (totales.estNombre())
                l.chargesDirectesTotales = totales.versReel();
            for (const Valeur& id : ligne.valeur(QStringLiteral("charges_liees")).liste()) {
                if (!id.estTexte() || id.versTexte().isEmpty())
                    continue;
                l.chargesLiees.append(id.versTexte());
                // Each charge is read once however many lines name it. A charge that is not found
                // is stored as 0, so it adds nothing and is not looked up again.
                if (!montants.contains(id.versTexte())) {
                    const auto charge = lire(chemin(QStringLiteral("charges"), id.versTexte()));
                    montants.insert(id.versTexte(),
                                    charge ? nombre(*charge, QStringLiteral("montant_enc")).versReel() : 0);
                }
            }
            lignes.append(l);
        }
        return chargesDirectesParLigne(lignes, montants);
    }

    // Posts one line into the article's sheet and appends its movement. The article and its stock
    // are read at its first line only; later lines go on from the quantities and cost price left
    // by the earlier ones, which a fresh read of the store would not show.
    void posterLigne(const Carte& ligne, double charges)
    {
        const QString articleId = texte(ligne, QStringLiteral("article_id"));
        auto recu = m_articles.find(articleId);
        if (recu == m_articles.end()) {
            // An empty id is turned away before the read, as it would make a path without a
            // document name.
            const auto article =
                articleId.isEmpty() ? std::nullopt : lire(chemin(QStringLiteral("articles"), articleId));
            if (!article) {
                journaliser(ligne, QStringLiteral("article introuvable"));
                return;
            }
            const Valeur type = article->valeur(QStringLiteral("type"));
            // An article without a type passes as physical; only a type that is present and says
            // otherwise is left out of stock.
            if (type.estTexte() && type.versTexte() != QLatin1String("physique")) {
                journaliser(ligne, QStringLiteral("article non physique"));
                return;
            }
            // An article never stocked has no stock document yet: its sheet starts from an empty
            // map, and the final write gives it one.
            const auto stock = lire(chemin(QStringLiteral("stocks"), articleId));
            const double prp =
                nombre(article->valeur(QStringLiteral("config_achat")).carte(), QStringLiteral("prp_enc"))
                    .versReel();
            recu =
                m_articles.emplace(articleId, ArticleRecu{*article, FicheStock(stock.value_or(Carte())), prp})
                    .first;
        }
        ArticleRecu& a = recu->second;

        const Valeur quantite = nombre(ligne, QStringLiteral("quantite_recue"));
        const double q = quantite.versReel();
        const double prix = nombre(ligne, QStringLiteral("prix_achat_reel_enc")).versReel();
        // Must be read before ajouterAuxTotaux: the average weighs the quantity held before this
        // line at the old price against the received one at its new cost. Read afterwards, the
        // received goods would weigh on both sides.
        const double ancienneQuantite = nombre(a.fiche.champs(), QStringLiteral("qte_totale")).versReel();
        a.prp = CoutEntreeStock::prpPondere(ancienneQuantite, a.prp, q,
                                            CoutEntreeStock::coutUnitaire(q, prix, charges));

        const QString emplacementId = texte(ligne, QStringLiteral("emplacement_id"));
        // Totals and location are two separate entries of the sheet and both must be raised by the
        // same quantity, or the article's total would no longer match its locations.
        a.fiche.ajouterAuxTotaux(quantite);
        a.fiche.ajouter(emplacementId, quantite, lotDeLaLigne(ligne));

        // One movement per posted line, not per article, so two lines for two lots of an article
        // leave two movements, each with its own location and lot. All carry the reception's id as
        // their linked document.
        MouvementStock mouvement{QStringLiteral("entree_reception"), articleId, quantite};
        mouvement.emplacementDestId = emplacementId;
        mouvement.numLot = texteOptionnel(ligne, QStringLiteral("num_lot"));
        mouvement.documentLieId = m_receptionId;
        mouvement.documentType = QStringLiteral("reception");
        mouvement.fournisseurId = texte(m_reception, QStringLiteral("fournisseur_id"));
        m_mouvements.append(
            ecritureMouvementStock(m_boutiqueId, mouvement, texte(m_reception, QStringLiteral("auteur_id"))));
    }

    // The lot entry of a line that names a lot, in the stock document's short keys.
    std::optional<Carte> lotDeLaLigne(const Carte& ligne) const
    {
        const auto numLot = texteOptionnel(ligne, QStringLiteral("num_lot"));
        if (!numLot)
            return std::nullopt;
        Carte lot{{QStringLiteral("num_lot"), *numLot}};
        const Valeur expiration = ligne.valeur(QStringLiteral("date_expiration"));
        // Optional details are inserted only when present with the right type, so the lot entry
        // holds no empty placeholders.
        if (expiration.estHorodatage())
            lot.inserer(QStringLiteral("date_exp"), expiration);
        if (const auto numSerie = texteOptionnel(ligne, QStringLiteral("num_serie")))
            lot.inserer(QStringLiteral("num_serie"), *numSerie);
        if (const auto numeroBl =
                texteOptionnel(m_reception, QStringLiteral("numero_bon_livraison_fournisseur")))
            lot.inserer(QStringLiteral("numero_bl"), *numeroBl);
        return lot;
    }

    // Gives two writes per article, stock then cost, with the map's order making the list sorted
    // by article id.
    QList<Ecriture> ecrituresArticles()
    {
        QList<Ecriture> ecritures;
        for (auto& [articleId, a] : m_articles) {
            // Needs the final quantities, hence here and not in posterLigne, where a later line
            // could still change them.
            a.fiche.recalculerAlerte(a.article);
            Ecriture stock;
            stock.chemin = chemin(QStringLiteral("stocks"), articleId);
            stock.champs = a.fiche.champs();
            ecritures.append(std::move(stock));
            ecritures.append(CoutEntreeStock::ecritureCoutArticle(
                chemin(QStringLiteral("articles"), articleId), a.article, a.prp));
        }
        return ecritures;
    }

    // Whether the payment mode makes a debt at all is left to hausseDetteFournisseur; no value
    // means nothing to write.
    std::optional<Ecriture> detteFournisseur(MontantMineur du) const
    {
        const QString fournisseurId = texte(m_reception, QStringLiteral("fournisseur_id"));
        auto hausse = hausseDetteFournisseur(m_boutiqueId, fournisseurId,
                                             texte(m_reception, QStringLiteral("mode_paiement")), du);
        // The supplier is read first so that a reception naming an unknown one loses only its
        // debt: stock, costs and purchases are still posted.
        if (hausse && !lire(hausse->chemin)) {
            qInfo().noquote() << QStringLiteral(
                                     "Réception %1 : fournisseur « %2 » introuvable, aucune dette relevée.")
                                     .arg(m_receptionId, fournisseurId);
            return std::nullopt;
        }
        return hausse;
    }

    // The goods' cost, paid or on credit, in the purchases of the reception's day.
    std::optional<Ecriture> achatsDuJour(MontantMineur du) const
    {
        // The day is that of the reception in local time, not the day on which the trigger runs,
        // so work delayed by a stop still lands on the right aggregate. Without a timestamp there
        // is no day to book to.
        const Valeur date = m_reception.valeur(QStringLiteral("date_reception"));
        if (du.estNul() || !date.estHorodatage())
            return std::nullopt;
        return ajouterAuxAgregats(m_boutiqueId, date.versHorodatage().versQDateTimeLocale().date(),
                                  {{QStringLiteral("achats_enc"), du.versValeur()}});
    }

    // Quantities per article: received over all of the order's receptions, and ordered.
    std::optional<Ecriture> statutBonCommande() const
    {
        const QString bcId = texte(m_reception, QStringLiteral("bc_id"));
        if (bcId.isEmpty())
            return std::nullopt;
        const auto bc = lire(chemin(QStringLiteral("bons_commande"), bcId));
        // A missing order reads as an empty status and stops here with the others. Only a
        // confirmed or partly received order moves, so one already fully received, or in any other
        // state, is left as it is.
        const QString statut = bc ? texte(*bc, QStringLiteral("statut")) : QString();
        if (statut != QLatin1String("confirme") && statut != QLatin1String("en_cours_reception"))
            return std::nullopt;

        // Recounts from every stored reception of the order instead of adding to a running total.
        // The reception being posted is already committed when the trigger runs, so the query
        // includes it.
        RequeteStructuree requete;
        requete.parent = QStringLiteral("boutiques/") + m_boutiqueId;
        requete.collectionId = QStringLiteral("receptions");
        Filtre filtre;
        filtre.champ = champ({QStringLiteral("bc_id")});
        filtre.valeur = bcId;
        requete.filtre = filtre;
        // Quantities in millionths, so that 0.7 + 0.1 received covers 0.8 ordered.
        const auto ajouter = [](QMap<QString, qint64>& totaux, const Carte& ligne, const QString& champ) {
            totaux[texte(ligne, QStringLiteral("article_id"))] +=
                MontantMineur(Nombre::depuisValeur(nombre(ligne, champ)), decimalesQuantite).unites();
        };
        QMap<QString, qint64> recu;
        for (const DocumentStocke& d : m_magasin.executer(m_projet, requete).documents)
            for (const Valeur& l : d.champs.valeur(QStringLiteral("lignes")).liste())
                if (l.estCarte())
                    ajouter(recu, l.carte(), QStringLiteral("quantite_recue"));
        QMap<QString, qint64> commande;
        for (const Valeur& l : bc->valeur(QStringLiteral("lignes")).liste())
            if (l.estCarte())
                ajouter(commande, l.carte(), QStringLiteral("quantite"));
        // Every ordered article must be covered by itself; a surplus of one does not make up for
        // another. With 10 A and 5 B ordered, 12 A and 4 B received leave the order in
        // "en_cours_reception". Articles received but not ordered are not looked at.
        bool complet = true;
        for (auto it = commande.cbegin(); it != commande.cend(); ++it)
            complet = complet && recu.value(it.key(), 0) >= it.value();

        Ecriture e;
        e.chemin = chemin(QStringLiteral("bons_commande"), bcId);
        e.champs = Carte{{QStringLiteral("statut"), complet ? QStringLiteral("receptionne_totalement")
                                                            : QStringLiteral("en_cours_reception")}};
        // Limits the write to the status, so the order's lines and other fields stay untouched.
        e.masque = QList<CheminChamp>{champ({QStringLiteral("statut")})};
        e.transformations.append(
            {champ({QStringLiteral("modif_timestamp")}), Transformation::Genre::HeureServeur, {}, {}});
        // The write requires the order to exist, so it cannot create one holding nothing but a
        // status.
        e.precondition.genre = Precondition::Genre::Existe;
        return e;
    }

    MagasinDocuments& m_magasin;
    QString m_projet;
    QString m_boutiqueId;
    QString m_receptionId;
    // Refers to the travail's own document, which outlives the single ecritures() call made in the
    // trigger.
    const Carte& m_reception;
    QList<Carte> m_lignes;
    std::map<QString, ArticleRecu> m_articles; // by article, read once
    // Kept apart from the articles' writes so that they follow them in the final list, in line
    // order.
    QList<Ecriture> m_mouvements;
};

} // namespace

Declencheur declencheurReceptionsFournisseurs()
{
    return Declencheur{
        [](const QString& chemin) {
            // Exactly four segments, so documents nested below a reception do not match.
            const QStringList s = chemin.split(QLatin1Char('/'));
            return s.size() == 4 && s[0] == QLatin1String("boutiques") && s[2] == QLatin1String("receptions");
        },
        [](MagasinDocuments& magasin, const TravailDeclencheur& travail) -> QList<Ecriture> {
            // Only a creation has no earlier state and a new one; posting a rewrite would add the
            // same goods a second time, and a deletion leaves nothing to post.
            if (travail.avant || !travail.apres)
                return {};
            const QStringList s = travail.chemin.split(QLatin1Char('/'));
            return TraitementReception(magasin, travail, s[1], s[3], *travail.apres).ecritures();
        },
    };
}
