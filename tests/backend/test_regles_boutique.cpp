/*
 * Checks who may change, read or query a shop's documents by sending commits, requests and uploads
 * over REST under several kinds of account. Before each data row, init empties the project and
 * seeds the same shop again, so no row sees another row's writes. Commits are lists of
 * EcritureTest whose {moi} and {collegue} placeholders are filled in for the calling account just
 * before envoyer turns them into JSON. Handwritten cases feed ecriture and lecture, computed sale
 * amounts feed montants, and essais supplies tableDesDroits with one try per row of the shared
 * rights table. Seeding, granting rights and reading back go straight to the store, past the rules
 * under test.
 */
#include <optional>

#include <QHash>
#include <QTest>

#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "client_services.h"
#include "platform/economie/montants_vente.h"
#include "platform/reference/table_droits_boutique.h"
#include "platform/values/horodatage.h"
#include "platform/values/json_rest.h"
#include "tests/backend/ecritures_essai.h"

namespace
{

// One write of a commit: fields merged into the document (none: deleted), then increments.
struct EcritureTest {
    // Full path from the root of the documents, such as "boutiques/b/ventes/n1"; it may hold
    // placeholders that remplacer resolves.
    QString chemin;
    // No value means a deletion. An empty map is something else: envoyer still sends it as an
    // update, with an empty mask.
    std::optional<Carte> champs;
    // Amounts added to stored numbers after the merge, so a balance can be moved without the test
    // knowing its current value.
    Carte increments;
};
using Commit = QList<EcritureTest>;

// The update mask is built from the keys of champs, so stored fields that are not named here stay
// as they are. A nested map is named by its top key and therefore replaced whole, not merged key
// by key.
EcritureTest fusion(const QString& chemin, Carte champs, Carte increments = {})
{
    return {chemin, std::move(champs), std::move(increments)};
}

// The missing field map is what makes envoyer emit a delete instead of an update.
EcritureTest suppression(const QString& chemin)
{
    return {chemin, std::nullopt, {}};
}

// The result is written by the store directly and not sent over REST, so a seed can put in place
// states that the rules would refuse to a client. The path is relative to shop b; a document
// outside it needs its chemin set by hand, as init does for the shop and the invitation.
Ecriture semis(const QString& chemin, Carte champs)
{
    Ecriture e;
    e.chemin = QStringLiteral("boutiques/b/") + chemin;
    e.champs = std::move(champs);
    return e;
}

// Rights in the nested form that an employee record stores: module, then action, then true. init
// gives this map to "droit" and "suspendu", and a row of ecriture with an empty droit column runs
// with it unchanged. When a new row of that kind relies on another action, the action has to be
// added here.
Carte permissionsCompletes()
{
    // Turns {"x", "y"} into the map {x: true, y: true}.
    const auto actions = [](std::initializer_list<const char*> noms) {
        Carte c;
        for (const char* n : noms)
            c.inserer(QString::fromLatin1(n), true);
        return Valeur(c);
    };
    return Carte{
        {QStringLiteral("caisse"), actions({"creer_vente", "annuler_rembourser_vente",
                                            "ouvrir_cloturer_session", "voir_ventes_tous_employes"})},
        {QStringLiteral("clients"), actions({"creer_modifier_client", "enregistrer_remboursement_creance"})},
        {QStringLiteral("achats_fournisseurs"),
         actions(
             {"creer_modifier_fournisseur", "enregistrer_paiement_fournisseur", "enregistrer_reception"})},
        {QStringLiteral("finance"), actions({"saisir_charges_globales"})},
        {QStringLiteral("stock"), actions({"confirmer_livraison"})},
        {QStringLiteral("administration_boutique"), actions({"gerer_employes_permissions"})},
    };
}

// The amount is a whole number here; montants builds its fractional payments by hand.
Valeur paiement(const char* mode, qint64 montant)
{
    return Valeur(Carte{{QStringLiteral("mode"), mode}, {QStringLiteral("montant"), montant}});
}

// A sale line of qte × prix, with its stock shares (none for a service).
Valeur ligne(const char* articleId, const char* type, Valeur qte, qint64 prix, Liste parts = {})
{
    // With discount and VAT both at 0, the line is worth exactly qte × prix_unitaire, which is
    // what vente relies on when it sums the lines.
    return Valeur(Carte{{QStringLiteral("article_id"), articleId},
                        {QStringLiteral("type"), type},
                        {QStringLiteral("qte"), qte},
                        {QStringLiteral("prix_unitaire"), prix},
                        {QStringLiteral("remise_ligne"), 0},
                        {QStringLiteral("taux_tva"), 0},
                        {QStringLiteral("repartition"), Valeur(std::move(parts))}});
}

// One share of a line's stock: how much leaves which place, and from which lot.
Valeur part(const char* emplacement, const char* lot, Valeur quantite)
{
    Carte p{{QStringLiteral("emplacement_id"), emplacement}, {QStringLiteral("quantite"), quantite}};
    // Without a lot the key is left out altogether, not stored as null; the sale "hors lot"
    // depends on that difference.
    if (lot)
        p.inserer(QStringLiteral("num_lot"), lot);
    return Valeur(p);
}

// A sale without VAT of the lines (a service of 1000 by default), paid p in cash, its remaining balance
// owed by client c1.
Carte vente(const char* statut,
            qint64 paye,
            const QString& auteur = QStringLiteral("{moi}"),
            Liste lignes = {ligne("", "service", 1, 1000)})
{
    // The sum uses whole numbers, so quantities and prices given to vente must be whole. The
    // default line gives 1 × 1000 = 1000; a quantity of -5 gives -5000.
    qint64 total = 0;
    for (const Valeur& l : lignes)
        total += l[QStringLiteral("qte")].versEntier() * l[QStringLiteral("prix_unitaire")].versEntier();
    // The balance is clamped at 0: 400 paid on 1000 leaves 600, and a negative total leaves 0. A
    // paye of 0 gives an empty payment list, not a payment of 0. The moved client balance is not
    // part of the sale; callers add that write themselves.
    return Carte{{QStringLiteral("statut"), statut},
                 {QStringLiteral("client_id"), "c1"},
                 {QStringLiteral("employe_id"), auteur},
                 {QStringLiteral("lignes"), Valeur(std::move(lignes))},
                 {QStringLiteral("avec_tva"), false},
                 {QStringLiteral("total_ht"), total},
                 {QStringLiteral("base_ht"), total},
                 {QStringLiteral("montant_tva"), 0},
                 {QStringLiteral("total_ttc"), total},
                 {QStringLiteral("paiements"), paye ? Liste{paiement("especes", paye)} : Liste{}},
                 {QStringLiteral("solde_restant"), std::max<qint64>(0, total - paye)},
                 {QStringLiteral("auteur_id"), auteur}};
}

// Works on a copy, overwriting or adding the named fields. Forged sales are made this way: a
// consistent sale from vente, with just the figures under test changed.
Carte avec(Carte c, std::initializer_list<std::pair<const char*, Valeur>> champs)
{
    for (const auto& [cle, v] : champs)
        c[QString::fromLatin1(cle)] = v;
    return c;
}

// One fixed time for all the dates of the tries, so that the rows do not depend on the clock.
// Creation dates that must be the server's use Sentinelle::heureServeur() instead.
const Valeur instant(Horodatage(1765000000, 0));

// A conflict still to be settled on the given document. The name "Local" in the attempted version
// is the one that the "conflit" tries write to the target in the commit that resolves it.
Carte conflit(const char* collection, const char* document)
{
    return Carte{{QStringLiteral("collection_cible"), collection},
                 {QStringLiteral("document_id"), document},
                 {QStringLiteral("version_locale_tentee"), Carte{{QStringLiteral("nom"), "Local"}}},
                 {QStringLiteral("statut"), "non_resolu"}};
}

// The documents that the rights table's tries work on, besides those of every test.
QList<Ecriture> semisTable(const QString& p, const QString& droit, const QString& collegue)
{
    // The same record for two owners: the employee "droit", for removing one's own absence, and a
    // colleague, for the "autrui" case.
    const auto indisponibilite = [](const QString& employe) {
        return Carte{{QStringLiteral("employe_id"), employe}, {QStringLiteral("motif"), "Congé"}};
    };
    // The theoretical quantity of 3 has to match the one that the counting tries of essais send
    // back, since they restate whole lines.
    const auto ligne = [](const char* article) {
        return Valeur(
            Carte{{QStringLiteral("article_id"), article}, {QStringLiteral("quantite_theorique"), 3}});
    };
    // A package of 5 sessions with none consumed yet. Its lines replace the default service line,
    // while the totals of 1000, fully paid, stay as vente computed them.
    Carte forfait = vente("validee", 1000, p);
    forfait[QStringLiteral("lignes")] = Liste{Valeur(Carte{{QStringLiteral("article_id"), "s"},
                                                           {QStringLiteral("quantite"), 5},
                                                           {QStringLiteral("quantite_consommee"), 0}})};
    // The identifiers and states here are the starting points of the tries in essais: drafts to
    // convert, a running inventory to count, a repayment r0 waiting for its receipt. stocks/a1
    // holds an empty lot L1 beside L2 with 5, so that "lots_vides" can drop L1 without changing
    // the quantity in stock.
    return {
        semis(QStringLiteral("articles/a1"),
              Carte{{QStringLiteral("nom"), "Article"},
                    {QStringLiteral("prix_vente_ttc"), 100},
                    {QStringLiteral("config_stock"), Carte{{QStringLiteral("seuil_alerte"), 1}}}}),
        semis(QStringLiteral("stocks/a1"),
              Carte{{QStringLiteral("lots"),
                     Liste{Valeur(Carte{{QStringLiteral("num_lot"), "L1"}, {QStringLiteral("qte"), 0}}),
                           Valeur(Carte{{QStringLiteral("num_lot"), "L2"}, {QStringLiteral("qte"), 5}})}}}),
        semis(QStringLiteral("emplacements/e1"),
              Carte{{QStringLiteral("nom"), "Rayon"}, {QStringLiteral("statut"), "actif"}}),
        semis(QStringLiteral("inventaires/i1"),
              Carte{{QStringLiteral("statut"), "en_cours"},
                    {QStringLiteral("lignes"), Liste{ligne("a1"), ligne("a2")}}}),
        semis(QStringLiteral("productions/p1"), Carte{{QStringLiteral("statut"), "en_cours"}}),
        semis(QStringLiteral("rdv/r1"),
              Carte{{QStringLiteral("statut"), "en_cours"}, {QStringLiteral("employe_id"), p}}),
        semis(QStringLiteral("contrats/k1"),
              Carte{{QStringLiteral("statut"), "brouillon"}, {QStringLiteral("pdf_url"), Valeur()}}),
        semis(QStringLiteral("contrats/k1_sig1"), Carte{{QStringLiteral("temporaire"), true}}),
        semis(QStringLiteral("prestations/pr1"),
              Carte{{QStringLiteral("statut"), "en_cours"}, {QStringLiteral("notes"), Valeur()}}),
        semis(QStringLiteral("conflits_sync/cf_fournisseur"), conflit("fournisseurs", "f1")),
        semis(QStringLiteral("conflits_sync/cf_client"), conflit("clients", "c1")),
        semis(QStringLiteral("conflits_sync/cf_emplacement"), conflit("emplacements", "e1")),
        semis(QStringLiteral("conflits_sync/cf_article"), conflit("articles", "a1")),
        semis(QStringLiteral("devis/d1"), Carte{{QStringLiteral("statut"), "brouillon"}}),
        semis(QStringLiteral("bons_commande_clients/bcc1"), Carte{{QStringLiteral("statut"), "brouillon"}}),
        semis(QStringLiteral("bons_commande/bc2"),
              Carte{{QStringLiteral("statut"), "brouillon"}, {QStringLiteral("fournisseur_id"), "f1"}}),
        semis(QStringLiteral("demandes_catalogue/dc1"), Carte{{QStringLiteral("statut"), "recue"}}),
        semis(QStringLiteral("journal_activite/j1"), Carte{{QStringLiteral("auteur_id"), p}}),
        semis(QStringLiteral("objectifs/o1"), Carte{{QStringLiteral("statut"), "en_cours"}}),
        semis(QStringLiteral("indisponibilites/i_droit"), indisponibilite(droit)),
        semis(QStringLiteral("indisponibilites/i_autre"), indisponibilite(collegue)),
        semis(QStringLiteral("ventes/forfait"), forfait),
        semis(QStringLiteral("clients/c1/remboursements_creance/r0"),
              Carte{{QStringLiteral("montant_enc"), 100}, {QStringLiteral("auteur_id"), p}}),
    };
}

// How a row of the rights table is tried: a commit, or a request (method, address below the documents
// or a storage address, body); the rights that the rest of the commit needs; a document to seed first.
struct Essai {
    // When this is not empty, tableDesDroits sends it and ignores the request fields below.
    Commit commit;
    // Empty along with commit, it marks a table row that has no try, which fails the test.
    QByteArray methode;
    // An address starting with "/v0/" goes out as it stands; envoyerRequete puts the root of the
    // documents before the others.
    QString suffixe;
    QByteArray corps;
    QByteArray typeContenu = "application/json";
    // These are added to the tested right in each allowed case, and to the full set of other
    // rights in the refused case, so that a refusal comes from the tested right and not from
    // another write of the same commit.
    QStringList autres;
    // Path below shop b, seeded with a valeur of 1 just before the try. It lets creation and
    // modification use the same document.
    QString seme;
};

QString cleEssai(const QString& chemin, AccesBoutique acces, const QString& cas)
{
    return QStringLiteral("%1|%2|%3").arg(chemin).arg(int(acces)).arg(cas);
}

// Builds the query as text, each optional part opening with its own comma. The JSON braces do not
// disturb remplacer, which looks for the exact texts {moi} and {collegue}.
QByteArray requete(const char* collection, bool groupe = false, const char* employe = nullptr)
{
    QByteArray q = R"({"structuredQuery":{"from":[{"collectionId":")" + QByteArray(collection) + '"';
    // Extends the query from the direct collection to those of the same name at any depth below
    // the shop. It belongs inside the "from" entry, hence its place before the closing bracket.
    if (groupe)
        q += R"(,"allDescendants":true)";
    q += "}]";
    // The filter on employe_id turns a query for all documents into one for a single employee's;
    // given "{moi}", it becomes the caller's own.
    if (employe)
        q +=
            R"(,"where":{"fieldFilter":{"field":{"fieldPath":"employe_id"},"op":"EQUAL","value":{"stringValue":")" +
            QByteArray(employe) + R"("}}})";
    return q + "}}";
}

