/*
 * Calls the backend's numbering and end-of-rental functions by HTTP POST, as several signed-in
 * accounts, and checks the replies and the documents left in the store. One client, with its
 * accounts, clock and store, is set up before the first test and serves every slot, so numbers
 * drawn and clock jumps carry over from one slot to the next. Seed data goes straight into the
 * store, and results come back either from the reply or by reading the store again. Qt Test runs
 * the slots in declaration order, and some expectations depend on that order.
 */
#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include "backend/http/json_appel.h"
#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "client_services.h"
#include "tests/backend/ecritures_essai.h"

namespace
{

// Wraps the arguments in the "data" envelope that the called functions take; for b1 the body is
// {"data": {"boutiqueId": ...}}, with the value encoded by versJsonAppel.
QByteArray corpsAppel(const QString& boutiqueId)
{
    const JsonTest corps = {
        {"data", versJsonAppel(Valeur(Carte{{QStringLiteral("boutiqueId"), boutiqueId}}))}};
    return QByteArray::fromStdString(corps.dump());
}

} // namespace

// The invoice numbers over HTTP against the real backend, and the backend-only documents of sales.
class TestFonctionsVentes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void numerosConsecutifsEnConcurrence_data();
    void numerosConsecutifsEnConcurrence();
    void nouvelleAnneeRepartA1_data();
    void nouvelleAnneeRepartA1();
    void droits_data();
    void droits();
    void documentsDuBackendSeul();
    void finDeLocation();

private:
    ReponseServices numero(const QString& role,
                           const QString& boutiqueId = QStringLiteral("b1"),
                           const QString& fonction = QStringLiteral("genererNumeroFacture"));
    ReponseServices terminerLocation(const QString& role, const QString& venteId, const QString& articleId);
    // Returns an empty map when the document does not exist, so a missing document shows up as a
    // failed field comparison in the caller.
    Carte lire(const QString& chemin);
    void ecrireDirectement(const QString& chemin, const Carte& champs);

    // Created in initTestCase and shared by all slots and data rows; nothing resets the store or
    // the clock between them.
    std::unique_ptr<ClientServices> m_client;
    // Keyed by the role names used in the data tables. operator[] inserts a default session for an
    // unknown key, so a mistyped role gives a failed call and no lookup error.
    QHash<QString, SessionTest> m_sessions;
};

void TestFonctionsVentes::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    // Mid-year: the numbers' year is the clock's, whatever the hour of the run.
    m_client->horlogeDocuments().placer(
        Horodatage::depuisQDateTime(QDateTime(QDate(2030, 6, 12), QTime(10, 0))));
    // Each role name serves both as the key in m_sessions and as the local part of the account's
    // address, so a new role needs only one more entry here.
    for (const char* role : {"proprietaire", "membre", "autre", "employeSans", "employeAvec"})
        m_sessions.insert(QString::fromLatin1(role),
                          m_client->inscrire(QString::fromLatin1(role) + QStringLiteral("@ventes.fr")));
    const QString proprietaire = m_sessions[QStringLiteral("proprietaire")].uid;
    ecrireDirectement(
        QStringLiteral("boutiques/b1"),
        {{QStringLiteral("proprietaire_uid"), proprietaire},
         {QStringLiteral("membres_ids"), Liste{proprietaire, m_sessions[QStringLiteral("membre")].uid}}});
    // This account owns a shop of its own, so its refusals on b1 show that rights are held per
    // shop and that being signed in is not enough.
    const QString autre = m_sessions[QStringLiteral("autre")].uid;
    ecrireDirectement(QStringLiteral("boutiques/b2"), {{QStringLiteral("proprietaire_uid"), autre},
                                                       {QStringLiteral("membres_ids"), Liste{autre}}});
    // Both employees get a document of the same shape and stay out of membres_ids. Only the flag
    // values differ, so a refusal for employeSans comes from the flag and not from a missing
    // employee document.
    for (const auto& [role, accorde] : {std::pair{"employeSans", false}, std::pair{"employeAvec", true}}) {
        const QString uid = m_sessions[QString::fromLatin1(role)].uid;
        ecrireDirectement(
            QStringLiteral("boutiques/b1/employes/") + uid,
            {{QStringLiteral("uid"), uid},
             {QStringLiteral("permissions"),
              Carte{{QStringLiteral("caisse"), Carte{{QStringLiteral("creer_vente"), accorde},
                                                     {QStringLiteral("creer_devis"), accorde}}}}}});
    }
}

