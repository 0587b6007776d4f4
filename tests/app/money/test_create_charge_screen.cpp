/*
 * Runs the expense form through its named widgets and checks both what it shows and what reaches
 * the server. Each test starts from a new shop that init seeds with a category, a reception and a
 * purchase order. The test then opens the form with ouvrir, fills it with saisir and choisir, and
 * clicks the main or the payment button. On-screen results are read with texte and message, stored
 * ones through the fixture or a second client. Saving and paying are asynchronous, so their
 * effects are awaited with the QTRY macros, while input refusals are compared right after the
 * click.
 */
#include <memory>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/core/services/rest/configuration_rest.h"
#include "app/data/models/money/app_charge.h"
#include "app/presentation/screens/money/create_charge_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/ui/barre_message.h"
#include "tests/app/stock/fixture_operations_stock.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/proxy_coupure.h"
#include "tests/support/saisie_clavier.h"

// The expense form and its payments, driven as a user would against the real backend.
class TestCreateChargeScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void validation_data();
    void validation();
    void creationPonctuelle();
    void documentLie();
    void modification();
    void paiements();
    void paiementReponsePerdue();
    void accesRestreint();

private:
    void ouvrir(std::optional<AppCharge> charge = std::nullopt);
    void saisir(const QString& champ, const QString& texte);
    void choisir(const QString& combo, const QString& valeur);
    QString texte(const QString& nom);
    QString message();
    AppCharge stockee(const QString& id);
    QList<Carte> charges();

    // One fixture serves the whole class, and init gives it a new shop before each test, so ids
    // such as c1 can be used again from one test to the next.
    std::unique_ptr<FixtureOperationsStock> m_f;
    // Built on the container of m_f and declared after it, so it is also destroyed first when the
    // test object goes away.
    std::unique_ptr<CreateChargeScreen> m_ecran;
};

void TestCreateChargeScreen::initTestCase()
{
    m_f = std::make_unique<FixtureOperationsStock>();
}

// Seeds what the tests later pick by id: cat1 for the category field, r1 for the reception linked
// in modification, bc1 for the purchase order chosen in documentLie. The displayed values (BL-1,
// BC-0001) are what those tests expect to read back.
void TestCreateChargeScreen::init()
{
    m_f->nouvelleBoutique();
    m_f->ecrire(QStringLiteral("categories_charges/cat1"),
                {{QStringLiteral("nom"), QStringLiteral("Loyer")}});
    m_f->ecrire(QStringLiteral("receptions/r1"),
                {{QStringLiteral("numero_bon_livraison_fournisseur"), "BL-1"}});
    m_f->ecrire(QStringLiteral("bons_commande/bc1"), {{QStringLiteral("numero_bc"), "BC-0001"}});
}

void TestCreateChargeScreen::cleanup()
{
    // The screen goes before the fixture ends the shop, because it was built on the fixture's
    // container.
    m_ecran.reset();
    m_f->terminer();
}

// Without an argument the form opens for a new expense; with one it opens on that expense. A test
// may call this several times: the new screen is built first, then the assignment destroys the
// previous one, so widget pointers taken before the call must not be used after it.
void TestCreateChargeScreen::ouvrir(std::optional<AppCharge> charge)
{
    m_ecran = std::make_unique<CreateChargeScreen>(m_f->conteneur(), std::move(charge));
    m_ecran->resize(1366, 768);
    m_ecran->show();
    // Either the label field or the restricted access notice ends the wait, so that accesRestreint
    // can use this helper too. Both widgets must exist whatever the user's rights, since both
    // pointers are followed.
    QTRY_VERIFY(m_ecran->findChild<QWidget*>(QStringLiteral("champLibelle"))->isVisible() ||
                m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))->isVisible());
}

void TestCreateChargeScreen::saisir(const QString& champ, const QString& texte)
{
    QLineEdit* saisie = m_ecran->findChild<AppTextField*>(champ)->saisie();
    // Emptied first, so that a prefilled amount, such as the 5000 of modification, does not mix
    // with the text typed next.
    saisie->clear();
    saisirTexte(saisie, texte);
}

void TestCreateChargeScreen::choisir(const QString& combo, const QString& valeur)
{
    auto* choix = m_ecran->findChild<QComboBox*>(combo);
    // The search goes by the data attached to the entry, for example "mensuelle", and not by the
    // wording shown to the user.
    const int index = choix->findData(valeur);
    QVERIFY(index >= 0);
    choix->setCurrentIndex(index);
    // QComboBox emits activated for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand for handlers connected to it.
    emit choix->activated(index);
}

