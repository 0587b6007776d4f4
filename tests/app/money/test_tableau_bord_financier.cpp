/*
 * Drives the financial dashboard screen as a user would, by clicking its buttons and reading its
 * visible labels, over a backend seeded with documents. Each test starts from a new environment,
 * owner and shop; it seeds documents, opens the screen with ouvrir(), then waits with QTRY macros,
 * because loads end through the event loop. The clock is a field of the test, moved at will, and
 * it decides both the periods shown and the names of stored reports. Report tests also go through
 * planned printer and file answers, and read the backend's storage directly.
 */
#include <future>
#include <memory>
#include <thread>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/presentation/screens/money/tableau_bord_financier_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/money/carte_diagnostic_widget.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "backend/storage/stockage_fichiers.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/impression_pdf.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/documents/outils_pdf_essai.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"

namespace
{
QDateTime mars(int jour, int heure = 10)
{
    return QDateTime(QDate(2024, 3, jour), QTime(heure, 0));
}
} // namespace

// The financial dashboard over the real backend, the clock fixed.
class TestTableauBordFinancier final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void periodes();
    void intervalleAnnule();
    void droits();
    void figures();
    void relectureAChaqueChargement();
    void seuilEtObjectifs();
    void echecGardeLesChiffres();
    void echecDuDiagnostic();
    void chargementDepasse();
    void rapportStockeEtImprime();
    void rapportApresEchec();
    void rapportPartageNonStocke();
    void rapportRefuse();

private:
    // Replaces the current screen, closing it first. The pointer returned belongs to m_ecran and
    // dangles after the next ouvrir(), fermer() or conteneur(). The fixed size keeps the layout
    // the same from run to run, which the scroll bar checks depend on.
    TableauBordFinancierScreen* ouvrir()
    {
        fermer();
        auto* ecran = new TableauBordFinancierScreen(*m_c);
        m_ecran.reset(ecran);
        ecran->resize(1366, 768);
        ecran->show();
        return ecran;
    }
    // Once its loads have ended: they would outlive it.
    void fermer()
    {
        // The QTRY macro runs the event loop while it waits, which lets the pending loads finish.
        if (m_ecran)
            QTRY_COMPARE(m_ecran->chargementsEnCours(), 0);
        m_ecran.reset();
    }
    // The screen was built on the old container, so it is closed before that container is
    // replaced. The clock is handed over by address: a later m_horloge.fixer() is seen by an open
    // screen without rebuilding anything. m_env and m_boutique must be set beforehand.
    void conteneur()
    {
        fermer();
        m_c = m_env->nouveauConteneur({horlogeProvider.surchargerParValeur(&m_horloge)});
        m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    }
    void semer(const QString& chemin, const Carte& champs)
    {
        m_env->session().semer(QStringLiteral("boutiques/%1/%2").arg(m_boutique, chemin), champs);
    }
    // Rebuilding the container also closes the screen, so a caller has to call ouvrir() again to
    // see the effect of the new permissions.
    void employe(const Carte& permissions)
    {
        m_env->nouvelEmploye(m_boutique, permissions);
        conteneur();
    }
    QStringList textes(const QString& nom) const;
    // "label: value" of every card shown.
    QStringList cartes() const;
    // Gives "∅" when no visible card has this label, so one comparison can check that a card is
    // absent.
    QString valeur(const QString& libelle) const;
    bool visible(const QString& nom) const;
    void cliquer(const QString& nom);

    // The report stored at the clock's current millisecond: its type and bytes.
    std::optional<std::pair<QString, QByteArray>> rapportStocke() const;
    void attendreRapport();

    // Members are destroyed in reverse order: the screen goes before the container it refers to,
    // and the container before the environment and the clock whose address it was given.
    HorlogeFixe m_horloge{mars(15)};
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::unique_ptr<TableauBordFinancierScreen> m_ecran;
    QString m_boutique;
};

void TestTableauBordFinancier::init()
{
    AppTheme::appliquer();
    // The same test object serves all the tests, so the clock is put back to the 15th, a Friday,
    // after a test that moved it.
    m_horloge.fixer(Horodatage::depuisQDateTime(mars(15)));
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    conteneur();
}

