/*
 * Checks the platform-wide exports, covering shops, network actors, commissions, fees, withdrawals
 * and credit movements, by comparing their rows cell by cell. Unlike a suite that starts afresh
 * for each test, it seeds one session in initTestCase() and shares it: later tests add movements
 * that refer to those shops and actors, and two of them change the shared state for good. The
 * slots therefore depend on their declaration order. Each export goes through exporter(), which
 * applies a lambda to the shared repository and waits for the result.
 */
#include <QDateTime>
#include <QTest>

#include "app/data/repositories/exports/export_admin_repository.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/values/erreur.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"

namespace
{

// The month comes last and defaults to March, the period under test; instant(1, 0, 0, 4) is 1
// April at midnight, local time.
Valeur instant(int jour, int heure, int minute = 0, int mois = 3)
{
    return Valeur(Horodatage::depuisQDateTime(QDateTime(QDate(2026, mois, jour), QTime(heure, minute))));
}

QStringList textes(const LigneExport& ligne)
{
    QStringList t;
    // The "#" keeps a number from matching a text cell with the same digits.
    for (const Valeur& v : ligne)
        t << (v.estTexte() ? v.versTexte() : QStringLiteral("#") + v.versTexte());
    return t;
}

} // namespace

// The platform's datasets against the real backend, an operator signed in, shops and actors seeded.
class TestExportPlateforme final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void boutiques();
    void nomsProprietairesIndisponibles();
    void reseau();
    void commissions();
    void fraisEtRetraits();
    void mouvementsCredit();
    void montantCreditTalvo();
    void champIllisible();

private:
    // F is any callable that takes the repository by reference and returns something attendre can
    // wait for. An error raised by the export comes out of this call, which champIllisible()
    // relies on.
    template <typename F> AppResultatExport exporter(F operation) { return attendre(operation(*m_repo)); }

    std::unique_ptr<SessionBackend> m_session;
    std::unique_ptr<ExportAdminRepository> m_repo;
    // Uid of the first account, kept so that shop b1 can name it as its owner.
    QString m_proprietaire;
    const QDateTime m_debut{QDate(2026, 3, 1), QTime(0, 0)};
    // The end carries a time of 10:00 on purpose: commissions() expects a movement at 23:59 that
    // day, so the hour of the bound must not cut the last day short.
    const QDateTime m_fin{QDate(2026, 3, 31), QTime(10, 0)};
};

void TestExportPlateforme::initTestCase()
{
    m_session = std::make_unique<SessionBackend>();
    SessionBackend& s = *m_session;
    // The owner is created first because the account connected last, the one with admin_delegue,
    // has to be the one signed in when the exports run.
    m_proprietaire = s.connecterNouveauCompte();
    s.semer(QStringLiteral("utilisateurs/") + m_proprietaire, Carte{{"nom", "Awa Proprio"}});
    s.connecterNouveauCompte(Carte{{"admin_delegue", true}});
    m_repo = std::make_unique<ExportAdminRepository>(s.kit().documents(), s.kit().fonctions());

    // A shop whose references are mostly broken: sector, plan and dealer point at no document. It
    // also has two addresses, to show that adresse_precise wins over the billing one.
    s.semer(QStringLiteral("boutiques/b1"),
            Carte{{"nom_enc", "Alpha"},
                  {"pays", "Cameroun"},
                  {"ville", "Yaoundé"},
                  {"adresse_precise", "Rue 1"},
                  {"infos_facturation", Carte{{"adresse", "BP ignorée"}}},
                  {"devise_code", "XAF"},
                  {"secteur_id", "s-supprime"},
                  {"secteur", "Ancien secteur"},
                  {"proprietaire_uid", m_proprietaire},
                  {"forfait_id", "f-inconnu"},
                  {"addons_actifs", Liste{Carte{{"addon_id", "a1"}}, Carte{{"addon_id", "a2"}}}},
                  {"forfait_date_debut", instant(2, 9, 5)},
                  {"dealer_parrain_id", "d-supprime"}});
    // The opposite case, with references that resolve and fallback fields: no adresse_precise, so
    // the billing address is used, and devise instead of devise_code. Its plan f1 exists but has
    // no name.
    s.semer(QStringLiteral("boutiques/b2"), Carte{{"nom_enc", "Beta"},
                                                  {"infos_facturation", Carte{{"adresse", "BP 12"}}},
                                                  {"devise", "EUR"},
                                                  {"secteur_id", "s1"},
                                                  {"proprietaire_uid", "uid-inconnu"},
                                                  {"forfait_id", "f1"},
                                                  {"parrain_boutique_id", "b1"},
                                                  {"dealer_parrain_id", "d1"}});
    // No sector id here, so the free text in secteur is what gets shown. Its sponsor is a
    // super-dealer, looked up in the same collection as the dealers.
    s.semer(QStringLiteral("boutiques/b3"), Carte{{"secteur", "Libre"}, {"dealer_parrain_id", "sd1"}});
    s.semer(QStringLiteral("secteurs_activite/s1"), Carte{{"nom", "Commerce"}});
    s.semer(QStringLiteral("forfaits/f1"), Carte{{"prix", 1000}});
    s.semer(QStringLiteral("addons_forfait/a1"), Carte{{"nom", "Stock+"}});
    // Has no name, so it adds nothing to b1's list of add-ons, which shows "Stock+" alone.
    s.semer(QStringLiteral("addons_forfait/a2"), Carte{{"prix", 1}});
    s.semer(QStringLiteral("reseau/d1"), Carte{{"nom", "Dealer Un"},
                                               {"type", "dealer"},
                                               {"wallet_enc", 1500},
                                               {"solde_credits_talvo_enc", 2.5}});
    s.semer(QStringLiteral("reseau/d2"), Carte{{"nom", "Dealer Deux"}, {"type", "dealer"}, {"zone", "Nord"}});
    s.semer(QStringLiteral("reseau/sd1"),
            Carte{{"nom", "Super"}, {"type", "superdealer"}, {"statut", "inactif"}});
    // A type with no label of its own, expected to come out unchanged.
    s.semer(QStringLiteral("reseau/x1"), Carte{{"nom", "Grossiste"}, {"type", "grossiste"}});
}

