/*
 * Drives the sponsorship, reset and reference-seeding functions from the client side and checks
 * the outcome both in the HTTP reply and in the stored documents. The tests share one running
 * server, three accounts and two sponsor documents, which initTestCase must set up first. A
 * typical test writes its starting state straight into the store, calls a function over HTTP with
 * one account's token, then reads the store again. Stored data survives from one test to the next,
 * so tests take a fresh shop for each case, and the seeding tests work in projects of their own.
 */
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "backend/http/json_appel.h"
#include "backend/semis_references.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "client_services.h"
#include "tests/backend/ecritures_essai.h"

// The shop owner's functions over HTTP against the real backend, and the seeding of the reference
// collections (directly and through the admin command).
class TestFonctionsBoutique : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this slot once before the others, then the test slots in the order of
    // declaration.
    void initTestCase();
    // Not a test of its own: QTest calls a slot ending in _data to fill the table, then runs the
    // slot of the same name once for each row.
    void parrainage_data();
    void parrainage();
    void parrainageUnique();
    void associationAUnDealer();
    void nomDuParrain();
    void reinitialisation();
    void reinitialisationReserveeAuProprietaire_data();
    void reinitialisationReserveeAuProprietaire();
    void semisReferentielsVides();
    void semisLaisseLesCollectionsRemplies();
    void commandeSemerReferences();

private:
    ReponseServices appeler(const QString& nom, const Carte& donnees, const QString& jeton);
    void ecrire(const QString& chemin, const Carte& champs, const QString& projetVise = projet);
    std::optional<Carte> lire(const QString& chemin, const QString& projetVise = projet);
    QList<DocumentStocke> collection(const QString& nom, const QString& projetVise);
    // A new shop of the owner, with its name.
    QString nouvelleBoutique();

    // Created in initTestCase and kept until the test object goes, so a document written by one
    // test is still there for the following ones.
    std::unique_ptr<ClientServices> m_client;
    // Owner of the shops made by nouvelleBoutique.
    SessionTest m_proprietaire;
    // Listed in membres_ids of those shops without owning them; also the owner of
    // boutiques/marraine.
    SessionTest m_membre;
    // Absent from membres_ids, so to a new shop this account is a stranger until a test writes it
    // under the shop's employes.
    SessionTest m_employe;
    // Number of shops made so far; it only grows, so an id is never handed out twice in a run.
    int m_boutiques = 0;
};

void TestFonctionsBoutique::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    m_proprietaire = m_client->inscrire(QStringLiteral("proprietaire@boutique.fr"));
    m_membre = m_client->inscrire(QStringLiteral("membre@boutique.fr"));
    m_employe = m_client->inscrire(QStringLiteral("employe@boutique.fr"));
    // Two sponsors, one of each kind: DEAL-77 leads to a dealer and BOUT-12 to a shop. Several
    // tests rely on these codes, so changing one here means changing them there too.
    ecrire(QStringLiteral("reseau/dealer-1"),
           {{QStringLiteral("nom"), "Dealer Un"}, {QStringLiteral("code_parrain"), "DEAL-77"}});
    ecrire(QStringLiteral("boutiques/marraine"),
           {{QStringLiteral("proprietaire_uid"), m_membre.uid}, {QStringLiteral("code_parrain"), "BOUT-12"}});
}

// Calls a function by name: the arguments travel as JSON under "data", the account is given by the
// bearer token, and a successful answer is found under "result".
ReponseServices TestFonctionsBoutique::appeler(const QString& nom, const Carte& donnees, const QString& jeton)
{
    // versJsonAppel converts the typed map to the JSON form of a call, so a test can write its
    // arguments as a plain Carte.
    const JsonTest corps = {{"data", versJsonAppel(Valeur(donnees))}};
    // The project in this path has to be the one ecrire and lire use by default, otherwise the
    // functions would not find the documents the tests prepare.
    return m_client->envoyer(
        "POST", QStringLiteral("/talvo-dev/us-central1/") + nom, QByteArray::fromStdString(corps.dump()),
        {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + jeton.toUtf8()}});
}

// Writes straight into the store, without a token or an HTTP request, so a test can set up any
// state whoever owns the document.
void TestFonctionsBoutique::ecrire(const QString& chemin, const Carte& champs, const QString& projetVise)
{
    // The lambda captures locals by reference, here and in the two readers below, which is sound
    // only because surServeur returns after the lambda has run.
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = champs;
        s.magasin().valider(projetVise, {e});
    });
}

