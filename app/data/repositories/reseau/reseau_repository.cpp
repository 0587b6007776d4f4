/*
 * Reads the actor network from the document database as live streams, and sends its changes mostly
 * as cloud function calls. On the way in, snapshots pass through a converter that yields typed
 * records. On the way out, small helpers build the argument map, the function is called, and the
 * answer is checked field by field. Only the stream of sponsored shops needs more: each state of
 * the actor's document starts a second read, and a queue shared by the listener and a detached
 * reader keeps the results in order. The repository holds nothing but references to its two
 * clients.
 */
#include "app/data/repositories/reseau/reseau_repository.h"

#include <deque>
#include <memory>

#include "app/data/models/reseau/app_acteur_reseau.h"
#include "app/data/models/reseau/app_mouvements_reseau.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/data/repositories/reseau/flux_conversion.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/fonctions_cloud.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/uuid.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

namespace
{

const QString collectionReseau = QStringLiteral("reseau");
// Firestore accepts at most 30 values in an "in" filter, and the shops are read with a single such
// filter. A higher limit would need the ids split over several queries.
constexpr int maxBoutiquesParrainees = 30;

QString cheminActeur(const QString& id)
{
    return collectionReseau + QLatin1Char('/') + id;
}

// The answer's data map; anything else fails the call.
Carte carteReponse(const Valeur& reponse, const QString& fonction)
{
    if (!reponse.estCarte())
        throw ErreurValeur(QStringLiteral("Réponse de %1 : une carte était attendue.").arg(fonction));
    return reponse.carte();
}

// Makes an optional field mandatory: an absent one throws an error that names both the function
// and the key, so no caller goes on with an empty text.
QString texteRequis(const Carte& reponse, const QString& cle, const QString& fonction)
{
    const auto texte = lireTexteOptionnel(reponse, cle, QStringLiteral("Réponse de ") + fonction);
    if (!texte)
        throw ErreurValeur(QStringLiteral("Réponse de %1 : le champ %2 manque.").arg(fonction, cle));
    return *texte;
}

Nombre nombreRequis(const Carte& reponse, const QString& cle, const QString& fonction)
{
    const auto n = lireNombreOptionnel(reponse, cle, QStringLiteral("Réponse de ") + fonction);
    if (!n)
        throw ErreurValeur(QStringLiteral("Réponse de %1 : le champ %2 manque.").arg(fonction, cle));
    return *n;
}

// A missing document becomes an empty map, so the config converters look up a field the same way
// whether the document or just the field is absent.
Carte donneesDe(const InstantaneDocument& document)
{
    return document.existe() ? document.donnees() : Carte();
}

// The path is taken by value because the coroutine's frame must still own it after the suspension.
// The database is only referenced and must stay alive until the read ends.
QCoro::Task<std::optional<Carte>> lireOptionnel(BaseDocuments& documents, QString chemin)
{
    const InstantaneDocument d = co_await documents.lire(documents.document(chemin));
    co_return d.existe() ? std::optional(d.donnees()) : std::nullopt;
}

// The second read starts once the first has ended. The pair is therefore not one snapshot: a write
// between the two reads can give a public part and a private part from different moments.
QCoro::Task<DocumentsConfigReseau>
lirePaire(BaseDocuments& documents, QString cheminPublic, QString cheminPrive)
{
    DocumentsConfigReseau paire;
    paire.publicDonnees = co_await lireOptionnel(documents, cheminPublic);
    paire.priveDonnees = co_await lireOptionnel(documents, cheminPrive);
    co_return paire;
}

// An absent text still gives a value to insert, so the key stays in the argument map instead of
// vanishing from it.
Valeur optionnel(const std::optional<QString>& texte)
{
    return texte ? Valeur(*texte) : Valeur();
}

// The argument maps, keys in the order the calls build them.
Carte argumentsMontant(Nombre montant)
{
    Carte c;
    c.inserer(QStringLiteral("montant"), montant.versValeur());
    return c;
}

Carte argumentsTransfert(const QString& cibleId, Nombre montant)
{
    Carte c;
    c.inserer(QStringLiteral("cibleId"), cibleId);
    c.inserer(QStringLiteral("montant"), montant.versValeur());
    return c;
}

// The parameters do not follow the key order: approuver comes second here but third in the map.
// mouvementId and typeEntite are both texts, so the compiler would not notice them swapped.
Carte argumentsDecision(const QString& acteurId,
                        bool approuver,
                        const QString& mouvementId,
                        const QString& typeEntite)
{
    Carte c;
    c.inserer(QStringLiteral("acteurId"), acteurId);
    c.inserer(QStringLiteral("mouvementId"), mouvementId);
    c.inserer(QStringLiteral("approuver"), approuver);
    c.inserer(QStringLiteral("typeEntite"), typeEntite);
    return c;
}

Carte argumentsCreation(const NouvelActeurReseau& a)
{
    Carte c;
    c.inserer(QStringLiteral("nom"), a.nom);
    c.inserer(QStringLiteral("email"), a.email);
    c.inserer(QStringLiteral("motDePasse"), a.motDePasse);
    c.inserer(QStringLiteral("type"), a.type);
    c.inserer(QStringLiteral("parentId"), optionnel(a.parentId));
    // NouvelActeurReseau has no zone, so the key goes out with an empty value each time.
    c.inserer(QStringLiteral("zone"), Valeur());
    c.inserer(QStringLiteral("pays"), a.pays);
    // This key is written with an underscore, unlike parentId or motDePasse; the spelling is part
    // of the call's contract.
    c.inserer(QStringLiteral("pays_code"), a.paysCode);
    c.inserer(QStringLiteral("region"), a.region);
    c.inserer(QStringLiteral("ville"), a.ville);
    c.inserer(QStringLiteral("adresse"), a.adresse);
    c.inserer(QStringLiteral("telephone"), optionnel(a.telephone));
    return c;
}

// The records of a live query, one list per snapshot in its order.
template <typename T> Flux<QList<T>> ecouterRequete(BaseDocuments& documents, const RequeteCloud& requete)
{
    return convertirFlux(documents.ecouter(requete), [](const InstantaneRequete& instantane) {
        // Each snapshot gives a complete new list, not a difference from the last one. A record
        // that throws while being read abandons the whole list, since nothing is caught here.
        QList<T> liste;
        for (const InstantaneDocument& d : instantane.documents)
            liste.append(T::depuisFirestore(d.id(), d.donnees()));
        return liste;
    });
}

// The shops of one state of the actor's document, then the next state's, in order.
struct EtatParrainees {
    // Id lists still to be read, one per state of the document, oldest first.
    std::deque<QStringList> enAttente;
    // True while a reader is at work. It stops the listener from launching a second one, whose
    // answer could overtake the first.
    bool enCours = false;
    // Goes to false once, on cancellation or error, and is never set back. After that nothing more
    // is emitted from the queue.
    bool ouvert = true;
};

// Empties the queue one state at a time. If state B arrives while the shops of state A are being
// read, B waits in the queue, A's shops are emitted, then the loop reads B. The task runs
// detached, so it holds the shared state and the observer by value; the database behind the
// pointer must outlive it.
QCoro::Task<> lireBoutiquesParrainees(BaseDocuments* documents,
                                      std::shared_ptr<EtatParrainees> etat,
                                      Flux<QList<AppBoutiqueRecherchee>>::Observateur o)
{
    while (etat->ouvert && !etat->enAttente.empty()) {
        // Copied before the pop, which destroys the element.
        const QStringList ids = etat->enAttente.front();
        etat->enAttente.pop_front();
        QList<AppBoutiqueRecherchee> boutiques;
        // Firestore refuses an "in" filter with no values, so an empty list skips the query and
        // goes straight to emitting an empty result.
        if (!ids.isEmpty()) {
            Liste noms;
            for (const QString& id : ids)
                noms.push_back(Valeur(id));
            // The result follows the query, not the id list: an id without a document gives no
            // shop, and the order of boutiques_ids is not restored.
            const RequeteCloud requete =
                RequeteCloud(documents->collection(QStringLiteral("boutiques")))
                    .filtrer(QStringLiteral("__name__"), OperateurFiltre::Dans, Valeur(noms));
            try {
                const InstantaneRequete resultat = co_await documents->lire(requete);
                for (const InstantaneDocument& d : resultat.documents) {
                    const Valeur& nom = d.donnees().valeur(QStringLiteral("nom_enc"));
                    boutiques.append({d.id(), nom.estTexte() ? nom.versTexte() : d.id()});
                }
            } catch (...) {
                // After a cancellation the error is dropped, as nobody is listening any more.
                if (etat->ouvert)
                    o.erreur(std::current_exception());
                // Ends the stream for good. enCours stays true on this path, so later states of
                // the document do not launch another reader.
                etat->ouvert = false;
                co_return;
            }
        }
        // Tested again because the subscription may have been cancelled during the read.
        if (etat->ouvert)
            o.valeur(boutiques);
    }
    // No suspension lies between the loop's last look at the queue and this line, so a listener on
    // the same thread cannot add a state in between and leave it without a reader.
    etat->enCours = false;
}

} // namespace

