/*
 * Streams and saves the settings maps that live as fields of the shop document. Reading goes
 * through ecouterReglage, which listens to the whole document and lets each method pick and
 * convert its own map. Saving goes through ecrireReglage for a plain update, or
 * ecrireReglageJournalise when the change must also leave a journal entry. Both replace the whole
 * map under one key, so the caller's record must be complete, and both add the audit fields for
 * the author.
 */
#include "app/core/repositories/caisse/session_caisse_repository.h"

#include "app/data/repositories/boutique/document_boutique.h"
#include "app/data/repositories/boutique/journal_activite.h"
#include "app/data/repositories/champs_audit.h"
#include "app/data/repositories/reseau/flux_conversion.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"

SessionCaisseRepository::SessionCaisseRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

// T cannot be deduced and is named by each caller; F is the caller's lambda. The template is
// defined in this source file, so it can be used only from here.
template <typename T, typename F>
Flux<T> SessionCaisseRepository::ecouterReglage(const QString& boutiqueId, F lire) const
{
    // The listener covers the whole shop document, so a change to another field can also produce a
    // new value with unchanged settings. The reader is captured by copy because the stream
    // outlives this call.
    return convertirFlux(
        m_documents.ecouter(documentBoutique(m_documents, boutiqueId)),
        [lire](const InstantaneDocument& boutique) -> T { return lire(boutique.donnees()); });
}

Flux<AppConfigCaisse> SessionCaisseRepository::ecouterConfigCaisse(const QString& boutiqueId) const
{
    // The map is passed on as a Valeur, without a check here: depuisValeur is where defaults and
    // wrong kinds are dealt with.
    return ecouterReglage<AppConfigCaisse>(boutiqueId, [](const Carte& d) {
        return AppConfigCaisse::depuisValeur(d.valeur(QStringLiteral("config_caisse")));
    });
}

Flux<AppConfigStockSortie> SessionCaisseRepository::ecouterConfigStockSortie(const QString& boutiqueId) const
{
    return ecouterReglage<AppConfigStockSortie>(boutiqueId, [](const Carte& d) {
        return AppConfigStockSortie::depuisValeur(d.valeur(QStringLiteral("config_stock_sortie")));
    });
}

Flux<AppConfigIdentificationClient>
SessionCaisseRepository::ecouterConfigIdentificationClient(const QString& boutiqueId) const
{
    return ecouterReglage<AppConfigIdentificationClient>(boutiqueId, [](const Carte& d) {
        return AppConfigIdentificationClient::depuisValeur(
            d.valeur(QStringLiteral("config_identification_client")));
    });
}

Flux<AppConfigRdvEnLigne> SessionCaisseRepository::ecouterConfigRdvEnLigne(const QString& boutiqueId) const
{
    return ecouterReglage<AppConfigRdvEnLigne>(boutiqueId, [](const Carte& d) {
        return AppConfigRdvEnLigne::depuisValeur(d.valeur(QStringLiteral("config_rdv_en_ligne")));
    });
}

Flux<AppInfosFacturation> SessionCaisseRepository::ecouterInfosFacturation(const QString& boutiqueId) const
{
    return ecouterReglage<AppInfosFacturation>(boutiqueId, [](const Carte& d) {
        return AppInfosFacturation::depuisValeur(d.valeur(QStringLiteral("infos_facturation")));
    });
}

Flux<AppConfigImpression> SessionCaisseRepository::ecouterConfigImpression(const QString& boutiqueId) const
{
    return ecouterReglage<AppConfigImpression>(boutiqueId, [](const Carte& d) {
        return AppConfigImpression::depuisValeur(d.valeur(QStringLiteral("config_impression")));
    });
}

QCoro::Task<>
SessionCaisseRepository::ecrireReglage(QString auteurUid, QString boutiqueId, QString cle, Carte valeur)
{
    // The field is the top-level key itself, not a path inside the map: a key missing from valeur
    // is gone from the stored map after the update, while the other fields of the shop document
    // stay.
    Carte champs{{cle, Valeur(std::move(valeur))}};
    ajouterChampsAudit(champs, auteurUid);
    co_await m_documents.mettreAJour(documentBoutique(m_documents, boutiqueId), std::move(champs));
}