ReponseServices
TestFonctionsVentes::numero(const QString& role, const QString& boutiqueId, const QString& fonction)
{
    return m_client->envoyer("POST", QStringLiteral("/talvo-dev/us-central1/") + fonction,
                             corpsAppel(boutiqueId),
                             {{"Content-Type", "application/json"},
                              {"Authorization", "Bearer " + m_sessions[role].jeton.toUtf8()}});
}

ReponseServices
TestFonctionsVentes::terminerLocation(const QString& role, const QString& venteId, const QString& articleId)
{
    // The shop and the device are fixed: finDeLocation seeds its data under b1 and later expects
    // this same device id on the sale.
    const JsonTest corps = {
        {"data", versJsonAppel(Valeur(Carte{{QStringLiteral("boutiqueId"), QStringLiteral("b1")},
                                            {QStringLiteral("venteId"), venteId},
                                            {QStringLiteral("articleCombinaisonId"), articleId},
                                            {QStringLiteral("appareilId"), QStringLiteral("appareil-1")}}))}};
    return m_client->envoyer("POST", QStringLiteral("/talvo-dev/us-central1/terminerLocation"),
                             QByteArray::fromStdString(corps.dump()),
                             {{"Content-Type", "application/json"},
                              {"Authorization", "Bearer " + m_sessions[role].jeton.toUtf8()}});
}

Carte TestFonctionsVentes::lire(const QString& chemin)
{
    Carte champs;
    // The lambda fills a local variable by reference, so this works only because surServeur has
    // run it by the time it returns.
    m_client->surServeur([&](ServeurBackend& s) {
        if (const auto d = s.magasin().lire(projet, chemin))
            champs = d->champs;
    });
    return champs;
}

void TestFonctionsVentes::ecrireDirectement(const QString& chemin, const Carte& champs)
{
    // Writes through the store and not over HTTP, with no account involved. Stock documents have
    // to be seeded this way, since documentsDuBackendSeul expects even the owner's PATCH on them
    // to be refused.
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = champs;
        s.magasin().valider(projet, {e});
    });
}

void TestFonctionsVentes::numerosConsecutifsEnConcurrence_data()
{
    // Each row has a shop that no other test uses, so its counter starts untouched and the exact
    // numbers 1 and 2 can be expected. The %1 is replaced by the year at run time.
    QTest::addColumn<QString>("fonction");
    QTest::addColumn<QString>("boutique");
    QTest::addColumn<QString>("premier");
    QTest::addColumn<QString>("second");
    QTest::newRow("factures") << "genererNumeroFacture"
                              << "b3"
                              << "FAC-%1-000001"
                              << "FAC-%1-000002";
    QTest::newRow("devis") << "genererNumeroDevis"
                           << "b4"
                           << "DEV-%1-0001"
                           << "DEV-%1-0002";
}

