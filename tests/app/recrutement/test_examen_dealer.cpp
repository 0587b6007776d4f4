/*
 * Runs the dealer exam against an embedded backend and checks what the server stores, what the
 * screen shows and which route the router stands on. Small data-driven tests cover the pure parts
 * first: countdown text, result percentage, typed numbers and reading a stored attempt. The others
 * sign in a candidate, start an attempt through the repository and then either keep calling the
 * repository or open the whole application on the exam page. Two clocks are at work: the screen's,
 * which the tests move by hand, and the server's own, which dates the attempt and judges lateness.
 */
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>

#include "app/core/repositories/recrutement/examen_dealer_repository.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/utils/recrutement/examen_formats.h"
#include "app/data/models/recrutement/app_tentative_examen.h"
#include "app/domain/entities/lecture_champs.h"
#include "app/presentation/my_app.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/recrutement/examen_dealer_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "backend/serveur_embarque.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"

namespace
{
const QString theme = QStringLiteral("Conseil sectoriel");

// Four options with ids "0" to "3" whose texts carry the prefix: for "R1-" they run from "R1-0" to
// "R1-3". Ids are positions, so a correct answer "2" means the third option, and "9" is an id no
// question offers.
Liste options(const QString& prefixe)
{
    Liste l;
    for (int i = 0; i < 4; ++i)
        l.push_back(Carte{{"id", QString::number(i)}, {"texte", prefixe + QString::number(i)}});
    return l;
}

// Three active questions of one theme (correct answers "1", "2" and "3") and one inactive, drawn whole.
void semerBanque(SessionBackend& s)
{
    // The expected scores below rest on these values. Questions q1 and q3 are worth 1 point and q2
    // is worth 2.5, so a full exam is 1 + 2.5 + 1 = 4.5. The fourth question also has a correct
    // answer, "3" by std::min, but being inactive it must not be drawn.
    for (int i = 1; i <= 4; ++i)
        s.semer(QStringLiteral("questions_examen_dealer/q%1").arg(i),
                Carte{{"theme", theme},
                      {"enonce", QStringLiteral("Question %1").arg(i)},
                      {"options", options(QStringLiteral("R%1-").arg(i))},
                      {"bonne_reponse_id", QString::number(std::min(i, 3))},
                      {"points", i == 2 ? Valeur(2.5) : Valeur(1)},
                      {"actif", i != 4}});
    // Asks for more than the bank holds: 5 questions of a theme with three active ones, and 3 of a
    // theme with none. An attempt therefore has three questions, and the shortage is not an error.
    // The threshold of 60 differs from the 70 a result falls back on, so the tests can tell a
    // transmitted value from the default.
    s.semer(QStringLiteral("config/parcours_dealer"),
            Carte{{"composition_examen", Liste{Carte{{"theme", theme}, {"nombre_questions", 5}},
                                               Carte{{"theme", "Inconnu"}, {"nombre_questions", 3}}}},
                  {"seuil_reussite", 60}});
}

// Turns a captured error into one comparable string by throwing it again and catching it by type.
// A refusal by a server function gives its status and message, as in "NOT_FOUND Examen
// introuvable.", while a refused document access gives the bare code, as in "permission-denied".
QString codeErreur(const ErreurCapturee& e)
{
    try {
        relancer(e);
    } catch (const CloudFunctionRestException& erreur) {
        return erreur.statut() + QStringLiteral(" ") + erreur.message();
    } catch (const ErreurCloud& erreur) {
        return erreur.code();
    } catch (const Erreur& erreur) {
        return erreur.message();
    }
    // Reached when nothing was thrown, so an empty string stands for success;
    // tempsTenuParLeServeur relies on it for a save that is admitted.
    return {};
}

} // namespace

// The dealer exam on the real backend: the three exam functions, the exam screen and its countdown, the
// result texts.
class TestExamenDealer final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, then init and cleanup around each test function and, for
    // data-driven ones, around each row. Every row thus starts with its own backend and question
    // bank. A slot ending in _data supplies the rows of the slot with the same name before the
    // suffix.
    void initTestCase();
    void init();
    void cleanup();
    void duree_data();
    void duree();
    void resultat_data();
    void resultat();
    void nombreSaisi_data();
    void nombreSaisi();
    void lectureTentative_data();
    void lectureTentative();
    void fonctionsServeur();
    void refus();
    void passageEtReprise();
    void finPasseeSoumiseAuPremierPas();
    void tempsTenuParLeServeur_data();
    void tempsTenuParLeServeur();
    void zeroPuisUneSeconde();
    void soumissionHorsLigne();
    void nouvelleTentativeTropTot();

