/*
 * Checks the reception history, the reception detail and the linking of a cash output to a
 * reception, with data stored on a real backend. init() fills a new shop with three receptions,
 * from complete to sparse, so that one data set covers both normal texts and fallback texts. The
 * tests show a screen, then compare the visible labels by object name, waiting first for one that
 * loads late. The linking tests go through the dialog and read the movement back from the server,
 * and two of them place a proxy in between that drops answers. A screen has to be shown before the
 * helpers that read labels or messages are used.
 */
#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "app/core/services/rest/configuration_rest.h"
#include "app/data/models/achats/app_reception.h"
#include "app/presentation/screens/achats/reception_detail_screen.h"
#include "app/presentation/screens/achats/receptions_list_screen.h"
#include "app/presentation/widgets/achats/dialogue_lier_sortie.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "backend/serveur_backend.h"
#include "backend/services_backend.h"
#include "platform/ui/barre_message.h"
#include "platform/values/horodatage.h"
#include "tests/app/stock/fixture_operations_stock.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/proxy_coupure.h"
#include "tests/support/saisie_clavier.h"

namespace
{
// Builds a timestamp at ten in the morning local time, well away from midnight, so that it
// displays as the intended day: date(2026, 2, 3) gives 03/02/2026.
Valeur date(int annee, int mois, int jour)
{
    return Horodatage::depuisQDateTime(QDateTime(QDate(annee, mois, jour), QTime(10, 0)));
}

// A cash output that is not linked yet: it has no reception_liee_id key. The notes key is added
// only when a text is given, so both forms of the dialog row can be tested.
Carte sortie(int montant, const char* notes = nullptr)
{
    Carte c{{QStringLiteral("type"), QStringLiteral("sortie")},
            {QStringLiteral("source"), QStringLiteral("caisse")},
            {QStringLiteral("destination"), QStringLiteral("administration")},
            {QStringLiteral("montant_enc"), montant}};
    if (notes)
        c.inserer(QStringLiteral("notes"), QString::fromUtf8(notes));
    return c;
}
} // namespace

// The reception history and detail against the real backend.
class TestEcransReceptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void historique();
    void historiqueVideEtRestreint();
    void detail();
    void detailSansPrix();
    void liaison();
    void liaisonReponsePerdue();
    void liaisonReponsePerdueUneFois();

private:
    // Takes ownership of the screen passed in.
    template <typename Ecran> void montrer(Ecran* ecran);
    QStringList textes(const QString& nom);
    QString message();
    AppReception reception(const QString& id);
    // Opens the link dialog; the rows it lists.
    QStringList ouvrirLiaison();

    // Declared before the screen so that it is destroyed after it, since the screens use the
    // container of the fixture.
    std::unique_ptr<FixtureOperationsStock> m_f;
    std::unique_ptr<QWidget> m_ecran;
};

void TestEcransReceptions::initTestCase()
{
    m_f = std::make_unique<FixtureOperationsStock>();
}

