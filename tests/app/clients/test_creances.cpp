/*
 * Checks the receivables list, the detail of one client, the repayment dialog and the PDF receipt
 * against one real backend shared by the class. init gives each test a new shop, a router and a
 * container; the test then writes clients, sales or repayments straight to the server and opens
 * the screens on that container. Data reaches the screens asynchronously, so the first check after
 * opening or changing something retries until it holds, and the plain comparisons follow it.
 * Stored results are read back from the backend itself, not from the screens.
 */
#include <memory>

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/local/appareil_id_service.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/achats/dialogue_remboursement_dette.h"
#include "app/presentation/screens/clients/creance_detail_screen.h"
#include "app/presentation/screens/clients/creances_list_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "backend/storage/stockage_fichiers.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "tests/app/documents/outils_pdf_essai.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/saisie_clavier.h"

// The receivables list and detail over the real backend, driven as a user would.
class TestCreances : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saisieMontant_data();
    void saisieMontant();
    void remboursementTotal();
    void soldesEnUnitesMineures_data();
    void soldesEnUnitesMineures();
    void limiteDeCinquanteVentes();
    void recu();
    void accesRestreint_data();
    void accesRestreint();

private:
    QString chemin(const QString& suite) const
    {
        return QStringLiteral("boutiques/%1/%2").arg(m_boutique, suite);
    }
    void ecrire(const QString& suite, const Carte& champs) { m_env->ecrireSurServeur(chemin(suite), champs); }
    // Reads straight from the backend's store instead of going through the app's kit, so it shows
    // what really reached the server. The lambda fills lu by reference, which relies on executer
    // finishing it before returning. Gives nullopt when the document does not exist.
    std::optional<Carte> document(const QString& suite)
    {
        std::optional<DocumentStocke> lu;
        const QString projet = m_env->backend().options().projet;
        m_env->backend().serveur().executer(
            [&](ServeurBackend& s) { lu = s.magasin().lire(projet, chemin(suite)); });
        return lu ? std::optional<Carte>(lu->champs) : std::nullopt;
    }
    void vente(const QString& id, const QString& client, double total, double paye, int jour);
    std::unique_ptr<CreanceDetailScreen> ouvrirDetail(const QString& clientId);
    static QStringList textes(QWidget* dans, const QString& nom);
    static QString messageBarre(QWidget* ecran);

    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::shared_ptr<Routeur> m_routeur;
    // Made anew by init, so ids such as k and v1 can be used again in each test without meeting
    // earlier data.
    QString m_boutique;
};

void TestCreances::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
    m_env->activerRest();
}

void TestCreances::init()
{
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    // Drops answers to dialogs left by an earlier test, such as a save path planned in recu that
    // was never used.
    oublierReponsesPrevues();
    std::vector<Route> routes;
    for (const char* motif : {"/creances", "/creances/:clientId", "/vente/:venteId"})
        routes.push_back(Route{QString::fromLatin1(motif), [](const EtatNavigation&) { return new QLabel; }});
    m_routeur = std::make_shared<Routeur>(std::move(routes), QStringLiteral("/creances"));
    m_routeur->demarrer();
    std::vector<Surcharge> surcharges;
    surcharges.push_back(appRouterProvider.surchargerParValeur(m_routeur));
    m_conteneur = m_env->nouveauConteneur(std::move(surcharges));
    m_boutique = m_env->nouvelleBoutique();
    // The tests compare whole lists, so the shop must hold no records but their own.
    m_env->backend().retirerFichesDeDepart(m_boutique);
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    BaseDocuments& d = m_env->kit().documents();
    // This document gives the signed-in user access to the shop; accesRestreint deletes it to turn
    // the same user into an employee.
    attendre(d.definir(d.document(QStringLiteral("utilisateurs/") + m_env->uid()),
                       Carte{{QStringLiteral("boutiques_ids"), Liste{Valeur(m_boutique)}}}));
}