private:
    // A preselected candidate signed in (its actor document seeded); gives its uid.
    QString candidat();
    // The application over the injected clock, the router on the exam page; gives the exam screen.
    ExamenDealerScreen* ouvrirExamen();
    QString tempsAffiche() const;

    // Declared from what is used to what uses it: the container is created by the environment and
    // is given the clock's raw pointer, and the application is built on the container. Members are
    // destroyed in reverse order, so users go first; keep this order when adding one.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<HorlogeFixe> m_horloge;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<MyApp> m_racine;
};

void TestExamenDealer::initTestCase()
{
    // Sends QStandardPaths to test locations, so the application does not touch the real user's
    // files.
    QStandardPaths::setTestModeEnabled(true);
}

void TestExamenDealer::init()
{
    m_env = std::make_unique<EnvironnementBoutique>();
    // Starts at the present time, then stands still until a test calls fixer or
    // avancerMillisecondes. The attempt's planned end comes from the server's real clock, so
    // starting elsewhere would put the two far apart.
    m_horloge = std::make_unique<HorlogeFixe>(Horloge::systeme().maintenant());
    semerBanque(m_env->session());
}

void TestExamenDealer::cleanup()
{
    // The widgets go before the container they were built on, and the container before the
    // environment that created it. The clock stays alive throughout, as the container was given
    // its raw pointer; the next init replaces it.
    m_racine.reset();
    m_conteneur.reset();
    m_env.reset();
}

void TestExamenDealer::duree_data()
{
    // QTest needs each streamed value to have exactly the column's type, hence the qint64(...)
    // around the literals in the rows.
    QTest::addColumn<qint64>("secondes");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<bool>("rouge");
    // This row and the next pin the limit of the red display: 299 seconds is red, 300 is not.
    QTest::newRow("4:59") << qint64(299) << "04:59" << true;
    QTest::newRow("5:00") << qint64(300) << "05:00" << false;
    QTest::newRow("59:59") << qint64(3599) << "59:59" << false;
    // Kept on purpose: beyond an hour the hours are shown, where "05:00" would read as five minutes left.
    QTest::newRow("plus d'une heure, heures montrées") << qint64(3900) << "1:05:00" << false;
    QTest::newRow("zéro") << qint64(0) << "00:00" << true;
}

void TestExamenDealer::duree()
{
    QFETCH(qint64, secondes);
    QFETCH(QString, texte);
    QFETCH(bool, rouge);
    const TempsRestantExamen t = formaterDureeExamen(secondes);
    QCOMPARE(t.texte, texte);
    QCOMPARE(t.rouge, rouge);
}

void TestExamenDealer::resultat_data()
{
    QTest::addColumn<QVariantMap>("carte");
    QTest::addColumn<double>("pourcentage");
    QTest::addColumn<double>("seuil");
    QTest::addColumn<bool>("tempsEcoule");
    // The first two rows separate a missing maximum from a zero one. With no scoreMax a score of 1
    // gives 100 %, whereas an explicit 0 gives 0 % instead of a division by zero. Neither has a
    // threshold, so both expect the default of 70.
    QTest::newRow("sans scoreMax") << QVariantMap{{"scoreFinal", 1}} << 100.0 << 70.0 << false;
    QTest::newRow("scoreMax 0") << QVariantMap{{"scoreFinal", 3}, {"scoreMax", 0}} << 0.0 << 70.0 << false;
    // 13.9 / 20 = 69.5 %: the percentage keeps its decimals here, and rounding is left to the
    // display.
    QTest::newRow("69,5 %") << QVariantMap{{"scoreFinal", 13.9}, {"scoreMax", 20}, {"seuilReussite", 60}}
                            << 69.5 << 60.0 << false;
    QTest::newRow("temps écoulé") << QVariantMap{{"statut", "termine_temps_ecoule"}, {"scoreMax", 4}} << 0.0
                                  << 70.0 << true;
    // Fields of the wrong type must fall back instead of throwing: the text "5" is not converted
    // to a number, and a numeric status does not count as timed out.
    QTest::newRow("valeurs d'autres types")
        << QVariantMap{{"scoreFinal", "5"}, {"scoreMax", "x"}, {"statut", 3}} << 0.0 << 70.0 << false;
}

void TestExamenDealer::resultat()
{
    QFETCH(QVariantMap, carte);
    QFETCH(double, pourcentage);
    QFETCH(double, seuil);
    QFETCH(bool, tempsEcoule);
    const ResultatExamen r = ResultatExamen::depuisMap(carte);
    // Compared with a tolerance, since 13.9 / 20 * 100 need not give exactly 69.5 in binary
    // floating point.
    QVERIFY(qAbs(r.pourcentage() - pourcentage) < 1e-9);
    QCOMPARE(r.seuilReussite, seuil);
    QCOMPARE(r.tempsEcoule(), tempsEcoule);
}