// One try for every row of the rights table, as the application writes (or reads) it.
QHash<QString, Essai> essais()
{
    using A = AccesBoutique;
    // Ends with a slash, so collection and identifier are simply appended.
    const QString b = QStringLiteral("boutiques/b/");
    // Accompanies the increments on a client or supplier: the commit that moves a balance also
    // names its author.
    const Carte moi{{QStringLiteral("auteur_id"), "{moi}"}};
    const auto avecAuteur = [&](Carte c) {
        c.inserer(QStringLiteral("auteur_id"), "{moi}");
        return c;
    };
    // Settles a conflict in favour of the local version, signed by the caller. The "conflit" tries
    // send it in the same commit as the write to the target document.
    const auto resolution = [&](const char* id) {
        return fusion(b + "conflits_sync/" + id, Carte{{QStringLiteral("statut"), "resolu"},
                                                       {QStringLiteral("resolu_par"), "{moi}"},
                                                       {QStringLiteral("resolu_le"), instant},
                                                       {QStringLiteral("decision"), "version_locale"}});
    };
    // Without a type, both link fields are sent as explicit nulls instead of being left out, so an
    // unlinked expense has the same keys as a linked one.
    const auto charge = [&](const char* type) {
        return avecAuteur(Carte{{QStringLiteral("libelle"), "Transport"},
                                {QStringLiteral("montant_enc"), 5},
                                {QStringLiteral("document_lie_id"), type ? Valeur("d1") : Valeur()},
                                {QStringLiteral("document_lie_type"), type ? Valeur(type) : Valeur()}});
    };
    // Links an existing expense to a document without touching its label or amount, unlike charge,
    // which describes a whole new one.
    const auto lien = [&](const char* type) {
        return avecAuteur(Carte{{QStringLiteral("document_lie_id"), "d1"},
                                {QStringLiteral("document_lie_type"), type},
                                {QStringLiteral("utilise_pour_calcul_cout"), true}});
    };
    // An upload goes to the storage address with the object path as one encoded parameter: the
    // slashes of "boutiques/b/" are written %2F so that they do not split the URL.
    const auto envoi = [](const char* nom) {
        Essai e;
        e.methode = "POST";
        e.suffixe =
            QStringLiteral("/v0/b/talvo-dev.appspot.com/o?name=boutiques%2Fb%2F") + QString::fromLatin1(nom);
        e.corps = "image";
        e.typeContenu = "image/jpeg";
        return e;
    };
    // commit is left empty, which is what sends tableDesDroits down the request branch.
    const auto lecture = [](const QByteArray& methode, const char* suffixe, const QByteArray& corps = {}) {
        Essai e;
        e.methode = methode;
        e.suffixe = QString::fromLatin1(suffixe);
        e.corps = corps;
        return e;
    };
    // The second argument lists the rights needed by the other writes, the third the document to
    // seed; both stay empty when the commit stands alone.
    const auto commit = [](Commit c, QStringList autres = {}, QString seme = {}) {
        Essai e;
        e.commit = std::move(c);
        e.autres = std::move(autres);
        e.seme = std::move(seme);
        return e;
    };
    const QString client = b + "clients/c1";
    const QString fournisseur = b + "fournisseurs/f1";
    // The two writes belong together: the receivable goes from the seeded 500 to 300, and a
    // repayment of 200 accounts for the difference. The same commit serves two table rows, the
    // balance change and the creation of the repayment.
    const Commit remboursementCreance{
        fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), -200}}),
        fusion(client + "/remboursements_creance/r1",
               Carte{{QStringLiteral("montant_enc"), 200}, {QStringLiteral("auteur_id"), "{moi}"}})};
    // Same pairing on the supplier side: a debt of 500 falls to 300 with a payment of 200 recorded
    // beneath the supplier.
    const Commit paiementFournisseur{
        fusion(fournisseur, moi, Carte{{QStringLiteral("solde_dette_enc"), -200}}),
        fusion(fournisseur + "/remboursements_dette/r1",
               Carte{{QStringLiteral("montant_enc"), 200}, {QStringLiteral("auteur_id"), "{moi}"}})};
    // The sale of 1000 is fully paid and 200 more is kept as credit. The amount appears three
    // times, on the sale, on the credit note and in the increment of the client's balance, and the
    // note takes the sale's identifier n4.
    Carte surplus = vente("validee", 1000);
    surplus.inserer(QStringLiteral("surplus_avoir_enc"), 200);
    const Commit venteAvecSurplus{
        fusion(b + "ventes/n4", surplus),
        fusion(b + "avoirs/n4", avecAuteur(Carte{{QStringLiteral("vente_id_origine"), "n4"},
                                                 {QStringLiteral("client_id"), "c1"},
                                                 {QStringLiteral("montant_enc"), 200},
                                                 {QStringLiteral("statut"), "disponible"},
                                                 {QStringLiteral("motif"), "surplus_paiement"}})),
        fusion(client, moi, Carte{{QStringLiteral("solde_avoir"), 200}})};
    // Called with 0 paid, vente leaves an empty payment list and a balance of 1000. Both are
    // replaced: 300 of credit plus 700 in cash cover the 1000, so nothing remains.
    Carte avecAvoir = vente("validee", 0);
    avecAvoir[QStringLiteral("paiements")] = Valeur(Liste{paiement("avoir", 300), paiement("especes", 700)});
    avecAvoir[QStringLiteral("solde_restant")] = 0;
    // The credit note a1 is seeded with 300, all of it used here, so it becomes "utilise" and
    // names the sale. The consumption below it and the client's increment of -300 repeat the same
    // amount.
    const Commit ventePayeeParAvoir{
        fusion(b + "ventes/n3", avecAvoir),
        fusion(b + "avoirs/a1",
               Carte{{QStringLiteral("statut"), "utilise"}, {QStringLiteral("utilise_sur_vente_id"), "n3"}}),
        fusion(b + "avoirs/a1/consommations/k1",
               avecAuteur(
                   Carte{{QStringLiteral("vente_id"), "n3"}, {QStringLiteral("montant_utilise_enc"), 300}})),
        fusion(client, moi, Carte{{QStringLiteral("solde_avoir"), -300}})};
    // The credit note rows travel with a new sale, which needs its own right whatever the row
    // under test asks for.
    const QStringList vendeur{QStringLiteral("caisse.creer_vente")};
    // Device, author and time of change. avecAudit adds them to a copy of the fields; some tries
    // go without them on purpose, such as those that just attach a PDF.
    const Carte audit{{QStringLiteral("appareil_id"), "ap"},
                      {QStringLiteral("auteur_id"), "{moi}"},
                      {QStringLiteral("modif_timestamp"), instant}};
    const auto avecAudit = [&](Carte c) {
        for (const auto& [cle, v] : audit)
            c.inserer(cle, v);
        return c;
    };

    QHash<QString, Essai> e;
    // Inserting under a key already present replaces the earlier try silently, so path, access and
    // case must be a combination not used before. A key that matches no row of the table is never
    // run either.
    const auto ajouter = [&](const char* chemin, A acces, const char* cas, Essai essai) {
        e.insert(cleEssai(QString::fromLatin1(chemin), acces, QString::fromLatin1(cas)), std::move(essai));
    };
    // The empty path stands for the shop document itself, not for something below it.
    ajouter("", A::Modification, "",
            commit({fusion(QStringLiteral("boutiques/b"), Carte{{QStringLiteral("nom_enc"), "X"}})}));
    // A separate case for the activity markers alone; the shop's name, written by the previous
    // try, is left out of this commit.
    ajouter("", A::Modification, "activite",
            commit({fusion(QStringLiteral("boutiques/b"),
                           Carte{{QStringLiteral("derniere_connexion"), instant},
                                 {QStringLiteral("jours_actifs_recents"), Liste{Valeur("2026-12-18")}}})}));
    ajouter("cachet.jpg", A::Depot, "", envoi("cachet.jpg"));
    ajouter("logo.jpg", A::Depot, "", envoi("logo.jpg"));

    ajouter("ventes/*", A::Creation, "", commit({fusion(b + "ventes/n1", vente("validee", 1000))}));
    // The seeded sale in conflict has 500 paid out of 1000. Its unpaid 500 reaches the client's
    // receivable only at this step, which is why the increment accompanies the change of status.
    ajouter("ventes/*", A::Modification, "revalidation",
            commit({fusion(b + "ventes/conflit", Carte{{QStringLiteral("statut"), "validee"},
                                                       {QStringLiteral("auteur_id"), "{moi}"}}),
                    fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), 500}})}));
    // Unlike a cancellation of a validated sale, giving up one in conflict brings neither a refund
    // nor a movement of the client's balance.
    ajouter("ventes/*", A::Modification, "abandon_conflit",
            commit({fusion(b + "ventes/conflit", Carte{{QStringLiteral("statut"), "annulee"},
                                                       {QStringLiteral("auteur_id"), "{moi}"}})}));
    // v1 was sold for 1000 with 500 paid, so cancelling it refunds those 500 and takes the 500
    // still owed off the client's receivable.
    ajouter("ventes/*", A::Modification, "annulation",
            commit({fusion(b + "ventes/v1", Carte{{QStringLiteral("statut"), "annulee"},
                                                  {QStringLiteral("auteur_id"), "{moi}"},
                                                  {QStringLiteral("remboursement"),
                                                   Carte{{QStringLiteral("type"), "direct"},
                                                         {QStringLiteral("montant_enc"), 500}}}}),
                    fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), -500}})}));
    ajouter("ventes/*", A::Modification, "livraison",
            commit({fusion(b + "ventes/v1", Carte{{QStringLiteral("statut_livraison"), "livre"},
                                                  {QStringLiteral("auteur_id"), "{moi}"}})}));
    // A list cannot be merged item by item through the mask, so the whole line is sent again. Its
    // sole difference from the seeded one is quantite_consommee going from 0 to 1.
    ajouter("ventes/*", A::Modification, "seance",
            commit({fusion(b + "ventes/forfait",
                           Carte{{QStringLiteral("lignes"),
                                  Liste{Valeur(Carte{{QStringLiteral("article_id"), "s"},
                                                     {QStringLiteral("quantite"), 5},
                                                     {QStringLiteral("quantite_consommee"), 1}})}}})}));
    // The flag is written alone, without an author.
    ajouter("ventes/*", A::Modification, "marquage",
            commit({fusion(b + "ventes/v1", Carte{{QStringLiteral("imprime"), true}})}));
    ajouter("ventes", A::Requete, "", lecture("POST", "/boutiques/b:runQuery", requete("ventes")));
    // Same query restricted to the caller's own sales. The table treats it as a case of its own,
    // and it must stay apart from the unrestricted one.
    ajouter("ventes", A::Requete, "propres",
            lecture("POST", "/boutiques/b:runQuery", requete("ventes", false, "{moi}")));
    ajouter("ventes", A::RequeteGroupe, "",
            lecture("POST", "/boutiques/b:runQuery", requete("ventes", true)));
    ajouter("ventes", A::RequeteGroupe, "propres",
            lecture("POST", "/boutiques/b:runQuery", requete("ventes", true, "{moi}")));
    // Three rows share two commits: the surplus creates a credit note, while a payment by credit
    // both modifies a note and creates its consumption.
    ajouter("avoirs/*", A::Creation, "", commit(venteAvecSurplus, vendeur));
    ajouter("avoirs/*", A::Modification, "", commit(ventePayeeParAvoir, vendeur));
    ajouter("avoirs/*/consommations/*", A::Creation, "", commit(ventePayeeParAvoir, vendeur));
    ajouter("devis/*", A::Creation, "",
            commit({fusion(b + "devis/d2", avecAuteur(Carte{{QStringLiteral("statut"), "brouillon"}}))}));
    ajouter("devis/*", A::Modification, "",
            commit({fusion(b + "devis/d1", avecAuteur(Carte{{QStringLiteral("statut"), "converti"}}))}));
    ajouter("bons_commande_clients/*", A::Creation, "",
            commit({fusion(b + "bons_commande_clients/bcc2",
                           avecAuteur(Carte{{QStringLiteral("statut"), "brouillon"}}))}));
    ajouter("bons_commande_clients/*", A::Modification, "",
            commit({fusion(b + "bons_commande_clients/bcc1",
                           avecAuteur(Carte{{QStringLiteral("statut"), "converti"}}))}));
    // init seeds no counter, so the first try really creates one. The second has the counter
    // seeded at 1 beforehand and moves it to 2, which makes the same commit a modification.
    for (const char* compteur : {"compteurs/bons_commande_clients", "compteurs/bons_commande"}) {
        const Commit c{fusion(b + compteur, Carte{{QStringLiteral("valeur"), 2}})};
        ajouter(compteur, A::Creation, "", commit(c));
        ajouter(compteur, A::Modification, "", commit(c, {}, QString::fromLatin1(compteur)));
    }
    // n1 is a new identifier, since the caller's seeded session is named after his uid; the
    // session must name the caller as its cashier.
    ajouter("sessions_caisse/*", A::Creation, "",
            commit({fusion(b + "sessions_caisse/n1", Carte{{QStringLiteral("statut"), "ouverte"},
                                                           {QStringLiteral("employe_id"), "{moi}"}})}));
    // Resolves to the open session that init seeds for the caller, so one closes one's own till.
    ajouter("sessions_caisse/*", A::Modification, "",
            commit({fusion(b + "sessions_caisse/{moi}", Carte{{QStringLiteral("statut"), "cloturee"}})}));
    ajouter("demandes_catalogue/*", A::Modification, "",
            commit({fusion(b + "demandes_catalogue/dc1",
                           avecAudit(Carte{{QStringLiteral("statut"), "acceptee"}}))}));
    ajouter("demandes_catalogue/*", A::Lecture, "", lecture("GET", "/boutiques/b/demandes_catalogue/dc1"));
    ajouter("demandes_catalogue", A::Requete, "",
            lecture("POST", "/boutiques/b:runQuery", requete("demandes_catalogue")));

    ajouter("clients/*", A::Creation, "",
            commit({fusion(b + "clients/c2", Carte{{QStringLiteral("nom"), "Nouveau"}})}));
    // Touches the name alone. The balances are covered by the case "solde", where the repayment
    // has to be in the same commit.
    ajouter("clients/*", A::Modification, "",
            commit({fusion(client, Carte{{QStringLiteral("nom"), "Autre"}})}));
    ajouter("clients/*", A::Modification, "solde",
            commit(remboursementCreance, {QStringLiteral("clients.enregistrer_remboursement_creance")}));
    // The name of the target and the state of the conflict change together, both signed by the
    // caller.
    ajouter("clients/*", A::Modification, "conflit",
            commit({fusion(client, avecAudit(Carte{{QStringLiteral("nom"), "Local"}})),
                    resolution("cf_client")}));
    ajouter("clients/*/remboursements_creance/*", A::Creation, "", commit(remboursementCreance));
    // Attaches the receipt to r0, a repayment already seeded, leaving its amount and author as
    // they are.
    ajouter("clients/*/remboursements_creance/*", A::Modification, "recu",
            commit({fusion(client + "/remboursements_creance/r0",
                           Carte{{QStringLiteral("pdf_url"), "recu.pdf"}})}));
    ajouter("fournisseurs/*", A::Creation, "",
            commit({fusion(b + "fournisseurs/f2", Carte{{QStringLiteral("nom"), "Nouveau"}})}));
    ajouter("fournisseurs/*", A::Modification, "",
            commit({fusion(fournisseur, Carte{{QStringLiteral("nom"), "Autre"}})}));
    ajouter("fournisseurs/*", A::Modification, "solde",
            commit(paiementFournisseur,
                   {QStringLiteral("achats_fournisseurs.enregistrer_paiement_fournisseur")}));
    ajouter("fournisseurs/*", A::Modification, "conflit",
            commit({fusion(fournisseur, avecAudit(Carte{{QStringLiteral("nom"), "Local"}})),
                    resolution("cf_fournisseur")}));
    ajouter("fournisseurs/*/remboursements_dette/*", A::Creation, "", commit(paiementFournisseur));

    const QString article = b + "articles/a1";
    ajouter("articles/*", A::Creation, "",
            commit({fusion(b + "articles/a2", avecAudit(Carte{{QStringLiteral("nom"), "Rapide"}}))}));
    ajouter("articles/*", A::Modification, "",
            commit({fusion(article, avecAudit(Carte{{QStringLiteral("prix_vente_ttc"), 200}}))}));
    // The mask names config_stock, so this map takes the place of the stored one; the seeded map
    // has no other key to lose.
    ajouter("articles/*", A::Modification, "seuils",
            commit({fusion(article, avecAudit(Carte{{QStringLiteral("config_stock"),
                                                     Carte{{QStringLiteral("seuil_alerte"), 5}}}}))}));
    ajouter("articles/*", A::Modification, "conflit",
            commit({fusion(article, avecAudit(Carte{{QStringLiteral("nom"), "Local"}})),
                    resolution("cf_article")}));
    // The temporary made by toLatin1() lives until the end of the whole call, and ajouter copies
    // the text into a QString, so the pointer is still valid when it is read.
    for (const char* catalogue : {"categories", "unites", "categories_charges"})
        ajouter(QStringLiteral("%1/*").arg(QString::fromLatin1(catalogue)).toLatin1().constData(),
                A::Creation, "",
                commit({fusion(b + catalogue + "/n1", Carte{{QStringLiteral("nom"), "Nouveau"}})}));
    // Leaves L2 with its 5 and drops L1, whose quantity was 0. The total held by the lots is 5
    // before and after.
    ajouter("stocks/*", A::Modification, "lots_vides",
            commit({fusion(b + "stocks/a1", Carte{{QStringLiteral("lots"),
                                                   Liste{Valeur(Carte{{QStringLiteral("num_lot"), "L2"},
                                                                      {QStringLiteral("qte"), 5}})}}})}));
    const QString emplacement = b + "emplacements/e1";
    ajouter("emplacements/*", A::Creation, "",
            commit({fusion(b + "emplacements/e2", avecAudit(Carte{{QStringLiteral("nom"), "Réserve"}}))}));
    ajouter("emplacements/*", A::Modification, "",
            commit({fusion(emplacement, avecAudit(Carte{{QStringLiteral("nom"), "Autre"}}))}));
    ajouter("emplacements/*", A::Modification, "statut",
            commit({fusion(emplacement, avecAudit(Carte{{QStringLiteral("statut"), "inactif"}}))}));
    // The place carries no stock in the seeds written for the table; the stock at e1 belongs to
    // the article "ap".
    ajouter("emplacements/*", A::Suppression, "", commit({suppression(emplacement)}));
    ajouter("emplacements/*", A::Modification, "conflit",
            commit({fusion(emplacement, avecAudit(Carte{{QStringLiteral("nom"), "Local"}})),
                    resolution("cf_emplacement")}));
    const QString inventaire = b + "inventaires/i1";
    // A counted line: 2 found where 3 were expected. The theoretical 3 is repeated unchanged
    // because the list is replaced whole.
    const auto compte = [](const char* article) {
        return Valeur(Carte{{QStringLiteral("article_id"), article},
                            {QStringLiteral("quantite_theorique"), 3},
                            {QStringLiteral("quantite_comptee"), 2}});
    };
    // The creation date is not a value but a request for the server's time. envoyer recognises the
    // sentinel and sends it as a transform, outside the masked fields.
    ajouter("inventaires/*", A::Creation, "",
            commit({fusion(b + "inventaires/i2", avecAudit(Carte{{QStringLiteral("statut"), "en_cours"},
                                                                 {QStringLiteral("date_creation"),
                                                                  Valeur(Sentinelle::heureServeur())},
                                                                 {QStringLiteral("lignes"), Liste{}}}))}));
    // Both seeded lines come back in their order, with a count added; dropping one is the separate
    // case that follows.
    ajouter("inventaires/*", A::Modification, "comptage",
            commit({fusion(inventaire, avecAudit(Carte{{QStringLiteral("lignes"),
                                                        Liste{compte("a1"), compte("a2")}}}))}));
    // a2 disappears from the list while a1 keeps its theoretical quantity and gets no count, so
    // that the try shows a removal and nothing else.
    ajouter("inventaires/*", A::Modification, "ligne_retiree",
            commit({fusion(
                inventaire,
                avecAudit(Carte{{QStringLiteral("lignes"),
                                 Liste{Valeur(Carte{{QStringLiteral("article_id"), "a1"},
                                                    {QStringLiteral("quantite_theorique"), 3}})}}}))}));
    // Status, date and valued gap are written without the lines, which stay as seeded.
    ajouter("inventaires/*", A::Modification, "validation",
            commit({fusion(inventaire, avecAudit(Carte{{QStringLiteral("statut"), "valide"},
                                                       {QStringLiteral("date_validation"), instant},
                                                       {QStringLiteral("total_ecart_valorise_enc"), 0}}))}));
    // Just the address of the report, without audit fields, as for the other documents that
    // receive a PDF.
    ajouter("inventaires/*", A::Modification, "rapport",
            commit({fusion(inventaire, Carte{{QStringLiteral("pdf_url"), "i1.pdf"}})}));
    ajouter("productions/*", A::Creation, "",
            commit({fusion(b + "productions/p2", avecAudit(Carte{{QStringLiteral("statut"), "en_cours"}}))}));
    ajouter("productions/*", A::Modification, "",
            commit({fusion(b + "productions/p1", avecAudit(Carte{{QStringLiteral("statut"), "annulee"}}))}));

    ajouter("bons_commande/*", A::Creation, "",
            commit({fusion(b + "bons_commande/bc3",
                           avecAudit(Carte{{QStringLiteral("statut"), "brouillon"},
                                           {QStringLiteral("fournisseur_id"), "f1"}}))}));
    // bc2 is still a draft here; its confirmation is a separate case below, which changes the
    // status.
    ajouter("bons_commande/*", A::Modification, "",
            commit({fusion(b + "bons_commande/bc2", avecAudit(Carte{{QStringLiteral("notes"), "Urgent"}}))}));
    ajouter("bons_commande/*", A::Modification, "validation",
            commit({fusion(b + "bons_commande/bc2",
                           avecAudit(Carte{{QStringLiteral("statut"), "confirme"},
                                           {QStringLiteral("date_confirmation"), instant}}))}));
    // Refers to bc1, which init seeds as confirmed with supplier f1 and one unit of article "a".
    // Order, supplier and article all agree with it.
    ajouter("receptions/*", A::Creation, "",
            commit({fusion(b + "receptions/r1",
                           Carte{{QStringLiteral("statut"), "partielle"},
                                 {QStringLiteral("bc_id"), "bc1"},
                                 {QStringLiteral("fournisseur_id"), "f1"},
                                 {QStringLiteral("auteur_id"), "{moi}"},
                                 {QStringLiteral("lignes"),
                                  Liste{Valeur(Carte{{QStringLiteral("article_id"), "a"},
                                                     {QStringLiteral("emplacement_id"), "e"},
                                                     {QStringLiteral("quantite_recue"), 1},
                                                     {QStringLiteral("prix_achat_reel_enc"), 10}})}}})}));

    const QString charges = b + "charges/";
    // n1 is reused by the creations in the loop below without clashing, because each try starts
    // from fresh documents.
    ajouter("charges/*", A::Creation, "", commit({fusion(charges + "n1", charge(nullptr))}));
    ajouter("charges/*", A::Modification, "",
            commit({fusion(charges + "ch1", avecAuteur(Carte{{QStringLiteral("montant_enc"), 7}}))}));
    // For each kind of linked document there are two tries: an expense created with its link, and
    // the link added to the seeded ch1. The type doubles as the case name in the key, so it must
    // be spelled as in the table.
    for (const char* type : {"bon_commande", "reception", "entree_rapide", "production", "prestation"}) {
        ajouter("charges/*", A::Creation, type, commit({fusion(charges + "n1", charge(type))}));
        ajouter("charges/*", A::Modification, type, commit({fusion(charges + "ch1", lien(type))}));
    }
    // A target without a margin goal sends null for it, so that the field exists even when unused.
    ajouter(
        "objectifs/*", A::Creation, "",
        commit({fusion(b + "objectifs/o2", avecAudit(Carte{{QStringLiteral("periode_type"), "mois"},
                                                           {QStringLiteral("date_debut"), instant},
                                                           {QStringLiteral("date_fin"), instant},
                                                           {QStringLiteral("objectif_ca_enc"), 1000},
                                                           {QStringLiteral("objectif_marge_enc"), Valeur()},
                                                           {QStringLiteral("statut"), "en_cours"}}))}));
    ajouter("objectifs/*", A::Lecture, "", lecture("GET", "/boutiques/b/objectifs/o1"));
    ajouter("objectifs", A::Requete, "", lecture("POST", "/boutiques/b:runQuery", requete("objectifs")));

    // The seeded appointment belongs to the owner, so the employee under test changes one that is
    // not his own.
    const QString rdv = b + "rdv/r1";
    ajouter("rdv/*", A::Creation, "",
            commit({fusion(b + "rdv/r2", avecAudit(Carte{{QStringLiteral("statut"), "planifie"},
                                                         {QStringLiteral("employe_id"), "{moi}"}}))}));
    ajouter("rdv/*", A::Modification, "",
            commit({fusion(rdv, avecAudit(Carte{{QStringLiteral("statut"), "annule"}}))}));
    // Status "realise" is a case of its own, apart from the cancellation above, though the two
    // commits differ by a single word.
    ajouter("rdv/*", A::Modification, "cloture",
            commit({fusion(rdv, avecAudit(Carte{{QStringLiteral("statut"), "realise"}}))}));
    ajouter("contrats/*", A::Creation, "",
            commit({fusion(b + "contrats/k2",
                           avecAudit(Carte{{QStringLiteral("rdv_id"), "r1"},
                                           {QStringLiteral("modele_nom"), "Standard"},
                                           {QStringLiteral("contenu"), "Texte"},
                                           {QStringLiteral("statut"), "brouillon"},
                                           {QStringLiteral("signataires"),
                                            Liste{Valeur(Carte{{QStringLiteral("statut"), "en_attente"}})}},
                                           {QStringLiteral("pdf_url"), Valeur()},
                                           {QStringLiteral("date_creation"), instant}}))}));
    ajouter("contrats/*", A::Modification, "",
            commit({fusion(b + "contrats/k1", Carte{{QStringLiteral("pdf_url"), "k1.pdf"}})}));
    // Signatures being collected are temporary documents in the contracts collection itself, told
    // apart by the flag "temporaire". Creation uses k1_sig2, which is not seeded; change and
    // deletion use k1_sig1, which is.
    const Carte signature{{QStringLiteral("temporaire"), true}, {QStringLiteral("signature_url"), "s.png"}};
    ajouter("contrats/*", A::Creation, "signature", commit({fusion(b + "contrats/k1_sig2", signature)}));
    ajouter("contrats/*", A::Modification, "signature", commit({fusion(b + "contrats/k1_sig1", signature)}));
    ajouter("contrats/*", A::Suppression, "signature", commit({suppression(b + "contrats/k1_sig1")}));
    // The end date and the notes are sent as null, the state of a service that has just started.
    ajouter("prestations/*", A::Creation, "",
            commit({fusion(b + "prestations/pr2", avecAudit(Carte{{QStringLiteral("vente_id"), "v1"},
                                                                  {QStringLiteral("ligne_vente_id"), "0"},
                                                                  {QStringLiteral("statut"), "en_cours"},
                                                                  {QStringLiteral("total_depenses_enc"), 0},
                                                                  {QStringLiteral("date_debut"), instant},
                                                                  {QStringLiteral("date_fin"), Valeur()},
                                                                  {QStringLiteral("notes"), Valeur()}}))}));
    ajouter("prestations/*", A::Modification, "",
            commit({fusion(b + "prestations/pr1", avecAudit(Carte{{QStringLiteral("notes"), "Fait"}}))}));
    // The caller's own absence and a colleague's differ by employe_id alone, which is what
    // separates the plain case from "autrui".
    const auto nouvelleIndisponibilite = [&](const char* employe) {
        return commit(
            {fusion(b + "indisponibilites/n1", avecAudit(Carte{{QStringLiteral("employe_id"), employe},
                                                               {QStringLiteral("date_debut"), instant},
                                                               {QStringLiteral("date_fin"), instant},
                                                               {QStringLiteral("motif"), "Congé"}}))});
    };
    ajouter("indisponibilites/*", A::Creation, "", nouvelleIndisponibilite("{moi}"));
    ajouter("indisponibilites/*", A::Creation, "autrui", nouvelleIndisponibilite("{collegue}"));
    // i_droit carries the uid of the employee under test. For the suspended account it is somebody
    // else's, but that row expects a refusal anyway.
    ajouter("indisponibilites/*", A::Suppression, "", commit({suppression(b + "indisponibilites/i_droit")}));
    ajouter("indisponibilites/*", A::Suppression, "autrui",
            commit({suppression(b + "indisponibilites/i_autre")}));

    // {collegue} is the account "sans_droit", so the caller acts on a record other than his own.
    ajouter("employes/*", A::Modification, "",
            commit({fusion(b + "employes/{collegue}",
                           avecAudit(Carte{{QStringLiteral("statut"), "suspendu"}}))}));
    // The login marker goes to the caller's own record, with no audit fields.
    ajouter("employes/*", A::Modification, "marqueurs",
            commit({fusion(b + "employes/{moi}", Carte{{QStringLiteral("derniere_connexion"), instant}})}));
    // Allowed through the flag autorise_auto_gestion on the caller's record, which init sets for
    // "droit".
    ajouter("employes/*", A::Modification, "auto_gestion",
            commit({fusion(b + "employes/{moi}", avecAudit(Carte{{QStringLiteral("nom"), "Moi"},
                                                                 {QStringLiteral("telephone"), "600"}}))}));
    ajouter("journal_activite/*", A::Creation, "",
            commit({fusion(b + "journal_activite/j2",
                           avecAuteur(Carte{{QStringLiteral("type"), "modification"}}))}));
    ajouter("journal_activite/*", A::Lecture, "", lecture("GET", "/boutiques/b/journal_activite/j1"));
    ajouter("journal_activite", A::Requete, "",
            lecture("POST", "/boutiques/b:runQuery", requete("journal_activite")));
    ajouter("notifications/*", A::Creation, "",
            commit({fusion(b + "notifications/n1",
                           Carte{{QStringLiteral("type"), "alerte"}, {QStringLiteral("lu"), false}})}));
    // An unsettled conflict as conflit builds it, the same state that the next try starts from and
    // resolves.
    ajouter("conflits_sync/*", A::Creation, "",
            commit({fusion(b + "conflits_sync/n1", conflit("clients", "c1"))}));
    ajouter("conflits_sync/*", A::Modification, "",
            commit({fusion(b + "conflits_sync/cf_client",
                           Carte{{QStringLiteral("statut"), "resolu"},
                                 {QStringLiteral("resolu_par"), "{moi}"},
                                 {QStringLiteral("resolu_le"), instant},
                                 {QStringLiteral("decision"), "version_serveur"}})}));
    return e;
}

