#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSet>
#include <QTest>

#include "app/core/utils/texte/recherche_differee.h"
#include "app/data/repositories/reseau/reseau_repository.h"
#include "app/presentation/providers/reseau/reseau_repository_provider.h"
#include "app/presentation/screens/reseau/dialogue_crediter_boutique.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"

// What the backend's stand-ins received (on the backend's thread), the search terms whose answer is held
// back until released, and how many of the next credits are refused.
class EspionCredit
{
public:
    void rechercher(const QString& terme)
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        m_termes.append(terme);
    }
    // Returns a copy made under the lock, so a test can compare it while the backend goes on
    // adding terms.
    QStringList termes() const
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        return m_termes;
    }
    // To be called before the term is typed: a search that arrives before its term is held goes
    // straight through.
    void retenir(const QString& terme)
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        m_retenus.insert(terme);
    }
    void relacher(const QString& terme)
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        m_retenus.remove(terme);
    }
    void relacherTout()
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        m_retenus.clear();
    }
    // Asked again and again by a waiting search. The lock is held just for the lookup, which lets
    // relacher() in between two questions.
    bool estRetenu(const QString& terme) const
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        return m_retenus.contains(terme);
    }

    // False when the credit is to be refused.
    bool crediter(const Carte& donnees)
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        // Recorded before the decision, so a refused credit is listed in credits() too;
        // cleDOperation needs that to compare the key of a failure with that of the next attempt.
        m_credits.push_back(donnees);
        if (m_refusAVenir == 0)
            return true;
        --m_refusAVenir;
        return false;
    }
    // Sets the count to one instead of adding to it: two calls in a row still refuse a single
    // credit.
    void refuserLeProchain()
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        m_refusAVenir = 1;
    }
    std::vector<Carte> credits() const
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        return m_credits;
    }

private:
    // Guards all the fields below, which are used from the test's thread and from the backend's.
    // Mutable so that the const readers can lock it as well.
    mutable std::mutex m_mutex;
    QStringList m_termes;
    QSet<QString> m_retenus;
    std::vector<Carte> m_credits;
    int m_refusAVenir = 0;
};

