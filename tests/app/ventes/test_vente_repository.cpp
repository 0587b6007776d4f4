/*
 * Runs the sales repository against a real embedded backend: a case seeds a shop's documents,
 * calls the repository, then reads the stored documents back from the server and compares them.
 * One environment serves the whole class, while init() gives each case a new container and a new
 * shop, so invoice counters, balances and sales start afresh. Coroutines are waited for with
 * attendre(), which hands their errors on to the case. Offline cases queue a sale in the local
 * database, take its payload out of the queue and replay it themselves. Connection state and the
 * test device id outlive a case, so cleanup() restores them.
 */
#include <memory>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/providers/vente_repository_provider.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/core/services/rest/liste_rest_paginee.h"
#include "app/core/services/rest/registre_listes_rest.h"
#include "app/core/sync/retry_queue_providers.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/clients_dao.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "backend/serveur_embarque.h"
#include "backend/store/magasin_documents.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/stockage_securise.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "platform/values/json_texte.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/attente_cloud.h"
#include "tests/support/proxy_coupure.h"

namespace
{

// Makes an active article row for the local cache, with an empty category and a reference derived
// from the id: "riz" gives "R-riz". The empty category matters to creanceEtNumeros(), which checks
// what a stored line makes of it.
ArticlesTableCompanion article(const QString& id,
                               const QString& boutique,
                               const QString& nom,
                               const QString& type,
                               std::optional<QString> configAchat = std::nullopt)
{
    ArticlesTableCompanion a;
    a.id = id;
    a.boutiqueId = boutique;
    a.type = type;
    a.ref = QStringLiteral("R-") + id;
    a.nom = nom;
    a.categorieId = QString();
    a.statut = QStringLiteral("actif");
    a.prixVenteHt = 1000.0;
    a.configAchatJson = configAchat;
    return a;
}

// The quantity is the one needed for a single combination; preparerLigneCombinaison() multiplies
// it by the quantity sold.
Carte composant(const char* id, int quantite)
{
    return Carte{{"article_id", id}, {"quantite", quantite}};
}

// Sets only the article, its name, the unit price and the quantity; cases that need a service, a
// rental, a package or shares set those fields afterwards. The line is worth price times quantity,
// so ligne("a1", 5000, 2) adds 10 000 to the sale, and the payments of a case are chosen against
// that sum.
AppLigneVente ligne(const char* id, int prix, int qte)
{
    AppLigneVente l;
    l.articleId = id;
    l.nomArticle = QStringLiteral("Article ") + id;
    l.prixUnitaire = Nombre(prix);
    l.qte = Nombre(qte);
    return l;
}

// No date is given here, yet creanceEtNumeros() expects one on the stored payment: dating payments
// is the repository's work.
AppPaiement paiement(const char* mode, int montant)
{
    return AppPaiement{mode, Nombre(montant), std::nullopt};
}

} // namespace

// The sales repository's allocations and creations against the real backend.
class TestVenteRepository : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once before the first case, then init() and cleanup() around
    // each case, and around each row of a case that has a _data() function. The remaining private
    // slots are the cases, run in the order they are declared.
    void initTestCase();
    void init();
    void cleanup();

    void sansDocumentDeStock();
    void lectureDuStock();
    void combinaisonAvecService();
    void combinaisonEnRupture();

    void cleListe();
    void creanceEtNumeros();
    void refusSansRienEcrire();
    void avoirsConsommesEtSurplus();
    void lignesLocationEtForfait();
    void horsLigne();
    void coupureApresValidation();
    void listeOuverteMontreLaVente();

    void annulationEtRemboursement_data();
    void annulationEtRemboursement();
    void annulationRefusee();
    void annulationsSimultanees();
    void livraisonEtLectures();

    void rejeuValide();
    void rejeuEnConflit();
    void rejeuRefuseAuCommit();
    void rejeuRelanceApresCoupure();
    void gestionnaireDeRejeu();
    void revalidation();

private:
    // A sale queued offline, as the replay receives it.
    OperationRejouee enAttente(NouvelleVente v, const QString& idOperation)
    {
        // Both the sale's own flag and the container's connection state are set to offline, so
        // creerVente() puts a payload in the queue and writes nothing to the backend.
        v.enLigne = false;
        m_env->definirEnLigne(*m_conteneur, false);
        attendre(depot().creerVente(std::move(v)));
        // Online again before returning, because the caller's replay has to reach the backend.
        m_env->definirEnLigne(*m_conteneur, true);
        const auto file = attendre(m_env->database(*m_conteneur)
                                       ->operationsEnAttenteDao()
                                       .listerEnAttenteFifo(m_boutique, m_env->uid()));
        // The queue is listed oldest first, so the sale just queued is the last row. back() needs
        // a list that is not empty, which holds once creerVente() has succeeded offline.
        const OperationsEnAttenteTableData& ligne = file.back();
        // The row is taken out so that the operation is replayed by the case's own calls alone,
        // and so that the next enAttente() does not find it again.
        attendre(m_env->database(*m_conteneur)->operationsEnAttenteDao().supprimerOperation(ligne.id));
        // The payload is parsed from the stored JSON text, so the replay works on what the queue
        // really kept and not on the objects built by the case. The caller picks the operation id;
        // a case that replays the same object twice sends the same id twice.
        return OperationRejouee{m_boutique, QStringLiteral("appareil"),
                                depuisJsonTexte(ligne.payloadJson.toUtf8()).carte(), idOperation};
    }
    QList<Carte> notifications()
    {
        QList<Carte> liste;
        for (const InstantaneDocument& d : collection("notifications"))
            liste.append(d.donnees());
        return liste;
    }

    NouvelleVente
    vente(std::optional<QString> client, QList<AppLigneVente> lignes, QList<AppPaiement> paiements)
    {
        // Author and employee are both the environment's user, which is why a sale made here also
        // belongs in the list filtered on that employee. Fields not set here, such as the surplus
        // or the delayed delivery, keep their defaults until a case changes them.
        NouvelleVente v;
        v.boutiqueId = m_boutique;
        v.auteurId = m_env->uid();
        v.employeId = m_env->uid();
        v.clientId = std::move(client);
        v.lignes = std::move(lignes);
        v.paiements = std::move(paiements);
        return v;
    }
    BaseDocuments& documents() { return m_env->kit().documents(); }
    std::optional<Carte> document(const QString& chemin)
    {
        // Asks for the server's copy, so a value still held only locally cannot satisfy a check.
        // The path is relative to the current shop. A missing document gives nullopt; callers that
        // dereference the result directly count on the document being there.
        const InstantaneDocument d = attendre(
            documents().lire(documents().document(QStringLiteral("boutiques/%1/%2").arg(m_boutique, chemin)),
                             SourceLecture::Serveur));
        return d.existe() ? std::optional<Carte>(d.donnees()) : std::nullopt;
    }
    QList<InstantaneDocument> collection(const QString& chemin)
    {
        // The query has neither filter nor order, so a case that expects several documents picks
        // the one it wants by a field, as with "motif" or "motif_conflit", and not by its
        // position.
        const InstantaneRequete r = attendre(documents().lire(
            RequeteCloud(documents().collection(QStringLiteral("boutiques/%1/%2").arg(m_boutique, chemin))),
            SourceLecture::Serveur));
        return QList<InstantaneDocument>(r.documents.begin(), r.documents.end());
    }
    void client(const QString& id, Carte champs)
    {
        m_env->ecrireSurServeur(QStringLiteral("boutiques/%1/clients/%2").arg(m_boutique, id), champs);
    }
    QString erreurDe(NouvelleVente v)
    {
        // Turns a refusal into its message, and an accepted sale into an empty string that no
        // expected message can equal. Only Erreur is caught: another exception leaves the helper
        // and fails the case.
        try {
            attendre(depot().creerVente(std::move(v)));
        } catch (const Erreur& e) {
            return e.message();
        }
        return {};
    }

    // Resolved from the current container on each call. The container is replaced between cases,
    // so the reference must not be kept from one case to the next.
    VenteRepository& depot() { return *m_conteneur->lire(venteRepositoryProvider); }
    void stock(const QString& articleId, const Carte& champs)
    {
        m_env->ecrireSurServeur(QStringLiteral("boutiques/%1/stocks/%2").arg(m_boutique, articleId), champs);
    }
    void enCache(const ArticlesTableCompanion& a)
    {
        // Fills the local database only. The repository takes the article's name, type and
        // purchase configuration from there, while the stock comes from the documents written by
        // stock(), so a case can provide one without the other.
        attendre(m_env->database(*m_conteneur)->articlesDao().upsertArticle(a));
    }

    // Declared before the container it creates: members are destroyed in reverse order, so the
    // environment outlives the container.
    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    QString m_boutique;
};

