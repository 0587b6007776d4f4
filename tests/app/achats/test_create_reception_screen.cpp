/*
 * Drives the reception entry screen through its own widgets and checks three outcomes: what the
 * labels show, what reaches the server, and what is queued locally when offline. init() seeds an
 * order with its earlier receptions and builds the matching in-memory order, which ouvrir() hands
 * to a new screen; tests then type into the line cards, link expenses through the dialogues and
 * press the main button with valider(). The fixture is shared by the whole run, while the order
 * and the screen are renewed around each test. Stored receptions are read back through a second
 * client, so the checks do not rest on the screen's own state. Screen changes may arrive late, so
 * most are awaited with the QTRY macros.
 */
#include <memory>

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/models/achats/app_bon_commande.h"
#include "app/presentation/screens/achats/carte_ligne_reception.h"
#include "app/presentation/screens/achats/create_reception_screen.h"
#include "app/presentation/widgets/achats/depenses_associees.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/dialogue_date.h"
#include "app/presentation/widgets/money/dialogues_depenses.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/ui/barre_message.h"
#include "platform/values/json_texte.h"
#include "tests/app/stock/fixture_operations_stock.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/saisie_clavier.h"

namespace
{
// The article id is plain ASCII, while the name is read as UTF-8 so that accented names survive.
// The 1500 is the price preremplissage() expects to find in the real price field.
AppLigneBonCommande ligneBc(const char* article, const char* nom, Nombre quantite)
{
    return {QString::fromLatin1(article), QString::fromUtf8(nom), quantite, Nombre(1500), Nombre(0)};
}

// A line as an earlier reception stores it, cut down to the article and the quantity received:
// enough for the screen to work out what was already received.
Carte ligneStockee(const char* article, Nombre quantite)
{
    return {{QStringLiteral("article_id"), QString::fromLatin1(article)},
            {QStringLiteral("quantite_recue"), quantite.versValeur()}};
}
} // namespace

// The reception entry driven as a user would, against the real backend, its reception processing
// running.
class TestCreateReceptionScreen : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot once, and init() and cleanup() around each test, including each row
    // supplied by a _data slot.
    void initTestCase();
    void init();
    void cleanup();

    void preremplissage();
    void refus_data();
    void refus();
    void enLigne_data();
    void enLigne();
    void articleNonMisAJour();
    void horsLigne();
    void nouvelleDepense();

private:
    void ouvrir();
    // The rank follows the order of m_bc.lignes: 0 is Riz, 1 is Savon, 2 is Huile.
    CarteLigneReception* carte(int rang);
    void saisir(CarteLigneReception* carte, const QString& champ, const QString& texte);
    void valider();
    // Text of the first visible label of that name, or an empty string while none is visible,
    // which lets a QTRY macro poll it before the label appears.
    QString texte(const QString& nom);
    QString message();
    // "Associer une dépense" of the card, then the existing expense whose row starts with the label.
    void lierExistante(CarteLigneReception* carte, const QString& libelle);
    // Receptions of bc1 on the server other than the two seeded by init(), in other words those
    // the screen has written.
    QList<Carte> receptions();

    // Declared before m_ecran, so that it is destroyed after it: the screen is built on the
    // fixture's container.
    std::unique_ptr<FixtureOperationsStock> m_f;
    std::unique_ptr<CreateReceptionScreen> m_ecran;
    // Reset and refilled by init(), then passed to the screen by ouvrir(); a test that needs
    // another order must change it before opening.
    AppBonCommande m_bc;
};

void TestCreateReceptionScreen::initTestCase()
{
    // One fixture serves the whole run; init() asks it for a new shop before each test.
    m_f = std::make_unique<FixtureOperationsStock>();
}

