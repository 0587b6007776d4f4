/*
 * Exercises supplier debt repayments through a repository, a list screen, a supplier screen and
 * its dialogue, with a test backend behind them. One environment lives for the whole run, while
 * init() gives each test row a new boutique, container and router, plus a supplier f1 owed 1000.
 * Tests write the starting state straight to the server, act through the repository or through
 * mouse and keyboard, then read the stored documents or the visible labels. A repayment passes the
 * repository's own balance check, then a server function that records the treasury exit, then the
 * lowering of the debt, and the tests stop it at each of these stages. Screens load
 * asynchronously, so waits come before checks on what they show.
 */
#include <memory>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/achats/fournisseur_repository.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/data/local/appareil_id_service.h"
#include "app/presentation/providers/achats/fournisseur_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/achats/dette_fournisseur_screen.h"
#include "app/presentation/screens/achats/dettes_fournisseurs_list_screen.h"
#include "app/presentation/screens/achats/dialogue_remboursement_dette.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/functions/money/fonctions_finance.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/saisie_clavier.h"

namespace
{
// The balance goes in exactly as given, integer or real, so a row can store 1000 as well as 0.004.
Carte fournisseur(const char* nom, Valeur solde, const char* statut = "actif")
{
    return Carte{{QStringLiteral("raison_sociale"), QString::fromUtf8(nom)},
                 {QStringLiteral("statut"), QString::fromUtf8(statut)},
                 {QStringLiteral("solde_dette_enc"), solde}};
}
// The failure of type E the task ends with; none when it succeeds or fails otherwise.
template <typename E> std::optional<E> echecDe(QCoro::Task<> tache)
{
    // erreurDe turns the task's failure into a value, and relancer throws it again inside this
    // try, where the catch clauses can sort it by type.
    try {
        relancer(QCoro::waitFor(erreurDe(std::move(tache))));
    } catch (const E& e) {
        // Returned as a copy, so the caller can read its code and text after the exception itself
        // is gone.
        return e;
    } catch (...) {
    }
    // Success and a failure of another type both end here, so a caller's QVERIFY(e) fails in
    // either case without telling which one happened.
    return std::nullopt;
}
} // namespace

// Supplier debts and their repayments against the real backend: the repository, then the screens.
class TestDettesFournisseurs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once, and init() and cleanup() around each test function and
    // each of its data rows. A slot ending in _data fills the rows of the slot it is named after.
    void initTestCase();
    void init();
    void cleanup();

    void remboursement_data();
    void remboursement();
    void refusDeLaTresorerie();
    void detteEnAnomalie();
    void listeDesDettes();
    void soldesEnUnitesMineures_data();
    void soldesEnUnitesMineures();
    void dialogue_data();
    void dialogue();
    void remboursementDepuisLEcran();

private:
    QString chemin(const QString& relatif) const
    {
        return QStringLiteral("boutiques/%1/%2").arg(m_boutique, relatif);
    }
    QList<Carte> documents(const QString& collection);
    std::optional<Carte> document(const QString& relatif);
    FournisseurRepository& depot() { return *m_conteneur->lire(fournisseurRepositoryProvider); }
    void ouvrirSessionCaisse();
    DialogueRemboursementDette* ouvrirDialogue(DetteFournisseurScreen& ecran);

    // Declared first and therefore destroyed last: the container built from this environment goes
    // before it.
    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::shared_ptr<Routeur> m_routeur;
    QString m_boutique;
};

void TestDettesFournisseurs::initTestCase()
{
    // Shared by all tests of the run. What keeps them apart is the boutique created in init(), so
    // counts such as "one repayment" hold only for documents under that boutique.
    m_env = std::make_unique<EnvironnementSync>();
    m_env->activerRest();
}

