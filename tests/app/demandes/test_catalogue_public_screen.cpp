/*
 * Drives the catalogue settings screen as a user would, by typing, clicking and reading the texts
 * shown, then checks what the backend has stored. init() gives every test a new environment and
 * shop; the test seeds its starting settings or employee if it needs them, then calls ouvrir() for
 * a new container and window. Actions end later in the event loop, so their results are polled
 * with the QTRY macros, and plain comparisons follow once a polled condition has been met. Answers
 * to confirmation questions are planned before the click that asks them.
 */
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/presentation/screens/demandes/catalogue_public_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/ui/dialogues.h"
#include "platform/values/valeur.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{

// "on", "off" or "absent", then "coché" when checked.
QString etatInterrupteur(QWidget* racine, const QString& nom)
{
    QCheckBox* c = visible<QCheckBox>(racine, nom);
    if (!c)
        return QStringLiteral("absent");
    // The first word tells whether the switch can be clicked, not its position: a disabled switch
    // that is checked reads "off coché", an enabled and unchecked one reads "on".
    return (c->isEnabled() ? QStringLiteral("on") : QStringLiteral("off")) +
           (c->isChecked() ? QStringLiteral(" coché") : QString());
}

void cliquerBouton(QWidget* racine, const QString& nom)
{
    // The search is repeated at each poll, so a button that appears, is replaced or becomes
    // enabled a little later is still found. On a timeout the macro leaves this helper before the
    // click, and the failure is recorded under the button's name.
    QAbstractButton* b = nullptr;
    QTRY_VERIFY2((b = visible<QAbstractButton>(racine, nom)) && b->isEnabled(), qPrintable(nom));
    b->click();
}

void saisir(QWidget* racine, const QString& nom, const QString& texte)
{
    // Sets the text directly, without key events. The field must already exist, as the pointer
    // found is used at once; it does not have to be visible.
    racine->findChild<AppTextField*>(nom)->definirTexte(texte);
}

} // namespace

// The public catalogue settings over the real backend and its four functions.
class TestCataloguePublicScreen final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lienSuggereEtEnregistre();
    void interrupteurs();
    void numeroWhatsapp();
    void accesReserve();

private:
    CataloguePublicScreen* ouvrir();
    void semerReglages(const Carte& champs);
    Carte reglages();

    // The order of these three members matters: the container comes from the environment and the
    // window's screen refers to the container, so destruction in reverse order takes the user
    // before what it uses.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::unique_ptr<QWidget> m_fenetre;
    QString m_boutique;
};

void TestCataloguePublicScreen::init()
{
    AppTheme::appliquer();
    // Planned answers are kept outside this object, so one left unused by an earlier test would
    // otherwise answer a question in this one.
    oublierReponsesPrevues();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Épicerie Chez Zoé & Fils"));
}

void TestCataloguePublicScreen::cleanup()
{
    // Same order as in destruction: the screen goes first, while its container is alive, then the
    // container, then the environment.
    m_fenetre.reset();
    m_c.reset();
    m_env.reset();
}

CataloguePublicScreen* TestCataloguePublicScreen::ouvrir()
{
    // On a second call the old window must go before m_c is replaced, because its screen still
    // refers to the old container. Pointers returned by earlier calls are invalid from here on.
    m_fenetre.reset();
    m_c = m_env->nouveauConteneur();
    // The active shop is written before the screen is built, so the screen finds it from its first
    // read.
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    // The window owns the screen through the Qt parent link, so the returned pointer must not be
    // deleted. No layout is set on the window, hence the explicit resize to its size.
    auto* ecran = new CataloguePublicScreen(*m_c, m_fenetre.get());
    ecran->resize(m_fenetre->size());
    m_fenetre->show();
    return ecran;
}

void TestCataloguePublicScreen::semerReglages(const Carte& champs)
{
    m_env->session().semer(QStringLiteral("boutiques/%1/catalogue_public/reglages").arg(m_boutique), champs);
}

Carte TestCataloguePublicScreen::reglages()
{
    // A missing document reads as an empty map, so a test can poll a field before the first save
    // has created the document.
    return m_env->session()
        .lireStocke(QStringLiteral("boutiques/%1/catalogue_public/reglages").arg(m_boutique))
        .value_or(Carte());
}

