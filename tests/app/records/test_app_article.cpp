/*
 * Checks how an article is read from a stored document and written back as a map. The type read
 * from the document decides which blocks are read, and the type held by the article decides which
 * are written. Missing values get defaults on reading, while values of the wrong type raise
 * ErreurValeur with a message naming the field, apart from a few lenient cases. Several tests
 * compare the written result as JSON text or as a list of keys, so the order of the keys is part
 * of what is checked.
 */
#include <QTest>

#include "app/data/models/catalogue/app_article.h"
#include "platform/values/erreur.h"
#include "platform/values/json_texte.h"
#include "platform/values/valeur.h"

namespace
{

Carte document(const char* json)
{
    return depuisJsonTexte(QByteArray(json)).carte();
}

// Comparing the written text rather than the maps makes key order, explicit nulls and the
// difference between 4200 and 4200.0 count.
QByteArray json(const Carte& carte)
{
    return versJsonTexte(Valeur(carte));
}

} // namespace

class TestAppArticle final : public QObject
{
    Q_OBJECT

private slots:
    void documentVide();
    void blocsSelonLeType_data();
    void blocsSelonLeType();
    void allerRetour_data();
    void allerRetour();
    void combinaisonEcrite();
    void blocDAutreTypeNonEcrit();
    void prixTtcAbsentNonEcrit();
    void visibleExterne_data();
    void visibleExterne();
    void typesInattendus_data();
    void typesInattendus();
    void horodatageAuNanosecond();
    void blocsNonLusNonVerifies();
};

void TestAppArticle::documentVide()
{
    // An empty document is a valid article. The missing type reads as "physique", and this is why
    // the stock and purchase blocks exist below, filled with defaults, while the service block and
    // the components do not.
    const AppArticle a = AppArticle::depuisFirestore("a1", Carte{});
    QCOMPARE(a.id, QStringLiteral("a1"));
    QCOMPARE(a.type, QStringLiteral("physique"));
    QVERIFY(a.estPhysique());
    QCOMPARE(a.infosGenerales.statut, QStringLiteral("actif"));
    QCOMPARE(a.infosGenerales.prixVenteHt.texte(), QStringLiteral("0"));
    QVERIFY(!a.infosGenerales.prixVenteTtc);
    QVERIFY(a.configStock);
    QCOMPARE(a.configStock->uniteBase, QStringLiteral("pièce"));
    QVERIFY(a.configStock->conditionnements.isEmpty());
    QVERIFY(!a.configStock->seuilMin && !a.configStock->seuilMax);
    QVERIFY(a.configAchat);
    // The default purchase price is 1, unlike the costs, which default to 0.
    QVERIFY(a.configAchat->prixAchatPrincipalEnc.identique(Nombre(1)));
    QVERIFY(!a.configAchat->fournisseurPrincipalId);
    QVERIFY(a.configAchat->prpEnc.identique(Nombre(0)) && a.configAchat->prfEnc.identique(Nombre(0)));
    QVERIFY(!a.configService);
    QVERIFY(!a.composants);
    QVERIFY(!a.estLocation && !a.estForfait);
    // The text expected below has no modif_timestamp key and no prix_vente_ttc key, whereas the
    // other missing values, such as code_barre, appear as null. The device and author come from
    // the arguments, as the article was read from a document holding neither.
    QVERIFY(!a.modifTimestamp);

    // The defaults are written as the document format gives them.
    QCOMPARE(json(construireDonneesArticle(a, QStringLiteral("app1"), QStringLiteral("u1"))),
             QByteArray(R"({"type":"physique","infos_generales":{"ref":"","nom":"","categorie_id":"",)"
                        R"("statut":"actif","tva_active":false,"tva":0,"prix_vente_ht":0,"tarifs":{},)"
                        R"("code_barre":null,"description":null,"photo_url":null,"visible_externe":false},)"
                        R"("appareil_id":"app1","auteur_id":"u1","config_stock":{"unite_base":"pièce",)"
                        R"("conditionnements":[],"seuil_min":null,"seuil_max":null,"lot_commande":null,)"
                        R"("delai_reappro":null,"emplacement_prefere_id":null},"config_achat":)"
                        R"({"fournisseur_principal_id":null,"prix_achat_principal_enc":1,)"
                        R"("fournisseurs_alt":[],"prp_enc":0,"prf_enc":0,"marge_enc":0}})"));
}

