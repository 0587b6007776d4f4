/*
 * Runs the collaborator's home and distribution screens against an embedded backend, with the shop
 * search answered by a recorder that keeps the terms it receives. Before each test a dealer, two
 * shops and a collaborator with an envelope of 1000 are stored, and the collaborator is signed in.
 * A test then places one screen in a window with ouvrir, which must come before the other helpers
 * since they work on that screen. Searches, choices and amounts go through real key and mouse
 * events, and the outcome is read from the widgets, the router and the stored documents.
 */
#include <memory>
#include <mutex>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include "app/core/repositories/reseau/collaborateur_dealer_repository.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/reseau/collaborateur_dealer_accueil_screen.h"
#include "app/presentation/screens/reseau/collaborateur_dealer_distribuer_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{

// False has several causes: no such visible widget, a widget of another type, or a button without
// an action. A negated check therefore does not prove that the button is shown.
bool actif(QWidget* racine, const QString& nom)
{
    auto* b = qobject_cast<BoutonApp*>(visible(racine, nom));
    return b && b->aUneAction();
}

// Builds the dealer's whole document with only the status varying. Storing it again with "inactif"
// or "actif" is how the tests make the server refuse or accept a distribution.
Carte dealer(const char* statut)
{
    return Carte{{"type", "dealer"},
                 {"statut", statut},
                 {"statut_cycle_vie", "dealer"},
                 {"solde_credits_talvo_enc", 1000},
                 {"wallet_enc", 0}};
}

} // namespace

// The shop searches the distribution view sent, answered from two shops by name (on the backend's thread).
class RechercheBoutiques
{
public:
    Valeur repondre(const QString& terme)
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        // The term is recorded before the refusal below, so a refused search counts among those
        // received.
        m_termes.append(terme);
        if (terme.contains(QLatin1String("zz")))
            throw ErreurFonction(CodeStatut::PreconditionEchouee, QStringLiteral("Recherche refusée."));
        Liste resultats;
        // Matching ignores case and keeps this order: "Sal" gives both shops with Salon Awa at row
        // 0, "Awa" gives b1 alone, "Kiosque" gives an empty list.
        for (const auto& [id, nom] : {std::pair{"b1", "Salon Awa"}, std::pair{"b2", "Salon Bintou"}})
            if (QString::fromUtf8(nom).contains(terme, Qt::CaseInsensitive))
                resultats.push_back(Carte{{"id", id}, {"nom", nom}});
        return Carte{{"resultats", resultats}};
    }
    // Returns a copy made under the lock, since the test reads the list on its own thread while
    // the backend may be adding to it.
    QStringList termes() const
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        return m_termes;
    }

private:
    // Mutable so that the const reader can lock it too.
    mutable std::mutex m_mutex;
    QStringList m_termes;
};

// The collaborator's home and distribution view on the real backend.
class TestEspaceCollaborateurDealer final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void init();
    void cleanup();
    void accueilSuitLeDocument();
    void rechercheDifferee();
    void choixEtMontant();
    void cleGardeeApresEchec();
    void cleOublieeApresDejaTraitee();

private:
    void ouvrir(QWidget* ecran);
    void rechercher(const QString& terme);
    void choisir(int ligne);
    void saisirMontant(const QString& montant);
    void distribuer();

    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::shared_ptr<Routeur> m_routeur;
    std::unique_ptr<QWidget> m_fenetre;
    std::shared_ptr<RechercheBoutiques> m_recherche;
    // Not owned: the window is its parent and deletes it. It is valid from ouvrir until cleanup.
    QWidget* m_ecran = nullptr;
    QString m_dealer;
    // Identifier returned when the collaborator is created; it leads to the collaborator's
    // document and, below it, the recorded distributions.
    QString m_collaborateur;
};

