/*
 * Checks how a preselected candidate becomes a dealer or is rejected, first through the functions
 * that pick the best exam attempt and the suggested parent, then through the real screen. The
 * screen cases follow one path: seed documents in the session backend, sign in, open the screen,
 * act on the candidate's card, then compare the message bar with the stored `reseau/` document.
 * Order matters: semerCandidat signs in the candidate's own account, so the administrator's
 * sign-in has to come after it. Screen contents are polled with the QTRY macros because they may
 * arrive after the window is shown.
 */
#include <QComboBox>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

#include "app/core/repositories/recrutement/candidats_reseau_repository.h"
#include "app/core/utils/recrutement/examen_formats.h"
#include "app/core/utils/recrutement/validation_candidats.h"
#include "app/presentation/screens/recrutement/dialogue_validation_dealer.h"
#include "app/presentation/screens/recrutement/validation_candidats_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{
using Scores = QList<std::pair<std::optional<double>, std::optional<double>>>;

QList<AppTentativeExamen> tentatives(const Scores& scores)
{
    QList<AppTentativeExamen> liste;
    for (const auto& [final, max] : scores) {
        AppTentativeExamen t;
        // The id is the list size before the append, so attempts are numbered "0", "1", "2" in the
        // order given. The `meilleure` column of the data rows holds such an index.
        t.id = QString::number(liste.size());
        t.scoreFinal = final;
        t.scoreMax = max;
        liste.append(t);
    }
    return liste;
}

// The third field stays empty and the fourth is fixed, so the actors built here differ only by
// their id and code.
AppActeurActif acteur(const QString& id, std::optional<QString> code)
{
    return AppActeurActif{id, QStringLiteral("Nom ") + id, std::nullopt, QStringLiteral("dealer"), code};
}

// The attempt is tied to its candidate by `candidat_uid` alone, so it can be seeded before the
// candidate's own document, as listeReconstruite does.
void semerTentative(SessionBackend& s, const QString& id, const QString& candidat, double final, double max)
{
    s.semer("tentatives_examen/" + id,
            Carte{{"candidat_uid", candidat},
                  {"statut", "termine_soumis"},
                  {"date_fin_prevue", Horodatage::depuisMillisecondes(1'800'000'000'000)},
                  {"score_final", final},
                  {"score_max", max}});
}

// Gives an empty string both when no bar exists and when it is hidden, so comparing with an empty
// string means that no message is on screen.
QString messageBarre(QWidget* fenetre)
{
    auto* barre = fenetre->findChild<BarreMessage*>();
    return barre && barre->isVisible() ? barre->texte() : QString();
}

// A new account whose actor is a preselected candidate named "Awa" (the fields given replace or add).
QString semerCandidat(SessionBackend& s, const Carte& champs = {})
{
    // The new account stays signed in on return, so the session is the candidate's until the test
    // signs in someone else.
    const QString uid = s.connecterNouveauCompte();
    Carte acteur{{"uid", uid}, {"nom", "Awa"}, {"statut", "actif"}, {"statut_cycle_vie", "preselectionne"}};
    for (const QString& cle : champs.cles())
        acteur.inserer(cle, champs.valeur(cle));
    s.semer("reseau/" + uid, acteur);
    return uid;
}

// The visible card of that candidate (a rebuilt card's predecessor is hidden until deleted).
QWidget* carteVisible(QWidget* ecran, const QString& uid)
{
    // During a rebuild two widgets can bear the same object name. findChild would return the first
    // match, shown or not, hence the loop over all of them.
    for (QWidget* w : ecran->findChildren<QWidget*>("candidat_" + uid))
        if (w->isVisible())
            return w;
    // Null while no card is shown: a polled expression has to test it before reading a label.
    return nullptr;
}

