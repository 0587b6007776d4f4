/*
 * Checks how the plan and add-on repository writes to and reads from a real embedded backend. One
 * signed-in session and one repository serve the whole run, and init() empties the plans, add-ons
 * and shops before each test. Tests seed documents through the session, act through the
 * repository, then mostly compare what stocke() reads directly from the server's store, commit
 * times included. Other checks go through the repository's own streams, a provider, or the errors
 * thrown by refused calls.
 */
#include <QTest>

#include "app/data/models/forfaits/app_forfait.h"
#include "app/data/models/forfaits/app_mouvements_boutique.h"
#include "app/data/repositories/forfaits/forfait_repository.h"
#include "app/data/repositories/reseau/reseau_repository.h"
#include "app/domain/reseau/libelles_mouvements.h"
#include "app/presentation/providers/forfaits/forfaits_providers.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/store/magasin_documents.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"
#include "tests/app/money/premiere_valeur.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"

namespace
{

// Project under which the store is read and emptied directly. It has to be the one the session's
// client writes to, or stocke() would find nothing.
const QString projet = QStringLiteral("talvo-essai");

// Builds a valid active plan input at 1500 a month, so that a test states just what matters to it.
// The author is the fixed text "admin", not the signed-in uid, which lets a test see that the
// input's author is what gets stored.
SaisieForfait saisie(const QString& nom, bool freemium = false, CiblageForfait ciblage = {})
{
    SaisieForfait s;
    s.auteurId = QStringLiteral("admin");
    s.ciblage = std::move(ciblage);
    s.nom = nom;
    s.statut = QStringLiteral("actif");
    s.tarifMensuelEnc = Nombre(1500);
    s.estFreemium = freemium;
    return s;
}

} // namespace

// The plan catalogue against the real backend, as a delegated administrator writes it, and the plans
// offered to one shop.
class TestForfaitRepository final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void freemiumDesactiveLesAutresEnUnCommit();
    void freemiumModifieSExclut();
    void nonFreemiumNeToucheRien();
    void ciblageEcritOuSupprime();
    void bienvenueUnique();
    void gardesDeSuppression();
    void modificationDUnForfaitSupprime();
    void forfaitsEligibles();
    void complementsDeLaBoutique();
    void choixParLeBackend();
    void portefeuilleDeLaBoutique();

private:
    std::optional<DocumentStocke> stocke(const QString& chemin);
    void viderCatalogue();

    std::unique_ptr<SessionBackend> m_session;
    std::unique_ptr<ForfaitRepository> m_repo;
    // Uid of the signed-in account, made the owner of the shops that the tests change through the
    // repository.
    QString m_uid;
};

void TestForfaitRepository::initTestCase()
{
    // Created once for the class, so documents outlive a test unless init() removes them.
    m_session = std::make_unique<SessionBackend>();
    m_uid = m_session->connecterNouveauCompte(Carte{{"admin_delegue", true}});
    m_repo = std::make_unique<ForfaitRepository>(m_session->kit().documents(), m_session->kit().fonctions());
}

void TestForfaitRepository::cleanupTestCase()
{
    // The repository was built on the session's document and function clients, so it is released
    // before the session.
    m_repo.reset();
    m_session.reset();
}

void TestForfaitRepository::init()
{
    // Done before a test and not after it, so a test that stops halfway leaves nothing behind for
    // the next in these collections.
    viderCatalogue();
}

// Reads a document on the server side, past the repository, and returns nothing if it does not
// exist. The lambda fills a local by reference, so this relies on executer() finishing before it
// returns. Besides the fields, the result carries the time of the last commit.
std::optional<DocumentStocke> TestForfaitRepository::stocke(const QString& chemin)
{
    std::optional<DocumentStocke> d;
    m_session->backend().serveur().executer([&](ServeurBackend& s) { d = s.magasin().lire(projet, chemin); });
    return d;
}