ReseauRepository::ReseauRepository(BaseDocuments& documents, FonctionsCloud& fonctions)
    : m_documents(documents)
    , m_fonctions(fonctions)
{
}

Flux<QList<AppActeurReseau>> ReseauRepository::ecouterTousLesActeurs() const
{
    return ecouterCollection<AppActeurReseau>(m_documents, collectionReseau,
                                              &AppActeurReseau::depuisFirestore);
}

Flux<QList<AppActeurReseau>> ReseauRepository::ecouterEnfantsDirects(const QString& acteurId) const
{
    // The filter compares the parent alone, so it goes one level down: with A the parent of B and
    // B of C, listening for A gives B but not C.
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(collectionReseau))
            .filtrer(QStringLiteral("parent_id"), OperateurFiltre::Egal, Valeur(acteurId));
    return ecouterRequete<AppActeurReseau>(m_documents, requete);
}

Flux<std::optional<AppActeurReseau>> ReseauRepository::ecouterMonProfilReseau(const QString& acteurId) const
{
    return convertirFlux(
        m_documents.ecouter(m_documents.document(cheminActeur(acteurId))), [](const InstantaneDocument& d) {
            if (!d.existe())
                return std::optional<AppActeurReseau>();
            return std::optional<AppActeurReseau>(AppActeurReseau::depuisFirestore(d.id(), d.donnees()));
        });
}

