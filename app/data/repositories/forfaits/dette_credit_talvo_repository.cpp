/*
 * Reads the debts, their repayments and the debtors straight from the database, and leaves the
 * changes to server functions. The live reads turn each snapshot into model objects through a
 * shared stream conversion, while the list of dealers is a single read. The three changes each
 * build a map of arguments and hand it to one helper, which adds the device id, makes the call and
 * translates a refusal. Nothing here updates a debt document itself: a change shows up through the
 * listening streams once the server has written it.
 */
#include "app/data/repositories/forfaits/dette_credit_talvo_repository.h"

#include <algorithm>

#include "app/data/local/appareil_id_service.h"
#include "app/data/models/forfaits/app_dette_credit_talvo.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/data/repositories/reseau/flux_conversion.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/fonctions_cloud.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

namespace
{

const QString collectionDettes = QStringLiteral("dettes_credit_talvo");
constexpr int maxDettes = 200;

// Shared by the debt listener and the repayments path, which appends its subcollection to it.
QString cheminDette(const QString& detteId)
{
    return collectionDettes + QLatin1Char('/') + detteId;
}

// An absent text is sent as an explicit null, so the key is present in the arguments either way.
Valeur texteOuNul(const std::optional<QString>& texte)
{
    return texte ? Valeur(*texte) : Valeur();
}

// One call of a debt function; its refusal becomes a plain error with the server's message.
QCoro::Task<>
appelerFonctionDette(FonctionsCloud& fonctions, QString nom, Carte arguments, QString idOperation)
{
    // Added here so that the three calls carry the device id without their callers having to
    // supply it.
    arguments.inserer(QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu());
    // The refusal is kept here and thrown after the handler has ended, so the new Erreur is not
    // raised while the ErreurCloud is still being handled.
    std::optional<Erreur> refus;
    try {
        co_await fonctions.appeler(nom, Valeur(std::move(arguments)), idOperation);
    } catch (const ErreurCloud& e) {
        // A network failure is rethrown unchanged: the server has not refused anything, and the
        // caller can still recognise the ErreurCloud.
        if (e.estEchecReseau())
            throw;
        // With an empty message and the code "not-found", the text becomes "Erreur serveur
        // (not-found)."
        refus.emplace(e.message().isEmpty()
                          ? QStringLiteral("Erreur serveur (") + e.code() + QStringLiteral(").")
                          : e.message());
    }
    if (refus)
        throw *refus;
}

} // namespace

DetteCreditTalvoRepository::DetteCreditTalvoRepository(BaseDocuments& documents, FonctionsCloud& fonctions)
    : m_documents(documents)
    , m_fonctions(fonctions)
{
}

QCoro::Task<QList<AppActeurDebiteur>> DetteCreditTalvoRepository::chargerActeursActifs()
{
    // The query filters on statut alone; the life-cycle condition is applied below to the
    // documents it returns, so actors at other stages are read too and then dropped.
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(QStringLiteral("reseau")))
            .filtrer(QStringLiteral("statut"), OperateurFiltre::Egal, Valeur(QStringLiteral("actif")));
    const InstantaneRequete actifs = co_await m_documents.lire(requete);
    QList<AppActeurDebiteur> acteurs;
    for (const InstantaneDocument& d : actifs.documents) {
        if (d.donnees().valeur(QStringLiteral("statut_cycle_vie")) == Valeur(QStringLiteral("dealer")))
            acteurs.append(AppActeurDebiteur::depuisFirestore(d.id(), d.donnees()));
    }
    // A stable sort keeps actors whose names differ only by case in the order the query gave them.
    std::stable_sort(acteurs.begin(), acteurs.end(),
                     [](const AppActeurDebiteur& a, const AppActeurDebiteur& b) {
                         return a.nom.toLower() < b.nom.toLower();
                     });
    co_return acteurs;
}

Flux<QList<AppDetteCreditTalvo>> DetteCreditTalvoRepository::ecouterDettes() const
{
    // The true asks for descending order, which makes the limit keep the newest debts and drop the
    // oldest.
    const RequeteCloud requete = RequeteCloud(m_documents.collection(collectionDettes))
                                     .trierPar(QStringLiteral("date_creation"), true)
                                     .limiter(maxDettes);
    return ecouterRequete<AppDetteCreditTalvo>(m_documents, requete, &AppDetteCreditTalvo::depuisFirestore);
}

Flux<std::optional<AppDetteCreditTalvo>>
DetteCreditTalvoRepository::ecouterDette(const QString& detteId) const
{
    return convertirFlux(m_documents.ecouter(m_documents.document(cheminDette(detteId))),
                         [](const InstantaneDocument& d) {
                             // A missing document is a value of the stream, not an error, so the
                             // listener stays on and delivers the debt if it is created later.
                             if (!d.existe())
                                 return std::optional<AppDetteCreditTalvo>();
                             return std::optional(AppDetteCreditTalvo::depuisFirestore(d.id(), d.donnees()));
                         });
}