namespace
{

// The stand-in search: one shop per term ("b-<term>", "Boutique <term>"); "panne" is refused. A held
// term waits, off the backend's loop, until released.
void remplacerRecherche(SessionBackend& s, std::shared_ptr<EspionCredit> espion)
{
    // The registry is changed by a task handed to the server instead of directly from the test.
    // Each function keeps its own shared pointer to the spy, so the spy lives as long as they do.
    s.backend().serveur().executer([espion](ServeurBackend& b) {
        // Two stages under the name of the real function: a coroutine that may wait, then a plain
        // function that computes the answer.
        b.services().fonctions().enregistrerPreparee(
            QStringLiteral("rechercherBoutiquesPourCredit"),
            [espion](RegistreFonctions::DemandePreparation demande) -> QCoro::Task<Valeur> {
                // Copied into the coroutine's own frame: a capture lives in the lambda object,
                // which may be gone by the time the coroutine resumes after a wait.
                const std::shared_ptr<EspionCredit> e = espion;
                const QString terme = demande.donnees.carte().valeur(QStringLiteral("terme")).versTexte();
                // Noted before the wait, so a test can tell that a held search has arrived while
                // its answer is still pending.
                e->rechercher(terme);
                // The coroutine is suspended between two checks and blocks no thread, so other
                // searches are answered meanwhile. reponsesTardivesIgnorees depends on this for
                // "abc" to overtake the held "ab".
                while (e->estRetenu(terme))
                    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
                co_return Valeur(true);
            },
            [](ContexteFonction&, const Valeur& donnees) -> Valeur {
                const QString terme = donnees.carte().valeur(QStringLiteral("terme")).versTexte();
                if (terme == QLatin1String("panne"))
                    throw ErreurFonction(CodeStatut::PreconditionEchouee,
                                         QStringLiteral("Recherche en panne."));
                const Carte boutique{{QStringLiteral("id"), QStringLiteral("b-") + terme},
                                     {QStringLiteral("nom"), QStringLiteral("Boutique ") + terme}};
                return Carte{{QStringLiteral("resultats"), Liste{Valeur(boutique)}}};
            });
    });
}

// Takes the place of the credit function: it answers an empty map, or throws when a refusal is
// pending. No balance moves, so a test that uses it can check only what was sent and what the view
// makes of the answer.
void remplacerCredit(SessionBackend& s, std::shared_ptr<EspionCredit> espion)
{
    s.backend().serveur().executer([espion](ServeurBackend& b) {
        b.services().fonctions().enregistrer(QStringLiteral("crediterCompteTalvo"),
                                             [espion](ContexteFonction&, const Valeur& donnees) -> Valeur {
                                                 if (!espion->crediter(donnees.carte()))
                                                     throw ErreurFonction(CodeStatut::PreconditionEchouee,
                                                                          QStringLiteral("Panne simulée."));
                                                 return Carte();
                                             });
    });
}

// Finds the field whether it is visible or not. The callers use the result without a null check,
// so the name must exist in the dialog.
AppTextField* champ(QWidget* dialogue, const QString& nom)
{
    return dialogue->findChild<AppTextField*>(nom);
}

// An empty text simply leaves the field cleared, which serves the row with no amount and the
// credits without notes.
void saisir(QWidget* dialogue, const QString& nom, const QString& texte)
{
    QLineEdit* saisie = champ(dialogue, nom)->saisie();
    saisie->clear();
    QTest::keyClicks(saisie, texte);
}

QStringList nomsAffiches(QWidget* dialogue)
{
    auto* liste = dialogue->findChild<QListWidget*>(QStringLiteral("resultatsBoutiques"));
    QStringList noms;
    // A hidden list counts as empty even if it still holds items. Visibility is taken relative to
    // the dialog, so the answer does not depend on the dialog itself being on screen.
    for (int i = 0; liste->isVisibleTo(dialogue) && i < liste->count(); ++i)
        noms.append(liste->item(i)->text());
    return noms;
}

void choisir(QWidget* dialogue, const QString& nom)
{
    auto* liste = dialogue->findChild<QListWidget*>(QStringLiteral("resultatsBoutiques"));
    const QList<QListWidgetItem*> items = liste->findItems(nom, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    // List items are not widgets, so the click goes to the viewport, at the centre of the item's
    // rectangle, which is expressed in the viewport's coordinates.
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(items.front()).center());
}

bool aucuneBoutique(QWidget* dialogue)
{
    return dialogue->findChild<QLabel*>(QStringLiteral("aucuneBoutique"))->isVisible();
}

// A text left in a hidden label does not count. Since isVisible() is false for all the children of
// a closed dialog, an accepted dialog gives an empty message too, which verifications() uses for
// its valid row.
QString message(QWidget* dialogue)
{
    auto* l = dialogue->findChild<QLabel*>(QStringLiteral("erreurDialogue"));
    return l->isVisible() ? l->text() : QString();
}

bool enRecherche(QWidget* dialogue)
{
    return dialogue->findChild<QProgressBar*>(QStringLiteral("indicateurRecherche"))->isVisible();
}

// True once the typed text has been waited for and its search has answered.
bool rechercheFinie(QWidget* dialogue)
{
    // Typing starts a delay, and the call leaves only when it ends. Both stages are checked,
    // because the indicator alone could be read before the search has even begun.
    return !dialogue->findChild<RechercheDifferee*>()->enAttente() && !enRecherche(dialogue);
}

void valider(QWidget* dialogue)
{
    QTest::mouseClick(dialogue->findChild<QWidget*>(QStringLiteral("valider")), Qt::LeftButton);
}

} // namespace