void TestAppArticle::blocsSelonLeType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("stock");
    QTest::addColumn<bool>("achat");
    QTest::addColumn<bool>("service");
    QTest::addColumn<bool>("composants");
    QTest::newRow("physique") << "physique" << true << true << false << false;
    QTest::newRow("service") << "service" << false << true << true << false;
    QTest::newRow("combinaison") << "combinaison" << false << false << false << true;
    // An unknown type is kept without error and gets no block at all. The fallback to "physique"
    // is for a document that has no type.
    QTest::newRow("type inconnu") << "autre" << false << false << false << false;
}

void TestAppArticle::blocsSelonLeType()
{
    QFETCH(QString, type);
    QFETCH(bool, stock);
    QFETCH(bool, achat);
    QFETCH(bool, service);
    QFETCH(bool, composants);
    // Every block is in the document; only those of the type are read.
    const Carte avecTout{{"type", type},
                         {"config_stock", Carte{{"unite_base", "kg"}}},
                         {"config_achat", Carte{{"prp_enc", 250}}},
                         {"config_service", Carte{{"nb_max_rdv_simultanes", 3}}},
                         {"composants", Liste{Carte{{"article_id", "x"}, {"quantite", 2}}}}};
    const AppArticle a = AppArticle::depuisFirestore("a1", avecTout);
    QCOMPARE(a.configStock.has_value(), stock);
    QCOMPARE(a.configAchat.has_value(), achat);
    QCOMPARE(a.configService.has_value(), service);
    QCOMPARE(a.composants.has_value(), composants);
    // The blocks are optional and may be dereferenced only when present. The comparisons above
    // leave the method on a mismatch, so from here the expected flags can serve as guards.
    if (stock)
        QCOMPARE(a.configStock->uniteBase, QStringLiteral("kg"));
    if (achat)
        QVERIFY(a.configAchat->prpEnc.identique(Nombre(250)));
    if (service)
        QVERIFY(a.configService->nbMaxRdvSimultanes.identique(Nombre(3)));
    if (composants)
        QCOMPARE(a.composants->size(), 1);

    // A block that the type calls for but the document lacks reads with its defaults, and a
    // combination without components reads an empty list.
    const AppArticle sansBlocs = AppArticle::depuisFirestore("a2", Carte{{"type", type}});
    // Same presence as with the full document, which shows that the type alone decides and not
    // what is stored.
    QCOMPARE(sansBlocs.configStock.has_value(), stock);
    QCOMPARE(sansBlocs.configAchat.has_value(), achat);
    QCOMPARE(sansBlocs.configService.has_value(), service);
    QCOMPARE(sansBlocs.composants.has_value(), composants);
    if (composants)
        QVERIFY(sansBlocs.composants->isEmpty());
}

