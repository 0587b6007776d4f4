/*
 * Checks the exact rows that the shop exports give for clients, expenses, productions and
 * services. Each test gets its own session, owner account, shop and repository, seeds a few
 * documents under that shop, waits for the export through attendre and compares the whole table.
 * Most seeded documents exist to trigger one rule: a fallback for a missing field, a period
 * boundary or a reason to be left out. Amounts arrive as currency text, whereas counts stay
 * numeric.
 */
#include <QTest>

#include "app/core/repositories/exports/export_repository.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/values/nombre.h"
#include "platform/values/valeur.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"

namespace
{

// Must match the id in the document paths that the tests seed.
const QString boutique = QStringLiteral("b1");
const QDateTime debutMars(QDate(2026, 3, 1), QTime(0, 0));
// Midnight at the start of the 31st, yet productions() expects an item finished that day at 23:59:
// the exports take the end as a whole day.
const QDateTime finMars(QDate(2026, 3, 31), QTime(0, 0));

Horodatage local(int mois, int jour, int h = 0, int m = 0)
{
    // Built in local time, as are the period bounds, so the expected hours do not depend on the
    // machine's time zone.
    return Horodatage::depuisQDateTime(QDateTime(QDate(2026, mois, jour), QTime(h, m)));
}

AppDevise xaf()
{
    AppDevise d;
    d.code = d.nom = QStringLiteral("XAF");
    // The symbol, not the code, is what the expected amounts end with.
    d.symbole = QStringLiteral("FCFA");
    return d;
}

QList<QStringList> tableau(const AppResultatExport& r)
{
    QList<QStringList> t;
    for (const LigneExport& l : r.lignes()) {
        QStringList ligne;
        // Numbers get a "#" so that a numeric cell and a text cell with the same digits compare as
        // different: "#12" is the number 12, "12" would be text.
        for (const Valeur& v : l)
            ligne << (v.estTexte() ? v.versTexte() : QStringLiteral("#") + Nombre::depuisValeur(v).texte());
        t << ligne;
    }
    return t;
}

} // namespace

