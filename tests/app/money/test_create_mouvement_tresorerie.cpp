/*
 * Fills in the treasury movement form and checks the arguments it sends, then the movements and
 * balance that result. init puts a spy in place of the server function, so the argument tests read
 * the received calls from m_recus. Tests that need a stored movement register the real finance
 * functions again before opening the form. cleanup restores those functions for all tests,
 * whichever of the two they used.
 */
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/core/services/rest/configuration_rest.h"
#include "app/presentation/screens/money/create_mouvement_tresorerie_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/functions/money/fonctions_finance.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/ui/barre_message.h"
#include "tests/app/stock/fixture_operations_stock.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/proxy_coupure.h"
#include "tests/support/saisie_clavier.h"

// The treasury movement form driven as a user would; the server function spied on or real.
class TestCreateMouvementTresorerie : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void montantRefuse_data();
    void montantRefuse();
    void argumentsEnvoyes();
    void sourceEtDestination();
    void enregistrementReel();
    void reponsePerdue();
    void accesRestreint();

private:
    void ouvrir();
    void saisir(const QString& champ, const QString& texte);
    void choisirCompte(const QString& champ, const QString& cle);
    void enregistrer();
    QString texte(const QString& nom);
    QString message();

    std::unique_ptr<FixtureOperationsStock> m_f;
    std::unique_ptr<CreateMouvementTresorerieScreen> m_ecran;
    // Shared with the spy, which appends the arguments of each call it receives. init replaces the
    // list, so the counts in a test start from zero.
    std::shared_ptr<QList<Valeur>> m_recus;
};

void TestCreateMouvementTresorerie::initTestCase()
{
    m_f = std::make_unique<FixtureOperationsStock>();
}

void TestCreateMouvementTresorerie::init()
{
    m_f->nouvelleBoutique();
    m_f->ecrire(QStringLiteral("receptions/r1"),
                {{QStringLiteral("numero_bon_livraison_fournisseur"), "BL-1"}});
    // From here a submitted form reaches the spy and no movement is stored. A test that counts
    // movements or reads a balance must first put the real function back.
    m_recus = m_f->espionner(QStringLiteral("enregistrerMouvementTresorerie"));
}

void TestCreateMouvementTresorerie::cleanup()
{
    // The order matters: the screen goes first, then the real functions replace the spy, and the
    // fixture ends the shop last, while the server it is asked about still answers normally.
    m_ecran.reset();
    m_f->env().backend().serveur().executer(
        [](ServeurBackend& s) { enregistrerFonctionsFinance(s.services().fonctions()); });
    m_f->terminer();
}

// Replaces any screen opened earlier in the same test, which makes widget pointers taken from it
// invalid. The wait accepts either the amount field or the restricted access notice.
void TestCreateMouvementTresorerie::ouvrir()
{
    m_ecran = std::make_unique<CreateMouvementTresorerieScreen>(m_f->conteneur());
    m_ecran->resize(1366, 768);
    m_ecran->show();
    QTRY_VERIFY(m_ecran->findChild<QWidget*>(QStringLiteral("champMontant"))->isVisible() ||
                m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))->isVisible());
}

void TestCreateMouvementTresorerie::saisir(const QString& champ, const QString& texte)
{
    QLineEdit* saisie = m_ecran->findChild<AppTextField*>(champ)->saisie();
    saisie->clear();
    saisirTexte(saisie, texte);
}

void TestCreateMouvementTresorerie::choisirCompte(const QString& champ, const QString& cle)
{
    auto* choix = m_ecran->findChild<QComboBox*>(champ);
    // Accounts are found by their key, such as "bancaire". An account missing from the list gives
    // -1 and fails here, which also catches a destination excluded by the chosen source.
    const int index = choix->findData(cle);
    QVERIFY(index >= 0);
    choix->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, the signal Qt keeps for a choice made by the
    // user.
    emit choix->activated(index);
}

void TestCreateMouvementTresorerie::enregistrer()
{
    m_ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"))->click();
}