// Prepares everything except the window. The order matters: the dealer's account and active
// document exist before the collaborator is created, the session then passes to the collaborator,
// and the search is replaced before any screen can call it.
void TestEspaceCollaborateurDealer::init()
{
    oublierReponsesPrevues();
    m_env = std::make_unique<EnvironnementBoutique>();
    SessionBackend& s = m_env->session();
    m_dealer = s.connecterNouveauCompte();
    s.semer(QStringLiteral("reseau/") + m_dealer, dealer("actif"));
    s.semer(QStringLiteral("boutiques/b1"), Carte{{"nom_enc", "Salon Awa"}});
    s.semer(QStringLiteral("boutiques/b2"), Carte{{"nom_enc", "Salon Bintou"}});
    CollaborateurDealerRepository depot(s.kit().documents());
    // The 1000 is the envelope the tests count from: the home shows it as "1 000", and a
    // distribution of 300 leaves 700.
    m_collaborateur =
        attendre(depot.creer({QStringLiteral("Moussa Diallo"), QStringLiteral("moussa@exemple.com"),
                              QStringLiteral("secret9"), QString(), 1000, true}));
    attendre(s.kit().auth().connecter(QStringLiteral("moussa@exemple.com"), QStringLiteral("secret9")));
    m_recherche = std::make_shared<RechercheBoutiques>();
    // The handler captures the shared pointer by value, so the recorder lives as long as the
    // registration even if the test lets go of its own.
    s.backend().serveur().executer([recherche = m_recherche](ServeurBackend& b) {
        b.services().fonctions().enregistrer(
            QStringLiteral("rechercherBoutiquesPourCredit"),
            [recherche](ContexteFonction&, const Valeur& donnees) {
                return recherche->repondre(donnees.carte().valeur(QStringLiteral("terme")).versTexte());
            });
    });
    // Blank pages are enough, because the router serves only to observe location and depth; the
    // screen under test lives in the test's own window.
    const auto page = [](const EtatNavigation&) { return new QWidget; };
    m_routeur = std::make_shared<Routeur>(
        std::vector<Route>{{QStringLiteral("/collaborateur-dealer"), page},
                           {QStringLiteral("/collaborateur-dealer/distribuer"), page},
                           {QStringLiteral("/mentions-legales"), page},
                           {QStringLiteral("/login"), page}},
        QStringLiteral("/login"));
    m_routeur->demarrer();
    // The override makes the screens navigate through this router, so the tests can read where a
    // click led.
    m_conteneur = m_env->nouveauConteneur({appRouterProvider.surchargerParValeur(m_routeur)});
}

// Takes things down from the user inward: the window and its screen first, then the container and
// the router, and the backend environment last because the container was made from it.
void TestEspaceCollaborateurDealer::cleanup()
{
    m_fenetre.reset();
    // Detached tasks may still be running after their screen is gone; they are left to finish
    // while the container and backend still exist.
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_conteneur.reset();
    m_routeur.reset();
    m_env.reset();
}

// Takes ownership of the screen by giving it to a new window. There is no layout, so the screen is
// sized by hand to fill it.
void TestEspaceCollaborateurDealer::ouvrir(QWidget* ecran)
{
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    m_ecran = ecran;
    m_ecran->setParent(m_fenetre.get());
    m_ecran->resize(m_fenetre->size());
    m_fenetre->show();
}

// The text goes in key by key, so the screen sees each intermediate text and its delay is put to
// work: "Sal" passes through "S" and "Sa".
void TestEspaceCollaborateurDealer::rechercher(const QString& terme)
{
    QLineEdit* saisie = m_ecran->findChild<AppTextField*>(QStringLiteral("rechercheBoutique"))->saisie();
    saisie->clear();
    QTest::keyClicks(saisie, terme);
}

void TestEspaceCollaborateurDealer::choisir(int ligne)
{
    auto* liste = m_ecran->findChild<QListWidget*>(QStringLiteral("resultatsBoutiques"));
    QTRY_VERIFY(liste->isVisible() && liste->count() > ligne);
    // The rows are painted in the list's viewport and visualItemRect uses its coordinates, so the
    // click goes there and not to the list itself.
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {},
                      liste->visualItemRect(liste->item(ligne)).center());
}

// Typed rather than set, so the field filters the characters as it does for a user.
void TestEspaceCollaborateurDealer::saisirMontant(const QString& montant)
{
    QLineEdit* saisie = m_ecran->findChild<AppTextField*>(QStringLiteral("montant"))->saisie();
    saisie->clear();
    QTest::keyClicks(saisie, montant);
}

// The answer is planned before the click, because the click is what asks for the confirmation.
// This returns without waiting for the server, so each caller waits for the effect it expects.
void TestEspaceCollaborateurDealer::distribuer()
{
    prevoirReponseConfirmation(true);
    QTest::mouseClick(visible(m_ecran, QStringLiteral("distribuer")), Qt::LeftButton);
}