void TestCreances::cleanup()
{
    // recu installs its own folder opener, which is global state and must not reach the next test.
    definirOuvreurDossier({});
    // The screens are local to each test and are gone by now; they were built on a reference to
    // this container.
    m_conteneur.reset();
    m_routeur.reset();
}

// Writes one sale with a single payment and stores the remainder with it: total 1000 and paye 400
// give solde_restant 600. jour is a day of March 2026, so it has to stay within 1 to 31 for the
// date to be valid.
void TestCreances::vente(const QString& id, const QString& client, double total, double paye, int jour)
{
    ecrire(QStringLiteral("ventes/") + id,
           Carte{{QStringLiteral("client_id"), client},
                 {QStringLiteral("num_facture"), QStringLiteral("FAC-") + id},
                 {QStringLiteral("total_ttc"), total},
                 {QStringLiteral("solde_restant"), total - paye},
                 {QStringLiteral("paiements"), Liste{Valeur(Carte{{QStringLiteral("montant"), paye}})}},
                 {QStringLiteral("date"),
                  Horodatage::depuisQDateTime(QDateTime(QDate(2026, 3, jour), QTime(10, 0)))}});
}

// Pushes the route and builds the screen separately, because the test's routes only give blank
// labels; the router's location then matches the screen. The caller owns the screen and must let
// it go before cleanup resets the container. Data may still be loading on return, so callers wait
// with the QTRY macros.
std::unique_ptr<CreanceDetailScreen> TestCreances::ouvrirDetail(const QString& clientId)
{
    m_routeur->push(QStringLiteral("/creances/") + clientId);
    auto ecran = std::make_unique<CreanceDetailScreen>(*m_conteneur, clientId);
    ecran->resize(1366, 768);
    ecran->show();
    return ecran;
}

// Collects labels by object name through the widget tree, hidden ones included, so one comparison
// checks the number, order and text of the rows.
QStringList TestCreances::textes(QWidget* dans, const QString& nom)
{
    QStringList t;
    for (QLabel* l : dans->findChildren<QLabel*>(nom))
        t.append(l->text());
    return t;
}

// Searches the whole top-level window, as the bar need not be a child of the screen; gives an
// empty text when there is no bar.
QString TestCreances::messageBarre(QWidget* ecran)
{
    auto* barre = ecran->window()->findChild<BarreMessage*>();
    return barre ? barre->findChild<QLabel*>()->text() : QString();
}

void TestCreances::saisieMontant_data()
{
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<QString>("erreur");
    const QString invalide = QStringLiteral("Saisissez un montant valide.");
    // 1500,5 fails on its comma and 1e999 because it exceeds the range of a double; 0 and -1 are
    // numbers but not above 0.
    for (const char* texte : {"1500,5", "abc", "0", "-1", "1e999", ""})
        QTest::newRow(texte) << QString::fromLatin1(texte) << invalide;
    // 2000.5 is a well-formed number, so it is the balance that refuses it.
    QTest::newRow("au-dessus du solde") << "2000.5"
                                        << "Le montant dépasse le solde actuel (2000).";
    QTest::newRow("espaces autour") << " 1500 "
                                    << "";
    // The limit is inclusive: 2000 against a balance of 2000 passes. An empty message in this
    // column means that the dialog must be accepted.
    QTest::newRow("tout le solde") << "2000"
                                   << "";
}

// Decimal point only, finite, above 0 and within the balance shown; no till warning for a client.
void TestCreances::saisieMontant()
{
    QFETCH(QString, saisie);
    QFETCH(QString, erreur);
    DialogueRemboursementDette dialogue(MontantMineur(Nombre(2000), 0), nullptr, false);
    dialogue.show();
    QVERIFY(!dialogue.findChild<QLabel*>(QStringLiteral("avertissementCaisse")));
    QCOMPARE(dialogue.mode(), QStringLiteral("especes"));
    QCOMPARE(dialogue.findChild<QLabel*>(QStringLiteral("soldeActuel"))->text(),
             QStringLiteral("Solde actuel : 2000"));
    saisirTexte(dialogue.findChild<AppTextField*>(QStringLiteral("champMontant"))->saisie(), saisie);
    dialogue.findChild<PrimaryButton*>(QStringLiteral("valider"))->click();
    // The dialog is shown without exec, so the test goes on after the click and result tells
    // whether the entry was accepted; a refused one must leave it unaccepted and fill the error
    // label.
    QCOMPARE(dialogue.result() == QDialog::Accepted, erreur.isEmpty());
    if (!erreur.isEmpty())
        QCOMPARE(dialogue.findChild<QLabel*>(QStringLiteral("erreurDialogue"))->text(), erreur);
}