// Several labels may bear the same name, as the payment lines do, so this returns the first
// visible one. An empty result means that no such label is visible or that its text is empty.
QString TestCreateChargeScreen::texte(const QString& nom)
{
    for (QLabel* l : m_ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            return l->text();
    return QString();
}

// An absent bar and a hidden one both give an empty string, which lets QTRY_COMPARE poll this
// before the bar has appeared.
QString TestCreateChargeScreen::message()
{
    auto* barre = m_ecran->window()->findChild<BarreMessage*>();
    return barre && barre->isVisible() ? barre->findChild<QLabel*>()->text() : QString();
}

// Turns the server's copy into the model that ouvrir expects, with the fixture's clock supplying
// the current time.
AppCharge TestCreateChargeScreen::stockee(const QString& id)
{
    return AppCharge::depuisFirestore(id, m_f->lireServeur(QStringLiteral("charges/") + id),
                                      m_f->horloge().maintenantDateTime());
}

QList<Carte> TestCreateChargeScreen::charges()
{
    // Read through another client and from the server, so the list shows what was really stored
    // and not what the form's own client holds locally.
    BaseDocuments& d = m_f->env().autreClient().documents();
    const InstantaneRequete lues = attendre(
        d.lire(RequeteCloud(d.collection(m_f->chemin(QStringLiteral("charges")))), SourceLecture::Serveur));
    QList<Carte> liste;
    for (const InstantaneDocument& doc : lues.documents)
        liste.append(doc.donnees());
    return liste;
}

// The rows fix the order of the checks. The first has a blank label, a bad amount and no category,
// yet expects the label error; the last has a good label and amount, so only the category is left
// to complain about.
void TestCreateChargeScreen::validation_data()
{
    QTest::addColumn<QString>("libelle");
    QTest::addColumn<QString>("montant");
    QTest::addColumn<bool>("categorie");
    QTest::addColumn<QString>("erreur");
    const QString montantInvalide = QStringLiteral("Saisissez un montant valide.");
    QTest::newRow("libellé vide") << " "
                                  << "abc" << false << "Le libellé est obligatoire.";
    // A decimal comma and a space between thousands are refused, so 12.5 passes where "12,5" does
    // not.
    for (const char* m : {"0", "-1", "abc", "12,5", "1 000"})
        QTest::newRow(m) << "Loyer" << QString::fromLatin1(m) << true << montantInvalide;
    QTest::newRow("sans catégorie") << "Loyer"
                                    << "12.5" << false << "Sélectionnez une catégorie.";
}

void TestCreateChargeScreen::validation()
{
    QFETCH(QString, libelle);
    QFETCH(QString, montant);
    QFETCH(bool, categorie);
    QFETCH(QString, erreur);
    ouvrir();
    // For a new expense the payment section is not merely hidden: findChild returns null, so it
    // was not created.
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("sectionPaiement")));
    saisir(QStringLiteral("champLibelle"), libelle);
    saisir(QStringLiteral("champMontant"), montant);
    // Emitting the field's own signal stands for a pick in the search list, without having to open
    // it and wait for results.
    if (categorie)
        emit m_ecran->findChild<SearchSelectField*>(QStringLiteral("champCategorie"))
            ->idChoisi(QStringLiteral("cat1"));
    m_ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"))->click();
    // Compared without waiting: the refusal is shown during the click itself, before anything is
    // sent.
    QCOMPARE(texte(QStringLiteral("erreur")), erreur);
    QVERIFY(charges().isEmpty());
}