void TestEcransReceptions::init()
{
    // A new shop for each test keeps the links and rights set by one test out of the next.
    m_f->nouvelleBoutique();
    m_f->ecrire(QStringLiteral("fournisseurs/f1"),
                {{QStringLiteral("raison_sociale"), QStringLiteral("Grossiste")}});
    m_f->ecrire(QStringLiteral("articles/a1"), {{QStringLiteral("type"), QStringLiteral("physique")},
                                                {QStringLiteral("infos_generales"),
                                                 Carte{{QStringLiteral("nom"), QStringLiteral("Savon")}}}});
    m_f->ecrire(QStringLiteral("emplacements/e1"), {{QStringLiteral("site"), QStringLiteral("S")},
                                                    {QStringLiteral("warehouse"), QStringLiteral("W")},
                                                    {QStringLiteral("location_num"), QStringLiteral("1")},
                                                    {QStringLiteral("statut"), QStringLiteral("actif")}});
    // Every optional field is present here, so this line produces every label of the detail
    // screen.
    const Carte ligneComplete{{QStringLiteral("article_id"), QStringLiteral("a1")},
                              {QStringLiteral("quantite_recue"), 12},
                              {QStringLiteral("prix_achat_reel_enc"), 1500},
                              {QStringLiteral("charges_directes_totales_enc"), 250.5},
                              {QStringLiteral("num_lot"), QStringLiteral("L1")},
                              {QStringLiteral("date_expiration"), date(2026, 5, 31)},
                              {QStringLiteral("num_serie"), QStringLiteral("S9")},
                              {QStringLiteral("emplacement_id"), QStringLiteral("e1")}};
    // The counterpart: article ax and location ex are never written, the charges are null, and
    // there is no lot, expiry date or serial number. The quantity 2.5 checks that a fraction
    // survives.
    const Carte ligneInconnue{{QStringLiteral("article_id"), QStringLiteral("ax")},
                              {QStringLiteral("quantite_recue"), 2.5},
                              {QStringLiteral("prix_achat_reel_enc"), 10},
                              {QStringLiteral("charges_directes_totales_enc"), Valeur()},
                              {QStringLiteral("emplacement_id"), QStringLiteral("ex")}};
    m_f->ecrire(QStringLiteral("receptions/r1"),
                {{QStringLiteral("bc_id"), QStringLiteral("bc1")},
                 {QStringLiteral("fournisseur_id"), QStringLiteral("f1")},
                 {QStringLiteral("numero_bon_livraison_fournisseur"), QStringLiteral("BL-1")},
                 {QStringLiteral("date_reception"), date(2026, 2, 3)},
                 {QStringLiteral("lignes"), Liste{ligneComplete, ligneInconnue}}});
    // Names a supplier that is never written and has no delivery note number, for the two
    // "unknown" texts.
    m_f->ecrire(QStringLiteral("receptions/r2"), {{QStringLiteral("bc_id"), QStringLiteral("bc1")},
                                                  {QStringLiteral("fournisseur_id"), QStringLiteral("fx")},
                                                  {QStringLiteral("date_reception"), date(2026, 1, 15)}});
    // Has no date: it comes last in the history, and its detail shows "Inconnue".
    m_f->ecrire(QStringLiteral("receptions/r3"),
                {{QStringLiteral("bc_id"), QStringLiteral("bc2")},
                 {QStringLiteral("fournisseur_id"), QStringLiteral("f1")},
                 {QStringLiteral("numero_bon_livraison_fournisseur"), QStringLiteral("BL-3")}});
}

void TestEcransReceptions::cleanup()
{
    // The screen is destroyed while the fixture and its container are still in use, and only then
    // is the fixture closed for this test.
    m_ecran.reset();
    m_f->terminer();
}