// The whole receivable repaid: the client leaves the list, the button goes, the history shows the
// repayment, and the unpaid sales read once stay as they were.
void TestCreances::remboursementTotal()
{
    ecrire(QStringLiteral("clients/k"), Carte{{QStringLiteral("nom"), QStringLiteral("Ndiaye")},
                                              {QStringLiteral("telephone"), QStringLiteral("+237699112233")},
                                              {QStringLiteral("solde_creance_enc"), 1500}});
    ecrire(QStringLiteral("clients/m"), Carte{{QStringLiteral("nom"), QStringLiteral("Mbarga")},
                                              {QStringLiteral("solde_creance_enc"), 300}});
    ecrire(QStringLiteral("clients/z"),
           Carte{{QStringLiteral("nom"), QStringLiteral("Zéro")}, {QStringLiteral("solde_creance_enc"), 0}});
    // The remainders of k are 1000 - 400 = 600 and 900, which add up to the 1500 stored on the
    // client.
    vente(QStringLiteral("v1"), QStringLiteral("k"), 1000, 400, 2);
    vente(QStringLiteral("v2"), QStringLiteral("k"), 900, 0, 5);
    vente(QStringLiteral("v3"), QStringLiteral("m"), 300, 0, 5);

    CreancesListScreen liste(*m_conteneur);
    liste.resize(1366, 768);
    liste.show();
    const auto lignes = [&liste] {
        QStringList ids;
        // Hidden rows are skipped, since a button can stay in the widget tree after it has left
        // the display.
        for (QPushButton* b : liste.findChildren<QPushButton*>(QStringLiteral("ligneCreance")))
            if (b->isVisible())
                ids.append(b->accessibleName());
        return ids;
    };
    // Larger balances come first: Ndiaye with 1500 precedes Mbarga with 300, against name order.
    // The client who owes 0 is left out.
    QTRY_COMPARE(lignes(), (QStringList{QStringLiteral("k"), QStringLiteral("m")}));
    QCOMPARE(textes(&liste, QStringLiteral("soldeCreance")),
             (QStringList{QStringLiteral("1500"), QStringLiteral("300")}));
    capturerEcran(&liste, QStringLiteral("liste_creances"));

    auto ecran = ouvrirDetail(QStringLiteral("k"));
    QTRY_COMPARE(textes(ecran.get(), QStringLiteral("soldeCreance")), QStringList{QStringLiteral("1500")});
    // Both sections are opened by their tool button before their rows are read.
    ecran->findChild<QWidget*>(QStringLiteral("sectionVentes"))->findChild<QToolButton*>()->click();
    ecran->findChild<QWidget*>(QStringLiteral("sectionHistorique"))->findChild<QToolButton*>()->click();
    // v2, the later sale, comes first with 900, then v1 with 600.
    const QStringList restes{QStringLiteral("Solde restant : 900"), QStringLiteral("Solde restant : 600")};
    QTRY_COMPARE(textes(ecran.get(), QStringLiteral("resteVente")), restes);
    QVERIFY(ecran->findChild<QLabel*>(QStringLiteral("aucunRemboursement")));
    capturerEcran(ecran.get(), QStringLiteral("detail_creance"));

    ecran->findChild<PrimaryButton*>(QStringLiteral("boutonRembourser"))->click();
    QDialog* dialogue = nullptr;
    // The dialog need not exist right after the click; the assignment inside the check is retried
    // and keeps the pointer once it appears.
    QTRY_VERIFY((dialogue = ecran->findChild<QDialog*>(QStringLiteral("dialogueRemboursementDette"))));
    saisirTexte(dialogue->findChild<AppTextField*>(QStringLiteral("champMontant"))->saisie(),
                QStringLiteral("1500"));
    auto* mode = dialogue->findChild<QComboBox*>(QStringLiteral("choixMode"));
    // Chosen by its stored value and not by its label; the history later shows Mobile Money for
    // it.
    mode->setCurrentIndex(mode->findData(QStringLiteral("mobile_money")));
    // The spaces around the note must be gone in the history checked below.
    saisirTexte(dialogue->findChild<AppTextField*>(QStringLiteral("champNotes"))->saisie(),
                QStringLiteral(" solde "));
    dialogue->findChild<PrimaryButton*>(QStringLiteral("valider"))->click();

    QTRY_COMPARE(textes(ecran.get(), QStringLiteral("soldeCreance")), QStringList{QStringLiteral("0")});
    // The message is read once, without a retry, so the end of the operation is awaited first.
    QTRY_VERIFY(!ecran->occupe());
    QCOMPARE(messageBarre(ecran.get()), QStringLiteral("Remboursement enregistré."));
    QVERIFY(!ecran->findChild<PrimaryButton*>(QStringLiteral("boutonRembourser")));
    QTRY_COMPARE(textes(ecran.get(), QStringLiteral("montantRemboursement")),
                 QStringList{QStringLiteral("1500")});
    QCOMPARE(textes(ecran.get(), QStringLiteral("modeRemboursement")),
             QStringList{QStringLiteral("Mobile Money")});
    QCOMPARE(textes(ecran.get(), QStringLiteral("notesRemboursement")), QStringList{QStringLiteral("solde")});
    // The repayment lowers the client's balance and leaves the sales alone: 900 and 600 stay on
    // the screen, and v1 keeps its 600 in the store.
    QCOMPARE(textes(ecran.get(), QStringLiteral("resteVente")), restes);
    QCOMPARE(document(QStringLiteral("ventes/v1"))->valeur(QStringLiteral("solde_restant")), Valeur(600.0));
    // The list screen has been open all along and must drop k by itself, with no reload asked for.
    QTRY_COMPARE(lignes(), QStringList{QStringLiteral("m")});

    // A receivable of 0 still opens, without the button.
    auto zero = ouvrirDetail(QStringLiteral("z"));
    QTRY_COMPARE(textes(zero.get(), QStringLiteral("soldeCreance")), QStringList{QStringLiteral("0")});
    QVERIFY(!zero->findChild<PrimaryButton*>(QStringLiteral("boutonRembourser")));
    QTRY_VERIFY(zero->findChild<QLabel*>(QStringLiteral("aucuneVente")));
}

