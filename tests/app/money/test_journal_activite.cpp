/*
 * Checks the shop activity journal from both ends: entries are added to a caller's write batch,
 * committed to a test backend and read back, and field maps are parsed into AppEntreeJournal with
 * complete, missing and wrongly typed data. One session, one account and one shop document serve
 * the whole run, so journal entries pile up from test to test. Qt Test runs the slots in
 * declaration order, and the first writing test needs an empty journal. The author name and
 * parsing tests work on values built in memory and do not use the session.
 */
#include <QTest>

#include "app/data/local/appareil_id_service.h"
#include "app/data/models/money/app_entree_journal.h"
#include "app/data/repositories/boutique/journal_activite.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/utilisateur_cloud.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"

// The private slots are found through the meta-object and run in the order declared here, so
// moving entreeEcriteDansLeLotDeLAppelant below another slot that writes to the journal would
// break its checks for an empty journal and for exactly two entries.
class TestJournalActivite final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void entreeEcriteDansLeLotDeLAppelant();
    void sansDonneesAvantNiIdentifiantAppareil();
    void nomAuteur_data();
    void nomAuteur();
    void relectureComplete();
    void relectureParDefaut();
    void relectureChampMalType_data();
    void relectureChampMalType();

private:
    std::vector<InstantaneDocument> entrees();

    // Created in initTestCase and released in cleanupTestCase, so documents committed by one test
    // are still there for the next.
    std::unique_ptr<SessionBackend> m_session;
    QString m_uid;
    QString m_boutique = QStringLiteral("b-journal");
};

void TestJournalActivite::initTestCase()
{
    m_session = std::make_unique<SessionBackend>();
    m_uid = m_session->connecterNouveauCompte();
    // The signed-in account is both owner and sole member of the shop. The batch in the first test
    // later updates this same document.
    m_session->semer(QStringLiteral("boutiques/") + m_boutique,
                     Carte{{"proprietaire_uid", m_uid}, {"membres_ids", Liste{m_uid}}});
}

void TestJournalActivite::cleanupTestCase()
{
    m_session.reset();
    // The device id override is not held by the session, so it is cleared separately.
    AppareilIdService::definirPourTests(std::nullopt);
}

// Reads the journal from the server, sorted by date. Callers rely on that order when they take the
// last element as the newest entry.
std::vector<InstantaneDocument> TestJournalActivite::entrees()
{
    BaseDocuments& d = m_session->kit().documents();
    const RequeteCloud requete =
        RequeteCloud(d.collection(QStringLiteral("boutiques/%1/journal_activite").arg(m_boutique)))
            .trierPar(QStringLiteral("date"));
    return attendre(d.lire(requete, SourceLecture::Serveur)).documents;
}