void TestVenteRepository::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
    m_env->activerRest();
}

void TestVenteRepository::init()
{
    m_conteneur = m_env->nouveauConteneur();
    // Invoice numbers are counted under the shop, in compteurs/factures. With a new shop the first
    // number drawn ends in 000001, whatever the earlier cases sold.
    m_boutique = m_env->nouvelleBoutique();
    // The backend refuses a sale beyond the stock: a1, sold by most cases, has plenty.
    stock("a1", Carte{{"qte_totale", 1000}, {"qte_disponible", 1000}});
}

void TestVenteRepository::cleanup()
{
    // Done here and not at the end of the cases, because a failed QVERIFY or QCOMPARE returns at
    // once from its case, and horsLigne() ends while still offline. The device id is static and
    // would otherwise reach the following cases.
    m_env->definirEnLigne(true);
    AppareilIdService::definirPourTests(std::nullopt);
    m_conteneur.reset();
}

void TestVenteRepository::sansDocumentDeStock()
{
    // Without a stock document both calls give an empty list and do not throw. The suggestion is
    // empty even though 1 unit was asked for, so a caller has to compare what it gets with what it
    // needs.
    QVERIFY(attendre(depot().listerLotsDisponibles("absent", m_boutique)).isEmpty());
    QVERIFY(attendre(depot().suggererRepartition("absent", m_boutique, Nombre(1), "fifo")).isEmpty());
}

void TestVenteRepository::lectureDuStock()
{
    // Location A holds 10 units, of which the lots account for 5 + 3 = 8. The remaining 2 must
    // come back as a third entry with no lot number, after the two lots.
    stock("a1", Carte{{"lots", Liste{Carte{{"num_lot", "L1"}, {"emplacement_id", "A"}, {"qte", 5}},
                                     Carte{{"num_lot", "L2"}, {"emplacement_id", "A"}, {"qte", 3}}}},
                      {"par_emplacement", Carte{{"A", 10}}}});
    const QList<AppRepartitionLot> disponibles = attendre(depot().listerLotsDisponibles("a1", m_boutique));
    QCOMPARE(disponibles.size(), 3);
    QCOMPARE(disponibles[2].numLot, std::nullopt);
    QCOMPARE(disponibles[2].quantite.texte(), QStringLiteral("2"));
    // With "lifo" the 6 units start with the last lot: all 3 of L2, then 3 more. That second share
    // can only come from L1, since just 2 units are without a lot.
    const QList<AppRepartitionLot> suggestion =
        attendre(depot().suggererRepartition("a1", m_boutique, Nombre(6), "lifo"));
    QCOMPARE(suggestion.size(), 2);
    QCOMPARE(suggestion[0].numLot, QStringLiteral("L2"));
    QCOMPARE(suggestion[1].quantite.texte(), QStringLiteral("3"));
}

void TestVenteRepository::combinaisonAvecService()
{
    enCache(article("riz", m_boutique, "Riz", "physique", QStringLiteral(R"({"prf_enc":300})")));
    enCache(article("serv", m_boutique, "Service à table", "service", QStringLiteral(R"({"prf_enc":100})")));
    stock("riz", Carte{{"lots", Liste{}}, {"par_emplacement", Carte{{"E1", 10}}}});
    // A stock document under the service: never read for it.
    stock("serv", Carte{{"lots", Liste{}}, {"par_emplacement", Carte{{"E1", 10}}}});
    // Two menus are sold, so the quantity of each component is doubled: 2 riz per menu gives a
    // total of 4, which E1 can supply alone from its 10.
    const AppLigneVente l = attendre(depot().preparerLigneCombinaison(
        "menu", m_boutique, {composant("riz", 2), composant("serv", 1), composant("inconnu", 1)}, false,
        "Menu", Nombre(2500), Nombre(2), QStringLiteral("R-menu"), Nombre(0), "fifo", true, Nombre(4)));
    QCOMPARE(l.type, QStringLiteral("combinaison"));
    // For a combination the shares are held by the components, and the line itself has none.
    QVERIFY(l.repartition.isEmpty());
    // Three components are passed and two come back: "inconnu" has no article in the cache and is
    // left out without an error.
    QCOMPARE(l.composantsRepartition->size(), 2);
    const AppRepartitionComposant& riz = l.composantsRepartition->at(0);
    QCOMPARE(riz.quantiteTotale.texte(), QStringLiteral("4"));
    QCOMPARE(riz.repartition.size(), 1);
    QCOMPARE(riz.repartition[0].emplacementId, QStringLiteral("E1"));
    const AppRepartitionComposant& service = l.composantsRepartition->at(1);
    QVERIFY(service.estService && service.repartition.isEmpty());
    // The figure is for one menu, not for the two sold: 2 × 300 for the riz plus 1 × 100 for the
    // service gives 700, both read from the cached purchase configurations.
    QCOMPARE(l.prfEnc.texte(), QStringLiteral("700"));
    QVERIFY(l.estForfait);
    QCOMPARE(l.nombreSeances->texte(), QStringLiteral("4"));
    QCOMPARE(l.tauxTva.texte(), QStringLiteral("0"));
}

void TestVenteRepository::combinaisonEnRupture()
{
    enCache(article("riz", m_boutique, "Riz", "physique"));
    enCache(article("huile", m_boutique, "Huile", "physique"));
    // Only riz is short: one menu needs 2 and E1 has 1, while huile has 9 for the 1 needed. The
    // expected message therefore names Riz and leaves huile out.
    stock("riz", Carte{{"lots", Liste{}}, {"par_emplacement", Carte{{"E1", 1}}}});
    stock("huile", Carte{{"lots", Liste{}}, {"par_emplacement", Carte{{"E1", 9}}}});
    // The call can stay outside the try block: an exception thrown inside a coroutine is kept in
    // its task and comes out where the task is awaited, here in attendre().
    QCoro::Task<AppLigneVente> preparation = depot().preparerLigneCombinaison(
        "menu", m_boutique, {composant("riz", 2), composant("huile", 1)}, false, "Menu", Nombre(2500),
        Nombre(1), std::nullopt, Nombre(0), "fifo");
    try {
        attendre(std::move(preparation));
        QFAIL("attendu : stock insuffisant");
    } catch (const Erreur& e) {
        QCOMPARE(
            e.message(),
            QStringLiteral("Stock insuffisant pour composer \"Menu\" — Riz (demandé : 2, disponible : 0)."));
    }
}

void TestVenteRepository::cleListe()
{
    // Open lists are registered under these keys, so the text has to be the same wherever a list
    // is opened or updated. Without an employee the key ends in "toutes"; with one it ends in
    // "employe:" and the id, which keeps the two lists apart.
    QCOMPARE(VenteRepository::cleListeRest("b1"), QStringLiteral("ventes/b1/toutes"));
    QCOMPARE(VenteRepository::cleListeRest("b1", QStringLiteral("u1")),
             QStringLiteral("ventes/b1/employe:u1"));
}

