/*
 * Drives a live backend through its HTTP calls and reads the documents back to check quantities,
 * lots, journal, purchase cost, supplier debt, rights and refusal messages. Fixtures go straight
 * into the server's store through ecrireDirectement, while the behaviour under test goes through
 * appeler with the token of a chosen role; lire and mouvements then fetch the outcome over the
 * document interface. initTestCase has to run first, because it creates the client, the accounts
 * and the shops that the cases share. One server and one store serve the whole run, so the stock
 * cases stay apart by taking a fresh article id from a counter.
 */
#include <algorithm>

#include <QDateTime>
#include <QTest>

#include "backend/http/json_appel.h"
#include "backend/serveur_backend.h"
#include "client_services.h"
#include "platform/values/json_rest.h"
#include "tests/backend/ecritures_essai.h"

namespace
{

// Request bodies built as a Carte take the shop from here, but the document paths and the raw JSON
// bodies spell out b1 themselves. A new id would have to be changed in those places too.
const QString idBoutique = QStringLiteral("b1");

// Works on its own copy, so the caller's movement keeps its time. Dropping the one field whose
// value can't be known beforehand lets the rest be compared as a whole map, so a surplus or
// missing field fails the test as well.
Carte sansHorodatage(Carte c)
{
    c.retirer(QStringLiteral("horodatage"));
    return c;
}

} // namespace

// The stock postings over HTTP against the real backend. Each case works on an article of its own in
// the shop b1, whose stock is first filled by two entries at location A: lot L1 of 10 (dated) and 5
// outside any lot.
class TestFonctionsStock : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase once before the test functions, and calls a slot ending in _data
    // before the slot of the same name to fill its rows. The pairs must therefore keep matching
    // names, and the column names must match those given to QFETCH.
    void initTestCase();
    void entreeRapide_data();
    void entreeRapide();
    void detteDeLEntreeRapide_data();
    void detteDeLEntreeRapide();
    void coutEtDepensesLiees();
    void depenseLieeDeuxFois();
    void sortieParEmplacementEtLot();
    void transfert_data();
    void transfert();
    void refusSansRienEcrire_data();
    void refusSansRienEcrire();
    void droits_data();
    void droits();
    void informationsLuesReseau();

private:
    // Sends corps unchanged, so the caller supplies the whole JSON text, "data" envelope included.
    // The refusal cases need this form to post bodies written by hand, such as a quantity given as
    // text.
    ReponseServices appeler(const QString& nom, const QByteArray& corps, const QString& jeton);
    ReponseServices appeler(const QString& nom, const Carte& donnees, const QString& jeton);
    void ecrireDirectement(const QString& chemin, const Carte& champs);
    // Gives nullopt for an answer other than 200, so an absent document and a refused read look
    // alike to the caller. An empty jeton means the account proprietaire.
    std::optional<Carte> lire(const QString& chemin, const QString& jeton = {});
    QList<Carte> mouvements(const QString& articleId);
    QString nouvelArticle();
    // A new article with L1 10 (dated) and 5 outside lots at A.
    QString articleApprovisionne();
    // Builds a plain valid entry that callers then extend or alter. The quantity is a Valeur so
    // that a whole number and a real reach the request with the type the row gave them.
    Carte entree(const QString& articleId, const Valeur& quantite, const QString& emplacement) const;

    // Null until initTestCase fills it; the other methods use it without a check. The test object
    // owns it, so the client lives until the end of the run.
    std::unique_ptr<ClientServices> m_client;
    // Keyed by the role names listed in initTestCase. The lookups use operator[], which inserts an
    // empty session for an unknown key, so a mistyped role shows up as a call with an empty token
    // and not as a lookup error.
    QHash<QString, SessionTest> m_sessions;
    // Number of articles created so far. It isn't reset between cases or rows, since their
    // documents stay in the shared store and a reused id would inherit old stock and movements.
    int m_articles = 0;
    // Built in local time, while the requests send 2027-06-30T00:00:00.000 without an offset. Both
    // must be read in the same zone for the lot comparisons to hold, and a change of date here has
    // to be made in those texts too.
    const Horodatage m_peremption = Horodatage::depuisQDateTime(QDateTime(QDate(2027, 6, 30), QTime(0, 0)));
};

// Accounts come first because the shop and employee documents refer to their uids. The result is
// shop b1 with an owner, a plain member and three employees of differing rights, shop b2 with an
// owner of its own, and the account reseau, which has no tie to either shop.
void TestFonctionsStock::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    // The role name serves both as the key in m_sessions and as the first part of the account's
    // login, so the names must differ from one another.
    for (const char* role :
         {"proprietaire", "membre", "autre", "employeSans", "employeAvec", "employePrix", "reseau"})
        m_sessions.insert(QString::fromLatin1(role),
                          m_client->inscrire(QString::fromLatin1(role) + QStringLiteral("@stock.fr")));
    const QString proprietaire = m_sessions[QStringLiteral("proprietaire")].uid;
    ecrireDirectement(
        QStringLiteral("boutiques/b1"),
        {{QStringLiteral("proprietaire_uid"), proprietaire},
         {QStringLiteral("membres_ids"), Liste{proprietaire, m_sessions[QStringLiteral("membre")].uid}}});
    // This account really owns a shop, just not b1. That lets droits show that ownership elsewhere
    // opens nothing here.
    const QString autre = m_sessions[QStringLiteral("autre")].uid;
    ecrireDirectement(QStringLiteral("boutiques/b2"), {{QStringLiteral("proprietaire_uid"), autre},
                                                       {QStringLiteral("membres_ids"), Liste{autre}}});

    // Holds one permission set to false and leaves the other two out. The same employee thus
    // covers two ways of lacking a right: an explicit false for the entry, and an absent key for
    // the withdrawal and the transfer.
    const Carte refusees{{QStringLiteral("enregistrer_entree_rapide"), false}};
    const Carte accordees{{QStringLiteral("enregistrer_entree_rapide"), true},
                          {QStringLiteral("enregistrer_sortie_stock"), true},
                          {QStringLiteral("transfert_intra_boutique"), true}};
    // Starts from accordees because the price permission comes on top of the entry permission. The
    // employee who has just accordees may post an entry but is refused once the entry carries a
    // price or a supplier of its own.
    Carte avecPrix = accordees;
    avecPrix.inserer(QStringLiteral("voir_modifier_prix_achat_entree_rapide"), true);
    const QList<QPair<QString, Carte>> employes = {{QStringLiteral("employeSans"), refusees},
                                                   {QStringLiteral("employeAvec"), accordees},
                                                   {QStringLiteral("employePrix"), avecPrix}};
    // The account's uid is used as the document id and repeated as a field, and the rights sit
    // under permissions, then stock. A right placed at another level would make the allowed rows
    // of droits fail.
    for (const auto& [role, stock] : employes)
        ecrireDirectement(QStringLiteral("boutiques/b1/employes/") + m_sessions[role].uid,
                          {{QStringLiteral("uid"), m_sessions[role].uid},
                           {QStringLiteral("permissions"), Carte{{QStringLiteral("stock"), stock}}}});
}

// Identifies the caller by the bearer token alone: the body holds no user id, so changing jeton is
// what changes the acting role.
ReponseServices TestFonctionsStock::appeler(const QString& nom, const QByteArray& corps, const QString& jeton)
{
    return m_client->envoyer(
        "POST", QStringLiteral("/talvo-dev/us-central1/") + nom, corps,
        {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + jeton.toUtf8()}});
}