Flux<FraisReseau> ReseauRepository::ecouterConfigFrais() const
{
    // Both rules come from the same snapshot, so an observer never sees a new withdrawal fee
    // paired with an old transfer fee.
    return convertirFlux(
        m_documents.ecouter(m_documents.document(QStringLiteral("config/reseau"))),
        [](const InstantaneDocument& d) {
            const Carte donnees = donneesDe(d);
            return FraisReseau{
                AppConfigFrais::depuisFirestore(donnees.valeur(QStringLiteral("frais_retrait_wallet"))),
                AppConfigFrais::depuisFirestore(donnees.valeur(QStringLiteral("frais_transfert_wallet")))};
        });
}

Flux<AppConfigFrais> ReseauRepository::ecouterConfigBonusConversion() const
{
    return convertirFlux(m_documents.ecouter(m_documents.document(QStringLiteral("config/reseau"))),
                         [](const InstantaneDocument& d) {
                             // Follows the same document as ecouterConfigFrais through its own
                             // listener, so a change to a fee brings a snapshot here too, even if
                             // the bonus is unchanged.
                             return AppConfigFrais::depuisFirestore(
                                 donneesDe(d).valeur(QStringLiteral("bonus_conversion_wallet_credit")));
                         });
}

Flux<QList<AppBoutiqueRecherchee>> ReseauRepository::ecouterBoutiquesParrainees(const QString& acteurId) const
{
    // The closures below take this pointer rather than the repository, so a running stream depends
    // on the database's lifetime only.
    BaseDocuments* documents = &m_documents;
    const Flux<InstantaneDocument> acteur = m_documents.ecouter(m_documents.document(cheminActeur(acteurId)));
    using Resultat = Flux<QList<AppBoutiqueRecherchee>>;
    return Resultat([documents, acteur](Resultat::Observateur o) {
        // Created inside the subscribing function, so that two subscriptions do not share a queue
        // or a closed flag.
        auto etat = std::make_shared<EtatParrainees>();
        Abonnement source = acteur.ecouter(
            [documents, etat, o](const InstantaneDocument& d) {
                QStringList ids;
                const Valeur& liste = donneesDe(d).valeur(QStringLiteral("boutiques_ids"));
                if (liste.estListe()) {
                    for (const Valeur& v : liste.liste()) {
                        // Counts the ids kept, not the entries seen, because entries that are not
                        // texts are skipped. A list of 2 numbers followed by 35 texts gives the
                        // first 30 texts and stops at the 31st.
                        if (ids.size() == maxBoutiquesParrainees)
                            break;
                        if (v.estTexte())
                            ids.append(v.versTexte());
                    }
                }
                // Queued before the reader is launched: a reader that found the queue empty would
                // end at once and this state would wait for the next one.
                etat->enAttente.push_back(ids);
                if (!etat->enCours) {
                    // Set before the launch, since QCoro tasks start at once. For an empty id list
                    // the reader can finish without suspending and clear the flag itself; setting
                    // it afterwards would leave it true with no reader running.
                    etat->enCours = true;
                    lancerDetache(lireBoutiquesParrainees(documents, etat, o));
                }
            },
            [etat, o](std::exception_ptr e) {
                // Closed first, so that a read still under way emits nothing after this error.
                etat->ouvert = false;
                o.erreur(e);
            },
            o.fin, o.erreurPassagere);
        // Shared ownership lets the cancelling closure be copied while the source subscription
        // stays a single object that lives as long as a copy does.
        auto abonnement = std::make_shared<Abonnement>(std::move(source));
        return Abonnement([etat, abonnement]() {
            // Cancelling the source does not stop a read already sent; this flag makes the reader
            // discard its answer.
            etat->ouvert = false;
            abonnement->annuler();
        });
    });
}

