/*
 * Plays out sponsored shops day by day on a movable clock and checks what the commission job
 * credits to wallets. One client and four accounts serve the whole run, while init gives each case
 * its own project, a later day 0, the network settings and a chain of dealer, superdealer and
 * distributor. The cases create shops, record sales with vendre, then call passe in place of the
 * periodic run and read wallets, movements and counters back from the store. Days must be visited
 * in ascending order, because the date on which a sale reaches the server is taken from that
 * clock.
 */
#include <optional>

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>

#include "backend/http/json_appel.h"
#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "backend/versement_commissions.h"
#include "client_services.h"
#include "platform/values/nombre.h"

namespace
{

const qint64 jour = 86400;

// The long form of a commission amount, with its kind beside its value; montantsCreation also
// accepts a bare number for a level.
Carte regle(const char* type, Valeur valeur)
{
    return Carte{{QStringLiteral("type"), type}, {QStringLiteral("valeur"), std::move(valeur)}};
}

// The order runs from the level nearest the shop upwards. config/reseau and a country's override
// both use this shape.
Carte montantsCreation(Valeur dealer, Valeur superdealer, Valeur distributeur)
{
    return Carte{{QStringLiteral("montant_dealer_enc"), std::move(dealer)},
                 {QStringLiteral("montant_superdealer_enc"), std::move(superdealer)},
                 {QStringLiteral("montant_distributeur_enc"), std::move(distributeur)}};
}

} // namespace

// The sponsored shops' commissions paid by the periodic job against the real backend, the store's clock
// placed at noon of the days the cases name: the activity window, one payment per level under repeated
// passes, fixed and percentage amounts, a country's override, shop-to-shop sponsorship, a failing shop,
// and the actors' counters kept by the job and by the ledger.
class TestCommissionsCreation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fenetreDActivite_data();
    void fenetreDActivite();
    void seulesLesDatesDuServeurComptent();
    void unVersementParNiveau();
    void montantsFixesEtPourcentage();
    void surchargeDuPays();
    void parrainageEntreBoutiques_data();
    void parrainageEntreBoutiques();
    void boutiqueEnErreurSansArreterLesAutres();
    void seuilSuitChaqueMouvement();

private:
    ReponseServices appeler(const QString& nom, const Carte& donnees, const SessionTest& session);
    void ecrire(const QString& chemin, const Carte& champs);
    // Sets one field of the document.
    void poser(const QString& chemin, const QString& cle, Valeur v);
    Carte lire(const QString& chemin);
    QList<DocumentStocke> collection(const QString& parent, const QString& nom);
    // The store's clock at noon of day n of this test (day 0: the shops' creation day).
    void placerAuJour(int n);
    Horodatage le(int n, int heure) const;
    // boutiques/{id}, created on day 0 at 9:00, then sponsored with the code when one is given.
    void creerBoutique(const QString& id, const QString& pays, const QString& code = {});
    // A validated sale reaching the server on day n (the store's clock moved there), dated by the device
    // at 10:00 of day n, or of day dateAppareil when given; annuler cancels it again.
    void vendre(const QString& boutiqueId,
                int n,
                const QString& venteId = {},
                std::optional<int> dateAppareil = std::nullopt);
    void annuler(const QString& boutiqueId, const QString& venteId);
    void passe();
    Valeur wallet(const SessionTest& acteur) { return champActeur(acteur, "wallet_enc"); }
    Valeur champActeur(const SessionTest& acteur, const char* champ)
    {
        return lire(QStringLiteral("reseau/") + acteur.uid).valeur(QString::fromLatin1(champ));
    }
    QList<DocumentStocke> mouvements(const QString& compte)
    {
        return collection(compte, QStringLiteral("mouvements_wallet"));
    }
    // The wallet equals the sum of its movements.
    void verifierLivre(const QString& compte);

    std::unique_ptr<ClientServices> m_client;
    // Used in the store paths and in the call URLs alike; this shared name is what lets a call see
    // the documents written by ecrire.
    QString m_projet;
    int m_projets = 0;
    // Every day number in the cases is an offset from this date.
    QDate m_jour0;
    int m_jour = 0; // where placerAuJour put the store's clock
    int m_ventes = 0;
    SessionTest m_distributeur, m_superdealer, m_dealer, m_proprietaire;
};

