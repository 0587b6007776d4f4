/*
 * Decides whether a caller may read, query or write a document, or reach a stored object, first by
 * the path and then by who the caller is. Rights in a shop come from its document and the caller's
 * employee record, read anew for each question by droits(), and from the table rows that
 * autorise() applies. peutEcrire hands what lies under a shop to peutEcrireBoutique, which joins
 * those rows to the rules on content of each collection. The first test that matches a path
 * answers, so order matters. The last answers differ: open for reads and queries, closed for
 * writes under a shop.
 */
#include "backend/rules/regles_acces.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>

#include <QStringList>

#include "backend/auth/identite.h"
#include "backend/rules/champs_modifies.h"
#include "backend/rules/droits_collaborateur.h"
#include "backend/rules/regles_achats.h"
#include "backend/rules/regles_charges.h"
#include "backend/rules/regles_conflits_sync.h"
#include "backend/rules/regles_contrats.h"
#include "backend/rules/regles_demandes_catalogue.h"
#include "backend/rules/regles_emplacements.h"
#include "backend/rules/regles_employes.h"
#include "backend/rules/regles_indisponibilites.h"
#include "backend/rules/regles_informations.h"
#include "backend/rules/regles_inventaires.h"
#include "backend/rules/regles_notifications.h"
#include "backend/rules/regles_prestations.h"
#include "backend/rules/regles_rdv.h"
#include "backend/rules/regles_recrutement.h"
#include "backend/rules/regles_soldes.h"
#include "backend/rules/regles_tiers.h"
#include "backend/rules/regles_ventes.h"
#include "backend/store/requete_structuree.h"
#include "platform/reference/table_droits_boutique.h"