Flux<QList<AppMouvementCreditTalvoReseau>>
ReseauRepository::ecouterMouvementsCreditsTalvo(const QString& acteurId) const
{
    // The sort belongs to the query: Firestore returns only documents that have the sort field,
    // which is why undated movements do not appear.
    const RequeteCloud requete =
        RequeteCloud(
            m_documents.collection(cheminActeur(acteurId) + QStringLiteral("/mouvements_credits_talvo")))
            .trierPar(QStringLiteral("date"), true);
    return ecouterRequete<AppMouvementCreditTalvoReseau>(m_documents, requete);
}

Flux<QList<AppMouvementWallet>> ReseauRepository::ecouterMouvementsWallet(const QString& acteurId) const
{
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(cheminActeur(acteurId) + QStringLiteral("/mouvements_wallet")))
            .trierPar(QStringLiteral("date"), true);
    return ecouterRequete<AppMouvementWallet>(m_documents, requete);
}

QCoro::Task<> ReseauRepository::definirStatut(QString acteurId, QString statut)
{
    Carte champs;
    champs.inserer(QStringLiteral("statut"), statut);
    co_await m_documents.mettreAJour(m_documents.document(cheminActeur(acteurId)), std::move(champs));
}

QCoro::Task<> ReseauRepository::validerRejeterRetrait(QString acteurId,
                                                      bool approuver,
                                                      QString mouvementId,
                                                      QString typeEntite)
{
    // The operation id is made inside the method, so calling it again after a failure starts a new
    // operation instead of repeating the first one. The same holds for the other calls that pass
    // uuidV4().
    co_await m_fonctions.appeler(QStringLiteral("validerRejeterRetrait"),
                                 argumentsDecision(acteurId, approuver, mouvementId, typeEntite), uuidV4());
}

QCoro::Task<QString> ReseauRepository::creerActeurAvecCompte(NouvelActeurReseau acteur)
{
    const QString fonction = QStringLiteral("creerActeurReseauAvecCompte");
    const Valeur reponse = co_await m_fonctions.appeler(fonction, argumentsCreation(acteur), uuidV4());
    // This check comes after the function has answered, so an exception here does not prove that
    // no account was created.
    co_return texteRequis(carteReponse(reponse, fonction), QStringLiteral("acteurId"), fonction);
}

QCoro::Task<> ReseauRepository::transfererCreditTalvoReseau(QString cibleId, Nombre montant)
{
    co_await m_fonctions.appeler(QStringLiteral("transfererCreditTalvoReseau"),
                                 argumentsTransfert(cibleId, montant), uuidV4());
}

QCoro::Task<> ReseauRepository::transfererWalletReseau(QString cibleId, Nombre montant)
{
    co_await m_fonctions.appeler(QStringLiteral("transfererWalletReseau"),
                                 argumentsTransfert(cibleId, montant), uuidV4());
}

QCoro::Task<ResultatConversion> ReseauRepository::convertirWalletEnCreditTalvo(Nombre montant)
{
    // No shop id means that the actor acts on its own wallet: the map then holds montant alone.
    co_return co_await appelerConversionWallet(m_fonctions, montant, std::nullopt);
}

QCoro::Task<QString> ReseauRepository::demanderRetrait(Nombre montant)
{
    co_return co_await appelerDemandeRetrait(m_fonctions, montant, std::nullopt);
}

QCoro::Task<> ReseauRepository::genererCodeParrainDealer()
{
    const QString fonction = QStringLiteral("genererCodeParrainDealer");
    // The function gets an empty map rather than no argument. No operation id is passed, unlike
    // the transfers.
    const Valeur arguments{Carte()};
    co_await m_fonctions.appeler(fonction, arguments);
}