// Runs once for the class. The accounts keep their uids from case to case, and only the documents
// that refer to them are written again.
void TestCommissionsCreation::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    m_distributeur = m_client->inscrire(QStringLiteral("distri@commissions.fr"));
    m_superdealer = m_client->inscrire(QStringLiteral("sd@commissions.fr"));
    m_dealer = m_client->inscrire(QStringLiteral("dealer@commissions.fr"));
    m_proprietaire = m_client->inscrire(QStringLiteral("proprio@commissions.fr"));
}

void TestCommissionsCreation::init()
{
    // A new project name leaves the shops and wallets of earlier cases behind without having to
    // delete them.
    m_projet = QStringLiteral("commissions-%1").arg(++m_projets);
    // Each case starts a month after the last one's clock: time only moves forward.
    m_jour0 = m_client->horlogeDocuments().aujourdhui().addDays(30);
    // Must follow the change of m_jour0, from which the date is computed. It also puts m_jour back
    // to 0, without which vendre would refuse the first days of the new case.
    placerAuJour(0);
    // The amounts differ at each level so that a payment credited to the wrong actor shows up. The
    // withdrawal threshold of 2000 equals the superdealer's commission exactly, which tests the
    // boundary.
    ecrire(QStringLiteral("config/reseau"),
           Carte{{QStringLiteral("seuil_retrait_minimum_enc"), 2000},
                 {QStringLiteral("commission_creation"), montantsCreation(5000, 2000, 1000)},
                 {QStringLiteral("commission_parrainage_boutique_enc"), 1500}});
    // With an opening delay of 2 days and a length of 10, the window runs from day 2 to day 2 + 10
    // - 1 = 11.
    ecrire(QStringLiteral("config/reseau_prive"),
           Carte{{QStringLiteral("jours_activation_boutique"), 2},
                 {QStringLiteral("commission_creation"),
                  Carte{{QStringLiteral("jours_activite_min_requis"), 3},
                        {QStringLiteral("fenetre_activite_jours"), 10}}}});
    const auto acteur = [&](const SessionTest& s, const char* type, const SessionTest* parent,
                            qint64 wallet) {
        Carte c{{QStringLiteral("uid"), s.uid},
                {QStringLiteral("type"), type},
                {QStringLiteral("statut"), "actif"},
                {QStringLiteral("wallet_enc"), wallet}};
        // The distributor gets no parent_id at all, which ends the chain above it.
        if (parent)
            c.inserer(QStringLiteral("parent_id"), Valeur(parent->uid));
        ecrire(QStringLiteral("reseau/") + s.uid, c);
    };
    acteur(m_distributeur, "distributeur", nullptr, 0);
    acteur(m_superdealer, "superdealer", &m_distributeur, 0);
    acteur(m_dealer, "dealer", &m_superdealer, 0);
    // The code the cases hand to creerBoutique to place a shop under this dealer.
    poser(QStringLiteral("reseau/") + m_dealer.uid, QStringLiteral("code_parrain"), "DEAL23");
}

ReponseServices
TestCommissionsCreation::appeler(const QString& nom, const Carte& donnees, const SessionTest& session)
{
    const JsonTest corps = {{"data", versJsonAppel(Valeur(donnees))}};
    return m_client->envoyer(
        "POST", QLatin1Char('/') + m_projet + QStringLiteral("/us-central1/") + nom,
        QByteArray::fromStdString(corps.dump()),
        {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + session.jeton.toUtf8()}});
}

void TestCommissionsCreation::ecrire(const QString& chemin, const Carte& champs)
{
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = champs;
        s.magasin().valider(m_projet, {e});
    });
}

// Reads the whole document, changes one key and writes it all back, so the other fields survive.
// On a missing document lire gives an empty map, and the result holds this one field.
void TestCommissionsCreation::poser(const QString& chemin, const QString& cle, Valeur v)
{
    Carte c = lire(chemin);
    c.inserer(cle, std::move(v));
    ecrire(chemin, c);
}

Carte TestCommissionsCreation::lire(const QString& chemin)
{
    std::optional<DocumentStocke> document;
    m_client->surServeur([&](ServeurBackend& s) { document = s.magasin().lire(m_projet, chemin); });
    // A missing document gives an empty map here instead of an error, which poser relies on.
    return document ? document->champs : Carte();
}