void TestDettesFournisseurs::init()
{
    // A fixed identifier, set before the container exists, keeps the device the same from one test
    // to the next.
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    // The pages are plain labels because the tests check the router's location and not what it
    // displays. The second pattern is the one a click on a debt row must reach, for example
    // /fournisseurs/f1/dette.
    std::vector<Route> routes{
        Route{QStringLiteral("/dettes-fournisseurs"),
              [](const EtatNavigation&) { return new QLabel(QStringLiteral("liste")); }},
        Route{QStringLiteral("/fournisseurs/:fournisseurId/dette"),
              [](const EtatNavigation&) { return new QLabel(QStringLiteral("dette")); }}};
    m_routeur = std::make_shared<Routeur>(std::move(routes), QStringLiteral("/dettes-fournisseurs"));
    m_routeur->demarrer();
    std::vector<Surcharge> surcharges;
    // The override makes the screens navigate on this router, the same object the test reads the
    // location from.
    surcharges.push_back(appRouterProvider.surchargerParValeur(m_routeur));
    m_conteneur = m_env->nouveauConteneur(std::move(surcharges));
    m_boutique = m_env->nouvelleBoutique();
    // The screens are given the container and at most a supplier id, so the boutique they work on
    // has to be set here before one is built.
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    BaseDocuments& d = m_env->kit().documents();
    // The identifier changes with each call of init(), so the user's list of boutiques is
    // rewritten to hold the new one.
    attendre(d.definir(d.document(QStringLiteral("utilisateurs/") + m_env->uid()),
                       Carte{{QStringLiteral("boutiques_ids"), Liste{Valeur(m_boutique)}}}));
    // Amounts with cents (250.5) need a currency that has them.
    m_env->ecrireSurServeur(
        QStringLiteral("devises/EUR"),
        Carte{{QStringLiteral("nom"), QStringLiteral("Euro")}, {QStringLiteral("decimales"), 2}});
    // Links the boutique to the EUR document just written, whose two decimals make the cent the
    // smallest unit of its amounts.
    attendre(d.mettreAJour(d.document(QStringLiteral("boutiques/") + m_boutique),
                           Carte{{QStringLiteral("devise_code"), QStringLiteral("EUR")}}));
    // The common starting point: the refusal texts, the dialogue's "Solde actuel : 1000" and the
    // 749.5 left after a partial repayment all derive from this 1000.
    m_env->ecrireSurServeur(chemin(QStringLiteral("fournisseurs/f1")), fournisseur("Éts Kamga", 1000));
}

void TestDettesFournisseurs::cleanup()
{
    // The container is released before the router that was handed to it. The environment stays for
    // the next test.
    m_conteneur.reset();
    m_routeur.reset();
}

// Returns the fields of the boutique's documents that sit directly in a collection of this name,
// at whatever depth that collection lies. The lambda fills a local list by reference, so the
// method relies on executer having finished when it returns.
QList<Carte> TestDettesFournisseurs::documents(const QString& collection)
{
    QList<Carte> liste;
    const QString projet = m_env->backend().options().projet;
    const QString racine = QStringLiteral("boutiques/") + m_boutique;
    m_env->backend().serveur().executer([&](ServeurBackend& s) {
        // The scan covers everything below the boutique, and the second segment from the end names
        // the collection holding the document. A path ending in
        // fournisseurs/f1/remboursements_dette/r gives remboursements_dette, so nested collections
        // are found without knowing their parent.
        for (const DocumentStocke& d : s.magasin().descendants(projet, racine))
            if (d.chemin.section(QLatin1Char('/'), -2, -2) == collection)
                liste.append(d.champs);
    });
    return liste;
}

// Gives the stored fields, or nullopt when the document does not exist. The tests dereference the
// result directly for f1, which init() has always written.
std::optional<Carte> TestDettesFournisseurs::document(const QString& relatif)
{
    std::optional<Carte> champs;
    const QString projet = m_env->backend().options().projet;
    m_env->backend().serveur().executer([&](ServeurBackend& s) {
        if (const auto d = s.magasin().lire(projet, chemin(relatif)))
            champs = d->champs;
    });
    return champs;
}

// Opens a till session for the signed-in user, which a cash repayment needs. refusDeLaTresorerie()
// gets its refusal by leaving this call out.
void TestDettesFournisseurs::ouvrirSessionCaisse()
{
    m_env->ecrireSurServeur(chemin(QStringLiteral("sessions_caisse/s1")),
                            Carte{{QStringLiteral("employe_id"), m_env->uid()},
                                  {QStringLiteral("statut"), QStringLiteral("ouverte")}});
}

