/*
 * Exercises the client list and the client form through their widgets, and confirms saved data by
 * reading the backend's store directly. One environment serves the whole run, while init() gives
 * every test function and data row a new shop, router and container, so the client files of one do
 * not show up in the next. The screens are created by hand and navigate in a router whose pages
 * are bare labels, which lets the tests compare plain locations. Loading and saving finish through
 * the event loop, so the checks that depend on them wait with the QTRY macros or attendre().
 */
#include <memory>
#include <zbar.h>

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/services/rest/configuration_rest.h"
#include "app/data/local/appareil_id_service.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/clients/clients_list_screen.h"
#include "app/presentation/screens/clients/create_client_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/clients/carte_client.h"
#include "app/presentation/widgets/dialogues/dialogue_date.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/proxy_coupure.h"
#include "tests/support/saisie_clavier.h"

namespace
{
// The text of the first QR code zbar finds in the image, empty when none.
QString lireCodeQr(const QImage& image)
{
    using namespace zbar; // its C interface, declared in that namespace for C++
    // One byte per pixel, the layout announced to zbar below as Y800.
    const QImage gris = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    // QImage pads each line to a multiple of four bytes, while zbar expects lines without gaps. At
    // a width of 250 a line takes 252 bytes, and copying the buffer whole would shift each row by
    // two more pixels.
    for (int y = 0; y < gris.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(gris.constScanLine(y)), gris.width());
    zbar_image_scanner_t* lecteur = zbar_image_scanner_create();
    zbar_image_scanner_set_config(lecteur, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* zimage = zbar_image_create();
    zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zimage, unsigned(gris.width()), unsigned(gris.height()));
    // No cleanup handler is given: zbar reads the bytes in place and does not free them, so pixels
    // must live until the image is destroyed.
    zbar_image_set_data(zimage, pixels.constData(), unsigned(pixels.size()), nullptr);
    zbar_scan_image(lecteur, zimage);
    const zbar_symbol_t* symbole = zbar_image_first_symbol(zimage);
    // The symbol and its text belong to the zbar image, so the text is copied into a QString
    // before the image goes.
    const QString texte = symbole ? QString::fromUtf8(zbar_symbol_get_data(symbole)) : QString();
    zbar_image_destroy(zimage);
    zbar_image_scanner_destroy(lecteur);
    return texte;
}
} // namespace

// The client list and form over the real backend, driven as a user would.
class TestEcransClients : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listeTriBadgesEtRecherche();
    void codeScanne_data();
    void codeScanne();
    void boutonScan_data();
    void boutonScan();
    void formulaireValidationEtCreation();
    void formulaireClientDivers();
    void ficheAbsente();
    void creationDepuisDemande();
    void liaisonCompte_data();
    void liaisonCompte();

private:
    // Writes into the shop of the current test, so init() must have set m_boutique.
    void ecrire(const QString& id, const Carte& champs)
    {
        m_env->ecrireSurServeur(QStringLiteral("boutiques/%1/clients/%2").arg(m_boutique, id), champs);
    }
    // The stored document, read on the backend past the access rules.
    Carte document(const QString& chemin)
    {
        std::optional<DocumentStocke> lu;
        const QString projet = m_env->backend().options().projet;
        // The lambda fills lu by reference and the return reads it straight away, which relies on
        // executer() coming back only after the lambda has run.
        m_env->backend().serveur().executer(
            [&](ServeurBackend& serveur) { lu = serveur.magasin().lire(projet, chemin); });
        // A missing document gives an empty map, so a comparison on one of its fields fails
        // instead of the test crashing.
        return lu ? lu->champs : Carte();
    }
    void definirIdentification(bool qr, bool carte);
    void ouvrirListe();
    QStringList idsCartes();
    CarteClient* carte(const QString& id);
    // Without an id the form creates a client; with one it edits that file. The caller owns the
    // screen.
    std::unique_ptr<CreateClientScreen>
    ouvrirFormulaire(std::optional<QString> id, std::optional<ClientPrefillDemandeCatalogue> prefill = {});
    static void remplir(QWidget& ecran, const QString& nom, const QString& texte);
    // Empty when no message bar is shown.
    static QString messageBarre(QWidget* ecran);

    // Kept from initTestCase() to the end of the run; the members below are renewed by init() or
    // by the test itself.
    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::shared_ptr<Routeur> m_routeur;
    std::unique_ptr<ClientsListScreen> m_ecran;
    QString m_boutique;
};

