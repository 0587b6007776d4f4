/*
 * Runs the stock, purchasing and supplier exports of ExportRepository against a real backend and
 * compares whole tables of cells. A test seeds documents under the shop b1, awaits one export and
 * flattens its rows to texts through tableau(), where "#" marks a number cell. The seeds mix
 * complete documents with ones that lack fields, point to absent documents or store dates in other
 * forms, so the expected tables also fix the fallbacks. Session, owner account and repository are
 * rebuilt around each test function, so nothing seeded in one test reaches the next.
 */
#include <QTest>

#include "app/core/repositories/exports/export_repository.h"
#include "app/domain/finance/calcul_tva.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/values/nombre.h"
#include "platform/values/valeur.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"

namespace
{

// Must stay the id used in the seeded paths "boutiques/b1/...", otherwise the exports would read
// another shop.
const QString boutique = QStringLiteral("b1");
const QDateTime debutMars(QDate(2026, 3, 1), QTime(0, 0));
// The end bound is given as midnight at the start of 31 March, yet the exports cover that whole
// day: a movement of 31/03 at 23:59 is expected in the table and one of 01/04 at 00:00 is not.
const QDateTime finMars(QDate(2026, 3, 31), QTime(0, 0));

// Builds the timestamp from local time, and the expected cells are local time too, so local(3, 4,
// 9, 30) reads "04/03/2026 09:30" whatever the zone of the machine.
Horodatage local(int mois, int jour, int h, int m)
{
    return Horodatage::depuisQDateTime(QDateTime(QDate(2026, mois, jour), QTime(h, m)));
}

// The number of decimals keeps its AppDevise default, under which the expected amounts are whole,
// such as "1 000 FCFA". The catalogue test overrides it to provoke an error.
AppDevise xaf()
{
    AppDevise d;
    d.code = d.nom = QStringLiteral("XAF");
    d.symbole = QStringLiteral("FCFA");
    return d;
}

// Texts as they are, numbers as "#" and their text.
QStringList textes(const LigneExport& ligne)
{
    // The "#" prefix keeps the cell's type visible after flattening: a stock of 7 held as a number
    // gives "#7", while a text cell gives "7", so an export that turned numbers into text would
    // fail the comparison.
    QStringList t;
    for (const Valeur& v : ligne)
        t << (v.estTexte() ? v.versTexte() : QStringLiteral("#") + Nombre::depuisValeur(v).texte());
    return t;
}

QList<QStringList> tableau(const AppResultatExport& r)
{
    QList<QStringList> t;
    for (const LigneExport& l : r.lignes()) {
        // A row whose width differs from the headers is only logged here; the test fails through
        // the comparison of the cells. The casts match the %d format, since both sizes are wider
        // than int.
        if (qsizetype(l.size()) != r.entetes().size())
            qWarning("row of %d cells for %d headers", int(l.size()), int(r.entetes().size()));
        t << textes(l);
    }
    return t;
}

// The name goes inside infos_generales but the type sits beside it, at the top level of the
// article. infos is taken by value, so adding the name leaves the caller's map unchanged.
Carte article(const QString& nom, Carte infos = {}, const QString& type = QStringLiteral("physique"))
{
    infos.inserer(QStringLiteral("nom"), nom);
    return Carte{{"type", type}, {"infos_generales", infos}};
}

} // namespace