// Reads one document from the store, past the HTTP layer. An absent document gives nullopt, which
// tests use to check deletions; callers that dereference the result directly must know that the
// document exists.
std::optional<Carte> TestFonctionsBoutique::lire(const QString& chemin, const QString& projetVise)
{
    std::optional<DocumentStocke> document;
    m_client->surServeur([&](ServeurBackend& s) { document = s.magasin().lire(projetVise, chemin); });
    return document ? std::optional<Carte>(document->champs) : std::nullopt;
}

QList<DocumentStocke> TestFonctionsBoutique::collection(const QString& nom, const QString& projetVise)
{
    QList<DocumentStocke> documents;
    m_client->surServeur([&](ServeurBackend& s) {
        // Only the collection name is set: no filter, order or limit.
        RequeteStructuree requete;
        requete.collectionId = nom;
        documents = s.magasin().executer(projetVise, requete).documents;
    });
    return documents;
}

// Returns the id, not the path: the first call gives boutique-1, stored at boutiques/boutique-1. A
// sponsor can be set only once per shop, so tests that name one need a new shop each time.
QString TestFonctionsBoutique::nouvelleBoutique()
{
    const QString id = QStringLiteral("boutique-%1").arg(++m_boutiques);
    ecrire(QStringLiteral("boutiques/") + id,
           {{QStringLiteral("nom_enc"), "Chez Awa"},
            {QStringLiteral("proprietaire_uid"), m_proprietaire.uid},
            {QStringLiteral("membres_ids"), Liste{m_proprietaire.uid, m_membre.uid}}});
    return id;
}

// champ is the shop field expected to receive the sponsor's id, and parrain is that id. An empty
// statut and message stand for success; an empty champ means that neither sponsor field may be
// set.
void TestFonctionsBoutique::parrainage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("champ");
    QTest::addColumn<QString>("parrain");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    QTest::newRow("code d'un dealer") << "DEAL-77"
                                      << "dealer_parrain_id"
                                      << "dealer-1"
                                      << ""
                                      << "";
    // The stored code is DEAL-77, so this row passes only if blanks around the code and letter
    // case are ignored.
    QTest::newRow("code d'un dealer en minuscules, avec des blancs") << "  deal-77 "
                                                                     << "dealer_parrain_id"
                                                                     << "dealer-1"
                                                                     << ""
                                                                     << "";
    QTest::newRow("code d'une boutique") << "BOUT-12"
                                         << "parrain_boutique_id"
                                         << "marraine"
                                         << ""
                                         << "";
    QTest::newRow("code inconnu") << "ZZZ"
                                  << ""
                                  << ""
                                  << "NOT_FOUND"
                                  << "Code de parrainage inconnu.";
    // Blanks alone count as no code at all, which is a different error from a code that matches
    // nobody.
    QTest::newRow("code vide") << "   "
                               << ""
                               << ""
                               << "INVALID_ARGUMENT"
                               << "Saisissez un code de parrainage.";
}

void TestFonctionsBoutique::parrainage()
{
    QFETCH(QString, code);
    QFETCH(QString, champ);
    QFETCH(QString, parrain);
    QFETCH(QString, statut);
    QFETCH(QString, message);
    const QString boutique = nouvelleBoutique();
    const auto r = appeler(QStringLiteral("associerParrainage"),
                           {{QStringLiteral("boutiqueId"), boutique}, {QStringLiteral("codeParrain"), code}},
                           m_proprietaire.jeton);
    QCOMPARE(r.statut(), statut);
    QCOMPARE(r.message(), message);
    const Carte apres = lire(QStringLiteral("boutiques/") + boutique).value_or(Carte());
    // The name must survive the call: naming a sponsor adds a field to the shop and does not
    // replace the document.
    QCOMPARE(apres.valeur(QStringLiteral("nom_enc")), Valeur("Chez Awa"));
    // Both fields are checked in each row. For BOUT-12, parrain_boutique_id must hold "marraine"
    // while dealer_parrain_id stays unset; for ZZZ, champ is empty, matches neither name, and both
    // must be unset.
    for (const QString& c : {QStringLiteral("dealer_parrain_id"), QStringLiteral("parrain_boutique_id")})
        QCOMPARE(apres.valeur(c), c == champ ? Valeur(parrain) : Valeur());
}