void TestFonctionsVentes::numerosConsecutifsEnConcurrence()
{
    QFETCH(QString, fonction);
    QFETCH(QString, boutique);
    QFETCH(QString, premier);
    QFETCH(QString, second);
    // The shop has no membres_ids, so the caller's access rests on proprietaire_uid alone.
    ecrireDirectement(QStringLiteral("boutiques/") + boutique,
                      {{QStringLiteral("proprietaire_uid"), m_sessions[QStringLiteral("proprietaire")].uid}});
    // numero() returns a complete reply, so two calls to it would run one after the other. A
    // separate manager lets both requests be pending at once.
    QNetworkAccessManager reseau;
    QNetworkRequest requete(QUrl(m_client->racine() + QStringLiteral("/talvo-dev/us-central1/") + fonction));
    requete.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    requete.setRawHeader("Authorization",
                         "Bearer " + m_sessions[QStringLiteral("proprietaire")].jeton.toUtf8());
    QList<QNetworkReply*> reponses;
    // post() returns without waiting, so both requests are issued before any reply is handled.
    for (int i = 0; i < 2; ++i)
        reponses.append(reseau.post(requete, corpsAppel(boutique)));
    for (QNetworkReply* r : reponses) {
        // The second reply may finish while the loop waits for the first. Its finished signal
        // would then already be gone, and a loop started for it would never quit.
        if (!r->isFinished()) {
            QEventLoop boucle;
            connect(r, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
            boucle.exec();
        }
    }
    QStringList numeros;
    for (QNetworkReply* r : reponses) {
        QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        numeros.append(
            QString::fromStdString(JsonTest::parse(r->readAll())["result"]["numero"].get<std::string>()));
        r->deleteLater();
    }
    // Either request may be served first, so the order of the replies means nothing. Zero padding
    // makes text order match number order, and comparing whole lists also catches a duplicate,
    // such as 000001 twice.
    numeros.sort();
    const QString annee = QString::number(m_client->horlogeDocuments().aujourdhui().year());
    QCOMPARE(numeros, (QStringList{premier.arg(annee), second.arg(annee)}));
}

void TestFonctionsVentes::nouvelleAnneeRepartA1_data()
{
    QTest::addColumn<QString>("fonction");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("factures") << "genererNumeroFacture"
                              << "FAC-%1-000001";
    QTest::newRow("devis") << "genererNumeroDevis"
                           << "DEV-%1-0001";
}

// The backend's clock never goes back: each row reads the year it starts in.
void TestFonctionsVentes::nouvelleAnneeRepartA1()
{
    QFETCH(QString, fonction);
    QFETCH(QString, attendu);
    const QString b1 = QStringLiteral("b1");
    ReponseServices avant;
    // Two draws bring the counter to at least 2, so a number 1 after the jump can only come from a
    // restart. Only the last reply is kept.
    for (int i = 0; i < 2; ++i)
        avant = numero(QStringLiteral("membre"), b1, fonction);
    QCOMPARE(avant.code, 200);
    // Splitting "FAC-2030-000002" on dashes gives FAC, 2030 and 000002; field 1 is the year.
    const int annee =
        QString::fromStdString(avant.json["result"]["numero"].get<std::string>()).section('-', 1, 1).toInt();
    // From mid-June, 366 days always land in the following year: 12 June 2030 becomes 13 June 2031
    // for the first row, then 13 June 2032 for the second.
    m_client->avancerHorlogeDocuments(366 * 24 * 3600);
    const ReponseServices apres = numero(QStringLiteral("membre"), b1, fonction);
    QCOMPARE(apres.code, 200);
    QCOMPARE(QString::fromStdString(apres.json["result"]["numero"].get<std::string>()),
             attendu.arg(annee + 1));
}

// Covers each way into a shop: owner, listed member, employee with the flag set. The refused rows
// use an employee whose flag is false and an account that belongs to another shop.
void TestFonctionsVentes::droits_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("boutique");
    QTest::addColumn<QString>("fonction");
    QTest::addColumn<int>("code");
    const QString facture = QStringLiteral("genererNumeroFacture");
    const QString devis = QStringLiteral("genererNumeroDevis");
    QTest::newRow("propriétaire") << "proprietaire"
                                  << "b1" << facture << 200;
    QTest::newRow("membre") << "membre"
                            << "b1" << facture << 200;
    QTest::newRow("employé avec creer_vente") << "employeAvec"
                                              << "b1" << facture << 200;
    QTest::newRow("employé sans creer_vente") << "employeSans"
                                              << "b1" << facture << 403;
    QTest::newRow("membre d'une autre boutique") << "autre"
                                                 << "b1" << facture << 403;
    QTest::newRow("devis : propriétaire") << "proprietaire"
                                          << "b1" << devis << 200;
    QTest::newRow("devis : employé avec creer_devis") << "employeAvec"
                                                      << "b1" << devis << 200;
    QTest::newRow("devis : employé sans creer_devis") << "employeSans"
                                                      << "b1" << devis << 403;
    QTest::newRow("devis : membre d'une autre boutique") << "autre"
                                                         << "b1" << devis << 403;
}

