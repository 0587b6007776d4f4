/*
 * Follows credit given to a dealer as a debt, then paid back in cash or taken from the dealer's
 * wallet, by calling the backend over HTTP and reading the stored documents. Accounts are made
 * once, but the project changes before each test or data row, so debts, balances and movements
 * start afresh and the same ids can serve again. Most sums start from a debt of 500 and are
 * checked on its rest, its status, the repayments below it and the dealer's balances. The caller
 * chooses the ids: repeating a call with its id must book nothing more, and reusing an id for
 * another amount must fail.
 */
#include <QTest>

#include "backend/auth/service_comptes.h"
#include "backend/http/json_appel.h"
#include "backend/serveur_backend.h"
#include "backend/services_backend.h"
#include "backend/store/magasin_documents.h"
#include "client_services.h"

namespace
{

// Debt and repayment ids are written as version 4 UUIDs: the third group starts with 4 and the
// fourth with 8, 9, a or b. The row that sends "dette-1" shows another form being refused. dette1
// is the debt that gets created; dette2 serves in calls that must store no debt or find none.
const QString dette1 = QStringLiteral("3f2b8c1e-9a4d-4e7b-8c2a-1d5e6f7a8b9c");
const QString dette2 = QStringLiteral("0b1c2d3e-4f50-4a6b-9c7d-8e9fa0b1c2d3");
// One id per repayment. rembA and rembB get booked; rembC is kept for calls that must be refused.
const QString rembA = QStringLiteral("11111111-2222-4333-8444-555555555555");
const QString rembB = QStringLiteral("66666666-7777-4888-9999-aaaaaaaaaaaa");
const QString rembC = QStringLiteral("bbbbbbbb-cccc-4ddd-8eee-ffffffffffff");

} // namespace

// The three debt functions over HTTP against the real backend (who may call them, once-only ids, the
// debt's rest and the dealer's wallet), and who reads the debts.
class TestFonctionsDettes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void envoiEnDette();
    void envoiRefuse_data();
    void envoiRefuse();
    void paiementsJusquAuSolde();
    void prelevementSurOvami();
    void lectures_data();
    void lectures();

private:
    ReponseServices appeler(const SessionTest& qui, const QString& fonction, const Carte& donnees);
    void ecrire(const QString& chemin, const Carte& champs);
    Valeur champ(const QString& chemin, const QString& nom);
    qsizetype compter(const QString& parent, const QString& collection);
    Carte envoi(const QString& detteId, qint64 montant) const;
    Carte paiement(const QString& remboursementId, qint64 montant) const;
    Carte
    prelevement(const QString& remboursementId, qint64 montant, const QString& notes, bool informe) const;

    std::unique_ptr<ClientServices> m_client;
    // Part of the called URL and of the direct store accesses alike, so HTTP calls and readings
    // look at the same data.
    QString m_projet;
    // Counts up for the whole run and is not reset, since a number used twice would bring back an
    // earlier test's debts.
    int m_projets = 0;
    // Sessions by role name. They outlive the change of project, so init does not register anyone
    // again.
    QHash<QString, SessionTest> m_comptes;
};

void TestFonctionsDettes::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    // Claims for two of the four roles. dealer and autre have none and differ by their uid, the
    // dealer's being the acteurId of the debts.
    const QHash<QString, Carte> revendications = {
        {QStringLiteral("supra"), Carte{{QStringLiteral("supra_admin"), true}}},
        {QStringLiteral("delegue"), Carte{{QStringLiteral("admin_delegue"), true}}},
    };
    for (const char* nomGenre : {"supra", "delegue", "dealer", "autre"}) {
        const QString genre = QString::fromLatin1(nomGenre);
        const QString email = genre + QStringLiteral("@dettes.fr");
        const SessionTest s = m_client->inscrire(email);
        if (revendications.contains(genre))
            m_client->surServeur([&](ServeurBackend& b) {
                b.services().comptes().definirRevendications(s.uid, revendications[genre]);
            });
        // A token carries the claims that stood when it was issued. The one from inscrire predates
        // them, so the session kept here comes from a second sign-in, made after
        // definirRevendications.
        m_comptes.insert(genre, m_client->connecter(email));
    }
}