// Puts donnees under the "data" key in the JSON form used by calls, then hands the text to the
// other overload. An empty Carte is accepted too, for a function that takes no argument.
ReponseServices TestFonctionsStock::appeler(const QString& nom, const Carte& donnees, const QString& jeton)
{
    const JsonTest corps = {{"data", versJsonAppel(Valeur(donnees))}};
    return appeler(nom, QByteArray::fromStdString(corps.dump()), jeton);
}

// Writes one document into the store without going through a function, so no movement is
// journalled and no right is tested. That is what makes it fit for fixtures. The lambda holds
// chemin and champs by reference and so relies on surServeur finishing the work before it returns.
void TestFonctionsStock::ecrireDirectement(const QString& chemin, const Carte& champs)
{
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = champs;
        s.magasin().valider(projet, {e});
    });
}

// The read goes through the document interface with a token, so it also depends on what that
// account may see. Documents outside the shop, such as those under reseau, are read with the token
// of the account they belong to.
std::optional<Carte> TestFonctionsStock::lire(const QString& chemin, const QString& jeton)
{
    const auto r =
        m_client->document("GET", projet, QLatin1Char('/') + chemin,
                           jeton.isEmpty() ? m_sessions[QStringLiteral("proprietaire")].jeton : jeton);
    if (r.code != 200)
        return std::nullopt;
    return champsDepuisJsonRest(r.json["fields"]);
}

// Asks shop b1 for the movements whose article_id matches, and returns their fields without their
// ids. The query sets no order, so callers must search, count or sort and not rely on a position
// unless there is a single movement.
QList<Carte> TestFonctionsStock::mouvements(const QString& articleId)
{
    // "from" is an array holding one object, hence the three pairs of braces: one for the key and
    // value, one for the object and one for the array.
    const JsonTest requete = {{"structuredQuery",
                               {{"from", {{{"collectionId", "mouvements_stock"}}}},
                                {"where",
                                 {{"fieldFilter",
                                   {{"field", {{"fieldPath", "article_id"}}},
                                    {"op", "EQUAL"},
                                    {"value", ClientServices::texteRest(articleId)}}}}}}}};
    const auto r = m_client->document("POST", projet, QStringLiteral("/boutiques/b1:runQuery"),
                                      m_sessions[QStringLiteral("proprietaire")].jeton, requete);
    QList<Carte> liste;
    // An element of the answer may come without a document, as happens when a query matches
    // nothing. Skipping it gives an empty list in that case, which the checks for zero movements
    // need.
    for (const auto& element : r.json)
        if (element.contains("document"))
            liste.append(champsDepuisJsonRest(element["document"]["fields"]));
    return liste;
}

// Gives art-1, art-2 and so on, and writes a bare article: no purchase price, supplier, alert
// threshold or stock document. Cases that need one of these write it afterwards.
QString TestFonctionsStock::nouvelArticle()
{
    const QString id = QStringLiteral("art-%1").arg(++m_articles);
    ecrireDirectement(QStringLiteral("boutiques/b1/articles/") + id,
                      {{QStringLiteral("nom"), id}, {QStringLiteral("type"), "physique"}});
    return id;
}

// The payment mode defaults to supplier credit, and the list of expenses is present but empty.
// With an article from nouvelArticle, which names no supplier, a case has to add one before it can
// look at a debt.
Carte TestFonctionsStock::entree(const QString& articleId,
                                 const Valeur& quantite,
                                 const QString& emplacement) const
{
    return {{QStringLiteral("boutiqueId"), idBoutique},
            {QStringLiteral("articleId"), articleId},
            {QStringLiteral("quantite"), quantite},
            {QStringLiteral("emplacementId"), emplacement},
            {QStringLiteral("modePaiement"), "credit_fournisseur"},
            {QStringLiteral("chargesLiees"), Liste{}},
            {QStringLiteral("appareilId"), "appareil-test"}};
}

// Fills the stock through real calls, so the article also starts with two movements made by
// proprietaire; the counts of 2 and 3 in the cases below rest on that. QVERIFY can't be used here
// because it returns without a value, so a failed call gives an empty id that callers must test.
QString TestFonctionsStock::articleApprovisionne()
{
    const QString article = nouvelArticle();
    const QString jeton = m_sessions[QStringLiteral("proprietaire")].jeton;
    // Location A ends at 15 and lot L1 at 10. The 5 outside lots are stored nowhere as such: they
    // are the difference between the two.
    Carte avecLot = entree(article, 10, QStringLiteral("A"));
    avecLot.inserer(QStringLiteral("numLot"), "L1");
    avecLot.inserer(QStringLiteral("dateExpiration"), "2027-06-30T00:00:00.000");
    if (appeler(QStringLiteral("enregistrerEntreeRapide"), avecLot, jeton).code != 200 ||
        appeler(QStringLiteral("enregistrerEntreeRapide"), entree(article, 5, QStringLiteral("A")), jeton)
                .code != 200)
        return {};
    return article;
}

void TestFonctionsStock::entreeRapide_data()
{
    QTest::addColumn<Valeur>("quantite");
    QTest::addColumn<Valeur>("cumul");
    // Also switches on the expiry date, serial number, delivery note and notes, so the row without
    // a lot checks that these stay absent or null.
    QTest::addColumn<bool>("avecLot");
    QTest::newRow("sans lot") << Valeur(5) << Valeur(10) << false;
    QTest::newRow("avec lot, cumulé dans le même lot") << Valeur(5) << Valeur(10) << true;
    // 2.5 posted twice makes 5.0, and the expected sum is written as a real like its terms.
    QTest::newRow("quantité réelle") << Valeur(2.5) << Valeur(5.0) << true;
}

