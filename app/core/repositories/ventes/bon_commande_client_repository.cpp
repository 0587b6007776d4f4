/*
 * Stores a shop's client orders and follows their life from draft to confirmed, cancelled or
 * converted into a sale. Creation builds the whole document and gives it to the REST numbered
 * creation, while later changes send only the fields concerned through the document database.
 * Creation and editing both get their lines and totals from ajouterContenuDocumentVente, so the
 * two store amounts worked out the same way. The two listening methods turn the stored documents
 * back into AppBonCommandeClient. Every operation finds its collection through cheminBons, which
 * ties it to one shop.
 */
#include "app/core/repositories/ventes/bon_commande_client_repository.h"

#include "app/core/repositories/ventes/contenu_document_vente.h"
#include "app/core/services/rest/creation_numerotee_rest_service.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/models/commun/ecriture_champs.h"
#include "app/data/repositories/champs_audit.h"
#include "app/data/repositories/ecoute_collection.h"
#include "platform/cloud/base_documents.h"
#include "platform/system/horloge.h"

namespace
{
QString cheminBoutique(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/") + boutiqueId;
}

// Shared by the writes and the streams, so that they all meet on the same collection: shop "b1"
// gives "boutiques/b1/bons_commande_clients".
QString cheminBons(const QString& boutiqueId)
{
    return cheminBoutique(boutiqueId) + QStringLiteral("/bons_commande_clients");
}
} // namespace

// The clock serves creerBonCommandeClient only, which hands its address to the numbered creation;
// the other writes do not use m_horloge.
BonCommandeClientRepository::BonCommandeClientRepository(BaseDocuments& documents, const Horloge& horloge)
    : m_documents(documents)
    , m_horloge(horloge)
{
}

// Puts together the full document, with every amount computed, before the one remote call. The
// parameters are taken by value because a coroutine may still need them after the caller's own
// variables are gone.
QCoro::Task<QString>
BonCommandeClientRepository::creerBonCommandeClient(QString auteurUid,
                                                    bool avecTva,
                                                    QString boutiqueId,
                                                    QString clientId,
                                                    int decimales,
                                                    std::optional<QString> devisIdOrigine,
                                                    QString bcId,
                                                    QList<AppLigneBonCommandeClient> lignes,
                                                    QString modePrix,
                                                    std::optional<QString> notes,
                                                    Nombre remiseGlobale)
{
    // Every order starts as "brouillon"; confirmer, annuler and marquerConvertiEnVente are what
    // move it on. The order's number is not put in here, since the numbered creation receives the
    // name of its field.
    Carte donnees{{QStringLiteral("client_id"), clientId},
                  {QStringLiteral("devis_id_origine"), texteOuNul(devisIdOrigine)},
                  {QStringLiteral("statut"), QStringLiteral("brouillon")}};
    // Keep this ahead of the creation: a refused price mode or VAT rate then ends the coroutine
    // before a number is asked for.
    ajouterContenuDocumentVente(donnees, avecTva, decimales, lignes, modePrix, remiseGlobale);
    donnees.inserer(QStringLiteral("notes"), texteNettoyeOuNul(notes));
    // The PDF address and the sale id are stored empty from the start; enregistrerPdfUrl and
    // marquerConvertiEnVente fill them later.
    donnees.inserer(QStringLiteral("pdf_url"), Valeur());
    donnees.inserer(QStringLiteral("converti_en_vente_id"), Valeur());
    ajouterAuteur(donnees, auteurUid);
    // The counter sits beside the orders under the same shop, at
    // "boutiques/b1/compteurs/bons_commande_clients" for shop "b1", so each shop has its own
    // sequence. donnees is moved away here and must not be read afterwards.
    QCoro::Task<QString> creation = CreationNumeroteeRestService::creer(
        AppareilIdService::identifiantOuInconnu(), QStringLiteral("numero_bc_client"), cheminBons(boutiqueId),
        cheminBoutique(boutiqueId) + QStringLiteral("/compteurs/bons_commande_clients"), bcId,
        std::move(donnees), QStringLiteral("BCC"), &m_horloge);
    // The awaited text is ignored and the caller's own bcId is given back, so the id held before
    // the call stays the one to use after it.
    co_await std::move(creation);
    co_return bcId;
}

