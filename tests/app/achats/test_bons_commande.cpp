/*
 * Runs the purchase order repository through creation, numbering, confirmation, cancellation,
 * draft editing, offline replay and the limited REST list. The fixture supplies a shop, a local
 * database and direct document access, and a container wires the repository to that database and
 * to a fixed clock. Cases usually act through the repository or the replay queue, then read the
 * stored documents back and compare fields. init() must run before each case, because the shop,
 * the container and the device id are set there and some cases change the device id.
 */
#include <QCoreApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

#include "app/core/providers/bon_commande_repository_provider.h"
#include "app/core/repositories/achats/bon_commande_repository.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/services/rest/registre_listes_rest.h"
#include "app/core/sync/retry_queue_providers.h"
#include "app/core/sync/retry_queue_service.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/values/erreur.h"
#include "tests/app/replay/fixture_rejeu.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"

namespace
{
// init() installs this id before each case, so a stored appareil_id equal to it shows that the
// writing device was recorded.
const QString appareilRejeu = QStringLiteral("7a6b5c4d-3e2f-4a1b-9c8d-7e6f5a4b3c2d");
// The year gives the BC-2025- prefix expected below. The time is local, so its millisecond value
// depends on the zone and the cases compute it from this constant.
const QDateTime maintenant(QDate(2025, 6, 1), QTime(12, 0));

// The subtotal follows the number types of its factors: 4 × 2.5 reads as 10.0, while 1 × 3 stays
// the integer 3.
AppLigneBonCommande ligne(const QString& article, Nombre quantite, Nombre prix)
{
    return {article, QStringLiteral("Article ") + article, quantite, prix, quantite * prix};
}
} // namespace

// Purchase orders against the real backend, in a new shop of the owner for each case.
class TestBonsCommande : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test calls a slot ending in _data first, then runs the slot of the same name once for
    // each row it added.
    void enregistrement_data();
    void enregistrement();
    void enAttente();
    void numerotation_data();
    void numerotation();
    void creationsSimultanees();
    void idPredefiniDeuxFois();
    void confirmationEtAnnulation();
    void modificationDuBrouillon();
    void numeroProvisoire_data();
    void numeroProvisoire();
    void rejeuCreationBc();
    void rejeuSansNumeroProvisoire();
    void listeRestLimitee();

private:
    // The object comes from the container, so the reference must not be kept past cleanup().
    BonCommandeRepository& repository() { return *m_conteneur->lire(bonCommandeRepositoryProvider); }
    void rejouer();

    // The order of these members matters: they are destroyed in reverse, so the container goes
    // before the clock and the database it was given.
    std::unique_ptr<FixtureRejeu> m_f;
    HorlogeFixe m_horloge{maintenant};
    std::unique_ptr<Conteneur> m_conteneur;
};

void TestBonsCommande::initTestCase()
{
    // Test mode sends QStandardPaths to separate test locations. It is set, with the application
    // name, before the fixture is built, so that paths resolved from then on stay apart from a
    // user's real data.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("test_bons_commande"));
    m_f = std::make_unique<FixtureRejeu>();
}

void TestBonsCommande::init()
{
    // A new shop per case means that counters and orders start empty, which is why expected
    // numbers can begin at 0001.
    m_f->nouvelleBoutique();
    m_horloge.fixer(Horodatage::depuisQDateTime(maintenant));
    AppareilIdService::definirPourTests(appareilRejeu);
    // Rebuilt for each case so that providers keep no state from the previous one. Both overrides
    // are plain values owned by this object, which must outlive the container.
    m_conteneur = std::make_unique<Conteneur>(
        std::vector<Surcharge>{appDatabaseProvider.surchargerParValeur(m_f->database()),
                               horlogeProvider.surchargerParValeur(&m_horloge)});
}

void TestBonsCommande::cleanup()
{
    m_conteneur.reset();
    // The list registry is reached through static calls and outlives the container.
    // rejeuCreationBc registers a loader holding a raw repository pointer, so its list must not
    // reach the next case.
    RegistreListesRest::reinitialiserTout();
}

