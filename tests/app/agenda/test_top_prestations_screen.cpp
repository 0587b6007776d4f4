/*
 * Shows TopPrestationsScreen on data written to the test backend and compares its visible labels
 * with totals worked out by hand. Each test opens a new shop with ouvrir(), writes sales and the
 * jobs that point at their lines, and only then creates and shows the screen. Loading is
 * asynchronous, so the first check after an action waits with a QTRY macro, and the ones after it
 * read the same finished state at once. cleanup() takes everything down in the reverse order of
 * dependence.
 */
#include <memory>

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QLabel>
#include <QTest>

#include "app/core/utils/texte/devise_utils.h"
#include "app/data/models/reference/app_devise.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/screens/agenda/top_prestations_screen.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/champs/choix_periode.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/values/horodatage.h"
#include "tests/app/stock/fixture_operations_stock.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/proxy_coupure.h"

namespace
{

// The fixture's today is Sunday 1 June 2025.
Valeur le(int jour, int mois, QTime heure = QTime(9, 0))
{
    // The day comes before the month and the year is fixed. The time matters only at the edge of a
    // period, as in periodes().
    return Horodatage::depuisQDateTime(QDateTime(QDate(2025, mois, jour), heure));
}

QString montant(double m)
{
    // Goes through the app's own formatter, so the expected texts follow its format instead of
    // repeating it.
    return formaterMontant(m, deviseParDefaut());
}

Valeur ligne(const char* articleId, const char* nom, int prix)
{
    // The quantity is fixed at 1, so the price of a line is also its revenue in the sums below.
    return Carte{{"article_id", articleId}, {"nom_article", nom}, {"prix_unitaire", prix}, {"qte", 1}};
}

} // namespace

// The ranking of services by period on the real backend, in a new shop for each case (the user its owner).
class TestTopPrestationsScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void classement();
    void periodes();
    void personnaliseeAnnulee();
    void aucuneEtNotes();
    void echecPuisReessai();
    void limite();
    void chargementDepasse();
    void accesRestreint();

private:
    void ouvrir(std::vector<Surcharge> surcharges = {});
    void choisir(const char* puce);
    QString texte(const char* nom) const;
    QStringList textes(const char* nom) const;
    void job(const QString& id,
             const char* vente,
             qint64 position,
             int depenses,
             Valeur dateFin,
             const char* statut = "terminee");

    std::unique_ptr<FixtureOperationsStock> m_f;
    // A kit through a relay, outliving the container that reads through it.
    std::unique_ptr<ProxyCoupure> m_relais;
    // Declared before the kit that is built on it, so destroyed after it.
    StockageSecuriseMemoire m_stockage;
    std::unique_ptr<KitCloud> m_kit;
    std::unique_ptr<TopPrestationsScreen> m_ecran;
};

void TestTopPrestationsScreen::initTestCase()
{
    m_f = std::make_unique<FixtureOperationsStock>();
}

void TestTopPrestationsScreen::cleanup()
{
    // The screen goes first because it reads through the container, then the fixture's shop, then
    // the kit and last the relay that carries the kit's requests. In tests without a relay the
    // last two are null and the resets do nothing.
    m_ecran.reset();
    m_f->terminer();
    m_kit.reset();
    m_relais.reset();
}

void TestTopPrestationsScreen::ouvrir(std::vector<Surcharge> surcharges)
{
    m_f->nouvelleBoutique(std::move(surcharges));
}

void TestTopPrestationsScreen::choisir(const char* puce)
{
    // A real click on the chip found by its object name, so the period changes by the same way as
    // for a user.
    QTest::mouseClick(m_ecran->findChild<QWidget*>(QString::fromLatin1(puce)), Qt::LeftButton);
}

QString TestTopPrestationsScreen::texte(const char* nom) const
{
    const QStringList t = textes(nom);
    // A null text stands for "no visible label of that name", which is how the tests check that a
    // note or an error is absent.
    return t.isEmpty() ? QString() : t.first();
}

QStringList TestTopPrestationsScreen::textes(const char* nom) const
{
    QStringList t;
    for (QLabel* l : m_ecran->findChildren<QLabel*>(QString::fromLatin1(nom)))
        if (l->isVisible())
            t << l->text();
    return t;
}