// Look-ups once per distinct id, each missing one giving its stated text; the owner named by the function.
void TestExportPlateforme::boutiques()
{
    const AppResultatExport r = exporter([](ExportAdminRepository& d) { return d.exporterBoutiques(); });
    QCOMPARE(r.entetes().size(), 14);
    QCOMPARE(r.entetes().at(7), QStringLiteral("Propriétaire"));
    QCOMPARE(r.lignes().size(), size_t(3));
    // Missing references are not all treated alike: the unknown plan and dealer show their ids,
    // but the unknown sector gives an empty cell, even though the shop also has a text in secteur.
    QCOMPARE(textes(r.lignes()[0]),
             (QStringList{"Alpha", "Cameroun", "", "Yaoundé", "Rue 1", "XAF", "", "Awa Proprio", "f-inconnu",
                          "Stock+", "02/03/2026 09:05", "", "d-supprime", ""}));
    // An existing plan without a name gives an empty cell rather than its id, and so does an owner
    // the function cannot name.
    QCOMPARE(textes(r.lignes()[1]), (QStringList{"Beta", "", "", "", "BP 12", "EUR", "Commerce", "", "", "",
                                                 "", "", "Dealer Un", "Alpha"}));
    QCOMPARE(textes(r.lignes()[2]).at(6), QStringLiteral("Libre"));
    QCOMPARE(textes(r.lignes()[2]).at(12), QStringLiteral("Super"));
}

// The owner-name function failing leaves "Propriétaire" empty and the export goes on.
void TestExportPlateforme::nomsProprietairesIndisponibles()
{
    // Registering under the same name takes the place of the backend's function, so the export's
    // own call meets the failure.
    m_session->backend().serveur().executer([](ServeurBackend& b) {
        b.services().fonctions().enregistrer(
            QStringLiteral("resoudreNomsProprietaires"), [](ContexteFonction&, const Valeur&) -> Valeur {
                throw ErreurFonction(CodeStatut::Indisponible, QStringLiteral("Panne simulée."));
            });
    });
    const AppResultatExport r = exporter([](ExportAdminRepository& d) { return d.exporterBoutiques(); });
    // The cell is an empty text, not an absent value, and the rest of the row is untouched.
    QCOMPARE(r.lignes()[0].at(7), Valeur(QString()));
    QCOMPARE(r.lignes()[0].at(0), Valeur("Alpha"));
    // Puts in a function that succeeds again but names only "x". It does not bring back the one
    // boutiques() checks "Awa Proprio" with, so that test has to run before this one.
    m_session->backend().serveur().executer([](ServeurBackend& b) {
        b.services().fonctions().enregistrer(QStringLiteral("resoudreNomsProprietaires"),
                                             [](ContexteFonction&, const Valeur&) -> Valeur {
                                                 return Carte{{"noms", Carte{{"x", "y"}}}};
                                             });
    });
}

