/*
 * Checks the sales, sale detail, treasury and appointment exports of ExportRepository, along with
 * the static helpers that format rates and resolve dates. The tests seed documents under
 * boutiques/b1, await an export for March 2026 and compare headers and cells. Several of them add
 * a document and export again, since the columns depend on the data found. Other cases cover the
 * edges of the month, ids that lead to no document, absent fields and a refused read. Each test
 * gets its own session, and the repository is built on that session's document store.
 */
#include <QTest>

#include "app/core/repositories/exports/export_repository.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/values/nombre.h"
#include "platform/values/valeur.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"

namespace
{

const QString boutique = QStringLiteral("b1");
const QDateTime debutMars(QDate(2026, 3, 1), QTime(0, 0));
// Midnight at the start of 31 March, yet the exports must include that day up to its last
// microsecond.
const QDateTime finMars(QDate(2026, 3, 31), QTime(0, 0));

Horodatage local(int mois, int jour, int h, int m, int s = 0, int us = 0)
{
    const Horodatage base = Horodatage::depuisQDateTime(QDateTime(QDate(2026, mois, jour), QTime(h, m, s)));
    // The fraction is passed as nanoseconds, since QTime stops at milliseconds: us = 999'999
    // becomes 999'999'000.
    return Horodatage(base.secondes(), qint64(us) * 1000);
}

AppDevise xaf()
{
    AppDevise d;
    d.code = d.nom = QStringLiteral("XAF");
    d.symbole = QStringLiteral("FCFA");
    return d;
}

// Marks number cells with # so that a test can tell a number from a text that looks the same: a
// quantity of 2 gives "#2", while a formatted amount stays "500 FCFA".
QStringList textes(const LigneExport& ligne)
{
    QStringList t;
    for (const Valeur& v : ligne)
        t << (v.estTexte() ? v.versTexte() : QStringLiteral("#") + Nombre::depuisValeur(v).texte());
    return t;
}

} // namespace