template <typename Ecran> void TestEcransReceptions::montrer(Ecran* ecran)
{
    // Replaces and deletes the previous screen, so widget pointers taken from it must not be used
    // after a second call in the same test.
    m_ecran.reset(ecran);
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

// Collects the visible labels with this object name in widget tree order, which the tests take as
// display order. Hidden labels are skipped, so an empty list means that nothing of the kind is
// shown.
QStringList TestEcransReceptions::textes(const QString& nom)
{
    QStringList t;
    for (QLabel* l : m_ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            t.append(l->text());
    return t;
}

// Gives an empty string while no bar exists or it is hidden, so the function can be polled until
// the expected message appears.
QString TestEcransReceptions::message()
{
    auto* barre = m_ecran->window()->findChild<BarreMessage*>();
    return barre && barre->isVisible() ? barre->findChild<QLabel*>()->text() : QString();
}

// Reads the stored document and converts it, so the detail screen receives the data in the same
// form as the backend keeps it.
AppReception TestEcransReceptions::reception(const QString& id)
{
    return AppReception::depuisFirestore(id, m_f->lireServeur(QStringLiteral("receptions/") + id));
}

void TestEcransReceptions::historique()
{
    montrer(new ReceptionsListScreen(m_f->conteneur()));
    QTRY_COMPARE(textes(QStringLiteral("fournisseurReception")).size(), 3);
    // Most recent first: 3 February, 15 January, then the undated r3. The middle one names
    // supplier fx, which has no document.
    QCOMPARE(textes(QStringLiteral("fournisseurReception")),
             (QStringList{"Grossiste", "Fournisseur inconnu", "Grossiste"}));
    QCOMPARE(textes(QStringLiteral("blReception")),
             (QStringList{"BL : BL-1", "BL : Sans numéro de BL", "BL : BL-3"}));
    // Two texts for three receptions, because the undated one shows no date label.
    QCOMPARE(textes(QStringLiteral("dateReception")), (QStringList{"03/02/2026", "15/01/2026"}));

    auto* recherche = m_ecran->findChild<ListSearchField*>(QStringLiteral("rechercheReceptions"));
    // The search ignores case: "bl-3" finds BL-3.
    recherche->definirRecherche(QStringLiteral("bl-3"));
    QTRY_COMPARE(textes(QStringLiteral("blReception")), QStringList{"BL : BL-3"});
    // Matches the supplier's name, which is not stored in the reception but found through
    // fournisseur_id; r1 and r3 share it.
    recherche->definirRecherche(QStringLiteral("grossiste"));
    QTRY_COMPARE(textes(QStringLiteral("blReception")), (QStringList{"BL : BL-1", "BL : BL-3"}));
    // The date is searched as displayed, day first, so "15/01" finds 15/01/2026.
    recherche->definirRecherche(QStringLiteral("15/01"));
    QTRY_COMPARE(textes(QStringLiteral("fournisseurReception")), QStringList{"Fournisseur inconnu"});
}

void TestEcransReceptions::historiqueVideEtRestreint()
{
    // The shop made by init() already holds three receptions, so an empty history needs another
    // one.
    m_f->nouvelleBoutique();
    montrer(new ReceptionsListScreen(m_f->conteneur()));
    QTRY_COMPARE(textes(QStringLiteral("aucuneReception")), QStringList{"Aucune réception."});

    // The right is withdrawn before a new screen is built, so that the screen starts with the
    // employee's rights.
    m_f->devenirEmploye(Carte{{QStringLiteral("enregistrer_reception"), false}},
                        QStringLiteral("achats_fournisseurs"));
    montrer(new ReceptionsListScreen(m_f->conteneur()));
    QTRY_COMPARE(textes(QStringLiteral("accesRestreint")), QStringList{"— Accès restreint —"});
}

void TestEcransReceptions::detail()
{
    montrer(new ReceptionDetailScreen(m_f->conteneur(), reception(QStringLiteral("r1"))));
    // The supplier's name needs a lookup of its own, so it is polled first and the remaining
    // labels are compared once it is there.
    QTRY_COMPARE(textes(QStringLiteral("fournisseur")), QStringList{"Fournisseur : Grossiste"});
    QCOMPARE(textes(QStringLiteral("date")), QStringList{"Date : 03/02/2026"});
    QCOMPARE(textes(QStringLiteral("numeroBl")), QStringList{"N° bon de livraison : BL-1"});
    QCOMPARE(textes(QStringLiteral("nomArticle")), (QStringList{"Savon", "Article inconnu"}));
    // Quantities keep only the decimals they need, while the prices below always show two: 12 and
    // 2.5 against 1500.00 and 10.00.
    QCOMPARE(textes(QStringLiteral("quantiteRecue")),
             (QStringList{"Quantité reçue : 12", "Quantité reçue : 2.5"}));
    QCOMPARE(textes(QStringLiteral("prixReel")),
             (QStringList{"Prix d'achat réel : 1500.00", "Prix d'achat réel : 10.00"}));
    // The place is assembled from site, warehouse and location_num; an id without a document gives
    // the fallback text.
    QCOMPARE(textes(QStringLiteral("emplacement")),
             (QStringList{"Emplacement : S / W / 1", "Emplacement : Emplacement inconnu"}));
    // From here each list has a single entry: the second line lacks these values, and a missing or
    // null value produces no label instead of an empty one.
    QCOMPARE(textes(QStringLiteral("numLot")), QStringList{"Numéro de lot : L1"});
    QCOMPARE(textes(QStringLiteral("peremption")), QStringList{"Péremption : 31/05/2026"});
    QCOMPARE(textes(QStringLiteral("numSerie")), QStringList{"Numéro de série : S9"});
    QCOMPARE(textes(QStringLiteral("chargesDirectes")), QStringList{"Charges directes : 250.50"});
    capturerEcran(m_ecran.get(), QStringLiteral("reception_detail"));

    // The sparse receptions follow, each on its own screen: r2 for the unknown supplier and
    // missing number, r3 for the missing date.
    montrer(new ReceptionDetailScreen(m_f->conteneur(), reception(QStringLiteral("r2"))));
    QTRY_COMPARE(textes(QStringLiteral("fournisseur")), QStringList{"Fournisseur : Inconnu"});
    QCOMPARE(textes(QStringLiteral("numeroBl")), QStringList{"N° bon de livraison : Non renseigné"});
    montrer(new ReceptionDetailScreen(m_f->conteneur(), reception(QStringLiteral("r3"))));
    QTRY_COMPARE(textes(QStringLiteral("date")), QStringList{"Date : Inconnue"});
}

void TestEcransReceptions::detailSansPrix()
{
    // Must come before the screen is built and takes away only the right to see purchase prices.
    m_f->devenirEmploye(Carte{{QStringLiteral("voir_prix_achat_prp"), false}});
    montrer(new ReceptionDetailScreen(m_f->conteneur(), reception(QStringLiteral("r1"))));
    // Waits until both lines are displayed. Without this, the check for missing prices would also
    // pass on a screen that has not loaded yet.
    QTRY_COMPARE(textes(QStringLiteral("quantiteRecue")).size(), 2);
    QVERIFY(textes(QStringLiteral("prixReel")).isEmpty());
    QCOMPARE(textes(QStringLiteral("nomArticle")), (QStringList{"Savon", "Article inconnu"}));
}

// The link button must already exist, as it is not checked here. Returns an empty list when the
// dialog does not show in time, which makes the caller's comparison fail.
QStringList TestEcransReceptions::ouvrirLiaison()
{
    auto* bouton = m_ecran->findChild<SecondaryButton*>(QStringLiteral("boutonLierSortie"));
    bouton->click();
    DialogueLierSortie* dialogue = nullptr;
    QStringList lignes;
    // qWaitFor() is used because the QTRY macros leave the function with a plain return, which
    // does not fit one that returns a value. The condition also stores the dialog pointer for the
    // loop below.
    if (!QTest::qWaitFor(
            [&] { return (dialogue = m_ecran->findChild<DialogueLierSortie*>()) && dialogue->isVisible(); }))
        return lignes;
    for (int i = 0; i < dialogue->liste()->count(); ++i)
        lignes.append(dialogue->liste()->item(i)->text());
    return lignes;
}

void TestEcransReceptions::liaison()
{
    montrer(new ReceptionDetailScreen(m_f->conteneur(), reception(QStringLiteral("r1"))));
    SecondaryButton* bouton = nullptr;
    // The assignment inside the condition is repeated at each try, so bouton ends up pointing at
    // the button that was found visible.
    QTRY_VERIFY((bouton = m_ecran->findChild<SecondaryButton*>(QStringLiteral("boutonLierSortie"))) &&
                bouton->isVisible());
    QCOMPARE(bouton->text(), QStringLiteral("Lier une sortie de trésorerie existante"));
    // No movement has been written yet, so the click gives a message instead of a dialog.
    bouton->click();
    QTRY_COMPARE(message(), QStringLiteral("Aucune sortie de trésorerie non liée disponible."));

    const QString chemins = QStringLiteral("mouvements_tresorerie/");
    // Four movements for one list: m1 with notes and m2 without are expected in it, m3 already
    // carries a reception_liee_id, and m4 is an entry of money.
    m_f->ecrire(chemins + "m1", sortie(5000, "Transport"));
    m_f->ecrire(chemins + "m2", sortie(700));
    Carte liee = sortie(900);
    liee.inserer(QStringLiteral("reception_liee_id"), QString());
    m_f->ecrire(chemins + "m3", liee);
    Carte entree = sortie(300);
    // Overwrites the type set by sortie(); everything else stays the same, so the type alone keeps
    // m4 out.
    entree[QStringLiteral("type")] = QStringLiteral("entree");
    m_f->ecrire(chemins + "m4", entree);
    // A row holds the amount, a line break, then source and destination. The notes follow a dash
    // only when there are some, so the 700 row ends at "administration".
    QCOMPARE(ouvrirLiaison(),
             (QStringList{"5000\ncaisse → administration — Transport", "700\ncaisse → administration"}));
    auto* dialogue = m_ecran->findChild<DialogueLierSortie*>();
    // A list widget receives its mouse events on the viewport, and visualItemRect() gives
    // coordinates in that same viewport. Clicking the centre of row 0 picks m1 and starts the link
    // without a further confirmation.
    QTest::mouseClick(dialogue->liste()->viewport(), Qt::LeftButton, {},
                      dialogue->liste()->visualItemRect(dialogue->liste()->item(0)).center());
    QTRY_COMPARE(message(), QStringLiteral("Sortie de trésorerie liée avec succès."));
    // The message alone would only prove what the screen believes; the stored movement must name
    // r1.
    QCOMPARE(m_f->lireServeur(chemins + "m1").valeur(QStringLiteral("reception_liee_id")),
             Valeur(QStringLiteral("r1")));
    // The closed dialog has to be gone before the next opening, because ouvrirLiaison() searches
    // by type and could find the old one.
    QTRY_VERIFY(!m_ecran->findChild<DialogueLierSortie*>());
    // The button remains after a link, since a reception can receive more than one output.
    QVERIFY(bouton->isVisible());
    QCOMPARE(ouvrirLiaison(), QStringList{"700\ncaisse → administration"});
}

void TestEcransReceptions::liaisonReponsePerdue()
{
    // An employee holding only enregistrer_reception may link.
    m_f->devenirEmploye(Carte{{QStringLiteral("enregistrer_reception"), true}},
                        QStringLiteral("achats_fournisseurs"));
    m_f->ecrire(QStringLiteral("mouvements_tresorerie/m1"), sortie(5000));
    ProxyCoupure proxy(m_f->env().backend().options().urlBackend);
    // Set before the screen is built, so that its calls reach the backend through the proxy.
    ConfigurationRest::definirRacine(QUrl(proxy.racine()));
    // The network layer sends a request once more when its answer is cut: both answers are lost.
    proxy.perdreReponses("lierSortieTresorerieAReception", 2);
    montrer(new ReceptionDetailScreen(m_f->conteneur(), reception(QStringLiteral("r1"))));
    QTRY_VERIFY(m_ecran->findChild<SecondaryButton*>(QStringLiteral("boutonLierSortie")));
    // One output was written, so row 0 exists and can be clicked below.
    QCOMPARE(ouvrirLiaison().size(), 1);
    auto* dialogue = m_ecran->findChild<DialogueLierSortie*>();
    QTest::mouseClick(dialogue->liste()->viewport(), Qt::LeftButton, {},
                      dialogue->liste()->visualItemRect(dialogue->liste()->item(0)).center());
    // Two attempts have to fail before the error shows, which can take longer than the default
    // five seconds of the QTRY macros.
    QTRY_VERIFY_WITH_TIMEOUT(!textes(QStringLiteral("erreur")).isEmpty(), 20000);
    // The text covers both outcomes, because a lost answer does not tell the client whether the
    // operation was applied. Here it was, as the stored movement shows.
    QCOMPARE(
        textes(QStringLiteral("erreur")),
        QStringList{"Connexion impossible. Vérifiez votre réseau et réessayez. Vérifiez le stock avant de "
                    "relancer : l'opération a peut-être déjà été appliquée."});
    // The lost answer came after the link was stored.
    QCOMPARE(m_f->lireServeur(QStringLiteral("mouvements_tresorerie/m1"))
                 .valeur(QStringLiteral("reception_liee_id")),
             Valeur(QStringLiteral("r1")));
}

void TestEcransReceptions::liaisonReponsePerdueUneFois()
{
    // Written as the owner this time, with no change of rights: only the handling of the repeated
    // request is under test.
    m_f->ecrire(QStringLiteral("mouvements_tresorerie/m1"), sortie(5000));
    ProxyCoupure proxy(m_f->env().backend().options().urlBackend);
    ConfigurationRest::definirRacine(QUrl(proxy.racine()));
    // The request sent again after the cut answer carries the same operation id: the backend answers it
    // with the recorded result instead of applying the link twice.
    proxy.perdreReponses("lierSortieTresorerieAReception", 1);
    montrer(new ReceptionDetailScreen(m_f->conteneur(), reception(QStringLiteral("r1"))));
    QTRY_VERIFY(m_ecran->findChild<SecondaryButton*>(QStringLiteral("boutonLierSortie")));
    QCOMPARE(ouvrirLiaison().size(), 1);
    auto* dialogue = m_ecran->findChild<DialogueLierSortie*>();
    QTest::mouseClick(dialogue->liste()->viewport(), Qt::LeftButton, {},
                      dialogue->liste()->visualItemRect(dialogue->liste()->item(0)).center());
    // With one answer lost, the second attempt gets through and the user sees the ordinary success
    // message. The longer limit leaves time for the cut and the new attempt.
    QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("Sortie de trésorerie liée avec succès."), 20000);
    // The recovered failure must leave no trace on the screen.
    QVERIFY(textes(QStringLiteral("erreur")).isEmpty());
}

// Supplies the QApplication the screens need and runs the test slots; the included .moc holds the
// meta-object code of the class declared above.
QTEST_MAIN(TestEcransReceptions)
#include "test_ecrans_receptions.moc"