// Two identical entries: the stock document adds them up, each is journalled.
void TestFonctionsStock::entreeRapide()
{
    QFETCH(Valeur, quantite);
    QFETCH(Valeur, cumul);
    QFETCH(bool, avecLot);
    const QString article = nouvelArticle();
    Carte donnees = entree(article, quantite, QStringLiteral("A"));
    if (avecLot) {
        donnees.inserer(QStringLiteral("numLot"), "L1");
        donnees.inserer(QStringLiteral("dateExpiration"), "2027-06-30T00:00:00.000");
        donnees.inserer(QStringLiteral("numSerie"), "S-9");
        donnees.inserer(QStringLiteral("numeroBl"), "BL-7");
        donnees.inserer(QStringLiteral("notes"), "livraison du matin");
    }
    const QString jeton = m_sessions[QStringLiteral("proprietaire")].jeton;
    // The server's time, kept to the millisecond as the server stamps it.
    const Horodatage avant =
        Horodatage::depuisMillisecondes(m_client->horlogeDocuments().maintenant().millisecondes());
    // The first call finds no stock document and the second finds the one just written, so both
    // creation and addition are covered. With 5 posted twice and a lot, the lot list must hold one
    // element of 10 and not two of 5.
    for (int i = 0; i < 2; ++i) {
        const auto r = appeler(QStringLiteral("enregistrerEntreeRapide"), donnees, jeton);
        QCOMPARE(r.code, 200);
    }

    // Compared as a whole document: a field too many fails the case. Without a lot the "lots" key
    // must be missing altogether, not present as an empty list.
    Carte attendu{{QStringLiteral("qte_totale"), cumul},
                  {QStringLiteral("qte_disponible"), cumul},
                  {QStringLiteral("par_emplacement"), Carte{{QStringLiteral("A"), cumul}}},
                  {QStringLiteral("alerte_active"), false}}; // the article sets no threshold
    if (avecLot)
        attendu.inserer(QStringLiteral("lots"), Liste{Carte{{QStringLiteral("num_lot"), "L1"},
                                                            {QStringLiteral("qte"), cumul},
                                                            {QStringLiteral("date_exp"), m_peremption},
                                                            {QStringLiteral("emplacement_id"), "A"},
                                                            {QStringLiteral("num_serie"), "S-9"},
                                                            {QStringLiteral("numero_bl"), "BL-7"}}});
    // Both sides are optionals, so a missing document is reported as a difference and nothing is
    // dereferenced.
    QCOMPARE(lire(QStringLiteral("boutiques/b1/stocks/") + article), std::optional<Carte>(attendu));

    const QList<Carte> journal = mouvements(article);
    QCOMPARE(journal.size(), 2);
    // A movement records its own quantity, 5 and not the running 10. Fields with no value must be
    // there as null, which is what Valeur() and nullptr stand for. The serial number and delivery
    // note belong to the lot and are not expected here.
    const Carte mouvement{{QStringLiteral("type"), "entree_rapide"},
                          {QStringLiteral("article_id"), article},
                          {QStringLiteral("qte"), quantite},
                          {QStringLiteral("emplacement_src_id"), nullptr},
                          {QStringLiteral("emplacement_dest_id"), "A"},
                          {QStringLiteral("employe_id"), m_sessions[QStringLiteral("proprietaire")].uid},
                          {QStringLiteral("num_lot"), avecLot ? Valeur("L1") : Valeur()},
                          {QStringLiteral("document_lie_id"), nullptr},
                          {QStringLiteral("document_type"), nullptr},
                          {QStringLiteral("motif"), nullptr},
                          {QStringLiteral("notes"), avecLot ? Valeur("livraison du matin") : Valeur()}};
    // The two movements differ in nothing but their time, so the order in which they arrive
    // doesn't matter. The time is checked apart: it must be a real timestamp and not earlier than
    // the moment taken before the first call.
    for (const Carte& m : journal) {
        QCOMPARE(sansHorodatage(m), mouvement);
        const Valeur& horodatage = m.valeur(QStringLiteral("horodatage"));
        QVERIFY(horodatage.estHorodatage());
        QVERIFY(horodatage.versHorodatage() >= avant);
    }
}

void TestFonctionsStock::detteDeLEntreeRapide_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("avecOverride");
    QTest::addColumn<Valeur>("detteF1");
    QTest::addColumn<Valeur>("detteF2");
    // 4 units at the article's own price of 250 make 1000, owed to f1.
    QTest::newRow("à crédit, fournisseur et prix de l'article")
        << "credit_fournisseur" << false << Valeur(1000) << Valeur(0);
    // The values given in the request replace both the price and the supplier: 4 × 300 = 1200 goes
    // to f2, and f1 stays at 0.
    QTest::newRow("à crédit, fournisseur et prix saisis")
        << "credit_fournisseur" << true << Valeur(0) << Valeur(1200);
    // The last two modes create no debt. The administration row sends a price and a supplier as
    // well, to show that the mode decides and not the presence of a supplier.
    QTest::newRow("payée en caisse") << "liquide_caisse" << false << Valeur(0) << Valeur(0);
    QTest::newRow("par l'administration") << "administration" << true << Valeur(0) << Valeur(0);
}

// An entry on credit raises its supplier's debt by q × the entry's price.
void TestFonctionsStock::detteDeLEntreeRapide()
{
    QFETCH(QString, mode);
    QFETCH(bool, avecOverride);
    QFETCH(Valeur, detteF1);
    QFETCH(Valeur, detteF2);
    // f1 and f2 are shared by the rows, so their balances go back to 0 each time. Otherwise the
    // 1000 owed after the first row would still be there when the second expects 0.
    for (const char* f : {"f1", "f2"})
        ecrireDirectement(QStringLiteral("boutiques/b1/fournisseurs/") + QString::fromLatin1(f),
                          {{QStringLiteral("solde_dette_enc"), 0}});
    const QString article = nouvelArticle();
    // Gives the article its main supplier and price, which apply when the request names neither.
    ecrireDirectement(
        QStringLiteral("boutiques/b1/articles/") + article,
        {{QStringLiteral("type"), "physique"},
         {QStringLiteral("config_achat"), Carte{{QStringLiteral("fournisseur_principal_id"), "f1"},
                                                {QStringLiteral("prix_achat_principal_enc"), 250}}}});
    Carte donnees = entree(article, 4, QStringLiteral("A"));
    donnees[QStringLiteral("modePaiement")] = mode;
    if (avecOverride) {
        donnees.inserer(QStringLiteral("prixAchatOverride"), 300);
        donnees.inserer(QStringLiteral("fournisseurIdOverride"), "f2");
    }
    QCOMPARE(appeler(QStringLiteral("enregistrerEntreeRapide"), donnees,
                     m_sessions[QStringLiteral("proprietaire")].jeton)
                 .code,
             200);
    QCOMPARE(lire(QStringLiteral("boutiques/b1/fournisseurs/f1"))->valeur(QStringLiteral("solde_dette_enc")),
             detteF1);
    QCOMPARE(lire(QStringLiteral("boutiques/b1/fournisseurs/f2"))->valeur(QStringLiteral("solde_dette_enc")),
             detteF2);
}

