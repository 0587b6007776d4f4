/*
 * Runs one shop through a trading day against an embedded backend, then recomputes stocks, till
 * sessions and balances from the stored documents and compares them with the stored totals. Test
 * data is seeded straight onto the server, while the day's operations go through repositories
 * opened on the kit of the collaborator who performs them. Two identities are in play, the kit's
 * own and the process-wide REST token source, so agir must run before another collaborator starts
 * working. The steps of journeeMixte depend on each other: later ones cancel, count or replay what
 * earlier ones wrote. The verifier helpers run last and read the server's store directly, not
 * through the repositories under test.
 */
#include <memory>

#include <QSet>
#include <QTest>

#include "app/core/repositories/achats/fournisseur_repository.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/core/repositories/clients/client_repository.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/core/services/rest/configuration_rest.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/models/stock/app_inventaire.h"
#include "app/data/repositories/achats/reception_repository.h"
#include "app/data/repositories/stock/inventaire_repository.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/store/document_stocke.h"
#include "backend/store/magasin_documents.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/values/json_texte.h"
#include "platform/values/montant_mineur.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/semis_backend.h"

namespace
{

// Stored amounts and quantities compared exactly, to the millionth.
MontantMineur exact(const Valeur& v)
{
    // Both overloads use the same number of decimals, so a stored value and an expected number can
    // be compared with == and their raw units are on the same scale.
    return MontantMineur::depuisValeur(v, decimalesQuantite);
}

MontantMineur exact(Nombre n)
{
    return MontantMineur(n, decimalesQuantite);
}

// Builds the permission map of one module: actions({"creer_vente"}) gives {"creer_vente": true}.
// An action left out is simply absent, not stored as false.
Carte actions(std::initializer_list<const char*> noms)
{
    Carte c;
    for (const char* n : noms)
        c.inserer(QString::fromLatin1(n), true);
    return c;
}

AppPaiement paiement(const char* mode, Nombre montant)
{
    return AppPaiement{QString::fromLatin1(mode), montant, std::nullopt};
}

} // namespace

// A day of one shop's till against the real backend, every write made by the application's own
// repositories for a collaborator holding the rights of his work only; then the books are read back.
class TestJourneeCaisse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void journeeMixte();

private:
    // A collaborator of the shop, not a member, signed in on a device of his own.
    struct Collaborateur {
        QString uid;
        // Declared before kit, which is created from it: members are destroyed in reverse order,
        // so the kit goes first and its storage is still there meanwhile.
        StockageSecuriseMemoire stockage;
        std::unique_ptr<KitCloud> kit;
    };
    // Signs up a new account and stores its employee record for the current shop with just these
    // permissions. m_boutique must already be set, as it goes into both the path and
    // boutiques_ids.
    std::unique_ptr<Collaborateur> collaborateur(const Carte& permissions);
    // The REST calls (numbers, commits, server functions) made with his token from now on.
    void agir(Collaborateur& c);

    // The document below the shop, the shop's own for "".
    QString chemin(const QString& relatif) const
    {
        // With "stocks/savon" the result is boutiques/<id>/stocks/savon. The empty case returns
        // the shop's path without a trailing slash, so that it still names a document.
        const QString boutique = QStringLiteral("boutiques/") + m_boutique;
        return relatif.isEmpty() ? boutique : boutique + QLatin1Char('/') + relatif;
    }
    // Writes through the environment and not through a collaborator's kit, so seeding does not
    // depend on the rights given to anyone.
    void semer(const QString& relatif, const Carte& champs)
    {
        m_env->ecrireSurServeur(chemin(relatif), champs);
    }
    Carte stocke(const QString& relatif);
    // The documents of the collection right below the shop, by id.
    QList<std::pair<QString, Carte>> collection(const QString& nom);
    // The parent is a path relative to the shop, such as "clients/awa". The ids are dropped, so
    // use collection when they are needed.
    QList<Carte> sousCollection(const QString& parent, const QString& nom);

    AppLigneVente ligne(const QString& article, Nombre prix, Nombre qte);
    NouvelleVente
    vente(std::optional<QString> client, QList<AppLigneVente> lignes, QList<AppPaiement> paiements);

    void verifierStocks();
    void verifierSession(const QString& sessionId, Nombre compte);
    void verifierSoldes();

    // Created once in initTestCase and kept across tests; the members below belong to a single
    // test and are released in cleanup.
    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    // Shared by the repositories of the till, the colleague, the receivables and the supplier
    // payments; it also holds the queue of offline sales.
    std::shared_ptr<AppDatabase> m_database;
    QString m_boutique;
    std::unique_ptr<Collaborateur> m_caissier;
    // Opened on m_caissier's documents, so it must be released before him. ligne() uses it too,
    // which means it has to exist before a sale line is built.
    std::unique_ptr<VenteRepository> m_ventes;
    // Id of the cashier's open session, put by vente() into the sales it builds. It keeps its
    // value after the closing, which the last checks rely on.
    QString m_session;
};

