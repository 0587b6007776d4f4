/*
 * Recomputes what a till's commit claims of a sale and refuses the commit by throwing; returning
 * normally is the acceptance. controlerVente picks the writes concerned and sorts them into a
 * validation or a cancellation. A validation checks the lines, then the amounts, then the session,
 * against the sale's own fields and the documents read through m_lire, and stops at the first
 * mismatch. A cancellation works the refund out again from the sale as it stood before the commit.
 * The two refuse differently: a validation's error carries the invoice number to record as void, a
 * cancellation's does not.
 */
#include "backend/rules/controle_ventes.h"

#include <QHash>
#include <QSet>

#include "backend/functions/commun/decimales_devise.h"
#include "backend/rules/document_controle.h"
#include "backend/rules/montant_stocke.h"
#include "backend/store/chemin_document.h"
#include "backend/store/erreur_backend.h"
#include "backend/triggers/changement_vente.h"
#include "backend/triggers/sorties_stock_ventes.h"
#include "platform/economie/montants_vente.h"
#include "platform/values/erreur.h"

namespace
{

// A field that is missing and one that holds another type both give an empty string, so callers
// test for emptiness and not for the type.
QString texte(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

// The default applies when the field is absent, for a line as for its stored article: an article
// without a type and a line saying "physique" therefore agree in ligne().
QString typeArticle(const Carte& article)
{
    return article.contient(QStringLiteral("type")) ? texte(article, QStringLiteral("type"))
                                                    : QStringLiteral("physique");
}

// A refused sale: its number recorded as void, so that the gap it leaves is explained.
class ControleVente
{
public:
    // decimalesDevise is given m_boutiqueId, which is already set at that point because it is
    // declared before m_decimales; members are initialised in the order of their declaration,
    // whatever the order of this list.
    ControleVente(const QString& boutiqueId,
                  const QString& venteId,
                  const Carte& vente,
                  const MagasinDocuments::LecteurValidation& lire)
        : m_boutiqueId(boutiqueId)
        , m_venteId(venteId)
        , m_vente(vente)
        , m_lire(lire)
        , m_decimales(decimalesDevise(lire, m_boutiqueId))
    {
    }

    // The lines go first, so montants() works on lines that are maps with a quantity above 0.
    void validation()
    {
        for (const Valeur& l : m_vente.valeur(QStringLiteral("lignes")).liste()) {
            if (!l.estCarte())
                refuser(QStringLiteral("Une ligne de la vente est illisible."));
            ligne(l.carte());
        }
        montants();
        session();
    }

    // The total and the payments come from avant, so figures that the cancelling write changes in
    // the sale have no effect on the refund expected of it.
    void annulation(const Carte& avant)
    {
        const Carte remboursement = m_vente.valeur(QStringLiteral("remboursement")).carte();
        const Valeur avecTva = avant.valeur(QStringLiteral("avec_tva"));
        const Valeur total = avant.valeur(QStringLiteral("total_ttc"));
        // An avec_tva that is missing or not a boolean counts as false, and a total that is not a
        // number as 0.
        const MontantMineur rembourse =
            remboursementVente(avecTva.estBooleen() && avecTva.versBooleen(), m_decimales,
                               total.estNombre() ? Nombre::depuisValeur(total) : Nombre(0),
                               paiementsDeLaVente(avant))
                .rembourse;
        // Throws a plain ErreurBackend, not the RefusAvecTrace of refuser(). As it never returns,
        // the code after each call may rely on the tested condition being false.
        const auto refus = [] {
            throw ErreurBackend(CodeStatut::PermissionRefusee,
                                QStringLiteral("Le remboursement de cette vente ne correspond pas à ses "
                                               "paiements, ou se fait de deux façons."));
        };
        // A missing montant_enc reads as 0, so it agrees only with a refund of 0.
        if (!montantStockeEgal(remboursement.valeur(QStringLiteral("montant_enc")), rembourse.versNombre()))
            refus();
        const QString type = texte(remboursement, QStringLiteral("type"));
        const Valeur avoirId = remboursement.valeur(QStringLiteral("avoir_id"));
        // A direct refund must leave avoir_id null: a sale refunded both in money and by a credit
        // note would be paid back twice.
        if (type == QLatin1String("direct")) {
            if (!avoirId.estNul())
                refus();
            return;
        }
        // A missing type reads as an empty string and is refused here with the unknown ones.
        if (type != QLatin1String("avoir") || !avoirId.estTexte())
            refus();
        // The credit note has to name this sale, give the cancellation as its motive and hold the
        // same amount. With a refund of 5000, a note of 4999 is refused, and so is a note of 5000
        // that names another sale.
        const std::optional<Carte> avoir =
            m_lire(QStringLiteral("boutiques/%1/avoirs/%2").arg(m_boutiqueId, avoirId.versTexte()));
        if (!avoir || texte(*avoir, QStringLiteral("vente_id_origine")) != m_venteId ||
            texte(*avoir, QStringLiteral("motif")) != QLatin1String("annulation") ||
            !montantStockeEgal(avoir->valeur(QStringLiteral("montant_enc")), rembourse.versNombre()))
            refus();
    }

private:
    // [[noreturn]] matters to the callers: they dereference optionals such as *qte right after a
    // test that ends in refuser().
    [[noreturn]] void refuser(const QString& message) const
    {
        throw RefusAvecTrace(CodeStatut::PermissionRefusee, message,
                             numeroFactureAnnule(m_boutiqueId, m_vente));
    }

    // An empty id is answered without a read, as the path built from it would name no document.
    std::optional<Carte> article(const QString& id) const
    {
        if (id.isEmpty())
            return std::nullopt;
        return m_lire(QStringLiteral("boutiques/%1/articles/%2").arg(m_boutiqueId, id));
    }

    // The shares of a quantity taken from the stock: each above 0, together the quantity; none only for an
    // article whose stock lies at no location, which then lowers its totals alone.
    void parts(const QString& articleId, const Valeur& liste, MontantMineur quantite) const
    {
        // An empty list passes when the stock document is missing or has no location. Otherwise
        // the code goes on to the sum: with stock at a location and a quantity of 2, the total
        // stays 0 and the line is refused.
        if (liste.liste().empty()) {
            const std::optional<Carte> stock =
                m_lire(QStringLiteral("boutiques/%1/stocks/%2").arg(m_boutiqueId, articleId));
            const Valeur emplacements = stock ? stock->valeur(QStringLiteral("par_emplacement")) : Valeur();
            if (!emplacements.estCarte() || emplacements.carte().estVide())
                return;
        }
        // The sum is kept in millionths, the scale of the line's quantity, so shares of 0.1 and
        // 0.2 make exactly 0.3 and the comparison below needs no tolerance.
        MontantMineur total = MontantMineur::depuisUnites(0, decimalesQuantite);
        for (const Valeur& p : liste.liste()) {
            const std::optional<MontantMineur> q =
                p.estCarte() ? millioniemesStockes(p.carte().valeur(QStringLiteral("quantite")))
                             : std::nullopt;
            // The sum alone would not be enough: shares of 5 and -2 also make 3, but would move 5
            // out of one location and 2 into another.
            if (!q || !q->estPositif())
                refuser(QStringLiteral("Une part de stock de la vente a une quantité nulle ou négative."));
            total += *q;
        }
        if (total != quantite)
            refuser(QStringLiteral("Les parts de stock d'une ligne de la vente ne font pas sa quantité."));
    }

    // Checks one line and sends it on by its type. When the article is no longer stored, the
    // comparison of types is skipped; a physical line then still has its shares checked, while a
    // combination is refused in composants().
    void ligne(const Carte& l) const
    {
        const std::optional<MontantMineur> qte = millioniemesStockes(l.valeur(QStringLiteral("qte")));
        if (!qte || !qte->estPositif())
            refuser(QStringLiteral("Une ligne de la vente a une quantité nulle ou négative."));
        const std::optional<Carte> stocke = article(texte(l, QStringLiteral("article_id")));
        const QString type = typeArticle(l);
        if (stocke && type != typeArticle(*stocke))
            refuser(QStringLiteral("Le type d'une ligne de la vente n'est pas celui de son article."));
        // A line of another type, such as a service, has no shares of stock to check.
        if (type == QLatin1String("physique"))
            parts(texte(l, QStringLiteral("article_id")), l.valeur(QStringLiteral("repartition")), *qte);
        else if (type == QLatin1String("combinaison"))
            composants(l, stocke, Nombre::depuisValeur(l.valeur(QStringLiteral("qte"))));
    }

    // A combination's components: those of its stored article (one whose article is gone is left out),
    // each at its quantity times the line's, a service taking no stock.
    void composants(const Carte& l, const std::optional<Carte>& combinaison, Nombre qte) const
    {
        const QString refus =
            QStringLiteral("Les composants d'une ligne de la vente ne sont pas ceux de son article.");
        // A missing combination refuses the sale, unlike a missing component below, because
        // without its article there is no list to compare the line with.
        if (!combinaison)
            refuser(refus);
        // attendus holds the total expected for each component id, and services the ids among them
        // that take no stock. Both are built from the stored articles before the line's own list
        // is looked at.
        QHash<QString, MontantMineur> attendus;
        QSet<QString> services;
        for (const Valeur& c : combinaison->valeur(QStringLiteral("composants")).liste()) {
            if (!c.estCarte())
                continue;
            const QString id = texte(c.carte(), QStringLiteral("article_id"));
            const std::optional<Carte> composant = article(id);
            if (!composant)
                continue;
            const Valeur q = c.carte().valeur(QStringLiteral("quantite"));
            // A component of quantity 2 on a line of 3 is expected at 6. The product goes through
            // millioniemesStockes like the total stored on the line, so both are compared at the
            // same scale; a product out of bounds refuses the sale.
            const std::optional<MontantMineur> total = millioniemesStockes(
                ((q.estNombre() ? Nombre::depuisValeur(q) : Nombre(0)) * qte).versValeur());
            if (!total)
                refuser(refus);
            attendus.insert(id, *total);
            // Whether a component is a service is taken from its stored article; the line's
            // est_service is then only compared with it. Otherwise a line could skip the check of
            // its shares by calling a physical component a service.
            if (typeArticle(*composant) == QLatin1String("service"))
                services.insert(id);
        }
        // The ids already met. A component listed twice would have its stock taken twice, and the
        // count at the end would not show it, since a set keeps one entry for both.
        QSet<QString> vus;
        for (const Valeur& c : l.valeur(QStringLiteral("composants_repartition")).liste()) {
            if (!c.estCarte())
                refuser(refus);
            const Carte& composant = c.carte();
            const QString id = texte(composant, QStringLiteral("article_composant_id"));
            const std::optional<MontantMineur> total =
                millioniemesStockes(composant.valeur(QStringLiteral("quantite_totale")));
            const bool service = composant.valeur(QStringLiteral("est_service")) == Valeur(true);
            const auto attendu = attendus.constFind(id);
            if (attendu == attendus.cend() || vus.contains(id) || !total || *total != *attendu ||
                service != services.contains(id))
                refuser(refus);
            vus.insert(id);
            if (!service)
                parts(id, composant.valeur(QStringLiteral("repartition")), *total);
        }
        // The ids in vus are distinct and all expected, so equal sizes mean that no expected
        // component was left out of the line.
        if (vus.size() != attendus.size())
            refuser(refus);
    }

    // Computes the sale's figures again from its lines, discount and payments and compares the
    // five stored ones.
    void montants() const
    {
        std::optional<MontantsVente> m;
        // The computation throws an Erreur on content it cannot work with. It is turned into a
        // refusal so that the invoice number is recorded as void in that case too.
        try {
            m = montantsDeLaVente(m_vente, m_decimales);
        } catch (const Erreur& e) {
            refuser(e.message());
        }
        const ResultatTotaux& t = m->totaux;
        // A figure missing from the sale reads as 0, so it passes only where the computed one is
        // 0.
        if (!montantStockeEgal(m_vente.valeur(QStringLiteral("total_ht")), t.totalHt) ||
            !montantStockeEgal(m_vente.valeur(QStringLiteral("total_ttc")), t.totalTtc) ||
            !montantStockeEgal(m_vente.valeur(QStringLiteral("base_ht")), t.baseHt) ||
            !montantStockeEgal(m_vente.valeur(QStringLiteral("montant_tva")), t.montantTva) ||
            !montantStockeEgal(m_vente.valeur(QStringLiteral("solde_restant")), m->reste.versNombre()))
            refuser(QStringLiteral("Les montants de la vente ne sont pas ceux de ses lignes et paiements."));
        const std::optional<MontantMineur> surplus =
            millioniemesStockes(m_vente.valeur(QStringLiteral("surplus_avoir_enc")));
        // An absent surplus reads as 0 and needs no permission.
        if (surplus && surplus->estPositif() && !surplusPermis(m->reste))
            refuser(QStringLiteral("Le surplus de cette vente ne peut pas être porté à l'avoir du client."));
    }

    // A cash surplus kept as credit: on a sale paid in full by a cash payment, for a named client who is
    // not the walk-in client, the till allowing it.
    bool surplusPermis(MontantMineur reste) const
    {
        // As long as something remains to be paid, the money received belongs to the sale and
        // there is no surplus to keep.
        if (!reste.estNul())
            return false;
        // One cash payment among several is enough, for example a card payment completed in cash.
        bool especes = false;
        for (const PaiementVente& p : paiementsDeLaVente(m_vente))
            especes = especes || p.mode == QLatin1String("especes");
        const QString clientId = texte(m_vente, QStringLiteral("client_id"));
        const std::optional<Carte> client =
            clientId.isEmpty()
                ? std::nullopt
                : m_lire(QStringLiteral("boutiques/%1/clients/%2").arg(m_boutiqueId, clientId));
        const std::optional<Carte> boutique = m_lire(QStringLiteral("boutiques/") + m_boutiqueId);
        // A client without est_client_divers counts as a named one, whereas a shop without the
        // setting counts as not allowing the surplus: both are compared with a boolean true.
        return especes && client && client->valeur(QStringLiteral("est_client_divers")) != Valeur(true) &&
               boutique &&
               boutique->valeur(QStringLiteral(
                   "config_caisse"))[QStringLiteral("autoriser_surplus_vers_avoir")] == Valeur(true);
    }

    // The session a sale names is its employee's.
    void session() const
    {
        // A sale that names no session is accepted as it is; one that names a session which does
        // not exist is refused.
        const QString sessionId = texte(m_vente, QStringLiteral("session_caisse_id"));
        if (sessionId.isEmpty())
            return;
        const std::optional<Carte> s =
            m_lire(QStringLiteral("boutiques/%1/sessions_caisse/%2").arg(m_boutiqueId, sessionId));
        if (!s || texte(*s, QStringLiteral("employe_id")) != texte(m_vente, QStringLiteral("employe_id")))
            refuser(QStringLiteral("La session de caisse de cette vente n'est pas celle de son vendeur."));
    }

    QString m_boutiqueId;
    QString m_venteId;
    // m_vente and m_lire are references to what controlerVente received, so an object of this
    // class must not outlive that call; it is used there as a temporary.
    const Carte& m_vente;
    const MagasinDocuments::LecteurValidation& m_lire;
    int m_decimales = 0;
};

} // namespace

void controlerVente(const MagasinDocuments::ChangementValidation& changement,
                    const MagasinDocuments::LecteurValidation& lire)
{
    // A result here also guarantees that changement.apres is set, which the dereferences below
    // rely on.
    const std::optional<QString> boutique = boutiqueControlee(changement, QLatin1String("ventes"));
    if (!boutique)
        return;
    const QString venteId = idDe(changement.chemin);
    // A write that neither validates nor cancels the sale gives another result, or none, and
    // passes without a check.
    const std::optional<ChangementVente> posting = changementDeVente(changement.avant, *changement.apres);
    if (posting == ChangementVente::Validation)
        ControleVente(*boutique, venteId, *changement.apres, lire).validation();
    else if (posting == ChangementVente::Annulation)
        ControleVente(*boutique, venteId, *changement.apres, lire).annulation(*changement.avant);
}
