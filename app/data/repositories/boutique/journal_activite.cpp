/*
 * Builds activity journal entries and adds them to a write the caller already has under way,
 * either a batch or a transaction. Both overloads get the same reference and fields from
 * entreeJournal and differ only in the object that receives them. Because the entry travels with
 * the change it describes, neither can be stored without the other. The last function picks the
 * author name that callers may pass in.
 */
#include "app/data/repositories/boutique/journal_activite.h"

#include "app/data/local/appareil_id_service.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/transaction_cloud.h"
#include "platform/cloud/utilisateur_cloud.h"

namespace
{

// The new entry's reference and fields.
std::pair<RefDocument, Carte> entreeJournal(BaseDocuments& documents,
                                            const QString& boutiqueId,
                                            const QString& typeAction,
                                            const QString& description,
                                            const QString& auteurId,
                                            const QString& auteurNom,
                                            const Carte& donneesApres,
                                            const std::optional<Carte>& donneesAvant)
{
    // The new document reference only reserves an id; nothing is stored until the caller's batch
    // or transaction is committed. A fresh id for each call means that two identical actions give
    // two entries.
    const RefDocument entree = documents.collection(QStringLiteral("boutiques"))
                                   .document(boutiqueId)
                                   .collection(QStringLiteral("journal_activite"))
                                   .nouveauDocument();
    // The keys are the same in every entry: when there is no earlier state, donnees_avant is
    // present with null instead of being left out. The date is a marker filled in by the server,
    // so entries from devices with differing clocks share one time base.
    return {entree, Carte{
                        {QStringLiteral("type_action"), Valeur(typeAction)},
                        {QStringLiteral("description"), Valeur(description)},
                        {QStringLiteral("auteur_id"), Valeur(auteurId)},
                        {QStringLiteral("auteur_nom"), Valeur(auteurNom)},
                        {QStringLiteral("date"), Valeur(Sentinelle::heureServeur())},
                        {QStringLiteral("donnees_avant"), donneesAvant ? Valeur(*donneesAvant) : Valeur()},
                        {QStringLiteral("donnees_apres"), Valeur(donneesApres)},
                        {QStringLiteral("appareil_id"), Valeur(AppareilIdService::identifiantOuInconnu())},
                    }};
}

} // namespace

// Adds the entry to a batch. The call completes without waiting, so it can sit between the
// caller's other writes; if the batch is dropped before it is committed, the entry goes with it.
void enregistrerActiviteJournal(BaseDocuments& documents,
                                LotEcritures& lot,
                                const QString& boutiqueId,
                                const QString& typeAction,
                                const QString& description,
                                const QString& auteurId,
                                const QString& auteurNom,
                                const Carte& donneesApres,
                                const std::optional<Carte>& donneesAvant)
{
    auto [entree, champs] = entreeJournal(documents, boutiqueId, typeAction, description, auteurId, auteurNom,
                                          donneesApres, donneesAvant);
    // The entry is set on a newly generated id, so it creates a document and does not overwrite an
    // earlier entry.
    lot.definir(entree, std::move(champs));
}

// Adds the entry to a transaction. Firestore wants all reads of a transaction done before its
// first write, and this counts as a write, so call it after the last read. If the transaction
// function is run again, the entry is built again under another id, and only the committed run
// leaves one.
void enregistrerActiviteJournal(BaseDocuments& documents,
                                TransactionCloud& transaction,
                                const QString& boutiqueId,
                                const QString& typeAction,
                                const QString& description,
                                const QString& auteurId,
                                const QString& auteurNom,
                                const Carte& donneesApres,
                                const std::optional<Carte>& donneesAvant)
{
    auto [entree, champs] = entreeJournal(documents, boutiqueId, typeAction, description, auteurId, auteurNom,
                                          donneesApres, donneesAvant);
    transaction.definir(entree, std::move(champs));
}

// Gives the first text that is not empty, so the result is never empty. The texts are not trimmed:
// a display name made of spaces is used as it is.
QString nomAuteurJournal(const UtilisateurCloud& utilisateur)
{
    if (!utilisateur.nomAffiche.isEmpty())
        return utilisateur.nomAffiche;
    if (!utilisateur.email.isEmpty())
        return utilisateur.email;
    return QStringLiteral("Utilisateur");
}