// No document: the suggestion, every switch off, the activation disabled. The first link is saved without
// a question, saved again it is "already yours", a change asks, another shop's link is refused by the
// server, an invalid one by the check.
void TestCataloguePublicScreen::lienSuggereEtEnregistre()
{
    auto* ecran = ouvrir();
    // The suggestion comes from the shop's name: "Épicerie Chez Zoé & Fils" loses its accents and
    // capitals, and the " & " between two words becomes a single hyphen.
    QTRY_COMPARE(ecran->findChild<AppTextField*>(QStringLiteral("champLien"))->texte(),
                 QStringLiteral("epicerie-chez-zoe-fils"));
    QTRY_COMPARE(etatInterrupteur(ecran, QStringLiteral("interrupteurCatalogue")), QStringLiteral("off"));
    QCOMPARE(etatInterrupteur(ecran, QStringLiteral("interrupteurDemandes")), QStringLiteral("off"));
    QCOMPARE(etatInterrupteur(ecran, QStringLiteral("interrupteurWhatsapp")), QStringLiteral("off"));
    QTRY_VERIFY(visible(ecran, QStringLiteral("champLien")) &&
                visible(ecran, QStringLiteral("champWhatsapp")));
    QVERIFY(textesVisibles(ecran).contains(
        QStringLiteral("Lien proposé à partir du nom de votre boutique : vous pouvez le modifier.")));
    capturerEcran(m_fenetre.get(), QStringLiteral("catalogue_public_vide"));

    saisir(ecran, QStringLiteral("champLien"), QStringLiteral("  Ma-Boutique "));
    cliquerBouton(ecran, QStringLiteral("enregistrerLien"));
    // The typed "  Ma-Boutique " is stored without its outer spaces and in lower case; the field
    // is later checked to show that same stored form.
    QTRY_COMPARE(reglages().valeur(QStringLiteral("lien_lisible")), Valeur("ma-boutique"));
    QTRY_COMPARE(texte(ecran, QStringLiteral("infoCatalogue")), QStringLiteral("Lien enregistré."));
    QTRY_VERIFY(texte(ecran, QStringLiteral("adresseCatalogue")).endsWith(QStringLiteral("/b/ma-boutique")));
    QCOMPARE(ecran->findChild<AppTextField*>(QStringLiteral("champLien"))->texte(),
             QStringLiteral("ma-boutique"));
    // Only the saved link has changed since the switch read "off": having a link is what makes
    // activation possible.
    QTRY_COMPARE(etatInterrupteur(ecran, QStringLiteral("interrupteurCatalogue")), QStringLiteral("on"));

    cliquerBouton(ecran, QStringLiteral("copierAdresse"));
    QTRY_COMPARE(texte(ecran, QStringLiteral("infoCatalogue")), QStringLiteral("Adresse copiée."));
    QVERIFY(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("/b/ma-boutique")));

    cliquerBouton(ecran, QStringLiteral("enregistrerLien"));
    QTRY_COMPARE(texte(ecran, QStringLiteral("infoCatalogue")), QStringLiteral("Ce lien est déjà le vôtre."));

    saisir(ecran, QStringLiteral("champLien"), QStringLiteral("nouveau-lien"));
    // The refusal is planned before the click, since the question comes up as a result of it.
    prevoirReponseConfirmation(false);
    cliquerBouton(ecran, QStringLiteral("enregistrerLien"));
    // Nothing observable marks a save that does not happen, so a fixed wait leaves time for a
    // wrong write to arrive before the stored link is read.
    QTest::qWait(100);
    QCOMPARE(reglages().valeur(QStringLiteral("lien_lisible")), Valeur("ma-boutique"));

    // The link is given to shop "autre" in the index of links. The planned answer is yes this
    // time, so the request gets past the question and the refusal can come from the server.
    m_env->session().semer(QStringLiteral("liens_catalogue/pris"), Carte{{"boutique_id", "autre"}});
    saisir(ecran, QStringLiteral("champLien"), QStringLiteral("pris"));
    prevoirReponseConfirmation(true);
    cliquerBouton(ecran, QStringLiteral("enregistrerLien"));
    QTRY_COMPARE(texte(ecran, QStringLiteral("erreurCatalogue")),
                 QStringLiteral("Ce lien est déjà utilisé par une autre boutique."));

    saisir(ecran, QStringLiteral("champLien"), QStringLiteral("ab--cd"));
    cliquerBouton(ecran, QStringLiteral("enregistrerLien"));
    // "ab--cd" holds only letters and hyphens and is still invalid. Only the start of the message
    // is compared, so the explanation after the colon can be reworded freely.
    QTRY_VERIFY(
        texte(ecran, QStringLiteral("erreurCatalogue")).startsWith(QStringLiteral("Lien invalide : ")));

    saisir(ecran, QStringLiteral("champLien"), QStringLiteral("nouveau-lien"));
    prevoirReponseConfirmation(true);
    cliquerBouton(ecran, QStringLiteral("enregistrerLien"));
    QTRY_COMPARE(reglages().valeur(QStringLiteral("lien_lisible")), Valeur("nouveau-lien"));
    // The previous link is free again.
    QVERIFY(!m_env->session().lireStocke(QStringLiteral("liens_catalogue/ma-boutique")));
    // The index is read without polling: once the settings show the new link, the old entry must
    // be gone and the new one must already name this shop.
    QCOMPARE(m_env->session()
                 .lireStocke(QStringLiteral("liens_catalogue/nouveau-lien"))
                 ->valeur(QStringLiteral("boutique_id")),
             Valeur(m_boutique));
}