// Replays the queue for the current shop and user and waits for the end, so callers can check rows
// and documents straight after.
void TestBonsCommande::rejouer()
{
    attendre(m_conteneur->lire(retryQueueServiceProvider)->traiterFile(m_f->boutique(), m_f->uid()));
}

void TestBonsCommande::enregistrement_data()
{
    // A row gives either the four expected readings with an empty erreur, or the expected message
    // with the readings left blank, since they are not compared once parsing throws.
    QTest::addColumn<Carte>("document");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("quantites");
    QTest::addColumn<QString>("erreur");

    const Carte ligne25{{QStringLiteral("article_id"), QStringLiteral("a1")},
                        {QStringLiteral("quantite"), 2.5}};
    const Carte ligneSansQuantite{{QStringLiteral("article_id"), QStringLiteral("a2")}};
    // With both numbers present, the final one is shown. The integer 10 reads as 10, without a
    // decimal part.
    QTest::newRow("numéroté") << Carte{{QStringLiteral("numero_bc"), QStringLiteral("BC-2025-0042")},
                                       {QStringLiteral("numero_bc_provisoire"), QStringLiteral("PROV-1")},
                                       {QStringLiteral("statut"), QStringLiteral("confirme")},
                                       {QStringLiteral("total_enc"), 10},
                                       {QStringLiteral("lignes"), Liste{ligne25}}}
                              << "BC-2025-0042"
                              << "confirme"
                              << "10"
                              << "2.5" << QString();
    // Without numero_bc the provisional number is shown, and a missing status reads as a draft.
    QTest::newRow("sans numéro : le provisoire")
        << Carte{{QStringLiteral("numero_bc_provisoire"), QStringLiteral("PROV-0f8c2d4e-1")},
                 {QStringLiteral("total_enc"), 2.5}}
        << "PROV-0f8c2d4e-1"
        << "brouillon"
        << "2.5"
        << "" << QString();
    // An empty document is accepted: the number shows as a dash and the total is 0.
    QTest::newRow("vide") << Carte{} << "—"
                          << "brouillon"
                          << "0"
                          << "" << QString();
    // A missing quantity counts as 0 and does not drop the line, hence 0,2.5 in document order.
    QTest::newRow("ligne sans quantité")
        << Carte{{QStringLiteral("lignes"), Liste{ligneSansQuantite, ligne25}}} << "—"
        << "brouillon"
        << "0"
        << "0,2.5" << QString();
    // Text that looks like a number is not converted: the error names the field.
    QTest::newRow("total en texte") << Carte{{QStringLiteral("total_enc"), QStringLiteral("10")}} << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "Bon de commande : le champ total_enc doit être un nombre.";
    // The single line is given directly as a map, without the list around it.
    QTest::newRow("lignes qui ne sont pas une liste")
        << Carte{{QStringLiteral("lignes"), ligne25}} << ""
        << ""
        << ""
        << ""
        << "Bon de commande : le champ lignes doit être une liste de tables.";
    QTest::newRow("quantité en texte")
        << Carte{{QStringLiteral("lignes"), Liste{Carte{{QStringLiteral("quantite"), QStringLiteral("2")}}}}}
        << ""
        << ""
        << ""
        << ""
        << "Ligne de bon de commande : le champ quantite doit être un nombre.";
}

void TestBonsCommande::enregistrement()
{
    QFETCH(Carte, document);
    QFETCH(QString, numero);
    QFETCH(QString, statut);
    QFETCH(QString, total);
    QFETCH(QString, quantites);
    QFETCH(QString, erreur);
    // Both ways of failing are covered: a row that should throw but does not stops at the
    // QVERIFY2, and a row that throws unexpectedly fails when its message is compared with the
    // empty erreur.
    try {
        const AppBonCommande bc = AppBonCommande::depuisFirestore(QStringLiteral("d1"), document);
        QVERIFY2(erreur.isEmpty(), qPrintable(erreur));
        QCOMPARE(bc.id, QStringLiteral("d1"));
        QCOMPARE(bc.numeroAffiche(), numero);
        QCOMPARE(bc.statut, statut);
        QCOMPARE(bc.estBrouillon(), statut == AppBonCommande::brouillon);
        QCOMPARE(bc.totalEnc.texte(), total);
        QStringList q;
        for (const AppLigneBonCommande& l : bc.lignes)
            q << l.quantite.texte();
        QCOMPARE(q.join(QLatin1Char(',')), quantites);
        QVERIFY(!bc.enAttente);
    } catch (const ErreurValeur& e) {
        QCOMPARE(e.message(), erreur);
    }
}