// One action of each module that a row admits with any of its actions.
QString actionDuModule(const QString& module)
{
    // A module missing from this list yields an empty action, and the right would then be named
    // "module." with nothing after the dot. Add an entry when a table row names a new module
    // without an action.
    static const QHash<QString, QString> actions = {
        {QStringLiteral("finance"), QStringLiteral("voir_tableau_bord_financier")},
        {QStringLiteral("rapports"), QStringLiteral("voir_rapports_vente")},
        {QStringLiteral("inventaire"), QStringLiteral("exporter_rapport_inventaire")},
    };
    return actions.value(module);
}

// A row that admits a whole module is given a concrete action, because an employee record stores
// actions: "finance" with no action becomes "finance.voir_tableau_bord_financier".
QString nomDroit(const DroitBoutique& d)
{
    return d.module + QLatin1Char('.') + (d.action.isEmpty() ? actionDuModule(d.module) : d.action);
}

// Every right that some row of the table names.
QStringList droitsDeLaTable()
{
    // Each right is listed once, in the order of its first appearance; several rows share the same
    // one. The result serves to build the collaborator who holds all rights but those of the row.
    QStringList tous;
    for (const LigneDroitsBoutique& l : tableDroitsBoutique())
        for (const DroitBoutique& d : l.droits)
            if (!tous.contains(nomDroit(d)))
                tous.append(nomDroit(d));
    return tous;
}