namespace
{

// These names are compared with whole path segments, never as prefixes of a path.
const QString boutiques = QStringLiteral("boutiques");
const QString utilisateurs = QStringLiteral("utilisateurs");
const QString comptesClients = QStringLiteral("comptes_clients");
const QString reseau = QStringLiteral("reseau");
const QString collaborateursDealer = QStringLiteral("collaborateurs_dealer");
const QString historiqueEnveloppe = QStringLiteral("historique_enveloppe");
const QString champDealerId = QStringLiteral("dealer_id");
const QString employes = QStringLiteral("employes");
const QString journalActivite = QStringLiteral("journal_activite");
const QString administrationBoutique = QStringLiteral("administration_boutique");
const QString demandesCatalogue = QStringLiteral("demandes_catalogue");
const QString rapportsFinanciers = QStringLiteral("rapports_financiers");
const QString config = QStringLiteral("config");
// The platform's own accounts and their movements: read by the operators, written by the backend only.
const QStringList comptesPlateforme = {QStringLiteral("compte_administration"), QStringLiteral("plateforme")};
// The movement collection groups that administrators query across every shop and actor.
const QStringList groupesMouvements = {QStringLiteral("mouvements_wallet"),
                                       QStringLiteral("mouvements_credits_talvo")};
// A country's network overrides: written by the backend, read by administrators.
const QStringList configReseauPays = {QStringLiteral("config_reseau_pays"),
                                      QStringLiteral("config_reseau_pays_prive")};
// A root collection that clients can neither read, query nor write: the three methods each refuse
// it by name, because their last line would let some callers through.
const QString operationsIdempotence = QStringLiteral("operations_idempotence");
// The dealers' credit debts and their repayments: written by the backend only.
const QString dettesCredit = QStringLiteral("dettes_credit_talvo");
// The registry of the catalogues' readable links, and the catalogue settings: the backend's only.
const QString liensCatalogue = QStringLiteral("liens_catalogue");
// Never reached by a client: the on-site tablets' tokens and the key of their hashes, the client
// accounts' PIN hashes.
const QStringList collectionsSecretes = {QStringLiteral("jetons_sur_place"),
                                         QStringLiteral("jetons_sur_place_cle"),
                                         QStringLiteral("secrets_comptes_clients")};
const QString cataloguePublic = QStringLiteral("catalogue_public");
// Reached through the backend's functions only.
const QString invitationsCollaborateurs = QStringLiteral("invitations_collaborateurs");
// The one field of a network actor that a client may write, and only as an administrator;
// peutEcrire compares all the others with the stored document.
const QString champStatutActeur = QStringLiteral("statut");

// Fields of a shop document that only the backend writes.
const QStringList champsBackendBoutique = {
    QStringLiteral("statut"),
    QStringLiteral("wallet_enc"),
    QStringLiteral("solde_credits_talvo_enc"),
    QStringLiteral("solde_bancaire_enc"),
    QStringLiteral("code_parrain"),
    QStringLiteral("dealer_parrain_id"),
    QStringLiteral("parrain_boutique_id"),
    QStringLiteral("forfait_id"),
    QStringLiteral("forfait_debut_le"),
    QStringLiteral("forfait_expire_le"),
    QStringLiteral("forfait_suivant"),
};
// The shop's add-ons: changed by administrators only.
const QString champAddonsActifs = QStringLiteral("addons_actifs");
// The automatic renewal: changed by the shop's owner and members only.
const QString champRenouvellementAuto = QStringLiteral("renouvellement_auto");
// The rights that change the shop document: its settings, its activation, its plan.
const QStringList parametresBoutique = {
    QStringLiteral("modifier_parametres_boutique"), QStringLiteral("modifier_parametres_impression"),
    QStringLiteral("modifier_parametres_fidelite"), QStringLiteral("modifier_parametres_caisse"),
    QStringLiteral("modifier_parametres_rdv"),      QStringLiteral("activer_desactiver_boutique"),
    QStringLiteral("voir_gerer_forfaits_credits")};
// The catalogue, written by both kinds of administrators.
const QStringList collectionsCatalogue = {QStringLiteral("forfaits"), QStringLiteral("addons_forfait")};

// The pointer leads into the document given, so that document must stay alive while the result is
// used. A missing document and a missing field both give null.
const Valeur* champ(const std::optional<Carte>& document, const QString& nom)
{
    return document ? document->trouver(nom) : nullptr;
}

// Elements that are not text are passed over and do not stop the search.
bool contientTexte(const Valeur& liste, const QString& texte)
{
    for (const Valeur& v : liste.liste())
        if (v.estTexte() && v.versTexte() == texte)
            return true;
    return false;
}

// A lot is empty when its qte is missing or a number of 0 or less.
bool lotVide(const Valeur& lot)
{
    // An entry that is not a map is not counted as empty, so the cleaned list has to keep it.
    if (!lot.estCarte())
        return false;
    const Valeur qte = lot.carte().valeur(QStringLiteral("qte"));
    // Written as "not above 0" and not as "0 or less", so that a NaN, for which every comparison
    // is false, also counts as empty.
    return qte.estNul() || (qte.estNombre() && !(qte.versReel() > 0));
}

// The one client write of a stock document: lots replaced by the stored list without its empty lots
// (the others unchanged and in order), every other field as it was.
bool estNettoyageLots(const std::optional<Carte>& avant, const std::optional<Carte>& apres)
{
    const QString lots = QStringLiteral("lots");
    if (!avant || !apres || !avant->contient(lots) || !avant->valeur(lots).estListe())
        return false;
    // This loop finds the fields changed or removed, the next one those added. Both are needed, as
    // each goes through the keys of one side only.
    for (const auto& [cle, v] : *avant)
        if (cle != lots && !inchange(avant, apres, cle))
            return false;
    for (const auto& [cle, v] : *apres)
        if (!avant->contient(cle))
            return false;
    // The list is rebuilt here and compared whole. From lots of 3, 0 and 5 the only list accepted
    // is 3, 5: keeping the 0, dropping the 5 or writing 5, 3 is refused.
    Liste gardes;
    for (const Valeur& lot : avant->valeur(lots).liste())
        if (!lotVide(lot))
            gardes.push_back(lot);
    return apres->valeur(lots) == Valeur(std::move(gardes));
}

// Accepts null and answers false, so the result of champ() can be passed without a test.
bool texteEgal(const Valeur* v, const QString& texte)
{
    return v && v->estTexte() && v->versTexte() == texte;
}

// Whether every document that the query's filter lets through meets the condition of one of its field
// filters: the filter is such a field filter, an AND holding one, or an OR whose every branch holds one.
bool exige(const Filtre& f, const std::function<bool(const Filtre&)>& condition)
{
    // A query is judged without being run, so what counts is what its filter proves of every
    // result. A unary filter proves none of the conditions asked here.
    switch (f.genre) {
    case Filtre::Genre::Champ:
        return condition(f);
    case Filtre::Genre::Unaire:
        return false;
    case Filtre::Genre::Composite:
        break;
    }
    // For a caller u1, "uid == u1 AND statut == actif" holds, since one proven part limits the
    // whole. "uid == u1 OR statut == actif" does not: its second branch lets through documents of
    // others.
    const auto tient = [&](const Filtre& s) { return exige(s, condition); };
    if (f.composition == Filtre::Composition::Et)
        return std::any_of(f.sousFiltres.begin(), f.sousFiltres.end(), tient);
    // all_of is true on an empty list, so an OR without branches would pass as proof if it were
    // not ruled out first.
    return !f.sousFiltres.isEmpty() && std::all_of(f.sousFiltres.begin(), f.sousFiltres.end(), tient);
}

// A field and the operator that must tie it to the value. The value is given once for all the
// conditions of a call, and the callers below pass the caller's uid.
struct Condition {
    QString champ;
    Filtre::Operateur operateur;
};

// One of the conditions, `champ operateur valeur`, holds for every document of the query.
bool exigeChamp(const RequeteStructuree& q, std::initializer_list<Condition> conditions, const Valeur& valeur)
{
    // A query without a filter proves nothing about its results and fails here.
    return q.filtre && exige(*q.filtre, [&](const Filtre& f) {
               return f.valeur == valeur &&
                      std::any_of(conditions.begin(), conditions.end(), [&](const Condition& c) {
                          // The whole field path must be this single name, so a field of the same
                          // name nested inside a map does not count.
                          return f.operateur == c.operateur && f.champ.segments == QStringList{c.champ};
                      });
           });
}

// __name__ == the document at chemin, its name written in full, as a path or as an id of the queried
// collection.
bool exigeDocument(const RequeteStructuree& q, const QString& chemin)
{
    // Only an equality on the document's name pins the query to one document; a range or another
    // operator leaves others in reach.
    return q.filtre && exige(*q.filtre, [&](const Filtre& f) {
               if (f.operateur != Filtre::Operateur::Egal || !f.champ.estNom())
                   return false;
               if (!f.valeur.estReference() && !f.valeur.estTexte())
                   return false;
               // The three ways to write a name are brought to one. In the collection
               // utilisateurs, "u1", "utilisateurs/u1" and
               // "projects/p/databases/d/documents/utilisateurs/u1" all become "utilisateurs/u1",
               // which is then compared with chemin.
               QString nom = f.valeur.estReference() ? f.valeur.versReference().chemin : f.valeur.versTexte();
               const QLatin1String racine("/documents/");
               if (nom.startsWith(QLatin1String("projects/")) && nom.contains(racine))
                   nom = nom.mid(nom.indexOf(racine) + racine.size());
               else if (!nom.contains(QLatin1Char('/')))
                   nom = q.collectionId + QLatin1Char('/') + nom;
               return nom == chemin;
           });
}

// The document ids that a __name__ filter (== or in) of the query allows, each as an id of the queried
// collection; none when some operand names another collection or is not a name.
std::optional<QStringList> idsNommes(const RequeteStructuree& q, const Filtre& f)
{
    // Made to be called on each field filter that exige() visits: a filter on another field gives
    // none, and exige() goes on to the next one.
    if (f.genre != Filtre::Genre::Champ || !f.champ.estNom())
        return std::nullopt;
    QList<Valeur> operandes;
    // An equality names one document and an "in" as many as its list holds. Another operator does
    // not say which documents it reaches, so it gives none.
    if (f.operateur == Filtre::Operateur::Egal)
        operandes.append(f.valeur);
    else if (f.operateur == Filtre::Operateur::Dans && f.valeur.estListe())
        for (const Valeur& v : f.valeur.liste())
            operandes.append(v);
    else
        return std::nullopt;
    QStringList ids;
    for (const Valeur& v : operandes) {
        // One operand that cannot be read as a name voids the whole result. Leaving it out would
        // have the caller judge a shorter list than the one the query reaches.
        if (!v.estReference() && !v.estTexte())
            return std::nullopt;
        QString nom = v.estReference() ? v.versReference().chemin : v.versTexte();
        const QLatin1String racine("/documents/");
        if (nom.startsWith(QLatin1String("projects/")) && nom.contains(racine))
            nom = nom.mid(nom.indexOf(racine) + racine.size());
        if (nom.contains(QLatin1Char('/'))) {
            // In the collection boutiques, "boutiques/b1" becomes "b1". "reseau/b1" names another
            // collection and "boutiques/b1/ventes/v1" a deeper document, so both void the list.
            if (!nom.startsWith(q.collectionId + QLatin1Char('/')))
                return std::nullopt;
            nom = nom.mid(q.collectionId.size() + 1);
            if (nom.contains(QLatin1Char('/')))
                return std::nullopt;
        }
        ids.append(nom);
    }
    return ids;
}

// A new objective: exactly its nine fields, "en_cours", written by its author.
bool nouvelObjectifConforme(const Carte& objectif, const QString& uid)
{
    static const QStringList champs{QStringLiteral("periode_type"),       QStringLiteral("date_debut"),
                                    QStringLiteral("date_fin"),           QStringLiteral("objectif_ca_enc"),
                                    QStringLiteral("objectif_marge_enc"), QStringLiteral("statut"),
                                    QStringLiteral("appareil_id"),        QStringLiteral("auteur_id"),
                                    QStringLiteral("modif_timestamp")};
    // With the count equal and each of the nine names present, there is no room for a tenth field.
    // Either test alone would let an extra or a missing field through.
    if (objectif.taille() != champs.size())
        return false;
    for (const QString& c : champs)
        if (!objectif.contient(c))
            return false;
    // The author must be the caller, so an objective cannot be created in someone else's name.
    return texteEgal(objectif.trouver(QStringLiteral("statut")), QStringLiteral("en_cours")) &&
           texteEgal(objectif.trouver(QStringLiteral("auteur_id")), uid);
}

} // namespace

