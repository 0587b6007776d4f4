/*
 * Stores a shop's quotes: creates them with a number given by the backend, edits them, records
 * their status, conversion and PDF, and streams them back as AppDevis. Creation makes two remote
 * calls in a fixed order, the number and then the document that carries it. The later writes are
 * partial updates through the document database. Priced fields come from
 * ajouterContenuDocumentVente in both creation and editing, so an edited quote is totalled by the
 * same code as a new one.
 */
#include "app/core/repositories/ventes/devis_repository.h"

#include "app/core/repositories/ventes/contenu_document_vente.h"
#include "app/core/services/appel_fonction_serveur.h"
#include "app/core/services/rest/firestore_rest_write_service.h"
#include "app/data/models/commun/ecriture_champs.h"
#include "app/data/repositories/champs_audit.h"
#include "app/data/repositories/ecoute_collection.h"
#include "platform/cloud/base_documents.h"
#include "platform/system/horloge.h"

namespace
{
QString cheminDevis(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/%1/devis").arg(boutiqueId);
}

// Gives the expiry date a value even when there is none, so the key is always written.
// modifierDevis relies on this: leaving the key out would keep the old date.
Valeur dateOuNul(const std::optional<QDateTime>& date)
{
    return date ? Valeur(Horodatage::depuisQDateTime(*date)) : Valeur();
}
} // namespace

// The clock is read only by creerDevis, for the two dates of a new quote.
DevisRepository::DevisRepository(BaseDocuments& documents, const Horloge& horloge)
    : m_documents(documents)
    , m_horloge(horloge)
{
}

// Each step needs the one before it: totals, number, document. If the last step fails, calling
// again asks the backend for another number, since nothing is remembered between calls.
QCoro::Task<QString> DevisRepository::creerDevis(QString auteurUid,
                                                 QString boutiqueId,
                                                 QString clientId,
                                                 QList<AppLigneDevis> lignes,
                                                 Nombre remiseGlobale,
                                                 bool avecTva,
                                                 QString modePrix,
                                                 int decimales,
                                                 std::optional<QDateTime> dateExpiration,
                                                 std::optional<QString> notes)
{
    const QString numero = QStringLiteral("numero_devis");
    // The number's key is reserved here, ahead of the other fields, and receives its value once
    // the backend has answered.
    Carte donnees{{numero, QString()},
                  {QStringLiteral("client_id"), clientId},
                  {QStringLiteral("statut"), QStringLiteral("brouillon")},
                  {QStringLiteral("date_expiration"), dateOuNul(dateExpiration)}};
    // Placed before the number is requested, so that lines which cannot be priced do not use up a
    // number.
    ajouterContenuDocumentVente(donnees, avecTva, decimales, lignes, modePrix, remiseGlobale);

    QCoro::Task<Carte> appel = CloudFunctionsRestService::call(
        QStringLiteral("genererNumeroDevis"), Carte{{QStringLiteral("boutiqueId"), boutiqueId}});
    const Carte resultat = co_await std::move(appel);
    const Valeur numeroDonne = resultat.valeur(QStringLiteral("numero"));
    // Anything but text is refused, so an answer holding the number 12 instead of a text stops the
    // creation here, before a document is written without a usable number.
    if (!numeroDonne.estTexte())
        throw Erreur(QStringLiteral("Numéro de devis manquant dans la réponse du serveur."));
    // Replaces the value reserved at the start; an insertion is not needed as the key is already
    // there.
    donnees[numero] = numeroDonne;

    donnees.inserer(QStringLiteral("notes"), texteNettoyeOuNul(notes));
    // Both start empty and have their own writer later: enregistrerPdfUrl for the first,
    // marquerConverti for the second.
    donnees.inserer(QStringLiteral("pdf_url"), Valeur());
    donnees.inserer(QStringLiteral("converti_en"), Valeur());
    ajouterAuteur(donnees, auteurUid);
    // The clock is read once, so a new quote has equal date_creation and modif_timestamp. Two
    // readings could differ slightly and make it look modified after its creation.
    const Horodatage maintenant = m_horloge.maintenant();
    donnees.inserer(QStringLiteral("date_creation"), maintenant);
    donnees.inserer(QStringLiteral("modif_timestamp"), maintenant);
    QCoro::Task<QString> creation =
        FirestoreRestWriteService::creerDocument(cheminDevis(boutiqueId), std::move(donnees));
    // The id is known only now, as none was passed in. This differs from client orders, where the
    // caller chooses the id beforehand.
    co_return co_await std::move(creation);
}