void TestAppArticle::allerRetour_data()
{
    // Written documents (without modif_timestamp): reading then writing gives them back exactly, key
    // order, nulls, and integers apart from reals included.
    QTest::addColumn<QByteArray>("ecrit");
    // Integers and reals are mixed on purpose: 5000 and 4200.0 must come back in the same form, so
    // a number has to remember its kind. The tariffs are not in alphabetical order, which would
    // show up if the writer sorted the keys.
    QTest::newRow("physique") << QByteArray(
        R"({"type":"physique","infos_generales":{"ref":"ART-1718000000000","nom":"Riz 5 kg",)"
        R"("categorie_id":"Épicerie","statut":"inactif","tva_active":true,"tva":19.25,"prix_vente_ht":5000,)"
        R"("prix_vente_ttc":5962.5,"tarifs":{"standard":5000,"grossiste":4500.0,"vip":4000},)"
        R"("code_barre":"6001234567890","description":"Sac","photo_url":"https://x/p.jpg",)"
        R"("visible_externe":true},"appareil_id":"app1","auteur_id":"u1",)"
        R"("config_stock":{"unite_base":"u-kg","conditionnements":[{"nom":"Carton","facteur":12}],)"
        R"("seuil_min":5,"seuil_max":50.5,"lot_commande":10,"delai_reappro":3,)"
        R"("emplacement_prefere_id":"e1"},"config_achat":{"fournisseur_principal_id":"f1",)"
        R"("prix_achat_principal_enc":4200.0,"fournisseurs_alt":[{"fournisseur_id":"f2","prix_achat_enc":4300}],)"
        R"("prp_enc":4150.75,"prf_enc":4150,"marge_enc":850}})");
    // A service has a purchase block but no stock block, and the keys follow that order: the
    // purchase block, then the service block.
    QTest::newRow("service") << QByteArray(
        R"({"type":"service","infos_generales":{"ref":"ART-1","nom":"Coupe","categorie_id":"",)"
        R"("statut":"actif","tva_active":false,"tva":0,"prix_vente_ht":3000,"tarifs":{"standard":3000},)"
        R"("code_barre":null,"description":null,"photo_url":null,"visible_externe":false},)"
        R"("appareil_id":"app1","auteur_id":"u1","config_achat":{"fournisseur_principal_id":null,)"
        R"("prix_achat_principal_enc":1,"fournisseurs_alt":[],"prp_enc":0,"prf_enc":0,"marge_enc":0},)"
        R"("config_service":{"duree_execution_minutes":45,"ressource_necessaire":"Fauteuil",)"
        R"("disponibilite":null,"nb_max_rdv_simultanes":2}})");
    // The second component holds nom_composant and est_service, which the first lacks. Components
    // are kept as plain maps, so their own keys come back untouched and nothing is added to the
    // others.
    QTest::newRow("location") << QByteArray(
        R"({"type":"combinaison","infos_generales":{"ref":"ART-2","nom":"Sono","categorie_id":"",)"
        R"("statut":"actif","tva_active":false,"tva":0,"prix_vente_ht":20000,"tarifs":{},)"
        R"("code_barre":null,"description":null,"photo_url":null,"visible_externe":false},)"
        R"("appareil_id":"app1","auteur_id":"u1","composants":[{"article_id":"a1","quantite":2},)"
        R"({"article_id":"a2","quantite":0.5,"nom_composant":"Câble","est_service":false}],)"
        R"("prf_enc":0,"marge_enc":0,"est_location":true,"duree_location":3,)"
        R"("unite_duree_location":"jour","est_forfait":false})");
    // A package is a combination that is not a rental, so the duration and its unit are present
    // but null.
    QTest::newRow("forfait") << QByteArray(
        R"({"type":"combinaison","infos_generales":{"ref":"ART-3","nom":"10 séances","categorie_id":"",)"
        R"("statut":"actif","tva_active":false,"tva":0,"prix_vente_ht":15000,"tarifs":{},)"
        R"("code_barre":null,"description":null,"photo_url":null,"visible_externe":false},)"
        R"("appareil_id":"app1","auteur_id":"u1","composants":[{"article_id":"s1","quantite":10}],)"
        R"("prf_enc":0,"marge_enc":0,"est_location":false,"duree_location":null,)"
        R"("unite_duree_location":null,"est_forfait":true})");
}

void TestAppArticle::allerRetour()
{
    QFETCH(QByteArray, ecrit);
    // The id is passed beside the document and does not appear in the written text. The device and
    // author passed to the writer must repeat those in the rows, app1 and u1, for the texts to
    // match.
    const AppArticle a = AppArticle::depuisFirestore("a1", document(ecrit.constData()));
    QCOMPARE(json(construireDonneesArticle(a, QStringLiteral("app1"), QStringLiteral("u1"))), ecrit);
}