void TestEcransClients::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
    m_env->activerRest();
}

void TestEcransClients::init()
{
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    oublierReponsesPrevues();
    std::vector<Route> routes;
    // The path "/clients/nouveau" also fits the pattern "/clients/:clientId"; the literal route is
    // listed ahead of it.
    for (const char* motif :
         {"/clients", "/clients/nouveau", "/clients/:clientId", "/avoirs/:avoirId", "/contrats/:contratId"})
        routes.push_back(Route{QString::fromLatin1(motif), [](const EtatNavigation&) { return new QLabel; }});
    m_routeur = std::make_shared<Routeur>(std::move(routes), QStringLiteral("/clients"));
    m_routeur->demarrer();
    std::vector<Surcharge> surcharges;
    surcharges.push_back(appRouterProvider.surchargerParValeur(m_routeur));
    m_conteneur = m_env->nouveauConteneur(std::move(surcharges));
    m_boutique = m_env->nouvelleBoutique();
    // Drops the files a new shop comes with, since the tests compare the complete list of cards
    // and one of them needs a shop without clients.
    m_env->backend().retirerFichesDeDepart(m_boutique);
    // The screens take their shop from this provider, so it is set before one is created.
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    BaseDocuments& d = m_env->kit().documents();
    // The user's own document must name the shop too; it is written through the app's kit, as the
    // signed-in user, and not straight on the server.
    attendre(d.definir(d.document(QStringLiteral("utilisateurs/") + m_env->uid()),
                       Carte{{QStringLiteral("boutiques_ids"), Liste{Valeur(m_boutique)}}}));
}

void TestEcransClients::cleanup()
{
    // The screen goes before the container it was given by reference. The environment stays for
    // the next test.
    m_ecran.reset();
    m_conteneur.reset();
    m_routeur.reset();
    // liaisonCompte() moves the REST root to a proxy that ends with that function, so REST is
    // activated again for the test that follows.
    m_env->activerRest();
}

void TestEcransClients::definirIdentification(bool qr, bool carte)
{
    BaseDocuments& d = m_env->kit().documents();
    // Both flags are written together, so a row states the whole setting, the disabled side
    // included.
    attendre(d.mettreAJour(
        d.document(QStringLiteral("boutiques/") + m_boutique),
        Carte{{QStringLiteral("config_identification_client"),
               Carte{{QStringLiteral("qr_actif"), qr}, {QStringLiteral("carte_active"), carte}}}}));
}

void TestEcransClients::ouvrirListe()
{
    m_ecran = std::make_unique<ClientsListScreen>(*m_conteneur);
    m_ecran->resize(1366, 768);
    // The screen is really shown because the helpers and checks rely on isVisible(), which is
    // false for children of a hidden window.
    m_ecran->show();
}

QStringList TestEcransClients::idsCartes()
{
    QStringList ids;
    // The cards come in the order of the object tree, which the sorting test takes as the order of
    // the list. A card carries its client id as accessible name, and hidden cards do not count.
    for (CarteClient* c : m_ecran->findChildren<CarteClient*>(QStringLiteral("carteClient")))
        if (c->isVisible())
            ids.append(c->accessibleName());
    return ids;
}