// Stock 10 at PRP 100, entry of 10 at the main price 200 with 1 000 of expenses: PRP (1 000 + 2 000 +
// 1 000) ÷ 20; the expense is linked to the movement, which names the main supplier.
void TestFonctionsStock::coutEtDepensesLiees()
{
    const QString article = nouvelArticle();
    // prf_enc starts at 90, apart from prp_enc, so the check below shows that it is brought to the
    // new cost and not left behind. The sale price of 450 is there for the margin.
    ecrireDirectement(
        QStringLiteral("boutiques/b1/articles/") + article,
        {{QStringLiteral("nom"), article},
         {QStringLiteral("type"), "physique"},
         {QStringLiteral("infos_generales"), Carte{{QStringLiteral("prix_vente_ht"), 450}}},
         {QStringLiteral("config_achat"), Carte{{QStringLiteral("fournisseur_principal_id"), "f1"},
                                                {QStringLiteral("prix_achat_principal_enc"), 200},
                                                {QStringLiteral("prp_enc"), 100},
                                                {QStringLiteral("prf_enc"), 90}}}});
    // Written directly so that the opening 10 units leave no movement, which is why the journal is
    // expected to hold exactly one later on.
    ecrireDirectement(QStringLiteral("boutiques/b1/stocks/") + article,
                      {{QStringLiteral("qte_totale"), 10},
                       {QStringLiteral("qte_disponible"), 10},
                       {QStringLiteral("par_emplacement"), Carte{{QStringLiteral("A"), 10}}}});
    const QString charge = QStringLiteral("charge-") + article;
    ecrireDirectement(QStringLiteral("boutiques/b1/charges/") + charge,
                      {{QStringLiteral("libelle"), "Transport"}, {QStringLiteral("montant_enc"), 1000}});
    Carte donnees = entree(article, 10, QStringLiteral("A"));
    // Counting the expense twice would give (1 000 + 2 000 + 2 000) ÷ 20 = 250, so the cost of 200
    // checked below also proves that the repeat is ignored.
    donnees.inserer(QStringLiteral("chargesLiees"), Liste{charge, charge}); // named twice, counted once
    QCOMPARE(appeler(QStringLiteral("enregistrerEntreeRapide"), donnees,
                     m_sessions[QStringLiteral("proprietaire")].jeton)
                 .code,
             200);

    const Carte stock = lire(QStringLiteral("boutiques/b1/stocks/") + article).value_or(Carte());
    QCOMPARE(stock.valeur(QStringLiteral("qte_totale")), Valeur(20));
    const Carte lu = lire(QStringLiteral("boutiques/b1/articles/") + article).value_or(Carte());
    const Carte achat = lu.valeur(QStringLiteral("config_achat")).carte();
    // 10 at 100 held, 10 entered at the usual 200 plus 1000 of expenses (300 each): 200 on average, the
    // cost the next sale lines carry (prf_enc) and the margin left on the sale price.
    QCOMPARE(achat.valeur(QStringLiteral("prp_enc")), Valeur(200));
    QCOMPARE(achat.valeur(QStringLiteral("prf_enc")), Valeur(200));
    // Sale price less the new cost: 450 − 200 = 250.
    QCOMPARE(achat.valeur(QStringLiteral("marge_enc")), Valeur(250));
    // The cost update must keep the other keys of config_achat, among them the main price and
    // supplier.
    QCOMPARE(achat.valeur(QStringLiteral("prix_achat_principal_enc")), Valeur(200));
    QCOMPARE(achat.valeur(QStringLiteral("fournisseur_principal_id")), Valeur("f1"));
    QVERIFY(lu.valeur(QStringLiteral("modif_timestamp")).estHorodatage());

    const QList<Carte> journal = mouvements(article);
    QCOMPARE(journal.size(), 1);
    QCOMPARE(journal[0].valeur(QStringLiteral("fournisseur_id")), Valeur("f1"));
    const Carte depense = lire(QStringLiteral("boutiques/b1/charges/") + charge).value_or(Carte());
    QCOMPARE(depense.valeur(QStringLiteral("document_lie_type")), Valeur("entree_rapide"));
    QCOMPARE(depense.valeur(QStringLiteral("libelle")), Valeur("Transport"));
    // mouvements drops the document ids, so the query is made again here, without a filter, and
    // narrowed to the article on this side. The id is the last segment of the document's name. The
    // lambda is called on the spot, so idsMouvements is the list itself.
    const auto idsMouvements = [&] {
        const JsonTest requete = {{"structuredQuery", {{"from", {{{"collectionId", "mouvements_stock"}}}}}}};
        const auto r = m_client->document("POST", projet, QStringLiteral("/boutiques/b1:runQuery"),
                                          m_sessions[QStringLiteral("proprietaire")].jeton, requete);
        QStringList ids;
        for (const auto& element : r.json)
            if (element.contains("document") &&
                champsDepuisJsonRest(element["document"]["fields"]).valeur(QStringLiteral("article_id")) ==
                    Valeur(article))
                ids.append(QString::fromStdString(element["document"]["name"].get<std::string>())
                               .section(QLatin1Char('/'), -1));
        return ids;
    }();
    // Comparing whole lists proves two things at once: the article has a single movement, and the
    // expense points to that one.
    QCOMPARE(idsMouvements, QStringList{depense.valeur(QStringLiteral("document_lie_id")).versTexte()});

    // An override price on an empty stock: the unit cost alone, a fractional one kept as a real.
    const QString neuf = nouvelArticle();
    const QString autre = QStringLiteral("charge-") + neuf;
    ecrireDirectement(QStringLiteral("boutiques/b1/charges/") + autre,
                      {{QStringLiteral("libelle"), "Manutention"}, {QStringLiteral("montant_enc"), 5}});
    Carte avecPrix = entree(neuf, 4, QStringLiteral("A"));
    avecPrix.inserer(QStringLiteral("chargesLiees"), Liste{autre});
    // With a price of 0 the cost comes from the expense alone: (4 × 0 + 5) ÷ 4 = 1.25. There is no
    // earlier stock to average with.
    avecPrix.inserer(QStringLiteral("prixAchatOverride"), 0);
    avecPrix.inserer(QStringLiteral("fournisseurIdOverride"), "f2");
    QCOMPARE(appeler(QStringLiteral("enregistrerEntreeRapide"), avecPrix,
                     m_sessions[QStringLiteral("proprietaire")].jeton)
                 .code,
             200);
    const Carte neufLu = lire(QStringLiteral("boutiques/b1/articles/") + neuf).value_or(Carte());
    QCOMPARE(neufLu.valeur(QStringLiteral("config_achat")).carte().valeur(QStringLiteral("prp_enc")),
             Valeur(1.25));
    QCOMPARE(neufLu.valeur(QStringLiteral("config_achat")).carte().valeur(QStringLiteral("prf_enc")),
             Valeur(1.25));
    // value(0) gives an empty Carte when the list is empty, so a missing movement fails the
    // comparison without an index out of range.
    QCOMPARE(mouvements(neuf).value(0).valeur(QStringLiteral("fournisseur_id")), Valeur("f2"));
}

// An expense already linked, or unknown, refuses the whole entry.
void TestFonctionsStock::depenseLieeDeuxFois()
{
    const QString article = nouvelArticle();
    const QString charge = QStringLiteral("charge-") + article;
    ecrireDirectement(QStringLiteral("boutiques/b1/charges/") + charge,
                      {{QStringLiteral("libelle"), "Transport"}, {QStringLiteral("montant_enc"), 300}});
    const QString jeton = m_sessions[QStringLiteral("proprietaire")].jeton;
    Carte donnees = entree(article, 2, QStringLiteral("A"));
    donnees.inserer(QStringLiteral("chargesLiees"), Liste{charge});
    QCOMPARE(appeler(QStringLiteral("enregistrerEntreeRapide"), donnees, jeton).code, 200);
    // Taken after the accepted entry, so the comparisons at the end check against the state the
    // refused calls met: 2 units in stock and an expense already linked.
    const auto stockAvant = lire(QStringLiteral("boutiques/b1/stocks/") + article);
    const auto depenseAvant = lire(QStringLiteral("boutiques/b1/charges/") + charge);

    // The body is the very one accepted a moment ago, which leaves the expense's new link as the
    // reason for the refusal.
    const auto deja = appeler(QStringLiteral("enregistrerEntreeRapide"), donnees, jeton);
    QCOMPARE(deja.statut(), QStringLiteral("FAILED_PRECONDITION"));
    QCOMPARE(deja.message(), QStringLiteral("La dépense « Transport » est déjà liée à un autre document."));
    // Replaces the list set earlier. The expected message quotes the id here, where the previous
    // one quoted the label: with no such document there is no label to show.
    donnees.inserer(QStringLiteral("chargesLiees"), Liste{QStringLiteral("inconnue")});
    const auto inconnue = appeler(QStringLiteral("enregistrerEntreeRapide"), donnees, jeton);
    QCOMPARE(inconnue.statut(), QStringLiteral("FAILED_PRECONDITION"));
    QCOMPARE(inconnue.message(), QStringLiteral("La dépense « inconnue » est introuvable."));

    QCOMPARE(lire(QStringLiteral("boutiques/b1/stocks/") + article), stockAvant);
    QCOMPARE(lire(QStringLiteral("boutiques/b1/charges/") + charge), depenseAvant);
    // The one movement is that of the accepted entry.
    QCOMPARE(mouvements(article).size(), 1);
}