// Only the owner names a sponsor, once; a shop cannot sponsor itself.
void TestFonctionsBoutique::parrainageUnique()
{
    const QString boutique = nouvelleBoutique();
    const Carte avecDealer{{QStringLiteral("boutiqueId"), boutique},
                           {QStringLiteral("codeParrain"), "DEAL-77"}};
    // The refused attempt comes first on purpose of the check that follows: had it stored a
    // sponsor, the owner's call on the same shop would fail instead of answering 200.
    const auto parMembre = appeler(QStringLiteral("associerParrainage"), avecDealer, m_membre.jeton);
    QCOMPARE(parMembre.statut(), QStringLiteral("PERMISSION_DENIED"));
    QCOMPARE(parMembre.message(),
             QStringLiteral("Seul le propriétaire de la boutique peut indiquer son parrain."));
    QCOMPARE(appeler(QStringLiteral("associerParrainage"), avecDealer, m_proprietaire.jeton).code, 200);

    // The second code belongs to a shop while the first belonged to a dealer, so the limit of one
    // sponsor holds across the two fields and not just within one.
    const auto deuxieme =
        appeler(QStringLiteral("associerParrainage"),
                {{QStringLiteral("boutiqueId"), boutique}, {QStringLiteral("codeParrain"), "BOUT-12"}},
                m_proprietaire.jeton);
    QCOMPARE(deuxieme.statut(), QStringLiteral("FAILED_PRECONDITION"));
    QCOMPARE(deuxieme.message(), QStringLiteral("Cette boutique a déjà un parrain."));
    const Carte apres = lire(QStringLiteral("boutiques/") + boutique).value_or(Carte());
    QCOMPARE(apres.valeur(QStringLiteral("dealer_parrain_id")), Valeur("dealer-1"));
    QVERIFY(!apres.contient(QStringLiteral("parrain_boutique_id")));

    const QString autre = nouvelleBoutique();
    // Gives the shop a code of its own, so that the code sent below resolves to the very shop that
    // sends it.
    ecrire(QStringLiteral("boutiques/") + autre, {{QStringLiteral("proprietaire_uid"), m_proprietaire.uid},
                                                  {QStringLiteral("code_parrain"), "MOI-1"}});
    const auto soiMeme =
        appeler(QStringLiteral("associerParrainage"),
                {{QStringLiteral("boutiqueId"), autre}, {QStringLiteral("codeParrain"), "MOI-1"}},
                m_proprietaire.jeton);
    QCOMPARE(soiMeme.message(), QStringLiteral("Une boutique ne peut pas être son propre parrain."));

    // The sponsor code is valid here, so the error can come only from the shop. An unknown code
    // also answers NOT_FOUND, hence the check on the message as well.
    const auto inconnue =
        appeler(QStringLiteral("associerParrainage"),
                {{QStringLiteral("boutiqueId"), "absente"}, {QStringLiteral("codeParrain"), "DEAL-77"}},
                m_proprietaire.jeton);
    QCOMPARE(inconnue.statut(), QStringLiteral("NOT_FOUND"));
    QCOMPARE(inconnue.message(), QStringLiteral("Boutique introuvable."));
}