void TestCreateChargeScreen::creationPonctuelle()
{
    ouvrir();
    // The spaces around the label are there to be trimmed: the stored value is expected to be
    // "Loyer".
    saisir(QStringLiteral("champLibelle"), QStringLiteral(" Loyer "));
    saisir(QStringLiteral("champMontant"), QStringLiteral("12.5"));
    emit m_ecran->findChild<SearchSelectField*>(QStringLiteral("champCategorie"))
        ->idChoisi(QStringLiteral("cat1"));
    choisir(QStringLiteral("choixFrequence"), QStringLiteral("journaliere"));
    // The first label inside the field is its caption, which follows the chosen frequency.
    QCOMPARE(m_ecran->findChild<AppTextField*>(QStringLiteral("champMontant"))->findChild<QLabel*>()->text(),
             QStringLiteral("Montant par jour"));
    choisir(QStringLiteral("choixFrequence"), QStringLiteral("mensuelle"));
    // This pointer stays usable across the frequency changes because they only show or hide the
    // button; the next ouvrir destroys it with its screen.
    auto* fin = m_ecran->findChild<QPushButton*>(QStringLiteral("boutonFin"));
    QCOMPARE(fin->text(), QStringLiteral("Fin (optionnel — laisser vide = récurrente indéfiniment)"));
    capturerEcran(m_ecran.get(), QStringLiteral("charge_nouvelle"));
    choisir(QStringLiteral("choixFrequence"), QStringLiteral("ponctuelle"));
    QVERIFY(!fin->isVisible());
    QCOMPARE(texte(QStringLiteral("notePonctuelle")),
             QStringLiteral("Une charge ponctuelle s'applique une seule fois, à sa date de début."));
    m_ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"))->click();
    QTRY_COMPARE(charges().size(), 1);
    // A copy, so the checks at the end of the test still concern this first expense after the
    // second one has been stored.
    const Carte c = charges().front();
    QCOMPARE(c.valeur(QStringLiteral("libelle")), Valeur(QStringLiteral("Loyer")));
    QCOMPARE(c.valeur(QStringLiteral("montant_enc")), Valeur(12.5));

    // Below the currency's smallest unit, an amount is still taken as typed.
    ouvrir();
    saisir(QStringLiteral("champLibelle"), QStringLiteral("Timbre"));
    saisir(QStringLiteral("champMontant"), QStringLiteral("0.4"));
    emit m_ecran->findChild<SearchSelectField*>(QStringLiteral("champCategorie"))
        ->idChoisi(QStringLiteral("cat1"));
    m_ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"))->click();
    QTRY_COMPARE(charges().size(), 2);
    // The query sets no order, so the second expense cannot be found by its position; the amounts
    // are gathered and searched instead.
    QList<Valeur> montants;
    for (const Carte& charge : charges())
        montants.append(charge.valeur(QStringLiteral("montant_enc")));
    QVERIFY(montants.contains(Valeur(0.4)));
    QCOMPARE(c.valeur(QStringLiteral("frequence")), Valeur(QStringLiteral("ponctuelle")));
    // A one-off expense ends on the day it starts, although its end button is hidden. The form
    // copies the start into date_fin instead of leaving it empty.
    QCOMPARE(c.valeur(QStringLiteral("date_fin")), c.valeur(QStringLiteral("date_debut")));
    QVERIFY(c.valeur(QStringLiteral("date_debut")).estHorodatage());
    QCOMPARE(c.valeur(QStringLiteral("mode_paiement")), Valeur(QStringLiteral("administration")));
    QCOMPARE(c.valeur(QStringLiteral("notes")), Valeur());
}

void TestCreateChargeScreen::documentLie()
{
    // Built in memory and not written to the server: the opening state of the link fields depends
    // on the model given to the form.
    AppCharge production;
    production.id = QStringLiteral("c1");
    production.libelle = QStringLiteral("Gaz");
    production.documentLieType = QStringLiteral("production");
    production.documentLieId = QStringLiteral("p1");
    ouvrir(production);
    QVERIFY(!m_ecran->findChild<QComboBox*>(QStringLiteral("choixDocumentLie"))->isEnabled());
    QVERIFY(texte(QStringLiteral("noteProduction"))
                .startsWith(QStringLiteral("Cette dépense est liée à une production")));

    // A link type that the list does not offer still has to be shown, so it appears as an entry
    // carrying its raw name, and the choice stays locked as it does for a production.
    AppCharge prestation = production;
    prestation.documentLieType = QStringLiteral("prestation");
    ouvrir(prestation);
    auto* types = m_ecran->findChild<QComboBox*>(QStringLiteral("choixDocumentLie"));
    QCOMPARE(types->currentText(), QStringLiteral("Autre document (prestation)"));
    QVERIFY(!types->isEnabled());

    ouvrir();
    choisir(QStringLiteral("choixDocumentLie"), QStringLiteral("bon_commande"));
    auto* bon = m_ecran->findChild<SearchSelectField*>(QStringLiteral("champBonCommandeLie"));
    QVERIFY(bon->isVisible());
    emit bon->idChoisi(QStringLiteral("bc1"));
    QCOMPARE(bon->texteAffiche(), QStringLiteral("BC-0001"));
    // Changing the type swaps the visible search field and drops the chosen document. Coming back
    // to the purchase order shows the placeholder again, not BC-0001, so an earlier pick cannot
    // return unnoticed.
    choisir(QStringLiteral("choixDocumentLie"), QStringLiteral("reception"));
    auto* reception = m_ecran->findChild<SearchSelectField*>(QStringLiteral("champReceptionLiee"));
    QVERIFY(reception->isVisible() && !bon->isVisible());
    QCOMPARE(reception->texteAffiche(), QStringLiteral("Rechercher..."));
    choisir(QStringLiteral("choixDocumentLie"), QStringLiteral("bon_commande"));
    QCOMPARE(bon->texteAffiche(), QStringLiteral("Rechercher..."));
}

