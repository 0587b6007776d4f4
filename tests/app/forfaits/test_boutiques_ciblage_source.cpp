/*
 * Checks how targeting ids and shop names are turned into what an administrator reads, first with
 * the label functions alone, then through BoutiquesCiblageSource and dealersCiblageProvider. The
 * backend tests sign in an account flagged supra_admin, seed documents, then await the answer or
 * poll the provider until it has one. Each of them builds its own session, and the class keeps no
 * state between them.
 */
#include <QTest>

#include "app/data/repositories/forfaits/boutiques_ciblage_source.h"
#include "app/domain/entities/identifiants_ciblage.h"
#include "app/presentation/providers/forfaits/forfaits_providers.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/values/valeur.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"

// The shortened ids of the targeting, and the shops looked up by id and searched by name on the real
// backend, an administrator signed in.
class TestBoutiquesCiblageSource final : public QObject
{
    Q_OBJECT

private slots:
    void identifiants_data();
    void identifiants();
    void noms();
    void recherche_data();
    void recherche();
    void dealers();
};

void TestBoutiquesCiblageSource::identifiants_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("court");
    QTest::newRow("six caractères") << "abcdef"
                                    << "abcdef";
    // The cut comes after six characters: "abcdef" stays whole, while a seventh character gives
    // "abcdef…".
    QTest::newRow("sept caractères") << "abcdefg"
                                     << "abcdef…";
    QTest::newRow("vide") << ""
                          << "";
}

void TestBoutiquesCiblageSource::identifiants()
{
    QFETCH(QString, id);
    QFETCH(QString, court);
    QCOMPARE(identifiantRaccourci(id), court);
    // The not-found label wraps the shortened id, so "abcdefg" reads "introuvable (abcdef…)" and
    // an empty id "introuvable ()".
    QCOMPARE(libelleIntrouvable(id), QStringLiteral("introuvable (") + court + QStringLiteral(")"));
}

void TestBoutiquesCiblageSource::noms()
{
    SessionBackend s;
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    s.semer(QStringLiteral("boutiques/b1"), Carte{{"nom_enc", "  Chez Awa "}});
    s.semer(QStringLiteral("boutiques/b2"), Carte{{"nom_enc", "   "}});
    // This note lies at the path that "boutiques/" joined to the id "b1/notes/n1" would give; it
    // has a name, so a read through it would show.
    s.semer(QStringLiteral("boutiques/b1/notes/n1"), Carte{{"nom_enc", "Note"}});
    BoutiquesCiblageSource source(s.kit().documents());
    const QHash<QString, std::optional<QString>> noms = attendre(source.nomsParIdentifiant(
        {QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("b3"), QStringLiteral("b1/notes/n1")}));
    QCOMPARE(noms.value(QStringLiteral("b1")), std::optional<QString>(QStringLiteral("Chez Awa")));
    // A blank name falls back on the id, whereas a missing shop gets an entry without a value.
    QCOMPARE(noms.value(QStringLiteral("b2")), std::optional<QString>(QStringLiteral("b2")));
    // QHash::value() gives an empty optional for an absent key too, so the key is checked first:
    // an id not found must still be answered.
    QVERIFY(noms.contains(QStringLiteral("b3")));
    QCOMPARE(noms.value(QStringLiteral("b3")), std::nullopt);
    // A stored id is one path segment: another document is never read through it.
    QVERIFY(noms.contains(QStringLiteral("b1/notes/n1")));
    QCOMPARE(noms.value(QStringLiteral("b1/notes/n1")), std::nullopt);
}

void TestBoutiquesCiblageSource::recherche_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QStringList>("noms");
    // The text is trimmed, then tried as "bou" and "Bou"; "boulangerie" comes first although its
    // id b2 follows b1.
    QTest::newRow("minuscule : aussi la majuscule") << " bou " << QStringList{"boulangerie", "Boutique Awa"};
    QTest::newRow("majuscule seule") << "Bou" << QStringList{"Boutique Awa"};
    // "BOUCHERIE" starts with neither "bouch" nor "Bouch".
    QTest::newRow("capitales introuvables") << "bouch" << QStringList();
    QTest::newRow("blanc") << "  " << QStringList();
}

