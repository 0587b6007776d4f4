// The cash-session operations of SessionCaisseRepository.

#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/data/repositories/champs_audit.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/data/repositories/reseau/flux_conversion.h"
#include "platform/cloud/base_documents.h"
#include "platform/economie/tiroir_caisse.h"
#include "platform/values/horodatage.h"
#include "platform/values/montant_mineur.h"

namespace
{

// Only builds a reference; nothing is read. The cash-session operations that use the document
// database start from this path.
RefCollection sessions(const BaseDocuments& documents, const QString& boutiqueId)
{
    return documents.collection(QStringLiteral("boutiques"))
        .document(boutiqueId)
        .collection(QStringLiteral("sessions_caisse"));
}

// A session that does not exist counts as not closed, so callers cannot take false as proof that
// it is there.
bool estCloturee(const InstantaneDocument& session)
{
    return session.existe() && session.champ(QStringLiteral("statut")) == Valeur("cloturee");
}

// Runs inside the transaction. The read comes before the write, as Firestore transactions require,
// and makes the state check part of the same transaction. If another device has closed the session
// since the first check, the exception leaves here before the update is queued.
QCoro::Task<> ecrireCloture(TransactionCloud& transaction, RefDocument document, Carte champs)
{
    const InstantaneDocument relue = co_await transaction.lire(document);
    if (estCloturee(relue))
        throw SessionDejaClotureeException();
    transaction.mettreAJour(document, std::move(champs));
}

} // namespace

Flux<std::optional<AppSessionCaisse>>
SessionCaisseRepository::ecouterSessionOuverte(const QString& boutiqueId, const QString& employeId) const
{
    // Both filters are equalities on the values ouvrirSession writes: changing the "ouverte"
    // literal in one place would hide open sessions from the other.
    const RequeteCloud requete = RequeteCloud(sessions(m_documents, boutiqueId))
                                     .filtrer(QStringLiteral("employe_id"), OperateurFiltre::Egal, employeId)
                                     .filtrer(QStringLiteral("statut"), OperateurFiltre::Egal, "ouverte");
    return convertirFlux(m_documents.ecouter(requete),
                         [](const InstantaneRequete& resultat) -> std::optional<AppSessionCaisse> {
                             if (resultat.documents.empty())
                                 return std::nullopt;
                             // The query sets no order and no limit; if several sessions match,
                             // the first one returned is used and the rest are ignored.
                             const InstantaneDocument& premier = resultat.documents.front();
                             return AppSessionCaisse::depuisFirestore(premier.id(), premier.donnees());
                         });
}

Flux<std::optional<AppSessionCaisse>>
SessionCaisseRepository::ecouterSessionParId(const QString& boutiqueId, const QString& sessionId) const
{
    return convertirFlux(m_documents.ecouter(sessions(m_documents, boutiqueId).document(sessionId)),
                         [](const InstantaneDocument& session) -> std::optional<AppSessionCaisse> {
                             if (!session.existe())
                                 return std::nullopt;
                             return AppSessionCaisse::depuisFirestore(session.id(), session.donnees());
                         });
}

// Looks for an open session through the same query as the live stream, taking just its first
// value, then adds the new document. The new id is not returned: callers find the session through
// ecouterSessionOuverte.
QCoro::Task<> SessionCaisseRepository::ouvrirSession(QString auteurUid,
                                                     QString boutiqueId,
                                                     QString employeId,
                                                     std::optional<Nombre> fondOuverture)
{
    const Flux<std::optional<AppSessionCaisse>> ouvertes = ecouterSessionOuverte(boutiqueId, employeId);
    const std::optional<AppSessionCaisse> ouverte = co_await ouvertes.premier();
    if (ouverte)
        throw Erreur(QStringLiteral("Une session est déjà ouverte pour cet employé."));

    // The closing fields are created as null and filled later by cloturerSession. The opening time
    // is set by the server, so a wrong device clock does not affect it. A null float is kept
    // distinct from 0: without a float no expected amount is computed at closing, while a float of
    // 0 is a real starting amount.
    Carte champs{
        {QStringLiteral("employe_id"), Valeur(employeId)},
        {QStringLiteral("date_ouverture"), Valeur(Sentinelle::heureServeur())},
        {QStringLiteral("date_cloture"), Valeur()},
        {QStringLiteral("statut"), Valeur("ouverte")},
        {QStringLiteral("fond_ouverture_enc"), fondOuverture ? fondOuverture->versValeur() : Valeur()},
        {QStringLiteral("fond_cloture_compte_enc"), Valeur()},
        {QStringLiteral("ecart_caisse_enc"), Valeur()},
        {QStringLiteral("total_ventes_enc"), Valeur(0)},
        {QStringLiteral("nb_ventes"), Valeur(0)},
    };
    ajouterChampsAudit(champs, auteurUid);
    QCoro::Task<RefDocument> ajout =
        m_documents.ajouter(sessions(m_documents, boutiqueId), std::move(champs));
    co_await std::move(ajout);
}