void TestJournalActivite::entreeEcriteDansLeLotDeLAppelant()
{
    AppareilIdService::definirPourTests(QStringLiteral("appareil-42"));
    BaseDocuments& d = m_session->kit().documents();
    const RefDocument boutique = d.document(QStringLiteral("boutiques/") + m_boutique);
    const Carte avant{{"statut", "actif"}};
    const Carte apres{{"statut", "inactif"}};

    LotEcritures lot = d.lot();
    lot.mettreAJour(boutique, Carte{{"marque", 1}});
    // The state after the change is passed before the state preceding it. Both are Carte, so
    // swapping them would still compile and only the donnees_avant and donnees_apres checks below
    // would notice.
    enregistrerActiviteJournal(d, lot, m_boutique, "desactivation_employe",
                               "A désactivé le collaborateur Awa", m_uid, "Moussa", apres, avant);
    enregistrerActiviteJournal(d, lot, m_boutique, "desactivation_employe",
                               "A désactivé le collaborateur Ali", m_uid, "Moussa", apres, avant);
    // Two creations under new ids of the shop's journal, added behind the caller's own write; nothing
    // is written before the caller commits.
    QCOMPARE(lot.ecritures().size(), size_t(3));
    // Index 0 is the caller's own update of the shop; indexes 1 and 2 are the two journal entries.
    const EcritureCloud& ajout = lot.ecritures()[1];
    QCOMPARE(ajout.genre, EcritureCloud::Genre::Definir);
    QVERIFY(ajout.chemin.startsWith(QStringLiteral("boutiques/%1/journal_activite/").arg(m_boutique)));
    QVERIFY(ajout.chemin != lot.ecritures()[2].chemin);
    // QStringList equality depends on order, so this fixes the sequence of the keys as well as
    // their names.
    QCOMPARE(ajout.champs.cles(), (QStringList{"type_action", "description", "auteur_id", "auteur_nom",
                                               "date", "donnees_avant", "donnees_apres", "appareil_id"}));
    QVERIFY(entrees().empty());
    attendre(lot.valider());

    const std::vector<InstantaneDocument> lues = entrees();
    QCOMPARE(lues.size(), size_t(2));
    QVERIFY(lues[0].id() != lues[1].id());
    // The two entries differ only in description and date, so the value checks below hold
    // whichever one sorts first.
    const Carte& e = lues[0].donnees();
    QCOMPARE(e.taille(), 8);
    QCOMPARE(e.valeur("type_action"), Valeur("desactivation_employe"));
    QCOMPARE(e.valeur("auteur_id"), Valeur(m_uid));
    QCOMPARE(e.valeur("auteur_nom"), Valeur("Moussa"));
    QVERIFY(e.valeur("date").estHorodatage());
    QCOMPARE(e.valeur("donnees_avant"), Valeur(avant));
    QCOMPARE(e.valeur("donnees_apres"), Valeur(apres));
    QCOMPARE(e.valeur("appareil_id"), Valeur("appareil-42"));
    // The caller's own update went through with the same commit as the entries.
    QCOMPARE(attendre(d.lire(boutique)).champ("marque"), Valeur(1));

    // The entry reads back with its fields.
    const AppEntreeJournal relue = AppEntreeJournal::depuisFirestore(lues[0].id(), e);
    QCOMPARE(relue.typeAction, QStringLiteral("desactivation_employe"));
    QCOMPARE(relue.donneesAvant, std::optional<Carte>(avant));
    QVERIFY(relue.date);
}

void TestJournalActivite::sansDonneesAvantNiIdentifiantAppareil()
{
    AppareilIdService::definirPourTests(std::nullopt);
    BaseDocuments& d = m_session->kit().documents();
    // Counted rather than assumed: 2 when the previous test has run, 0 when this one is run alone.
    const size_t avant = entrees().size();
    LotEcritures lot = d.lot();
    // The last argument, the state before the change, is left out here.
    enregistrerActiviteJournal(d, lot, m_boutique, "annulation_vente",
                               "A annulé la vente F-1 (remboursement : direct)", m_uid, "Moussa",
                               Carte{{"vente_id", "v1"}});
    attendre(lot.valider());

    const std::vector<InstantaneDocument> lues = entrees();
    QCOMPARE(lues.size(), avant + 1);
    const Carte& e = lues.back().donnees();
    // The key must be present and hold null. An absent key would also read back as an empty
    // optional, so the last check alone could not tell the two apart.
    QVERIFY(e.contient("donnees_avant"));
    QVERIFY(e.valeur("donnees_avant").estNul());
    QCOMPARE(e.valeur("appareil_id"), Valeur("appareil-inconnu"));
    QVERIFY(!AppEntreeJournal::depuisFirestore(lues.back().id(), e).donneesAvant);
}

// The rows follow the order of preference: display name, then e-mail, then the fixed word
// "Utilisateur".
void TestJournalActivite::nomAuteur_data()
{
    QTest::addColumn<QString>("nomAffiche");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("nom affiché") << "Awa"
                                 << "awa@essai.fr"
                                 << "Awa";
    QTest::newRow("e-mail sans nom") << ""
                                     << "awa@essai.fr"
                                     << "awa@essai.fr";
    QTest::newRow("ni l'un ni l'autre") << ""
                                        << ""
                                        << "Utilisateur";
}

