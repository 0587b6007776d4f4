/*
 * Gives the operators their view of the platform and their privileged actions. Reads go straight
 * to the document database, either once or as live streams, and shape the documents into the app's
 * models. Actions that change money, rights or sponsorship are not written here: their arguments
 * are packed in a map and sent to a server function. Answers that are used are checked for shape
 * before anything is taken from them. The balance helper is shared by the one-off indicators and
 * the live streams, so both read a missing account as 0.
 */
#include "app/data/repositories/reseau/admin_monitoring_repository.h"

#include "app/data/models/reseau/app_admin_monitoring.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/data/repositories/reseau/flux_conversion.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/fonctions_cloud.h"
#include "platform/system/uuid.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

namespace
{

constexpr int maxCiblesCorrectif = 10;

// Every server answer that is read passes through here first; the function's name only serves the
// error text.
Carte carteReponse(const Valeur& reponse, const QString& fonction)
{
    if (!reponse.estCarte())
        throw ErreurValeur(QStringLiteral("Réponse de %1 : une carte était attendue.").arg(fonction));
    return reponse.carte();
}

// A balance field of a platform document: 0 when the document or the field is absent.
Nombre soldeDe(const InstantaneDocument& document, const QString& champ)
{
    if (!document.existe())
        return Nombre(0);
    return lireNombre(document.donnees(), champ, Nombre(0), document.id());
}

// Gives an empty string when the value is not a text, and lets an empty text through as it is, so
// the caller has to test for emptiness.
QString texteNonVide(const Carte& donnees, const QString& cle)
{
    const Valeur& v = donnees.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

} // namespace

AdminMonitoringRepository::AdminMonitoringRepository(BaseDocuments& documents, FonctionsCloud& fonctions)
    : m_documents(documents)
    , m_fonctions(fonctions)
{
}

QCoro::Task<AppIndicateursGlobaux> AdminMonitoringRepository::chargerIndicateursGlobaux()
{
    // The result is filled step by step across the reads, and a read that throws discards it
    // whole: the caller never sees partial indicators.
    AppIndicateursGlobaux resultat;
    const RequeteCloud requeteBoutiques(m_documents.collection(QStringLiteral("boutiques")));
    const InstantaneRequete boutiques = co_await m_documents.lire(requeteBoutiques);
    for (const InstantaneDocument& d : boutiques.documents) {
        const Valeur statut = d.donnees().valeur(QStringLiteral("statut"));
        // A shop whose statut is null counts as active; any other value than "actif" counts as
        // inactive. The two counters therefore add up to the number of shops read.
        if (statut.estNul() || statut == Valeur(QStringLiteral("actif")))
            ++resultat.boutiquesActives;
        else
            ++resultat.boutiquesInactives;
    }
    const RequeteCloud requeteReseau(m_documents.collection(QStringLiteral("reseau")));
    const InstantaneRequete reseau = co_await m_documents.lire(requeteReseau);
    for (const InstantaneDocument& d : reseau.documents) {
        const QString type = lireTexte(d.donnees(), QStringLiteral("type"), QStringLiteral("inconnu"),
                                       QStringLiteral("reseau"));
        // The counts are a list of pairs searched linearly, which keeps the types in the order
        // they are first met: dealer, agent, dealer gives (dealer, 2), (agent, 1).
        auto it = std::find_if(resultat.acteursParType.begin(), resultat.acteursParType.end(),
                               [&](const auto& entree) { return entree.first == type; });
        if (it == resultat.acteursParType.end())
            resultat.acteursParType.append({type, 1});
        else
            ++it->second;
    }
    const RefDocument refFrais = m_documents.document(QStringLiteral("compte_administration/solde"));
    const InstantaneDocument frais = co_await m_documents.lire(refFrais);
    resultat.fraisCollectes = soldeDe(frais, QStringLiteral("solde_frais_collectes_enc"));
    // This one document supplies both the wallet and the credits.
    const RefDocument refSupra = m_documents.document(QStringLiteral("plateforme/compte_supra_admin"));
    const InstantaneDocument supra = co_await m_documents.lire(refSupra);
    resultat.walletSupraAdmin = soldeDe(supra, QStringLiteral("wallet_enc"));
    resultat.creditsSupraAdmin = soldeDe(supra, QStringLiteral("solde_credits_talvo_enc"));
    co_return resultat;
}

QCoro::Task<QList<AppAdminDelegue>> AdminMonitoringRepository::listerAdminsDelegues()
{
    const QString fonction = QStringLiteral("listerAdminsDelegues");
    const Valeur reponse = co_await m_fonctions.appeler(fonction, Carte());
    const QString quoi = QStringLiteral("Réponse de ") + fonction;
    QList<AppAdminDelegue> admins;
    for (const Carte& a : lireListeCartes(carteReponse(reponse, fonction), QStringLiteral("admins"), quoi)) {
        const std::optional<QString> uid = lireTexteOptionnel(a, QStringLiteral("uid"), quoi);
        // One entry without a uid fails the whole list, whereas a missing email is accepted and
        // stays none.
        if (!uid)
            throw ErreurValeur(quoi + QStringLiteral(" : un admin sans uid."));
        admins.append({*uid, lireTexteOptionnel(a, QStringLiteral("email"), quoi)});
    }
    co_return admins;
}

QCoro::Task<> AdminMonitoringRepository::definirAdminDelegue(QString uid, bool valeur)
{
    Carte arguments;
    arguments.inserer(QStringLiteral("uid"), uid);
    arguments.inserer(QStringLiteral("valeur"), valeur);
    co_await m_fonctions.appeler(QStringLiteral("definirAdminDelegue"), std::move(arguments));
}

QCoro::Task<AppUtilisateurTrouve> AdminMonitoringRepository::rechercherUtilisateurParEmail(QString email)
{
    const QString fonction = QStringLiteral("rechercherUtilisateurParEmail");
    Carte arguments;
    arguments.inserer(QStringLiteral("email"), email);
    const Valeur reponse = co_await m_fonctions.appeler(fonction, std::move(arguments));
    const Carte carte = carteReponse(reponse, fonction);
    const QString quoi = QStringLiteral("Réponse de ") + fonction;
    const std::optional<QString> uid = lireTexteOptionnel(carte, QStringLiteral("uid"), quoi);
    const std::optional<bool> admin = lireBooleenOptionnel(carte, QStringLiteral("adminDelegueActuel"), quoi);
    // This tests that the flag is present, not that it is true: an answer of false is valid and is
    // returned as such.
    if (!uid || !admin)
        throw ErreurValeur(quoi + QStringLiteral(" : uid ou adminDelegueActuel manquant."));
    co_return AppUtilisateurTrouve{*uid, lireTexteOptionnel(carte, QStringLiteral("email"), quoi), *admin};
}

QCoro::Task<QList<Carte>> AdminMonitoringRepository::listerRetraitsEnAttente()
{
    const QString fonction = QStringLiteral("listerRetraitsEnAttente");
    const Valeur reponse = co_await m_fonctions.appeler(fonction, Carte());
    // Only the outer shape is checked, a map holding a list of maps; the fields of each withdrawal
    // are left to the caller.
    co_return lireListeCartes(carteReponse(reponse, fonction), QStringLiteral("retraits"),
                              QStringLiteral("Réponse de ") + fonction);
}

QCoro::Task<> AdminMonitoringRepository::enregistrerBonusSupraAdmin(QString acteurId,
                                                                    Nombre montant,
                                                                    std::optional<QString> notes)
{
    Carte arguments;
    arguments.inserer(QStringLiteral("acteurId"), acteurId);
    arguments.inserer(QStringLiteral("montant"), montant.versValeur());
    // The notes key is sent in every case, with a null value when there are no notes.
    arguments.inserer(QStringLiteral("notes"), notes ? Valeur(*notes) : Valeur());
    // The operation id is generated inside the method, so calling the method again sends a
    // different id.
    co_await m_fonctions.appeler(QStringLiteral("enregistrerBonusSupraAdmin"), std::move(arguments),
                                 uuidV4());
}

QCoro::Task<> AdminMonitoringRepository::retirerCorrectifAdmin(
    QString cibleId, QString typeCible, Nombre montant, QString typeSolde, QString notes)
{
    Carte arguments;
    arguments.inserer(QStringLiteral("cibleId"), cibleId);
    arguments.inserer(QStringLiteral("typeCible"), typeCible);
    arguments.inserer(QStringLiteral("montant"), montant.versValeur());
    arguments.inserer(QStringLiteral("typeSolde"), typeSolde);
    arguments.inserer(QStringLiteral("notes"), notes);
    // The last argument is the operation id, as for the bonus; the calls that set a delegate or a
    // sponsor send none.
    co_await m_fonctions.appeler(QStringLiteral("retirerCorrectifAdmin"), std::move(arguments), uuidV4());
}

QCoro::Task<> AdminMonitoringRepository::modifierParrainBoutique(QString boutiqueId, QString dealerId)
{
    Carte arguments;
    arguments.inserer(QStringLiteral("boutiqueId"), boutiqueId);
    arguments.inserer(QStringLiteral("dealerId"), dealerId);
    co_await m_fonctions.appeler(QStringLiteral("modifierParrainBoutique"), std::move(arguments));
}

QCoro::Task<QList<AppBoutiqueParrainage>> AdminMonitoringRepository::chargerBoutiquesParrainage()
{
    const RequeteCloud requete(m_documents.collection(QStringLiteral("boutiques")));
    const InstantaneRequete boutiques = co_await m_documents.lire(requete);
    QList<AppBoutiqueParrainage> liste;
    for (const InstantaneDocument& d : boutiques.documents) {
        // A dealer_parrain_id that is not a text is read as no sponsor.
        const Valeur parrain = d.donnees().valeur(QStringLiteral("dealer_parrain_id"));
        liste.append({d.id(), libelleBoutiqueParrainage(d.id(), d.donnees()),
                      parrain.estTexte() ? std::optional(parrain.versTexte()) : std::nullopt});
    }
    co_return liste;
}

// The whole collection is read and filtered here, since the match is a case-insensitive search
// anywhere in the name. For example "MAR" finds "Supermarché". An empty text is contained in every
// name, so it returns the first documents read.
QCoro::Task<QList<AppCibleCorrectif>> AdminMonitoringRepository::rechercherCiblesCorrectif(QString typeCible,
                                                                                           QString texte)
{
    // Any type other than "boutique" searches the network collection; no error is raised for an
    // unknown one.
    const bool boutique = typeCible == QLatin1String("boutique");
    const RequeteCloud requete(
        m_documents.collection(boutique ? QStringLiteral("boutiques") : QStringLiteral("reseau")));
    const InstantaneRequete documents = co_await m_documents.lire(requete);
    const QString champNom = boutique ? QStringLiteral("nom_enc") : QStringLiteral("nom");
    const QString recherche = texte.toLower();
    QList<AppCibleCorrectif> cibles;
    for (const InstantaneDocument& d : documents.documents) {
        // Tested before each document is examined, so the list never exceeds the limit.
        if (cibles.size() == maxCiblesCorrectif)
            break;
        const Valeur nom = d.donnees().valeur(champNom);
        // The text shown is also the text searched: the id can match only when the document has no
        // name of type text.
        const QString affiche = nom.estTexte() ? nom.versTexte() : d.id();
        if (affiche.toLower().contains(recherche))
            cibles.append({d.id(), affiche});
    }
    co_return cibles;
}

QCoro::Task<PageBoutiques>
AdminMonitoringRepository::chargerPageBoutiques(std::optional<InstantaneDocument> curseur)
{
    RequeteCloud requete = RequeteCloud(m_documents.collection(QStringLiteral("boutiques")))
                               .trierPar(QStringLiteral("nom_enc"))
                               .limiter(taillePageBoutiques);
    // The cursor is the last document of the previous page, so it only makes sense with this same
    // sort order.
    if (curseur)
        requete = requete.commencerApres(*curseur);
    const InstantaneRequete page = co_await m_documents.lire(requete);
    PageBoutiques resultat;
    for (const InstantaneDocument& d : page.documents)
        resultat.boutiques.append(AppBoutiqueMonitoring::depuisFirestore(d.id(), d.donnees()));
    // back() needs a non-empty list. A short last page still yields a cursor: with 30 shops, the
    // second page has 5 and a cursor, and a third call returns an empty page without one.
    if (!page.documents.empty())
        resultat.dernierDoc = page.documents.back();
    co_return resultat;
}

Flux<SoldesSupraAdmin> AdminMonitoringRepository::ecouterCompteSupraAdmin() const
{
    return convertirFlux(
        m_documents.ecouter(m_documents.document(QStringLiteral("plateforme/compte_supra_admin"))),
        [](const InstantaneDocument& d) {
            // Credits come first, then the wallet. The order must follow the struct's fields: both
            // values have the same type, so a swap would compile unnoticed.
            return SoldesSupraAdmin{soldeDe(d, QStringLiteral("solde_credits_talvo_enc")),
                                    soldeDe(d, QStringLiteral("wallet_enc"))};
        });
}

Flux<QList<AppMouvementCompteSupraAdmin>> AdminMonitoringRepository::ecouterMouvementsSupraAdmin() const
{
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(QStringLiteral("plateforme/compte_supra_admin/mouvements")))
            .trierPar(QStringLiteral("date"), true)
            .limiter(maxMouvementsPlateforme);
    return ecouterRequete<AppMouvementCompteSupraAdmin>(m_documents, requete,
                                                        &AppMouvementCompteSupraAdmin::depuisFirestore);
}