QList<DocumentStocke> TestCommissionsCreation::collection(const QString& parent, const QString& nom)
{
    QList<DocumentStocke> documents;
    m_client->surServeur([&](ServeurBackend& s) {
        // Without the descendants flag, the query stays within the collection under this parent;
        // unVersementParNiveau sets the flag to search across all parents.
        RequeteStructuree requete;
        requete.parent = parent;
        requete.collectionId = nom;
        documents = s.magasin().executer(m_projet, requete).documents;
    });
    return documents;
}

// Noon comes after the 9:00 of a shop's creation and the 10:00 of a sale, so neither lies in the
// future on its own day.
void TestCommissionsCreation::placerAuJour(int n)
{
    m_client->horlogeDocuments().placer(le(n, 12));
    m_jour = n;
}

// Computes a moment without moving the clock. A negative n gives a day before day 0, as used for
// dates claimed by a device.
Horodatage TestCommissionsCreation::le(int n, int heure) const
{
    return Horodatage::depuisQDateTime(QDateTime(m_jour0.addDays(n), QTime(heure, 0)));
}

void TestCommissionsCreation::creerBoutique(const QString& id, const QString& pays, const QString& code)
{
    // Written straight to the store, so the creation date stays the one given here. The shop's own
    // code is derived from its id: "marraine" becomes "BMARRAINE", which parrainageEntreBoutiques
    // uses.
    ecrire(QStringLiteral("boutiques/") + id,
           Carte{{QStringLiteral("nom_enc"), QStringLiteral("Boutique ") + id},
                 {QStringLiteral("proprietaire_uid"), m_proprietaire.uid},
                 {QStringLiteral("membres_ids"), Liste{Valeur(m_proprietaire.uid)}},
                 {QStringLiteral("pays_code"), pays},
                 {QStringLiteral("date_creation"), le(0, 9)},
                 {QStringLiteral("code_parrain"), QStringLiteral("B") + id.toUpper()}});
    if (code.isEmpty())
        return;
    // The sponsorship goes through the real call, made by the owner, so the link the job later
    // follows is the one the backend itself records.
    const auto r =
        appeler(QStringLiteral("associerParrainage"),
                {{QStringLiteral("boutiqueId"), id}, {QStringLiteral("codeParrain"), code}}, m_proprietaire);
    // A failed check leaves this helper only; the calling case goes on, already marked as failed.
    QVERIFY2(r.code == 200, r.brut.constData());
}

void TestCommissionsCreation::vendre(const QString& boutiqueId,
                                     int n,
                                     const QString& venteId,
                                     std::optional<int> dateAppareil)
{
    QVERIFY2(n >= m_jour, "the store's clock only moves forward");
    // Another sale on the same day leaves the clock where it is, so a case that has moved it
    // within the day is not taken back to noon.
    if (n != m_jour)
        placerAuJour(n);
    // Cases that cancel a sale name it themselves; the others take the next number.
    const QString id = venteId.isEmpty() ? QStringLiteral("v%1").arg(++m_ventes) : venteId;
    ecrire(QStringLiteral("boutiques/%1/ventes/%2").arg(boutiqueId, id),
           Carte{{QStringLiteral("statut"), "validee"},
                 {QStringLiteral("date"), le(dateAppareil.value_or(n), 10)},
                 {QStringLiteral("base_ht"), 100},
                 {QStringLiteral("lignes"), Liste{Carte{{QStringLiteral("type"), "service"},
                                                        {QStringLiteral("prix_unitaire"), 100},
                                                        {QStringLiteral("qte"), 1}}}}});
}

// Changes the status and nothing else: the sale stays in the collection with its dates, so the job
// has to look at the status to leave it out.
void TestCommissionsCreation::annuler(const QString& boutiqueId, const QString& venteId)
{
    const QString chemin = QStringLiteral("boutiques/%1/ventes/%2").arg(boutiqueId, venteId);
    poser(chemin, QStringLiteral("statut"), "annulee");
}

void TestCommissionsCreation::passe()
{
    // Runs the job once, at the moment the store's clock shows, instead of waiting for its period.
    m_client->surServeur([](ServeurBackend& s) { s.commissions().appliquer(); });
}