void TestFonctionsVentes::droits()
{
    QFETCH(QString, role);
    QFETCH(QString, boutique);
    QFETCH(QString, fonction);
    QFETCH(int, code);
    const ReponseServices r = numero(role, boutique, fonction);
    QCOMPARE(r.code, code);
    // A refusal must carry the right status as well as the code. For a granted call only the
    // prefix is compared, because earlier slots and rows have already moved the counters of b1.
    if (code == 403)
        QCOMPARE(r.statut(), QStringLiteral("PERMISSION_DENIED"));
    else
        QVERIFY(QString::fromStdString(r.json["result"]["numero"].get<std::string>())
                    .startsWith(fonction == QLatin1String("genererNumeroDevis") ? "DEV-" : "FAC-"));
}

void TestFonctionsVentes::documentsDuBackendSeul()
{
    const QString jeton = m_sessions[QStringLiteral("proprietaire")].jeton;
    // Integers travel as strings in this document format, hence the quotes around 0.
    const JsonTest corps = {{"fields", {{"dernier", {{"integerValue", "0"}}}}}};
    // The owner makes these attempts, an account that may draw numbers through the functions, so
    // the refusals concern the paths and not the role.
    for (const char* chemin : {"/boutiques/b1/compteurs/factures", "/boutiques/b1/compteurs/devis",
                               "/boutiques/b1/mouvements_stock/m1", "/boutiques/b1/stocks/a1"})
        QCOMPARE(m_client->document("PATCH", projet, QString::fromLatin1(chemin), jeton, corps).code, 403);
    // Reading stays open to the owner although writing is refused. This slot creates no counter
    // itself, so it runs after those that drew invoice numbers for b1.
    QCOMPARE(
        m_client->document("GET", projet, QStringLiteral("/boutiques/b1/compteurs/factures"), jeton).code,
        200);
}

