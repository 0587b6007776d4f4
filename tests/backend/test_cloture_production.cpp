/*
 * Closes a production run through the HTTP call and compares what the backend then holds with
 * amounts worked out by hand. Before each case, init builds a new client, signs up three roles and
 * puts the shop, article, stock, run and expenses straight into the store. cloturer sends the call
 * under one role's token, and lire reads the resulting documents back from the store without going
 * through HTTP. cloture follows one successful closing from the run to its stock movement, the
 * stock and the article's cost; refus goes through a table of refused calls and expects the run
 * and the stock unchanged.
 */
#include <QTest>

#include "backend/http/json_appel.h"
#include "backend/serveur_backend.h"
#include "client_services.h"
#include "platform/values/json_rest.h"
#include "tests/backend/ecritures_essai.h"

// cloturerProduction over HTTP against the real backend: shop b1, article p1 holding 50 at A with a PRP
// of 100, run r1 with expenses of 6000 and 4000 linked to it (and others that are not).
class TestClotureProduction : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and before each row of refus_data, so a closing
    // made by one case cannot leave r1 closed for the next.
    void init();
    void cloture();
    void refus_data();
    void refus();

private:
    ReponseServices cloturer(const QString& role, Carte donnees);
    Carte arguments(Valeur quantite = 50, const char* emplacement = "A", const char* production = "r1") const;
    void ecrire(const QString& chemin, const Carte& champs);
    Carte lire(const QString& chemin);

    std::unique_ptr<ClientServices> m_client;
    // Keyed by role name. init overwrites the entries, since tokens and uids belong to the
    // accounts of the current client.
    QHash<QString, SessionTest> m_sessions;
};

void TestClotureProduction::init()
{
    m_client = std::make_unique<ClientServices>();
    for (const char* role : {"proprietaire", "employeSans", "employeAvec"})
        m_sessions.insert(QString::fromLatin1(role),
                          m_client->inscrire(QString::fromLatin1(role) + QStringLiteral("@production.fr")));
    const QString proprietaire = m_sessions[QStringLiteral("proprietaire")].uid;
    ecrire(QStringLiteral("boutiques/b1"), {{QStringLiteral("proprietaire_uid"), proprietaire},
                                            {QStringLiteral("membres_ids"), Liste{proprietaire}}});
    // The two employees differ in the value of gerer_productions alone, so the refusal of
    // employeSans in refus_data can come from nothing else in their documents.
    for (const auto& [role, droit] : {std::pair("employeSans", false), std::pair("employeAvec", true)})
        ecrire(QStringLiteral("boutiques/b1/employes/") + m_sessions[QString::fromLatin1(role)].uid,
               {{QStringLiteral("uid"), m_sessions[QString::fromLatin1(role)].uid},
                {QStringLiteral("permissions"),
                 Carte{{QStringLiteral("stock"), Carte{{QStringLiteral("gerer_productions"), droit}}}}}});
    ecrire(QStringLiteral("boutiques/b1/emplacements/A"), {{QStringLiteral("statut"), "actif"}});
    ecrire(QStringLiteral("boutiques/b1/emplacements/I"), {{QStringLiteral("statut"), "inactif"}});
    ecrire(QStringLiteral("boutiques/b1/articles/p1"),
           {{QStringLiteral("nom"), "Savon"},
            {QStringLiteral("type"), "physique"},
            {QStringLiteral("config_achat"), Carte{{QStringLiteral("prp_enc"), 100}}}});
    // The total, the available quantity and the split by location agree at 50, which lets cloture
    // expect the three of them to rise together to 100.
    ecrire(QStringLiteral("boutiques/b1/stocks/p1"), {{QStringLiteral("qte_totale"), 50},
                                                      {QStringLiteral("qte_disponible"), 50},
                                                      {QStringLiteral("par_emplacement"), Carte{{"A", 50}}}});
    ecrire(QStringLiteral("boutiques/b1/productions/r1"), {{QStringLiteral("reference"), "Lot 3"},
                                                           {QStringLiteral("article_id"), "p1"},
                                                           {QStringLiteral("statut"), "en_cours"},
                                                           {QStringLiteral("total_depenses_enc"), 0}});
    // Takes the linked type and the linked id separately because both must match for an expense to
    // count. c3 has the right type but another run, c4 has the right id but another type, and c5
    // has no link. Counting c4 as well, for example, would give 10700 instead of 10000.
    const auto depense = [this](const char* id, int montant, Valeur type, Valeur lien) {
        ecrire(QStringLiteral("boutiques/b1/charges/") + QString::fromLatin1(id),
               {{QStringLiteral("libelle"), id},
                {QStringLiteral("montant_enc"), montant},
                {QStringLiteral("document_lie_type"), type},
                {QStringLiteral("document_lie_id"), lien}});
    };
    depense("c1", 6000, "production", "r1");
    depense("c2", 4000, "production", "r1");
    depense("c3", 900, "production", "r2");
    depense("c4", 700, "entree_rapide", "r1");
    depense("c5", 500, Valeur(), Valeur());
}