// "Valider en Dealer" on the candidate's card, then the dialog once shown.
DialogueValidationDealer* ouvrirValidation(QWidget* ecran, const QString& uid)
{
    // The card and its button are dereferenced at once, so callers first wait until carteVisible
    // finds the card.
    carteVisible(ecran, uid)->findChild<PrimaryButton*>("valider_" + uid)->click();
    // Stays null when the wait times out, which is why the wait's own result is dropped: callers
    // check the pointer.
    DialogueValidationDealer* dialogue = nullptr;
    (void)QTest::qWaitFor([&] {
        // A dialog closed earlier may still be a hidden child of the screen, so only a visible one
        // counts. parentRefuse opens three in a row on the same screen.
        for (auto* d : ecran->findChildren<DialogueValidationDealer*>())
            if (d->isVisible())
                dialogue = d;
        return dialogue != nullptr;
    });
    return dialogue;
}
} // namespace

// The candidates' validation: the best attempt and its text, the suggested parent, and the screen's two
// decisions on the real backend.
class TestValidationCandidats final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs this before each test function and data row, so an answer planned in `rejet`
    // cannot serve a later case.
    void init() { oublierReponsesPrevues(); }
    void meilleureTentative_data();
    void meilleureTentative();
    void suggestion_data();
    void suggestion();
    void libelleActeur();
    void validationSansParent();
    void validationSousParentSuggere();
    void parentRefuse();
    void rejet();
    void seuilLu();
    void listeReconstruite();
    void listeRefusee();

private:
    // Members are destroyed in reverse order: the window and its child screen go first, while the
    // container that the screen was built on still exists. Keep the container declared before the
    // window.
    struct Ecran {
        std::unique_ptr<Conteneur> conteneur;
        std::unique_ptr<QWidget> fenetre;
        // Owned by `fenetre` as its child; this pointer must not be deleted.
        ValidationCandidatsScreen* ecran = nullptr;
    };
    static Ecran ouvrir(EnvironnementBoutique& env);
};

void TestValidationCandidats::initTestCase()
{
    // Test mode moves the standard paths away from the user's own folders, so it is set before a
    // case can ask for one.
    QStandardPaths::setTestModeEnabled(true);
    AppTheme::appliquer();
}

// `meilleure` is the index of the expected attempt, as text, and is empty when none is expected.
// In that case the texte and reussi columns are not compared.
void TestValidationCandidats::meilleureTentative_data()
{
    QTest::addColumn<Scores>("scores");
    QTest::addColumn<double>("seuil");
    QTest::addColumn<QString>("meilleure");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<bool>("reussi");
    // 14/20 is 70 % and 8/10 is 80 %: the percentage decides, not the higher raw score of 14.
    QTest::newRow("80 % devant 70 %") << Scores{{14, 20}, {8, 10}} << 70.0 << "1"
                                      << "Score : 8/10 (80 %) — seuil indicatif : 70 %" << true;
    // The text rounds 69.5 to 70 for both the score and the percentage, but 69.5 >= 70 is false,
    // so the attempt fails although the text reads 70 % against 70 %.
    QTest::newRow("69,5 % arrondi, sous le seuil")
        << Scores{{69.5, 100}} << 70.0 << "0"
        << "Score : 70/100 (70 %) — seuil indicatif : 70 %" << false;
    // 70 >= 70 holds: reaching the threshold is enough.
    QTest::newRow("au seuil exact") << Scores{{7, 10}} << 70.0 << "0"
                                    << "Score : 7/10 (70 %) — seuil indicatif : 70 %" << true;
    // Without a maximum the score is counted out of 1, so 1 gives 1/1 and 100 %.
    QTest::newRow("sans maximum") << Scores{{1, std::nullopt}} << 70.0 << "0"
                                  << "Score : 1/1 (100 %) — seuil indicatif : 70 %" << true;
    // The attempt without a final score comes first in the list and still loses to one at 10 %.
    QTest::newRow("sans score final") << Scores{{std::nullopt, 10}, {1, 10}} << 70.0 << "1"
                                      << "Score : 1/10 (10 %) — seuil indicatif : 70 %" << false;
    // 4/8, 5/10 and 1/2 are all 50 %; on a tie the first one read is kept, index 0.
    QTest::newRow("égalité : ordre lu") << Scores{{4, 8}, {5, 10}, {1, 2}} << 70.0 << "0"
                                        << "Score : 4/8 (50 %) — seuil indicatif : 70 %" << false;
    // A maximum of 0 ranks below even 10 %, whatever the raw score.
    QTest::newRow("maximum nul en dernier") << Scores{{5, 0}, {1, 10}} << 70.0 << "1"
                                            << "Score : 1/10 (10 %) — seuil indicatif : 70 %" << false;
    // Only the displayed threshold is rounded, from 85.5 to 86; the comparison uses 90 >= 85.5.
    QTest::newRow("seuil arrondi") << Scores{{9, 10}} << 85.5 << "0"
                                   << "Score : 9/10 (90 %) — seuil indicatif : 86 %" << true;
    QTest::newRow("aucune") << Scores{} << 70.0 << QString() << QString() << false;
}