Carte permissionsDe(const QStringList& droits)
{
    // The reverse of nomDroit: splits each name at its first dot and gathers the actions by
    // module.
    Carte permissions;
    for (const QString& droit : droits) {
        const QString module = droit.section(QLatin1Char('.'), 0, 0);
        // Takes up the actions already gathered for the module, since inserting under the same key
        // replaces them. Without this step "clients.x" followed by "clients.y" would leave y
        // alone.
        Carte actions = permissions.valeur(module).estCarte() ? permissions.valeur(module).carte() : Carte();
        actions.inserer(droit.section(QLatin1Char('.'), 1), true);
        permissions.inserer(module, actions);
    }
    return permissions;
}

const char* nomAcces(AccesBoutique acces)
{
    // There is no default label, so a compiler that checks enum switches can point out an access
    // kind added later; the empty string after the switch is for values outside the enum.
    switch (acces) {
    case AccesBoutique::Creation:
        return "création";
    case AccesBoutique::Modification:
        return "modification";
    case AccesBoutique::Suppression:
        return "suppression";
    case AccesBoutique::Lecture:
        return "lecture";
    case AccesBoutique::Requete:
        return "requête";
    case AccesBoutique::RequeteGroupe:
        return "requête de groupe";
    case AccesBoutique::Depot:
        return "dépôt";
    }
    return "";
}

} // namespace

// QTest::addColumn and QFETCH carry these types through QVariant, which needs them declared as
// meta-types. The macro specialises a Qt template, so it must stand at file scope, outside the
// anonymous namespace.
Q_DECLARE_METATYPE(Commit)
Q_DECLARE_METATYPE(Essai)

// A shop's documents as its rightful writers change them, over REST with real tokens: each row a
// commit by one kind of caller, allowed (and stored) or refused with PERMISSION_DENIED (nothing stored).
class TestReglesBoutique : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void ecriture_data();
    void ecriture();
    void lecture_data();
    void lecture();
    void montants_data();
    void montants();
    void tableDesDroits_data();
    void tableDesDroits();

private:
    // Sends as the given account and returns the answer unchecked, so that callers can expect a
    // success as well as a refusal.
    ReponseServices envoyer(const QString& compte, const Commit& commit);
    // Replaces {moi} and {collegue} for the account; applied to paths, to text values and to
    // request bodies.
    QString remplacer(QString texte, const QString& compte) const;
    // Reads the store itself, not the REST interface, so that the check does not depend on the
    // read rules.
    std::optional<Carte> lire(const QString& chemin);
    // The permission map of the employees "droit" and "suspendu".
    void accorder(const Carte& permissions);
    // Sends the commit as the account; checks that it is stored, or refused with nothing changed.
    void verifierCommit(const QString& compte,
                        const Commit& commit,
                        bool permis,
                        const QString& refus = QStringLiteral("PERMISSION_DENIED"));
    // For reads, queries and uploads; commits go through envoyer.
    ReponseServices envoyerRequete(const QString& compte,
                                   const QByteArray& methode,
                                   const QString& suffixe,
                                   const QByteArray& corps,
                                   const QByteArray& typeContenu = "application/json");

    // Created once for the whole run: the accounts and their tokens stay, while init renews the
    // documents before each row.
    std::unique_ptr<ClientServices> m_client;
    QHash<QString, SessionTest> m_comptes; // "anonyme" has none
};

// Runs once. The accounts must exist before init, which writes their uids into the seeded
// documents.
void TestReglesBoutique::initTestCase()
{
    qRegisterMetaType<Commit>();
    m_client = std::make_unique<ClientServices>();
    // "anonyme" is deliberately not signed up: looking it up in m_comptes then gives an empty
    // session, and so an empty token.
    for (const char* genre : {"proprietaire", "droit", "sans_droit", "suspendu", "etranger"}) {
        const QString email = QString::fromLatin1(genre) + QStringLiteral("@boutique.fr");
        // The sign-up is checked for a uid, then a separate sign-in supplies the session that is
        // kept, with its uid and token.
        QVERIFY(!m_client->inscrire(email).uid.isEmpty());
        m_comptes.insert(QString::fromLatin1(genre), m_client->connecter(email));
    }
}

void TestReglesBoutique::init()
{
    const QString p = m_comptes[QStringLiteral("proprietaire")].uid;
    // An employee record is named after the uid of its account and repeats it in the field "uid".
    const auto employe = [](const QString& uid, const char* statut, Carte permissions) {
        return semis(QStringLiteral("employes/") + uid, Carte{{QStringLiteral("uid"), uid},
                                                              {QStringLiteral("statut"), statut},
                                                              {QStringLiteral("nom"), "Awa"},
                                                              {QStringLiteral("permissions"), permissions}});
    };
    // The one right of "sans_droit": an active employee with a permission outside those under
    // test, so his refusals come from the missing right and not from an empty map or a suspension.
    const Carte recu{{QStringLiteral("caisse"), Carte{{QStringLiteral("imprimer_recu"), true}}}};
    // An open session with a float of 0, named after its cashier, and 5000 of cash taken in it.
    const auto sessionDe = [](const QString& uid) {
        return semis(QStringLiteral("sessions_caisse/") + uid,
                     Carte{{QStringLiteral("statut"), "ouverte"},
                           {QStringLiteral("employe_id"), uid},
                           {QStringLiteral("fond_ouverture_enc"), 0}});
    };
    const auto especesDe = [](const QString& uid) {
        return semis(QStringLiteral("sessions_caisse/%1/mouvements_financiers/m1").arg(uid),
                     Carte{{QStringLiteral("type"), "encaissement_vente"},
                           {QStringLiteral("mode"), "especes"},
                           {QStringLiteral("montant_enc"), 5000}});
    };
    // Seeding happens on the server side, as store writes without an account, so none of it passes
    // through the rules.
    m_client->surServeur([&](ServeurBackend& b) {
        // Must come first: documents created by the previous row, such as ventes/n1, would turn
        // the next creation into a modification.
        b.magasin().viderProjet(projet);
        // semis with an empty name gives "boutiques/b/", a path ending in a slash, which is why
        // chemin is set again below.
        Ecriture boutique = semis({}, Carte{{QStringLiteral("proprietaire_uid"), p},
                                            {QStringLiteral("membres_ids"), Liste{Valeur(p)}},
                                            {QStringLiteral("nom_enc"), "B"},
                                            {QStringLiteral("config_caisse"),
                                             Carte{{QStringLiteral("autoriser_surplus_vers_avoir"), true}}}});
        boutique.chemin = QStringLiteral("boutiques/b");
        // Invitations live at the root, beside the shops, so semis and its prefix do not fit here.
        Ecriture invitation;
        invitation.chemin = QStringLiteral("invitations_collaborateurs/i1");
        invitation.champs = Carte{{QStringLiteral("boutique_id"), "b"}, {QStringLiteral("email"), "x@y.fr"}};
        // The shop, its staff and the starting figures go in together. Several rows depend on
        // exact numbers here: client c1 owes 500, the debt to f1 is 500, sale v1 has 500 paid out
        // of 1000, article "ap" has 2 in stock, and credit note a1 is worth 300.
        b.magasin().valider(
            projet,
            {boutique, invitation,
             [&] {
                 // He may manage his own record.
                 Ecriture e =
                     employe(m_comptes[QStringLiteral("droit")].uid, "actif", permissionsCompletes());
                 // accorder later replaces the permissions alone, so this flag is still there when
                 // a row gives the employee a single right.
                 e.champs.inserer(QStringLiteral("autorise_auto_gestion"), true);
                 return e;
             }(),
             employe(m_comptes[QStringLiteral("sans_droit")].uid, "actif", recu),
             employe(m_comptes[QStringLiteral("suspendu")].uid, "suspendu", permissionsCompletes()),
             semis(QStringLiteral("clients/c1"), Carte{{QStringLiteral("nom"), "Client"},
                                                       {QStringLiteral("solde_creance_enc"), 500},
                                                       {QStringLiteral("solde_avoir"), 0}}),
             semis(QStringLiteral("fournisseurs/f1"),
                   Carte{{QStringLiteral("nom"), "Fournisseur"}, {QStringLiteral("solde_dette_enc"), 500}}),
             semis(QStringLiteral("ventes/v1"), vente("validee", 500, p)),
             semis(QStringLiteral("ventes/conflit"), vente("conflit_stock", 500, p)),
             semis(QStringLiteral("sessions_caisse/ouverte"),
                   Carte{{QStringLiteral("statut"), "ouverte"}, {QStringLiteral("employe_id"), p}}),
             sessionDe(p), especesDe(p), sessionDe(m_comptes[QStringLiteral("droit")].uid),
             especesDe(m_comptes[QStringLiteral("droit")].uid),
             semis(QStringLiteral("sessions_caisse/close"),
                   Carte{{QStringLiteral("statut"), "cloturee"}, {QStringLiteral("employe_id"), p}}),
             semis(QStringLiteral("charges/ch1"),
                   Carte{{QStringLiteral("auteur_id"), p}, {QStringLiteral("montant_enc"), 1000}}),
             semis(QStringLiteral("bons_commande/bc1"),
                   Carte{{QStringLiteral("statut"), "confirme"},
                         {QStringLiteral("fournisseur_id"), "f1"},
                         {QStringLiteral("lignes"), Liste{Valeur(Carte{{QStringLiteral("article_id"), "a"},
                                                                       {QStringLiteral("quantite"), 1}})}}}),
             semis(QStringLiteral("bons_commande/brouillon"),
                   Carte{{QStringLiteral("statut"), "brouillon"},
                         {QStringLiteral("fournisseur_id"), "f1"},
                         {QStringLiteral("lignes"), Liste{Valeur(Carte{{QStringLiteral("article_id"), "a"},
                                                                       {QStringLiteral("quantite"), 1}})}}}),
             // A lot-tracked article with 2 in lot L1 at e1, a service, and a package of one of the first.
             semis(QStringLiteral("articles/ap"), Carte{{QStringLiteral("type"), "physique"}}),
             semis(QStringLiteral("stocks/ap"),
                   Carte{{QStringLiteral("qte_totale"), 2},
                         {QStringLiteral("qte_disponible"), 2},
                         {QStringLiteral("par_emplacement"), Carte{{QStringLiteral("e1"), 2}}},
                         {QStringLiteral("lots"),
                          Liste{Valeur(Carte{{QStringLiteral("num_lot"), "L1"},
                                             {QStringLiteral("qte"), 2},
                                             {QStringLiteral("emplacement_id"), "e1"}})}}}),
             semis(QStringLiteral("articles/srv"), Carte{{QStringLiteral("type"), "service"}}),
             semis(QStringLiteral("articles/combo"),
                   Carte{{QStringLiteral("type"), "combinaison"},
                         {QStringLiteral("composants"),
                          Liste{Valeur(Carte{{QStringLiteral("article_id"), "ap"},
                                             {QStringLiteral("quantite"), 1}})}}}),
             semis(QStringLiteral("clients/passage"), Carte{{QStringLiteral("est_client_divers"), true}}),
             semis(QStringLiteral("clients/c5"), Carte{{QStringLiteral("solde_creance_enc"), 1199.5}}),
             semis(QStringLiteral("inventaires/compte"),
                   Carte{{QStringLiteral("statut"), "en_cours"},
                         {QStringLiteral("date_creation"), Horodatage(1709280000, 0)},
                         {QStringLiteral("lignes"),
                          Liste{Valeur(Carte{{QStringLiteral("article_id"), "ap"},
                                             {QStringLiteral("quantite_theorique"), 2}})}}}),
             semis(QStringLiteral("inventaires/valide"),
                   Carte{{QStringLiteral("statut"), "valide"},
                         {QStringLiteral("date_creation"), Horodatage(1709280000, 0)},
                         {QStringLiteral("lignes"), Liste{}}}),
             semis(QStringLiteral("avoirs/a1"), Carte{{QStringLiteral("client_id"), "c1"},
                                                      {QStringLiteral("statut"), "disponible"},
                                                      {QStringLiteral("montant_enc"), 300}})});
        // Written before the rows of every test, not just those of the rights table, in a second
        // commit after the documents above.
        b.magasin().valider(projet, semisTable(p, m_comptes[QStringLiteral("droit")].uid,
                                               m_comptes[QStringLiteral("sans_droit")].uid));
    });
}