// Gives the first visible label of that name, or an empty string, which reponsePerdue relies on to
// check that an old error has gone.
QString TestCreateMouvementTresorerie::texte(const QString& nom)
{
    for (QLabel* l : m_ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            return l->text();
    return QString();
}

QString TestCreateMouvementTresorerie::message()
{
    auto* barre = m_ecran->window()->findChild<BarreMessage*>();
    return barre && barre->isVisible() ? barre->findChild<QLabel*>()->text() : QString();
}

void TestCreateMouvementTresorerie::montantRefuse_data()
{
    QTest::addColumn<QString>("montant");
    // 0.4 is above zero but still refused here, unlike in the expense form, which stores that
    // amount as typed.
    for (const char* m : {"0", "-5", "abc", "", "12,5", "0.4"})
        QTest::newRow(m) << QString::fromLatin1(m);
}

void TestCreateMouvementTresorerie::montantRefuse()
{
    QFETCH(QString, montant);
    ouvrir();
    saisir(QStringLiteral("champMontant"), montant);
    enregistrer();
    QCOMPARE(texte(QStringLiteral("erreur")), QStringLiteral("Saisissez un montant positif."));
    // The refusal happens in the form: the spy has received no call.
    QVERIFY(m_recus->isEmpty());
}

void TestCreateMouvementTresorerie::argumentsEnvoyes()
{
    // A shop concerned by VAT.
    BaseDocuments& d = m_f->env().kit().documents();
    // Merged into the shop document so that its other fields stay, and written before the form
    // opens because the VAT switch depends on it.
    attendre(d.fusionner(d.document(QStringLiteral("boutiques/") + m_f->boutique()),
                         Carte{{QStringLiteral("config_tva"), Carte{{QStringLiteral("tva_active"), true}}}}));
    ouvrir();
    // The exponent form is read as a number, so "1e3" must arrive as 1000.0. The blank notes below
    // must arrive as an empty value, not as two spaces.
    saisir(QStringLiteral("champMontant"), QStringLiteral("1e3"));
    saisir(QStringLiteral("champNotes"), QStringLiteral("  "));
    enregistrer();
    QTRY_COMPARE(m_recus->size(), 1);
    const Carte sansMotif = m_recus->back().carte();
    // The keys are compared in order. Notes and reception are sent even when empty, whereas
    // "motif" is left out altogether when there is none.
    QCOMPARE(sansMotif.cles(), (QStringList{"boutiqueId", "type", "source", "destination", "montant", "notes",
                                            "appareilId", "receptionLieeId"}));
    QCOMPARE(sansMotif.valeur(QStringLiteral("montant")), Valeur(1000.0));
    QCOMPARE(sansMotif.valeur(QStringLiteral("notes")), Valeur());
    QCOMPARE(sansMotif.valeur(QStringLiteral("receptionLieeId")), Valeur());

    // A reception chosen for an exit, then "Entrée": no reception sent.
    ouvrir();
    saisir(QStringLiteral("champMontant"), QStringLiteral("12.5"));
    emit m_ecran->findChild<SearchSelectField*>(QStringLiteral("champReception"))
        ->idChoisi(QStringLiteral("r1"));
    // Switching to an entry hides the reception field but the pick was already made. What counts
    // is that the hidden pick is not sent.
    m_ecran->findChild<PuceChoix*>(QStringLiteral("typeEntree"))->click();
    QVERIFY(!m_ecran->findChild<SearchSelectField*>(QStringLiteral("champReception"))->isVisible());
    enregistrer();
    QTRY_COMPARE(m_recus->size(), 2);
    QCOMPARE(m_recus->back().carte().valeur(QStringLiteral("type")), Valeur(QStringLiteral("entree")));
    QCOMPARE(m_recus->back().carte().valeur(QStringLiteral("receptionLieeId")), Valeur());

    // The VAT switch, offered for an exit to the administration, then hidden: no motive.
    ouvrir();
    saisir(QStringLiteral("champMontant"), QStringLiteral("5000"));
    choisirCompte(QStringLiteral("champDestination"), QStringLiteral("administration"));
    auto* tva = m_ecran->findChild<QCheckBox*>(QStringLiteral("interrupteurTva"));
    // The switch is waited for rather than checked at once, since it may appear a moment after the
    // destination is chosen.
    QTRY_VERIFY(tva->isVisible());
    tva->setChecked(true);
    emit m_ecran->findChild<SearchSelectField*>(QStringLiteral("champReception"))
        ->idChoisi(QStringLiteral("r1"));
    enregistrer();
    QTRY_COMPARE(m_recus->size(), 3);
    QCOMPARE(m_recus->back().carte().valeur(QStringLiteral("motif")), Valeur(QStringLiteral("tva_reversee")));
    QCOMPARE(m_recus->back().carte().valeur(QStringLiteral("receptionLieeId")), Valeur(QStringLiteral("r1")));
    ouvrir();
    saisir(QStringLiteral("champMontant"), QStringLiteral("5000"));
    choisirCompte(QStringLiteral("champDestination"), QStringLiteral("administration"));
    // Looked up again because the second ouvrir destroyed the screen that owned the previous
    // switch.
    tva = m_ecran->findChild<QCheckBox*>(QStringLiteral("interrupteurTva"));
    QTRY_VERIFY(tva->isVisible());
    tva->setChecked(true);
    m_ecran->findChild<PuceChoix*>(QStringLiteral("typeEntree"))->click();
    QVERIFY(!tva->isVisible());
    enregistrer();
    QTRY_COMPARE(m_recus->size(), 4);
    // The switch was ticked before being hidden, so its state alone must not decide: the key
    // itself has to be absent, not just empty.
    QVERIFY(!m_recus->back().carte().contient(QStringLiteral("motif")));
}

// The account chosen as source is left out of the destinations, so money cannot be moved from an
// account to itself. When "bancaire" becomes the source it leaves the list, and the selection that
// stood on it falls back to "caisse".
void TestCreateMouvementTresorerie::sourceEtDestination()
{
    ouvrir();
    auto* destinations = m_ecran->findChild<QComboBox*>(QStringLiteral("champDestination"));
    QCOMPARE(destinations->currentData().toString(), QStringLiteral("bancaire"));
    QCOMPARE(destinations->count(), 2);
    choisirCompte(QStringLiteral("champSource"), QStringLiteral("bancaire"));
    QCOMPARE(destinations->currentData().toString(), QStringLiteral("caisse"));
    QCOMPARE(destinations->findData(QStringLiteral("bancaire")), -1);
}

void TestCreateMouvementTresorerie::enregistrementReel()
{
    // Replaces the spy set by init, otherwise the movement would be noted in m_recus and not
    // stored.
    m_f->env().backend().serveur().executer(
        [](ServeurBackend& s) { enregistrerFonctionsFinance(s.services().fonctions()); });
    BaseDocuments& d = m_f->env().kit().documents();
    attendre(d.fusionner(d.document(QStringLiteral("boutiques/") + m_f->boutique()),
                         Carte{{QStringLiteral("config_caisse"), Carte{{QStringLiteral("mode"), "libre"}}}}));
    ouvrir();
    // The source is chosen before the destination because a change of source rebuilds the
    // destination list and can move its selection.
    choisirCompte(QStringLiteral("champSource"), QStringLiteral("bancaire"));
    choisirCompte(QStringLiteral("champDestination"), QStringLiteral("administration"));
    saisir(QStringLiteral("champMontant"), QStringLiteral("5000"));
    saisir(QStringLiteral("champNotes"), QStringLiteral(" Loyer "));
    enregistrer();
    QTRY_COMPARE(m_f->compter(QStringLiteral("mouvements_tresorerie")), 1);
    BaseDocuments& autre = m_f->env().autreClient().documents();
    const InstantaneDocument boutique = attendre(
        autre.lire(autre.document(QStringLiteral("boutiques/") + m_f->boutique()), SourceLecture::Serveur));
    // Nothing else was recorded in this new shop, so 5000 leaving the bank account brings its
    // balance to -5000.
    QCOMPARE(boutique.donnees().valeur(QStringLiteral("solde_bancaire_enc")), Valeur(-5000));
}

void TestCreateMouvementTresorerie::reponsePerdue()
{
    m_f->env().backend().serveur().executer(
        [](ServeurBackend& s) { enregistrerFonctionsFinance(s.services().fonctions()); });
    ProxyCoupure proxy(m_f->env().backend().options().urlBackend);
    ConfigurationRest::definirRacine(QUrl(proxy.racine()));
    // The whole text is compared: the connection error, then the warning that the operation may
    // already be recorded, which tells the user to check before trying again.
    const QString echec =
        QStringLiteral("Connexion impossible. Vérifiez votre réseau et réessayez. Vérifiez les "
                       "paiements et la trésorerie avant de réessayer : l'opération a "
                       "peut-être déjà été enregistrée.");
    // Both answers lost (the network layer sends a cut request once more), after the movement was stored.
    proxy.perdreReponses("enregistrerMouvementTresorerie", 2);
    ouvrir();
    choisirCompte(QStringLiteral("champSource"), QStringLiteral("bancaire"));
    choisirCompte(QStringLiteral("champDestination"), QStringLiteral("administration"));
    saisir(QStringLiteral("champMontant"), QStringLiteral("5000"));
    enregistrer();
    QTRY_COMPARE_WITH_TIMEOUT(texte(QStringLiteral("erreur")), echec, 20000);
    QCOMPARE(m_f->compter(QStringLiteral("mouvements_tresorerie")), 1);
    // Another amount is another operation, recorded besides the first.
    proxy.perdreReponses("enregistrerMouvementTresorerie", 2);
    // The two losses planned first are used up, so two more were requested for this new amount.
    saisir(QStringLiteral("champMontant"), QStringLiteral("700"));
    enregistrer();
    // The previous error must vanish as soon as the new attempt starts. The text expected next is
    // identical, so a leftover error would satisfy the wait at once and the count would be read
    // too early.
    QVERIFY(texte(QStringLiteral("erreur")).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(texte(QStringLiteral("erreur")), echec, 20000);
    QCOMPARE(m_f->compter(QStringLiteral("mouvements_tresorerie")), 2);
    // Pressing again with the same inputs sends the same operation: the backend answers its first result.
    enregistrer();
    // No loss is planned any more, so the answer arrives and the success message shows while the
    // number of movements stays at two.
    QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("Mouvement de trésorerie enregistré."), 20000);
    QCOMPARE(m_f->compter(QStringLiteral("mouvements_tresorerie")), 2);
    BaseDocuments& autre = m_f->env().autreClient().documents();
    const InstantaneDocument boutique = attendre(
        autre.lire(autre.document(QStringLiteral("boutiques/") + m_f->boutique()), SourceLecture::Serveur));
    // -5000 and -700 give -5700. A repeat of the second movement applied twice would give -6400,
    // which the count of movements alone might not reveal.
    QCOMPARE(boutique.donnees().valeur(QStringLiteral("solde_bancaire_enc")), Valeur(-5700));
}

void TestCreateMouvementTresorerie::accesRestreint()
{
    m_f->devenirEmploye(Carte{{QStringLiteral("gerer_tresorerie"), false}}, QStringLiteral("finance"));
    ouvrir();
    QTRY_COMPARE(texte(QStringLiteral("accesRestreint")), QStringLiteral("— Accès restreint —"));
    // The amount field exists but is hidden, so the user sees the notice without the form.
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("champMontant"))->isVisible());
}

// Creates the QApplication that the widgets need before running the tests.
QTEST_MAIN(TestCreateMouvementTresorerie)
#include "test_create_mouvement_tresorerie.moc"
