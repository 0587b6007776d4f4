/*
 * Checks how inventories are read, created, counted, trimmed and validated by seeding documents on
 * the server, calling the repository, then reading the stored document back through a second
 * client. The environment and both repositories live for the whole run, while each test works in a
 * new shop, so fixed ids such as i1 can be reused from test to test. Fixtures are raw maps, which
 * makes field names and the difference between a null and an absent field part of what is checked.
 * A static hook run after a read lets the last test slip a rival write into a count.
 */
#include <memory>

#include <QTest>

#include "app/data/models/stock/app_inventaire.h"
#include "app/data/repositories/stock/inventaire_repository.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/values/horodatage.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"

namespace
{
// Builds the stored form of a line nobody has counted yet: the count and both gap fields exist but
// are null. Tests compare whole maps against it, so adding or dropping a key here changes what
// they demand of the repository.
Carte ligne(const char* article, Valeur theorique, Liste lots = {})
{
    Carte c{{QStringLiteral("article_id"), article},
            {QStringLiteral("nom_article"), article},
            {QStringLiteral("quantite_theorique"), theorique},
            {QStringLiteral("quantite_comptee"), nullptr},
            {QStringLiteral("ecart"), nullptr},
            {QStringLiteral("ecart_valorise_enc"), nullptr}};
    // A null argument means the field is absent, not stored as null; the counting test uses this
    // for a line without a theoretical quantity.
    if (theorique.estNul())
        c.retirer(QStringLiteral("quantite_theorique"));
    // An empty list leaves the key out, as creation does for a line without lots.
    if (!lots.empty())
        c.inserer(QStringLiteral("lots_comptes"), std::move(lots));
    return c;
}

// The count starts equal to the theoretical quantity, so a lot left alone adds its full amount to
// the line's total. With lots of 4 and 6, counting only the first as 3 gives 9.
Carte lotCompte(const char* numero, int quantite)
{
    return {{QStringLiteral("num_lot"), numero},
            {QStringLiteral("date_expiration"), nullptr},
            {QStringLiteral("quantite_theorique"), quantite},
            {QStringLiteral("quantite_comptee"), quantite}};
}
} // namespace

// The inventory records and their repository against the real backend, through two kit instances.
class TestInventaireRepository : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lectureParDefaut();
    void dateDeLot_data();
    void dateDeLot();
    void creationEtRelecture();
    void comptage();
    void comptageParLot();
    void suppressionEtValidation();
    void conflits();
    void comptagesSimultanes();

private:
    void ecrire(const QString& id, const Carte& champs);
    Carte lire(const QString& id);

    // Declared before the repositories, which are built on its clients' documents: members are
    // destroyed in reverse order, so the environment goes last.
    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<InventaireRepository> m_depot;
    std::unique_ptr<InventaireRepository> m_autre;
    // Replaced before each test and part of the document paths, so it must be set before ecrire or
    // lire is called.
    QString m_boutique;
};

void TestInventaireRepository::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
    m_depot = std::make_unique<InventaireRepository>(m_env->kit().documents());
    m_autre = std::make_unique<InventaireRepository>(m_env->autreClient().documents());
}

void TestInventaireRepository::init()
{
    // Without a new shop, the listing in creationEtRelecture could return inventories left by
    // other tests, and its expected size of 1 would fail.
    m_boutique = m_env->nouvelleBoutique();
}

void TestInventaireRepository::cleanup()
{
    // The hook is static and outlives the test that set it. The one in comptagesSimultanes
    // captures a local counter by reference, so it must not remain once that test has returned,
    // even after a failed check.
    InventaireRepository::definirApresLecturePourTests({});
}

void TestInventaireRepository::ecrire(const QString& id, const Carte& champs)
{
    // An inventory in progress unless said otherwise: only such one is counted.
    Carte inventaire{{QStringLiteral("statut"), "en_cours"}};
    // The caller's fields go in after the default, so a statut passed by the test, such as
    // "valide" in conflits, takes its place.
    for (const auto& [cle, v] : champs)
        inventaire.inserer(cle, v);
    m_env->ecrireSurServeur(QStringLiteral("boutiques/%1/inventaires/%2").arg(m_boutique, id), inventaire);
}