void TestAppArticle::combinaisonEcrite()
{
    AppArticle a;
    a.type = QStringLiteral("combinaison");
    // Set while estLocation is still false, to show that the flag decides and not the presence of
    // a value.
    a.dureeLocation = Nombre(2);
    a.uniteDureeLocation = QStringLiteral("semaine");

    // Not a rental: the duration and its unit are written null although given; no components given
    // writes an empty list; cost and margin are always the integer 0.
    Carte c = construireDonneesArticle(a, std::nullopt, QStringLiteral("u1"));
    QCOMPARE(c.valeur("composants"), Valeur(Liste{}));
    QCOMPARE(c.valeur("prf_enc"), Valeur(0));
    QCOMPARE(c.valeur("marge_enc"), Valeur(0));
    QVERIFY(c.contient("duree_location") && c.valeur("duree_location").estNul());
    QVERIFY(c.contient("unite_duree_location") && c.valeur("unite_duree_location").estNul());
    // A missing device identifier is replaced by a fixed text rather than written as null.
    QCOMPARE(c.valeur("appareil_id"), Valeur("appareil-inconnu"));

    // Only the flag changes on the same article, and the duration of 2 and the unit "semaine" held
    // since the start are now written.
    a.estLocation = true;
    c = construireDonneesArticle(a, std::nullopt, QStringLiteral("u1"));
    QCOMPARE(c.valeur("duree_location"), Valeur(2));
    QCOMPARE(c.valeur("unite_duree_location"), Valeur("semaine"));

    // A combination read from a document that stored other costs is written with 0 again.
    const AppArticle lu = AppArticle::depuisFirestore(
        "a1", Carte{{"type", "combinaison"}, {"prf_enc", 1200.5}, {"marge_enc", 300}});
    // The stored 1200.5 and 300 do not survive: reading accepts them, but the writer puts the
    // integer 0 whatever the document held.
    c = construireDonneesArticle(lu, QStringLiteral("app1"), QStringLiteral("u1"));
    QCOMPARE(c.valeur("prf_enc"), Valeur(0));
    QCOMPARE(c.valeur("marge_enc"), Valeur(0));
}

void TestAppArticle::blocDAutreTypeNonEcrit()
{
    AppArticle a;
    // Each optional part is filled in at once, so a key missing from the lists below can only be
    // left out because of the type.
    a.configStock = AppArticleConfigStock{};
    a.configAchat = AppArticleConfigAchat{};
    a.configService = AppArticleConfigService{};
    a.composants = QList<Carte>{Carte{{"article_id", "x"}}};
    a.estLocation = true;

    a.type = QStringLiteral("service");
    // Comparing the whole list of keys checks three things together: the expected blocks are
    // there, the others are not, and the order is right. The four common keys come first for each
    // type.
    QCOMPARE(construireDonneesArticle(a, QStringLiteral("app1"), QStringLiteral("u1")).cles(),
             QStringList(
                 {"type", "infos_generales", "appareil_id", "auteur_id", "config_achat", "config_service"}));
    a.type = QStringLiteral("physique");
    QCOMPARE(
        construireDonneesArticle(a, QStringLiteral("app1"), QStringLiteral("u1")).cles(),
        QStringList({"type", "infos_generales", "appareil_id", "auteur_id", "config_stock", "config_achat"}));
    // The costs and the rental and package fields sit at the top level and belong to combinations;
    // the two lists above contain none of them, although estLocation is true throughout.
    a.type = QStringLiteral("combinaison");
    QCOMPARE(
        construireDonneesArticle(a, QStringLiteral("app1"), QStringLiteral("u1")).cles(),
        QStringList({"type", "infos_generales", "appareil_id", "auteur_id", "composants", "prf_enc",
                     "marge_enc", "est_location", "duree_location", "unite_duree_location", "est_forfait"}));

    // A physical article without a stock block given writes none.
    a.type = QStringLiteral("physique");
    // Defaults are supplied when reading, not when writing: an article in memory without the block
    // is written without it, while a document lacking it would be read back with one.
    a.configStock.reset();
    QVERIFY(
        !construireDonneesArticle(a, QStringLiteral("app1"), QStringLiteral("u1")).contient("config_stock"));
}

