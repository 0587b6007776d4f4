/*
 * Plays whole money flows against an embedded server and checks that what remains owed comes out
 * exact, with no residue from binary fractions. montants_data supplies a currency, a case and up
 * to three amounts; montants gives the shop that currency, writes the starting documents straight
 * to the server, then acts through the app's repositories or by writing receptions. Results are
 * read back from the server's own store. The environment lives for the whole run, while the shop
 * and the container are renewed for each row, so fixed ids such as k1, f1 or r1 start fresh.
 * Results that the server works out after a write are polled for.
 */
#include <memory>

#include <QTest>

#include "app/core/providers/vente_repository_provider.h"
#include "app/core/repositories/achats/fournisseur_repository.h"
#include "app/core/repositories/clients/client_repository.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/data/local/appareil_id_service.h"
#include "app/presentation/providers/achats/fournisseur_repository_provider.h"
#include "app/presentation/providers/clients/client_repository_provider.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/values/montant_mineur.h"
#include "tests/app/sync/environnement_sync.h"

// Amounts summed, compared and stored in the currency's minor units, in a 2-decimal currency and in XAF.
class TestMontantsExacts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, but init and cleanup around each data row of montants, so a
    // row cannot rely on documents left by the one before it.
    void initTestCase();
    void init();
    void cleanup();

    void montants_data();
    void montants();

private:
    // One received line in which just the quantity and the price vary. Both stay Valeur, so a
    // row's integer or real reaches the server in the form the row gave it.
    static Carte ligneRecue(const Valeur& quantite, const Valeur& prix)
    {
        return Carte{{"article_id", "a1"},       {"quantite_recue", quantite}, {"prix_achat_reel_enc", prix},
                     {"charges_liees", Liste{}}, {"num_lot", nullptr},         {"emplacement_id", "E1"}};
    }
    // Received now on the server's clock.
    Carte reception(const char* mode, const Valeur& quantite, const Valeur& prix, const QString& bcId = {})
    {
        // The mode decides what the reception tests: "credit_fournisseur" builds up the supplier's
        // debt in the "dette" case, while "especes" is used where only the order's progress
        // matters.
        Carte r{{"fournisseur_id", "f1"},
                {"mode_paiement", mode},
                {"date_reception", m_env->backend().horlogeDocuments().maintenant()},
                {"statut", "partielle"},
                {"lignes", Liste{Valeur(ligneRecue(quantite, prix))}},
                {"auteur_id", "u1"}};
        // The key is left out, not stored empty, when there is no order, so the receptions of the
        // "dette" case point to none.
        if (!bcId.isEmpty())
            r.inserer("bc_id", bcId);
        return r;
    }
    // Paths are built on the current m_boutique, so this holds only after init has created the
    // row's shop.
    QString chemin(const QString& relatif) const
    {
        return QStringLiteral("boutiques/%1/%2").arg(m_boutique, relatif);
    }
    // Reads the server's store directly, bypassing the client and whatever it may hold locally. A
    // missing document gives an empty Carte instead of a failure, which lets the QTRY macros poll
    // for something not written yet.
    Carte document(const QString& relatif)
    {
        Carte champs;
        const QString projet = m_env->backend().options().projet;
        // The lambda fills champs by reference, so the result depends on executer having run it by
        // the time it returns.
        m_env->backend().serveur().executer([&](ServeurBackend& s) {
            if (const auto d = s.magasin().lire(projet, chemin(relatif)))
                champs = d->champs;
        });
        return champs;
    }
    // A balance raised by the store's own increment, as sales and receptions raise it.
    void incrementer(const QString& relatif, const QString& champ, const Valeur& montant)
    {
        // The client's document must be there first: this write carries no fields of its own, only
        // a change to one of them.
        const QString projet = m_env->backend().options().projet;
        m_env->backend().serveur().executer([&](ServeurBackend& s) {
            Ecriture e;
            e.chemin = chemin(relatif);
            // The mask is set but empty: no plain field is written, so the increment below changes
            // the one balance and the client's name and status stay.
            e.masque = QList<CheminChamp>{};
            // The store does the adding, so two calls accumulate. In doubles 0.1 + 0.2 is
            // 0.30000000000000004, and taking away 0.3 would leave about 5.6e-17 instead of 0.
            e.transformations.append(
                {CheminChamp{{champ}, champ}, Transformation::Genre::Increment, montant, {}});
            s.magasin().valider(projet, {e});
        });
    }
    // Asks the server, not the local copy, for the client flagged est_client_divers. It returns an
    // empty id while there is none, which is the condition the "vente" case polls on.
    QString clientDivers()
    {
        BaseDocuments& d = m_env->kit().documents();
        const InstantaneRequete r = attendre(
            d.lire(RequeteCloud(d.collection(chemin(QStringLiteral("clients"))))
                       .filtrer(QStringLiteral("est_client_divers"), OperateurFiltre::Egal, Valeur(true)),
                   SourceLecture::Serveur));
        return r.documents.empty() ? QString() : r.documents.front().id();
    }

    // Built once in initTestCase and shared by the rows. It is declared first, so it is destroyed
    // last, after the container that init obtained from it.
    std::unique_ptr<EnvironnementSync> m_env;
    // Holds the repositories of one row; cleanup drops it so that none of their state reaches the
    // next row.
    std::unique_ptr<Conteneur> m_conteneur;
    // The row's shop, set by init and used by chemin for the documents kept under it.
    QString m_boutique;
};