// Gives null when no visible card has this id. The tests use the result directly, so they first
// wait until idsCartes() holds the expected ids.
CarteClient* TestEcransClients::carte(const QString& id)
{
    for (CarteClient* c : m_ecran->findChildren<CarteClient*>(QStringLiteral("carteClient")))
        if (c->isVisible() && c->accessibleName() == id)
            return c;
    return nullptr;
}

std::unique_ptr<CreateClientScreen>
TestEcransClients::ouvrirFormulaire(std::optional<QString> id,
                                    std::optional<ClientPrefillDemandeCatalogue> prefill)
{
    // Pushed on top of "/clients", so a form that closes brings the location back to the list. The
    // id is read here, before the next line moves it away.
    m_routeur->push(id ? QStringLiteral("/clients/") + *id : QStringLiteral("/clients/nouveau"));
    auto ecran = std::make_unique<CreateClientScreen>(*m_conteneur, std::move(id), std::move(prefill));
    ecran->resize(1366, 768);
    ecran->show();
    return ecran;
}

void TestEcransClients::remplir(QWidget& ecran, const QString& nom, const QString& texte)
{
    QLineEdit* saisie = ecran.findChild<AppTextField*>(nom)->saisie();
    saisie->clear();
    saisirTexte(saisie, texte);
}

QString TestEcransClients::messageBarre(QWidget* ecran)
{
    // The bar is searched from the window down, as it need not be a child of the screen itself.
    auto* barre = ecran->window()->findChild<BarreMessage*>();
    return barre ? barre->findChild<QLabel*>()->text() : QString();
}

// The walk-in client first with "Générique" and not openable, then by name (case counts); the search
// matches the phone and the e-mail; a tap opens the file.
void TestEcransClients::listeTriBadgesEtRecherche()
{
    // The files are written out of order. Capitals sort before small letters, so "Zoa" precedes
    // "bah"; ignoring case would give a, b, z. "Client Divers" would fall after "Atangana" by
    // name, yet must come first.
    ecrire(QStringLiteral("b"), Carte{{QStringLiteral("nom"), QStringLiteral("bah")},
                                      {QStringLiteral("statut"), QStringLiteral("bloque")}});
    ecrire(QStringLiteral("z"), Carte{{QStringLiteral("nom"), QStringLiteral("Zoa")},
                                      {QStringLiteral("prenom"), QStringLiteral("Ève")},
                                      {QStringLiteral("telephone"), QStringLiteral("+237699112233")},
                                      {QStringLiteral("email"), QStringLiteral("eve@zoa.cm")}});
    ecrire(QStringLiteral("a"), Carte{{QStringLiteral("nom"), QStringLiteral("Atangana")},
                                      {QStringLiteral("statut"), QStringLiteral("inactif")}});
    ecrire(QStringLiteral("divers"), Carte{{QStringLiteral("nom"), QStringLiteral("Client Divers")},
                                           {QStringLiteral("est_client_divers"), true}});
    ouvrirListe();
    QTRY_COMPARE(idsCartes(), (QStringList{QStringLiteral("divers"), QStringLiteral("a"), QStringLiteral("z"),
                                           QStringLiteral("b")}));
    capturerEcran(m_ecran.get(), QStringLiteral("liste_clients"));
    QVERIFY(carte(QStringLiteral("divers"))->findChild<QLabel*>(QStringLiteral("badgeGenerique")));
    QVERIFY(carte(QStringLiteral("divers"))->findChild<QLabel*>(QStringLiteral("iconeGroupe")));
    QVERIFY(!carte(QStringLiteral("divers"))->findChild<QLabel*>(QStringLiteral("puceStatut")));
    QCOMPARE(carte(QStringLiteral("b"))->findChild<QLabel*>(QStringLiteral("puceStatut"))->text(),
             QStringLiteral("bloque"));
    // The tooltip carries the full name, family name first.
    QCOMPARE(carte(QStringLiteral("z"))->findChild<QLabel*>(QStringLiteral("nomClient"))->toolTip(),
             QStringLiteral("Zoa Ève"));
    QVERIFY(m_ecran->findChild<QPushButton*>(QStringLiteral("boutonAjouterClient"))->isVisible());

    // A click on the walk-in client must leave the location unchanged.
    QTest::mouseClick(carte(QStringLiteral("divers")), Qt::LeftButton);
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/clients"));

    auto* recherche = m_ecran->findChild<QLineEdit*>(QStringLiteral("recherche"));
    QCOMPARE(recherche->placeholderText(), QStringLiteral("Rechercher un client..."));
    // "69911" lies inside the phone number and "zoa.cm" inside the e-mail. "eve" is found in the
    // e-mail as typed, whereas the first name is written with an accent.
    for (const char* texte : {"69911", "zoa.cm", "eve"}) {
        recherche->clear();
        saisirTexte(recherche, QString::fromLatin1(texte));
        QTRY_COMPARE(idsCartes(), QStringList{QStringLiteral("z")});
    }
    QTest::mouseClick(carte(QStringLiteral("z")), Qt::LeftButton);
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/clients/z"));
}