// Reads with the server as source and through the client that m_depot does not use, so the result
// does not depend on what m_depot's own client holds locally.
Carte TestInventaireRepository::lire(const QString& id)
{
    BaseDocuments& d = m_env->autreClient().documents();
    return attendre(d.lire(d.document(QStringLiteral("boutiques/%1/inventaires/%2").arg(m_boutique, id)),
                           SourceLecture::Serveur))
        .donnees();
}

void TestInventaireRepository::lectureParDefaut()
{
    // An empty map must still give a usable record. The filter stays unset here, which differs
    // from the empty map that creation stores for an empty filter.
    const AppInventaire vide = AppInventaire::depuisFirestore(QStringLiteral("i1"), Carte());
    QCOMPARE(vide.type, QStringLiteral("sporadique"));
    QCOMPARE(vide.statut, QStringLiteral("en_cours"));
    QVERIFY(vide.lignes.isEmpty());
    QVERIFY(!vide.filtre);
    const AppLigneInventaire l =
        AppLigneInventaire::depuisFirestore(Carte{{QStringLiteral("article_id"), "a1"}});
    // A missing theoretical quantity reads as 0, but a missing count stays unset, which keeps "not
    // counted" apart from "counted as zero".
    QCOMPARE(l.quantiteTheorique, Nombre(0));
    QVERIFY(!l.quantiteComptee && !l.lotsComptes);
}

void TestInventaireRepository::dateDeLot_data()
{
    QTest::addColumn<Valeur>("stockee");
    QTest::addColumn<std::optional<QDateTime>>("attendue");
    // Local midnight. Both stored forms below derive from this one value, so the rows do not
    // depend on the machine's time zone.
    const QDateTime date(QDate(2025, 6, 30), QTime(0, 0));
    QTest::newRow("horodatage") << Valeur(Horodatage::depuisQDateTime(date))
                                << std::optional<QDateTime>(date);
    QTest::newRow("millisecondes") << Valeur(date.toMSecsSinceEpoch()) << std::optional<QDateTime>(date);
    // Text is not parsed, even when it is a well-formed date: it reads as no date.
    QTest::newRow("texte") << Valeur("2025-06-30") << std::optional<QDateTime>();
    QTest::newRow("absente") << Valeur() << std::optional<QDateTime>();
}

// A lot's expiry read from a timestamp or integer milliseconds, written back as milliseconds.
void TestInventaireRepository::dateDeLot()
{
    QFETCH(Valeur, stockee);
    QFETCH(std::optional<QDateTime>, attendue);
    Carte lot = lotCompte("L1", 4);
    lot.inserer(QStringLiteral("date_expiration"), stockee);
    const AppLotCompte lu = AppLotCompte::depuisFirestore(lot);
    QCOMPARE(lu.dateExpiration, attendue);
    // Writing does not restore the form that was read: a timestamp comes back as integer
    // milliseconds, and a text date comes back as null.
    QCOMPARE(lu.versFirestore().valeur(QStringLiteral("date_expiration")),
             attendue ? Valeur(attendue->toMSecsSinceEpoch()) : Valeur());
}

