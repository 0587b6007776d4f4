/*
 * Drives the appointment form through its named fields and buttons, against a backend session and
 * a local database. Before each test, init creates a shop with an active and an inactive service,
 * the same pair of clients, and one employee. A test then opens the form with ouvrir, fills it
 * with choisir and real clicks, and reads the outcome from the visible labels, the router's
 * location or the documents on the server. The form builds its fields after it is shown, so the
 * tests wait for a field before they touch it.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/clients_dao.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/local/lignes_miroir.h"
#include "app/data/models/catalogue/app_article.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/agenda/create_rdv_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"

namespace
{

// A label counts only while it is visible, which requires its window to be shown. A hidden label
// therefore reads as empty, like one that does not exist.
QString texteVisible(QWidget* ecran, const QString& nom)
{
    for (QLabel* l : ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            return l->text();
    return {};
}

// What the picker shows; empty while the form is not built.
QString affiche(QWidget* ecran, const QString& champ)
{
    auto* c = ecran->findChild<SearchSelectField*>(champ);
    return c ? c->texteAffiche() : QString();
}

// The texts keep the order in which the labels are found, so a test can compare several warnings
// as one list.
QStringList avertissements(QWidget* ecran)
{
    QStringList textes;
    for (QLabel* l : ecran->findChildren<QLabel*>("avertissementRdv"))
        if (l->isVisible())
            textes << l->text();
    return textes;
}

} // namespace

// The appointment form on the real backend: what each way of opening it fills in, the save checks in
// their order, the unavailability check and the package mode.
class TestCreateRdvScreen final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ouvertures();
    void verifications_data();
    void verifications();
    void indisponibilite();
    void forfait();
    void horsLigne();
    void accesRestreint();

private:
    CreateRdvScreen* ouvrir(std::optional<QDateTime> dateHeure = std::nullopt,
                            std::optional<AppLigneForfaitDisponible> ligne = std::nullopt,
                            std::optional<RdvPrefillDemandeCatalogue> demande = std::nullopt);
    void semerService(const QString& id, const QString& statut, std::optional<Nombre> dureeMinutes = {});
    void semerClient(const QString& id, const QString& statut);
    // Picks the id in the picker as its dialog would.
    void choisir(const QString& champ, const QString& id);
    QList<std::pair<QString, Carte>> rdvStockes();

    // The members are declared so that destruction runs from the screen to the container to the
    // backend, the same order that cleanup follows by hand.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::unique_ptr<QWidget> m_ecran;
    QString m_boutique;
};

void TestCreateRdvScreen::init()
{
    AppTheme::appliquer();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Salon"));
    // The container and m_boutique must both be set before the seeding below, which writes through
    // the container's database and under the shop's id.
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    semerService("coupe", "actif", Nombre(45));
    semerService("ancien", "inactif");
    semerClient("awa", "actif");
    semerClient("parti", "inactif");
    // The employee is put on the server only, and is the collaborator picked in the unavailability
    // test.
    m_env->session().semer(QStringLiteral("boutiques/%1/employes/e1").arg(m_boutique),
                           Carte{{"uid", "e1"}, {"nom", "Paul"}});
}

void TestCreateRdvScreen::cleanup()
{
    // The screen was built on a reference to the container, so it goes first. Detached tasks may
    // still be running after that, and the wait lets them finish before the container and the
    // backend disappear.
    m_ecran.reset();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_c.reset();
    m_env.reset();
}

// On the server, as the shop's catalogue is, and in the local mirror: the mirror's first snapshot
// removes the local articles the server does not hold.
void TestCreateRdvScreen::semerService(const QString& id,
                                       const QString& statut,
                                       std::optional<Nombre> dureeMinutes)
{
    AppArticle a;
    a.id = id;
    a.type = QStringLiteral("service");
    a.infosGenerales.ref = id;
    a.infosGenerales.nom = QStringLiteral("Service ") + id;
    a.infosGenerales.categorieId = QStringLiteral("cat");
    a.infosGenerales.statut = statut;
    a.infosGenerales.prixVenteHt = Nombre(5000);
    // The service settings are optional, so they must be created before the duration is written
    // into them. A service seeded without a duration keeps an empty one.
    a.configService = AppArticleConfigService{};
    a.configService->dureeExecutionMinutes = dureeMinutes;
    m_env->session().semer(QStringLiteral("boutiques/%1/articles/%2").arg(m_boutique, id),
                           construireDonneesArticle(a, std::nullopt, QStringLiteral("proprietaire")));
    // The local row comes from the same article as the server's document, so the two copies agree.
    attendre(
        m_c->lire(appDatabaseProvider)
            ->articlesDao()
            .upsertArticle(ligneArticle(a, m_boutique, m_c->lire(horlogeProvider)->maintenantDateTime())));
}

// Clients go into the local database alone, unlike the services.
void TestCreateRdvScreen::semerClient(const QString& id, const QString& statut)
{
    ClientsTableCompanion c;
    c.id = id;
    c.boutiqueId = m_boutique;
    c.nom = QStringLiteral("Client ") + id;
    c.statut = statut;
    attendre(m_c->lire(appDatabaseProvider)->clientsDao().upsertClient(c));
}

// The new screen replaces the previous one, which is deleted here: a pointer kept from an earlier
// call is no longer valid. The three parameters are the ways to open the form, and with none of
// them it opens blank.
CreateRdvScreen* TestCreateRdvScreen::ouvrir(std::optional<QDateTime> dateHeure,
                                             std::optional<AppLigneForfaitDisponible> ligne,
                                             std::optional<RdvPrefillDemandeCatalogue> demande)
{
    auto* ecran = new CreateRdvScreen(*m_c, std::move(dateHeure), std::move(ligne), std::move(demande));
    m_ecran.reset(ecran);
    ecran->resize(1366, 768);
    // Without this the labels would never count as visible and the text helpers would return
    // nothing.
    ecran->show();
    return ecran;
}

void TestCreateRdvScreen::choisir(const QString& champ, const QString& id)
{
    // The macro below leaves this helper alone when the field is missing, and the calling test
    // goes on.
    auto* champs = m_ecran->findChild<SearchSelectField*>(champ);
    QVERIFY(champs);
    emit champs->idChoisi(id);
}

// Reads from the server rather than from a cache, so the tests count the bookings that really
// arrived there.
QList<std::pair<QString, Carte>> TestCreateRdvScreen::rdvStockes()
{
    QList<std::pair<QString, Carte>> stockes;
    const auto instantane = attendre(m_env->session().kit().documents().lire(
        RequeteCloud(RefCollection(QStringLiteral("boutiques/%1/rdv").arg(m_boutique))),
        SourceLecture::Serveur));
    for (const InstantaneDocument& d : instantane.documents)
        stockes.append({d.id(), d.donnees()});
    return stockes;
}

void TestCreateRdvScreen::ouvertures()
{
    // From the agenda: that day and time; no package mode.
    CreateRdvScreen* ecran = ouvrir(QDateTime(QDate(2025, 3, 10), QTime(14, 30)));
    QTRY_VERIFY(ecran->findChild<QWidget*>("champService"));
    // The date is written day/month/year without leading zeros: 10 March is "10/3/2025".
    QCOMPARE(ecran->findChild<QAbstractButton*>("boutonDate")->text(), QStringLiteral("10/3/2025"));
    // The time follows the system's locale, so the expected text is computed the same way instead
    // of being fixed.
    QCOMPARE(ecran->findChild<QAbstractButton*>("boutonHeure")->text(),
             QLocale::system().toString(QTime(14, 30), QLocale::ShortFormat));
    QVERIFY(!ecran->findChild<QCheckBox*>("modeForfait")->isChecked());
    capturerEcran(ecran, QStringLiteral("create_rdv"));

    // A catalogue request whose service and client are no longer active, wished 400 days ahead.
    const QDateTime maintenant = m_c->lire(horlogeProvider)->maintenantDateTime();
    // 400 days is beyond what the form accepts from a request, so the date falls back to today and
    // the hint about the visitor's wish stays hidden.
    const QDateTime loin = maintenant.addDays(400);
    ecran = ouvrir(std::nullopt, std::nullopt, RdvPrefillDemandeCatalogue{"ancien", "parti", loin});
    QTRY_COMPARE(avertissements(ecran),
                 (QStringList{"Le service de la demande n'est plus disponible : choisissez un service.",
                              "La fiche client rattachée n'est pas active : choisissez un client."}));
    // A form opened from a catalogue request does not offer the package mode at all, whereas the
    // agenda's form has the box unticked.
    QVERIFY(!ecran->findChild<QCheckBox*>("modeForfait"));
    const QDate aujourdhui = maintenant.date();
    QCOMPARE(ecran->findChild<QAbstractButton*>("boutonDate")->text(),
             QStringLiteral("%1/%2/%3").arg(aujourdhui.day()).arg(aujourdhui.month()).arg(aujourdhui.year()));
    QVERIFY(texteVisible(ecran, "indiceVisiteur").isEmpty());

    // An active request: its service with its duration, its client, the wished date and the hint.
    const QDateTime proche(aujourdhui.addDays(3), QTime(9, 15));
    ecran = ouvrir(std::nullopt, std::nullopt, RdvPrefillDemandeCatalogue{"coupe", "awa", proche});
    QTRY_COMPARE(affiche(ecran, "champService"), QStringLiteral("Service coupe"));
    QCOMPARE(affiche(ecran, "champClient"), QStringLiteral("Client awa"));
    // The 45 is the duration that init gave to this service.
    QCOMPARE(ecran->findChild<AppTextField*>("champDuree")->texte(), QStringLiteral("45"));
    QCOMPARE(texteVisible(ecran, "indiceVisiteur"),
             QStringLiteral("Date et heure souhaitées par le visiteur"));
}

void TestCreateRdvScreen::verifications_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("duree");
    QTest::addColumn<QString>("erreur");
    // Each row breaks one thing and leaves the others valid, so the message can be traced to a
    // single check.
    QTest::newRow("sans service") << ""
                                  << "awa"
                                  << "30"
                                  << "Sélectionnez un service.";
    QTest::newRow("sans client") << "coupe"
                                 << ""
                                 << "30"
                                 << "Sélectionnez un client.";
    // Zero, a negative number, a text and an empty field all lead to the same message. The
    // duration also serves as the row's name.
    for (const char* duree : {"0", "-5", "abc", ""})
        QTest::newRow(duree) << "coupe"
                             << "awa" << duree << "Saisissez une durée valide.";
}

void TestCreateRdvScreen::verifications()
{
    QFETCH(QString, service);
    QFETCH(QString, client);
    QFETCH(QString, duree);
    QFETCH(QString, erreur);
    CreateRdvScreen* ecran = ouvrir();
    QTRY_VERIFY(ecran->findChild<QWidget*>("champService"));
    // The pickers may not be ready as soon as they exist: the test waits until the service field
    // is enabled and has no dialogue.
    QTRY_VERIFY(!ecran->findChild<SearchSelectField*>("champService")->dialogue() &&
                ecran->findChild<SearchSelectField*>("champService")->isEnabled());
    if (!service.isEmpty())
        choisir("champService", service);
    if (!client.isEmpty())
        choisir("champClient", client);
    // Typed after the picks, so the field holds the row's text at the moment of the click,
    // whatever a pick may have put there.
    ecran->findChild<AppTextField*>("champDuree")->definirTexte(duree);
    QTest::mouseClick(ecran->findChild<QAbstractButton*>("creerRdv"), Qt::LeftButton);
    // Compared without waiting: these checks must answer within the click itself.
    QCOMPARE(texteVisible(ecran, "erreurRdv"), erreur);
    QVERIFY(rdvStockes().isEmpty());
}

void TestCreateRdvScreen::indisponibilite()
{
    SessionBackend& s = m_env->session();
    const QString racine = QStringLiteral("boutiques/%1/indisponibilites/").arg(m_boutique);
    // Two days ahead, so the slots lie in the future whatever time the test runs.
    const QDate jour = m_c->lire(horlogeProvider)->maintenantDateTime().date().addDays(2);
    // i1 covers 10:30 to 12:00 and i2, below, 8:00 to 9:00, both for the collaborator chosen in
    // each booking.
    s.semer(racine + "i1", Carte{{"employe_id", "e1"},
                                 {"date_debut", Horodatage::depuisQDateTime(QDateTime(jour, QTime(10, 30)))},
                                 {"date_fin", Horodatage::depuisQDateTime(QDateTime(jour, QTime(12, 0)))}});
    // Ends exactly when the slot starts: it does not block.
    s.semer(racine + "i2", Carte{{"employe_id", "e1"},
                                 {"date_debut", Horodatage::depuisQDateTime(QDateTime(jour, QTime(8, 0)))},
                                 {"date_fin", Horodatage::depuisQDateTime(QDateTime(jour, QTime(9, 0)))}});
    // Opens a new form at the given time, fills it and clicks. It returns as soon as the click is
    // done, so the caller has to wait for the outcome.
    const auto remplir = [&](QTime heure, const QString& duree) {
        CreateRdvScreen* ecran = ouvrir(QDateTime(jour, heure));
        QTRY_VERIFY(ecran->findChild<SearchSelectField*>("champService") &&
                    ecran->findChild<SearchSelectField*>("champService")->isEnabled());
        choisir("champService", "coupe");
        choisir("champClient", "awa");
        choisir("champCollaborateur", "e1");
        ecran->findChild<AppTextField*>("champDuree")->definirTexte(duree);
        QTest::mouseClick(ecran->findChild<QAbstractButton*>("creerRdv"), Qt::LeftButton);
    };
    // 10:00 + 45.5 min ends at 10:45, inside i1; slot validation is on by default.
    remplir(QTime(10, 0), "45.5");
    // remplir returns nothing, so the form it opened is taken from m_ecran. The pointer holds
    // until the next call replaces the screen.
    QWidget* ecran = m_ecran.get();
    QTRY_COMPARE(texteVisible(ecran, "erreurRdv"),
                 QStringLiteral("Ce collaborateur n'est pas disponible sur ce créneau."));
    QVERIFY(rdvStockes().isEmpty());
    // 9:00 + 90.9 min ends at 10:30, when i1 begins, and starts when i2 ends: free.
    remplir(QTime(9, 0), "90.9");
    Routeur* routeur = m_c->lire(appRouterProvider).get();
    // A successful booking leads to the page of the new appointment, whose id is compared with the
    // stored one below.
    QTRY_VERIFY(routeur->emplacement().startsWith(QStringLiteral("/rdv/")));
    QList<std::pair<QString, Carte>> stockes = rdvStockes();
    QCOMPARE(stockes.size(), 1);
    QCOMPARE(routeur->emplacement(), QStringLiteral("/rdv/") + stockes.first().first);
    QCOMPARE(stockes.first().second.valeur("surbooking"), Valeur(false));
    // The duration is stored as typed, with its fraction. Whole minutes are used to find the end
    // of the slot: 9:00 + 90 min = 10:30.
    QCOMPARE(stockes.first().second.valeur("duree_min"), Valeur(90.9));
    QCOMPARE(stockes.first().second.valeur("nom_service"), Valeur("Service coupe"));

    // With validation off, the busy slot is booked as overbooking.
    Carte boutique = *s.lireStocke(QStringLiteral("boutiques/") + m_boutique);
    // The shop's document is read whole and written back with this one setting changed, so its
    // other fields survive.
    boutique.inserer("config_rdv_en_ligne", Carte{{"validation_creneau_obligatoire", false}});
    s.semer(QStringLiteral("boutiques/") + m_boutique, boutique);
    // 11:00 to 11:30 lies entirely inside i1, so with the validation on this booking would be
    // refused.
    remplir(QTime(11, 0), "30");
    QTRY_COMPARE(rdvStockes().size(), 2);
    // The order of the documents is not given, so the new booking is found by its start, stored in
    // milliseconds since the epoch.
    for (const auto& [id, donnees] : rdvStockes())
        if (donnees.valeur("date_heure") == Valeur(QDateTime(jour, QTime(11, 0)).toMSecsSinceEpoch()))
            QCOMPARE(donnees.valeur("surbooking"), Valeur(true));
}

void TestCreateRdvScreen::forfait()
{
    SessionBackend& s = m_env->session();
    // The package leads to the service through its components: the article_id "coupe" is what
    // fills the service field below.
    s.semer(QStringLiteral("boutiques/%1/articles/pack").arg(m_boutique),
            Carte{{"nom", "Pack coupes"}, {"composants", Liste{Valeur(Carte{{"article_id", "coupe"}})}}});
    s.semer(QStringLiteral("boutiques/%1/articles/vide").arg(m_boutique), Carte{{"nom", "Pack vide"}});
    // A package line as the form receives it: 3 of 5 sessions left. No matching sale is seeded,
    // which matters at the end of this test.
    AppLigneForfaitDisponible ligne;
    ligne.venteId = QStringLiteral("v1");
    ligne.articleId = QStringLiteral("pack");
    ligne.nomArticle = QStringLiteral("Pack coupes");
    ligne.clientId = QStringLiteral("awa");
    ligne.nombreSeances = Nombre(5);
    ligne.seancesRestantes = Nombre(3);
    CreateRdvScreen* ecran = ouvrir(std::nullopt, ligne);
    QTRY_COMPARE(affiche(ecran, "champService"), QStringLiteral("Service coupe"));
    QVERIFY(ecran->findChild<QCheckBox*>("modeForfait")->isChecked());
    QCOMPARE(affiche(ecran, "champClient"), QStringLiteral("Client awa"));
    // The service and the client follow from the package, so both pickers are locked while the
    // mode is on.
    QVERIFY(!ecran->findChild<SearchSelectField*>("champService")->isEnabled());
    QVERIFY(!ecran->findChild<SearchSelectField*>("champClient")->isEnabled());
    QCOMPARE(ecran->findChild<AppTextField*>("champDuree")->texte(), QStringLiteral("45"));

    // A package article without components leaves no service.
    ligne.articleId = QStringLiteral("vide");
    ecran = ouvrir(std::nullopt, ligne);
    // The service stays blank here, so the client's name is the sign that the form has finished
    // filling.
    QTRY_COMPARE(affiche(ecran, "champClient"), QStringLiteral("Client awa"));
    QTest::mouseClick(ecran->findChild<QAbstractButton*>("creerRdv"), Qt::LeftButton);
    QCOMPARE(texteVisible(ecran, "erreurRdv"), QStringLiteral("Sélectionnez un service."));
    // The service picker stays locked even though it is empty: the user has to leave the package
    // mode to choose one.
    QVERIFY(!ecran->findChild<SearchSelectField*>("champService")->isEnabled());

    // Switching the mode off frees the pickers; on again lists the packages, here none.
    ecran->findChild<QCheckBox*>("modeForfait")->setChecked(false);
    QVERIFY(ecran->findChild<SearchSelectField*>("champService")->isEnabled());
    ecran->findChild<QCheckBox*>("modeForfait")->setChecked(true);
    // The line given at the opening is not offered again: the list comes from the shop's sales,
    // and there are none.
    QTRY_COMPARE(texteVisible(ecran, "aucunForfait"),
                 QStringLiteral("Aucun forfait avec un solde de séances disponible."));
    QTest::mouseClick(ecran->findChild<QAbstractButton*>("creerRdv"), Qt::LeftButton);
    // Once a package has to be chosen, its absence is reported in place of the missing service.
    QCOMPARE(texteVisible(ecran, "erreurRdv"), QStringLiteral("Sélectionnez un forfait prépayé."));
}

void TestCreateRdvScreen::horsLigne()
{
    // Offline the booking is queued under a temporary id: the same success text, and the form closes.
    m_c->lire(estEnLigneProvider);
    // The change of connection reaches the provider later, so the test waits for it before opening
    // the form. Otherwise the booking could still take the online path.
    m_env->session().connectivite().signaler({TypeConnexion::Aucune});
    QTRY_VERIFY(!m_c->lire(estEnLigneProvider));
    Routeur* routeur = m_c->lire(appRouterProvider).get();
    // The form stands above another screen, where the closing leads back.
    routeur->push(QStringLiteral("/rdv/nouveau"));
    routeur->push(QStringLiteral("/rdv/nouveau"));
    // The depth is taken before the form opens. The form under test is built by ouvrir and not by
    // the router, but its closing still pops the router's top entry.
    const int profondeur = routeur->profondeur();
    QVERIFY(profondeur >= 2);
    CreateRdvScreen* ecran =
        ouvrir(QDateTime(m_c->lire(horlogeProvider)->maintenantDateTime().date().addDays(1), QTime(10, 0)));
    QTRY_VERIFY(ecran->findChild<SearchSelectField*>("champService") &&
                ecran->findChild<SearchSelectField*>("champService")->isEnabled());
    choisir("champService", "coupe");
    choisir("champClient", "awa");
    QTest::mouseClick(ecran->findChild<QAbstractButton*>("creerRdv"), Qt::LeftButton);
    // One entry less means that the form closed itself exactly once.
    QTRY_COMPARE(routeur->profondeur(), profondeur - 1);
    // The message bar is searched from the window, because it is not necessarily a child of the
    // form.
    auto* barre = ecran->window()->findChild<BarreMessage*>();
    QVERIFY(barre);
    QCOMPARE(barre->texte(), QStringLiteral("Rendez-vous créé."));
    const std::shared_ptr<AppDatabase> db = m_c->lire(appDatabaseProvider);
    // The booking waits as a single operation in the local queue, under this shop and this user.
    QCOMPARE(attendre(db->operationsEnAttenteDao().listerEnAttenteFifo(
                          m_boutique, m_env->session().kit().auth().utilisateurActuel()->uid))
                 .size(),
             1);
}

void TestCreateRdvScreen::accesRestreint()
{
    // The employee may close appointments but holds no right to create them, and that must not be
    // enough to see the form.
    m_env->nouvelEmploye(m_boutique, Carte{{"services_rdv", Carte{{"cloturer_rdv", true}}}});
    // The signed-in user has changed, so the container made by init is replaced. The new one does
    // not know the active shop, which has to be set again.
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    CreateRdvScreen* ecran = ouvrir();
    QTRY_COMPARE(texteVisible(ecran, "accesRestreint"), QStringLiteral("— Accès restreint —"));
    QCOMPARE(texteVisible(ecran, "titreBarre"), QStringLiteral("Rendez-vous"));
    // The form is not built at all for this user, rather than built and then hidden.
    QVERIFY(!ecran->findChild<QWidget*>("champService"));
}

// The screens are widgets, so this test needs the full graphical application.
QTEST_MAIN(TestCreateRdvScreen)
#include "test_create_rdv_screen.moc"
