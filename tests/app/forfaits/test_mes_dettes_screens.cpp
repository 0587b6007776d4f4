/*
 * Drives the debt list and debt detail screens against a test backend and compares the texts they
 * end up showing. Each test gets a new environment and an account recorded as an active dealer,
 * seeds what it needs, then opens a screen with ouvrir and waits, because the data arrives
 * asynchronously. Once one awaited text has matched, the others on that screen are read directly.
 * The environment must exist before the container, and the container before the window; teardown
 * goes the other way.
 */
#include <memory>

#include <QLabel>
#include <QTest>

#include "app/presentation/screens/forfaits/detail_ma_dette_screen.h"
#include "app/presentation/screens/forfaits/mes_dettes_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{

// Keeps the order in which findChildren meets the cards, so comparing the result also checks the
// sorting. isVisible is false while a parent is hidden, so the window must be shown first.
QStringList textesVisibles(QWidget* racine, const QString& nomCarte, const QString& nomTexte)
{
    QStringList textes;
    for (QWidget* carte : racine->findChildren<QWidget*>(nomCarte))
        if (carte->isVisible())
            textes << texte(carte, nomTexte);
    return textes;
}

// Without secondes the date_creation key is left out altogether, which is how the undated debt of
// the list test is made.
Carte dette(const QString& acteur, qint64 reste, std::optional<qint64> secondes)
{
    Carte c{{"acteur_id", acteur},     {"acteur_nom", "Awa"},     {"credits_talvo_enc", 100},
            {"montant_fcfa_enc", 500}, {"reste_fcfa_enc", reste}, {"statut", "ouverte"},
            {"motif", "autre"}};
    if (secondes)
        c.inserer(QStringLiteral("date_creation"), Valeur(Horodatage(*secondes, 0)));
    return c;
}

// The remaining amount and the payment method are the same for each repayment, so type, amount and
// time are what tell the cards apart.
Carte remboursement(const char* type, qint64 montant, qint64 secondes)
{
    return Carte{{"type", type},
                 {"montant_fcfa_enc", montant},
                 {"moyen", "ovami"},
                 {"reste_apres_fcfa_enc", 150},
                 {"date", Horodatage(secondes, 0)}};
}

} // namespace

// The network actor's own debts, read-only, on the real backend and its access rules.
class TestMesDettesScreens final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void init();
    void cleanup();
    void aucuneDette();
    void listeDesDettes();
    void detailEtRemboursements();
    void detteDUnAutre();
    void accesRestreint();

private:
    template <typename Ecran, typename... Args> Ecran* ouvrir(Args... arguments);

    // Declared in this order so that implicit destruction also runs window, container,
    // environment, as cleanup does.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<QWidget> m_fenetre;
    QString m_acteur;
};

void TestMesDettesScreens::init()
{
    m_env = std::make_unique<EnvironnementBoutique>();
    SessionBackend& s = m_env->session();
    m_acteur = s.connecterNouveauCompte();
    s.semer(QStringLiteral("reseau/") + m_acteur,
            Carte{{"uid", m_acteur}, {"nom", "Awa"}, {"type", "dealer"}, {"statut", "actif"}});
}

void TestMesDettesScreens::cleanup()
{
    // The window goes first because its screen was built on a reference to the container. Detached
    // tasks must then run out before the container and the environment disappear under them.
    m_fenetre.reset();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_conteneur.reset();
    m_env.reset();
}

template <typename Ecran, typename... Args> Ecran* TestMesDettesScreens::ouvrir(Args... arguments)
{
    // Lets a test open a second screen: the old window must die before the assignment below
    // destroys the container its screen refers to. The new screen belongs to the window, so the
    // returned pointer is valid until the next ouvrir or cleanup.
    m_fenetre.reset();
    m_conteneur = m_env->nouveauConteneur();
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    auto* ecran = new Ecran(*m_conteneur, arguments..., m_fenetre.get());
    ecran->resize(m_fenetre->size());
    m_fenetre->show();
    return ecran;
}

void TestMesDettesScreens::aucuneDette()
{
    // Someone else's debt is present, so the empty text shows that the list filters by actor and
    // not that there are no debts at all.
    m_env->session().semer(QStringLiteral("dettes_credit_talvo/autre"),
                           dette(QStringLiteral("quelquun"), 10, 100));
    auto* ecran = ouvrir<MesDettesScreen>();
    QTRY_COMPARE_WITH_TIMEOUT(texte(ecran, QStringLiteral("etatMesDettes")), QStringLiteral("Aucune dette."),
                              15000);
}