void TestTopPrestationsScreen::job(
    const QString& id, const char* vente, qint64 position, int depenses, Valeur dateFin, const char* statut)
{
    // The job names its sale and the position of the line in it, from zero; the service and the
    // price are found there. date_fin places the job in a period.
    m_f->ecrire(QStringLiteral("prestations/") + id, {{"vente_id", vente},
                                                      {"ligne_vente_id", position},
                                                      {"statut", statut},
                                                      {"total_depenses_enc", depenses},
                                                      {"date_fin", dateFin}});
}

// Two jobs of one service, one losing service; a cancelled sale excluded, a deleted one ignored.
void TestTopPrestationsScreen::classement()
{
    ouvrir();
    m_f->ecrire(
        QStringLiteral("ventes/v1"),
        {{"statut", "validee"}, {"lignes", Liste{ligne("coupe", "Coupe", 500), ligne("soin", "Soin", 100)}}});
    m_f->ecrire(QStringLiteral("ventes/v2"),
                {{"statut", "validee"}, {"lignes", Liste{ligne("coupe", "Coupe", 400)}}});
    m_f->ecrire(QStringLiteral("ventes/vAnnulee"),
                {{"statut", "annulee"}, {"lignes", Liste{ligne("coupe", "Coupe", 999)}}});
    // Coupe takes j1 and j2: revenue 500 + 400 = 900, expenses 150 + 100 = 250, result 650. Soin
    // takes j3 alone: 100 - 150 = -50.
    job(QStringLiteral("j1"), "v1", 0, 150, le(1, 6));
    job(QStringLiteral("j2"), "v2", 0, 100, le(1, 6, QTime(8, 0)));
    job(QStringLiteral("j3"), "v1", 1, 150, le(1, 6));
    job(QStringLiteral("j4"), "vAnnulee", 0, 70, le(1, 6));
    job(QStringLiteral("j5"), "vSupprimee", 0, 70, le(1, 6));
    // A job still in progress is neither counted nor mentioned in a note, although its sale is
    // valid.
    job(QStringLiteral("j6"), "v1", 0, 70, le(1, 6), "en_cours");
    m_ecran = std::make_unique<TopPrestationsScreen>(m_f->conteneur());
    m_ecran->resize(1366, 768);
    m_ecran->show();
    QTRY_COMPARE(textes("nomService"), (QStringList{"Coupe", "Soin"}));
    // The screen opens on the current month, and today is the first of it, so both ends are the
    // same day.
    QCOMPARE(texte("periodeTexte"), QStringLiteral("Du 01/06/2025 au 01/06/2025 (date de clôture)"));
    QVERIFY(m_ecran->findChild<PuceChoix*>(QStringLiteral("periodeMois"))->isChecked());
    // 650 - 50 = 600, the loss being deducted. The line below gives the parts: 1000 of revenue
    // less 400 of expenses, over three jobs.
    QCOMPARE(texte("rentabiliteTotale"), montant(600));
    QCOMPARE(texte("detailTotal"), QStringLiteral("3 prestation(s) · revenu HT ") + montant(1000) +
                                       QStringLiteral(" · dépenses ") + montant(400));
    QCOMPARE(textes("rang"), (QStringList{"1", "2"}));
    QCOMPARE(textes("nombreService"), (QStringList{"2 prestation(s)", "1 prestation(s)"}));
    QCOMPARE(texte("revenuService"), QStringLiteral("Revenu HT : ") + montant(900));
    QCOMPARE(texte("depensesService"), QStringLiteral("Dépenses : ") + montant(250));
    // 650 over 2 jobs.
    QCOMPARE(texte("moyenneService"), QStringLiteral("Moyenne par prestation : ") + montant(325));
    QCOMPARE(textes("rentabiliteService"), (QStringList{montant(650), montant(-50)}));
    // The margin is the result over the revenue: 650 / 900 is 72.2, shown as 72, and -50 / 100 is
    // -50.
    QCOMPARE(textes("margeService"), (QStringList{"Marge : 72 %", "Marge : -50 %"}));
    // The last row is Soin, the one at a loss, and a loss is shown in this colour.
    QVERIFY(m_ecran->findChildren<QLabel*>(QStringLiteral("rentabiliteService"))
                .last()
                ->styleSheet()
                .contains(QStringLiteral("#dc2626")));
    // j5 names a sale that was never written, so it is ignored. j4 names a cancelled sale and goes
    // into the separate note below.
    QCOMPARE(texte("noteIgnorees"), QStringLiteral("1 prestation(s) ignorée(s) : vente introuvable"));
    QCOMPARE(texte("noteExclues"),
             QStringLiteral("1 prestation(s) exclue(s) : vente non validée (annulée…)"));
    QVERIFY(texte("noteLimite").isEmpty());
    capturerEcran(m_ecran.get(), QStringLiteral("top_prestations"));
}

