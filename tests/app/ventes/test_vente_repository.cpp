#include <memory>

#include <QRegularExpression>
#include <QTest>

#include "app/core/providers/vente_repository_provider.h"
#include "app/core/repositories/vente_repository.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/clients_dao.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/values/horodatage.h"
#include "platform/values/json_texte.h"
#include "platform/state/conteneur.h"
#include "platform/values/erreur.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"

namespace
{

ArticlesTableCompanion article(const QString& id, const QString& boutique, const QString& nom, const QString& type,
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

Carte composant(const char* id, int quantite)
{
    return Carte{{"article_id", id}, {"quantite", quantite}};
}

AppLigneVente ligne(const char* id, int prix, int qte)
{
    AppLigneVente l;
    l.articleId = id;
    l.nomArticle = QStringLiteral("Article ") + id;
    l.prixUnitaire = Nombre(prix);
    l.qte = Nombre(qte);
    return l;
}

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

private:
    NouvelleVente vente(std::optional<QString> client, QList<AppLigneVente> lignes, QList<AppPaiement> paiements)
    {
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
        const InstantaneDocument d = attendre(
            documents().lire(documents().document(QStringLiteral("boutiques/%1/%2").arg(m_boutique, chemin)),
                             SourceLecture::Serveur));
        return d.existe() ? std::optional<Carte>(d.donnees()) : std::nullopt;
    }
    QList<InstantaneDocument> collection(const QString& chemin)
    {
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
        try {
            attendre(depot().creerVente(std::move(v)));
        } catch (const Erreur& e) {
            return e.message();
        }
        return {};
    }

    VenteRepository& depot() { return *m_conteneur->lire(venteRepositoryProvider); }
    void stock(const QString& articleId, const Carte& champs)
    {
        m_env->ecrireSurServeur(QStringLiteral("boutiques/%1/stocks/%2").arg(m_boutique, articleId), champs);
    }
    void enCache(const ArticlesTableCompanion& a) { attendre(m_env->database(*m_conteneur)->articlesDao().upsertArticle(a)); }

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
    m_boutique = m_env->nouvelleBoutique();
}

void TestVenteRepository::cleanup()
{
    m_env->definirEnLigne(true);
    AppareilIdService::definirPourTests(std::nullopt);
    m_conteneur.reset();
}

void TestVenteRepository::sansDocumentDeStock()
{
    QVERIFY(attendre(depot().listerLotsDisponibles("absent", m_boutique)).isEmpty());
    QVERIFY(attendre(depot().suggererRepartition("absent", m_boutique, Nombre(1), "fifo")).isEmpty());
}

void TestVenteRepository::lectureDuStock()
{
    stock("a1", Carte{{"lots", Liste{Carte{{"num_lot", "L1"}, {"emplacement_id", "A"}, {"qte", 5}},
                                     Carte{{"num_lot", "L2"}, {"emplacement_id", "A"}, {"qte", 3}}}},
                      {"par_emplacement", Carte{{"A", 10}}}});
    const QList<AppRepartitionLot> disponibles = attendre(depot().listerLotsDisponibles("a1", m_boutique));
    QCOMPARE(disponibles.size(), 3);
    QCOMPARE(disponibles[2].numLot, std::nullopt);
    QCOMPARE(disponibles[2].quantite.texte(), QStringLiteral("2"));
    const QList<AppRepartitionLot> suggestion = attendre(depot().suggererRepartition("a1", m_boutique, Nombre(6), "lifo"));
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
    const AppLigneVente l = attendre(depot().preparerLigneCombinaison(
        "menu", m_boutique, {composant("riz", 2), composant("serv", 1), composant("inconnu", 1)}, false, "Menu",
        Nombre(2500), Nombre(2), QStringLiteral("R-menu"), Nombre(0), "fifo", true, Nombre(4)));
    QCOMPARE(l.type, QStringLiteral("combinaison"));
    QVERIFY(l.repartition.isEmpty());
    QCOMPARE(l.composantsRepartition->size(), 2);
    const AppRepartitionComposant& riz = l.composantsRepartition->at(0);
    QCOMPARE(riz.quantiteTotale.texte(), QStringLiteral("4"));
    QCOMPARE(riz.repartition.size(), 1);
    QCOMPARE(riz.repartition[0].emplacementId, QStringLiteral("E1"));
    const AppRepartitionComposant& service = l.composantsRepartition->at(1);
    QVERIFY(service.estService && service.repartition.isEmpty());
    QCOMPARE(l.prfEnc.texte(), QStringLiteral("700"));
    QVERIFY(l.estForfait);
    QCOMPARE(l.nombreSeances->texte(), QStringLiteral("4"));
    QCOMPARE(l.tauxTva.texte(), QStringLiteral("0"));
}

void TestVenteRepository::combinaisonEnRupture()
{
    enCache(article("riz", m_boutique, "Riz", "physique"));
    enCache(article("huile", m_boutique, "Huile", "physique"));
    stock("riz", Carte{{"lots", Liste{}}, {"par_emplacement", Carte{{"E1", 1}}}});
    stock("huile", Carte{{"lots", Liste{}}, {"par_emplacement", Carte{{"E1", 9}}}});
    QCoro::Task<AppLigneVente> preparation = depot().preparerLigneCombinaison(
        "menu", m_boutique, {composant("riz", 2), composant("huile", 1)}, false, "Menu", Nombre(2500), Nombre(1),
        std::nullopt, Nombre(0), "fifo");
    try {
        attendre(std::move(preparation));
        QFAIL("attendu : stock insuffisant");
    } catch (const Erreur& e) {
        QCOMPARE(e.message(), QStringLiteral("Stock insuffisant pour composer \"Menu\" — Riz (demandé : 2, disponible : 0)."));
    }
}

void TestVenteRepository::cleListe()
{
    QCOMPARE(VenteRepository::cleListeRest("b1"), QStringLiteral("ventes/b1/toutes"));
    QCOMPARE(VenteRepository::cleListeRest("b1", QStringLiteral("u1")), QStringLiteral("ventes/b1/employe:u1"));
}

// 10 000 paid 6 000: the rest raises the receivable; a sale paid in full leaves it. Numbers follow.
void TestVenteRepository::creanceEtNumeros()
{
    client("c1", Carte{{"nom", "Awa"}, {"solde_creance_enc", 0}});
    enCache(article("a1", m_boutique, "Savon", "physique"));
    const AppResultatCreationVente credit =
        attendre(depot().creerVente(vente(QStringLiteral("c1"), {ligne("a1", 5000, 2)}, {paiement("especes", 6000)})));
    const Carte stockee = *document("ventes/" + credit.venteId);
    QCOMPARE(stockee.valeur("solde_restant"), Valeur(4000));
    QCOMPARE(stockee.valeur("statut"), Valeur("validee"));
    QCOMPARE(stockee.valeur("client_est_divers"), Valeur(false));
    QCOMPARE(stockee.valeur("imprime"), Valeur(false));
    QVERIFY(stockee.valeur("date").estHorodatage());
    QVERIFY(stockee.valeur("paiements").liste().front().carte().valeur("date").estHorodatage());
    QCOMPARE(stockee.valeur("lignes").liste().front().carte().valeur("categorie_id"), Valeur("sans_categorie"));
    const QString annee = QString::number(QDate::currentDate().year());
    QCOMPARE(credit.vente.numFacture, "FAC-" + annee + "-000001");
    QVERIFY(!credit.vente.enAttente);
    QCOMPARE(document("clients/c1")->valeur("solde_creance_enc"), Valeur(4000));

    const AppResultatCreationVente comptant =
        attendre(depot().creerVente(vente(QStringLiteral("c1"), {ligne("absent", 3000, 1)}, {paiement("cb", 3000)})));
    QCOMPARE(document("ventes/" + comptant.venteId)->valeur("solde_restant"), Valeur(0));
    QVERIFY(document("ventes/" + comptant.venteId)->valeur("lignes").liste().front().carte().valeur("categorie_id").estNul());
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
    QCOMPARE(auComptoir.vente.clientEstDivers, true);
}

void TestVenteRepository::refusSansRienEcrire()
{
    QCOMPARE(erreurDe(vente(std::nullopt, {ligne("a1", 10000, 1)}, {paiement("especes", 6000)})),
             QStringLiteral("Un client doit être rattaché à la vente pour enregistrer un solde restant (crédit ou acompte)."));
    QCOMPARE(erreurDe(vente(std::nullopt, {ligne("a1", 1000, 1)}, {paiement("avoir", 1000)})),
             QStringLiteral("Un client doit être rattaché pour utiliser un avoir."));
    client("c1", Carte{{"nom", "Awa"}, {"solde_avoir", 2500}});
    QCOMPARE(erreurDe(vente(QStringLiteral("c1"), {ligne("a1", 3000, 1)}, {paiement("avoir", 3000)})),
             QStringLiteral("Le montant d'avoir utilisé (3000.00) dépasse le solde d'avoir disponible du client (2500.00)."));
    QVERIFY(collection("ventes").isEmpty());
    QCOMPARE(document("clients/c1")->valeur("solde_avoir"), Valeur(2500));
}

// Credit notes of 2 000 (older) and 5 000 pay 3 000; a surplus of 500 becomes a new note.
void TestVenteRepository::avoirsConsommesEtSurplus()
{
    client("c1", Carte{{"nom", "Awa"}, {"solde_avoir", 7000}});
    const auto note = [this](const char* id, int montant, qint64 ms) {
        m_env->ecrireSurServeur(QStringLiteral("boutiques/%1/avoirs/%2").arg(m_boutique, id),
                                Carte{{"client_id", "c1"}, {"montant_enc", montant}, {"statut", "disponible"},
                                      {"date_creation", Horodatage::depuisMillisecondes(ms)}});
    };
    note("recent", 5000, 1709290000000);
    note("ancien", 2000, 1709280000000);
    NouvelleVente v = vente(QStringLiteral("c1"), {ligne("a1", 4000, 1)}, {paiement("avoir", 3000), paiement("especes", 1500)});
    v.surplus = Nombre(500);
    const AppResultatCreationVente r = attendre(depot().creerVente(std::move(v)));

    const Carte ancien = *document("avoirs/ancien");
    QCOMPARE(ancien.valeur("statut"), Valeur("utilise"));
    QCOMPARE(ancien.valeur("utilise_sur_vente_id"), Valeur(r.venteId));
    const Carte recent = *document("avoirs/recent");
    QCOMPARE(recent.valeur("statut"), Valeur("disponible"));
    QCOMPARE(recent.valeur("montant_enc"), Valeur(4000));
    QCOMPARE(collection("avoirs/ancien/consommations").size(), 1);
    QCOMPARE(collection("avoirs/ancien/consommations").front().donnees().valeur("montant_utilise_enc"), Valeur(2000));
    QCOMPARE(collection("avoirs/recent/consommations").front().donnees().valeur("montant_utilise_enc"), Valeur(1000));
    QCOMPARE(collection("avoirs/recent/consommations").front().donnees().valeur("vente_id"), Valeur(r.venteId));

    QList<Carte> surplus;
    for (const InstantaneDocument& d : collection("avoirs"))
        if (d.donnees().valeur("motif") == Valeur("surplus_paiement"))
            surplus.append(d.donnees());
    QCOMPARE(surplus.size(), 1);
    QCOMPARE(surplus.front().valeur("montant_enc"), Valeur(500));
    QCOMPARE(surplus.front().valeur("vente_id_origine"), Valeur(r.venteId));
    QCOMPARE(document("clients/c1")->valeur("solde_avoir"), Valeur(4500));
}

void TestVenteRepository::lignesLocationEtForfait()
{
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
    QCOMPARE(lignes[0].carte().valeur("statut_location"), Valeur("en_cours"));
    QCOMPARE(lignes[1].carte().valeur("quantite_consommee"), Valeur(0));
    QCOMPARE(lignes[1].carte().valeur("nombre_seances"), Valeur(5));
}

// Offline: a provisional number and a queued payload, nothing on the backend; no surplus.
void TestVenteRepository::horsLigne()
{
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    m_env->definirEnLigne(*m_conteneur, false);
    // A client created offline exists in the cache only.
    ClientsTableCompanion local;
    local.id = QStringLiteral("LOCAL-0f1e2d3c-1");
    local.boutiqueId = m_boutique;
    local.nom = QStringLiteral("Awa");
    local.estClientDivers = false;
    local.statut = QStringLiteral("actif");
    local.pointsFidelite = 0.0;
    attendre(m_env->database(*m_conteneur)->clientsDao().upsertClient(local));

    NouvelleVente v = vente(QStringLiteral("LOCAL-0f1e2d3c-1"), {ligne("a1", 3000, 1)},
                            {paiement("avoir", 1000), paiement("especes", 1000)});
    v.enLigne = false;
    NouvelleVente avecSurplus = v;
    avecSurplus.surplus = Nombre(200);
    QCOMPARE(erreurDe(avecSurplus), QStringLiteral("Hors ligne, le surplus ne peut pas être porté à l'avoir du client : "
                                                   "rendez la monnaie ou validez une fois la connexion revenue."));
    const auto enAttente = [this] {
        return attendre(m_env->database(*m_conteneur)->operationsEnAttenteDao().listerEnAttenteFifo(m_boutique, m_env->uid()));
    };
    QVERIFY(enAttente().isEmpty());

    const qint64 avant = QDateTime::currentMSecsSinceEpoch();
    const AppResultatCreationVente r = attendre(depot().creerVente(v));
    const QList<OperationsEnAttenteTableData> file = enAttente();
    QCOMPARE(file.size(), 1);
    QCOMPARE(r.venteId, QStringLiteral("attente-%1").arg(file.front().id));
    QCOMPARE(file.front().type, QStringLiteral("creation_vente"));
    QVERIFY(r.vente.enAttente && r.vente.numFacture.isEmpty());
    const QRegularExpressionMatch prov =
        QRegularExpression(QStringLiteral("^PROV-0f1e2d3c-(\\d{13})$")).match(*r.vente.numFactureProvisoire);
    QVERIFY2(prov.hasMatch(), qPrintable(*r.vente.numFactureProvisoire));
    QVERIFY(prov.captured(1).toLongLong() >= avant);

    const Carte payload = depuisJsonTexte(file.front().payloadJson.toUtf8()).carte();
    QCOMPARE(payload.cles().mid(0, 3), (QStringList{"num_facture_provisoire", "client_id", "client_est_divers"}));
    QCOMPARE(payload.cles().last(), QStringLiteral("auteur_id"));
    QVERIFY(!payload.contient("statut") && !payload.contient("num_facture") && !payload.contient("date"));
    QCOMPARE(payload.valeur("client_est_divers"), Valeur(false));
    QCOMPARE(payload.valeur("solde_restant"), Valeur(1000));
    QVERIFY(payload.valeur("paiements").liste().front().carte().valeur("date").estEntier());
    m_env->definirEnLigne(*m_conteneur, true);
    QVERIFY(collection("ventes").isEmpty());

    // Without device id: "PROV-appareil-".
    AppareilIdService::definirPourTests(std::nullopt);
    m_env->definirEnLigne(*m_conteneur, false);
    QVERIFY(attendre(depot().creerVente(v)).vente.numFactureProvisoire->startsWith("PROV-appareil-"));
}

QTEST_GUILESS_MAIN(TestVenteRepository)
#include "test_vente_repository.moc"