void TestDettesFournisseurs::remboursement_data()
{
    // A Valeur column keeps integer amounts and the real 250.5 in one table without converting
    // them.
    QTest::addColumn<Valeur>("montant");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("notes"); // "" for none
    QTest::addColumn<QString>("refus"); // the repository's own refusal, "" when accepted
    QTest::addColumn<double>("solde");
    QTest::addColumn<QString>("source");
    QTest::newRow("montant nul") << Valeur(0) << "virement"
                                 << ""
                                 << "Exception: Le montant doit être positif." << 1000.0 << "";
    QTest::newRow("au-delà du solde")
        << Valeur(1500) << "virement"
        << ""
        << "Exception: Le montant du remboursement (1500) dépasse le solde de dette actuel (1000)." << 1000.0
        << "";
    QTest::newRow("tout le solde en espèces, avec notes") << Valeur(1000) << "especes"
                                                          << "x"
                                                          << "" << 0.0 << "caisse";
    // 1000 - 250.5 = 749.5. These numbers are exact in binary, so the balance can be compared
    // without a rounding concern.
    QTest::newRow("virement partiel sans notes") << Valeur(250.5) << "virement"
                                                 << ""
                                                 << "" << 749.5 << "bancaire";
}

void TestDettesFournisseurs::remboursement()
{
    QFETCH(Valeur, montant);
    QFETCH(QString, mode);
    QFETCH(QString, notes);
    QFETCH(QString, refus);
    QFETCH(double, solde);
    QFETCH(QString, source);
    // Without it the "especes" row would be refused for want of a session instead of testing the
    // repayment.
    ouvrirSessionCaisse();
    // Turns the table's "" into a real absence of notes, which is a different argument from an
    // empty text.
    const std::optional<QString> saisies = notes.isEmpty() ? std::nullopt : std::optional<QString>(notes);
    QCoro::Task<> tache = depot().enregistrerRemboursementDette(
        m_env->uid(), m_boutique, QStringLiteral("f1"), mode, Nombre::depuisValeur(montant), saisies);
    // The type matters as much as the text: ErreurRemboursementDette is the repository's own
    // refusal, while a refusal by the server function arrives as ErreurFonctionServeur. The empty
    // treasury collection then shows that the check came before any money was recorded as leaving.
    if (!refus.isEmpty()) {
        const auto e = echecDe<ErreurRemboursementDette>(std::move(tache));
        QVERIFY(e);
        QCOMPARE(e->texte(), refus);
        QVERIFY(documents(QStringLiteral("mouvements_tresorerie")).isEmpty());
        return;
    }
    attendre(std::move(tache));
    // Both sides are read as reals, so the comparison does not depend on whether the balance is
    // stored as an integer or a real.
    QCOMPARE(
        document(QStringLiteral("fournisseurs/f1"))->valeur(QStringLiteral("solde_dette_enc")).versReel(),
        solde);
    const QList<Carte> remboursements = documents(QStringLiteral("remboursements_dette"));
    QCOMPARE(remboursements.size(), 1);
    QCOMPARE(remboursements.front().valeur(QStringLiteral("montant_enc")).versReel(), montant.versReel());
    QCOMPARE(remboursements.front().valeur(QStringLiteral("mode")), Valeur(mode));
    QCOMPARE(remboursements.front().valeur(QStringLiteral("notes")), saisies ? Valeur(notes) : Valeur());
    // Only the kind of value is checked, since the moment of the write is not known in advance.
    QVERIFY(remboursements.front().valeur(QStringLiteral("date")).estHorodatage());
    const QList<Carte> sorties = documents(QStringLiteral("mouvements_tresorerie"));
    QCOMPARE(sorties.size(), 1);
    // The money's origin follows from the mode: "especes" leaves from "caisse" and "virement" from
    // "bancaire".
    QCOMPARE(sorties.front().valeur(QStringLiteral("source")), Valeur(source));
    QCOMPARE(sorties.front().valeur(QStringLiteral("destination")), Valeur(QStringLiteral("administration")));
    // The movement repeats the notes behind a fixed label, so "x" gives "Remboursement dette
    // fournisseur — x". Without notes the dash goes too.
    QCOMPARE(sorties.front().valeur(QStringLiteral("notes")),
             Valeur(saisies ? QStringLiteral("Remboursement dette fournisseur — ") + notes
                            : QStringLiteral("Remboursement dette fournisseur")));
    // A notification is raised when the debt step fails after the treasury exit, so a complete
    // repayment must leave none.
    QVERIFY(documents(QStringLiteral("notifications")).isEmpty());
}