void TestInventaireRepository::creationEtRelecture()
{
    // The theoretical quantities are the server's stock.
    m_env->ecrireSurServeur(
        QStringLiteral("boutiques/%1/stocks/a1").arg(m_boutique),
        {{QStringLiteral("qte_totale"), 2.5},
         {QStringLiteral("lots"),
          Liste{Carte{{QStringLiteral("num_lot"), QStringLiteral("L1")}, {QStringLiteral("qte"), 1}},
                Carte{{QStringLiteral("qte"), 1.5}}}}});
    AppLigneInventaire avecLots;
    avecLots.articleId = QStringLiteral("a1");
    avecLots.nomArticle = QStringLiteral("Savon");
    avecLots.quantiteTheorique = Nombre(2.5);
    // The lots add up to the line's quantity, 1 + 1.5 = 2.5, in agreement with the stock written
    // above. The second has no number, and the size check at the end expects it to be kept.
    avecLots.lotsComptes =
        QList<AppLotCompte>{AppLotCompte{QStringLiteral("L1"), std::nullopt, Nombre(1), Nombre(1)},
                            AppLotCompte{std::nullopt, std::nullopt, Nombre(1.5), Nombre(1.5)}};
    // The plain case: no lots, and an article for which this test writes no stock document.
    AppLigneInventaire simple;
    simple.articleId = QStringLiteral("a2");
    const QString id = attendre(m_depot->creerInventaire(m_env->uid(), m_boutique, Carte{},
                                                         {avecLots, simple}, QStringLiteral("partiel")));
    const Carte stocke = lire(id);
    QCOMPARE(stocke.valeur(QStringLiteral("statut")), Valeur("en_cours"));
    QCOMPARE(stocke.valeur(QStringLiteral("filtre")), Valeur(Carte()));
    QVERIFY(stocke.valeur(QStringLiteral("date_creation")).estHorodatage());
    QCOMPARE(stocke.valeur(QStringLiteral("date_validation")), Valeur());
    QCOMPARE(stocke.valeur(QStringLiteral("auteur_id")), Valeur(m_env->uid()));
    const Liste& lignes = stocke.valeur(QStringLiteral("lignes")).liste();
    // Two ordered lists are compared, so the order of the keys counts as well as their presence.
    QCOMPARE(lignes[0].carte().cles(),
             (QStringList{"article_id", "nom_article", "quantite_theorique", "quantite_comptee", "ecart",
                          "ecart_valorise_enc", "lots_comptes"}));
    QVERIFY(!lignes[1].carte().contient(QStringLiteral("lots_comptes")));
    // Takes only the first result of the listener, which must already hold the inventory just
    // created.
    const QList<AppInventaire> tous = attendre(m_depot->ecouterInventaires(m_boutique).premier());
    QCOMPARE(tous.size(), 1);
    QCOMPARE(tous[0].lignes[0].lotsComptes->size(), 2);
    QCOMPARE(tous[0].lignes[0].quantiteTheorique, Nombre(2.5));
}

void TestInventaireRepository::comptage()
{
    // Article a1 appears on two lines, a2 has no theoretical quantity, and a3 is never counted so
    // that it can show that other lines are left alone.
    ecrire(QStringLiteral("i1"), {{QStringLiteral("lignes"), Liste{ligne("a1", 10), ligne("a2", Valeur()),
                                                                   ligne("a1", 4), ligne("a3", 1)}}});
    attendre(m_depot->saisirQuantiteComptee(QStringLiteral("a1"), m_env->uid(), m_boutique,
                                            QStringLiteral("i1"), Nombre(12.5), Nombre(7)));
    attendre(m_depot->saisirQuantiteComptee(QStringLiteral("a2"), m_env->uid(), m_boutique,
                                            QStringLiteral("i1"), Nombre(2), Nombre(3)));
    const Carte stocke = lire(QStringLiteral("i1"));
    const Liste& lignes = stocke.valeur(QStringLiteral("lignes")).liste();
    QCOMPARE(lignes[0][QStringLiteral("quantite_comptee")], Valeur(7));
    QCOMPARE(lignes[0][QStringLiteral("ecart")], Valeur(-3));
    QCOMPARE(lignes[0][QStringLiteral("ecart_valorise_enc")], Valeur(-37.5));
    QCOMPARE(lignes[1][QStringLiteral("ecart")], Valeur(3)); // no theoretical quantity: the count
    QCOMPARE(lignes[2][QStringLiteral("ecart")], Valeur(3)); // every line of the article
    // Compared as a whole map: the uncounted line must keep its null fields and gain no key.
    QCOMPARE(lignes[3], Valeur(ligne("a3", 1)));
    QCOMPARE(stocke.valeur(QStringLiteral("auteur_id")), Valeur(m_env->uid()));
    QVERIFY(stocke.valeur(QStringLiteral("modif_timestamp")).estHorodatage());

    // A missing inventory: nothing written, nothing raised.
    attendre(m_depot->saisirQuantiteComptee(QStringLiteral("a1"), m_env->uid(), m_boutique,
                                            QStringLiteral("absent"), Nombre(1), Nombre(1)));
    // Read directly and not through lire, which returns only the fields and could not tell a
    // missing document from an empty one.
    BaseDocuments& d = m_env->autreClient().documents();
    QVERIFY(!attendre(d.lire(d.document(QStringLiteral("boutiques/%1/inventaires/absent").arg(m_boutique)),
                             SourceLecture::Serveur))
                 .existe());
}