void TestJourneeCaisse::initTestCase()
{
    // Qt Test calls this once before the test functions, and cleanup after each of them, so the
    // backend environment is shared while the shop is new each time.
    m_env = std::make_unique<EnvironnementSync>();
    m_env->activerRest();
}

void TestJourneeCaisse::cleanup()
{
    // Released from user to owner: the repository first, then the collaborator whose kit gave it
    // its documents, then the database, then the container it was obtained from.
    m_ventes.reset();
    m_caissier.reset();
    m_database.reset();
    m_conteneur.reset();
    // The last token source installed by agir holds a raw pointer to a kit that is gone by now, so
    // REST is set up again as in initTestCase.
    m_env->activerRest();
    // The device id override is static and would otherwise carry over into the next test.
    AppareilIdService::definirPourTests(std::nullopt);
}

std::unique_ptr<TestJourneeCaisse::Collaborateur> TestJourneeCaisse::collaborateur(const Carte& permissions)
{
    // Allocated on the heap before the kit is made, so the storage handed to nouveauKit keeps its
    // address when the pointer is returned to the caller.
    auto c = std::make_unique<Collaborateur>();
    c->kit = m_env->backend().nouveauKit(c->stockage);
    c->uid = attendre(c->kit->auth().inscrire(m_env->backend().nouvelEmail(), QStringLiteral("secret1"))).uid;
    // The record's id is the account's uid, which ties the signed-in user to his rights. Listing
    // only m_boutique limits him to this shop.
    semer(QStringLiteral("employes/") + c->uid, Carte{{"uid", c->uid},
                                                      {"nom", c->uid},
                                                      {"statut", "actif"},
                                                      {"boutiques_ids", Liste{Valeur(m_boutique)}},
                                                      {"permissions", permissions}});
    return c;
}

void TestJourneeCaisse::agir(Collaborateur& c)
{
    // The lambda keeps the raw kit pointer and asks for the token when it is called. The
    // collaborator must therefore outlive every REST call made until the next agir.
    KitCloud* kit = c.kit.get();
    ConfigurationRest::definirSourceJeton(
        [kit]() -> QCoro::Task<QString> { co_return co_await kit->auth().jetonId(); });
}

Carte TestJourneeCaisse::stocke(const QString& relatif)
{
    std::optional<DocumentStocke> lu;
    const QString projet = m_env->backend().options().projet;
    const QString complet = chemin(relatif);
    // The lambda fills a local by reference and the next line reads it, so this relies on executer
    // returning only after the lambda has run.
    m_env->backend().serveur().executer([&](ServeurBackend& s) { lu = s.magasin().lire(projet, complet); });
    // A document that does not exist gives an empty map, which a caller cannot tell from a
    // document without fields.
    return lu ? lu->champs : Carte();
}

// Also accepts a nested path: sousCollection passes "clients/awa/remboursements_creance" to get
// the documents right below that collection.
QList<std::pair<QString, Carte>> TestJourneeCaisse::collection(const QString& nom)
{
    QList<std::pair<QString, Carte>> documents;
    const QString projet = m_env->backend().options().projet;
    // The closing slash keeps out collections whose name merely starts with nom, and makes what
    // follows the prefix begin with the document's id.
    const QString prefixe = chemin(nom) + QLatin1Char('/');
    m_env->backend().serveur().executer([&](ServeurBackend& s) {
        // The store returns the whole subtree of the shop, so deeper documents are filtered out.
        // For "clients", the rest "awa" is kept, while "awa/remboursements_creance/x" still
        // contains a slash and is dropped.
        for (const DocumentStocke& d :
             s.magasin().descendants(projet, QStringLiteral("boutiques/") + m_boutique))
            if (d.chemin.startsWith(prefixe) && !d.chemin.mid(prefixe.size()).contains(QLatin1Char('/')))
                documents.append({d.chemin.mid(prefixe.size()), d.champs});
    });
    return documents;
}

QList<Carte> TestJourneeCaisse::sousCollection(const QString& parent, const QString& nom)
{
    QList<Carte> documents;
    for (const auto& [id, champs] : collection(parent + QLatin1Char('/') + nom))
        documents.append(champs);
    return documents;
}

// A line of the till: its shares suggested from the stock, as the sale screen takes them.
AppLigneVente TestJourneeCaisse::ligne(const QString& article, Nombre prix, Nombre qte)
{
    AppLigneVente l;
    l.articleId = article;
    l.nomArticle = article;
    l.prixUnitaire = prix;
    l.qte = qte;
    // The split is computed from the stock as it stands now, not when the sale is created. A line
    // built early can therefore carry a split that later movements have outdated.
    l.repartition = attendre(m_ventes->suggererRepartition(article, m_boutique, qte, QStringLiteral("fifo")));
    return l;
}