// The figures, the ceiling and the suspension follow the collaborator's document with no action.
void TestEspaceCollaborateurDealer::accueilSuitLeDocument()
{
    ouvrir(new CollaborateurDealerAccueilScreen(*m_conteneur));
    // The document arrives asynchronously, hence the long wait. Once the envelope is shown, the
    // other figures are compared at once, as they come from the same document.
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("enveloppeRestante")), QStringLiteral("1 000"),
                              10000);
    QCOMPARE(texte(m_ecran, QStringLiteral("titreBarre")), QStringLiteral("Moussa Diallo"));
    QCOMPARE(texte(m_ecran, QStringLiteral("nbOperations")), QStringLiteral("0"));
    QCOMPARE(texte(m_ecran, QStringLiteral("derniereDistribution")), QStringLiteral("—"));
    QVERIFY(actif(m_ecran, QStringLiteral("distribuer")));
    QVERIFY(!visible(m_ecran, QStringLiteral("plafondAtteint")));
    capturerEcran(m_fenetre.get(), QStringLiteral("collaborateur_dealer_accueil"));
    QTest::mouseClick(visible(m_ecran, QStringLiteral("distribuer")), Qt::LeftButton);
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/collaborateur-dealer/distribuer"));

    SessionBackend& s = m_env->session();
    const QString chemin = QStringLiteral("collaborateurs_dealer/") + m_collaborateur;
    // Starts from the stored document so that the fields not changed here, such as the name, are
    // still there when it is stored again.
    Carte document = *s.lireStocke(chemin);
    document.inserer(QStringLiteral("enveloppe_restante_enc"), Valeur(0));
    document.inserer(QStringLiteral("total_distribue_enc"), Valeur(12500));
    s.semer(chemin, document);
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("plafondAtteint")),
                              QStringLiteral("Plafond atteint : demandez au dealer."), 10000);
    QCOMPARE(texte(m_ecran, QStringLiteral("totalDistribue")), QStringLiteral("12 500"));
    QVERIFY(!actif(m_ecran, QStringLiteral("distribuer")));

    // The envelope is still 0 in this copy, so the suspension is shown in place of the home even
    // with the ceiling reached. Signing out remains possible.
    document.inserer(QStringLiteral("statut"), Valeur(QStringLiteral("inactif")));
    s.semer(chemin, document);
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("accesSuspendu")),
                              QStringLiteral("Accès suspendu : contactez votre dealer."), 10000);
    QVERIFY(!visible(m_ecran, QStringLiteral("titreBarre")));
    QVERIFY(visible(m_ecran, QStringLiteral("seDeconnecter")));
    capturerEcran(m_fenetre.get(), QStringLiteral("collaborateur_dealer_suspendu"));
}

// One search for the text as it stands once typing stops; under 2 characters nothing is sent and the
// results are emptied; a refused search shows its message.
void TestEspaceCollaborateurDealer::rechercheDifferee()
{
    ouvrir(new CollaborateurDealerDistribuerScreen(*m_conteneur));
    rechercher(QStringLiteral("Sal"));
    auto* liste = m_ecran->findChild<QListWidget*>(QStringLiteral("resultatsBoutiques"));
    QTRY_COMPARE(liste->count(), 2);
    // Three keys were typed but one term was received, so "Sa" was never sent although it has the
    // two characters required.
    QCOMPARE(m_recherche->termes(), QStringList{QStringLiteral("Sal")});
    QCOMPARE(liste->item(0)->text(), QStringLiteral("Salon Awa"));

    // Two deletions in a row take "Sal" through "Sa" to "S". The second comes before the delay for
    // "Sa" has run out, and "S" is too short, so the recorder still holds one term.
    QTest::keyClick(m_ecran->findChild<AppTextField*>(QStringLiteral("rechercheBoutique"))->saisie(),
                    Qt::Key_Backspace);
    QTest::keyClick(m_ecran->findChild<AppTextField*>(QStringLiteral("rechercheBoutique"))->saisie(),
                    Qt::Key_Backspace);
    QTRY_VERIFY(!liste->isVisible());
    QCOMPARE(m_recherche->termes(), QStringList{QStringLiteral("Sal")});
    // A text too short to search must not be reported as a search that found nothing.
    QVERIFY(!visible(m_ecran, QStringLiteral("aucuneBoutique")));

    rechercher(QStringLiteral("Kiosque"));
    // Waits first for the request to arrive, then for its answer to be displayed.
    QTRY_COMPARE(m_recherche->termes().size(), 2);
    QTRY_COMPARE(texte(m_ecran, QStringLiteral("aucuneBoutique")),
                 QStringLiteral("Aucune boutique trouvée."));
    rechercher(QStringLiteral("zzz"));
    QTRY_COMPARE(texte(m_ecran, QStringLiteral("erreurRecherche")), QStringLiteral("Recherche refusée."));
    QCOMPARE(m_recherche->termes(), (QStringList{"Sal", "Kiosque", "zzz"}));
}

