#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "app/data/models/session/app_user_profile.h"
#include "app/presentation/screens/informations/mentions_legales_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "tests/support/capture_ecran.h"

using namespace Qt::StringLiterals;

namespace
{

// Fills only the account type, the two statuses and a fixed uid; the other fields keep their
// defaults. An absent status is passed as nullopt, which is distinct from an empty text.
AppUserProfile profil(AppTypeCompte type, std::optional<QString> statut, std::optional<QString> cycle)
{
    AppUserProfile p;
    p.uid = u"u1"_s;
    p.typeCompte = type;
    p.statutReseau = std::move(statut);
    p.statutCycleVie = std::move(cycle);
    return p;
}

} // namespace

// Collects the addresses handed to the desktop instead of opening a browser.
class NavigateurFactice final : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> ouvertes;
public slots:
    void ouvrir(const QUrl& adresse) { ouvertes.append(adresse); }
};

class TestMentionsLegales final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void documentsVisibles_data();
    void documentsVisibles();
    void chargementPuisProfil();
    void ouverture();

private:
    NavigateurFactice m_navigateur;
};

void TestMentionsLegales::initTestCase()
{
    AppTheme::appliquer();
    // The slot is given by name and looked up at run time, so renaming ouvrir or changing its
    // parameter would still compile but no longer receive the addresses.
    QDesktopServices::setUrlHandler(u"https"_s, &m_navigateur, "ouvrir");
}

void TestMentionsLegales::cleanupTestCase()
{
    // The handler is registered for the whole process, so it is taken out again once the tests are
    // done.
    QDesktopServices::unsetUrlHandler(u"https"_s);
}

void TestMentionsLegales::documentsVisibles_data()
{
    using T = AppTypeCompte;
    QTest::addColumn<AppUserProfile>("profil");
    QTest::addColumn<bool>("contratDealer");
    // A missing cycle counts like "dealer" for an active network account, so the contract is
    // shown.
    QTest::newRow("reseau actif sans cycle") << profil(T::reseau, u"actif"_s, std::nullopt) << true;
    QTest::newRow("reseau actif dealer") << profil(T::reseau, u"actif"_s, u"dealer"_s) << true;
    // An active status is not enough: a candidate does not see the contract yet.
    QTest::newRow("reseau candidat") << profil(T::reseau, u"actif"_s, u"candidat"_s) << false;
    QTest::newRow("reseau preselectionne") << profil(T::reseau, u"actif"_s, u"preselectionne"_s) << false;
    // The reverse case: the cycle is "dealer", but the suspended status hides the contract.
    QTest::newRow("reseau suspendu") << profil(T::reseau, u"suspendu"_s, u"dealer"_s) << false;
    // Same status as the first row, so only the account type makes the difference.
    QTest::newRow("collaborateur dealer")
        << profil(T::collaborateurDealer, u"actif"_s, std::nullopt) << false;
    QTest::newRow("proprietaire") << profil(T::proprietaire, std::nullopt, std::nullopt) << false;
    QTest::newRow("supra admin") << profil(T::supraAdmin, std::nullopt, std::nullopt) << false;
}

void TestMentionsLegales::documentsVisibles()
{
    // Within this function the fetched variable hides the profil() helper of the same name.
    QFETCH(AppUserProfile, profil);
    QFETCH(bool, contratDealer);
    MentionsLegalesScreen ecran;
    ecran.definirProfil(&profil);
    ecran.show();
    QCOMPARE(ecran.findChild<QLabel*>(u"titreBarre"_s)->text(), u"Mentions légales"_s);
    // These three documents are expected for every row, whatever the account.
    for (const QString& nom : {u"documentCgu"_s, u"documentConfidentialite"_s, u"documentCgv"_s}) {
        QVERIFY2(ecran.findChild<QPushButton*>(nom)->isVisible(), qPrintable(nom));
    }
    QCOMPARE(ecran.findChild<QPushButton*>(u"documentContratDealer"_s)->isVisible(), contratDealer);
}

void TestMentionsLegales::chargementPuisProfil()
{
    MentionsLegalesScreen ecran;
    ecran.resize(480, 420);
    ecran.show();
    auto* contrat = ecran.findChild<QPushButton*>(u"documentContratDealer"_s);
    // Until a profile is given, the contract stays hidden; the profile set on the shown screen
    // then reveals it without a new show().
    QVERIFY(!contrat->isVisible());
    const AppUserProfile dealer = profil(AppTypeCompte::reseau, u"actif"_s, std::nullopt);
    ecran.definirProfil(&dealer);
    QVERIFY(contrat->isVisible());
    QVERIFY(!capturerEcran(&ecran, u"mentions_legales"_s).isEmpty());
}

void TestMentionsLegales::ouverture()
{
    const AppUserProfile dealer = profil(AppTypeCompte::reseau, u"actif"_s, u"dealer"_s);
    MentionsLegalesScreen ecran;
    ecran.definirProfil(&dealer);
    ecran.show();
    // The list belongs to the test object and outlives a single test, so it is emptied before the
    // clicks are counted.
    m_navigateur.ouvertes.clear();
    for (const QString& nom :
         {u"documentCgu"_s, u"documentConfidentialite"_s, u"documentCgv"_s, u"documentContratDealer"_s}) {
        QTest::mouseClick(ecran.findChild<QPushButton*>(nom), Qt::LeftButton);
    }
    // Compares order as well as content: one address per click, in the order of the buttons above.
    QCOMPARE(m_navigateur.ouvertes, (QList<QUrl>{QUrl(u"https://talvo.app/legal/cgu.html"_s),
                                                 QUrl(u"https://talvo.app/legal/confidentialite.html"_s),
                                                 QUrl(u"https://talvo.app/legal/cgv.html"_s),
                                                 QUrl(u"https://talvo.app/legal/contrat-dealer.html"_s)}));
    // Opening a document must leave the screen in place.
    QVERIFY(ecran.isVisible());
}

QTEST_MAIN(TestMentionsLegales)
#include "test_mentions_legales.moc"