void TestValidationCandidats::meilleureTentative()
{
    QFETCH(Scores, scores);
    QFETCH(double, seuil);
    QFETCH(QString, meilleure);
    QFETCH(QString, texte);
    QFETCH(bool, reussi);
    // The leading `::` is needed: inside the class the bare name finds the test slot, which hides
    // the free function.
    const std::optional<AppTentativeExamen> t = ::meilleureTentative(tentatives(scores));
    // Presence is compared first, so that `*t` is read only when there is a value.
    QCOMPARE(t.has_value(), !meilleure.isEmpty());
    if (!t)
        return;
    QCOMPARE(t->id, meilleure);
    const ResultatExamen r = resultatTentative(*t, seuil);
    QCOMPARE(texteScoreTentative(r), texte);
    QCOMPARE(r.pourcentage() >= seuil, reussi);
}

void TestValidationCandidats::suggestion_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("suggere");
    // Case is ignored: "abc12" finds actor b, whose code is "ABC12".
    QTest::newRow("minuscules") << "abc12"
                                << "b";
    // Blanks are not trimmed, neither in front nor behind, so this code and the next match nobody.
    QTest::newRow("espace en tête") << " ABC12" << QString();
    QTest::newRow("espace en fin") << "abc12 " << QString();
    // Actors a ("xy9") and c ("XY9") both match. The first in the list wins, even though c has the
    // exact spelling.
    QTest::newRow("premier dans l'ordre lu") << "XY9"
                                             << "a";
}

void TestValidationCandidats::suggestion()
{
    QFETCH(QString, code);
    QFETCH(QString, suggere);
    // The actor without a code comes first, so the search has to step over an empty optional
    // before it reaches a match.
    const QList<AppActeurActif> acteurs{acteur("sans", std::nullopt), acteur("a", "xy9"),
                                        acteur("b", "ABC12"), acteur("c", "XY9")};
    const std::optional<AppActeurActif> trouve = parentSuggere(acteurs, code);
    QCOMPARE(trouve ? trouve->id : QString(), suggere);
}

// The third field takes precedence over the fourth between the parentheses. With neither, the
// parentheses stay empty, and a missing name is replaced by the id.
void TestValidationCandidats::libelleActeur()
{
    QCOMPARE((AppActeurActif{"a1", "Awa", "superdealer", "dealer", {}}).libelle(), "Awa (superdealer)");
    QCOMPARE((AppActeurActif{"a1", "Awa", std::nullopt, "dealer", {}}).libelle(), "Awa (dealer)");
    QCOMPARE((AppActeurActif{"a1", std::nullopt, std::nullopt, std::nullopt, {}}).libelle(), "a1 ()");
}

// Call it once the documents are seeded and the right account is signed in: the screen starts on
// that state.
TestValidationCandidats::Ecran TestValidationCandidats::ouvrir(EnvironnementBoutique& env)
{
    Ecran e;
    e.conteneur = env.nouveauConteneur();
    e.fenetre = std::make_unique<QWidget>();
    e.fenetre->resize(1366, 768);
    e.ecran = new ValidationCandidatsScreen(*e.conteneur, e.fenetre.get());
    // The screen is in no layout, so it has to be given the window's size by hand.
    e.ecran->resize(e.fenetre->size());
    // Without this, isVisible() would be false for every child, and carteVisible would never find
    // a card.
    e.fenetre->show();
    return e;
}