// 10 000 paid 6 000: the rest raises the receivable; a sale paid in full leaves it. Numbers follow.
void TestVenteRepository::creanceEtNumeros()
{
    client("c1", Carte{{"nom", "Awa"}, {"solde_creance_enc", 0}});
    // The cached article has an empty category, which is stored as "sans_categorie". The article
    // sold next, "absent", is not in the cache at all, and its line gets a null category: the two
    // situations stay distinct in the stored sale.
    enCache(article("a1", m_boutique, "Savon", "physique"));
    const AppResultatCreationVente credit = attendre(
        depot().creerVente(vente(QStringLiteral("c1"), {ligne("a1", 5000, 2)}, {paiement("especes", 6000)})));
    const Carte stockee = *document("ventes/" + credit.venteId);
    QCOMPARE(stockee.valeur("solde_restant"), Valeur(4000));
    QCOMPARE(stockee.valeur("statut"), Valeur("validee"));
    QCOMPARE(stockee.valeur("client_est_divers"), Valeur(false));
    QCOMPARE(stockee.valeur("imprime"), Valeur(false));
    // Online, dates are stored as timestamps. The offline payload holds integers instead, as
    // horsLigne() checks, and the replay has to arrive at this same form.
    QVERIFY(stockee.valeur("date").estHorodatage());
    QVERIFY(stockee.valeur("paiements").liste().front().carte().valeur("date").estHorodatage());
    QCOMPARE(stockee.valeur("lignes").liste().front().carte().valeur("categorie_id"),
             Valeur("sans_categorie"));
    // The year is read from the backend's document clock, the one the number must agree with, and
    // not from the machine that runs the test.
    const QString annee = QString::number(m_env->backend().horlogeDocuments().aujourdhui().year());
    QCOMPARE(credit.vente.numFacture, "FAC-" + annee + "-000001");
    QVERIFY(!credit.vente.enAttente);
    QCOMPARE(document("clients/c1")->valeur("solde_creance_enc"), Valeur(4000));

    // The backend still needs stock to accept the sale; only the cached article is missing. The
    // exact quantity sold, 1 of 1, is enough.
    stock("absent", Carte{{"qte_totale", 1}, {"qte_disponible", 1}});
    const AppResultatCreationVente comptant = attendre(
        depot().creerVente(vente(QStringLiteral("c1"), {ligne("absent", 3000, 1)}, {paiement("cb", 3000)})));
    QCOMPARE(document("ventes/" + comptant.venteId)->valeur("solde_restant"), Valeur(0));
    QVERIFY(document("ventes/" + comptant.venteId)
                ->valeur("lignes")
                .liste()
                .front()
                .carte()
                .valeur("categorie_id")
                .estNul());
    QCOMPARE(comptant.vente.numFacture, "FAC-" + annee + "-000002");
    QCOMPARE(document("clients/c1")->valeur("solde_creance_enc"), Valeur(4000));

    // The shop's walk-in client, made by the backend with the shop.
    QString divers;
    for (const InstantaneDocument& d : collection("clients"))
        if (d.donnees().valeur("est_client_divers") == Valeur(true))
            divers = d.id();
    QVERIFY(!divers.isEmpty());
    const AppResultatCreationVente auComptoir =
        attendre(depot().creerVente(vente(divers, {ligne("a1", 100, 1)}, {paiement("especes", 100)})));
    // The sale carries just the client's id, so the flag was worked out by the repository from the
    // client itself.
    QCOMPARE(auComptoir.vente.clientEstDivers, true);
}

void TestVenteRepository::refusSansRienEcrire()
{
    // 10 000 less 6 000 leaves 4 000 owed, and a debt needs a client to bear it.
    QCOMPARE(erreurDe(vente(std::nullopt, {ligne("a1", 10000, 1)}, {paiement("especes", 6000)})),
             QStringLiteral("Un client doit être rattaché à la vente pour enregistrer un solde restant "
                            "(crédit ou acompte)."));
    // This sale is paid in full, so the rule about a remaining balance does not come into play:
    // using a credit note requires a client by itself.
    QCOMPARE(erreurDe(vente(std::nullopt, {ligne("a1", 1000, 1)}, {paiement("avoir", 1000)})),
             QStringLiteral("Un client doit être rattaché pour utiliser un avoir."));
    // Only the balance is seeded, with no credit note document behind it. The 2500.00 in the
    // expected message can therefore come only from solde_avoir.
    client("c1", Carte{{"nom", "Awa"}, {"solde_avoir", 2500}});
    QCOMPARE(
        erreurDe(vente(QStringLiteral("c1"), {ligne("a1", 3000, 1)}, {paiement("avoir", 3000)})),
        QStringLiteral(
            "Le montant d'avoir utilisé (3000.00) dépasse le solde d'avoir disponible du client (2500.00)."));
    QVERIFY(collection("ventes").isEmpty());
    QCOMPARE(document("clients/c1")->valeur("solde_avoir"), Valeur(2500));
    // The refusals drew no invoice number: the next sale is the first of the year.
    const AppResultatCreationVente suivante = attendre(
        depot().creerVente(vente(QStringLiteral("c1"), {ligne("a1", 1000, 1)}, {paiement("especes", 1000)})));
    QCOMPARE(suivante.vente.numFacture,
             "FAC-" + QString::number(m_env->backend().horlogeDocuments().aujourdhui().year()) + "-000001");
}

// Credit notes of 2 000 (older) and 5 000 pay 3 000; a surplus of 500 becomes a new note.
void TestVenteRepository::avoirsConsommesEtSurplus()
{
    // The till keeps a cash surplus as credit.
    m_env->fusionnerSurServeur(QStringLiteral("boutiques/") + m_boutique,
                               Carte{{"config_caisse", Carte{{"autoriser_surplus_vers_avoir", true}}}});
    // The balance has to equal the sum of the available notes written below: 2 000 + 5 000 = 7
    // 000.
    client("c1", Carte{{"nom", "Awa"}, {"solde_avoir", 7000}});
    const auto note = [this](const char* id, int montant, qint64 ms) {
        m_env->ecrireSurServeur(QStringLiteral("boutiques/%1/avoirs/%2").arg(m_boutique, id),
                                Carte{{"client_id", "c1"},
                                      {"montant_enc", montant},
                                      {"statut", "disponible"},
                                      {"date_creation", Horodatage::depuisMillisecondes(ms)}});
    };
    // The newer note is written first on purpose: the order in which notes are drawn must follow
    // date_creation and not the order of writing.
    note("recent", 5000, 1709290000000);
    note("ancien", 2000, 1709280000000);
    // The payments come to 3 000 + 1 500 = 4 500 for a line of 4 000, and the extra 500 is
    // declared as the surplus.
    NouvelleVente v = vente(QStringLiteral("c1"), {ligne("a1", 4000, 1)},
                            {paiement("avoir", 3000), paiement("especes", 1500)});
    v.surplus = Nombre(500);
    const AppResultatCreationVente r = attendre(depot().creerVente(std::move(v)));

    // The 3 000 are drawn from the oldest note first. "ancien" gives all of its 2 000 and becomes
    // "utilise"; "recent" gives the missing 1 000, keeps 4 000 and stays "disponible". Each draw
    // leaves a consommations document under its note, naming the sale.
    const Carte ancien = *document("avoirs/ancien");
    QCOMPARE(ancien.valeur("statut"), Valeur("utilise"));
    QCOMPARE(ancien.valeur("utilise_sur_vente_id"), Valeur(r.venteId));
    const Carte recent = *document("avoirs/recent");
    QCOMPARE(recent.valeur("statut"), Valeur("disponible"));
    QCOMPARE(recent.valeur("montant_enc"), Valeur(4000));
    QCOMPARE(collection("avoirs/ancien/consommations").size(), 1);
    QCOMPARE(collection("avoirs/ancien/consommations").front().donnees().valeur("montant_utilise_enc"),
             Valeur(2000));
    QCOMPARE(collection("avoirs/recent/consommations").front().donnees().valeur("montant_utilise_enc"),
             Valeur(1000));
    QCOMPARE(collection("avoirs/recent/consommations").front().donnees().valeur("vente_id"),
             Valeur(r.venteId));

    // Three notes exist by now, so the new one is found by its reason.
    QList<Carte> surplus;
    for (const InstantaneDocument& d : collection("avoirs"))
        if (d.donnees().valeur("motif") == Valeur("surplus_paiement"))
            surplus.append(d.donnees());
    QCOMPARE(surplus.size(), 1);
    QCOMPARE(surplus.front().valeur("montant_enc"), Valeur(500));
    QCOMPARE(surplus.front().valeur("vente_id_origine"), Valeur(r.venteId));
    // 7 000 less the 3 000 used plus the 500 of surplus gives 4 500, which again equals the two
    // notes still available: 4 000 + 500.
    QCOMPARE(document("clients/c1")->valeur("solde_avoir"), Valeur(4500));
}