// A case-sensitive prefix search, widened to the upper-case first letter only.
void TestBoutiquesCiblageSource::recherche()
{
    QFETCH(QString, texte);
    QFETCH(QStringList, noms);
    SessionBackend s;
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    for (const auto& [id, nom] : std::vector<std::pair<QString, QString>>{
             {"b1", "Boutique Awa"}, {"b2", "boulangerie"}, {"b3", "BOUCHERIE"}, {"b4", "Bar"}})
        s.semer(QStringLiteral("boutiques/") + id, Carte{{"nom_enc", nom}});
    BoutiquesCiblageSource source(s.kit().documents());
    QStringList trouves;
    for (const ChoixCiblage& c : attendre(source.rechercherParNom(texte)))
        trouves.append(c.nom);
    QCOMPARE(trouves, noms);
}

// Only active dealers are offered, sorted by name, "Sans nom" without one; a query that comes back
// full (200 documents) is flagged even when fewer are kept.
void TestBoutiquesCiblageSource::dealers()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    const auto dealer = [](const QString& nom, const QString& statut) {
        return Carte{{"statut_cycle_vie", "dealer"}, {"type", "dealer"}, {"statut", statut}, {"nom", nom}};
    };
    s.semer(QStringLiteral("reseau/d-zoe-000001"), dealer(QStringLiteral("zoé"), QStringLiteral("actif")));
    s.semer(QStringLiteral("reseau/d2"), dealer(QStringLiteral("  "), QStringLiteral("actif")));
    s.semer(QStringLiteral("reseau/d3"), dealer(QStringLiteral("Awa"), QStringLiteral("suspendu")));
    s.semer(QStringLiteral("reseau/d4"), dealer(QStringLiteral("Bakary"), QStringLiteral("actif")));
    // Only type differs from an active dealer here; statut_cycle_vie stays "dealer", so this entry
    // must be left out because of its type.
    Carte pasDealer = dealer(QStringLiteral("Commercial"), QStringLiteral("actif"));
    pasDealer.inserer(QStringLiteral("type"), "commercial");
    s.semer(QStringLiteral("reseau/d5"), pasDealer);
    const std::unique_ptr<Conteneur> c = env.nouveauConteneur();
    c->lire(dealersCiblageProvider);
    QTRY_VERIFY(c->lire(dealersCiblageProvider).aDonnee());
    DealersCiblage lus = *c->lire(dealersCiblageProvider).valeur();
    QStringList noms;
    for (const ChoixCiblage& choix : lus.choix)
        noms.append(choix.nom);
    // A blank name is sorted under its label: "Sans nom" stands between "Bakary" and "zoé".
    QCOMPARE(noms, (QStringList{"Bakary", "Sans nom", "zoé"}));
    QCOMPARE(lus.choix.back().idCourt, std::optional<QString>(QStringLiteral("d-zoe-…")));
    QVERIFY(!lus.tronque);

    // The four dealers seeded above, the suspended one included, and these 196 make the 200
    // documents of a full answer; d5 has another type and is not counted.
    for (int i = 0; i < 196; ++i)
        s.semer(QStringLiteral("reseau/s%1").arg(i), dealer(QStringLiteral("S"), QStringLiteral("suspendu")));
    // The same container is read again without a new request, so the added documents must reach
    // the provider by themselves.
    QTRY_VERIFY(c->lire(dealersCiblageProvider).valeur()->tronque);
    QCOMPARE(c->lire(dealersCiblageProvider).valeur()->choix.size(), 3);
}

QTEST_GUILESS_MAIN(TestBoutiquesCiblageSource)
#include "test_boutiques_ciblage_source.moc"