void TestEcransClients::codeScanne_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("emplacement");
    // An empty message stands for no message bar at all. A code that leads nowhere leaves the user
    // on the list.
    QTest::newRow("aucune fiche") << "INCONNU"
                                  << "Aucun client trouvé pour ce code."
                                  << "/clients";
    QTest::newRow("client Divers") << "QR-D"
                                   << "Ce code correspond au Client Divers."
                                   << "/clients";
    // This code is stored in carte_num while the walk-in's is in qr_code, so the rows cover both
    // fields.
    QTest::newRow("fiche") << "CARTE-7"
                           << ""
                           << "/clients/k";
}

void TestEcransClients::codeScanne()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, emplacement);
    // Both files exist in each row, so the unknown code is looked up in a shop that has codes to
    // compare with.
    ecrire(QStringLiteral("divers"), Carte{{QStringLiteral("nom"), QStringLiteral("Divers")},
                                           {QStringLiteral("qr_code"), QStringLiteral("QR-D")},
                                           {QStringLiteral("est_client_divers"), true}});
    ecrire(QStringLiteral("k"), Carte{{QStringLiteral("nom"), QStringLiteral("Kamga")},
                                      {QStringLiteral("carte_num"), QStringLiteral("CARTE-7")}});
    ouvrirListe();
    // The code is handed over directly, without a scanner. Once attendre() returns the lookup is
    // finished, so the checks after it need no waiting.
    attendre(m_ecran->traiterCode(code));
    QCOMPARE(messageBarre(m_ecran.get()), message);
    QCOMPARE(m_routeur->emplacement(), emplacement);
}

void TestEcransClients::boutonScan_data()
{
    QTest::addColumn<bool>("qr");
    QTest::addColumn<bool>("carte");
    // Either setting alone is enough to bring up the scan button; with neither it stays hidden.
    QTest::newRow("ni QR ni carte") << false << false;
    QTest::newRow("QR") << true << false;
    QTest::newRow("carte") << false << true;
}

void TestEcransClients::boutonScan()
{
    QFETCH(bool, qr);
    QFETCH(bool, carte);
    definirIdentification(qr, carte);
    ouvrirListe();
    // Waits for the list to reach its empty state first, so a hidden button is not accepted merely
    // because nothing has loaded yet.
    QTRY_VERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("aucunClient")));
    auto* scan = m_ecran->findChild<QToolButton*>(QStringLiteral("scanClients"));
    QTRY_COMPARE(scan->isVisible(), qr || carte);
}

