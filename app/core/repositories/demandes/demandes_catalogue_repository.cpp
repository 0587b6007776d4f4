/*
 * Reads, follows, updates and converts the catalogue requests of a shop, and turns failures into
 * messages fit for display. Paths are built by two helpers, demandes and demande, which refuse ids
 * that would alter them. Status and note changes share one write, mettreAJour, which adds the
 * audit fields. The coroutines that touch the database or call the server function keep the
 * exception, leave the handler and throw its translation, from traduire for the database and
 * traduireConversion for the function. The live stream has no such step.
 */
#include "app/core/repositories/demandes/demandes_catalogue_repository.h"

#include "app/core/services/appel_fonction_serveur.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/repositories/reseau/flux_conversion.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/values/valeur.h"

namespace
{

// Throws on a bad shop id instead of returning a reference. Inside the coroutines this happens
// within their try, and the message comes out unchanged.
RefCollection demandes(const BaseDocuments& documents, const QString& boutiqueId)
{
    if (boutiqueId.isEmpty() || boutiqueId.contains(QLatin1Char('/')))
        throw DemandeCatalogueException(QStringLiteral("Erreur inattendue. Réessayez dans un instant."));
    return documents.collection(QStringLiteral("boutiques/%1/demandes_catalogue").arg(boutiqueId));
}

// Checks the request id, then leaves the shop id to demandes, so both are verified before a
// document is addressed.
RefDocument demande(const BaseDocuments& documents, const QString& boutiqueId, const QString& demandeId)
{
    if (demandeId.isEmpty() || demandeId.contains(QLatin1Char('/')))
        throw DemandeCatalogueException(QStringLiteral("Erreur inattendue. Réessayez dans un instant."));
    return demandes(documents, boutiqueId).document(demandeId);
}

// Keeps the order of the snapshot, on which the order of a page depends.
QList<AppDemandeCatalogue> lireDemandes(const InstantaneRequete& instantane)
{
    QList<AppDemandeCatalogue> resultat;
    for (const InstantaneDocument& d : instantane.documents)
        resultat.append(AppDemandeCatalogue::depuisDonnee(d.id(), d.donnees()));
    return resultat;
}

// Shared by the count and by its replacement read in compterRecues, so that both apply the same
// condition.
RequeteCloud recues(const BaseDocuments& documents, const QString& boutiqueId)
{
    return RequeteCloud(demandes(documents, boutiqueId))
        .filtrer(QStringLiteral("statut"), OperateurFiltre::Egal, Valeur(StatutDemande::recue));
}

} // namespace

DemandesCatalogueRepository::DemandesCatalogueRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

// Rethrows the exception so that the catch clauses can sort it by type. The pointer must hold an
// exception, since rethrowing a null one is undefined behaviour.
DemandeCatalogueException DemandesCatalogueRepository::traduire(std::exception_ptr erreur)
{
    try {
        std::rethrow_exception(erreur);
    } catch (const DemandeCatalogueException& e) {
        return e;
    } catch (const ErreurCloud& e) {
        const QString& code = e.code();
        // Tested before the other codes, so a network failure gives the connection message
        // whatever code comes with it.
        if (e.estEchecReseau() || code == QLatin1String("unavailable") ||
            code == QLatin1String("network-request-failed"))
            return DemandeCatalogueException(
                QStringLiteral("Connexion requise : vérifiez votre connexion internet puis réessayez."));
        if (code == QLatin1String("permission-denied"))
            return DemandeCatalogueException(
                QStringLiteral("Action refusée : vous n'avez pas l'autorisation nécessaire."));
        // Firestore gives this code to a query that needs a composite index it does not have. The
        // status filter of lirePage combined with its sort by date is such a query.
        if (code == QLatin1String("failed-precondition"))
            return DemandeCatalogueException(QStringLiteral(
                "Un index Firestore est à créer pour ce filtre (voir le guide de l'étape 12.146)."));
    } catch (...) {
    }
    // Reached by a cloud error with another code, such as "not-found", and by any exception of an
    // unrelated type.
    return DemandeCatalogueException(QStringLiteral("Erreur inattendue. Réessayez dans un instant."));
}