// The shop credit of the network home on the real backend: the search typed in its dialog, the checks,
// and the credit with its operation key.
class TestDialogueCrediterBoutique final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void init();
    void cleanup();
    void rechercheEtCreditDeBout();
    void attenteEtLongueurMinimale();
    void reponsesTardivesIgnorees();
    void rechercheEnEchec();
    void verifications_data();
    void verifications();
    void cleDOperation();
    void annulation();

private:
    // The default balance equals the 10000 seeded for the dealer in init().
    std::unique_ptr<DialogueCrediterBoutique> nouveauDialogue(Nombre solde = Nombre(qint64(10000)));
    DialogueCrediterBoutique* dialogueOuvert() const;
    void lancerCredit();
    // Runs one credit through the opened dialog: the shop found by its term, the amount and notes typed.
    IssueCreditBoutique crediter(const QString& terme, const QString& montant, const QString& notes = {});
    QString cle(size_t i) const;

    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<QWidget> m_fenetre;
    std::unique_ptr<CreditBoutiqueReseau> m_credit;
    std::shared_ptr<EspionCredit> m_espion;
    // Empty until the credit's coroutine ends. Shared with it, so that the slot stays valid for a
    // coroutine still running when the test lets go of its own pointer.
    std::shared_ptr<std::optional<IssueCreditBoutique>> m_issue;
    int m_confirmations = 0;
    QString m_dealer;
};

void TestDialogueCrediterBoutique::init()
{
    m_env = std::make_unique<EnvironnementBoutique>();
    SessionBackend& s = m_env->session();
    // Names that differ in case and accents: "épi" must find the first two and leave out the
    // third.
    s.semer(QStringLiteral("boutiques/b-alpha"),
            Carte{{"nom_enc", "Épicerie Alpha"}, {"proprietaire_uid", "p1"}});
    s.semer(QStringLiteral("boutiques/b-beta"),
            Carte{{"nom_enc", "EPICERIE Beta"}, {"proprietaire_uid", "p2"}});
    s.semer(QStringLiteral("boutiques/b-pain"),
            Carte{{"nom_enc", "Boulangerie"}, {"proprietaire_uid", "p3"}});
    m_dealer = s.connecterNouveauCompte();
    // The dealer's document is named after the account's uid, known only after signing in, hence
    // seeded last.
    s.semer(QStringLiteral("reseau/") + m_dealer, Carte{{"type", "dealer"},
                                                        {"statut", "actif"},
                                                        {"nom", "Dealer Un"},
                                                        {"solde_credits_talvo_enc", 10000}});
    // Made for each test, including those that keep the real functions, because cleanup() uses it
    // without a check.
    m_espion = std::make_shared<EspionCredit>();
    m_conteneur = m_env->nouveauConteneur();
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    // Must be on screen: isVisible() is true for a dialog's or message bar's parent chain only if
    // the window itself is shown.
    m_fenetre->show();
    m_credit = std::make_unique<CreditBoutiqueReseau>(*m_conteneur);
    m_confirmations = 0;
}

void TestDialogueCrediterBoutique::cleanup()
{
    // A search still held would never end, and the wait that follows would run to its limit.
    m_espion->relacherTout();
    // The detached credit works with raw pointers to the credit object, the window and the
    // counter, so nothing may be destroyed before the last task has ended.
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 10000);
    m_credit.reset();
    m_fenetre.reset();
    m_conteneur.reset();
    m_env.reset();
}

std::unique_ptr<DialogueCrediterBoutique> TestDialogueCrediterBoutique::nouveauDialogue(Nombre solde)
{
    // The search goes through the repository, so replacing the server function is enough to choose
    // its results. The lambda shares ownership of the repository, which therefore stays alive as
    // long as the dialog can search.
    const std::shared_ptr<ReseauRepository> reseau = m_conteneur->lire(reseauRepositoryProvider);
    auto dialogue = std::make_unique<DialogueCrediterBoutique>(
        solde, [reseau](QString terme) { return reseau->rechercherBoutiquesPourCredit(std::move(terme)); });
    // Shown without exec(), which would block here in its own event loop: the test gets the dialog
    // back at once and drives it.
    dialogue->show();
    return dialogue;
}