void TestVenteRepository::lignesLocationEtForfait()
{
    // Both lines are services, so no stock has to be seeded for "velo" or "massage". The payment
    // covers 2 000 + 9 000 in full, which allows a sale without a client.
    AppLigneVente location = ligne("velo", 2000, 1);
    location.type = "service";
    location.estLocation = true;
    AppLigneVente forfait = ligne("massage", 9000, 1);
    forfait.type = "service";
    forfait.estForfait = true;
    forfait.nombreSeances = Nombre(5);
    const AppResultatCreationVente r =
        attendre(depot().creerVente(vente(std::nullopt, {location, forfait}, {paiement("especes", 11000)})));
    const Carte stockee = *document("ventes/" + r.venteId);
    QCOMPARE(stockee.valeur("contient_forfait"), Valeur(true));
    const Liste lignes = stockee.valeur("lignes").liste();
    // Creation adds the follow-up fields that the lines did not have: a rental starts as
    // "en_cours", and a package starts with 0 of its 5 sessions used.
    QCOMPARE(lignes[0].carte().valeur("statut_location"), Valeur("en_cours"));
    QCOMPARE(lignes[1].carte().valeur("quantite_consommee"), Valeur(0));
    QCOMPARE(lignes[1].carte().valeur("nombre_seances"), Valeur(5));
}

// Offline: a provisional number and a queued payload, nothing on the backend; no surplus.
void TestVenteRepository::horsLigne()
{
    // The provisional number contains the first eight characters of this id, "0f1e2d3c", so that
    // numbers made by different devices offline can be told apart.
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    m_env->definirEnLigne(*m_conteneur, false);
    // A client created offline exists in the cache only.
    ClientsTableCompanion local;
    local.id = QStringLiteral("LOCAL-0f1e2d3c-1");
    local.boutiqueId = m_boutique;
    local.nom = QStringLiteral("Awa");
    // This is where the payload's client_est_divers comes from: the client is unknown to the
    // backend, so the cached row has to be enough.
    local.estClientDivers = false;
    local.statut = QStringLiteral("actif");
    local.pointsFidelite = 0.0;
    attendre(m_env->database(*m_conteneur)->clientsDao().upsertClient(local));

    // 3 000 less two payments of 1 000 leaves 1 000 owed, the payload's solde_restant. The cached
    // client was given no credit balance and the sale is still accepted: offline the credit amount
    // is not checked, and the replay does it later, as rejeuEnConflit() shows.
    NouvelleVente v = vente(QStringLiteral("LOCAL-0f1e2d3c-1"), {ligne("a1", 3000, 1)},
                            {paiement("avoir", 1000), paiement("especes", 1000)});
    v.enLigne = false;
    // The surplus goes on a copy, because v is used twice more below and has to remain acceptable
    // offline.
    NouvelleVente avecSurplus = v;
    avecSurplus.surplus = Nombre(200);
    QCOMPARE(erreurDe(avecSurplus),
             QStringLiteral("Hors ligne, le surplus ne peut pas être porté à l'avoir du client : "
                            "rendez la monnaie ou validez une fois la connexion revenue."));
    const auto enAttente = [this] {
        return attendre(m_env->database(*m_conteneur)
                            ->operationsEnAttenteDao()
                            .listerEnAttenteFifo(m_boutique, m_env->uid()));
    };
    // The refusal came before the queue was written, so nothing is left that could be replayed
    // later.
    QVERIFY(enAttente().isEmpty());

    // Taken before the sale as a lower bound for the time inside the provisional number, which is
    // expected as 13 digits, that is, milliseconds since the epoch.
    const qint64 avant = m_env->database(*m_conteneur)->maintenant().toMSecsSinceEpoch();
    const AppResultatCreationVente r = attendre(depot().creerVente(v));
    const QList<OperationsEnAttenteTableData> file = enAttente();
    QCOMPARE(file.size(), 1);
    // There is no document id yet, so the sale is known by its queue row: row 1 gives "attente-1".
    QCOMPARE(r.venteId, QStringLiteral("attente-%1").arg(file.front().id));
    QCOMPARE(file.front().type, QStringLiteral("creation_vente"));
    QVERIFY(r.vente.enAttente && r.vente.numFacture.isEmpty());
    const QRegularExpressionMatch prov =
        QRegularExpression(QStringLiteral("^PROV-0f1e2d3c-(\\d{13})$")).match(*r.vente.numFactureProvisoire);
    QVERIFY2(prov.hasMatch(), qPrintable(*r.vente.numFactureProvisoire));
    QVERIFY(prov.captured(1).toLongLong() >= avant);

    const Carte payload = depuisJsonTexte(file.front().payloadJson.toUtf8()).carte();
    // The first three keys and the last one are compared by position: the order of the payload's
    // keys is part of the expected result, not just their presence.
    QCOMPARE(payload.cles().mid(0, 3),
             (QStringList{"num_facture_provisoire", "client_id", "client_est_divers"}));
    QCOMPARE(payload.cles().last(), QStringLiteral("auteur_id"));
    // The status, the final number and the sale's date belong to the replay, which sets them when
    // the sale reaches the backend.
    QVERIFY(!payload.contient("statut") && !payload.contient("num_facture") && !payload.contient("date"));
    QCOMPARE(payload.valeur("client_est_divers"), Valeur(false));
    QCOMPARE(payload.valeur("solde_restant"), Valeur(1000));
    // JSON has no timestamp type, so the payload carries dates as integers; rejeuValide() checks
    // that they become timestamps once stored.
    QVERIFY(payload.valeur("paiements").liste().front().carte().valeur("date").estEntier());
    m_env->definirEnLigne(*m_conteneur, true);
    QVERIFY(collection("ventes").isEmpty());

    // Without device id: "PROV-appareil-".
    AppareilIdService::definirPourTests(std::nullopt);
    m_env->definirEnLigne(*m_conteneur, false);
    QVERIFY(attendre(depot().creerVente(v)).vente.numFactureProvisoire->startsWith("PROV-appareil-"));
}