// Qt runs this before each test function and each data row, which gives dettes-1, dettes-2 and so
// on. A row can therefore create dette1 without meeting the one from the row before.
void TestFonctionsDettes::init()
{
    m_projet = QStringLiteral("dettes-%1").arg(++m_projets);
    // The document's id is the account's uid, which is how the backend can match the signed-in
    // dealer with the debtor. The 40 credits and the 300 in the wallet are the starting points of
    // the sums checked later.
    ecrire(QStringLiteral("reseau/") + m_comptes[QStringLiteral("dealer")].uid,
           Carte{{"nom", "Awa Traoré"},
                 {"type", "dealer"},
                 {"statut", "actif"},
                 {"statut_cycle_vie", "dealer"},
                 {"solde_credits_talvo_enc", 40},
                 {"wallet_enc", 300}});
    // Active like the dealer, but its statut_cycle_vie is "candidat"; one refusal row sends credit
    // to it.
    ecrire(QStringLiteral("reseau/candidat"),
           Carte{{"nom", "Candidat"}, {"statut", "actif"}, {"statut_cycle_vie", "candidat"}});
}

// Project and function name make up the URL, and the session's token decides who is calling. The
// answer comes back unchecked so that refusals can be examined too.
ReponseServices
TestFonctionsDettes::appeler(const SessionTest& qui, const QString& fonction, const Carte& donnees)
{
    const JsonTest corps = {{"data", versJsonAppel(Valeur(donnees))}};
    return m_client->envoyer(
        "POST", QLatin1Char('/') + m_projet + QStringLiteral("/us-central1/") + fonction,
        QByteArray::fromStdString(corps.dump()),
        {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + qui.jeton.toUtf8()}});
}

// Writes on the server side, outside the access rules that lectures puts to the test.
void TestFonctionsDettes::ecrire(const QString& chemin, const Carte& champs)
{
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = champs;
        s.magasin().valider(m_projet, {e});
    });
}

// A missing document gives a default Valeur. A test for null therefore needs a check of another
// field of the same document beside it, as is done with type and reference on a repayment.
Valeur TestFonctionsDettes::champ(const QString& chemin, const QString& nom)
{
    std::optional<DocumentStocke> d;
    m_client->surServeur([&](ServeurBackend& s) { d = s.magasin().lire(m_projet, chemin); });
    return d ? d->champs.valeur(nom) : Valeur();
}

// Counts the documents of one collection under parent; an empty parent stands for the root, where
// dettes_credit_talvo lies.
qsizetype TestFonctionsDettes::compter(const QString& parent, const QString& collection)
{
    qsizetype n = 0;
    m_client->surServeur([&](ServeurBackend& s) {
        RequeteStructuree requete;
        requete.parent = parent;
        requete.collectionId = collection;
        n = s.magasin().executer(m_projet, requete).documents.size();
    });
    return n;
}

// A call that is valid as it stands: 100 credits for the dealer, with the id and the sum to repay
// left open. The refusal rows start from it and replace one key.
Carte TestFonctionsDettes::envoi(const QString& detteId, qint64 montant) const
{
    return Carte{{"detteId", detteId},         {"acteurId", m_comptes[QStringLiteral("dealer")].uid},
                 {"creditsTalvo", 100},        {"montantFcfa", montant},
                 {"motif", "offre_lancement"}, {"notes", Valeur()},
                 {"appareilId", "poste-1"}};
}

// A cash repayment aimed at dette1; a test that needs another debt replaces detteId afterwards.
Carte TestFonctionsDettes::paiement(const QString& remboursementId, qint64 montant) const
{
    return Carte{{"detteId", dette1},      {"remboursementId", remboursementId},
                 {"montantFcfa", montant}, {"moyen", "especes"},
                 {"reference", Valeur()},  {"notes", Valeur()},
                 {"appareilId", "poste-1"}};
}

// Beside the amount, a withdrawal needs notes and the statement that the dealer was informed; both
// are parameters so that a test can withhold either one.
Carte TestFonctionsDettes::prelevement(const QString& remboursementId,
                                       qint64 montant,
                                       const QString& notes,
                                       bool informe) const
{
    return Carte{{"detteId", dette1}, {"remboursementId", remboursementId}, {"montantFcfa", montant},
                 {"notes", notes},    {"informationPrealable", informe},    {"appareilId", "poste-1"}};
}