void TestJournalActivite::nomAuteur()
{
    QFETCH(QString, nomAffiche);
    QFETCH(QString, email);
    QFETCH(QString, attendu);
    UtilisateurCloud u;
    // The uid is set in every row but never expected, which shows that it does not serve as a
    // fallback name.
    u.uid = QStringLiteral("u1");
    u.nomAffiche = nomAffiche;
    u.email = email;
    QCOMPARE(nomAuteurJournal(u), attendu);
}

void TestJournalActivite::relectureComplete()
{
    const Horodatage date(1765000000, 0);
    const Carte champs{{"type_action", "modification_parametres_tva"},
                       {"description", "A modifié les paramètres de TVA"},
                       {"auteur_id", "u1"},
                       {"auteur_nom", "Awa"},
                       {"date", date},
                       {"donnees_avant", Carte{{"tva_active", false}}},
                       {"donnees_apres", Carte{{"tva_active", true}}},
                       {"appareil_id", "a1"}};
    const AppEntreeJournal e = AppEntreeJournal::depuisFirestore(QStringLiteral("j1"), champs);
    QCOMPARE(e.id, QStringLiteral("j1"));
    QCOMPARE(e.typeAction, QStringLiteral("modification_parametres_tva"));
    QCOMPARE(e.description, QStringLiteral("A modifié les paramètres de TVA"));
    QCOMPARE(e.auteurNom, QStringLiteral("Awa"));
    // The expected date goes through the same local time conversion, so the comparison does not
    // depend on the machine's time zone.
    QCOMPARE(e.date, std::optional<QDateTime>(date.versQDateTimeLocale()));
    QCOMPARE(e.donneesAvant, std::optional<Carte>(Carte{{"tva_active", false}}));
    QCOMPARE(e.donneesApres, std::optional<Carte>(Carte{{"tva_active", true}}));
}

void TestJournalActivite::relectureParDefaut()
{
    const AppEntreeJournal e =
        AppEntreeJournal::depuisFirestore(QStringLiteral("j2"), Carte{{"donnees_apres", nullptr}});
    QCOMPARE(e.typeAction, QString());
    QCOMPARE(e.description, QString());
    QCOMPARE(e.auteurNom, QStringLiteral("Utilisateur"));
    QVERIFY(!e.date);
    QVERIFY(!e.donneesAvant);
    QVERIFY(!e.donneesApres);
}

// Each row supplies a single field of the wrong type. Since relectureParDefaut shows that absent
// fields are accepted, the exception can only come from the field named in the row.
void TestJournalActivite::relectureChampMalType_data()
{
    QTest::addColumn<QString>("champ");
    QTest::addColumn<Valeur>("valeur");
    QTest::newRow("date en texte") << "date" << Valeur("2025-01-01");
    QTest::newRow("type_action en nombre") << "type_action" << Valeur(3);
    QTest::newRow("description en booléen") << "description" << Valeur(true);
    QTest::newRow("auteur_id en nombre") << "auteur_id" << Valeur(7);
    QTest::newRow("auteur_nom en liste") << "auteur_nom" << Valeur(Liste{"Awa"});
    QTest::newRow("donnees_avant en texte") << "donnees_avant" << Valeur("x");
    QTest::newRow("donnees_apres en liste") << "donnees_apres" << Valeur(Liste{1});
}

void TestJournalActivite::relectureChampMalType()
{
    QFETCH(QString, champ);
    // The type given to QFETCH must match the one given to addColumn, otherwise Qt Test aborts.
    QFETCH(Valeur, valeur);
    QVERIFY_THROWS_EXCEPTION(ErreurValeur,
                             AppEntreeJournal::depuisFirestore(QStringLiteral("j3"), Carte{{champ, valeur}}));
}

// Runs with a QCoreApplication, so no display is needed. The .moc include that follows is required
// because a Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestJournalActivite)
#include "test_journal_activite.moc"