void TestExamenDealer::nombreSaisi_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<Valeur>("attendu");
    // Surrounding spaces are ignored, whole numbers give an integer value and decimals a real one.
    // A negative number passes through unchanged: the parser does not check ranges, so a caller
    // that needs a minimum must apply it.
    QTest::newRow("entier") << " 12 " << Valeur(12);
    QTest::newRow("décimal") << "12.5" << Valeur(12.5);
    QTest::newRow("négatif") << "-3" << Valeur(-3);
    QTest::newRow("lettres") << "abc" << Valeur(30);
    QTest::newRow("vide") << "" << Valeur(30);
}

void TestExamenDealer::nombreSaisi()
{
    QFETCH(QString, texte);
    QFETCH(Valeur, attendu);
    // 30 is the fallback value. It appears in no valid row, so getting it back proves that the
    // text was rejected.
    QCOMPARE(nombreSaisiExamen(texte, Valeur(30)), attendu);
}

void TestExamenDealer::lectureTentative_data()
{
    QTest::addColumn<Carte>("donnees");
    QTest::addColumn<bool>("lisible");
    const Valeur fin = Horodatage::depuisMillisecondes(1'800'000'000'000);
    // The one readable row. Its content is tied to the checks in lectureTentative, which expect
    // the answer "1" for "q" and exactly one question; another readable row would have to satisfy
    // them too.
    QTest::newRow("complète") << Carte{{"date_fin_prevue", fin},
                                       {"questions",
                                        Liste{Carte{{"question_id", "q"}, {"options", Liste{}}}}},
                                       {"reponses", Carte{{"q", "1"}}}}
                              << true;
    // Each row from here on breaks a single thing, and reading must throw instead of filling in a
    // default: no planned end, an end given as text instead of a timestamp, an answer stored as a
    // number, answers in a list instead of a map, and a question without its options.
    QTest::newRow("sans fin prévue") << Carte{{"reponses", Carte{}}} << false;
    QTest::newRow("fin en texte") << Carte{{"date_fin_prevue", "2026-12-01T00:00:00Z"}} << false;
    QTest::newRow("réponses non textes")
        << Carte{{"date_fin_prevue", fin}, {"reponses", Carte{{"q", 1}}}} << false;
    QTest::newRow("réponses en liste") << Carte{{"date_fin_prevue", fin}, {"reponses", Liste{"1"}}} << false;
    QTest::newRow("question sans options")
        << Carte{{"date_fin_prevue", fin}, {"questions", Liste{Carte{{"question_id", "q"}}}}} << false;
}

void TestExamenDealer::lectureTentative()
{
    QFETCH(Carte, donnees);
    QFETCH(bool, lisible);
    if (lisible) {
        const AppTentativeExamen t = AppTentativeExamen::depuisFirestore(QStringLiteral("t1"), donnees);
        QCOMPARE(t.reponses.value(QStringLiteral("q")), QStringLiteral("1"));
        QCOMPARE(t.questions.size(), 1);
    } else {
        QVERIFY_THROWS_EXCEPTION(ErreurValeur,
                                 AppTentativeExamen::depuisFirestore(QStringLiteral("t1"), donnees));
    }
}

QString TestExamenDealer::candidat()
{
    SessionBackend& s = m_env->session();
    // Signing in comes first because the actor document is named after the new uid. It also
    // changes the current account of the shared session, so a repository built earlier acts for
    // the new candidate from then on; refus uses this to switch users. The status "preselectionne"
    // is what lets the candidate start an exam.
    const QString uid = s.connecterNouveauCompte();
    s.semer(QStringLiteral("reseau/acteur-") + uid,
            Carte{{"uid", uid}, {"statut", "actif"}, {"statut_cycle_vie", "preselectionne"}, {"nom", "Awa"}});
    return uid;
}

ExamenDealerScreen* TestExamenDealer::ouvrirExamen()
{
    // The old application must go before m_conteneur is replaced, since it was built on a
    // reference to that container. A second call in the same test therefore acts as closing and
    // reopening: nothing held in memory survives, only what the backend stored.
    m_racine.reset();
    m_conteneur = m_env->nouveauConteneur({horlogeProvider.surchargerParValeur(m_horloge.get())});
    m_racine = std::make_unique<MyApp>(*m_conteneur);
    m_racine->resize(1366, 768);
    m_racine->show();
    const std::shared_ptr<Routeur> routeur = m_conteneur->lire(appRouterProvider);
    // The application has to settle on the preselected candidate's home first, as the exam page is
    // pushed on top of it; that gives the depth of 2 checked later. A timeout returns nullptr
    // because QVERIFY cannot be used in a function that returns a value, so callers wrap the call
    // in QVERIFY.
    if (!QTest::qWaitFor([&] { return routeur->emplacement() == QStringLiteral("/reseau/preselectionne"); }))
        return nullptr;
    routeur->push(QStringLiteral("/reseau/examen"));
    return qobject_cast<ExamenDealerScreen*>(routeur->ecranCourant());
}