// 100 credits for 500 FCFA: the debt as stored, the credit with its movement under the debt's id; the
// same call again books nothing, the same id with another amount is refused.
void TestFonctionsDettes::envoiEnDette()
{
    const SessionTest& supra = m_comptes[QStringLiteral("supra")];
    const QString acteur = QStringLiteral("reseau/") + m_comptes[QStringLiteral("dealer")].uid;
    const QString chemin = QStringLiteral("dettes_credit_talvo/") + dette1;
    // The second turn repeats the id with the same values and must answer 200 as well, which lets
    // a caller who lost the first answer send the call again.
    for (int fois = 0; fois < 2; ++fois) {
        const ReponseServices r = appeler(supra, QStringLiteral("crediterEnDetteTalvo"), envoi(dette1, 500));
        QVERIFY2(r.code == 200, r.brut.constData());
    }
    // One debt after two calls. The credit balance below tells the same: 40 + 100 = 140, where a
    // double booking would give 240.
    QCOMPARE(compter(QString(), QStringLiteral("dettes_credit_talvo")), 1);
    QCOMPARE(champ(chemin, QStringLiteral("acteur_nom")), Valeur(QStringLiteral("Awa Traoré")));
    QCOMPARE(champ(chemin, QStringLiteral("credits_talvo_enc")), Valeur(100));
    QCOMPARE(champ(chemin, QStringLiteral("montant_fcfa_enc")), Valeur(500));
    QCOMPARE(champ(chemin, QStringLiteral("reste_fcfa_enc")), Valeur(500));
    QCOMPARE(champ(chemin, QStringLiteral("statut")), Valeur(QStringLiteral("ouverte")));
    QCOMPARE(champ(chemin, QStringLiteral("auteur_id")), Valeur(supra.uid));
    QCOMPARE(champ(chemin, QStringLiteral("appareil_id")), Valeur(QStringLiteral("poste-1")));
    QVERIFY(champ(chemin, QStringLiteral("date_creation")).estHorodatage());
    QCOMPARE(champ(acteur, QStringLiteral("solde_credits_talvo_enc")), Valeur(140));
    QCOMPARE(champ(acteur + QStringLiteral("/mouvements_credits_talvo/") + dette1, QStringLiteral("type")),
             Valeur(QStringLiteral("recharge_en_dette")));
    // The credit is booked in the credit movements alone: one entry there and none among the
    // wallet's.
    QCOMPARE(compter(acteur, QStringLiteral("mouvements_credits_talvo")), 1);
    QCOMPARE(compter(acteur, QStringLiteral("mouvements_wallet")), 0);

    // The id is bound to the values of the first call, so 600 in place of 500 is a conflict and
    // the balance stays at 140.
    const ReponseServices autre = appeler(supra, QStringLiteral("crediterEnDetteTalvo"), envoi(dette1, 600));
    QCOMPARE(autre.statut(), QStringLiteral("ALREADY_EXISTS"));
    QCOMPARE(autre.message(), QStringLiteral("Cet identifiant de dette est déjà utilisé."));
    QCOMPARE(champ(acteur, QStringLiteral("solde_credits_talvo_enc")), Valeur(140));
}

// An empty cle sends the call as it stands, so the caller's role is what gets refused; otherwise
// valeur replaces that key. An empty message means that the status alone is compared.
void TestFonctionsDettes::envoiRefuse_data()
{
    QTest::addColumn<QString>("appelant");
    QTest::addColumn<QString>("cle");
    QTest::addColumn<QVariant>("valeur");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    QTest::newRow("administrateur délégué") << "delegue"
                                            << "" << QVariant() << "PERMISSION_DENIED"
                                            << "Réservé au super-administrateur.";
    QTest::newRow("acteur du réseau") << "dealer"
                                      << "" << QVariant() << "PERMISSION_DENIED"
                                      << "Réservé au super-administrateur.";
    // The candidate has a document and the actor of the next row has none, yet both get the same
    // answer.
    QTest::newRow("candidat") << "supra"
                              << "acteurId" << QVariant("candidat") << "FAILED_PRECONDITION"
                              << "Cet acteur ne peut pas recevoir de crédit en dette.";
    QTest::newRow("acteur inconnu") << "supra"
                                    << "acteurId" << QVariant("personne") << "FAILED_PRECONDITION"
                                    << "Cet acteur ne peut pas recevoir de crédit en dette.";
    QTest::newRow("id qui n'est pas un UUID 4") << "supra"
                                                << "detteId" << QVariant("dette-1") << "INVALID_ARGUMENT"
                                                << "";
    // The value must reach the backend as 10.5. Turned into a whole number on the way, it would no
    // longer test the refusal of fractions.
    QTest::newRow("crédits décimaux") << "supra"
                                      << "creditsTalvo" << QVariant(10.5) << "INVALID_ARGUMENT"
                                      << "Le nombre de Crédit Talvo doit être un entier positif.";
    QTest::newRow("montant nul") << "supra"
                                 << "montantFcfa" << QVariant(0) << "INVALID_ARGUMENT"
                                 << "Le montant en FCFA à rembourser doit être un entier positif.";
    // Past the ledger's range (10^15 units), before any product in hundredths could overflow.
    QTest::newRow("crédits hors du grand livre")
        << "supra"
        << "creditsTalvo" << QVariant(qlonglong(1e17)) << "INVALID_ARGUMENT"
        << "Montant invalide.";
    // Here 1e15 itself is refused, so the limit is not an accepted amount. In hundredths it makes
    // 1e17, which still fits in 64 bits, whereas the 1e17 of the row above would make 1e19, past
    // the signed maximum of about 9.2e18.
    QTest::newRow("montant hors du grand livre")
        << "supra"
        << "montantFcfa" << QVariant(qlonglong(1e15)) << "INVALID_ARGUMENT"
        << "Montant invalide.";
}