// The button needs a shop and an amount of 1 at least; the choice stays through another search.
void TestEspaceCollaborateurDealer::choixEtMontant()
{
    ouvrir(new CollaborateurDealerDistribuerScreen(*m_conteneur));
    rechercher(QStringLiteral("Awa"));
    choisir(0);
    QCOMPARE(texte(m_ecran, QStringLiteral("boutiqueChoisie")),
             QStringLiteral("Boutique choisie : Salon Awa"));
    // A shop is chosen but no amount has been typed yet, so the button has no action.
    QVERIFY(!actif(m_ecran, QStringLiteral("distribuer")));
    // "00" is refused by its value, not its text; the empty string checks the field once cleared
    // again.
    for (const QString& refuse : {QStringLiteral("0"), QString(), QStringLiteral("00")}) {
        saisirMontant(refuse);
        QVERIFY2(!actif(m_ecran, QStringLiteral("distribuer")), qPrintable(refuse));
    }
    saisirMontant(QStringLiteral("12a"));
    QCOMPARE(m_ecran->findChild<AppTextField*>(QStringLiteral("montant"))->texte(), QStringLiteral("12"));
    QVERIFY(actif(m_ecran, QStringLiteral("distribuer")));
    // The confirmation names the amount and the shop; cancelling sends nothing.
    saisirMontant(QStringLiteral("1200"));
    // Clicked directly instead of through distribuer, which would plan an answer; here the real
    // dialog has to open so that its message can be read.
    QTest::mouseClick(visible(m_ecran, QStringLiteral("distribuer")), Qt::LeftButton);
    // Guarded pointer, since the dialog may be deleted when it closes. The wait after the click
    // accepts either a deleted dialog or a hidden one.
    QPointer<QDialog> dialogue;
    QTRY_VERIFY((dialogue = m_ecran->findChild<QDialog*>(QStringLiteral("dialogueConfirmation"))));
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("messageConfirmation"))->text(),
             QStringLiteral("Distribuer 1 200 à Salon Awa ?"));
    QTest::mouseClick(dialogue->findChild<QWidget*>(QStringLiteral("boutonAnnuler")), Qt::LeftButton);
    QTRY_VERIFY(!dialogue || !dialogue->isVisible());
    // No key is pending, as the confirmation was cancelled before a first attempt.
    QVERIFY(!static_cast<CollaborateurDealerDistribuerScreen*>(m_ecran)->cleEnAttente());
    rechercher(QStringLiteral("Bintou"));
    QTRY_COMPARE(m_ecran->findChild<QListWidget*>(QStringLiteral("resultatsBoutiques"))->item(0)->text(),
                 QStringLiteral("Salon Bintou"));
    QCOMPARE(texte(m_ecran, QStringLiteral("boutiqueChoisie")),
             QStringLiteral("Boutique choisie : Salon Awa"));
    capturerEcran(m_fenetre.get(), QStringLiteral("collaborateur_dealer_distribuer"));
}