void TestAppArticle::prixTtcAbsentNonEcrit()
{
    // A block without the TTC price leaves the key out, so that writing it whole removes the stored one.
    AppArticleInfosGenerales infos =
        AppArticleInfosGenerales::depuisFirestore(Carte{{"prix_vente_ht", 1000}, {"prix_vente_ttc", 1192.5}});
    QCOMPARE(infos.versFirestore().valeur("prix_vente_ttc"), Valeur(1192.5));
    // Null would not do here: a key written as null stays in the stored block, whereas a key left
    // out disappears when the block is replaced as a whole.
    infos.prixVenteTtc.reset();
    QVERIFY(!infos.versFirestore().contient("prix_vente_ttc"));
    QVERIFY(infos.versFirestore().contient("code_barre")); // the other absent values are written null
}

void TestAppArticle::visibleExterne_data()
{
    QTest::addColumn<Valeur>("stocke");
    QTest::addColumn<bool>("attendu");
    QTest::newRow("booléen vrai") << Valeur(true) << true;
    QTest::newRow("booléen faux") << Valeur(false) << false;
    // Here a wrong type is not an error: whatever is not the boolean true counts as not visible,
    // so an article is not exposed by a badly typed value. Compare tva_active, where the text
    // "true" raises ErreurValeur.
    QTest::newRow("texte true") << Valeur("true") << false;
    QTest::newRow("entier 1") << Valeur(1) << false;
    QTest::newRow("null") << Valeur() << false;
}

void TestAppArticle::visibleExterne()
{
    QFETCH(Valeur, stocke);
    QFETCH(bool, attendu);
    const AppArticle a =
        AppArticle::depuisFirestore("a1", Carte{{"infos_generales", Carte{{"visible_externe", stocke}}}});
    QCOMPARE(a.infosGenerales.visibleExterne, attendu);
    // The value is written back as a real boolean, so a stored "true" or 1 becomes false in the
    // document once the block is saved.
    QCOMPARE(a.infosGenerales.versFirestore().valeur("visible_externe"), Valeur(attendu));
}