QString TestReglesBoutique::remplacer(QString texte, const QString& compte) const
{
    // value() returns an empty session for an unknown name, without adding it to the hash as
    // operator[] would. In that case {moi} becomes the name of the account, so "anonyme" still
    // gives paths and fields that are not empty.
    const QString uid = m_comptes.value(compte).uid;
    return texte.replace(QStringLiteral("{moi}"), uid.isEmpty() ? compte : uid)
        .replace(QStringLiteral("{collegue}"), m_comptes[QStringLiteral("sans_droit")].uid);
}

std::optional<Carte> TestReglesBoutique::lire(const QString& chemin)
{
    // Stays without a value when the document does not exist, which is different from a document
    // with no fields.
    std::optional<Carte> lu;
    m_client->surServeur([&](ServeurBackend& b) {
        if (const auto d = b.magasin().lire(projet, chemin))
            lu = d->champs;
    });
    return lu;
}

void TestReglesBoutique::ecriture_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QString>("droit"); // the one right of the employees "droit" and "suspendu"; empty: all
    QTest::addColumn<Commit>("commit");
    QTest::addColumn<bool>("permis");
    QTest::addColumn<QString>("refus"); // the status of a refusal
    const QString refusee = QStringLiteral("PERMISSION_DENIED");

    // The rightful writers of a rule: the owner and the employee holding its right alone, no one else.
    const auto regle = [&](const char* nom, const char* droit, const Commit& commit) {
        // The single right is also given to "suspendu" by accorder, so that this account is
        // refused for its status and not for want of the right. Of the six accounts, the owner and
        // "droit" are expected to pass.
        for (const char* compte : {"proprietaire", "droit", "sans_droit", "suspendu", "etranger", "anonyme"})
            QTest::addRow("%s / %s", nom, compte)
                << QString::fromLatin1(compte) << QString::fromLatin1(droit) << commit
                << (qstrcmp(compte, "proprietaire") == 0 || qstrcmp(compte, "droit") == 0) << refusee;
    };
    // A write that no client makes, not even the owner or an employee holding every right.
    const auto interdit = [&](const char* nom, const Commit& commit, const QString& statut = {}) {
        // The droit column is left empty, so the employee keeps the wide map from init and the
        // refusal cannot be put down to a missing right. A status is passed when the server
        // answers with something other than PERMISSION_DENIED.
        for (const char* compte : {"proprietaire", "droit"})
            QTest::addRow("%s / %s", nom, compte) << QString::fromLatin1(compte) << QString() << commit
                                                  << false << (statut.isEmpty() ? refusee : statut);
    };
    const QString ventes = QStringLiteral("boutiques/b/ventes/");
    const QString client = QStringLiteral("boutiques/b/clients/c1");
    const QString fournisseur = QStringLiteral("boutiques/b/fournisseurs/f1");
    const Carte moi{{QStringLiteral("auteur_id"), "{moi}"}};

    // Sales, and the balances their steps move in the same commit.
    regle("vente à crédit", "caisse.creer_vente",
          {fusion(ventes + "n1", vente("validee", 400)),
           fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), 600}})});
    // Paid in full, so that nothing is owed and no client write goes with it.
    regle("vente en conflit de stock", "caisse.creer_vente",
          {fusion(ventes + "n2", vente("conflit_stock", 1000))});
    regle("revalidation", "caisse.creer_vente",
          {fusion(ventes + "conflit",
                  Carte{{QStringLiteral("statut"), "validee"}, {QStringLiteral("auteur_id"), "{moi}"}}),
           fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), 500}})});
    regle("annulation", "caisse.annuler_rembourser_vente",
          {fusion(ventes + "v1",
                  Carte{{QStringLiteral("statut"), "annulee"},
                        {QStringLiteral("auteur_id"), "{moi}"},
                        {QStringLiteral("remboursement"),
                         Carte{{QStringLiteral("type"), "direct"}, {QStringLiteral("montant_enc"), 500}}}}),
           fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), -500}})});
    // v1 cancelled with a refund of the given type that names the credit note n1 of 500, written with it.
    const auto annulationAvecAvoir = [&](const char* typeRemboursement) {
        // The credit of 500 goes up as the receivable of 500 goes down: the client gets back what
        // he paid as a note, and no longer owes the rest. The type is a parameter because the same
        // commit must be refused when it claims a "direct" refund.
        return Commit{
            fusion(ventes + "v1",
                   Carte{{QStringLiteral("statut"), "annulee"},
                         {QStringLiteral("auteur_id"), "{moi}"},
                         {QStringLiteral("remboursement"), Carte{{QStringLiteral("type"), typeRemboursement},
                                                                 {QStringLiteral("montant_enc"), 500},
                                                                 {QStringLiteral("avoir_id"), "n1"}}}}),
            fusion(QStringLiteral("boutiques/b/avoirs/n1"), Carte{{QStringLiteral("vente_id_origine"), "v1"},
                                                                  {QStringLiteral("client_id"), "c1"},
                                                                  {QStringLiteral("montant_enc"), 500},
                                                                  {QStringLiteral("statut"), "disponible"},
                                                                  {QStringLiteral("motif"), "annulation"},
                                                                  {QStringLiteral("auteur_id"), "{moi}"}}),
            fusion(client, moi,
                   Carte{{QStringLiteral("solde_avoir"), 500}, {QStringLiteral("solde_creance_enc"), -500}})};
    };
    regle("annulation en avoir", "caisse.annuler_rembourser_vente", annulationAvecAvoir("avoir"));
    // The seller's own right is not enough for this one: delivery is tested with the stock action
    // alone.
    regle("livraison", "stock.confirmer_livraison",
          {fusion(ventes + "v1", Carte{{QStringLiteral("statut_livraison"), "livre"},
                                       {QStringLiteral("auteur_id"), "{moi}"}})});
    Carte surplus = vente("validee", 1000);
    surplus.inserer(QStringLiteral("surplus_avoir_enc"), 200);
    // 300 by credit note and 700 in cash make up the total of 1000, hence a balance of 0 in place
    // of the 1000 that vente computes for no payment.
    Carte avecAvoir = vente("validee", 0);
    avecAvoir[QStringLiteral("paiements")] = Valeur(Liste{paiement("avoir", 300), paiement("especes", 700)});
    avecAvoir[QStringLiteral("solde_restant")] = 0;
    regle(
        "vente payée par avoir", "caisse.creer_vente",
        {fusion(ventes + "n3", avecAvoir),
         fusion(QStringLiteral("boutiques/b/avoirs/a1"),
                Carte{{QStringLiteral("statut"), "utilise"}, {QStringLiteral("utilise_sur_vente_id"), "n3"}}),
         fusion(QStringLiteral("boutiques/b/avoirs/a1/consommations/k1"),
                Carte{{QStringLiteral("vente_id"), "n3"},
                      {QStringLiteral("montant_utilise_enc"), 300},
                      {QStringLiteral("auteur_id"), "{moi}"}}),
         fusion(client, moi, Carte{{QStringLiteral("solde_avoir"), -300}})});
    regle(
        "surplus porté à l'avoir", "caisse.creer_vente",
        {fusion(ventes + "n4", surplus),
         fusion(QStringLiteral("boutiques/b/avoirs/n4"), Carte{{QStringLiteral("vente_id_origine"), "n4"},
                                                               {QStringLiteral("client_id"), "c1"},
                                                               {QStringLiteral("montant_enc"), 200},
                                                               {QStringLiteral("statut"), "disponible"},
                                                               {QStringLiteral("motif"), "surplus_paiement"},
                                                               {QStringLiteral("auteur_id"), "{moi}"}}),
         fusion(client, moi, Carte{{QStringLiteral("solde_avoir"), 200}})});
    interdit("vente supprimée", {suppression(ventes + "v1")});
    // The balance is brought to 0 with no payment, refund or client movement to explain it.
    interdit("vente soldée sans remboursement",
             {fusion(ventes + "v1", Carte{{QStringLiteral("solde_restant"), 0}})});
    interdit("total d'une vente validée", {fusion(ventes + "v1", Carte{{QStringLiteral("total_ttc"), 1}})});
    // v1 was seeded with 500 in cash; the write claims 1000, even though it names its author
    // properly.
    interdit("paiements d'une vente validée",
             {fusion(ventes + "v1", Carte{{QStringLiteral("paiements"), Liste{paiement("especes", 1000)}},
                                          {QStringLiteral("auteur_id"), "{moi}"}})});
    // Two writes to the same sale in one commit, the second undoing the first. The commit is
    // refused as a whole, so the sale must still be as seeded.
    interdit("vente annulée revalidée",
             {fusion(ventes + "v1", Carte{{QStringLiteral("statut"), "annulee"}}),
              fusion(ventes + "v1", Carte{{QStringLiteral("statut"), "validee"}})});
    // The refund of 100000 is far above the 500 received for v1.
    interdit("annulation remboursant plus que payé",
             {fusion(ventes + "v1", Carte{{QStringLiteral("statut"), "annulee"},
                                          {QStringLiteral("auteur_id"), "{moi}"},
                                          {QStringLiteral("remboursement"),
                                           Carte{{QStringLiteral("montant_enc"), 100000}}}})});
    // The sale's -500 and the client's -500 agree with each other, so matching figures are not
    // enough: 1000 paid on 1000 leaves 0, and a negative balance would wipe out a debt from
    // elsewhere.
    interdit("vente au solde négatif",
             {fusion(ventes + "n5",
                     [&] {
                         Carte v = vente("validee", 1000);
                         v[QStringLiteral("solde_restant")] = -500;
                         return v;
                     }()),
              fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), -500}})});
    // The balance is set as a plain field, with no repayment or sale in the commit that would
    // account for the 500 going away.
    interdit("créance effacée", {fusion(client, Carte{{QStringLiteral("solde_creance_enc"), 0}})});
    interdit("avoir fixé librement", {fusion(client, Carte{{QStringLiteral("solde_avoir"), 100000}})});
    // 400 paid on 1000 leaves 600 to owe, but the commit adds 1200 to the receivable, twice as
    // much.
    interdit("créance montée au-delà du reste de la vente",
             {fusion(ventes + "n6", vente("validee", 400)),
              fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), 1200}})});
    // The note names no originating sale, and none is in the commit, so nothing backs its 100000.
    interdit("avoir créé sans vente", {fusion(QStringLiteral("boutiques/b/avoirs/n7"),
                                              Carte{{QStringLiteral("client_id"), "c1"},
                                                    {QStringLiteral("montant_enc"), 100000},
                                                    {QStringLiteral("statut"), "disponible"},
                                                    {QStringLiteral("auteur_id"), "{moi}"}})});
    interdit("client supprimé", {suppression(client)});
    // The write changes no value, yet it is refused: an account with no access to the client may
    // not send it even as an empty change.
    for (const char* compte : {"suspendu", "etranger"})
        QTest::addRow("client réécrit à l'identique / %s", compte)
            << QString::fromLatin1(compte) << QString()
            << Commit{fusion(client, Carte{{QStringLiteral("nom"), "Client"}})} << false << refusee;

    // Receivable and supplier debt repayments: the balance lowered by the repayment of the same commit.
    regle("remboursement de créance", "clients.enregistrer_remboursement_creance",
          {fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), -200}}),
           fusion(client + "/remboursements_creance/r1",
                  Carte{{QStringLiteral("montant_enc"), 200}, {QStringLiteral("auteur_id"), "{moi}"}})});
    regle("paiement fournisseur", "achats_fournisseurs.enregistrer_paiement_fournisseur",
          {fusion(fournisseur, moi, Carte{{QStringLiteral("solde_dette_enc"), -200}}),
           fusion(fournisseur + "/remboursements_dette/r1",
                  Carte{{QStringLiteral("montant_enc"), 200}, {QStringLiteral("auteur_id"), "{moi}"}})});
    // The balance falls by 500 while the repayment recorded beside it is worth 1; the two amounts
    // must be the same.
    interdit("remboursement d'un autre montant",
             {fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), -500}}),
              fusion(client + "/remboursements_creance/r2",
                     Carte{{QStringLiteral("montant_enc"), 1}, {QStringLiteral("auteur_id"), "{moi}"}})});
    interdit("dette effacée", {fusion(fournisseur, Carte{{QStringLiteral("solde_dette_enc"), 0}})});
    interdit("fournisseur supprimé", {suppression(fournisseur)});

    // Clients, suppliers, expenses.
    regle("client créé", "clients.creer_modifier_client",
          {fusion(QStringLiteral("boutiques/b/clients/c2"),
                  Carte{{QStringLiteral("nom"), "Nouveau"}, {QStringLiteral("solde_avoir"), 0}})});
    regle("client renommé", "clients.creer_modifier_client",
          {fusion(client, Carte{{QStringLiteral("nom"), "Autre"}})});
    regle("fournisseur renommé", "achats_fournisseurs.creer_modifier_fournisseur",
          {fusion(fournisseur, Carte{{QStringLiteral("nom"), "Autre"}})});
    // "client créé" passes with a solde_avoir of 0; the same field at 100000 would create credit
    // out of nothing.
    interdit("client créé avec un avoir", {fusion(QStringLiteral("boutiques/b/clients/c3"),
                                                  Carte{{QStringLiteral("solde_avoir"), 100000}})});
    regle("charge saisie", "finance.saisir_charges_globales",
          {fusion(QStringLiteral("boutiques/b/charges/ch2"),
                  Carte{{QStringLiteral("auteur_id"), "{moi}"}, {QStringLiteral("montant_enc"), 5}})});
    // The expense form rewrites an expense whoever wrote it, its writer becoming the author.
    QTest::addRow("charge du propriétaire réécrite / droit")
        << "droit" << QString()
        << Commit{fusion(QStringLiteral("boutiques/b/charges/ch1"),
                         Carte{{QStringLiteral("auteur_id"), "{moi}"}, {QStringLiteral("montant_enc"), 1}})}
        << true << refusee;
    // The counterpart of the row before: the expense may be rewritten, but the author recorded
    // must be the caller, not the colleague.
    QTest::addRow("charge au nom d'un autre / droit")
        << "droit" << QString()
        << Commit{fusion(
               QStringLiteral("boutiques/b/charges/ch1"),
               Carte{{QStringLiteral("auteur_id"), "{collegue}"}, {QStringLiteral("montant_enc"), 1}})}
        << false << refusee;

    // Cash sessions.
    regle("session ouverte", "caisse.ouvrir_cloturer_session",
          {fusion(QStringLiteral("boutiques/b/sessions_caisse/n1"),
                  Carte{{QStringLiteral("statut"), "ouverte"}, {QStringLiteral("employe_id"), "{moi}"}})});
    // The session is the one seeded under the caller's uid. The closing figures are left out here;
    // "session comptée" sends them.
    regle("session clôturée", "caisse.ouvrir_cloturer_session",
          {fusion(QStringLiteral("boutiques/b/sessions_caisse/{moi}"),
                  Carte{{QStringLiteral("statut"), "cloturee"}})});
    // Closing is final, for the owner too, who is the cashier of this session.
    interdit("session close rouverte", {fusion(QStringLiteral("boutiques/b/sessions_caisse/close"),
                                               Carte{{QStringLiteral("statut"), "ouverte"}})});
    interdit("session supprimée", {suppression(QStringLiteral("boutiques/b/sessions_caisse/ouverte"))});

    // Receptions.
    const auto reception = [](const char* fournisseurId, const char* auteur) {
        // A receipt of one unit of article "a" against the confirmed order bc1, which belongs to
        // supplier f1. The two parameters are what the following rows falsify, one at a time.
        return Carte{
            {QStringLiteral("statut"), "partielle"},
            {QStringLiteral("bc_id"), "bc1"},
            {QStringLiteral("fournisseur_id"), fournisseurId},
            {QStringLiteral("auteur_id"), auteur},
            {QStringLiteral("lignes"), Liste{Valeur(Carte{{QStringLiteral("article_id"), "a"},
                                                          {QStringLiteral("emplacement_id"), "e"},
                                                          {QStringLiteral("quantite_recue"), 1},
                                                          {QStringLiteral("prix_achat_reel_enc"), 10}})}}};
    };
    regle("réception", "achats_fournisseurs.enregistrer_reception",
          {fusion(QStringLiteral("boutiques/b/receptions/r1"), reception("f1", "{moi}"))});
    // bc1 was placed with f1, so naming f2 contradicts the order.
    interdit("réception d'un autre fournisseur",
             {fusion(QStringLiteral("boutiques/b/receptions/r2"), reception("f2", "{moi}"))});
    interdit("réception au nom d'un autre",
             {fusion(QStringLiteral("boutiques/b/receptions/r3"), reception("f1", "{collegue}"))});

    // Collaborators and the shop itself.
    regle("collègue suspendu", "administration_boutique.gerer_employes_permissions",
          {fusion(QStringLiteral("boutiques/b/employes/{collegue}"),
                  Carte{{QStringLiteral("statut"), "suspendu"}})});
    // An active employee may write his login marker whatever his rights; the two rows after it
    // show that neither status nor name follows from that.
    QTest::addRow("marqueur de connexion / sans_droit")
        << "sans_droit" << QString()
        << Commit{fusion(QStringLiteral("boutiques/b/employes/{moi}"),
                         Carte{{QStringLiteral("derniere_connexion"), "2026-12-01"}})}
        << true << refusee;
    // The suspended account may read its own record, as lecture shows, but may not lift its own
    // suspension.
    QTest::addRow("propre statut réactivé / suspendu")
        << "suspendu" << QString()
        << Commit{fusion(QStringLiteral("boutiques/b/employes/{moi}"),
                         Carte{{QStringLiteral("statut"), "actif"}})}
        << false << refusee;
    // This record has no autorise_auto_gestion flag, unlike that of "droit", so the employee may
    // not change his own name.
    QTest::addRow("propre nom / sans_droit")
        << "sans_droit" << QString()
        << Commit{fusion(QStringLiteral("boutiques/b/employes/{moi}"), Carte{{QStringLiteral("nom"), "Moi"}})}
        << false << refusee;
    interdit("boutique supprimée", {suppression(QStringLiteral("boutiques/b"))});
    // The action is not in permissionsCompletes; the employee gets it through the droit column.
    regle("boutique renommée", "administration_boutique.modifier_parametres_boutique",
          {fusion(QStringLiteral("boutiques/b"), Carte{{QStringLiteral("nom_enc"), "X"}})});

    // The figures a till writes, as the server recomputes them: each forgery refused, nothing stored.
    const auto lotL1 = [](Valeur q) { return Liste{part("e1", "L1", q)}; };
    // The share of 1 taken from lot L1 at e1 equals the quantity sold and fits within the 2 in
    // stock. The next rows break one of these conditions at a time.
    regle("vente d'un article suivi en lot", "caisse.creer_vente",
          {fusion(ventes + "f1", vente("validee", 1000, QStringLiteral("{moi}"),
                                       {ligne("ap", "physique", 1, 1000, lotL1(1))}))});
    // A package takes its stock through its components: the line's own repartition stays empty,
    // and the share of one "ap" sits in composants_repartition, 1 package × 1 unit.
    regle(
        "vente d'un forfait", "caisse.creer_vente",
        {fusion(ventes + "f2",
                vente("validee", 1000, QStringLiteral("{moi}"),
                      {Valeur(avec(ligne("combo", "combinaison", 1, 1000).carte(),
                                   {{"composants_repartition",
                                     Liste{Valeur(Carte{{QStringLiteral("article_composant_id"), "ap"},
                                                        {QStringLiteral("quantite_totale"), 1},
                                                        {QStringLiteral("est_service"), false},
                                                        {QStringLiteral("repartition"), lotL1(1)}})}}}))}))});
    // Quantity and share agree at -5, so comparing them would not catch the fault. The total is
    // -5000 and the balance is clamped to 0 by vente.
    interdit("vente d'une quantité négative",
             {fusion(ventes + "f3", vente("validee", 0, QStringLiteral("{moi}"),
                                          {ligne("ap", "physique", -5, 1000, lotL1(-5))}))});
    // Same sale as f1 without the shares: a physical article must say where its stock leaves from.
    interdit("vente sans parts de stock",
             {fusion(ventes + "f4",
                     vente("validee", 1000, QStringLiteral("{moi}"), {ligne("ap", "physique", 1, 1000)}))});
    // The quantity is right but the share names no lot, while stocks/ap keeps its stock by lot.
    // This refusal has a status of its own, which verifierCommit maps to code 400 instead of 403.
    interdit("vente hors lot d'un article suivi en lot",
             {fusion(ventes + "f5", vente("validee", 1000, QStringLiteral("{moi}"),
                                          {ligne("ap", "physique", 1, 1000, {part("e1", nullptr, 1)})}))},
             QStringLiteral("FAILED_PRECONDITION"));
    // The line calls "ap" a service to get by without shares, but articles/ap is stored as
    // physical. The total of 50 × 1000 = 50000 is correct, so the type is the one false statement.
    interdit("article physique vendu comme service",
             {fusion(ventes + "f6",
                     vente("validee", 50000, QStringLiteral("{moi}"), {ligne("ap", "service", 50, 1000)}))});
    // The same evasion one level down: the component "ap" is declared a service and brings no
    // shares.
    interdit(
        "composant de forfait marqué service",
        {fusion(ventes + "f7",
                vente("validee", 1000, QStringLiteral("{moi}"),
                      {Valeur(avec(ligne("combo", "combinaison", 1, 1000).carte(),
                                   {{"composants_repartition",
                                     Liste{Valeur(Carte{{QStringLiteral("article_composant_id"), "ap"},
                                                        {QStringLiteral("quantite_totale"), 1},
                                                        {QStringLiteral("est_service"), true}})}}}))}))});
    // The line is worth 5 × 1000 = 5000, while totals and payment all say 1. The figures agree
    // among themselves, so they can be exposed solely by computing them again from the lines.
    interdit("total inventé",
             {fusion(ventes + "f8",
                     avec(vente("validee", 1, QStringLiteral("{moi}"), {ligne("srv", "service", 5, 1000)}),
                          {{"total_ttc", 1}, {"total_ht", 1}, {"base_ht", 1}, {"solde_restant", 0}}))});
    // auteur_id stays the caller's; just employe_id points to the colleague, so each of the two
    // fields has to be checked.
    interdit("vente au nom d'un collègue",
             {fusion(ventes + "f9", avec(vente("validee", 1000), {{"employe_id", "{collegue}"}}))});
    // The session "ouverte" belongs to the owner. The row is limited to the employee because the
    // owner would be selling in his own session.
    QTest::addRow("vente dans la session d'un autre / droit")
        << "droit" << QString()
        << Commit{fusion(ventes + "f10", avec(vente("validee", 1000), {{"session_caisse_id", "ouverte"}}))}
        << false << refusee;
    // Completes a sale into a whole surplus commit, with its credit note and client movement, so
    // that the rows below fail for the sale itself and not for a missing write. The sale is taken
    // by value and gets its surplus field here.
    const auto avecSurplus = [&](const char* id, Carte v) {
        v.inserer(QStringLiteral("surplus_avoir_enc"), 200);
        Carte soldes{{QStringLiteral("solde_avoir"), 200}};
        // When something is still owed, the client's receivable moves as well: for f13, 400 paid
        // on 1000 adds 600 beside the 200 of credit.
        if (v.valeur(QStringLiteral("solde_restant")).versEntier() > 0)
            soldes.inserer(QStringLiteral("solde_creance_enc"), v.valeur(QStringLiteral("solde_restant")));
        return Commit{
            fusion(ventes + id, v),
            fusion(QStringLiteral("boutiques/b/avoirs/") + id,
                   Carte{{QStringLiteral("vente_id_origine"), id},
                         {QStringLiteral("client_id"), v.valeur(QStringLiteral("client_id"))},
                         {QStringLiteral("montant_enc"), 200},
                         {QStringLiteral("statut"), "disponible"},
                         {QStringLiteral("motif"), "surplus_paiement"},
                         {QStringLiteral("auteur_id"), "{moi}"}}),
            fusion(QStringLiteral("boutiques/b/clients/") + v.valeur(QStringLiteral("client_id")).versTexte(),
                   moi, soldes)};
    };
    // The sale is fully covered, but by card and without any cash, whereas the surplus of the
    // accepted sale n4 comes with a cash payment.
    interdit("surplus d'une vente payée par carte",
             avecSurplus("f11", avec(vente("validee", 0),
                                     {{"paiements", Liste{paiement("carte", 1000)}}, {"solde_restant", 0}})));
    // "passage" is stored with est_client_divers, the shared client for walk-in sales, to whom no
    // credit is attached.
    interdit("surplus du client de passage",
             avecSurplus("f12", avec(vente("validee", 1000), {{"client_id", "passage"}})));
    // 600 of the sale is still owed, so there cannot be 200 too much at the same time.
    interdit("surplus d'une vente à crédit", avecSurplus("f13", vente("validee", 400)));
    // The refund says the money was handed back while the commit also creates a credit note of
    // 500; the client would be paid twice.
    interdit("remboursement direct et en avoir", annulationAvecAvoir("direct"));

    // Balances: moved once by each document, never repaid beyond what is owed, kept as stored.
    const auto remboursement = [&](const QString& parent, const char* sous, qint64 montant) {
        // Builds the repayment alone, under the fixed identifier r9. The caller adds the balance
        // movement, which lets the rows below make the two disagree.
        return fusion(
            parent + QLatin1Char('/') + QString::fromLatin1(sous) + QStringLiteral("/r9"),
            Carte{{QStringLiteral("montant_enc"), montant}, {QStringLiteral("auteur_id"), "{moi}"}});
    };
    // The decrement is sent twice in one commit, bringing 500 down to 100, while the single
    // repayment accounts for 200. Checking each write by itself against the repayment would miss
    // it.
    interdit("créance remboursée deux fois",
             {fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), -200}}),
              fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), -200}}),
              remboursement(client, "remboursements_creance", 200)});
    interdit("dette remboursée deux fois",
             {fusion(fournisseur, moi, Carte{{QStringLiteral("solde_dette_enc"), -200}}),
              fusion(fournisseur, moi, Carte{{QStringLiteral("solde_dette_enc"), -200}}),
              remboursement(fournisseur, "remboursements_dette", 200)});
    // Balance and repayment agree on 1000, but the client owes 500, and the receivable would end
    // at -500.
    interdit("créance remboursée au-delà",
             {fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), -1000}}),
              remboursement(client, "remboursements_creance", 1000)});
    interdit("dette remboursée au-delà",
             {fusion(fournisseur, moi, Carte{{QStringLiteral("solde_dette_enc"), -1000}}),
              remboursement(fournisseur, "remboursements_dette", 1000)});
    // The gap is far below any currency unit, which shows that an unexplained movement is not let
    // through by a tolerance.
    interdit("créance bougée d'un dix-millionième",
             {fusion(client, Carte{{QStringLiteral("solde_creance_enc"), 500.0000001}})});
    // The new balance is sent as a plain field, computed by the same shared function as the
    // application uses, and not as an increment. The stored 1199.5 has a fraction, so the client's
    // result has to come out the same as the server's.
    regle("remboursement d'une créance de 1199,5", "clients.enregistrer_remboursement_creance",
          {fusion(
               QStringLiteral("boutiques/b/clients/c5"),
               Carte{{QStringLiteral("solde_creance_enc"), soldeApresRemboursement(1199.5, 100).versValeur()},
                     {QStringLiteral("auteur_id"), "{moi}"}}),
           remboursement(QStringLiteral("boutiques/b/clients/c5"), "remboursements_creance", 100)});

    // Cash sessions: their figures are the server's, and each is its cashier's.
    regle("session comptée", "caisse.ouvrir_cloturer_session",
          {fusion(QStringLiteral("boutiques/b/sessions_caisse/{moi}"),
                  Carte{{QStringLiteral("statut"), "cloturee"},
                        {QStringLiteral("fond_cloture_compte_enc"), 4900},
                        {QStringLiteral("montant_attendu_enc"), 5000},
                        {QStringLiteral("ecart_caisse_enc"), -100}})});
    // Opening float 0 plus the 5000 of cash seeded in the session makes 5000 expected; "session
    // comptée" counts 4900 and declares -100. Here the expected amount is falsified to 0, so that
    // an empty till appears to balance.
    interdit("caisse vide déclarée juste", {fusion(QStringLiteral("boutiques/b/sessions_caisse/{moi}"),
                                                   Carte{{QStringLiteral("statut"), "cloturee"},
                                                         {QStringLiteral("fond_cloture_compte_enc"), 0},
                                                         {QStringLiteral("montant_attendu_enc"), 0},
                                                         {QStringLiteral("ecart_caisse_enc"), 0}})});
    // ventes_comptees records which sales the session has taken in. Listing f20 before it exists
    // would keep it from being counted later, so clients may not write the field.
    interdit("vente comptée d'avance",
             {fusion(QStringLiteral("boutiques/b/sessions_caisse/{moi}"),
                     Carte{{QStringLiteral("ventes_comptees"), Liste{Valeur("f20")}}})});
    // Holding the right to close sessions covers one's own, not the owner's session "ouverte".
    QTest::addRow("session d'un autre clôturée / droit")
        << "droit" << QString()
        << Commit{fusion(QStringLiteral("boutiques/b/sessions_caisse/ouverte"),
                         Carte{{QStringLiteral("statut"), "cloturee"}})}
        << false << refusee;
    QTest::addRow("session ouverte au nom d'un autre / droit")
        << "droit" << QString()
        << Commit{fusion(
               QStringLiteral("boutiques/b/sessions_caisse/n2"),
               Carte{{QStringLiteral("statut"), "ouverte"}, {QStringLiteral("employe_id"), "{collegue}"}})}
        << false << refusee;

    // Receptions against their order; inventories from the server's stock, validated once.
    const auto receptionDe = [](const char* bc, const char* article) {
        // Supplier f1 and the caller as author are always right, so that order and article, the
        // two parameters, decide the outcome.
        return Carte{{QStringLiteral("statut"), "partielle"},
                     {QStringLiteral("bc_id"), bc},
                     {QStringLiteral("fournisseur_id"), "f1"},
                     {QStringLiteral("auteur_id"), "{moi}"},
                     {QStringLiteral("lignes"),
                      Liste{Valeur(Carte{{QStringLiteral("article_id"), article},
                                         {QStringLiteral("emplacement_id"), "e"},
                                         {QStringLiteral("quantite_recue"), 1000},
                                         {QStringLiteral("prix_achat_reel_enc"), 1000000}})}}};
    };
    // The order "brouillon" has the same supplier and article as bc1, but has not been confirmed.
    interdit("réception d'un bon brouillon",
             {fusion(QStringLiteral("boutiques/b/receptions/r4"), receptionDe("brouillon", "a"))});
    // bc1 holds a single line, for article "a"; "z" is not part of it.
    interdit("réception d'un article hors commande",
             {fusion(QStringLiteral("boutiques/b/receptions/r5"), receptionDe("bc1", "z"))});
    // Date and theoretical quantity are the parameters because both must come from the server's
    // side: its clock and its stock.
    const auto inventaire = [](Valeur date, Valeur theorique) {
        return Carte{{QStringLiteral("type"), "complet"},
                     {QStringLiteral("statut"), "en_cours"},
                     {QStringLiteral("date_creation"), date},
                     {QStringLiteral("auteur_id"), "{moi}"},
                     {QStringLiteral("lignes"),
                      Liste{Valeur(Carte{{QStringLiteral("article_id"), "ap"},
                                         {QStringLiteral("quantite_theorique"), theorique}})}}};
    };
    // Repeats the theoretical quantity of 2 stored in the seeded inventory, so that the count is
    // the sole change.
    const auto compte = [](Valeur q) {
        return Carte{
            {QStringLiteral("lignes"), Liste{Valeur(Carte{{QStringLiteral("article_id"), "ap"},
                                                          {QStringLiteral("quantite_theorique"), 2},
                                                          {QStringLiteral("quantite_comptee"), q}})}}};
    };
    // Run as the owner alone, whom no right can be missing from: what is tested here is the
    // content, not the caller.
    const auto parLeProprietaire = [&](const char* nom, const Commit& commit, bool permis) {
        QTest::addRow("%s / proprietaire", nom) << "proprietaire" << QString() << commit << permis << refusee;
    };
    // The server's own time, and 2 as in stocks/ap.
    parLeProprietaire("inventaire ouvert",
                      {fusion(QStringLiteral("boutiques/b/inventaires/i2"),
                              inventaire(Valeur(Sentinelle::heureServeur()), 2))},
                      true);
    // 1000 declared where the stock holds 2; at validation this would pass for a huge loss.
    parLeProprietaire("inventaire aux quantités théoriques inventées",
                      {fusion(QStringLiteral("boutiques/b/inventaires/i3"),
                              inventaire(Valeur(Sentinelle::heureServeur()), 1000))},
                      false);
    // The quantity is right, but the date is a value chosen by the client in place of the server's
    // time.
    parLeProprietaire(
        "inventaire antidaté",
        {fusion(QStringLiteral("boutiques/b/inventaires/i4"), inventaire(Horodatage(1577836800, 0), 2))},
        false);
    // A count above the theoretical quantity is legitimate, 3 found for 2 expected; the limit is
    // at negative counts, as the next row shows.
    parLeProprietaire("comptage", {fusion(QStringLiteral("boutiques/b/inventaires/compte"), compte(3))},
                      true);
    parLeProprietaire("comptage négatif",
                      {fusion(QStringLiteral("boutiques/b/inventaires/compte"), compte(-50))}, false);
    parLeProprietaire("inventaire validé rouvert",
                      {fusion(QStringLiteral("boutiques/b/inventaires/valide"),
                              Carte{{QStringLiteral("statut"), "en_cours"}})},
                      false);
}