// Uses one shop with a known client and a known employee; the tests add the sales, movements and
// appointments that refer to them.
class TestExportRepository final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The account comes first because its uid is stored as the owner of the shop;
        // lectureRefusee depends on that link.
        m_session = std::make_unique<SessionBackend>();
        const QString proprietaire = m_session->connecterNouveauCompte();
        m_session->semer("boutiques/b1", Carte{{"proprietaire_uid", proprietaire}, {"nom", "Boutique"}});
        // Exports show names where documents hold ids: c1 must appear as Awa and e1 as Paul. Other
        // ids used in the tests have no document on purpose.
        m_session->semer("boutiques/b1/clients/c1", Carte{{"nom", "Awa"}});
        m_session->semer("boutiques/b1/employes/e1", Carte{{"nom", "Paul"}});
        m_repo = std::make_unique<ExportRepository>(m_session->kit().documents(), Horloge::systeme());
    }
    void cleanup()
    {
        // Released before the session, whose document store it was built on.
        m_repo.reset();
        m_session.reset();
    }

    void conventions()
    {
        // Integer and floating rates give the same text when the value is whole; otherwise a comma
        // separates the decimals and no trailing zero is added, so 5.5 reads "5,5 %".
        QCOMPARE(ExportRepository::_texteTaux(Nombre(18)), "18 %");
        QCOMPARE(ExportRepository::_texteTaux(Nombre(18.0)), "18 %");
        QCOMPARE(ExportRepository::_texteTaux(Nombre(19.25)), "19,25 %");
        QCOMPARE(ExportRepository::_texteTaux(Nombre(5.5)), "5,5 %");
        // A 64-bit integer is taken as milliseconds since the epoch and an ISO text as the instant
        // it names. Text that is no date and a fractional number both give an empty result instead
        // of an error.
        QCOMPARE(ExportRepository::_resoudreDate(Valeur(qint64(1'700'000'000'000)))->millisecondes(),
                 1'700'000'000'000);
        QCOMPARE(ExportRepository::_resoudreDate(Valeur("2026-03-05T09:07:00Z"))->secondes(),
                 QDateTime(QDate(2026, 3, 5), QTime(9, 7), Qt::UTC).toSecsSinceEpoch());
        QVERIFY(!ExportRepository::_resoudreDate(Valeur("pas une date")));
        QVERIFY(!ExportRepository::_resoudreDate(Valeur(2.5)));
        // The last microsecond of a day must not round up into the next one.
        QCOMPARE(ExportRepository::_formaterJour(local(3, 5, 23, 59, 59, 999'999)), "05/03/2026");
        // The bound is the last microsecond of the day: one second before 1 April, plus
        // 999'999'000 nanoseconds.
        QCOMPARE(ExportRepository::_borneSuperieure(finMars),
                 Horodatage(local(4, 1, 0, 0).secondes() - 1, 999'999'000));
        // A day of changed time (Europe/Paris, 29 March 2026) is included whole.
        qputenv("TZ", "Europe/Paris");
        // Clocks go forward that night, so the day lasts 23 hours; adding 24 hours to its midnight
        // would reach 01:00 on 30 March. The noon argument also shows that the time of day given
        // is ignored.
        const QDateTime jourEte(QDate(2026, 3, 29), QTime(12, 0));
        const Horodatage borne = ExportRepository::_borneSuperieure(jourEte);
        // One microsecond after the bound must be exactly the next local midnight, which leaves
        // neither a gap nor an overlap between days.
        QCOMPARE(Horodatage::depuisMicrosecondes(borne.microsecondes() + 1).versQDateTimeLocale(),
                 QDateTime(QDate(2026, 3, 30), QTime(0, 0)));
        // TZ belongs to the whole process, so it is set again for the tests that follow.
        qputenv("TZ", "Africa/Douala");
    }

    void ventes()
    {
        // Cash appears twice, but the expected cell lists each mode once, in order of first use:
        // "especes, mobile_money".
        const Liste paiements{Carte{{"mode", "especes"}}, Carte{{"mode", "mobile_money"}},
                              Carte{{"mode", "especes"}}};
        // Dated at the last microsecond of the span, so it must still be exported.
        m_session->semer("boutiques/b1/ventes/v1", Carte{{"statut", "validee"},
                                                         {"date", local(3, 31, 23, 59, 59, 999'999)},
                                                         {"num_facture", "F1"},
                                                         {"total_ttc", 1500},
                                                         {"paiements", paiements},
                                                         {"client_id", "c1"},
                                                         {"employe_id", "e1"},
                                                         {"notes", "n"}});
        // A cancelled sale is exported too. Its client and employee ids match no document, which
        // leads to the generic labels checked below.
        m_session->semer("boutiques/b1/ventes/v2", Carte{{"statut", "annulee"},
                                                         {"date", local(3, 2, 8, 0)},
                                                         {"total_ttc", 200},
                                                         {"client_id", "disparu"},
                                                         {"employe_id", "absent"}});
        // This status keeps the sale out of the export, as does the absence of a status in v4,
        // though both dates are in March.
        m_session->semer("boutiques/b1/ventes/v3",
                         Carte{{"statut", "conflit_stock"}, {"date", local(3, 3, 8, 0)}});
        m_session->semer("boutiques/b1/ventes/v4", Carte{{"date", local(3, 3, 9, 0)}});
        // Dated at the first instant after the span, so it is left out.
        m_session->semer("boutiques/b1/ventes/v5", Carte{{"statut", "validee"}, {"date", local(4, 1, 0, 0)}});

        AppResultatExport r = attendre(m_repo->exporterVentes(boutique, debutMars, finMars, xaf()));
        QCOMPARE(r.entetes().size(), 9);
        QCOMPARE(r.entetes().at(3), "Total");
        QCOMPARE(r.lignes().size(), 2u);
        // Rows follow the date and not the order of seeding: v2 of 2 March comes before v1 of 31
        // March.
        const QStringList v2 = textes(r.lignes().at(0));
        const QStringList v1 = textes(r.lignes().at(1));
        QCOMPARE(v1, (QStringList{"F1", "31/03/2026 23:59", "Awa", "1 500 FCFA", "0 FCFA",
                                  "especes, mobile_money", "validee", "Paul", "n"}));
        QCOMPARE(v2.at(2), "Client");
        QCOMPARE(v2.at(7), "Employé");

        // One sale with VAT is enough to change the layout for all rows: Total gives way to three
        // columns, so 9 becomes 11.
        m_session->semer("boutiques/b1/ventes/v6", Carte{{"statut", "validee"},
                                                         {"date", local(3, 4, 8, 0)},
                                                         {"avec_tva", true},
                                                         {"base_ht", 1000},
                                                         {"montant_tva", 180},
                                                         {"total_ttc", 1180}});
        r = attendre(m_repo->exporterVentes(boutique, debutMars, finMars, xaf()));
        QCOMPARE(r.entetes().mid(3, 3), (QStringList{"Total HT", "TVA", "Total TTC"}));
        for (const LigneExport& l : r.lignes())
            QCOMPARE(l.size(), 11u);
        // A sale without a stored base shows its total as the amount before tax, with zero VAT, so
        // that the row still fits the wider layout.
        const QStringList sansBase = textes(r.lignes().at(0));
        QCOMPARE(sansBase.mid(3, 3), (QStringList{"200 FCFA", "0 FCFA", "200 FCFA"}));
        // An absent client_id gives "Client Divers", unlike an id without a document, which gives
        // "Client".
        QCOMPARE(textes(r.lignes().at(1)).at(2), "Client Divers");
        // The two extra columns move the employee from index 7 to 9. Without an employe_id the
        // cell is blank.
        QCOMPARE(textes(r.lignes().at(1)).at(9), "");
    }

    void ventesDetail()
    {
        // The amount of a line is quantity times price minus its own discount: 2 × 500 - 100 = 900
        // for the first, 1.5 × 100 = 150 for the second.
        const Liste lignes{
            Carte{{"nom_article", "Riz"},
                  {"qte", 2},
                  {"prix_unitaire", 500},
                  {"remise_ligne", 100},
                  {"taux_tva", 5.5}},
            Carte{{"nom_article", "Sel"}, {"qte", 1.5}, {"prix_unitaire", 100}, {"taux_tva", 18}},
            Carte{{"nom_article", "Thé"}, {"qte", 1}, {"prix_unitaire", 50}, {"taux_tva", 19.25}}};
        m_session->semer("boutiques/b1/ventes/v1", Carte{{"statut", "validee"},
                                                         {"date", local(3, 5, 9, 0)},
                                                         {"avec_tva", true},
                                                         {"mode_prix", "ttc"},
                                                         {"lignes", lignes},
                                                         {"remise_globale", 30},
                                                         {"notes", "n"}});
        // Has neither VAT fields nor an article name, which tests a line with next to no data.
        m_session->semer(
            "boutiques/b1/ventes/v2",
            Carte{{"statut", "validee"}, {"date", local(3, 6, 9, 0)}, {"lignes", Liste{Carte{{"qte", 1}}}}});
        const AppResultatExport r =
            attendre(m_repo->exporterVentesDetail(boutique, debutMars, finMars, xaf()));
        QCOMPARE(r.entetes().size(), 14);
        // There is one row per line sold, not per sale: three from v1 and one from v2.
        QCOMPARE(r.lignes().size(), 4u);
        // The global discount of 30 and the notes belong to the sale, so they stand on its first
        // row; the next row leaves both blank, and adding up the column doesn't count the discount
        // several times.
        QCOMPARE(textes(r.lignes().at(0)).mid(3),
                 (QStringList{"Riz", "#2", "500 FCFA", "100 FCFA", "900 FCFA", "5,5 %", "TTC", "30 FCFA", "n",
                              "validee", ""}));
        QCOMPARE(textes(r.lignes().at(1)).mid(3, 9),
                 (QStringList{"Sel", "#1.5", "100 FCFA", "0 FCFA", "150 FCFA", "18 %", "TTC", "", ""}));
        QCOMPARE(textes(r.lignes().at(2)).at(8), "19,25 %");
        // Without VAT on the sale, the rate and the price mode stay blank rather than showing 0 %
        // or a default mode.
        QCOMPARE(textes(r.lignes().at(3)).mid(8, 2), (QStringList{"", ""}));
    }

    void tresorerie()
    {
        // Has no type, and the export must then show "sortie". The row is dated by
        // modif_timestamp.
        m_session->semer(
            "boutiques/b1/mouvements_tresorerie/m1",
            Carte{{"source", "caisse"}, {"montant_enc", 700}, {"modif_timestamp", local(3, 10, 14, 5)}});
        AppResultatExport r = attendre(m_repo->exporterTresorerie(boutique, debutMars, finMars, xaf()));
        QCOMPARE(r.entetes(), (QStringList{"Type", "Source", "Destination", "Montant", "Notes", "Date",
                                           "Réception liée"}));
        QCOMPARE(textes(r.lignes().at(0)),
                 (QStringList{"sortie", "caisse", "", "700 FCFA", "", "10/03/2026 14:05", ""}));
        // This movement carries a motif, and with it in the export the fifth heading changes from
        // Notes to Motif.
        m_session->semer(
            "boutiques/b1/mouvements_tresorerie/m2",
            Carte{{"type", "entree"}, {"motif", "tva_reversee"}, {"modif_timestamp", local(3, 11, 8, 0)}});
        r = attendre(m_repo->exporterTresorerie(boutique, debutMars, finMars, xaf()));
        QCOMPARE(r.entetes().at(4), "Motif");
        // The older movement has no motif and keeps a blank cell under the new heading; the stored
        // code tva_reversee is shown as a readable label.
        QCOMPARE(textes(r.lignes().at(0)).at(4), "");
        QCOMPARE(textes(r.lignes().at(1)).at(4), "TVA reversée à l'État");
    }

    void rendezVous()
    {
        // Has no date of its own; the appointment export reaches it through vente_id to get the
        // amount.
        m_session->semer("boutiques/b1/ventes/vr", Carte{{"statut", "validee"}, {"total_ttc", 800}});
        m_session->semer("boutiques/b1/rdv/r1", Carte{{"date_heure", local(3, 5, 9, 0)},
                                                      {"statut", "realise"},
                                                      {"vente_id", "vr"},
                                                      {"client_id", "c1"},
                                                      {"employe_id", "e1"},
                                                      {"nom_service", "Coupe"}});
        // The linked sale doesn't exist, so the amount falls back to 0 FCFA instead of failing. An
        // absent client_id gives "Client" here, where the sales export says "Client Divers".
        m_session->semer("boutiques/b1/rdv/r2", Carte{{"date_heure", local(3, 6, 9, 0)},
                                                      {"statut", "realise"},
                                                      {"vente_id", "supprimee"},
                                                      {"employe_id", "x"}});
        // The date is stored as integer milliseconds instead of a timestamp, and the row must
        // still be selected and take its place by date. A prepaid sale id replaces the amount with
        // a package label.
        m_session->semer("boutiques/b1/rdv/r3", Carte{{"date_heure", local(3, 7, 9, 0).millisecondes()},
                                                      {"statut", "realise"},
                                                      {"vente_prepayee_id", "p"}});
        // With a date alone, the status defaults to "planifie", and the employee and amount cells
        // show a dash.
        m_session->semer("boutiques/b1/rdv/r4", Carte{{"date_heure", local(3, 8, 9, 0)}});
        // Midnight of 1 April lies just past the span, which leaves four rows.
        m_session->semer("boutiques/b1/rdv/r5", Carte{{"date_heure", local(4, 1, 0, 0)}});
        const AppResultatExport r = attendre(m_repo->exporterRdv(boutique, debutMars, finMars, xaf()));
        QCOMPARE(r.lignes().size(), 4u);
        QCOMPARE(textes(r.lignes().at(0)),
                 (QStringList{"05/03/2026 09:00", "Coupe", "Awa", "Paul", "realise", "800 FCFA"}));
        QCOMPARE(textes(r.lignes().at(1)).mid(2), (QStringList{"Client", "Employé", "realise", "0 FCFA"}));
        QCOMPARE(textes(r.lignes().at(2)).at(5), "Forfait (séance consommée)");
        QCOMPARE(textes(r.lignes().at(3)).mid(3), (QStringList{"—", "planifie", "—"}));
    }

    void lectureRefusee()
    {
        m_session->semer("boutiques/b1/ventes/v1", Carte{{"statut", "validee"}, {"date", local(3, 5, 9, 0)}});
        // Switches the session to an account that doesn't own the shop, so the same export must
        // now be refused.
        m_session->connecterNouveauCompte();
        const ErreurCapturee e =
            QCoro::waitFor(erreurDe(m_repo->exporterVentes(boutique, debutMars, finMars, xaf())));
        // Has to come before the rethrow, because std::rethrow_exception must not be given a null
        // pointer.
        QVERIFY(e.exception);
        try {
            std::rethrow_exception(e.exception);
        } catch (const ErreurCloud& erreur) {
            // The code reaches the caller as the backend reported it, so a refused read can't pass
            // for an empty export.
            QCOMPARE(erreur.code(), "permission-denied");
        }
    }

private:
    // Members are destroyed in reverse order, so the session outlives the repository even without
    // cleanup.
    std::unique_ptr<SessionBackend> m_session;
    std::unique_ptr<ExportRepository> m_repo;
};

// A main without a GUI is enough, as the tests need just an event loop for the coroutines.
QTEST_GUILESS_MAIN(TestExportRepository)
#include "test_export_repository.moc"