// The connection cut once the backend has committed the sale (the HTTP layer may send the commit again,
// which the backend refuses as a spent transaction): read back under its id, it is a success.
void TestVenteRepository::coupureApresValidation()
{
    client("c1", Carte{{"nom", "Awa"}, {"solde_creance_enc", 0}});
    // The proxy, the directory and the storage are declared before the kit that depends on them,
    // so the kit is destroyed first and never outlives what it uses.
    ProxyCoupure proxy(m_env->backend().options().urlBackend);
    QTemporaryDir dossier;
    // A second kit with its own local copy, its own storage and its own sign-in, whose backend
    // address is the proxy. The environment's kit still talks to the backend directly, so
    // document() and collection() are not affected by the cut.
    OptionsCloud options = m_env->backend().options();
    options.urlBackend = QUrl(proxy.racine());
    options.dossierCopieLocale = dossier.path();
    StockageSecuriseMemoire stockage;
    KitCloud kit(options, stockage, Horloge::systeme());
    attendre(kit.auth().connecter(m_env->email(), QStringLiteral("secret1")));
    const VenteRepository coupe(kit.documents(), m_env->database(*m_conteneur));

    // The commit is passed on to the backend and only its answer is dropped, so the sale exists
    // while the sender cannot know it.
    proxy.perdreReponsesCommit(1);
    const AppResultatCreationVente r = attendre(
        coupe.creerVente(vente(QStringLiteral("c1"), {ligne("a1", 5000, 1)}, {paiement("especes", 3000)})));
    QVERIFY(proxy.commitsRelayes() >= 1);
    const QList<InstantaneDocument> ventes = collection("ventes");
    QCOMPARE(ventes.size(), 1);
    // The id returned is that of the one stored sale. It has to be settled before the commit:
    // without it the repository could not look the sale up after losing the answer.
    QCOMPARE(ventes.front().id(), r.venteId);
    // 5 000 less 3 000 gives 2 000, raised once; a sale written twice would have given 4 000.
    QCOMPARE(document("clients/c1")->valeur("solde_creance_enc"), Valeur(2000));
}

// A paginated list open under either key shows a new sale without a reload.
void TestVenteRepository::listeOuverteMontreLaVente()
{
    // The factory captures the employee by copy, so it does not depend on the parameter of
    // ouvrir() still being alive when the list is built.
    const auto ouvrir = [this](std::optional<QString> employe) {
        return RegistreListesRest::obtenirSource<ListeRestPaginee<AppVenteResume>>(
            m_env->uid(), VenteRepository::cleListeRest(m_boutique, employe),
            [this, employe] { return VenteRepository::nouvelleListeVentesRest(m_boutique, employe); });
    };
    const auto toutes = ouvrir(std::nullopt);
    const auto miennes = ouvrir(m_env->uid());
    // Both lists are loaded while the shop has no sale. They are not refreshed again afterwards,
    // so the element that appears below can only result from the creation.
    attendre(toutes->actualiser());
    attendre(miennes->actualiser());
    QVERIFY(toutes->elements()->isEmpty());
    const AppResultatCreationVente r = attendre(
        depot().creerVente(vente(std::nullopt, {ligne("a1", 1000, 1)}, {paiement("especes", 1000)})));
    // The list may change a little after creerVente() returns, so the check is repeated while the
    // event loop runs. The second list receives the sale too because vente() sets the
    // environment's user as employee.
    QTRY_COMPARE(toutes->elements()->size(), 1);
    QCOMPARE(toutes->elements()->front().id, r.venteId);
    QTRY_COMPARE(miennes->elements()->size(), 1);
    QCOMPARE(miennes->elements()->front().numFacture, r.vente.numFacture);
    // The registry is static and outlives the container, so the lists are removed before another
    // case starts.
    RegistreListesRest::reinitialiserTout();
}

void TestVenteRepository::annulationEtRemboursement_data()
{
    QTest::addColumn<bool>("enAvoir");
    QTest::addColumn<bool>("autreClient");
    // A fourth combination, another client with a direct refund, would repeat the first row:
    // without a credit note the case passes no beneficiary at all. Each row runs with its own
    // shop.
    QTest::newRow("direct") << false << false;
    QTest::newRow("avoir") << true << false;
    QTest::newRow("avoir à un autre client") << true << true;
}

// 10 000 paid 6 000: 6 000 refunded, the 4 000 owed taken off the sale's client.
void TestVenteRepository::annulationEtRemboursement()
{
    QFETCH(bool, enAvoir);
    QFETCH(bool, autreClient);
    client("c1", Carte{{"nom", "Awa"}, {"solde_creance_enc", 0}, {"solde_avoir", 0}});
    // c2 starts at 100 so that the result, 6100, proves the refund is added to the balance and
    // does not replace it.
    client("c2", Carte{{"nom", "Bintou"}, {"solde_avoir", 100}});
    const AppResultatCreationVente r = attendre(depot().creerVente(
        vente(QStringLiteral("c1"), {ligne("a1", 10000, 1)}, {paiement("especes", 6000)})));
    const QString beneficiaire = autreClient ? QStringLiteral("c2") : QStringLiteral("c1");
    attendre(depot().annulerVente(QStringLiteral("Awa K."), m_env->uid(), m_boutique,
                                  enAvoir ? std::optional<QString>(beneficiaire) : std::nullopt, enAvoir,
                                  r.vente));

    const Carte annulee = *document("ventes/" + r.venteId);
    QCOMPARE(annulee.valeur("statut"), Valeur("annulee"));
    const Carte remboursement = annulee.valeur("remboursement").carte();
    QCOMPARE(remboursement.valeur("type"), Valeur(enAvoir ? "avoir" : "direct"));
    // What is refunded is the 6 000 received, not the 10 000 of the sale. The 4 000 never paid are
    // removed from the receivable of c1, even when the credit note goes to c2.
    QCOMPARE(remboursement.valeur("montant_enc"), Valeur(6000));
    QCOMPARE(document("clients/c1")->valeur("solde_creance_enc"), Valeur(0));
    const QList<InstantaneDocument> avoirs = collection("avoirs");
    if (!enAvoir) {
        QVERIFY(remboursement.valeur("avoir_id").estNul());
        QVERIFY(avoirs.isEmpty());
    } else {
        QCOMPARE(avoirs.size(), 1);
        QCOMPARE(remboursement.valeur("avoir_id"), Valeur(avoirs.front().id()));
        const Carte avoir = avoirs.front().donnees();
        QCOMPARE(avoir.valeur("motif"), Valeur("annulation"));
        QCOMPARE(avoir.valeur("montant_enc"), Valeur(6000));
        QCOMPARE(avoir.valeur("client_id"), Valeur(beneficiaire));
        QCOMPARE(avoir.valeur("vente_id_origine"), Valeur(r.venteId));
        QCOMPARE(document("clients/" + beneficiaire)->valeur("solde_avoir"),
                 Valeur(autreClient ? 6100 : 6000));
    }
    const QList<InstantaneDocument> journal = collection("journal_activite");
    // A single entry after a creation and a cancellation: the creation writes nothing to this
    // journal.
    QCOMPARE(journal.size(), 1);
    const Carte entree = journal.front().donnees();
    QCOMPARE(entree.valeur("type_action"), Valeur("annulation_vente"));
    QCOMPARE(entree.valeur("description"),
             Valeur(QStringLiteral("A annulé la vente %1 (remboursement : %2)")
                        .arg(r.vente.numFacture, enAvoir ? "avoir" : "direct")));
    QCOMPARE(entree.valeur("auteur_nom"), Valeur("Awa K."));
    QCOMPARE(entree.valeur("donnees_apres").carte().valeur("montant_rembourse"), Valeur(6000));
}

// Cancelled twice (the second device still holding it "validee"): one refund. A credit note needs a client.
void TestVenteRepository::annulationRefusee()
{
    client("c1", Carte{{"nom", "Awa"}, {"solde_avoir", 0}});
    const AppResultatCreationVente r = attendre(
        depot().creerVente(vente(QStringLiteral("c1"), {ligne("a1", 2000, 1)}, {paiement("especes", 2000)})));
    // Gives the refusal's message, or an empty string when the cancellation goes through, so an
    // accepted call is compared with QString().
    const auto erreur = [&](std::optional<QString> client, bool enAvoir, const AppVenteResume& v) {
        try {
            attendre(depot().annulerVente("Awa", m_env->uid(), m_boutique, client, enAvoir, v));
        } catch (const Erreur& e) {
            return e.message();
        }
        return QString();
    };
    QCOMPARE(erreur(std::nullopt, true, r.vente),
             QStringLiteral("Un client est requis pour générer un avoir."));
    QVERIFY(collection("avoirs").isEmpty());
    QCOMPARE(erreur(QStringLiteral("c1"), true, r.vente), QString());
    // r.vente was not updated by the first cancellation and still reads "validee", so this refusal
    // has to rest on the status stored by the backend.
    QCOMPARE(erreur(QStringLiteral("c1"), true, r.vente), QStringLiteral("Cette vente est déjà annulée."));
    // Here the copy passed in already says "annulee", and the message is the same as when only the
    // backend knows it.
    AppVenteResume annulee = r.vente;
    annulee.statut = QStringLiteral("annulee");
    QCOMPARE(erreur(std::nullopt, false, annulee), QStringLiteral("Cette vente est déjà annulée."));
    // After one accepted and three refused calls there is one note, a balance of 2 000 and one
    // journal entry: a refusal leaves no partial write behind.
    QCOMPARE(collection("avoirs").size(), 1);
    QCOMPARE(document("clients/c1")->valeur("solde_avoir"), Valeur(2000));
    QCOMPARE(collection("journal_activite").size(), 1);
}