// Replaces the whole map, so rights from an earlier grant or from init are gone. Both accounts are
// changed whichever one the row uses; only "suspendu" remains blocked by its status.
void TestReglesBoutique::accorder(const Carte& permissions)
{
    m_client->surServeur([&](ServeurBackend& b) {
        for (const char* genre : {"droit", "suspendu"}) {
            Ecriture e;
            e.chemin = QStringLiteral("boutiques/b/employes/") + m_comptes[QString::fromLatin1(genre)].uid;
            // Starts from the stored record and puts back all its fields, so that status and flags
            // survive. The result is dereferenced without a test, which relies on init having
            // seeded both records.
            e.champs = b.magasin().lire(projet, e.chemin)->champs;
            e.champs.inserer(QStringLiteral("permissions"), permissions);
            b.magasin().valider(projet, {e});
        }
    });
}

// The QVERIFY macros leave this function, not its caller, when they fail. Callers therefore invoke
// it as their last step.
void TestReglesBoutique::verifierCommit(const QString& compte,
                                        const Commit& commit,
                                        bool permis,
                                        const QString& refus)
{
    // A document that does not exist yet is noted with no value, so a refused creation is checked
    // as well: it must still be absent afterwards.
    QHash<QString, std::optional<Carte>> avant;
    for (const EcritureTest& e : commit) {
        // The same replacement as in envoyer, so that the document watched is the one written.
        // Several writes to one path simply note the same state again.
        const QString chemin = remplacer(e.chemin, compte);
        avant.insert(chemin, lire(chemin));
    }
    const ReponseServices r = envoyer(compte, commit);
    // An accepted commit is judged by its code 200 alone; the comparison of documents further down
    // concerns refusals.
    if (permis) {
        QVERIFY2(r.code == 200, r.brut.constData());
        return;
    }
    // PERMISSION_DENIED is answered with HTTP 403, and the other expected status,
    // FAILED_PRECONDITION, with 400.
    QVERIFY2(r.code == (refus == QLatin1String("PERMISSION_DENIED") ? 403 : 400), r.brut.constData());
    QCOMPARE(r.statut(), refus);
    // Covers the documents named in the commit. Even when just one write is at fault, none of the
    // others may have gone through.
    for (auto it = avant.cbegin(); it != avant.cend(); ++it)
        QVERIFY2(lire(it.key()) == it.value(), qPrintable(it.key()));
}

