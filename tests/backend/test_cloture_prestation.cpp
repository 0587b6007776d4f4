/*
 * Tests the closing of a job in two ways: over HTTP against a running backend, and by calling the
 * write rule for jobs directly. For the HTTP tests, init() fills the store, cloturer() sends the
 * request under one of three roles, and lire() reads the stored job back for comparison. ecrire()
 * and lire() go straight to the store, so the data can be prepared and checked without passing
 * through the endpoint. The rule tests only compare a before and an after state in memory.
 */
#include <QTest>

#include "backend/http/json_appel.h"
#include "backend/rules/regles_prestations.h"
#include "backend/serveur_backend.h"
#include "client_services.h"
#include "platform/values/horodatage.h"
#include "platform/values/json_rest.h"
#include "tests/backend/ecritures_essai.h"

namespace
{

// A job as the application creates it (the server's times already applied).
Carte nouvelle(const QString& auteur)
{
    // A fixed time, so two calls give equal timestamps and cloture() can tell that the closing has
    // replaced this one.
    const Horodatage t = Horodatage::depuisQDateTime(QDateTime(QDate(2025, 1, 2), QTime(9, 0)));
    // The "création conforme" row expects exactly this set of fields to be accepted, so a field
    // added or dropped here changes what the rule tests check. The null values count as present
    // fields.
    return {{QStringLiteral("vente_id"), "v1"},     {QStringLiteral("ligne_vente_id"), 2},
            {QStringLiteral("statut"), "en_cours"}, {QStringLiteral("total_depenses_enc"), 0},
            {QStringLiteral("date_debut"), t},      {QStringLiteral("date_fin"), Valeur()},
            {QStringLiteral("notes"), Valeur()},    {QStringLiteral("appareil_id"), "appareil-inconnu"},
            {QStringLiteral("auteur_id"), auteur},  {QStringLiteral("modif_timestamp"), t}};
}

// Works on its own copy, so the caller's map stays as it was. An existing key gets the new value,
// as with "statut"; a new one is added, as with "autre".
Carte avec(Carte c, const QString& cle, const Valeur& v)
{
    c.inserer(cle, v);
    return c;
}

// Removes the key altogether, which is not the same as setting it to null: nouvelle() already
// holds a null date_fin.
Carte sans(Carte c, const QString& cle)
{
    c.retirer(cle);
    return c;
}
} // namespace

// cloturerPrestation over HTTP against the real backend: shop b1, job p1 running with expenses of 150 and
// 100 linked to it (and others that are not), job p2 running with real amounts, job p3 already closed.
class TestCloturePrestation : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so every case starts from
    // the same jobs and expenses.
    void init();
    void cloture();
    void operationRepetee();
    void refus_data();
    void refus();
    void regles_data();
    void regles();

private:
    ReponseServices cloturer(const QString& role, const char* prestation, const QByteArray& idOperation = {});
    void ecrire(const QString& chemin, const Carte& champs);
    Carte lire(const QString& chemin);

    std::unique_ptr<ClientServices> m_client;
    // Keyed by role name; gives the uid written in documents and the token sent with requests.
    QHash<QString, SessionTest> m_sessions;
};