// A cash repayment without an open session: the function's refusal, nothing written.
void TestDettesFournisseurs::refusDeLaTresorerie()
{
    // 400 is below the balance of 1000, so the repository's own check lets it through and the
    // refusal has to come from the treasury function.
    QCoro::Task<> tache = depot().enregistrerRemboursementDette(
        m_env->uid(), m_boutique, QStringLiteral("f1"), QStringLiteral("especes"), Nombre(400), std::nullopt);
    const auto e = echecDe<ErreurFonctionServeur>(std::move(tache));
    QVERIFY(e);
    QCOMPARE(e->code(), QStringLiteral("failed-precondition"));
    QCOMPARE(e->texte(),
             QStringLiteral(
                 "Aucune session de caisse ouverte : ouvrez une session avant un mouvement de caisse."));
    // The balance is untouched because the debt step comes after the treasury step and is not
    // reached.
    QCOMPARE(document(QStringLiteral("fournisseurs/f1"))->valeur(QStringLiteral("solde_dette_enc")),
             Valeur(1000));
    QVERIFY(documents(QStringLiteral("remboursements_dette")).isEmpty());
    QVERIFY(documents(QStringLiteral("mouvements_tresorerie")).isEmpty());
    QVERIFY(documents(QStringLiteral("notifications")).isEmpty());
}

// The treasury exit is recorded, then the balance is found lower than the repayment (lowered meanwhile,
// here by the exit itself): the debt step fails, an alert names the supplier, and the failure says not to
// repeat the repayment.
void TestDettesFournisseurs::detteEnAnomalie()
{
    // Captured by value in both lambdas below, because the inner one stays registered on the
    // server and runs later, when the repayment calls it.
    const QString fournisseur = chemin(QStringLiteral("fournisseurs/f1"));
    m_env->backend().serveur().executer([fournisseur](ServeurBackend& s) {
        // Registering under the same name puts this handler in the place of the real function. It
        // records no movement: it lowers the balance to 100 and reports success, which opens the
        // gap between the repository's two balance checks.
        s.services().fonctions().enregistrer(
            QStringLiteral("enregistrerMouvementTresorerie"),
            [fournisseur](ContexteFonction& contexte, const Valeur&) {
                Ecriture baisse;
                baisse.chemin = fournisseur;
                const QString champ = QStringLiteral("solde_dette_enc");
                baisse.champs = Carte{{champ, 100}};
                // The mask names the balance alone, so the write is aimed at that field and not at
                // the supplier's name or status.
                baisse.masque = QList<CheminChamp>{CheminChamp{{champ}, champ}};
                contexte.ecrire(std::move(baisse));
                // An ordinary result, not an error, makes the repository treat the exit as
                // recorded and go on to the debt.
                return Valeur(Carte());
            });
    });
    // 400 passes the first check against 1000, then fails the second against the 100 left by the
    // handler.
    QCoro::Task<> tache =
        depot().enregistrerRemboursementDette(m_env->uid(), m_boutique, QStringLiteral("f1"),
                                              QStringLiteral("virement"), Nombre(400), std::nullopt);
    const auto e = echecDe<ErreurFonctionServeur>(std::move(tache));
    // The real functions go back before the first check. A failing QVERIFY leaves the method at
    // once, and the server is shared, so the replacement would otherwise stay in place for the
    // tests that follow.
    m_env->backend().serveur().executer(
        [](ServeurBackend& s) { enregistrerFonctionsFinance(s.services().fonctions()); });
    QVERIFY(e);
    QCOMPARE(e->code(), QStringLiteral("failed-precondition"));
    // The text joins a fixed warning to the cause found by the debt step, which quotes the balance
    // as it stood then, 100 and not 1000.
    QCOMPARE(
        e->texte(),
        QStringLiteral("La sortie de trésorerie est enregistrée, mais la dette du fournisseur n'a PAS été "
                       "mise à jour. Ne recommencez pas le remboursement : ajustez manuellement ou "
                       "contactez le support. Le montant du remboursement (400) dépasse le solde de "
                       "dette actuel (100)."));
    // Still the handler's 100: the failed step took nothing off the balance, and the next check
    // shows it left no repayment record either.
    QCOMPARE(document(QStringLiteral("fournisseurs/f1"))->valeur(QStringLiteral("solde_dette_enc")),
             Valeur(100));
    QVERIFY(documents(QStringLiteral("remboursements_dette")).isEmpty());
    const QList<Carte> alertes = documents(QStringLiteral("notifications"));
    QCOMPARE(alertes.size(), 1);
    const Carte& alerte = alertes.front();
    QCOMPARE(alerte.valeur(QStringLiteral("type")), Valeur(QStringLiteral("alerte")));
    QCOMPARE(alerte.valeur(QStringLiteral("titre")),
             Valeur(QStringLiteral("Remboursement dette fournisseur en anomalie")));
    // The alert carries the failure's code and the supplier's id rather than the full message, so
    // these must stay in step with the error checked above.
    QCOMPARE(
        alerte.valeur(QStringLiteral("corps")),
        Valeur(QStringLiteral("Un mouvement de trésorerie de 400 a été enregistré pour un remboursement de "
                              "dette au fournisseur f1, mais la mise à jour de la dette a échoué "
                              "(failed-precondition). Vérifiez et ajustez manuellement si nécessaire.")));
    QCOMPARE(alerte.valeur(QStringLiteral("lien_fournisseur_id")), Valeur(QStringLiteral("f1")));
    QCOMPARE(alerte.valeur(QStringLiteral("lu")), Valeur(false));
    QVERIFY(alerte.valeur(QStringLiteral("date_creation")).estHorodatage());
}