// associerBoutiqueDealer answers the sponsor's name and lists the shop with the dealer, once; a dealer
// that is no longer active is refused.
void TestFonctionsBoutique::associationAUnDealer()
{
    // Starts with a count of 4 and no boutiques_ids, so the association has to create the list and
    // raise the existing count.
    ecrire(QStringLiteral("reseau/dealer-2"), {{QStringLiteral("nom"), "Dealer Deux"},
                                               {QStringLiteral("code_parrain"), "DEAL-88"},
                                               {QStringLiteral("statut"), "actif"},
                                               {QStringLiteral("nb_boutiques_total"), 4}});
    ecrire(QStringLiteral("reseau/dealer-3"), {{QStringLiteral("nom"), "Dealer Trois"},
                                               {QStringLiteral("code_parrain"), "DEAL-99"},
                                               {QStringLiteral("statut"), "inactif"}});
    const QString boutique = nouvelleBoutique();
    const auto inactif =
        appeler(QStringLiteral("associerBoutiqueDealer"),
                {{QStringLiteral("boutiqueId"), boutique}, {QStringLiteral("codeParrain"), "DEAL-99"}},
                m_proprietaire.jeton);
    QCOMPARE(inactif.statut(), QStringLiteral("FAILED_PRECONDITION"));
    QCOMPARE(inactif.message(), QStringLiteral("Ce code de parrainage n'est plus actif."));
    // The refusal must leave no trace, since the next call names another dealer for this same shop
    // and would otherwise be turned down.
    QVERIFY(!lire(QStringLiteral("boutiques/") + boutique)->contient(QStringLiteral("dealer_parrain_id")));

    const auto r =
        appeler(QStringLiteral("associerBoutiqueDealer"),
                {{QStringLiteral("boutiqueId"), boutique}, {QStringLiteral("codeParrain"), "deal-88"}},
                m_proprietaire.jeton);
    // On failure the raw reply is printed, which shows the server's error rather than a bare
    // mismatch.
    QVERIFY2(r.code == 200, r.brut.constData());
    QCOMPARE(QString::fromStdString(r.json["result"]["dealerNom"].get<std::string>()),
             QStringLiteral("Dealer Deux"));
    // Both sides of the link are checked: the dealer lists the shop and its count goes from 4 to
    // 5, and the shop points back to dealer-2.
    const Carte dealer = *lire(QStringLiteral("reseau/dealer-2"));
    QCOMPARE(dealer.valeur(QStringLiteral("boutiques_ids")), Valeur(Liste{Valeur(boutique)}));
    QCOMPARE(dealer.valeur(QStringLiteral("nb_boutiques_total")), Valeur(5));
    QCOMPARE(lire(QStringLiteral("boutiques/") + boutique)->valeur(QStringLiteral("dealer_parrain_id")),
             Valeur("dealer-2"));
    // Repeating the same dealer is refused like any second sponsor, and the count must stay at 5
    // instead of reaching 6.
    const auto encore =
        appeler(QStringLiteral("associerBoutiqueDealer"),
                {{QStringLiteral("boutiqueId"), boutique}, {QStringLiteral("codeParrain"), "DEAL-88"}},
                m_proprietaire.jeton);
    QCOMPARE(encore.message(), QStringLiteral("Cette boutique a déjà un parrain."));
    QCOMPARE(lire(QStringLiteral("reseau/dealer-2"))->valeur(QStringLiteral("nb_boutiques_total")),
             Valeur(5));
}

// The sponsor's name and kind for the shop's members; nulls without a sponsor; others refused.
void TestFonctionsBoutique::nomDuParrain()
{
    const QString parDealer = nouvelleBoutique();
    QCOMPARE(appeler(QStringLiteral("associerParrainage"),
                     {{QStringLiteral("boutiqueId"), parDealer}, {QStringLiteral("codeParrain"), "DEAL-77"}},
                     m_proprietaire.jeton)
                 .code,
             200);
    const QString parBoutique = nouvelleBoutique();
    // marraine was created without a name; it gets one here because the name is what
    // resoudreNomParrain answers. The code is written again with it, as the next call looks the
    // shop up by BOUT-12.
    ecrire(QStringLiteral("boutiques/marraine"), {{QStringLiteral("proprietaire_uid"), m_membre.uid},
                                                  {QStringLiteral("code_parrain"), "BOUT-12"},
                                                  {QStringLiteral("nom_enc"), "La Marraine"}});
    QCOMPARE(
        appeler(QStringLiteral("associerParrainage"),
                {{QStringLiteral("boutiqueId"), parBoutique}, {QStringLiteral("codeParrain"), "BOUT-12"}},
                m_proprietaire.jeton)
            .code,
        200);
    const QString sansParrain = nouvelleBoutique();
    const auto nom = [&](const QString& boutique, const SessionTest& qui) {
        return appeler(QStringLiteral("resoudreNomParrain"), {{QStringLiteral("boutiqueId"), boutique}},
                       qui.jeton);
    };
    // Asked by a member who is not the owner: reading the sponsor's name needs membership only,
    // while naming the sponsor needs ownership.
    const auto dealer = nom(parDealer, m_membre);
    QVERIFY(dealer.json["result"]["nom"] == "Dealer Un");
    QVERIFY(dealer.json["result"]["type"] == "dealer");
    const auto boutique = nom(parBoutique, m_proprietaire);
    QVERIFY(boutique.json["result"]["nom"] == "La Marraine");
    QVERIFY(boutique.json["result"]["type"] == "boutique");
    // Having no sponsor is a normal answer with null values, not an error.
    const auto aucun = nom(sansParrain, m_proprietaire);
    QVERIFY(aucun.json["result"]["nom"].is_null() && aucun.json["result"]["type"].is_null());
    QCOMPARE(nom(parDealer, m_employe).statut(), QStringLiteral("PERMISSION_DENIED"));
}