void TestBonsCommande::enAttente()
{
    // The queued payload holds neither a final number, a status nor a creation date, so the order
    // must fill these in by itself.
    const Carte payload{
        {QStringLiteral("numero_bc_provisoire"), QStringLiteral("PROV-0f8c2d4e-1748779200000")},
        {QStringLiteral("fournisseur_id"), QStringLiteral("f1")},
        {QStringLiteral("lignes"), Liste{ligne(QStringLiteral("a1"), 4, 2.5).versFirestore()}},
        {QStringLiteral("total_enc"), 10.0},
        {QStringLiteral("notes"), Valeur()},
        {QStringLiteral("appareil_id"), QStringLiteral("autre")},
        {QStringLiteral("auteur_id"), QStringLiteral("u1")}};
    // The queue row number 17 becomes the id attente-17, and the creation date is taken from the
    // clock passed in.
    const AppBonCommande bc = AppBonCommande::depuisPayloadEnAttente(17, payload, m_horloge);
    QCOMPARE(bc.id, QStringLiteral("attente-17"));
    QVERIFY(bc.enAttente);
    QVERIFY(bc.estBrouillon());
    QVERIFY(bc.numeroBc.isEmpty());
    QCOMPARE(bc.numeroAffiche(), QStringLiteral("PROV-0f8c2d4e-1748779200000"));
    QCOMPARE(bc.dateCreation, maintenant);
    // The payload total is the double 10.0, so its text keeps the decimal; an integer 10 would
    // read as 10.
    QCOMPARE(bc.totalEnc.texte(), QStringLiteral("10.0"));
    QCOMPARE(bc.lignes.front().sousTotalEnc.texte(), QStringLiteral("10.0"));
    QCOMPARE(bc.auteurId, QStringLiteral("u1"));
    // A null note in the payload reads as no note at all.
    QVERIFY(!bc.notes);
}

void TestBonsCommande::numerotation_data()
{
    QTest::addColumn<Carte>("compteur"); // empty: none
    QTest::addColumn<QString>("numero");
    // The empty map stands for a shop without a counter document, so numbering starts at 1.
    QTest::newRow("premier") << Carte{} << "BC-2025-0001";
    // Same year as the clock: 41 + 1 gives 42, padded to four digits.
    QTest::newRow("suite de l'année")
        << Carte{{QStringLiteral("annee"), 2025}, {QStringLiteral("dernier_numero"), 41}} << "BC-2025-0042";
    // The counter's year differs from the clock's, so its 41 is ignored and numbering restarts at
    // 1.
    QTest::newRow("année passée") << Carte{{QStringLiteral("annee"), 2024},
                                           {QStringLiteral("dernier_numero"), 41}}
                                  << "BC-2025-0001";
    // 9999 + 1 needs five digits: four is a minimum width and nothing is cut off.
    QTest::newRow("dix-millième") << Carte{{QStringLiteral("annee"), 2025},
                                           {QStringLiteral("dernier_numero"), 9999}}
                                  << "BC-2025-10000";
}