// "Cette semaine" on a Sunday starts six days before; each chip reloads its period.
void TestTopPrestationsScreen::periodes()
{
    ouvrir();
    m_f->ecrire(QStringLiteral("ventes/v1"),
                {{"statut", "validee"}, {"lignes", Liste{ligne("a", "Lundi", 100)}}});
    // Monday 26 May at 00:30 is just inside the week, and Sunday 25 May at 23:59:59 is one second
    // before it begins.
    job(QStringLiteral("lundi"), "v1", 0, 0, le(26, 5, QTime(0, 30)));
    job(QStringLiteral("dimanche"), "v1", 0, 0, le(25, 5, QTime(23, 59, 59)));
    m_ecran = std::make_unique<TopPrestationsScreen>(m_f->conteneur());
    m_ecran->show();
    // Both jobs fall in May, so the month that began today has none.
    QTRY_COMPARE(texte("aucunService"), QStringLiteral("Aucune prestation terminée sur cette période."));
    choisir("periodeSemaine");
    QTRY_COMPARE(textes("nombreService"), QStringList{"1 prestation(s)"});
    QCOMPARE(texte("periodeTexte"), QStringLiteral("Du 26/05/2025 au 01/06/2025 (date de clôture)"));
    QVERIFY(m_ecran->findChild<PuceChoix*>(QStringLiteral("periodeSemaine"))->isChecked());
    choisir("periodeAnnee");
    // The year starts on 1 January and takes both jobs, including the one that the week left out.
    QTRY_COMPARE(textes("nombreService"), QStringList{"2 prestation(s)"});
    QCOMPARE(texte("periodeTexte"), QStringLiteral("Du 01/01/2025 au 01/06/2025 (date de clôture)"));
    choisir("periodeJour");
    QTRY_COMPARE(texte("aucunService"), QStringLiteral("Aucune prestation terminée sur cette période."));
    QCOMPARE(texte("periodeTexte"), QStringLiteral("Du 01/06/2025 au 01/06/2025 (date de clôture)"));
}