// Lists the documents of three collections and deletes them in one commit. Other collections, such
// as config, are not queried, so what a test seeds there stays for the tests after it.
void TestForfaitRepository::viderCatalogue()
{
    m_session->backend().serveur().executer([&](ServeurBackend& s) {
        QList<Ecriture> suppressions;
        for (const QString& collection :
             {QStringLiteral("forfaits"), QStringLiteral("addons_forfait"), QStringLiteral("boutiques")}) {
            RequeteStructuree r;
            r.collectionId = collection;
            for (const DocumentStocke& d : s.magasin().executer(projet, r).documents) {
                Ecriture e;
                e.genre = Ecriture::Genre::Suppression;
                e.chemin = d.chemin;
                suppressions.append(e);
            }
        }
        // With nothing stored there is nothing to commit, so the store is not called with an empty
        // list.
        if (!suppressions.isEmpty())
            s.magasin().valider(projet, suppressions);
    });
}

void TestForfaitRepository::freemiumDesactiveLesAutresEnUnCommit()
{
    m_session->semer(QStringLiteral("forfaits/f1"), Carte{{"est_freemium", true}, {"statut", "actif"}});
    m_session->semer(QStringLiteral("forfaits/f2"), Carte{{"est_freemium", true}, {"statut", "actif"}});
    SaisieForfait nouveau = saisie(QStringLiteral("Gratuit"), true);
    // The new free plan is itself saved inactive, and still the two active ones have to be
    // switched off.
    nouveau.statut = QStringLiteral("inactif");
    const QString id = attendre(m_repo->creerForfait(nouveau));
    const auto f1 = stocke(QStringLiteral("forfaits/f1"));
    const auto cree = stocke(QStringLiteral("forfaits/") + id);
    QCOMPARE(f1->champs.valeur(QStringLiteral("statut")), Valeur("inactif"));
    QCOMPARE(stocke(QStringLiteral("forfaits/f2"))->champs.valeur(QStringLiteral("statut")),
             Valeur("inactif"));
    QCOMPARE(cree->champs.valeur(QStringLiteral("statut")), Valeur("inactif"));
    // Equal commit times show that the deactivation and the creation went in together, so no
    // reader can see one without the other.
    QCOMPARE(f1->modification, cree->modification);
    // The deactivation writes statut alone; the save carries the audit trio.
    QVERIFY(!f1->champs.contient(QStringLiteral("auteur_id")));
    QCOMPARE(cree->champs.valeur(QStringLiteral("auteur_id")), Valeur("admin"));
    QVERIFY(cree->champs.valeur(QStringLiteral("modif_timestamp")).estHorodatage());
    QVERIFY(cree->champs.contient(QStringLiteral("appareil_id")));
}

void TestForfaitRepository::freemiumModifieSExclut()
{
    m_session->semer(QStringLiteral("forfaits/f1"), Carte{{"est_freemium", true}, {"statut", "actif"}});
    m_session->semer(QStringLiteral("forfaits/f2"), Carte{{"est_freemium", true}, {"statut", "actif"}});
    // f1 is itself an active free plan, so a search for the plans to switch off finds it too. It
    // must be left out, or the save would turn off the plan being edited.
    attendre(m_repo->modifierForfait(QStringLiteral("f1"), saisie(QStringLiteral("Gratuit"), true)));
    QCOMPARE(stocke(QStringLiteral("forfaits/f1"))->champs.valeur(QStringLiteral("statut")), Valeur("actif"));
    QCOMPARE(stocke(QStringLiteral("forfaits/f2"))->champs.valeur(QStringLiteral("statut")),
             Valeur("inactif"));
}

void TestForfaitRepository::nonFreemiumNeToucheRien()
{
    m_session->semer(QStringLiteral("forfaits/f1"), Carte{{"est_freemium", true}, {"statut", "actif"}});
    const Horodatage avant = stocke(QStringLiteral("forfaits/f1"))->modification;
    attendre(m_repo->creerForfait(saisie(QStringLiteral("Pro"))));
    // An unchanged commit time is stronger than unchanged fields: it also rules out a write that
    // put the same values back.
    QCOMPARE(stocke(QStringLiteral("forfaits/f1"))->modification, avant);
}

