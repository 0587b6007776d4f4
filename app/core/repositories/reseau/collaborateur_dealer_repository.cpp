/*
 * Reads a dealer's collaborators and their envelope history straight from the database, and sends
 * every change, as well as the shop search, to server functions. The two reads filter on the
 * dealer's id and turn each document into a model, letting database failures through. The other
 * operations build a map of named arguments and pass it to one private caller, which turns
 * whatever fails into a CollaborateurDealerException; they then pick the few fields they need from
 * the answer, with a fallback when one is missing. The object's only state is the reference to the
 * database client.
 */
#include "app/core/repositories/reseau/collaborateur_dealer_repository.h"

#include <algorithm>

#include "app/core/services/appel_fonction_serveur.h"
#include "app/core/services/echec_fonction_normalise.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/data/models/reseau/app_acteur_reseau.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"
#include "platform/values/valeur.h"

namespace
{

const QString collectionCollaborateurs = QStringLiteral("collaborateurs_dealer");
// Used twice in lister: as the limit of the query and as the size that marks the list as
// truncated. Both uses must keep the same value, or tronquee loses its meaning.
constexpr int maxCollaborateurs = 100;
constexpr int maxLignesHistorique = 20;

} // namespace

CollaborateurDealerRepository::CollaborateurDealerRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

// The query carries no sort; the order is made here once the documents are read. The parameters of
// these coroutines are taken by value so that they outlive a suspension, whatever the caller does
// with its own strings.
QCoro::Task<ListeCollaborateursDealer> CollaborateurDealerRepository::lister(QString dealerId)
{
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(collectionCollaborateurs))
            .filtrer(QStringLiteral("dealer_id"), OperateurFiltre::Egal, Valeur(dealerId))
            .limiter(maxCollaborateurs);
    const InstantaneRequete lus = co_await m_documents.lire(requete);
    ListeCollaborateursDealer liste;
    for (const InstantaneDocument& d : lus.documents)
        liste.collaborateurs.append(AppCollaborateurDealer::depuisFirestore(d.id(), d.donnees()));
    std::stable_sort(liste.collaborateurs.begin(), liste.collaborateurs.end(),
                     [](const AppCollaborateurDealer& a, const AppCollaborateurDealer& b) {
                         // As soon as one date is missing, only a dated entry goes before an
                         // undated one; two undated entries compare as equal, which keeps the
                         // ordering strict as std::stable_sort requires and leaves them in the
                         // order read. The dates are dereferenced only after this test.
                         if (!a.dateCreation || !b.dateCreation)
                             return a.dateCreation.has_value() && !b.dateCreation.has_value();
                         return *a.dateCreation > *b.dateCreation;
                     });
    // A full page is the only sign that more may exist: 99 documents read give false, 100 give
    // true.
    liste.tronquee = lus.documents.size() == static_cast<std::size_t>(maxCollaborateurs);
    co_return liste;
}

QCoro::Task<QList<AppLigneHistoriqueEnveloppe>>
CollaborateurDealerRepository::historique(QString collaborateurId, QString dealerId)
{
    // For a collaborator "abc" the path is collaborateurs_dealer/abc/historique_enveloppe, a
    // subcollection of that collaborator's document.
    const QString chemin = collectionCollaborateurs + QLatin1Char('/') + collaborateurId +
                           QStringLiteral("/historique_enveloppe");
    // Sorting and limiting are left to the database, so the 20 lines kept are the latest ones. In
    // Firestore an equality on dealer_id combined with a descending sort on date needs a composite
    // index, and a line without a date field is not returned.
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(chemin))
            .filtrer(QStringLiteral("dealer_id"), OperateurFiltre::Egal, Valeur(dealerId))
            .trierPar(QStringLiteral("date"), true)
            .limiter(maxLignesHistorique);
    const InstantaneRequete lus = co_await m_documents.lire(requete);
    QList<AppLigneHistoriqueEnveloppe> lignes;
    for (const InstantaneDocument& d : lus.documents)
        lignes.append(AppLigneHistoriqueEnveloppe::depuisFirestore(d.id(), d.donnees()));
    co_return lignes;
}

QCoro::Task<QString> CollaborateurDealerRepository::creer(NouveauCollaborateurDealer c)
{
    // The password goes out exactly as typed, since spaces may belong to it, while the name and
    // the e-mail are trimmed.
    Carte arguments{{QStringLiteral("nom"), Valeur(c.nom.trimmed())},
                    {QStringLiteral("email"), Valeur(c.email.trimmed())},
                    {QStringLiteral("motDePasse"), Valeur(c.motDePasse)}};
    // A phone made only of spaces counts as none: the argument is then left out altogether instead
    // of being sent empty.
    if (const QString telephone = c.telephone.trimmed(); !telephone.isEmpty())
        arguments.inserer(QStringLiteral("telephone"), Valeur(telephone));
    arguments.inserer(QStringLiteral("enveloppeInitiale"), Valeur(c.enveloppeInitiale));
    arguments.inserer(QStringLiteral("rgpdInforme"), Valeur(c.rgpdInforme));
    QCoro::Task<Carte> appel = appeler(QStringLiteral("creerCollaborateurDealer"), std::move(arguments));
    const Carte reponse = co_await std::move(appel);
    co_return formeTexte(reponse.valeur(QStringLiteral("collaborateurId")));
}