Flux<double> DetteCreditTalvoRepository::ecouterOvamiActeur(const QString& acteurId) const
{
    return convertirFlux(m_documents.ecouter(m_documents.document(QStringLiteral("reseau/") + acteurId)),
                         [](const InstantaneDocument& d) {
                             if (!d.existe())
                                 return 0.0;
                             const Valeur& wallet = d.donnees().valeur(QStringLiteral("wallet_enc"));
                             // The database may hold the balance as an integer or as a real, so
                             // both are accepted: 1500 and 1500.0 each give 1500.0. A value of
                             // another type counts as 0.
                             return wallet.estEntier() ? double(wallet.versEntier())
                                    : wallet.estReel() ? wallet.versReel()
                                                       : 0.0;
                         });
}

Flux<QList<credit::AppRemboursementDette>>
DetteCreditTalvoRepository::ecouterRemboursements(const QString& detteId) const
{
    // No limit here, unlike the list of debts: the full history of one debt is followed, except
    // repayments without a date, which the ordering leaves out.
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(cheminDette(detteId) + QStringLiteral("/remboursements")))
            .trierPar(QStringLiteral("date"), true);
    return ecouterRequete<credit::AppRemboursementDette>(m_documents, requete,
                                                         &credit::AppRemboursementDette::depuisFirestore);
}

QCoro::Task<> DetteCreditTalvoRepository::envoyerEnDette(QString acteurId,
                                                         qint64 creditsTalvo,
                                                         QString detteId,
                                                         qint64 montantFcfa,
                                                         QString motif,
                                                         std::optional<QString> notes)
{
    // The caller chooses detteId before the call, and it serves as both argument and operation id.
    // Repeating a failed call with the same detteId therefore repeats the same operation id,
    // whereas a new one would make it a different operation.
    Carte arguments;
    arguments.inserer(QStringLiteral("detteId"), detteId);
    arguments.inserer(QStringLiteral("acteurId"), acteurId);
    arguments.inserer(QStringLiteral("creditsTalvo"), creditsTalvo);
    arguments.inserer(QStringLiteral("montantFcfa"), montantFcfa);
    arguments.inserer(QStringLiteral("motif"), motif);
    arguments.inserer(QStringLiteral("notes"), texteOuNul(notes));
    co_await appelerFonctionDette(m_fonctions, QStringLiteral("crediterEnDetteTalvo"), std::move(arguments),
                                  detteId);
}

QCoro::Task<> DetteCreditTalvoRepository::enregistrerRemboursement(QString detteId,
                                                                   qint64 montantFcfa,
                                                                   QString moyen,
                                                                   std::optional<QString> notes,
                                                                   std::optional<QString> reference,
                                                                   QString remboursementId)
{
    // The operation id is remboursementId, not detteId, because one debt can receive several
    // repayments and each needs an identity of its own. Keep the same id when retrying one
    // repayment. Without a reference or notes, null is sent.
    Carte arguments;
    arguments.inserer(QStringLiteral("detteId"), detteId);
    arguments.inserer(QStringLiteral("remboursementId"), remboursementId);
    arguments.inserer(QStringLiteral("montantFcfa"), montantFcfa);
    arguments.inserer(QStringLiteral("moyen"), moyen);
    arguments.inserer(QStringLiteral("reference"), texteOuNul(reference));
    arguments.inserer(QStringLiteral("notes"), texteOuNul(notes));
    co_await appelerFonctionDette(m_fonctions, QStringLiteral("enregistrerRemboursementDette"),
                                  std::move(arguments), remboursementId);
}

QCoro::Task<> DetteCreditTalvoRepository::prelevementOvami(
    QString detteId, bool informationPrealable, qint64 montantFcfa, QString notes, QString remboursementId)
{
    // Here notes is a plain text, so an empty one is sent as "" and not as null.
    // informationPrealable is passed on as given; no check is made on it before the call.
    Carte arguments;
    arguments.inserer(QStringLiteral("detteId"), detteId);
    arguments.inserer(QStringLiteral("remboursementId"), remboursementId);
    arguments.inserer(QStringLiteral("montantFcfa"), montantFcfa);
    arguments.inserer(QStringLiteral("notes"), notes);
    arguments.inserer(QStringLiteral("informationPrealable"), informationPrealable);
    co_await appelerFonctionDette(m_fonctions, QStringLiteral("prelevementOvamiSurDette"),
                                  std::move(arguments), remboursementId);
}