void TestExportPlateforme::reseau()
{
    const AppResultatExport r = exporter([](ExportAdminRepository& d) { return d.exporterReseau(); });
    QCOMPARE(r.entetes(), (QStringList{"Nom", "Position", "Zone", "Statut", "Nb boutiques parrainées",
                                       "Wallet", "Solde crédits Talvo"}));
    QCOMPARE(r.lignes().size(), size_t(4));
    // One sponsored shop, b2. An actor without a status counts as "actif".
    QCOMPARE(r.lignes()[0], (LigneExport{"Dealer Un", "Dealer", "", "actif", 1, 1500, 2.5}));
    // Sponsorships and balances that were never stored come out as the number 0, not as empty
    // cells.
    QCOMPARE(r.lignes()[1], (LigneExport{"Dealer Deux", "Dealer", "Nord", "actif", 0, 0, 0}));
    // A super-dealer gets a dash instead of a count, even though b3 names it as sponsor.
    QCOMPARE(r.lignes()[2], (LigneExport{"Super", "Super-dealer", "", "inactif", "—", 0, 0}));
    QCOMPARE(r.lignes()[3].at(1), Valeur("grossiste"));
}

// The two types in two blocks, query order; the period's last day whole, the next midnight out.
void TestExportPlateforme::commissions()
{
    SessionBackend& s = *m_session;
    // The collection a movement sits in tells who earned it, here the dealer d1;
    // boutique_source_id only names the shop it came from.
    s.semer(QStringLiteral("reseau/d1/mouvements_wallet/m1"), Carte{{"type", "commission_recharge_credit"},
                                                                    {"montant_enc", 250},
                                                                    {"boutique_source_id", "b1"},
                                                                    {"date", instant(31, 23, 59)}});
    s.semer(QStringLiteral("boutiques/b2/mouvements_wallet/m2"),
            Carte{{"type", "commission_creation"}, {"montant_enc", 1000.5}, {"date", instant(5, 8)}});
    s.semer(QStringLiteral("reseau/sd1/mouvements_wallet/m3"), Carte{{"type", "commission_creation"},
                                                                     {"boutique_source_id", "b-supprimee"},
                                                                     {"date", instant(6, 8)}});
    // Dated at the first instant of April, so it must be missing from the four rows.
    s.semer(QStringLiteral("reseau/d1/mouvements_wallet/m4"),
            Carte{{"type", "commission_recharge_credit"}, {"montant_enc", 9}, {"date", instant(1, 0, 0, 4)}});
    s.semer(QStringLiteral("reseau/d2/mouvements_wallet/m5"), Carte{{"type", "commission_recharge_credit"},
                                                                    {"montant_enc", 30},
                                                                    {"boutique_source_id", "b1"},
                                                                    {"date", instant(2, 8)}});
    // Local copies let [=] capture the dates by value; using the members there would capture this
    // instead.
    const QDateTime debut = m_debut;
    const QDateTime fin = m_fin;
    const AppResultatExport r =
        exporter([=](ExportAdminRepository& d) { return d.exporterCommissions(debut, fin); });
    QCOMPARE(r.lignes().size(), size_t(4));
    // Seeded last but listed first: within a block the rows follow the date, and 2 March precedes
    // 31 March.
    QCOMPARE(r.lignes()[0], (LigneExport{"Dealer Deux", "Dealer", "Recharge crédit Talvo", 30, "Alpha",
                                         "02/03/2026 08:00"}));
    QCOMPARE(r.lignes()[1],
             (LigneExport{"Dealer Un", "Dealer", "Recharge crédit Talvo", 250, "Alpha", "31/03/2026 23:59"}));
    // Earned by a shop rather than a network actor, hence the "(parrain)" position. Dated 5 March
    // yet placed after the 31 March row, because the creation block follows the recharge block.
    QCOMPARE(r.lignes()[2], (LigneExport{"Beta", "Boutique (parrain)", "Création boutique / parrainage",
                                         1000.5, "", "05/03/2026 08:00"}));
    // A missing amount counts as 0, and a source shop that no longer resolves shows its id.
    QCOMPARE(r.lignes()[3], (LigneExport{"Super", "Super-dealer", "Création boutique / parrainage", 0,
                                         "b-supprimee", "06/03/2026 08:00"}));
}