// The name is required; a new file with the defaults gets its QR code, which the reopened form shows
// and which decodes to the file's code.
void TestEcransClients::formulaireValidationEtCreation()
{
    auto ecran = ouvrirFormulaire(std::nullopt);
    // The field may not exist yet when the screen is shown; the first half of the condition keeps
    // the second from using a null pointer.
    QTRY_VERIFY(ecran->findChild<AppTextField*>(QStringLiteral("champNom")) &&
                ecran->findChild<AppTextField*>(QStringLiteral("champNom"))->isVisible());
    QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("titreBarre"))->text(),
             QStringLiteral("Nouveau client"));
    // The status choice and the credit notes section belong to an existing file and are absent on
    // creation.
    QVERIFY(!ecran->findChild<QComboBox*>(QStringLiteral("choixStatut")));
    QVERIFY(!ecran->findChild<QWidget*>(QStringLiteral("sectionAvoirs")));
    // A name made of spaces only counts as missing.
    remplir(*ecran, QStringLiteral("champNom"), QStringLiteral("   "));
    ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"))->click();
    QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("erreur"))->text(),
             QStringLiteral("Le nom est obligatoire."));

    // The date of birth: 1 January 1920 to today, opening on 1 January 1990.
    ecran->findChild<QToolButton*>(QStringLiteral("sectionInfos"))->click();
    auto* date = ecran->findChild<QPushButton*>(QStringLiteral("boutonDateNaissance"));
    QCOMPARE(date->text(), QStringLiteral("Date de naissance (optionnel)"));
    date->click();
    DialogueDate* choix = nullptr;
    // The dialog appears later than the click. The assignment inside the macro is repeated until
    // the dialog is found, and the pointer then serves the checks below.
    QTRY_VERIFY((choix = ecran->findChild<DialogueDate*>()));
    QCOMPARE(choix->calendrier()->selectedDate(), QDate(1990, 1, 1));
    QCOMPARE(choix->calendrier()->minimumDate(), QDate(1920, 1, 1));
    // Today is taken from the container's clock, the one the app uses, and not from the system
    // directly.
    QCOMPARE(choix->calendrier()->maximumDate(),
             m_conteneur->lire(horlogeProvider)->maintenantDateTime().date());
    // 2 April 1991 reads as 2/4/1991 below: day first, without leading zeros.
    choix->calendrier()->setSelectedDate(QDate(1991, 4, 2));
    choix->accept();
    QTRY_COMPARE(date->text(), QStringLiteral("Né(e) le 2/4/1991"));

    // The outer spaces must not reach the store, where "Ndiaye" is expected.
    remplir(*ecran, QStringLiteral("champNom"), QStringLiteral(" Ndiaye "));
    remplir(*ecran, QStringLiteral("champPrenom"), QStringLiteral("Awa"));
    // The phone field is a bare line edit, which remplir() cannot find as it looks for an
    // AppTextField.
    saisirTexte(ecran->findChild<QLineEdit*>(QStringLiteral("numero")), QStringLiteral("699112233"));
    ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"))->click();
    // "/clients/nouveau" also begins with "/clients/", so it has to be excluded for the wait to
    // mean that the new file was reached.
    QTRY_VERIFY(m_routeur->emplacement().startsWith(QLatin1String("/clients/")) &&
                m_routeur->emplacement() != QLatin1String("/clients/nouveau"));
    QCOMPARE(messageBarre(ecran.get()), QStringLiteral("Client créé."));
    // The list and the new file: the creation page was replaced, otherwise the depth would be 3.
    QCOMPARE(m_routeur->profondeur(), 2);
    // "/clients/" is nine characters long, so what remains is the id of the new file.
    const QString id = m_routeur->emplacement().mid(9);
    const Carte stocke = document(QStringLiteral("boutiques/%1/clients/%2").arg(m_boutique, id));
    QCOMPARE(stocke.valeur(QStringLiteral("nom")), Valeur(QStringLiteral("Ndiaye")));
    QCOMPARE(stocke.valeur(QStringLiteral("telephone")), Valeur(QStringLiteral("+237699112233")));
    // The e-mail was left blank and is stored without a value, not as an empty text.
    QCOMPARE(stocke.valeur(QStringLiteral("email")), Valeur());
    // The date is kept as a timestamp at local midnight, so it is read back in local time. One
    // hour east of UTC, the same instant is still 1 April in UTC.
    QCOMPARE(stocke.valeur(QStringLiteral("date_naissance")).versHorodatage().versQDateTimeLocale(),
             QDateTime(QDate(1991, 4, 2), QTime(0, 0)));

    auto fiche = ouvrirFormulaire(id);
    QTRY_VERIFY(fiche->findChild<QLabel*>(QStringLiteral("imageQrCode")));
    QCOMPARE(fiche->findChild<QLabel*>(QStringLiteral("titreBarre"))->text(),
             QStringLiteral("Modifier le client"));
    QCOMPARE(fiche->findChild<AppTextField*>(QStringLiteral("champPrenom"))->texte(), QStringLiteral("Awa"));
    // The field exists but its section starts closed when a file is reopened.
    QVERIFY(!fiche->findChild<QWidget*>(QStringLiteral("champEmail"))->isVisible());
    // The credit notes and the contracts load separately, so each empty state is waited for.
    QTRY_VERIFY(fiche->findChild<QLabel*>(QStringLiteral("aucunAvoir")));
    QTRY_VERIFY(fiche->findChild<QLabel*>(QStringLiteral("aucunContrat")));
    capturerEcran(fiche.get(), QStringLiteral("formulaire_client"));
    // Reads the pixels as displayed and decodes them. For a client "c1" in a shop "b1" the text
    // would be TALVO-CLIENT-b1-c1, so the code also tells the shop.
    const QImage image = fiche->findChild<QLabel*>(QStringLiteral("imageQrCode"))->pixmap().toImage();
    QCOMPARE(lireCodeQr(image), QStringLiteral("TALVO-CLIENT-%1-%2").arg(m_boutique, id));
}