// An order of 10 Riz (4 and 3 already received), 5 Savon (5 received) and 4 Huile; Riz prefers the
// inactive e3, Huile has no preferred location.
void TestCreateReceptionScreen::init()
{
    m_f->nouvelleBoutique();
    m_f->article(QStringLiteral("a1"), QStringLiteral("Savon"), QStringLiteral("physique"), std::nullopt,
                 QStringLiteral(R"({"emplacement_prefere_id":"e1"})"));
    m_f->article(QStringLiteral("a2"), QStringLiteral("Riz"), QStringLiteral("physique"), std::nullopt,
                 QStringLiteral(R"({"emplacement_prefere_id":"e3"})"));
    m_f->article(QStringLiteral("a3"), QStringLiteral("Huile"));
    m_f->emplacement(QStringLiteral("e1"));
    m_f->emplacement(QStringLiteral("e2"));
    m_f->emplacement(QStringLiteral("e3"), QStringLiteral("inactif"));
    m_f->ecrire(QStringLiteral("fournisseurs/f1"), {{QStringLiteral("solde_dette_enc"), 0}});
    // The stored lines name their articles without quantities. The quantities ordered reach the
    // screen through m_bc, whose lines keep this same order: Riz, Savon, Huile.
    m_f->ecrire(
        QStringLiteral("bons_commande/bc1"),
        {{QStringLiteral("fournisseur_id"), QStringLiteral("f1")},
         {QStringLiteral("statut"), QStringLiteral("en_cours_reception")},
         {QStringLiteral("lignes"), Liste{Carte{{QStringLiteral("article_id"), QStringLiteral("a2")}},
                                          Carte{{QStringLiteral("article_id"), QStringLiteral("a1")}},
                                          Carte{{QStringLiteral("article_id"), QStringLiteral("a3")}}}}});
    // Together with r2 this gives the quantities already received: Riz 4 + 3 = 7, Savon 5, Huile
    // 0.
    m_f->ecrire(QStringLiteral("receptions/r1"),
                {{QStringLiteral("bc_id"), QStringLiteral("bc1")},
                 {QStringLiteral("lignes"), Liste{ligneStockee("a2", 4), ligneStockee("a1", 5)}}});
    m_f->ecrire(QStringLiteral("receptions/r2"), {{QStringLiteral("bc_id"), QStringLiteral("bc1")},
                                                  {QStringLiteral("lignes"), Liste{ligneStockee("a2", 3)}}});
    // Belongs to another order, so its 9 Riz must stay out of the count. If the screen ignored
    // bc_id, Riz would show 16 received in place of 7.
    m_f->ecrire(QStringLiteral("receptions/r3"), {{QStringLiteral("bc_id"), QStringLiteral("autre")},
                                                  {QStringLiteral("lignes"), Liste{ligneStockee("a2", 9)}}});
    m_bc = AppBonCommande{};
    m_bc.id = QStringLiteral("bc1");
    m_bc.numeroBc = QStringLiteral("BC-0001");
    m_bc.fournisseurId = QStringLiteral("f1");
    m_bc.statut = QStringLiteral("en_cours_reception");
    // The order of these lines fixes the ranks used with carte().
    m_bc.lignes = {ligneBc("a2", "Riz", 10), ligneBc("a1", "Savon", 5), ligneBc("a3", "Huile", 4)};
}

void TestCreateReceptionScreen::cleanup()
{
    // The screen goes first, since it works on the container of the fixture that is about to be
    // wound up.
    m_ecran.reset();
    m_f->terminer();
}

// Builds the screen from m_bc and returns once its three cards, one per order line, exist and the
// first is visible. Tests can then read the prefilled fields straight away, without polling again.
void TestCreateReceptionScreen::ouvrir()
{
    m_ecran = std::make_unique<CreateReceptionScreen>(m_f->conteneur(), m_bc);
    m_ecran->resize(1366, 768);
    m_ecran->show();
    QTRY_COMPARE(m_ecran->findChildren<CarteLigneReception*>().size(), 3);
    QTRY_VERIFY(carte(0)->isVisible());
}

CarteLigneReception* TestCreateReceptionScreen::carte(int rang)
{
    // value() gives a null pointer when the rank is out of range, which is why ouvrir() waits for
    // the three cards before the tests use them.
    return m_ecran->findChildren<CarteLigneReception*>().value(rang);
}

// Replaces the content of a card's field. The field is emptied first because cards open prefilled:
// Riz's quantity starts at 3, and that digit must not mix with the text typed.
void TestCreateReceptionScreen::saisir(CarteLigneReception* carte, const QString& champ, const QString& texte)
{
    QLineEdit* saisie = carte->findChild<AppTextField*>(champ)->saisie();
    saisie->clear();
    saisirTexte(saisie, texte);
}

void TestCreateReceptionScreen::valider()
{
    auto* bouton = m_ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"));
    // The click is sent as a real mouse event, so the button has to be on screen before it is
    // aimed at.
    QTRY_VERIFY(bouton->isVisible());
    QTest::mouseClick(bouton, Qt::LeftButton);
}