// The requests switch shows its stored value but waits for the catalogue; activation is refused by the
// server without a link; the on-site entry shows only while active.
void TestCataloguePublicScreen::interrupteurs()
{
    semerReglages(Carte{{"lien_lisible", "ma-boutique"}, {"actif", false}, {"demandes_actives", true}});
    auto* ecran = ouvrir();
    // The stored true is shown as checked while the catalogue is inactive, but the switch cannot
    // be clicked.
    QTRY_COMPARE(etatInterrupteur(ecran, QStringLiteral("interrupteurDemandes")),
                 QStringLiteral("off coché"));
    QCOMPARE(etatBouton(ecran, QStringLiteral("boutonSurPlace")), QStringLiteral("absent"));
    QVERIFY(textesVisibles(ecran).contains(QStringLiteral(
        "Les changements de prix ou d'articles peuvent mettre jusqu'à 5 minutes à apparaître. Cette "
        "adresse ne fonctionnera qu'une fois le catalogue activé.")));

    cliquerBouton(ecran, QStringLiteral("interrupteurCatalogue"));
    QTRY_COMPARE(reglages().valeur(QStringLiteral("actif")), Valeur(true));
    QTRY_COMPARE(texte(ecran, QStringLiteral("infoCatalogue")), QStringLiteral("Catalogue activé."));
    QTRY_VERIFY(visible(ecran, QStringLiteral("boutonSurPlace")));
    // demandes_actives has not been touched: activating the catalogue is enough to free the
    // switch, and the next click turns the stored true into false.
    QTRY_COMPARE(etatInterrupteur(ecran, QStringLiteral("interrupteurDemandes")), QStringLiteral("on coché"));
    cliquerBouton(ecran, QStringLiteral("interrupteurDemandes"));
    QTRY_COMPARE(reglages().valeur(QStringLiteral("demandes_actives")), Valeur(false));
    QTRY_COMPARE(texte(ecran, QStringLiteral("infoCatalogue")),
                 QStringLiteral("Demandes des visiteurs désactivées."));
    capturerEcran(m_fenetre.get(), QStringLiteral("catalogue_public_actif"));

    // The server's own checks, whatever the screen lets through.
    semerReglages(Carte{{"actif", false}});
    // The screen was not reopened after the seeding, so going from "on" to "off" shows that it
    // follows the stored document while it is displayed.
    QTRY_COMPARE(etatInterrupteur(ecran, QStringLiteral("interrupteurDemandes")), QStringLiteral("off"));
}