void TestTableauBordFinancier::cleanup()
{
    // A planned answer may remain unused, as in rapportRefuse(), where nothing is printed; it must
    // not be there for the next test.
    oublierReponsesPrevues();
    // Same order as the dependencies: screen, then container, then environment.
    fermer();
    m_c.reset();
    m_env.reset();
}

// Hidden labels are skipped, so a block that exists but is not shown counts as absent. The order
// is that of findChildren(), on which the front() and back() checks rely.
QStringList TestTableauBordFinancier::textes(const QString& nom) const
{
    QStringList t;
    for (QLabel* l : m_ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            t << l->text();
    return t;
}

QStringList TestTableauBordFinancier::cartes() const
{
    QStringList t;
    for (QWidget* c : m_ecran->findChildren<QWidget*>(QStringLiteral("carteKpi")))
        if (c->isVisible())
            t << c->findChild<QLabel*>(QStringLiteral("libelleKpi"))->text() + QStringLiteral(": ") +
                     c->findChild<QLabel*>(QStringLiteral("valeurKpi"))->text();
    return t;
}

QString TestTableauBordFinancier::valeur(const QString& libelle) const
{
    // Comparing with the ": " included stops a label from matching a longer one that begins with
    // it; the same two characters are then skipped to leave the value.
    for (const QString& c : cartes())
        if (c.startsWith(libelle + QStringLiteral(": ")))
            return c.mid(libelle.size() + 2);
    return QStringLiteral("∅");
}

bool TestTableauBordFinancier::visible(const QString& nom) const
{
    for (QWidget* w : m_ecran->findChildren<QWidget*>(nom))
        if (w->isVisible())
            return true;
    return false;
}

// Clicks the first visible button of that name. QFAIL only leaves this helper: the calling test is
// marked as failed but goes on to its next line.
void TestTableauBordFinancier::cliquer(const QString& nom)
{
    for (QAbstractButton* b : m_ecran->findChildren<QAbstractButton*>(nom))
        if (b->isVisible()) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    QFAIL(qPrintable(QStringLiteral("pas de bouton ") + nom));
}

// Today at first; on a Monday the week starts that day; on the 1st the month is one day.
void TestTableauBordFinancier::periodes()
{
    m_horloge.fixer(Horodatage::depuisQDateTime(mars(11)));
    ouvrir();
    QTRY_COMPARE(textes(QStringLiteral("periodeTexte")), QStringList{"11/3/2024 → 11/3/2024"});
    cliquer(QStringLiteral("periodeSemaine"));
    QTRY_COMPARE(textes(QStringLiteral("periodeTexte")), QStringList{"11/3/2024 → 11/3/2024"});
    // Sunday the 17th still belongs to the week begun on Monday the 11th. The screen stays open,
    // so the period has to be worked out from the clock at the click, not when the screen was
    // built.
    m_horloge.fixer(Horodatage::depuisQDateTime(mars(17)));
    cliquer(QStringLiteral("periodeSemaine"));
    QTRY_COMPARE(textes(QStringLiteral("periodeTexte")), QStringList{"11/3/2024 → 17/3/2024"});
    m_horloge.fixer(Horodatage::depuisQDateTime(mars(1)));
    cliquer(QStringLiteral("periodeMois"));
    QTRY_COMPARE(textes(QStringLiteral("periodeTexte")), QStringList{"1/3/2024 → 1/3/2024"});
    QVERIFY(m_ecran->findChild<QAbstractButton*>(QStringLiteral("periodeMois"))->isChecked());
}

// Cancelling keeps chip, period and figures; the picker opens at each tap.
void TestTableauBordFinancier::intervalleAnnule()
{
    semer(QStringLiteral("agregats_journaliers/2024-03-15"), Carte{{"ca_enc", 700}});
    auto* ecran = ouvrir();
    QTRY_COMPARE(valeur(QStringLiteral("Chiffre d'affaires")), QStringLiteral("700"));
    // The second pass shows that a cancelled dialog does not prevent the next tap from opening one
    // again.
    for (int fois = 0; fois < 2; ++fois) {
        cliquer(QStringLiteral("periodePersonnalisee"));
        // The dialog appears and goes away through the event loop, hence the waits on both sides
        // of reject().
        QTRY_VERIFY(ecran->dialogue());
        QCOMPARE(ecran->dialogue()->premiereDate(), QDate(2020, 1, 1));
        ecran->dialogue()->reject();
        QTRY_VERIFY(!ecran->dialogue());
    }
    QCOMPARE(textes(QStringLiteral("periodeTexte")), QStringList{"15/3/2024 → 15/3/2024"});
    QVERIFY(m_ecran->findChild<QAbstractButton*>(QStringLiteral("periodeJour"))->isChecked());
    QCOMPARE(valeur(QStringLiteral("Chiffre d'affaires")), QStringLiteral("700"));
}

void TestTableauBordFinancier::droits()
{
    employe(Carte{{"stock", Carte{{"gerer_productions", true}}}});
    ouvrir();
    // Waiting for the message comes first: the absence checks below would also pass on a screen
    // that has displayed nothing yet.
    QTRY_COMPARE(
        textes(QStringLiteral("sansDetail")),
        QStringList{"Vous n'avez pas accès au détail du tableau de bord financier, mais pouvez utiliser les "
                    "actions ci-dessus selon vos permissions."});
    QVERIFY(visible(QStringLiteral("raccourciProductions")));
    QVERIFY(visible(QStringLiteral("periodeJour")));
    QVERIFY(!visible(QStringLiteral("raccourciPertes")));
    QVERIFY(!visible(QStringLiteral("blocKpis")));

    // The advice right alone gives only the restricted notice; the same right with
    // gerer_tresorerie, in the next case, brings the diagnostic card.
    employe(Carte{{"finance", Carte{{"voir_conseils_strategiques", true}}}});
    ouvrir();
    QTRY_COMPARE(textes(QStringLiteral("accesRestreint")), QStringList{"— Accès restreint —"});

    employe(Carte{{"finance", Carte{{"voir_conseils_strategiques", true}, {"gerer_tresorerie", true}}}});
    ouvrir();
    QTRY_VERIFY(visible(QStringLiteral("carteDiagnostic")));
    QVERIFY(visible(QStringLiteral("raccourciTresorerie")));

    // The dashboard right opens the figures and the losses shortcut, but neither the diagnostic
    // card nor the services shortcut, which takes voir_agenda as in the last case.
    employe(Carte{{"finance", Carte{{"voir_tableau_bord_financier", true}}}});
    ouvrir();
    QTRY_VERIFY(visible(QStringLiteral("blocKpis")));
    QVERIFY(visible(QStringLiteral("raccourciPertes")));
    QVERIFY(!visible(QStringLiteral("raccourciTopPrestations")));
    QVERIFY(!visible(QStringLiteral("carteDiagnostic")));

    employe(Carte{{"finance", Carte{{"voir_tableau_bord_financier", true}}},
                  {"services_rdv", Carte{{"voir_agenda", true}}}});
    ouvrir();
    QTRY_VERIFY(visible(QStringLiteral("raccourciTopPrestations")));
}

// Halves away from zero; no VAT block for a shop without VAT nor VAT figures; a negative VAT to pay back
// in red.
void TestTableauBordFinancier::figures()
{
    // The margin is 2.5 - 5 = -2.5, shown as -3, while a turnover of 2.5 shows as 3: the sign does
    // not change the size of the rounding.
    semer(QStringLiteral("agregats_journaliers/2024-03-15"),
          Carte{{"ca_enc", 2.5}, {"cogs_enc", 5}, {"remises_enc", -2.5}, {"nb_ventes", 1}});
    auto* ecran = ouvrir();
    QTRY_COMPARE(valeur(QStringLiteral("Chiffre d'affaires")), QStringLiteral("3"));
    QCOMPARE(valeur(QStringLiteral("Remises accordées")), QStringLiteral("-3"));
    QCOMPARE(valeur(QStringLiteral("Marge brute")), QStringLiteral("-3"));
    QCOMPARE(valeur(QStringLiteral("Nombre de ventes")), QStringLiteral("1"));
    QCOMPARE(valeur(QStringLiteral("TVA collectée")), QStringLiteral("∅"));
    QVERIFY(textes(QStringLiteral("noteTva")).isEmpty());
    // Fifteen cards in all, the VAT ones left out; a card added to the screen changes this sum.
    QCOMPARE(cartes().size(), 7 + 4 + 4);

    semer(QStringLiteral("agregats_journaliers/2024-03-15"),
          Carte{{"ca_enc", 1000}, {"tva_collectee_enc", 100}, {"tva_reversee_enc", 250}});
    // The day chip is already the current one; tapping it again must still load the new figures.
    cliquer(QStringLiteral("periodeJour"));
    // 100 collected less 250 passed on gives -150.
    QTRY_COMPARE(valeur(QStringLiteral("TVA à reverser (estimation)")), QStringLiteral("-150"));
    // The colour is held by the value label and the name by its neighbour, so the card is
    // recognised through the common parent. The wait above guarantees that this card exists,
    // without which the loop would check nothing.
    for (QLabel* v : ecran->findChildren<QLabel*>(QStringLiteral("valeurKpi")))
        if (v->parentWidget()->findChild<QLabel*>(QStringLiteral("libelleKpi"))->text() ==
            QStringLiteral("TVA à reverser (estimation)"))
            QCOMPARE(v->property("couleur").toString(), QStringLiteral("#dc2626"));
    QCOMPARE(textes(QStringLiteral("noteTva")).size(), 1);
    capturerEcran(ecran, QStringLiteral("tableau_bord_financier"));
}

// Each load reads the shop's state afresh: a change made after a load shows at the next one.
void TestTableauBordFinancier::relectureAChaqueChargement()
{
    semer(QStringLiteral("fournisseurs/f1"), Carte{{"solde_dette_enc", 700}});
    ouvrir();
    QTRY_COMPARE(valeur(QStringLiteral("Dettes fournisseurs")), QStringLiteral("700"));
    // The diagnostic card came with the figures.
    QVERIFY(visible(QStringLiteral("carteDiagnostic")));
    semer(QStringLiteral("fournisseurs/f1"), Carte{{"solde_dette_enc", 900}});
    semer(QStringLiteral("clients/c1"), Carte{{"solde_creance_enc", 40}});
    cliquer(QStringLiteral("periodeSemaine"));
    // Read straight after the click, with no wait: the figures must be withdrawn as soon as a load
    // starts. This also makes the next wait meaningful, since it cannot be satisfied by the
    // previous load.
    QVERIFY(!m_ecran->chiffresAffiches());
    QTRY_VERIFY(m_ecran->chiffresAffiches());
    QTRY_COMPARE(valeur(QStringLiteral("Dettes fournisseurs")), QStringLiteral("900"));
    QCOMPARE(valeur(QStringLiteral("Créances en cours")), QStringLiteral("40"));
    QCOMPARE(textes(QStringLiteral("periodeTexte")), QStringList{"11/3/2024 → 15/3/2024"});
}

// Without turnover only the message; a projected date; objectives meeting the period with their verdict.
void TestTableauBordFinancier::seuilEtObjectifs()
{
    ouvrir();
    QTRY_COMPARE(
        textes(QStringLiteral("messageSeuil")),
        QStringList{"Aucune vente sur cette période — le seuil de rentabilité ne peut pas être calculé sans "
                    "chiffre d'affaires de référence."});
    QVERIFY(!visible(QStringLiteral("barreSeuil")));

    // Margin is 300000 on 1000000, or 30 %. The monthly charge of 450000 counts in full although
    // the period stops on the 15th, so the turnover needed is 450000 / 0.30 = 1500000, and 1000000
    // of it makes 67 %.
    semer(QStringLiteral("agregats_journaliers/2024-03-05"),
          Carte{{"ca_enc", 1000000}, {"cogs_enc", 700000}});
    semer(QStringLiteral("charges/loyer"), Carte{{"montant_enc", 450000},
                                                 {"frequence", "mensuelle"},
                                                 {"date_debut", Horodatage::depuisQDateTime(mars(1, 0))}});
    const auto objectif = [&](const char* id, const QDateTime& debut, const QDateTime& fin, int ca) {
        semer(QStringLiteral("objectifs/") + QString::fromLatin1(id),
              Carte{{"periode_type", "mensuel"},
                    {"date_debut", Horodatage::depuisQDateTime(debut)},
                    {"date_fin", Horodatage::depuisQDateTime(fin)},
                    {"objectif_ca_enc", ca},
                    {"statut", "en_cours"}});
    };
    // Against a period of 1 to 15 March: the first objective covers it, the February one ends
    // before it and must not appear, and the third starts on its very last day and must appear.
    objectif("mars", mars(1, 0), mars(31, 0), 500000);
    objectif("fevrier", QDateTime(QDate(2024, 2, 1), QTime(0, 0)), QDateTime(QDate(2024, 2, 29), QTime(0, 0)),
             100);
    objectif("dernierJour", mars(15, 0), mars(20, 0), 9000000);
    // From the 5th (whole days to the 15th: 10, plus one).
    m_horloge.fixer(Horodatage::depuisQDateTime(mars(15)));
    auto* ecran = ouvrir();
    QTRY_VERIFY(visible(QStringLiteral("periodeMois")));
    cliquer(QStringLiteral("periodeMois"));
    QTRY_COMPARE(valeur(QStringLiteral("CA nécessaire")), QStringLiteral("1500000"));
    QCOMPARE(valeur(QStringLiteral("Taux de marge")), QStringLiteral("30"));
    QCOMPARE(textes(QStringLiteral("progressionSeuil")), QStringList{"67%"});
    // The date fits a pace taken over the fifteen days of the period: 1000000 / 15 is about 66667
    // a day, so the missing 500000 takes 7.5 days, rounded up to 8 after the 15th.
    QCOMPARE(textes(QStringLiteral("estimationSeuil")),
             QStringList{"Estimation d'atteinte du seuil : 23/3/2024 (au rythme de vente actuel)"});
    // The most recent start first.
    QCOMPARE(textes(QStringLiteral("titreObjectif")),
             (QStringList{"Objectif mensuel (15/3 → 20/3)", "Objectif mensuel (1/3 → 31/3)"}));
    // back() is the March objective, the older start. Its turnover is twice the target, yet the
    // percentage and the bar both stop at 100.
    QCOMPARE(textes(QStringLiteral("avancementObjectif")).back(), QStringLiteral("1000000 / 500000 (100%)"));
    QCOMPARE(ecran->findChildren<QProgressBar*>(QStringLiteral("barreObjectif")).back()->value(), 100);
    // section() keeps what follows the first dash, so only the verdict is compared and not the
    // forecast amount before it.
    QCOMPARE(textes(QStringLiteral("previsionObjectif")).back().section(QStringLiteral(" — "), 1),
             QStringLiteral("La prévision dépasse l'objectif"));
    QCOMPARE(textes(QStringLiteral("previsionObjectif")).front().section(QStringLiteral(" — "), 1),
             QStringLiteral("La prévision est en dessous de l'objectif"));
}

// A failing load: "Erreur : " above the blocks, the previous figures kept.
void TestTableauBordFinancier::echecGardeLesChiffres()
{
    semer(QStringLiteral("agregats_journaliers/2024-03-15"), Carte{{"ca_enc", 700}});
    // Outside the diagnostic's months: only the year reads it.
    semer(QStringLiteral("agregats_journaliers/2024-01-10"), Carte{{"ca_enc", "beaucoup"}});
    ouvrir();
    QTRY_COMPARE(valeur(QStringLiteral("Chiffre d'affaires")), QStringLiteral("700"));
    cliquer(QStringLiteral("periodeAnnee"));
    QTRY_COMPARE(textes(QStringLiteral("erreurChargement")).size(), 1);
    QVERIFY(textes(QStringLiteral("erreurChargement")).front().startsWith(QStringLiteral("Erreur : ")));
    QCOMPARE(valeur(QStringLiteral("Chiffre d'affaires")), QStringLiteral("700"));
}

// A diagnostic that fails (a stock document, which it alone reads without active articles, is
// unreadable) fails the load: the error, and neither the new figures nor a card beside it.
void TestTableauBordFinancier::echecDuDiagnostic()
{
    semer(QStringLiteral("agregats_journaliers/2024-03-15"), Carte{{"ca_enc", 700}});
    semer(QStringLiteral("stocks/s1"), Carte{{"qte_totale", "beaucoup"}});
    ouvrir();
    QTRY_VERIFY(m_ecran->chiffresAffiches());
    QTRY_COMPARE(textes(QStringLiteral("erreurChargement")).size(), 1);
    QVERIFY(textes(QStringLiteral("erreurChargement")).front().startsWith(QStringLiteral("Erreur : ")));
    // The seeded 700 must not show. As this is the first load there are no earlier figures to fall
    // back on, hence zero, unlike echecGardeLesChiffres(), where the 700 stays.
    QTRY_COMPARE(valeur(QStringLiteral("Chiffre d'affaires")), QStringLiteral("0"));
    QVERIFY(!visible(QStringLiteral("carteDiagnostic")));
}

// "Cette année" applied while the month's load is held back on the backend: the year's figures end on screen.
void TestTableauBordFinancier::chargementDepasse()
{
    // The amounts tell the loads apart: 0 for the day, 100 for the month, 105 for the year.
    semer(QStringLiteral("agregats_journaliers/2024-01-10"), Carte{{"ca_enc", 5}});
    semer(QStringLiteral("agregats_journaliers/2024-03-05"), Carte{{"ca_enc", 100}});
    auto* ecran = ouvrir();
    QTRY_COMPARE(valeur(QStringLiteral("Chiffre d'affaires")), QStringLiteral("0"));
    auto* zone = ecran->findChild<QScrollArea*>();
    QTRY_VERIFY(zone->verticalScrollBar()->isVisible());
    const int largeur = zone->widget()->width();
    // retenu says that the backend is now occupied, and liberation lets it go on.
    std::promise<void> liberation;
    std::promise<void> retenu;
    // executer() returns only once its task is done. Called from the test's own thread it would
    // wait for a release that this very thread has to give, and the screen would receive no events
    // meanwhile.
    std::thread retenue([&] {
        m_env->session().backend().serveur().executer([&](ServeurBackend&) {
            retenu.set_value();
            liberation.get_future().wait();
        });
    });
    // Without this wait the month's load could reach the backend before the blocking task and
    // finish normally.
    retenu.get_future().wait();
    cliquer(QStringLiteral("periodeMois"));
    QTRY_VERIFY(visible(QStringLiteral("indicateurChargement")));
    // The page keeps its height while loading: its scroll bar stays, its width too, and the indicator
    // shows below the chips, not further down the kept space.
    QCoreApplication::sendPostedEvents();
    QVERIFY(zone->verticalScrollBar()->isVisible());
    QCOMPARE(zone->widget()->width(), largeur);
    // The bottom edge of the indicator, converted to viewport coordinates, must lie within the
    // viewport: it is visible without scrolling.
    auto* indicateur = ecran->findChild<QWidget*>(QStringLiteral("indicateurChargement"));
    QVERIFY(indicateur->mapTo(zone->viewport(), QPoint(0, indicateur->height())).y() <=
            zone->viewport()->height());
    // The year is requested while the month's load is still pending, so both are under way when
    // the backend is released.
    cliquer(QStringLiteral("periodeAnnee"));
    // The release has to come before join(), as the thread ends only when its task does.
    liberation.set_value();
    retenue.join();
    // Waits for the overtaken load too: a late answer from the month would replace 105 with 100.
    QTRY_COMPARE(ecran->chargementsEnCours(), 0);
    // The last page is shown by a queued call of its layout.
    QTRY_COMPARE(valeur(QStringLiteral("Chiffre d'affaires")), QStringLiteral("105"));
    QCOMPARE(textes(QStringLiteral("periodeTexte")), QStringList{"1/1/2024 → 15/3/2024"});
}

// The name is built from the clock as it stands now, so the clock must not move between the making
// of the report and this call. Returns an empty optional when no object has that name.
std::optional<std::pair<QString, QByteArray>> TestTableauBordFinancier::rapportStocke() const
{
    const QString nom = QStringLiteral("boutiques/%1/rapports_financiers/%2.pdf")
                            .arg(m_boutique)
                            .arg(m_horloge.maintenantDateTime().toMSecsSinceEpoch());
    std::optional<std::pair<QString, QByteArray>> rapport;
    BackendTestCloud& backend = m_env->session().backend();
    const QString bucket = backend.options().bucket;
    // The storage is read inside a backend task, and both the lookup and the content are taken in
    // the same one. The result can be used right after because the call waits for the task.
    backend.serveur().executer([&](ServeurBackend& s) {
        if (const std::optional<ObjetStocke> objet = s.services().stockage().lire(bucket, nom))
            rapport = std::pair(objet->typeContenu, s.services().stockage().contenu(*objet));
    });
    return rapport;
}

// Waits for the detached tasks, with a longer limit than the default since a whole PDF is made,
// then for the report button to be displayed again. It serves for sharing as well as for printing.
void TestTableauBordFinancier::attendreRapport()
{
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 20000);
    QTRY_VERIFY(visible(QStringLiteral("boutonRapport")));
}