// Two devices cancelling the same sale at once: one refund, the other told it is already cancelled.
void TestVenteRepository::annulationsSimultanees()
{
    client("c1", Carte{{"nom", "Awa"}, {"solde_avoir", 0}});
    const AppResultatCreationVente r = attendre(
        depot().creerVente(vente(QStringLiteral("c1"), {ligne("a1", 2000, 1)}, {paiement("especes", 2000)})));
    // The second repository has its own cloud client, so the two cancellations compete on the
    // backend as two devices would.
    const VenteRepository autre(m_env->autreClient().documents(), m_env->database(*m_conteneur));
    QStringList issues;
    const auto annuler = [&](const VenteRepository& depot) -> QCoro::Task<> {
        try {
            co_await depot.annulerVente("Awa", m_env->uid(), m_boutique, QStringLiteral("c1"), true, r.vente);
            issues << QStringLiteral("annulée");
        } catch (const Erreur& e) {
            issues << e.message();
        }
    };
    // Both tasks are started before either is waited for. A QCoro task begins running as soon as
    // it is created, up to its first suspension, so the two overlap; awaiting the first before
    // creating the second would remove the race.
    QCoro::Task<> premiere = annuler(depot());
    QCoro::Task<> seconde = annuler(autre);
    QTRY_COMPARE(issues.size(), 2);
    // Either device may win, so the outcomes are sorted before comparing. Upper case sorts before
    // lower case, which puts the refusal first.
    issues.sort();
    QCOMPARE(issues,
             (QStringList{QStringLiteral("Cette vente est déjà annulée."), QStringLiteral("annulée")}));
    QCOMPARE(collection("avoirs").size(), 1);
    // 2 000 and not 4 000: the losing cancellation did not credit the client a second time.
    QCOMPARE(document("clients/c1")->valeur("solde_avoir"), Valeur(2000));
}

void TestVenteRepository::livraisonEtLectures()
{
    QCOMPARE(VenteRepository::cleDetailRest("b1", "s1"), QStringLiteral("vente/b1/s1"));
    NouvelleVente differee = vente(std::nullopt, {ligne("a1", 1000, 1)}, {paiement("especes", 1000)});
    differee.livraisonDifferee = true;
    const AppResultatCreationVente r = attendre(depot().creerVente(differee));
    attendre(depot().confirmerLivraison(m_env->uid(), m_boutique, r.venteId));
    QCOMPARE(document("ventes/" + r.venteId)->valeur("statut_livraison"), Valeur("livre"));
    const std::optional<AppVenteResume> lue = attendre(VenteRepository::lireVenteRest(m_boutique, r.venteId));
    QVERIFY(lue);
    QCOMPARE(lue->statutLivraison, QStringLiteral("livre"));
    // A sale that does not exist gives an empty optional, not an error.
    QVERIFY(!attendre(VenteRepository::lireVenteRest(m_boutique, "absente")));

    // Pages strictly older than the cursor.
    const auto dater = [this](const char* id, int heure, int reste) {
        m_env->ecrireSurServeur(
            QStringLiteral("boutiques/%1/ventes/%2").arg(m_boutique, id),
            Carte{{"client_id", "c1"},
                  {"solde_restant", reste},
                  {"employe_id", "e1"},
                  {"date", Horodatage::depuisQDateTime(QDateTime(QDate(2026, 3, 2), QTime(heure, 0)))}});
    };
    // The filter on "e1" keeps out the sale created above, whose employee is the environment's
    // user. Newest first and two at a time, the first page is "onze" and "dix" with more to come;
    // its cursor stands at "dix", so the second page holds only "neuf" and ends the list.
    dater("neuf", 9, 0);
    dater("dix", 10, 500);
    dater("onze", 11, 0);
    const PageRest<AppVenteResume> premiere =
        attendre(VenteRepository::lirePageVentesRest(m_boutique, std::nullopt, "e1", 2));
    QCOMPARE(premiere.elements.size(), 2);
    QCOMPARE(premiere.elements.back().id, QStringLiteral("dix"));
    QVERIFY(premiere.suite);
    const PageRest<AppVenteResume> suivante =
        attendre(VenteRepository::lirePageVentesRest(m_boutique, premiere.curseur, "e1", 2));
    QCOMPARE(suivante.elements.size(), 1);
    QCOMPARE(suivante.elements.front().id, QStringLiteral("neuf"));
    QVERIFY(!suivante.suite);
    // All three dated sales belong to c1, but just "dix" has something left to pay, 500.
    const QList<AppVenteResume> dues =
        attendre(VenteRepository::lireVentesNonSoldeesDuClientRest(m_boutique, "c1"));
    QCOMPARE(dues.size(), 1);
    QCOMPARE(dues.front().id, QStringLiteral("dix"));
}

// Replayed: the number, the offline marks, the receivable and the oldest credit notes drawn; relaunched
// after that, nothing more.
void TestVenteRepository::rejeuValide()
{
    // The balance matches the two notes of 1 000 written below.
    client("c1", Carte{{"nom", "Awa"}, {"solde_creance_enc", 0}, {"solde_avoir", 2000}});
    m_env->ecrireSurServeur(QStringLiteral("boutiques/%1/avoirs/ancien").arg(m_boutique),
                            Carte{{"client_id", "c1"},
                                  {"montant_enc", 1000},
                                  {"statut", "disponible"},
                                  {"date_creation", Horodatage::depuisMillisecondes(1709280000000)}});
    m_env->ecrireSurServeur(QStringLiteral("boutiques/%1/avoirs/recent").arg(m_boutique),
                            Carte{{"client_id", "c1"},
                                  {"montant_enc", 1000},
                                  {"statut", "disponible"},
                                  {"date_creation", Horodatage::depuisMillisecondes(1709290000000)}});
    stock("a1", Carte{{"qte_disponible", 5}});
    // 2 × 3 000 = 6 000, less 1 500 in credit and 2 500 in cash, leaves the 2 000 expected on the
    // receivable. The stock of 5 covers the 2 units, so the sale can be validated.
    const OperationRejouee operation = enAttente(vente(QStringLiteral("c1"), {ligne("a1", 3000, 2)},
                                                       {paiement("avoir", 1500), paiement("especes", 2500)}),
                                                 QStringLiteral("op-valide"));
    attendre(depot().rejouerCreationVente(operation));
    attendre(depot().rejouerCreationVente(operation));

    const QList<InstantaneDocument> ventes = collection("ventes");
    QCOMPARE(ventes.size(), 1);
    const Carte v = ventes.front().donnees();
    QCOMPARE(v.valeur("statut"), Valeur("validee"));
    // The final number is added beside the provisional one, which is kept so that the sale can
    // still be matched with what was issued offline.
    QVERIFY(v.valeur("num_facture").versTexte().startsWith("FAC-"));
    QVERIFY(v.valeur("num_facture_provisoire").versTexte().startsWith("PROV-"));
    QCOMPARE(v.valeur("created_offline"), Valeur(true));
    QCOMPARE(v.valeur("synced"), Valeur(true));
    QVERIFY(v.valeur("date").estHorodatage());
    QVERIFY(v.valeur("paiements").liste().front().carte().valeur("date").estHorodatage());
    const Carte c1 = *document("clients/c1");
    QCOMPARE(c1.valeur("solde_creance_enc"), Valeur(2000));
    // 2 000 less 1 500 leaves 500: "ancien" is used up with its 1 000 and "recent" gives 500. A
    // second replay that drew again would show in these figures.
    QCOMPARE(c1.valeur("solde_avoir"), Valeur(500));
    QCOMPARE(document("avoirs/ancien")->valeur("statut"), Valeur("utilise"));
    QCOMPARE(document("avoirs/recent")->valeur("montant_enc"), Valeur(500));
    QVERIFY(notifications().isEmpty());
}