void TestCloturePrestation::init()
{
    // The new client is built before the assignment destroys the previous one, so both exist for a
    // moment between two tests.
    m_client = std::make_unique<ClientServices>();
    for (const char* role : {"proprietaire", "employeSans", "employeAvec"})
        m_sessions.insert(QString::fromLatin1(role),
                          m_client->inscrire(QString::fromLatin1(role) + QStringLiteral("@prestation.fr")));
    const QString proprietaire = m_sessions[QStringLiteral("proprietaire")].uid;
    ecrire(QStringLiteral("boutiques/b1"), {{QStringLiteral("proprietaire_uid"), proprietaire},
                                            {QStringLiteral("membres_ids"), Liste{proprietaire}}});
    // Both employees have the permission field; only its value differs, so the refusal of
    // employeSans comes from an explicit false.
    for (const auto& [role, droit] : {std::pair("employeSans", false), std::pair("employeAvec", true)})
        ecrire(
            QStringLiteral("boutiques/b1/employes/") + m_sessions[QString::fromLatin1(role)].uid,
            {{QStringLiteral("uid"), m_sessions[QString::fromLatin1(role)].uid},
             {QStringLiteral("permissions"),
              Carte{{QStringLiteral("services_rdv"), Carte{{QStringLiteral("gerer_prestations"), droit}}}}}});
    ecrire(QStringLiteral("boutiques/b1/prestations/p1"), nouvelle(proprietaire));
    ecrire(QStringLiteral("boutiques/b1/prestations/p2"), nouvelle(proprietaire));
    ecrire(QStringLiteral("boutiques/b1/prestations/p3"),
           avec(nouvelle(proprietaire), QStringLiteral("statut"), "terminee"));
    // The amount is passed as a Valeur so that whole and decimal numbers keep their own type in
    // the store.
    const auto depense = [this](const char* id, Valeur montant, Valeur type, Valeur lien,
                                const char* frequence) {
        ecrire(QStringLiteral("boutiques/b1/charges/") + QString::fromLatin1(id),
               {{QStringLiteral("libelle"), id},
                {QStringLiteral("montant_enc"), montant},
                {QStringLiteral("frequence"), frequence},
                {QStringLiteral("document_lie_type"), type},
                {QStringLiteral("document_lie_id"), lien}});
    };
    // Only c1 and c2 match p1 by both type and id: 150 + 100 = 250. c3 has another id, c4 another
    // type and c5 a null type, so counting any of them would change the total.
    depense("c1", 150, "prestation", "p1", "ponctuelle");
    depense("c2", 100, "prestation", "p1", "mensuelle");
    depense("c3", 900, "prestation", "p9", "ponctuelle");
    depense("c4", 700, "production", "p1", "ponctuelle");
    depense("c5", 500, Valeur(), "p1", "ponctuelle");
    // 10.5 + 4.5 makes 15.0, a sum without decimals whose expected value is still a real number.
    depense("c6", 10.5, "prestation", "p2", "ponctuelle");
    depense("c7", 4.5, "prestation", "p2", "ponctuelle");
}

ReponseServices
TestCloturePrestation::cloturer(const QString& role, const char* prestation, const QByteArray& idOperation)
{
    const Carte donnees{{QStringLiteral("boutiqueId"), "b1"},
                        {QStringLiteral("prestationId"), prestation},
                        {QStringLiteral("appareilId"), "appareil-inconnu"}};
    const JsonTest corps = {{"data", versJsonAppel(Valeur(donnees))}};
    // operator[] inserts an empty session for an unknown role, so a misspelt role sends an empty
    // token instead of stopping the test here.
    QList<QPair<QByteArray, QByteArray>> entetes{
        {"Content-Type", "application/json"}, {"Authorization", "Bearer " + m_sessions[role].jeton.toUtf8()}};
    // Without an id the header is left out altogether; only operationRepetee() sends one.
    if (!idOperation.isEmpty())
        entetes.append({"X-Talvo-Id-Operation", idOperation});
    return m_client->envoyer("POST", QStringLiteral("/talvo-dev/us-central1/cloturerPrestation"),
                             QByteArray::fromStdString(corps.dump()), entetes);
}

void TestCloturePrestation::ecrire(const QString& chemin, const Carte& champs)
{
    // The lambda holds chemin and champs by reference, so it must have finished before this method
    // returns.
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = champs;
        s.magasin().valider(projet, {e});
    });
}

Carte TestCloturePrestation::lire(const QString& chemin)
{
    Carte champs;
    // The result is returned right after this call, which relies on the lambda having run by then.
    // The document must exist, since value() is taken without a check.
    m_client->surServeur(
        [&](ServeurBackend& s) { champs = s.magasin().lire(projet, chemin).value().champs; });
    return champs;
}