// Replaces the line list and recomputes every total, so the caller passes all the lines, including
// the unchanged ones. It reads nothing first and does not look at the quote's status.
QCoro::Task<> DevisRepository::modifierDevis(QString auteurUid,
                                             QString boutiqueId,
                                             QString devisId,
                                             QString clientId,
                                             QList<AppLigneDevis> lignes,
                                             Nombre remiseGlobale,
                                             bool avecTva,
                                             QString modePrix,
                                             int decimales,
                                             std::optional<QDateTime> dateExpiration,
                                             std::optional<QString> notes)
{
    // The map holds only what an edit may change. A key added here would be overwritten in the
    // stored quote at each edit.
    Carte champs{{QStringLiteral("client_id"), clientId}};
    ajouterContenuDocumentVente(champs, avecTva, decimales, lignes, modePrix, remiseGlobale);
    champs.inserer(QStringLiteral("date_expiration"), dateOuNul(dateExpiration));
    champs.inserer(QStringLiteral("notes"), texteNettoyeOuNul(notes));
    ajouterChampsAudit(champs, auteurUid);
    QCoro::Task<> ecriture = m_documents.mettreAJour(
        m_documents.collection(cheminDevis(boutiqueId)).document(devisId), std::move(champs));
    co_await std::move(ecriture);
}

// The status is passed on as given, with no list of accepted values and no check of the present
// one here, whereas client orders have a method for each status.
QCoro::Task<>
DevisRepository::changerStatut(QString auteurUid, QString boutiqueId, QString devisId, QString statut)
{
    return ecrireStatut(m_documents, m_documents.collection(cheminDevis(boutiqueId)).document(devisId),
                        std::move(statut), std::move(auteurUid));
}

// Records what the quote became. The statut field is not touched, so a caller that also wants
// another status must call changerStatut.
QCoro::Task<> DevisRepository::marquerConverti(
    QString auteurUid, QString boutiqueId, QString devisId, QString nouveauId, QString type)
{
    // The pair sits in one field so that type and id change together: type "t" with nouveauId "v3"
    // stores converti_en as {type: "t", id: "v3"}. The parameters come in the other order, the id
    // before the type.
    Carte champs{{QStringLiteral("converti_en"),
                  Carte{{QStringLiteral("type"), type}, {QStringLiteral("id"), nouveauId}}}};
    ajouterChampsAudit(champs, auteurUid);
    QCoro::Task<> ecriture = m_documents.mettreAJour(
        m_documents.collection(cheminDevis(boutiqueId)).document(devisId), std::move(champs));
    co_await std::move(ecriture);
}

// Takes the shop id first and the quote id second, the opposite of the client orders' method of
// the same name; swapped arguments would still compile.
QCoro::Task<> DevisRepository::enregistrerPdfUrl(QString boutiqueId, QString devisId, QString url)
{
    QCoro::Task<> ecriture =
        m_documents.mettreAJour(m_documents.collection(cheminDevis(boutiqueId)).document(devisId),
                                Carte{{QStringLiteral("pdf_url"), url}});
    co_await std::move(ecriture);
}

// depuisFirestore does the conversion of each document, so a change to the stored fields must be
// matched there.
Flux<QList<AppDevis>> DevisRepository::ecouterDevis(const QString& boutiqueId) const
{
    return ecouterCollection<AppDevis>(m_documents, cheminDevis(boutiqueId), &AppDevis::depuisFirestore);
}

// Adds the quote id to the collection path to follow a single document: shop "b1" and quote "d4"
// give "boutiques/b1/devis/d4".
Flux<std::optional<AppDevis>> DevisRepository::ecouterDevisUnique(const QString& boutiqueId,
                                                                  const QString& devisId) const
{
    return ecouterDocumentLisible<AppDevis>(m_documents, cheminDevis(boutiqueId) + QLatin1Char('/') + devisId,
                                            &AppDevis::depuisFirestore);
}