// The walk-in client cannot be edited: a notice takes the place of the form, and the name field is
// not even created.
void TestEcransClients::formulaireClientDivers()
{
    ecrire(QStringLiteral("divers"), Carte{{QStringLiteral("nom"), QStringLiteral("Divers")},
                                           {QStringLiteral("est_client_divers"), true}});
    auto ecran = ouvrirFormulaire(QStringLiteral("divers"));
    QTRY_VERIFY(ecran->findChild<QLabel*>(QStringLiteral("texteClientDivers")));
    QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("texteClientDivers"))->text(),
             QStringLiteral("Le client \"Divers\" ne peut pas être modifié."));
    QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("titreBarre"))->text(), QStringLiteral("Client"));
    QVERIFY(!ecran->findChild<AppTextField*>(QStringLiteral("champNom")));
}

// A file that does not exist opens an empty edit form; its credit notes and contracts sections show.
void TestEcransClients::ficheAbsente()
{
    auto ecran = ouvrirFormulaire(QStringLiteral("absent"));
    // The form counts as an edit because an id was given, even though no document answers to it.
    // Waiting for the end of loading makes sure the absence is known before the fields are
    // checked.
    QTRY_VERIFY(!ecran->chargementEnCours());
    QTRY_VERIFY(ecran->findChild<AppTextField*>(QStringLiteral("champNom")));
    QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("titreBarre"))->text(),
             QStringLiteral("Modifier le client"));
    QCOMPARE(ecran->findChild<AppTextField*>(QStringLiteral("champNom"))->texte(), QString());
    QVERIFY(ecran->findChild<QComboBox*>(QStringLiteral("choixStatut")));
    // Without a stored code there is no image to draw.
    QVERIFY(!ecran->findChild<QLabel*>(QStringLiteral("imageQrCode")));
}

