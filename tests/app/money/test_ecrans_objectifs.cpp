/*
 * Drives the screen that lists objectives and the form that creates them, with real widgets over a
 * test backend. One fixture serves the whole run; each test gets a new shop, a fixed clock and a
 * router whose pages are plain labels, so navigation is checked by location alone. A test opens a
 * screen with ouvrir(), types and clicks in it, then reads either the visible labels or the
 * objectives on the server through a second client. Saving and live updates are asynchronous,
 * hence the retrying macros.
 */
#include <memory>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/money/create_objectif_screen.h"
#include "app/presentation/screens/money/objectifs_list_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/values/horodatage.h"
#include "tests/app/stock/fixture_operations_stock.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/saisie_clavier.h"

namespace
{

// Midnight in local time, the form in which the bounds of a period are stored.
QDateTime minuit(int annee, int mois, int jour)
{
    return QDateTime(QDate(annee, mois, jour), QTime(0, 0));
}

} // namespace

// The objective list and form driven as a user would, over the real backend and its rules; the clock
// on 15 February 2025.
class TestEcransObjectifs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cibles_data();
    void cibles();
    void periodeChoisie();
    void creationRefusee();
    void liste();
    void boutonAjout_data();
    void boutonAjout();

private:
    template <typename Ecran> Ecran* ouvrir();
    void saisir(const QString& champ, const QString& texte);
    void creer();
    // The user no longer owner nor member of the shop: its employee with these finance permissions.
    void employeSeulement(const Carte& permissions);
    QString texte(const QString& nom) const;
    QList<Carte> objectifsStockes();

    std::unique_ptr<FixtureOperationsStock> m_f;
    std::shared_ptr<Routeur> m_routeur;
    std::unique_ptr<QWidget> m_ecran;
};

// Built once for all the tests; init() only renews the shop, the router and the clock.
void TestEcransObjectifs::initTestCase()
{
    m_f = std::make_unique<FixtureOperationsStock>();
}

void TestEcransObjectifs::init()
{
    std::vector<Route> routes;
    // The pages are labels, not the real screens: the router here serves to follow the location.
    // The lambda copies the pointer motif, which stays valid because it points to a string
    // literal.
    for (const char* motif : {"/objectifs", "/objectifs/nouveau", "/finance"})
        routes.push_back(Route{QString::fromLatin1(motif), [motif](const EtatNavigation&) {
                                   return new QLabel(QString::fromLatin1(motif));
                               }});
    m_routeur = std::make_shared<Routeur>(std::move(routes), QStringLiteral("/objectifs"));
    m_routeur->demarrer();
    // Fixed again for each test, because periodeChoisie moves it to April.
    m_f->horloge().fixer(Horodatage::depuisQDateTime(QDateTime(QDate(2025, 2, 15), QTime(10, 0))));
    // The override puts this test's router in the container, so the screens navigate on the router
    // that the test observes.
    m_f->nouvelleBoutique({appRouterProvider.surchargerParValeur(m_routeur)});
}

void TestEcransObjectifs::cleanup()
{
    // The screen was built on the fixture's container, so it goes before the fixture closes the
    // shop; the router, which the container was given, is let go last.
    m_ecran.reset();
    m_f->terminer();
    m_routeur.reset();
}

template <typename Ecran> Ecran* TestEcransObjectifs::ouvrir()
{
    // The previous screen is destroyed before the new one is built, so two screens never listen on
    // the same container at once.
    m_ecran.reset();
    auto* ecran = new Ecran(m_f->conteneur());
    m_ecran.reset(ecran);
    ecran->resize(1366, 768);
    // The screen must be shown for texte() to work, because isVisible() is false for a child of a
    // hidden window.
    ecran->show();
    return ecran;
}

void TestEcransObjectifs::saisir(const QString& champ, const QString& texte)
{
    // A screen must be open and contain this field: the result of findChild is used without a
    // test. The text is entered in the QLineEdit inside the field.
    QLineEdit* saisie = m_ecran->findChild<AppTextField*>(champ)->saisie();
    saisie->clear();
    saisirTexte(saisie, texte);
}

void TestEcransObjectifs::employeSeulement(const Carte& permissions)
{
    m_f->devenirEmploye(permissions, QStringLiteral("finance"));
    // Becoming an employee is not enough while the shop still names the user as owner, so the shop
    // document is rewritten with "patron" as owner and sole member. To be called before the screen
    // is opened.
    m_f->env().ecrireSurServeur(QStringLiteral("boutiques/") + m_f->boutique(),
                                {{QStringLiteral("nom"), m_f->boutique()},
                                 {QStringLiteral("proprietaire_uid"), "patron"},
                                 {QStringLiteral("membres_ids"), Liste{Valeur("patron")}}});
}

