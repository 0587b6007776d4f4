/*
 * Drives the network settings screen and the rate scale screen through their widgets against a
 * backend session, checking both what is displayed and what ends up stored. A test signs an
 * account in, seeds documents, opens a screen in a new window, then finds fields, buttons and
 * labels by object name and acts on them as a user would. Loads and saves finish asynchronously,
 * so the tests poll with a timeout for a widget or a text before asserting what depends on it.
 * Window, container and environment are rebuilt for each test and released in the reverse order of
 * their making.
 */
#include <memory>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "app/data/repositories/reseau/reseau_repository.h"
#include "app/presentation/screens/reseau/bareme_reseau_screen.h"
#include "app/presentation/screens/reseau/config_reseau_pays_editeur.h"
#include "app/presentation/screens/reseau/config_reseau_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/money/premiere_valeur.h"
#include "tests/app/session/session_backend.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{

// Builds the two-key map in which a fee is stored, so that seeding and comparing share one shape:
// regle("montant_fixe", 150) gives type "montant_fixe" and valeur 150.
Carte regle(const char* type, Valeur valeur)
{
    return Carte{{"type", type}, {"valeur", std::move(valeur)}};
}

} // namespace

// The network parameters and the rate scale on the real backend, an administrator (or an actor) signed in.
class TestConfigReseauScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void init();
    void cleanup();
    void valeursLues();
    void enregistrementGlobal();
    void lectureImpossible();
    void surchargeDUnPays();
    void baremeDeLActeur();

private:
    template <typename Ecran> Ecran* ouvrir();
    // Gives null when visible() finds nothing under this name or finds another kind of widget. The
    // tests poll on that null while a screen loads, and assert on it to show that a field is
    // absent.
    AppTextField* champ(const QString& nom) const
    {
        return qobject_cast<AppTextField*>(visible(m_fenetre.get(), nom));
    }
    void saisir(const QString& nom, const QString& valeur);
    void cliquer(const QString& nom);
    void choisirPays(const QString& code);

    // Declared in order of dependency: members are destroyed in reverse, so the window still goes
    // before the container, and the container before the environment, if cleanup() did not run.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<QWidget> m_fenetre;
};

void TestConfigReseauScreen::init()
{
    m_env = std::make_unique<EnvironnementBoutique>();
    m_conteneur = m_env->nouveauConteneur();
}

void TestConfigReseauScreen::cleanup()
{
    // The screen was built on the container, and the container came from the environment: each
    // must go before what it was made from.
    m_fenetre.reset();
    m_conteneur.reset();
    m_env.reset();
}

// Each call replaces the window, and the screen inside it goes too, so widget pointers kept from
// an earlier opening are dead afterwards. The new screen belongs to the window: the caller must
// not delete it.
template <typename Ecran> Ecran* TestConfigReseauScreen::ouvrir()
{
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    auto* ecran = new Ecran(*m_conteneur, m_fenetre.get());
    // The window is given no layout here, so nothing else would stretch the screen to its size.
    ecran->resize(m_fenetre->size());
    m_fenetre->show();
    return ecran;
}

void TestConfigReseauScreen::saisir(const QString& nom, const QString& valeur)
{
    AppTextField* c = champ(nom);
    // On failure the macro returns from this helper only; the calling test goes on with its next
    // line, already marked as failed.
    QVERIFY2(c, qPrintable(nom));
    // Key clicks insert at the cursor, so the old text has to go first or the new value would be
    // added to it.
    c->saisie()->clear();
    QTest::keyClicks(c->saisie(), valeur);
}

void TestConfigReseauScreen::cliquer(const QString& nom)
{
    QWidget* w = visible(m_fenetre.get(), nom);
    QVERIFY2(w, qPrintable(nom));
    // The click goes to the window at the widget's place: laid out and scrolled into view first.
    QTRY_VERIFY(w->height() > 0);
    // Goes up through all the ancestors instead of stopping at the first scroll area, so that a
    // widget inside nested areas is brought into view in each of them.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* zone = qobject_cast<QScrollArea*>(p))
            zone->ensureWidgetVisible(w);
    QTest::mouseClick(w, Qt::LeftButton);
}