DialogueCrediterBoutique* TestDialogueCrediterBoutique::dialogueOuvert() const
{
    // Filtered by visibility, since a dialog closed by an earlier credit may still be a child of
    // the window when the next one opens; cleDOperation runs six credits on the same window.
    for (auto* d : m_fenetre->findChildren<DialogueCrediterBoutique*>())
        if (d->isVisible())
            return d;
    return nullptr;
}

void TestDialogueCrediterBoutique::lancerCredit()
{
    // A new slot for each credit, so that the outcome of the previous one cannot be taken for this
    // one's.
    m_issue = std::make_shared<std::optional<IssueCreditBoutique>>();
    // Captures nothing and receives everything as arguments. Arguments are copied into the
    // coroutine's frame, while captures would disappear with the lambda at the end of this
    // function, with the credit still waiting for the user.
    auto tache = [](CreditBoutiqueReseau* credit, QWidget* vue, int* confirmations,
                    std::shared_ptr<std::optional<IssueCreditBoutique>> issue) -> QCoro::Task<> {
        *issue = co_await credit->executer(vue, Nombre(qint64(10000)), [confirmations] { ++*confirmations; });
    };
    // Returns before the credit is over, which leaves the test free to play the user in the
    // dialog.
    lancerDetache(tache(m_credit.get(), m_fenetre.get(), &m_confirmations, m_issue));
}

IssueCreditBoutique
TestDialogueCrediterBoutique::crediter(const QString& terme, const QString& montant, const QString& notes)
{
    lancerCredit();
    DialogueCrediterBoutique* d = nullptr;
    // The QTRY macros contain a return without a value, which a function returning an outcome
    // cannot compile, hence the void lambda. A failure then leaves only the lambda, so it is
    // checked again right after.
    [&] { QTRY_VERIFY((d = dialogueOuvert())); }();
    if (!d)
        return {};
    saisir(d, QStringLiteral("champRecherche"), terme);
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!nomsAffiches(d).isEmpty(), 10000); }();
    // After a failed wait the list is still empty, and front() below needs an entry.
    if (QTest::currentTestFailed())
        return {};
    choisir(d, nomsAffiches(d).front());
    saisir(d, QStringLiteral("champMontant"), montant);
    saisir(d, QStringLiteral("champNotes"), notes);
    valider(d);
    [&] { QTRY_VERIFY_WITH_TIMEOUT(m_issue->has_value(), 10000); }();
    // If the wait ran out, the slot is still empty: a default outcome is returned, and the test is
    // already marked as failed.
    return m_issue->value_or(IssueCreditBoutique{});
}

// Counts from 0 in order of arrival, refused credits included. at() throws if fewer credits were
// received, instead of reading past the end.
QString TestDialogueCrediterBoutique::cle(size_t i) const
{
    return m_espion->credits().at(i).valeur(QStringLiteral("cleIdempotence")).versTexte();
}