void TestEcransObjectifs::creer()
{
    // Returns as soon as the click is handled; the save goes on afterwards, so callers wait for
    // its result with QTRY.
    m_ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"))->click();
}

QString TestEcransObjectifs::texte(const QString& nom) const
{
    // Several labels can bear the same name, so the first visible one is taken. A hidden label
    // counts as no text, which is how a message not shown reads as empty.
    for (QLabel* l : m_ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            return l->text();
    return QString();
}

QList<Carte> TestEcransObjectifs::objectifsStockes()
{
    // Another client, reading from the server: a write still held in the local copy of the
    // screen's client would not be seen here.
    BaseDocuments& d = m_f->env().autreClient().documents();
    const InstantaneRequete lus = attendre(
        d.lire(RequeteCloud(d.collection(m_f->chemin(QStringLiteral("objectifs")))), SourceLecture::Serveur));
    QList<Carte> objectifs;
    for (const InstantaneDocument& doc : lus.documents)
        objectifs.append(doc.donnees());
    return objectifs;
}

void TestEcransObjectifs::cibles_data()
{
    QTest::addColumn<QString>("ca");
    QTest::addColumn<QString>("marge");
    QTest::addColumn<Valeur>("caStocke");
    QTest::addColumn<Valeur>("margeStockee");
    // The margin is usable, so the form accepts the entry and stores null for "abc"; with neither
    // usable it would refuse, as periodeChoisie checks.
    QTest::newRow("abc et une marge") << "abc"
                                      << "150000" << Valeur() << Valeur(150000);
    // No lower bound: 0 and -5 are numbers and are kept, 0 not being taken for an empty target.
    QTest::newRow("zéro et négatif tels quels") << "0"
                                                << "-5" << Valeur(0) << Valeur(-5);
    // Spaces around the number are ignored, and an empty text gives null as "abc" does.
    QTest::newRow("réel, espaces, marge vide") << " 12.5 "
                                               << "" << Valeur(12.5) << Valeur();
    // A comma is not read as a decimal separator: "1,5" gives null, neither 1.5 nor 15.
    QTest::newRow("virgule: pas un nombre") << "1,5"
                                            << "2" << Valeur() << Valeur(2);
}

// What is typed is stored as typed, a text that is no number as null; the form closes.
void TestEcransObjectifs::cibles()
{
    QFETCH(QString, ca);
    QFETCH(QString, marge);
    QFETCH(Valeur, caStocke);
    QFETCH(Valeur, margeStockee);
    // Puts the form's page above the list, so that closing the form has a page to return to; the
    // real form is opened next to the router.
    m_routeur->push(QStringLiteral("/objectifs/nouveau"));
    ouvrir<CreateObjectifScreen>();
    saisir(QStringLiteral("champObjectifCa"), ca);
    saisir(QStringLiteral("champObjectifMarge"), marge);
    creer();
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/objectifs"));
    // Read once, without retry: the form must not leave the page before the objective is on the
    // server.
    const QList<Carte> stockes = objectifsStockes();
    QCOMPARE(stockes.size(), 1);
    const Carte& o = stockes.front();
    QCOMPARE(o.valeur(QStringLiteral("objectif_ca_enc")), caStocke);
    QCOMPARE(o.valeur(QStringLiteral("objectif_marge_enc")), margeStockee);
    // The type was not touched: a new form is monthly.
    QCOMPARE(o.valeur(QStringLiteral("periode_type")), Valeur(QStringLiteral("mensuel")));
    QCOMPARE(o.valeur(QStringLiteral("date_debut")), Valeur(Horodatage::depuisQDateTime(minuit(2025, 2, 1))));
    // The end is midnight at the start of the last day, 28 February, and not the last instant of
    // the month.
    QCOMPARE(o.valeur(QStringLiteral("date_fin")), Valeur(Horodatage::depuisQDateTime(minuit(2025, 2, 28))));
}

// The chevrons move the period, a type choice brings it back to the current one, and saving computes it
// from the day it is saved.
void TestEcransObjectifs::periodeChoisie()
{
    ouvrir<CreateObjectifScreen>();
    QCOMPARE(texte(QStringLiteral("textePeriode")), QStringLiteral("1/2/2025 → 28/2/2025"));
    auto* precedente = m_ecran->findChild<QToolButton*>(QStringLiteral("periodePrecedente"));
    // Two months back from February 2025, across the new year, to December 2024.
    precedente->click();
    precedente->click();
    QCOMPARE(texte(QStringLiteral("textePeriode")), QStringLiteral("1/12/2024 → 31/12/2024"));
    auto* types = m_ecran->findChild<QComboBox*>(QStringLiteral("champTypePeriode"));
    QCOMPARE(types->count(), 3);
    QCOMPARE(types->itemText(1), QStringLiteral("Trimestriel"));
    types->setCurrentIndex(1);
    // setCurrentIndex changes the index without emitting activated, which Qt keeps for a choice
    // made by the user; it is emitted by hand so the form reacts as to a real choice.
    emit types->activated(1);
    // The quarter of 15 February, not the one of December 2024 that was on display: the shift made
    // with the chevrons is dropped.
    QCOMPARE(texte(QStringLiteral("textePeriode")), QStringLiteral("1/1/2025 → 31/3/2025"));
    precedente->click();
    QCOMPARE(texte(QStringLiteral("textePeriode")), QStringLiteral("1/10/2024 → 31/12/2024"));
    capturerEcran(m_ecran.get(), QStringLiteral("nouvel_objectif"));

    // Neither target usable: the one message, nothing stored.
    saisir(QStringLiteral("champObjectifCa"), QStringLiteral("abc"));
    // The margin was never typed and "abc" is no number, so no target is left.
    creer();
    QCOMPARE(texte(QStringLiteral("erreur")),
             QStringLiteral("Renseignez au moins un objectif (CA ou marge)."));
    QVERIFY(objectifsStockes().isEmpty());

    // Saved in April: one quarter before the current one is now the first quarter.
    m_f->horloge().fixer(Horodatage::depuisQDateTime(QDateTime(QDate(2025, 4, 2), QTime(9, 0))));
    saisir(QStringLiteral("champObjectifCa"), QStringLiteral("900000"));
    creer();
    QTRY_COMPARE(objectifsStockes().size(), 1);
    const Carte o = objectifsStockes().front();
    QCOMPARE(o.valeur(QStringLiteral("periode_type")), Valeur(QStringLiteral("trimestriel")));
    // The form showed October to December 2024, one quarter before the first of 2025. On 2 April
    // the current quarter is the second, so the same shift of one gives January to March: what is
    // kept is the shift, not the dates.
    QCOMPARE(o.valeur(QStringLiteral("date_debut")), Valeur(Horodatage::depuisQDateTime(minuit(2025, 1, 1))));
    QCOMPARE(o.valeur(QStringLiteral("date_fin")), Valeur(Horodatage::depuisQDateTime(minuit(2025, 3, 31))));
}

// An employee without definir_objectifs is refused by the rules: "Erreur : " and the failure, the form
// kept as typed and usable again.
void TestEcransObjectifs::creationRefusee()
{
    employeSeulement(Carte{{QStringLiteral("voir_tableau_bord_financier"), true}});
    ouvrir<CreateObjectifScreen>();
    saisir(QStringLiteral("champObjectifCa"), QStringLiteral("500000"));
    creer();
    QTRY_VERIFY(texte(QStringLiteral("erreur")).startsWith(QStringLiteral("Erreur : ")));
    // The prefix alone is not enough; the failure must follow it.
    QTRY_VERIFY(texte(QStringLiteral("erreur")).size() > QStringLiteral("Erreur : ").size());
    // The button can be pressed again, so the user may retry without reopening the form.
    QVERIFY(m_ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"))->isEnabled());
    QCOMPARE(m_ecran->findChild<AppTextField*>(QStringLiteral("champObjectifCa"))->texte(),
             QStringLiteral("500000"));
    QVERIFY(objectifsStockes().isEmpty());
}

// The cards, most recent start first, live; unknown values shown as stored, the badge near-black; a tap
// opens the financial dashboard.
void TestEcransObjectifs::liste()
{
    ouvrir<ObjectifsListScreen>();
    // The list is opened on an empty shop and the objectives are written afterwards, so the cards
    // below can only come from live updates.
    QTRY_COMPARE(texte(QStringLiteral("aucunObjectif")), QStringLiteral("Aucun objectif défini."));
    m_f->ecrire(QStringLiteral("objectifs/ancien"),
                {{QStringLiteral("periode_type"), "hebdo"},
                 {QStringLiteral("statut"), "xyz"},
                 {QStringLiteral("date_debut"), Horodatage::depuisQDateTime(minuit(2024, 1, 1))},
                 {QStringLiteral("date_fin"), Horodatage::depuisQDateTime(minuit(2024, 1, 7))}});
    m_f->ecrire(QStringLiteral("objectifs/recent"),
                {{QStringLiteral("periode_type"), "mensuel"},
                 {QStringLiteral("statut"), "manque"},
                 {QStringLiteral("date_debut"), Horodatage::depuisQDateTime(minuit(2025, 2, 1))},
                 {QStringLiteral("date_fin"), Horodatage::depuisQDateTime(minuit(2025, 2, 28))},
                 {QStringLiteral("objectif_ca_enc"), 500000},
                 {QStringLiteral("objectif_marge_enc"), 149999.5}});
    QTRY_COMPARE(m_ecran->findChildren<QWidget*>(QStringLiteral("carteObjectif")).size(), 2);
    QStringList titres;
    QStringList sousTitres;
    QStringList badges;
    QStringList couleurs;
    // The four lists are filled in the order in which findChildren gives the cards, which stands
    // for their order on screen: "recent" first, though it was written last.
    for (QWidget* carte : m_ecran->findChildren<QWidget*>(QStringLiteral("carteObjectif"))) {
        titres.append(carte->findChild<QLabel*>(QStringLiteral("titreObjectif"))->text());
        sousTitres.append(carte->findChild<QLabel*>(QStringLiteral("sousTitreObjectif"))->text());
        auto* badge = carte->findChild<QLabel*>(QStringLiteral("badgeObjectif"));
        badges.append(badge->text());
        couleurs.append(badge->property("couleur").toString());
    }
    QCOMPARE(titres, (QStringList{"Mensuel", "hebdo"}));
    // 149999.5 is shown rounded, as 150000. The older objective has no target, and its card has no
    // line for one.
    QCOMPARE(sousTitres, (QStringList{"1/2/2025 → 28/2/2025\nCA visé : 500000\nMarge visée : 150000",
                                      "1/1/2024 → 7/1/2024"}));
    QCOMPARE(badges, (QStringList{"Manqué", "xyz"}));
    // The colour is read from a property of the badge, not from its pixels; "xyz", an unknown
    // status, gets the near-black one.
    QCOMPARE(couleurs, (QStringList{"#dc2626", "#111827"}));
    capturerEcran(m_ecran.get(), QStringLiteral("objectifs"));

    QWidget* carte = m_ecran->findChildren<QWidget*>(QStringLiteral("carteObjectif")).front();
    QTest::mouseClick(carte, Qt::LeftButton);
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/finance"));
}

void TestEcransObjectifs::boutonAjout_data()
{
    // Three cases in one column: no value leaves the user as owner, otherwise an employee whose
    // definir_objectifs is this value.
    QTest::addColumn<std::optional<bool>>("definir");
    QTest::addColumn<bool>("visible");
    QTest::newRow("propriétaire") << std::optional<bool>() << true;
    QTest::newRow("employé avec definir_objectifs") << std::optional<bool>(true) << true;
    QTest::newRow("employé sans") << std::optional<bool>(false) << false;
}

// "+" only with definir_objectifs (an owner has it); it opens the form.
void TestEcransObjectifs::boutonAjout()
{
    QFETCH(std::optional<bool>, definir);
    QFETCH(bool, visible);
    if (definir)
        employeSeulement(Carte{{QStringLiteral("voir_tableau_bord_financier"), true},
                               {QStringLiteral("definir_objectifs"), *definir}});
    ouvrir<ObjectifsListScreen>();
    // Both must have loaded before the button is looked at: a button hidden only because the
    // permissions are still on their way would pass the "employé sans" row for the wrong reason.
    QTRY_VERIFY(m_f->conteneur().lire(currentPermissionsProvider).aDonnee());
    QTRY_VERIFY(m_f->conteneur().lire(currentUserProfileProvider).aDonnee());
    // The button exists in all three cases and is only hidden, so findChild has to find it even
    // without the permission.
    auto* ajouter = m_ecran->findChild<QPushButton*>(QStringLiteral("boutonNouvelObjectif"));
    QTRY_COMPARE(ajouter->isVisible(), visible);
    if (!visible)
        return;
    ajouter->click();
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/objectifs/nouveau"));
}

// Starts a QApplication, which widgets need, unlike the guiless main of the repository tests.
QTEST_MAIN(TestEcransObjectifs)
#include "test_ecrans_objectifs.moc"