// Refused calls store no debt and credit nothing.
void TestFonctionsDettes::envoiRefuse()
{
    QFETCH(QString, appelant);
    QFETCH(QString, cle);
    QFETCH(QVariant, valeur);
    QFETCH(QString, statut);
    QFETCH(QString, message);
    // A debt of 60 under dette2 is valid for the super administrator, so a row fails for its
    // caller or for its one replaced key.
    Carte donnees = envoi(dette2, 60);
    // The kind of Valeur follows the type held by the QVariant: 10.5 stays a double, 0 and 1e17
    // become whole numbers, and the rest goes as text, such as "candidat" or "dette-1".
    if (!cle.isEmpty())
        donnees.inserer(cle, valeur.typeId() == QMetaType::Double ? Valeur(valeur.toDouble())
                             : valeur.typeId() == QMetaType::Int || valeur.typeId() == QMetaType::LongLong
                                 ? Valeur(qint64(valeur.toLongLong()))
                                 : Valeur(valeur.toString()));
    const ReponseServices r = appeler(m_comptes[appelant], QStringLiteral("crediterEnDetteTalvo"), donnees);
    QCOMPARE(r.statut(), statut);
    if (!message.isEmpty())
        QCOMPARE(r.message(), message);
    // The project is new for each row, so no debt and the starting balance of 40 can be expected
    // without a reading beforehand.
    QCOMPARE(compter(QString(), QStringLiteral("dettes_credit_talvo")), 0);
    QCOMPARE(champ(QStringLiteral("reseau/") + m_comptes[QStringLiteral("dealer")].uid,
                   QStringLiteral("solde_credits_talvo_enc")),
             Valeur(40));
}