void TestVenteRepository::rejeuEnConflit()
{
    // The credit note above the balance: no stock is read, no balance changes.
    client("c1", Carte{{"nom", "Awa"}, {"solde_avoir", 500}});
    // Stock is not the cause here, as init() gave a1 1 000 units: 1 000 in credit is asked for and
    // 500 is available. enAttente() could queue the sale because that check is not made offline.
    const OperationRejouee avoir =
        enAttente(vente(QStringLiteral("c1"), {ligne("a1", 1000, 1)}, {paiement("avoir", 1000)}),
                  QStringLiteral("op-avoir"));
    attendre(depot().rejouerCreationVente(avoir));
    // A replay that ends in conflict can be repeated as well: one sale and one notification are
    // expected after both calls.
    attendre(depot().rejouerCreationVente(avoir));
    QList<InstantaneDocument> ventes = collection("ventes");
    QCOMPARE(ventes.size(), 1);
    Carte v = ventes.front().donnees();
    QCOMPARE(v.valeur("statut"), Valeur("conflit_stock"));
    QCOMPARE(v.valeur("motif_conflit"), Valeur("avoir"));
    QCOMPARE(v.valeur("montant_avoir_demande"), Valeur(1000));
    QCOMPARE(v.valeur("solde_avoir_disponible"), Valeur(500));
    // A sale in conflict has no invoice number; it remains known by its provisional one, which the
    // notification quotes.
    QCOMPARE(v.valeur("num_facture"), Valeur(""));
    QCOMPARE(document("clients/c1")->valeur("solde_avoir"), Valeur(500));
    QList<Carte> alertes = notifications();
    QCOMPARE(alertes.size(), 1);
    QCOMPARE(
        alertes.front().valeur("corps"),
        Valeur(QStringLiteral(
                   "Une vente créée hors ligne (%1) ne peut pas être finalisée : solde d'avoir insuffisant. "
                   "Une action est requise.")
                   .arg(v.valeur("num_facture_provisoire").versTexte())));
    QCOMPARE(alertes.front().valeur("lien_vente_id"), Valeur(ventes.front().id()));

    // Two lines of one article (3 and 4) against 6; the service line and the combination's service part are
    // not counted.
    stock("a1", Carte{{"qte_disponible", 6}});
    AppLigneVente service = ligne("massage", 500, 9);
    service.type = QStringLiteral("service");
    AppLigneVente menu = ligne("menu", 1000, 1);
    menu.type = QStringLiteral("combinaison");
    AppRepartitionComposant riz;
    riz.articleComposantId = QStringLiteral("riz");
    riz.nomComposant = QStringLiteral("Riz");
    // No stock document is written for "riz", so the 2 units needed are compared with 0.
    riz.quantiteTotale = Nombre(2);
    AppRepartitionComposant the;
    the.articleComposantId = QStringLiteral("the");
    the.quantiteTotale = Nombre(5);
    the.estService = true;
    menu.composantsRepartition = QList<AppRepartitionComposant>{riz, the};
    const OperationRejouee stockCourt =
        enAttente(vente(std::nullopt, {ligne("a1", 100, 3), service, menu, ligne("a1", 100, 4)},
                        {paiement("especes", 10200)}),
                  QStringLiteral("op-stock"));
    attendre(depot().rejouerCreationVente(stockCourt));
    ventes = collection("ventes");
    QCOMPARE(ventes.size(), 2);
    for (const InstantaneDocument& d : ventes)
        if (d.donnees().valeur("motif_conflit") == Valeur("stock"))
            v = d.donnees();
    // The two a1 lines are added up before the comparison, 3 + 4 = 7 against 6, though either
    // alone would pass. They give one entry, and riz the second. The combination is judged by its
    // components, so "menu" has no entry of its own.
    const Liste manques = v.valeur("lignes_en_conflit").liste();
    QCOMPARE(manques.size(), std::size_t(2));
    QCOMPARE(manques[0].carte().valeur("article_id"), Valeur("a1"));
    QCOMPARE(manques[0].carte().valeur("quantite_demandee"), Valeur(7));
    QCOMPARE(manques[0].carte().valeur("quantite_disponible"), Valeur(6));
    QCOMPARE(manques[1].carte().valeur("nom_article"), Valeur("Riz"));
    QCOMPARE(manques[1].carte().valeur("quantite_disponible"), Valeur(0));
    alertes = notifications();
    QCOMPARE(alertes.size(), 2);
}

// The stock checked by the replay is taken before its commit (here the location its share names is
// empty): the backend refuses the sale, which lands in conflict with its articles, its number void.
void TestVenteRepository::rejeuRefuseAuCommit()
{
    // The article has 5 units available, enough for the 2 sold, but the share names E1, which
    // holds 1. A check on the total passes, and the refusal comes when the backend applies the
    // shares.
    stock("a1",
          Carte{{"qte_totale", 5}, {"qte_disponible", 5}, {"par_emplacement", Carte{{"E1", 1}, {"E2", 4}}}});
    AppLigneVente deux = ligne("a1", 1000, 2);
    AppRepartitionLot part;
    part.emplacementId = QStringLiteral("E1");
    part.quantite = Nombre(2);
    deux.repartition = {part};
    const OperationRejouee operation =
        enAttente(vente(std::nullopt, {deux}, {paiement("especes", 2000)}), QStringLiteral("op-course"));
    // Nothing is thrown: the refused commit is turned into a stored sale in conflict, so the
    // replay counts as handled.
    attendre(depot().rejouerCreationVente(operation));

    const QList<InstantaneDocument> ventes = collection("ventes");
    QCOMPARE(ventes.size(), 1);
    const Carte v = ventes.front().donnees();
    QCOMPARE(v.valeur("statut"), Valeur("conflit_stock"));
    QCOMPARE(v.valeur("motif_conflit"), Valeur("stock"));
    const Liste manques = v.valeur("lignes_en_conflit").liste();
    QCOMPARE(manques.size(), std::size_t(1));
    QCOMPARE(manques[0].carte().valeur("article_id"), Valeur("a1"));
    QCOMPARE(manques[0].carte().valeur("quantite_demandee"), Valeur(2));
    QCOMPARE(notifications().size(), 1);
    // Still 5: the refused sale took nothing from the stock.
    QCOMPARE(document("stocks/a1")->valeur("qte_disponible"), Valeur(5));
    std::size_t annules = 0;
    const QString projet = m_env->backend().options().projet;
    const QString compteur = QStringLiteral("boutiques/%1/compteurs/factures").arg(m_boutique);
    // The counter is read straight from the backend's store. The lambda fills a local variable by
    // reference that is read just after, so executer() must have finished by the time it returns.
    m_env->backend().serveur().executer([&](ServeurBackend& serveur) {
        annules = serveur.magasin().lire(projet, compteur)->champs.valeur("numeros_annules").liste().size();
    });
    // The number drawn for the refused attempt is recorded as cancelled, which accounts for the
    // gap it leaves in the sequence.
    QCOMPARE(annules, std::size_t(1));
}

