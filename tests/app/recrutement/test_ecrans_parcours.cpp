/*
 * Tests the exam settings, the path settings and the candidate spaces against a backend session.
 * The settings screens and the preselected space all work on the same configuration document, so
 * several checks make sure that saving one part leaves the others as they were. The settings
 * screens are built directly in a window, while the candidate spaces are reached through the whole
 * application and its router. Small helpers read and fill the text fields by object name. Stored
 * values are read back from the session after a visible sign that the save is done, or polled
 * until they match.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "app/domain/entities/lecture_champs.h"
#include "app/domain/entities/themes_examen_dealer.h"
#include "app/presentation/my_app.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/recrutement/config_examen_dealer_screen.h"
#include "app/presentation/screens/recrutement/config_parcours_dealer_screen.h"
#include "app/presentation/screens/recrutement/espace_candidat_preselectionne_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{
// The document shared by both settings screens and the preselected space; each test seeds it or
// leaves it absent to choose the starting state.
const QString chemin = QStringLiteral("config/parcours_dealer");

QString texteDe(QWidget* racine, const QString& nom)
{
    return racine->findChild<AppTextField*>(nom)->texte();
}

// Clears the field, then sends real key presses rather than setting the text, so the field reacts
// as it would to a user. An empty text only clears it.
void saisir(QWidget* racine, const QString& nom, const QString& texte)
{
    QLineEdit* saisie = racine->findChild<AppTextField*>(nom)->saisie();
    saisie->clear();
    QTest::keyClicks(saisie, texte);
}

// Gives an empty string when the error label is hidden. A widget counts as visible only when its
// parents are too, so the window must be shown before calling this.
QString erreurDe(QWidget* racine, const QString& nom)
{
    auto* erreur = racine->findChild<AppTextField*>(nom)->findChild<QLabel*>(QStringLiteral("erreur"));
    return erreur->isVisible() ? erreur->text() : QString();
}
} // namespace

// The exam and path settings screens and the candidate spaces, on the real backend.
class TestEcransParcours final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void configurationExamen();
    void configurationRemplieUneFois();
    void sectionsVideo();
    void espaces();
};

void TestEcransParcours::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The theme is applied once, before the first test builds a widget.
    AppTheme::appliquer();
}

// Without a document: 30, 70, 7 and 0s; the first save creates it with the nine themes in order, numbers
// kept as typed; it leaves the welcome message alone, and the message save leaves the exam fields alone.
void TestEcransParcours::configurationExamen()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    // The account is created with an administrator claim, as the settings are to be saved under
    // it.
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    auto c = env.nouveauConteneur();
    QWidget fenetre;
    fenetre.resize(1366, 768);
    auto* ecran = new ConfigExamenDealerScreen(*c, &fenetre);
    ecran->resize(fenetre.size());
    fenetre.show();
    // Compared without polling: the default values must already be in the fields when the screen
    // has just been built.
    QCOMPARE(texteDe(ecran, "champDuree"), QStringLiteral("30"));
    QCOMPARE(texteDe(ecran, "champSeuil"), QStringLiteral("70"));
    QCOMPARE(texteDe(ecran, "champDelai"), QStringLiteral("7"));
    for (int i = 0; i < 9; ++i)
        QCOMPARE(texteDe(ecran, QStringLiteral("theme_%1").arg(i)), QStringLiteral("0"));
    QVERIFY(!capturerEcran(&fenetre, QStringLiteral("config_examen_dealer")).isEmpty());

    // Covers four kinds of input: a whole number, a decimal, text that is no number and a
    // negative. They are stored as 4, 2.5, 30 (the default, since "abc" cannot be read) and -3, so
    // no range is enforced.
    saisir(ecran, "theme_0", "4");
    saisir(ecran, "theme_8", "2.5");
    saisir(ecran, "champDuree", "abc");
    saisir(ecran, "champSeuil", "-3");
    ecran->findChild<PrimaryButton*>(QStringLiteral("boutonEnregistrer"))->click();
    QTRY_VERIFY(estVisible(ecran->findChild<QLabel*>(QStringLiteral("succesConfiguration"))));
    // Read only once the success label shows, because the save is asynchronous and the document
    // does not exist before it.
    const Carte stocke = *s.lireStocke(chemin);
    const Liste& composition = stocke.valeur("composition_examen").liste();
    QCOMPARE(composition.size(), size_t(9));
    for (int i = 0; i < 9; ++i)
        QCOMPARE(composition[size_t(i)]["theme"], Valeur(themesExamenDealer()[i]));
    // Theme 1 was never typed in, yet it is stored with 0: the list always holds the nine themes,
    // not just the filled ones.
    QCOMPARE(composition[0]["nombre_questions"], Valeur(4));
    QCOMPARE(composition[1]["nombre_questions"], Valeur(0));
    QCOMPARE(composition[8]["nombre_questions"], Valeur(2.5));
    QCOMPARE(stocke.valeur("duree_minutes"), Valeur(30));
    QCOMPARE(stocke.valeur("seuil_reussite"), Valeur(-3));
    QCOMPARE(stocke.valeur("delai_nouvelle_tentative_jours"), Valeur(7));

    // Added to a window that is already shown, and never shown itself, so it stays hidden. That is
    // why its success label is tested with isVisibleTo, which ignores the hidden parent.
    auto* parcours = new ConfigParcoursDealerScreen(*c, &fenetre);
    // The surrounding spaces are there to be trimmed: "  Bienvenue  " is stored as "Bienvenue".
    parcours->findChild<QPlainTextEdit*>(QStringLiteral("champMessage"))
        ->setPlainText(QStringLiteral("  Bienvenue  "));
    parcours->findChild<PrimaryButton*>(QStringLiteral("enregistrerMessage"))->click();
    QTRY_VERIFY(parcours->findChild<QLabel*>(QStringLiteral("succesMessage"))->isVisibleTo(parcours));
    const Carte apres = *s.lireStocke(chemin);
    QCOMPARE(apres.valeur("message_accueil_preselectionne"), Valeur("Bienvenue"));
    // The message save must leave the composition as the exam screen wrote it.
    QCOMPARE(apres.valeur("composition_examen"), stocke.valeur("composition_examen"));
    // The other direction: saving the exam again must keep the message that the other screen has
    // just written.
    ecran->findChild<PrimaryButton*>(QStringLiteral("boutonEnregistrer"))->click();
    QTRY_COMPARE(s.lireStocke(chemin)->valeur("duree_minutes"), Valeur(30));
    QCOMPARE(s.lireStocke(chemin)->valeur("message_accueil_preselectionne"), Valeur("Bienvenue"));
}

// Filled once from the first snapshot with data: an unknown theme is ignored (and gone after a save),
// a later change of the document leaves the typed fields alone.
void TestEcransParcours::configurationRemplieUneFois()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    s.connecterNouveauCompte(Carte{{"admin_delegue", true}});
    // Three entries for three cases: a known theme with a count, an unknown theme, and a known
    // theme without a count, which reads as 0. The threshold and the delay are left out so that
    // their defaults can be checked.
    s.semer(chemin,
            Carte{{"composition_examen", Liste{Carte{{"theme", "Conseil sectoriel"}, {"nombre_questions", 6}},
                                               Carte{{"theme", "Inconnu"}, {"nombre_questions", 3}},
                                               Carte{{"theme", "Éthique/contrat"}}}},
                  {"duree_minutes", 12.5}});
    auto c = env.nouveauConteneur();
    QWidget fenetre;
    auto* ecran = new ConfigExamenDealerScreen(*c, &fenetre);
    fenetre.show();
    // Polled because the document arrives after the screen is built. Once this field is filled
    // from it, the others are expected to be filled as well and are compared directly.
    QTRY_COMPARE(texteDe(ecran, "theme_3"), QStringLiteral("6"));
    QCOMPARE(texteDe(ecran, "theme_7"), QStringLiteral("0"));
    QCOMPARE(texteDe(ecran, "champDuree"), QStringLiteral("12.5"));
    QCOMPARE(texteDe(ecran, "champSeuil"), QStringLiteral("70"));

    saisir(ecran, "champDelai", "3");
    // Changes both a field the user has not touched (12.5 becomes 99) and one just typed in (3
    // against 1), so that neither may be overwritten on screen.
    s.semer(chemin, Carte{{"duree_minutes", 99}, {"delai_nouvelle_tentative_jours", 1}});
    // Leaves time for the change to reach the screen; since the fields must stay the same, there
    // is nothing to poll for.
    QTest::qWait(300);
    QCOMPARE(texteDe(ecran, "champDuree"), QStringLiteral("12.5"));
    QCOMPARE(texteDe(ecran, "champDelai"), QStringLiteral("3"));
    ecran->findChild<PrimaryButton*>(QStringLiteral("boutonEnregistrer"))->click();
    // The store holds 1 until the save, so reading 3 proves that the write took place.
    QTRY_COMPARE(s.lireStocke(chemin)->valeur("delai_nouvelle_tentative_jours"), Valeur(3));
    const QString stocke = texteComplet(s.lireStocke(chemin)->valeur("composition_examen"));
    QVERIFY(!stocke.contains(QStringLiteral("Inconnu")));
    // The save writes what the fields show, so 12.5 replaces the 99 stored in the meantime.
    QCOMPARE(s.lireStocke(chemin)->valeur("duree_minutes"), Valeur(12.5));
}

// The two refusals write nothing; an empty address with the switch off stores no video; a short link
// typed comes back as the watch address; the stored state follows the document.
void TestEcransParcours::sectionsVideo()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    // Switched on but with "abc" as identifier: the state line reads as not displayed, while the
    // field and the box still show the stored values for correction.
    s.semer(chemin,
            Carte{{"video_dealer", Carte{{"video_id", "abc"}, {"texte", "Ancien"}, {"actif", true}}}});
    auto c = env.nouveauConteneur();
    QWidget fenetre;
    fenetre.resize(1366, 768);
    auto* ecran = new ConfigParcoursDealerScreen(*c, &fenetre);
    ecran->resize(fenetre.size());
    fenetre.show();
    auto* etatDealer = ecran->findChild<QLabel*>(QStringLiteral("video_dealer_etat"));
    QTRY_COMPARE(etatDealer->text(), QStringLiteral("État enregistré : vidéo non affichée."));
    QCOMPARE(texteDe(ecran, "video_dealer_adresse"), QStringLiteral("abc"));
    QVERIFY(ecran->findChild<QCheckBox*>(QStringLiteral("video_dealer_afficher"))->isChecked());
    QVERIFY(!capturerEcran(&fenetre, QStringLiteral("config_parcours_dealer")).isEmpty());

    auto* enregistrer = ecran->findChild<PrimaryButton*>(QStringLiteral("video_dealer_enregistrer"));
    // First refusal: the switch is on and "abc" is not an accepted address.
    enregistrer->click();
    QTRY_COMPARE(erreurDe(ecran, "video_dealer_adresse"),
                 QStringLiteral("Seules les adresses YouTube sont acceptées (youtube.com ou youtu.be)."));
    // Second refusal: the address is now empty while the switch still asks for the video to be
    // displayed.
    saisir(ecran, "video_dealer_adresse", "");
    enregistrer->click();
    QTRY_COMPARE(erreurDe(ecran, "video_dealer_adresse"),
                 QStringLiteral("Saisissez une adresse YouTube pour afficher la vidéo."));
    // After both refusals the document still has its first identifier.
    QCOMPARE(s.lireStocke(chemin)->valeur("video_dealer")["video_id"], Valeur("abc"));

    // With the switch off an empty address becomes valid, so this save goes through and also
    // clears the earlier error.
    ecran->findChild<QCheckBox*>(QStringLiteral("video_dealer_afficher"))->setChecked(false);
    enregistrer->click();
    QTRY_VERIFY(ecran->findChild<QLabel*>(QStringLiteral("video_dealer_succes"))->isVisibleTo(ecran));
    QCOMPARE(erreurDe(ecran, "video_dealer_adresse"), QString());
    // The identifier is emptied and the switch stored as off, but the text typed earlier is kept.
    const Carte vide = s.lireStocke(chemin)->valeur("video_dealer").carte();
    QCOMPARE(vide.valeur("video_id"), Valeur(""));
    QCOMPARE(vide.valeur("actif"), Valeur(false));
    QCOMPARE(vide.valeur("texte"), Valeur("Ancien"));

    // A short address without a scheme and with a start time: only the identifier "dQw4w9WgXcQ" is
    // kept and "t=3" is dropped.
    saisir(ecran, "video_preselectionne_adresse", "youtu.be/dQw4w9WgXcQ?t=3");
    ecran->findChild<QCheckBox*>(QStringLiteral("video_preselectionne_afficher"))->setChecked(true);
    ecran->findChild<PrimaryButton*>(QStringLiteral("video_preselectionne_enregistrer"))->click();
    // The field itself is rewritten after the save, so the test waits for the full address in
    // place of what was typed.
    QTRY_VERIFY(
        texteDe(ecran, "video_preselectionne_adresse").endsWith(QStringLiteral("/watch?v=dQw4w9WgXcQ")));
    QVERIFY(texteDe(ecran, "video_preselectionne_adresse").startsWith(QStringLiteral("https://")));
    // Polled separately, as this label follows the stored document and may change later than the
    // field.
    QTRY_COMPARE(ecran->findChild<QLabel*>(QStringLiteral("video_preselectionne_etat"))->text(),
                 QStringLiteral("État enregistré : vidéo affichée."));
    QCOMPARE(s.lireStocke(chemin)->valeur("video_preselectionne")["video_id"], Valeur("dQw4w9WgXcQ"));
}

// A waiting candidate preselected meanwhile moves to the preselected space without signing in again;
// there a message of spaces shows no box and a message shows as stored; the entries open their screens.
void TestEcransParcours::espaces()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    const QString uid = s.connecterNouveauCompte();
    const QString acteur = QStringLiteral("reseau/acteur-") + uid;
    s.semer(acteur, Carte{{"uid", uid}, {"statut", "actif"}, {"statut_cycle_vie", "candidat"}});
    // A message made only of spaces, used further down to check that it counts as no message.
    s.semer(chemin, Carte{{"message_accueil_preselectionne", "   "}});
    auto c = env.nouveauConteneur();
    MyApp racine(*c);
    racine.resize(1366, 768);
    racine.show();
    const std::shared_ptr<Routeur> routeur = c->lire(appRouterProvider);
    QTRY_COMPARE(routeur->emplacement(), QStringLiteral("/reseau/attente"));
    QVERIFY(racine.findChild<PrimaryButton*>(QStringLiteral("boutonDeconnexion")));
    QVERIFY(!capturerEcran(&racine, QStringLiteral("espace_attente_reseau")).isEmpty());

    // Only the life cycle status changes, with the application running and the session open; the
    // router must react to the document on its own.
    s.semer(acteur, Carte{{"uid", uid}, {"statut", "actif"}, {"statut_cycle_vie", "preselectionne"}});
    QTRY_COMPARE(routeur->emplacement(), QStringLiteral("/reseau/preselectionne"));
    // The screen is taken from the router, and the cast also checks that this location shows the
    // expected type. Stopping on a null result protects the lookups below.
    auto* espace = qobject_cast<EspaceCandidatPreselectionneScreen*>(routeur->ecranCourant());
    QVERIFY(espace);
    auto* boite = espace->findChild<QWidget*>(QStringLiteral("messageAccueil"));
    // The box must stay hidden, so a fixed delay lets the blank message arrive before the check.
    QTest::qWait(300);
    QVERIFY(!boite->isVisible());
    // Spaces and line break are expected back unchanged: blankness decides whether the box shows,
    // but the displayed text is not trimmed.
    s.semer(chemin, Carte{{"message_accueil_preselectionne", "  Bienvenue à vous \n"}});
    QTRY_VERIFY(boite->isVisible());
    QCOMPARE(espace->findChild<QLabel*>(QStringLiteral("texteMessageAccueil"))->text(),
             QStringLiteral("  Bienvenue à vous \n"));
    QVERIFY(!capturerEcran(&racine, QStringLiteral("espace_candidat_preselectionne")).isEmpty());

    espace->findChild<QPushButton*>(QStringLiteral("entreeCentreAide"))->click();
    QTRY_COMPARE(routeur->emplacement(), QStringLiteral("/reseau/centre-aide"));
    // Going back uncovers the same space screen, which stayed alive beneath the help page, so the
    // pointer to it can be used again.
    routeur->pop();
    espace->findChild<QPushButton*>(QStringLiteral("entreeExamen"))->click();
    QTRY_COMPARE(routeur->emplacement(), QStringLiteral("/reseau/examen"));
    // A depth of 2 means the exam was opened on top of the space rather than in its place, and
    // that the help page is gone.
    QCOMPARE(routeur->profondeur(), 2);
}

// The generated moc code follows because the test class with its private slots is declared in this
// source file.
QTEST_MAIN(TestEcransParcours)
#include "test_ecrans_parcours.moc"