// m_lecteur is called without a test and must therefore be set. m_commit may be empty;
// peutEcrireBoutique then works with an empty list of writes.
ReglesAcces::ReglesAcces(LecteurDocuments lecteur, LecteurCommit commit)
    : m_lecteur(std::move(lecteur))
    , m_commit(std::move(commit))
{
}

// Each call reads two documents, the shop and the caller's record in it, so a method that needs
// several answers keeps the result in a variable.
DroitsCollaborateur ReglesAcces::droits(const Identite& appelant, const QString& boutiqueId) const
{
    const QString chemin = boutiques + QLatin1Char('/') + boutiqueId;
    return DroitsCollaborateur(appelant.uid, m_lecteur(chemin),
                               m_lecteur(chemin + QStringLiteral("/employes/") + appelant.uid));
}

bool ReglesAcces::estProprietaire(const Identite& appelant, const QString& boutiqueId) const
{
    return droits(appelant, boutiqueId).estProprietaire();
}

// Holding one of the actions is enough. Administrators are answered before anything is read.
bool ReglesAcces::aLeDroit(const Identite& appelant,
                           const QString& boutiqueId,
                           const QString& module,
                           const QStringList& actions) const
{
    if (appelant.estAdministrateur())
        return true;
    const DroitsCollaborateur d = droits(appelant, boutiqueId);
    return std::any_of(actions.begin(), actions.end(), [&](const QString& a) { return d.a(module, a); });
}

bool ReglesAcces::autorise(const Identite& appelant,
                           const QString& boutiqueId,
                           const QString& chemin,
                           AccesBoutique acces,
                           const QString& cas,
                           bool commeEmploye) const
{
    // The row is looked up before the administrator test: for a path, kind of access and case
    // without a row nobody passes, administrators included.
    const LigneDroitsBoutique* ligne = ligneDroitsBoutique(chemin, acces, cas);
    if (!ligne)
        return false;
    if (appelant.estAdministrateur())
        return true;
    const DroitsCollaborateur d = droits(appelant, boutiqueId);
    // Needed before the next test, since a row without rights is open to all who have access to
    // the shop, and to them only.
    if (!d.accede())
        return false;
    if (ligne->droits.isEmpty())
        return true;
    return std::any_of(ligne->droits.begin(), ligne->droits.end(), [&](const DroitBoutique& droit) {
        // A right without an action is met by any action held in its module.
        if (droit.action.isEmpty())
            return d.aUneActionDe(droit.module);
        // With commeEmploye a member's general right no longer counts. A member whose employee
        // record lacks the action passes a() but fails aCommeEmploye(); the owner passes both.
        return commeEmploye ? d.aCommeEmploye(droit.module, droit.action) : d.a(droit.module, droit.action);
    });
}

bool ReglesAcces::estParrain(const Identite& appelant, const QStringList& boutiqueIds) const
{
    // all_of would be true on an empty list, and a query that names no shop would then count as
    // one on sponsored shops.
    if (boutiqueIds.isEmpty())
        return false;
    const auto acteur = m_lecteur(reseau + QLatin1Char('/') + appelant.uid);
    // The actor's document is found by the caller's uid and must also carry that uid in its own
    // field.
    if (!acteur || !texteEgal(champ(acteur, QStringLiteral("uid")), appelant.uid))
        return false;
    const Valeur& parraines = acteur->valeur(QStringLiteral("boutiques_ids"));
    // Every shop named has to be in the actor's list. For a query on b1 and b2 with only b1 in it,
    // the answer is no for the whole query.
    return std::all_of(boutiqueIds.begin(), boutiqueIds.end(),
                       [&](const QString& id) { return contientTexte(parraines, id); });
}

bool ReglesAcces::accesBoutique(const Identite& appelant, const QString& boutiqueId) const
{
    return appelant.estAdministrateur() || droits(appelant, boutiqueId).accede();
}