QString TestExamenDealer::tempsAffiche() const
{
    // Gives an empty string while the label does not exist yet, which lets QTRY_COMPARE poll it
    // during loading.
    auto* temps = m_racine->findChild<QLabel*>(QStringLiteral("tempsRestant"));
    return temps ? temps->text() : QString();
}

// Start, answer and submit through the repository: nothing the candidate can read holds a correct
// answer; a retried submission answers the same result.
void TestExamenDealer::fonctionsServeur()
{
    const QString uid = candidat();
    SessionBackend& s = m_env->session();
    ExamenDealerRepository depot(s.kit().documents());
    const Carte depart = attendre(depot.demarrerExamen());
    const QString id = depart.valeur("tentativeId").versTexte();
    QCOMPARE(depart.valeur("questions").liste().size(), size_t(3));
    QVERIFY(QDateTime::fromString(depart.valeur("dateFinPrevue").versTexte(), Qt::ISODateWithMs).isValid());
    // Starting again while an attempt is open returns that same attempt, so a repeated start
    // neither draws new questions nor moves the end.
    QCOMPARE(attendre(depot.demarrerExamen()).valeur("tentativeId"), Valeur(id));

    const std::optional<AppTentativeExamen> enCours = attendre(depot.trouverTentativeEnCours(uid));
    QVERIFY(enCours);
    QCOMPARE(enCours->id, id);
    QCOMPARE(enCours->questions.size(), 3);
    const Carte stocke = *s.lireStocke(QStringLiteral("tentatives_examen/") + id);
    // Searches the whole text of the stored questions, so a correct answer would be found at
    // whatever depth it was nested. The loop below then checks that the candidate cannot read the
    // answer key of the attempt or a question of the bank directly.
    QVERIFY(!texteComplet(stocke.valeur("questions")).contains(QStringLiteral("bonne_reponse")));
    BaseDocuments& documents = s.kit().documents();
    for (const QString& chemin :
         {QStringLiteral("corriges_examen/") + id, QStringLiteral("questions_examen_dealer/q1")})
        QCOMPARE(codeErreur(QCoro::waitFor(erreurDe(documents.lire(documents.document(chemin))))),
                 QStringLiteral("permission-denied"));

    // Two saves for one question leave a single entry, the later one, which is also the correct
    // answer counted in the score below.
    attendre(depot.sauvegarderReponse(QStringLiteral("q1"), QStringLiteral("0"), id));
    attendre(depot.sauvegarderReponse(QStringLiteral("q1"), QStringLiteral("1"), id));
    QCOMPARE(s.lireStocke(QStringLiteral("tentatives_examen/") + id)->valeur("reponses"),
             Valeur(Carte{{"q1", "1"}}));
    QCOMPARE(codeErreur(QCoro::waitFor(erreurDe(depot.sauvegarderReponse("q1", "9", id)))),
             QStringLiteral("INVALID_ARGUMENT Réponse inconnue."));

    // q1 right (stored), q2 right (submitted, 2.5 points), q3 wrong; an unknown question ignored.
    const QMap<QString, QString> reponses{{"q2", "2"}, {"q3", "0"}, {"q9", "0"}};
    const Carte resultat = attendre(depot.soumettreExamen(reponses, id));
    // The submitted answers are merged with the saved one before scoring: q1 gives 1 and q2 gives
    // 2.5, so 3.5 out of 4.5. The unknown q9 is dropped from the stored answers as well as from
    // the score.
    QCOMPARE(resultat.valeur("scoreFinal"), Valeur(3.5));
    QCOMPARE(resultat.valeur("scoreMax"), Valeur(4.5));
    QCOMPARE(resultat.valeur("seuilReussite"), Valeur(60));
    QCOMPARE(resultat.valeur("statut"), Valeur("termine_soumis"));
    const Carte termine = *s.lireStocke(QStringLiteral("tentatives_examen/") + id);
    QCOMPARE(termine.valeur("reponses"), Valeur(Carte{{"q1", "1"}, {"q2", "2"}, {"q3", "0"}}));
    QVERIFY(termine.valeur("date_soumission").estHorodatage());
    // The empty map matters: were the attempt scored again or its answers replaced, the result
    // would differ. A finished attempt gives back its first result, while a late save is refused
    // outright.
    QCOMPARE(attendre(depot.soumettreExamen({}, id)), resultat);
    QCOMPARE(codeErreur(QCoro::waitFor(erreurDe(depot.sauvegarderReponse("q1", "0", id)))),
             QStringLiteral("FAILED_PRECONDITION Cet examen est terminé."));
    QCOMPARE(attendre(depot.listerTentativesSoumisesDuCandidat(uid)).size(), 1);
}