void TestBonsCommande::numerotation()
{
    QFETCH(Carte, compteur);
    QFETCH(QString, numero);
    // Writing the empty map would create a counter document without fields, which is not the case
    // the first row describes.
    if (!compteur.estVide())
        m_f->ecrireDirectement(QStringLiteral("compteurs/bons_commande"), compteur);
    // The total is stored as handed over, not the lines' sum.
    attendre(repository().creerBonCommande(
        m_f->uid(), m_f->boutique(), QStringLiteral("f1"),
        {ligne(QStringLiteral("a1"), 4, 2.5), ligne(QStringLiteral("a2"), 1, 3)}, 12,
        QStringLiteral("Livrer le matin"), std::nullopt, QStringLiteral("bc1")));

    const Carte document = *m_f->lire(QStringLiteral("bons_commande/bc1"));
    QCOMPARE(document.valeur(QStringLiteral("numero_bc")), Valeur(numero));
    // Carte keeps insertion order, so this checks the order of the first nine fields as well as
    // their presence. Fields after them are left open.
    QCOMPARE(document.cles().mid(0, 9),
             (QStringList{"numero_bc_provisoire", "fournisseur_id", "statut", "date_confirmation", "lignes",
                          "total_enc", "notes", "appareil_id", "auteur_id"}));
    QCOMPARE(document.valeur(QStringLiteral("numero_bc_provisoire")), Valeur());
    QCOMPARE(document.valeur(QStringLiteral("statut")), Valeur(QStringLiteral("brouillon")));
    // valeur() also gives null for an absent key, so contient() is what shows that the field was
    // written, with null in it.
    QVERIFY(document.contient(QStringLiteral("date_confirmation")));
    QCOMPARE(document.valeur(QStringLiteral("date_confirmation")), Valeur());
    // The lines add up to 10.0 + 3 = 13, so 12 can only be the total passed in. It must also still
    // be an integer, as Valeur(12) differs from Valeur(12.0).
    QCOMPARE(document.valeur(QStringLiteral("total_enc")), Valeur(12));
    QCOMPARE(document.valeur(QStringLiteral("appareil_id")), Valeur(appareilRejeu));
    QCOMPARE(document.valeur(QStringLiteral("auteur_id")), Valeur(m_f->uid()));
    QVERIFY(document.valeur(QStringLiteral("date_creation")).estHorodatage());
    // Reading back checks that integers and doubles keep their type through storage: 4 and 3 come
    // back without a decimal, 10.0 with one.
    const AppBonCommande relu = AppBonCommande::depuisFirestore(QStringLiteral("bc1"), document);
    QCOMPARE(relu.lignes.size(), 2);
    QCOMPARE(relu.lignes[0].quantite.texte(), QStringLiteral("4"));
    QCOMPARE(relu.lignes[0].prixAchatUnitaireEnc.texte(), QStringLiteral("2.5"));
    QCOMPARE(relu.lignes[0].sousTotalEnc.texte(), QStringLiteral("10.0"));
    QCOMPARE(relu.lignes[1].sousTotalEnc.texte(), QStringLiteral("3"));
    QCOMPARE(relu.notes, QStringLiteral("Livrer le matin"));
}

void TestBonsCommande::creationsSimultanees()
{
    // Two devices, each with its repository over its own kit, numbering from the same counter.
    StockageSecuriseMemoire stockage;
    // The second kit signs in as the same user with its own storage, which makes it a separate
    // client of the same shop.
    const std::unique_ptr<KitCloud> autreKit = m_f->backend().nouveauKit(stockage);
    attendre(autreKit->auth().connecter(m_f->email(), QStringLiteral("secret1")));
    BonCommandeRepository autre(autreKit->documents(), m_horloge);
    int terminees = 0;
    std::exception_ptr erreur;
    // The id is taken by value so that the coroutine frame owns it, as a reference to the
    // temporary argument would dangle after the first suspension. The repositories and the
    // captured locals must outlive both tasks.
    const auto creer = [&](BonCommandeRepository& r, QString id) -> QCoro::Task<> {
        try {
            co_await r.creerBonCommande(m_f->uid(), m_f->boutique(), QStringLiteral("f1"), {}, 0,
                                        std::nullopt, std::nullopt, id);
        } catch (...) {
            // The exception is kept for the test to check, and the counter below still advances,
            // so a failed creation ends the wait instead of running into the timeout.
            erreur = std::current_exception();
        }
        ++terminees;
    };
    // QCoro tasks start when called, so both creations are under way before the wait below. The
    // two variables keep the tasks while they run.
    auto premiere = creer(repository(), QStringLiteral("x1"));
    auto seconde = creer(autre, QStringLiteral("x2"));
    QTRY_COMPARE_WITH_TIMEOUT(terminees, 2, 20000);
    QVERIFY(!erreur);
    QStringList numeros{
        m_f->lire(QStringLiteral("bons_commande/x1"))->valeur(QStringLiteral("numero_bc")).versTexte(),
        m_f->lire(QStringLiteral("bons_commande/x2"))->valeur(QStringLiteral("numero_bc")).versTexte()};
    // Either device may take the first number, so the order of arrival is removed; what must hold
    // is that the numbers are distinct and without a gap.
    numeros.sort();
    QCOMPARE(numeros, (QStringList{"BC-2025-0001", "BC-2025-0002"}));
}