// The actor's debts only, newest first and the undated one last with its date as "—".
void TestMesDettesScreens::listeDesDettes()
{
    SessionBackend& s = m_env->session();
    s.semer(QStringLiteral("dettes_credit_talvo/ancienne"), dette(m_acteur, 100, 1000));
    s.semer(QStringLiteral("dettes_credit_talvo/sans-date"), dette(m_acteur, 300, std::nullopt));
    s.semer(QStringLiteral("dettes_credit_talvo/recente"), dette(m_acteur, 1500, 5000));
    // At 7000 this is the newest debt, so it would head the list if the filter let it through.
    s.semer(QStringLiteral("dettes_credit_talvo/autre"), dette(QStringLiteral("quelquun"), 9, 7000));
    auto* ecran = ouvrir<MesDettesScreen>();
    QTRY_COMPARE_WITH_TIMEOUT(
        textesVisibles(ecran, QStringLiteral("carteDette"), QStringLiteral("titreDette")),
        (QStringList{"Reste à payer : 1 500 FCFA", "Reste à payer : 100 FCFA", "Reste à payer : 300 FCFA"}),
        15000);
    const QStringList dates = textesVisibles(ecran, QStringLiteral("carteDette"), QStringLiteral("date"));
    QCOMPARE(dates.back(), QStringLiteral("Date : —"));
    QCOMPARE(textesVisibles(ecran, QStringLiteral("carteDette"), QStringLiteral("motif")).front(),
             QStringLiteral("Motif : Autre"));
    capturerEcran(m_fenetre.get(), QStringLiteral("mes_dettes_liste"));
}

// The debt's card without a notes line, its repayments newest first titled by their type.
void TestMesDettesScreens::detailEtRemboursements()
{
    SessionBackend& s = m_env->session();
    s.semer(QStringLiteral("dettes_credit_talvo/d1"), dette(m_acteur, 150, 1000));
    s.semer(QStringLiteral("dettes_credit_talvo/d1/remboursements/r1"), remboursement("paiement", 100, 2000));
    // The times 2000, 3000 and 1500 give the order r2, r1, r3, which neither the ids nor the
    // seeding order would produce.
    s.semer(QStringLiteral("dettes_credit_talvo/d1/remboursements/r2"),
            remboursement("prelevement_ovami", 200, 3000));
    s.semer(QStringLiteral("dettes_credit_talvo/d1/remboursements/r3"), remboursement("geste", 50, 1500));
    // This debt gets no repayments, for the empty history checked at the end.
    s.semer(QStringLiteral("dettes_credit_talvo/d2"), dette(m_acteur, 500, 1000));
    auto* ecran = ouvrir<DetailMaDetteScreen>(QStringLiteral("d1"));
    QTRY_COMPARE_WITH_TIMEOUT(
        textesVisibles(ecran, QStringLiteral("carteRemboursement"), QStringLiteral("titreRemboursement")),
        (QStringList{"Prélèvement sur le Ovami — 200 FCFA", "Paiement — 100 FCFA", "geste — 50 FCFA"}),
        15000);
    QCOMPARE(texte(ecran, QStringLiteral("valeurReste")), QStringLiteral("150 FCFA"));
    QCOMPARE(texte(ecran, QStringLiteral("valeurStatut")), QStringLiteral("Ouverte"));
    QVERIFY(!visible(ecran, QStringLiteral("valeurNotes")));
    QCOMPARE(texte(visible(ecran, QStringLiteral("carteRemboursement")), QStringLiteral("moyen")),
             QStringLiteral("Moyen : Ovami"));
    capturerEcran(m_fenetre.get(), QStringLiteral("ma_dette_detail"));

    ecran = ouvrir<DetailMaDetteScreen>(QStringLiteral("d2"));
    QTRY_COMPARE_WITH_TIMEOUT(texte(ecran, QStringLiteral("etatHistorique")),
                              QStringLiteral("Aucun remboursement pour le moment."), 15000);
}

// Another actor's debt is refused by the access rules.
void TestMesDettesScreens::detteDUnAutre()
{
    m_env->session().semer(QStringLiteral("dettes_credit_talvo/autre"),
                           dette(QStringLiteral("quelquun"), 10, 100));
    auto* ecran = ouvrir<DetailMaDetteScreen>(QStringLiteral("autre"));
    QTRY_VERIFY_WITH_TIMEOUT(texte(ecran, QStringLiteral("etatMaDette"))
                                 .startsWith(QStringLiteral("Impossible de lire cette dette : ")),
                             15000);
}

void TestMesDettesScreens::accesRestreint()
{
    m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    auto* liste = ouvrir<MesDettesScreen>();
    QTRY_COMPARE_WITH_TIMEOUT(texte(liste, QStringLiteral("etatMesDettes")),
                              QStringLiteral("— Accès restreint —"), 15000);
    // No debt d1 is seeded in this test, yet the detail is expected to show the restriction and
    // not a read error as in detteDUnAutre.
    auto* detail = ouvrir<DetailMaDetteScreen>(QStringLiteral("d1"));
    QTRY_COMPARE_WITH_TIMEOUT(texte(detail, QStringLiteral("etatMaDette")),
                              QStringLiteral("— Accès restreint —"), 15000);
}

QTEST_MAIN(TestMesDettesScreens)
#include "test_mes_dettes_screens.moc"