// In cents (EUR): a receivable that is a binary residue is none, a half unit shows rounded up; a sale of
// 10.30 paid 10.10 + 0.20 is settled, one of 10.10 paid 10 is not.
void TestCreances::soldesEnUnitesMineures_data()
{
    QTest::addColumn<double>("solde");
    QTest::addColumn<bool>("listee");
    QTest::addColumn<QString>("texte");
    // About 5.6e-17, which is 0 cents, so there is nothing to list.
    QTest::newRow("résidu de 0.1 + 0.2 - 0.3") << 0.1 + 0.2 - 0.3 << false << "0";
    // One cent is a real debt, so the client is listed and can repay, though the balance shown in
    // whole units reads 0.
    QTest::newRow("un centime") << 0.01 << true << "0";
    // Taken to cents first, this is 150, and 1.50 then shows as 2; rounding the raw value straight
    // to whole units would give 1.
    QTest::newRow("demi unité sous résidu") << 1.4999999999999998 << true << "2";
}

void TestCreances::soldesEnUnitesMineures()
{
    QFETCH(double, solde);
    QFETCH(bool, listee);
    QFETCH(QString, texte);
    // Two decimals make the cent the smallest amount in EUR. The currency is set on the shop
    // before a screen opens, and the new shop made by init keeps it out of the other tests.
    m_env->ecrireSurServeur(QStringLiteral("devises/EUR"), Carte{{QStringLiteral("decimales"), 2}});
    BaseDocuments& d = m_env->kit().documents();
    attendre(d.mettreAJour(d.document(QStringLiteral("boutiques/") + m_boutique),
                           Carte{{QStringLiteral("devise_code"), QStringLiteral("EUR")}}));
    ecrire(QStringLiteral("clients/k"), Carte{{QStringLiteral("nom"), QStringLiteral("Ndiaye")},
                                              {QStringLiteral("solde_creance_enc"), solde}});
    ecrire(QStringLiteral("clients/m"), Carte{{QStringLiteral("nom"), QStringLiteral("Mbarga")},
                                              {QStringLiteral("solde_creance_enc"), 10}});
    // Both sales store the same tiny positive remainder, about 1.78e-15, so it cannot tell them
    // apart; the payments have to decide.
    const auto venteEur = [this](const char* id, double total, const Liste& paiements) {
        ecrire(QStringLiteral("ventes/") + QString::fromLatin1(id),
               Carte{{QStringLiteral("client_id"), QStringLiteral("k")},
                     {QStringLiteral("num_facture"), QString::fromLatin1(id)},
                     {QStringLiteral("total_ttc"), total},
                     {QStringLiteral("solde_restant"), 1.7763568394002505e-15},
                     {QStringLiteral("paiements"), paiements}});
    };
    // In cents 1030 - 1010 - 20 = 0, although in doubles 10.30 - (10.10 + 0.20) leaves about
    // 1.78e-15.
    venteEur("soldee", 10.30,
             Liste{Valeur(Carte{{QStringLiteral("montant"), 10.10}}),
                   Valeur(Carte{{QStringLiteral("montant"), 0.20}})});
    // In cents 1010 - 1000 = 10 are still owed, so the sale is listed; in whole units that
    // remainder reads 0.
    venteEur("ouverte", 10.10, Liste{Valeur(Carte{{QStringLiteral("montant"), 10}})});

    CreancesListScreen liste(*m_conteneur);
    liste.show();
    // m owes 10 whatever the data row, so at least one line is expected even when k is left out.
    QTRY_VERIFY(liste.findChild<QPushButton*>(QStringLiteral("ligneCreance")));
    QStringList lignes;
    for (QPushButton* b : liste.findChildren<QPushButton*>(QStringLiteral("ligneCreance")))
        lignes.append(b->accessibleName());
    // m with 10 comes before k, which owes about 1.50 at most.
    QCOMPARE(lignes, listee ? (QStringList{QStringLiteral("m"), QStringLiteral("k")}) : QStringList{"m"});

    auto ecran = ouvrirDetail(QStringLiteral("k"));
    QTRY_COMPARE(textes(ecran.get(), QStringLiteral("soldeCreance")), QStringList{texte});
    // The button follows the amount in cents and not the text: at 0.01 the balance reads 0 and the
    // button is there.
    QCOMPARE(ecran->findChild<PrimaryButton*>(QStringLiteral("boutonRembourser")) != nullptr, listee);
    ecran->findChild<QWidget*>(QStringLiteral("sectionVentes"))->findChild<QToolButton*>()->click();
    QTRY_VERIFY(ecran->findChild<QWidget*>(QStringLiteral("listeVentes")));
    QStringList ventes;
    for (QWidget* v : ecran->findChildren<QWidget*>(QStringLiteral("ligneVente")))
        ventes.append(v->accessibleName());
    QCOMPARE(ventes, QStringList{"ouverte"});
    QCOMPARE(textes(ecran.get(), QStringLiteral("resteVente")), QStringList{"Solde restant : 0"});
}