// Adds up the movements and compares the sum with the stored balance, both as Nombre, so a wallet
// changed without its movement, or the reverse, is caught.
void TestCommissionsCreation::verifierLivre(const QString& compte)
{
    Nombre somme(0);
    for (const DocumentStocke& m : mouvements(compte))
        somme += Nombre::depuisValeur(m.champs.valeur(QStringLiteral("montant_enc")));
    const Nombre solde = Nombre::depuisValeur(lire(compte).valeur(QStringLiteral("wallet_enc")));
    QVERIFY2(solde == somme, qPrintable(solde.texte() + QStringLiteral(" ≠ ") + somme.texte()));
}

// Window of days 2 to 11 (opening 2 days after day 0, 10 days long), 3 active days required. After a
// first pass on its day, three more days of sales and a pass change nothing: a verdict is final.
void TestCommissionsCreation::fenetreDActivite_data()
{
    QTest::addColumn<QList<int>>("jours");
    QTest::addColumn<QList<int>>("annulees"); // the index in jours of each sale cancelled
    QTest::addColumn<int>("jourPasse");
    QTest::addColumn<bool>("verse");
    // The third active day is the last one of the window, day 11, and the pass happens on that
    // same day.
    QTest::newRow("trois jours, le dernier de la fenêtre")
        << QList<int>{2, 6, 11} << QList<int>{} << 11 << true;
    QTest::newRow("payé dès le troisième jour") << QList<int>{2, 3, 4} << QList<int>{} << 4 << true;
    // Four days with sales, but 0 and 1 precede the opening; days 2 and 3 make two, one short of
    // the three required.
    QTest::newRow("jours avant l'ouverture non comptés")
        << QList<int>{0, 1, 2, 3} << QList<int>{} << 12 << false;
    QTest::newRow("lendemain de la fenêtre non compté")
        << QList<int>{2, 3, 12} << QList<int>{} << 12 << false;
    // Days are counted, not sales: two sales on day 3 count once, which leaves two active days.
    QTest::newRow("deux ventes un même jour") << QList<int>{2, 3, 3} << QList<int>{} << 12 << false;
    // The 2 is a position in jours, not a day: it cancels v2, the sale of day 4, and leaves days 2
    // and 3.
    QTest::newRow("vente annulée") << QList<int>{2, 3, 4} << QList<int>{2} << 12 << false;
    // v2 is cancelled but v3 was made on the same day 4, so days 2, 3 and 4 still count. The pass
    // on day 12, after the window has closed, pays all the same.
    QTest::newRow("une vente annulée, l'autre du jour reste")
        << QList<int>{2, 3, 4, 4} << QList<int>{2} << 12 << true;
}

void TestCommissionsCreation::fenetreDActivite()
{
    QFETCH(QList<int>, jours);
    QFETCH(QList<int>, annulees);
    QFETCH(int, jourPasse);
    QFETCH(bool, verse);
    creerBoutique(QStringLiteral("b1"), QStringLiteral("SN"), QStringLiteral("DEAL23"));
    // The names v0, v1 and so on follow the positions in jours, which is how annulees finds its
    // sales again.
    for (int i = 0; i < jours.size(); ++i)
        vendre(QStringLiteral("b1"), jours[i], QStringLiteral("v%1").arg(i));
    for (int i : annulees)
        annuler(QStringLiteral("b1"), QStringLiteral("v%1").arg(i));
    placerAuJour(jourPasse);
    passe();
    // Used after both passes, so the same three values must hold: the balance, the number of
    // movements and the count of active shops. The count catches a second payment that the balance
    // alone would not explain.
    const auto verifier = [&] {
        QCOMPARE(wallet(m_dealer), Valeur(verse ? 5000 : 0));
        QCOMPARE(mouvements(QStringLiteral("reseau/") + m_dealer.uid).size(), verse ? 1 : 0);
        QCOMPARE(champActeur(m_dealer, "nb_boutiques_actives"), Valeur(verse ? 1 : 0));
    };
    verifier();
    // For the row paid on day 4, these sales fall on days 5 to 7, still inside the window, and
    // must not pay again. For the rows refused on day 12, they come too late to help.
    for (int n = jourPasse + 1; n <= jourPasse + 3; ++n)
        vendre(QStringLiteral("b1"), n);
    placerAuJour(jourPasse + 3);
    passe();
    verifier();
}