// Puts the setting and its journal entry in one batch, so that they are saved together or not at
// all. donneesAvant comes from the caller and is not read again here, so the journal tells the
// change as the caller saw it.
QCoro::Task<> SessionCaisseRepository::ecrireReglageJournalise(QString boutiqueId,
                                                               QString auteurUid,
                                                               QString auteurNom,
                                                               QString cle,
                                                               Carte nouvelle,
                                                               Carte donneesAvant,
                                                               QString typeAction,
                                                               QString description)
{
    // nouvelle is copied and not moved, because the comparison and the journal entry below still
    // need it.
    Carte champs{{cle, Valeur(nouvelle)}};
    ajouterChampsAudit(champs, auteurUid);
    LotEcritures lot = m_documents.lot();
    lot.mettreAJour(documentBoutique(m_documents, boutiqueId), std::move(champs));
    // Compares the full text of both maps. When they are equal only the journal entry is skipped:
    // the setting and its audit fields are written all the same.
    if (texteComplet(Valeur(donneesAvant)) != texteComplet(Valeur(nouvelle)))
        enregistrerActiviteJournal(m_documents, lot, boutiqueId, typeAction, description, auteurUid,
                                   auteurNom, nouvelle, donneesAvant);
    // The operations above are only gathered in the batch; nothing is sent before this call.
    co_await lot.valider();
}

QCoro::Task<> SessionCaisseRepository::definirModeCaisse(
    QString boutiqueId, QString auteurUid, QString auteurNom, AppConfigCaisse c, Carte donneesAvant)
{
    // Must come before the conversion. With the mode changed from "session_fond" to another and a
    // default float of 50000 still in the record, the float is cleared here and saved as null, not
    // left behind as a stale amount.
    if (c.mode != QLatin1String("session_fond"))
        c.fondDefautEnc.reset();
    Carte config = c.versFirestore();
    co_await ecrireReglageJournalise(
        std::move(boutiqueId), std::move(auteurUid), std::move(auteurNom), QStringLiteral("config_caisse"),
        std::move(config), std::move(donneesAvant), QStringLiteral("modification_parametres_caisse"),
        QStringLiteral("A modifié les paramètres de caisse"));
}

QCoro::Task<> SessionCaisseRepository::definirConfigRdvEnLigne(
    QString auteurNom, QString auteurUid, QString boutiqueId, AppConfigRdvEnLigne c, Carte donneesAvant)
{
    Carte config = c.versFirestore();
    // Mind the order of the texts: this method takes the author's name first, whereas the helper
    // wants the shop, the uid, then the name. All three are QString, so a swap would compile and
    // write to the wrong document.
    co_await ecrireReglageJournalise(std::move(boutiqueId), std::move(auteurUid), std::move(auteurNom),
                                     QStringLiteral("config_rdv_en_ligne"), std::move(config),
                                     std::move(donneesAvant),
                                     QStringLiteral("modification_parametres_rdv_en_ligne"),
                                     QStringLiteral("A modifié les paramètres de RDV en ligne"));
}

QCoro::Task<>
SessionCaisseRepository::definirStrategieStockSortie(QString auteurUid, QString boutiqueId, QString strategie)
{
    // The map holds this single key, so the update removes whatever else was stored under
    // config_stock_sortie.
    Carte config{{QStringLiteral("strategie"), Valeur(std::move(strategie))}};
    co_await ecrireReglage(std::move(auteurUid), std::move(boutiqueId), QStringLiteral("config_stock_sortie"),
                           std::move(config));
}

QCoro::Task<> SessionCaisseRepository::definirConfigIdentificationClient(
    QString auteurUid, QString boutiqueId, bool telephoneActive, bool qrActif, bool carteActive)
{
    // The three switches are written together, so a caller changing one must pass the current
    // state of the two others.
    Carte config{{QStringLiteral("telephone_active"), Valeur(telephoneActive)},
                 {QStringLiteral("qr_actif"), Valeur(qrActif)},
                 {QStringLiteral("carte_active"), Valeur(carteActive)}};
    co_await ecrireReglage(std::move(auteurUid), std::move(boutiqueId),
                           QStringLiteral("config_identification_client"), std::move(config));
}

QCoro::Task<> SessionCaisseRepository::definirInfosFacturation(QString auteurUid,
                                                               QString boutiqueId,
                                                               AppInfosFacturation infos,
                                                               Carte stockee)
{
    // The caller's stored map is the base of the conversion, which keeps keys the record does not
    // know; with the default empty map there is nothing to carry over.
    co_await ecrireReglage(std::move(auteurUid), std::move(boutiqueId), QStringLiteral("infos_facturation"),
                           infos.versFirestoreSur(stockee));
}

QCoro::Task<> SessionCaisseRepository::definirConfigImpression(QString auteurUid,
                                                               QString boutiqueId,
                                                               QString documentParDefaut,
                                                               QString typeImprimante)
{
    // Starts from a default record and goes through versFirestore, so the stored keys stay those
    // of AppConfigImpression. Both parameters are texts and easy to swap at the call.
    AppConfigImpression config;
    config.typeImprimante = std::move(typeImprimante);
    config.documentParDefaut = std::move(documentParDefaut);
    co_await ecrireReglage(std::move(auteurUid), std::move(boutiqueId), QStringLiteral("config_impression"),
                           config.versFirestore());
}