// Exactly 50 unpaid sales read: the note; a sale whose payments cover its total is left out.
void TestCreances::limiteDeCinquanteVentes()
{
    ecrire(QStringLiteral("clients/k"), Carte{{QStringLiteral("nom"), QStringLiteral("Ndiaye")},
                                              {QStringLiteral("solde_creance_enc"), 5000}});
    // The remainder by 28 keeps the day valid in the month: i = 27 gives day 28, and i = 28 starts
    // again at day 1.
    for (int i = 0; i < 50; ++i)
        vente(QStringLiteral("v%1").arg(i), QStringLiteral("k"), 100, 0, 1 + i % 28);
    // Its stored remainder says unpaid, its payments cover its total.
    ecrire(QStringLiteral("ventes/v0"),
           Carte{{QStringLiteral("client_id"), QStringLiteral("k")},
                 {QStringLiteral("total_ttc"), 100},
                 {QStringLiteral("solde_restant"), 100},
                 {QStringLiteral("paiements"), Liste{Valeur(Carte{{QStringLiteral("montant"), 100}})}}});
    auto ecran = ouvrirDetail(QStringLiteral("k"));
    // The note depends on the 50 sales read, v0 included, and not on the 49 shown.
    QTRY_VERIFY(ecran->findChild<QLabel*>(QStringLiteral("noteLimite")));
    QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("noteLimite"))->text(),
             QStringLiteral("Affichage limité aux 50 premières ventes non soldées."));
    // 50 sales less v0. textes also counts hidden labels, so the section is not opened first.
    QCOMPARE(textes(ecran.get(), QStringLiteral("resteVente")).size(), 49);
}