// A supplier at 0 is left out, an inactive one that is owed is listed; the largest balance first.
void TestDettesFournisseurs::listeDesDettes()
{
    m_env->ecrireSurServeur(chemin(QStringLiteral("fournisseurs/f2")), fournisseur("Brasserie du Port", 0));
    m_env->ecrireSurServeur(chemin(QStringLiteral("fournisseurs/f3")),
                            fournisseur("Sodeco", 2500.5, "inactif"));
    DettesFournisseursListScreen ecran(*m_conteneur);
    ecran.resize(1366, 768);
    ecran.show();
    // Reads the labels afresh at each call, so that the retrying checks see the current state.
    // findChildren also returns hidden labels, hence the visibility test.
    const auto noms = [&ecran] {
        QStringList liste;
        for (QLabel* l : ecran.findChildren<QLabel*>(QStringLiteral("nomFournisseur")))
            if (l->isVisible())
                liste.append(l->text());
        return liste;
    };
    // Sodeco at 2500.5 comes before Éts Kamga at 1000. The extra parentheses keep the commas
    // inside the braces from being taken as separators between the macro's arguments.
    QTRY_COMPARE(noms(), (QStringList{QStringLiteral("Sodeco"), QStringLiteral("Éts Kamga")}));
    QStringList soldes;
    for (QLabel* l : ecran.findChildren<QLabel*>(QStringLiteral("soldeDette")))
        if (l->isVisible())
            soldes.append(l->text());
    // Balances are shown in whole units with halves rounded up: 2500.5 reads 2501.
    QCOMPARE(soldes, (QStringList{QStringLiteral("2501"), QStringLiteral("1000")}));
    capturerEcran(&ecran, QStringLiteral("dettes_fournisseurs"));
    // "ets" must find "Éts Kamga", so the search ignores both case and accents.
    saisirTexte(ecran.findChild<QLineEdit*>(), QStringLiteral("ets"));
    QTRY_COMPARE(noms(), QStringList{QStringLiteral("Éts Kamga")});
    QTest::mouseClick(ecran.findChild<QPushButton*>(QStringLiteral("ligneDette")), Qt::LeftButton);
    // The id in the location shows which supplier the click opened. The list was built by the test
    // and not by the router, so it stays alive for the steps below.
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/fournisseurs/f1/dette"));

    // With both balances at 0 while the screen is open, the list has to empty itself from the
    // changed documents, without being reopened.
    m_env->ecrireSurServeur(chemin(QStringLiteral("fournisseurs/f1")), fournisseur("Éts Kamga", 0));
    m_env->ecrireSurServeur(chemin(QStringLiteral("fournisseurs/f3")), fournisseur("Sodeco", 0, "inactif"));
    QTRY_VERIFY(ecran.findChild<QLabel*>(QStringLiteral("aucuneDette")));
    QCOMPARE(ecran.findChild<QLabel*>(QStringLiteral("aucuneDette"))->text(),
             QStringLiteral("Aucune dette fournisseur en cours."));
}