void TestExportPlateforme::fraisEtRetraits()
{
    SessionBackend& s = *m_session;
    const QString frais = QStringLiteral("compte_administration/solde/mouvements/");
    // The actor may be a network member or a shop; f1 and f2 use one of each, and both ids must
    // resolve to a name.
    s.semer(frais + "f1", Carte{{"type", "frais_transfert_wallet"},
                                {"montant_enc", 50},
                                {"acteur_source_id", "d1"},
                                {"date", instant(3, 8)}});
    s.semer(frais + "f2",
            Carte{{"type", "frais_retrait_wallet"}, {"acteur_source_id", "b1"}, {"date", instant(4, 8)}});
    // An unknown type and an unknown actor both pass through as stored, so the row is kept instead
    // of dropped.
    s.semer(frais + "f3",
            Carte{{"type", "autre_frais"}, {"acteur_source_id", "personne"}, {"date", instant(5, 8)}});
    s.semer(frais + "f4", Carte{{"type", "frais_retrait_wallet"}, {"date", instant(6, 8)}});
    const QDateTime debut = m_debut;
    const QDateTime fin = m_fin;
    AppResultatExport r =
        exporter([=](ExportAdminRepository& d) { return d.exporterFraisCollectes(debut, fin); });
    QCOMPARE(r.lignes().size(), size_t(4));
    QCOMPARE(r.lignes()[0], (LigneExport{"Transfert wallet", 50, "Dealer Un", "03/03/2026 08:00"}));
    QCOMPARE(r.lignes()[1], (LigneExport{"Retrait", 0, "Alpha", "04/03/2026 08:00"}));
    QCOMPARE(r.lignes()[2], (LigneExport{"autre_frais", 0, "personne", "05/03/2026 08:00"}));
    QCOMPARE(r.lignes()[3].at(2), Valeur(QString()));

    // Stored as a negative amount and without a net amount.
    s.semer(QStringLiteral("reseau/d1/mouvements_wallet/r1"), Carte{{"type", "retrait"},
                                                                    {"montant_enc", -5000},
                                                                    {"frais_enc", 100},
                                                                    {"statut", "en_attente"},
                                                                    {"date", instant(7, 8)}});
    // Has its own net amount, 2000 − 20.5 = 1979.5, and a status with no label.
    s.semer(QStringLiteral("boutiques/b1/mouvements_wallet/r2"), Carte{{"type", "retrait"},
                                                                       {"montant_enc", 2000},
                                                                       {"frais_enc", 20.5},
                                                                       {"montant_net_enc", 1979.5},
                                                                       {"statut", "suspendu"},
                                                                       {"date", instant(8, 8)}});
    r = exporter([=](ExportAdminRepository& d) { return d.exporterRetraits(debut, fin); });
    // The commissions seeded earlier sit in the same mouvements_wallet collections, so two rows
    // also shows that only the type "retrait" is picked.
    QCOMPARE(r.lignes().size(), size_t(2));
    // The sign is dropped, −5000 becoming 5000. With no stored net amount the column repeats the
    // gross amount; the fee of 100 is not deducted from it.
    QCOMPARE(r.lignes()[0],
             (LigneExport{"Réseau", "Dealer Un", 5000, 100, 5000, "En attente", "07/03/2026 08:00"}));
    QCOMPARE(r.lignes()[1],
             (LigneExport{"Boutique", "Alpha", 2000, 20.5, 1979.5, "suspendu", "08/03/2026 08:00"}));
}