// Rest 500: 501 is refused, 500 settles the debt; the repeat of that repayment answers success and
// books nothing, a new one is refused on the settled debt.
void TestFonctionsDettes::paiementsJusquAuSolde()
{
    const SessionTest& supra = m_comptes[QStringLiteral("supra")];
    // init seeds no debt, so the repayments need this call first.
    QCOMPARE(appeler(supra, QStringLiteral("crediterEnDetteTalvo"), envoi(dette1, 500)).code, 200);
    const QString fonction = QStringLiteral("enregistrerRemboursementDette");
    const QString chemin = QStringLiteral("dettes_credit_talvo/") + dette1;

    // One more than the rest. The refusal must not use up rembA, which the next call books with
    // 200.
    const ReponseServices trop = appeler(supra, fonction, paiement(rembA, 501));
    QCOMPARE(trop.statut(), QStringLiteral("FAILED_PRECONDITION"));
    QCOMPARE(trop.message(), QStringLiteral("Le montant dépasse le reste à payer."));
    // 500 - 200 leaves 300, so the debt stays open.
    QCOMPARE(appeler(supra, fonction, paiement(rembA, 200)).code, 200);
    QCOMPARE(champ(chemin, QStringLiteral("reste_fcfa_enc")), Valeur(300));
    QCOMPARE(champ(chemin, QStringLiteral("statut")), Valeur(QStringLiteral("ouverte")));
    // 300 would match the rest exactly; it is refused because rembA already stands for a repayment
    // of 200.
    QCOMPARE(appeler(supra, fonction, paiement(rembA, 300)).statut(), QStringLiteral("ALREADY_EXISTS"));

    // The first turn settles the debt. The second meets a settled debt and still answers 200, so a
    // known id has to be recognised before the status can refuse the call.
    for (int fois = 0; fois < 2; ++fois) {
        const ReponseServices r = appeler(supra, fonction, paiement(rembB, 300));
        QVERIFY2(r.code == 200, r.brut.constData());
    }
    QCOMPARE(champ(chemin, QStringLiteral("reste_fcfa_enc")), Valeur(0));
    QCOMPARE(champ(chemin, QStringLiteral("statut")), Valeur(QStringLiteral("soldee")));
    // These are rembA and rembB: neither the refused calls nor the repeat left a document.
    QCOMPARE(compter(chemin, QStringLiteral("remboursements")), 2);
    const QString doc = chemin + QStringLiteral("/remboursements/") + rembB;
    QCOMPARE(champ(doc, QStringLiteral("type")), Valeur(QStringLiteral("paiement")));
    QCOMPARE(champ(doc, QStringLiteral("moyen")), Valeur(QStringLiteral("especes")));
    QCOMPARE(champ(doc, QStringLiteral("reste_apres_fcfa_enc")), Valeur(0));
    // The call sent a null reference, and none may be made up in its place.
    QVERIFY(champ(doc, QStringLiteral("reference")).estNul());
    QVERIFY(champ(doc, QStringLiteral("date")).estHorodatage());

    // rembC has not been booked, so unlike the repeat of rembB this call runs into the settled
    // status.
    const ReponseServices soldee = appeler(supra, fonction, paiement(rembC, 1));
    QCOMPARE(soldee.message(), QStringLiteral("Cette dette est soldée."));
    // The same call from the delegate is refused for the role, ahead of the settled debt.
    const ReponseServices delegue =
        appeler(m_comptes[QStringLiteral("delegue")], fonction, paiement(rembC, 1));
    QCOMPARE(delegue.statut(), QStringLiteral("PERMISSION_DENIED"));
    // paiement aims at dette1, so the id is swapped for one under which this project holds no
    // debt.
    Carte introuvable = paiement(rembC, 1);
    introuvable.inserer(QStringLiteral("detteId"), dette2);
    QCOMPARE(appeler(supra, fonction, introuvable).message(), QStringLiteral("Dette introuvable."));
}

// Rest 500, wallet 300: the refusals in order, then 200 taken from the wallet with its movement, once.
void TestFonctionsDettes::prelevementSurOvami()
{
    const SessionTest& supra = m_comptes[QStringLiteral("supra")];
    QCOMPARE(appeler(supra, QStringLiteral("crediterEnDetteTalvo"), envoi(dette1, 500)).code, 200);
    const QString fonction = QStringLiteral("prelevementOvamiSurDette");
    const QString acteur = QStringLiteral("reseau/") + m_comptes[QStringLiteral("dealer")].uid;

    // Amount and notes are acceptable here, which leaves informationPrealable as the reason for
    // the refusal.
    const ReponseServices nonInforme =
        appeler(supra, fonction, prelevement(rembA, 200, QStringLiteral("Accord"), false));
    QCOMPARE(nonInforme.message(), QStringLiteral("Le dealer doit être informé avant un prélèvement."));
    // Three spaces count as no notes at all.
    const ReponseServices sansNotes =
        appeler(supra, fonction, prelevement(rembA, 200, QStringLiteral("   "), true));
    QCOMPARE(sansNotes.statut(), QStringLiteral("INVALID_ARGUMENT"));
    QCOMPARE(sansNotes.message(), QStringLiteral("Les notes sont obligatoires pour un prélèvement."));
    // 1e17 is also above the rest and the wallet; the range check has to answer ahead of those
    // two.
    const ReponseServices horsLimites =
        appeler(supra, fonction, prelevement(rembA, qint64(1e17), QStringLiteral("Accord"), true));
    QCOMPARE(horsLimites.statut(), QStringLiteral("INVALID_ARGUMENT"));
    QCOMPARE(horsLimites.message(), QStringLiteral("Montant invalide."));
    // 350 is within the rest of 500 but above the 300 in the wallet, so the wallet is the limit
    // that applies.
    const ReponseServices insuffisant =
        appeler(supra, fonction, prelevement(rembA, 350, QStringLiteral("Accord"), true));
    QCOMPARE(insuffisant.message(), QStringLiteral("Ovami du dealer insuffisant."));
    QCOMPARE(champ(acteur, QStringLiteral("wallet_enc")), Valeur(300));

    // The refusals above must not have claimed rembA. The two identical calls then take 200 once:
    // 300 - 200 = 100.
    for (int fois = 0; fois < 2; ++fois)
        QCOMPARE(appeler(supra, fonction, prelevement(rembA, 200, QStringLiteral("Accord"), true)).code, 200);
    QCOMPARE(champ(acteur, QStringLiteral("wallet_enc")), Valeur(100));
    // The wallet movement and the repayment share rembA as document id, which ties the two records
    // together.
    const QString mouvement = acteur + QStringLiteral("/mouvements_wallet/") + rembA;
    QCOMPARE(champ(mouvement, QStringLiteral("type")), Valeur(QStringLiteral("prelevement_dette")));
    QCOMPARE(champ(mouvement, QStringLiteral("dette_id")), Valeur(dette1));
    // Signed from the wallet's side, so a withdrawal is negative.
    QCOMPARE(champ(mouvement, QStringLiteral("montant_enc")), Valeur(-200));
    const QString doc =
        QStringLiteral("dettes_credit_talvo/") + dette1 + QStringLiteral("/remboursements/") + rembA;
    QCOMPARE(champ(doc, QStringLiteral("type")), Valeur(QStringLiteral("prelevement_ovami")));
    QCOMPARE(champ(doc, QStringLiteral("moyen")), Valeur(QStringLiteral("ovami")));
    // 500 - 200, the debt's rest just after this withdrawal.
    QCOMPARE(champ(doc, QStringLiteral("reste_apres_fcfa_enc")), Valeur(300));
    QCOMPARE(compter(acteur, QStringLiteral("mouvements_wallet")), 1);
}