// Without a settings document the threshold is 70; "Aucun (dealer sans parrain)" sends no parent; the
// candidate becomes an active dealer bound by the contract and leaves the list.
void TestValidationCandidats::validationSansParent()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    const QString uid = semerCandidat(
        s, Carte{{"nom", "Awa Diallo"}, {"telephone", "+237 699 00 11 22"}, {"ville", "Douala"}});
    semerTentative(s, "t1", uid, 14, 20);
    semerTentative(s, "t2", uid, 8, 10);
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    Ecran e = ouvrir(env);
    // The card may not exist at the first polls, and its score may come later still. The macro
    // evaluates the whole expression again each time, hence the null test inside it.
    QTRY_COMPARE(carteVisible(e.ecran, uid) ? texte(carteVisible(e.ecran, uid), "texteScore") : QString(),
                 QStringLiteral("Score : 8/10 (80 %) — seuil indicatif : 70 %"));
    // Good only until the list is next rebuilt, since a rebuild replaces the cards.
    QWidget* carte = carteVisible(e.ecran, uid);
    QCOMPARE(texte(carte, "coordonnees"), QStringLiteral("+237 699 00 11 22 — Douala"));
    QVERIFY(carte->findChild<PrimaryButton*>("valider_" + uid)->aUneAction());
    QVERIFY(carte->findChild<BoutonApp*>("rejeter_" + uid)->aUneAction());
    QVERIFY(!capturerEcran(e.fenetre.get(), QStringLiteral("validation_candidats")).isEmpty());

    DialogueValidationDealer* dialogue = ouvrirValidation(e.ecran, uid);
    QVERIFY(dialogue);
    QCOMPARE(dialogue->windowTitle(), QStringLiteral("Valider Awa Diallo en Dealer"));
    // This candidate has no `code_parrainage_saisi`, so the line is absent from the dialog, not
    // merely empty.
    QVERIFY(!dialogue->findChild<QLabel*>("ligneCodeSaisi"));
    auto* choix = dialogue->findChild<QComboBox*>("choixParent");
    QCOMPARE(choix->currentText(), QStringLiteral("Aucun (dealer sans parrain)"));
    // Index 0 is "Aucun", so a position above 0 shows that the candidate itself is among the
    // choices. parentRefuse needs that entry to select it.
    QVERIFY(choix->findData(uid) > 0);
    dialogue->findChild<PrimaryButton*>("valider")->click();

    // The code is not known in advance, so only the start of the message is awaited. The full text
    // is compared below, with the code read from the stored document.
    QTRY_VERIFY(
        messageBarre(e.fenetre.get()).startsWith(QStringLiteral("Awa Diallo validé en Dealer (code : ")));
    QTRY_COMPARE(texte(e.ecran, "etatListe"), QStringLiteral("Aucun candidat présélectionné."));
    const Carte dealer = *s.lireStocke("reseau/" + uid);
    QCOMPARE(messageBarre(e.fenetre.get()), QStringLiteral("Awa Diallo validé en Dealer (code : ") +
                                                dealer.valeur("code_parrain").versTexte() +
                                                QStringLiteral(")."));
    QCOMPARE(dealer.valeur("statut_cycle_vie"), Valeur("dealer"));
    QCOMPARE(dealer.valeur("type"), Valeur("dealer"));
    QCOMPARE(dealer.valeur("statut"), Valeur("actif"));
    QCOMPARE(dealer.valeur("contrat_dealer_requis"), Valeur(true));
    QVERIFY(dealer.valeur("parent_id").estNul());
}

