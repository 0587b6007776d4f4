/*
 * Drives the billing form through its own widgets and compares the shop document held by the
 * backend with what was typed. A test that needs a starting state seeds that document, then opens
 * the screen, edits widgets found by object name, saves, and reads the stored maps back.
 * Environment, container and screen are shared members, built and torn down around each test in a
 * fixed order, since the screen holds a reference to the container. Two tests also place a hook in
 * the backend's rules to refuse or record the writes of a save, and take it out afterwards.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/presentation/router/app_routes.h"
#include "app/presentation/screens/caisse/infos_facturation_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "backend/http/controle_acces_regles.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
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

// Asks whether the widget would show once its window is shown, so the result does not depend on
// the window itself; a widget scrolled out of view still counts as visible. Null gives false,
// which lets callers pass the result of findChild directly, but a negated check then also passes
// when the widget does not exist.
bool estVisible(QWidget* w)
{
    return w && w->isVisibleTo(w->window());
}

} // namespace

// The billing information screen on the real backend: what a save writes and keeps, the colour
// field, the VAT rate, the rights, a refused last write.
class TestInfosFacturation final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test and before each data row, so the four VAT rows each start
    // from a new shop.
    void init();
    void cleanup();

    void enregistrementGardeLeStocke();
    void ancienneAdresseOublieeUneFoisStructuree();
    void couleurDesDocuments();
    void tauxDeTva_data();
    void tauxDeTva();
    void paysNonReconnuEtSecteur();
    void modePrixVerrouille();
    void cachetEtSloganBlanc();
    void chargementEnEchecPuisReessai();
    void accesRestreint();
    void deviseRefuseeGardeLesEcrituresPrecedentes();
    void ordreDesEcritures();
    void controlesInactifsPendantEnregistrement();

private:
    // The pointer returned belongs to m_ecran and is dead after the next call or after cleanup().
    InfosFacturationScreen* ouvrir();
    // A failed check in this helper leaves the helper only; the calling test goes on with its next
    // line.
    void saisir(const QString& champ, const QString& texte);
    void enregistrer();
    Carte boutique();
    Carte infos();
    // Must run before the screen loads for the form to show the seeded values.
    void semerBoutique(const Carte& champs);

    // Members are destroyed in reverse order, so even without cleanup() the screen goes before the
    // container and the container before the environment.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::unique_ptr<InfosFacturationScreen> m_ecran;
    QString m_boutique;
};

void TestInfosFacturation::init()
{
    AppTheme::appliquer();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    // These two currencies are what the currency list shows; tests that wait for a count of 2
    // depend on exactly these two seeds.
    m_env->session().semer(
        QStringLiteral("devises/XAF"),
        Carte{{"code", "XAF"}, {"nom", "Franc CFA"}, {"symbole", "FCFA"}, {"actif", true}});
    m_env->session().semer(QStringLiteral("devises/EUR"),
                           Carte{{"code", "EUR"}, {"nom", "Euro"}, {"symbole", "€"}, {"actif", true}});
    m_c = m_env->nouveauConteneur();
    // The active shop is set before a screen is built on the container, and again in each new
    // container, because the choice is held there.
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
}

void TestInfosFacturation::cleanup()
{
    // The screen was built on *m_c, so it has to go before the container.
    m_ecran.reset();
    // Closing the screen does not end work already detached. Waiting for the count to reach 0
    // keeps such a task from running on while the container and the environment are destroyed
    // below.
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_c.reset();
    m_env.reset();
}

// Returns once the page is ready: either the save button or the restricted notice exists, and the
// application bar is visible. Accepting both lets the same helper serve users with and without the
// right. A failed load shows an error in place of the form, so the test for that case builds its
// screen by hand.
InfosFacturationScreen* TestInfosFacturation::ouvrir()
{
    m_ecran.reset();
    // The QTest macros leave the function with a plain return on failure, which does not compile
    // in a function returning a pointer; the lambda gives them a void function to leave. Waiting
    // for the profile first means the screen is built with the user's rights known.
    [&] { QTRY_VERIFY(profilCourant(m_c->lire(currentUserProfileProvider))); }();
    m_ecran = std::make_unique<InfosFacturationScreen>(*m_c);
    m_ecran->resize(1366, 768);
    m_ecran->show();
    [&] {
        QVERIFY(QTest::qWaitForWindowExposed(m_ecran.get()));
        QTRY_VERIFY(m_ecran->findChild<QWidget*>(QStringLiteral("boutonEnregistrer")) ||
                    m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint")));
        // Existing is not enough here: the tests go on to check visibility, so the page must
        // really be shown before they start.
        QTRY_VERIFY(estVisible(m_ecran->findChild<BarreApplication*>()));
    }();
    return m_ecran.get();
}

// Replaces the text with key events, so the field reacts as it does to a user. An empty text
// leaves the field cleared.
void TestInfosFacturation::saisir(const QString& champ, const QString& texte)
{
    auto* c = m_ecran->findChild<AppTextField*>(champ);
    QVERIFY2(c, qPrintable(champ));
    // With everything selected, one Backspace removes the old text; otherwise the new text would
    // be added to it.
    c->saisie()->selectAll();
    QTest::keyClick(c->saisie(), Qt::Key_Backspace);
    if (!texte.isEmpty())
        saisirTexte(c->saisie(), texte);
}

// Waits for the save to end but not for it to succeed: tests of refused saves use it too, so each
// caller has to check the messages or the stored document.
void TestInfosFacturation::enregistrer()
{
    auto* bouton = m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonPrincipal"));
    // The button is hidden while a save runs, so this also waits out an earlier one.
    QTRY_VERIFY(bouton->isVisible());
    bouton->click();
    QTRY_VERIFY(!m_ecran->enregistrementEnCours());
}

// Reads the store again at each call, so a copy taken before a save can be compared with one taken
// after it. The result is dereferenced at once: the shop document must exist, as it does after
// init().
Carte TestInfosFacturation::boutique()
{
    return *m_env->session().lireStocke(QStringLiteral("boutiques/") + m_boutique);
}

// A missing entry, or one that is not a map, gives an empty map, so callers can ask for keys
// without testing first. Use contient() to tell a key stored with an empty value from a key that
// is not there.
Carte TestInfosFacturation::infos()
{
    const Valeur v = boutique().valeur(QStringLiteral("infos_facturation"));
    return v.estCarte() ? v.carte() : Carte();
}

void TestInfosFacturation::semerBoutique(const Carte& champs)
{
    Carte doc = boutique();
    // Replaces whole top-level keys in a copy of the stored document. Nested maps are not merged:
    // seeding infos_facturation with one key drops the others it had, while ville or devise_code
    // stay as they were.
    for (const auto& [cle, valeur] : champs)
        doc.inserer(cle, valeur);
    m_env->session().semer(QStringLiteral("boutiques/") + m_boutique, doc);
}

void TestInfosFacturation::enregistrementGardeLeStocke()
{
    // Kept on purpose: keys this version does not know, at the top and inside a display set, survive a
    // save, where a newer version's settings would be lost by a save from this one.
    semerBoutique(
        Carte{{"infos_facturation",
               Carte{{"siret_nui", "M012"},
                     {"logo_url", "http://127.0.0.1:1/logo.jpg"},
                     {"slogan", "Le goût du vrai"},
                     {"couleur_documents", "#123456"},
                     {"adresse", "Rue 1, Akwa"},
                     {"mention_future", "à garder"},
                     {"affichage_elements", Carte{{"ticket", Carte{{"logo", true}, {"qr_code", false}}},
                                                  {"facture", Carte{{"logo", true}}}}}}},
              {"devise_code", "XAF"}});
    auto* ecran = ouvrir();
    QCOMPARE(ecran->findChild<AppTextField*>(QStringLiteral("champSiret"))->texte(), QStringLiteral("M012"));
    QCOMPARE(ecran->findChild<AppTextField*>(QStringLiteral("champCouleur"))->texte(),
             QStringLiteral("#123456"));
    // The old one-line address is shown because the seeded shop has one and has no city yet; the
    // next test seeds a city and the note is gone.
    QVERIFY(ecran->findChild<QLabel*>(QStringLiteral("ancienneAdresse"))
                ->text()
                .startsWith(QStringLiteral("Ancienne adresse : Rue 1, Akwa")));
    // The display boxes follow the filled elements: a slogan is stored, so its box exists, while
    // the trade register is empty and has none.
    QVERIFY(ecran->findChild<QCheckBox*>(QStringLiteral("affichage_documents_slogan")));
    QVERIFY(!ecran->findChild<QCheckBox*>(QStringLiteral("affichage_ticket_registre")));
    // The currencies arrive after the form. Choosing EUR before they are listed would give
    // findData() nothing to find and select index -1.
    QTRY_COMPARE(ecran->findChild<QComboBox*>(QStringLiteral("listeDevises"))->count(), 2);
    QVERIFY(!estVisible(ecran->findChild<QCheckBox*>(QStringLiteral("caseAfficherCachet"))));
    // The printer entry is shown once its route exists.
    QCOMPARE(ecran->findChild<QWidget*>(QStringLiteral("boutonImprimante")) != nullptr,
             routeEnregistree(QStringLiteral("/imprimante-thermique")));

    // The ticket logo is seeded as true, so one click must store false; the invoice logo, also
    // true, is left alone to show that the sets are independent.
    ecran->findChild<QCheckBox*>(QStringLiteral("affichage_ticket_logo"))->click();
    saisir(QStringLiteral("champVille"), QStringLiteral("Douala"));
    // The outer spaces are there to be trimmed: the stored value is expected as "RC/DLA/2024".
    saisir(QStringLiteral("champRegistre"), QStringLiteral("  RC/DLA/2024  "));
    auto* devises = ecran->findChild<QComboBox*>(QStringLiteral("listeDevises"));
    devises->setCurrentIndex(devises->findData(QStringLiteral("EUR")));
    auto* type = ecran->findChild<QComboBox*>(QStringLiteral("listeTypeImprimante"));
    type->setCurrentIndex(type->findData(QStringLiteral("thermique_80")));
    capturerEcran(ecran, QStringLiteral("infos_facturation"));
    // Enter in a field saves.
    QTest::keyClick(ecran->findChild<AppTextField*>(QStringLiteral("champSiret"))->saisie(), Qt::Key_Return);
    // This save was started by a key, not by enregistrer(), so the success text is what tells that
    // it has ended.
    QTRY_COMPARE(ecran->findChild<QLabel*>(QStringLiteral("messageSucces"))->text(),
                 QStringLiteral("Paramètres enregistrés."));

    const Carte i = infos();
    QCOMPARE(i.valeur(QStringLiteral("siret_nui")), Valeur("M012"));
    QCOMPARE(i.valeur(QStringLiteral("registre_commerce")), Valeur("RC/DLA/2024"));
    QCOMPARE(i.valeur(QStringLiteral("email_contact")), Valeur());
    QCOMPARE(i.valeur(QStringLiteral("mention_future")), Valeur("à garder"));
    QCOMPARE(i.valeur(QStringLiteral("couleur_documents")), Valeur("#123456"));
    // Typing a city in this same save does not drop the old address. It goes only when the city
    // was already stored as the screen opened, as the next test shows.
    QCOMPARE(i.valeur(QStringLiteral("adresse")), Valeur("Rue 1, Akwa"));
    // Without a stamp the key is left out altogether, unlike an emptied text such as region below,
    // whose key is present with an empty value.
    QVERIFY(!i.contient(QStringLiteral("cachet_url")));
    const Carte affichage = i.valeur(QStringLiteral("affichage_elements")).carte();
    const Carte ticket = affichage.valeur(QStringLiteral("ticket")).carte();
    QCOMPARE(ticket.valeur(QStringLiteral("logo")), Valeur(false));
    QCOMPARE(ticket.valeur(QStringLiteral("qr_code")), Valeur(false));
    QCOMPARE(affichage.valeur(QStringLiteral("facture")).carte().valeur(QStringLiteral("logo")),
             Valeur(true));
    const Carte doc = boutique();
    QCOMPARE(doc.valeur(QStringLiteral("ville")), Valeur("Douala"));
    QCOMPARE(doc.valeur(QStringLiteral("region")), Valeur());
    QVERIFY(doc.contient(QStringLiteral("region")));
    QCOMPARE(doc.valeur(QStringLiteral("devise_code")), Valeur("EUR"));
    QCOMPARE(
        doc.valeur(QStringLiteral("config_impression")).carte().valeur(QStringLiteral("type_imprimante")),
        Valeur("thermique_80"));
}

void TestInfosFacturation::ancienneAdresseOublieeUneFoisStructuree()
{
    // The city is stored before the screen opens, which makes the old address obsolete: it is no
    // longer shown, and the next save empties it.
    semerBoutique(Carte{{"infos_facturation", Carte{{"adresse", "Rue 1"}}}, {"ville", "Douala"}});
    auto* ecran = ouvrir();
    QVERIFY(!ecran->findChild<QLabel*>(QStringLiteral("ancienneAdresse")));
    enregistrer();
    QCOMPARE(infos().valeur(QStringLiteral("adresse")), Valeur());
    // The address is overwritten with an empty value, not removed; the line above alone would not
    // tell these two apart.
    QVERIFY(infos().contient(QStringLiteral("adresse")));
}

void TestInfosFacturation::couleurDesDocuments()
{
    semerBoutique(Carte{{"infos_facturation", Carte{{"couleur_documents", "#166534"}}}});
    auto* ecran = ouvrir();
    auto* champ = ecran->findChild<AppTextField*>(QStringLiteral("champCouleur"));
    // Reads the dynamic property that marks the chosen swatch. An unset property reads as false,
    // but the swatch itself must exist, since the pointer is not tested.
    const auto choisie = [&](const char* pastille) {
        return ecran->findChild<QPushButton*>(QStringLiteral("pastille_") + QLatin1String(pastille))
            ->property("choisie")
            .toBool();
    };
    // A stored colour that has a swatch marks the swatch and leaves the text field empty;
    // "#123456" in the first test has none and is shown as text.
    QCOMPARE(champ->texte(), QString());
    QVERIFY(choisie("166534"));
    QVERIFY(!choisie("1E3A8A"));

    saisir(QStringLiteral("champCouleur"), QStringLiteral("#12"));
    const QString erreurFormat =
        QStringLiteral("Code invalide. Format attendu : #RRGGBB, par exemple #1E3A8A.");
    QVERIFY(ecran->findChildren<QLabel*>().end() !=
            std::find_if(ecran->findChildren<QLabel*>().begin(), ecran->findChildren<QLabel*>().end(),
                         [&](QLabel* l) { return l->text() == erreurFormat && estVisible(l); }));
    // An incomplete code does not move the choice: the last valid colour stays marked while the
    // error is displayed.
    QVERIFY(choisie("166534"));
    // The whole document is kept for comparison, so the refused save must leave every key alone,
    // not just the colour.
    const Carte avant = boutique();
    enregistrer();
    QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("messageErreur"))->text(),
             QStringLiteral("Le code couleur des documents est invalide (format #RRGGBB)."));
    QCOMPARE(boutique(), avant);

    saisir(QStringLiteral("champCouleur"), QString());
    // Lower case and no hash: the code still finds its swatch, and the save below stores it in
    // full form as "#A93226".
    saisir(QStringLiteral("champCouleur"), QStringLiteral("a93226"));
    QVERIFY(choisie("A93226"));
    auto* defilement = ecran->findChild<QScrollArea*>(QStringLiteral("defilementFacturation"));
    // Scrolls for the screenshot only. The subtraction may give a negative value, which the scroll
    // bar brings back into its range.
    defilement->verticalScrollBar()->setValue(
        defilement->widget()
            ->mapTo(defilement->widget(), ecran->findChild<QWidget*>(QStringLiteral("champCouleur"))->pos())
            .y() -
        200);
    capturerEcran(ecran, QStringLiteral("infos_facturation_couleur"));
    enregistrer();
    QCOMPARE(infos().valeur(QStringLiteral("couleur_documents")), Valeur("#A93226"));

    ecran->findChild<QAbstractButton*>(QStringLiteral("boutonBleuDefaut"))->click();
    QCOMPARE(champ->texte(), QString());
    QVERIFY(choisie("1E3A8A"));
    enregistrer();
    // The default blue is stored as the absence of the key, not as "#1E3A8A".
    QVERIFY(!infos().contient(QStringLiteral("couleur_documents")));
}

void TestInfosFacturation::tauxDeTva_data()
{
    // QFETCH looks columns up by name and type, so these strings must match the variable names in
    // tauxDeTva().
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<std::optional<double>>("enregistre"); // none: refused
    // An empty rate is accepted and counts as 0, even with VAT switched on.
    QTest::newRow("vide") << QString() << std::optional<double>(0);
    QTest::newRow("virgule") << QStringLiteral("19,25") << std::optional<double>(19.25);
    QTest::newRow("cent") << QStringLiteral("100") << std::optional<double>(100);
    // The upper bound is inclusive: 100 in the row above is stored, 100,5 is refused. The comma is
    // read as a decimal point, as in 19,25, so the refusal comes from the range.
    QTest::newRow("au-dela") << QStringLiteral("100,5") << std::optional<double>();
}

void TestInfosFacturation::tauxDeTva()
{
    QFETCH(QString, saisie);
    QFETCH(std::optional<double>, enregistre);
    auto* ecran = ouvrir();
    // The seeded shop has no VAT settings and the box starts off, so one click switches VAT on.
    ecran->findChild<QCheckBox*>(QStringLiteral("caseTvaActive"))->click();
    saisir(QStringLiteral("champTauxTva"), saisie);
    enregistrer();
    const Valeur tva = boutique().valeur(QStringLiteral("config_tva"));
    if (!enregistre) {
        QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("messageErreur"))->text(),
                 QStringLiteral("Le taux de TVA par défaut doit être un nombre entre 0 et 100."));
        QVERIFY(!tva.estCarte());
        // The billing map is the first thing a save writes. Its absence shows that the rate is
        // checked before the first write, so a bad rate does not leave half a save behind.
        QVERIFY(!boutique().contient(QStringLiteral("infos_facturation")));
        return;
    }
    QVERIFY(tva.estCarte());
    QCOMPARE(tva.carte().valeur(QStringLiteral("tva_active")), Valeur(true));
    // Compared as a real number, so the row for 100 passes whether the store holds an integer or a
    // real.
    QCOMPARE(Nombre::depuisValeur(tva.carte().valeur(QStringLiteral("taux_defaut"))).versReel(), *enregistre);
}

void TestInfosFacturation::paysNonReconnuEtSecteur()
{
    // A country name with no code, as the list cannot match it; the sector is there to see that a
    // save does not drop it.
    semerBoutique(Carte{{"pays", "Atlantide"}, {"secteur_id", "sect-1"}});
    auto* ecran = ouvrir();
    auto* note = ecran->findChild<QLabel*>(QStringLiteral("notePaysNonReconnu"));
    QVERIFY(estVisible(note));
    QCOMPARE(note->text(), QStringLiteral("Pays enregistré : « Atlantide » — non reconnu. Choisissez un pays "
                                          "dans la liste pour le corriger."));
    auto* pays = ecran->findChild<QComboBox*>(QStringLiteral("listePays"));
    // Index -1 means that nothing is selected. Falling back to the first entry would make the next
    // save replace the stored country unasked.
    QCOMPARE(pays->currentIndex(), -1);
    enregistrer();
    QCOMPARE(boutique().valeur(QStringLiteral("pays")), Valeur("Atlantide"));
    // With no choice made, the name stays as it was and no code is invented for it.
    QVERIFY(!boutique().contient(QStringLiteral("pays_code")));
    QCOMPARE(boutique().valeur(QStringLiteral("secteur_id")), Valeur("sect-1"));

    pays->setCurrentIndex(pays->findData(QStringLiteral("CM")));
    QVERIFY(!estVisible(note));
    enregistrer();
    QCOMPARE(boutique().valeur(QStringLiteral("pays_code")), Valeur("CM"));
    // Name and code are written together: the name is the text of the entry whose data is CM, so
    // the two cannot disagree.
    QCOMPARE(boutique().valeur(QStringLiteral("pays")), Valeur(pays->currentText()));
}

void TestInfosFacturation::modePrixVerrouille()
{
    // The integer 18 must be shown as "18", without decimals.
    semerBoutique(Carte{{"config_tva", Carte{{"tva_active", true},
                                             {"mode_prix", "ttc"},
                                             {"taux_defaut", 18},
                                             {"mode_prix_verrouille", true}}}});
    auto* ecran = ouvrir();
    auto* mode = ecran->findChild<QComboBox*>(QStringLiteral("listeModePrix"));
    QVERIFY(!mode->isEnabled());
    QCOMPARE(ecran->findChild<AppTextField*>(QStringLiteral("champTauxTva"))->texte(), QStringLiteral("18"));
    // Searches the labels by the start of their text, and counts a match only when it is visible,
    // since a hidden note may still exist.
    const auto noteVerrou = [&] {
        for (QLabel* l : ecran->findChildren<QLabel*>())
            if (l->text().startsWith(QStringLiteral("Le mode de prix est verrouillé : ")) && estVisible(l))
                return true;
        return false;
    };
    QVERIFY(noteVerrou());
    // The lock covers the price mode alone: the rate can still be changed, and the save must carry
    // the mode and the lock over unchanged.
    saisir(QStringLiteral("champTauxTva"), QStringLiteral("19,25"));
    enregistrer();
    const Carte tva = boutique().valeur(QStringLiteral("config_tva")).carte();
    QCOMPARE(tva.valeur(QStringLiteral("mode_prix")), Valeur("ttc"));
    QCOMPARE(tva.valeur(QStringLiteral("taux_defaut")), Valeur(19.25));
    QCOMPARE(tva.valeur(QStringLiteral("mode_prix_verrouille")), Valeur(true));
    // Checked again after the save, which must not unlock the list when the form takes the stored
    // values back.
    QVERIFY(!mode->isEnabled());
    QVERIFY(noteVerrou());
}

void TestInfosFacturation::cachetEtSloganBlanc()
{
    // A stamp stored with its display off; a slogan of spaces has no row.
    semerBoutique(Carte{{"infos_facturation", Carte{{"cachet_url", "http://127.0.0.1:1/cachet.jpg"},
                                                    {"afficher_cachet", false},
                                                    {"slogan", "   "}}}});
    auto* ecran = ouvrir();
    auto* caseCachet = ecran->findChild<QCheckBox*>(QStringLiteral("caseAfficherCachet"));
    QVERIFY(estVisible(caseCachet));
    QVERIFY(!caseCachet->isChecked());
    QVERIFY(!ecran->findChild<QCheckBox*>(QStringLiteral("affichage_ticket_slogan")));
    const auto aucunElement = [&] {
        for (QLabel* l : ecran->findChildren<QLabel*>())
            if (l->text().startsWith(QStringLiteral("Renseignez au moins un élément ci-dessus")) &&
                estVisible(l))
                return true;
        return false;
    };
    // The stamp does not count as an element to display: it is stored here, yet the hint asking
    // for at least one element is visible.
    QVERIFY(aucunElement());
    // The slogan's box appears as the text is typed, before any save, and the hint goes at the
    // same time.
    saisir(QStringLiteral("champSlogan"), QStringLiteral("Toujours frais"));
    QVERIFY(ecran->findChild<QCheckBox*>(QStringLiteral("affichage_ticket_slogan")));
    QVERIFY(!aucunElement());
    caseCachet->click();
    enregistrer();
    QCOMPARE(infos().valeur(QStringLiteral("afficher_cachet")), Valeur(true));
    QCOMPARE(infos().valeur(QStringLiteral("slogan")), Valeur("Toujours frais"));
}

void TestInfosFacturation::chargementEnEchecPuisReessai()
{
    // A billing map of the wrong kind ends its stream with an error: the load says so and offers a retry.
    semerBoutique(Carte{{"infos_facturation", "illisible"}});
    // Not done through ouvrir(), which waits for the save button or the restricted notice; here
    // the error takes their place.
    [&] { QTRY_VERIFY(profilCourant(m_c->lire(currentUserProfileProvider))); }();
    m_ecran = std::make_unique<InfosFacturationScreen>(*m_c);
    m_ecran->resize(1366, 768);
    m_ecran->show();
    QTRY_VERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("erreurChargement")));
    QVERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("erreurChargement"))
                ->text()
                .startsWith(QStringLiteral("Erreur : ")));
    // With no save button, a record that could not be read cannot be overwritten from the form.
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("boutonEnregistrer")));

    // The stored map is repaired before the click, so the retry reads valid data and the form
    // opens with "A1".
    semerBoutique(Carte{{"infos_facturation", Carte{{"siret_nui", "A1"}}}});
    m_ecran->findChild<QAbstractButton*>(QStringLiteral("reessayerChargement"))->click();
    QTRY_VERIFY(m_ecran->findChild<AppTextField*>(QStringLiteral("champSiret")));
    QCOMPARE(m_ecran->findChild<AppTextField*>(QStringLiteral("champSiret"))->texte(), QStringLiteral("A1"));
}

void TestInfosFacturation::accesRestreint()
{
    // This right opens the till settings but not the billing screen, so the employee must get the
    // notice instead of the form.
    m_env->nouvelEmploye(m_boutique,
                         Carte{{"administration_boutique", Carte{{"modifier_parametres_caisse", true}}}});
    // A new container, so that the profile is read afresh for the employee and not kept from the
    // owner. No screen is open yet, so the old container can be replaced at once.
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    auto* ecran = ouvrir();
    QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))->text(),
             QStringLiteral("— Accès restreint —"));
    QVERIFY(!ecran->findChild<QWidget*>(QStringLiteral("boutonEnregistrer")));
}

void TestInfosFacturation::deviseRefuseeGardeLesEcrituresPrecedentes()
{
    auto* ecran = ouvrir();
    saisir(QStringLiteral("champSiret"), QStringLiteral("M99"));
    saisir(QStringLiteral("champVille"), QStringLiteral("Kribi"));
    auto* type = ecran->findChild<QComboBox*>(QStringLiteral("listeTypeImprimante"));
    type->setCurrentIndex(type->findData(QStringLiteral("a4_ordinaire")));
    auto* devises = ecran->findChild<QComboBox*>(QStringLiteral("listeDevises"));
    QTRY_COMPARE(devises->count(), 2);
    devises->setCurrentIndex(devises->findData(QStringLiteral("EUR")));
    const QString chemin = QStringLiteral("boutiques/") + m_boutique;
    m_env->session().backend().serveur().executer([chemin](ServeurBackend& s) {
        // The hook stays in the rules after this call returns, which is why the path is captured
        // by value.
        s.services().regles()->definirRefusEcritureEssai(
            [chemin](const QString& c, const std::optional<Carte>& avant, const std::optional<Carte>& apres) {
                const QString cle = QStringLiteral("devise_code");
                // True refuses the write. Only a change of devise_code in this shop's document is
                // refused; other documents, and writes without a state before or after, go
                // through.
                return c == chemin && avant && apres && avant->valeur(cle) != apres->valeur(cle);
            });
    });
    enregistrer();
    const QString erreur = ecran->findChild<QLabel*>(QStringLiteral("messageErreur"))->text();
    // "Erreur : " is 9 characters long, so a longer text means that a reason follows the prefix.
    QVERIFY2(erreur.startsWith(QStringLiteral("Erreur : ")) && erreur.size() > 9, qPrintable(erreur));
    QVERIFY(!estVisible(ecran->findChild<QLabel*>(QStringLiteral("messageSucces"))));
    // The writes of a save are separate and are not undone: the billing map, the address and the
    // printer, written before the currency, keep their new values.
    QCOMPARE(infos().valeur(QStringLiteral("siret_nui")), Valeur("M99"));
    QCOMPARE(boutique().valeur(QStringLiteral("ville")), Valeur("Kribi"));
    QCOMPARE(boutique()
                 .valeur(QStringLiteral("config_impression"))
                 .carte()
                 .valeur(QStringLiteral("type_imprimante")),
             Valeur("a4_ordinaire"));
    QVERIFY(boutique().valeur(QStringLiteral("devise_code")) != Valeur("EUR"));
    // An empty function removes the refusal.
    m_env->session().backend().serveur().executer(
        [](ServeurBackend& s) { s.services().regles()->definirRefusEcritureEssai({}); });
}

void TestInfosFacturation::ordreDesEcritures()
{
    auto* ecran = ouvrir();
    saisir(QStringLiteral("champVille"), QStringLiteral("Limbé"));
    ecran->findChild<QCheckBox*>(QStringLiteral("caseTvaActive"))->click();
    saisir(QStringLiteral("champTauxTva"), QStringLiteral("18"));
    // Each write of the shop document, by the keys it changes; none is refused.
    auto ecritures = std::make_shared<QList<QStringList>>();
    const QString chemin = QStringLiteral("boutiques/") + m_boutique;
    // The hook outlives this call, so it shares ownership of the list with the test.
    m_env->session().backend().serveur().executer([chemin, ecritures](ServeurBackend& s) {
        s.services().regles()->definirRefusEcritureEssai(
            [chemin, ecritures](const QString& c, const std::optional<Carte>& avant,
                                const std::optional<Carte>& apres) {
                if (c != chemin || !avant || !apres)
                    return false;
                QStringList cles;
                // Walks the keys after the write, so a key that a write removes is not listed. The
                // contient() test catches a key added with an empty value: region is left blank
                // and still has to appear in the second write.
                for (const auto& [cle, valeur] : *apres)
                    if (avant->valeur(cle) != valeur || !avant->contient(cle))
                        cles.append(cle);
                // Sorted so that the exact comparison below does not depend on the order of the
                // map.
                cles.sort();
                ecritures->append(cles);
                return false;
            });
    });
    enregistrer();
    m_env->session().backend().serveur().executer(
        [](ServeurBackend& s) { s.services().regles()->definirRefusEcritureEssai({}); });
    QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("messageSucces"))->text(),
             QStringLiteral("Paramètres enregistrés."));
    // One write per group, in a fixed order. A currency refused at the end therefore leaves four
    // groups stored, as the previous test relies on.
    QCOMPARE(ecritures->size(), 5);
    const auto audite = [&](int i) {
        return ecritures->at(i).contains(QStringLiteral("auteur_id")) ||
               ecritures->at(i).contains(QStringLiteral("modif_timestamp"));
    };
    QVERIFY(ecritures->at(0).contains(QStringLiteral("infos_facturation")));
    // Compared exactly, unlike the others: the address write changes these three keys and carries
    // no author or time.
    QCOMPARE(ecritures->at(1), (QStringList{"adresse_precise", "region", "ville"}));
    QVERIFY(!audite(1));
    QVERIFY(ecritures->at(2).contains(QStringLiteral("config_tva")));
    QVERIFY(ecritures->at(3).contains(QStringLiteral("config_impression")));
    QVERIFY(ecritures->at(4).contains(QStringLiteral("devise_code")));
}

void TestInfosFacturation::controlesInactifsPendantEnregistrement()
{
    // A stored stamp is needed for the stamp field to have a delete button to check.
    semerBoutique(Carte{{"infos_facturation", Carte{{"cachet_url", "http://127.0.0.1:1/cachet.jpg"}}}});
    ouvrir();
    auto* bouton = m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonPrincipal"));
    // Clicked directly, because enregistrer() returns only when the save has ended. No events are
    // processed between the click and the checks, so the save is still running when they are made.
    bouton->click();
    QVERIFY(m_ecran->enregistrementEnCours());
    QVERIFY(!bouton->isVisible());
    for (const char* champ : {"boutiqueLogoField", "boutiqueCachetField"}) {
        auto* c = m_ecran->findChild<QWidget*>(QLatin1String(champ));
        QVERIFY2(c, champ);
        for (const char* b : {"boutonGalerie", "boutonCamera"})
            QVERIFY2(!c->findChild<QWidget*>(QLatin1String(b))->isEnabled(), b);
    }
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("boutiqueCachetField"))
                 ->findChild<QWidget*>(QStringLiteral("boutonSupprimerPhoto"))
                 ->isEnabled());
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("champSiret"))->isEnabled());
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("listeDevises"))->isEnabled());
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("pastille_166534"))->isEnabled());
    // The printer button exists only when its route is registered; when present it stays usable
    // during a save.
    if (auto* imprimante = m_ecran->findChild<QWidget*>(QStringLiteral("boutonImprimante")))
        QVERIFY(imprimante->isEnabled());
    QTRY_VERIFY(!m_ecran->enregistrementEnCours());
    QVERIFY(m_ecran->findChild<QWidget*>(QStringLiteral("champSiret"))->isEnabled());
}

// Supplies main() with the application object. The moc include after it is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestInfosFacturation)
#include "test_infos_facturation.moc"