void TestCreateChargeScreen::modification()
{
    // The seeded payment mode, linked reception and cost flag are not touched by the test, which
    // shows what a save does to fields the user left alone.
    m_f->ecrire(QStringLiteral("charges/c1"),
                {{QStringLiteral("libelle"), QStringLiteral("Transport")},
                 {QStringLiteral("montant_enc"), 5000},
                 {QStringLiteral("frequence"), QStringLiteral("ponctuelle")},
                 {QStringLiteral("categorie"), QStringLiteral("cat1")},
                 {QStringLiteral("date_debut"),
                  Horodatage::depuisQDateTime(QDateTime(QDate(2025, 3, 5), QTime(0, 0)))},
                 {QStringLiteral("mode_paiement"), QStringLiteral("liquide_caisse")},
                 {QStringLiteral("document_lie_type"), QStringLiteral("reception")},
                 {QStringLiteral("document_lie_id"), QStringLiteral("r1")},
                 {QStringLiteral("utilise_pour_calcul_cout"), true},
                 {QStringLiteral("modif_timestamp"), Horodatage::depuisMicrosecondes(1741132800123456)}});
    ouvrir(stockee(QStringLiteral("c1")));
    QCOMPARE(m_ecran->findChild<AppTextField*>(QStringLiteral("champMontant"))->texte(),
             QStringLiteral("5000"));
    QCOMPARE(m_ecran->findChild<QPushButton*>(QStringLiteral("boutonDebut"))->text(),
             QStringLiteral("Début : 5/3/2025"));
    // The expense holds only the id r1; the delivery number BL-1 comes from the reception
    // document, hence the wait.
    QTRY_COMPARE(m_ecran->findChild<SearchSelectField*>(QStringLiteral("champReceptionLiee"))->texteAffiche(),
                 QStringLiteral("BL-1"));
    saisir(QStringLiteral("champMontant"), QStringLiteral("6000"));
    m_ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"))->click();
    QTRY_COMPARE(m_f->lireServeur(QStringLiteral("charges/c1")).valeur(QStringLiteral("montant_enc")),
                 Valeur(6000));
    // Read again once the new amount has arrived. Changing only the amount keeps the link and the
    // cost flag, but sets the payment mode to "administration" in place of "liquide_caisse" and
    // records the current user as author.
    const Carte c = m_f->lireServeur(QStringLiteral("charges/c1"));
    QCOMPARE(c.valeur(QStringLiteral("mode_paiement")), Valeur(QStringLiteral("administration")));
    QCOMPARE(c.valeur(QStringLiteral("utilise_pour_calcul_cout")), Valeur(true));
    QCOMPARE(c.valeur(QStringLiteral("document_lie_id")), Valeur(QStringLiteral("r1")));
    QCOMPARE(c.valeur(QStringLiteral("auteur_id")), Valeur(m_f->env().uid()));
    QTRY_COMPARE(message(), QStringLiteral("Charge modifiée."));
}