Flux<Nombre> AdminMonitoringRepository::ecouterSoldeFrais() const
{
    // Follows the same document and field as the collected fees of the global indicators.
    return convertirFlux(
        m_documents.ecouter(m_documents.document(QStringLiteral("compte_administration/solde"))),
        [](const InstantaneDocument& d) { return soldeDe(d, QStringLiteral("solde_frais_collectes_enc")); });
}

Flux<QList<AppMouvementAdministration>> AdminMonitoringRepository::ecouterMouvementsFrais() const
{
    // The movements are a collection nested under the balance document itself.
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(QStringLiteral("compte_administration/solde/mouvements")))
            .trierPar(QStringLiteral("date"), true)
            .limiter(maxMouvementsPlateforme);
    return ecouterRequete<AppMouvementAdministration>(m_documents, requete,
                                                      &AppMouvementAdministration::depuisFirestore);
}

QCoro::Task<>
AdminMonitoringRepository::creerMonnaiePlateforme(Nombre montant, QString soldeConcerne, QString notes)
{
    Carte arguments;
    arguments.inserer(QStringLiteral("montant"), montant.versValeur());
    arguments.inserer(QStringLiteral("soldeConcerne"), soldeConcerne);
    arguments.inserer(QStringLiteral("notes"), notes);
    co_await m_fonctions.appeler(QStringLiteral("creerMonnaiePlateforme"), std::move(arguments), uuidV4());
}

// With nom_enc "Chez Awa", secteur "Mode", adresse "Cotonou" and id "b1", this gives "Chez Awa
// (Mode — Cotonou) — b1". Without the address it gives "Chez Awa (Mode) — b1", and with none of
// the three, "b1 — b1".
QString libelleBoutiqueParrainage(const QString& id, const Carte& donnees)
{
    const Valeur nom = donnees.valeur(QStringLiteral("nom_enc"));
    QString libelle = nom.estTexte() ? nom.versTexte() : id;
    QStringList details;
    for (const QString& champ : {QStringLiteral("secteur"), QStringLiteral("adresse")}) {
        const QString t = texteNonVide(donnees, champ);
        if (!t.isEmpty())
            details.append(t);
    }
    // Without this test, a shop with neither detail would show an empty pair of parentheses.
    if (!details.isEmpty())
        libelle += QStringLiteral(" (") + details.join(QStringLiteral(" — ")) + QLatin1Char(')');
    return libelle + QStringLiteral(" — ") + id;
}