// The real search finds shops accents and case aside; the chosen one is credited from the dealer's
// balance, once, and the view is told so.
void TestDialogueCrediterBoutique::rechercheEtCreditDeBout()
{
    lancerCredit();
    QTRY_VERIFY(dialogueOuvert());
    DialogueCrediterBoutique* d = dialogueOuvert();
    QCOMPARE(d->findChild<QLabel*>(QStringLiteral("soldeDisponible"))->text(),
             QStringLiteral("Solde de crédit Talvo disponible : 10000"));
    // setText() emits textChanged() but not textEdited(), so the search must react to a text set
    // by program as well as to typing.
    champ(d, QStringLiteral("champRecherche"))->saisie()->setText(QStringLiteral("épi"));
    QTRY_COMPARE_WITH_TIMEOUT(
        nomsAffiches(d), (QStringList{QStringLiteral("Épicerie Alpha"), QStringLiteral("EPICERIE Beta")}),
        10000);
    QVERIFY(!aucuneBoutique(d));
    choisir(d, QStringLiteral("EPICERIE Beta"));
    saisir(d, QStringLiteral("champMontant"), QStringLiteral("2500"));
    saisir(d, QStringLiteral("champNotes"), QStringLiteral("  Avance  "));
    capturerEcran(d, QStringLiteral("dialogue_crediter_boutique"));
    valider(d);
    QTRY_VERIFY_WITH_TIMEOUT(m_issue->has_value(), 10000);
    QCOMPARE((*m_issue)->genre, IssueCreditBoutique::Genre::Credite);
    QCOMPARE(m_confirmations, 1);
    SessionBackend& s = m_env->session();
    // The shop had no balance field, so 2500 is the credit alone; the dealer's 10000 less 2500
    // leaves 7500 below.
    QCOMPARE(
        s.lireStocke(QStringLiteral("boutiques/b-beta"))->valeur(QStringLiteral("solde_credits_talvo_enc")),
        Valeur(2500));
    QCOMPARE(
        s.lireStocke(QStringLiteral("reseau/") + m_dealer)->valeur(QStringLiteral("solde_credits_talvo_enc")),
        Valeur(7500));
    // This shop was in the results too but was not chosen: the field must not even have been
    // created.
    QVERIFY(!s.lireStocke(QStringLiteral("boutiques/b-alpha"))
                 ->contient(QStringLiteral("solde_credits_talvo_enc")));
    // The bar is looked for in the window and not in the dialog: the success message must be
    // visible once the dialog has closed.
    auto* barre = m_fenetre->findChild<BarreMessage*>();
    QVERIFY(barre && barre->isVisible());
    QCOMPARE(barre->texte(), QStringLiteral("Boutique créditée avec succès."));
}

// A term under 2 characters calls nothing and says nothing; typing on within the wait makes one call,
// with the whole term; the selection stays while the results change.
void TestDialogueCrediterBoutique::attenteEtLongueurMinimale()
{
    remplacerRecherche(m_env->session(), m_espion);
    auto d = nouveauDialogue();
    // Three characters typed, but only one once the spaces around it are removed, so still below
    // the minimum.
    saisir(d.get(), QStringLiteral("champRecherche"), QStringLiteral(" a "));
    QTRY_VERIFY(rechercheFinie(d.get()));
    // Worth checking only once the delay is over: earlier, an empty list would prove nothing.
    QVERIFY(m_espion->termes().isEmpty());
    QVERIFY(!aucuneBoutique(d.get()));

    // "ab" is long enough to be searched by itself; the "c" typed before the delay ends must
    // replace it, so the list of calls below holds "abc" and nothing else.
    saisir(d.get(), QStringLiteral("champRecherche"), QStringLiteral("ab"));
    QTest::keyClicks(champ(d.get(), QStringLiteral("champRecherche"))->saisie(), QStringLiteral("c"));
    QTRY_COMPARE_WITH_TIMEOUT(nomsAffiches(d.get()), QStringList{QStringLiteral("Boutique abc")}, 10000);
    QVERIFY(rechercheFinie(d.get()));
    QCOMPARE(m_espion->termes(), QStringList{QStringLiteral("abc")});

    choisir(d.get(), QStringLiteral("Boutique abc"));
    saisir(d.get(), QStringLiteral("champRecherche"), QStringLiteral("xy"));
    QTRY_COMPARE_WITH_TIMEOUT(nomsAffiches(d.get()), QStringList{QStringLiteral("Boutique xy")}, 10000);
    saisir(d.get(), QStringLiteral("champMontant"), QStringLiteral("100"));
    valider(d.get());
    // Read without polling: the click is delivered directly, and the checks and the closing happen
    // within it.
    QCOMPARE(d->result(), int(QDialog::Accepted));
    // The list shows only "Boutique xy" by now, yet the request carries the shop clicked earlier.
    QCOMPARE(d->demande().boutiqueId, QStringLiteral("b-abc"));
    QCOMPARE(d->demande().montant, Nombre(qint64(100)));
    // Notes left blank come out as an absent value, not as an empty text.
    QVERIFY(!d->demande().notes);
}