// Cancelling the picker keeps the period and the result; a chosen range becomes the period.
void TestTopPrestationsScreen::personnaliseeAnnulee()
{
    ouvrir();
    m_f->ecrire(QStringLiteral("ventes/v1"),
                {{"statut", "validee"}, {"lignes", Liste{ligne("a", "Pose", 100)}}});
    // One job falls in the opening period, the other only in the range chosen at the end.
    job(QStringLiteral("j"), "v1", 0, 0, le(1, 6));
    job(QStringLiteral("mars"), "v1", 0, 0, le(10, 3));
    m_ecran = std::make_unique<TopPrestationsScreen>(m_f->conteneur());
    m_ecran->show();
    QTRY_COMPARE(textes("nombreService"), QStringList{"1 prestation(s)"});
    choisir("periodePersonnalisee");
    QTRY_VERIFY(m_ecran->periode().dialogue() && m_ecran->periode().dialogue()->isVisible());
    QCOMPARE(m_ecran->periode().dialogue()->premiereDate(), QDate(2020, 1, 1));
    QCOMPARE(m_ecran->periode().dialogue()->derniereDate(), QDate(2100, 1, 1));
    m_ecran->periode().dialogue()->reject();
    // Once the picker is closed the period gives no dialog any more; the second opening below
    // waits for a new one.
    QTRY_VERIFY(!m_ecran->periode().dialogue());
    // The click on the custom chip must not leave it checked: the month is still the period in
    // force.
    QVERIFY(m_ecran->findChild<PuceChoix*>(QStringLiteral("periodeMois"))->isChecked());
    QCOMPARE(texte("periodeTexte"), QStringLiteral("Du 01/06/2025 au 01/06/2025 (date de clôture)"));
    QCOMPARE(textes("nombreService"), QStringList{"1 prestation(s)"});

    choisir("periodePersonnalisee");
    QTRY_VERIFY(m_ecran->periode().dialogue());
    // The start is set first, then the end, and only accept() applies the range.
    m_ecran->periode()
        .dialogue()
        ->findChild<QCalendarWidget*>(QStringLiteral("calendrierDebut"))
        ->setSelectedDate(QDate(2025, 3, 1));
    m_ecran->periode()
        .dialogue()
        ->findChild<QCalendarWidget*>(QStringLiteral("calendrierFin"))
        ->setSelectedDate(QDate(2025, 3, 31));
    m_ecran->periode().dialogue()->accept();
    QTRY_COMPARE(texte("periodeTexte"), QStringLiteral("Du 01/03/2025 au 31/03/2025 (date de clôture)"));
    // The job of 10 March is now the one counted, and that of 1 June is outside the range.
    QTRY_COMPARE(textes("nombreService"), QStringList{"1 prestation(s)"});
    QVERIFY(m_ecran->findChild<PuceChoix*>(QStringLiteral("periodePersonnalisee"))->isChecked());
}

// No service: the empty text, then the notes that apply.
void TestTopPrestationsScreen::aucuneEtNotes()
{
    ouvrir();
    // The only finished job points at a sale that does not exist, so no service remains but one
    // job is still to be reported.
    job(QStringLiteral("j"), "vSupprimee", 0, 10, le(1, 6));
    m_ecran = std::make_unique<TopPrestationsScreen>(m_f->conteneur());
    m_ecran->show();
    QTRY_COMPARE(texte("noteIgnorees"), QStringLiteral("1 prestation(s) ignorée(s) : vente introuvable"));
    QCOMPARE(texte("aucunService"), QStringLiteral("Aucune prestation terminée sur cette période."));
    // Without a service the total is not shown, and a note whose count is zero is left out.
    QVERIFY(texte("rentabiliteTotale").isEmpty() && texte("noteExclues").isEmpty());
}

// A job that cannot be read fails the load; "Réessayer" loads again.
void TestTopPrestationsScreen::echecPuisReessai()
{
    ouvrir();
    m_f->ecrire(QStringLiteral("ventes/v1"),
                {{"statut", "validee"}, {"lignes", Liste{ligne("a", "Pose", 100)}}});
    // Written by hand because job() stores the position as an integer: here it is the text "0",
    // which makes the document unreadable.
    m_f->ecrire(
        QStringLiteral("prestations/j"),
        {{"vente_id", "v1"}, {"ligne_vente_id", "0"}, {"statut", "terminee"}, {"date_fin", le(1, 6)}});
    m_ecran = std::make_unique<TopPrestationsScreen>(m_f->conteneur());
    m_ecran->show();
    QTRY_COMPARE(
        texte("erreur"),
        QStringLiteral("Impossible de charger les prestations. Vérifiez votre connexion et réessayez."));
    // The same id replaces the unreadable document, so the next load can succeed.
    job(QStringLiteral("j"), "v1", 0, 40, le(1, 6));
    m_ecran->findChild<QAbstractButton*>(QStringLiteral("reessayer"))->click();
    QTRY_COMPARE(textes("nomService"), QStringList{"Pose"});
    QVERIFY(texte("erreur").isEmpty());
}

