/*
 * Judges writes that move money by looking at the whole commit that carries them. The two balance
 * rules add up what the commit's sales, cancellations, credit notes and repayments justify, then
 * require the stored balance to move by exactly that sum. The other rules check those justifying
 * documents themselves, so a balance and its documents are only sound when both sides are applied
 * to the same commit. Amounts are compared as integer millionths, which keeps sums exact, and the
 * caller's uid must appear as auteur_id on the documents counted.
 */
#include "backend/rules/regles_soldes.h"

#include <algorithm>
#include <cmath>

#include <QStringList>

#include "backend/rules/champs_modifies.h"

namespace ReglesSoldes
{

namespace
{

const QString statutValidee = QStringLiteral("validee");
const QString champSurplus = QStringLiteral("surplus_avoir_enc");

// False for a missing document, a missing field or a value that is not text. Negated on avant, it
// is therefore true for a creation, which estValideeIci relies on.
bool texteEgal(const std::optional<Carte>& c, const QString& cle, const QString& texte)
{
    const Valeur* v = c ? c->trouver(cle) : nullptr;
    return v && v->estTexte() && v->versTexte() == texte;
}

// Empty text stands for a missing document, a missing field or a value that is not text.
QString texte(const std::optional<Carte>& c, const QString& cle)
{
    const Valeur* v = c ? c->trouver(cle) : nullptr;
    return v && v->estTexte() ? v->versTexte() : QString();
}

// An unreadable amount counts as 0, just like a missing one, so callers that need a real amount
// test the result against 0.
qint64 montantOuZero(const std::optional<Carte>& c, const QString& cle)
{
    return c ? millioniemes(c->valeur(cle)).value_or(0) : 0;
}

// The path's segments when it is a document of the shop's collection at that depth, or empty.
QStringList dans(const EcritureCommit& e, const QString& boutique, const QString& collection, int taille)
{
    // A document directly in a collection has 4 segments (boutiques/b/ventes/v) and one in a
    // subcollection has 6 (boutiques/b/clients/c/remboursements_creance/r), where s[3] is the
    // parent's id and s[4] the subcollection. The size is tested first because the indexes after
    // it depend on it.
    const QStringList s = e.chemin.split(QLatin1Char('/'));
    if (s.size() != taille || s[0] != QLatin1String("boutiques") || s[1] != boutique || s[2] != collection)
        return {};
    return s;
}

const EcritureCommit* trouver(const EcrituresCommit& commit, const QString& chemin)
{
    // The pointer refers to an element of commit and is valid only while commit lives unchanged;
    // null means the commit does not write that path.
    for (const EcritureCommit& e : commit)
        if (e.chemin == chemin)
            return &e;
    return nullptr;
}

// The payments of a sale in one mode, in millionths.
qint64 paiementsEnMode(const Carte& vente, const QString& mode)
{
    qint64 total = 0;
    // An entry in another mode is skipped, and an unreadable amount adds nothing.
    for (const Valeur& p : vente.valeur(QStringLiteral("paiements")).liste())
        if (p[QStringLiteral("mode")] == Valeur(mode))
            total += millioniemes(p[QStringLiteral("montant")]).value_or(0);
    return total;
}

// The document as stored before the commit and as the commit leaves it: a balance is judged over the whole
// commit, however many writes move it.
std::pair<std::optional<Carte>, std::optional<Carte>> originesEtFin(const EcrituresCommit& commit,
                                                                    const QString& chemin,
                                                                    const std::optional<Carte>& avant,
                                                                    const std::optional<Carte>& apres)
{
    // When the commit writes this path, its own pair replaces the states passed in, so a single
    // write among several is not judged on a partial move.
    if (const EcritureCommit* e = trouver(commit, chemin))
        return {e->avant, e->apres};
    return {avant, apres};
}

// How much a balance field moves from avant to apres (none when apres holds no number there).
std::optional<qint64>
ecart(const std::optional<Carte>& avant, const std::optional<Carte>& apres, const QString& champ)
{
    if (!apres)
        return std::nullopt;
    // A field that is absent or null after the write reads as 0, while text there gives no result
    // and makes the move fail. Going from 12.5 to 10 gives 10000000 - 12500000 = -2500000.
    const std::optional<qint64> nouveau = millioniemes(apres->valeur(champ));
    if (!nouveau)
        return std::nullopt;
    return *nouveau - montantOuZero(avant, champ);
}

// Whether the balance field moves by exactly attendu from avant to apres; with nothing to justify a move,
// not even below a millionth.
bool bouge(const std::optional<Carte>& avant,
           const std::optional<Carte>& apres,
           const QString& champ,
           qint64 attendu)
{
    // An untouched balance is right only when nothing in the commit calls for a move.
    if (inchange(avant, apres, champ))
        return attendu == 0;
    const std::optional<qint64> e = ecart(avant, apres, champ);
    // Rounding would hide a tiny change: 5 and 5.0000001 both give 5000000. The real values are
    // therefore compared as well, and the new one must be a number, so replacing a balance with
    // null is refused; writing 0 where there was no number passes.
    if (attendu == 0) {
        const Valeur ancien = avant ? avant->valeur(champ) : Valeur();
        const Valeur nouveau = apres ? apres->valeur(champ) : Valeur();
        return e && *e == 0 && nouveau.estNombre() &&
               nouveau.versReel() == (ancien.estNombre() ? ancien.versReel() : 0.0);
    }
    return e && *e == attendu;
}

// The sales of the commit validated here by the caller.
QList<const EcritureCommit*>
ventesValidees(const QString& boutique, const EcrituresCommit& commit, const QString& uid)
{
    QList<const EcritureCommit*> ventes;
    // The statut must change in this commit, so a sale that was already validated and is merely
    // rewritten justifies nothing. The pointers refer to elements of commit.
    for (const EcritureCommit& e : commit)
        if (!dans(e, boutique, QStringLiteral("ventes"), 4).isEmpty() && estValideeIci(e.avant, e.apres) &&
            texteEgal(e.apres, QStringLiteral("auteur_id"), uid))
            ventes.append(&e);
    return ventes;
}

// The amount of the credit notes the commit creates for that sale with that reason.
qint64 avoirsCrees(const QString& boutique,
                   const EcrituresCommit& commit,
                   const QString& venteId,
                   const QString& motif)
{
    qint64 total = 0;
    // Only notes with no earlier state count. They are added together because one surplus may be
    // split over several notes.
    for (const EcritureCommit& e : commit)
        if (!dans(e, boutique, QStringLiteral("avoirs"), 4).isEmpty() && !e.avant && e.apres &&
            texteEgal(e.apres, QStringLiteral("vente_id_origine"), venteId) &&
            texteEgal(e.apres, QStringLiteral("motif"), motif))
            total += montantOuZero(e.apres, QStringLiteral("montant_enc"));
    return total;
}

} // namespace

std::optional<qint64> millioniemes(const Valeur& v)
{
    if (v.estNul())
        return 0;
    // The bound keeps the product within 1e18, which fits a qint64, so the rounding below cannot
    // overflow. Infinite and not-a-number values are refused too.
    if (!v.estNombre() || !std::isfinite(v.versReel()) || std::abs(v.versReel()) > 1e12)
        return std::nullopt;
    // For example 12.5 becomes 12500000.
    return std::llround(v.versReel() * 1e6);
}

bool montantsVenteCoherents(const Carte& vente)
{
    // One negative or unreadable payment refuses the whole sale; a null amount reads as 0 and
    // passes.
    for (const Valeur& p : vente.valeur(QStringLiteral("paiements")).liste()) {
        const std::optional<qint64> montant = millioniemes(p[QStringLiteral("montant")]);
        if (!montant || *montant < 0)
            return false;
    }
    const std::optional<qint64> total = millioniemes(vente.valeur(QStringLiteral("total_ttc")));
    const std::optional<qint64> reste = millioniemes(vente.valeur(QStringLiteral("solde_restant")));
    const std::optional<qint64> surplus = millioniemes(vente.valeur(champSurplus));
    return total && reste && *reste >= 0 && surplus && *surplus >= 0;
}

bool estValideeIci(const std::optional<Carte>& avant, const std::optional<Carte>& apres)
{
    // Tests a transition, not a state: a creation as "validee" counts because avant is then empty,
    // and a sale stored as "validee" does not count again.
    return texteEgal(apres, QStringLiteral("statut"), statutValidee) &&
           !texteEgal(avant, QStringLiteral("statut"), statutValidee);
}

bool estAnnuleeIci(const std::optional<Carte>& avant, const std::optional<Carte>& apres)
{
    // Needs a stored "validee", so cancelling a sale in any other statut takes nothing off a
    // balance.
    return texteEgal(avant, QStringLiteral("statut"), statutValidee) &&
           texteEgal(apres, QStringLiteral("statut"), QStringLiteral("annulee"));
}

bool soldesClientJustifies(const QString& boutique,
                           const QString& client,
                           const std::optional<Carte>& ecritAvant,
                           const std::optional<Carte>& ecritApres,
                           const EcrituresCommit& commit,
                           const QString& uid)
{
    // From here on avant and apres are the states around the whole commit, not those of the single
    // write passed in.
    const auto [avant, apres] = originesEtFin(
        commit, QStringLiteral("boutiques/%1/clients/%2").arg(boutique, client), ecritAvant, ecritApres);
    // Repayments are summed apart from creance because they are also compared with the stored
    // balance on their own.
    qint64 creance = 0;
    qint64 rembourse = 0;
    qint64 avoir = 0;
    for (const EcritureCommit* e : ventesValidees(boutique, commit, uid)) {
        if (!texteEgal(e->apres, QStringLiteral("client_id"), client))
            continue;
        // A validated sale with a solde_restant of 30 and a payment of 20 in mode "avoir" raises
        // the expected receivable by 30000000 and lowers the expected credit by 20000000.
        creance += montantOuZero(e->apres, QStringLiteral("solde_restant"));
        avoir -= paiementsEnMode(*e->apres, QStringLiteral("avoir"));
    }
    for (const EcritureCommit& e : commit) {
        // The client is read from the sale as stored, so the cancellation is credited to the
        // client the sale belonged to before this write; the author is read from the new state.
        if (!dans(e, boutique, QStringLiteral("ventes"), 4).isEmpty() && estAnnuleeIci(e.avant, e.apres) &&
            texteEgal(e.apres, QStringLiteral("auteur_id"), uid) &&
            texteEgal(e.avant, QStringLiteral("client_id"), client)) {
            // What was not refunded is taken as still owed and comes off the receivable: a total
            // of 100 with a refund of 60 lowers it by 40. A refund equal to the total leaves it
            // alone.
            const qint64 impaye =
                montantOuZero(e.avant, QStringLiteral("total_ttc")) -
                millioniemes(e.apres->valeur(QStringLiteral("remboursement"))[QStringLiteral("montant_enc")])
                    .value_or(0);
            if (impaye > 0)
                creance -= impaye;
        }
        // Each credit note created for this client raises solde_avoir by its amount, whatever its
        // motif, which is checked by ecritureAvoir.
        if (!dans(e, boutique, QStringLiteral("avoirs"), 4).isEmpty() && !e.avant && e.apres &&
            texteEgal(e.apres, QStringLiteral("client_id"), client) &&
            texteEgal(e.apres, QStringLiteral("auteur_id"), uid))
            avoir += montantOuZero(e.apres, QStringLiteral("montant_enc"));
        const QStringList s = dans(e, boutique, QStringLiteral("clients"), 6);
        if (!s.isEmpty() && s[3] == client && s[4] == QLatin1String("remboursements_creance") && !e.avant &&
            texteEgal(e.apres, QStringLiteral("auteur_id"), uid))
            rembourse += montantOuZero(e.apres, QStringLiteral("montant_enc"));
    }
    // With 50 stored, a validated sale leaving 30 and a repayment of 20, the receivable must end
    // at 50 + 30 - 20 = 60. A repayment of 60 is refused even beside that sale, because the limit
    // is the stored 50.
    const QString champCreance = QStringLiteral("solde_creance_enc");
    // A repayment never takes more than the receivable as stored.
    return rembourse <= std::max<qint64>(0, montantOuZero(avant, champCreance)) &&
           bouge(avant, apres, champCreance, creance - rembourse) &&
           bouge(avant, apres, QStringLiteral("solde_avoir"), avoir);
}

bool detteFournisseurJustifiee(const QString& boutique,
                               const QString& fournisseur,
                               const std::optional<Carte>& ecritAvant,
                               const std::optional<Carte>& ecritApres,
                               const EcrituresCommit& commit,
                               const QString& uid)
{
    const auto [avant, apres] =
        originesEtFin(commit, QStringLiteral("boutiques/%1/fournisseurs/%2").arg(boutique, fournisseur),
                      ecritAvant, ecritApres);
    // Each repayment is subtracted, so its negation is the total repaid: with 80 stored and
    // repayments of 30 and 20, attendu is -50000000 and the debt must end at 30.
    qint64 attendu = 0;
    for (const EcritureCommit& e : commit) {
        const QStringList s = dans(e, boutique, QStringLiteral("fournisseurs"), 6);
        if (!s.isEmpty() && s[3] == fournisseur && s[4] == QLatin1String("remboursements_dette") &&
            !e.avant && texteEgal(e.apres, QStringLiteral("auteur_id"), uid))
            attendu -= montantOuZero(e.apres, QStringLiteral("montant_enc"));
    }
    const QString champ = QStringLiteral("solde_dette_enc");
    // A repayment never takes more than the debt as stored.
    return -attendu <= std::max<qint64>(0, montantOuZero(avant, champ)) &&
           bouge(avant, apres, champ, attendu);
}

bool ecritureAvoir(const QString& boutique,
                   const QString& avoir,
                   const std::optional<Carte>& avant,
                   const std::optional<Carte>& apres,
                   const EcrituresCommit& commit,
                   const QString& uid)
{
    if (!apres)
        return false;
    // A change confined to the report address moves no money and is accepted without looking at
    // the commit; other updates go on to the draw rules.
    if (avant && changementsParmi(*avant, *apres, {QStringLiteral("pdf_url")}))
        return true;
    const qint64 montant = montantOuZero(apres, QStringLiteral("montant_enc"));
    if (!avant) {
        const QString venteId = texte(apres, QStringLiteral("vente_id_origine"));
        const EcritureCommit* vente =
            trouver(commit, QStringLiteral("boutiques/%1/ventes/%2").arg(boutique, venteId));
        // The sale must be written by this same commit. The test on its auteur_id also fails when
        // the sale has no state after the commit, which makes reading vente->apres below valid.
        if (venteId.isEmpty() || !vente || montant <= 0 ||
            !texteEgal(apres, QStringLiteral("statut"), QStringLiteral("disponible")) ||
            !texteEgal(apres, QStringLiteral("auteur_id"), uid) ||
            texte(apres, QStringLiteral("client_id")).isEmpty() ||
            !texteEgal(vente->apres, QStringLiteral("auteur_id"), uid))
            return false;
        if (texteEgal(apres, QStringLiteral("motif"), QStringLiteral("annulation"))) {
            // The tie runs both ways: the note names the sale, and the sale's refund must name
            // this note and carry the same amount. An unreadable refund amount yields no value and
            // so cannot equal montant.
            const Valeur remboursement = vente->apres->valeur(QStringLiteral("remboursement"));
            return estAnnuleeIci(vente->avant, vente->apres) &&
                   remboursement[QStringLiteral("avoir_id")] == Valeur(avoir) &&
                   millioniemes(remboursement[QStringLiteral("montant_enc")]) == montant;
        }
        // The notes are compared as a sum with the sale's surplus: a surplus of 15 may be created
        // as notes of 10 and 5, and each of them passes only if the other is in the commit.
        if (texteEgal(apres, QStringLiteral("motif"), QStringLiteral("surplus_paiement")))
            return estValideeIci(vente->avant, vente->apres) &&
                   avoirsCrees(boutique, commit, venteId, QStringLiteral("surplus_paiement")) ==
                       montantOuZero(vente->apres, champSurplus);
        return false;
    }
    // A draw: lowered, or used up, by the draws of a validated sale created below it in this commit.
    if (!texteEgal(avant, QStringLiteral("statut"), QStringLiteral("disponible")) ||
        !changementsParmi(*avant, *apres,
                          {QStringLiteral("statut"), QStringLiteral("montant_enc"),
                           QStringLiteral("utilise_sur_vente_id"), QStringLiteral("modif_timestamp")}))
        return false;
    const bool utilise = texteEgal(apres, QStringLiteral("statut"), QStringLiteral("utilise"));
    if (!utilise &&
        (!texteEgal(apres, QStringLiteral("statut"), QStringLiteral("disponible")) || montant <= 0))
        return false;
    // A note that is used up keeps its stored montant_enc and only changes statut, so what remains
    // is taken as 0 rather than read from the field. From 40, draws of 15 leave a "disponible"
    // note at 25, while draws of 40 give "utilise" with montant_enc still 40.
    const qint64 reste = utilise ? 0 : montant;
    if (utilise && !inchange(avant, apres, QStringLiteral("montant_enc")))
        return false;
    // The closing slash keeps the draws of a note whose id merely begins with this one out of the
    // sum.
    const QString prefixe = QStringLiteral("boutiques/%1/avoirs/%2/consommations/").arg(boutique, avoir);
    qint64 tire = 0;
    for (const EcritureCommit& e : commit)
        if (e.chemin.startsWith(prefixe) && !e.avant && e.apres)
            tire += montantOuZero(e.apres, QStringLiteral("montant_utilise_enc"));
    // The note itself names a sale only when used up, so that sale is checked here; the sale
    // behind each draw is checked by ecritureConsommation.
    if (utilise) {
        const QString venteId = texte(apres, QStringLiteral("utilise_sur_vente_id"));
        const EcritureCommit* vente =
            trouver(commit, QStringLiteral("boutiques/%1/ventes/%2").arg(boutique, venteId));
        if (!vente || !estValideeIci(vente->avant, vente->apres) ||
            !texteEgal(vente->apres, QStringLiteral("auteur_id"), uid))
            return false;
    }
    // A positive sum is required, so an update with no new draw is refused even if the amount does
    // not change.
    return tire > 0 && tire == montantOuZero(avant, QStringLiteral("montant_enc")) - reste;
}

bool ecritureConsommation(const QString& boutique,
                          const std::optional<Carte>& avant,
                          const std::optional<Carte>& apres,
                          const EcrituresCommit& commit,
                          const QString& uid)
{
    // An unreadable amount reads as 0 and is refused with the zero and negative ones.
    if (avant || !apres || montantOuZero(apres, QStringLiteral("montant_utilise_enc")) <= 0 ||
        !texteEgal(apres, QStringLiteral("auteur_id"), uid))
        return false;
    const EcritureCommit* vente = trouver(
        commit,
        QStringLiteral("boutiques/%1/ventes/%2").arg(boutique, texte(apres, QStringLiteral("vente_id"))));
    // The draw is tied to its sale here; that the note drops by the same amount is left to
    // ecritureAvoir.
    return vente && estValideeIci(vente->avant, vente->apres) &&
           texteEgal(vente->apres, QStringLiteral("auteur_id"), uid);
}

bool ecritureRemboursement(const QString& parent,
                           const std::optional<Carte>& avant,
                           const std::optional<Carte>& apres,
                           const EcrituresCommit& commit,
                           const QString& uid)
{
    // The amount is not compared with any balance here: soldesClientJustifies and
    // detteFournisseurJustifiee do that when the write of parent is judged.
    return !avant && apres && montantOuZero(apres, QStringLiteral("montant_enc")) > 0 &&
           texteEgal(apres, QStringLiteral("auteur_id"), uid) && trouver(commit, parent);
}

} // namespace ReglesSoldes