// Fills in the cashier's identity and session. Callers change the result for what differs: author,
// employee and session for the colleague, surplus for the credit left, enLigne for offline sales.
NouvelleVente TestJourneeCaisse::vente(std::optional<QString> client,
                                       QList<AppLigneVente> lignes,
                                       QList<AppPaiement> paiements)
{
    NouvelleVente v;
    v.boutiqueId = m_boutique;
    v.auteurId = m_caissier->uid;
    v.employeId = m_caissier->uid;
    v.clientId = std::move(client);
    v.lignes = std::move(lignes);
    v.paiements = std::move(paiements);
    v.sessionCaisseId = m_session;
    return v;
}

// Each stock: its total is the sum of its locations, its lots' sum when it has lots, never below 0.
void TestJourneeCaisse::verifierStocks()
{
    const auto stocks = collection(QStringLiteral("stocks"));
    // Exactly the three seeded articles: no operation of the day may create or remove a stock
    // document.
    QCOMPARE(stocks.size(), 3);
    // Totals are kept as raw integer units, comparable with the expected ones because both come
    // from exact() with the same decimals.
    QHash<QString, qint64> totaux;
    for (const auto& [article, stock] : stocks) {
        const MontantMineur total = exact(stock.valeur("qte_totale"));
        MontantMineur emplacements = exact(Nombre(0));
        for (const auto& [emplacement, qte] : stock.valeur("par_emplacement").carte())
            emplacements += exact(qte);
        MontantMineur lots = exact(Nombre(0));
        for (const Valeur& lot : stock.valeur("lots").liste()) {
            QVERIFY2(!exact(lot["qte"]).estNegatif(), qPrintable(article));
            lots += exact(lot["qte"]);
        }
        QVERIFY2(emplacements == total, qPrintable(article));
        // Articles without lots have an empty list whose sum is 0. Comparing it would fail for the
        // soap, with 62 in stock and no lots.
        if (!stock.valeur("lots").liste().empty())
            QVERIFY2(lots == total, qPrintable(article));
        // Nothing is set aside at the end of the day, so the available quantity must have followed
        // each movement of the total.
        QVERIFY2(exact(stock.valeur("qte_disponible")) == total, qPrintable(article));
        QVERIFY2(!total.estNegatif(), qPrintable(article));
        totaux.insert(article, total.unites());
    }
    // 50 − 3 − 1 − 1 − 1 by the colleague − 2 replayed + 20 received (the cancelled cash sale given back).
    QCOMPARE(totaux.value("savon"), exact(Nombre(62)).unites());
    // 10 − 0.75 sold, counted 9, then the 0.75 given back.
    QCOMPARE(totaux.value("viande"), exact(Nombre(9.75)).unites());
    // 8 − 2 sold + 4 received in a new lot, lot L1 counted 2 of 3, 1 sold offline.
    QCOMPARE(totaux.value("lait"), exact(Nombre(8)).unites());
}

// The session's figures from the sales that reached the server while it was open (a sale replayed after
// its closing names it but is not counted in it), and the direct refunds its cashier paid meanwhile.
void TestJourneeCaisse::verifierSession(const QString& sessionId, Nombre compte)
{
    // Recomputes the closing figures from the sales alone. attendu is the cash expected in the
    // drawer, starting from the opening float; encaisse is what validated sales brought in by any
    // means except credit notes.
    const Carte session = stocke(QStringLiteral("sessions_caisse/") + sessionId);
    QCOMPARE(session.valeur("statut"), Valeur("cloturee"));
    const Horodatage ouverture = session.valeur("date_ouverture").versHorodatage();
    const Horodatage cloture = session.valeur("date_cloture").versHorodatage();
    MontantMineur attendu = exact(session.valeur("fond_ouverture_enc"));
    MontantMineur encaisse = exact(Nombre(0));
    QSet<QString> validees;
    for (const auto& [id, v] : collection(QStringLiteral("ventes"))) {
        const QString statut = v.valeur("statut").versTexte();
        const Carte remboursement = v.valeur("remboursement").carte();
        const Horodatage modification = v.valeur("modif_timestamp").versHorodatage();
        // Tested before the session filter below, because a refund leaves the drawer of whoever
        // cancels, not that of the sale's session. The colleague cancels the cashier's 2000 sale:
        // it names the cashier's session, yet the 2000 comes off the colleague's.
        if (statut == QLatin1String("annulee") && remboursement.valeur("type") == Valeur("direct") &&
            v.valeur("auteur_id") == session.valeur("employe_id") && ouverture <= modification &&
            modification <= cloture)
            attendu -= exact(remboursement.valeur("montant_enc"));
        // The sale replayed after the closing still names this session, so its date is what
        // excludes it.
        if (v.valeur("session_caisse_id") != Valeur(sessionId) || v.valeur("date").versHorodatage() > cloture)
            continue;
        // A sale left in stock conflict would stop the check here; the conflicting one must have
        // been revalidated before the closing.
        QVERIFY2(statut == QLatin1String("validee") || statut == QLatin1String("annulee"), qPrintable(id));
        MontantMineur especes = exact(Nombre(0));
        MontantMineur horsAvoir = exact(Nombre(0));
        // Two sums, as a payment can count in one and not the other: 300 by credit note and 700 in
        // cash add 700 to both, while 1600 by card adds nothing to the cash.
        for (const Valeur& p : v.valeur("paiements").liste()) {
            if (p["mode"] == Valeur("especes"))
                especes += exact(p["montant"]);
            if (p["mode"] != Valeur("avoir"))
                horsAvoir += exact(p["montant"]);
        }
        // The cash kept and the cash left as credit stay in the drawer, also when the sale is cancelled.
        attendu += especes + exact(v.valeur("surplus_avoir_enc"));
        // A cancelled sale counts for the drawer but leaves the sales total and the number of
        // sales. The cashier's session ends with six validated sales.
        if (statut == QLatin1String("validee")) {
            validees.insert(id);
            encaisse += horsAvoir;
        }
    }
    QSet<QString> comptees;
    for (const Valeur& id : session.valeur("ventes_comptees").liste())
        comptees.insert(id.versTexte());
    // Comparing ids catches a wrong sale counted in place of another, which the number of sales
    // alone would miss. A set hides duplicates, so nb_ventes is checked separately.
    QCOMPARE(comptees, validees);
    QCOMPARE(session.valeur("nb_ventes").versEntier(), qint64(validees.size()));
    QCOMPARE(exact(session.valeur("total_ventes_enc")), encaisse);
    QCOMPARE(exact(session.valeur("montant_attendu_enc")), attendu);
    QCOMPARE(exact(session.valeur("fond_cloture_compte_enc")), exact(compte));
    // Counted minus expected, so missing cash gives a negative gap: 18700 − 18738 = −38 for the
    // cashier.
    QCOMPARE(exact(session.valeur("ecart_caisse_enc")), exact(compte) - attendu);
}