void TestMontantsExacts::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
    m_env->activerRest();
}

void TestMontantsExacts::init()
{
    // Fixes the device id before the container and its repositories exist, so that nothing created
    // for the row starts with another one. cleanup takes it away again.
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    m_conteneur = m_env->nouveauConteneur();
    m_boutique = m_env->nouvelleBoutique();
    // Currencies sit outside the shop, so they are shared by the rows; writing the same content
    // again before each row changes nothing. The number of decimals here must agree with the one
    // montants derives from the code.
    m_env->ecrireSurServeur(QStringLiteral("devises/EUR"), Carte{{"nom", "Euro"}, {"decimales", 2}});
    m_env->ecrireSurServeur(QStringLiteral("devises/XAF"), Carte{{"nom", "Franc CFA"}, {"decimales", 0}});
}

void TestMontantsExacts::cleanup()
{
    AppareilIdService::definirPourTests(std::nullopt);
    m_conteneur.reset();
}

// Each row's amounts a, b, c: a sale of a paid b in card and c in cash; a sale of b units at a, without
// VAT so nothing rounded, paid c in cash on credit; a receivable raised by a then b
// and repaid c; a supplier debt raised by three receptions of a on credit and repaid c; an order of c
// received as a then b.
void TestMontantsExacts::montants_data()
{
    // The amounts are Valeur columns, not double, so that 1030 stays an integer and 10.30 a real,
    // as documents can hold either.
    QTest::addColumn<QString>("devise");
    QTest::addColumn<QString>("cas");
    QTest::addColumn<Valeur>("a");
    QTest::addColumn<Valeur>("b");
    QTest::addColumn<Valeur>("c");
    // In doubles 10.10 + 0.20 gives 10.299999999999999, just under 10.30, so a sale paid in full
    // would seem to leave a tiny amount due.
    QTest::newRow("EUR vente") << "EUR"
                               << "vente" << Valeur(10.30) << Valeur(10.10) << Valeur(0.20);
    QTest::newRow("EUR créance") << "EUR"
                                 << "creance" << Valeur(0.1) << Valeur(0.2) << Valeur(0.3);
    // Three times 0.1 adds up to 0.30000000000000004 in doubles. The null b is not read in this
    // case.
    QTest::newRow("EUR dette") << "EUR"
                               << "dette" << Valeur(0.1) << Valeur() << Valeur(0.3);
    // Here the amounts are quantities: 0.7 + 0.1 is 0.7999999999999999 in doubles, so a plain
    // comparison with 0.8 would keep the order open for good.
    QTest::newRow("EUR réception") << "EUR"
                                   << "reception" << Valeur(0.7) << Valeur(0.1) << Valeur(0.8);
    QTest::newRow("XAF vente") << "XAF"
                               << "vente" << Valeur(1030) << Valeur(1010) << Valeur(20);
    // 1250 × 0.75 = 937.5, and 900 paid leaves 37.5. The half franc must survive although XAF has
    // no decimals.
    QTest::newRow("XAF vente au poids") << "XAF"
                                        << "vente_poids" << Valeur(1250) << Valeur(0.75) << Valeur(900);
    // 2.15 × 0.5 = 1.075, and 1 paid leaves 0.075, a third decimal that the euro's two would lose.
    QTest::newRow("EUR vente au poids") << "EUR"
                                        << "vente_poids" << Valeur(2.15) << Valeur(0.5) << Valeur(1);
    QTest::newRow("XAF créance") << "XAF"
                                 << "creance" << Valeur(100) << Valeur(200) << Valeur(300);
    QTest::newRow("XAF dette") << "XAF"
                               << "dette" << Valeur(100) << Valeur() << Valeur(300);
    // The same quantities as in EUR, because a quantity does not follow the currency's decimals.
    // Rounded to 0 decimals, 0.7 and 0.8 would both be 1 and the first reception would already
    // look complete.
    QTest::newRow("XAF réception") << "XAF"
                                   << "reception" << Valeur(0.7) << Valeur(0.1) << Valeur(0.8);
}