// Only the latest search's answer counts: an earlier one arriving late, one overtaken by erasing the
// term below 2 characters, and any answer after the dialog closed change nothing.
void TestDialogueCrediterBoutique::reponsesTardivesIgnorees()
{
    remplacerRecherche(m_env->session(), m_espion);
    m_espion->retenir(QStringLiteral("ab"));
    auto d = nouveauDialogue();
    saisir(d.get(), QStringLiteral("champRecherche"), QStringLiteral("ab"));
    // Waits for the call to have left. If "c" were typed sooner, the delay would merge both terms
    // into one search, and there would be no late answer to ignore.
    QTRY_COMPARE_WITH_TIMEOUT(m_espion->termes(), QStringList{QStringLiteral("ab")}, 10000);
    QVERIFY(enRecherche(d.get()));
    QTest::keyClicks(champ(d.get(), QStringLiteral("champRecherche"))->saisie(), QStringLiteral("c"));
    QTRY_COMPARE_WITH_TIMEOUT(nomsAffiches(d.get()), QStringList{QStringLiteral("Boutique abc")}, 10000);
    // Released only once the results of "abc" are shown, so the answer to "ab" is certain to come
    // second.
    m_espion->relacher(QStringLiteral("ab"));
    // With no task left, the late answer has been dealt with. Without this wait the next
    // comparison could pass simply because it came too early.
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 10000);
    QCOMPARE(nomsAffiches(d.get()), QStringList{QStringLiteral("Boutique abc")});

    m_espion->retenir(QStringLiteral("abcd"));
    QTest::keyClicks(champ(d.get(), QStringLiteral("champRecherche"))->saisie(), QStringLiteral("d"));
    QTRY_VERIFY_WITH_TIMEOUT(m_espion->termes().contains(QStringLiteral("abcd")), 10000);
    // Too short to start a search of its own, but it must still make the pending "abcd" obsolete.
    saisir(d.get(), QStringLiteral("champRecherche"), QStringLiteral("a"));
    // True while the server still holds "abcd": the dialog no longer waits for that answer.
    QTRY_VERIFY(rechercheFinie(d.get()));
    QVERIFY(nomsAffiches(d.get()).isEmpty());
    m_espion->relacher(QStringLiteral("abcd"));
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 10000);
    QVERIFY(nomsAffiches(d.get()).isEmpty());
    // Nothing was searched for "a", so saying that no shop was found would be wrong.
    QVERIFY(!aucuneBoutique(d.get()));

    m_espion->retenir(QStringLiteral("zz"));
    saisir(d.get(), QStringLiteral("champRecherche"), QStringLiteral("zz"));
    QTRY_VERIFY_WITH_TIMEOUT(m_espion->termes().contains(QStringLiteral("zz")), 10000);
    // Closes the dialog without destroying it, as the test owns it: the late answer reaches an
    // object that is alive but closed.
    d->reject();
    m_espion->relacher(QStringLiteral("zz"));
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 10000);
    // Counts the items themselves, because nomsAffiches() would also be empty for a hidden list
    // that had been filled.
    QCOMPARE(d->findChild<QListWidget*>(QStringLiteral("resultatsBoutiques"))->count(), 0);

    // Closing stops the wait of a term just typed.
    d->show();
    saisir(d.get(), QStringLiteral("champRecherche"), QStringLiteral("yy"));
    QVERIFY(d->findChild<RechercheDifferee*>()->enAttente());
    d->reject();
    QVERIFY(!d->findChild<RechercheDifferee*>()->enAttente());
}