// The receipt: stored as application/pdf, its address recorded without touching the repayment's
// stamps, shared under its name; it prints the receivable as it is now.
void TestCreances::recu()
{
    ecrire(QStringLiteral("clients/k"), Carte{{QStringLiteral("nom"), QStringLiteral("Ndiaye")},
                                              {QStringLiteral("telephone"), QStringLiteral("+237699112233")},
                                              {QStringLiteral("solde_creance_enc"), 700}});
    // A fixed moment, so that a new stamp set while the receipt is made would differ from it.
    const Horodatage stamp = Horodatage::depuisQDateTime(QDateTime(QDate(2026, 3, 4), QTime(9, 30)));
    // The amount repaid, 2500, differs from the balance of 700, so finding 700 in the receipt
    // points to the current balance.
    ecrire(QStringLiteral("clients/k/remboursements_creance/r1"),
           Carte{{QStringLiteral("montant_enc"), 2500},
                 {QStringLiteral("mode"), QStringLiteral("mobile_money")},
                 {QStringLiteral("notes"), Valeur()},
                 {QStringLiteral("auteur_id"), QStringLiteral("quelqu-un")},
                 {QStringLiteral("date"), stamp},
                 {QStringLiteral("modif_timestamp"), stamp}});
    QTemporaryDir dossier;
    // Does nothing, so that no folder opens on the desktop during the test.
    definirOuvreurDossier([](const QString&) {});
    auto ecran = ouvrirDetail(QStringLiteral("k"));
    QToolButton* bouton = nullptr;
    QTRY_VERIFY((bouton = ecran->findChild<QToolButton*>(QStringLiteral("boutonRecu"))));
    QCOMPARE(textes(ecran.get(), QStringLiteral("dateRemboursement")),
             QStringList{QStringLiteral("4/3/2026")});
    // The second pass starts from a repayment that already has its receipt and must work just as
    // well. Each pass has its own file name, so the earlier file cannot satisfy the wait.
    for (int fois = 0; fois < 2; ++fois) {
        const QString cible = dossier.filePath(QStringLiteral("recu%1.pdf").arg(fois));
        // The answer to the save dialog has to be ready before the click asks for it.
        prevoirCheminEnregistrement(cible);
        // Looked up again on each pass, as the row may have been rebuilt once the address was
        // recorded.
        ecran->findChild<QToolButton*>(QStringLiteral("boutonRecu"))->click();
        // The file can exist before it is complete, so the end of the work is awaited as well.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(cible) && !ecran->recuEnCours(), 20000);
        QVERIFY(!ecran->findChild<QLabel*>(QStringLiteral("erreurEcran")));
        QFile fichier(cible);
        QVERIFY(fichier.open(QIODevice::ReadOnly));
        const QString texte = texteFichierPdf(fichier.readAll());
        QVERIFY2(texte.contains(QStringLiteral("REÇU DE PAIEMENT")), qPrintable(texte));
        QVERIFY2(texte.contains(QStringLiteral("Mode de paiement : Mobile Money")), qPrintable(texte));
        QVERIFY2(texte.contains(QStringLiteral("FCFA")), qPrintable(texte));
        QVERIFY2(texte.contains(QStringLiteral("700")), qPrintable(texte));
    }
    const Carte stocke = *document(QStringLiteral("clients/k/remboursements_creance/r1"));
    QVERIFY(stocke.valeur(QStringLiteral("pdf_url")).estTexte());
    // The receipt adds pdf_url to the document; an unchanged stamp shows that this did not count
    // as an edit of the repayment.
    QCOMPARE(stocke.valeur(QStringLiteral("modif_timestamp")), Valeur(stamp));
    QCOMPARE(stocke.valeur(QStringLiteral("auteur_id")), Valeur(QStringLiteral("quelqu-un")));
    std::optional<ObjetStocke> objet;
    const QString bucket = m_env->backend().options().bucket;
    // The file is stored under remboursements, while the document it belongs to is under
    // remboursements_creance; both paths carry the id r1.
    m_env->backend().serveur().executer([&](ServeurBackend& s) {
        objet =
            s.services().stockage().lire(bucket, chemin(QStringLiteral("clients/k/remboursements/r1.pdf")));
    });
    QVERIFY(objet);
    QCOMPARE(objet->typeContenu, QStringLiteral("application/pdf"));
}