// Each balance is the sum of the documents that moved it.
void TestJourneeCaisse::verifierSoldes()
{
    // Loaded once and reused, since nothing writes any more while the balances are checked.
    const auto ventes = collection(QStringLiteral("ventes"));
    const auto avoirs = collection(QStringLiteral("avoirs"));
    for (const auto& [clientId, client] : collection(QStringLiteral("clients"))) {
        MontantMineur creance = exact(Nombre(0));
        // Only validated sales are owed, which is how cancelling the sale by the kilo removes its
        // 37.5 without any repayment document.
        for (const auto& [id, v] : ventes)
            if (v.valeur("client_id") == Valeur(clientId) && v.valeur("statut") == Valeur("validee"))
                creance += exact(v.valeur("solde_restant"));
        for (const Carte& r : sousCollection(QStringLiteral("clients/") + clientId, "remboursements_creance"))
            creance -= exact(r.valeur("montant_enc"));
        QVERIFY2(exact(client.valeur("solde_creance_enc")) == creance, qPrintable(clientId));

        MontantMineur disponible = exact(Nombre(0));
        MontantMineur emis = exact(Nombre(0));
        MontantMineur consomme = exact(Nombre(0));
        // Consumptions are read whatever the note's status, because a note that is no longer
        // available still explains credit that was spent.
        for (const auto& [id, a] : avoirs) {
            if (a.valeur("client_id") != Valeur(clientId))
                continue;
            if (a.valeur("statut") == Valeur("disponible"))
                disponible += exact(a.valeur("montant_enc"));
            for (const Carte& c : sousCollection(QStringLiteral("avoirs/") + id, "consommations"))
                consomme += exact(c.valeur("montant_utilise_enc"));
        }
        // Credit has two origins, surpluses and cancellations. Surpluses are read from the sales,
        // so only notes with the reason "annulation" are added below; adding the other notes as
        // well would count the 500 twice.
        for (const auto& [id, v] : ventes)
            if (v.valeur("client_id") == Valeur(clientId))
                emis += exact(v.valeur("surplus_avoir_enc"));
        for (const auto& [id, a] : avoirs)
            if (a.valeur("client_id") == Valeur(clientId) && a.valeur("motif") == Valeur("annulation"))
                emis += exact(a.valeur("montant_enc"));
        QVERIFY2(exact(client.valeur("solde_avoir")) == disponible, qPrintable(clientId));
        // Checks the notes against their history, not just against the client's balance: 500 + 900
        // issued − 300 used = 1100 available.
        QVERIFY2(disponible == emis - consomme, qPrintable(clientId));
    }
    // 1162 + 37.5 − 100 repaid − 37.5 cancelled + 600 of the sale replayed late.
    QCOMPARE(exact(stocke("clients/awa").valeur("solde_creance_enc")), exact(Nombre(1662)));
    // 500 of surplus − 300 used + 900 of the cancellation.
    QCOMPARE(exact(stocke("clients/awa").valeur("solde_avoir")), exact(Nombre(1100)));

    // Rebuilt from the quantities and prices actually received, not from the purchase order: 20 ×
    // 600 + 4 × 500 − 5000 = 9000.
    MontantMineur dette = exact(Nombre(0));
    for (const auto& [id, r] : collection(QStringLiteral("receptions")))
        if (r.valeur("fournisseur_id") == Valeur("f1") &&
            r.valeur("mode_paiement") == Valeur("credit_fournisseur"))
            for (const Valeur& l : r.valeur("lignes").liste())
                dette += exact(Nombre::depuisValeur(l["quantite_recue"]) *
                               Nombre::depuisValeur(l["prix_achat_reel_enc"]));
    for (const Carte& r : sousCollection(QStringLiteral("fournisseurs/f1"), "remboursements_dette"))
        dette -= exact(r.valeur("montant_enc"));
    QCOMPARE(exact(stocke("fournisseurs/f1").valeur("solde_dette_enc")), dette);
    QCOMPARE(dette, exact(Nombre(9000)));

    MontantMineur banque = exact(Nombre(0));
    // Money entering the bank adds and money leaving it subtracts; a movement with the bank on
    // both sides would cancel out. The expected −5000 is the transfer to the supplier, with no
    // share for the 1600 paid by card.
    for (const auto& [id, m] : collection(QStringLiteral("mouvements_tresorerie"))) {
        if (m.valeur("destination") == Valeur("bancaire"))
            banque += exact(m.valeur("montant_enc"));
        if (m.valeur("source") == Valeur("bancaire"))
            banque -= exact(m.valeur("montant_enc"));
    }
    QCOMPARE(exact(stocke(QString()).valeur("solde_bancaire_enc")), banque);
    QCOMPARE(banque, exact(Nombre(-5000)));
}