ReponseServices TestClotureProduction::cloturer(const QString& role, Carte donnees)
{
    // The arguments travel under "data", the envelope of a callable function, after versJsonAppel
    // has turned them into JSON.
    const JsonTest corps = {{"data", versJsonAppel(Valeur(donnees))}};
    // The project in this path has to be the one ecrire and lire use, or the call would not find
    // the documents init wrote. An unknown role makes operator[] insert an empty session, so the
    // call would go out with an empty token.
    return m_client->envoyer("POST", QStringLiteral("/talvo-dev/us-central1/cloturerProduction"),
                             QByteArray::fromStdString(corps.dump()),
                             {{"Content-Type", "application/json"},
                              {"Authorization", "Bearer " + m_sessions[role].jeton.toUtf8()}});
}

// The defaults describe a closing that succeeds, so a refusal case replaces only the argument it
// is about.
Carte TestClotureProduction::arguments(Valeur quantite, const char* emplacement, const char* production) const
{
    return {{QStringLiteral("boutiqueId"), "b1"},
            {QStringLiteral("productionId"), production},
            {QStringLiteral("quantiteProduite"), quantite},
            {QStringLiteral("emplacementId"), emplacement},
            {QStringLiteral("appareilId"), "appareil-test"}};
}

void TestClotureProduction::ecrire(const QString& chemin, const Carte& champs)
{
    // The write goes to the store itself, so the fixtures need no caller and no access rights.
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = champs;
        s.magasin().valider(projet, {e});
    });
}

Carte TestClotureProduction::lire(const QString& chemin)
{
    Carte champs;
    // value() throws when the document does not exist, so a wrong path stops the case instead of
    // comparing empty maps. The result is copied into a local captured by reference, which relies
    // on surServeur having run the lambda before it returns.
    m_client->surServeur(
        [&](ServeurBackend& s) { champs = s.magasin().lire(projet, chemin).value().champs; });
    return champs;
}