// The combo box carries the country code as item data. An empty code stands for entry 0, the
// global settings, and is therefore exempt from the check that the code was found.
void TestConfigReseauScreen::choisirPays(const QString& code)
{
    auto* liste = m_fenetre->findChild<QComboBox*>(QStringLiteral("selecteurPays"));
    const int index = liste->findData(code);
    QVERIFY2(index >= 0 || code.isEmpty(), qPrintable(code));
    liste->setCurrentIndex(code.isEmpty() ? 0 : index);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand.
    emit liste->activated(liste->currentIndex());
}

// Both documents missing give the defaults; a private value is shown before the public one.
void TestConfigReseauScreen::valeursLues()
{
    m_env->session().connecterNouveauCompte(Carte{{"supra_admin", true}});
    ouvrir<ConfigReseauScreen>();
    // The fields are there only once the documents have been read, so the presence of one marks
    // the end of loading.
    QTRY_VERIFY_WITH_TIMEOUT(champ(QStringLiteral("seuilRetraitMinimum")), 15000);
    const QList<std::pair<const char*, const char*>> defauts = {
        {"seuilRetraitMinimum", "0"},    {"joursActivationBoutique", "30"},
        {"joursActiviteMinRequis", "1"}, {"fenetreActiviteJours", "30"},
        {"fraisTransfertWallet", "0"},   {"pourcentageParrainBoutique", "0"}};
    for (const auto& [nom, valeur] : defauts)
        QCOMPARE(champ(QString::fromLatin1(nom))->texte(), QString::fromLatin1(valeur));
    QCOMPARE(
        m_fenetre->findChild<QComboBox*>(QStringLiteral("type_fraisRetraitWallet"))->currentData().toString(),
        QStringLiteral("pourcentage"));
    capturerEcran(m_fenetre.get(), QStringLiteral("config_reseau_global"));

    // The same threshold is 100 in the public document and 250 in the private one, so a field
    // showing 250 can only have read the private one. The fee exists only in the public document
    // and must still show, with its type.
    m_env->session().semer(QStringLiteral("config/reseau"),
                           Carte{{"seuil_validation_automatique_enc", 100},
                                 {"frais_retrait_wallet", regle("montant_fixe", 75)}});
    m_env->session().semer(QStringLiteral("config/reseau_prive"),
                           Carte{{"seuil_validation_automatique_enc", 250}});
    // The container is the same as for the first opening, so this also checks that the documents
    // seeded since then are picked up.
    ouvrir<ConfigReseauScreen>();
    QTRY_VERIFY_WITH_TIMEOUT(champ(QStringLiteral("seuilValidationAutomatique")), 15000);
    QCOMPARE(champ(QStringLiteral("seuilValidationAutomatique"))->texte(), QStringLiteral("250"));
    QCOMPARE(champ(QStringLiteral("fraisRetraitWallet"))->texte(), QStringLiteral("75"));
    QCOMPARE(
        m_fenetre->findChild<QComboBox*>(QStringLiteral("type_fraisRetraitWallet"))->currentData().toString(),
        QStringLiteral("montant_fixe"));
}