// Stored balances read in cents (EUR): a binary residue is no debt, a half unit shows rounded up.
void TestDettesFournisseurs::soldesEnUnitesMineures_data()
{
    QTest::addColumn<double>("solde");
    QTest::addColumn<bool>("endette");
    QTest::addColumn<QString>("texte");
    // In doubles this sum is about 5.6e-17 instead of 0. It comes to 0 cents, so the supplier must
    // not be listed as owed.
    QTest::newRow("résidu de 0.1 + 0.2 - 0.3") << 0.1 + 0.2 - 0.3 << false << "0";
    // 0.004 is 0.4 cent, which rounds to 0 cents.
    QTest::newRow("sous le demi-centime") << 0.004 << false << "0";
    // One cent is a debt although it displays as "0" in whole units: being owed is decided on the
    // cents and not on the text shown.
    QTest::newRow("un centime") << 0.01 << true << "0";
    // Rounded to cents first, this is 150, or 1.50, which shows as 2. Rounding the stored number
    // straight to whole units would give 1.
    QTest::newRow("demi unité sous résidu") << 1.4999999999999998 << true << "2";
}

void TestDettesFournisseurs::soldesEnUnitesMineures()
{
    QFETCH(double, solde);
    QFETCH(bool, endette);
    QFETCH(QString, texte);
    m_env->ecrireSurServeur(chemin(QStringLiteral("fournisseurs/f1")), fournisseur("Éts Kamga", solde));
    // A second supplier that is certainly owed gives the test a row to wait for. Without it, f1
    // missing from the list could simply mean that nothing had loaded yet.
    m_env->ecrireSurServeur(chemin(QStringLiteral("fournisseurs/f2")), fournisseur("Sodeco", 10));
    DettesFournisseursListScreen liste(*m_conteneur);
    liste.show();
    QTRY_VERIFY(liste.findChild<QPushButton*>(QStringLiteral("ligneDette")));
    QStringList lignes;
    for (QPushButton* l : liste.findChildren<QPushButton*>(QStringLiteral("ligneDette")))
        lignes.append(l->accessibleName());
    // The rows carry the supplier's id as accessible name. f2 comes first because 10 exceeds each
    // balance tried for f1.
    QCOMPARE(lignes, endette ? (QStringList{QStringLiteral("f2"), QStringLiteral("f1")}) : QStringList{"f2"});

    DetteFournisseurScreen ecran(*m_conteneur, QStringLiteral("f1"));
    ecran.show();
    QTRY_VERIFY(ecran.findChild<QLabel*>(QStringLiteral("soldeDette")));
    QCOMPARE(ecran.findChild<QLabel*>(QStringLiteral("soldeDette"))->text(), texte);
    // The repayment button exists exactly when the list shows the supplier as owed, so both
    // screens must apply the same rule.
    QCOMPARE(ecran.findChild<QAbstractButton*>(QStringLiteral("boutonRembourser")) != nullptr, endette);
}