// A candidate not preselected, another candidate's attempt, and an empty bank are refused.
void TestExamenDealer::refus()
{
    SessionBackend& s = m_env->session();
    candidat();
    ExamenDealerRepository depot(s.kit().documents());
    const QString id = attendre(depot.demarrerExamen()).valeur("tentativeId").versTexte();

    const QString autre = candidat();
    // To another candidate the function answers that the attempt does not exist, not that it is
    // forbidden. Reading the document directly is stopped by the access rules instead, hence the
    // different error form.
    QCOMPARE(codeErreur(QCoro::waitFor(erreurDe(depot.soumettreExamen({}, id)))),
             QStringLiteral("NOT_FOUND Examen introuvable."));
    BaseDocuments& documents = s.kit().documents();
    QCOMPARE(codeErreur(QCoro::waitFor(
                 erreurDe(documents.lire(documents.document(QStringLiteral("tentatives_examen/") + id))))),
             QStringLiteral("permission-denied"));

    // Overwrites the second account's actor document, taking away its preselected status without
    // signing in anyone else.
    s.semer(QStringLiteral("reseau/acteur-") + autre,
            Carte{{"uid", autre}, {"statut", "actif"}, {"statut_cycle_vie", "candidat"}});
    QCOMPARE(codeErreur(QCoro::waitFor(erreurDe(depot.demarrerExamen()))),
             QStringLiteral("PERMISSION_DENIED L'examen est réservé aux candidats présélectionnés."));

    // A fresh preselected candidate, so that the refusal can come only from the empty
    // configuration. The question documents are still there: without a composition, none of them
    // is drawn.
    candidat();
    s.semer(QStringLiteral("config/parcours_dealer"), Carte{});
    QCOMPARE(codeErreur(QCoro::waitFor(erreurDe(depot.demarrerExamen()))),
             QStringLiteral("FAILED_PRECONDITION Aucune question n'est disponible pour l'examen."));
}