// A save stores every field under its document name, read back by the wallet fee stream; the form's own
// refusals send nothing; the backend's refusal of a negative fee is shown.
void TestConfigReseauScreen::enregistrementGlobal()
{
    m_env->session().connecterNouveauCompte(Carte{{"admin_delegue", true}});
    ouvrir<ConfigReseauScreen>();
    QTRY_VERIFY_WITH_TIMEOUT(champ(QStringLiteral("seuilRetraitMinimum")), 15000);

    // The country editor accepts the same text for a fee (see surchargeDUnPays), so being written
    // with a comma is not in itself enough to refuse a value everywhere.
    saisir(QStringLiteral("seuilRetraitMinimum"), QStringLiteral("2,5"));
    cliquer(QStringLiteral("enregistrerConfig"));
    QCOMPARE(texte(m_fenetre.get(), QStringLiteral("erreurConfig")),
             QStringLiteral("Tous les champs doivent être des nombres valides."));
    saisir(QStringLiteral("seuilRetraitMinimum"), QStringLiteral("5000"));
    // A whole value, but written with a decimal point, which this number of days does not accept.
    // The threshold is corrected first so that this field alone causes the message.
    saisir(QStringLiteral("fenetreActiviteJours"), QStringLiteral("30.0"));
    cliquer(QStringLiteral("enregistrerConfig"));
    QCOMPARE(texte(m_fenetre.get(), QStringLiteral("erreurConfig")),
             QStringLiteral("Tous les champs doivent être des nombres valides."));
    saisir(QStringLiteral("fenetreActiviteJours"), QStringLiteral("20"));
    // The two other fields are valid again by now, so the different message comes from the check
    // on the fees.
    saisir(QStringLiteral("fraisTransfertWallet"), QStringLiteral("abc"));
    cliquer(QStringLiteral("enregistrerConfig"));
    QCOMPARE(texte(m_fenetre.get(), QStringLiteral("erreurConfig")),
             QStringLiteral("Les valeurs de frais/bonus/commission doivent être des nombres valides."));
    // Nothing was seeded in this test, so a missing document shows that no save has got through so
    // far.
    QVERIFY(!m_env->session().lireStocke(QStringLiteral("config/reseau")));

    // A negative number is still a number: the form lets it through and the refusal comes from the
    // backend. The message therefore arrives later and is polled for, while the form's own
    // refusals above are read straight after the click.
    saisir(QStringLiteral("fraisTransfertWallet"), QStringLiteral("-1"));
    cliquer(QStringLiteral("enregistrerConfig"));
    QTRY_COMPARE_WITH_TIMEOUT(
        texte(m_fenetre.get(), QStringLiteral("erreurConfig")),
        QStringLiteral("Frais de transfert de Ovami : « Valeur » ne peut pas être négatif."), 10000);
    // The refused entry stays in the field, ready to be corrected.
    QCOMPARE(champ(QStringLiteral("fraisTransfertWallet"))->texte(), QStringLiteral("-1"));

    saisir(QStringLiteral("fraisTransfertWallet"), QStringLiteral("150"));
    auto* type = m_fenetre->findChild<QComboBox*>(QStringLiteral("type_fraisTransfertWallet"));
    // Entry 1 is the fixed amount, as the stored type shows below; activated() has to be emitted
    // by hand here too.
    type->setCurrentIndex(1);
    emit type->activated(1);
    saisir(QStringLiteral("pourcentageDealer"), QStringLiteral("2.5"));
    cliquer(QStringLiteral("enregistrerConfig"));
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_fenetre.get(), QStringLiteral("succesConfig")),
                              QStringLiteral("Configuration enregistrée."), 10000);
    // One save is split over two documents: the withdrawal threshold, the transfer fee and the
    // recharge commission are read from config/reseau, the activity window and the activation days
    // from config/reseau_prive.
    const Carte reseau = m_env->session().lireStocke(QStringLiteral("config/reseau")).value();
    QCOMPARE(reseau.valeur("seuil_retrait_minimum_enc"), Valeur(5000));
    QCOMPARE(reseau.valeur("frais_transfert_wallet"), Valeur(regle("montant_fixe", 150)));
    QCOMPARE(reseau.valeur("commission_recharge_credit").carte().valeur("pourcentage_dealer"), Valeur(2.5));
    const Carte prive = m_env->session().lireStocke(QStringLiteral("config/reseau_prive")).value();
    QCOMPARE(prive.valeur("commission_creation").carte().valeur("fenetre_activite_jours"), Valeur(20));
    // This field was never touched: the save also writes the default shown in the form, 30, and
    // not just the edited fields.
    QCOMPARE(prive.valeur("jours_activation_boutique"), Valeur(30));

    // Built directly on the session's kit instead of taken from the container, so the fee is read
    // apart from anything the screen may hold.
    ReseauRepository depot(m_env->session().kit().documents(), m_env->session().kit().fonctions());
    const FraisReseau frais = premiereValeur(depot.ecouterConfigFrais());
    QCOMPARE(frais.transfert.type, QStringLiteral("montant_fixe"));
    QVERIFY(frais.transfert.valeur.identique(Nombre(150)));
}