// The stock and purchasing datasets against the real backend, on small seeded shops.
class TestExportStockAchats final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. The account must exist
    // before the shop is seeded, because the shop stores its uid as owner, and the repository
    // comes last because it is built on the session's documents.
    void init()
    {
        m_session = std::make_unique<SessionBackend>();
        m_proprietaire = m_session->connecterNouveauCompte();
        m_session->semer("boutiques/b1", Carte{{"proprietaire_uid", m_proprietaire}, {"nom", "Boutique"}});
        m_repo = std::make_unique<ExportRepository>(m_session->kit().documents(), Horloge::systeme());
    }
    void cleanup()
    {
        // The repository goes first, as it was built on the documents of the session that is
        // released next.
        m_repo.reset();
        m_session.reset();
    }

    void prixTtc_data()
    {
        QTest::addColumn<Carte>("infos");
        QTest::addColumn<double>("attendu");
        // Without tva_active the rate is ignored even though 18 is stored, so the price stays at
        // 1000.
        QTest::newRow("sans TVA") << Carte{{"prix_vente_ht", 1000}, {"tva", 18}} << 1000.0;
        QTest::newRow("1000 à 18") << Carte{{"prix_vente_ht", 1000}, {"tva_active", true}, {"tva", 18}}
                                   << 1180.0;
        // 999 × 1.1925 = 1191.3075, rounded to 1191 because the currency has no decimals.
        QTest::newRow("999 à 19.25") << Carte{{"prix_vente_ht", 999}, {"tva_active", true}, {"tva", 19.25}}
                                     << 1191.0;
        // A stored TTC price wins over the computed one: 1000 at 18 would give 1180, but 1200 is
        // returned.
        QTest::newRow("TTC stocké") << Carte{{"prix_vente_ht", 1000},
                                             {"tva_active", true},
                                             {"tva", 18},
                                             {"prix_vente_ttc", 1200}}
                                    << 1200.0;
        // A rate of 120 is not applied: the result is the price before tax, not 2200.
        QTest::newRow("taux 120") << Carte{{"prix_vente_ht", 1000}, {"tva_active", true}, {"tva", 120}}
                                  << 1000.0;
    }
    void prixTtc()
    {
        QFETCH(Carte, infos);
        QFETCH(double, attendu);
        // The price rule is a static function that takes only the article's fields and the
        // currency, so these rows need no seeded article.
        QCOMPARE(ExportRepository::_prixVenteTtcArticle(infos, xaf()).versReel(), attendu);
    }

    void catalogue()
    {
        m_session->semer("boutiques/b1/categories/k1", Carte{{"nom", "Épicerie"}});
        // The category is stored as an id and must come out as its name. The two thresholds, 2 and
        // 2.5, show that whole and fractional numbers both stay number cells.
        m_session->semer(
            "boutiques/b1/articles/a1",
            Carte{{"infos_generales",
                   Carte{{"nom", "Riz"}, {"ref", "R1"}, {"categorie_id", "k1"}, {"prix_vente_ht", 1000}}},
                  {"config_achat", Carte{{"prp_enc", 600}, {"marge_enc", 400}}},
                  {"config_stock", Carte{{"seuil_min", 2}, {"seuil_max", 2.5}}}});
        // A service has no stock to count: its quantity cell is the text "—" and its thresholds
        // are empty, where a physical article would show numbers.
        m_session->semer("boutiques/b1/articles/a2", article("Coupe", {{"prix_vente_ht", 500}}, "service"));
        m_session->semer("boutiques/b1/stocks/a1", Carte{{"qte_disponible", 7}});
        AppResultatExport r = attendre(m_repo->exporterCatalogueArticles(boutique, xaf()));
        // 13 columns is the layout when no article of the shop has VAT; the single price column is
        // then at index 7.
        QCOMPARE(r.entetes().size(), 13);
        QCOMPARE(r.entetes().at(7), "Prix de vente");
        QCOMPARE(tableau(r),
                 (QList<QStringList>{{"R1", "Riz", "", "physique", "Épicerie", "600 FCFA", "0 FCFA",
                                      "1 000 FCFA", "400 FCFA", "#7", "#2", "#2.5", "actif"},
                                     {"", "Coupe", "", "service", "", "0 FCFA", "0 FCFA", "500 FCFA",
                                      "0 FCFA", "—", "", "", "actif"}}));

        // One article with VAT makes every row 16 cells wide; a physical article without stock has 0.
        m_session->semer("boutiques/b1/articles/a3",
                         article("Huile", {{"prix_vente_ht", 1000}, {"tva_active", true}, {"tva", 18}}));
        r = attendre(m_repo->exporterCatalogueArticles(boutique, xaf()));
        // The single price column becomes four from index 7, hence 13 - 1 + 4 = 16 columns, and
        // the margin and stock move three places to the right.
        QCOMPARE(r.entetes().mid(7, 4),
                 (QStringList{"Prix de vente HT", "Soumis à la TVA", "Taux de TVA", "Prix de vente TTC"}));
        const QList<QStringList> t = tableau(r);
        // An article without VAT keeps an empty rate and repeats its price before tax as the TTC
        // price.
        QCOMPARE(t.at(0).mid(7, 4), (QStringList{"1 000 FCFA", "Non", "", "1 000 FCFA"}));
        // 1000 × 1.18 = 1180. The slice of six cells runs past the four price columns to the
        // margin and the stock, which is "#0" here because a3 has no stock document.
        QCOMPARE(t.at(2).mid(7, 6), (QStringList{"1 000 FCFA", "Oui", "18 %", "1 180 FCFA", "0 FCFA", "#0"}));
        for (const QStringList& ligne : t)
            QCOMPARE(ligne.size(), 16);

        // A currency of 7 decimals cannot compute the TTC price.
        AppDevise septDecimales = xaf();
        septDecimales.decimales = 7;
        // erreurDe turns the failure into a value, and waitFor runs the event loop until the
        // coroutine ends, so the error can be examined here instead of leaving the test.
        const ErreurCapturee e =
            QCoro::waitFor(erreurDe(m_repo->exporterCatalogueArticles(boutique, septDecimales)));
        // Must precede the rethrow: std::rethrow_exception requires a non-null pointer, and
        // QVERIFY leaves the function when the export did not fail.
        QVERIFY(e.exception);
        try {
            std::rethrow_exception(e.exception);
        } catch (const Erreur& erreur) {
            QCOMPARE(erreur.message(), "Nombre de décimales invalide.");
        }
    }

    void lots()
    {
        m_session->semer("boutiques/b1/articles/a1", article("Lait"));
        m_session->semer("boutiques/b1/emplacements/e1", Carte{{"site", "S"}, {"location_num", "3"}});
        // L2 and L3 hold 0 and -1 and give no row, since only lots with a positive quantity are
        // listed. L1 stores its expiry as a timestamp and L5 as ISO text, and both print as
        // 05/03/2026; the plain number in L4 gives an empty date. The location "parti" of L5 has
        // no document.
        const Liste lots{
            Carte{{"num_lot", "L1"}, {"qte", 4}, {"date_exp", local(3, 5, 10, 0)}, {"emplacement_id", "e1"}},
            Carte{{"num_lot", "L2"}, {"qte", 0}}, Carte{{"num_lot", "L3"}, {"qte", -1}},
            Carte{{"num_lot", "L4"}, {"qte", 2.5}, {"date_exp", qint64(1'700'000'000'000)}},
            Carte{{"num_lot", "L5"}, {"qte", 1}, {"date_exp", "2026-03-05"}, {"emplacement_id", "parti"}}};
        m_session->semer("boutiques/b1/stocks/a1", Carte{{"lots", lots}});
        // No article zz exists, so the row takes the stock document's id as its name. This lot has
        // no number either, only a numero_bl, which lands in the last column.
        m_session->semer("boutiques/b1/stocks/zz",
                         Carte{{"lots", Liste{Carte{{"qte", 1}, {"numero_bl", "BL"}}}}});
        const AppResultatExport r = attendre(m_repo->exporterLotsPeremption(boutique));
        // A location prints its three parts even when one is absent: e1 has no warehouse, hence "S
        // /  / 3" with an empty middle. A location that cannot be found prints its id.
        QCOMPARE(tableau(r), (QList<QStringList>{{"Lait", "L1", "05/03/2026", "#4", "S /  / 3", "", ""},
                                                 {"Lait", "L4", "", "#2.5", "", "", ""},
                                                 {"Lait", "L5", "05/03/2026", "#1", "parti", "", ""},
                                                 {"zz", "", "", "#1", "", "", "BL"}}));
    }

    void mouvementsStock()
    {
        m_session->semer("boutiques/b1/articles/a1", article("Lait"));
        m_session->semer("boutiques/b1/emplacements/e2", Carte{{"site", "S"}, {"warehouse", "W"}});
        m_session->semer("boutiques/b1/employes/p", Carte{{"nom", "Paul"}});
        // The source location "supprime" is not seeded, and its cell stays empty; the lots export
        // prints the id in the same case. The negative quantity keeps its sign.
        m_session->semer("boutiques/b1/mouvements_stock/m1", Carte{{"horodatage", local(3, 4, 9, 30)},
                                                                   {"type", "sortie"},
                                                                   {"article_id", "a1"},
                                                                   {"qte", -3},
                                                                   {"emplacement_src_id", "supprime"},
                                                                   {"emplacement_dest_id", "e2"},
                                                                   {"employe_id", "p"}});
        // Midnight of 1 April is the first instant after the period, so m2 must be absent from the
        // table.
        m_session->semer("boutiques/b1/mouvements_stock/m2",
                         Carte{{"horodatage", local(4, 1, 0, 0)}, {"article_id", "a1"}, {"qte", 1}});
        // The last minute of the period is still included. The unknown article falls back to its
        // id, the unknown employee to an empty cell and the missing quantity to 0.
        m_session->semer(
            "boutiques/b1/mouvements_stock/m3",
            Carte{{"horodatage", local(3, 31, 23, 59)}, {"article_id", "x"}, {"employe_id", "inconnu"}});
        const AppResultatExport r = attendre(m_repo->exporterMouvementsStock(boutique, debutMars, finMars));
        QCOMPARE(tableau(r),
                 (QList<QStringList>{{"04/03/2026 09:30", "Lait", "sortie", "#-3", "", "S / W / ", "Paul"},
                                     {"31/03/2026 23:59", "x", "", "#0", "", "", ""}}));
    }

    void inventaires()
    {
        // An employee document without a name, so that i3 gets the generic "Employé" instead of an
        // empty author.
        m_session->semer("boutiques/b1/employes/sans_nom", Carte{{"role", "caissier"}});
        // The second line was never counted: it has neither counted quantity nor gap, and those
        // cells must stay empty rather than read 0, which would look like a real count.
        const Liste lignes{Carte{{"nom_article", "Riz"},
                                 {"quantite_theorique", 10},
                                 {"quantite_comptee", 8},
                                 {"ecart", -2},
                                 {"ecart_valorise_enc", -1000}},
                           Carte{{"nom_article", "Sel"}, {"quantite_theorique", 1.5}}};
        // The inventories share the same two lines and differ only in id, status, author and day
        // of validation, so a difference between their rows comes from one of these.
        const auto inventaire = [&](const QString& id, const QString& statut, const QString& auteur,
                                    int jour) {
            m_session->semer("boutiques/b1/inventaires/" + id,
                             Carte{{"statut", statut},
                                   {"type", "complet"},
                                   {"date_validation", local(3, jour, 18, 0)},
                                   {"auteur_id", auteur},
                                   {"lignes", lignes}});
        };
        inventaire("i1", "valide", m_proprietaire, 2);
        inventaire("i2", "annule", m_proprietaire, 3);
        inventaire("i3", "valide", "sans_nom", 4);
        AppResultatExport r = attendre(m_repo->exporterInventaires(boutique, debutMars, finMars, xaf()));
        QList<QStringList> t = tableau(r);
        // Two validated inventories of two lines each give 4 rows; the cancelled i2 adds none
        // although its date is in the period.
        QCOMPARE(t.size(), 4);
        QCOMPARE(t.at(0), (QStringList{"02/03/2026 18:00", "complet", "Riz", "#10", "#8", "#-2",
                                       "-1 000 FCFA", "Propriétaire"}));
        QCOMPARE(t.at(1).mid(2), (QStringList{"Sel", "#1.5", "", "", "", "Propriétaire"}));
        // Row 2 is the first line of i3, after the two lines of i1.
        QCOMPARE(t.at(2).at(7), "Employé");

        // The owner's user document names him.
        m_session->semer("utilisateurs/" + m_proprietaire, Carte{{"nom", "Mme Owona"}});
        // The same repository object is asked again and must give the new name, so an author's
        // name may not be kept from one export to the next.
        r = attendre(m_repo->exporterInventaires(boutique, debutMars, finMars, xaf()));
        QCOMPARE(tableau(r).at(0).at(7), "Mme Owona");
    }

    void receptions()
    {
        m_session->semer("boutiques/b1/fournisseurs/f1", Carte{{"raison_sociale", "Sodeco"}});
        m_session->semer("boutiques/b1/articles/a1", article("Riz"));
        // The three lines cover the charges cell: linked charges give "Oui (voir charges liées)",
        // a stored total of 0 gives "0 FCFA", and neither gives "—".
        const Liste lignes{Carte{{"article_id", "a1"},
                                 {"quantite_recue", 3},
                                 {"prix_achat_reel_enc", 200},
                                 {"charges_liees", Liste{"c1"}}},
                           Carte{{"article_id", "a2"},
                                 {"quantite_recue", 2.5},
                                 {"prix_achat_reel_enc", 100},
                                 {"charges_directes_totales_enc", 0}},
                           Carte{{"article_id", "a1"}}};
        m_session->semer("boutiques/b1/receptions/r1", Carte{{"date_reception", local(3, 5, 8, 0)},
                                                             {"fournisseur_id", "f1"},
                                                             {"mode_paiement", "especes"},
                                                             {"lignes", lignes}});
        // The reception date is accepted as a count of milliseconds here and as ISO text in r3,
        // besides the timestamp of r1. The empty line still makes a row.
        m_session->semer(
            "boutiques/b1/receptions/r2",
            Carte{{"date_reception", local(3, 6, 8, 0).millisecondes()}, {"lignes", Liste{Carte{}}}});
        m_session->semer("boutiques/b1/receptions/r3",
                         Carte{{"date_reception", "2026-03-07T08:00:00"}, {"lignes", Liste{Carte{}}}});
        // A reception without a date cannot be placed in the period and is left out, as is r5,
        // dated the day after it.
        m_session->semer("boutiques/b1/receptions/r4", Carte{{"lignes", Liste{Carte{}}}});
        m_session->semer("boutiques/b1/receptions/r5",
                         Carte{{"date_reception", local(4, 1, 0, 0)}, {"lignes", Liste{Carte{}}}});
        const AppResultatExport r = attendre(m_repo->exporterReceptions(boutique, debutMars, finMars, xaf()));
        const QList<QStringList> t = tableau(r);
        // Three lines of r1, one of r2 and one of r3.
        QCOMPARE(t.size(), 5);
        // The last cell is quantity times real purchase price: 3 × 200 = 600, and 2.5 × 100 = 250
        // on the next row.
        QCOMPARE(t.at(0), (QStringList{"05/03/2026 08:00", "r1", "Sodeco", "Riz", "#3", "200 FCFA",
                                       "Oui (voir charges liées)", "especes", "600 FCFA"}));
        QCOMPARE(t.at(1).mid(3), (QStringList{"a2", "#2.5", "100 FCFA", "0 FCFA", "especes", "250 FCFA"}));
        QCOMPARE(t.at(2).at(6), "—");
        QCOMPARE(t.at(3).mid(0, 3), (QStringList{"06/03/2026 08:00", "r2", ""}));
        QCOMPARE(t.at(4).mid(0, 2), (QStringList{"07/03/2026 08:00", "r3"}));
    }

    void bonsCommande()
    {
        m_session->semer("boutiques/b1/fournisseurs/f1", Carte{{"raison_sociale", "Sodeco"}});
        const Liste lignes{Carte{{"nom_article", "Riz"}, {"quantite", 4}, {"prix_achat_unitaire_enc", 250}},
                           Carte{{"quantite", 1.5}}};
        // An empty numero_bc counts as missing, so the provisional number is shown. A cancelled
        // order stays in this export with its status, unlike a cancelled inventory.
        m_session->semer("boutiques/b1/bons_commande/b1", Carte{{"date_creation", local(3, 2, 10, 0)},
                                                                {"numero_bc", ""},
                                                                {"numero_bc_provisoire", "P-1"},
                                                                {"fournisseur_id", "f1"},
                                                                {"statut", "annule"},
                                                                {"total_enc", 1000},
                                                                {"lignes", lignes}});
        // Date text without a time reads as midnight. With no number, status or total, the row
        // falls back to "—", "brouillon" and "0 FCFA".
        m_session->semer("boutiques/b1/bons_commande/b2",
                         Carte{{"date_creation", "2026-03-03"}, {"lignes", Liste{Carte{}}}});
        // Has a number but no creation date, so it is left out of the period.
        m_session->semer("boutiques/b1/bons_commande/b3",
                         Carte{{"numero_bc", "BC-1"}, {"lignes", Liste{Carte{}}}});
        const AppResultatExport r =
            attendre(m_repo->exporterBonsCommandeFournisseur(boutique, debutMars, finMars, xaf()));
        // There is one row per order line, and each repeats the order's own fields and total: 1
        // 000 FCFA appears twice for P-1, so summing that column would count the order twice.
        QCOMPARE(tableau(r),
                 (QList<QStringList>{
                     {"P-1", "Sodeco", "02/03/2026 10:00", "annule", "Riz", "#4", "250 FCFA", "1 000 FCFA"},
                     {"P-1", "Sodeco", "02/03/2026 10:00", "annule", "", "#1.5", "0 FCFA", "1 000 FCFA"},
                     {"—", "", "03/03/2026 00:00", "brouillon", "", "#0", "0 FCFA", "0 FCFA"}}));
    }

    void fournisseursDettes()
    {
        // Neither debt nor reception: this supplier must not appear in the table.
        m_session->semer("boutiques/b1/fournisseurs/f1", Carte{{"raison_sociale", "Sans rien"}});
        m_session->semer("boutiques/b1/fournisseurs/f2",
                         Carte{{"raison_sociale", "Dette"}, {"contact", "M. A"}, {"solde_dette_enc", 5000}});
        m_session->semer("boutiques/b1/fournisseurs/f3", Carte{{"raison_sociale", "Sans date"}});
        m_session->semer("boutiques/b1/fournisseurs/f4",
                         Carte{{"raison_sociale", "Avance"}, {"solde_dette_enc", -300}});
        // One reception is enough to list a supplier without debt, even undated; its last date
        // then shows "—".
        m_session->semer("boutiques/b1/receptions/r1", Carte{{"fournisseur_id", "f3"}});
        m_session->semer("boutiques/b1/receptions/r2",
                         Carte{{"fournisseur_id", "f4"}, {"date_reception", local(3, 2, 9, 0)}});
        // The latest reception wins across storage forms: 9 March in milliseconds beats 2 March as
        // a timestamp. The unreadable date of r4 is ignored and does not blank the cell.
        m_session->semer(
            "boutiques/b1/receptions/r3",
            Carte{{"fournisseur_id", "f4"}, {"date_reception", local(3, 9, 9, 0).millisecondes()}});
        m_session->semer("boutiques/b1/receptions/r4",
                         Carte{{"fournisseur_id", "f4"}, {"date_reception", "mauvaise"}});
        const AppResultatExport r = attendre(m_repo->exporterFournisseursDettes(boutique, xaf()));
        // A negative balance is kept with its sign, and f4 prints as -300 FCFA.
        QCOMPARE(tableau(r), (QList<QStringList>{{"Dette", "M. A", "5 000 FCFA", "—"},
                                                 {"Sans date", "", "0 FCFA", "—"},
                                                 {"Avance", "", "-300 FCFA", "09/03/2026 09:00"}}));
    }

private:
    std::unique_ptr<SessionBackend> m_session;
    // Declared after the session, so that it is also destroyed before it if cleanup() has not run.
    std::unique_ptr<ExportRepository> m_repo;
    QString m_proprietaire;
};

// Gives the tests a QCoreApplication, whose event loop the awaited exports need, without requiring
// a display.
QTEST_GUILESS_MAIN(TestExportStockAchats)
#include "test_export_stock_achats.moc"