// A failed search says so in the dialog, keeps the earlier results, and the next search clears it.
void TestDialogueCrediterBoutique::rechercheEnEchec()
{
    remplacerRecherche(m_env->session(), m_espion);
    auto d = nouveauDialogue();
    saisir(d.get(), QStringLiteral("champRecherche"), QStringLiteral("ab"));
    QTRY_COMPARE_WITH_TIMEOUT(nomsAffiches(d.get()), QStringList{QStringLiteral("Boutique ab")}, 10000);
    saisir(d.get(), QStringLiteral("champRecherche"), QStringLiteral("panne"));
    // The opening words are the dialog's; the message thrown by the server function is looked for
    // separately in what follows.
    QTRY_VERIFY_WITH_TIMEOUT(message(d.get()).startsWith(QStringLiteral("Recherche impossible : ")), 10000);
    QVERIFY(message(d.get()).contains(QStringLiteral("Recherche en panne.")));
    QCOMPARE(nomsAffiches(d.get()), QStringList{QStringLiteral("Boutique ab")});
    // A failure is not an empty result: the notice that no shop was found must stay hidden.
    QVERIFY(!aucuneBoutique(d.get()));
    saisir(d.get(), QStringLiteral("champRecherche"), QStringLiteral("cd"));
    QTRY_COMPARE_WITH_TIMEOUT(nomsAffiches(d.get()), QStringList{QStringLiteral("Boutique cd")}, 10000);
    QVERIFY(message(d.get()).isEmpty());
}

void TestDialogueCrediterBoutique::verifications_data()
{
    QTest::addColumn<bool>("choisie");
    QTest::addColumn<QString>("montant");
    // An empty expected message means that the dialog must accept the entry.
    QTest::addColumn<QString>("attendu");
    const QString invalide = QStringLiteral("Saisissez un montant valide.");
    // The amount is valid here, so only the missing shop can cause the refusal.
    QTest::newRow("sans boutique") << false << QStringLiteral("100")
                                   << QStringLiteral("Sélectionnez une boutique.");
    QTest::newRow("vide") << true << QString() << invalide;
    QTest::newRow("zéro") << true << QStringLiteral("0") << invalide;
    QTest::newRow("négatif") << true << QStringLiteral("-5") << invalide;
    // Refused for its comma, while the point in the next row is read as a decimal separator:
    // "10000.5" gets as far as the check against the balance.
    QTest::newRow("virgule") << true << QStringLiteral("12,5") << invalide;
    // Half a unit above the balance of 10000 is too much, while exactly 10000 passes in the last
    // row: the limit itself is allowed.
    QTest::newRow("au-delà du solde") << true << QStringLiteral("10000.5")
                                      << QStringLiteral("Le montant dépasse votre solde de crédit Talvo.");
    QTest::newRow("tout le solde") << true << QStringLiteral("10000") << QString();
}

void TestDialogueCrediterBoutique::verifications()
{
    QFETCH(bool, choisie);
    QFETCH(QString, montant);
    QFETCH(QString, attendu);
    remplacerRecherche(m_env->session(), m_espion);
    auto d = nouveauDialogue();
    if (choisie) {
        saisir(d.get(), QStringLiteral("champRecherche"), QStringLiteral("ab"));
        QTRY_COMPARE_WITH_TIMEOUT(nomsAffiches(d.get()), QStringList{QStringLiteral("Boutique ab")}, 10000);
        choisir(d.get(), QStringLiteral("Boutique ab"));
    }
    saisir(d.get(), QStringLiteral("champMontant"), montant);
    valider(d.get());
    QCOMPARE(message(d.get()), attendu);
    // A refused entry keeps the dialog open for correction; an accepted one closes it.
    QCOMPARE(d->isVisible(), !attendu.isEmpty());
}