// Recomputes all the priced fields from the lines given, so the caller must pass the complete
// list, not just the changed lines. The stored order is not read first, which leaves it to the
// caller to decide which statuses may be edited.
QCoro::Task<> BonCommandeClientRepository::modifierBonCommandeClient(QString auteurUid,
                                                                     bool avecTva,
                                                                     QString bcId,
                                                                     QString boutiqueId,
                                                                     QString clientId,
                                                                     int decimales,
                                                                     QList<AppLigneBonCommandeClient> lignes,
                                                                     QString modePrix,
                                                                     std::optional<QString> notes,
                                                                     Nombre remiseGlobale)
{
    // Only the keys placed in champs are sent. Adding statut or pdf_url here would overwrite what
    // the other methods have stored.
    Carte champs{{QStringLiteral("client_id"), clientId}};
    ajouterContenuDocumentVente(champs, avecTva, decimales, lignes, modePrix, remiseGlobale);
    champs.inserer(QStringLiteral("notes"), texteNettoyeOuNul(notes));
    ajouterChampsAudit(champs, auteurUid);
    QCoro::Task<> ecriture = m_documents.mettreAJour(
        m_documents.collection(cheminBons(boutiqueId)).document(bcId), std::move(champs));
    co_await std::move(ecriture);
}

// Not a coroutine itself: it builds the document reference and returns the task of ecrireStatut,
// which the caller must await to learn the outcome. The current status is not compared with the
// new one here.
QCoro::Task<> BonCommandeClientRepository::confirmer(QString auteurUid, QString bcId, QString boutiqueId)
{
    return ecrireStatut(m_documents, m_documents.collection(cheminBons(boutiqueId)).document(bcId),
                        QStringLiteral("confirme"), std::move(auteurUid));
}

// Works as confirmer does with another status; the order's document is kept, not deleted.
QCoro::Task<> BonCommandeClientRepository::annuler(QString auteurUid, QString bcId, QString boutiqueId)
{
    return ecrireStatut(m_documents, m_documents.collection(cheminBons(boutiqueId)).document(bcId),
                        QStringLiteral("annule"), std::move(auteurUid));
}

// Links the order to a sale whose id the caller already holds; the sale itself is not created or
// checked here.
QCoro::Task<> BonCommandeClientRepository::marquerConvertiEnVente(QString auteurUid,
                                                                  QString bonCommandeId,
                                                                  QString boutiqueId,
                                                                  QString venteId)
{
    // Status and sale id travel in the same update, so a reader does not find an order marked
    // "converti" that still lacks its sale.
    Carte champs{{QStringLiteral("statut"), QStringLiteral("converti")},
                 {QStringLiteral("converti_en_vente_id"), venteId}};
    ajouterChampsAudit(champs, auteurUid);
    QCoro::Task<> ecriture = m_documents.mettreAJour(
        m_documents.collection(cheminBons(boutiqueId)).document(bonCommandeId), std::move(champs));
    co_await std::move(ecriture);
}

// The order id comes before the shop id here, the reverse of DevisRepository::enregistrerPdfUrl.
// Both are QString, so the compiler accepts them swapped and the path would then point to another
// document.
QCoro::Task<> BonCommandeClientRepository::enregistrerPdfUrl(QString bcId, QString boutiqueId, QString url)
{
    QCoro::Task<> ecriture =
        m_documents.mettreAJour(m_documents.collection(cheminBons(boutiqueId)).document(bcId),
                                Carte{{QStringLiteral("pdf_url"), url}});
    co_await std::move(ecriture);
}

Flux<QList<AppBonCommandeClient>>
BonCommandeClientRepository::ecouterBonsCommandeClients(const QString& boutiqueId) const
{
    return ecouterCollection<AppBonCommandeClient>(m_documents, cheminBons(boutiqueId),
                                                   &AppBonCommandeClient::depuisFirestore);
}

// Listens to one document rather than the collection, hence the id added to the path: shop "b1"
// and order "c7" give "boutiques/b1/bons_commande_clients/c7".
Flux<std::optional<AppBonCommandeClient>>
BonCommandeClientRepository::ecouterBonCommandeClientUnique(const QString& boutiqueId,
                                                            const QString& bcId) const
{
    return ecouterDocumentLisible<AppBonCommandeClient>(m_documents,
                                                        cheminBons(boutiqueId) + QLatin1Char('/') + bcId,
                                                        &AppBonCommandeClient::depuisFirestore);
}