void TestClotureProduction::cloture()
{
    // Made by the employee who holds the permission rather than by the owner, so the success also
    // shows that gerer_productions is enough.
    const auto r = cloturer(QStringLiteral("employeAvec"), arguments());
    QVERIFY2(r.code == 200, qPrintable(r.message()));
    const Carte production = lire(QStringLiteral("boutiques/b1/productions/r1"));
    QCOMPARE(production.valeur(QStringLiteral("statut")), Valeur("terminee"));
    QCOMPARE(production.valeur(QStringLiteral("quantite_produite")), Valeur(50));
    // 6000 + 4000 from c1 and c2, replacing the 0 written by init; divided by the 50 units
    // produced, it gives the unit cost of 200 checked next.
    QCOMPARE(production.valeur(QStringLiteral("total_depenses_enc")), Valeur(10000));
    QCOMPARE(production.valeur(QStringLiteral("prix_revient_calcule_enc")), Valeur(200));
    // Only the kind of value is checked, as the closing time depends on the clock.
    QVERIFY(production.valeur(QStringLiteral("date_fin")).estHorodatage());
    // A field the call has no reason to touch must survive, which shows that the closing updates
    // the run rather than replacing it.
    QCOMPARE(production.valeur(QStringLiteral("reference")), Valeur("Lot 3"));
    // The movement's id is known only from the run, so this read also proves that the link stored
    // there leads to a real document.
    const Carte mouvement = lire(QStringLiteral("boutiques/b1/mouvements_stock/") +
                                 production.valeur(QStringLiteral("mouvement_stock_id")).versTexte());
    QCOMPARE(mouvement.valeur(QStringLiteral("type")), Valeur("entree_production"));
    QCOMPARE(mouvement.valeur(QStringLiteral("qte")), Valeur(50));
    QCOMPARE(mouvement.valeur(QStringLiteral("emplacement_dest_id")), Valeur("A"));
    QCOMPARE(mouvement.valeur(QStringLiteral("document_lie_id")), Valeur("r1"));
    QCOMPARE(mouvement.valeur(QStringLiteral("document_type")), Valeur("production"));
    QCOMPARE(mouvement.valeur(QStringLiteral("employe_id")),
             Valeur(m_sessions[QStringLiteral("employeAvec")].uid));
    const Carte stock = lire(QStringLiteral("boutiques/b1/stocks/p1"));
    QCOMPARE(stock.valeur(QStringLiteral("qte_totale")), Valeur(100));
    QCOMPARE(stock.valeur(QStringLiteral("qte_disponible")), Valeur(100));
    QCOMPARE(stock.valeur(QStringLiteral("par_emplacement")), Valeur(Carte{{"A", 100}}));
    // (50 × 100 + 50 × 200) ÷ 100.
    const Carte article = lire(QStringLiteral("boutiques/b1/articles/p1"));
    QCOMPARE(article.valeur(QStringLiteral("config_achat")).carte().valeur(QStringLiteral("prp_enc")),
             Valeur(150));

    // Closed again: refused, the run as the first closing left it.
    const auto encore = cloturer(QStringLiteral("proprietaire"), arguments(10));
    QCOMPARE(encore.message(), QStringLiteral("Cette production est déjà clôturée."));
    QCOMPARE(lire(QStringLiteral("boutiques/b1/productions/r1")), production);
    QCOMPARE(lire(QStringLiteral("boutiques/b1/stocks/p1")), stock);
}

void TestClotureProduction::refus_data()
{
    // The order of the columns must match the order of the values streamed into each row, and
    // refus fetches them by these names.
    QTest::addColumn<QString>("role");
    QTest::addColumn<Carte>("donnees");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    QTest::newRow("employé sans gerer_productions")
        << "employeSans" << arguments() << "PERMISSION_DENIED"
        << "Vous n'avez pas la permission de gérer les productions.";
    QTest::newRow("production absente") << "proprietaire" << arguments(50, "A", "r9") << "NOT_FOUND"
                                        << "Production introuvable.";
    QTest::newRow("quantité nulle") << "proprietaire" << arguments(0) << "INVALID_ARGUMENT"
                                    << "La quantité produite doit être supérieure à 0.";
    QTest::newRow("quantité négative") << "proprietaire" << arguments(-1.5) << "INVALID_ARGUMENT"
                                       << "La quantité produite doit être supérieure à 0.";
    QTest::newRow("emplacement inactif") << "proprietaire" << arguments(50, "I") << "FAILED_PRECONDITION"
                                         << "Emplacement de destination introuvable ou inactif.";
    QTest::newRow("emplacement absent") << "proprietaire" << arguments(50, "Z") << "FAILED_PRECONDITION"
                                        << "Emplacement de destination introuvable ou inactif.";
}

// A refused closing writes nothing.
void TestClotureProduction::refus()
{
    QFETCH(QString, role);
    QFETCH(Carte, donnees);
    QFETCH(QString, statut);
    QFETCH(QString, message);
    // Read before the call so that whole documents can be compared afterwards. The row about r9
    // checks r1 too, which must not be closed in its place.
    const Carte production = lire(QStringLiteral("boutiques/b1/productions/r1"));
    const Carte stock = lire(QStringLiteral("boutiques/b1/stocks/p1"));
    const auto r = cloturer(role, donnees);
    QCOMPARE(r.statut(), statut);
    QCOMPARE(r.message(), message);
    QCOMPARE(lire(QStringLiteral("boutiques/b1/productions/r1")), production);
    QCOMPARE(lire(QStringLiteral("boutiques/b1/stocks/p1")), stock);
}

// Supplies a main with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestClotureProduction)
#include "test_cloture_production.moc"