// The replay's commit landed but its answer was lost: the row fails, and its relaunch stores nothing
// more and draws no second number.
void TestVenteRepository::rejeuRelanceApresCoupure()
{
    client("c1", Carte{{"nom", "Awa"}, {"solde_creance_enc", 0}});
    stock("a1", Carte{{"qte_disponible", 5}});
    const OperationRejouee operation =
        enAttente(vente(QStringLiteral("c1"), {ligne("a1", 3000, 1)}, {paiement("especes", 1000)}),
                  QStringLiteral("op-coupure"));
    ProxyCoupure proxy(m_env->backend().options().urlBackend);
    QTemporaryDir dossier;
    OptionsCloud options = m_env->backend().options();
    options.urlBackend = QUrl(proxy.racine());
    options.dossierCopieLocale = dossier.path();
    StockageSecuriseMemoire stockage;
    KitCloud kit(options, stockage, Horloge::systeme());
    attendre(kit.auth().connecter(m_env->email(), QStringLiteral("secret1")));
    const VenteRepository coupe(kit.documents(), m_env->database(*m_conteneur));
    // Two answers are dropped, where coupureApresValidation() drops one, so a commit sent again by
    // the HTTP layer stays unanswered too and the replay has to end in an error.
    proxy.perdreReponsesCommit(2);
    QVERIFY(erreurCloudDe(coupe.rejouerCreationVente(operation)));
    // The sale is stored although the call failed, which is exactly the state the relaunch must
    // recognise.
    QCOMPARE(collection("ventes").size(), 1);
    // Relaunched once the kit reaches the backend again.
    QTRY_VERIFY(kit.documents().enLigne());
    attendre(coupe.rejouerCreationVente(operation));

    const QList<InstantaneDocument> ventes = collection("ventes");
    QCOMPARE(ventes.size(), 1);
    const QString annee = QString::number(m_env->backend().horlogeDocuments().aujourdhui().year());
    QCOMPARE(ventes.front().donnees().valeur("num_facture"), Valeur("FAC-" + annee + "-000001"));
    QCOMPARE(document("clients/c1")->valeur("solde_creance_enc"), Valeur(2000));
    // The next sale gets 000002. Had the relaunch drawn a number, even an unused one, this would
    // be 000003.
    const AppResultatCreationVente suivante =
        attendre(depot().creerVente(vente(std::nullopt, {ligne("a1", 100, 1)}, {paiement("especes", 100)})));
    QCOMPARE(suivante.vente.numFacture, "FAC-" + annee + "-000002");
}

// The queue's replay hands creation_vente rows to the repository.
void TestVenteRepository::gestionnaireDeRejeu()
{
    const std::shared_ptr<const GestionnairesRejeu> gestionnaires =
        m_conteneur->lire(gestionnairesRejeuProvider);
    // Checked before the handler is fetched, so that a missing entry fails here and not in the
    // call below.
    QVERIFY(gestionnaires->contains(TypeOperationEnAttente::creationVente));
    // One unit for one sold: a stock that is just sufficient validates the sale.
    stock("a1", Carte{{"qte_disponible", 1}});
    const OperationRejouee operation =
        enAttente(vente(std::nullopt, {ligne("a1", 100, 1)}, {paiement("especes", 100)}),
                  QStringLiteral("op-gestionnaire"));
    attendre(gestionnaires->value(TypeOperationEnAttente::creationVente)(operation));
    QCOMPARE(collection("ventes").size(), 1);
    QCOMPARE(collection("ventes").front().donnees().valeur("statut"), Valeur("validee"));
}

// A stock conflict adjusted: still short, then validated with its receivable raised; the service line kept.
void TestVenteRepository::revalidation()
{
    client("c1", Carte{{"nom", "Awa"}, {"solde_creance_enc", 0}});
    stock("a1", Carte{{"qte_disponible", 2}});
    stock("a2", Carte{{"qte_disponible", 0}});
    AppLigneVente service = ligne("massage", 500, 1);
    service.type = QStringLiteral("service");
    // Two articles are short: 3 of a1 against 2, and 1 of a2 against 0. The service line needs no
    // stock and must come through the adjustments unchanged.
    attendre(depot().rejouerCreationVente(
        enAttente(vente(QStringLiteral("c1"), {ligne("a1", 1000, 3), service, ligne("a2", 200, 1)},
                        {paiement("especes", 1500)}),
                  QStringLiteral("op-revalider"))));
    const QString id = collection("ventes").front().id();
    // Reads the sale again on each call, so a check made with lue() sees the stored state and not
    // an earlier copy.
    const auto lue = [&] { return *attendre(VenteRepository::lireVenteRest(m_boutique, id)); };
    QCOMPARE(lue().statut, QStringLiteral("conflit_stock"));

    // a1 is kept at 3 and a2 is not in the map, so its quantity stays as it was. Both are still
    // short: the sale is returned in conflict, without an exception, and both entries remain.
    AppResultatCreationVente r = attendre(
        depot().revaliderVenteConflitStock(m_env->uid(), m_boutique, 0, {{"a1", Nombre(3)}}, "fifo", lue()));
    QCOMPARE(r.vente.statut, QStringLiteral("conflit_stock"));
    QCOMPARE(lue().lignesEnConflit.size(), 2);

    // Kept from before the successful revalidation, to be passed a second time as a device with an
    // old copy would do.
    const AppVenteResume perimee = lue();
    // The 2 units of a1 now fit the stock, and a quantity of 0 removes the a2 line. What remains
    // is 2 × 1 000 + 500 = 2 500, of which 1 500 is paid, hence the 1 000 owed that is checked
    // below.
    const QHash<QString, Nombre> quantites{{"a1", Nombre(2)}, {"a2", Nombre(0)}};
    r = attendre(depot().revaliderVenteConflitStock(m_env->uid(), m_boutique, 0, quantites, "fifo", perimee));
    QCOMPARE(r.vente.statut, QStringLiteral("validee"));
    // The same stale copy again: refused, neither renumbered nor raised twice.
    QString deuxieme;
    try {
        attendre(depot().revaliderVenteConflitStock(m_env->uid(), m_boutique, 0, quantites, "fifo", perimee));
    } catch (const Erreur& e) {
        deuxieme = e.message();
    }
    QCOMPARE(
        deuxieme,
        QStringLiteral("Cette vente n'est plus en conflit de stock : actualisez-la avant de la revalider."));
    QCOMPARE(lue().numFacture, r.vente.numFacture);
    const AppVenteResume v = lue();
    QCOMPARE(v.statut, QStringLiteral("validee"));
    QVERIFY(v.numFacture.startsWith("FAC-"));
    QVERIFY(v.lignesEnConflit.isEmpty());
    QVERIFY(!v.motifConflit);
    QCOMPARE(v.lignes.size(), 2);
    QCOMPARE(v.lignes[1].valeur("article_id"), Valeur("massage"));
    QCOMPARE(v.totalTtc, Nombre(2500));
    QCOMPARE(document("ventes/" + id)->valeur("solde_restant"), Valeur(1000));
    // 1 000 and not 2 000: the refused second call did not raise the receivable again.
    QCOMPARE(document("clients/c1")->valeur("solde_creance_enc"), Valeur(1000));

    // Revalidated meanwhile: the conflict's cancellation, which refunds nothing, is refused.
    QString refus;
    try {
        attendre(depot().annulerVenteConflitStock(m_env->uid(), m_boutique, id));
    } catch (const Erreur& e) {
        refus = e.message();
    }
    QCOMPARE(refus, QStringLiteral(
                        "Cette vente n'est plus en conflit de stock : actualisez-la avant de l'annuler."));
    QCOMPARE(document("ventes/" + id)->valeur("statut"), Valeur("validee"));
}

// Runs the cases under a QCoreApplication, with an event loop but no display. The class has
// Q_OBJECT in a .cpp file, so the moc output has to be included after it for the test to link.
QTEST_GUILESS_MAIN(TestVenteRepository)
#include "test_vente_repository.moc"