// The business records go, at any depth; the shop document, the credit and wallet histories and the
// other shops stay.
void TestFonctionsBoutique::reinitialisation()
{
    const QString boutique = nouvelleBoutique();
    const QString racine = QStringLiteral("boutiques/") + boutique;
    // Kept in a variable because it is also the expected result: after the reset the shop must
    // equal this map, including its plan, add-ons, billing details and balances.
    const Carte document{{QStringLiteral("nom_enc"), "Chez Awa"},
                         {QStringLiteral("proprietaire_uid"), m_proprietaire.uid},
                         {QStringLiteral("membres_ids"), Liste{m_proprietaire.uid}},
                         {QStringLiteral("secteur_id"), "s1"},
                         {QStringLiteral("infos_facturation"), Carte{{QStringLiteral("adresse"), "Akwa"}}},
                         {QStringLiteral("forfait_id"), "premium"},
                         {QStringLiteral("addons_actifs"), Liste{Carte{{QStringLiteral("addon_id"), "a1"}}}},
                         {QStringLiteral("solde_credits_talvo_enc"), 1500},
                         {QStringLiteral("wallet_enc"), 200}};
    ecrire(racine, document);
    // Paths relative to the shop. The variantes entry sits one level below an article, so deleting
    // the direct subcollections alone would not be enough.
    const QStringList effaces = {
        QStringLiteral("/articles/a1"),      QStringLiteral("/articles/a1/variantes/v1"),
        QStringLiteral("/ventes/v1"),        QStringLiteral("/stocks/a1"),
        QStringLiteral("/clients/c1"),       QStringLiteral("/employes/") + m_employe.uid,
        QStringLiteral("/compteurs/ventes"), QStringLiteral("/rdv/r1")};
    const QStringList gardes = {QStringLiteral("/mouvements_credits_talvo/m1"),
                                QStringLiteral("/mouvements_wallet/w1")};
    for (const QString& chemin : effaces + gardes)
        ecrire(racine + chemin, {{QStringLiteral("x"), 1}});
    ecrire(QStringLiteral("boutiques/marraine/articles/a1"), {{QStringLiteral("x"), 1}});
    // This neighbour's path begins with the same characters, for instance
    // boutiques/boutique-12-bis beside boutiques/boutique-12. A deletion by bare text prefix,
    // without the closing slash, would take it too.
    ecrire(racine + QStringLiteral("-bis/articles/a1"), {{QStringLiteral("x"), 1}});

    const auto r = appeler(QStringLiteral("reinitialiserBoutique"),
                           {{QStringLiteral("boutiqueId"), boutique}}, m_proprietaire.jeton);
    QCOMPARE(r.code, 200);
    // The path is passed as the failure message, since the loop alone would not tell which record
    // was wrong.
    for (const QString& chemin : effaces)
        QVERIFY2(!lire(racine + chemin), qPrintable(chemin));
    for (const QString& chemin : gardes)
        QVERIFY2(lire(racine + chemin), qPrintable(chemin));
    // Compares the whole map, so a field that was added, dropped or changed fails, and so does a
    // missing shop.
    QCOMPARE(lire(racine), std::optional<Carte>(document));
    QVERIFY(lire(QStringLiteral("boutiques/marraine/articles/a1")));
    QVERIFY(lire(racine + QStringLiteral("-bis/articles/a1")));
}