void TestAppArticle::typesInattendus_data()
{
    QTest::addColumn<Carte>("doc");
    QTest::addColumn<QString>("message");
    // Wraps one key in the general block, so each row using it has a single wrong field and a
    // single possible message.
    const auto infos = [](const char* cle, Valeur v) { return Carte{{"infos_generales", Carte{{cle, v}}}}; };
    // A field at the top level is reported after "Article" alone; a field inside a block adds the
    // name of the block in brackets.
    QTest::newRow("type nombre") << Carte{{"type", 1}} << "Article : le champ type doit être un texte.";
    QTest::newRow("infos_generales liste")
        << Carte{{"infos_generales", Liste{}}} << "Article : le champ infos_generales doit être une table.";
    QTest::newRow("tva texte") << infos("tva", "18")
                               << "Article (infos_generales) : le champ tva doit être un nombre.";
    QTest::newRow("tva_active texte")
        << infos("tva_active", "true")
        << "Article (infos_generales) : le champ tva_active doit être un booléen.";
    QTest::newRow("nom nombre") << infos("nom", 12)
                                << "Article (infos_generales) : le champ nom doit être un texte.";
    // For a wrong amount the message names the tariff itself, "standard", and not the tarifs field
    // that holds it, so the user can find the entry.
    QTest::newRow("tarif texte") << infos("tarifs", Carte{{"standard", "500"}})
                                 << "Article (infos_generales) : le tarif standard doit être un nombre.";
    QTest::newRow("tarifs liste") << infos("tarifs", Liste{Valeur(5)})
                                  << "Article (infos_generales) : le champ tarifs doit être une table.";
    // No type is given, so the article reads as "physique" and its stock block is examined. The
    // rows on stock and purchase depend on that default.
    QTest::newRow("conditionnement texte")
        << Carte{{"config_stock", Carte{{"conditionnements", Liste{Valeur("Carton")}}}}}
        << "Article (config_stock) : le champ conditionnements doit être une liste de tables.";
    QTest::newRow("seuil texte") << Carte{{"config_stock", Carte{{"seuil_min", "5"}}}}
                                 << "Article (config_stock) : le champ seuil_min doit être un nombre.";
    QTest::newRow("prix achat texte")
        << Carte{{"config_achat", Carte{{"prix_achat_principal_enc", "1"}}}}
        << "Article (config_achat) : le champ prix_achat_principal_enc doit être un nombre.";
    QTest::newRow("config_achat texte")
        << Carte{{"config_achat", "x"}} << "Article : le champ config_achat doit être une table.";
    // The type has to be given here, as in the row on components below: with the default type the
    // block would not be read and no error would arise. A boolean is not taken as the number 1.
    QTest::newRow("rdv simultanés booléen")
        << Carte{{"type", "service"}, {"config_service", Carte{{"nb_max_rdv_simultanes", true}}}}
        << "Article (config_service) : le champ nb_max_rdv_simultanes doit être un nombre.";
    QTest::newRow("composant nombre") << Carte{{"type", "combinaison"}, {"composants", Liste{Valeur(3)}}}
                                      << "Article : le champ composants doit être une liste de tables.";
    // The cost is checked even though the type defaults to "physique", for which prf_enc is not
    // written at the top level. The same goes for est_location in the next row.
    QTest::newRow("prf_enc texte") << Carte{{"prf_enc", "0"}}
                                   << "Article : le champ prf_enc doit être un nombre.";
    QTest::newRow("est_location texte")
        << Carte{{"est_location", "non"}} << "Article : le champ est_location doit être un booléen.";
    // A date in text form is not parsed, however well formed; a timestamp value is required.
    QTest::newRow("modif_timestamp texte") << Carte{{"modif_timestamp", "2024-03-01T08:00:00Z"}}
                                           << "Article : le champ modif_timestamp doit être un horodatage.";
}

void TestAppArticle::typesInattendus()
{
    QFETCH(Carte, doc);
    QFETCH(QString, message);
    // Reading must throw. When it does not, QFAIL records the failure and leaves the method, and
    // an exception of another type is not caught here.
    try {
        AppArticle::depuisFirestore("a1", doc);
        QFAIL("ErreurValeur attendue");
    } catch (const ErreurValeur& e) {
        QCOMPARE(e.message(), message);
    }
}

void TestAppArticle::horodatageAuNanosecond()
{
    // The nanosecond part uses all nine digits, so any loss of precision shows: cut to
    // milliseconds it would be 123000000 and the comparison would fail.
    const Horodatage h(1718000000, 123456789);
    const AppArticle a = AppArticle::depuisFirestore("a1", Carte{{"modif_timestamp", h}});
    QCOMPARE(a.modifTimestamp, std::optional<Horodatage>(h));
}

void TestAppArticle::blocsNonLusNonVerifies()
{
    // The text "x" is no valid block, but a combination does not read config_stock, so nothing is
    // raised. The type therefore has to be known before any block is converted; a stale block of
    // another type must not make the article unreadable.
    const AppArticle combinaison =
        AppArticle::depuisFirestore("a2", Carte{{"type", "combinaison"}, {"config_stock", "x"}});
    QVERIFY(!combinaison.configStock);
}

// The class carries Q_OBJECT inside a .cpp file, so the output of moc has to be included after the
// class definition it refers to.
QTEST_APPLESS_MAIN(TestAppArticle)
#include "test_app_article.moc"
