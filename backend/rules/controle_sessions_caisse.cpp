/*
 * Recomputes the cash figures of a session when it is closed and accepts the write only if it
 * carries the same ones. Outside a closing, those figures may not change at all, nor may the sales
 * counters in any write. The expected cash comes from the opening float and the cash movements
 * stored under the session, and the gap from the amount counted.
 */
#include "backend/rules/controle_sessions_caisse.h"

#include "backend/functions/commun/decimales_devise.h"
#include "backend/rules/champs_modifies.h"
#include "backend/rules/document_controle.h"
#include "backend/rules/montant_stocke.h"
#include "backend/store/erreur_backend.h"
#include "platform/economie/tiroir_caisse.h"
#include "platform/values/erreur.h"

namespace
{

const QString champAttendu = QStringLiteral("montant_attendu_enc");
const QString champEcart = QStringLiteral("ecart_caisse_enc");

Valeur champ(const std::optional<Carte>& c, const QString& nom)
{
    // An absent document reads as null for every field, so creations need no separate case.
    return c ? c->valeur(nom) : Valeur();
}

bool sansValeur(const std::optional<Carte>& c, const QString& nom)
{
    return champ(c, nom).estNul();
}

// The session's cash movements as the server posted them.
QList<MouvementEspeces> especesDeLaSession(const MagasinDocuments::ChangementValidation& changement)
{
    const QString prefixe = changement.chemin + QStringLiteral("/mouvements_financiers/");
    QList<MouvementEspeces> mouvements;
    for (const DocumentStocke& d : changement.descendants(changement.chemin)) {
        const Valeur montant = d.champs.valeur(QStringLiteral("montant_enc"));
        // descendants() may also return deeper documents. Only direct children count: a path with
        // another "/" after the prefix is skipped.
        if (d.chemin.startsWith(prefixe) && !d.chemin.mid(prefixe.size()).contains(QLatin1Char('/')) &&
            d.champs.valeur(QStringLiteral("mode")) == Valeur(QStringLiteral("especes")) &&
            montant.estNombre())
            mouvements.append(
                {d.champs.valeur(QStringLiteral("type")).versTexte(), Nombre::depuisValeur(montant)});
    }
    return mouvements;
}

} // namespace

void controlerSessionCaisse(const MagasinDocuments::ChangementValidation& changement,
                            const MagasinDocuments::LecteurValidation& lire)
{
    const std::optional<QString> boutique = boutiqueControlee(changement, QLatin1String("sessions_caisse"));
    if (!boutique)
        return;
    // Always throws, so nothing after a call to it runs.
    const auto refuser = [] {
        throw ErreurBackend(
            CodeStatut::PermissionRefusee,
            QStringLiteral("Les chiffres de cette session de caisse sont ceux du serveur : la "
                           "caisse ne peut écrire que le montant compté."));
    };
    const std::optional<Carte>& avant = changement.avant;
    const std::optional<Carte>& apres = changement.apres;
    for (const QString& f : {QStringLiteral("ventes_comptees"), QStringLiteral("ventes_tardives")})
        if (!inchange(avant, apres, f) && !(sansValeur(avant, f) && sansValeur(apres, f)))
            refuser();
    const QString statut = QStringLiteral("statut");
    // Only the passage from "ouverte" to "cloturee" counts. A session created already closed is
    // not a closing, so it may not carry figures.
    const bool cloture = champ(avant, statut) == Valeur(QStringLiteral("ouverte")) &&
                         champ(apres, statut) == Valeur(QStringLiteral("cloturee"));
    if (!cloture) {
        for (const QString& f : {champAttendu, champEcart})
            if (!inchange(avant, apres, f) && !(sansValeur(avant, f) && sansValeur(apres, f)))
                refuser();
        return;
    }
    const Valeur fond = champ(apres, QStringLiteral("fond_ouverture_enc"));
    const Valeur compte = champ(apres, QStringLiteral("fond_cloture_compte_enc"));
    // Without both amounts nothing can be computed, so the closing is accepted only with its two
    // figures left empty.
    if (!fond.estNombre() || !compte.estNombre()) {
        if (!sansValeur(apres, champAttendu) || !sansValeur(apres, champEcart))
            refuser();
        return;
    }
    const int decimales = decimalesDevise(lire, *boutique);
    try {
        const MontantMineur attendu =
            especesAttendues(Nombre::depuisValeur(fond), especesDeLaSession(changement), decimales);
        // Negative when cash is missing: 148.50 counted for 150.00 expected gives -1.50.
        const MontantMineur ecart = MontantMineur(Nombre::depuisValeur(compte), decimales) - attendu;
        if (montantStockeEgal(champ(apres, champAttendu), attendu.versNombre()) &&
            montantStockeEgal(champ(apres, champEcart), ecart.versNombre()))
            return;
    } catch (const ErreurValeur&) {
    }
    // Reached by figures that differ and also by an ErreurValeur, whose empty handler falls
    // through to here: an amount that cannot be computed is refused like a wrong one.
    refuser();
}