// A failed credit keeps its key for the same shop and amount; another amount, another shop or a
// success make a new one. The server's refusal goes to the view as its message.
void TestDialogueCrediterBoutique::cleDOperation()
{
    remplacerRecherche(m_env->session(), m_espion);
    remplacerCredit(m_env->session(), m_espion);

    m_espion->refuserLeProchain();
    // Notes made only of spaces are sent as null, as checked below.
    IssueCreditBoutique issue = crediter(QStringLiteral("ab"), QStringLiteral("5000"), QStringLiteral("  "));
    QCOMPARE(issue.genre, IssueCreditBoutique::Genre::Echec);
    QCOMPARE(issue.message, QStringLiteral("Panne simulée."));
    const Carte premier = m_espion->credits().at(0);
    QCOMPARE(premier.valeur(QStringLiteral("cibleId")), Valeur(QStringLiteral("b-ab")));
    QCOMPARE(premier.valeur(QStringLiteral("typeCible")), Valeur(QStringLiteral("boutique")));
    QCOMPARE(premier.valeur(QStringLiteral("montant")), Valeur(5000));
    QVERIFY(premier.valeur(QStringLiteral("notes")).estNul());
    // The text form of a UUID without braces has 36 characters, and the one at index 14 gives its
    // version: 4, the random kind.
    QCOMPARE(cle(0).size(), 36);
    QCOMPARE(cle(0).at(14), QLatin1Char('4'));

    QCOMPARE(crediter(QStringLiteral("ab"), QStringLiteral("5000")).genre,
             IssueCreditBoutique::Genre::Credite);
    // The repeated key lets the server recognise a second attempt at the same credit, in case the
    // first had been carried out despite the failure reported.
    QCOMPARE(cle(1), cle(0));
    QCOMPARE(crediter(QStringLiteral("ab"), QStringLiteral("5000")).genre,
             IssueCreditBoutique::Genre::Credite);
    // Same shop and same amount, but the credit before this one succeeded: this is a new credit
    // and must not pass for a retry.
    QVERIFY(cle(2) != cle(1));

    m_espion->refuserLeProchain();
    QCOMPARE(crediter(QStringLiteral("ab"), QStringLiteral("300")).genre, IssueCreditBoutique::Genre::Echec);
    m_espion->refuserLeProchain();
    QCOMPARE(crediter(QStringLiteral("ab"), QStringLiteral("400")).genre, IssueCreditBoutique::Genre::Echec);
    // Both attempts failed, so only the change from 300 to 400 can explain the new key.
    QVERIFY(cle(4) != cle(3));
    QCOMPARE(crediter(QStringLiteral("cd"), QStringLiteral("400")).genre,
             IssueCreditBoutique::Genre::Credite);
    // The previous attempt failed with the same amount of 400, so here the change of shop alone
    // makes the key new.
    QVERIFY(cle(5) != cle(4));
    QCOMPARE(m_espion->credits().at(5).valeur(QStringLiteral("cibleId")), Valeur(QStringLiteral("b-cd")));
    // The callback runs for each credit confirmed in the dialog, refused ones included: three
    // successes and three failures.
    QCOMPARE(m_confirmations, 6);
}

// Cancelling calls nothing and does not tell the view to start.
void TestDialogueCrediterBoutique::annulation()
{
    // With the recording function in place, a credit sent by mistake would show up in the spy.
    remplacerCredit(m_env->session(), m_espion);
    lancerCredit();
    QTRY_VERIFY(dialogueOuvert());
    QTest::mouseClick(dialogueOuvert()->findChild<QWidget*>(QStringLiteral("annuler")), Qt::LeftButton);
    // Cancelling must also end the coroutine with an outcome, otherwise the caller would wait for
    // ever.
    QTRY_VERIFY(m_issue->has_value());
    QCOMPARE((*m_issue)->genre, IssueCreditBoutique::Genre::Annule);
    QCOMPARE(m_confirmations, 0);
    QVERIFY(m_espion->credits().empty());
}

QTEST_MAIN(TestDialogueCrediterBoutique)
#include "test_dialogue_crediter_boutique.moc"