// Theoretical 12 with lots of 4 and 6 (2 held without lot): the first lot counted 3 gives 3 + 6.
void TestInventaireRepository::comptageParLot()
{
    const Carte depart = ligne("a1", 12, Liste{lotCompte("L1", 4), lotCompte("L2", 6)});
    ecrire(QStringLiteral("i1"), {{QStringLiteral("lignes"), Liste{depart}}});
    // Index 5 is past the two lots: the lines stay exactly as they were, yet the author and the
    // modification time are still written.
    attendre(m_depot->saisirQuantiteCompteeLot(QStringLiteral("a1"), QStringLiteral("autre-auteur"),
                                               m_boutique, 5, QStringLiteral("i1"), Nombre(10), Nombre(1)));
    Carte stocke = lire(QStringLiteral("i1"));
    QCOMPARE(stocke.valeur(QStringLiteral("lignes")), Valeur(Liste{depart}));
    QCOMPARE(stocke.valeur(QStringLiteral("auteur_id")), Valeur("autre-auteur"));
    QVERIFY(stocke.valeur(QStringLiteral("modif_timestamp")).estHorodatage());

    attendre(m_depot->saisirQuantiteCompteeLot(QStringLiteral("a1"), m_env->uid(), m_boutique, 0,
                                               QStringLiteral("i1"), Nombre(10), Nombre(3)));
    stocke = lire(QStringLiteral("i1"));
    // The gap is measured against the line's 12, not the 10 held in lots: 9 - 12 = -3, worth -3 x
    // 10 = -30. The 2 units held without lot therefore count as missing.
    const Valeur& l = stocke.valeur(QStringLiteral("lignes")).liste()[0];
    QCOMPARE(l[QStringLiteral("quantite_comptee")], Valeur(9));
    QCOMPARE(l[QStringLiteral("ecart")], Valeur(-3));
    QCOMPARE(l[QStringLiteral("ecart_valorise_enc")], Valeur(-30));
    QCOMPARE(l[QStringLiteral("lots_comptes")].liste()[0][QStringLiteral("quantite_comptee")], Valeur(3));

    // Lots counted 0.1 and 0.2 against 0.3: no gap.
    ecrire(QStringLiteral("i2"), {{QStringLiteral("lignes"),
                                   Liste{ligne("a1", 0.3, Liste{lotCompte("L1", 0), lotCompte("L2", 0)})}}});
    attendre(m_depot->saisirQuantiteCompteeLot(QStringLiteral("a1"), m_env->uid(), m_boutique, 0,
                                               QStringLiteral("i2"), Nombre(10), Nombre(0.1)));
    attendre(m_depot->saisirQuantiteCompteeLot(QStringLiteral("a1"), m_env->uid(), m_boutique, 1,
                                               QStringLiteral("i2"), Nombre(10), Nombre(0.2)));
    const Carte compte = lire(QStringLiteral("i2"));
    const Valeur& decimale = compte.valeur(QStringLiteral("lignes")).liste()[0];
    // In binary floating point 0.1 + 0.2 gives 0.30000000000000004, which would leave a tiny gap
    // against 0.3; the expected total is 0.3 and the expected gap 0.
    QCOMPARE(decimale[QStringLiteral("quantite_comptee")], Valeur(0.3));
    QCOMPARE(decimale[QStringLiteral("ecart")], Valeur(0));
}

