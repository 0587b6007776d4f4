/*
 * Front door to the documents, choosing between the backend and the local copy. Reads ask
 * depuisCopie first, go to m_client when it answers false, and record what they get through
 * m_ecoute so that the copy follows. Writes, single or in a batch, are handed to m_ecoute as a
 * list. Counts and transactions need the backend and have no local fallback.
 */
#include "platform/cloud/base_documents.h"

#include <utility>

#include "platform/cloud/erreur_cloud.h"

namespace
{

[[noreturn]] void horsLigne()
{
    throw ErreurCloud(QStringLiteral("unavailable"),
                      QStringLiteral("Le serveur est injoignable : l'appareil est hors ligne."), {}, true);
}

[[noreturn]] void absentDuCache(const QString& chemin)
{
    throw ErreurCloud(QStringLiteral("unavailable"),
                      QStringLiteral("Le document %1 n'est pas dans la copie locale.").arg(chemin));
}

void refuserCache()
{
    throw ErreurCloud(
        QStringLiteral("unavailable"),
        QStringLiteral("Aucune copie locale n'est tenue : la lecture depuis le cache est impossible."));
}

} // namespace

// m_ecoute is built from m_client, so m_client must be declared before it in the class: members
// are initialised in declaration order.
BaseDocuments::BaseDocuments(const OptionsCloud& options,
                             TransportHttp& transport,
                             const Horloge& horloge,
                             ClientDocumentsRest::FournisseurJeton jeton)
    : m_client(options, transport, jeton)
    , m_ecoute(options, m_client, horloge, jeton)
{
}

// Tells whether a read must use the local copy, and throws when the requested source cannot be
// served. Online, just Cache gives true; offline, a source other than Serveur gives true provided
// a copy is kept.
bool BaseDocuments::depuisCopie(SourceLecture source) const
{
    if (source == SourceLecture::Cache && !m_ecoute.aCopieLocale()) {
        refuserCache();
    }
    if (!m_ecoute.enLigne() && source == SourceLecture::Serveur) {
        horsLigne();
    }
    if (!m_ecoute.enLigne() && !m_ecoute.aCopieLocale()) {
        horsLigne();
    }
    return source == SourceLecture::Cache || !m_ecoute.enLigne();
}

QCoro::Task<InstantaneDocument> BaseDocuments::lire(RefDocument document, SourceLecture source)
{
    if (!depuisCopie(source)) {
        std::optional<DocumentDistant> lu;
        // A flag, because the local read must be awaited and co_await is not allowed inside a
        // catch block.
        bool injoignable = false;
        try {
            lu = co_await m_client.lire(document.chemin());
        } catch (const ErreurCloud& e) {
            // The connection can fail while enLigne() still says true. The copy then stands in,
            // unless the caller insisted on the server or no copy is kept; errors other than
            // network failures always go up.
            if (!e.estEchecReseau() || source == SourceLecture::Serveur || !m_ecoute.aCopieLocale()) {
                throw;
            }
            injoignable = true;
        }
        if (!injoignable) {
            if (lu) {
                m_ecoute.enregistrerLus({*lu});
            } else {
                // The absence is recorded too, so the copy can learn that the document is gone.
                m_ecoute.enregistrerLus({}, {document.chemin()});
            }
            co_return InstantaneDocument(std::move(document), lu.has_value(), lu ? lu->champs : Carte());
        }
    }
    QCoro::Task<std::optional<InstantaneDocument>> lecture = m_ecoute.lireLocal(document);
    std::optional<InstantaneDocument> local = co_await lecture;
    // No result means the copy knows nothing of the document, which is an error here and not a
    // document reported as absent.
    if (!local) {
        absentDuCache(document.chemin());
    }
    co_return std::move(*local);
}

