/*
 * Sends several commits at once to one embedded server and checks that the shop's rules hold when
 * they race: a last unit is sold once and a till session is closed once. Each test stores its
 * starting documents with ecrire(), builds a list of commits, sends them through
 * commitsSimultanes(), then compares the replies with what is stored. Replies are matched to
 * commits by index. Both tests share m_client and begin by switching its project, before anything
 * is written.
 */
#include <algorithm>

#include <QTest>

#include "backend/serveur_embarque.h"
#include "backend/store/magasin_documents.h"
#include "client_test.h"
#include "platform/values/horodatage.h"
#include "platform/values/texte_json_rest.h"
#include "platform/values/valeur.h"
#include "tests/backend/ecritures_essai.h"

namespace
{

// Goes through text: the typed fields are written in their REST form, then parsed into the Json
// that ecriture() takes.
Json champs(const Carte& c)
{
    return Json::parse(texteChampsJsonRest(c).toStdString());
}

// For refused replies only: r is const, and operator[] on a const Json requires the key "error" to
// be present.
QString message(const ReponseTest& r)
{
    return QString::fromStdString(r.json["error"].value("message", std::string()));
}

// The last unit of a1, in lot L1 at E1.
Carte derniereUnite()
{
    // The same single unit is counted in the total, the available quantity, the location map and
    // the lot; a sale has to lower all four together.
    return Carte{{"qte_totale", 1},
                 {"qte_disponible", 1},
                 {"qte_reservee", 0},
                 {"par_emplacement", Carte{{"E1", 1}}},
                 {"lots", Liste{Carte{{"num_lot", "L1"}, {"emplacement_id", "E1"}, {"qte", 1}}}}};
}

// A sale paid in full in cash, 500 due and 500 paid, whose only line takes 1 from lot L1 at E1,
// the very unit that derniereUnite() holds. The invoice number is left out because each till adds
// its own.
Carte venteDeLUnite()
{
    return Carte{{"statut", "validee"},
                 {"statut_livraison", "livre"},
                 {"employe_id", "u1"},
                 {"session_caisse_id", "s1"},
                 {"total_ht", 500},
                 {"base_ht", 500},
                 {"montant_tva", 0},
                 {"total_ttc", 500},
                 {"solde_restant", 0},
                 {"date", Horodatage(1709280000, 0)},
                 {"paiements",
                  Liste{Carte{{"mode", "especes"}, {"montant", 500}, {"date", Horodatage(1709280000, 0)}}}},
                 {"lignes", Liste{Carte{{"article_id", "a1"},
                                        {"nom_article", "Savon"},
                                        {"type", "physique"},
                                        {"qte", 1},
                                        {"prix_unitaire", 500},
                                        {"repartition", Liste{Carte{{"emplacement_id", "E1"},
                                                                    {"num_lot", "L1"},
                                                                    {"quantite", 1},
                                                                    {"date_expiration", nullptr}}}}}}}};
}

Carte session()
{
    return Carte{{"employe_id", "u1"}, {"statut", "ouverte"}, {"total_ventes_enc", 0}, {"nb_ventes", 0}};
}

} // namespace

// Several tills of one shop on one server, their commits in flight at once.
class TestVentesSimultanees final : public QObject
{
    Q_OBJECT

private slots:
    void derniereUniteVendueUneFois_data();
    void derniereUniteVendueUneFois();
    void clotureAccepteeUneFois();

private:
    Carte lire(const QString& chemin);
    QList<Carte> sousCollection(const QString& chemin, const QString& collection);
    void ecrire(const QString& chemin, const Carte& c)
    {
        QCOMPARE(m_client.commit(Json::array({m_client.ecriture(chemin, champs(c))})).code, 200);
    }

    ClientTest m_client;
};

// A reply without "fields", such as an error, gives an empty Carte.
Carte TestVentesSimultanees::lire(const QString& chemin)
{
    const ReponseTest r = m_client.get("/" + chemin.toUtf8());
    return champsDepuisTexteJsonRest(
        QByteArray::fromStdString(r.json.value("fields", Json::object()).dump()));
}

QList<Carte> TestVentesSimultanees::sousCollection(const QString& chemin, const QString& collection)
{
    QList<Carte> liste;
    const QString projet = m_client.projet();
    // The lambda fills liste through a reference, so this relies on executer() having run it
    // before returning.
    m_client.serveur().executer([&](ServeurBackend& s) {
        // descendants() also gives documents nested deeper, so the second-to-last path segment,
        // the name of the collection holding the document, picks the wanted ones: mouvements_stock
        // in ".../mouvements_stock/m1".
        for (const DocumentStocke& d : s.magasin().descendants(projet, chemin))
            if (d.chemin.section(QLatin1Char('/'), -2, -2) == collection)
                liste.append(d.champs);
    });
    return liste;
}

void TestVentesSimultanees::derniereUniteVendueUneFois_data()
{
    QTest::addColumn<int>("caisses");
    QTest::newRow("deux caisses") << 2;
    QTest::newRow("dix caisses") << 10;
}