void TestForfaitRepository::ciblageEcritOuSupprime()
{
    const CiblageForfait cm =
        CiblageForfait::depuisDonnees(Valeur(Carte{{"pays_inclus", Liste{Valeur("CM")}}}));
    const QString sansCiblage = attendre(m_repo->creerForfait(saisie(QStringLiteral("Tous"))));
    // A plan without targeting has no such key at all, as opposed to an empty map.
    QVERIFY(!stocke(QStringLiteral("forfaits/") + sansCiblage)->champs.contient(QStringLiteral("ciblage")));

    const QString cible = attendre(m_repo->creerForfait(saisie(QStringLiteral("Cameroun"), false, cm)));
    QCOMPARE(stocke(QStringLiteral("forfaits/") + cible)->champs.valeur(QStringLiteral("ciblage")),
             Valeur(cm.versFirestore()));
    // Saving without targeting must remove the key stored by the previous save; leaving it out of
    // the written fields would keep the old value.
    attendre(m_repo->modifierForfait(cible, saisie(QStringLiteral("Cameroun"))));
    QVERIFY(!stocke(QStringLiteral("forfaits/") + cible)->champs.contient(QStringLiteral("ciblage")));

    // Puts the targeting back, so that the next save has something to remove.
    attendre(m_repo->modifierForfait(cible, saisie(QStringLiteral("Cameroun"), false, cm)));
    // The input carries both the free flag and a targeting. The flag wins: the targeting is
    // dropped.
    attendre(m_repo->modifierForfait(cible, saisie(QStringLiteral("Cameroun"), true, cm)));
    QVERIFY(!stocke(QStringLiteral("forfaits/") + cible)->champs.contient(QStringLiteral("ciblage")));
    const QList<AppForfait> liste = premiereValeur(m_repo->ecouterForfaits());
    // "Tous" and "Cameroun": the three edits changed the second plan in place and added none.
    QCOMPARE(liste.size(), 2);
}

// Welcome add-ons follow the same rule as free plans: saving one as active switches the others
// off, and editing it later does not switch off the add-on itself.
void TestForfaitRepository::bienvenueUnique()
{
    m_session->semer(QStringLiteral("addons_forfait/a1"),
                     Carte{{"est_bienvenue", true}, {"statut", "actif"}});
    SaisieAddon addon;
    addon.auteurId = QStringLiteral("admin");
    addon.nom = QStringLiteral("Bienvenue");
    addon.statut = QStringLiteral("actif");
    addon.estBienvenue = true;
    const QString id = attendre(m_repo->creerAddon(addon));
    QCOMPARE(stocke(QStringLiteral("addons_forfait/a1"))->champs.valeur(QStringLiteral("statut")),
             Valeur("inactif"));
    attendre(m_repo->modifierAddon(id, addon));
    QCOMPARE(stocke(QStringLiteral("addons_forfait/") + id)->champs.valeur(QStringLiteral("statut")),
             Valeur("actif"));
    QCOMPARE(premiereValeur(m_repo->ecouterAddons()).size(), 2);
}

void TestForfaitRepository::gardesDeSuppression()
{
    const QString forfaitRefus =
        QStringLiteral("Ce forfait est assigné à au moins une boutique et ne peut pas être supprimé.");
    m_session->semer(QStringLiteral("forfaits/courant"), Carte{{"nom", "Courant"}});
    m_session->semer(QStringLiteral("forfaits/suivant"), Carte{{"nom", "Suivant"}});
    m_session->semer(QStringLiteral("forfaits/libre"), Carte{{"nom", "Libre"}});
    // One shop holds both cases: "courant" is its present plan and "suivant" the one lined up in
    // the nested map. Either use blocks deletion, while "libre" appears in neither place.
    m_session->semer(QStringLiteral("boutiques/b1"),
                     Carte{{"forfait_id", "courant"}, {"forfait_suivant", Carte{{"forfait_id", "suivant"}}}});
    for (const QString& id : {QStringLiteral("courant"), QStringLiteral("suivant")}) {
        try {
            attendre(m_repo->supprimerForfait(id));
            // Reached if the deletion went through. QFAIL records the failure and returns from the
            // test, so the handler below does not hide it.
            QFAIL("la suppression devait être refusée");
        } catch (const ErreurCatalogue& e) {
            // texte() puts "Exception: " before the message; the add-on case further down reads
            // message(), which comes without it.
            QCOMPARE(e.texte(), QStringLiteral("Exception: ") + forfaitRefus);
        }
        QVERIFY(stocke(QStringLiteral("forfaits/") + id));
    }
    attendre(m_repo->supprimerForfait(QStringLiteral("libre")));
    QVERIFY(!stocke(QStringLiteral("forfaits/libre")));

    m_session->semer(QStringLiteral("addons_forfait/a1"), Carte{{"nom", "Stock"}});
    m_session->semer(QStringLiteral("addons_forfait/a2"), Carte{{"nom", "Caisse"}});
    // The guard has to look inside the list of maps: a1 is named by an entry there and a2 is not.
    m_session->semer(QStringLiteral("boutiques/b2"),
                     Carte{{"addons_actifs", Liste{Valeur(Carte{{"addon_id", "a1"},
                                                                {"date_debut", Horodatage(1, 0)},
                                                                {"date_fin", Horodatage(2, 0)}})}}});
    try {
        attendre(m_repo->supprimerAddon(QStringLiteral("a1")));
        QFAIL("la suppression devait être refusée");
    } catch (const ErreurCatalogue& e) {
        QCOMPARE(
            e.message(),
            QStringLiteral("Cet add-on est utilisé par au moins une boutique et ne peut pas être supprimé."));
    }
    QVERIFY(stocke(QStringLiteral("addons_forfait/a1")));
    attendre(m_repo->supprimerAddon(QStringLiteral("a2")));
    QVERIFY(!stocke(QStringLiteral("addons_forfait/a2")));
}