// Works out what the drawer should hold from the opening float and the cash movements of the
// session. The movements are read afresh at each call and the result is not stored here;
// cloturerSession writes it when the session closes.
QCoro::Task<std::optional<Nombre>> SessionCaisseRepository::calculerMontantAttendu(QString boutiqueId,
                                                                                   AppSessionCaisse session)
{
    if (!session.fondOuvertureEnc)
        co_return std::nullopt;
    // Only movements whose mode is "especes" are fetched, because the others do not change the
    // cash in the drawer.
    const RequeteCloud especes = RequeteCloud(sessions(m_documents, boutiqueId)
                                                  .document(session.id)
                                                  .collection(QStringLiteral("mouvements_financiers")))
                                     .filtrer(QStringLiteral("mode"), OperateurFiltre::Egal, "especes");
    const InstantaneRequete mouvements = co_await m_documents.lire(especes);
    QCoro::Task<int> lectureDecimales = decimalesDeviseBoutique(m_documents, boutiqueId);
    const int decimales = co_await std::move(lectureDecimales);
    QList<MouvementEspeces> entreesSorties;
    for (const InstantaneDocument& document : mouvements.documents) {
        const AppMouvementFinancierSession m =
            AppMouvementFinancierSession::depuisFirestore(document.id(), document.donnees());
        // The type goes along with the amount, as especesAttendues needs it to tell what comes in
        // from what goes out.
        entreesSorties.append({m.type, m.montantEnc});
    }
    co_return especesAttendues(*session.fondOuvertureEnc, entreesSorties, decimales).versNombre();
}

// Closes a session in steps: refuse one already closed, compute the gap, ask for a comment if the
// gap calls for it, then write in a transaction. The refusals come before any write, so a caller
// can ask for the comment and call again with the same session.
QCoro::Task<> SessionCaisseRepository::cloturerSession(QString auteurUid,
                                                       QString boutiqueId,
                                                       QString commentaire,
                                                       std::optional<Nombre> montantCompte,
                                                       AppSessionCaisse session)
{
    const RefDocument document = sessions(m_documents, boutiqueId).document(session.id);
    const InstantaneDocument lue = co_await m_documents.lire(document);
    // An early refusal that spares the reads below. It does not replace the check in
    // ecrireCloture, since the session can still be closed by another device in between.
    if (estCloturee(lue))
        throw SessionDejaClotureeException();

    std::optional<Nombre> attendu;
    std::optional<MontantMineur> ecart;
    // Needs both a counted amount and an opening float. If either is missing, attendu and ecart
    // stay empty, the gap is saved as null and no comment is demanded.
    if (montantCompte && session.fondOuvertureEnc) {
        attendu = co_await calculerMontantAttendu(boutiqueId, session);
        if (attendu) {
            QCoro::Task<int> lectureDecimales = decimalesDeviseBoutique(m_documents, boutiqueId);
            const int decimales = co_await std::move(lectureDecimales);
            // Counted minus expected, so a shortage is negative: 95 counted for 100 expected gives
            // -5, and 105 gives 5. Both amounts use the decimals of the shop's currency, so the
            // subtraction is done in the same minor unit.
            ecart = MontantMineur(*montantCompte, decimales) - MontantMineur(*attendu, decimales);
        }
    }
    // Trimmed before the check, so a comment made of spaces counts as none.
    const QString commentaireNettoye = commentaire.trimmed();

    if (ecart) {
        const Flux<AppConfigCaisse> configs = ecouterConfigCaisse(boutiqueId);
        const AppConfigCaisse config = co_await configs.premier();
        // The threshold takes the decimals of the gap so that the two can be compared.
        const MontantMineur seuil(config.seuilEcartCommentaire, ecart->decimales());
        const MontantMineur ecartAbsolu = ecart->estNegatif() ? -*ecart : *ecart;
        // The comparison is strict and ignores the sign. With a threshold of 5, a gap of -5 passes
        // without a comment and a gap of -6 requires one. A threshold of zero or less turns the
        // rule off.
        if (seuil.estPositif() && ecartAbsolu > seuil && commentaireNettoye.isEmpty())
            throw CommentaireEcartRequisException();
    }

    Carte champs{
        {QStringLiteral("date_cloture"), Valeur(Sentinelle::heureServeur())},
        {QStringLiteral("statut"), Valeur("cloturee")},
        {QStringLiteral("fond_cloture_compte_enc"), montantCompte ? montantCompte->versValeur() : Valeur()},
        {QStringLiteral("ecart_caisse_enc"), ecart ? ecart->versValeur() : Valeur()},
    };
    // Unlike the gap, which is written as null when unknown, the expected amount and the comment
    // are added only when there is one, so the update leaves those keys untouched otherwise.
    if (attendu)
        champs.inserer(QStringLiteral("montant_attendu_enc"), attendu->versValeur());
    if (!commentaireNettoye.isEmpty())
        champs.inserer(QStringLiteral("commentaire_ecart"), commentaireNettoye);
    ajouterChampsAudit(champs, auteurUid);

    // Read again inside the write's transaction: of two devices closing at once, one succeeds.
    std::function<QCoro::Task<>(TransactionCloud&)> ecriture = [document,
                                                                champs](TransactionCloud& transaction) {
        // The fields are passed as a copy, so the function can run more than once and write the
        // same closing each time. The amounts were computed before the transaction and are not
        // recomputed in it.
        return ecrireCloture(transaction, document, champs);
    };
    QCoro::Task<> tache = m_documents.executerTransaction(std::move(ecriture));
    co_await std::move(tache);
}