QCoro::Task<PageDemandes> DemandesCatalogueRepository::lirePage(QString boutiqueId,
                                                                std::optional<InstantaneDocument> curseur,
                                                                std::optional<QString> statut)
{
    std::exception_ptr erreur;
    try {
        RequeteCloud requete(demandes(m_documents, boutiqueId));
        if (statut)
            requete = requete.filtrer(QStringLiteral("statut"), OperateurFiltre::Egal, Valeur(*statut));
        // The sort comes before the cursor because "after this document" has a meaning only within
        // an order. The cursor should be the dernier of a page read for the same shop and status.
        requete = requete.trierPar(QStringLiteral("date_creation"), true).limiter(taillePage);
        if (curseur)
            requete = requete.commencerApres(*curseur);
        const InstantaneRequete lu = co_await m_documents.lire(requete, SourceLecture::Serveur);
        PageDemandes page;
        page.demandes = lireDemandes(lu);
        // back() on an empty result would be undefined behaviour, so an empty page leaves dernier
        // unset.
        if (!lu.documents.empty())
            page.dernier = lu.documents.back();
        // A full page is the sole hint that more may follow: 20 documents give true, 19 give
        // false. With exactly 40 requests the second page still says true, and a third read
        // returns an empty page with false.
        page.plusPossible = lu.documents.size() == static_cast<size_t>(taillePage);
        co_return page;
    } catch (...) {
        erreur = std::current_exception();
    }
    throw traduire(erreur);
}

// This is not a coroutine: the ids are checked during the call, so a bad one throws at once,
// before there is a stream to listen to.
Flux<std::optional<AppDemandeCatalogue>>
DemandesCatalogueRepository::ecouterDemande(const QString& boutiqueId, const QString& demandeId)
{
    return convertirFlux(m_documents.ecouter(demande(m_documents, boutiqueId, demandeId)),
                         [](const InstantaneDocument& d) -> std::optional<AppDemandeCatalogue> {
                             if (!d.existe())
                                 return std::nullopt;
                             return AppDemandeCatalogue::depuisDonnee(d.id(), d.donnees());
                         });
}

// The field name and value come from the two public methods below. The parameters are held by
// value, so they stay valid while the write is pending.
QCoro::Task<> DemandesCatalogueRepository::mettreAJour(
    std::optional<QString> auteurUid, QString boutiqueId, QString demandeId, QString champ, QString valeur)
{
    std::exception_ptr erreur;
    try {
        Carte champs;
        champs.inserer(champ, valeur);
        champs.inserer(QStringLiteral("appareil_id"), AppareilIdService::identifiantOuInconnu());
        // Without an author the field is still written, with a default value, so that the uid left
        // by an earlier change does not pass for the author of this one.
        champs.inserer(QStringLiteral("auteur_id"), auteurUid ? Valeur(*auteurUid) : Valeur());
        // Asks the server to fill in its own time, which does not depend on the clock of the
        // device.
        champs.inserer(QStringLiteral("modif_timestamp"), Sentinelle::heureServeur());
        co_await m_documents.mettreAJour(demande(m_documents, boutiqueId, demandeId), std::move(champs));
        co_return;
    } catch (...) {
        erreur = std::current_exception();
    }
    throw traduire(erreur);
}

// Needs no handler, since mettreAJour already throws translated exceptions.
QCoro::Task<> DemandesCatalogueRepository::changerStatut(std::optional<QString> auteurUid,
                                                         QString boutiqueId,
                                                         QString demandeId,
                                                         QString statut)
{
    co_await mettreAJour(std::move(auteurUid), std::move(boutiqueId), std::move(demandeId),
                         QStringLiteral("statut"), std::move(statut));
}

// The note replaces the former one as a whole, and an empty text is written like any other.
QCoro::Task<> DemandesCatalogueRepository::enregistrerNote(std::optional<QString> auteurUid,
                                                           QString boutiqueId,
                                                           QString demandeId,
                                                           QString note)
{
    co_await mettreAJour(std::move(auteurUid), std::move(boutiqueId), std::move(demandeId),
                         QStringLiteral("notes_boutique"), std::move(note));
}

// The typed text is normalised before the comparison, so " ab-12 " looks for "AB-12". Stored
// references must be in upper case to be found. If several requests shared a reference, the one
// document the limit lets through would be returned.
QCoro::Task<std::optional<AppDemandeCatalogue>>
DemandesCatalogueRepository::chercherParReference(QString boutiqueId, QString reference)
{
    std::exception_ptr erreur;
    try {
        const RequeteCloud requete = RequeteCloud(demandes(m_documents, boutiqueId))
                                         .filtrer(QStringLiteral("reference"), OperateurFiltre::Egal,
                                                  Valeur(reference.trimmed().toUpper()))
                                         .limiter(1);
        const InstantaneRequete lu = co_await m_documents.lire(requete, SourceLecture::Serveur);
        if (lu.documents.empty())
            co_return std::nullopt;
        const InstantaneDocument& d = lu.documents.front();
        co_return AppDemandeCatalogue::depuisDonnee(d.id(), d.donnees());
    } catch (...) {
        erreur = std::current_exception();
    }
    throw traduire(erreur);
}