// One movement per split entry; a lot-less entry takes the stock held outside lots.
void TestFonctionsStock::sortieParEmplacementEtLot()
{
    const QString article = articleApprovisionne();
    QVERIFY(!article.isEmpty());
    const QString jeton = m_sessions[QStringLiteral("proprietaire")].jeton;
    // Adds 3 units of a second lot at B, without an expiry date. The stock is now 18: 15 at A, of
    // which 10 in L1, and 3 at B.
    Carte autreLot = entree(article, 3, QStringLiteral("B"));
    autreLot.inserer(QStringLiteral("numLot"), "L2");
    QCOMPARE(appeler(QStringLiteral("enregistrerEntreeRapide"), autreLot, jeton).code, 200);

    // Covers a part of a lot, stock outside lots, and a lot taken to its last unit. The expiry
    // date travels here as a number of milliseconds, unlike the ISO text used on an entry.
    const Liste repartition{Carte{{QStringLiteral("emplacement_id"), "A"},
                                  {QStringLiteral("num_lot"), "L1"},
                                  {QStringLiteral("quantite"), 4},
                                  {QStringLiteral("date_expiration"), m_peremption.millisecondes()}},
                            Carte{{QStringLiteral("emplacement_id"), "A"},
                                  {QStringLiteral("num_lot"), nullptr},
                                  {QStringLiteral("quantite"), 3},
                                  {QStringLiteral("date_expiration"), nullptr}},
                            Carte{{QStringLiteral("emplacement_id"), "B"},
                                  {QStringLiteral("num_lot"), "L2"},
                                  {QStringLiteral("quantite"), 3},
                                  {QStringLiteral("date_expiration"), nullptr}}};
    const Carte sortie{
        {QStringLiteral("boutiqueId"), idBoutique},      {QStringLiteral("articleId"), article},
        {QStringLiteral("motif"), "peremption"},         {QStringLiteral("notes"), "cartons abîmés"},
        {QStringLiteral("appareilId"), "appareil-test"}, {QStringLiteral("repartition"), repartition}};
    const auto r = appeler(QStringLiteral("enregistrerSortieStock"), sortie, jeton);
    QCOMPARE(r.code, 200);

    const Carte stock = lire(QStringLiteral("boutiques/b1/stocks/") + article).value_or(Carte());
    // 18 − (4 + 3 + 3) = 8. A goes from 15 to 8, and B stays listed with 0 instead of
    // disappearing.
    QCOMPARE(stock.valeur(QStringLiteral("qte_totale")), Valeur(8));
    QCOMPARE(stock.valeur(QStringLiteral("qte_disponible")), Valeur(8));
    QCOMPARE(stock.valeur(QStringLiteral("par_emplacement")),
             Valeur(Carte{{QStringLiteral("A"), 8}, {QStringLiteral("B"), 0}}));
    const Liste& lots = stock.valeur(QStringLiteral("lots")).liste();
    QCOMPARE(lots.size(), size_t(2));
    // L1 was created first and so comes first: 10 − 4 = 6. The 3 units without a lot number must
    // not touch it.
    QCOMPARE(lots[0][QStringLiteral("qte")], Valeur(6));
    QCOMPARE(lots[1][QStringLiteral("qte")], Valeur(0)); // an emptied lot stays

    // The journal also holds the three entries, so the withdrawals are picked out by type. That
    // type is "casse" even though the motive sent is "peremption"; the motive has its own field.
    QList<Carte> casses;
    for (const Carte& m : mouvements(article))
        if (m.valeur(QStringLiteral("type")) == Valeur("casse"))
            casses.append(m);
    QCOMPARE(casses.size(), 3);
    // Each movement is reduced to location/lot/quantity, with "-" where the lot is null, so that
    // the three can be compared at once.
    QList<QString> vus;
    for (const Carte& m : casses) {
        QCOMPARE(m.valeur(QStringLiteral("motif")), Valeur("peremption"));
        QCOMPARE(m.valeur(QStringLiteral("notes")), Valeur("cartons abîmés"));
        QCOMPARE(m.valeur(QStringLiteral("emplacement_dest_id")), Valeur());
        QVERIFY(m.valeur(QStringLiteral("horodatage")).estHorodatage());
        vus.append(QStringLiteral("%1/%2/%3")
                       .arg(m.valeur(QStringLiteral("emplacement_src_id")).versTexte(),
                            m.valeur(QStringLiteral("num_lot")).versTexte(QStringLiteral("-")),
                            QString::number(m.valeur(QStringLiteral("qte")).versEntier())));
    }
    // mouvements promises no order, so the texts are sorted first. "-" comes before "L", which
    // puts A/-/3 ahead of A/L1/4 in the expected list.
    vus.sort();
    QCOMPARE(vus,
             (QList<QString>{QStringLiteral("A/-/3"), QStringLiteral("A/L1/4"), QStringLiteral("B/L2/3")}));
}

void TestFonctionsStock::transfert_data()
{
    QTest::addColumn<Valeur>("numLot");
    QTest::addColumn<int>("quantite");
    QTest::addColumn<Valeur>("parEmplacement");
    QTest::addColumn<Valeur>("lots");
    const Carte l1{{QStringLiteral("num_lot"), "L1"}, {QStringLiteral("date_exp"), m_peremption}};
    // Builds an expected lot from l1, so the part that arrives at B must carry the same number and
    // expiry date as the part left at A.
    auto lot = [&](int qte, const char* emplacement) {
        Carte c = l1;
        c.inserer(QStringLiteral("qte"), qte);
        c.inserer(QStringLiteral("emplacement_id"), emplacement);
        return Valeur(c);
    };
    // 4 units of L1 leave A: the location goes from 15 to 11 and the lot from 10 to 6, while B
    // gains a lot element of 4. The 5 units outside lots stay at A.
    QTest::newRow("lot déplacé avec sa date")
        << Valeur("L1") << 4 << Valeur(Carte{{QStringLiteral("A"), 11}, {QStringLiteral("B"), 4}})
        << Valeur(Liste{lot(6, "A"), lot(4, "B")});
    // The 5 units outside lots go first and the 2 still needed come out of L1, which becomes 8 at
    // A and 2 at B. A is left with 15 − 7 = 8, all of it in the lot.
    QTest::newRow("sans lot : hors lot puis le lot, scindé entre les deux emplacements")
        << Valeur() << 7 << Valeur(Carte{{QStringLiteral("A"), 8}, {QStringLiteral("B"), 7}})
        << Valeur(Liste{lot(8, "A"), lot(2, "B")});
    // The boundary of the previous row: 5 is just what lies outside lots, so L1 keeps its 10 and
    // no lot element appears at B.
    QTest::newRow("sans lot : le stock hors lot")
        << Valeur() << 5 << Valeur(Carte{{QStringLiteral("A"), 10}, {QStringLiteral("B"), 5}})
        << Valeur(Liste{lot(10, "A")});
}