QCoro::Task<Nombre> ReseauRepository::lireSeuilRetraitMinimum()
{
    const QString chemin = QStringLiteral("config/reseau");
    const std::optional<Carte> config = co_await lireOptionnel(m_documents, chemin);
    // The path serves both as the document to read and as the label given to the field reader. A
    // missing document becomes an empty map, hence 0, so the caller cannot tell a minimum of 0
    // from one that was never set.
    co_return lireNombreOptionnel(config.value_or(Carte()), QStringLiteral("seuil_retrait_minimum_enc"),
                                  chemin)
        .value_or(Nombre(0));
}

QCoro::Task<QList<AppBoutiqueRecherchee>> ReseauRepository::rechercherBoutiquesPourCredit(QString terme)
{
    const QString fonction = QStringLiteral("rechercherBoutiquesPourCredit");
    Carte arguments;
    arguments.inserer(QStringLiteral("terme"), terme);
    const Valeur reponse = co_await m_fonctions.appeler(fonction, Valeur(std::move(arguments)));
    const Valeur& resultats = carteReponse(reponse, fonction).valeur(QStringLiteral("resultats"));
    // An answer without resultats fails here as well, whereas an empty list is a valid answer and
    // gives no shops.
    if (!resultats.estListe())
        throw ErreurValeur(QStringLiteral("Réponse de %1 : une liste était attendue.").arg(fonction));
    QList<AppBoutiqueRecherchee> boutiques;
    for (const Valeur& element : resultats.liste()) {
        // The elements pass the same check as the answer itself, so one that is not a map fails
        // the whole search instead of being skipped.
        const Carte boutique = carteReponse(element, fonction);
        boutiques.append({texteRequis(boutique, QStringLiteral("id"), fonction),
                          texteRequis(boutique, QStringLiteral("nom"), fonction)});
    }
    co_return boutiques;
}

namespace
{

// Shared by conversion and withdrawal so that both name the shop alike. For 500 and shop "b1" the
// map holds montant 500, typeEntite "boutique" and boutiqueId "b1"; without a shop the last two
// keys are left out.
Carte argumentsPortefeuille(Nombre montant, const std::optional<QString>& boutiqueId)
{
    Carte c = argumentsMontant(montant);
    if (boutiqueId) {
        c.inserer(QStringLiteral("typeEntite"), QStringLiteral("boutique"));
        c.inserer(QStringLiteral("boutiqueId"), *boutiqueId);
    }
    return c;
}

} // namespace

QCoro::Task<ResultatConversion>
appelerConversionWallet(FonctionsCloud& fonctions, Nombre montant, std::optional<QString> boutiqueId)
{
    const QString fonction = QStringLiteral("convertirWalletEnCreditTalvo");
    const Carte arguments = argumentsPortefeuille(montant, boutiqueId);
    const Valeur reponse = co_await fonctions.appeler(fonction, arguments, uuidV4());
    const Carte carte = carteReponse(reponse, fonction);
    // Filled by position, in the order of the struct's fields. All three are Nombre, so a swapped
    // line would compile and mix up the amounts. One missing number throws, although the function
    // has already answered.
    co_return ResultatConversion{nombreRequis(carte, QStringLiteral("bonus"), fonction),
                                 nombreRequis(carte, QStringLiteral("montant"), fonction),
                                 nombreRequis(carte, QStringLiteral("totalCredite"), fonction)};
}

QCoro::Task<QString>
appelerDemandeRetrait(FonctionsCloud& fonctions, Nombre montant, std::optional<QString> boutiqueId)
{
    const QString fonction = QStringLiteral("demanderRetrait");
    const Carte arguments = argumentsPortefeuille(montant, boutiqueId);
    const Valeur reponse = co_await fonctions.appeler(fonction, arguments, uuidV4());
    // The status is passed on as received, without comparing it to known values; an answer without
    // one throws.
    co_return texteRequis(carteReponse(reponse, fonction), QStringLiteral("statut"), fonction);
}

QCoro::Task<DocumentsConfigReseau> ReseauRepository::lireConfigReseau()
{
    // Not a coroutine itself: it hands back lirePaire's task, which owns copies of both paths.
    return lirePaire(m_documents, QStringLiteral("config/reseau"), QStringLiteral("config/reseau_prive"));
}

QCoro::Task<DocumentsConfigReseau> ReseauRepository::lireConfigReseauPays(QString code)
{
    return lirePaire(m_documents, QStringLiteral("config_reseau_pays/") + code,
                     QStringLiteral("config_reseau_pays_prive/") + code);
}

QCoro::Task<> ReseauRepository::definirConfigReseau(Carte arguments)
{
    // The caller's map goes out unchanged and without an operation id.
    co_await m_fonctions.appeler(QStringLiteral("definirConfigReseau"), Valeur(std::move(arguments)));
}