// The super-administrator's credit movements first (its wallet ones skipped), then the accounts' ones.
void TestExportPlateforme::mouvementsCredit()
{
    SessionBackend& s = *m_session;
    const QString supra = QStringLiteral("plateforme/compte_supra_admin/mouvements/");
    s.semer(supra + "c1", Carte{{"solde_concerne", "credits_talvo"},
                                {"type", "creation_monnaie"},
                                {"montant_enc", 1000},
                                {"cible_id", "b2"},
                                {"notes", "Lancement"},
                                {"date", instant(9, 8)}});
    // Concerns the wallet and not the credits, so it yields no row although its type is the same
    // as c1's.
    s.semer(supra + "c2",
            Carte{{"solde_concerne", "wallet"}, {"type", "creation_monnaie"}, {"date", instant(9, 9)}});
    s.semer(supra + "c3", Carte{{"solde_concerne", "credits_talvo"},
                                {"type", "distribution_credit_talvo"},
                                {"cible_id", "inconnu"},
                                {"date", instant(9, 10)}});
    // Carries two amounts to show which wins: total_enc, 6, over montant_enc, 7.
    s.semer(QStringLiteral("reseau/d1/mouvements_credits_talvo/k1"), Carte{{"type", "transfert_entrant"},
                                                                           {"total_enc", 6},
                                                                           {"montant_enc", 7},
                                                                           {"source", "sd1"},
                                                                           {"date", instant(10, 8)}});
    // montant is present but null. Being present is enough to be chosen, so the amount is 0 and
    // the 7 in montant_enc is not used.
    s.semer(
        QStringLiteral("boutiques/b1/mouvements_credits_talvo/k2"),
        Carte{{"type", "inconnu_type"}, {"montant", Valeur()}, {"montant_enc", 7}, {"date", instant(11, 8)}});
    const QDateTime debut = m_debut;
    const QDateTime fin = m_fin;
    const AppResultatExport r =
        exporter([=](ExportAdminRepository& d) { return d.exporterMouvementsCreditTalvo(debut, fin); });
    QCOMPARE(r.lignes().size(), size_t(4));
    // For the platform's own movements the source is the fixed text "Compte supra-admin" and the
    // target is looked up: b2 becomes "Beta", while the unknown target in the next row keeps its
    // id.
    QCOMPARE(r.lignes()[0],
             (LigneExport{"Création", 1000, "Compte supra-admin", "Beta", "Lancement", "09/03/2026 08:00"}));
    QCOMPARE(r.lignes()[1].at(3), Valeur("inconnu"));
    // For an account's movement the account itself fills the target column, by name, whereas the
    // source is shown as stored: "sd1", not "Super".
    QCOMPARE(r.lignes()[2],
             (LigneExport{"Transfert entrant", 6, "sd1", "Dealer Un", "", "10/03/2026 08:00"}));
    QCOMPARE(r.lignes()[3], (LigneExport{"inconnu_type", 0, "", "Alpha", "", "11/03/2026 08:00"}));
}

void TestExportPlateforme::montantCreditTalvo()
{
    const auto m = [](const Carte& c) { return ExportAdminRepository::_resoudreMontantCreditTalvo(c); };
    // The first field present wins, in the order montant, total_enc, montant_enc; each following
    // line removes one to expose the next.
    QCOMPARE(m(Carte{{"montant", 5}, {"total_enc", 6}, {"montant_enc", 7}}), Valeur(5));
    QCOMPARE(m(Carte{{"total_enc", 6.5}, {"montant_enc", 7}}), Valeur(6.5));
    QCOMPARE(m(Carte{{"montant_enc", 7}}), Valeur(7));
    // The test is on presence, not on content: a null montant gives 0 and hides the 7.
    QCOMPARE(m(Carte{{"montant", Valeur()}, {"montant_enc", 7}}), Valeur(0));
    QCOMPARE(m(Carte()), Valeur(0));
    // Text that is no number raises an error instead of counting as 0, so a damaged amount cannot
    // pass for an empty one.
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, m(Carte{{"montant", "beaucoup"}}));
}

// A balance stored as text fails the network dataset.
void TestExportPlateforme::champIllisible()
{
    // Writes over the x1 seeded at the start. The session is shared, so reseau() could not succeed
    // after this point, which is why this slot comes last.
    m_session->semer(QStringLiteral("reseau/x1"), Carte{{"nom", "Grossiste"}, {"wallet_enc", "mille"}});
    // One unreadable balance fails the whole export; the other three actors are not returned as a
    // partial result.
    QVERIFY_THROWS_EXCEPTION(ErreurValeur,
                             exporter([](ExportAdminRepository& d) { return d.exporterReseau(); }));
}

QTEST_GUILESS_MAIN(TestExportPlateforme)
#include "test_export_plateforme.moc"