// A code typed in lower case finds the actor whose code is in capitals; the dialog starts on it and the
// link is stored.
void TestValidationCandidats::validationSousParentSuggere()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    const QString uid = semerCandidat(s, Carte{{"code_parrainage_saisi", "abc12"}});
    // This actor has a type and no `statut_cycle_vie`, and is accepted as a parent, unlike `autre`
    // in parentRefuse.
    s.semer("reseau/parent", Carte{{"uid", "parent"},
                                   {"nom", "Moussa"},
                                   {"statut", "actif"},
                                   {"type", "superdealer"},
                                   {"code_parrain", "ABC12"}});
    // The `admin_delegue` claim is enough to list and validate; the other validation cases use
    // `supra_admin`.
    s.connecterNouveauCompte(Carte{{"admin_delegue", true}});
    Ecran e = ouvrir(env);
    QTRY_VERIFY(carteVisible(e.ecran, uid));
    // No attempt is seeded, which gives a text of its own and not a score of 0 %.
    QTRY_COMPARE(texte(carteVisible(e.ecran, uid), "texteScore"), QStringLiteral("Aucun examen soumis."));
    DialogueValidationDealer* dialogue = ouvrirValidation(e.ecran, uid);
    QVERIFY(dialogue);
    QCOMPARE(
        texte(dialogue, "ligneCodeSaisi"),
        QStringLiteral("Code saisi à la candidature : abc12 — Parent suggéré automatiquement : Moussa."));
    auto* choix = dialogue->findChild<QComboBox*>("choixParent");
    QCOMPARE(choix->currentText(), QStringLiteral("Moussa (superdealer)"));
    QVERIFY(!capturerEcran(dialogue, QStringLiteral("dialogue_validation_dealer")).isEmpty());
    dialogue->findChild<PrimaryButton*>("valider")->click();
    // The document is read again at each poll, because the write may finish after the click has
    // returned.
    QTRY_COMPARE(s.lireStocke("reseau/" + uid)->valeur("parent_id"), Valeur("parent"));
    QTRY_VERIFY(messageBarre(e.fenetre.get()).startsWith(QStringLiteral("Awa validé en Dealer (code : ")));
}

// The candidate itself, or another candidate, cannot be its parent: the message and no change. A code
// that matches nobody says so and preselects nothing; "Annuler" sends nothing.
void TestValidationCandidats::parentRefuse()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    // The trailing blank keeps "ABC12 " from matching the code "ABC12" of `autre`. It is also
    // shown as typed, hence the two spaces before the dash in the expected line.
    const QString uid = semerCandidat(s, Carte{{"code_parrainage_saisi", "ABC12 "}});
    // Being active puts `autre` among the choices, but its `candidat` stage makes it a refused
    // parent. It has no name, so it is found by id below.
    s.semer("reseau/autre", Carte{{"uid", "autre"},
                                  {"statut", "actif"},
                                  {"statut_cycle_vie", "candidat"},
                                  {"code_parrain", "ABC12"}});
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    Ecran e = ouvrir(env);
    QTRY_VERIFY(carteVisible(e.ecran, uid));
    DialogueValidationDealer* dialogue = ouvrirValidation(e.ecran, uid);
    QVERIFY(dialogue);
    QCOMPARE(texte(dialogue, "ligneCodeSaisi"),
             QStringLiteral("Code saisi à la candidature : ABC12  — Aucun acteur ne correspond à ce code — "
                            "sélectionnez le parent manuellement."));
    QCOMPARE(dialogue->findChild<QComboBox*>("choixParent")->currentIndex(), 0);
    dialogue->findChild<BoutonApp*>("annuler")->click();
    QTRY_VERIFY(!dialogue->isVisible());
    // There is no event to wait for when nothing should happen, so a late message gets 100 ms to
    // show up.
    QTest::qWait(100);
    QCOMPARE(messageBarre(e.fenetre.get()), QString());

    const QString refus =
        QStringLiteral("Erreur : Ce parent ne peut pas être choisi : choisissez un acteur validé du réseau.");
    for (const QString& parent : {uid, QStringLiteral("autre")}) {
        dialogue = ouvrirValidation(e.ecran, uid);
        QVERIFY(dialogue);
        auto* choix = dialogue->findChild<QComboBox*>("choixParent");
        choix->setCurrentIndex(choix->findData(parent));
        dialogue->findChild<PrimaryButton*>("valider")->click();
        QTRY_COMPARE(messageBarre(e.fenetre.get()), refus);
        // The candidate must still be preselected after a refusal; the second pass validates the
        // same one again.
        QCOMPARE(s.lireStocke("reseau/" + uid)->valeur("statut_cycle_vie"), Valeur("preselectionne"));
        // Both passes expect the same text. Left visible, the first message would satisfy the
        // second wait at once.
        e.fenetre->findChild<BarreMessage*>()->masquer();
    }
    QVERIFY(carteVisible(e.ecran, uid));
}