void TestCreances::accesRestreint_data()
{
    QTest::addColumn<bool>("voir");
    QTest::newRow("voir sans rembourser") << true;
    QTest::newRow("sans voir") << false;
}

// An employee: the list and the detail need voir_solde_creance, the button enregistrer_remboursement_creance.
void TestCreances::accesRestreint()
{
    QFETCH(bool, voir);
    ecrire(QStringLiteral("clients/k"), Carte{{QStringLiteral("nom"), QStringLiteral("Ndiaye")},
                                              {QStringLiteral("solde_creance_enc"), 1500}});
    BaseDocuments& d = m_env->kit().documents();
    // The document written by init would still give full access, so it goes before the employee
    // record is written for the same uid.
    attendre(d.supprimer(d.document(QStringLiteral("utilisateurs/") + m_env->uid())));
    attendre(
        d.definir(d.document(chemin(QStringLiteral("employes/")) + m_env->uid()),
                  Carte{{QStringLiteral("uid"), m_env->uid()},
                        {QStringLiteral("boutiques_ids"), Liste{Valeur(m_boutique)}},
                        {QStringLiteral("permissions"),
                         Carte{{QStringLiteral("clients"),
                                Carte{{QStringLiteral("voir_solde_creance"), voir},
                                      {QStringLiteral("enregistrer_remboursement_creance"), false}}}}}}));
    CreancesListScreen liste(*m_conteneur);
    liste.show();
    auto ecran = ouvrirDetail(QStringLiteral("k"));
    // The client owes 1500 in both rows, so the restricted label comes from the permission and not
    // from a lack of data.
    if (!voir) {
        QTRY_VERIFY(liste.findChild<QLabel*>(QStringLiteral("accesRestreint")));
        QTRY_VERIFY(ecran->findChild<QLabel*>(QStringLiteral("accesRestreint")));
        QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))->text(),
                 QStringLiteral("— Accès restreint —"));
        return;
    }
    QTRY_VERIFY(liste.findChild<QPushButton*>(QStringLiteral("ligneCreance")));
    QTRY_COMPARE(textes(ecran.get(), QStringLiteral("soldeCreance")), QStringList{QStringLiteral("1500")});
    // With 1500 still owed, only the missing repayment permission explains that the button is
    // absent; remboursementTotal finds it for the same balance.
    QVERIFY(!ecran->findChild<PrimaryButton*>(QStringLiteral("boutonRembourser")));
}

QTEST_MAIN(TestCreances)
#include "test_creances.moc"