// From a catalogue request: the section open, the visitor's values, the source and reference stored,
// the new id announced and the form closed.
void TestEcransClients::creationDepuisDemande()
{
    const ClientPrefillDemandeCatalogue prefill{QStringLiteral("Visiteur Mbida"),
                                                QStringLiteral("+237677000000"),
                                                QStringLiteral("mbida@exemple.cm"), QStringLiteral("DEM-42")};
    auto ecran = ouvrirFormulaire(std::nullopt, prefill);
    // The e-mail field is visible without a click on its section, unlike in a form opened without
    // prefilled values.
    QTRY_VERIFY(ecran->findChild<AppTextField*>(QStringLiteral("champEmail")) &&
                ecran->findChild<AppTextField*>(QStringLiteral("champEmail"))->isVisible());
    QCOMPARE(ecran->findChild<AppTextField*>(QStringLiteral("champEmail"))->texte(),
             QStringLiteral("mbida@exemple.cm"));
    // The prefix is taken off for display, "+237677000000" becoming "677000000", and is back in
    // the stored number below.
    QCOMPARE(ecran->findChild<QLineEdit*>(QStringLiteral("numero"))->text(), QStringLiteral("677000000"));
    // The spy must be in place before the click, or the announcement could be missed.
    QSignalSpy cree(ecran.get(), &CreateClientScreen::clientCree);
    ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"))->click();
    QTRY_COMPARE(cree.size(), 1);
    // The form went back to the list, whereas an ordinary creation moves on to the new file.
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/clients"));
    const QString id = cree.front().front().toString();
    const Carte stocke = document(QStringLiteral("boutiques/%1/clients/%2").arg(m_boutique, id));
    QCOMPARE(stocke.valeur(QStringLiteral("nom")), Valeur(QStringLiteral("Visiteur Mbida")));
    QCOMPARE(stocke.valeur(QStringLiteral("telephone")), Valeur(QStringLiteral("+237677000000")));
    QCOMPARE(stocke.valeur(QStringLiteral("source")), Valeur(QStringLiteral("catalogue_public")));
    QCOMPARE(stocke.valeur(QStringLiteral("demande_origine_reference")), Valeur(QStringLiteral("DEM-42")));
}

void TestEcransClients::liaisonCompte_data()
{
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("compte"); // the account the file was linked to
    QTest::addColumn<bool>("refus");     // the check's answer is lost
    QTest::addColumn<bool>("appel");     // the check is called
    QTest::addColumn<bool>("dialogue");  // the question is asked
    // The number is the one already stored, so no account is searched.
    QTest::newRow("téléphone inchangé") << "699112233"
                                        << "" << false << false << false;
    // The number changed, so the check runs, but the account it finds is the one already on the
    // file and there is nothing to ask.
    QTest::newRow("compte déjà lié") << "655443322"
                                     << "compte-neuf" << false << true << false;
    QTest::newRow("autre compte") << "655443322"
                                  << "" << false << true << true;
    // Without an answer no account is known: no question is asked, and the save stands.
    QTest::newRow("vérification refusée") << "655443322"
                                          << "" << true << true << false;
}