void TestInventaireRepository::suppressionEtValidation()
{
    ecrire(QStringLiteral("i1"),
           {{QStringLiteral("lignes"),
             Liste{ligne("a1", 12, Liste{lotCompte("L1", 4), lotCompte("L2", 8)}), ligne("a2", 1)}}});
    attendre(m_depot->supprimerLigne(QStringLiteral("a1"), m_env->uid(), m_boutique, QStringLiteral("i1")));
    QCOMPARE(lire(QStringLiteral("i1")).valeur(QStringLiteral("lignes")), Valeur(Liste{ligne("a2", 1)}));

    // The total comes from the lines passed in, not from the stored ones: -37.5 + 10 = -27.5, the
    // middle line having no value and adding nothing. The stored lines must come through
    // validation unchanged.
    QList<AppLigneInventaire> lignes(3);
    lignes[0].ecartValoriseEnc = Nombre(-37.5);
    lignes[2].ecartValoriseEnc = Nombre(10);
    attendre(m_depot->validerInventaire(m_env->uid(), m_boutique, QStringLiteral("i1"), lignes));
    const Carte valide = lire(QStringLiteral("i1"));
    QCOMPARE(valide.valeur(QStringLiteral("statut")), Valeur("valide"));
    QCOMPARE(valide.valeur(QStringLiteral("total_ecart_valorise_enc")), Valeur(-27.5));
    QVERIFY(valide.valeur(QStringLiteral("date_validation")).estHorodatage());
    QCOMPARE(valide.valeur(QStringLiteral("lignes")), Valeur(Liste{ligne("a2", 1)}));

    // Done after validation on purpose of order: an inventory no longer in progress still accepts
    // its report address.
    attendre(m_depot->enregistrerPdfUrl(m_boutique, QStringLiteral("i1"), QStringLiteral("https://rapport")));
    QCOMPARE(lire(QStringLiteral("i1")).valeur(QStringLiteral("pdf_url")), Valeur("https://rapport"));
}

void TestInventaireRepository::conflits()
{
    QVERIFY(attendre(m_depot->chercherArticlesEnConflit({}, m_boutique)).isEmpty());
    ecrire(QStringLiteral("i1"), {{QStringLiteral("statut"), "en_cours"},
                                  {QStringLiteral("lignes"), Liste{ligne("a3", 1), ligne("a1", 1)}}});
    ecrire(QStringLiteral("i2"), {{QStringLiteral("statut"), "en_cours"},
                                  {QStringLiteral("lignes"), Liste{ligne("a1", 1), ligne("a2", 1)}}});
    ecrire(QStringLiteral("i3"),
           {{QStringLiteral("statut"), "valide"}, {QStringLiteral("lignes"), Liste{ligne("a4", 1)}}});
    // Article a1 is in two open inventories but is returned once, a4 is only in a validated one,
    // a9 is in none, and a3 is open but was not asked for.
    QCOMPARE(attendre(m_depot->chercherArticlesEnConflit({"a1", "a2", "a4", "a9"}, m_boutique)),
             (QStringList{"a1", "a2"}));
}

// Two devices count two lines at the same moment: the second write is made again on the first one's
// result, so both counts stay.
void TestInventaireRepository::comptagesSimultanes()
{
    ecrire(QStringLiteral("i1"), {{QStringLiteral("lignes"), Liste{ligne("a1", 5), ligne("a2", 5)}}});
    int lectures = 0;
    InventaireRepository::definirApresLecturePourTests([&] {
        // Both repositories share the hook, so the inner count triggers it too. Acting on the
        // first read only keeps the rival write from starting another one without end.
        if (++lectures == 1)
            attendre(m_autre->saisirQuantiteComptee(QStringLiteral("a2"), m_env->uid(), m_boutique,
                                                    QStringLiteral("i1"), Nombre(1), Nombre(4)));
    });
    attendre(m_depot->saisirQuantiteComptee(QStringLiteral("a1"), m_env->uid(), m_boutique,
                                            QStringLiteral("i1"), Nombre(1), Nombre(6)));
    // Read 1 is m_depot's, read 2 belongs to the rival count made inside the hook, and read 3 is
    // m_depot starting again because the document changed under it. Fewer than three would mean
    // the collision was not replayed.
    QVERIFY(lectures >= 3);
    const Carte stocke = lire(QStringLiteral("i1"));
    const Liste& lignes = stocke.valeur(QStringLiteral("lignes")).liste();
    QCOMPARE(lignes[0][QStringLiteral("quantite_comptee")], Valeur(6));
    QCOMPARE(lignes[1][QStringLiteral("quantite_comptee")], Valeur(4));
}

// Runs without a GUI application, as no widget is used. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestInventaireRepository)
#include "test_inventaire_repository.moc"