// The farming of throw-away shops: the owner sends a creation date 40 days back and five sales dated by
// the device on five past days, all reaching the server on day 0. The server's dates alone count: its
// creation day, and the day each sale reached it (an offline sale of day 1 sent on day 2 counts on day 2),
// so nothing is paid before the server has seen three active days of the shop's own window (days 2-11).
void TestCommissionsCreation::seulesLesDatesDuServeurComptent()
{
    // Sent through the document API with the owner's token, not with creerBoutique, because the
    // case is about what the server does with a creation date supplied by a client.
    const JsonTest champs = {
        {"nom_enc", ClientServices::texteRest(QStringLiteral("Boutique jetable"))},
        {"proprietaire_uid", ClientServices::texteRest(m_proprietaire.uid)},
        {"membres_ids",
         {{"arrayValue", {{"values", JsonTest::array({ClientServices::texteRest(m_proprietaire.uid)})}}}}},
        {"pays_code", ClientServices::texteRest(QStringLiteral("SN"))},
        {"date_creation",
         {{"timestampValue", le(-40, 9).versQDateTimeLocale().toUTC().toString(Qt::ISODate).toStdString()}}}};
    const auto creation = m_client->document("PATCH", m_projet, QStringLiteral("/boutiques/b1"),
                                             m_proprietaire.jeton, {{"fields", champs}});
    QVERIFY2(creation.code == 200, creation.brut.constData());
    const Valeur creee = lire(QStringLiteral("boutiques/b1")).valeur(QStringLiteral("date_creation"));
    QVERIFY(creee.estHorodatage());
    // The server's day 0 has replaced the date sent. Had day -40 been kept, the window would have
    // run from day -38 to day -29.
    QCOMPARE(creee.versHorodatage().versQDateTimeLocale().date(), m_jour0);
    const auto parrainage = appeler(
        QStringLiteral("associerParrainage"),
        {{QStringLiteral("boutiqueId"), "b1"}, {QStringLiteral("codeParrain"), "DEAL23"}}, m_proprietaire);
    QVERIFY2(parrainage.code == 200, parrainage.brut.constData());

    // The device dates are days -38 to -34, five days that would all fall in the window of a shop
    // created on day -40. They reach the server on day 0, before the real window opens.
    for (int i = 0; i < 5; ++i)
        vendre(QStringLiteral("b1"), 0, {}, -38 + i);
    const auto rienVerse = [&] {
        QCOMPARE(wallet(m_dealer), Valeur(0));
        QCOMPARE(wallet(m_superdealer), Valeur(0));
        QCOMPARE(wallet(m_distributeur), Valeur(0));
    };
    passe();
    rienVerse();
    // Dated day 1 but received on day 2, so it is the first active day; the sale of day 3 is the
    // second, and the pass still pays nothing.
    vendre(QStringLiteral("b1"), 2, {}, 1);
    vendre(QStringLiteral("b1"), 3);
    passe();
    rienVerse();
    // The third active day by arrival, after 2 and 3, which releases the three levels together.
    vendre(QStringLiteral("b1"), 4);
    passe();
    QCOMPARE(wallet(m_dealer), Valeur(5000));
    QCOMPARE(wallet(m_superdealer), Valeur(2000));
    QCOMPARE(wallet(m_distributeur), Valeur(1000));
}