// The parameters not readable (no administrator claim): kept on purpose, the reason and "Réessayer" instead
// of a spinner that would turn for ever.
void TestConfigReseauScreen::lectureImpossible()
{
    m_env->session().connecterNouveauCompte();
    ouvrir<ConfigReseauScreen>();
    // Only the start is compared, because the rest of the sentence is the reason of the failure,
    // which this test leaves open.
    QTRY_VERIFY_WITH_TIMEOUT(texte(m_fenetre.get(), QStringLiteral("etatConfig"))
                                 .startsWith(QStringLiteral("Impossible de lire les paramètres réseau : ")),
                             15000);
    QVERIFY(visible(m_fenetre.get(), QStringLiteral("reessayerConfig")));
    // No save button without values read: saving a form that was never loaded would replace the
    // stored settings.
    QVERIFY(!visible(m_fenetre.get(), QStringLiteral("enregistrerConfig")));
}

// A country's stored groups load as own; one switched back goes as null and leaves the document; the
// private group without a private value shows the public one; another country gets a fresh editor.
void TestConfigReseauScreen::surchargeDUnPays()
{
    SessionBackend& s = m_env->session();
    s.semer(QStringLiteral("pays/CM"), Carte{{"nom", "Cameroun"}, {"actif", true}});
    s.semer(QStringLiteral("pays/SN"), Carte{{"nom", "Sénégal"}, {"actif", true}});
    // The global values quoted by the reference lines. Only the dealer amount of the commission is
    // given, so the two other levels must read as 0 below.
    s.semer(QStringLiteral("config/reseau"),
            Carte{{"seuil_validation_automatique_enc", 777},
                  {"frais_transfert_wallet", regle("montant_fixe", 40)},
                  {"commission_creation", Carte{{"montant_dealer_enc", 5000}}}});
    s.semer(QStringLiteral("config_reseau_pays/CM"),
            Carte{{"commission_creation", Carte{{"montant_dealer_enc", 10},
                                                {"montant_superdealer_enc", 20},
                                                {"montant_distributeur_enc", 30}}},
                  {"seuil_retrait_minimum_enc", 900}});
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    ouvrir<ConfigReseauScreen>();
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_fenetre.get(), QStringLiteral("selecteurPays")), 15000);
    // Strictly above 0: findData() gives -1 until the countries have arrived, and entry 0 is the
    // global choice.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_fenetre->findChild<QComboBox*>(QStringLiteral("selecteurPays"))->findData("CM") > 0, 15000);
    choisirPays(QStringLiteral("CM"));
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_fenetre.get(), QStringLiteral("enregistrerPays")), 15000);
    QVERIFY(!visible(m_fenetre.get(), QStringLiteral("enregistrerConfig")));
    QCOMPARE(champ(QStringLiteral("commissionCreation.montantSuperdealer"))->texte(), QStringLiteral("20"));
    QCOMPARE(texte(m_fenetre.get(), QStringLiteral("reference_seuilValidationAutomatique")),
             QStringLiteral("Valeur globale actuelle : 777"));
    QCOMPARE(texte(m_fenetre.get(), QStringLiteral("reference_fraisTransfertWallet")),
             QStringLiteral("Valeur globale actuelle : montant fixe — 40"));
    QCOMPARE(texte(m_fenetre.get(), QStringLiteral("reference_commissionCreation")),
             QStringLiteral(
                 "Valeur globale actuelle : Montant dealer : 5000 • Montant super-dealer (remontée) : 0 • "
                 "Montant distributeur (remontée) : 0"));

    // Taking a group as the country's own starts it from the global value, so the field opens with
    // 777 and not empty.
    cliquer(QStringLiteral("propre_seuilValidationAutomatique"));
    QCOMPARE(champ(QStringLiteral("seuilValidationAutomatique"))->texte(), QStringLiteral("777"));
    // The group is shown as withdrawn at once; the effect on the stored document is checked after
    // the save.
    cliquer(QStringLiteral("retirer_commissionCreation"));
    QVERIFY(visible(m_fenetre.get(), QStringLiteral("retrait_commissionCreation")));
    cliquer(QStringLiteral("propre_fraisTransfertWallet"));
    QCOMPARE(m_fenetre->findChild<QComboBox*>(QStringLiteral("type_fraisTransfertWallet"))
                 ->currentData()
                 .toString(),
             QStringLiteral("montant_fixe"));
    // Here the comma is a decimal separator: "2,5" is stored as 2.5. In this editor the fee's
    // field name ends in ".valeur", while the global form uses the name of the group alone.
    saisir(QStringLiteral("fraisTransfertWallet.valeur"), QStringLiteral("2,5"));
    capturerEcran(m_fenetre.get(), QStringLiteral("config_reseau_pays"));
    cliquer(QStringLiteral("enregistrerPays"));
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_fenetre.get(), QStringLiteral("succesPays")),
                              QStringLiteral("Barème de Cameroun enregistré."), 10000);
    const Carte cm = s.lireStocke(QStringLiteral("config_reseau_pays/CM")).value();
    // One save, three outcomes: the withdrawn commission is gone, the new fee is there, and the
    // threshold of 900 that was not touched is still in place.
    QVERIFY(!cm.contient("commission_creation"));
    QCOMPARE(cm.valeur("frais_transfert_wallet"), Valeur(regle("montant_fixe", 2.5)));
    QCOMPARE(cm.valeur("seuil_retrait_minimum_enc"), Valeur(900));
    // Kept as the country's own value although it equals the global one, and written to the
    // private document of the country.
    QCOMPARE(s.lireStocke(QStringLiteral("config_reseau_pays_prive/CM"))
                 ->valeur("seuil_validation_automatique_enc"),
             Valeur(777));
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_fenetre.get(), QStringLiteral("retirer_fraisTransfertWallet")), 10000);

    choisirPays(QStringLiteral("SN"));
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_fenetre.get(), QStringLiteral("propre_seuilRetraitMinimum")), 10000);
    cliquer(QStringLiteral("propre_seuilRetraitMinimum"));
    // Typed but never saved: going to the other country and back must lose it.
    saisir(QStringLiteral("seuilRetraitMinimum"), QStringLiteral("123"));
    choisirPays(QStringLiteral("CM"));
    // Only CM has a transfer fee of its own, so this button shows that its editor has loaded and
    // replaced the one of SN.
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_fenetre.get(), QStringLiteral("retirer_fraisTransfertWallet")), 10000);
    choisirPays(QStringLiteral("SN"));
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_fenetre.get(), QStringLiteral("propre_seuilRetraitMinimum")), 10000);
    // The field exists only for a group the country owns. Its absence means that the threshold
    // follows the global value again and that the unsaved 123 is gone.
    QVERIFY(!champ(QStringLiteral("seuilRetraitMinimum")));
    // Hidden widgets are found by findChildren() too, so a count of one shows that the editors
    // left behind were destroyed and not merely hidden.
    QCOMPARE(m_fenetre->findChildren<ConfigReseauPaysEditeur*>().size(), 1);
    choisirPays(QString());
    QVERIFY(visible(m_fenetre.get(), QStringLiteral("enregistrerConfig")));
    QVERIFY(m_fenetre->findChildren<ConfigReseauPaysEditeur*>().isEmpty());
}