QCoro::Task<InstantaneRequete> BaseDocuments::lire(RequeteCloud requete, SourceLecture source)
{
    if (!depuisCopie(source)) {
        std::vector<DocumentDistant> lus;
        bool injoignable = false;
        try {
            lus = co_await m_client.executer(requete);
        } catch (const ErreurCloud& e) {
            if (!e.estEchecReseau() || source == SourceLecture::Serveur || !m_ecoute.aCopieLocale()) {
                throw;
            }
            injoignable = true;
        }
        if (!injoignable) {
            // No absent path is passed, unlike for a single document: missing from a query's
            // results does not prove that a document is gone.
            m_ecoute.enregistrerLus(lus);
            InstantaneRequete resultat;
            for (const DocumentDistant& d : lus) {
                // A one-off read has no earlier state, so each document is reported as added. Its
                // index is the list's size before the push: three documents get 0, 1 and 2.
                InstantaneDocument doc(RefDocument(d.chemin), true, d.champs);
                resultat.changements.push_back({ChangementDocument::Genre::Ajoute, doc, -1,
                                                static_cast<int>(resultat.documents.size())});
                resultat.documents.push_back(std::move(doc));
            }
            co_return resultat;
        }
    }
    QCoro::Task<InstantaneRequete> lecture = m_ecoute.lireLocal(requete);
    // An empty result is returned as it is, without the error that a single missing document
    // raises.
    InstantaneRequete local = co_await lecture;
    co_return local;
}

QCoro::Task<qint64> BaseDocuments::compter(RequeteCloud requete)
{
    if (!m_ecoute.enLigne()) {
        horsLigne();
    }
    co_return co_await m_client.compter(requete);
}

// Connectivity is not checked here, unlike in compter: an offline write is left to m_ecoute.
QCoro::Task<> BaseDocuments::ecrire(EcritureCloud ecriture)
{
    std::vector<EcritureCloud> ecritures;
    ecritures.push_back(std::move(ecriture));
    co_await m_ecoute.ecrire(std::move(ecritures));
}

// definir, fusionner, mettreAJour and supprimer differ just in the Genre they pass on, which
// decides how the fields combine with the existing document.
QCoro::Task<> BaseDocuments::definir(RefDocument document, Carte champs)
{
    co_await ecrire(EcritureCloud(EcritureCloud::Genre::Definir, document.chemin(), std::move(champs)));
}

QCoro::Task<> BaseDocuments::fusionner(RefDocument document, Carte champs)
{
    co_await ecrire(EcritureCloud(EcritureCloud::Genre::Fusionner, document.chemin(), std::move(champs)));
}

QCoro::Task<> BaseDocuments::mettreAJour(RefDocument document, Carte champs)
{
    co_await ecrire(EcritureCloud(EcritureCloud::Genre::MettreAJour, document.chemin(), std::move(champs)));
}

QCoro::Task<> BaseDocuments::supprimer(RefDocument document)
{
    co_await ecrire(EcritureCloud(EcritureCloud::Genre::Supprimer, document.chemin()));
}

QCoro::Task<RefDocument> BaseDocuments::ajouter(RefCollection collection, Carte champs)
{
    // The reference is made before the write, since its path is needed to address it, and is
    // returned once the write has completed.
    RefDocument document = collection.nouveauDocument();
    co_await ecrire(EcritureCloud(EcritureCloud::Genre::Definir, document.chemin(), std::move(champs)));
    co_return document;
}

LotEcritures BaseDocuments::lot()
{
    // The lambda holds this, so the batch must not be committed after this object is destroyed.
    return LotEcritures(
        [this](std::vector<EcritureCloud> ecritures) { return m_ecoute.ecrire(std::move(ecritures)); });
}

QCoro::Task<> BaseDocuments::executerTransaction(std::function<QCoro::Task<>(TransactionCloud&)> fonction)
{
    if (!m_ecoute.enLigne()) {
        horsLigne();
    }
    // The leading :: is needed: inside the class the plain name finds this member, not the free
    // function.
    co_await ::executerTransaction(m_client, std::move(fonction));
}