// A day in XAF without VAT: sales in cash, on credit, with a surplus left as credit, paid by credit note,
// by the kilo, from lots; a direct and a credit-note cancellation; a receivable repaid; goods received on
// credit and the supplier partly paid; an inventory; sales made offline, replayed before and after the
// closing.
void TestJourneeCaisse::journeeMixte()
{
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    m_conteneur = m_env->nouveauConteneur();
    m_database = m_env->database(*m_conteneur);
    m_boutique = m_env->nouvelleBoutique();
    // Merged, so that the other fields of the shop just created are kept.
    m_env->fusionnerSurServeur(chemin(QString()),
                               Carte{{"devise_code", "XAF"},
                                     {"config_caisse", Carte{{"mode", "session_fond"},
                                                             {"fond_defaut_enc", 10000},
                                                             {"autoriser_surplus_vers_avoir", true}}}});
    semer("articles/savon", Carte{{"nom", "Savon"}, {"type", "physique"}, {"prix_vente_ht", 1000}});
    semer("articles/viande", Carte{{"nom", "Viande"}, {"type", "physique"}, {"prix_vente_ht", 1250}});
    semer("articles/lait", Carte{{"nom", "Lait"}, {"type", "physique"}, {"prix_vente_ht", 800}});
    // The seeded stocks already satisfy the rules of verifierStocks, such as 5 + 3 = 8 for the
    // milk, so a broken sum at the end comes from the day's operations.
    semer("stocks/savon", Carte{{"qte_totale", 50},
                                {"qte_disponible", 50},
                                {"par_emplacement", Carte{{"E1", 50}}},
                                {"lots", Liste{}}});
    semer("stocks/viande", Carte{{"qte_totale", 10},
                                 {"qte_disponible", 10},
                                 {"par_emplacement", Carte{{"E1", 10}}},
                                 {"lots", Liste{}}});
    semer("stocks/lait",
          Carte{{"qte_totale", 8},
                {"qte_disponible", 8},
                {"par_emplacement", Carte{{"E1", 8}}},
                {"lots", Liste{Carte{{"num_lot", "L1"}, {"emplacement_id", "E1"}, {"qte", 5}},
                               Carte{{"num_lot", "L2"}, {"emplacement_id", "E1"}, {"qte", 3}}}}});
    // Balances start at 0 with no earlier documents, otherwise verifierSoldes could not rebuild
    // them from the day's documents alone.
    semer("clients/awa", Carte{{"nom", "Awa"}, {"solde_creance_enc", 0}, {"solde_avoir", 0}});
    semer("fournisseurs/f1",
          Carte{{"raison_sociale", "Éts Kamga"}, {"statut", "actif"}, {"solde_dette_enc", 0}});
    semer("bons_commande/bc1",
          Carte{{"fournisseur_id", "f1"},
                {"statut", "confirme"},
                {"lignes", Liste{Carte{{"article_id", "savon"}, {"quantite", 20}, {"prix_achat_enc", 600}},
                                 Carte{{"article_id", "lait"}, {"quantite", 4}, {"prix_achat_enc", 500}}}}});

    // The cashier cannot see other employees' sales; the colleague below has that extra right
    // because he cancels a sale the cashier made.
    m_caissier = collaborateur(
        Carte{{"caisse", actions({"creer_vente", "ouvrir_cloturer_session", "annuler_rembourser_vente"})}});
    const auto collegue =
        collaborateur(Carte{{"caisse", actions({"creer_vente", "ouvrir_cloturer_session",
                                                "annuler_rembourser_vente", "voir_ventes_tous_employes"})}});
    // From here on, collaborators get the rights of a single task, so an operation that needs more
    // than its own right would show up as a refusal.
    const auto encaisseur = collaborateur(Carte{{"clients", actions({"enregistrer_remboursement_creance"})}});
    const auto receptionnaire =
        collaborateur(Carte{{"achats_fournisseurs", actions({"enregistrer_reception"})}});
    const auto payeur =
        collaborateur(Carte{{"achats_fournisseurs", actions({"enregistrer_paiement_fournisseur"})}});
    const auto inventoriste = collaborateur(
        Carte{{"inventaire",
               actions({"creer_session_inventaire", "saisir_quantites_comptees", "valider_inventaire"})}});

    // The till opens its session.
    agir(*m_caissier);
    // Must come before the first call to ligne(), which asks this repository for the stock split.
    m_ventes = std::make_unique<VenteRepository>(m_caissier->kit->documents(), m_database);
    SessionCaisseRepository sessions(m_caissier->kit->documents());
    attendre(sessions.ouvrirSession(m_caissier->uid, m_boutique, m_caissier->uid, Nombre(10000)));
    // The id is read back from the first result of the open-session stream; dereferencing it
    // supposes that the session has just been opened.
    m_session = attendre(sessions.ecouterSessionOuverte(m_boutique, m_caissier->uid).premier())->id;

    // Kept because the colleague later passes this sale to annulerVente.
    const AppResultatCreationVente comptant = attendre(
        m_ventes->creerVente(vente(std::nullopt, {ligne("savon", 1000, 2)}, {paiement("especes", 2000)})));
    // 3 × 1000 − 1838 leaves 1162 owed by awa.
    attendre(m_ventes->creerVente(vente("awa", {ligne("savon", 1000, 3)}, {paiement("especes", 1838)})));
    // 1500 tendered for 1000: 500 left as credit.
    NouvelleVente avecSurplus = vente("awa", {ligne("savon", 1000, 1)}, {paiement("especes", 1000)});
    // Set apart from the payments, which stay at the price of 1000; this is what verifierSession
    // adds to the drawer.
    avecSurplus.surplus = Nombre(500);
    attendre(m_ventes->creerVente(avecSurplus));
    // The 300 comes out of the 500 credit left by the previous sale, so these two cannot be
    // swapped.
    attendre(m_ventes->creerVente(
        vente("awa", {ligne("savon", 1000, 1)}, {paiement("avoir", 300), paiement("especes", 700)})));
    // 0.75 × 1250 = 937.5 paid 900: 37.5 owed, the receivable 1199.5.
    const AppResultatCreationVente auKilo = attendre(
        m_ventes->creerVente(vente("awa", {ligne("viande", 1250, 0.75)}, {paiement("especes", 900)})));
    QCOMPARE(exact(stocke("ventes/" + auKilo.venteId).valeur("total_ttc")), exact(Nombre(937.5)));
    QCOMPARE(exact(stocke("clients/awa").valeur("solde_creance_enc")), exact(Nombre(1199.5)));
    const AppLigneVente lait = ligne("lait", 800, 2);
    // Lot L1 holds 5 and covers the 2 sold on its own. The inventory depends on it: L1 falls to 3,
    // of which 2 are then counted.
    QCOMPARE(lait.repartition.size(), 1);
    QCOMPARE(lait.repartition.front().numLot, QStringLiteral("L1"));
    attendre(m_ventes->creerVente(vente("awa", {lait}, {paiement("cb", 1600)})));
    // A second till: its own session and a cash sale; it cancels the first till's cash sale, refunded from
    // its own drawer.
    agir(*collegue);
    const VenteRepository ventesCollegue(collegue->kit->documents(), m_database);
    SessionCaisseRepository sessionsCollegue(collegue->kit->documents());
    attendre(sessionsCollegue.ouvrirSession(collegue->uid, m_boutique, collegue->uid, Nombre(5000)));
    const AppSessionCaisse sessionCollegue =
        *attendre(sessionsCollegue.ecouterSessionOuverte(m_boutique, collegue->uid).premier());
    // Built by the cashier's helper, so the three fields naming him and his session are replaced
    // below; otherwise the sale would count in the wrong till.
    NouvelleVente venteCollegue = vente(std::nullopt, {ligne("savon", 1000, 1)}, {paiement("especes", 1000)});
    venteCollegue.auteurId = collegue->uid;
    venteCollegue.employeId = collegue->uid;
    venteCollegue.sessionCaisseId = sessionCollegue.id;
    attendre(ventesCollegue.creerVente(venteCollegue));
    // No client and false here mean a direct refund; the later cancellation passes awa and true to
    // get a credit note instead.
    attendre(ventesCollegue.annulerVente(QStringLiteral("Collègue"), collegue->uid, m_boutique, std::nullopt,
                                         false, comptant.vente));
    // The triggers must have finished before the session is read again and closed on its figures.
    attendreDeclencheurs(m_env->backend());
    attendre(sessionsCollegue.cloturerSession(
        collegue->uid, m_boutique, QString(), Nombre(4000),
        *attendre(sessionsCollegue.ecouterSessionOuverte(m_boutique, collegue->uid).premier())));

    // 100 repaid on 1199.5.
    agir(*encaisseur);
    const ClientRepository clients(encaisseur->kit->documents(), nullptr, m_database);
    attendre(clients.enregistrerRemboursement(encaisseur->uid, m_boutique, QStringLiteral("awa"),
                                              QStringLiteral("especes"), Nombre(100), std::nullopt));

    // 20 × 600 and 4 × 500 of a new lot received on credit, then 5000 paid by transfer.
    agir(*receptionnaire);
    // The soap comes without a lot and stays an article without lots, while the milk gets L3, a
    // lot the stock did not have yet. Both go to E1, the only location.
    const auto recue = [](const char* article, int qte, int prix, std::optional<QString> lot) {
        AppLigneReception l;
        l.articleId = QString::fromLatin1(article);
        l.quantiteRecue = qte;
        l.prixAchatReelEnc = prix;
        l.numLot = std::move(lot);
        l.emplacementId = QStringLiteral("E1");
        return l;
    };
    ReceptionRepository receptions(receptionnaire->kit->documents());
    attendre(receptions.creerReception(receptionnaire->uid, QStringLiteral("bc1"), m_boutique,
                                       QStringLiteral("f1"),
                                       {recue("savon", 20, 600, std::nullopt), recue("lait", 4, 500, "L3")},
                                       QStringLiteral("credit_fournisseur"), std::nullopt, std::nullopt));
    attendreDeclencheurs(m_env->backend());
    // 20 × 600 + 4 × 500 = 14000, checked before the payment so that an error in the reception is
    // not mistaken for one in the repayment.
    QCOMPARE(exact(stocke("fournisseurs/f1").valeur("solde_dette_enc")), exact(Nombre(14000)));
    agir(*payeur);
    FournisseurRepository fournisseurs(payeur->kit->documents(), nullptr, m_database, Horloge::systeme());
    attendre(fournisseurs.enregistrerRemboursementDette(payeur->uid, m_boutique, QStringLiteral("f1"),
                                                        QStringLiteral("virement"), Nombre(5000),
                                                        std::nullopt));

    // Counted against the server's stock: the meat 9 (0.25 lost), lot L1 of the milk 2 (1 lost).
    agir(*inventoriste);
    InventaireRepository inventaires(inventoriste->kit->documents());
    BaseDocuments& documents = inventoriste->kit->documents();
    QList<AppLigneInventaire> lignes;
    for (const QString& article : {QStringLiteral("viande"), QStringLiteral("lait")}) {
        // Read from the server, since sales and a reception made by other kits have just changed
        // these stocks.
        const Carte stock =
            attendre(documents.lire(documents.document(chemin("stocks/" + article)), SourceLecture::Serveur))
                .donnees();
        AppLigneInventaire l;
        l.articleId = article;
        l.nomArticle = article;
        l.quantiteTheorique = Nombre::depuisValeur(stock.valeur("qte_totale"));
        QList<AppLotCompte> lots;
        // Both quantities of a lot start at the stock's figure, so a lot nobody corrects, here L2
        // and L3, shows no difference.
        for (const Valeur& lot : stock.valeur("lots").liste())
            lots.append(AppLotCompte{lot["num_lot"].versTexte(), std::nullopt,
                                     Nombre::depuisValeur(lot["qte"]), Nombre::depuisValeur(lot["qte"])});
        // Lots are counted one by one only when there are several: the milk has three by now, the
        // meat has none and is counted as a whole.
        if (lots.size() >= 2)
            l.lotsComptes = lots;
        lignes.append(l);
    }
    const QString inventaire = attendre(inventaires.creerInventaire(
        inventoriste->uid, m_boutique, std::nullopt, lignes, QStringLiteral("complet")));
    attendre(inventaires.saisirQuantiteComptee(QStringLiteral("viande"), inventoriste->uid, m_boutique,
                                               inventaire, Nombre(900), Nombre(9)));
    // The lot is chosen by its position: 0 is L1, which relies on the stock still listing it
    // first.
    attendre(inventaires.saisirQuantiteCompteeLot(QStringLiteral("lait"), inventoriste->uid, m_boutique, 0,
                                                  inventaire, Nombre(500), Nombre(2)));
    // Validated from the stored inventory and not from the local lignes, which do not contain the
    // two counts just entered.
    const AppInventaire compte =
        AppInventaire::depuisFirestore(inventaire, stocke("inventaires/" + inventaire));
    attendre(inventaires.validerInventaire(inventoriste->uid, m_boutique, inventaire, compte.lignes));
    attendreDeclencheurs(m_env->backend());
    QCOMPARE(stocke("inventaires/" + inventaire).valeur("statut"), Valeur("valide"));

    // The sale by the kilo cancelled to a credit note: its 900 paid become credit, its 37.5 owed are
    // written off, its 0.75 kg go back to the stock.
    agir(*m_caissier);
    attendre(m_ventes->annulerVente(QStringLiteral("Caissier"), m_caissier->uid, m_boutique,
                                    QStringLiteral("awa"), true, auKilo.vente));

    // Sales made offline: two replayed while the session is open, the second of them beyond the milk in
    // stock, kept in conflict then revalidated for 1; the last once the session is closed, stored then
    // without changing the closed session.
    for (NouvelleVente v : {vente(std::nullopt, {ligne("savon", 1000, 1)}, {paiement("especes", 1000)}),
                            vente("awa", {ligne("lait", 800, 12)}, {paiement("especes", 800)}),
                            vente("awa", {ligne("savon", 1000, 1)}, {paiement("especes", 400)})}) {
        // Turns creerVente into a queued operation, which is why three of them are found in the
        // local database just after.
        v.enLigne = false;
        attendre(m_ventes->creerVente(v));
    }
    // Listed in order of entry, so ranks 0, 1 and 2 are the sales of the loop above. The list is a
    // copy: deleting an operation does not shift the ranks.
    const auto file =
        attendre(m_database->operationsEnAttenteDao().listerEnAttenteFifo(m_boutique, m_caissier->uid));
    QCOMPARE(file.size(), 3);
    // Does by hand what a replay needs: submit the stored payload, remove the operation from the
    // queue, wait for the triggers. The operation id given here also determines the sale's id, so
    // the lookups below must build the same string.
    const auto rejouer = [&](qsizetype rang) {
        const OperationsEnAttenteTableData& operation = file.at(rang);
        attendre(m_ventes->rejouerCreationVente(OperationRejouee{
            m_boutique, QStringLiteral("appareil"), depuisJsonTexte(operation.payloadJson.toUtf8()).carte(),
            QStringLiteral("op-hors-ligne-%1").arg(operation.id)}));
        attendre(m_database->operationsEnAttenteDao().supprimerOperation(operation.id));
        attendreDeclencheurs(m_env->backend());
    };
    rejouer(0);
    rejouer(1);
    const QString enConflit =
        VenteRepository::idVenteRejouee(QStringLiteral("op-hors-ligne-%1").arg(file.at(1).id));
    QCOMPARE(stocke("ventes/" + enConflit).valeur("statut"), Valeur("conflit_stock"));
    // Brought down from 12 to 1, the milk costs 800, exactly what was paid, so this sale leaves no
    // debt.
    const AppResultatCreationVente revalidee = attendre(m_ventes->revaliderVenteConflitStock(
        m_caissier->uid, m_boutique, 0, {{QStringLiteral("lait"), Nombre(1)}}, QStringLiteral("fifo"),
        *attendre(VenteRepository::lireVenteRest(m_boutique, enConflit))));
    QCOMPARE(revalidee.vente.statut, QStringLiteral("validee"));
    attendreDeclencheurs(m_env->backend());

    // Closed with 18 700 counted.
    const AppSessionCaisse ouverte =
        *attendre(sessions.ecouterSessionOuverte(m_boutique, m_caissier->uid).premier());
    attendre(sessions.cloturerSession(m_caissier->uid, m_boutique, QStringLiteral("Pièces manquantes"),
                                      Nombre(18700), ouverte));
    attendreDeclencheurs(m_env->backend());
    // Taken between the closing and the last replay, to compare the whole document and not just a
    // few figures.
    const Carte close = stocke("sessions_caisse/" + m_session);
    rejouer(2);
    QCOMPARE(stocke("sessions_caisse/" + m_session), close);
    // 1000 of soap with 400 paid: the stock and the 600 owed do change, while the 400 stays out of
    // the closed session.
    const Carte tardive = stocke(
        "ventes/" + VenteRepository::idVenteRejouee(QStringLiteral("op-hors-ligne-%1").arg(file.at(2).id)));
    QCOMPARE(tardive.valeur("statut"), Valeur("validee"));
    QCOMPARE(tardive.valeur("session_caisse_id"), Valeur(m_session));

    // A failing check returns from its helper only, so the following ones still run and one
    // failure does not hide the state of the rest.
    verifierStocks();
    verifierSession(m_session, Nombre(18700));
    verifierSoldes();
    // 10 000 + 2000 + 1838 + 1000 + 500 + 700 + 900 + 1000 + 800; the colleague's 5000 + 1000 − 2000.
    QCOMPARE(exact(close.valeur("montant_attendu_enc")), exact(Nombre(18738)));
    // The same rules on the other side of the refund: 2000 comes off this drawer for a sale that
    // belongs to the cashier's session, and 4000 counted leaves no gap.
    verifierSession(sessionCollegue.id, Nombre(4000));
    QCOMPARE(exact(stocke("sessions_caisse/" + sessionCollegue.id).valeur("montant_attendu_enc")),
             exact(Nombre(4000)));
}

// Runs with an event loop but no display. The moc file is included after it because the class with
// Q_OBJECT is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestJourneeCaisse)
#include "test_journee_caisse.moc"