Flux<QList<AppMouvementFinancierSession>>
SessionCaisseRepository::ecouterMouvementsFinanciers(const QString& boutiqueId,
                                                     const QString& sessionId) const
{
    // Takes the movements of every mode, not only the cash ones that calculerMontantAttendu reads.
    // The true flag asks for descending dates.
    const RequeteCloud requete = RequeteCloud(sessions(m_documents, boutiqueId)
                                                  .document(sessionId)
                                                  .collection(QStringLiteral("mouvements_financiers")))
                                     .trierPar(QStringLiteral("date"), true);
    return convertirFlux(m_documents.ecouter(requete), [](const InstantaneRequete& resultat) {
        QList<AppMouvementFinancierSession> mouvements;
        for (const InstantaneDocument& d : resultat.documents)
            mouvements.append(AppMouvementFinancierSession::depuisFirestore(d.id(), d.donnees()));
        return mouvements;
    });
}

QCoro::Task<PageRest<AppSessionCaisse>>
SessionCaisseRepository::lirePageSessionsClotureesRest(QString boutiqueId,
                                                       std::optional<Valeur> curseur,
                                                       QDateTime debut,
                                                       std::optional<QString> employeId,
                                                       QDateTime fin,
                                                       int taillePage)
{
    OptionsLectureCollection options;
    options.filtres.append({QStringLiteral("statut"), QStringLiteral("EQUAL"), Valeur("cloturee")});
    if (employeId)
        options.filtres.append({QStringLiteral("employe_id"), QStringLiteral("EQUAL"), Valeur(*employeId)});
    // Both bounds are on date_cloture, which is also the sort field and the cursor's field; the
    // three must change together.
    options.filtres.append({QStringLiteral("date_cloture"), QStringLiteral("GREATER_THAN_OR_EQUAL"),
                            Valeur(Horodatage::depuisQDateTime(debut))});
    // The end is pushed on by 86400 seconds, one day: a fin of 5 March at 00:00 lets in the
    // sessions closed during 5 March.
    options.filtres.append({QStringLiteral("date_cloture"), QStringLiteral("LESS_THAN_OR_EQUAL"),
                            Valeur(Horodatage::depuisQDateTime(fin.addSecs(86400)))});
    options.triChamp = QStringLiteral("date_cloture");
    options.limite = taillePage;
    options.apres = std::move(curseur);

    const ResultatListeRest resultat = co_await FirestoreRestLectureService::lireCollection(
        QStringLiteral("sessions_caisse"), QStringLiteral("boutiques/") + boutiqueId, std::move(options));
    PageRest<AppSessionCaisse> page;
    page.suite = resultat.aSuite;
    for (const DocumentRestListe& d : resultat.documents)
        page.elements.append(AppSessionCaisse::depuisFirestore(d.id, d.champs));
    if (!resultat.documents.isEmpty()) {
        // The next cursor is the closing date of the last document as stored, taken only when it
        // is a timestamp; an empty page leaves the cursor unset.
        const Valeur derniere = resultat.documents.back().champs.valeur(QStringLiteral("date_cloture"));
        if (derniere.estHorodatage())
            page.curseur = derniere;
    }
    co_return page;
}

std::shared_ptr<ListeRestPaginee<AppSessionCaisse>>
SessionCaisseRepository::listeSessionsClotureesRest(const QString& boutiqueId,
                                                    const QDateTime& debut,
                                                    const std::optional<QString>& employeId,
                                                    const QDateTime& fin)
{
    // The period and the employee are copied into the list, so all its pages keep the same
    // filters; another period needs another list. The two other functions give the list each
    // session's closing date, or none, and its id.
    return std::make_shared<ListeRestPaginee<AppSessionCaisse>>(
        [boutiqueId, debut, employeId, fin](std::optional<Valeur> curseur, int taille) {
            return lirePageSessionsClotureesRest(boutiqueId, std::move(curseur), debut, employeId, fin,
                                                 taille);
        },
        [](const AppSessionCaisse& s) -> std::optional<Horodatage> {
            if (!s.dateCloture)
                return std::nullopt;
            return Horodatage::depuisQDateTime(*s.dateCloture);
        },
        [](const AppSessionCaisse& s) { return s.id; });
}