void TestForfaitRepository::modificationDUnForfaitSupprime()
{
    try {
        // A free plan is used, so the save also goes through the step that looks for other free
        // plans. The missing target must make it fail with not-found, and the edit must not create
        // the document.
        attendre(m_repo->modifierForfait(QStringLiteral("disparu"), saisie(QStringLiteral("X"), true)));
        QFAIL("la modification devait échouer");
    } catch (const ErreurCloud& e) {
        QCOMPARE(e.code(), QStringLiteral("not-found"));
    }
    QVERIFY(!stocke(QStringLiteral("forfaits/disparu")));
}

void TestForfaitRepository::forfaitsEligibles()
{
    // Seeded out of order on purpose for the final check: a-tous comes before b-cm by id, whereas
    // by name "Cameroun" would come before "Tous".
    m_session->semer(QStringLiteral("forfaits/b-cm"),
                     Carte{{"nom", "Cameroun"}, {"ciblage", Carte{{"pays_inclus", Liste{Valeur("CM")}}}}});
    m_session->semer(QStringLiteral("forfaits/a-tous"), Carte{{"nom", "Tous"}});
    m_session->semer(QStringLiteral("forfaits/c-sn"),
                     Carte{{"nom", "Sénégal"}, {"ciblage", Carte{{"pays_inclus", Liste{Valeur("SN")}}}}});
    // It has no targeting either, as a-tous, yet it is not among the plans offered.
    m_session->semer(QStringLiteral("forfaits/d-gratuit"), Carte{{"est_freemium", true}});
    // The shop's code is in lower case and the plans list "CM", so the match has to ignore case.
    m_session->semer(QStringLiteral("boutiques/b1"), Carte{{"pays_code", "cm"}});

    Conteneur conteneur;
    // Declared before the subscription, whose callback appends to it by reference, so it is
    // destroyed after it.
    QList<EtatAsync<QList<AppForfait>>> etats;
    const Abonnement abonnement = conteneur.ecouter(
        forfaitsEligiblesProvider(QStringLiteral("b1")),
        [&](const EtatAsync<QList<AppForfait>>& e) { etats.append(e); }, true);
    // The listener was called during the subscription itself, before any event was processed, with
    // the loading state.
    QVERIFY(!etats.isEmpty());
    QVERIFY(etats.front().enChargement());
    // A state can hold data and still be loading, so both are tested before the list is read.
    QTRY_VERIFY(etats.back().aDonnee() && !etats.back().enChargement());
    QStringList ids;
    for (const AppForfait& f : *etats.back().valeur())
        ids.append(f.id);
    QCOMPARE(ids, (QStringList{QStringLiteral("a-tous"), QStringLiteral("b-cm")}));

    // The provider follows the shop live: once the shop is gone the list becomes empty, and no
    // error replaces it.
    m_session->effacer(QStringLiteral("boutiques/b1"));
    QTRY_VERIFY(etats.back().aDonnee() && etats.back().valeur()->isEmpty());
}

