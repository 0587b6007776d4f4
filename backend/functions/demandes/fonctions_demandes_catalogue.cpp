/*
 * Merges the client file and shop documents named by the caller into a catalogue request's
 * conversion map, and closes the request when asked. The handler reads its arguments, lets
 * DroitsBoutique refuse callers without the right, loads the request, then has elementsDemandes
 * check the named documents. It works on copies and issues a single write at the end. Whether the
 * merge changed anything is settled before the status is judged, so a repeated call can succeed on
 * a request already closed.
 */
#include "backend/functions/demandes/fonctions_demandes_catalogue.h"

#include <QHash>

#include "backend/auth/identite.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/droits_boutique.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"

namespace
{

// The shop's collection that holds each kind of element.
const QHash<QString, QString>& collectionsElements()
{
    // The keys are the types a caller may send, and the lookup doubles as the list of accepted
    // types: caller text never becomes a collection name in a path. A new kind of element needs an
    // entry here.
    static const QHash<QString, QString> collections{
        {QStringLiteral("rdv"), QStringLiteral("rdv")},
        {QStringLiteral("bc_client"), QStringLiteral("bons_commande_clients")},
        {QStringLiteral("vente"), QStringLiteral("ventes")},
        {QStringLiteral("devis"), QStringLiteral("devis")}};
    return collections;
}

// A missing key or a value that is not text reads as an empty string, which callers treat as "not
// set".
QString texteDe(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

// Two elements are the same when type and id agree. article_id is not compared, so sending a known
// document with another article adds nothing.
bool contientElement(const Liste& elements, const QString& type, const QString& id)
{
    for (const Valeur& e : elements)
        if (e.estCarte() && texteDe(e.carte(), QStringLiteral("type")) == type &&
            texteDe(e.carte(), QStringLiteral("id")) == id)
            return true;
    return false;
}

// The requested elements, each checked against the shop's documents.
Liste elementsDemandes(ContexteFonction& contexte, const QString& boutiqueId, const Liste& donnes)
{
    const QString introuvable = QStringLiteral("Élément introuvable.");
    Liste elements;
    for (const Valeur& v : donnes) {
        if (!v.estCarte())
            throw ErreurFonction(CodeStatut::ArgumentInvalide, introuvable);
        const ArgumentsFonction element(v);
        const QString type = element.texte(QStringLiteral("type"));
        const auto collection = collectionsElements().find(type);
        if (collection == collectionsElements().end())
            throw ErreurFonction(CodeStatut::ArgumentInvalide, introuvable);
        const QString id = element.identifiant(QStringLiteral("id"), introuvable);
        // The type is translated before the path is built: bc_client with id X is looked up at
        // boutiques/{shop}/bons_commande_clients/X.
        if (!contexte.lire(QStringLiteral("boutiques/%1/%2/%3").arg(boutiqueId, *collection, id)))
            throw ErreurFonction(CodeStatut::ArgumentInvalide, introuvable);
        // The stored element is rebuilt from the known keys, so extra keys in the caller's map do
        // not reach the document.
        Carte carte{{QStringLiteral("type"), type}, {QStringLiteral("id"), id}};
        if (const std::optional<QString> article = element.identifiantOptionnel(QStringLiteral("article_id")))
            carte.inserer(QStringLiteral("article_id"), *article);
        elements.push_back(Valeur(std::move(carte)));
    }
    return elements;
}

Valeur convertirDemandeCatalogue(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const QString demandeId =
        arguments.identifiant(QStringLiteral("demandeId"), QStringLiteral("Demande introuvable."));
    const bool terminer = arguments.booleen(QStringLiteral("terminer"));
    const std::optional<QString> clientId = arguments.identifiantOptionnel(QStringLiteral("client_id"));
    const DroitsBoutique droits(contexte, boutiqueId);
    droits.exiger(
        QStringLiteral("caisse"), QStringLiteral("traiter_demandes_catalogue"),
        QStringLiteral("Vous n'avez pas la permission de traiter les demandes du catalogue public."));

    const QString chemin = QStringLiteral("boutiques/%1/demandes_catalogue/%2").arg(boutiqueId, demandeId);
    const std::optional<DocumentStocke> demande = contexte.lire(chemin);
    if (!demande)
        throw ErreurFonction(CodeStatut::ArgumentInvalide, QStringLiteral("Demande introuvable."));
    // Any value other than null in anonymisee_le blocks the request, even for a call that would
    // change nothing.
    if (!demande->champs.valeur(QStringLiteral("anonymisee_le")).estNul())
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Demande anonymisée : aucune action possible."));
    if (clientId && !contexte.lire(QStringLiteral("boutiques/%1/clients/%2").arg(boutiqueId, *clientId)))
        throw ErreurFonction(CodeStatut::ArgumentInvalide, QStringLiteral("Fiche client introuvable."));
    const Liste demandes =
        elementsDemandes(contexte, boutiqueId, arguments.liste(QStringLiteral("elements")));

    const Valeur conversionStockee = demande->champs.valeur(QStringLiteral("conversion"));
    // A request that was never converted has no conversion map yet and starts from an empty one.
    Carte conversion = conversionStockee.estCarte() ? conversionStockee.carte() : Carte();
    const QString clientRelie = texteDe(conversion, QStringLiteral("client_id"));
    if (clientId && !clientRelie.isEmpty() && clientRelie != *clientId)
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Une autre fiche client est déjà reliée à cette demande."));
    const Valeur elementsStockes = conversion.valeur(QStringLiteral("elements"));
    Liste elements = elementsStockes.estListe() ? elementsStockes.liste() : Liste();
    bool change = false;
    for (const Valeur& e : demandes) {
        // The search runs on the growing list, so an element given twice in the same call is also
        // appended once.
        if (contientElement(elements, texteDe(e.carte(), QStringLiteral("type")),
                            texteDe(e.carte(), QStringLiteral("id"))))
            continue;
        elements.push_back(e);
        change = true;
    }
    const bool nouveauClient = clientId && clientRelie.isEmpty();
    const QString statut = texteDe(demande->champs, QStringLiteral("statut"));
    const bool convertie = statut == QLatin1String("convertie");
    // terminer counts as a change only while the status is not yet "convertie". Resending a
    // closing call with the same elements and client therefore leaves change false and returns
    // here, while a new element on a "convertie" request sets it true and is refused by the status
    // check below.
    change = change || nouveauClient || (terminer && !convertie);
    if (!change && (convertie || statut == QLatin1String("acceptee")))
        return Carte{};
    if (statut != QLatin1String("acceptee"))
        throw ErreurFonction(
            CodeStatut::PreconditionEchouee,
            QStringLiteral("Cette demande n'est plus acceptée : rechargez-la avant de la traiter."));

    // fiche_creee is written only along with a first client_id, and is true only when the caller
    // sent the boolean true; otherwise it is stored as false.
    if (nouveauClient) {
        conversion[QStringLiteral("client_id")] = *clientId;
        conversion[QStringLiteral("fiche_creee")] =
            donnees.carte().valeur(QStringLiteral("fiche_creee")) == Valeur(true);
    }
    conversion[QStringLiteral("elements")] = Valeur(std::move(elements));
    conversion[QStringLiteral("auteur_id")] = contexte.appelant()->uid;
    conversion[QStringLiteral("date")] = contexte.maintenant();
    // The write carries no mask, so it starts from the full copy of the request's fields and
    // replaces just conversion and, when closing, statut.
    Carte champs = demande->champs;
    champs[QStringLiteral("conversion")] = Valeur(std::move(conversion));
    if (terminer)
        champs[QStringLiteral("statut")] = QStringLiteral("convertie");
    Ecriture e;
    e.chemin = chemin;
    e.champs = std::move(champs);
    contexte.ecrire(std::move(e));
    return Carte{};
}

} // namespace

void enregistrerFonctionsDemandesCatalogue(RegistreFonctions& registre)
{
    // The default access, Connecte, requires a signed-in caller, which is what lets the handler
    // use contexte.appelant() without a null check.
    registre.enregistrer(QStringLiteral("convertirDemandeCatalogue"), convertirDemandeCatalogue);
}