// Stored as application/pdf under the clock's millisecond, then printed; a second later, a second one.
void TestTableauBordFinancier::rapportStockeEtImprime()
{
    semer(QStringLiteral("agregats_journaliers/2024-03-05"),
          Carte{{"ca_enc", 1500000}, {"cogs_enc", 900000}, {"nb_ventes", 3}});
    ouvrir();
    QTRY_VERIFY(visible(QStringLiteral("periodeMois")));
    cliquer(QStringLiteral("periodeMois"));
    QTRY_COMPARE(valeur(QStringLiteral("Chiffre d'affaires")), QStringLiteral("1500000"));
    QTemporaryDir dossier;
    const QString imprime = dossier.filePath(QStringLiteral("imprime.pdf"));
    for (int fois = 0; fois < 2; ++fois) {
        // Planned again on each pass, ahead of the click that uses it.
        prevoirImprimanteFichier(imprime);
        cliquer(QStringLiteral("boutonRapport"));
        attendreRapport();
        QVERIFY(QFile::exists(imprime));
        // The file is removed so that its presence on the second pass proves a second print.
        QVERIFY(QFile::remove(imprime));
        const auto rapport = rapportStocke();
        QVERIFY(rapport);
        QCOMPARE(rapport->first, QStringLiteral("application/pdf"));
        const QString texte = texteFichierPdf(rapport->second);
        QVERIFY2(dansLOrdre(texte, {"RAPPORT FINANCIER", "Rapport mensuel — du 01/03/2024 au 15/03/2024",
                                    "Résumé", "1 500 000 FCFA"}),
                 qPrintable(texte));
        // The reports are made at 10:00:00 and 10:00:01, so their names differ by 1000
        // milliseconds.
        m_horloge.fixer(Horodatage::depuisQDateTime(mars(15).addSecs(1)));
    }
    // Back to the first instant: the first report must still be there after the second was stored.
    m_horloge.fixer(Horodatage::depuisQDateTime(mars(15)));
    QVERIFY(rapportStocke());
    QVERIFY(textes(QStringLiteral("erreurChargement")).isEmpty());
}