// Step by step: nothing before the third active day, then each level once, whatever the passes after.
void TestCommissionsCreation::unVersementParNiveau()
{
    creerBoutique(QStringLiteral("b1"), QStringLiteral("SN"), QStringLiteral("DEAL23"));
    const QList<const SessionTest*> chaine{&m_dealer, &m_superdealer, &m_distributeur};
    // Gives nine values, three for each actor from the dealer upwards: wallet, active shops and
    // threshold flag. One comparison thus covers the whole chain.
    const auto etat = [&] {
        QList<Valeur> e;
        for (const SessionTest* a : chaine)
            e << wallet(*a) << champActeur(*a, "nb_boutiques_actives")
              << champActeur(*a, "seuil_retrait_atteint");
        return e;
    };
    // Day 1 comes before the window, so three days of sales give only two active days by day 3 and
    // every wallet stays at 0. init never writes the counters or the flags, yet they must read 0
    // and false.
    for (int n : {1, 2, 3}) {
        placerAuJour(n);
        vendre(QStringLiteral("b1"), n);
        passe();
        QCOMPARE(etat(), (QList<Valeur>{0, 0, false, 0, 0, false, 0, 0, false}));
    }
    placerAuJour(5);
    vendre(QStringLiteral("b1"), 5);
    // Day 5 is the third active day. Repeating the pass must not change the result: the
    // superdealer's 2000 meets the threshold of 2000 exactly and sets its flag, while the
    // distributor's 1000 does not. Only the dealer, whose code the shop used, counts it as active.
    for (int essai = 0; essai < 3; ++essai) {
        passe();
        QCOMPARE(etat(), (QList<Valeur>{5000, 1, true, 2000, 0, true, 1000, 0, false}));
    }
    for (const SessionTest* a : chaine) {
        const QString compte = QStringLiteral("reseau/") + a->uid;
        const QList<DocumentStocke> m = mouvements(compte);
        QCOMPARE(m.size(), 1);
        QCOMPARE(m.front().champs.valeur(QStringLiteral("type")), Valeur("commission_creation"));
        QCOMPARE(m.front().champs.valeur(QStringLiteral("boutique_source_id")), Valeur("b1"));
        QCOMPARE(m.front().champs.valeur(QStringLiteral("statut")), Valeur("valide"));
        QVERIFY(m.front().champs.valeur(QStringLiteral("date")).estHorodatage());
        verifierLivre(compte);
    }
    // The platform's commission export: the collection group of wallet movements by type.
    QList<DocumentStocke> exportees;
    // No parent is given, so the query gathers the movements of all accounts in the project. Three
    // are expected, one for each level, whatever the number of passes.
    m_client->surServeur([&](ServeurBackend& s) {
        RequeteStructuree requete;
        requete.collectionId = QStringLiteral("mouvements_wallet");
        requete.descendants = true;
        Filtre f;
        f.champ = CheminChamp{{QStringLiteral("type")}, QStringLiteral("type")};
        f.valeur = Valeur("commission_creation");
        requete.filtre = f;
        exportees = s.magasin().executer(m_projet, requete).documents;
    });
    QCOMPARE(exportees.size(), 3);

    // The job alone follows a raised threshold and a shop no longer active.
    Carte config = lire(QStringLiteral("config/reseau"));
    // No wallet moves here, so the ledger has no occasion to refresh the flags. The dealer's 5000
    // is now below 6000, and its only shop is suspended, which brings its count to 0 without
    // taking the commission back.
    poser(QStringLiteral("config/reseau"), QStringLiteral("seuil_retrait_minimum_enc"), 6000);
    poser(QStringLiteral("boutiques/b1"), QStringLiteral("statut"), "suspendu");
    passe();
    QCOMPARE(etat(), (QList<Valeur>{5000, 0, false, 2000, 0, false, 1000, 0, false}));
}

// A percentage level waits for the shop's first paid plan and takes it as its base; the others pay at once.
void TestCommissionsCreation::montantsFixesEtPourcentage()
{
    // One level of each form: a percentage rule, a fixed rule and a bare number. The fraction in
    // 1000.5 checks that amounts are not cut to whole units.
    poser(QStringLiteral("config/reseau"), QStringLiteral("commission_creation"),
          montantsCreation(regle("pourcentage", 12.5), regle("montant_fixe", 750), 1000.5));
    ecrire(QStringLiteral("forfaits/pro"), Carte{{QStringLiteral("nom"), "Pro"},
                                                 {QStringLiteral("tarif_mensuel_enc"), 2999},
                                                 {QStringLiteral("statut"), "actif"}});
    ecrire(QStringLiteral("forfaits/plus"), Carte{{QStringLiteral("nom"), "Plus"},
                                                  {QStringLiteral("tarif_mensuel_enc"), 5000},
                                                  {QStringLiteral("statut"), "actif"}});
    creerBoutique(QStringLiteral("b1"), QStringLiteral("SN"), QStringLiteral("DEAL23"));
    // Enough credit for the full price of both plans, 2999 + 5000 = 7999, so neither choice can
    // fail for lack of funds.
    poser(QStringLiteral("boutiques/b1"), QStringLiteral("solde_credits_talvo_enc"), 10000);
    for (int n : {2, 3, 4})
        vendre(QStringLiteral("b1"), n);
    placerAuJour(4);
    passe();
    // The three active days are there but no plan has been paid, so the percentage has no base
    // yet. The other two levels do not wait for it.
    QCOMPARE(wallet(m_dealer), Valeur(0));
    QCOMPARE(wallet(m_superdealer), Valeur(750));
    QCOMPARE(wallet(m_distributeur), Valeur(1000.5));

    placerAuJour(5);
    const auto choisir = [&](const char* forfait) {
        const auto r = appeler(QStringLiteral("choisirForfaitBoutique"),
                               {{QStringLiteral("boutiqueId"), "b1"}, {QStringLiteral("forfaitId"), forfait}},
                               m_proprietaire);
        QVERIFY2(r.code == 200, r.brut.constData());
    };
    choisir("pro");
    // Moves the clock between the two choices so that "pro" is clearly the earlier one. Taking
    // "plus" as the base would give 12.5 % of 5000, that is 625.
    m_client->avancerHorlogeDocuments(60);
    choisir("plus");
    passe();
    // A second pass right after the payment must add nothing, now that all three levels are
    // settled.
    passe();
    // 12.5 % of 2999 is 374.875, rounded half away from zero.
    QCOMPARE(wallet(m_dealer), Valeur(374.88));
    QCOMPARE(wallet(m_superdealer), Valeur(750));
    QCOMPARE(wallet(m_distributeur), Valeur(1000.5));
    for (const SessionTest* a : {&m_dealer, &m_superdealer, &m_distributeur}) {
        QCOMPARE(mouvements(QStringLiteral("reseau/") + a->uid).size(), 1);
        verifierLivre(QStringLiteral("reseau/") + a->uid);
    }
}