// 500 job documents read, some not finished: the note.
void TestTopPrestationsScreen::limite()
{
    ouvrir();
    // Odd numbers are finished and even ones in progress, 250 of each. None has an existing sale,
    // so the finished ones all end up ignored.
    for (int i = 0; i < 500; ++i)
        job(QStringLiteral("j%1").arg(i), "v", 0, 0, le(1, 6), i % 2 ? "terminee" : "en_cours");
    m_ecran = std::make_unique<TopPrestationsScreen>(m_f->conteneur());
    m_ecran->show();
    // The limit applies to the documents read, before the unfinished ones are set aside: only 250
    // are finished, yet the note appears.
    QTRY_COMPARE(texte("noteLimite"),
                 QStringLiteral("Résultats limités aux 500 prestations les plus récentes"));
    QCOMPARE(texte("noteIgnorees"), QStringLiteral("250 prestation(s) ignorée(s) : vente introuvable"));
}

// The year chosen then the week, the year's read held back on the backend: only the week's result stays.
void TestTopPrestationsScreen::chargementDepasse()
{
    m_relais = std::make_unique<ProxyCoupure>(m_f->env().backend().options().urlBackend);
    ProxyCoupure& relais = *m_relais;
    OptionsCloud options = m_f->env().backend().options();
    options.urlBackend = QUrl(relais.racine());
    // Kept in a member because the container receives a pointer to its documents and is taken down
    // only in cleanup().
    m_kit = std::make_unique<KitCloud>(options, m_stockage, Horloge::systeme());
    attendre(m_kit->auth().connecter(m_f->env().email(), QStringLiteral("secret1")));
    std::vector<Surcharge> surcharges;
    // The screen's reads now go through the relay, which can then hold back one of them.
    surcharges.push_back(firestoreProvider.surchargerParValeur(&m_kit->documents()));
    ouvrir(std::move(surcharges));
    m_f->ecrire(QStringLiteral("ventes/vFevrier"),
                {{"statut", "validee"}, {"lignes", Liste{ligne("f", "Février", 100)}}});
    m_f->ecrire(QStringLiteral("ventes/vSemaine"),
                {{"statut", "validee"}, {"lignes", Liste{ligne("s", "Semaine", 100)}}});
    // 10 February belongs to the year only, 27 May to the year and the week, and neither to the
    // month in which the screen opens.
    job(QStringLiteral("fevrier"), "vFevrier", 0, 0, le(10, 2));
    job(QStringLiteral("semaine"), "vSemaine", 0, 0, le(27, 5));
    m_ecran = std::make_unique<TopPrestationsScreen>(m_f->conteneur());
    m_ecran->show();
    // The first load must be over before the relay is told to hold an answer.
    QTRY_COMPARE(texte("aucunService"), QStringLiteral("Aucune prestation terminée sur cette période."));
    // The answer to the year's read of its sales waits on the relay.
    relais.retenirProchaine("vFevrier");
    choisir("periodeAnnee");
    // The request naming the sale has reached the relay, so the year's load is really under way
    // when the week is chosen.
    QTRY_VERIFY(relais.traficRecu().contains("vFevrier"));
    choisir("periodeSemaine");
    QTRY_COMPARE(textes("nomService"), QStringList{"Semaine"});
    relais.relacher();
    // Leaves the released answer time to arrive; without this wait the next check could pass
    // before the late result had a chance to replace the week's.
    QTest::qWait(300);
    // If the late result were applied, the year's two services would show here, Février among
    // them.
    QCOMPARE(textes("nomService"), QStringList{"Semaine"});
    QCOMPARE(texte("periodeTexte"), QStringLiteral("Du 26/05/2025 au 01/06/2025 (date de clôture)"));
    QVERIFY(m_ecran->findChild<PuceChoix*>(QStringLiteral("periodeSemaine"))->isChecked());
}

// Without the financial dashboard's right, or without any permission of services_rdv.
void TestTopPrestationsScreen::accesRestreint()
{
    ouvrir();
    // This employee has the financial right but no permission of services_rdv, so the first right
    // alone does not open the screen.
    m_f->devenirEmploye(Carte{{"voir_tableau_bord_financier", true}}, QStringLiteral("finance"));
    m_ecran = std::make_unique<TopPrestationsScreen>(m_f->conteneur());
    m_ecran->show();
    QTRY_COMPARE(texte("accesRestreint"), QStringLiteral("— Accès restreint —"));
    // findChild also finds hidden widgets, so this shows that the period chips are not built at
    // all.
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("periodeMois")));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestTopPrestationsScreen)
#include "test_top_prestations_screen.moc"