// After a failed first load: zeros in the summary and the bare break-even.
void TestTableauBordFinancier::rapportApresEchec()
{
    // Only the key figures read the suppliers.
    semer(QStringLiteral("fournisseurs/f1"), Carte{{"solde_dette_enc", "beaucoup"}});
    ouvrir();
    QTRY_COMPARE(textes(QStringLiteral("erreurChargement")).size(), 1);
    QTemporaryDir dossier;
    prevoirImprimanteFichier(dossier.filePath(QStringLiteral("imprime.pdf")));
    // The failed load must not block the report; it is built from empty figures, so turnover and
    // progress both read zero.
    cliquer(QStringLiteral("boutonRapport"));
    attendreRapport();
    const auto rapport = rapportStocke();
    QVERIFY(rapport);
    const QString texte = texteFichierPdf(rapport->second);
    QVERIFY2(dansLOrdre(texte, {"Rapport journalier — du 15/03/2024 au 15/03/2024", "Chiffre d'affaires",
                                "0 FCFA", "Progression : 0%"}),
             qPrintable(texte));
}

// Sharing writes the chosen file and stores nothing.
void TestTableauBordFinancier::rapportPartageNonStocke()
{
    ouvrir();
    QTRY_VERIFY(visible(QStringLiteral("boutonPartagerRapport")));
    QTemporaryDir dossier;
    const QString cible = dossier.filePath(QStringLiteral("rapport.pdf"));
    prevoirCheminEnregistrement(cible);
    // Replaces the opening of the folder with a function that does nothing, so that no file
    // manager starts during the test; the empty function given below removes this replacement.
    definirOuvreurDossier([](const QString&) {});
    cliquer(QStringLiteral("boutonPartagerRapport"));
    attendreRapport();
    definirOuvreurDossier({});
    QFile fichier(cible);
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    QVERIFY(texteFichierPdf(fichier.readAll()).contains(QStringLiteral("RAPPORT FINANCIER")));
    // The clock has not moved since the click, so this looks under the very name a stored report
    // would have had.
    QVERIFY(!rapportStocke());
    QVERIFY(textes(QStringLiteral("erreurChargement")).isEmpty());
}