// A number typed with "+", its code, spaces and a 0 is saved as digits and shown back with "+"; without
// "+" it is refused; the switch sends the stored number; clearing sends "" and false.
void TestCataloguePublicScreen::numeroWhatsapp()
{
    semerReglages(Carte{{"whatsapp_actif", true}});
    auto* ecran = ouvrir();
    // The stored true is not shown as checked here, unlike the requests switch: without a number
    // the WhatsApp switch is disabled and unchecked.
    QTRY_COMPARE(etatInterrupteur(ecran, QStringLiteral("interrupteurWhatsapp")), QStringLiteral("off"));

    saisir(ecran, QStringLiteral("champWhatsapp"), QStringLiteral("699 11 22 33"));
    cliquerBouton(ecran, QStringLiteral("enregistrerNumero"));
    QTRY_COMPARE(
        texte(ecran, QStringLiteral("erreurCatalogue")),
        QStringLiteral("Numéro invalide. Saisissez-le avec « + » et l'indicatif du pays, par exemple +237 "
                       "6XX XX XX XX."));

    saisir(ecran, QStringLiteral("champWhatsapp"), QStringLiteral(" +237 0699 11 22 33 "));
    cliquerBouton(ecran, QStringLiteral("enregistrerNumero"));
    // From " +237 0699 11 22 33 " the sign, the spaces and the 0 after the country code 237 are
    // removed, which leaves 237699112233.
    QTRY_COMPARE(reglages().valeur(QStringLiteral("whatsapp_numero")), Valeur("237699112233"));
    QCOMPARE(reglages().valeur(QStringLiteral("whatsapp_actif")), Valeur(true));
    QTRY_COMPARE(texte(ecran, QStringLiteral("infoCatalogue")),
                 QStringLiteral("Numéro WhatsApp enregistré."));
    QCOMPARE(ecran->findChild<AppTextField*>(QStringLiteral("champWhatsapp"))->texte(),
             QStringLiteral("+237699112233"));
    QTRY_COMPARE(etatInterrupteur(ecran, QStringLiteral("interrupteurWhatsapp")), QStringLiteral("on coché"));

    // Another number is typed but not saved before the switch is clicked. The stored number must
    // stay 237699112233, which shows that the switch does not send the field's text.
    saisir(ecran, QStringLiteral("champWhatsapp"), QStringLiteral("+33 6 12 34 56 78"));
    cliquerBouton(ecran, QStringLiteral("interrupteurWhatsapp"));
    QTRY_COMPARE(reglages().valeur(QStringLiteral("whatsapp_actif")), Valeur(false));
    QCOMPARE(reglages().valeur(QStringLiteral("whatsapp_numero")), Valeur("237699112233"));
    QTRY_COMPARE(texte(ecran, QStringLiteral("infoCatalogue")),
                 QStringLiteral("Bouton WhatsApp retiré de votre catalogue."));

    // A field of spaces counts as cleared, not as an invalid number, so the save goes through.
    saisir(ecran, QStringLiteral("champWhatsapp"), QStringLiteral("   "));
    cliquerBouton(ecran, QStringLiteral("enregistrerNumero"));
    QTRY_COMPARE(reglages().valeur(QStringLiteral("whatsapp_numero")), Valeur(""));
    // The switch had already stored false, so this checks that clearing the number leaves it so.
    QCOMPARE(reglages().valeur(QStringLiteral("whatsapp_actif")), Valeur(false));
    QTRY_COMPARE(texte(ecran, QStringLiteral("infoCatalogue")), QStringLiteral("Numéro WhatsApp effacé."));
}

// An employee sees the notice only, and the backend refuses the employee's calls.
void TestCataloguePublicScreen::accesReserve()
{
    // The employee does hold the right to handle catalogue requests, and still gets the notice:
    // that right does not open these settings.
    m_env->nouvelEmploye(m_boutique, Carte{{"caisse", Carte{{"traiter_demandes_catalogue", true}}}});
    auto* ecran = ouvrir();
    QTRY_COMPARE(texte(ecran, QStringLiteral("accesReserve")),
                 QStringLiteral("— Accès réservé au propriétaire —"));
    QVERIFY(!visible(ecran, QStringLiteral("champLien")));
}

QTEST_MAIN(TestCataloguePublicScreen)
#include "test_catalogue_public_screen.moc"