void TestCreateChargeScreen::paiements()
{
    m_f->ecrire(QStringLiteral("charges/c1"), {{QStringLiteral("libelle"), QStringLiteral("Loyer")},
                                               {QStringLiteral("montant_enc"), 50000}});
    ouvrir(stockee(QStringLiteral("c1")));
    QTRY_COMPARE(texte(QStringLiteral("aucunPaiement")), QStringLiteral("Aucun paiement enregistré."));
    auto* payer = m_ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPaiement"));
    // Each refused amount leaves the payment unsent, so the 1500 entered below is the first one
    // recorded.
    for (const char* montant : {"0", "-5", "abc", "1 000"}) {
        saisir(QStringLiteral("champMontantPaiement"), QString::fromLatin1(montant));
        payer->click();
        QCOMPARE(texte(QStringLiteral("erreurPaiement")), QStringLiteral("Saisissez un montant positif."));
    }
    saisir(QStringLiteral("champMontantPaiement"), QStringLiteral("1500"));
    choisir(QStringLiteral("choixModePaiement"), QStringLiteral("virement_bancaire"));
    payer->click();
    QTRY_COMPARE(message(), QStringLiteral("Paiement enregistré."));
    // Only the start of the line is compared: the amount, then the mode by its displayed name.
    // What follows the last dash is left open.
    QTRY_VERIFY(
        texte(QStringLiteral("lignePaiement")).startsWith(QStringLiteral("1500 — Virement bancaire — ")));
    // The amount is emptied after a success, so a second click does not repeat the payment by
    // accident.
    QCOMPARE(m_ecran->findChild<AppTextField*>(QStringLiteral("champMontantPaiement"))->texte(), QString());
}

void TestCreateChargeScreen::paiementReponsePerdue()
{
    m_f->ecrire(QStringLiteral("charges/c1"), {{QStringLiteral("libelle"), QStringLiteral("Loyer")},
                                               {QStringLiteral("montant_enc"), 50000}});
    ProxyCoupure proxy(m_f->env().backend().options().urlBackend);
    // Sends the form's backend calls through the proxy, which can then withhold answers. It is set
    // before the screen opens so that its calls take this route.
    ConfigurationRest::definirRacine(QUrl(proxy.racine()));
    // The network layer sends a request once more when its answer is cut: both answers are lost, after
    // the payment was recorded.
    proxy.perdreReponses("enregistrerPaiementCharge", 2);
    ouvrir(stockee(QStringLiteral("c1")));
    auto* payer = m_ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPaiement"));
    saisir(QStringLiteral("champMontantPaiement"), QStringLiteral("1500"));
    payer->click();
    // Two attempts must fail before the error shows, hence a limit longer than the five seconds
    // QTRY_VERIFY allows by default.
    QTRY_VERIFY_WITH_TIMEOUT(!texte(QStringLiteral("erreurPaiement")).isEmpty(), 20000);
    QVERIFY2(texte(QStringLiteral("erreurPaiement"))
                 .endsWith(QStringLiteral(" Vérifiez les paiements et la trésorerie avant de réessayer : "
                                          "l'opération a peut-être déjà été enregistrée.")),
             qPrintable(texte(QStringLiteral("erreurPaiement"))));
    // The request was sent twice but recorded once, so the repeat was recognised as the same
    // operation.
    QCOMPARE(m_f->compter(QStringLiteral("charges/c1/paiements")), 1);
    // Pressing again sends the same operation: the backend answers its first result.
    payer->click();
    // The amount is not typed again: the failed attempt left 1500 in the field, and the unchanged
    // input keeps the identity of the operation. Both planned losses are used up, so this answer
    // arrives.
    QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("Paiement enregistré."), 20000);
    QCOMPARE(m_f->compter(QStringLiteral("charges/c1/paiements")), 1);
    QTRY_COMPARE(m_ecran->findChildren<QLabel*>(QStringLiteral("lignePaiement")).size(), 1);
    // Once it succeeded, the same inputs are a new payment.
    saisir(QStringLiteral("champMontantPaiement"), QStringLiteral("1500"));
    // The same 1500 now counts as a second payment, because the success closed the previous
    // operation. Without that, a genuine second instalment of equal amount would be swallowed as a
    // repeat.
    payer->click();
    QTRY_COMPARE(m_f->compter(QStringLiteral("charges/c1/paiements")), 2);
}

void TestCreateChargeScreen::accesRestreint()
{
    // The right is withdrawn before the form opens, while the role stays "finance", so it is the
    // missing right that closes the form and not the role.
    m_f->devenirEmploye(Carte{{QStringLiteral("saisir_charges_globales"), false}}, QStringLiteral("finance"));
    ouvrir();
    QTRY_COMPARE(texte(QStringLiteral("accesRestreint")), QStringLiteral("— Accès restreint —"));
}

// Widgets need a QApplication, which QTEST_MAIN creates. The moc file is included because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestCreateChargeScreen)
#include "test_create_charge_screen.moc"