// Translates the writes, in their order, into a commit of the REST interface. The order matters
// for commits that touch the same document twice.
ReponseServices TestReglesBoutique::envoyer(const QString& compte, const Commit& commit)
{
    JsonTest ecritures = JsonTest::array();
    for (const EcritureTest& e : commit) {
        const QString chemin = remplacer(e.chemin, compte);
        // The REST interface wants the full resource name, database included, where the store is
        // addressed by the path alone.
        const std::string nom =
            QStringLiteral("projects/%1/databases/(default)/documents/%2").arg(projet, chemin).toStdString();
        // A deletion has neither fields nor mask, and increments given with it would be ignored.
        if (!e.champs) {
            ecritures.push_back({{"delete", nom}});
            continue;
        }
        // Fields are split into two groups: plain values go in the update, requests for the
        // server's time go among the transforms, since they have no value to send.
        Carte champs;
        QStringList heuresServeur; // set to the commit's time
        for (const auto& [cle, v] : *e.champs) {
            // The kind of sentinel is not looked at: any of them becomes REQUEST_TIME, so another
            // kind would need its own branch. The test also applies to top-level fields alone; a
            // sentinel inside a map or list would not be found, and neither would {moi} or
            // {collegue}.
            if (v.estSentinelle())
                heuresServeur.append(cle);
            else
                champs.inserer(cle, v.estTexte() ? Valeur(remplacer(v.versTexte(), compte)) : v);
        }
        JsonTest w = {{"update", {{"name", nom}, {"fields", champsVersJsonRest(champs)}}}};
        JsonTest masque = JsonTest::array();
        // The mask makes the update a merge: without it, the document would be replaced by the
        // fields sent. Server times stay out of it because their transform sets them.
        for (const QString& cle : champs.cles())
            masque.push_back(cle.toStdString());
        w["updateMask"] = {{"fieldPaths", masque}};
        for (const QString& cle : heuresServeur) {
            // The list is created on first use, so a write without transforms does not carry an
            // empty one.
            if (!w.contains("updateTransforms"))
                w["updateTransforms"] = JsonTest::array();
            w["updateTransforms"].push_back(
                {{"fieldPath", cle.toStdString()}, {"setToServerValue", "REQUEST_TIME"}});
        }
        // Increments join the same list, after the server times, and apply to the stored number
        // once the fields are merged.
        for (const auto& [cle, v] : e.increments) {
            if (!w.contains("updateTransforms"))
                w["updateTransforms"] = JsonTest::array();
            w["updateTransforms"].push_back(
                {{"fieldPath", cle.toStdString()}, {"increment", versJsonRest(v)}});
        }
        ecritures.push_back(w);
    }
    // The whole commit goes in one request, under the token of the account; "anonyme" has an empty
    // one.
    return m_client->document("POST", projet, QStringLiteral(":commit"), m_comptes.value(compte).jeton,
                              JsonTest{{"writes", ecritures}});
}

void TestReglesBoutique::montants_data()
{
    QTest::addColumn<bool>("avecTva");
    QTest::addColumn<int>("decimales");
    QTest::addColumn<QString>("modePrix");
    QTest::addColumn<double>("prix");
    QTest::addColumn<double>("qte");
    QTest::addColumn<double>("taux");
    QTest::addColumn<QList<double>>("paiements"); // cash, then card
    QTest::addColumn<double>("totalTtc");
    QTest::addColumn<double>("soldeRestant");

    const QString ht = QStringLiteral("ht");
    // 1250 × 0.75 = 937.5, less 900 paid leaves 37.5. The currency has no decimals, yet without
    // VAT the fraction is kept.
    QTest::newRow("sans TVA, 0,75 kg à 1250 payés 900")
        << false << 0 << ht << 1250.0 << 0.75 << 0.0 << QList<double>{900} << 937.5 << 37.5;
    // The 0 in first place means no cash: the loop in montants goes by position, and skips it. 563
    // - 562.5 leaves 0.5.
    QTest::newRow("sans TVA, 562,5 par carte sur 563")
        << false << 0 << ht << 563.0 << 1.0 << 0.0 << QList<double>{0, 562.5} << 563.0 << 0.5;
    // None of 10.3, 10.1 and 0.2 is exact as a binary fraction, yet the balance has to be exactly
    // 0, which calls for decimal arithmetic.
    QTest::newRow("sans TVA, 10,30 payés 10,10 et 0,20")
        << false << 2 << ht << 10.3 << 1.0 << 0.0 << QList<double>{10.1, 0.2} << 10.3 << 0.0;
    // 1000 × 0.5 = 500, plus 19.25 % makes 596.25, which is rounded to 596 in a currency without
    // decimals. With 500 paid, 96 remains.
    QTest::newRow("TVA 19,25 %, 0,5 saisi")
        << true << 0 << ht << 1000.0 << 0.5 << 19.25 << QList<double>{500} << 596.0 << 96.0;
    // The price already includes VAT, so the total is 19.99 × 3 = 59.97 and not a sum rebuilt from
    // rounded net and tax; 50 paid leaves 9.97.
    QTest::newRow("TVA 20 % en TTC, total exact")
        << true << 2 << QStringLiteral("ttc") << 19.99 << 3.0 << 20.0 << QList<double>{50} << 59.97 << 9.97;
}