QString TestCreateReceptionScreen::texte(const QString& nom)
{
    for (QLabel* l : m_ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            return l->text();
    return QString();
}

QString TestCreateReceptionScreen::message()
{
    auto* barre = m_ecran->window()->findChild<BarreMessage*>();
    return barre && barre->isVisible() ? barre->findChild<QLabel*>()->text() : QString();
}

// Walks the full path a user takes: the card's button, the choice between a new and an existing
// expense, then the row in the list. It can be called repeatedly, even with the same label,
// because it returns only after the list dialogue is gone.
void TestCreateReceptionScreen::lierExistante(CarteLigneReception* carte, const QString& libelle)
{
    // A click that reaches the button wherever the column is scrolled.
    carte->findChild<SecondaryButton*>(QStringLiteral("boutonAssocierDepense"))->click();
    // Assigned inside the polled condition, so the search is repeated until the dialogue exists
    // and is visible; the pointer is then ready for the next step.
    DialogueAssocierDepense* choix = nullptr;
    QTRY_VERIFY((choix = m_ecran->findChild<DialogueAssocierDepense*>()) && choix->isVisible());
    QTest::mouseClick(choix->findChild<QWidget*>(QStringLiteral("choixExistante")), Qt::LeftButton);
    DialogueLierDepense* liste = nullptr;
    QTRY_VERIFY((liste = m_ecran->findChild<DialogueLierDepense*>()) && liste->isVisible());
    // Rows carry more than the label, hence the match on their beginning. Exactly one row must
    // match, so a test should not seed two expenses whose labels begin alike and then link by that
    // label.
    const QList<QListWidgetItem*> items = liste->liste()->findItems(libelle, Qt::MatchStartsWith);
    QCOMPARE(items.size(), 1);
    // List items are not widgets, so the click goes to the viewport at the centre of the row's
    // rectangle, which is expressed in the viewport's coordinates.
    QTest::mouseClick(liste->liste()->viewport(), Qt::LeftButton, {},
                      liste->liste()->visualItemRect(items[0]).center());
    // Waits for the dialogue to be destroyed, not just hidden. Otherwise the next call could find
    // this old one in place of its own.
    QTRY_VERIFY(!m_ecran->findChild<DialogueLierDepense*>());
}

QList<Carte> TestCreateReceptionScreen::receptions()
{
    // A separate client reading from the server source: a reception that existed only in the
    // screen's local data would not be returned.
    BaseDocuments& d = m_f->env().autreClient().documents();
    const InstantaneRequete lues = attendre(
        d.lire(RequeteCloud(d.collection(m_f->chemin(QStringLiteral("receptions"))))
                   .filtrer(QStringLiteral("bc_id"), OperateurFiltre::Egal, Valeur(QStringLiteral("bc1"))),
               SourceLecture::Serveur));
    QList<Carte> documents;
    // The filter already leaves out r3, which belongs to another order; r1 and r2 are dropped here
    // by id. An empty list therefore means that the screen wrote nothing for bc1.
    for (const InstantaneDocument& doc : lues.documents)
        if (doc.id() != QLatin1String("r1") && doc.id() != QLatin1String("r2"))
            documents.append(doc.donnees());
    return documents;
}

void TestCreateReceptionScreen::preremplissage()
{
    ouvrir();
    // Looks the label up again at each call, as do the two lambdas like it below, so no widget
    // pointer is kept between checks.
    const auto quantites = [&](int rang) {
        return carte(rang)->findChild<QLabel*>(QStringLiteral("quantitesLigne"))->text();
    };
    const auto quantite = [&](int rang) {
        return carte(rang)->findChild<AppTextField*>(QStringLiteral("champQuantiteRecue"))->texte();
    };
    // 10 ordered less 4 + 3 received leaves 3, and the quantity field is prefilled with that
    // remainder.
    QCOMPARE(quantites(0), QStringLiteral("Commandé : 10 • Déjà reçu : 7 • Reste : 3"));
    capturerEcran(m_ecran.get(), QStringLiteral("reception_saisie"));
    QCOMPARE(quantite(0), QStringLiteral("3"));
    // A line received in full keeps its card, with 0 proposed, so the ranks of the following cards
    // do not shift.
    QCOMPARE(quantites(1), QStringLiteral("Commandé : 5 • Déjà reçu : 5 • Reste : 0"));
    QCOMPARE(quantite(1), QStringLiteral("0"));
    QCOMPARE(quantites(2), QStringLiteral("Commandé : 4 • Déjà reçu : 0 • Reste : 4"));
    QCOMPARE(carte(0)->findChild<AppTextField*>(QStringLiteral("champPrixReel"))->texte(),
             QStringLiteral("1500"));
    // Supplier credit is the payment mode preselected when the screen opens; enLigne() relies on
    // this default when it expects credit_fournisseur in the stored reception.
    QCOMPARE(m_ecran->findChild<QComboBox*>(QStringLiteral("champModePaiement"))->currentText(),
             QStringLiteral("À crédit fournisseur"));
    // The inactive preferred location is kept though not offered.
    QCOMPARE(carte(0)->emplacementId(), std::optional<QString>(QStringLiteral("e3")));
    const auto emplacement = [&](int rang) {
        return carte(rang)->findChild<SearchSelectField*>(QStringLiteral("champEmplacement"))->texteAffiche();
    };
    // The placeholder text stands for a location that cannot be displayed. Riz shows it although
    // its id e3 is set, Huile because it has no location at all; the id checks tell the two cases
    // apart.
    QCOMPARE(emplacement(0), QStringLiteral("Rechercher..."));
    // Savon prefers e1, which is active, so the field shows something other than the placeholder.
    QVERIFY(emplacement(1) != QStringLiteral("Rechercher..."));
    QCOMPARE(emplacement(2), QStringLiteral("Rechercher..."));
    QVERIFY(!carte(2)->emplacementId());
    // The lot field stays hidden until the card's details section is opened, as horsLigne() does
    // before typing in it.
    QVERIFY(!carte(0)->findChild<QWidget*>(QStringLiteral("champNumLot"))->isVisible());
}

// Each row gives the quantity and price typed for Riz and Huile, and the message expected. Savon
// is left at its prefilled 0 in all rows, so it takes no part in the outcome.
void TestCreateReceptionScreen::refus_data()
{
    QTest::addColumn<QString>("quantiteRiz");
    QTest::addColumn<QString>("prixRiz");
    QTest::addColumn<QString>("quantiteHuile");
    QTest::addColumn<QString>("prixHuile");
    QTest::addColumn<QString>("erreur");
    QTest::newRow("tout à zéro") << "0"
                                 << "1500"
                                 << "0"
                                 << "1500"
                                 << "Saisissez au moins une quantité à recevoir.";
    // A quantity with a comma is not rounded or cut to 2: the line counts as not received. With
    // Huile at 0 nothing is left to receive, hence the same message as for all zeros.
    QTest::newRow("quantité à virgule ignorée") << "2,5"
                                                << "1500"
                                                << "0"
                                                << "1500"
                                                << "Saisissez au moins une quantité à recevoir.";
    // The quantity is valid here, so the price becomes the reason for refusal. Unlike a quantity,
    // an unreadable price is reported by name and not treated as zero.
    QTest::newRow("prix à virgule") << "3"
                                    << "2,5"
                                    << "0"
                                    << "1500"
                                    << "Prix invalide pour Riz.";
    // Negative prices are refused, whereas 0 is accepted, as enLigne() shows.
    QTest::newRow("prix négatif") << "3"
                                  << "-1"
                                  << "0"
                                  << "1500"
                                  << "Prix invalide pour Riz.";
    // Riz at 0 is passed over, and Huile has a valid quantity and price but no preferred location,
    // which leaves the missing location as the single fault.
    QTest::newRow("sans emplacement") << "0"
                                      << "1500"
                                      << "2"
                                      << "1500"
                                      << "Sélectionnez un emplacement pour Huile.";
    // Riz is complete, with 3 at 1500 and its location e3, so checking moves on to Huile, whose
    // price is not a number.
    QTest::newRow("arrêt à la première ligne fautive") << "3"
                                                       << "1500"
                                                       << "2"
                                                       << "abc"
                                                       << "Prix invalide pour Huile.";
}

void TestCreateReceptionScreen::refus()
{
    QFETCH(QString, quantiteRiz);
    QFETCH(QString, prixRiz);
    QFETCH(QString, quantiteHuile);
    QFETCH(QString, prixHuile);
    QFETCH(QString, erreur);
    ouvrir();
    saisir(carte(0), QStringLiteral("champQuantiteRecue"), quantiteRiz);
    saisir(carte(0), QStringLiteral("champPrixReel"), prixRiz);
    saisir(carte(2), QStringLiteral("champQuantiteRecue"), quantiteHuile);
    saisir(carte(2), QStringLiteral("champPrixReel"), prixHuile);
    // This row is about the price, so Huile gets a location to leave the price as its single
    // fault. The field's signal is emitted directly, which skips the search and selection in the
    // popup.
    if (prixHuile == QLatin1String("abc"))
        emit carte(2)
            ->findChild<SearchSelectField*>(QStringLiteral("champEmplacement"))
            ->idChoisi(QStringLiteral("e2"));
    valider();
    QTRY_COMPARE(texte(QStringLiteral("erreur")), erreur);
    // A refusal must stop before anything is written, so the server is checked as well as the
    // message.
    QVERIFY(receptions().isEmpty());
}

void TestCreateReceptionScreen::enLigne_data()
{
    // Both rows run the same scenario; the stopped clock covers the case where comparing dates
    // strictly would miss the article's update.
    QTest::addColumn<bool>("horlogeArretee");
    QTest::newRow("horloge du serveur qui avance") << false;
    // The reception and the backend's update of its articles carry the same server time.
    QTest::newRow("horloge du serveur arrêtée") << true;
}

void TestCreateReceptionScreen::enLigne()
{
    QFETCH(bool, horlogeArretee);
    HorlogeServeur& horlogeServeur = m_f->env().backend().horlogeDocuments();
    if (horlogeArretee)
        horlogeServeur.arreter();
    // Set up before the first check because a failing QCOMPARE leaves the function at once.
    // Without it a stopped clock would carry over into later tests, which share the same backend.
    const auto repartir = qScopeGuard([&horlogeServeur] { horlogeServeur.repartir(); });
    // Riz's purchase settings before: PRP 1000, touched a minute ago on the server's clock, while the
    // device's clock is a year behind: the wait must not end on that older change.
    const Horodatage maintenant = horlogeServeur.maintenant();
    const Horodatage ilYAUneMinute(maintenant.secondes() - 60, maintenant.nanosecondes());
    // The cost of 1000 is a marker: further down, any other value proves that the backend has
    // recalculated it.
    m_f->ecrire(QStringLiteral("articles/a2"),
                {{QStringLiteral("nom"), QStringLiteral("Riz")},
                 {QStringLiteral("type"), QStringLiteral("physique")},
                 {QStringLiteral("config_achat"),
                  Carte{{QStringLiteral("prp_enc"), 1000}, {QStringLiteral("prf_enc"), 1000}}},
                 {QStringLiteral("modif_timestamp"), ilYAUneMinute}});
    m_f->ecrire(QStringLiteral("charges/c1"), {{QStringLiteral("libelle"), QStringLiteral("Transport")},
                                               {QStringLiteral("montant_enc"), 5000}});
    m_f->ecrire(QStringLiteral("charges/c2"), {{QStringLiteral("libelle"), QStringLiteral("Douane")},
                                               {QStringLiteral("montant_enc"), 700}});
    ouvrir();
    // Huile is prefilled with 4 but has no location, so leaving it would have the entry refused.
    // Setting it to 0 takes it out of the reception.
    saisir(carte(2), QStringLiteral("champQuantiteRecue"), QStringLiteral("0"));
    // More than the 3 still expected: receiving beyond the order is allowed, and the 12 must be
    // stored as typed.
    saisir(carte(0), QStringLiteral("champQuantiteRecue"), QStringLiteral("12"));
    // The same expense is linked twice on purpose. It stays in the list after the first link, and
    // the total counts it twice: 5000 + 5000 = 10000.
    lierExistante(carte(0), QStringLiteral("Transport"));
    lierExistante(carte(0), QStringLiteral("Transport"));
    QTRY_COMPARE(carte(0)->findChild<QLabel*>(QStringLiteral("totalDepenses"))->text(),
                 QStringLiteral("Dépenses associées : 10000"));
    lierExistante(carte(1), QStringLiteral("Douane")); // a line left at 0
    // A price of 0 is valid and must be stored as 0, not replaced by the order's 1500.
    saisir(carte(0), QStringLiteral("champPrixReel"), QStringLiteral("0"));
    auto* notes = m_ecran->findChild<AppTextField*>(QStringLiteral("champNotes"));
    // Blank notes must end up as no value in the stored reception, and the spaces around the
    // delivery note number must be trimmed: " BL-7 " becomes "BL-7".
    saisirTexte(notes->saisie(), QStringLiteral("  "));
    saisirTexte(m_ecran->findChild<AppTextField*>(QStringLiteral("champNumeroBl"))->saisie(),
                QStringLiteral(" BL-7 "));
    valider();
    // The confirmation comes first; the costs are added later, once the backend has updated the
    // article, hence the second, longer wait. Should that one fail, its message shows the article
    // and the reception as stored.
    QTRY_VERIFY(texte(QStringLiteral("resultat")).startsWith(QStringLiteral("Réception enregistrée.\n")));
    QTRY_VERIFY2_WITH_TIMEOUT(
        texte(QStringLiteral("resultat")).contains(QStringLiteral("PRP")),
        qPrintable(texte(QStringLiteral("resultat")) + QStringLiteral(" | ") +
                   QString::fromUtf8(versJsonTexte(Valeur(m_f->lireServeur(QStringLiteral("articles/a2"))))) +
                   QStringLiteral(" | ") + QString::fromUtf8(versJsonTexte(Valeur(receptions().value(0))))),
        20000);
    // The expected cost is read from the server, not computed here, so this test checks that the
    // summary agrees with the backend and not the costing formula itself.
    const Carte achat =
        m_f->lireServeur(QStringLiteral("articles/a2")).valeur(QStringLiteral("config_achat")).carte();
    const Nombre prp = Nombre::depuisValeur(achat.valeur(QStringLiteral("prp_enc")));
    // Makes sure that the summary was not built from the old cost, which the text comparison alone
    // would not reveal.
    QVERIFY(prp.versReel() != 1000);
    const QString attendu = QString::number(prp.versReel(), 'f', 2);
    // The whole text is compared, so it also proves that Savon and Huile, both at 0, have no line
    // in the summary.
    QCOMPARE(texte(QStringLiteral("resultat")), QStringLiteral("Réception enregistrée.\nRiz — PRP : ") +
                                                    attendu + QStringLiteral(", PRF : ") + attendu +
                                                    QLatin1Char('\n'));

    const QList<Carte> stockees = receptions();
    QCOMPARE(stockees.size(), 1);
    const Carte& r = stockees.front();
    QCOMPARE(r.valeur(QStringLiteral("numero_bon_livraison_fournisseur")), Valeur(QStringLiteral("BL-7")));
    QCOMPARE(r.valeur(QStringLiteral("notes")), Valeur());
    QCOMPARE(r.valeur(QStringLiteral("mode_paiement")), Valeur(QStringLiteral("credit_fournisseur")));
    const Liste& lignes = r.valeur(QStringLiteral("lignes")).liste();
    // Lines with a quantity of 0 are left out: Riz alone remains of the three cards.
    QCOMPARE(lignes.size(), std::size_t(1));
    const Carte& l = lignes.front().carte();
    QCOMPARE(l.valeur(QStringLiteral("quantite_recue")), Valeur(12));
    QCOMPARE(l.valeur(QStringLiteral("prix_achat_reel_enc")), Valeur(0));
    QCOMPARE(l.valeur(QStringLiteral("emplacement_id")), Valeur(QStringLiteral("e3")));
    // The double link is kept as two entries; the ids are not reduced to distinct ones.
    QCOMPARE(l.valeur(QStringLiteral("charges_liees")),
             Valeur(Liste{Valeur(QStringLiteral("c1")), Valeur(QStringLiteral("c1"))}));
    // c2 was linked to Savon, whose line is absent from the stored reception, and yet it must be
    // marked as linked just like c1.
    for (const char* charge : {"charges/c1", "charges/c2"}) {
        const Carte c = m_f->lireServeur(QString::fromLatin1(charge));
        QCOMPARE(c.valeur(QStringLiteral("document_lie_type")), Valeur(QStringLiteral("reception")));
        QCOMPARE(c.valeur(QStringLiteral("utilise_pour_calcul_cout")), Valeur(true));
        QVERIFY(c.valeur(QStringLiteral("document_lie_id")).estTexte());
        QCOMPARE(c.valeur(QStringLiteral("auteur_id")), Valeur(m_f->env().uid()));
    }
    QCOMPARE(m_ecran->findChild<PrimaryButton*>(QStringLiteral("boutonRetour"))->text(),
             QStringLiteral("Retour au bon de commande"));
}

// An article the backend does not update (here not goods, so the reception moves none of its cost):
// after 15 seconds on the screen's clock the wait gives up, and the summary shows its cost as it is.
void TestCreateReceptionScreen::articleNonMisAJour()
{
    m_f->ecrire(QStringLiteral("articles/a2"),
                {{QStringLiteral("nom"), QStringLiteral("Riz")},
                 {QStringLiteral("type"), QStringLiteral("service")},
                 {QStringLiteral("config_achat"),
                  Carte{{QStringLiteral("prp_enc"), 1000}, {QStringLiteral("prf_enc"), 1000}}}});
    ouvrir();
    // Huile is set to 0 because it has no location; Riz keeps its prefilled 3 and is the one line
    // received.
    saisir(carte(2), QStringLiteral("champQuantiteRecue"), QStringLiteral("0"));
    valider();
    QTRY_COMPARE(texte(QStringLiteral("resultat")),
                 QStringLiteral("Réception enregistrée.\nTraitement en cours..."));
    // Lets pending events run, so that a summary already on its way would appear before the check
    // that no cost is shown.
    QCoreApplication::processEvents();
    QVERIFY(!texte(QStringLiteral("resultat")).contains(QStringLiteral("PRP")));
    // The wait starts once the reception's date is read: move the clock until it has given up.
    QTRY_VERIFY((m_f->horloge().avancerMillisecondes(15000),
                 texte(QStringLiteral("resultat")).contains(QStringLiteral("PRP"))));
    // Both costs are still the 1000 seeded above, which shows that giving up reports the article
    // as it stands.
    QCOMPARE(texte(QStringLiteral("resultat")),
             QStringLiteral("Réception enregistrée.\nRiz — PRP : 1000.00, PRF : 1000.00\n"));
}

void TestCreateReceptionScreen::horsLigne()
{
    m_f->ecrire(QStringLiteral("charges/c1"), {{QStringLiteral("libelle"), QStringLiteral("Transport")},
                                               {QStringLiteral("montant_enc"), 5000}});
    ouvrir();
    saisir(carte(2), QStringLiteral("champQuantiteRecue"), QStringLiteral("0"));
    lierExistante(carte(0), QStringLiteral("Transport"));
    // Opens the section that holds the lot number and the expiration tile, both needed below.
    carte(0)->findChild<QPushButton*>(QStringLiteral("sectionDetails"))->click();
    saisir(carte(0), QStringLiteral("champNumLot"), QStringLiteral(" L1 "));
    carte(0)->findChild<QPushButton*>(QStringLiteral("tuileExpiration"))->click();
    DialogueDate* date = nullptr;
    QTRY_VERIFY((date = carte(0)->findChild<DialogueDate*>()) && date->isVisible());
    // The calendar accepts dates from 1 June 2025, the day the test expects as today, up to 3650
    // days later, which is 30 May 2035. The date picked next has to lie within that range.
    QCOMPARE(date->calendrier()->minimumDate(), QDate(2025, 6, 1));
    QCOMPARE(date->calendrier()->maximumDate(), QDate(2025, 6, 1).addDays(3650));
    date->calendrier()->setSelectedDate(QDate(2026, 5, 31));
    QTest::mouseClick(date->findChild<QPushButton*>(QStringLiteral("valider")), Qt::LeftButton);
    QTRY_COMPARE(carte(0)->findChild<QPushButton*>(QStringLiteral("tuileExpiration"))->text(),
                 QStringLiteral("Expiration : 31/5/2026"));

    // The connection is cut just before validating: the expenses list and the dialogues above were
    // used online, and the save alone meets the offline state.
    m_f->env().definirEnLigne(m_f->conteneur(), false);
    valider();
    QTRY_COMPARE(
        texte(QStringLiteral("resultat")),
        QStringLiteral("Réception enregistrée.\nEnregistré, sera synchronisé dès le retour de connexion."));
    // Reads the local queue for this shop and user in its order of entry. The offline save must
    // have left exactly one operation there, of the reception type.
    const auto file =
        attendre(m_f->db().operationsEnAttenteDao().listerEnAttenteFifo(m_f->boutique(), m_f->env().uid()));
    QCOMPARE(file.size(), 1);
    QCOMPARE(file[0].type, TypeOperationEnAttente::reception);
    const Carte payload = depuisJsonTexte(file[0].payloadJson.toUtf8()).carte();
    QCOMPARE(payload.valeur(QStringLiteral("bc_id")), Valeur(QStringLiteral("bc1")));
    // Riz reaches 7 + 3 = 10 and Savon already has its 5, but Huile is still at 0 of 4, so the
    // order is not complete and the status is partial.
    QCOMPARE(payload.valeur(QStringLiteral("statut")), Valeur(QStringLiteral("partielle")));
    const Carte ligne = payload.valeur(QStringLiteral("lignes")).liste().front().carte();
    // The queue holds JSON, so the date travels as text, at midnight and without a time zone, and
    // not as a timestamp.
    QCOMPARE(ligne.valeur(QStringLiteral("date_expiration")),
             Valeur(QStringLiteral("2026-05-31T00:00:00.000")));
    QCOMPARE(ligne.valeur(QStringLiteral("num_lot")), Valeur(QStringLiteral("L1")));
    QCOMPARE(ligne.valeur(QStringLiteral("charges_liees")), Valeur(Liste{Valeur(QStringLiteral("c1"))}));
    QCOMPARE(payload.valeur(QStringLiteral("lignes")).liste().size(), std::size_t(1));
    // Back online before reading the server. The expense has no link there yet: at this point the
    // association exists in the queued payload alone. It also leaves the shared environment
    // connected for the tests that follow.
    m_f->env().definirEnLigne(m_f->conteneur(), true);
    QCOMPARE(m_f->lireServeur(QStringLiteral("charges/c1")).valeur(QStringLiteral("document_lie_type")),
             Valeur());
}

void TestCreateReceptionScreen::nouvelleDepense()
{
    // An older unlinked "Transport" of 5000: the last of the two in the listing's order is associated.
    m_f->ecrire(QStringLiteral("charges/zz"), {{QStringLiteral("libelle"), QStringLiteral("Transport")},
                                               {QStringLiteral("montant_enc"), 5000}});
    ouvrir();
    CarteLigneReception* riz = carte(0);
    riz->findChild<SecondaryButton*>(QStringLiteral("boutonAssocierDepense"))->click();
    DialogueAssocierDepense* choix = nullptr;
    QTRY_VERIFY((choix = m_ecran->findChild<DialogueAssocierDepense*>()) && choix->isVisible());
    QTest::mouseClick(choix->findChild<QWidget*>(QStringLiteral("choixNouvelle")), Qt::LeftButton);
    DialogueNouvelleDepense* nouvelle = nullptr;
    QTRY_VERIFY((nouvelle = m_ecran->findChild<DialogueNouvelleDepense*>()) && nouvelle->isVisible());
    // Presses the dialogue's own button; it is used for two refused attempts and then for the one
    // that succeeds.
    const auto creer = [&] {
        QTest::mouseClick(nouvelle->findChild<PrimaryButton*>(QStringLiteral("valider")), Qt::LeftButton);
    };
    const auto erreur = [&] { return nouvelle->findChild<QLabel*>(QStringLiteral("erreurDepense"))->text(); };
    // A label made of spaces counts as empty, so the attempt is refused even though the amount is
    // valid.
    saisirTexte(nouvelle->findChild<AppTextField*>(QStringLiteral("champLibelle"))->saisie(),
                QStringLiteral("  "));
    saisirTexte(nouvelle->findChild<AppTextField*>(QStringLiteral("champMontant"))->saisie(),
                QStringLiteral("5000"));
    creer();
    // Compared without polling: the refusal is expected to show as soon as the click returns.
    QCOMPARE(erreur(), QStringLiteral("Renseignez libellé, montant et catégorie valides."));
    saisirTexte(nouvelle->findChild<AppTextField*>(QStringLiteral("champLibelle"))->saisie(),
                QStringLiteral("Transport"));
    creer(); // no category
    QVERIFY(nouvelle->isVisible());
    // The category is written while the dialogue is open and chosen by emitting the field's signal
    // with its id, so the test does not depend on the list of categories being refreshed.
    m_f->ecrire(QStringLiteral("categories_charges/cat1"), Carte{{QStringLiteral("nom"), "Logistique"}});
    emit nouvelle->findChild<SearchSelectField*>(QStringLiteral("champCategorie"))
        ->idChoisi(QStringLiteral("cat1"));
    creer();
    // One expense of 5000 is associated. The total would read the same for either of the two, so
    // the id check at the end is what tells them apart.
    QTRY_COMPARE(riz->findChild<QLabel*>(QStringLiteral("totalDepenses"))->text(),
                 QStringLiteral("Dépenses associées : 5000"));
    BaseDocuments& d = m_f->env().autreClient().documents();
    const InstantaneRequete toutes = attendre(
        d.lire(RequeteCloud(d.collection(m_f->chemin(QStringLiteral("charges")))), SourceLecture::Serveur));
    // The seeded expense plus one new one: the two refused attempts must not have created any.
    QCOMPARE(toutes.documents.size(), std::size_t(2));
    QCOMPARE(riz->depenses().ids(), QStringList{toutes.documents.back().id()});
}

// Generates main() with the application object that widgets need. The .moc file is included after
// it because a Q_OBJECT class defined in a .cpp needs its generated code in the same unit.
QTEST_MAIN(TestCreateReceptionScreen)
#include "test_create_reception_screen.moc"