QCoro::Task<QString> CollaborateurDealerRepository::changerStatut(QString collaborateurId, QString statut)
{
    Carte arguments{{QStringLiteral("collaborateurId"), Valeur(collaborateurId)},
                    {QStringLiteral("statut"), Valeur(statut)}};
    QCoro::Task<Carte> appel =
        appeler(QStringLiteral("changerStatutCollaborateurDealer"), std::move(arguments));
    const Carte reponse = co_await std::move(appel);
    // The requested status stands in when the answer has no usable one, so the caller has a value
    // to show in either case.
    co_return formeTexte(reponse.valeur(QStringLiteral("statut")), statut);
}

QCoro::Task<qint64>
CollaborateurDealerRepository::modifierEnveloppe(QString collaborateurId, QString mode, qint64 montant)
{
    Carte arguments{{QStringLiteral("collaborateurId"), Valeur(collaborateurId)},
                    {QStringLiteral("mode"), Valeur(mode)},
                    {QStringLiteral("montant"), Valeur(montant)}};
    QCoro::Task<Carte> appel =
        appeler(QStringLiteral("modifierEnveloppeCollaborateurDealer"), std::move(arguments));
    const Carte reponse = co_await std::move(appel);
    // The amount left comes from the server's answer and is not computed here; an answer without a
    // usable number gives 0.
    co_return entierArrondi(reponse.valeur(QStringLiteral("enveloppeRestante"))).value_or(0);
}

// The idempotency key comes from the caller and is forwarded untouched: repeating the same
// distribution calls for the same key, a new distribution for a new one. dejaTraite in the result
// carries the server's word on whether it had already handled the request.
QCoro::Task<ResultatDistributionCollaborateur>
CollaborateurDealerRepository::distribuer(QString boutiqueId, QString cleIdempotence, qint64 montant)
{
    Carte arguments{{QStringLiteral("boutiqueId"), Valeur(boutiqueId)},
                    {QStringLiteral("montant"), Valeur(montant)},
                    {QStringLiteral("cleIdempotence"), Valeur(cleIdempotence)}};
    QCoro::Task<Carte> appel =
        appeler(QStringLiteral("distribuerCreditCollaborateurDealer"), std::move(arguments));
    const Carte reponse = co_await std::move(appel);
    // Checked for its type before it is read, so a missing or non-boolean dejaTraite counts as
    // false.
    const Valeur dejaTraite = reponse.valeur(QStringLiteral("dejaTraite"));
    co_return ResultatDistributionCollaborateur{
        entierArrondi(reponse.valeur(QStringLiteral("enveloppeRestante"))).value_or(0),
        dejaTraite.estBooleen() && dejaTraite.versBooleen()};
}

QCoro::Task<QList<AppBoutiqueRecherchee>> CollaborateurDealerRepository::rechercherBoutiques(QString terme)
{
    QCoro::Task<Carte> appel = appeler(QStringLiteral("rechercherBoutiquesPourCredit"),
                                       Carte{{QStringLiteral("terme"), Valeur(terme)}});
    const Carte reponse = co_await std::move(appel);
    co_return boutiquesDepuisReponse(reponse);
}

// Reads the answer leniently: without a list in resultats it gives an empty list, and an unusable
// element is skipped without losing the others.
QList<AppBoutiqueRecherchee> CollaborateurDealerRepository::boutiquesDepuisReponse(const Carte& reponse)
{
    QList<AppBoutiqueRecherchee> boutiques;
    const Valeur resultats = reponse.valeur(QStringLiteral("resultats"));
    if (!resultats.estListe())
        return boutiques;
    for (const Valeur& element : resultats.liste()) {
        if (!element.estCarte())
            continue;
        const Valeur id = element.carte().valeur(QStringLiteral("id"));
        if (!id.estTexte())
            continue;
        const Valeur nom = element.carte().valeur(QStringLiteral("nom"));
        // A shop without a name is shown by its id, so that it can still be picked from the
        // results.
        boutiques.append({id.versTexte(), nom.estNul() ? id.versTexte() : formeTexte(nom)});
    }
    return boutiques;
}

// A generic failure carries the fixed text alone; any other one keeps both the normalised message
// and its code, so callers can tell refusals apart.
CollaborateurDealerException CollaborateurDealerRepository::traduire(QString code, QString message)
{
    const EchecFonctionNormalise echec = EchecFonctionNormalise::depuis(code, message);
    if (echec.generique)
        return CollaborateurDealerException(EchecFonctionNormalise::texteGenerique());
    return CollaborateurDealerException(echec.message, echec.code);
}

// The single way out to the server functions for this class. The failure is stored in echec and
// thrown after the handlers, so both kinds of failure leave by the same throw; that line is
// reached only when a handler has filled echec, since success returns from inside the try.
QCoro::Task<Carte> CollaborateurDealerRepository::appeler(QString fonction, Carte arguments)
{
    std::optional<CollaborateurDealerException> echec;
    try {
        QCoro::Task<Carte> appel = CloudFunctionsRestService::call(std::move(fonction), std::move(arguments));
        Carte resultat = co_await std::move(appel);
        co_return resultat;
    } catch (const CloudFunctionRestException& e) {
        echec = traduire(e.statut(), e.message());
    } catch (...) {
        // Anything that is not a refusal from the REST caller is reduced to the generic text,
        // which keeps the promise of a single exception type.
        echec = CollaborateurDealerException(EchecFonctionNormalise::texteGenerique());
    }
    throw *echec;
}