// The right withdrawn once the screen is shown (the employee not a member): the upload refused, no print.
void TestTableauBordFinancier::rapportRefuse()
{
    // Two sets of rights: the employee starts with both permissions, then keeps only the treasury
    // one.
    const Carte tresorerie{{"gerer_tresorerie", true}};
    Carte droits = tresorerie;
    droits.inserer(QStringLiteral("voir_tableau_bord_financier"), true);
    const QString uid = m_env->nouvelEmploye(m_boutique, Carte{{"finance", droits}});
    const QString chemin = QStringLiteral("boutiques/") + m_boutique;
    // The shop document is read, its member list emptied and the whole written back, so its other
    // fields are preserved. The container is then rebuilt before the screen opens.
    Carte boutique = *m_env->session().lireStocke(chemin);
    boutique.inserer(QStringLiteral("membres_ids"), listeTextes({}));
    m_env->session().semer(chemin, boutique);
    conteneur();
    auto* ecran = ouvrir();
    QTRY_VERIFY(visible(QStringLiteral("boutonRapport")));
    // The employee's document is rewritten while the screen is open, this time without
    // voir_tableau_bord_financier.
    semer(QStringLiteral("employes/") + uid, Carte{{"uid", uid},
                                                   {"nom", ""},
                                                   {"boutiques_ids", listeTextes({m_boutique})},
                                                   {"permissions", Carte{{"finance", tresorerie}}}});
    QTemporaryDir dossier;
    const QString imprime = dossier.filePath(QStringLiteral("imprime.pdf"));
    prevoirImprimanteFichier(imprime);
    // Started directly and not by a click, so the test does not depend on the button remaining
    // visible after the change of rights. For the same reason attendreRapport(), which expects
    // that button, is not used.
    lancerDetache(ecran->_genererEtOuvrirRapport(), ecran);
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 20000);
    QTRY_COMPARE(textes(QStringLiteral("erreurChargement")).size(), 1);
    QVERIFY2(textes(QStringLiteral("erreurChargement"))
                 .front()
                 .startsWith(QStringLiteral("Erreur lors de la génération du rapport : ")),
             qPrintable(textes(QStringLiteral("erreurChargement")).front()));
    // Neither a print nor a stored object: the refusal stops the report before the printing step.
    QVERIFY(!QFile::exists(imprime));
    QVERIFY(!rapportStocke());
}

QTEST_MAIN(TestTableauBordFinancier)
#include "test_tableau_bord_financier.moc"