void TestFonctionsStock::transfert()
{
    QFETCH(Valeur, numLot);
    QFETCH(int, quantite);
    QFETCH(Valeur, parEmplacement);
    QFETCH(Valeur, lots);
    const QString article = articleApprovisionne();
    QVERIFY(!article.isEmpty());
    const Carte transfert{
        {QStringLiteral("boutiqueId"), idBoutique},     {QStringLiteral("articleId"), article},
        {QStringLiteral("emplacementSourceId"), "A"},   {QStringLiteral("emplacementDestId"), "B"},
        {QStringLiteral("quantite"), quantite},         {QStringLiteral("numLot"), numLot},
        {QStringLiteral("appareilId"), "appareil-test"}};
    const auto r = appeler(QStringLiteral("enregistrerTransfertIntraBoutique"), transfert,
                           m_sessions[QStringLiteral("proprietaire")].jeton);
    QCOMPARE(r.code, 200);

    const Carte stock = lire(QStringLiteral("boutiques/b1/stocks/") + article).value_or(Carte());
    // A transfer moves stock within the shop, so both totals keep the 15 units of the prepared
    // article.
    QCOMPARE(stock.valeur(QStringLiteral("qte_totale")), Valeur(15));
    QCOMPARE(stock.valeur(QStringLiteral("qte_disponible")), Valeur(15));
    QCOMPARE(stock.valeur(QStringLiteral("par_emplacement")), parEmplacement);
    QCOMPARE(stock.valeur(QStringLiteral("lots")), lots);

    const QList<Carte> journal = mouvements(article);
    // Two entries from the preparation and one transfer. There is one movement even when the
    // quantity is drawn partly from outside lots and partly from L1.
    QCOMPARE(journal.size(), 3);
    const auto transfere = std::find_if(journal.begin(), journal.end(), [](const Carte& m) {
        return m.valeur(QStringLiteral("type")) == Valeur("transfert_intra");
    });
    QVERIFY(transfere != journal.end());
    QCOMPARE(transfere->valeur(QStringLiteral("emplacement_src_id")), Valeur("A"));
    QCOMPARE(transfere->valeur(QStringLiteral("emplacement_dest_id")), Valeur("B"));
    QCOMPARE(transfere->valeur(QStringLiteral("qte")), Valeur(quantite));
    // The journal keeps the lot as requested: it stays null for the transfer of 7, although 2 of
    // those units came from L1.
    QCOMPARE(transfere->valeur(QStringLiteral("num_lot")), numLot);
}

void TestFonctionsStock::refusSansRienEcrire_data()
{
    QTest::addColumn<QString>("fonction");
    QTest::addColumn<QByteArray>("donnees"); // "@article": the prepared article, "@nu": one without stock
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    // The closing fields shared by the entry rows, all valid, so that a row fails for the field it
    // alters and for nothing else.
    const QByteArray e = R"("modePaiement":"liquide_caisse","chargesLiees":[],"appareilId":"d")";
    const QString entree = QStringLiteral("enregistrerEntreeRapide");
    const QString sortie = QStringLiteral("enregistrerSortieStock");
    const QString transfert = QStringLiteral("enregistrerTransfertIntraBoutique");
    const QString invalide = QStringLiteral("INVALID_ARGUMENT");
    const QString precondition = QStringLiteral("FAILED_PRECONDITION");
    // parts is the inside of the array: one object, several joined by commas, or nothing for an
    // empty split.
    auto sortieDe = [](const QByteArray& parts) {
        return R"({"boutiqueId":"b1","articleId":"@article","motif":"casse","notes":null,"appareilId":"d","repartition":[)" +
               parts + "]}";
    };
    // quantite and lot are pasted in as raw JSON, so a lot name must bring its own quotes and an
    // absent lot is the bare word null.
    auto transfertDe = [](const QByteArray& destination, const QByteArray& quantite, const QByteArray& lot) {
        return R"({"boutiqueId":"b1","articleId":"@article","emplacementSourceId":"A","emplacementDestId":")" +
               destination + R"(","quantite":)" + quantite + R"(,"numLot":)" + lot + R"(,"appareilId":"d"})";
    };
    auto part = [](const char* emplacement, const char* lot, int qte) {
        return QByteArray(R"({"emplacement_id":")") + emplacement + R"(","num_lot":)" + lot +
               R"(,"quantite":)" + QByteArray::number(qte) + R"(,"date_expiration":null})";
    };

    QTest::newRow("entrée : quantité nulle")
        << entree
        << R"({"boutiqueId":"b1","articleId":"@article","quantite":0,"emplacementId":"A",)" + e + "}"
        << invalide << "La quantité doit être un nombre positif.";
    // Text that looks like a number is refused with the same message as 0, so it must not be
    // converted.
    QTest::newRow("entrée : quantité en texte")
        << entree
        << R"({"boutiqueId":"b1","articleId":"@article","quantite":"5","emplacementId":"A",)" + e + "}"
        << invalide << "La quantité doit être un nombre positif.";
    QTest::newRow("entrée : sans emplacement")
        << entree << R"({"boutiqueId":"b1","articleId":"@article","quantite":1,)" + e + "}" << invalide
        << "Sélectionnez un emplacement de destination.";
    QTest::newRow("entrée : emplacement hors segment")
        << entree
        << R"({"boutiqueId":"b1","articleId":"@article","quantite":1,"emplacementId":"A/../x",)" + e + "}"
        << invalide << "Identifiant invalide « A/../x » : il ne peut pas contenir « / ».";
    QTest::newRow("entrée : article hors segment")
        << entree
        << R"({"boutiqueId":"b1","articleId":"a/stocks/x","quantite":1,"emplacementId":"A",)" + e + "}"
        << invalide << "Identifiant invalide « a/stocks/x » : il ne peut pas contenir « / ».";
    // ".." contains no slash and so passes the rule used in the two rows above; it is stopped by a
    // separate rule on path segments, with its own message.
    QTest::newRow("entrée : boutique ..")
        << entree
        << R"({"boutiqueId":"..","articleId":"@article","quantite":1,"emplacementId":"A",)" + e + "}"
        << invalide << "Chemin invalide « .. » : le segment « .. » est interdit.";
    // Written out in full because e already holds a valid modePaiement. The explicit QByteArray is
    // needed: QtTest stores a plain literal as a QString, which wouldn't match the column's type.
    QTest::newRow("entrée : mode de paiement inconnu")
        << entree
        << QByteArray(
               R"({"boutiqueId":"b1","articleId":"@article","quantite":1,"emplacementId":"A","modePaiement":"cheque","chargesLiees":[],"appareilId":"d"})")
        << invalide
        << "Argument « modePaiement » invalide, attendu : l'une des valeurs liquide_caisse, "
           "virement_bancaire, credit_fournisseur, administration.";
    QTest::newRow("entrée : date illisible")
        << entree
        << R"({"boutiqueId":"b1","articleId":"@article","quantite":1,"emplacementId":"A","dateExpiration":"30/06/2027",)" +
               e + "}"
        << invalide << "Argument « dateExpiration » invalide, attendu : une date ISO 8601.";
    QTest::newRow("entrée : prix négatif")
        << entree
        << R"({"boutiqueId":"b1","articleId":"@article","quantite":1,"emplacementId":"A","prixAchatOverride":-1,)" +
               e + "}"
        << invalide << "Argument « prixAchatOverride » invalide, attendu : un nombre positif ou nul.";
    QTest::newRow("entrée : article inconnu")
        << entree << R"({"boutiqueId":"b1","articleId":"inconnu","quantite":1,"emplacementId":"A",)" + e + "}"
        << "NOT_FOUND"
        << "Article introuvable.";
    QTest::newRow("entrée : boutique inconnue")
        << entree
        << R"({"boutiqueId":"b9","articleId":"@article","quantite":1,"emplacementId":"A",)" + e + "}"
        << "NOT_FOUND"
        << "Boutique introuvable.";

    // Location A holds 15, which would cover 11, but a named lot is limited to its own 10.
    QTest::newRow("sortie : au-delà du lot")
        << sortie << sortieDe(part("A", "\"L1\"", 11)) << precondition
        << "Quantité demandée (11) supérieure à la quantité disponible du lot « L1 » "
           "à l'emplacement « A » (10).";
    // A withdrawal without a lot number is held to the 5 units outside lots and doesn't spill over
    // into L1, unlike a transfer, which does.
    QTest::newRow("sortie : au-delà du stock hors lot")
        << sortie << sortieDe(part("A", "null", 6)) << precondition
        << "Quantité demandée (6) supérieure à la quantité disponible hors lot numéroté à l'emplacement « A "
           "» (5).";
    QTest::newRow("sortie : lot inconnu")
        << sortie << sortieDe(part("A", "\"L9\"", 1)) << precondition
        << "Quantité demandée (1) supérieure à la quantité disponible du lot « L9 » "
           "à l'emplacement « A » (0).";
    QTest::newRow("sortie : emplacement vide")
        << sortie << sortieDe(part("B", "null", 1)) << precondition
        << "Quantité demandée (1) supérieure à la quantité disponible à l'emplacement « B » (0).";
    // The parts are counted one after the other: 6 fits in the 10 of L1 and leaves 4, so the
    // following 5 is refused and the message quotes 4. The first part, valid by itself, must not
    // be written either.
    QTest::newRow("sortie : la seconde entrée dépasse le reste")
        << sortie << sortieDe(part("A", "\"L1\"", 6) + "," + part("A", "\"L1\"", 5)) << precondition
        << "Quantité demandée (5) supérieure à la quantité disponible du lot « L1 » à l'emplacement « A » "
           "(4).";
    // The article exists but has no stock document. That is a different refusal from an unknown
    // article or from a quantity that is too large.
    QTest::newRow("sortie : article sans stock")
        << sortie << sortieDe(part("A", "null", 1)).replace("@article", "@nu") << precondition
        << "Aucun stock disponible pour cet article.";
    QTest::newRow("sortie : répartition vide")
        << sortie << sortieDe("") << invalide << "La répartition ne contient aucune quantité à sortir.";
    QTest::newRow("sortie : quantité nulle")
        << sortie << sortieDe(part("A", "null", 0)) << invalide << "Saisissez une quantité valide.";
    // The quotes are part of the searched text, so the replacement hits the JSON value and nothing
    // else.
    QTest::newRow("sortie : motif inconnu")
        << sortie << sortieDe(part("A", "null", 1)).replace("\"casse\"", "\"vol\"") << invalide
        << "Argument « motif » invalide, attendu : l'une des valeurs casse, peremption, autre.";
    QTest::newRow("sortie : emplacement hors segment")
        << sortie << sortieDe(part("..", "null", 1)) << invalide
        << "Chemin invalide « .. » : le segment « .. » est interdit.";

    // The limit is the whole 15 at A and not the 5 outside lots, since a transfer without a lot
    // number may also draw on L1.
    QTest::newRow("transfert : au-delà de la source")
        << transfert << transfertDe("B", "16", "null") << precondition
        << "Quantité demandée (16) supérieure à la quantité disponible à la source (15).";
    QTest::newRow("transfert : au-delà du lot")
        << transfert << transfertDe("B", "11", "\"L1\"") << precondition
        << "Quantité demandée (11) supérieure à la quantité disponible du lot « L1 » à l'emplacement « A » "
           "(10).";
    QTest::newRow("transfert : vers la source elle-même")
        << transfert << transfertDe("A", "1", "null") << invalide
        << "L'emplacement destination doit être différent de l'emplacement source.";
    QTest::newRow("transfert : quantité négative")
        << transfert << transfertDe("B", "-2", "null") << invalide << "Saisissez une quantité valide.";
    QTest::newRow("transfert : article sans stock")
        << transfert << transfertDe("B", "1", "null").replace("@article", "@nu") << precondition
        << "Aucun stock disponible pour cet article.";
}