// The total of the job's own "prestation" expenses, whatever their frequency; whole while every amount is.
void TestCloturePrestation::cloture()
{
    const auto r = cloturer(QStringLiteral("employeAvec"), "p1");
    QVERIFY2(r.code == 200, qPrintable(r.message()));
    QVERIFY(r.brut.contains("\"totalDepenses\":250"));
    const Carte p1 = lire(QStringLiteral("boutiques/b1/prestations/p1"));
    QCOMPARE(p1.valeur(QStringLiteral("statut")), Valeur("terminee"));
    QCOMPARE(p1.valeur(QStringLiteral("total_depenses_enc")), Valeur(250));
    QVERIFY(p1.valeur(QStringLiteral("date_fin")).estHorodatage());
    // nouvelle() gives the same time whatever the author, so an empty author is enough to get the
    // original timestamp.
    QVERIFY(p1.valeur(QStringLiteral("modif_timestamp")) !=
            nouvelle(QString()).valeur(QStringLiteral("modif_timestamp")));
    // init() created the job under the owner's uid, so this shows that the closing records who
    // closed it.
    QCOMPARE(p1.valeur(QStringLiteral("auteur_id")), Valeur(m_sessions[QStringLiteral("employeAvec")].uid));
    QCOMPARE(p1.valeur(QStringLiteral("vente_id")), Valeur("v1"));

    QCOMPARE(cloturer(QStringLiteral("proprietaire"), "p2").code, 200);
    QCOMPARE(lire(QStringLiteral("boutiques/b1/prestations/p2")).valeur(QStringLiteral("total_depenses_enc")),
             Valeur(15.0));

    // Closed again by another operation: refused, nothing changes.
    const auto encore = cloturer(QStringLiteral("proprietaire"), "p1");
    QCOMPARE(encore.statut(), QStringLiteral("FAILED_PRECONDITION"));
    QCOMPARE(encore.message(), QStringLiteral("Cette prestation est déjà clôturée."));
    // Compares the whole document, so a second date_fin or a new author would show as well.
    QCOMPARE(lire(QStringLiteral("boutiques/b1/prestations/p1")), p1);
}

// The same operation sent again after its answer was lost gets the first answer and closes once.
void TestCloturePrestation::operationRepetee()
{
    const auto premiere = cloturer(QStringLiteral("proprietaire"), "p1", "op-1");
    QCOMPARE(premiere.code, 200);
    const Carte p1 = lire(QStringLiteral("boutiques/b1/prestations/p1"));
    // Added between the two sends: a total computed again would be 250 + 40 = 290, and both the
    // reply and the job would differ from the first ones.
    ecrire(QStringLiteral("boutiques/b1/charges/c8"), {{QStringLiteral("montant_enc"), 40},
                                                       {QStringLiteral("document_lie_type"), "prestation"},
                                                       {QStringLiteral("document_lie_id"), "p1"}});
    const auto repetee = cloturer(QStringLiteral("proprietaire"), "p1", "op-1");
    QCOMPARE(repetee.code, 200);
    QCOMPARE(repetee.brut, premiere.brut);
    QCOMPARE(lire(QStringLiteral("boutiques/b1/prestations/p1")), p1);
}

void TestCloturePrestation::refus_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("prestation");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    QTest::newRow("employé sans gerer_prestations")
        << "employeSans"
        << "p1"
        << "PERMISSION_DENIED"
        << "Vous n'avez pas l'autorisation d'effectuer cette opération.";
    // No job p9 is stored, even though expense c3 points to that id.
    QTest::newRow("prestation absente") << "proprietaire"
                                        << "p9"
                                        << "NOT_FOUND"
                                        << "Prestation introuvable.";
    // This employee has the permission, so the refusal can only come from the state of the job.
    QTest::newRow("déjà clôturée") << "employeAvec"
                                   << "p3"
                                   << "FAILED_PRECONDITION"
                                   << "Cette prestation est déjà clôturée.";
}