// Repeating a creation with the same id must have no further effect: one document, and a counter
// at 1 where a second numbering would have left 2.
void TestBonsCommande::idPredefiniDeuxFois()
{
    for (int fois = 0; fois < 2; ++fois)
        attendre(repository().creerBonCommande(m_f->uid(), m_f->boutique(), QStringLiteral("f1"), {}, 0,
                                               std::nullopt, std::nullopt, QStringLiteral("bc-meme")));
    QCOMPARE(m_f->collection(QStringLiteral("bons_commande")).size(), 1);
    QCOMPARE(m_f->lire(QStringLiteral("compteurs/bons_commande"))->valeur(QStringLiteral("dernier_numero")),
             Valeur(1));
}

void TestBonsCommande::confirmationEtAnnulation()
{
    attendre(repository().creerBonCommande(m_f->uid(), m_f->boutique(), QStringLiteral("f1"),
                                           {ligne(QStringLiteral("a1"), 2, 5)}, 10, std::nullopt,
                                           std::nullopt, QStringLiteral("bc1")));
    const Carte cree = *m_f->lire(QStringLiteral("bons_commande/bc1"));
    // Without a device id, the confirmation must store the fallback appareil-inconnu checked
    // below.
    AppareilIdService::definirPourTests(std::nullopt);
    // The author differs from the creator's uid, so the check on auteur_id shows that confirming
    // replaces it.
    attendre(repository().confirmerBonCommande(QStringLiteral("valideur"), QStringLiteral("bc1"),
                                               m_f->boutique()));
    const Carte confirme = *m_f->lire(QStringLiteral("bons_commande/bc1"));
    QCOMPARE(confirme.valeur(QStringLiteral("statut")), Valeur(QStringLiteral("confirme")));
    QVERIFY(confirme.valeur(QStringLiteral("date_confirmation")).estHorodatage());
    QCOMPARE(confirme.valeur(QStringLiteral("auteur_id")), Valeur(QStringLiteral("valideur")));
    QCOMPARE(confirme.valeur(QStringLiteral("appareil_id")), Valeur(QStringLiteral("appareil-inconnu")));
    // Confirming changes the status but leaves the lines and the total as created.
    QCOMPARE(confirme.valeur(QStringLiteral("lignes")), cree.valeur(QStringLiteral("lignes")));
    QCOMPARE(confirme.valeur(QStringLiteral("total_enc")), Valeur(10));
    // A changed value shows that the modification time was written again with the confirmation.
    QVERIFY(confirme.valeur(QStringLiteral("modif_timestamp")) !=
            cree.valeur(QStringLiteral("modif_timestamp")));

    attendre(
        repository().annulerBonCommande(QStringLiteral("annuleur"), QStringLiteral("bc1"), m_f->boutique()));
    // Read through the listener's first emission, which also checks that a cancelled order stays
    // in the list.
    const QList<AppBonCommande> liste = attendre(repository().ecouterBonsCommande(m_f->boutique()).premier());
    QCOMPARE(liste.size(), 1);
    QVERIFY(liste.front().estAnnule());
    QCOMPARE(liste.front().auteurId, QStringLiteral("annuleur"));
    // Cancelling keeps the earlier confirmation date instead of clearing it.
    QCOMPARE(m_f->lire(QStringLiteral("bons_commande/bc1"))->valeur(QStringLiteral("date_confirmation")),
             confirme.valeur(QStringLiteral("date_confirmation")));

    // Confirming an id that has no document must throw.
    QVERIFY_THROWS_EXCEPTION(Erreur, attendre(repository().confirmerBonCommande(
                                         m_f->uid(), QStringLiteral("absent"), m_f->boutique())));
}

