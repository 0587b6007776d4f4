/*
 * Keeps the cash sessions in step with the sales, and closed sessions unchanged. caisseDeLaVente
 * works on a change being committed: it may refuse it by throwing, or return the movements and
 * counter changes that go with it. The cash of a direct refund comes from a separate trigger,
 * because it needs a query to find the session open at that time. Repeats are held off by movement
 * ids derived from the sale or credit note, and by the list ventes_comptees of each session. Both
 * routes build their movements with ecritureMouvementCaisse and then replace the generated path.
 */
#include "backend/triggers/mouvements_caisse.h"

#include <algorithm>

#include <QDebug>
#include <QStringList>

#include "backend/store/erreur_backend.h"
#include "backend/store/file_declencheurs.h"
#include "backend/store/magasin_documents.h"
#include "backend/triggers/repartiteur_declencheurs.h"
#include "platform/values/identifiant.h"

namespace
{

CheminChamp champ(const QString& nom)
{
    return CheminChamp{{nom}, nom};
}

// A sale without a status counts as validated. The test for an absent document is therefore left
// to the callers, who must not confuse it with this default.
QString statut(const Carte& vente)
{
    const Valeur& s = vente.valeur(QStringLiteral("statut"));
    return s.estTexte() ? s.versTexte() : QStringLiteral("validee");
}

// A missing field and an empty text look the same to callers, who test with isEmpty().
QString texte(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

// Integers stay integers; a real on either side gives a real.
Valeur somme(const Valeur& a, const Valeur& b)
{
    if (a.estEntier() && b.estEntier())
        return Valeur(a.versEntier() + b.versEntier());
    return Valeur(a.versReel() + b.versReel());
}

QString cheminSession(const QString& boutiqueId, const QString& sessionId)
{
    return QStringLiteral("boutiques/%1/sessions_caisse/%2").arg(boutiqueId, sessionId);
}

// A missing or wrongly typed amount counts as 0 and does not stop the sale.
Valeur nombre(const Valeur& v)
{
    return v.estNombre() ? v : Valeur(0);
}

Valeur oppose(const Valeur& v)
{
    return v.estEntier() ? Valeur(-v.versEntier()) : Valeur(-v.versReel());
}

// The sale's payments that reach the drawer or a till account (credit notes do not).
struct Encaissement {
    Valeur montant;
    QString mode;
    Valeur date;
};

// Serves both validation and cancellation, so the two totals leave out the same payments. Payments
// of 500 in "especes", 200 in "avoir" and 300 in "cb" give two entries, 500 "especes" and 300
// "carte", which total 800.
QList<Encaissement> encaissementsDe(const Carte& vente)
{
    QList<Encaissement> liste;
    for (const Valeur& paiement : vente.valeur(QStringLiteral("paiements")).liste()) {
        const Carte& p = paiement.carte();
        const QString mode = texte(p, QStringLiteral("mode"));
        if (mode == QLatin1String("avoir"))
            continue;
        const Valeur datePaiement = p.valeur(QStringLiteral("date"));
        // The session books cards under "carte", so "cb" is renamed. A payment without its own
        // timestamp takes the sale's date.
        liste.append({nombre(p.valeur(QStringLiteral("montant"))),
                      mode == QLatin1String("cb") ? QStringLiteral("carte") : mode,
                      datePaiement.estHorodatage() ? datePaiement : vente.valeur(QStringLiteral("date"))});
    }
    return liste;
}

// Changes counters without reading them first, so the result does not depend on a value read
// earlier.
Ecriture increments(const QString& chemin, const QList<std::pair<QString, Valeur>>& champs)
{
    Ecriture e;
    e.chemin = chemin;
    // Set but empty: the write carries no plain field, and the document changes through the
    // transformations alone.
    e.masque = QList<CheminChamp>{};
    for (const auto& [nom, valeur] : champs)
        e.transformations.append({champ(nom), Transformation::Genre::Increment, valeur, {}});
    // A session that no longer exists must not be recreated with nothing but counters.
    e.precondition.genre = Precondition::Genre::Existe;
    return e;
}

// The session a sale names, none when it names none or one that does not exist.
std::optional<Carte> sessionDeLaVente(const MagasinDocuments::LecteurValidation& lire,
                                      const QString& boutiqueId,
                                      const Carte& vente)
{
    const QString sessionId = texte(vente, QStringLiteral("session_caisse_id"));
    return sessionId.isEmpty() ? std::nullopt : lire(cheminSession(boutiqueId, sessionId));
}

// The sales a session counts, each once.
bool compteeDans(const Carte& session, const QString& venteId)
{
    // Copied into a local so that begin() and end() belong to the same list.
    const Liste comptees = session.valeur(QStringLiteral("ventes_comptees")).liste();
    return std::find(comptees.begin(), comptees.end(), Valeur(venteId)) != comptees.end();
}

// The rank is the position among the payments kept, credit notes skipped: sale v1 with two of them
// gives vente-v1-0 and vente-v1-1.
QString idEncaissement(const QString& venteId, qsizetype rang)
{
    return QStringLiteral("vente-%1-%2").arg(venteId).arg(rang);
}

QString cheminMouvement(const QString& boutiqueId, const QString& sessionId, const QString& id)
{
    return cheminSession(boutiqueId, sessionId) + QStringLiteral("/mouvements_financiers/") + id;
}

// A sale becoming "validee": one encaissement_vente per payment not by credit note, and the session's
// counters raised, once per sale (the movements' ids come from the sale's).
QList<Ecriture> encaissementsVente(const MagasinDocuments::LecteurValidation& lire,
                                   const QString& boutiqueId,
                                   const QString& venteId,
                                   const Carte& vente)
{
    // Kept apart from the session itself, to tell a sale that names no session (silent) from one
    // naming a session that does not exist (logged).
    const QString sessionId = texte(vente, QStringLiteral("session_caisse_id"));
    const std::optional<Carte> session = sessionDeLaVente(lire, boutiqueId, vente);
    if (!session) {
        if (!sessionId.isEmpty())
            qWarning().noquote() << QStringLiteral(
                                        "Vente %1 : la session %2 n'existe pas, rien n'est encaissé.")
                                        .arg(venteId, sessionId);
        return {};
    }
    // The sale belongs to the session open at its commit: a session closed by then, whatever the device's
    // payment dates, keeps the figures it was counted with.
    if (compteeDans(*session, venteId) ||
        texte(*session, QStringLiteral("statut")) == QLatin1String("cloturee"))
        return {};
    QList<Ecriture> ecritures;
    Valeur total(0);
    const QList<Encaissement> encaissements = encaissementsDe(vente);
    for (qsizetype i = 0; i < encaissements.size(); ++i) {
        const Encaissement& e = encaissements[i];
        Ecriture mouvement = ecritureMouvementCaisse(
            boutiqueId, sessionId,
            {QStringLiteral("encaissement_vente"), e.montant, e.mode, e.date, venteId});
        // Replaces the generated id with the one drawn from the sale. As the movement must not
        // exist yet, the same payment cannot be written twice.
        mouvement.chemin = cheminMouvement(boutiqueId, sessionId, idEncaissement(venteId, i));
        ecritures.append(std::move(mouvement));
        total = somme(total, e.montant);
    }
    // One write for all the counters, with the total of the movements above, so total_ventes_enc
    // and the movements agree.
    Ecriture compteurs =
        increments(cheminSession(boutiqueId, sessionId),
                   {{QStringLiteral("total_ventes_enc"), total}, {QStringLiteral("nb_ventes"), Valeur(1)}});
    // Counted once, whether or not it paid anything that makes a movement.
    compteurs.transformations.append({champ(QStringLiteral("ventes_comptees")),
                                      Transformation::Genre::AjoutManquants,
                                      {},
                                      Liste{Valeur(venteId)}});
    ecritures.append(std::move(compteurs));
    return ecritures;
}

// A validated sale cancelled: its session's counters lowered while the session is open (a closed
// session keeps the figures it was counted with). The refund's cash is the trigger's.
QList<Ecriture> annulationVente(const MagasinDocuments::LecteurValidation& lire,
                                const QString& boutiqueId,
                                const QString& venteId,
                                const Carte& vente)
{
    const std::optional<Carte> session = sessionDeLaVente(lire, boutiqueId, vente);
    // A sale the session never counted, for instance because it was closed at the time, must not
    // lower its figures.
    if (!session || texte(*session, QStringLiteral("statut")) == QLatin1String("cloturee") ||
        !compteeDans(*session, venteId))
        return {};
    // Worked out from the sale as it was before the cancellation, which caisseDeLaVente passes in.
    // The movements already booked stay; only the counters go down.
    Valeur total(0);
    for (const Encaissement& e : encaissementsDe(vente))
        total = somme(total, e.montant);
    Ecriture compteurs = increments(
        cheminSession(boutiqueId, texte(vente, QStringLiteral("session_caisse_id"))),
        {{QStringLiteral("total_ventes_enc"), oppose(total)}, {QStringLiteral("nb_ventes"), Valeur(-1)}});
    // Taking the sale off the list also stops a second cancellation from lowering the counters
    // again.
    compteurs.transformations.append({champ(QStringLiteral("ventes_comptees")),
                                      Transformation::Genre::RetraitTous,
                                      {},
                                      Liste{Valeur(venteId)}});
    return {compteurs};
}

// A cash surplus kept as the client's credit note was cash received: booked into the sale's session,
// once (the movement's id comes from the credit note's).
QList<Ecriture> surplusEnAvoir(const MagasinDocuments::LecteurValidation& lire,
                               const QString& boutiqueId,
                               const QString& avoirId,
                               const Carte& avoir)
{
    // The credit note does not name the session: the way there goes through the original sale, and
    // a missing link at any step books nothing.
    const QString venteId = texte(avoir, QStringLiteral("vente_id_origine"));
    if (venteId.isEmpty())
        return {};
    const std::optional<Carte> vente =
        lire(QStringLiteral("boutiques/%1/ventes/%2").arg(boutiqueId, venteId));
    const QString sessionId = vente ? texte(*vente, QStringLiteral("session_caisse_id")) : QString();
    if (sessionId.isEmpty())
        return {};
    const std::optional<Carte> session = lire(cheminSession(boutiqueId, sessionId));
    const QString id = QStringLiteral("surplus-") + avoirId;
    // The lookup of the movement's own path makes a repeat end quietly, rather than run into the
    // condition that it must not exist.
    if (!session || texte(*session, QStringLiteral("statut")) == QLatin1String("cloturee") ||
        lire(cheminMouvement(boutiqueId, sessionId, id)))
        return {};
    const Valeur date = avoir.valeur(QStringLiteral("date_creation"));
    // Booked as "especes" whatever the sale's payment modes. The session's counters are not raised
    // here. The sale is known to exist at this point, since the session's id was read from it.
    Ecriture mouvement = ecritureMouvementCaisse(
        boutiqueId, sessionId,
        {QStringLiteral("encaissement_vente"), nombre(avoir.valeur(QStringLiteral("montant_enc"))),
         QStringLiteral("especes"), date.estHorodatage() ? date : vente->valeur(QStringLiteral("date")),
         venteId});
    mouvement.chemin = cheminMouvement(boutiqueId, sessionId, id);
    return {mouvement};
}

// A closed session is frozen: its document, once "cloturee", and its movements take no client write.
void verifierSessionCloturee(const MagasinDocuments::ChangementValidation& changement,
                             const MagasinDocuments::LecteurValidation& lire,
                             const QStringList& s)
{
    const auto refuser = [] {
        throw ErreurBackend(
            CodeStatut::PreconditionEchouee,
            QStringLiteral("Cette session de caisse est déjà clôturée : elle ne peut plus changer."));
    };
    // Four segments mean the session document. It is judged on its state before the write, so the
    // write that closes it still passes, and later ones are refused.
    if (s.size() == 4) {
        if (changement.avant &&
            texte(*changement.avant, QStringLiteral("statut")) == QLatin1String("cloturee"))
            refuser();
        return;
    }
    // Six segments mean a movement, so the session has to be read. A movement under a session that
    // does not exist is let through here.
    const std::optional<Carte> session = lire(cheminSession(s[1], s[3]));
    if (session && texte(*session, QStringLiteral("statut")) == QLatin1String("cloturee"))
        refuser();
}

// Books the refund into a session open now for the sale's author, which need not be the session
// the sale was paid in.
QList<Ecriture> remboursementDirect(MagasinDocuments& magasin,
                                    const TravailDeclencheur& travail,
                                    const QString& boutiqueId,
                                    const QString& venteId,
                                    const Carte& vente)
{
    const Carte& remboursement = vente.valeur(QStringLiteral("remboursement")).carte();
    const QString auteur = texte(vente, QStringLiteral("auteur_id"));
    // Other kinds of refund take no cash from the drawer here, and without an author there is no
    // session to look for.
    if (texte(remboursement, QStringLiteral("type")) != QLatin1String("direct") || auteur.isEmpty())
        return {};

    RequeteStructuree requete;
    requete.parent = QStringLiteral("boutiques/") + boutiqueId;
    requete.collectionId = QStringLiteral("sessions_caisse");
    Filtre employe;
    employe.champ = champ(QStringLiteral("employe_id"));
    employe.valeur = auteur;
    Filtre ouverte;
    ouverte.champ = champ(QStringLiteral("statut"));
    ouverte.valeur = QStringLiteral("ouverte");
    Filtre et;
    et.genre = Filtre::Genre::Composite;
    et.sousFiltres = {employe, ouverte};
    requete.filtre = et;
    // A single session receives the refund, even if the employee has several open.
    requete.limite = 1;
    const ResultatRequete sessions = magasin.executer(travail.projet, requete);
    // With no open session, the refund is booked nowhere.
    if (sessions.documents.isEmpty())
        return {};
    // The query returns full paths; the id is the last segment, "s1" in
    // boutiques/b1/sessions_caisse/s1.
    const QString sessionId = sessions.documents.front().chemin.section(QLatin1Char('/'), -1);
    const Valeur montant = remboursement.valeur(QStringLiteral("montant_enc"));
    // Dated by the store's clock, as the money leaves at the cancellation and not on the date of
    // the sale.
    Ecriture mouvement =
        ecritureMouvementCaisse(boutiqueId, sessionId,
                                {QStringLiteral("remboursement_direct"), nombre(montant),
                                 QStringLiteral("especes"), Valeur(magasin.maintenant()), venteId});
    // Once per sale: the movement's id comes from the sale's.
    mouvement.chemin = cheminMouvement(boutiqueId, sessionId, QStringLiteral("remboursement-") + venteId);
    // The lookup covers this session's path only, since the session is part of the path.
    if (magasin.lire(travail.projet, mouvement.chemin))
        return {};
    return {mouvement};
}

} // namespace

// Draws a new id at each call, so callers that must book only once replace the path with one of
// their own. The write can create a movement but not alter one.
Ecriture
ecritureMouvementCaisse(const QString& boutiqueId, const QString& sessionId, const MouvementCaisse& mouvement)
{
    Ecriture e;
    e.chemin = cheminSession(boutiqueId, sessionId) + QStringLiteral("/mouvements_financiers/") +
               genererIdDocument();
    e.champs = Carte{
        {QStringLiteral("type"), mouvement.type},
        {QStringLiteral("montant_enc"), mouvement.montantEnc},
        {QStringLiteral("mode"), mouvement.mode},
        {QStringLiteral("date"), mouvement.date},
    };
    // Without a reference the field is left out, not written as null.
    if (mouvement.referenceDocumentId)
        e.champs.inserer(QStringLiteral("reference_document_id"), *mouvement.referenceDocumentId);
    e.precondition.genre = Precondition::Genre::NExistePas;
    return e;
}

// The order of the tests matters: sessions and their movements are checked before deletions are
// set aside, so deleting from a closed session is refused too. After that, only existing credit
// notes and sales are looked at, and a thrown ErreurBackend takes the place of any writes.
QList<Ecriture> caisseDeLaVente(const MagasinDocuments::ChangementValidation& changement,
                                const MagasinDocuments::LecteurValidation& lire)
{
    const QStringList s = changement.chemin.split(QLatin1Char('/'));
    if (s.size() < 4 || s[0] != QLatin1String("boutiques"))
        return {};
    if (s[2] == QLatin1String("sessions_caisse") &&
        (s.size() == 4 || (s.size() == 6 && s[4] == QLatin1String("mouvements_financiers")))) {
        verifierSessionCloturee(changement, lire, s);
        return {};
    }
    if (s.size() != 4 || !changement.apres)
        return {};
    if (s[2] == QLatin1String("avoirs")) {
        // Only a credit note being created, and only for a payment surplus, stands for cash
        // received.
        if (changement.avant ||
            texte(*changement.apres, QStringLiteral("motif")) != QLatin1String("surplus_paiement"))
            return {};
        return surplusEnAvoir(lire, s[1], s[3], *changement.apres);
    }
    if (s[2] != QLatin1String("ventes"))
        return {};
    const QString statutApres = statut(*changement.apres);
    // Empty for a sale being created, whereas an existing sale without a status gives "validee". A
    // sale created as validated therefore counts as newly validated below.
    const QString statutAvant = changement.avant ? statut(*changement.avant) : QString();
    // Cancellation is final: validating again would need the counters and movements taken up a
    // second time for the same sale.
    if (statutApres == QLatin1String("validee") && statutAvant == QLatin1String("annulee"))
        throw ErreurBackend(CodeStatut::PreconditionEchouee,
                            QStringLiteral("Une vente annulée ne peut pas être validée à nouveau."));
    if (statutApres == QLatin1String("validee") && statutAvant != QLatin1String("validee"))
        return encaissementsVente(lire, s[1], s[3], *changement.apres);
    // Passes the earlier document, so that the amounts taken off are those of the validated sale
    // even if the cancelling write changed its payments.
    if (statutApres == QLatin1String("annulee") && statutAvant == QLatin1String("validee"))
        return annulationVente(lire, s[1], s[3], *changement.avant);
    return {};
}

Declencheur declencheurRemboursementsDirects()
{
    return Declencheur{
        [](const QString& chemin) {
            const QStringList s = chemin.split(QLatin1Char('/'));
            return s.size() == 4 && s[0] == QLatin1String("boutiques") && s[2] == QLatin1String("ventes");
        },
        [](MagasinDocuments& magasin, const TravailDeclencheur& travail) -> QList<Ecriture> {
            // Needs both states: a sale created already cancelled, or deleted, was not refunded by
            // this write.
            if (!travail.apres || !travail.avant)
                return {};
            const QStringList s = travail.chemin.split(QLatin1Char('/'));
            // Passes the sale as cancelled, unlike annulationVente, because the remboursement
            // field is read from the cancelling write.
            if (statut(*travail.apres) == QLatin1String("annulee") &&
                statut(*travail.avant) == QLatin1String("validee"))
                return remboursementDirect(magasin, travail, s[1], s[3], *travail.apres);
            return {};
        },
    };
}