// The scale as the backend applies it; leaving the view and coming back asks the server again.
void TestConfigReseauScreen::baremeDeLActeur()
{
    SessionBackend& s = m_env->session();
    const QString uid = s.connecterNouveauCompte();
    s.semer(QStringLiteral("reseau/") + uid, Carte{{"uid", uid}, {"type", "dealer"}, {"statut", "actif"}});
    ouvrir<BaremeReseauScreen>();
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_fenetre.get(), QStringLiteral("derniereMaj")), 15000);
    // No configuration is stored yet: a missing date or fee reads "Non défini" instead of zero,
    // and the creation block is marked unavailable, without the badge that names its source.
    QCOMPARE(texte(m_fenetre.get(), QStringLiteral("derniereMaj")),
             QStringLiteral("Dernière mise à jour : Non défini"));
    QCOMPARE(texte(m_fenetre.get(), QStringLiteral("valeur_fraisTransfert")), QStringLiteral("Non défini"));
    QVERIFY(visible(m_fenetre.get(), QStringLiteral("indisponible_creation")));
    QVERIFY(!visible(m_fenetre.get(), QStringLiteral("badge_creation")));

    // Level 3 of the commission and the whole recharge group are left out on purpose: a missing
    // level must read "Non défini", a missing group must be shown as unavailable.
    s.semer(QStringLiteral("config/reseau"),
            Carte{{"commission_creation",
                   Carte{{"montant_dealer_enc", 5000}, {"montant_superdealer_enc", 1500.5}}},
                  {"frais_transfert_wallet", regle("montant_fixe", 150)}});
    // The window goes before propager() is called, so no screen is attached to the container at
    // that moment, as when the user leaves the view. ouvrir() alone would build the new window
    // before destroying the old one.
    m_fenetre.reset();
    m_conteneur->propager();
    ouvrir<BaremeReseauScreen>();
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_fenetre.get(), QStringLiteral("valeur_creation_niveau1")),
                              QStringLiteral("5 000 FCFA"), 15000);
    // The stored 1500.5 is displayed with a space between thousands and a decimal comma.
    QCOMPARE(texte(m_fenetre.get(), QStringLiteral("valeur_creation_niveau2")),
             QStringLiteral("1 500,5 FCFA"));
    QCOMPARE(texte(m_fenetre.get(), QStringLiteral("valeur_creation_niveau3")), QStringLiteral("Non défini"));
    QCOMPARE(texte(m_fenetre.get(), QStringLiteral("badge_creation")), QStringLiteral("Barème global"));
    QVERIFY(visible(m_fenetre.get(), QStringLiteral("noteBareme")));
    QVERIFY(visible(m_fenetre.get(), QStringLiteral("indisponible_recharge")));
    QVERIFY(!visible(m_fenetre.get(), QStringLiteral("valeur_recharge_niveau1")));
    QCOMPARE(texte(m_fenetre.get(), QStringLiteral("valeur_fraisTransfert")), QStringLiteral("150 FCFA"));
    capturerEcran(m_fenetre.get(), QStringLiteral("bareme_reseau"));

    // The actor made inactive is enough for the load to fail; the screen then shows its general
    // message, whatever the cause.
    s.semer(QStringLiteral("reseau/") + uid, Carte{{"uid", uid}, {"type", "dealer"}, {"statut", "inactif"}});
    m_fenetre.reset();
    m_conteneur->propager();
    ouvrir<BaremeReseauScreen>();
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_fenetre.get(), QStringLiteral("reessayerBareme")), 15000);
    QCOMPARE(texte(m_fenetre.get(), QStringLiteral("etatBareme")),
             QStringLiteral("Impossible de charger le barème. Vérifiez votre connexion puis réessayez."));
    // The status is restored before the retry, and the window is not reopened: the button itself
    // must ask again and bring back the fee of 150 still stored.
    s.semer(QStringLiteral("reseau/") + uid, Carte{{"uid", uid}, {"type", "dealer"}, {"statut", "actif"}});
    cliquer(QStringLiteral("reessayerBareme"));
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_fenetre.get(), QStringLiteral("valeur_fraisTransfert")),
                              QStringLiteral("150 FCFA"), 15000);
}

// Provides main() with the application object that widgets need. The moc include that follows is
// required because a class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestConfigReseauScreen)
#include "test_config_reseau_screen.moc"