// Clicks the repayment button once it appears and returns the dialogue once it is visible, or
// nullptr when either wait runs out. Callers check the pointer before using it and do not own it:
// the dialogue is found among the screen's children.
DialogueRemboursementDette* TestDettesFournisseurs::ouvrirDialogue(DetteFournisseurScreen& ecran)
{
    QAbstractButton* bouton = nullptr;
    if (!QTest::qWaitFor(
            [&] { return (bouton = ecran.findChild<QAbstractButton*>(QStringLiteral("boutonRembourser"))); }))
        return nullptr;
    QTest::mouseClick(bouton, Qt::LeftButton);
    DialogueRemboursementDette* dialogue = nullptr;
    // Being created is not enough, as the callers go on to type and click in the dialogue, so it
    // must also be on screen.
    if (!QTest::qWaitFor([&] {
            return (dialogue = ecran.findChild<DialogueRemboursementDette*>()) && dialogue->isVisible();
        }))
        return nullptr;
    return dialogue;
}

void TestDettesFournisseurs::dialogue_data()
{
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<QString>("erreur");
    // "2,5" is refused, so the decimal separator is the point, and 0 and -5 are refused because an
    // amount has to be positive.
    for (const char* invalide : {"abc", "0", "-5", "2,5", ""})
        QTest::newRow(invalide) << invalide << "Saisissez un montant valide.";
    // Well formed but half a unit above 1000, so it gets past the format check and meets the
    // balance check, which must not round it down first.
    QTest::newRow("au-delà du solde") << "1000.5"
                                      << "Le montant dépasse le solde actuel (1000).";
}

void TestDettesFournisseurs::dialogue()
{
    QFETCH(QString, saisie);
    QFETCH(QString, erreur);
    DetteFournisseurScreen ecran(*m_conteneur, QStringLiteral("f1"));
    ecran.resize(1366, 768);
    ecran.show();
    DialogueRemboursementDette* dialogue = ouvrirDialogue(ecran);
    QVERIFY(dialogue);
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("soldeActuel"))->text(),
             QStringLiteral("Solde actuel : 1000"));
    QVERIFY(dialogue->findChild<QLabel*>(QStringLiteral("avertissementCaisse"))->isVisible());
    auto* mode = dialogue->findChild<QComboBox*>(QStringLiteral("choixMode"));
    QCOMPARE(mode->currentText(), QStringLiteral("Espèces"));
    // Entry 2 is the bank transfer: the last test picks the same index and reads "Virement" in the
    // history. The till warning belongs to cash and must vanish with the change.
    mode->setCurrentIndex(2);
    QVERIFY(!dialogue->findChild<QLabel*>(QStringLiteral("avertissementCaisse"))->isVisible());
    saisirTexte(dialogue->findChild<AppTextField*>(QStringLiteral("champMontant"))->saisie(), saisie);
    QTest::mouseClick(dialogue->findChild<QAbstractButton*>(QStringLiteral("valider")), Qt::LeftButton);
    // Checked without waiting: the dialogue validates the entry on the spot and stays open, so the
    // user can correct it.
    QVERIFY(dialogue->isVisible());
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("erreurDialogue"))->text(), erreur);
    // Closes the dialogue before the screen that holds it is destroyed at the end of the method.
    dialogue->reject();
}