// A stored draft keeps its number and id when its content is rewritten; once confirmed it is refused and
// nothing is written.
void TestBonsCommande::modificationDuBrouillon()
{
    attendre(repository().creerBonCommande(m_f->uid(), m_f->boutique(), QStringLiteral("f1"),
                                           {ligne(QStringLiteral("a1"), 2, 5)}, 10, std::nullopt,
                                           std::nullopt, QStringLiteral("bc1")));
    const Carte cree = *m_f->lire(QStringLiteral("bons_commande/bc1"));
    // Supplier, lines, total and note all differ from the creation, so a field left unwritten
    // would show in the checks that follow.
    attendre(repository().modifierBrouillon(m_f->uid(), m_f->boutique(), QStringLiteral("bc1"),
                                            QStringLiteral("f2"), {ligne(QStringLiteral("a2"), 3, 100)}, 300,
                                            QStringLiteral("urgent")));
    const Carte modifie = *m_f->lire(QStringLiteral("bons_commande/bc1"));
    QCOMPARE(modifie.valeur(QStringLiteral("numero_bc")), cree.valeur(QStringLiteral("numero_bc")));
    QCOMPARE(modifie.valeur(QStringLiteral("fournisseur_id")), Valeur(QStringLiteral("f2")));
    QCOMPARE(modifie.valeur(QStringLiteral("total_enc")), Valeur(300));
    QCOMPARE(modifie.valeur(QStringLiteral("notes")), Valeur(QStringLiteral("urgent")));
    QCOMPARE(modifie.valeur(QStringLiteral("statut")), Valeur(QStringLiteral("brouillon")));
    // Still one document: the draft was rewritten in place, not stored again under another id.
    QCOMPARE(m_f->collection(QStringLiteral("bons_commande")).size(), 1);

    attendre(repository().confirmerBonCommande(m_f->uid(), QStringLiteral("bc1"), m_f->boutique()));
    const Carte confirme = *m_f->lire(QStringLiteral("bons_commande/bc1"));
    try {
        attendre(repository().modifierBrouillon(m_f->uid(), m_f->boutique(), QStringLiteral("bc1"),
                                                QStringLiteral("f3"), {}, 0, std::nullopt));
        // Reached when no exception came; QFAIL records the failure and returns from the case.
        QFAIL("modification acceptée");
    } catch (const Erreur& e) {
        QCOMPARE(
            e.message(),
            QStringLiteral("Ce bon de commande n'est plus un brouillon : il ne peut plus être modifié."));
    }
    // The whole document is compared with its state after confirmation, so even a changed
    // timestamp or author would be noticed.
    QCOMPARE(*m_f->lire(QStringLiteral("bons_commande/bc1")), confirme);
}

void TestBonsCommande::numeroProvisoire_data()
{
    QTest::addColumn<std::optional<QString>>("appareil");
    QTest::addColumn<QString>("debut");
    // The first eight characters of the device id go into the number.
    QTest::newRow("identifiant v4") << std::optional<QString>(
                                           QStringLiteral("0f8c2d4e-1111-4222-8333-444455556666"))
                                    << "PROV-0f8c2d4e-";
    // Dashes are removed before cutting: ab-cd-ef12-3456-7890 becomes abcdef1234567890, then
    // abcdef12. Cutting first would give ab-cd-ef.
    QTest::newRow("tirets au début") << std::optional<QString>(QStringLiteral("ab-cd-ef12-3456-7890"))
                                     << "PROV-abcdef12-";
    // Without an id, the word appareil takes the place of the eight characters.
    QTest::newRow("sans identifiant") << std::optional<QString>() << "PROV-appareil-";
}

