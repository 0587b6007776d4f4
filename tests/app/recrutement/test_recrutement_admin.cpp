/*
 * Checks recruitment from the question bank to the validated dealers, with plain value tests on
 * one side and tests against a backend on the other. Each backend test builds its own environment,
 * signs accounts in through the session, seeds documents, then acts through a repository, a server
 * function or a screen and reads the stored result back. The rights in force are those of the last
 * account signed in, so the order of sign-ins is part of each scenario. Expected refusals are
 * captured as errors and turned into text by one helper, so that a single comparison covers both
 * the kind of failure and its message. Screen tests poll for what arrives asynchronously and
 * compare directly what must already be true.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QUrl>

#include "app/core/models/dealer_valide.h"
#include "app/core/repositories/recrutement/candidats_reseau_repository.h"
#include "app/core/repositories/recrutement/examen_dealer_repository.h"
#include "app/core/services/appel_fonction_serveur.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/utils/recrutement/liens_candidature.h"
#include "app/data/models/recrutement/app_question_examen.h"
#include "app/data/repositories/recrutement/question_examen_repository.h"
#include "app/presentation/screens/recrutement/candidatures_dealer_reseau_screen.h"
#include "app/presentation/screens/recrutement/candidatures_dealer_screen.h"
#include "app/presentation/screens/recrutement/dealers_valides_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/liens.h"
#include "platform/ui/barre_message.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"

namespace
{
// Turns a captured failure into text by throwing it again and letting the first matching catch
// choose the form: status and message for a server function ("NOT_FOUND Candidat introuvable."),
// the bare code for the cloud kit ("permission-denied"), the message alone for other application
// errors. The empty string comes back when nothing was thrown, so an operation that wrongly
// succeeds fails the comparison. An exception of another type passes through to the test.
QString echec(const ErreurCapturee& e)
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
    return {};
}

// Sets the two fields the sort looks at and leaves the rest at their defaults; triExport relies on
// that when it expects `actif` to be true.
AppQuestionExamen question(const QString& theme, const QString& enonce)
{
    AppQuestionExamen q;
    q.theme = theme;
    q.enonce = enonce;
    return q;
}

} // namespace

// The question bank's records and repository, the candidates' status changes and their screen, and the
// recruitment access rules, on the real backend.
class TestRecrutementAdmin final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in declaration order, initTestCase before the others. A slot ending
    // in _data is not a test of its own: it fills the rows for the slot of the same name.
    void initTestCase();
    void triExport();
    void lectureQuestion_data();
    void lectureQuestion();
    void import();
    void modificationQuestionAbsente();
    void reglesCandidatures();
    void changementsDeStatut();
    void ecranCandidats();
    void validationEnDealer();
    void acceptationContrat();
    void liensWhatsapp();
    void dateCandidature_data();
    void dateCandidature();
    void filtreDealers_data();
    void filtreDealers();
    void selectionDealers();
    void ecranCandidatures();
    void ecranDealersValides();
    void etatsDealersValides();
};

// Runs once, before anything opens a window or resolves a path.
void TestRecrutementAdmin::initTestCase()
{
    // Redirects the standard locations to test directories, so it has to come before any code that
    // asks for one; otherwise the run would touch the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    AppTheme::appliquer();
}

// Shows that the export order is neither the input order nor the alphabet: a theme outside the
// known list comes first, then the known themes by rank, "Forfaits/crédits/Ovami" before "Conseil
// sectoriel" before "Réseau/parrainage".
void TestRecrutementAdmin::triExport()
{
    QList<AppQuestionExamen> q{question("Réseau/parrainage", "b"), question("Conseil sectoriel", "abeille"),
                               question("Conseil sectoriel", "Zèbre"), question("Hors liste", "z"),
                               question("Forfaits/crédits/Ovami", "c")};
    trierPourExport(q);
    QStringList ordre;
    for (const AppQuestionExamen& x : q)
        ordre << x.enonce;
    // Inside one theme the statements compare by character code: "Zèbre" precedes "abeille"
    // because capital Z (0x5A) is below small a (0x61). A comparison by locale or without case
    // would swap them.
    QCOMPARE(ordre, (QStringList{"z", "c", "Zèbre", "abeille", "b"}));
    const Carte json = question("Conseil sectoriel", "x").versJson();
    // The list comparison is sensitive to order, so this fixes the sequence of the exported keys
    // as well as their names; the question's id is not among them.
    QCOMPARE(json.cles(), (QStringList{"theme", "enonce", "options", "bonne_reponse_id", "points", "actif"}));
    QCOMPARE(json.valeur("actif"), Valeur(true));
}

// Separates an absent field, which gets a default, from a field present with the wrong type, which
// is refused rather than replaced by the default.
void TestRecrutementAdmin::lectureQuestion_data()
{
    QTest::addColumn<Carte>("donnees");
    QTest::addColumn<bool>("lisible");
    QTest::newRow("vide") << Carte{} << true;
    QTest::newRow("énoncé nombre") << Carte{{"enonce", 3}} << false;
    QTest::newRow("actif texte") << Carte{{"actif", "oui"}} << false;
    QTest::newRow("options texte") << Carte{{"options", "a"}} << false;
}

// An unreadable row must throw ErreurValeur and has nothing further to inspect, hence the early
// return.
void TestRecrutementAdmin::lectureQuestion()
{
    QFETCH(Carte, donnees);
    QFETCH(bool, lisible);
    if (!lisible) {
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppQuestionExamen::depuisFirestore("q", donnees));
        return;
    }
    // The one readable row is the empty document, so the checks below describe the defaults: one
    // point, active, no options, an empty statement.
    const AppQuestionExamen q = AppQuestionExamen::depuisFirestore("q", donnees);
    QCOMPARE(q.points.versValeur(), Valeur(1));
    QVERIFY(q.actif);
    QVERIFY(q.options.isEmpty());
    QCOMPARE(q.enonce, QString());
}

// One batch: defaults for the absent values, values copied as given; a bad element writes nothing.
void TestRecrutementAdmin::import()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    s.connecterNouveauCompte(Carte{{"admin_delegue", true}});
    QuestionExamenRepository depot(s.kit().documents());
    // An empty list is a valid import that reports 0 instead of failing.
    QCOMPARE(attendre(depot.importerQuestions({})), 0);
    // A gives values that differ from the defaults (inactive, 2.5 points) and must keep them; B
    // leaves `actif` and `points` out and must receive true and 1.
    const QList<Carte> elements{
        Carte{{"theme", "Autre"}, {"enonce", "A"}, {"actif", false}, {"points", 2.5}},
        Carte{{"enonce", "B"}, {"options", Liste{Carte{{"id", "x"}, {"texte", "X"}}}}},
        Carte{{"enonce", "C"}, {"points", 3}}};
    QCOMPARE(attendre(depot.importerQuestions(elements)), 3);
    // Takes the first snapshot of the live stream, which is enough to see what the batch stored.
    QList<AppQuestionExamen> liste = attendre(depot.ecouterToutesLesQuestions().premier());
    QCOMPARE(liste.size(), 3);
    // Sorting gives the indexes below a fixed meaning, A then B, without relying on the order of
    // the snapshot.
    trierPourExport(liste);
    QCOMPARE(liste[0].enonce, QStringLiteral("A"));
    QVERIFY(!liste[0].actif);
    QCOMPARE(liste[0].points.versValeur(), Valeur(2.5));
    QCOMPARE(liste[1].enonce, QStringLiteral("B"));
    QVERIFY(liste[1].actif);
    QCOMPARE(liste[1].points.versValeur(), Valeur(1));
    QCOMPARE(liste[1].options, (QList<AppOptionQuestion>{{"x", "X"}}));

    // The faulty element is last on purpose: D and E are valid and come before it, so writing
    // while reading would leave them behind.
    const QList<Carte> mauvais{Carte{{"enonce", "D"}}, Carte{{"enonce", "E"}}, Carte{{"options", "texte"}}};
    QCOMPARE(echec(QCoro::waitFor(erreurDe(depot.importerQuestions(mauvais)))),
             QStringLiteral("Le champ options doit être une liste."));
    // Still the three questions of the first import, which proves that neither D nor E was stored.
    QCOMPARE(attendre(depot.ecouterToutesLesQuestions().premier()).size(), 3);

    // A single creation is still accepted after the refused batch: 3 + 1 = 4 questions.
    attendre(depot.creerQuestion("2", "Q", {{"0", "A"}, {"1", "B"}, {"2", "C"}, {"3", "D"}},
                                 Nombre(qint64(1)), "Conseil sectoriel"));
    QCOMPARE(attendre(depot.ecouterToutesLesQuestions().premier()).size(), 4);
    // This account has no administrator claim. It sends the batch that was accepted above, so the
    // refusal can only concern its rights and not the content.
    s.connecterNouveauCompte();
    QCOMPARE(echec(QCoro::waitFor(
                 erreurDe(QuestionExamenRepository(s.kit().documents()).importerQuestions(elements)))),
             QStringLiteral("permission-denied"));
}

// A modification needs an existing document: with an unknown id it fails and creates nothing in
// its place. With a known id it rewrites the question's fields.
void TestRecrutementAdmin::modificationQuestionAbsente()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    QuestionExamenRepository depot(s.kit().documents());
    QCOMPARE(echec(QCoro::waitFor(erreurDe(depot.modifierQuestion(
                 true, "0", "Q", {{"0", "A"}}, Nombre(qint64(1)), "absente", "Conseil sectoriel")))),
             QStringLiteral("not-found"));
    // Seeds two fields only, so that the others found afterwards must come from the modification.
    s.semer("questions_examen_dealer/q1", Carte{{"enonce", "Q"}, {"bonne_reponse_id", "c"}});
    attendre(depot.modifierQuestion(false, "2", "Q2", {{"0", "A"}, {"1", "B"}, {"2", "C"}, {"3", "D"}},
                                    Nombre(2.5), "q1", "Conseil sectoriel"));
    const Carte q = *s.lireStocke("questions_examen_dealer/q1");
    QCOMPARE(q.valeur("bonne_reponse_id"), Valeur("2"));
    QCOMPARE(q.valeur("actif"), Valeur(false));
    // `type` was neither seeded nor passed as an argument: the repository writes it itself.
    QCOMPARE(q.valeur("type"), Valeur("qcm"));
    QCOMPARE(q.valeur("points"), Valeur(2.5));
}

// Applications: read by operators, marked "traitee" and nothing else; never by anyone else. The bank,
// which holds the answers, is not readable by a candidate.
void TestRecrutementAdmin::reglesCandidatures()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    s.semer("candidatures_dealer/c1", Carte{{"nom", "Awa"}, {"statut", "nouvelle"}});
    // The same `documents` object serves the whole test; its rights change with each sign-in,
    // which is why the read of c1 is refused first and accepted later.
    BaseDocuments& documents = s.kit().documents();
    const RefDocument c1 = documents.document("candidatures_dealer/c1");
    s.semer("questions_examen_dealer/q1", Carte{{"enonce", "Q"}, {"bonne_reponse_id", "0"}});
    const QString candidat = s.connecterNouveauCompte();
    // Gives the account a network record at the candidate stage, so that the two refusals below
    // concern a real candidate and not just an account unknown to the network.
    s.semer("reseau/" + candidat,
            Carte{{"uid", candidat}, {"statut", "actif"}, {"statut_cycle_vie", "candidat"}});
    QCOMPARE(echec(QCoro::waitFor(erreurDe(documents.lire(c1)))), QStringLiteral("permission-denied"));
    QCOMPARE(
        echec(QCoro::waitFor(erreurDe(documents.lire(documents.document("questions_examen_dealer/q1"))))),
        QStringLiteral("permission-denied"));
    // From here the caller is an operator. Reading passes, then each refused write differs from
    // the permitted one in a single respect: another field, another status value, or a document
    // that doesn't exist yet.
    s.connecterNouveauCompte(Carte{{"admin_delegue", true}});
    QCOMPARE(attendre(documents.lire(c1)).champ("nom"), Valeur("Awa"));
    QCOMPARE(echec(QCoro::waitFor(erreurDe(documents.mettreAJour(c1, Carte{{"nom", "Autre"}})))),
             QStringLiteral("permission-denied"));
    QCOMPARE(echec(QCoro::waitFor(erreurDe(documents.mettreAJour(c1, Carte{{"statut", "rejetee"}})))),
             QStringLiteral("permission-denied"));
    QCOMPARE(echec(QCoro::waitFor(erreurDe(documents.definir(documents.document("candidatures_dealer/c2"),
                                                             Carte{{"statut", "traitee"}})))),
             QStringLiteral("permission-denied"));
    // The permitted change, sent last: the refused writes before it must have left c1 untouched
    // for the name and status to be meaningful.
    attendre(documents.mettreAJour(c1, Carte{{"statut", "traitee"}}));
    QCOMPARE(s.lireStocke("candidatures_dealer/c1")->valeur("statut"), Valeur("traitee"));
}

// Preselect, reject (sign-in disabled, data kept), reactivate; refusals for other callers and moves.
void TestRecrutementAdmin::changementsDeStatut()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    const QString candidat = s.connecterNouveauCompte();
    s.semer("reseau/" + candidat,
            Carte{{"uid", candidat}, {"statut", "actif"}, {"statut_cycle_vie", "candidat"}});
    // Being a dealer gives no right over candidates: the refusal comes with the server function's
    // status and message, not the document rules' "permission-denied".
    s.connecterNouveauCompte(Carte{{"type", "dealer"}});
    CandidatsReseauRepository depot(s.kit().documents());
    QCOMPARE(echec(QCoro::waitFor(erreurDe(depot.changerStatut(candidat, "preselectionne")))),
             QStringLiteral("PERMISSION_DENIED Action réservée aux administrateurs."));

    s.connecterNouveauCompte(Carte{{"admin_delegue", true}});
    QCOMPARE(echec(QCoro::waitFor(erreurDe(depot.changerStatut("inconnu", "rejete")))),
             QStringLiteral("NOT_FOUND Candidat introuvable."));
    attendre(depot.changerStatut(candidat, "preselectionne"));
    QCOMPARE(s.lireStocke("reseau/" + candidat)->valeur("statut_cycle_vie"), Valeur("preselectionne"));
    // Asking for the status already held succeeds, so repeating a call after a lost answer is
    // harmless.
    attendre(depot.changerStatut(candidat, "preselectionne"));
    // No direct way back from preselectionne to candidat; the path used further down goes through
    // rejete.
    QCOMPARE(
        echec(QCoro::waitFor(erreurDe(depot.changerStatut(candidat, "candidat")))),
        QStringLiteral(
            "FAILED_PRECONDITION Ce changement de statut n'est pas possible depuis « preselectionne »."));

    attendre(depot.changerStatut(candidat, "rejete"));
    QCOMPARE(s.lireStocke("reseau/" + candidat)->valeur("statut_cycle_vie"), Valeur("rejete"));
    // The record survives the rejection with its fields; only the status has moved.
    QCOMPARE(s.lireStocke("reseau/" + candidat)->valeur("uid"), Valeur(candidat));
    // Tries the rejected candidate's correct password. The check asks only that the sign-in fails,
    // without fixing which error the backend chooses.
    const ErreurCapturee refus =
        QCoro::waitFor(erreurDe(s.kit().auth().connecter(s.emailDe(candidat), SessionBackend::motDePasse)));
    QVERIFY(refus.exception);
    // The last account tried was refused, so an administrator is signed in again before the final
    // move; this one holds the other administrator claim, which is accepted too.
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    attendre(depot.changerStatut(candidat, "candidat"));
    QCOMPARE(s.lireStocke("reseau/" + candidat)->valeur("statut_cycle_vie"), Valeur("candidat"));
    // Reactivation must also restore the sign-in, which the stored status alone would not show.
    s.connecter(candidat);
    QCOMPARE(s.kit().auth().utilisateurActuel()->uid, candidat);
}

// "Présélectionner" moves the card from the `candidat` chip to `preselectionne`; "Rejeter" then
// "Réactiver" bring it back.
void TestRecrutementAdmin::ecranCandidats()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    const QString uid = s.connecterNouveauCompte();
    s.semer("reseau/" + uid, Carte{{"uid", uid},
                                   {"nom", "Awa Diallo"},
                                   {"telephone", "+237 699 00 11 22"},
                                   {"ville", "Douala"},
                                   {"statut", "actif"},
                                   {"statut_cycle_vie", "candidat"},
                                   {"code_parrainage_saisi", "ABC12"}});
    // The second account exists from the start, because a rejection acts on a real sign-in, but
    // its network record is seeded later. Until then Awa is the sole candidate, and her departure
    // leaves the list empty.
    const QString autre = s.connecterNouveauCompte();
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    // Declared before the window: locals are destroyed in reverse order, so the screen goes away
    // with the window while the container it was given is still alive.
    auto c = env.nouveauConteneur();
    QWidget fenetre;
    fenetre.resize(1366, 768);
    auto* ecran = new CandidaturesDealerReseauScreen(*c, &fenetre);
    ecran->resize(fenetre.size());
    fenetre.show();
    // The list arrives asynchronously, so the card is awaited first and only then fetched for the
    // direct checks.
    QTRY_VERIFY(ecran->findChild<QWidget*>("candidat_" + uid));
    QWidget* carte = ecran->findChild<QWidget*>("candidat_" + uid);
    // The seeded record has a town and no country, which leaves the separator with nothing after
    // it.
    QCOMPARE(carte->findChild<QLabel*>("coordonnees")->text(),
             QStringLiteral("+237 699 00 11 22 — Douala, "));
    QCOMPARE(carte->findChild<QLabel*>("activite")->text(), QStringLiteral("Activité : —"));
    QCOMPARE(carte->findChild<QLabel*>("codeParrain")->text(), QStringLiteral("Code parrain saisi : ABC12"));
    // Without a stored date the label is not created at all, unlike the activity, which shows a
    // dash.
    QVERIFY(!carte->findChild<QLabel*>("dateCandidature"));
    QVERIFY(!capturerEcran(&fenetre, QStringLiteral("candidatures_dealer_reseau")).isEmpty());

    carte->findChild<PrimaryButton*>("preselectionner_" + uid)->click();
    // The label is looked up at each poll and may be missing at first; the empty string keeps the
    // wait going instead of dereferencing null.
    QTRY_COMPARE(ecran->findChild<QLabel*>("messageListe") ? ecran->findChild<QLabel*>("messageListe")->text()
                                                           : QString(),
                 QStringLiteral("Aucun candidat."));
    // The list follows the stored status, which may show before the write's own answer.
    const auto barre = [&fenetre] {
        // Searched again on each call, since the bar may not exist until a message has been shown.
        auto* b = fenetre.findChild<BarreMessage*>();
        return b ? b->texte() : QString();
    };
    QTRY_COMPARE(barre(), QStringLiteral("Statut mis à jour : Présélectionné"));
    ecran->findChild<PuceChoix*>("puce_preselectionne")->click();
    QTRY_VERIFY(ecran->findChild<QWidget*>("candidat_" + uid));
    // The card is back under the other chip without the button for a step already taken.
    QVERIFY(!ecran->findChild<QWidget*>("preselectionner_" + uid));

    // A hidden label counts as no message; otherwise text left from an earlier empty list would
    // satisfy the waits below at once.
    const auto messageListe = [ecran] {
        auto* message = ecran->findChild<QLabel*>("messageListe");
        return message && message->isVisible() ? message->text() : QString();
    };
    // Added while the screen is open on another chip, so Bob must turn up when the `candidat` chip
    // is chosen.
    s.semer("reseau/" + autre,
            Carte{{"uid", autre}, {"nom", "Bob"}, {"statut", "actif"}, {"statut_cycle_vie", "candidat"}});
    ecran->findChild<PuceChoix*>("puce_candidat")->click();
    BoutonApp* bouton = nullptr;
    // The assignment sits inside the polled condition: it is repeated until the button exists and
    // leaves the pointer ready for the click.
    QTRY_VERIFY_WITH_TIMEOUT((bouton = ecran->findChild<BoutonApp*>("rejeter_" + autre)), 15000);
    bouton->click();
    QTRY_COMPARE_WITH_TIMEOUT(messageListe(), QStringLiteral("Aucun candidat."), 15000);
    QTRY_COMPARE(barre(), QStringLiteral("Statut mis à jour : Rejeté"));
    ecran->findChild<PuceChoix*>("puce_rejete")->click();
    QTRY_VERIFY_WITH_TIMEOUT((bouton = ecran->findChild<BoutonApp*>("reactiver_" + autre)), 15000);
    bouton->click();
    // Bob was the only rejected candidate, so his reactivation empties this chip too.
    QTRY_COMPARE_WITH_TIMEOUT(messageListe(), QStringLiteral("Aucun candidat."), 15000);
    QTRY_COMPARE(barre(), QStringLiteral("Statut mis à jour : Candidat"));
    QCOMPARE(s.lireStocke("reseau/" + autre)->valeur("statut_cycle_vie"), Valeur("candidat"));
}

// Validation: the actor becomes an active dealer with a code and the contract required; a retry answers
// the same code; a parent that cannot be one (itself, a candidate, unknown) is refused.
void TestRecrutementAdmin::validationEnDealer()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    const QString uid = s.connecterNouveauCompte();
    const Carte preselectionne{{"uid", uid}, {"statut", "actif"}, {"statut_cycle_vie", "preselectionne"}};
    s.semer("reseau/" + uid, preselectionne);
    // Used twice: as a parent that must be refused, then at the end as a candidate who was not
    // preselected.
    s.semer("reseau/autre", Carte{{"uid", "autre"}, {"statut", "actif"}, {"statut_cycle_vie", "candidat"}});
    s.semer("reseau/parent", Carte{{"uid", "parent"}, {"statut", "actif"}, {"type", "superdealer"}});
    ExamenDealerRepository depot(s.kit().documents());
    // The candidate is still the one signed in, so this is an attempt to validate oneself.
    QCOMPARE(echec(QCoro::waitFor(erreurDe(depot.validerCandidatEnDealer(uid, std::nullopt)))),
             QStringLiteral("PERMISSION_DENIED Action réservée aux administrateurs."));
    s.connecterNouveauCompte(Carte{{"admin_delegue", true}});
    const QString refusParent = QStringLiteral(
        "FAILED_PRECONDITION Ce parent ne peut pas être choisi : choisissez un acteur validé du réseau.");
    // The three cases share one message, so an unknown id is not told apart from an actor who is
    // not eligible.
    for (const QString& parent : {uid, QStringLiteral("autre"), QStringLiteral("inconnu")})
        QCOMPARE(echec(QCoro::waitFor(erreurDe(depot.validerCandidatEnDealer(uid, parent)))), refusParent);
    // The refused parents must leave the candidate preselected, or the valid call that follows
    // would start from another state.
    QCOMPARE(s.lireStocke("reseau/" + uid)->valeur("statut_cycle_vie"), Valeur("preselectionne"));

    const Carte reponse = attendre(depot.validerCandidatEnDealer(uid, QStringLiteral("parent")));
    const QString code = reponse.valeur("codeParrain").versTexte();
    // Six characters from capitals and digits without I, O, 0 and 1, which are easily confused.
    // "ABC12" would fail twice: five characters, and a 1.
    QVERIFY(QRegularExpression(QStringLiteral("^[A-HJ-NP-Z2-9]{6}$")).match(code).hasMatch());
    const Carte dealer = *s.lireStocke("reseau/" + uid);
    QCOMPARE(dealer.valeur("statut_cycle_vie"), Valeur("dealer"));
    QCOMPARE(dealer.valeur("type"), Valeur("dealer"));
    QCOMPARE(dealer.valeur("statut"), Valeur("actif"));
    QCOMPARE(dealer.valeur("contrat_dealer_requis"), Valeur(true));
    QCOMPARE(dealer.valeur("parent_id"), Valeur("parent"));
    QVERIFY(dealer.valeur("date_validation").estHorodatage());
    // The actor is now a dealer and no longer preselected, yet the repeated call gets its answer;
    // a candidate who was never validated gets the refusal below.
    QCOMPARE(attendre(depot.validerCandidatEnDealer(uid, std::nullopt)).valeur("codeParrain"), Valeur(code));
    QCOMPARE(echec(QCoro::waitFor(erreurDe(depot.validerCandidatEnDealer("autre", std::nullopt)))),
             QStringLiteral("FAILED_PRECONDITION Ce candidat n'est pas présélectionné."));
}

// The caller's own acceptance of the current version; another version is refused.
void TestRecrutementAdmin::acceptationContrat()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    const QString uid = s.connecterNouveauCompte();
    // The document id differs from the uid, so the actor has to be found by its `uid` field and
    // not by its path.
    s.semer("reseau/acteur-" + uid,
            Carte{{"uid", uid}, {"statut", "actif"}, {"contrat_dealer_requis", true}});
    QCOMPARE(echec(QCoro::waitFor(erreurDe(CloudFunctionsRestService::call(
                 "accepterContratDealer", Carte{{"version", "V1.0 du 01/01/2026"}})))),
             QStringLiteral("INVALID_ARGUMENT Version du contrat inconnue."));
    attendre(
        CloudFunctionsRestService::call("accepterContratDealer", Carte{{"version", "V1.1 du 24/10/2026"}}));
    // A copy taken after the first acceptance, kept to compare the date after the second.
    const Carte acteur = *s.lireStocke("reseau/acteur-" + uid);
    QCOMPARE(acteur.valeur("contrat_dealer_version_acceptee"), Valeur("V1.1 du 24/10/2026"));
    QVERIFY(acteur.valeur("date_acceptation_contrat").estHorodatage());
    // Accepting the same version again succeeds but must not move the acceptance date, which
    // records the first agreement.
    attendre(
        CloudFunctionsRestService::call("accepterContratDealer", Carte{{"version", "V1.1 du 24/10/2026"}}));
    QCOMPARE(s.lireStocke("reseau/acteur-" + uid)->valeur("date_acceptation_contrat"),
             acteur.valeur("date_acceptation_contrat"));
    // The version is right this time; what is missing is a network record for the new account.
    s.connecterNouveauCompte();
    QCOMPARE(echec(QCoro::waitFor(erreurDe(CloudFunctionsRestService::call(
                 "accepterContratDealer", Carte{{"version", "V1.1 du 24/10/2026"}})))),
             QStringLiteral("PERMISSION_DENIED Compte réseau introuvable."));
}

// The conversation link carries the digits alone and the message as one encoded component; the
// invitation's link carries the values as stored, form-encoded.
void TestRecrutementAdmin::liensWhatsapp()
{
    // The number loses its plus, spaces and hyphen and becomes 237699001122. In the message a
    // space becomes %20 and é its two UTF-8 bytes, %C3%A9; ? and & must be encoded or they would
    // cut the query short, while ' ( ) ! * ~ stay as they are.
    const QUrl conversation = lienConversationWhatsapp("+237 6-99 00 11 22", "l'été (2) ? & fin !*~");
    QCOMPARE(conversation.toString(QUrl::FullyEncoded),
             QStringLiteral("https://wa.me/237699001122?text=l'%C3%A9t%C3%A9%20(2)%20%3F%20%26%20fin%20!*~"));
    // The application's own link filter has to accept the link built here.
    QVERIFY(lienAutorise(conversation));
    // Here a space becomes a plus sign, so the real plus of the number must become %2B to be told
    // apart from it.
    QCOMPARE(
        lienCompletionProfil("Awa Diallo", "+237 6-99 00 11 22", "Douala, Cameroun", "commerçant"),
        QStringLiteral("https://talvo.app/completer-profil.html?nom=Awa+Diallo&whatsapp=%2B237+6-99+00+11+22"
                       "&ville_pays=Douala%2C+Cameroun&activite=commer%C3%A7ant"));
    // Empty values keep their key, with nothing after the equals sign. The plus of "+1" is %2B in
    // this link and %252B once the message is encoded, because the percent sign itself becomes
    // %25; one decoding then restores the link intact.
    const QString invitation = messageInvitation("Awa", lienCompletionProfil("Awa", "+1", "", ""));
    QVERIFY(invitation.endsWith("via ce lien : https://talvo.app/completer-profil.html?nom=Awa&whatsapp=%2B1"
                                "&ville_pays=&activite="));
    // The invitation's own link is encoded once more inside the conversation link.
    QVERIFY(lienConversationWhatsapp("+1", invitation)
                .toString(QUrl::FullyEncoded)
                .contains("whatsapp%3D%252B1"));
}

void TestRecrutementAdmin::dateCandidature_data()
{
    QTest::addColumn<QDateTime>("date"); // invalid: none
    QTest::addColumn<QString>("texte");
    QTest::newRow("aucune") << QDateTime() << QStringLiteral("—");
    // One minute before midnight, so a conversion to a zone further east would print the 6th.
    QTest::newRow("5 mars 2026") << QDateTime(QDate(2026, 3, 5), QTime(23, 59))
                                 << QStringLiteral("05/03/2026");
}

void TestRecrutementAdmin::dateCandidature()
{
    QFETCH(QDateTime, date);
    QFETCH(QString, texte);
    // An invalid QDateTime is how the table writes "no date"; the function itself takes an empty
    // optional.
    QCOMPARE(formaterDateCandidature(date.isValid() ? std::optional<QDateTime>(date) : std::nullopt), texte);
}

// Rows run against the three dealers built in filtreDealers. A search of spaces counts as none and
// keeps everybody, in the order given.
void TestRecrutementAdmin::filtreDealers_data()
{
    QTest::addColumn<QString>("recherche");
    QTest::addColumn<QStringList>("trouves");
    QTest::newRow("vide") << QStringLiteral("  ") << QStringList{"Jean-Paul", "Élodie", "Sans nom"};
    QTest::newRow("nom, casse et espaces") << QStringLiteral("  JEAN ") << QStringList{"Jean-Paul"};
    QTest::newRow("chiffres séparés") << QStringLiteral("699 00") << QStringList{"Jean-Paul"};
    // "n" is found in "Sans nom", so the filter looks at the name put in place of a blank one.
    QTest::newRow("lettres seules : noms seuls")
        << QStringLiteral("n") << QStringList{"Jean-Paul", "Sans nom"};
    // Case is folded but accents are not. Nobody else may match either: the search has no digits,
    // and an empty run of digits would otherwise be found in Jean-Paul's number.
    QTest::newRow("sans repli des accents") << QStringLiteral("elodie") << QStringList{};
    QTest::newRow("accent") << QStringLiteral("élo") << QStringList{"Élodie"};
    QTest::newRow("sans téléphone") << QStringLiteral("11") << QStringList{"Jean-Paul"};
}

void TestRecrutementAdmin::filtreDealers()
{
    QFETCH(QString, recherche);
    QFETCH(QStringList, trouves);
    // The second telephone is stored as a number instead of text, and the third dealer has a blank
    // name and no telephone.
    QList<DealerValide> dealers{
        DealerValide::depuisFirestore("a", Carte{{"nom", "Jean-Paul"}, {"telephone", "+237 699 00 11"}}),
        DealerValide::depuisFirestore("b", Carte{{"nom", "Élodie"}, {"telephone", 237699}}),
        DealerValide::depuisFirestore("c", Carte{{"nom", "   "}})};
    QStringList noms;
    for (const DealerValide& d : filtrerDealersValides(dealers, recherche))
        noms << d.nom;
    QCOMPARE(noms, trouves);
}

// Active dealers of type "dealer" only, newest first, the undated last; texts trimmed, empty as none.
void TestRecrutementAdmin::selectionDealers()
{
    const auto date = [](int jour) {
        return Valeur(
            Horodatage::depuisQDateTime(QDateTime(QDate(2026, 1, jour), QTime(10, 0), QTimeZone::utc())));
    };
    const Carte base{{"type", "dealer"}, {"statut", "actif"}};
    // Completes a record with the type and status of an active dealer only where the row leaves
    // them out, so "super" and "inactif" can each override one of them.
    const auto avec = [&](Carte c) {
        for (const QString& cle : base.cles())
            if (!c.contient(cle))
                c.inserer(cle, base.valeur(cle));
        return c;
    };
    const QList<std::pair<QString, Carte>> documents{
        {"sansdate", avec(Carte{{"nom", "Sans date"}, {"zone", "  "}, {"pays", " CM "}})},
        {"ancien", avec(Carte{{"nom", "Ancien"}, {"date_creation", date(2)}})},
        {"super", avec(Carte{{"type", "superdealer"}, {"date_creation", date(9)}})},
        {"inactif", avec(Carte{{"statut", "inactif"}, {"date_creation", date(9)}})},
        {"recent", avec(Carte{{"nom", "Récent"}, {"date_creation", date(5)}, {"telephone", 699}})},
    };
    const DealersValidesLus lus = lireDealersValides(documents);
    // Counts the five documents received, including the two the selection drops;
    // ecranDealersValides depends on such a count for its limit notice.
    QCOMPARE(lus.documentsLus, qsizetype(5));
    QStringList ids;
    for (const DealerValide& d : lus.dealers)
        ids << d.id;
    QCOMPARE(ids, (QStringList{"recent", "ancien", "sansdate"}));
    // Index 2 is "sansdate": its zone of spaces reads as none and " CM " loses its spaces. Index 0
    // is "recent", whose numeric telephone also reads as none.
    QVERIFY(!lus.dealers[2].zone);
    QCOMPARE(lus.dealers[2].pays.value_or(QString()), QStringLiteral("CM"));
    QVERIFY(!lus.dealers[0].telephone);
}

// The applications, for operators only: newest first, a null date as "—", a document without the date
// not listed, an unknown activity as stored; the contact links; "Marquer traitée" shows the badge live.
void TestRecrutementAdmin::ecranCandidatures()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    // Built in local time, so the day shown by the screen is the day given here.
    const auto date = [](int jour) {
        return Valeur(Horodatage::depuisQDateTime(QDateTime(QDate(2026, 3, jour), QTime(10, 0))));
    };
    s.semer("candidatures_dealer/c1", Carte{{"nom", "Awa"},
                                            {"whatsapp", "+237 6-99 00 11 22"},
                                            {"ville_pays", "Douala, Cameroun"},
                                            {"activite", "commercant"},
                                            {"date_creation", date(5)}});
    s.semer(
        "candidatures_dealer/c2",
        Carte{{"nom", "Bob"}, {"activite", "livreur"}, {"date_creation", date(7)}, {"statut", "traitee"}});
    // A null date is a stored value and takes part in the sort, coming last when the newest lead;
    // c4 has no such field at all.
    s.semer("candidatures_dealer/c3", Carte{{"nom", "Cid"}, {"date_creation", Valeur()}});
    s.semer("candidatures_dealer/c4", Carte{{"nom", "Sans date"}});

    // A shop owner is signed in but is no operator. The inner block destroys that screen and its
    // container before the next account signs in.
    env.nouveauProprietaire("Boutique");
    {
        auto c = env.nouveauConteneur();
        CandidaturesDealerScreen ecran(*c);
        ecran.resize(1366, 768);
        ecran.show();
        QTRY_COMPARE_WITH_TIMEOUT(ecran.findChild<QLabel*>("messageCandidatures")->text(),
                                  QStringLiteral("— Accès restreint —"), 15000);
        QVERIFY(!ecran.findChild<QWidget*>("candidature_c1"));
    }

    s.connecterNouveauCompte(Carte{{"admin_delegue", true}});
    auto c = env.nouveauConteneur();
    QWidget fenetre;
    fenetre.resize(1366, 768);
    auto* ecran = new CandidaturesDealerScreen(*c, &fenetre);
    ecran->resize(fenetre.size());
    fenetre.show();
    // c3 sorts last, so its card is awaited before the order of the whole list is read.
    QTRY_VERIFY_WITH_TIMEOUT(ecran->findChild<QWidget*>("candidature_c3"), 15000);
    QStringList ordre;
    // Only visible cards count, and the anchored pattern keeps out widgets that merely contain the
    // word.
    for (QWidget* w : ecran->findChildren<QWidget*>(QRegularExpression("^candidature_")))
        if (w->isVisible())
            ordre << w->objectName();
    QCOMPARE(ordre, (QStringList{"candidature_c2", "candidature_c1", "candidature_c3"}));
    QWidget* c1 = ecran->findChild<QWidget*>("candidature_c1");
    QCOMPARE(c1->findChild<QLabel*>("coordonnees")->text(),
             QStringLiteral("+237 6-99 00 11 22 — Douala, Cameroun"));
    QCOMPARE(c1->findChild<QLabel*>("activiteDate")->text(), QStringLiteral("Commerçant • 05/03/2026"));
    QWidget* c2 = ecran->findChild<QWidget*>("candidature_c2");
    QCOMPARE(c2->findChild<QLabel*>("activiteDate")->text(), QStringLiteral("livreur • 07/03/2026"));
    QVERIFY(c2->findChild<QLabel*>("badgeTraitee"));
    // An application already processed shows the badge in place of the button.
    QVERIFY(!c2->findChild<QPushButton*>("marquerTraitee"));
    // No activity and a null date: the separator remains between an empty text and the dash.
    QCOMPARE(ecran->findChild<QWidget*>("candidature_c3")->findChild<QLabel*>("activiteDate")->text(),
             QStringLiteral(" • —"));
    QVERIFY(!capturerEcran(&fenetre, QStringLiteral("candidatures_dealer")).isEmpty());

    QList<QUrl> ouverts;
    // Collects the links instead of launching a browser; returning true tells the screen that the
    // link was opened.
    definirOuvreurLiens([&ouverts](const QUrl& lien) {
        ouverts << lien;
        return true;
    });
    c1->findChild<QToolButton*>("contacter")->click();
    c1->findChild<QToolButton*>("inviter")->click();
    // Restored before the checks, because a failed QCOMPARE returns from the test at once and
    // would leave an opener that refers to a destroyed list.
    definirOuvreurLiens({});
    QCOMPARE(ouverts.size(), 2);
    QCOMPARE(ouverts[0], lienConversationWhatsapp("+237 6-99 00 11 22", messagePreselection("Awa")));
    QVERIFY(ouverts[0]
                .toString(QUrl::FullyEncoded)
                .startsWith("https://wa.me/237699001122?text=Bonjour%20Awa%2C"));
    // Two encodings in a row: the number's plus goes to %2B then %252B, and its spaces go to a
    // plus then %2B.
    QVERIFY(ouverts[1].toString(QUrl::FullyEncoded).contains("whatsapp%3D%252B237%2B6-99%2B00%2B11%2B22"));

    c1->findChild<QPushButton*>("marquerTraitee")->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        ecran->findChild<QWidget*>("candidature_c1") &&
            ecran->findChild<QWidget*>("candidature_c1")->findChild<QLabel*>("badgeTraitee"),
        15000);
    // The badge may show before the backend has confirmed the write, so the stored status is
    // awaited separately.
    QTRY_COMPARE_WITH_TIMEOUT(s.lireStocke("candidatures_dealer/c1")->valeur("statut"), Valeur("traitee"),
                              15000);
    const Carte traitee = *s.lireStocke("candidatures_dealer/c1");
    // Five seeded fields plus `statut`: marking adds nothing else to the document.
    QCOMPARE(traitee.cles().size(), 6);
}

// The validated dealers: the 200-document notice counted before selection, the contact part by the
// number's analysis, the search live.
void TestRecrutementAdmin::ecranDealersValides()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    // Read in the backend's order, by id: the fillers come after the three below.
    for (int i = 0; i < 199; ++i)
        s.semer(QString("reseau/z%1").arg(i, 3, 10, QChar('0')), Carte{{"type", "dealer"},
                                                                       {"statut", "actif"},
                                                                       {"statut_cycle_vie", "dealer"},
                                                                       {"nom", QString("D%1").arg(i)}});
    // An active actor whose type is not "dealer": it uses up one of the 200 places read and is
    // then left out by the selection.
    s.semer("reseau/super",
            Carte{{"type", "superdealer"}, {"statut", "actif"}, {"statut_cycle_vie", "dealer"}});
    s.semer("reseau/valide",
            Carte{{"type", "dealer"},
                  {"statut", "actif"},
                  {"statut_cycle_vie", "dealer"},
                  {"nom", "Awa Valide"},
                  {"telephone", "+237 699 00 11 22"},
                  {"zone", "Akwa"},
                  {"date_creation",
                   Valeur(Horodatage::depuisQDateTime(QDateTime(QDate(2026, 3, 5), QTime(9, 0))))}});
    // The same number as above without its country prefix, which is what decides between the
    // contact button and the notice.
    s.semer("reseau/local", Carte{{"type", "dealer"},
                                  {"statut", "actif"},
                                  {"statut_cycle_vie", "dealer"},
                                  {"nom", "Local"},
                                  {"telephone", "699001122"}});
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    auto c = env.nouveauConteneur();
    QWidget fenetre;
    fenetre.resize(1366, 768);
    auto* ecran = new DealersValidesScreen(*c, &fenetre);
    ecran->resize(fenetre.size());
    fenetre.show();
    auto* nombre = ecran->findChild<QLabel*>("nombreDealers");
    QTRY_VERIFY_WITH_TIMEOUT(nombre->isVisible(), 15000);
    // 202 documents of which the first 200 are read; the super-dealer among them is left out.
    QVERIFY(ecran->findChild<QLabel*>("limiteDealers")->isVisible());
    // The three named records and z000 to z196 make up the 200; without the super-dealer, 197 + 2
    // = 199.
    QCOMPARE(nombre->text(), QStringLiteral("199 dealer(s)"));

    auto* recherche = ecran->findChild<QLineEdit*>("recherche");
    // The count is compared right after setText, without polling, so the filter has to run within
    // the text change; the cards are given time to follow.
    recherche->setText("  awa ");
    QCOMPARE(nombre->text(), QStringLiteral("1 dealer(s)"));
    QWidget* valide = nullptr;
    QTRY_VERIFY((valide = ecran->findChild<QWidget*>("dealer_valide")) && valide->isVisible());
    QCOMPARE(valide->findChild<QLabel*>("zonePays")->text(), QStringLiteral("Akwa"));
    QCOMPARE(valide->findChild<QLabel*>("depuis")->text(),
             QStringLiteral("Dealer depuis (approx.) : 05/03/2026"));
    QList<QUrl> ouverts;
    // Returning false plays the part of a system that can't open the link, which must bring up the
    // failure message.
    definirOuvreurLiens([&ouverts](const QUrl& lien) {
        ouverts << lien;
        return false;
    });
    valide->findChild<SecondaryButton*>("contacterWhatsapp")->click();
    definirOuvreurLiens({});
    // No message is prepared here, so the link holds the digits alone.
    QCOMPARE(ouverts, (QList<QUrl>{QUrl("https://wa.me/237699001122")}));
    auto* barre = fenetre.findChild<BarreMessage*>();
    QVERIFY(barre);
    QCOMPARE(barre->texte(), QStringLiteral("Impossible d'ouvrir WhatsApp."));

    // Finds "699001122" as well as "+237 699 00 11 22", so the comparison runs on the digits,
    // 69900, and ignores the space.
    recherche->setText("699 00");
    QCOMPARE(nombre->text(), QStringLiteral("2 dealer(s)"));
    QWidget* local = nullptr;
    QTRY_VERIFY((local = ecran->findChild<QWidget*>("dealer_local")) && local->isVisible());
    QVERIFY(local->findChild<QLabel*>("sansIndicatif"));
    // Without a prefix no international number can be formed, so the button is absent rather than
    // disabled.
    QVERIFY(!local->findChild<QWidget*>("contacterWhatsapp"));
    QVERIFY(!capturerEcran(&fenetre, QStringLiteral("dealers_valides")).isEmpty());
    recherche->setText("zzz");
    QCOMPARE(nombre->text(), QStringLiteral("0 dealer(s)"));
    QVERIFY(ecran->findChild<QLabel*>("aucunResultat")->isVisible());
}

// No dealer: the message without the search field; a query the rules refuse: the failure's message.
void TestRecrutementAdmin::etatsDealersValides()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    // A document is read but the selection drops it, so the empty state must follow the dealers
    // kept and not the documents received.
    s.semer("reseau/super",
            Carte{{"type", "superdealer"}, {"statut", "actif"}, {"statut_cycle_vie", "dealer"}});
    // The administrator's pass gives the empty state; the shop owner's gives the refused query.
    // Both must end with a message and no search field.
    for (const bool operateur : {true, false}) {
        if (operateur)
            s.connecterNouveauCompte(Carte{{"admin_delegue", true}});
        else
            env.nouveauProprietaire("Boutique");
        // Both are local to the pass, so the screen and then its container are gone before the
        // next account signs in.
        auto c = env.nouveauConteneur();
        DealersValidesScreen ecran(*c);
        ecran.resize(1366, 768);
        ecran.show();
        auto* message = ecran.findChild<QLabel*>("messageDealers");
        QTRY_VERIFY_WITH_TIMEOUT(message->isVisible(), 15000);
        QCOMPARE(message->text(), operateur ? QStringLiteral("Aucun dealer validé pour le moment.")
                                            : QStringLiteral("Impossible de charger la liste des dealers. "
                                                             "Réessayez plus tard."));
        QVERIFY(!ecran.findChild<QLineEdit*>("recherche")->isVisible());
    }
}

// Supplies main with the application object that the widgets need. The class is declared in a
// source file, so its moc output has to be included after it.
QTEST_MAIN(TestRecrutementAdmin)
#include "test_recrutement_admin.moc"
