/*
 * Works the till settings page on a running backend and checks the four setting maps that a save
 * leaves in the shop document, along with the journal entries it adds. The helpers act on the
 * screen kept in m_ecran, so it has to be opened before they are used, while reglage() and
 * entreesJournal() look at the store and not at the page. The container carries the active shop
 * and the user's profile: a change of user takes a new container and a new screen. Tests that
 * change the stored document behind the page reopen it or use its retry button to load the new
 * values.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/presentation/screens/caisse/parametres_caisse_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "backend/http/controle_acces_regles.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "backend/store/magasin_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"
#include "tests/support/saisie_clavier.h"

namespace
{

// False for null, so a lookup that finds nothing reads as not visible. Measured against the
// window, it reflects the hiding of the widget or of its parents, not the scroll position.
bool estVisible(QWidget* w)
{
    return w && w->isVisibleTo(w->window());
}

} // namespace

// The till settings screen on the real backend: what a shop without settings shows, the threshold,
// float and delay texts, the hours, the journal entries, the collaborators' rights.
class TestParametresCaisse final : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row too, so the seven rows of textesEnregistres() do not see each
    // other's saved settings.
    void init();
    void cleanup();

    void boutiqueSansReglages();
    void textesEnregistres_data();
    void textesEnregistres();
    void horaires();
    void journalDesModifications();
    void droitsDesEmployes();
    void chargementEnEchecPuisReessai();
    void controlesInactifsPendantEnregistrement();
    void troisiemeEcritureRefusee();

private:
    // The screen stays owned by m_ecran. The new screen is built before the assignment destroys
    // the old one, so a test that opens the page twice resets m_ecran first.
    ParametresCaisseScreen* ouvrir();
    void choisir(const QString& carte);
    void saisir(const QString& champ, const QString& texte);
    // Sets a state instead of toggling it, so the caller need not know how the box starts.
    void cocher(const QString& nom, bool coche);
    void enregistrer();
    Carte boutique();
    Carte reglage(const QString& cle);
    // Counts over the life of the shop, not since the last call: tests compare totals.
    int entreesJournal(const QString& type);

    // The order matters: the reverse order of destruction takes the screen first, then the
    // container it refers to, then the environment.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::unique_ptr<ParametresCaisseScreen> m_ecran;
    QString m_boutique;
};

void TestParametresCaisse::init()
{
    AppTheme::appliquer();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    m_c = m_env->nouveauConteneur();
    // Without an active shop in the container the page would have no document to load; a test that
    // makes its own container repeats this line.
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
}

void TestParametresCaisse::cleanup()
{
    // Same order as the members' destruction, with a wait in between: tasks detached from the
    // screen must have ended before the container and the environment go.
    m_ecran.reset();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_c.reset();
    m_env.reset();
}

ParametresCaisseScreen* TestParametresCaisse::ouvrir()
{
    // The profile first, so that the page is built once, with the user's rights.
    [&] { QTRY_VERIFY(profilCourant(m_c->lire(currentUserProfileProvider))); }();
    // The profile was awaited just above; a page built too early would have to be rebuilt once the
    // rights arrive, and widgets already looked up could disappear.
    m_ecran = std::make_unique<ParametresCaisseScreen>(*m_c);
    m_ecran->resize(1366, 768);
    m_ecran->show();
    // The checks sit in a void lambda because on failure the macros return without a value, which
    // this function cannot do. A failure ends the lambda, and the pointer is still returned.
    [&] {
        QVERIFY(QTest::qWaitForWindowExposed(m_ecran.get()));
        QTRY_VERIFY(m_ecran->findChild<QWidget*>(QStringLiteral("boutonEnregistrer")) ||
                    m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint")));
        // Exactly one bar means that no earlier page body is still waiting for deletion, so the
        // findChild below cannot pick a stale one.
        QTRY_COMPARE(m_ecran->findChildren<BarreApplication*>().size(), qsizetype(1));
        // A body put in the layout of a shown screen is shown by a queued call.
        QTRY_VERIFY(estVisible(m_ecran->findChild<BarreApplication*>()));
    }();
    return m_ecran.get();
}

void TestParametresCaisse::choisir(const QString& carte)
{
    auto* c = m_ecran->findChild<QWidget*>(carte);
    QVERIFY2(c, qPrintable(carte));
    // A card that has not been laid out has no usable width, and the click position is computed
    // from it.
    QTRY_VERIFY(c->isVisible() && c->width() > 0);
    // Clicks halfway across and 8 pixels down, for a width of 400 at (200, 8). The spot does not
    // depend on the card's height, which may change with the mode.
    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(c->width() / 2, 8));
}

void TestParametresCaisse::saisir(const QString& champ, const QString& texte)
{
    auto* c = m_ecran->findChild<AppTextField*>(champ);
    QVERIFY2(c, qPrintable(champ));
    // Selecting everything lets one Backspace empty the field, whatever it held; with an empty
    // text the helper stops there, which is how the rows with blank fields are entered.
    c->saisie()->selectAll();
    QTest::keyClick(c->saisie(), Qt::Key_Backspace);
    if (!texte.isEmpty())
        saisirTexte(c->saisie(), texte);
}

void TestParametresCaisse::cocher(const QString& nom, bool coche)
{
    auto* c = m_ecran->findChild<QCheckBox*>(nom);
    QVERIFY2(c, qPrintable(nom));
    // Uses click() and not setChecked(), because setChecked() does not emit clicked() and a
    // handler on that signal would not run.
    if (c->isChecked() != coche)
        c->click();
}

// Returns when the save is over, whether it was accepted or refused. A refused text and a refused
// write both come back here, so the caller must look at the messages.
void TestParametresCaisse::enregistrer()
{
    auto* bouton = m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonEnregistrer"));
    QTRY_VERIFY(bouton->isVisible());
    bouton->click();
    QTRY_VERIFY(!m_ecran->enregistrementEnCours());
}

Carte TestParametresCaisse::boutique()
{
    return *m_env->session().lireStocke(QStringLiteral("boutiques/") + m_boutique);
}

// Gives an empty map when the setting is missing or is not a map. A lookup in it then yields an
// empty value and not a crash, but presence has to be tested on boutique().
Carte TestParametresCaisse::reglage(const QString& cle)
{
    const Valeur v = boutique().valeur(cle);
    return v.estCarte() ? v.carte() : Carte();
}

int TestParametresCaisse::entreesJournal(const QString& type)
{
    int n = 0;
    const QString projet = m_env->session().backend().options().projet;
    // The lambda writes to the local counter by reference, and the count is returned right after:
    // this holds because executer() finishes the work before it returns.
    m_env->session().backend().serveur().executer([&](ServeurBackend& s) {
        for (const DocumentStocke& d :
             s.magasin().descendants(projet, QStringLiteral("boutiques/") + m_boutique))
            if (d.chemin.contains(QStringLiteral("/journal_activite/")) &&
                d.champs.valeur(QStringLiteral("type_action")) == Valeur(type))
                ++n;
    });
    return n;
}

// The shop was just created and has none of the four maps, so what is checked here are the
// defaults of the page. A changed default shows up here first.
void TestParametresCaisse::boutiqueSansReglages()
{
    auto* ecran = ouvrir();
    // The radios share one object name, so the search has to start from the card and not from the
    // screen.
    const auto choisie = [&](const QString& nom) {
        return ecran->findChild<QWidget*>(nom)
            ->findChild<QRadioButton*>(QStringLiteral("radio"))
            ->isChecked();
    };
    QVERIFY(choisie(QStringLiteral("option_mode_libre")));
    QVERIFY(!choisie(QStringLiteral("option_mode_session_fond")));
    QVERIFY(choisie(QStringLiteral("option_strategie_fefo")));
    QVERIFY(choisie(QStringLiteral("option_annulation_remboursement_direct")));
    // The name goes with each expected state so that it can serve as the failure message and tell
    // which box is wrong.
    const QList<std::pair<const char*, bool>> cases{{"autoriser_modification_prix_vente", false},
                                                    {"afficher_remises", true},
                                                    {"afficher_case_non_livre", true},
                                                    {"autoriser_surplus_vers_avoir", false},
                                                    {"afficher_choix_client", true},
                                                    {"afficher_option_impression", true},
                                                    {"telephone_active", true},
                                                    {"qr_actif", true},
                                                    {"carte_active", false},
                                                    {"choix_employe_client", true},
                                                    {"visibilite_creneaux", true},
                                                    {"validation_creneau_obligatoire", true}};
    for (const auto& [nom, coche] : cases)
        QVERIFY2(ecran->findChild<QCheckBox*>(QStringLiteral("case_") + QLatin1String(nom))->isChecked() ==
                     coche,
                 nom);
    QCOMPARE(ecran->findChild<AppTextField*>(QStringLiteral("champDelaiAnnulation"))->texte(),
             QStringLiteral("24"));
    QVERIFY(ecran->findChild<QCheckBox*>(QStringLiteral("caseMemesHoraires"))->isChecked());
    QCOMPARE(ecran->findChild<AppTextField*>(QStringLiteral("champOuvertureDefaut"))->texte(),
             QStringLiteral("09:00"));
    QCOMPARE(ecran->findChild<AppTextField*>(QStringLiteral("champFermetureDefaut"))->texte(),
             QStringLiteral("18:00"));
    // With the same hours for all days, the rows of the single days stay hidden; unticking the box
    // in horaires() brings them out.
    QVERIFY(!estVisible(ecran->findChild<QWidget*>(QStringLiteral("jour_lundi"))));
    QVERIFY(!estVisible(ecran->findChild<AppTextField*>(QStringLiteral("champFondDefaut"))));

    choisir(QStringLiteral("option_mode_session_fond"));
    QVERIFY(choisie(QStringLiteral("option_mode_session_fond")));
    // Qt makes radios exclusive by default only among children of one parent, and these sit in
    // separate cards. The check confirms that choosing one card clears the other.
    QVERIFY(!choisie(QStringLiteral("option_mode_libre")));
    QVERIFY(estVisible(ecran->findChild<AppTextField*>(QStringLiteral("champFondDefaut"))));
    // The float starts empty and the threshold at "0": no float is a possible setting, while no
    // threshold is expressed by zero.
    QCOMPARE(ecran->findChild<AppTextField*>(QStringLiteral("champFondDefaut"))->texte(), QString());
    QCOMPARE(ecran->findChild<AppTextField*>(QStringLiteral("champSeuilEcart"))->texte(),
             QStringLiteral("0"));
    capturerEcran(ecran, QStringLiteral("parametres_caisse"));
    // Without an owner's rights for other screens' routes missing, the entries shown are those registered.
    QVERIFY(ecran->findChild<QPushButton*>(QStringLiteral("entree/mentions-legales")));
    // A button without a picture would still be found by name, so the icon is checked apart.
    QVERIFY(!ecran->findChild<QPushButton*>(QStringLiteral("entree/mentions-legales"))->icon().isNull());
    QVERIFY(ecran->findChild<QPushButton*>(QStringLiteral("entree/centre-export")));
}

void TestParametresCaisse::textesEnregistres_data()
{
    // Four columns are typed into the page and three are expected in the store; the names must
    // match those fetched in textesEnregistres().
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("fond");
    QTest::addColumn<QString>("seuil");
    QTest::addColumn<QString>("delai");
    QTest::addColumn<std::optional<Valeur>>("fondEnregistre"); // none: no write at all
    QTest::addColumn<Valeur>("seuilEnregistre");
    QTest::addColumn<Valeur>("delaiEnregistre");

    // Wraps a number twice. The outer optional says whether a save takes place and the inner value
    // says what it stores: an optional holding an empty Valeur means saved with no float, an empty
    // optional means refused.
    const auto v = [](auto x) { return std::optional<Valeur>(Valeur(x)); };
    // Blank texts are accepted: the float is stored empty, the threshold becomes 0 and the delay
    // goes back to 24.
    QTest::newRow("seuil vide, délai vide")
        << "session_fond"
        << ""
        << ""
        << "" << std::optional<Valeur>(Valeur()) << Valeur(0) << Valeur(24);
    QTest::newRow("seuil 0, fond 10000") << "session_fond"
                                         << "10000"
                                         << "0"
                                         << "12" << v(10000) << Valeur(0) << Valeur(12);
    // The delay is lenient where the threshold is strict: "abc" as a delay falls back to 24, while
    // the same text as a threshold is refused further down. The float takes decimals, here 2500.5.
    QTest::newRow("seuil 150, délai abc") << "session_fond"
                                          << "2500.5"
                                          << "150"
                                          << "abc" << v(2500.5) << Valeur(150) << Valeur(24);
    // A float typed before leaving the float mode is not kept: 10000 is entered, then the employee
    // mode is chosen, and the stored float is empty.
    QTest::newRow("fond en session par employé")
        << "session_employe"
        << "10000"
        << ""
        << "48" << std::optional<Valeur>(Valeur()) << Valeur(0) << Valeur(48);
    // For the refused rows the last two columns are fillers, since the test returns before it
    // compares them.
    QTest::newRow("seuil -1") << "session_fond"
                              << ""
                              << "-1"
                              << "" << std::optional<Valeur>() << Valeur() << Valeur();
    QTest::newRow("seuil abc") << "session_fond"
                               << ""
                               << "abc"
                               << "" << std::optional<Valeur>() << Valeur() << Valeur();
    // A threshold of "2,5" is refused as a whole; it is not cut to 2.
    QTest::newRow("seuil 2,5") << "session_fond"
                               << ""
                               << "2,5"
                               << "" << std::optional<Valeur>() << Valeur() << Valeur();
}

void TestParametresCaisse::textesEnregistres()
{
    QFETCH(QString, mode);
    QFETCH(QString, fond);
    QFETCH(QString, seuil);
    QFETCH(QString, delai);
    QFETCH(std::optional<Valeur>, fondEnregistre);
    QFETCH(Valeur, seuilEnregistre);
    QFETCH(Valeur, delaiEnregistre);
    ouvrir();
    // The float field is visible only in this mode, so the mode is chosen first, the texts are
    // typed, and the row's own mode comes after. For rows that stay in session_fond the second
    // click must leave the card chosen.
    choisir(QStringLiteral("option_mode_session_fond"));
    saisir(QStringLiteral("champFondDefaut"), fond);
    saisir(QStringLiteral("champSeuilEcart"), seuil);
    choisir(QStringLiteral("option_mode_") + mode);
    saisir(QStringLiteral("champDelaiAnnulation"), delai);
    // Taken after the typing and just before the save, so any difference found later comes from
    // the save.
    const Carte avant = boutique();
    enregistrer();
    auto* erreur = m_ecran->findChild<QLabel*>(QStringLiteral("messageErreur"));
    auto* succes = m_ecran->findChild<QLabel*>(QStringLiteral("messageSucces"));
    if (!fondEnregistre) {
        QCOMPARE(erreur->text(),
                 QStringLiteral(
                     "Le seuil d'écart doit être un nombre positif (0 = pas de commentaire obligatoire)."));
        QVERIFY(estVisible(erreur));
        QVERIFY(!estVisible(succes));
        // One bad threshold blocks the whole save: the mode and the delay typed along with it are
        // not stored either.
        QCOMPARE(boutique(), avant);
        return;
    }
    QCOMPARE(succes->text(), QStringLiteral("Paramètres enregistrés."));
    // The two messages exclude each other, and both labels can exist while one is hidden, so
    // visibility is checked and not just the text.
    QVERIFY(!estVisible(erreur));
    const Carte caisse = reglage(QStringLiteral("config_caisse"));
    QCOMPARE(caisse.valeur(QStringLiteral("mode")), Valeur(mode));
    QCOMPARE(caisse.valeur(QStringLiteral("fond_defaut_enc")), *fondEnregistre);
    QCOMPARE(caisse.valeur(QStringLiteral("seuil_ecart_commentaire")), seuilEnregistre);
    QCOMPARE(reglage(QStringLiteral("config_rdv_en_ligne"))
                 .valeur(QStringLiteral("delai_annulation_client_heures")),
             delaiEnregistre);
}

void TestParametresCaisse::horaires()
{
    auto* ecran = ouvrir();
    // The button fills the whole day as 00:00 to 23:59, the last minute of the same day and not
    // 24:00.
    ecran->findChild<QPushButton*>(QStringLiteral("bouton24hDefaut"))->click();
    QCOMPARE(ecran->findChild<AppTextField*>(QStringLiteral("champOuvertureDefaut"))->texte(),
             QStringLiteral("00:00"));
    QCOMPARE(ecran->findChild<AppTextField*>(QStringLiteral("champFermetureDefaut"))->texte(),
             QStringLiteral("23:59"));
    cocher(QStringLiteral("caseMemesHoraires"), false);
    QVERIFY(estVisible(ecran->findChild<QWidget*>(QStringLiteral("jour_dimanche"))));
    // The common hours are hidden once each day has its own, but they are still saved, as the last
    // check of this test shows.
    QVERIFY(!estVisible(ecran->findChild<QWidget*>(QStringLiteral("champOuvertureDefaut"))));
    // The spaces around the time are expected to be trimmed before it is stored.
    saisir(QStringLiteral("ouverture_dimanche"), QStringLiteral(" 10:00 "));
    // Closing the day hides its hours without erasing them: 10:00 is still stored, next to ferme
    // set to true, so reopening the day finds it again.
    cocher(QStringLiteral("ferme_dimanche"), true);
    QVERIFY(!estVisible(ecran->findChild<QWidget*>(QStringLiteral("ouverture_dimanche"))));
    ecran->findChild<QPushButton*>(QStringLiteral("bouton24h_lundi"))->click();
    enregistrer();
    auto* defilement = ecran->findChild<QScrollArea*>(QStringLiteral("defilementParametres"));
    defilement->verticalScrollBar()->setValue(defilement->verticalScrollBar()->maximum());
    capturerEcran(ecran, QStringLiteral("parametres_caisse_bas"));
    const Carte horaires =
        reglage(QStringLiteral("config_rdv_en_ligne")).valeur(QStringLiteral("horaires")).carte();
    QCOMPARE(horaires.valeur(QStringLiteral("meme_horaire_tous_jours")), Valeur(false));
    const Carte parJour = horaires.valeur(QStringLiteral("horaires_par_jour")).carte();
    // All seven days are written although two were touched, so a reader of the map need not handle
    // missing days.
    QCOMPARE(parJour.taille(), 7);
    // The end is 18:00 and not 23:59: the rows of the days keep their own hours and do not take
    // over the common hours set to 24 hours earlier.
    QCOMPARE(parJour.valeur(QStringLiteral("dimanche")).carte(),
             (Carte{{"heure_debut", "10:00"}, {"heure_fin", "18:00"}, {"ferme", true}}));
    QCOMPARE(parJour.valeur(QStringLiteral("lundi")).carte(),
             (Carte{{"heure_debut", "00:00"}, {"heure_fin", "23:59"}, {"ferme", false}}));
    QCOMPARE(horaires.valeur(QStringLiteral("horaire_defaut")).carte(),
             (Carte{{"heure_debut", "00:00"}, {"heure_fin", "23:59"}, {"ferme", false}}));
}

void TestParametresCaisse::journalDesModifications()
{
    // A save without change writes the four maps and no journal entry.
    ouvrir();
    // The maps go from missing to filled with defaults, and this does not count as a modification
    // worth an entry.
    enregistrer();
    const Carte b = boutique();
    for (const char* cle :
         {"config_caisse", "config_stock_sortie", "config_identification_client", "config_rdv_en_ligne"})
        QVERIFY2(b.valeur(QString::fromLatin1(cle)).estCarte(), cle);
    QCOMPARE(entreesJournal(QStringLiteral("modification_parametres_caisse")), 0);
    QCOMPARE(entreesJournal(QStringLiteral("modification_parametres_rdv_en_ligne")), 0);

    // Two saves, the first changing the mode: one entry, with the old and the new mode.
    choisir(QStringLiteral("option_mode_session_employe"));
    enregistrer();
    // The second save compares with what the first one stored. It finds the same mode, so the
    // total stays at 1.
    enregistrer();
    QCOMPARE(entreesJournal(QStringLiteral("modification_parametres_caisse")), 1);

    // Stored per-day hours lacking days, the same hours off: the seven days and the booking entry.
    Carte doc = boutique();
    // Replaces the whole booking map, so what the first save had written there, including the
    // other six days, is gone.
    doc.inserer(QStringLiteral("config_rdv_en_ligne"),
                Carte{{"horaires",
                       Carte{{"meme_horaire_tous_jours", false},
                             {"horaires_par_jour",
                              Carte{{"mardi", Carte{{"heure_debut", "08:00"}, {"heure_fin", "12:00"}}}}}}}});
    m_env->session().semer(QStringLiteral("boutiques/") + m_boutique, doc);
    // The open page still shows what it loaded earlier. Dropping it and opening it again makes the
    // form start from the seeded document.
    m_ecran.reset();
    auto* ecran = ouvrir();
    QCOMPARE(ecran->findChild<AppTextField*>(QStringLiteral("ouverture_mardi"))->texte(),
             QStringLiteral("08:00"));
    // A day missing from the store is shown with the default opening time, while Tuesday keeps its
    // own.
    QCOMPARE(ecran->findChild<AppTextField*>(QStringLiteral("ouverture_mercredi"))->texte(),
             QStringLiteral("09:00"));
    enregistrer();
    QCOMPARE(reglage(QStringLiteral("config_rdv_en_ligne"))
                 .valeur(QStringLiteral("horaires"))
                 .carte()
                 .valeur(QStringLiteral("horaires_par_jour"))
                 .carte()
                 .taille(),
             7);
    // Here the incomplete map does give an entry, unlike the first save, which started from no
    // map. The till total stays at 1, since each type follows its own map.
    QCOMPARE(entreesJournal(QStringLiteral("modification_parametres_rdv_en_ligne")), 1);
    QCOMPARE(entreesJournal(QStringLiteral("modification_parametres_caisse")), 1);

    // Numbers stored as reals, shown as "150": an unchanged save keeps them reals and writes no entry.
    doc = boutique();
    Carte caisse = doc.valeur(QStringLiteral("config_caisse")).carte();
    // The float is kept only in session_fond, so the mode is set with it; in the employee mode the
    // save would empty it and count as a change.
    caisse[QStringLiteral("mode")] = Valeur(QStringLiteral("session_fond"));
    caisse[QStringLiteral("fond_defaut_enc")] = Valeur(150.0);
    caisse[QStringLiteral("seuil_ecart_commentaire")] = Valeur(500.0);
    doc[QStringLiteral("config_caisse")] = Valeur(caisse);
    Carte rdv = doc.valeur(QStringLiteral("config_rdv_en_ligne")).carte();
    rdv[QStringLiteral("delai_annulation_client_heures")] = Valeur(24.0);
    doc[QStringLiteral("config_rdv_en_ligne")] = Valeur(rdv);
    m_env->session().semer(QStringLiteral("boutiques/") + m_boutique, doc);
    m_ecran.reset();
    ecran = ouvrir();
    QCOMPARE(ecran->findChild<AppTextField*>(QStringLiteral("champFondDefaut"))->texte(),
             QStringLiteral("150"));
    enregistrer();
    QCOMPARE(entreesJournal(QStringLiteral("modification_parametres_caisse")), 1);
    QCOMPARE(entreesJournal(QStringLiteral("modification_parametres_rdv_en_ligne")), 1);
    // The field shows "150", and reading that text back could give an integer. The expected value
    // is the real 150.0, so the stored number must be carried over when the text still means the
    // same.
    QCOMPARE(reglage(QStringLiteral("config_caisse")).valeur(QStringLiteral("fond_defaut_enc")),
             Valeur(150.0));
    QCOMPARE(reglage(QStringLiteral("config_rdv_en_ligne"))
                 .valeur(QStringLiteral("delai_annulation_client_heures")),
             Valeur(24.0));
}

void TestParametresCaisse::droitsDesEmployes()
{
    // The values are the reverse of the defaults for telephone and card, so a save that filled in
    // defaults for this hidden section would be caught below.
    Carte doc = boutique();
    doc.inserer(QStringLiteral("config_identification_client"),
                Carte{{"telephone_active", false}, {"qr_actif", true}, {"carte_active", true}});
    m_env->session().semer(QStringLiteral("boutiques/") + m_boutique, doc);
    // The right to the till settings opens the page but not its shop sections: the identification
    // boxes, the cancellation delay and the shop reset are not built at all.
    m_env->nouvelEmploye(m_boutique,
                         Carte{{"administration_boutique", Carte{{"modifier_parametres_caisse", true}}}});
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    auto* ecran = ouvrir();
    QVERIFY(!ecran->findChild<QCheckBox*>(QStringLiteral("case_telephone_active")));
    QVERIFY(!ecran->findChild<QWidget*>(QStringLiteral("champDelaiAnnulation")));
    QVERIFY(!ecran->findChild<QPushButton*>(QStringLiteral("entree/reinitialiser-boutique")));
    choisir(QStringLiteral("option_strategie_lifo"));
    enregistrer();
    QCOMPARE(reglage(QStringLiteral("config_stock_sortie")).valeur(QStringLiteral("strategie")),
             Valeur("lifo"));
    QCOMPARE(reglage(QStringLiteral("config_identification_client")),
             (Carte{{"telephone_active", false}, {"qr_actif", true}, {"carte_active", true}}));
    // The booking section is not shown to this user, yet the save still writes its map, with the
    // default delay of 24.
    QCOMPARE(reglage(QStringLiteral("config_rdv_en_ligne"))
                 .valeur(QStringLiteral("delai_annulation_client_heures")),
             Valeur(24));

    // The page refers to the container about to be replaced, so it goes first.
    m_ecran.reset();
    // The other right alone does not open the page. On the billing screen it is the till right
    // that is not enough, so the two must not be swapped.
    m_env->nouvelEmploye(m_boutique,
                         Carte{{"administration_boutique", Carte{{"modifier_parametres_boutique", true}}}});
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    ecran = ouvrir();
    QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))->text(),
             QStringLiteral("— Accès restreint —"));
    QVERIFY(!ecran->findChild<QWidget*>(QStringLiteral("boutonEnregistrer")));
}

void TestParametresCaisse::chargementEnEchecPuisReessai()
{
    // A map of the wrong kind ends the settings stream with an error: the load says so instead of waiting.
    Carte doc = boutique();
    // A plain text stands where a map is expected; one such entry is enough to stop the load of
    // all the settings.
    doc.inserer(QStringLiteral("config_stock_sortie"), Valeur("fefo"));
    m_env->session().semer(QStringLiteral("boutiques/") + m_boutique, doc);
    // Built by hand, since ouvrir() waits for the save button or the restricted notice and this
    // page shows an error instead.
    [&] { QTRY_VERIFY(profilCourant(m_c->lire(currentUserProfileProvider))); }();
    m_ecran = std::make_unique<ParametresCaisseScreen>(*m_c);
    m_ecran->resize(1366, 768);
    m_ecran->show();
    QTRY_VERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("erreurChargement")));
    QVERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("erreurChargement"))
                ->text()
                .startsWith(QStringLiteral("Erreur : ")));
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("boutonEnregistrer")));

    doc.inserer(QStringLiteral("config_stock_sortie"), Carte{{"strategie", "manuel"}});
    m_env->session().semer(QStringLiteral("boutiques/") + m_boutique, doc);
    auto* reessayer = m_ecran->findChild<QAbstractButton*>(QStringLiteral("reessayerChargement"));
    // Lets the page run for 200 ms after the repair. The button was looked up before the wait and
    // is clicked after it, so the error page has to stay until the user asks for the retry.
    QTest::qWait(200);
    reessayer->click();
    QTRY_VERIFY(m_ecran->findChild<QWidget*>(QStringLiteral("option_strategie_manuel")));
    // Finding the card shows that the form is back, and the radio shows that it holds the repaired
    // value and not the default fefo.
    QTRY_VERIFY(m_ecran->findChild<QWidget*>(QStringLiteral("option_strategie_manuel"))
                    ->findChild<QRadioButton*>(QStringLiteral("radio"))
                    ->isChecked());
}

void TestParametresCaisse::controlesInactifsPendantEnregistrement()
{
    ouvrir();
    auto* bouton = m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonEnregistrer"));
    // enregistrer() would wait for the end of the save. The direct click leaves it running, and
    // the checks below follow without processing events, so they see the page as it is during the
    // save.
    bouton->click();
    QVERIFY(m_ecran->enregistrementEnCours());
    QVERIFY(!bouton->isVisible());
    QVERIFY(m_ecran->findChild<QWidget*>(QStringLiteral("indicateurEnregistrement"))->isVisible());
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("option_mode_libre"))->isEnabled());
    QVERIFY(!m_ecran->findChild<QCheckBox*>(QStringLiteral("case_afficher_remises"))->isEnabled());
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("champDelaiAnnulation"))->isEnabled());
    QVERIFY(!m_ecran->findChild<QPushButton*>(QStringLiteral("bouton24hDefaut"))->isEnabled());
    // The entries to other screens stay active.
    QVERIFY(m_ecran->findChild<QPushButton*>(QStringLiteral("entree/mentions-legales"))->isEnabled());
    QTRY_VERIFY(!m_ecran->enregistrementEnCours());
    // The controls must come back by themselves when the save ends, so that the user can go on
    // editing.
    QVERIFY(m_ecran->findChild<QCheckBox*>(QStringLiteral("case_afficher_remises"))->isEnabled());
}

// The backend refuses the client-identification write: the two writes before it stay, the last two are
// not made.
void TestParametresCaisse::troisiemeEcritureRefusee()
{
    ouvrir();
    // These four edits touch one map each, in the order in which the save writes them, so each map
    // tells how far the save went.
    choisir(QStringLiteral("option_mode_session_employe"));
    choisir(QStringLiteral("option_strategie_lifo"));
    cocher(QStringLiteral("case_carte_active"), true);
    saisir(QStringLiteral("champDelaiAnnulation"), QStringLiteral("12"));
    const QString chemin = QStringLiteral("boutiques/") + m_boutique;
    m_env->session().backend().serveur().executer([chemin](ServeurBackend& s) {
        // The hook is kept after the call, so the path is captured by value. It returns true, and
        // so refuses, only for a write that changes the identification map of this shop.
        s.services().regles()->definirRefusEcritureEssai(
            [chemin](const QString& c, const std::optional<Carte>& avant, const std::optional<Carte>& apres) {
                const QString cle = QStringLiteral("config_identification_client");
                return c == chemin && avant && apres && avant->valeur(cle) != apres->valeur(cle);
            });
    });
    enregistrer();
    const QString erreur = m_ecran->findChild<QLabel*>(QStringLiteral("messageErreur"))->text();
    // The prefix takes 9 characters; anything beyond it is the reason given to the user.
    QVERIFY2(erreur.startsWith(QStringLiteral("Erreur : ")) && erreur.size() > 9, qPrintable(erreur));
    QVERIFY(!estVisible(m_ecran->findChild<QLabel*>(QStringLiteral("messageSucces"))));
    QCOMPARE(reglage(QStringLiteral("config_caisse")).valeur(QStringLiteral("mode")),
             Valeur("session_employe"));
    QCOMPARE(reglage(QStringLiteral("config_stock_sortie")).valeur(QStringLiteral("strategie")),
             Valeur("lifo"));
    // The shop had neither map at the start, so a missing key is enough to prove that nothing was
    // written. The delay of 12 is lost with the booking map, which comes after the refused one.
    QVERIFY(!boutique().contient(QStringLiteral("config_identification_client")));
    QVERIFY(!boutique().contient(QStringLiteral("config_rdv_en_ligne")));
    // Replaces the hook with an empty function, so later writes are no longer refused by it.
    m_env->session().backend().serveur().executer(
        [](ServeurBackend& s) { s.services().regles()->definirRefusEcritureEssai({}); });
}

// Generates main() and runs the private slots as tests. The class is declared in a .cpp file, so
// its moc output has to be included here.
QTEST_MAIN(TestParametresCaisse)
#include "test_parametres_caisse.moc"