void TestForfaitRepository::complementsDeLaBoutique()
{
    m_session->semer(QStringLiteral("boutiques/b1"), Carte{{"proprietaire_uid", m_uid}});
    // Has a fraction of 123456 microseconds, so the comparison after reading back would catch any
    // loss of precision.
    const Horodatage debut = Horodatage::depuisMicrosecondes(1'700'000'000'123'456);
    const Horodatage autreDebut = Horodatage::depuisMicrosecondes(1'700'000'001'000'000);
    const QString addon = QStringLiteral("stock");
    attendre(m_repo->ajouterAddonABoutique(addon, m_uid, QStringLiteral("b1"), debut, std::nullopt));
    // The same add-on with the same dates, sent twice, must leave one entry.
    attendre(m_repo->ajouterAddonABoutique(addon, m_uid, QStringLiteral("b1"), debut, std::nullopt));
    // Reads the store afresh on each call, so the same expression serves before and after a
    // change.
    const auto addons = [&] {
        return stocke(QStringLiteral("boutiques/b1"))->champs.valeur(QStringLiteral("addons_actifs")).liste();
    };
    QCOMPARE(addons().size(), size_t(1));
    const Carte lu = addons().front().carte();
    // No end date was given, and yet the date_fin key is present in the entry.
    QCOMPARE(lu.cles(), (QStringList{"addon_id", "date_debut", "date_fin"}));
    QCOMPARE(lu.valeur(QStringLiteral("date_debut")), Valeur(debut));
    // A different start date makes it a different entry, though the add-on is the same: entries
    // are told apart by their whole content and not by add-on id.
    attendre(m_repo->ajouterAddonABoutique(addon, m_uid, QStringLiteral("b1"), autreDebut, std::nullopt));
    QCOMPARE(addons().size(), size_t(2));
    const Carte b = stocke(QStringLiteral("boutiques/b1"))->champs;
    QCOMPARE(b.valeur(QStringLiteral("auteur_id")), Valeur(m_uid));
    QVERIFY(b.valeur(QStringLiteral("appareil_id")).estTexte());
    QVERIFY(b.valeur(QStringLiteral("modif_timestamp")).estHorodatage());

    // Removal takes the entry as it was read. Passing the one that starts at debut takes that one
    // away and leaves the one starting at autreDebut.
    attendre(m_repo->retirerAddonDeBoutique(m_uid, QStringLiteral("b1"), lu));
    QCOMPARE(addons().size(), size_t(1));
    QCOMPARE(addons().front().carte().valeur(QStringLiteral("date_debut")), Valeur(autreDebut));

    attendre(m_repo->definirRenouvellementAuto(true, m_uid, QStringLiteral("b1")));
    QCOMPARE(stocke(QStringLiteral("boutiques/b1"))->champs.valeur(QStringLiteral("renouvellement_auto")),
             Valeur(true));
}

void TestForfaitRepository::choixParLeBackend()
{
    m_session->semer(QStringLiteral("boutiques/b1"),
                     Carte{{"proprietaire_uid", m_uid}, {"solde_credits_talvo_enc", 100}});
    m_session->semer(QStringLiteral("forfaits/pro"), Carte{{"nom", "Pro"}, {"tarif_mensuel_enc", 60}});
    attendre(m_repo->choisirForfaitBoutique(QStringLiteral("b1"), QStringLiteral("pro")));
    const Carte b = stocke(QStringLiteral("boutiques/b1"))->champs;
    QCOMPARE(b.valeur(QStringLiteral("forfait_id")), Valeur("pro"));
    // 100 in credit less the price of 60.
    QCOMPARE(b.valeur(QStringLiteral("solde_credits_talvo_enc")), Valeur(40));
    try {
        // Choosing the plan the shop already has is charged again: 40 does not cover 60, so the
        // call is refused and the message quotes the price.
        attendre(m_repo->choisirForfaitBoutique(QStringLiteral("b1"), QStringLiteral("pro")));
        QFAIL("le choix devait échouer");
    } catch (const ErreurCloud& e) {
        QCOMPARE(e.code(), QStringLiteral("failed-precondition"));
        QCOMPARE(e.message(), QStringLiteral("Crédit Talvo insuffisant : ce forfait coûte 60 Talvo."));
    }
    // Returns without an error, and the balance of 40 is left as it was.
    attendre(m_repo->renouvelerMaintenant(QStringLiteral("b1")));
    QCOMPARE(stocke(QStringLiteral("boutiques/b1"))->champs.valeur(QStringLiteral("solde_credits_talvo_enc")),
             Valeur(40));
}

void TestForfaitRepository::portefeuilleDeLaBoutique()
{
    // A shop that does not exist reads as an empty wallet and not as an error.
    QCOMPARE(premiereValeur(m_repo->ecouterWalletBoutique(QStringLiteral("absente"))), Nombre(0));
    m_session->semer(
        QStringLiteral("boutiques/portefeuille"),
        Carte{{"proprietaire_uid", m_uid}, {"membres_ids", Liste{Valeur(m_uid)}}, {"wallet_enc", 1000}});
    // Sets a bonus of 5 percent for the conversion below. init() does not clear this document.
    m_session->semer(
        QStringLiteral("config/reseau"),
        Carte{{"bonus_conversion_wallet_credit", Valeur(Carte{{"type", "pourcentage"}, {"valeur", 5}})}});
    // Two record shapes. This one has just total_enc, which is used as the amount; the next has
    // montant -30 beside montant_enc 50, and montant wins.
    m_session->semer(QStringLiteral("boutiques/portefeuille/mouvements_credits_talvo/a"),
                     Carte{{"type", "x"}, {"total_enc", 20}, {"date", Horodatage::depuisMicrosecondes(1)}});
    m_session->semer(QStringLiteral("boutiques/portefeuille/mouvements_credits_talvo/b"),
                     Carte{{"type", "x"},
                           {"montant", -30},
                           {"montant_enc", 50},
                           {"date", Horodatage::depuisMicrosecondes(2)}});
    const QList<AppMouvementCreditTalvo> credits =
        premiereValeur(m_repo->ecouterMouvementsCreditsTalvo(QStringLiteral("portefeuille")));
    QCOMPARE(credits.size(), 2);
    // Newest first: b is dated 2 microseconds and a 1, so -30 comes before 20.
    QCOMPARE(credits[0].montant, Nombre(-30));
    QCOMPARE(credits[1].montant, Nombre(20));

    // Converting 1000 at 5 percent gives a bonus of 50, so 1050 is credited, and the wallet falls
    // to 0.
    const ResultatConversion r =
        attendre(m_repo->convertirWalletBoutiqueEnCreditTalvo(QStringLiteral("portefeuille"), Nombre(1000)));
    QCOMPARE(r.bonus, Nombre(50));
    QCOMPARE(r.totalCredite, Nombre(1050));
    QCOMPARE(premiereValeur(m_repo->ecouterWalletBoutique(QStringLiteral("portefeuille"))), Nombre(0));
    const QList<AppMouvementWalletBoutique> wallet =
        premiereValeur(m_repo->ecouterMouvementsWalletBoutique(QStringLiteral("portefeuille")));
    QCOMPARE(wallet.size(), 1);
    // The conversion leaves one wallet movement, negative because money went out. It records the
    // 1000 taken, without the bonus.
    QCOMPARE(wallet[0].montantEnc, Nombre(-1000));
    QCOMPARE(wallet[0].statut, QStringLiteral("valide"));
    try {
        // The conversion emptied the wallet, so even 10 is too much.
        attendre(m_repo->demanderRetraitBoutique(QStringLiteral("portefeuille"), Nombre(10)));
        QFAIL("le retrait devait échouer");
    } catch (const ErreurCloud& e) {
        QCOMPARE(e.message(), QStringLiteral("Solde Ovami insuffisant."));
    }
    QCOMPARE(libelleTypeMouvementWalletBoutique(QStringLiteral("commission_parrainage_boutique")),
             QStringLiteral("Commission de parrainage"));
    // A type with no label of its own is returned as it is, so an unknown movement still shows
    // some text.
    QCOMPARE(libelleTypeMouvementWalletBoutique(QStringLiteral("autre")), QStringLiteral("autre"));
}

// No widget is used here, so the run needs an event loop but no display.
QTEST_GUILESS_MAIN(TestForfaitRepository)
#include "test_forfait_repository.moc"