// After a modification: the check only for a changed phone, the question only for another account,
// "Lier" links the file; a refused check is logged and the form closes as after any save.
void TestEcransClients::liaisonCompte()
{
    QFETCH(QString, numero);
    QFETCH(QString, compte);
    QFETCH(bool, refus);
    QFETCH(bool, appel);
    QFETCH(bool, dialogue);
    Carte champs{{QStringLiteral("nom"), QStringLiteral("Ndiaye")},
                 {QStringLiteral("telephone"), QStringLiteral("+237699112233")}};
    // A file that was never linked has no compte_uid at all, which differs from an empty one.
    if (!compte.isEmpty())
        champs.inserer(QStringLiteral("compte_uid"), compte);
    ecrire(QStringLiteral("k"), champs);
    // The account keeps its number without the plus sign, while the form saves "+237655443322";
    // the check has to match the two forms.
    m_env->ecrireSurServeur(QStringLiteral("comptes_clients/compte-neuf"),
                            Carte{{QStringLiteral("telephone"), QStringLiteral("237655443322")},
                                  {QStringLiteral("fiches_liees"), Liste{}}});
    // The proxy serves two ends: it drops the answers of the check when asked, and it keeps the
    // traffic that is inspected at the end.
    ProxyCoupure proxy(m_env->backend().options().urlBackend);
    ConfigurationRest::definirRacine(QUrl(proxy.racine()));
    if (refus)
        proxy.perdreReponses("verifierCompteClientParTelephone", 100);

    auto ecran = ouvrirFormulaire(QStringLiteral("k"));
    QTRY_VERIFY(ecran->findChild<QLineEdit*>(QStringLiteral("numero")) &&
                ecran->findChild<QLineEdit*>(QStringLiteral("numero"))->isVisible());
    QLineEdit* saisie = ecran->findChild<QLineEdit*>(QStringLiteral("numero"));
    saisie->clear();
    saisirTexte(saisie, numero);
    // Registered before the click that causes the message. Qt Test also fails a test whose
    // expected message never comes, so this proves that the refusal is logged.
    if (refus)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral(
                                             "^Vérification de liaison compte client ignorée : .+")));
    ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"))->click();
    if (dialogue) {
        QTRY_VERIFY(ecran->findChild<QDialog*>(QStringLiteral("dialogueConfirmation")));
        auto* question = ecran->findChild<QDialog*>(QStringLiteral("dialogueConfirmation"));
        QCOMPARE(question->windowTitle(), QStringLiteral("Compte client existant"));
        // Only the last four digits of the account's number are shown: 655443322 ends in 3322.
        QCOMPARE(question->findChild<QLabel*>(QStringLiteral("messageConfirmation"))->text(),
                 QStringLiteral("Ce numéro correspond au compte de +237 \u2022\u2022\u2022\u2022\u2022 3322. "
                                "Lier cette fiche à ce compte ?"));
        QCOMPARE(question->findChild<QPushButton*>(QStringLiteral("boutonConfirmer"))->text(),
                 QStringLiteral("Lier"));
        QCOMPARE(question->findChild<QPushButton*>(QStringLiteral("boutonAnnuler"))->text(),
                 QStringLiteral("Ne pas lier"));
        question->findChild<QPushButton*>(QStringLiteral("boutonConfirmer"))->click();
    }
    // In the row with a question, the form leaves only once it has been answered.
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/clients"));
    QCOMPARE(messageBarre(ecran.get()), QStringLiteral("Client modifié."));
    // The proxy sees the request even when its answer is lost, so the refused row counts as a
    // call.
    QCOMPARE(proxy.traficRecu().contains("verifierCompteClientParTelephone"), appel);
    QVERIFY(!ecran->findChild<QDialog*>(QStringLiteral("dialogueConfirmation")) || dialogue);
    const Carte stocke = document(QStringLiteral("boutiques/%1/clients/k").arg(m_boutique));
    // The new number is saved in every row, whatever became of the link.
    QCOMPARE(stocke.valeur(QStringLiteral("telephone")), Valeur(QStringLiteral("+237") + numero));
    if (dialogue) {
        // The link is written on both sides: the file names the account, and the account lists the
        // file by shop and client, exactly once.
        QCOMPARE(stocke.valeur(QStringLiteral("compte_uid")), Valeur(QStringLiteral("compte-neuf")));
        QCOMPARE(
            document(QStringLiteral("comptes_clients/compte-neuf")).valeur(QStringLiteral("fiches_liees")),
            Valeur(Liste{Valeur(Carte{{QStringLiteral("boutique_id"), Valeur(m_boutique)},
                                      {QStringLiteral("client_id"), Valeur(QStringLiteral("k"))}})}));
    }
}

QTEST_MAIN(TestEcransClients)
#include "test_ecrans_clients.moc"