// A refused call leaves the stock document and the journal as they were.
void TestFonctionsStock::refusSansRienEcrire()
{
    QFETCH(QString, fonction);
    QFETCH(QByteArray, donnees);
    QFETCH(QString, statut);
    QFETCH(QString, message);
    const QString article = articleApprovisionne();
    QVERIFY(!article.isEmpty());
    const QString nu = nouvelArticle();
    const QString chemin = QStringLiteral("boutiques/b1/stocks/") + article;
    const auto stockAvant = lire(chemin);
    // Makes sure there is a real document to compare with. Otherwise two failed reads would be
    // equal and the check after the call would prove nothing.
    QVERIFY(stockAvant);

    // The ids don't exist yet when the rows are built, so they are filled in here. Rows that name
    // an article of their own, such as "inconnu", pass through unchanged.
    donnees.replace("@article", article.toUtf8()).replace("@nu", nu.toUtf8());
    const auto r =
        appeler(fonction, "{\"data\":" + donnees + "}", m_sessions[QStringLiteral("proprietaire")].jeton);
    QCOMPARE(r.statut(), statut);
    QCOMPARE(r.message(), message);
    QCOMPARE(lire(chemin), stockAvant);
    // The two movements are those of the preparation. The bare article is checked as well, because
    // a refused call must not leave a new stock document or movement behind for it.
    QCOMPARE(mouvements(article).size(), 2);
    QCOMPARE(lire(QStringLiteral("boutiques/b1/stocks/") + nu), std::nullopt);
    QCOMPARE(mouvements(nu).size(), 0);
}