// document may be none: peutInterroger asks this way about a collection below a document. The
// tests on the document's fields then fail, and the path and the caller alone decide.
bool ReglesAcces::peutLire(const Identite* appelant,
                           const QString& chemin,
                           const std::optional<Carte>& document) const
{
    if (!appelant)
        return false;
    const QStringList s = chemin.split(QLatin1Char('/'));
    if (s.size() < 2)
        return false;
    // Tested before the access to the shop, so that an employee whose status withdraws that access
    // can still read his own record and learn of it.
    const bool ficheEmploye = s.size() >= 4 && s[s.size() - 2] == employes;
    if (ficheEmploye && texteEgal(champ(document, QStringLiteral("uid")), appelant->uid))
        return true;
    if (s[0] == invitationsCollaborateurs)
        return false;
    // A document of a collection the table names for reading: as its row says.
    if (s[0] == boutiques && s.size() >= 3) {
        // A collection (for a query below it) as any of its documents.
        const QString sous = s[2] + QLatin1Char('/') + (s.size() > 3 ? s[3] : QStringLiteral("*"));
        if (ligneDroitsBoutique(sous, AccesBoutique::Lecture))
            return autorise(*appelant, s[1], sous, AccesBoutique::Lecture);
    }
    // A sponsor reads the shop's document itself, hence the test on two segments, and nothing of
    // what lies below it.
    if (s[0] == boutiques)
        return accesBoutique(*appelant, s[1]) || (s.size() == 2 && estParrain(*appelant, {s[1]}));
    if (s[0] == utilisateurs || s[0] == comptesClients)
        return s[1] == appelant->uid;
    if (s[0] == collaborateursDealer) {
        if (s[1] == appelant->uid || appelant->estAdministrateur())
            return true;
        // The dealer reads its collaborators and their envelope history, both naming it in dealer_id.
        const bool dealerNomme = texteEgal(champ(document, champDealerId), appelant->uid);
        // A query comes here without a document and so never meets this test. That is why
        // peutInterroger recognises the dealer by the query's filter before it calls this method.
        return dealerNomme && (s.size() == 2 || (s.size() == 4 && s[2] == historiqueEnveloppe));
    }
    if (comptesPlateforme.contains(s[0]))
        return appelant->estAdministrateur();
    if (s[0] == reseau) {
        if (appelant->estAdministrateur())
            return true;
        if (s[1] == appelant->uid)
            return true;
        // Below an actor it is the actor's own document that decides, so it is fetched; for the
        // actor itself the one being read is already at hand.
        const auto acteur = s.size() == 2 ? document : m_lecteur(s[0] + QLatin1Char('/') + s[1]);
        const Valeur* uid = champ(acteur, QStringLiteral("uid"));
        // parent_id opens the actor's document to the actor above it, but not the documents
        // underneath.
        return texteEgal(uid, appelant->uid) ||
               (s.size() == 2 && texteEgal(champ(acteur, QStringLiteral("parent_id")), appelant->uid));
    }
    if (s[0] == dettesCredit) {
        if (appelant->estSupraAdmin())
            return true;
        // The debtor reads its debt and, below it, its repayments.
        const auto dette = s.size() == 2 ? document : m_lecteur(s[0] + QLatin1Char('/') + s[1]);
        return texteEgal(champ(dette, QStringLiteral("acteur_id")), appelant->uid);
    }
    if (s[0] == operationsIdempotence || s[0] == liensCatalogue || collectionsSecretes.contains(s[0]))
        return false;
    // The other settings documents go on to the last line and are open to signed-in callers.
    if ((s[0] == config && s.size() == 2 && s[1] == QLatin1String("reseau_prive")) ||
        configReseauPays.contains(s[0]))
        return appelant->estAdministrateur();
    if (s[0] == ReglesRecrutement::tentatives)
        return s.size() == 2 && ReglesRecrutement::lectureTentative(*appelant, document);
    if (s[0] == ReglesRecrutement::corriges)
        return false;
    if (s[0] == ReglesRecrutement::banque || s[0] == ReglesRecrutement::candidatures)
        return appelant->estAdministrateur();
    // What no test above has named can be read by any signed-in caller. A new collection that must
    // stay private needs its own test here, and one in peutInterroger.
    return true;
}