// Choosing saves at once (a second choice replaces the first); closing and reopening resumes with the
// stored answers; "Soumettre" leads to the result, the exam page refuses the back navigation.
void TestExamenDealer::passageEtReprise()
{
    candidat();
    SessionBackend& s = m_env->session();
    // The screen's clock stands at the attempt's start, which the backend took on its own clock.
    const Carte depart = attendre(ExamenDealerRepository(s.kit().documents()).demarrerExamen());
    const QDateTime fin =
        QDateTime::fromString(depart.valeur("dateFinPrevue").versTexte(), Qt::ISODateWithMs);
    // Thirty minutes before the planned end, so the display reads exactly 30:00. As this clock
    // stands still, the text cannot change between opening the page and checking it.
    m_horloge->fixer(Horodatage::depuisQDateTime(fin.addSecs(-30 * 60)));
    QVERIFY(ouvrirExamen());
    QTRY_VERIFY(m_racine->findChild<QWidget*>(QStringLiteral("pageExamen")));
    QCOMPARE(tempsAffiche(), QStringLiteral("30:00"));
    QVERIFY(!m_racine->findChild<QWidget*>(QStringLiteral("pageExamen"))
                 ->findChild<QWidget*>(QStringLiteral("boutonRetour")));
    const std::shared_ptr<Routeur> routeur = m_conteneur->lire(appRouterProvider);
    // The exam page offers no back button, and Escape must not leave it either.
    QTest::keyClick(m_racine.get(), Qt::Key_Escape);
    QCOMPARE(routeur->emplacement(), QStringLiteral("/reseau/examen"));
    QVERIFY(!capturerEcran(m_racine.get(), QStringLiteral("examen_dealer")).isEmpty());

    // Relies on a repeated start returning the open attempt, here only to learn its id.
    const QString id = attendre(ExamenDealerRepository(s.kit().documents()).demarrerExamen())
                           .valeur("tentativeId")
                           .versTexte();
    const QString chemin = QStringLiteral("tentatives_examen/") + id;
    auto* premier = m_racine->findChild<QRadioButton*>(QStringLiteral("option_q1_0"));
    QVERIFY(premier);
    premier->click();
    // Saving is asynchronous, so the stored document is polled. Waiting for "0" before choosing
    // again makes sure that the second save really replaces a stored answer.
    QTRY_COMPARE(s.lireStocke(chemin)->valeur("reponses"), Valeur(Carte{{"q1", "0"}}));
    m_racine->findChild<QRadioButton*>(QStringLiteral("option_q1_1"))->click();
    QTRY_COMPARE(s.lireStocke(chemin)->valeur("reponses"), Valeur(Carte{{"q1", "1"}}));

    QVERIFY(ouvrirExamen());
    // Reopening built a new container, so the router read earlier belongs to the closed
    // application; this one must be used from here on.
    const std::shared_ptr<Routeur> routeurRepris = m_conteneur->lire(appRouterProvider);
    QTRY_VERIFY(m_racine->findChild<QWidget*>(QStringLiteral("pageExamen")));
    QVERIFY(m_racine->findChild<QRadioButton*>(QStringLiteral("option_q1_1"))->isChecked());
    QVERIFY(!m_racine->findChild<QRadioButton*>(QStringLiteral("option_q1_0"))->isChecked());
    // Submits at once, without waiting for this choice to be saved: the submission has to carry it
    // along.
    m_racine->findChild<QRadioButton*>(QStringLiteral("option_q3_3"))->click();
    m_racine->findChild<PrimaryButton*>(QStringLiteral("boutonSoumettre"))->click();
    QTRY_COMPARE(routeurRepris->emplacement(), QStringLiteral("/reseau/examen/resultat"));
    // Still 2: the result took the place of the exam page instead of being stacked on it, so going
    // back cannot lead into a finished exam.
    QCOMPARE(routeurRepris->profondeur(), 2);
    // q1 and q3 are right and q2 is unanswered, so 2 of 4.5 points. The maximum is shown rounded
    // as 5, but the percentage comes from the exact values: 2 / 4.5 = 44.4, shown as 44 %, where 2
    // / 5 would give 40 %.
    QCOMPARE(m_racine->findChild<QLabel*>(QStringLiteral("score"))->text(), QStringLiteral("2 / 5"));
    QCOMPARE(m_racine->findChild<QLabel*>(QStringLiteral("pourcentage"))->text(), QStringLiteral("44 %"));
    QCOMPARE(m_racine->findChild<QLabel*>(QStringLiteral("seuil"))->text(),
             QStringLiteral("Seuil indicatif : 60 %"));
    QVERIFY(!m_racine->findChild<QLabel*>(QStringLiteral("texteTempsEcoule")));
    QVERIFY(!capturerEcran(m_racine.get(), QStringLiteral("resultat_examen_dealer")).isEmpty());
    m_racine->findChild<PrimaryButton*>(QStringLiteral("retourEspace"))->click();
    QTRY_COMPARE(routeurRepris->emplacement(), QStringLiteral("/reseau/preselectionne"));
    QCOMPARE(routeurRepris->profondeur(), 1);
}