// The boutique column is a small code read by the test: empty means the shop just created, "-"
// means send no boutiqueId, and any other text is sent as the id.
void TestFonctionsBoutique::reinitialisationReserveeAuProprietaire_data()
{
    QTest::addColumn<QString>("appelant");
    QTest::addColumn<QString>("boutique");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    QTest::newRow("membre") << "membre"
                            << ""
                            << "PERMISSION_DENIED"
                            << "Seul le propriétaire de la boutique peut la réinitialiser.";
    QTest::newRow("employé") << "employe"
                             << ""
                             << "PERMISSION_DENIED"
                             << "Seul le propriétaire de la boutique peut la réinitialiser.";
    QTest::newRow("boutique inconnue") << "proprietaire"
                                       << "absente"
                                       << "NOT_FOUND"
                                       << "Boutique introuvable.";
    QTest::newRow("sans boutique") << "proprietaire"
                                   << "-"
                                   << "INVALID_ARGUMENT"
                                   << "Aucune boutique indiquée.";
}

void TestFonctionsBoutique::reinitialisationReserveeAuProprietaire()
{
    QFETCH(QString, appelant);
    QFETCH(QString, boutique);
    QFETCH(QString, statut);
    QFETCH(QString, message);
    const QString id = nouvelleBoutique();
    const QString article = QStringLiteral("boutiques/") + id + QStringLiteral("/articles/a1");
    // Registers the account as an employee of this shop, so the "employé" row checks that a real
    // employee is refused, not just a stranger.
    ecrire(QStringLiteral("boutiques/") + id + QStringLiteral("/employes/") + m_employe.uid,
           {{QStringLiteral("uid"), m_employe.uid}});
    ecrire(article, {{QStringLiteral("x"), 1}});
    // Maps the names used in the rows to tokens. QHash::value gives an empty string for a name
    // that is not listed, so a new caller in the table must be added here too.
    const QHash<QString, QString> jetons{{QStringLiteral("membre"), m_membre.jeton},
                                         {QStringLiteral("employe"), m_employe.jeton},
                                         {QStringLiteral("proprietaire"), m_proprietaire.jeton}};
    Carte donnees;
    // With "-" the map stays empty and the call carries no shop; with "absente" that id is sent
    // although the shop just made exists.
    if (boutique != QLatin1String("-"))
        donnees.inserer(QStringLiteral("boutiqueId"), boutique.isEmpty() ? id : boutique);
    const auto r = appeler(QStringLiteral("reinitialiserBoutique"), donnees, jetons.value(appelant));
    QCOMPARE(r.statut(), statut);
    QCOMPARE(r.message(), message);
    // Whatever the reason for the refusal, the article of the new shop must still be there.
    QVERIFY(lire(article));
}

// An empty project gets the four currencies, the twelve sectors and the 17 countries; a second run
// writes nothing.
void TestFonctionsBoutique::semisReferentielsVides()
{
    // A project name used by no other test, so its collections are certain to be empty at the
    // start.
    const QString p = QStringLiteral("semis-vide");
    // The return value is the number of documents written: 4 + 12 + 17 = 33, then 0 once the
    // collections are filled.
    QCOMPARE(m_client->serveur().semerReferencesSiVides(p), 4 + 12 + 17);
    QCOMPARE(m_client->serveur().semerReferencesSiVides(p), 0);

    QStringList devises;
    for (const DocumentStocke& d : collection(QStringLiteral("devises"), p))
        devises.append(d.chemin);
    // The list comparison depends on order: the query asks for none, and the documents are
    // expected in ascending order of path.
    QCOMPARE(devises, QStringList({"devises/ECO", "devises/EUR", "devises/USD", "devises/XAF"}));
    QSet<QString> secteurs;
    for (const DocumentStocke& d : collection(QStringLiteral("secteurs_activite"), p)) {
        // section with -1 takes the last part of the path, the document id. Sectors have
        // 20-character ids, unlike currencies and countries, whose ids are their codes.
        QCOMPARE(d.chemin.section(QLatin1Char('/'), -1).size(), 20);
        QCOMPARE(d.champs.valeur(QStringLiteral("actif")), Valeur(true));
        QCOMPARE(d.champs.valeur(QStringLiteral("auteur_id")), Valeur("talvo-serveur"));
        QCOMPARE(d.champs.valeur(QStringLiteral("appareil_id")), Valeur("appareil-inconnu"));
        QVERIFY(d.champs.valeur(QStringLiteral("modif_timestamp")).estHorodatage());
        // Names go into a set, so the size of 12 below also proves that no two sectors share a
        // name.
        secteurs.insert(d.champs.valeur(QStringLiteral("nom")).versTexte());
    }
    QCOMPARE(secteurs.size(), 12);
    QVERIFY(secteurs.contains(QStringLiteral("Beauté & bien-être")));
    QVERIFY(secteurs.contains(QStringLiteral("Agriculture/Elevage")));
    QCOMPARE(collection(QStringLiteral("pays"), p).size(), 17);
    const Carte cm = lire(QStringLiteral("pays/CM"), p).value_or(Carte());
    QCOMPARE(cm.valeur(QStringLiteral("devise_code_defaut")), Valeur("XAF"));
    QCOMPARE(cm.valeur(QStringLiteral("drapeau")), Valeur("🇨🇲"));
    QCOMPARE(cm.valeur(QStringLiteral("langue_defaut")), Valeur("fr"));
    // CDF and XOF are not among the starting currencies.
    QVERIFY(
        !lire(QStringLiteral("pays/CD"), p).value_or(Carte()).contient(QStringLiteral("devise_code_defaut")));
    QVERIFY(
        !lire(QStringLiteral("pays/SN"), p).value_or(Carte()).contient(QStringLiteral("devise_code_defaut")));
}