// Judges a query by its text alone, before any result exists. Its filter must itself keep the
// results to what the caller may read; a query that could reach more is refused as a whole, not
// trimmed.
bool ReglesAcces::peutInterroger(const Identite* appelant, const RequeteStructuree& q) const
{
    if (!appelant)
        return false;
    const Valeur moi(appelant->uid);
    // A dealer's query of a collaborator's envelope history names the dealer.
    if (q.parent.startsWith(collaborateursDealer + QLatin1Char('/')) &&
        q.collectionId == historiqueEnveloppe &&
        exigeChamp(q, {{champDealerId, Filtre::Operateur::Egal}}, moi))
        return true;
    const QStringList parent = q.parent.split(QLatin1Char('/'));
    // A query of a shop's collection, or of a collection group under a shop, that the table names: as its
    // row says; the caller's own sales by any of the shop's people.
    if (parent.size() == 2 && parent[0] == boutiques) {
        // A query of one collection and one of a collection group have separate rows, as the group
        // also reaches the collections of that name lying deeper under the shop.
        const AccesBoutique acces = q.descendants ? AccesBoutique::RequeteGroupe : AccesBoutique::Requete;
        // A collection without a row is not refused here: it goes on to the test below, where
        // peutLire answers for the path.
        if (ligneDroitsBoutique(q.collectionId, acces))
            return autorise(*appelant, parent[1], q.collectionId, acces) ||
                   (exigeChamp(q, {{QStringLiteral("employe_id"), Filtre::Operateur::Egal}}, moi) &&
                    autorise(*appelant, parent[1], q.collectionId, acces, QStringLiteral("propres")));
    }
    // Below a document, its first two segments decide for every document under it.
    if (!q.parent.isEmpty())
        return peutLire(appelant, q.parent + QLatin1Char('/') + q.collectionId, std::nullopt);
    // From here on the query starts at the root: any query with a parent has been answered above.
    const QString& c = q.collectionId;
    // A collection group from the root reaches every shop: only the employee documents naming the caller.
    if (q.descendants)
        return (c == employes && exigeChamp(q, {{QStringLiteral("uid"), Filtre::Operateur::Egal}}, moi)) ||
               (groupesMouvements.contains(c) && appelant->estAdministrateur());
    // A caller who is not an administrator must limit the query to shops he owns, shops he is a
    // member of, or shops named one by one that he sponsors. Without a filter the query would list
    // every shop.
    if (c == boutiques)
        return appelant->estAdministrateur() ||
               exigeChamp(q,
                          {{QStringLiteral("proprietaire_uid"), Filtre::Operateur::Egal},
                           {QStringLiteral("membres_ids"), Filtre::Operateur::TableauContient}},
                          moi) ||
               (q.filtre && exige(*q.filtre, [&](const Filtre& f) {
                    // A filter on another field gives no ids and is not a proof by itself; inside
                    // an AND, exige() still looks at the filters next to it.
                    const auto ids = idsNommes(q, f);
                    return ids && estParrain(*appelant, *ids);
                }));
    // Matches peutLire: an actor finds himself by uid and the actors below him by parent_id.
    if (c == reseau)
        return appelant->estAdministrateur() ||
               exigeChamp(q,
                          {{QStringLiteral("uid"), Filtre::Operateur::Egal},
                           {QStringLiteral("parent_id"), Filtre::Operateur::Egal}},
                          moi);
    if (c == dettesCredit)
        return appelant->estSupraAdmin() ||
               exigeChamp(q, {{QStringLiteral("acteur_id"), Filtre::Operateur::Egal}}, moi);
    if (c == operationsIdempotence || c == liensCatalogue || collectionsSecretes.contains(c) ||
        c == invitationsCollaborateurs)
        return false;
    if (comptesPlateforme.contains(c))
        return appelant->estAdministrateur();
    // An unfiltered query would bring back reseau_prive with the rest, so others than
    // administrators must name the documents they want. Naming "reseau" passes; naming "reseau"
    // and "reseau_prive" together is refused.
    if (c == config)
        return appelant->estAdministrateur() ||
               (q.filtre && exige(*q.filtre, [&](const Filtre& f) {
                    const auto ids = idsNommes(q, f);
                    return ids && !ids->contains(QStringLiteral("reseau_prive"));
                }));
    if (configReseauPays.contains(c))
        return appelant->estAdministrateur();
    // A collaborator reaches his own record by its name, and a dealer the records that carry his
    // uid in dealer_id.
    if (c == collaborateursDealer)
        return appelant->estAdministrateur() || exigeDocument(q, c + QLatin1Char('/') + appelant->uid) ||
               exigeChamp(q, {{champDealerId, Filtre::Operateur::Egal}}, moi);
    if (c == ReglesRecrutement::tentatives)
        return appelant->estAdministrateur() ||
               exigeChamp(q, {{QStringLiteral("candidat_uid"), Filtre::Operateur::Egal}}, moi);
    if (c == ReglesRecrutement::corriges)
        return false;
    if (c == ReglesRecrutement::banque || c == ReglesRecrutement::candidatures)
        return appelant->estAdministrateur();
    // These records are recognised by their id, not by a field, so only a filter on the document's
    // name can prove that the query stays on the caller's own.
    if (c == utilisateurs || c == comptesClients)
        return exigeDocument(q, c + QLatin1Char('/') + appelant->uid);
    // Open by default like the end of peutLire, so a restriction added in one of the two methods
    // is needed in the other as well.
    return true;
}

// avant is none for a creation and apres for a deletion. Paths are tested from the particular to
// the general, and the refusals by name must stay above the last line, which would otherwise grant
// them to estSupraAdmin() callers.
bool ReglesAcces::peutEcrire(const Identite* appelant,
                             const QString& chemin,
                             const std::optional<Carte>& avant,
                             const std::optional<Carte>& apres,
                             const std::optional<Horodatage>& heureRequete) const
{
    if (!appelant)
        return false;
    const QStringList s = chemin.split(QLatin1Char('/'));
    if (s.size() < 2)
        return false;
    if (s[0] == boutiques)
        return peutEcrireBoutique(*appelant, s, avant, apres);
    if (s[0] == utilisateurs)
        return s[1] == appelant->uid;
    if (s[0] == reseau) {
        // Only an actor's status, "actif" or "inactif", by an administrator; the rest is the backend's.
        // Against a missing document, the update's own existence check answers.
        if (s.size() != 2 || !apres || !appelant->estAdministrateur())
            return false;
        // A write that leaves statut out gives a null value here and is refused like any other
        // text.
        const Valeur statut = apres->valeur(champStatutActeur);
        if (statut != Valeur(QStringLiteral("actif")) && statut != Valeur(QStringLiteral("inactif")))
            return false;
        // Without a stored document there is nothing to compare with, so the write may hold the
        // status and nothing else.
        if (!avant)
            return apres->cles() == QStringList{champStatutActeur};
        // The two loops together prove that the status is the only difference: the first finds
        // fields changed or removed, the second fields added.
        for (const auto& [cle, v] : *avant)
            if (cle != champStatutActeur && !inchange(avant, apres, cle))
                return false;
        for (const auto& [cle, v] : *apres)
            if (cle != champStatutActeur && !avant->contient(cle))
                return false;
        return true;
    }
    if (collectionsCatalogue.contains(s[0]))
        return appelant->estAdministrateur();
    // Administrators read these accounts but do not write them either.
    if (comptesPlateforme.contains(s[0]))
        return false;
    if (s[0] == QLatin1String("informations_plateforme"))
        return s.size() == 2 && appelant->estAdministrateur() &&
               ReglesInformations::ecritureInformation(avant, apres, heureRequete);
    // apres is required, so help articles are created and changed but not deleted.
    if (s[0] == QLatin1String("articles_aide"))
        return s.size() == 2 && apres && appelant->estAdministrateur();
    if (s[0] == operationsIdempotence || s[0] == liensCatalogue || collectionsSecretes.contains(s[0]) ||
        s[0] == dettesCredit || s[0] == collaborateursDealer ||
        (s[0] == config && (s[1] == QLatin1String("reseau") || s[1] == QLatin1String("reseau_prive"))) ||
        configReseauPays.contains(s[0]))
        return false;
    if (s[0] == ReglesRecrutement::tentatives || s[0] == ReglesRecrutement::corriges)
        return false;
    // Must come before the last line, which would accept this document on the caller's rank alone,
    // without looking at its content.
    if (s[0] == config && s.size() == 2 && s[1] == ReglesRecrutement::parcours)
        return ReglesRecrutement::ecritureParcours(*appelant, avant, apres);
    if (s[0] == ReglesRecrutement::banque)
        return s.size() == 2 && appelant->estAdministrateur();
    if (s[0] == ReglesRecrutement::candidatures)
        return s.size() == 2 && ReglesRecrutement::ecritureCandidature(*appelant, avant, apres);
    if (s[0] == comptesClients) {
        // Both states are required, so a client account is neither created nor deleted from here.
        // Its holder may only change derniere_connexion; the loops below hold everything else to
        // the stored values.
        if (s.size() != 2 || s[1] != appelant->uid || !avant || !apres)
            return false;
        for (const auto& [cle, v] : *avant)
            if (cle != QLatin1String("derniere_connexion") && !inchange(avant, apres, cle))
                return false;
        for (const auto& [cle, v] : *apres)
            if (cle != QLatin1String("derniere_connexion") && !avant->contient(cle))
                return false;
        return true;
    }
    // Limited to the documents of these collections themselves; a document placed below one of
    // them falls to the stricter last line.
    if (s.size() == 2 && (s[0] == QLatin1String("pays") || s[0] == QLatin1String("devises") ||
                          s[0] == QLatin1String("secteurs_activite")))
        return appelant->estAdministrateur();
    // Here the default is narrow, the reverse of the one for reads.
    return appelant->estSupraAdmin();
}