// An attempt whose planned end has passed is submitted at the first step, with its stored answers, and
// ends as timed out.
void TestExamenDealer::finPasseeSoumiseAuPremierPas()
{
    candidat();
    SessionBackend& s = m_env->session();
    const QString id = attendre(ExamenDealerRepository(s.kit().documents()).demarrerExamen())
                           .valeur("tentativeId")
                           .versTexte();
    attendre(ExamenDealerRepository(s.kit().documents()).sauvegarderReponse("q1", "1", id));
    Carte tentative = *s.lireStocke(QStringLiteral("tentatives_examen/") + id);
    // A minute before the screen's clock.
    const Horodatage passee =
        Horodatage::depuisMillisecondes(m_horloge->maintenant().millisecondes() - 60'000);
    // Moves the planned end into the past by writing the whole document back, keeping the answer
    // already saved. One minute is still within the server's grace, yet the attempt must end as
    // timed out.
    tentative.inserer(QStringLiteral("date_fin_prevue"), passee);
    s.semer(QStringLiteral("tentatives_examen/") + id, tentative);

    QVERIFY(ouvrirExamen());
    const std::shared_ptr<Routeur> routeur = m_conteneur->lire(appRouterProvider);
    QTRY_COMPARE(routeur->emplacement(), QStringLiteral("/reseau/examen/resultat"));
    QVERIFY(m_racine->findChild<QLabel*>(QStringLiteral("texteTempsEcoule")));
    // Only q1 was answered, correctly: 1 of 4.5, the maximum being rounded for display.
    QCOMPARE(m_racine->findChild<QLabel*>(QStringLiteral("score"))->text(), QStringLiteral("1 / 5"));
    QCOMPARE(s.lireStocke(QStringLiteral("tentatives_examen/") + id)->valeur("statut"),
             Valeur("termine_temps_ecoule"));
}

void TestExamenDealer::tempsTenuParLeServeur_data()
{
    QTest::addColumn<qint64>("finIlYaS");       // the planned end, that many seconds ago
    QTest::addColumn<bool>("sauvegardeAdmise"); // a save now
    QTest::addColumn<double>("score");
    QTest::addColumn<bool>("horsDelai"); // the submitted answers kept apart
    // The two rows lie on either side of the 120-second grace. At 60 seconds q1 and q2 count, 1 +
    // 2.5 = 3.5; at 180 seconds only q1, saved in time, counts and gives 1. The status is the same
    // in both, since the planned end has passed either way.
    QTest::newRow("dans la grâce") << qint64(60) << true << 3.5 << false;
    QTest::newRow("après la grâce") << qint64(180) << false << 1.0 << true;
}

// The server keeps the time: past the planned end and its grace (2 minutes) a save is refused, and a
// submission is stored apart and scored on the answers saved in time; within the grace it counts whole.
void TestExamenDealer::tempsTenuParLeServeur()
{
    QFETCH(qint64, finIlYaS);
    QFETCH(bool, sauvegardeAdmise);
    QFETCH(double, score);
    QFETCH(bool, horsDelai);
    candidat();
    SessionBackend& s = m_env->session();
    ExamenDealerRepository depot(s.kit().documents());
    const QString id = attendre(depot.demarrerExamen()).valeur("tentativeId").versTexte();
    const QString chemin = QStringLiteral("tentatives_examen/") + id;
    attendre(depot.sauvegarderReponse("q1", "1", id));
    Carte tentative = *s.lireStocke(chemin);
    // The server records when it received each answer, separately from the answer itself.
    QVERIFY(tentative.valeur("reponses_recues_le")[QStringLiteral("q1")].estHorodatage());
    // Ended that long ago on the server's clock, which judges the saves.
    const qint64 maintenantMs = s.backend().horlogeDocuments().maintenant().millisecondes();
    tentative.inserer(QStringLiteral("date_fin_prevue"),
                      Horodatage::depuisMillisecondes(maintenantMs - finIlYaS * 1000));
    // The answer to q1 had to be saved before this write: with the 180-second row, the server
    // refuses any save from here on.
    s.semer(chemin, tentative);

    const ErreurCapturee sauvegarde = QCoro::waitFor(erreurDe(depot.sauvegarderReponse("q3", "0", id)));
    QCOMPARE(codeErreur(sauvegarde), sauvegardeAdmise ? QString()
                                                      : QStringLiteral("FAILED_PRECONDITION Le temps de "
                                                                       "l'examen est écoulé."));
    // q1 right (saved in time), q2 right (2.5 points), q3 wrong.
    const Carte resultat = attendre(depot.soumettreExamen({{"q2", "2"}, {"q3", "0"}}, id));
    QCOMPARE(resultat.valeur("scoreFinal").versReel(), score);
    QCOMPARE(resultat.valeur("statut"), Valeur("termine_temps_ecoule"));
    const Carte termine = *s.lireStocke(chemin);
    QCOMPARE(termine.valeur("score_final").versReel(), score);
    QCOMPARE(termine.valeur("reponses"),
             horsDelai ? Valeur(Carte{{"q1", "1"}}) : Valeur(Carte{{"q1", "1"}, {"q2", "2"}, {"q3", "0"}}));
    // Within the grace the field is absent, which reads as a null value. Past it, the late answers
    // are kept whole there while "reponses" holds just the one saved in time.
    QCOMPARE(termine.valeur("reponses_hors_delai"),
             horsDelai ? Valeur(Carte{{"q2", "2"}, {"q3", "0"}}) : Valeur());
}

// At exactly zero nothing is submitted; one second later the countdown submits, and a press on
// "Soumettre" meanwhile finds no button to start a second submission.
void TestExamenDealer::zeroPuisUneSeconde()
{
    candidat();
    SessionBackend& s = m_env->session();
    const Carte depart = attendre(ExamenDealerRepository(s.kit().documents()).demarrerExamen());
    const QDateTime fin =
        QDateTime::fromString(depart.valeur("dateFinPrevue").versTexte(), Qt::ISODateWithMs);
    // Two seconds before the planned end, on the screen's clock alone; for the server the attempt
    // has only just begun.
    m_horloge->fixer(Horodatage::depuisQDateTime(fin.addSecs(-2)));
    QVERIFY(ouvrirExamen());
    QTRY_COMPARE(tempsAffiche(), QStringLiteral("00:02"));
    m_horloge->avancerMillisecondes(1000);
    QTRY_COMPARE(tempsAffiche(), QStringLiteral("00:01"));
    m_horloge->avancerMillisecondes(1000);
    // Each step waits for the display before moving the clock again, so no value of the countdown
    // is skipped. Zero is still part of the exam time: the button stays and the route does not
    // change.
    QTRY_COMPARE(tempsAffiche(), QStringLiteral("00:00"));
    auto* soumettre = m_racine->findChild<PrimaryButton*>(QStringLiteral("boutonSoumettre"));
    QVERIFY(soumettre->isVisible());
    const std::shared_ptr<Routeur> routeur = m_conteneur->lire(appRouterProvider);
    QCOMPARE(routeur->emplacement(), QStringLiteral("/reseau/examen"));
    m_horloge->avancerMillisecondes(1000);
    QTRY_VERIFY(!soumettre->isVisible());
    // While the submission runs, the progress bar stands in for the button.
    QVERIFY(m_racine->findChild<QProgressBar*>(QStringLiteral("indicateurSoumission"))->isVisible());
    QTRY_COMPARE(routeur->emplacement(), QStringLiteral("/reseau/examen/resultat"));
}

// Time runs out while the backend cannot be reached: the page stays, the countdown stopped at 00:00 and
// "Soumettre" enabled; once it is back a press submits every local answer.
void TestExamenDealer::soumissionHorsLigne()
{
    candidat();
    SessionBackend& s = m_env->session();
    const Carte depart = attendre(ExamenDealerRepository(s.kit().documents()).demarrerExamen());
    const QString id = depart.valeur("tentativeId").versTexte();
    const QDateTime fin =
        QDateTime::fromString(depart.valeur("dateFinPrevue").versTexte(), Qt::ISODateWithMs);
    m_horloge->fixer(Horodatage::depuisQDateTime(fin.addSecs(-1)));
    QVERIFY(ouvrirExamen());
    QTRY_VERIFY(m_racine->findChild<QWidget*>(QStringLiteral("pageExamen")));
    // Stopped only after the page has loaded, as opening the exam needs the backend. The answer
    // chosen next cannot reach the server and lives in the page alone.
    s.backend().arreter();
    // The offline banner may cover the first card: click it programmatically.
    m_racine->findChild<QRadioButton*>(QStringLiteral("option_q2_2"))->click();
    m_horloge->avancerMillisecondes(2000);
    auto* soumettre = m_racine->findChild<PrimaryButton*>(QStringLiteral("boutonSoumettre"));
    // Both waits are needed, in this order. The button is visible before the countdown fires, so
    // waiting for visibility alone would pass before the submission had even been tried; seeing it
    // vanish and come back proves that the attempt was made and failed.
    QTRY_VERIFY(!soumettre->isVisible());
    QTRY_VERIFY(soumettre->isVisible());
    QVERIFY(soumettre->isEnabled());
    QCOMPARE(tempsAffiche(), QStringLiteral("00:00"));
    const std::shared_ptr<Routeur> routeur = m_conteneur->lire(appRouterProvider);
    QCOMPARE(routeur->emplacement(), QStringLiteral("/reseau/examen"));

    s.backend().redemarrer();
    soumettre->click();
    QTRY_COMPARE(routeur->emplacement(), QStringLiteral("/reseau/examen/resultat"));
    // The choice made while disconnected was not saved on its own, so finding it stored proves
    // that the submission sent the page's local answers.
    QCOMPARE(s.lireStocke(QStringLiteral("tentatives_examen/") + id)->valeur("reponses"),
             Valeur(Carte{{"q2", "2"}}));
}

// A second start within the delay shows the message page with the date a new attempt is possible.
void TestExamenDealer::nouvelleTentativeTropTot()
{
    candidat();
    SessionBackend& s = m_env->session();
    ExamenDealerRepository depot(s.kit().documents());
    const QString id = attendre(depot.demarrerExamen()).valeur("tentativeId").versTexte();
    // An empty submission is enough to finish the attempt, and a finished attempt is what starts
    // the waiting period.
    attendre(depot.soumettreExamen({}, id));
    QVERIFY(ouvrirExamen());
    // The label exists as soon as the screen is built and becomes visible once the server has
    // refused the start, hence a direct lookup followed by a polled check.
    auto* message = m_racine->findChild<QLabel*>(QStringLiteral("messageExamen"));
    QTRY_VERIFY(message->isVisible());
    // A week after the submission, on the server's clock.
    const QString date =
        s.backend().horlogeDocuments().aujourdhui().addDays(7).toString(QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(message->text(), QStringLiteral("Nouvelle tentative possible à partir du %1.").arg(date));
}

// Generates a main with an application object, which the widgets need. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestExamenDealer)
#include "test_examen_dealer.moc"