// Two attempts: the backend's count, then a read of the documents. A failure of the first is
// dropped, and only a failure of the second reaches the caller. A bad shop id fails in both, and
// is reported by the second.
QCoro::Task<qint64> DemandesCatalogueRepository::compterRecues(QString boutiqueId)
{
    std::exception_ptr erreur;
    try {
        co_return co_await m_documents.compter(recues(m_documents, boutiqueId));
    } catch (...) {
    }
    try {
        // The limit bounds the cost of this path and also its result: with 250 received requests
        // it returns 100, so a result of 100 may stand for more.
        const InstantaneRequete lu =
            co_await m_documents.lire(recues(m_documents, boutiqueId).limiter(100), SourceLecture::Serveur);
        co_return static_cast<qint64>(lu.documents.size());
    } catch (...) {
        erreur = std::current_exception();
    }
    throw traduire(erreur);
}

// Same method as traduire, for exceptions of the function call. The null pointer is excluded here
// too.
DemandeCatalogueException DemandesCatalogueRepository::traduireConversion(std::exception_ptr erreur)
{
    try {
        std::rethrow_exception(erreur);
    } catch (const DemandeCatalogueException& e) {
        return e;
    } catch (const CloudFunctionRestException& e) {
        // For these codes the text sent by the function is shown as it is; with other codes it is
        // replaced by a general message.
        static const QStringList codesAvecMessage{
            QStringLiteral("permission-denied"), QStringLiteral("failed-precondition"),
            QStringLiteral("invalid-argument"), QStringLiteral("unauthenticated")};
        if (codesAvecMessage.contains(ErreurFonctionServeur::normaliserCode(e.statut())))
            return DemandeCatalogueException(e.message());
        return DemandeCatalogueException(
            QStringLiteral("Impossible de traiter la demande pour le moment. Réessayez dans un instant."));
    } catch (...) {
    }
    // Reached when the exception is not an answer of the function; it is then reported as a
    // connection problem.
    return DemandeCatalogueException(
        QStringLiteral("Connexion requise : vérifiez votre connexion internet puis réessayez."));
}

// Builds the argument map, then makes a single call, so the client link, the elements and the end
// of processing travel together. The keys are part of the agreement with the function and mix two
// spellings, such as boutiqueId and client_id; renaming one here alone would break it.
QCoro::Task<> DemandesCatalogueRepository::convertir(QString boutiqueId,
                                                     QString demandeId,
                                                     std::optional<QString> clientId,
                                                     std::optional<bool> ficheCreee,
                                                     bool terminer,
                                                     QList<AppElementConversion> elements)
{
    Carte arguments;
    arguments.inserer(QStringLiteral("boutiqueId"), boutiqueId);
    arguments.inserer(QStringLiteral("demandeId"), demandeId);
    arguments.inserer(QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu());
    arguments.inserer(QStringLiteral("terminer"), terminer);
    Liste liste;
    for (const AppElementConversion& element : elements) {
        Carte carte;
        carte.inserer(QStringLiteral("type"), element.type);
        carte.inserer(QStringLiteral("id"), element.id);
        // An element without an article is sent without the key, rather than with an empty id.
        if (element.articleId)
            carte.inserer(QStringLiteral("article_id"), *element.articleId);
        liste.push_back(Valeur(std::move(carte)));
    }
    // Sent even when there are no elements, as an empty list.
    arguments.inserer(QStringLiteral("elements"), std::move(liste));
    // The two keys go together. Without a client, ficheCreee is ignored; with a client but no
    // ficheCreee, false is sent.
    if (clientId) {
        arguments.inserer(QStringLiteral("client_id"), *clientId);
        arguments.inserer(QStringLiteral("fiche_creee"), ficheCreee.value_or(false));
    }
    std::exception_ptr erreur;
    try {
        const QString nom = QStringLiteral("convertirDemandeCatalogue");
        co_await CloudFunctionsRestService::call(nom, std::move(arguments));
        co_return;
    } catch (...) {
        erreur = std::current_exception();
    }
    throw traduireConversion(erreur);
}