void TestFonctionsDettes::lectures_data()
{
    // The rows name the same debt, made out to the dealer, so 200 or 403 depends on the reader.
    // The repayments have rows of their own because they form a collection below the debt, with a
    // separate path.
    QTest::addColumn<QString>("lecteur");
    QTest::addColumn<QString>("suffixe");
    QTest::addColumn<int>("code");
    QTest::newRow("super-administrateur") << "supra"
                                          << "/dettes_credit_talvo/" + dette1 << 200;
    QTest::newRow("le débiteur") << "dealer"
                                 << "/dettes_credit_talvo/" + dette1 << 200;
    QTest::newRow("ses remboursements") << "dealer"
                                        << "/dettes_credit_talvo/" + dette1 + "/remboursements" << 200;
    QTest::newRow("un autre acteur") << "autre"
                                     << "/dettes_credit_talvo/" + dette1 << 403;
    QTest::newRow("les remboursements d'un autre")
        << "autre"
        << "/dettes_credit_talvo/" + dette1 + "/remboursements" << 403;
    // The delegate's claim does not open debts: being an administrator of that kind gives no more
    // access than another actor has.
    QTest::newRow("administrateur délégué") << "delegue"
                                            << "/dettes_credit_talvo/" + dette1 << 403;
}

// Reads of a debt by document REST; nobody writes one.
void TestFonctionsDettes::lectures()
{
    QFETCH(QString, lecteur);
    QFETCH(QString, suffixe);
    QFETCH(int, code);
    // The debt is created in each row's new project before it is read, so a 403 is given on a
    // document that does exist.
    QCOMPARE(appeler(m_comptes[QStringLiteral("supra")], QStringLiteral("crediterEnDetteTalvo"),
                     envoi(dette1, 500))
                 .code,
             200);
    const ReponseServices r = m_client->document("GET", m_projet, suffixe, m_comptes[lecteur].jeton);
    QVERIFY2(r.code == code, r.brut.constData());

    // The document REST format carries integers as text, hence the quotes around 0.
    const JsonTest champs = {{"reste_fcfa_enc", {{"integerValue", "0"}}}};
    // Tries to bring the rest to zero without a repayment. The super administrator is refused like
    // the others, although the same account may create the debt through the function.
    const ReponseServices ecriture =
        m_client->document("PATCH", m_projet, QStringLiteral("/dettes_credit_talvo/") + dette1,
                           m_comptes[lecteur].jeton, {{"fields", champs}});
    QCOMPARE(ecriture.code, 403);
}

QTEST_GUILESS_MAIN(TestFonctionsDettes)
#include "test_fonctions_dettes.moc"