// A country that overrides the creation group pays its amounts, whole: its 0 means no climb.
void TestCommissionsCreation::surchargeDuPays()
{
    // Gives all three levels, the upper two at 0, where the global settings would pay 2000 and
    // 1000.
    ecrire(QStringLiteral("config_reseau_pays/CM"),
           Carte{{QStringLiteral("pays_code"), "CM"},
                 {QStringLiteral("commission_creation"), montantsCreation(7000, 0, 0)}});
    creerBoutique(QStringLiteral("b1"), QStringLiteral("CM"), QStringLiteral("DEAL23"));
    creerBoutique(QStringLiteral("b2"), QStringLiteral("SN"), QStringLiteral("DEAL23"));
    for (int n : {2, 3, 4}) {
        vendre(QStringLiteral("b1"), n);
        vendre(QStringLiteral("b2"), n);
    }
    placerAuJour(4);
    passe();
    passe();
    // 7000 for b1 under the override plus 5000 for b2 under the global amounts. The upper levels
    // receive the share of b2 alone.
    QCOMPARE(wallet(m_dealer), Valeur(12000));
    QCOMPARE(wallet(m_superdealer), Valeur(2000));
    QCOMPARE(wallet(m_distributeur), Valeur(1000));
    QCOMPARE(champActeur(m_dealer, "nb_boutiques_actives"), Valeur(2));
    // An amount of 0 leaves no movement behind: the only one the superdealer has comes from b2.
    QCOMPARE(mouvements(QStringLiteral("reseau/") + m_superdealer.uid).size(), 1);
    QCOMPARE(mouvements(QStringLiteral("reseau/") + m_superdealer.uid)
                 .front()
                 .champs.valeur(QStringLiteral("boutique_source_id")),
             Valeur("b2"));
    verifierLivre(QStringLiteral("reseau/") + m_dealer.uid);
}

void TestCommissionsCreation::parrainageEntreBoutiques_data()
{
    QTest::addColumn<QString>("pays");
    QTest::addColumn<Valeur>("commission");
    QTest::newRow("global") << QStringLiteral("SN") << Valeur(1500);
    // The sponsoring shop is in SN in both rows, so the 2500 shows that the country of the
    // sponsored shop decides.
    QTest::newRow("surcharge du pays") << QStringLiteral("CM") << Valeur(2500);
}

void TestCommissionsCreation::parrainageEntreBoutiques()
{
    QFETCH(QString, pays);
    QFETCH(Valeur, commission);
    // Written for both rows; in the SN row it must have no effect, and the global 1500 applies.
    ecrire(QStringLiteral("config_reseau_pays/CM"),
           Carte{{QStringLiteral("pays_code"), "CM"},
                 {QStringLiteral("commission_parrainage_boutique_enc"), 2500}});
    // Created first, and without a sponsor, so that its code already exists when the second shop
    // gives it.
    creerBoutique(QStringLiteral("marraine"), QStringLiteral("SN"));
    creerBoutique(QStringLiteral("filleule"), pays, QStringLiteral("BMARRAINE"));
    for (int n : {2, 3, 4})
        vendre(QStringLiteral("filleule"), n);
    placerAuJour(4);
    passe();
    passe();
    // The commission goes to a wallet on the sponsoring shop's own document, with its movements
    // beneath it, and not to a network actor.
    QCOMPARE(lire(QStringLiteral("boutiques/marraine")).valeur(QStringLiteral("wallet_enc")), commission);
    const QList<DocumentStocke> m = mouvements(QStringLiteral("boutiques/marraine"));
    QCOMPARE(m.size(), 1);
    QCOMPARE(m.front().champs.valeur(QStringLiteral("type")), Valeur("commission_parrainage_boutique"));
    QCOMPARE(m.front().champs.valeur(QStringLiteral("boutique_source_id")), Valeur("filleule"));
    QCOMPARE(wallet(m_dealer), Valeur(0));
}