void TestVentesSimultanees::derniereUniteVendueUneFois()
{
    QFETCH(int, caisses);
    m_client.nouveauProjet(QStringLiteral("derniere-unite"));
    ecrire(boutique + "/stocks/a1", derniereUnite());
    ecrire(boutique + "/sessions_caisse/s1", session());

    QList<Json> ventes;
    for (int i = 0; i < caisses; ++i) {
        Carte v = venteDeLUnite();
        // Pads the index to six digits, so till 3 gets FAC-2024-000003. Document and number differ
        // for each till, which leaves the stock and the session as what they compete for.
        v.inserer("num_facture", QStringLiteral("FAC-2024-%1").arg(i, 6, 10, QLatin1Char('0')));
        ventes.append(
            Json::array({m_client.ecriture(boutique + QStringLiteral("/ventes/v%1").arg(i), champs(v))}));
    }
    int acceptees = 0;
    Liste annules;
    const QList<ReponseTest> reponses = m_client.commitsSimultanes(ventes);
    for (int i = 0; i < reponses.size(); ++i) {
        const ReponseTest& r = reponses[i];
        if (r.code == 200) {
            ++acceptees;
            continue;
        }
        annules.push_back(Valeur(QStringLiteral("FAC-2024-%1").arg(i, 6, 10, QLatin1Char('0'))));
        // Losing the race must be answered with the business reason, not with a conflict that asks
        // the till to try again.
        QCOMPARE(r.statut(), QStringLiteral("FAILED_PRECONDITION"));
        QCOMPARE(message(r), QStringLiteral("Stock insuffisant pour 1 unité(s) de \"Savon\"."));
    }
    QCOMPARE(acceptees, 1);
    // The numbers of the refused sales are recorded as void, none missing without a trace.
    Liste notes = lire(boutique + "/compteurs/factures").valeur("numeros_annules").liste();
    // Refusals may be recorded in whatever order the race gave, so they are sorted first. annules
    // is already in order, since it was filled by rising index and zero padding makes text order
    // follow number order. With ten tills, nine numbers are expected.
    std::sort(notes.begin(), notes.end(),
              [](const Valeur& a, const Valeur& b) { return a.versTexte() < b.versTexte(); });
    QCOMPARE(Valeur(notes), Valeur(annules));

    // One sale stored, its stock and cash posted once; no quantity below 0.
    int stockees = 0;
    // Adds each comparison as 0 or 1, which counts the sales that can be read back.
    for (int i = 0; i < caisses; ++i)
        stockees +=
            m_client.get(("/" + boutique + QStringLiteral("/ventes/v%1").arg(i)).toUtf8()).code == 200;
    QCOMPARE(stockees, 1);
    const Carte stock = lire(boutique + "/stocks/a1");
    QCOMPARE(stock.valeur("qte_totale"), Valeur(0));
    QCOMPARE(stock.valeur("qte_disponible"), Valeur(0));
    QCOMPARE(stock.valeur("par_emplacement").carte().valeur("E1"), Valeur(0));
    QCOMPARE(stock.valeur("lots").liste().front().carte().valeur("qte"), Valeur(0));
    QCOMPARE(sousCollection(boutique, "mouvements_stock").size(), 1);
    const Carte s = lire(boutique + "/sessions_caisse/s1");
    QCOMPARE(s.valeur("nb_ventes"), Valeur(1));
    QCOMPARE(s.valeur("total_ventes_enc"), Valeur(500));
    QCOMPARE(sousCollection(boutique + "/sessions_caisse/s1", "mouvements_financiers").size(), 1);
}

// Ten closings of one open session race, each with its own counted cash, 1000 + i, so the stored
// amount tells which one won: 1004 can only come from commit 4.
void TestVentesSimultanees::clotureAccepteeUneFois()
{
    m_client.nouveauProjet(QStringLiteral("clotures"));
    ecrire(boutique + "/sessions_caisse/s1", session());
    QList<Json> clotures;
    for (int i = 0; i < 10; ++i) {
        Json w =
            m_client.ecriture(boutique + "/sessions_caisse/s1",
                              champs(Carte{{"statut", "cloturee"}, {"fond_cloture_compte_enc", 1000 + i}}));
        // The mask limits the write to these two fields, so the rest of the session stays as it
        // was.
        w["updateMask"] = Json{{"fieldPaths", Json::array({"statut", "fond_cloture_compte_enc"})}};
        clotures.append(Json::array({w}));
    }
    int acceptees = 0;
    // Stays at -1 if nothing is accepted; the check on acceptees then fails before this is used.
    int gagnante = -1;
    const QList<ReponseTest> reponses = m_client.commitsSimultanes(clotures);
    for (int i = 0; i < reponses.size(); ++i) {
        if (reponses[i].code == 200) {
            ++acceptees;
            gagnante = i;
            continue;
        }
        QCOMPARE(reponses[i].statut(), QStringLiteral("FAILED_PRECONDITION"));
        QVERIFY2(message(reponses[i]).contains("déjà clôturée"), qPrintable(message(reponses[i])));
    }
    QCOMPARE(acceptees, 1);
    QCOMPARE(lire(boutique + "/sessions_caisse/s1").valeur("fond_cloture_compte_enc"),
             Valeur(1000 + gagnante));

    // Nothing reopens it, nor moves its cash.
    Json reouverture =
        m_client.ecriture(boutique + "/sessions_caisse/s1", champs(Carte{{"statut", "ouverte"}}));
    reouverture["updateMask"] = Json{{"fieldPaths", Json::array({"statut"})}};
    QCOMPARE(m_client.commit(Json::array({reouverture})).statut(), QStringLiteral("FAILED_PRECONDITION"));
    // A cash movement is a separate document under the session, so refusing it means the server
    // looks at the parent's status and not only at writes to the session itself.
    const ReponseTest entree = m_client.commit(Json::array({m_client.ecriture(
        boutique + "/sessions_caisse/s1/mouvements_financiers/m1",
        champs(Carte{{"type", "entree_tresorerie"}, {"montant_enc", 100}, {"mode", "especes"}}))}));
    QCOMPARE(entree.statut(), QStringLiteral("FAILED_PRECONDITION"));
    QCOMPARE(lire(boutique + "/sessions_caisse/s1").valeur("statut"), Valeur("cloturee"));
}

QTEST_GUILESS_MAIN(TestVentesSimultanees)
#include "test_ventes_simultanees.moc"