// Goes from the shop's document to the collections below it, each branch returning its own answer.
// Most branches ask two things: whether the content respects the collection's rules and whether
// the caller holds the right. Administrators pass the second through autorise() but stay bound by
// the first.
bool ReglesAcces::peutEcrireBoutique(const Identite& appelant,
                                     const QStringList& s,
                                     const std::optional<Carte>& avant,
                                     const std::optional<Carte>& apres) const
{
    const QString& id = s[1];
    if (s.size() == 2) {
        if (!apres)
            return false; // reinitialiserBoutique resets a shop; its id is never free again
        // The creator must be both the owner and the sole member. For a caller u1, membres_ids has
        // to be ["u1"]: an empty list or ["u1", "u2"] is refused.
        if (!avant) {
            const Valeur& proprietaire = apres->valeur(QStringLiteral("proprietaire_uid"));
            if (!proprietaire.estTexte() || proprietaire.versTexte() != appelant.uid ||
                apres->valeur(QStringLiteral("membres_ids")) != Valeur(Liste{appelant.uid}))
                return false;
            // At creation these fields must be absent, not merely empty or 0.
            for (const QString& f : champsBackendBoutique)
                if (apres->contient(f))
                    return false;
            return !apres->contient(champAddonsActifs);
        }
        // Tested before the general row, since these two fields have a case of their own. As soon
        // as the write touches another field, the general row below decides for the whole of it.
        if (changementsParmi(*avant, *apres,
                             {QStringLiteral("derniere_connexion"), QStringLiteral("jours_actifs_recents")}))
            return autorise(appelant, id, {}, AccesBoutique::Modification, QStringLiteral("activite"));
        if (!autorise(appelant, id, {}, AccesBoutique::Modification))
            return false;
        // date_creation: the server's, set at creation (activite_commissions.h).
        if (!inchange(avant, apres, QStringLiteral("proprietaire_uid")) ||
            !inchange(avant, apres, QStringLiteral("membres_ids")) ||
            !inchange(avant, apres, QStringLiteral("date_creation")))
            return false;
        // Binds administrators as well: their passage through autorise() above covers the right to
        // change the shop, not these fields.
        for (const QString& f : champsBackendBoutique)
            if (!inchange(avant, apres, f))
                return false;
        if (!inchange(avant, apres, champAddonsActifs) && !appelant.estAdministrateur())
            return false;
        // Administrators have no exception here. The stored owner and members decide, and those
        // fields have been shown unchanged above, so the write cannot add the caller to them.
        if (!inchange(avant, apres, champRenouvellementAuto) &&
            !texteEgal(champ(avant, QStringLiteral("proprietaire_uid")), appelant.uid) &&
            !contientTexte(avant->valeur(QStringLiteral("membres_ids")), appelant.uid))
            return false;
        return true;
    }
    // Below the shop, only its people and administrators write anything.
    if (!accesBoutique(appelant, id))
        return false;
    // The path as the table knows it: "boutiques/b1/clients/c1" becomes "clients/c1".
    const QString sous = s.mid(2).join(QLatin1Char('/'));
    // No state before is a creation, a state on both sides a modification, and no state after a
    // deletion. The table has rows by kind, so the same path can be open to one and closed to
    // another.
    const AccesBoutique genre =
        !avant ? AccesBoutique::Creation : (apres ? AccesBoutique::Modification : AccesBoutique::Suppression);
    // The write's row of the table, for a case of its kind.
    const auto peut = [&](const QString& cas) { return autorise(appelant, id, sous, genre, cas); };
    // The other writes of the same commit, for the rules that accept a document because of another
    // written with it. It is taken after the access test, so a caller from outside the shop is
    // refused without it.
    const EcrituresCommit commit = m_commit ? m_commit() : EcrituresCommit{};
    // Keeping the local version of a sync conflict over this document, by who may resolve it.
    const auto resolution = [&] {
        // A function and not a value: the branches that use it write peut({}) || resolution(), so
        // the commit is searched only when the ordinary right is missing.
        return s.size() == 4 && genre == AccesBoutique::Modification &&
               ReglesConflitsSync::resolutionGardeVersionLocale(id, s[2], s[3], apres, commit,
                                                                appelant.uid) &&
               peut(QStringLiteral("conflit"));
    };
    if (s.size() >= 3 && s[2] == demandesCatalogue)
        return peut({}) && modificationDemandeAutorisee(appelant.uid, avant, apres);
    // Other changes to a stock document are refused whatever the caller's rights, since the
    // content test comes first.
    if (s.size() == 4 && s[2] == QLatin1String("stocks"))
        return estNettoyageLots(avant, apres) && peut(QStringLiteral("lots_vides"));
    // Quotes and client orders (their markers included): written, never deleted; the client orders'
    // counter likewise.
    if (s.size() == 4 && (s[2] == QLatin1String("devis") || s[2] == QLatin1String("bons_commande_clients") ||
                          s[2] == QLatin1String("compteurs")))
        return apres && peut({});
    if (s.size() == 4 && s[2] == QLatin1String("emplacements"))
        return ReglesEmplacements::ecritureEmplacement(avant, apres, peut({}) || resolution(),
                                                       peut(QStringLiteral("statut")));
    // The last argument asks for the right as an employee, so being a member of the shop is not
    // enough: the action must be in the member's own employee record. s[3] == appelant.uid tells
    // the rule that the caller is writing his own record.
    if (s.size() == 4 && s[2] == employes)
        return ReglesEmployes::ecritureEmploye(
            avant, apres, appelant.estAdministrateur() || estProprietaire(appelant, id), s[3] == appelant.uid,
            [&](const QString& cas) { return autorise(appelant, id, sous, genre, cas, true); });
    if (s.size() == 4 && s[2] == journalActivite)
        return ReglesEmployes::ecritureJournal(avant, apres, appelant.uid) && peut({});
    // mouvements_financiers below a session: the backend's.
    if (s.size() == 4 && s[2] == QLatin1String("sessions_caisse"))
        return ReglesTiers::ecritureSessionCaisse(avant, apres, peut({}), appelant.uid);
    if (s.size() == 4 && s[2] == QLatin1String("bons_commande")) {
        return ReglesAchats::ecritureBonCommande(avant, apres, peut({}), peut(QStringLiteral("validation")));
    }
    // The rule gets a function that reads a purchase order of this same shop by its id, so a
    // reception is checked against the stored order and not against what the client says of it.
    if (s.size() == 4 && s[2] == QLatin1String("receptions"))
        return ReglesAchats::ecritureReception(avant, apres, appelant.uid,
                                               [&](const QString& bc) {
                                                   return m_lecteur(boutiques + QLatin1Char('/') + id +
                                                                    QStringLiteral("/bons_commande/") + bc);
                                               }) &&
               peut({});
    if (s.size() == 4 && s[2] == QLatin1String("notifications"))
        return ReglesNotifications::ecritureNotification(avant, apres) && peut({});
    if (s.size() == 4 && s[2] == QLatin1String("conflits_sync"))
        return ReglesConflitsSync::ecritureConflit(avant, apres, appelant.uid) && peut({});
    if (s.size() == 4 && s[2] == QLatin1String("indisponibilites")) {
        // Asked as an employee, like the employee records above: a member passes peut({}) but
        // needs the action in his own record for this one. The function is called only once
        // peut({}) has held, because && stops at the first no.
        const auto pourAutrui = [&] {
            return autorise(appelant, id, sous, genre, QStringLiteral("autrui"), true);
        };
        return peut({}) &&
               ReglesIndisponibilites::ecritureIndisponibilite(avant, apres, appelant.uid, pourAutrui());
    }
    // Here peut itself is handed over, since the case to ask for depends on what the write
    // changes, which the rule works out from avant and apres.
    if (s.size() == 4 && s[2] == QLatin1String("rdv"))
        return ReglesRdv::ecritureRdv(avant, apres, peut);
    // The contract's id alone tells a temporary signature from a contract, and with it the case of
    // the table that applies.
    if (s.size() == 4 && s[2] == QLatin1String("contrats"))
        return ReglesContrats::ecritureContrat(s[3], avant, apres, appelant.uid) &&
               peut(ReglesContrats::estSignatureTemporaire(s[3]) ? QStringLiteral("signature") : QString());
    if (s.size() == 4 && s[2] == QLatin1String("prestations"))
        return ReglesPrestations::ecriturePrestation(avant, apres, appelant.uid) && peut({});
    if (s.size() == 4 && s[2] == QLatin1String("ventes"))
        return ReglesVentes::ecritureVente(avant, apres, appelant.uid, peut);
    // The credit note and its consumptions are weighed with the commit's other writes, as a change
    // of balance is justified by the document written beside it.
    if (s.size() == 4 && s[2] == QLatin1String("avoirs"))
        return ReglesSoldes::ecritureAvoir(id, s[3], avant, apres, commit, appelant.uid) && peut({});
    if (s.size() == 6 && s[2] == QLatin1String("avoirs") && s[4] == QLatin1String("consommations"))
        return ReglesSoldes::ecritureConsommation(id, avant, apres, commit, appelant.uid) && peut({});
    // Objectives: created as themselves by those allowed to set them, never changed by a client.
    if (s.size() == 4 && s[2] == QLatin1String("objectifs"))
        return apres && nouvelObjectifConforme(*apres, appelant.uid) && peut({});
    if (s.size() == 4 && s[2] == QLatin1String("charges"))
        return ReglesCharges::ecritureCharge(avant, apres, appelant.uid, peut);
    if (s.size() == 4 && s[2] == QLatin1String("inventaires"))
        return ReglesInventaires::ecritureInventaire(avant, apres, peut);
    if (s.size() == 4 && s[2] == QLatin1String("productions"))
        return apres && peut({});
    // Articles: never deleted; their restocking thresholds alone also by who sets them.
    if (s.size() == 4 && s[2] == QLatin1String("articles"))
        return apres &&
               (peut({}) || resolution() ||
                (avant &&
                 changementsParmi(*avant, *apres,
                                  {QStringLiteral("config_stock"), QStringLiteral("appareil_id"),
                                   QStringLiteral("auteur_id"), QStringLiteral("modif_timestamp")}) &&
                 peut(QStringLiteral("seuils"))));
    // The catalogues' entries are only added.
    if (s.size() == 4 && (s[2] == QLatin1String("categories") || s[2] == QLatin1String("unites") ||
                          s[2] == QLatin1String("categories_charges")))
        return peut({});
    // For a repayment, the path of the client or supplier file it belongs to, such as
    // "boutiques/b1/clients/c1", without the last two segments.
    const QString parent = s.mid(0, 4).join(QLatin1Char('/'));
    // The account link of a client file is the backend's; a balance moves only as its document justifies.
    if (s.size() == 4 && (s[2] == QLatin1String("fournisseurs") || s[2] == QLatin1String("clients"))) {
        const bool fournisseur = s[2] == QLatin1String("fournisseurs");
        // Worked out from the commit whatever the caller's rights. It counts below only together
        // with the right "solde", so neither a justified balance without the right nor the right
        // without a justification is enough.
        const bool soldesJustifies =
            fournisseur
                ? ReglesSoldes::detteFournisseurJustifiee(id, s[3], avant, apres, commit, appelant.uid)
                : ReglesSoldes::soldesClientJustifies(id, s[3], avant, apres, commit, appelant.uid);
        // The two permissions travel separately: the first covers the file, by the ordinary right
        // or by a conflict's resolution, the second its balances. A supplier has one balance field
        // and a client two, and the client's account fields form a third group.
        return ReglesTiers::ecritureTiers(
            avant, apres,
            fournisseur ? QStringList{QStringLiteral("solde_dette_enc")}
                        : QStringList{QStringLiteral("solde_creance_enc"), QStringLiteral("solde_avoir")},
            fournisseur ? QStringList{}
                        : QStringList{QStringLiteral("compte_uid"), QStringLiteral("compte_actif")},
            peut({}) || resolution(), soldesJustifies && peut(QStringLiteral("solde")));
    }
    // A receivable repayment: created with its amount, then only its receipt's address; never deleted.
    if (s.size() == 6 && s[2] == QLatin1String("clients") && s[4] == QLatin1String("remboursements_creance"))
        return avant ? apres && changementsParmi(*avant, *apres, {QStringLiteral("pdf_url")}) &&
                           peut(QStringLiteral("recu"))
                     : peut({}) &&
                           ReglesSoldes::ecritureRemboursement(parent, avant, apres, commit, appelant.uid);
    // Limited to six segments like the client's repayments, so anything deeper falls to the
    // refusal at the end.
    if (s.size() == 6 && s[2] == QLatin1String("fournisseurs") &&
        s[4] == QLatin1String("remboursements_dette"))
        return peut({}) && ReglesSoldes::ecritureRemboursement(parent, avant, apres, commit, appelant.uid);
    // Everything else below a shop (stock movements, counters of invoices and quotes, the daily aggregates,
    // the ledgers' movements, treasury movements, the public catalogue) is the backend's.
    return false;
}