// A refused closing writes nothing.
void TestCloturePrestation::refus()
{
    QFETCH(QString, role);
    QFETCH(QString, prestation);
    QFETCH(QString, statut);
    QFETCH(QString, message);
    // p1 is the job compared in every row, including those that aim at p3 or p9.
    const Carte p1 = lire(QStringLiteral("boutiques/b1/prestations/p1"));
    // The temporary byte array lives until the end of the full expression, so the pointer stays
    // valid during the call.
    const auto r = cloturer(role, prestation.toLatin1().constData());
    QCOMPARE(r.statut(), statut);
    QCOMPARE(r.message(), message);
    QCOMPARE(lire(QStringLiteral("boutiques/b1/prestations/p1")), p1);
}

void TestCloturePrestation::regles_data()
{
    // An empty "avant" stands for a creation and an empty "apres" for a deletion; with both
    // present the row is an update.
    QTest::addColumn<std::optional<Carte>>("avant");
    QTest::addColumn<std::optional<Carte>>("apres");
    QTest::addColumn<bool>("permis");
    // The author must be the uid that regles() passes to the rule. Each refused creation below
    // changes one thing in this accepted job, so the refusal can be traced to it.
    const Carte p = nouvelle(QStringLiteral("u1"));
    const std::optional<Carte> aucun;
    QTest::newRow("création conforme") << aucun << std::optional(p) << true;
    QTest::newRow("création au nom d'un autre")
        << aucun << std::optional(avec(p, QStringLiteral("auteur_id"), "u2")) << false;
    QTest::newRow("création déjà terminée")
        << aucun << std::optional(avec(p, QStringLiteral("statut"), "terminee")) << false;
    QTest::newRow("création avec un total")
        << aucun << std::optional(avec(p, QStringLiteral("total_depenses_enc"), 10)) << false;
    QTest::newRow("création avec des notes")
        << aucun << std::optional(avec(p, QStringLiteral("notes"), "x")) << false;
    QTest::newRow("création avec un champ de plus")
        << aucun << std::optional(avec(p, QStringLiteral("autre"), 1)) << false;
    // A null date_fin is accepted in the first row, but a missing one is not.
    QTest::newRow("création sans date_fin")
        << aucun << std::optional(sans(p, QStringLiteral("date_fin"))) << false;
    // Notes must be null at creation, yet they may be changed afterwards.
    QTest::newRow("notes modifiées") << std::optional(p)
                                     << std::optional(avec(p, QStringLiteral("notes"), "x")) << true;
    QTest::newRow("statut modifié") << std::optional(p)
                                    << std::optional(avec(p, QStringLiteral("statut"), "terminee")) << false;
    QTest::newRow("total modifié") << std::optional(p)
                                   << std::optional(avec(p, QStringLiteral("total_depenses_enc"), 5))
                                   << false;
    // Dropping a protected field is refused just like changing its value.
    QTest::newRow("total effacé") << std::optional(p)
                                  << std::optional(sans(p, QStringLiteral("total_depenses_enc"))) << false;
    // A default Horodatage is still a timestamp value, not the null that the job holds.
    QTest::newRow("date_fin posée") << std::optional(p)
                                    << std::optional(avec(p, QStringLiteral("date_fin"), Horodatage()))
                                    << false;
    QTest::newRow("suppression") << std::optional(p) << aucun << false;
}

void TestCloturePrestation::regles()
{
    QFETCH(std::optional<Carte>, avant);
    QFETCH(std::optional<Carte>, apres);
    QFETCH(bool, permis);
    // The rule gets both states and the caller's uid as arguments and needs no request, though
    // init() still prepares a client before each row.
    QCOMPARE(ReglesPrestations::ecriturePrestation(avant, apres, QStringLiteral("u1")), permis);
}

// Creates a QCoreApplication without a GUI, which gives the HTTP tests an event loop.
QTEST_GUILESS_MAIN(TestCloturePrestation)
#include "test_cloture_prestation.moc"