// The amounts of a sale as the till computes them (the shared computation) are the server's: accepted,
// while the same sale with its remaining balance rounded to the currency is refused.
void TestReglesBoutique::montants()
{
    QFETCH(bool, avecTva);
    QFETCH(int, decimales);
    QFETCH(QString, modePrix);
    QFETCH(double, prix);
    QFETCH(double, qte);
    QFETCH(double, taux);
    QFETCH(QList<double>, paiements);
    QFETCH(double, totalTtc);
    QFETCH(double, soldeRestant);

    // The server takes the number of decimals from the shop's currency, so the row creates a
    // currency for it, D0 or D2, and points the shop to it before the sale is sent.
    m_client->surServeur([&](ServeurBackend& b) {
        const QString code = QStringLiteral("D%1").arg(decimales);
        Ecriture devise =
            definir(QStringLiteral("boutiques/b"), Carte{{QStringLiteral("devise_code"), code}});
        // Confines the write to devise_code, so the owner, the members and the till settings
        // seeded by init stay in place.
        devise.masque = QList<CheminChamp>{{{QStringLiteral("devise_code")}, QStringLiteral("devise_code")}};
        b.magasin().valider(projet, {definir(QStringLiteral("devises/") + code,
                                             Carte{{QStringLiteral("decimales"), decimales}}),
                                     devise});
    });
    QList<PaiementVente> payes;
    Liste paiementsVente;
    // The position gives the mode, first cash, then card. Each payment is recorded twice, for the
    // shared computation and for the document, and a 0 goes into neither.
    for (qsizetype i = 0; i < paiements.size(); ++i) {
        if (paiements[i] == 0)
            continue;
        const QString mode = i == 0 ? QStringLiteral("especes") : QStringLiteral("carte");
        payes.append({mode, Nombre(paiements[i])});
        paiementsVente.push_back(
            Valeur(Carte{{QStringLiteral("mode"), mode}, {QStringLiteral("montant"), paiements[i]}}));
    }
    // One line with the row's price, quantity and VAT rate, and no discount. Its results are what
    // the sale below will declare.
    const MontantsVente m =
        calculerMontantsVente(avecTva, decimales, {{Nombre(prix), Nombre(qte), Nombre(0), Nombre(taux)}},
                              modePrix, Nombre(0), payes);
    // Both sides are brought to the same fixed number of decimals before being compared, so the
    // double from the table is not held against a decimal result directly.
    QVERIFY(MontantMineur(m.totaux.totalTtc, decimalesQuantite) ==
            MontantMineur(Nombre(totalTtc), decimalesQuantite));
    // The expected balance is converted at the computed balance's own precision; rounding it to
    // the currency would hide a difference such as 37.5 against 38.
    QVERIFY(m.reste == MontantMineur(Nombre(soldeRestant), m.reste.decimales()));

    // ligne takes a whole price, so it is given 0 and the real price, which may be 10.3, is put in
    // afterwards.
    Carte l = ligne("", "service", Valeur(qte), 0).carte();
    l[QStringLiteral("prix_unitaire")] = prix;
    l[QStringLiteral("taux_tva")] = taux;
    // Each total computed by vente is overwritten, because its whole-number sum does not hold for
    // fractions or VAT.
    Carte v = avec(vente("validee", 0), {{"lignes", Liste{Valeur(l)}},
                                         {"avec_tva", avecTva},
                                         {"mode_prix", modePrix},
                                         {"total_ht", m.totaux.totalHt.versValeur()},
                                         {"base_ht", m.totaux.baseHt.versValeur()},
                                         {"montant_tva", m.totaux.montantTva.versValeur()},
                                         {"total_ttc", m.totaux.totalTtc.versValeur()},
                                         {"paiements", paiementsVente},
                                         {"solde_restant", m.reste.versValeur()}});
    // Sends the sale as "droit", with the permissions from init. What remains owed is added to the
    // client's receivable in the same commit; a sale paid in full comes without that second write.
    const auto ecrire = [&](const char* id, const Carte& vente) {
        Commit c{fusion(QStringLiteral("boutiques/b/ventes/") + id, vente)};
        if (vente.valeur(QStringLiteral("solde_restant")).versReel() > 0)
            c.append(fusion(
                QStringLiteral("boutiques/b/clients/c1"), Carte{{QStringLiteral("auteur_id"), "{moi}"}},
                Carte{{QStringLiteral("solde_creance_enc"), vente.valeur(QStringLiteral("solde_restant"))}}));
        return envoyer(QStringLiteral("droit"), c);
    };
    const ReponseServices juste = ecrire("m1", v);
    QVERIFY2(juste.code == 200, juste.brut.constData());
    // The same balance rounded to the currency. With no decimals, 37.5 becomes a whole number and
    // differs, while 96 and 9.97 are already at the currency's precision.
    const MontantMineur arrondi(m.reste.versNombre(), decimales);
    // Without a difference, the second sale would be the accepted one over again, so the refusal
    // is tried just for balances finer than the currency.
    if (MontantMineur(arrondi.versNombre(), m.reste.decimales()) != m.reste) {
        // The receivable follows, since ecrire takes it from this field: sale and client agree,
        // and the rounding is the one fault. m2 is a new identifier, so m1 does not get in the
        // way.
        v[QStringLiteral("solde_restant")] = arrondi.versValeur();
        QCOMPARE(ecrire("m2", v).code, 403);
    }
}

ReponseServices TestReglesBoutique::envoyerRequete(const QString& compte,
                                                   const QByteArray& methode,
                                                   const QString& suffixe,
                                                   const QByteArray& corps,
                                                   const QByteArray& typeContenu)
{
    QList<QPair<QByteArray, QByteArray>> entetes{{"Content-Type", typeContenu}};
    // The header is sent in all cases, with nothing after "Bearer " for an account without a
    // token.
    entetes.append({"Authorization", "Bearer " + m_comptes.value(compte).jeton.toUtf8()});
    // Replacement covers the address and the body, so both a path such as employes/{moi} and a
    // filter on {moi} work. The body passes through a QString as UTF-8, so it has to be text; the
    // "image" of the uploads is.
    const QString chemin = remplacer(suffixe, compte);
    // The project is spelled out in the address, and has to be the one that projet names, because
    // init seeds the documents there.
    return m_client->envoyer(methode,
                             chemin.startsWith(QLatin1String("/v0/"))
                                 ? chemin
                                 : QStringLiteral("/v1/projects/talvo-dev/databases/(default)/documents") +
                                       chemin,
                             remplacer(QString::fromUtf8(corps), compte).toUtf8(), entetes);
}

void TestReglesBoutique::ecriture()
{
    QFETCH(QString, compte);
    QFETCH(QString, droit);
    QFETCH(Commit, commit);
    QFETCH(bool, permis);
    QFETCH(QString, refus);

    // An empty droit keeps the permissions from init. Otherwise the text is cut at its dot,
    // "caisse.creer_vente" giving {caisse: {creer_vente: true}}, and this becomes the sole right
    // of the employee.
    if (!droit.isEmpty())
        accorder(Carte{
            {droit.section(QLatin1Char('.'), 0, 0), Carte{{droit.section(QLatin1Char('.'), 1), true}}}});
    verifierCommit(compte, commit, permis, refus);
}

void TestReglesBoutique::lecture_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QString>("suffixe");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<int>("attendu");

    // The body is built as in requete, for the sales alone; a null employee leaves out the filter.
    const auto requeteVentes = [](const char* employe) {
        QByteArray q = R"({"structuredQuery":{"from":[{"collectionId":"ventes"}])";
        if (employe)
            q +=
                R"(,"where":{"fieldFilter":{"field":{"fieldPath":"employe_id"},"op":"EQUAL","value":{"stringValue":")" +
                QByteArray(employe) + R"("}}})";
        return q + "}}";
    };
    // Suspension closes the shop to the employee but not his own record, so that he can still find
    // out his status.
    QTest::newRow("suspendu lit la boutique")
        << "suspendu" << QByteArray("GET") << "/boutiques/b" << QByteArray() << 403;
    QTest::newRow("suspendu lit sa fiche")
        << "suspendu" << QByteArray("GET") << "/boutiques/b/employes/{moi}" << QByteArray() << 200;
    QTest::newRow("sans droit lit la boutique")
        << "sans_droit" << QByteArray("GET") << "/boutiques/b" << QByteArray() << 200;
    // Listing the invitations is refused even to the owner, and reading a single one is refused to
    // an account it is not meant for.
    QTest::newRow("propriétaire liste les invitations")
        << "proprietaire" << QByteArray("GET") << "/invitations_collaborateurs" << QByteArray() << 403;
    QTest::newRow("compte lit une invitation")
        << "etranger" << QByteArray("GET") << "/invitations_collaborateurs/i1" << QByteArray() << 403;
    // "droit" holds caisse.voir_ventes_tous_employes among its rights from init, so the query
    // needs no filter.
    QTest::newRow("droit liste toutes les ventes")
        << "droit" << QByteArray("POST") << "/boutiques/b:runQuery" << requeteVentes(nullptr) << 200;
    QTest::newRow("sans droit liste toutes les ventes")
        << "sans_droit" << QByteArray("POST") << "/boutiques/b:runQuery" << requeteVentes(nullptr) << 403;
    // The same employee is refused the query above; the filter on his own uid is the whole
    // difference.
    QTest::newRow("sans droit liste ses ventes")
        << "sans_droit" << QByteArray("POST") << "/boutiques/b:runQuery" << requeteVentes("{moi}") << 200;
}

void TestReglesBoutique::lecture()
{
    QFETCH(QString, compte);
    QFETCH(QByteArray, methode);
    QFETCH(QString, suffixe);
    QFETCH(QByteArray, corps);
    QFETCH(int, attendu);

    // No rights are granted beforehand, so these rows run with the permissions seeded by init.
    const ReponseServices r = envoyerRequete(compte, methode, suffixe, corps);
    QVERIFY2(r.code == attendu, r.brut.constData());
}

void TestReglesBoutique::tableDesDroits_data()
{
    QTest::addColumn<Essai>("essai");
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QStringList>("droits"); // the employee's rights
    QTest::addColumn<bool>("permis");

    // Each row as the holder of one of its rights alone (besides what the rest of the try needs, or of no
    // right when the row names none), then as a collaborator holding every other right of the table, and
    // as a suspended holder.
    const QHash<QString, Essai> tous = essais();
    const QStringList droitsTable = droitsDeLaTable();
    // The table drives the loop, not the tries: a row added to the table shows up here by itself.
    for (const LigneDroitsBoutique& l : tableDroitsBoutique()) {
        const QString cle = cleEssai(l.chemin, l.acces, l.cas);
        const QByteArray nom =
            (l.chemin + QLatin1Char(' ') + QString::fromUtf8(nomAcces(l.acces)) +
             (l.cas.isEmpty() ? QString() : QStringLiteral(" (") + l.cas + QLatin1Char(')')))
                .toUtf8();
        const Essai essai = tous.value(cle);
        const QString employe = QStringLiteral("droit");
        // A table row without a try still adds a data row, with a default Essai that
        // tableDesDroits turns into a failure. Anyone extending the table is thus led to add a try
        // in essais.
        if (!tous.contains(cle)) {
            QTest::addRow("%s / sans essai", nom.constData()) << essai << employe << QStringList() << true;
            continue;
        }
        // The first right is enough here: the point is that suspension outweighs a right that
        // would otherwise be accepted.
        const QStringList titulaire =
            essai.autres + (l.droits.isEmpty() ? QStringList() : QStringList{nomDroit(l.droits.first())});
        QTest::addRow("%s / suspendu", nom.constData())
            << essai << QStringLiteral("suspendu") << titulaire << false;
        // A row that names no right is open to an active employee with an empty map, or with just
        // what the rest of the commit needs. There is then no set of other rights to refuse.
        if (l.droits.isEmpty()) {
            QTest::addRow("%s / aucun droit", nom.constData()) << essai << employe << essai.autres << true;
            continue;
        }
        // Starts from all the rights of the table plus those for the rest of the commit; the loop
        // takes out whatever the row accepts.
        QStringList autres = droitsTable + essai.autres;
        for (const DroitBoutique& d : l.droits) {
            QTest::addRow("%s / %s", nom.constData(), qPrintable(nomDroit(d)))
                << essai << employe << (essai.autres + QStringList{nomDroit(d)}) << true;
            // When the row admits a module as a whole, all of its actions are removed, not just
            // the sample chosen by actionDuModule; otherwise another action of the module would
            // still be accepted and the refusal below would not occur.
            autres.removeIf([&](const QString& droit) {
                return droit.section(QLatin1Char('.'), 0, 0) == d.module &&
                       (d.action.isEmpty() || droit.section(QLatin1Char('.'), 1) == d.action);
            });
        }
        // Shows that the rights named are the only way in: an employee with all the others is
        // still refused.
        QTest::addRow("%s / tous les autres droits", nom.constData()) << essai << employe << autres << false;
    }
}

void TestReglesBoutique::tableDesDroits()
{
    QFETCH(Essai, essai);
    QFETCH(QString, compte);
    QFETCH(QStringList, droits);
    QFETCH(bool, permis);

    // Both ways of trying a row are empty only in the default Essai, so this is the missing try
    // noted while the rows were built.
    if (essai.commit.isEmpty() && essai.methode.isEmpty())
        QFAIL("Cette ligne de la table des droits n'a pas d'essai.");
    // Replaces the wide permissions from init, so the row runs with exactly the rights it lists.
    accorder(permissionsDe(droits));
    // Done after init has emptied the project, and straight in the store, so the document does not
    // have to pass the creation rule first.
    if (!essai.seme.isEmpty())
        m_client->surServeur([&](ServeurBackend& b) {
            b.magasin().valider(projet, {semis(essai.seme, Carte{{QStringLiteral("valeur"), 1}})});
        });
    // A commit can be checked for leaving no trace when refused; a request is judged by its code
    // alone.
    if (!essai.commit.isEmpty()) {
        verifierCommit(compte, essai.commit, permis);
        return;
    }
    const ReponseServices r =
        envoyerRequete(compte, essai.methode, essai.suffixe, essai.corps, essai.typeContenu);
    // Uploads, reads and queries share the same two outcomes, 200 or 403.
    QVERIFY2(r.code == (permis ? 200 : 403), r.brut.constData());
}

// The main function runs without a graphical interface, so no display is needed. The .moc file has
// to be included because the class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestReglesBoutique)
#include "test_regles_boutique.moc"