// Objects have names shaped like document paths but rules of their own. Unlike peutLire, a name
// that matches nothing is refused.
bool ReglesAcces::peutAccederObjet(const Identite* appelant, const QString& nom, bool ecriture) const
{
    if (!appelant)
        return false;
    const QStringList s = nom.split(QLatin1Char('/'));
    // Stands before the shop's general branch and holds for reading as for writing: access to the
    // shop does not open its financial reports without this right.
    if (s.size() >= 4 && s[0] == boutiques && s[2] == rapportsFinanciers)
        return aLeDroit(*appelant, s[1], QStringLiteral("finance"),
                        {QStringLiteral("voir_tableau_bord_financier")});
    // An object the table names is written as its row says; the others by the shop's people.
    if (s.size() >= 3 && s[0] == boutiques) {
        const QString sous = s.mid(2).join(QLatin1Char('/'));
        // Only a write looks for a row. A read, or a write to a name without a row, takes the
        // general test on the next line.
        if (ecriture && ligneDroitsBoutique(sous, AccesBoutique::Depot))
            return autorise(*appelant, s[1], sous, AccesBoutique::Depot);
        return accesBoutique(*appelant, s[1]);
    }
    if (s.size() >= 2 && s[0] == QLatin1String("plateforme"))
        return appelant->estAdministrateur();
    return false;
}