void TestFonctionsStock::droits_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("fonction");
    QTest::addColumn<QString>("prix");    // "prixAchatOverride" or "fournisseurIdOverride" on an entry
    QTest::addColumn<QString>("message"); // empty: allowed
    const QString entree = QStringLiteral("enregistrerEntreeRapide");
    const QString sortie = QStringLiteral("enregistrerSortieStock");
    const QString transfert = QStringLiteral("enregistrerTransfertIntraBoutique");
    const QString prix = QStringLiteral("prixAchatOverride");
    const QString fournisseur = QStringLiteral("fournisseurIdOverride");
    const QString refusEntree =
        QStringLiteral("Vous n'avez pas la permission d'enregistrer une entrée rapide de stock.");
    const QString refusPrix =
        QStringLiteral("Vous n'avez pas la permission de modifier le prix d'achat à l'entrée rapide.");
    QTest::newRow("entrée : employé, permission à false") << "employeSans" << entree << "" << refusEntree;
    QTest::newRow("entrée : employé autorisé") << "employeAvec" << entree << ""
                                               << "";
    // This account is listed in membres_ids and has no employee document, so membership alone is
    // enough to post an entry.
    QTest::newRow("entrée : membre") << "membre" << entree << ""
                                     << "";
    QTest::newRow("entrée : propriétaire d'une autre boutique") << "autre" << entree << ""
                                                                << "Vous n'avez pas accès à cette boutique.";
    QTest::newRow("entrée : compte sans lien avec la boutique") << "reseau" << entree << ""
                                                                << "Vous n'avez pas accès à cette boutique.";
    QTest::newRow("prix : employé sans la permission du prix")
        << "employeAvec" << entree << prix << refusPrix;
    // Naming a supplier falls under the same permission as setting a price, and the refusal
    // carries the same text.
    QTest::newRow("fournisseur : employé sans la permission du prix")
        << "employeAvec" << entree << fournisseur << refusPrix;
    QTest::newRow("prix : employé avec la permission du prix") << "employePrix" << entree << prix << "";
    QTest::newRow("prix : propriétaire") << "proprietaire" << entree << prix << "";
    QTest::newRow("sortie : employé sans permission")
        << "employeSans" << sortie << ""
        << "Vous n'avez pas la permission d'enregistrer une sortie de stock.";
    QTest::newRow("sortie : employé autorisé") << "employeAvec" << sortie << ""
                                               << "";
    QTest::newRow("transfert : employé sans permission")
        << "employeSans" << transfert << ""
        << "Vous n'avez pas la permission de faire un transfert intra-boutique.";
    QTest::newRow("transfert : employé autorisé") << "employeAvec" << transfert << ""
                                                  << "";
}

void TestFonctionsStock::droits()
{
    QFETCH(QString, role);
    QFETCH(QString, fonction);
    QFETCH(QString, prix);
    QFETCH(QString, message);
    const QString article = articleApprovisionne();
    QVERIFY(!article.isEmpty());
    const QString chemin = QStringLiteral("boutiques/b1/stocks/") + article;
    const auto stockAvant = lire(chemin);

    Carte donnees;
    if (fonction == QLatin1String("enregistrerEntreeRapide")) {
        donnees = entree(article, 1, QStringLiteral("A"));
        // The price sent is 0, so a row is refused for the presence of the key and not for its
        // amount. No fixture creates "fournisseur-1"; the one row that sends it expects a refusal
        // for lack of permission.
        if (!prix.isEmpty())
            donnees.inserer(prix,
                            prix == QLatin1String("prixAchatOverride") ? Valeur(0) : Valeur("fournisseur-1"));
    } else if (fonction == QLatin1String("enregistrerSortieStock")) {
        // Takes one of the 5 units outside lots, an amount that is in stock, so the caller's
        // rights are what decides the outcome.
        donnees = {
            {QStringLiteral("boutiqueId"), idBoutique},
            {QStringLiteral("articleId"), article},
            {QStringLiteral("motif"), "casse"},
            {QStringLiteral("notes"), nullptr},
            {QStringLiteral("appareilId"), "d"},
            {QStringLiteral("repartition"), Liste{Carte{{QStringLiteral("emplacement_id"), "A"},
                                                        {QStringLiteral("num_lot"), nullptr},
                                                        {QStringLiteral("quantite"), 1},
                                                        {QStringLiteral("date_expiration"), nullptr}}}}};
    } else {
        donnees = {{QStringLiteral("boutiqueId"), idBoutique},
                   {QStringLiteral("articleId"), article},
                   {QStringLiteral("emplacementSourceId"), "A"},
                   {QStringLiteral("emplacementDestId"), "B"},
                   {QStringLiteral("quantite"), 1},
                   {QStringLiteral("numLot"), nullptr},
                   {QStringLiteral("appareilId"), "d"}};
    }
    const auto r = appeler(fonction, donnees, m_sessions[role].jeton);
    if (message.isEmpty()) {
        QCOMPARE(r.code, 200);
        const QList<Carte> journal = mouvements(article);
        // The two preparation entries and the one just allowed.
        QCOMPARE(journal.size(), 3);
        // The movement must name the caller. The preparation was posted by proprietaire, so that
        // role finds 3 movements of its own while another role finds 1.
        QCOMPARE(std::count_if(journal.begin(), journal.end(),
                               [&](const Carte& m) {
                                   return m.valeur(QStringLiteral("employe_id")) ==
                                          Valeur(m_sessions[role].uid);
                               }),
                 role == QLatin1String("proprietaire") ? 3 : 1);
        // Compares the whole document and not the total, because a transfer changes the split by
        // location and leaves the total at 15.
        QVERIFY(lire(chemin) != stockAvant);
    } else {
        QCOMPARE(r.statut(), QStringLiteral("PERMISSION_DENIED"));
        QCOMPARE(r.message(), message);
        QCOMPARE(lire(chemin), stockAvant);
        QCOMPARE(mouvements(article).size(), 2);
    }
}

void TestFonctionsStock::informationsLuesReseau()
{
    // The reference stays good because the lookups below use roles already in the hash; adding a
    // key could move its entries.
    const SessionTest& acteur = m_sessions[QStringLiteral("reseau")];
    // A second account's document, there to show that the call changes the caller's own and leaves
    // this one alone.
    ecrireDirectement(QStringLiteral("reseau/r-autre"),
                      {{QStringLiteral("uid"), m_sessions[QStringLiteral("autre")].uid}});
    ecrireDirectement(QStringLiteral("reseau/r-acteur"),
                      {{QStringLiteral("uid"), acteur.uid}, {QStringLiteral("nom"), "Dealer"}});
    // The server's time, kept to the millisecond as the server stamps it.
    const Horodatage avant =
        Horodatage::depuisMillisecondes(m_client->horlogeDocuments().maintenant().millisecondes());

    // The call carries no argument, so the document has to be found from the token. Its id,
    // r-acteur, differs from the uid, which leaves the uid field as the link between the two.
    const auto r = appeler(QStringLiteral("marquerInformationsLuesReseau"), Carte(), acteur.jeton);
    QCOMPARE(r.code, 200);
    const Carte lu = lire(QStringLiteral("reseau/r-acteur"), acteur.jeton).value_or(Carte());
    // The name written beforehand must survive: the call adds its time to the document and doesn't
    // replace it.
    QCOMPARE(lu.valeur(QStringLiteral("nom")), Valeur("Dealer"));
    QVERIFY(lu.valeur(QStringLiteral("derniere_info_lue")).estHorodatage());
    QVERIFY(lu.valeur(QStringLiteral("derniere_info_lue")).versHorodatage() >= avant);
    const Carte autre =
        lire(QStringLiteral("reseau/r-autre"), m_sessions[QStringLiteral("autre")].jeton).value_or(Carte());
    QVERIFY(!autre.contient(QStringLiteral("derniere_info_lue")));

    // No document under reseau holds the uid of membre, and the call must report that instead of
    // creating one.
    const auto sansDocument = appeler(QStringLiteral("marquerInformationsLuesReseau"), Carte(),
                                      m_sessions[QStringLiteral("membre")].jeton);
    QCOMPARE(sansDocument.statut(), QStringLiteral("NOT_FOUND"));
    QCOMPARE(sansDocument.message(), QStringLiteral("Aucun document réseau pour ce compte."));
}

// Supplies a main with a QCoreApplication, which gives the event loop the client needs without a
// display. The moc include below has to stay, because the Q_OBJECT class is declared in a source
// file and its meta-object code is compiled along with it.
QTEST_GUILESS_MAIN(TestFonctionsStock)
#include "test_fonctions_stock.moc"