// After a refusal the same shop and amount send the same key, another amount a new one; on success the
// key is forgotten, the envelope left is told and the view gives way to the home, the screens below kept.
void TestEspaceCollaborateurDealer::cleGardeeApresEchec()
{
    SessionBackend& s = m_env->session();
    // The dealer is made inactive so that the server refuses, which leaves a key pending on the
    // screen.
    s.semer(QStringLiteral("reseau/") + m_dealer, dealer("inactif"));
    // Gives the router a home page below the distribution page, so there is somewhere to return to
    // on success.
    m_routeur->go(QStringLiteral("/collaborateur-dealer"));
    m_routeur->push(QStringLiteral("/collaborateur-dealer/distribuer"));
    auto* ecran = new CollaborateurDealerDistribuerScreen(*m_conteneur);
    ouvrir(ecran);
    rechercher(QStringLiteral("Awa"));
    choisir(0);
    saisirMontant(QStringLiteral("300"));
    distribuer();
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("erreurDistribution")),
                              QStringLiteral("Votre dealer n'est plus actif : distribution impossible."),
                              10000);
    const std::optional<QString> premiere = ecran->cleEnAttente();
    const QRegularExpression forme(QStringLiteral("^[A-Za-z0-9]{32}$"));
    QVERIFY(premiere && forme.match(*premiere).hasMatch());
    // The button has its action back after the refusal, so the same attempt can be repeated.
    QVERIFY(actif(m_ecran, QStringLiteral("distribuer")));

    // A cancelled confirmation sends nothing and keeps the key.
    prevoirReponseConfirmation(false);
    QTest::mouseClick(visible(m_ecran, QStringLiteral("distribuer")), Qt::LeftButton);
    QCOMPARE(ecran->cleEnAttente(), premiere);
    saisirMontant(QStringLiteral("250"));
    distribuer();
    // The key changes when the new attempt starts and the button regains its action when it ends.
    // Both are awaited, so the next amount is not typed during a call.
    QTRY_VERIFY(ecran->cleEnAttente() != premiere);
    QTRY_VERIFY(actif(m_ecran, QStringLiteral("distribuer")));
    saisirMontant(QStringLiteral("300"));
    distribuer();
    QTRY_VERIFY(actif(m_ecran, QStringLiteral("distribuer")));
    // Back at 300, the pending key is read again and is not assumed to be the first one, since 250
    // was tried in between. Only the immediate retry below must keep it.
    const QString cle = *ecran->cleEnAttente();
    distribuer();
    QTRY_VERIFY(actif(m_ecran, QStringLiteral("distribuer")));
    QCOMPARE(ecran->cleEnAttente(), std::optional(cle));

    s.semer(QStringLiteral("reseau/") + m_dealer, dealer("actif"));
    distribuer();
    // Success is seen from the location. The depth checked next tells a return to the existing
    // home from a second home placed on top.
    QTRY_COMPARE_WITH_TIMEOUT(m_routeur->emplacement(), QStringLiteral("/collaborateur-dealer"), 10000);
    QCOMPARE(m_routeur->profondeur(), 2);
    QVERIFY(!ecran->cleEnAttente());
    // 1000 less the 300 distributed leaves 700; the refused attempts at 300 and 250 took nothing
    // from the envelope.
    QCOMPARE(m_fenetre->findChild<BarreMessage*>()->texte(),
             QStringLiteral("Distribution effectuée. Il vous reste 700."));
    // The key is the identifier of the recorded distribution, so finding it at this path proves
    // that the successful attempt reused the key of the refused one.
    const auto enregistree =
        s.lireStocke(QStringLiteral("collaborateurs_dealer/%1/distributions/%2").arg(m_collaborateur, cle));
    QVERIFY(enregistree);
    QCOMPARE(enregistree->valeur("montant"), Valeur(300));
    // Exactly 300 although that amount was sent several times: one attempt was credited.
    QCOMPARE(s.lireStocke("boutiques/b1")->valeur("solde_credits_talvo_enc"), Valeur(300));
}

// A key the server already knows with other values is dropped: the next attempt sends a new one.
void TestEspaceCollaborateurDealer::cleOublieeApresDejaTraitee()
{
    SessionBackend& s = m_env->session();
    // The first attempt has to be refused for its key to remain pending, where the test can read
    // it.
    s.semer(QStringLiteral("reseau/") + m_dealer, dealer("inactif"));
    auto* ecran = new CollaborateurDealerDistribuerScreen(*m_conteneur);
    ouvrir(ecran);
    rechercher(QStringLiteral("Awa"));
    choisir(0);
    saisirMontant(QStringLiteral("100"));
    distribuer();
    QTRY_VERIFY_WITH_TIMEOUT(!texte(m_ecran, QStringLiteral("erreurDistribution")).isEmpty(), 10000);
    const QString premiere = *ecran->cleEnAttente();
    // Plants a distribution under the pending key with shop b2 and amount 5, whereas the screen
    // will resend b1 and 100. The server then finds the key already used for something else.
    s.semer(QStringLiteral("collaborateurs_dealer/%1/distributions/%2").arg(m_collaborateur, premiere),
            Carte{{"boutique_id", "b2"}, {"montant", 5}});
    s.semer(QStringLiteral("reseau/") + m_dealer, dealer("actif"));
    distribuer();
    // This waits for the exact message, because the error from the first refusal may still be
    // displayed when the attempt starts.
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("erreurDistribution")),
                              QStringLiteral("Cette opération a déjà été traitée avec d'autres valeurs."),
                              10000);
    QVERIFY(!ecran->cleEnAttente());
    // The shop was stored without a balance, so an empty value here shows that nothing was
    // credited.
    QCOMPARE(s.lireStocke("boutiques/b1")->valeur("solde_credits_talvo_enc"), Valeur());

    // The shop and the amount have not changed, so only a new key can let this attempt through.
    // The balance of 100 confirms a single credit.
    distribuer();
    QTRY_COMPARE_WITH_TIMEOUT(m_routeur->emplacement(), QStringLiteral("/collaborateur-dealer"), 10000);
    QCOMPARE(s.lireStocke("boutiques/b1")->valeur("solde_credits_talvo_enc"), Valeur(100));
}

QTEST_MAIN(TestEspaceCollaborateurDealer)
#include "test_espace_collaborateur_dealer.moc"