// "Annuler" leaves the candidate; "Rejeter" sets `rejete`, says so and removes the card.
void TestValidationCandidats::rejet()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    const QString uid = semerCandidat(s);
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    Ecran e = ouvrir(env);
    QTRY_VERIFY(carteVisible(e.ecran, uid));
    // The answer has to be in place before the click, since the click is what asks for it.
    prevoirReponseConfirmation(false);
    carteVisible(e.ecran, uid)->findChild<BoutonApp*>("rejeter_" + uid)->click();
    QTest::qWait(100);
    QCOMPARE(s.lireStocke("reseau/" + uid)->valeur("statut_cycle_vie"), Valeur("preselectionne"));
    QCOMPARE(messageBarre(e.fenetre.get()), QString());

    prevoirReponseConfirmation(true);
    carteVisible(e.ecran, uid)->findChild<BoutonApp*>("rejeter_" + uid)->click();
    QTRY_COMPARE(messageBarre(e.fenetre.get()), QStringLiteral("Awa rejeté."));
    // Read without polling: the success message is expected only once the change is stored.
    QCOMPARE(s.lireStocke("reseau/" + uid)->valeur("statut_cycle_vie"), Valeur("rejete"));
    QTRY_COMPARE(texte(e.ecran, "etatListe"), QStringLiteral("Aucun candidat présélectionné."));
}

// The stored threshold colours the same result red.
void TestValidationCandidats::seuilLu()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    const QString uid = semerCandidat(s);
    semerTentative(s, "t1", uid, 8, 10);
    // 80 % is above the default of 70 but below 85. The check reads the threshold in the text,
    // where the stored 85 replaces 70.
    s.semer("config/parcours_dealer", Carte{{"seuil_reussite", 85}});
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    Ecran e = ouvrir(env);
    QTRY_COMPARE(carteVisible(e.ecran, uid) ? texte(carteVisible(e.ecran, uid), "texteScore") : QString(),
                 QStringLiteral("Score : 8/10 (80 %) — seuil indicatif : 85 %"));
}

// A change of the list rebuilds every card, each with its own candidate's result.
void TestValidationCandidats::listeReconstruite()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    const QString a = semerCandidat(s);
    semerTentative(s, "ta", a, 8, 10);
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    Ecran e = ouvrir(env);
    QTRY_COMPARE(carteVisible(e.ecran, a) ? texte(carteVisible(e.ecran, a), "texteScore") : QString(),
                 QStringLiteral("Score : 8/10 (80 %) — seuil indicatif : 70 %"));
    // A QPointer becomes null when its widget is destroyed, which lets the test see that the old
    // card was really deleted and not just hidden.
    const QPointer<QWidget> ancienne = carteVisible(e.ecran, a);
    const QString b = QStringLiteral("binta");
    // Seeded before the candidate's document, so the score is already stored when the list change
    // brings in Binta's card.
    semerTentative(s, "tb", b, 3, 10);
    s.semer("reseau/" + b,
            Carte{{"uid", b}, {"nom", "Binta"}, {"statut", "actif"}, {"statut_cycle_vie", "preselectionne"}});
    QTRY_COMPARE(carteVisible(e.ecran, b) ? texte(carteVisible(e.ecran, b), "texteScore") : QString(),
                 QStringLiteral("Score : 3/10 (30 %) — seuil indicatif : 70 %"));
    QTRY_VERIFY(!ancienne);
    // The first candidate must get 80 % again on its new card, not the 30 % of the one just added.
    QTRY_COMPARE(carteVisible(e.ecran, a) ? texte(carteVisible(e.ecran, a), "texteScore") : QString(),
                 QStringLiteral("Score : 8/10 (80 %) — seuil indicatif : 70 %"));
}

// A refused list query leaves the wait for its error.
void TestValidationCandidats::listeRefusee()
{
    EnvironnementBoutique env;
    // This account has no administrator claim, so the backend refuses the list query.
    env.session().connecterNouveauCompte();
    Ecran e = ouvrir(env);
    QTRY_VERIFY(texte(e.ecran, "etatListe").startsWith(QStringLiteral("Erreur : ")));
}

// The macro provides the QApplication that widgets need. The .moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestValidationCandidats)
#include "test_validation_candidats.moc"