void TestBonsCommande::numeroProvisoire()
{
    QFETCH(std::optional<QString>, appareil);
    QFETCH(QString, debut);
    AppareilIdService::definirPourTests(appareil);
    // The number ends with the clock's time in milliseconds, which is exact here because the clock
    // is fixed.
    QCOMPARE(repository().genererNumeroBcProvisoire(),
             debut + QString::number(maintenant.toMSecsSinceEpoch()));

    // The second half uses a random id and the system clock, so only the form can be checked:
    // eight hexadecimal digits, then a millisecond time, which has 13 digits at present.
    AppareilIdService::definirPourTests(QUuid::createUuid().toString(QUuid::WithoutBraces));
    BonCommandeRepository systeme(m_f->kit().documents(), Horloge::systeme());
    static const QRegularExpression forme(QStringLiteral("^PROV-[0-9a-f]{8}-[0-9]{13}$"));
    QVERIFY(forme.match(systeme.genererNumeroBcProvisoire()).hasMatch());
}

void TestBonsCommande::rejeuCreationBc()
{
    const QString cle = BonCommandeRepository::cleListeRest(m_f->boutique());
    QCOMPARE(cle, QStringLiteral("bons_commande/") + m_f->boutique());
    BonCommandeRepository* repo = &repository();
    const QString boutique = m_f->boutique();
    // The list is registered under the repository's own key before the replay, so that the replay
    // has a live list to refresh. The shop is captured by copy and the repository as a pointer.
    const auto liste = RegistreListesRest::obtenir<AppBonCommande>(
        m_f->uid(), cle, [repo, boutique] { return repo->lireBonsCommandeRest(boutique); });
    // Loading once while the shop is empty makes the later size of 1 proof of a reload.
    attendre(liste->actualiser());
    QVERIFY(liste->elements()->isEmpty());

    const QString provisoire = QStringLiteral("PROV-0f8c2d4e-1748779200000");
    const Carte payload{
        {QStringLiteral("numero_bc_provisoire"), provisoire},
        {QStringLiteral("fournisseur_id"), QStringLiteral("f1")},
        {QStringLiteral("lignes"), Liste{ligne(QStringLiteral("a1"), 4, 2.5).versFirestore()}},
        {QStringLiteral("total_enc"), 10.0},
        {QStringLiteral("notes"), QStringLiteral("Hors ligne")},
        {QStringLiteral("appareil_id"), QStringLiteral("0f8c2d4e-1111-4222-8333-444455556666")},
        {QStringLiteral("auteur_id"), m_f->uid()}};
    const qint64 id = m_f->ajouter(TypeOperationEnAttente::creationBc, payload);
    rejouer();
    // A row that was replayed with success is removed from the queue.
    QVERIFY(!m_f->ligne(id));
    const auto documents = m_f->collection(QStringLiteral("bons_commande"));
    QCOMPARE(documents.size(), 1);
    // The document id is built from the provisional number, so replaying the same payload leads to
    // the same document. The next replay in this case depends on it.
    QCOMPARE(documents.front().first, QStringLiteral("bc-") + provisoire);
    const Carte& stocke = documents.front().second;
    QCOMPARE(stocke.valeur(QStringLiteral("numero_bc")), Valeur(QStringLiteral("BC-2025-0001")));
    QCOMPARE(stocke.valeur(QStringLiteral("numero_bc_provisoire")), Valeur(provisoire));
    // The payload names another device; the stored id is that of the device doing the replay.
    QCOMPARE(stocke.valeur(QStringLiteral("appareil_id")), Valeur(appareilRejeu));
    QCOMPARE(stocke.valeur(QStringLiteral("total_enc")), Valeur(10.0));
    QCOMPARE(stocke.valeur(QStringLiteral("statut")), Valeur(QStringLiteral("brouillon")));
    // The refresh may finish after the replay has returned, so this check keeps the event loop
    // running until the list has its element.
    QTRY_COMPARE(liste->elements()->size(), 1);
    QCOMPARE(liste->elements()->front().numeroAffiche(), QStringLiteral("BC-2025-0001"));

    // The same row again, as after a cut before its deletion: nothing more is stored or numbered.
    const qint64 encore = m_f->ajouter(TypeOperationEnAttente::creationBc, payload);
    rejouer();
    QVERIFY(!m_f->ligne(encore));
    QCOMPARE(m_f->collection(QStringLiteral("bons_commande")).size(), 1);
    // A second numbering would have moved the counter to 2, even with a single document stored.
    QCOMPARE(m_f->lire(QStringLiteral("compteurs/bons_commande"))->valeur(QStringLiteral("dernier_numero")),
             Valeur(1));
}

