/*
 * Reads and writes the VAT setting kept as a map inside the shop's document: the stream converts
 * that map at each state of the document, and a save commits the changed fields and their journal
 * entry together.
 */
#include "app/data/repositories/money/config_tva_repository.h"

#include "app/data/repositories/boutique/document_boutique.h"
#include "app/data/repositories/boutique/journal_activite.h"
#include "app/data/repositories/champs_audit.h"
#include "app/data/repositories/reseau/flux_conversion.h"
#include "platform/cloud/base_documents.h"

ConfigTvaRepository::ConfigTvaRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

Flux<AppConfigTva> ConfigTvaRepository::ecouterConfigTva(const QString& boutiqueId) const
{
    return convertirFlux(m_documents.ecouter(documentBoutique(m_documents, boutiqueId)),
                         [](const InstantaneDocument& boutique) {
                             return AppConfigTva::depuisValeur(boutique.champ(QStringLiteral("config_tva")));
                         });
}

QCoro::Task<> ConfigTvaRepository::definirConfigTva(
    AppConfigTva nouvelle, QString auteurNom, QString auteurUid, AppConfigTva precedente, QString boutiqueId)
{
    // Compares against the caller's copy of the former setting; the document is not read again
    // here.
    if (nouvelle.texteComparaison() == precedente.texteComparaison())
        co_return;

    Carte champs;
    // A key such as "config_tva.x" updates one entry of the map, whereas sending config_tva whole
    // would replace it.
    for (const auto& [cle, valeur] : nouvelle.versFirestore())
        champs.inserer(QStringLiteral("config_tva.") + cle, valeur);
    ajouterChampsAudit(champs, auteurUid);

    // Sharing one batch means a failed commit leaves neither a changed setting without its entry
    // nor an entry without its change.
    LotEcritures lot = m_documents.lot();
    lot.mettreAJour(documentBoutique(m_documents, boutiqueId), std::move(champs));
    enregistrerActiviteJournal(m_documents, lot, boutiqueId, QStringLiteral("modification_parametres_tva"),
                               QStringLiteral("A modifié les paramètres de TVA"), auteurUid, auteurNom,
                               nouvelle.versFirestore(), precedente.versFirestore());
    co_await lot.valider();
}