void TestMontantsExacts::montants()
{
    QFETCH(QString, devise);
    QFETCH(QString, cas);
    QFETCH(Valeur, a);
    QFETCH(Valeur, b);
    QFETCH(Valeur, c);
    BaseDocuments& d = m_env->kit().documents();
    // The currency is set through the client and awaited, so the shop has it before any sale,
    // repayment or reception of the row.
    attendre(d.mettreAJour(d.document(QStringLiteral("boutiques/") + m_boutique),
                           Carte{{QStringLiteral("devise_code"), devise}}));
    const int decimales = devise == QLatin1String("EUR") ? 2 : 0;
    // Receptions name f1 as their supplier, so it has to exist before they are written. Its debt
    // starts at 0, which makes the later balance the sum of the receptions alone.
    m_env->ecrireSurServeur(
        chemin(QStringLiteral("fournisseurs/f1")),
        Carte{{"raison_sociale", "Éts Kamga"}, {"statut", "actif"}, {"solde_dette_enc", 0}});

    if (cas == QLatin1String("vente_poids")) {
        // Five units in stock cover the quantities sold by weight, 0.75 and 0.5.
        m_env->ecrireSurServeur(chemin(QStringLiteral("stocks/a1")),
                                Carte{{"qte_totale", 5}, {"qte_disponible", 5}});
        // The client starts without a solde_creance_enc, so the balance read at the end comes from
        // this sale alone.
        m_env->ecrireSurServeur(chemin(QStringLiteral("clients/k1")),
                                Carte{{"nom", "Awa"}, {"statut", "actif"}});
        NouvelleVente v;
        v.boutiqueId = m_boutique;
        v.auteurId = m_env->uid();
        v.employeId = m_env->uid();
        v.clientId = QStringLiteral("k1");
        v.decimales = decimales;
        AppLigneVente ligne;
        ligne.articleId = QStringLiteral("a1");
        ligne.nomArticle = QStringLiteral("Riz");
        ligne.prixUnitaire = Nombre::depuisValeur(a);
        ligne.qte = Nombre::depuisValeur(b);
        v.lignes = {ligne};
        // Pays less than the total on purpose: the rest goes on credit, which is why the sale
        // names the client k1.
        v.paiements = {AppPaiement{QStringLiteral("especes"), Nombre::depuisValeur(c), std::nullopt}};
        const AppResultatCreationVente r =
            attendre(m_conteneur->lire(venteRepositoryProvider)->creerVente(std::move(v)));
        // The expected values are computed without rounding: 937.5 and 37.5 in XAF, 1.075 and
        // 0.075 in EUR.
        const Nombre total = Nombre::depuisValeur(a) * Nombre::depuisValeur(b);
        const Nombre reste = total - Nombre::depuisValeur(c);
        const Carte vente = document(QStringLiteral("ventes/") + r.venteId);
        QCOMPARE(vente.valeur("total_ttc"), total.versValeur());
        // Compared at the finer scale of quantities. At the currency's own 0 or 2 decimals, a
        // balance wrongly rounded from 37.5 or 0.075 could pass as equal.
        QVERIFY(MontantMineur::depuisValeur(vente.valeur("solde_restant"), decimalesQuantite) ==
                MontantMineur(reste, decimalesQuantite));
        // The client must owe the same unrounded remainder as the sale, or repaying the sale would
        // not bring the balance to 0.
        QVERIFY(
            MontantMineur::depuisValeur(document(QStringLiteral("clients/k1")).valeur("solde_creance_enc"),
                                        decimalesQuantite) == MontantMineur(reste, decimalesQuantite));
    } else if (cas == QLatin1String("vente")) {
        m_env->ecrireSurServeur(chemin(QStringLiteral("stocks/a1")),
                                Carte{{"qte_totale", 5}, {"qte_disponible", 5}});
        // This test does not create the client itself, so it waits until the new shop has one;
        // selling earlier would send an empty client id.
        QTRY_VERIFY(!clientDivers().isEmpty());
        const QString divers = clientDivers();
        NouvelleVente v;
        v.boutiqueId = m_boutique;
        v.auteurId = m_env->uid();
        v.employeId = m_env->uid();
        v.clientId = divers;
        v.decimales = decimales;
        AppLigneVente ligne;
        ligne.articleId = QStringLiteral("a1");
        ligne.nomArticle = QStringLiteral("Savon");
        ligne.prixUnitaire = Nombre::depuisValeur(a);
        ligne.qte = Nombre(1);
        v.lignes = {ligne};
        // Card and cash together make up the price, 10.10 + 0.20 for 10.30, so nothing should be
        // left on credit.
        v.paiements = {AppPaiement{QStringLiteral("cb"), Nombre::depuisValeur(b), std::nullopt},
                       AppPaiement{QStringLiteral("especes"), Nombre::depuisValeur(c), std::nullopt}};
        // Read before the sale, since the check is that the balance does not move, whatever it
        // was, even if the field is absent.
        const Valeur avant = document(QStringLiteral("clients/") + divers).valeur("solde_creance_enc");
        const AppResultatCreationVente r =
            attendre(m_conteneur->lire(venteRepositoryProvider)->creerVente(std::move(v)));
        // Strict equality with 0, without tolerance: a residue of 1e-15 would make a paid sale
        // look unpaid.
        QCOMPARE(document(QStringLiteral("ventes/") + r.venteId).valeur("solde_restant"), Valeur(0));
        QCOMPARE(document(QStringLiteral("clients/") + divers).valeur("solde_creance_enc"), avant);
    } else if (cas == QLatin1String("creance")) {
        m_env->ecrireSurServeur(chemin(QStringLiteral("clients/k1")),
                                Carte{{"nom", "Awa"}, {"statut", "actif"}});
        // Two separate increments, so the stored balance carries the sum as the store computes it,
        // not the c that is repaid next.
        incrementer(QStringLiteral("clients/k1"), QStringLiteral("solde_creance_enc"), a);
        incrementer(QStringLiteral("clients/k1"), QStringLiteral("solde_creance_enc"), b);
        attendre(m_conteneur->lire(clientRepositoryProvider)
                     ->enregistrerRemboursement(m_env->uid(), m_boutique, QStringLiteral("k1"),
                                                QStringLiteral("especes"), Nombre::depuisValeur(c),
                                                std::nullopt));
        QCOMPARE(document(QStringLiteral("clients/k1")).valeur("solde_creance_enc"), Valeur(0));
    } else if (cas == QLatin1String("dette")) {
        // Each reception is one unit at price a, so the debt grows by a three times. The ids
        // differ, as a repeated id would overwrite the same document.
        for (int i = 1; i <= 3; ++i)
            m_env->ecrireSurServeur(chemin(QStringLiteral("receptions/r%1").arg(i)),
                                    reception("credit_fournisseur", Valeur(1), a));
        const MontantMineur attendu(Nombre::depuisValeur(c), decimales);
        // The server adds the receptions to the debt in its own time. The repayment must wait for
        // all three, or it would be made against a smaller debt. Comparing in minor units accepts
        // a stored 0.30000000000000004 as 0.3.
        QTRY_VERIFY(
            MontantMineur::depuisValeur(document(QStringLiteral("fournisseurs/f1")).valeur("solde_dette_enc"),
                                        decimales) == attendu);
        attendre(m_conteneur->lire(fournisseurRepositoryProvider)
                     ->enregistrerRemboursementDette(m_env->uid(), m_boutique, QStringLiteral("f1"),
                                                     QStringLiteral("virement"), Nombre::depuisValeur(c),
                                                     std::nullopt));
        // At 0 the supplier leaves the debts list, which shows balances above 0.
        QCOMPARE(document(QStringLiteral("fournisseurs/f1")).valeur("solde_dette_enc"), Valeur(0));
    } else {
        // The order is written before the receptions that refer to it, and asks for c units, 0.8,
        // the exact sum of the two deliveries.
        m_env->ecrireSurServeur(
            chemin(QStringLiteral("bons_commande/bc1")),
            Carte{{"statut", "confirme"},
                  {"fournisseur_id", "f1"},
                  {"lignes", Liste{Valeur(Carte{
                                 {"article_id", "a1"}, {"quantite", c}, {"prix_achat_unitaire_enc", 1}})}}});
        m_env->ecrireSurServeur(chemin(QStringLiteral("receptions/r1")),
                                reception("especes", a, Valeur(1), "bc1"));
        // Waiting for the intermediate status before writing r2 proves that 0.7 out of 0.8 does
        // not close the order; with both receptions written at once that state could go by unseen.
        QTRY_COMPARE(document(QStringLiteral("bons_commande/bc1")).valeur("statut"),
                     Valeur("en_cours_reception"));
        m_env->ecrireSurServeur(chemin(QStringLiteral("receptions/r2")),
                                reception("especes", b, Valeur(1), "bc1"));
        // 0.7 + 0.1 must now count as the full 0.8.
        QTRY_COMPARE(document(QStringLiteral("bons_commande/bc1")).valeur("statut"),
                     Valeur("receptionne_totalement"));
    }
}

// Gives the test a QCoreApplication, whose event loop the awaited calls and the polling need,
// without requiring a display.
QTEST_GUILESS_MAIN(TestMontantsExacts)
#include "test_montants_exacts.moc"