void TestBonsCommande::rejeuSansNumeroProvisoire()
{
    // With no provisional number there is nothing to build an id from, so the order is stored
    // under a generated one of 20 characters.
    m_f->ajouter(TypeOperationEnAttente::creationBc,
                 {{QStringLiteral("fournisseur_id"), QStringLiteral("f1")},
                  {QStringLiteral("total_enc"), 0},
                  {QStringLiteral("auteur_id"), m_f->uid()}});
    // The slashes in this number would turn the document id into a path, so the operation must
    // fail and store nothing.
    const qint64 chemin = m_f->ajouter(TypeOperationEnAttente::creationBc,
                                       {{QStringLiteral("numero_bc_provisoire"), QStringLiteral("PROV/../x")},
                                        {QStringLiteral("auteur_id"), m_f->uid()}});
    rejouer();
    const auto documents = m_f->collection(QStringLiteral("bons_commande"));
    QCOMPARE(documents.size(), 1);
    QCOMPARE(documents.front().first.size(), 20);
    // The field is present with null in it, not left out; the next check alone could not tell the
    // two apart.
    QVERIFY(documents.front().second.contient(QStringLiteral("numero_bc_provisoire")));
    QCOMPARE(documents.front().second.valeur(QStringLiteral("numero_bc_provisoire")), Valeur());
    // Unlike a replayed row, the failed one stays in the queue, with its status set to failure.
    QCOMPARE(m_f->ligne(chemin)->statut, StatutOperationEnAttente::echec);
}

void TestBonsCommande::listeRestLimitee()
{
    const qint64 debut = Horodatage::depuisQDateTime(maintenant).millisecondes();
    // Documents d1 to d250 are dated one second apart, so the highest number is the newest.
    for (int i = 1; i <= 250; ++i)
        m_f->ecrireDirectement(
            QStringLiteral("bons_commande/d%1").arg(i),
            {{QStringLiteral("numero_bc"), QStringLiteral("BC-2025-%1").arg(i, 4, 10, QLatin1Char('0'))},
             {QStringLiteral("date_creation"), Horodatage::depuisMillisecondes(debut + i * 1000)}});
    const ResultatChargement<AppBonCommande> lu =
        attendre(repository().lireBonsCommandeRest(m_f->boutique()));
    // Of 250 orders, the 200 newest come back, newest first: d250 down to d51, as 250 - 200 + 1 =
    // 51. The flag tells the caller that the limit was reached.
    QCOMPARE(lu.elements.size(), 200);
    QCOMPARE(lu.limite, 200);
    QVERIFY(lu.limiteAtteinte);
    QCOMPARE(lu.elements.front().id, QStringLiteral("d250"));
    QCOMPARE(lu.elements.back().id, QStringLiteral("d51"));
    QCOMPARE(lu.elements.front().dateCreation, QDateTime::fromMSecsSinceEpoch(debut + 250 * 1000));
}

// Runs the cases under a QCoreApplication, whose event loop the awaited calls need, without a GUI.
// The moc file is included after it because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestBonsCommande)
#include "test_bons_commande.moc"