// A rented bike (lot V1 at E1, its emptied entry gone) and a helmet without shares come back once.
void TestFonctionsVentes::finDeLocation()
{
    // The lot list is empty and E1 stands at 0, so the return has to create the V1 entry again and
    // not just raise an existing one.
    ecrireDirectement(
        QStringLiteral("boutiques/b1/stocks/velo"),
        {{"qte_totale", 0}, {"qte_disponible", 0}, {"lots", Liste{}}, {"par_emplacement", Carte{{"E1", 0}}}});
    ecrireDirectement(QStringLiteral("boutiques/b1/stocks/casque"),
                      {{"qte_totale", 3}, {"qte_disponible", 3}});
    // Builds a rental line that differs only by its status. Its three components cover a share
    // with a place and a lot, a quantity of 2 with no shares, and a service, for which no stock
    // document is seeded.
    const auto ligne = [](const char* statut) {
        return Valeur(Carte{{"article_id", "location"},
                            {"type", "combinaison"},
                            {"statut_location", statut},
                            {"composants_repartition",
                             Liste{Carte{{"article_composant_id", "velo"},
                                         {"quantite_totale", 1},
                                         {"est_service", false},
                                         {"repartition", Liste{Carte{{"emplacement_id", "E1"},
                                                                     {"num_lot", "V1"},
                                                                     {"quantite", 1},
                                                                     {"date_expiration", nullptr}}}}},
                                   Carte{{"article_composant_id", "casque"},
                                         {"quantite_totale", 2},
                                         {"est_service", false},
                                         {"repartition", Liste{}}},
                                   Carte{{"article_composant_id", "entretien"},
                                         {"quantite_totale", 1},
                                         {"est_service", true}}}}});
    };
    // The rental in progress comes last, behind another article and an already ended line for the
    // same article, so stopping at the first matching article would pick the wrong line. The
    // cancelled status of the sale must not block the return.
    ecrireDirectement(
        QStringLiteral("boutiques/b1/ventes/loc1"),
        {{"statut", "annulee"},
         {"lignes", Liste{Carte{{"article_id", "autre"}}, ligne("terminee"), ligne("en_cours")}}});

    // This employee holds creer_vente and creer_devis, which shows that neither flag allows ending
    // a rental.
    QCOMPARE(
        terminerLocation(QStringLiteral("employeAvec"), QStringLiteral("loc1"), QStringLiteral("location"))
            .code,
        403);
    QCOMPARE(terminerLocation(QStringLiteral("proprietaire"), QStringLiteral("absente"),
                              QStringLiteral("location"))
                 .statut(),
             QStringLiteral("NOT_FOUND"));
    // The sale exists here but no line has this article; the previous check covers a sale that
    // does not exist. Both give the same status.
    QCOMPARE(
        terminerLocation(QStringLiteral("proprietaire"), QStringLiteral("loc1"), QStringLiteral("inconnu"))
            .statut(),
        QStringLiteral("NOT_FOUND"));
    // The second call finds no rental in progress and must still succeed without adding anything.
    // If it counted again, the bike would reach 2 and the helmet 7.
    for (int appel = 0; appel < 2; ++appel)
        QCOMPARE(
            terminerLocation(QStringLiteral("membre"), QStringLiteral("loc1"), QStringLiteral("location"))
                .code,
            200);

    const Carte velo = lire(QStringLiteral("boutiques/b1/stocks/velo"));
    QCOMPARE(velo.valeur("qte_disponible"), Valeur(1));
    QCOMPARE(velo.valeur("par_emplacement").carte().valeur("E1"), Valeur(1));
    QCOMPARE(velo.valeur("lots").liste().front().carte().valeur("num_lot"), Valeur("V1"));
    // The seeded 3 plus the 2 returned make 5, so the total itself grows even though the component
    // has no shares.
    QCOMPARE(lire(QStringLiteral("boutiques/b1/stocks/casque")).valeur("qte_totale"), Valeur(5));
    const Carte vente = lire(QStringLiteral("boutiques/b1/ventes/loc1"));
    // Index 2 is the line seeded as en_cours.
    QCOMPARE(vente.valeur("lignes").liste()[2].carte().valeur("statut_location"), Valeur("terminee"));
    QCOMPARE(vente.valeur("appareil_id"), Valeur("appareil-1"));
    int retours = 0;
    m_client->surServeur([&](ServeurBackend& s) {
        // The walk covers all documents below b1, so the path and the type together select the
        // return movements. A failing QCOMPARE in here leaves only the lambda; the test is still
        // marked as failed.
        for (const DocumentStocke& d : s.magasin().descendants(projet, QStringLiteral("boutiques/b1")))
            if (d.chemin.contains("/mouvements_stock/") &&
                d.champs.valeur("type") == Valeur("entree_retour_location")) {
                ++retours;
                QCOMPARE(d.champs.valeur("emplacement_dest_id"), Valeur("E1"));
                QCOMPARE(d.champs.valeur("document_lie_id"), Valeur("loc1"));
            }
    });
    // One movement after two calls: it belongs to the bike's share at E1. The helmet, the service
    // and the repeated call add none of this type.
    QCOMPARE(retours, 1);
}

// Gives the event loop that the network calls need without requiring a display. The moc include
// below is needed because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestFonctionsVentes)
#include "test_fonctions_ventes.moc"