// Seeding is decided collection by collection: one document is enough for a collection to be left
// as it is, without being completed.
void TestFonctionsBoutique::semisLaisseLesCollectionsRemplies()
{
    const QString p = QStringLiteral("semis-partiel");
    ecrire(QStringLiteral("devises/XOF"), {{QStringLiteral("nom"), "Franc CFA (BCEAO)"}}, p);
    ecrire(QStringLiteral("pays/KE"), {{QStringLiteral("nom"), "Kenya"}}, p);
    // Currencies and countries each hold one document already, so the 12 sectors are the only
    // writes.
    QCOMPARE(m_client->serveur().semerReferencesSiVides(p), 12);
    QCOMPARE(collection(QStringLiteral("devises"), p).size(), 1);
    QCOMPARE(collection(QStringLiteral("pays"), p).size(), 1);
    QCOMPARE(collection(QStringLiteral("secteurs_activite"), p).size(), 12);
}

// The admin command seeds the store of a data folder; the server started on it then serves the lists.
void TestFonctionsBoutique::commandeSemerReferences()
{
    // Declared before the client so that it is destroyed after it: the folder is removed only once
    // the server using it is gone.
    QTemporaryDir dossier;
    // Runs the command to its end and returns the exit code with the printed text, trimmed so that
    // the final newline does not spoil the comparison.
    const auto semer = [&] {
        QProcess processus;
        // TALVO_BINARY_DIR is a string literal supplied by the build and joined to the path at
        // compile time; the server program must be built before this test runs.
        processus.start(QStringLiteral(TALVO_BINARY_DIR "/backend/talvo-serveur"),
                        {QStringLiteral("semer-references"), QStringLiteral("--data"), dossier.path(),
                         QStringLiteral("--projet"), QStringLiteral("p-commande")});
        processus.waitForFinished();
        return std::pair(processus.exitCode(),
                         QString::fromUtf8(processus.readAllStandardOutput()).trimmed());
    };
    // 33 is the same total as in the direct seeding, 4 + 12 + 17. The second run is a new process,
    // so its 0 shows that the first one left its documents in the folder.
    QCOMPARE(semer(), std::pair(0, QStringLiteral("33")));
    QCOMPARE(semer(), std::pair(0, QStringLiteral("0")));

    // A second server, separate from m_client, opened on the folder after the commands have
    // finished with it.
    ClientServices client(dossier.path());
    const SessionTest lecteur = client.inscrire(QStringLiteral("lecteur@boutique.fr"));
    const auto r =
        client.document("GET", QStringLiteral("p-commande"), QStringLiteral("/pays/SN"), lecteur.jeton);
    QCOMPARE(r.code, 200);
    // The document interface wraps each value with its type, hence the stringValue step between
    // the field name and its text.
    QCOMPARE(QString::fromStdString(r.json["fields"]["nom"]["stringValue"].get<std::string>()),
             QStringLiteral("Sénégal"));
}

// Supplies main with an event loop but no graphical interface. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFonctionsBoutique)
#include "test_fonctions_boutique.moc"