// Looks at the name and the content type only; whether the caller may write the object at all is
// for peutAccederObjet.
bool ReglesAcces::typeObjetPermis(const QString& nom, const QString& typeContenu)
{
    const QStringList s = nom.split(QLatin1Char('/'));
    // The segments after "contrats" are passed on, as the type allowed depends on which file of
    // the contract it is.
    if (s.size() >= 3 && s[0] == boutiques && s[2] == QLatin1String("contrats"))
        return ReglesContrats::typeFichierPermis(s.mid(3), typeContenu);
    // An export lies right in its folder: "boutiques/b1/exports/f" has 4 segments and
    // "plateforme/exports/f" has 3, so a subfolder is refused. What follows a semicolon in the
    // content type is dropped before the comparison, so a charset parameter does no harm.
    if (objetEcritUneFois(nom))
        return s.size() == (s[0] == boutiques ? 4 : 3) &&
               typeContenu.section(QLatin1Char(';'), 0, 0).trimmed() ==
                   QLatin1String("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    if (s.size() >= 4 && s[0] == boutiques && s[2] == rapportsFinanciers)
        return typeContenu == QLatin1String("application/pdf");
    return true;
}

// Recognises the export folders of a shop and of the platform at any depth; typeObjetPermis then
// narrows it to files lying directly in them.
bool ReglesAcces::objetEcritUneFois(const QString& nom)
{
    const QStringList s = nom.split(QLatin1Char('/'));
    return (s.size() >= 3 && s[0] == boutiques && s[2] == QLatin1String("exports")) ||
           (s.size() >= 2 && s[0] == QLatin1String("plateforme") && s[1] == QLatin1String("exports"));
}

// A null caller is one who is not signed in; such a caller reaches public functions only.
bool ReglesAcces::peutAppeler(const Identite* appelant, bool fonctionPublique)
{
    return fonctionPublique || appelant;
}

// Being signed in is enough to open a transaction; this looks at no path and grants no document.
bool ReglesAcces::peutCommencerTransaction(const Identite* appelant)
{
    return appelant;
}