// The client, expense and profitability datasets against the real backend, on small seeded shops.
class TestExportClientsRentabilite final : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test. The account comes first because the shop needs its uid as owner, and
    // the repository last because it takes the document service from the session's kit.
    void init()
    {
        m_session = std::make_unique<SessionBackend>();
        const QString proprietaire = m_session->connecterNouveauCompte();
        m_session->semer("boutiques/b1", Carte{{"proprietaire_uid", proprietaire}, {"nom", "Boutique"}});
        m_repo = std::make_unique<ExportRepository>(m_session->kit().documents(), Horloge::systeme());
    }
    void cleanup()
    {
        // The repository goes first, since it was built on the session's document service.
        m_repo.reset();
        m_session.reset();
    }

    void clients()
    {
        // The catch-all client, flagged by est_client_divers, must not appear in the export.
        m_session->semer("boutiques/b1/clients/c0",
                         Carte{{"nom", "Client Divers"}, {"est_client_divers", true}});
        m_session->semer("boutiques/b1/clients/c1", Carte{{"nom", "Awa"},
                                                          {"prenom", "B"},
                                                          {"solde_creance_enc", 1500},
                                                          {"solde_avoir", 200},
                                                          {"points_fidelite", 12},
                                                          {"nb_visites", 3},
                                                          {"ca_cumule_enc", 45000},
                                                          {"date_derniere_visite", local(3, 8, 17, 5)}});
        const AppResultatExport r = attendre(m_repo->exporterClients(boutique, xaf()));
        QCOMPARE(r.entetes().size(), 11);
        // The two empty cells are fields the seeded client lacks, and "bronze" appears although no
        // loyalty level was seeded. Points and visits stay numbers while balances and turnover are
        // formatted.
        QCOMPARE(tableau(r), (QList<QStringList>{{"Awa", "B", "", "", "1 500 FCFA", "200 FCFA", "#12",
                                                  "bronze", "#3", "45 000 FCFA", "08/03/2026 17:05"}}));
    }

    void charges()
    {
        m_session->semer("boutiques/b1/categories_charges/k1", Carte{{"nom", "Loyer"}});
        // A monthly expense that began in January still counts in March, once: 50 000. With no
        // payment mode the export shows "Administration".
        m_session->semer("boutiques/b1/charges/c1", Carte{{"libelle", "Loyer mars"},
                                                          {"categorie", "k1"},
                                                          {"montant_enc", 50000},
                                                          {"frequence", "mensuelle"},
                                                          {"date_debut", local(1, 1)}});
        // A daily expense is multiplied by the days it covers in the period: 22 to 31 March, both
        // included, is 10 days, so 10 × 1000 = 10 000. The category id matches no document and is
        // shown as it is, and a linked document type without an id leaves that column empty.
        m_session->semer("boutiques/b1/charges/c2", Carte{{"libelle", "Gardien"},
                                                          {"categorie", "hors_liste"},
                                                          {"montant_enc", 1000},
                                                          {"frequence", "journaliere"},
                                                          {"date_debut", local(3, 22)},
                                                          {"mode_paiement", "liquide_caisse"},
                                                          {"document_lie_type", "production"}});
        // No frequency means a one-off expense, and no category an empty cell. "cheque" has no
        // label of its own here and passes through unchanged. Because utilise_pour_calcul_cout is
        // set, the expense is marked as excluded, its amount being part of the cost already.
        m_session->semer("boutiques/b1/charges/c3", Carte{{"libelle", "Transport"},
                                                          {"montant_enc", 700},
                                                          {"date_debut", local(3, 4, 10)},
                                                          {"mode_paiement", "cheque"},
                                                          {"document_lie_type", "reception"},
                                                          {"document_lie_id", "r1"},
                                                          {"utilise_pour_calcul_cout", true}});
        // Starts the day after the period, so it yields no row.
        m_session->semer("boutiques/b1/charges/c4",
                         Carte{{"libelle", "Avril"}, {"montant_enc", 5}, {"date_debut", local(4, 1)}});
        const AppResultatExport r = attendre(m_repo->exporterCharges(boutique, debutMars, finMars, xaf()));
        QCOMPARE(tableau(r), (QList<QStringList>{{"Loyer mars", "Loyer", "50 000 FCFA", "mensuelle",
                                                  "Administration", "", "Incluse"},
                                                 {"Gardien", "hors_liste", "10 000 FCFA", "journaliere",
                                                  "Liquide (caisse)", "", "Incluse"},
                                                 {"Transport", "", "700 FCFA", "ponctuelle", "cheque",
                                                  "reception — r1", "Exclue (intégrée au coût)"}}));
    }

    void productions()
    {
        m_session->semer("boutiques/b1/articles/a1",
                         Carte{{"infos_generales", Carte{{"nom", "Pain"}, {"prix_vente_ht", 300}}}});
        // Every production shares the same figures, 8000 spent on 40 units or 200 each, so the
        // expected rows differ only through the article, the status and the end date.
        const auto production = [&](const QString& id, const QString& article, const QString& statut,
                                    std::optional<Horodatage> fin) {
            Carte p{{"reference", "P-" + id},
                    {"article_id", article},
                    {"statut", statut},
                    {"quantite_produite", 40},
                    {"total_depenses_enc", 8000},
                    {"prix_revient_calcule_enc", 200},
                    {"date_debut", local(3, 1, 6)}};
            // The field is left out rather than set to null, as for a production still running.
            if (fin)
                p.inserer(QStringLiteral("date_fin"), *fin);
            m_session->semer("boutiques/b1/productions/" + id, p);
        };
        production("p1", "a1", "terminee", local(3, 2, 18));
        production("p2", "a1", "en_cours", std::nullopt);
        // Ends at the first instant after the period and is left out; p4, a minute earlier, is
        // kept. Both start on 1 March, so it is the end date that decides.
        production("p3", "a1", "terminee", local(4, 1, 0));
        production("p4", "supprime", "terminee", local(3, 31, 23, 59));
        const AppResultatExport r =
            attendre(m_repo->exporterProductions(boutique, debutMars, finMars, xaf()));
        // The last column is the article's price less the unit cost: 300 − 200 = 100. For p4 the
        // article does not exist, so its id stands in for the name and its price counts as 0,
        // giving −200.
        QCOMPARE(tableau(r), (QList<QStringList>{{"P-p1", "Pain", "#40", "8 000 FCFA", "200 FCFA",
                                                  "01/03/2026 06:00", "02/03/2026 18:00", "100 FCFA"},
                                                 {"P-p4", "supprime", "#40", "8 000 FCFA", "200 FCFA",
                                                  "01/03/2026 06:00", "31/03/2026 23:59", "-200 FCFA"}}));
    }

    void prestations()
    {
        m_session->semer("boutiques/b1/clients/c1", Carte{{"nom", "Awa"}});
        // The first price includes 18% tax, so the revenue is 11800 / 1.18 = 10 000 before tax.
        // The second line is free, to exercise a margin with no revenue to divide by.
        const Liste lignes{
            Carte{{"nom_article", "Coupe"}, {"prix_unitaire", 11800}, {"qte", 1}, {"taux_tva", 18}},
            Carte{{"nom_article", "Offert"}, {"prix_unitaire", 0}, {"qte", 1}}};
        m_session->semer("boutiques/b1/ventes/v1", Carte{{"num_facture", "F-1"},
                                                         {"client_id", "c1"},
                                                         {"avec_tva", true},
                                                         {"mode_prix", "ttc"},
                                                         {"lignes", lignes}});
        // A sale without invoice number, client or tax settings: the row falls back to the sale's
        // id and "Client Divers", and the 1000 is taken as it stands.
        m_session->semer(
            "boutiques/b1/ventes/v2",
            Carte{{"lignes", Liste{Carte{{"nom_article", "Lavage"}, {"prix_unitaire", 1000}, {"qte", 1}}}}});
        // ligne is the position of the sold line within the sale, counted from 0. fin is a Valeur
        // because the end date is tried in three stored forms: timestamp, milliseconds and ISO
        // text.
        const auto prestation = [&](const QString& id, const QString& vente, int ligne, int depenses,
                                    const Valeur& fin) {
            m_session->semer("boutiques/b1/prestations/" + id, Carte{{"statut", "terminee"},
                                                                     {"vente_id", vente},
                                                                     {"ligne_vente_id", ligne},
                                                                     {"total_depenses_enc", depenses},
                                                                     {"date_fin", fin}});
        };
        prestation("s1", "v1", 0, 2500, local(3, 5, 15));
        prestation("s2", "v1", 1, 400, local(3, 6, 15).millisecondes());
        prestation("s3", "v1", 2, 0, local(3, 6, 15));
        prestation("s4", "supprimee", 0, 0, local(3, 6, 15));
        prestation("s5", "v2", 0, 1500, Valeur("2026-03-07T10:00:00"));
        // Finished in April, outside the period.
        prestation("s6", "v2", 0, 0, local(4, 2, 15));
        const AppResultatExport r =
            attendre(m_repo->exporterPrestations(boutique, debutMars, finMars, xaf()));
        // Margin is revenue less expenses, then its share of revenue: 10 000 − 2 500 = 7 500, or
        // 75%; 1 000 − 1 500 = −500, or −50%. With zero revenue the share is given as 0% although
        // the margin is −400.
        QCOMPARE(tableau(r), (QList<QStringList>{{"F-1", "Coupe", "Awa", "2 500 FCFA", "10 000 FCFA",
                                                  "7 500 FCFA", "75%", "", "05/03/2026 15:00"},
                                                 {"F-1", "Offert", "Awa", "400 FCFA", "0 FCFA", "-400 FCFA",
                                                  "0%", "", "06/03/2026 15:00"},
                                                 {"v2", "Lavage", "Client Divers", "1 500 FCFA", "1 000 FCFA",
                                                  "-500 FCFA", "-50%", "", "07/03/2026 10:00"}}));
    }

private:
    // Declared before the repository, so that it is destroyed after it.
    std::unique_ptr<SessionBackend> m_session;
    std::unique_ptr<ExportRepository> m_repo;
};

QTEST_GUILESS_MAIN(TestExportClientsRentabilite)
#include "test_export_clients_rentabilite.moc"