// A refusal of the repository reads "Erreur : Exception: ..." run together; then a repayment of the
// whole balance: the message, the history, and the button gone with the debt.
void TestDettesFournisseurs::remboursementDepuisLEcran()
{
    // The card must show 2 x 150.5 = 301. The direct charges of 99 are stored to show that they
    // are left out, as adding them would give 400.
    m_env->ecrireSurServeur(chemin(QStringLiteral("receptions/r1")),
                            Carte{{QStringLiteral("fournisseur_id"), QStringLiteral("f1")},
                                  {QStringLiteral("mode_paiement"), QStringLiteral("liquide_caisse")},
                                  {QStringLiteral("lignes"),
                                   Liste{Carte{{QStringLiteral("quantite_recue"), 2},
                                               {QStringLiteral("prix_achat_reel_enc"), 150.5},
                                               {QStringLiteral("charges_directes_totales_enc"), 99}}}}});
    DetteFournisseurScreen ecran(*m_conteneur, QStringLiteral("f1"));
    ecran.resize(1366, 768);
    ecran.show();
    QTRY_VERIFY(ecran.findChild<QWidget*>(QStringLiteral("carteReception")));
    QCOMPARE(ecran.findChild<QWidget*>(QStringLiteral("carteReception"))
                 ->findChild<QLabel*>(QStringLiteral("texteMontant"))
                 ->text(),
             QStringLiteral("301"));
    QCOMPARE(ecran.findChild<QLabel*>(QStringLiteral("aucunRemboursement"))->text(),
             QStringLiteral("Aucun remboursement enregistré."));

    // Opened while the balance is still 1000, so the dialogue accepts the 1000 typed below.
    DialogueRemboursementDette* dialogue = ouvrirDialogue(ecran);
    QVERIFY(dialogue);
    dialogue->findChild<QComboBox*>(QStringLiteral("choixMode"))->setCurrentIndex(2);
    saisirTexte(dialogue->findChild<AppTextField*>(QStringLiteral("champMontant"))->saisie(),
                QStringLiteral("1000"));
    // Meanwhile another device lowered the balance.
    m_env->ecrireSurServeur(chemin(QStringLiteral("fournisseurs/f1")), fournisseur("Éts Kamga", 600));
    QTest::mouseClick(dialogue->findChild<QAbstractButton*>(QStringLiteral("valider")), Qt::LeftButton);
    QTRY_VERIFY(ecran.findChild<QLabel*>(QStringLiteral("erreurEcran")));
    QCOMPARE(ecran.findChild<QLabel*>(QStringLiteral("erreurEcran"))->text(),
             QStringLiteral("Erreur : Exception: Le montant du remboursement (1000) dépasse le solde de "
                            "dette actuel (600)."));

    // The first attempt closed its dialogue and left the error on the screen, so the second starts
    // from a new one, with mode and amount entered again.
    dialogue = ouvrirDialogue(ecran);
    QVERIFY(dialogue);
    dialogue->findChild<QComboBox*>(QStringLiteral("choixMode"))->setCurrentIndex(2);
    saisirTexte(dialogue->findChild<AppTextField*>(QStringLiteral("champMontant"))->saisie(),
                QStringLiteral("600"));
    saisirTexte(dialogue->findChild<AppTextField*>(QStringLiteral("champNotes"))->saisie(),
                QStringLiteral("solde"));
    QTest::mouseClick(dialogue->findChild<QAbstractButton*>(QStringLiteral("valider")), Qt::LeftButton);
    QTRY_VERIFY(ecran.findChild<QWidget*>(QStringLiteral("carteRemboursement")));
    // 600 - 600 leaves nothing owed, so the button goes. This is waited for separately, since the
    // history card and the balance may not refresh together.
    QTRY_VERIFY(!ecran.findChild<QAbstractButton*>(QStringLiteral("boutonRembourser")));
    // The message of the refused attempt must not outlive a successful one.
    QVERIFY(!ecran.findChild<QLabel*>(QStringLiteral("erreurEcran")));
    QCOMPARE(ecran.findChild<QLabel*>(QStringLiteral("soldeDette"))->text(), QStringLiteral("0"));
    const QWidget* carte = ecran.findChild<QWidget*>(QStringLiteral("carteRemboursement"));
    QCOMPARE(carte->findChild<QLabel*>(QStringLiteral("texteMontant"))->text(), QStringLiteral("600"));
    // The mode comes first and the notes follow on a second line.
    QCOMPARE(carte->findChild<QLabel*>(QStringLiteral("texteDetail"))->text(),
             QStringLiteral("Virement\nsolde"));
    // The expected day comes from the container's clock, not directly from the system's, and is
    // written without leading zeros in day and month.
    QCOMPARE(
        carte->findChild<QLabel*>(QStringLiteral("texteDate"))->text(),
        m_conteneur->lire(horlogeProvider)->maintenantDateTime().date().toString(QStringLiteral("d/M/yyyy")));
    capturerEcran(&ecran, QStringLiteral("dette_fournisseur"));
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestDettesFournisseurs)
#include "test_dettes_fournisseurs.moc"