// A shop that cannot be evaluated is passed over; the shops and actors after it are not.
void TestCommissionsCreation::boutiqueEnErreurSansArreterLesAutres()
{
    creerBoutique(QStringLiteral("a0"), QStringLiteral("SN"), QStringLiteral("DEAL23"));
    // A text in place of a timestamp makes the shop impossible to evaluate. It is set after
    // creerBoutique, so the sponsorship itself was recorded normally and the job does reach this
    // shop.
    poser(QStringLiteral("boutiques/a0"), QStringLiteral("date_creation"), "hier");
    creerBoutique(QStringLiteral("b1"), QStringLiteral("SN"), QStringLiteral("DEAL23"));
    for (int n : {2, 3, 4}) {
        vendre(QStringLiteral("a0"), n);
        vendre(QStringLiteral("b1"), n);
    }
    placerAuJour(4);
    // Must come before the pass. Besides silencing the warning, it makes the case fail if no
    // warning naming a0 is logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("commissionsBoutique a0")));
    passe();
    // The amount of one shop, not two, and a count of 1: a0 had three days of sales as well but
    // contributes to neither.
    QCOMPARE(wallet(m_dealer), Valeur(5000));
    QCOMPARE(champActeur(m_dealer, "nb_boutiques_actives"), Valeur(1));
    QCOMPARE(mouvements(QStringLiteral("reseau/") + m_dealer.uid)
                 .front()
                 .champs.valeur(QStringLiteral("boutique_source_id")),
             Valeur("b1"));
}

// Every wallet change of an actor through the ledger sets its threshold flag in the same write.
void TestCommissionsCreation::seuilSuitChaqueMouvement()
{
    // Puts the money in without a movement, so the sum checked by verifierLivre would not match
    // this wallet.
    poser(QStringLiteral("reseau/") + m_superdealer.uid, QStringLiteral("wallet_enc"), 5000);
    const auto transferer = [&](qint64 montant) {
        const auto r = appeler(
            QStringLiteral("transfererWalletReseau"),
            {{QStringLiteral("cibleId"), m_dealer.uid}, {QStringLiteral("montant"), montant}}, m_superdealer);
        QVERIFY2(r.code == 200, r.brut.constData());
    };
    // Leaves 1999 with the dealer, one below the threshold of 2000, and 3001 with the superdealer.
    // The job is not run in this case, so the flags can only come from the transfers.
    transferer(1999);
    QCOMPARE(champActeur(m_dealer, "seuil_retrait_atteint"), Valeur(false));
    QCOMPARE(champActeur(m_superdealer, "seuil_retrait_atteint"), Valeur(true));
    // Brings the dealer to exactly 2000: reaching the threshold is enough.
    transferer(1);
    QCOMPARE(champActeur(m_dealer, "seuil_retrait_atteint"), Valeur(true));
    QCOMPARE(champActeur(m_superdealer, "seuil_retrait_atteint"), Valeur(true));
    transferer(1);
    QCOMPARE(wallet(m_superdealer), Valeur(2999));
    // Takes the superdealer from 2999 to 1999, so the flag must also go back to false on the
    // paying side, while the dealer at 3001 keeps its own.
    transferer(1000);
    QCOMPARE(champActeur(m_superdealer, "seuil_retrait_atteint"), Valeur(false));
    QCOMPARE(champActeur(m_dealer, "seuil_retrait_atteint"), Valeur(true));
}

// The cases share the client made by initTestCase, so they run in one process, under a
// QCoreApplication and without a display.
QTEST_GUILESS_MAIN(TestCommissionsCreation)
#include "test_commissions_creation.moc"
