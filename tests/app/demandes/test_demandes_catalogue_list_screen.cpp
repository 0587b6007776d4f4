/*
 * Runs the widgets as a user would, with clicks and keys, and compares what they display with
 * requests seeded directly in the backend. init prepares the theme, a shop and a state container
 * naming it as the active shop; semerDemande then adds requests and ouvrirEcran shows the list
 * screen. Loads finish asynchronously, so expected changes are polled with the QTRY macros, while
 * short fixed waits cover the cases where nothing should happen. The progress views need no
 * backend data: they are built from the result of calculerAvancement.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/utils/demandes/demande_avancement.h"
#include "app/presentation/providers/demandes/demandes_catalogue_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/demandes/demandes_catalogue_list_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/demandes/bouton_demandes_catalogue.h"
#include "app/presentation/widgets/demandes/demande_progression_traitement.h"
#include "app/presentation/widgets/demandes/demande_traitement_resume.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/ui/dialogues.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"
#include "tests/support/saisie_clavier.h"

namespace
{

// Keeps the display order, so a comparison checks the order as well as the content.
QStringList references(const QList<AppDemandeCatalogue>& demandes)
{
    QStringList r;
    for (const AppDemandeCatalogue& d : demandes)
        r << d.reference;
    return r;
}

// Replaces the text of the field as a user would, key by key.
void saisir(QLineEdit* champ, const QString& texte)
{
    // The old text is selected and removed with one Backspace; an empty texte therefore just
    // clears the field.
    champ->setFocus();
    champ->selectAll();
    QTest::keyClick(champ, Qt::Key_Backspace);
    if (!texte.isEmpty())
        saisirTexte(champ, texte);
}

void cliquerBouton(QWidget* racine, const QString& nom)
{
    QAbstractButton* b = nullptr;
    // The button may appear only after a load, so the lookup is repeated until it succeeds. On
    // timeout the macro leaves the function before the click, which means b is never null below.
    QTRY_VERIFY2((b = visible<QAbstractButton>(racine, nom)), qPrintable(nom));
    b->click();
}

} // namespace

// The catalogue requests list, its dashboard button and the processing progress views, on the real backend.
class TestDemandesCatalogueListScreen final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pagesFiltreEtRechercheExacte();
    void listeVideEtErreurHorsLigne();
    void rechercheSansResultatEtCartes();
    void boutonTableauDeBord();
    void bandeauDeProgression();

private:
    // Writes request d<n>; calling it again with the same n writes the same document, which is how
    // a test changes a status from outside the screen.
    void semerDemande(int n, const QString& statut, Carte autres = {});
    DemandesCatalogueListScreen* ouvrirEcran();

    // Declared in order of dependence: the container comes from the environment, and the screen
    // inside the window uses the container.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::unique_ptr<QWidget> m_fenetre;
    QString m_boutique;
};

void TestDemandesCatalogueListScreen::init()
{
    AppTheme::appliquer();
    // Confirmation answers planned by an earlier test function must not be left over for this one.
    oublierReponsesPrevues();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
}

void TestDemandesCatalogueListScreen::cleanup()
{
    // Widgets go first because the screen was built on *m_c, then the container, then the
    // environment it came from.
    m_fenetre.reset();
    m_c.reset();
    m_env.reset();
}

void TestDemandesCatalogueListScreen::semerDemande(int n, const QString& statut, Carte autres)
{
    // The status argument wins over one in autres, whereas a reference or visitor name given by
    // the caller is kept. By default n = 7 gives REF007 and "Visiteur 7".
    autres.inserer(QStringLiteral("statut"), statut);
    if (!autres.contient(QStringLiteral("reference")))
        autres.inserer(QStringLiteral("reference"), QStringLiteral("REF%1").arg(n, 3, 10, QLatin1Char('0')));
    if (!autres.contient(QStringLiteral("nom_visiteur")))
        autres.inserer(QStringLiteral("nom_visiteur"), QStringLiteral("Visiteur %1").arg(n));
    // One minute per unit of n after a fixed instant, so a larger n is a newer request: d46 is
    // dated 46 × 60,000 ms = 2,760,000 ms after the base.
    autres.inserer(QStringLiteral("date_creation"),
                   Horodatage::depuisMillisecondes(1'700'000'000'000 + n * 60'000));
    m_env->session().semer(QStringLiteral("boutiques/%1/demandes_catalogue/d%2").arg(m_boutique).arg(n),
                           autres);
}

DemandesCatalogueListScreen* TestDemandesCatalogueListScreen::ouvrirEcran()
{
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    // The window owns the screen, so the returned pointer stays valid until m_fenetre is reset or
    // replaced. There is no layout, hence the explicit resize to the window's size.
    auto* ecran = new DemandesCatalogueListScreen(*m_c, m_fenetre.get());
    ecran->resize(m_fenetre->size());
    m_fenetre->show();
    return ecran;
}

void TestDemandesCatalogueListScreen::pagesFiltreEtRechercheExacte()
{
    // Requests 1 to 40 are received, 41 to 45 refused and 46 accepted. With pages of 20, newest
    // first, the list grows 20, 40, 46, and the last page of 6 leaves nothing more to load.
    for (int n = 1; n <= 45; ++n)
        semerDemande(n, n <= 40 ? StatutDemande::recue : StatutDemande::refusee);
    semerDemande(46, StatutDemande::acceptee, Carte{{"reference", "XY12ZT"}, {"nom_visiteur", "Éléonore"}});
    auto* ecran = ouvrirEcran();
    QTRY_COMPARE(ecran->demandesAffichees().size(), 20);
    QCOMPARE(ecran->demandesAffichees().first().reference, QStringLiteral("XY12ZT"));
    QTRY_VERIFY(visible(ecran, QStringLiteral("chargerPlus")));
    capturerEcran(m_fenetre.get(), QStringLiteral("demandes_catalogue_liste"));
    cliquerBouton(ecran, QStringLiteral("chargerPlus"));
    QTRY_COMPARE(ecran->demandesAffichees().size(), 40);
    cliquerBouton(ecran, QStringLiteral("chargerPlus"));
    QTRY_COMPARE(ecran->demandesAffichees().size(), 46);
    QTRY_VERIFY(!visible(ecran, QStringLiteral("chargerPlus")));

    // A status chip loads from the start; the same chip again reads nothing.
    cliquerBouton(ecran, QStringLiteral("filtre_refusee"));
    QTRY_COMPARE(ecran->demandesAffichees().size(), 5);
    cliquerBouton(ecran, QStringLiteral("filtre_refusee"));
    // The second click should change nothing, so there is no condition to poll; the wait gives an
    // unwanted reload time to show.
    QTest::qWait(100);
    QCOMPARE(ecran->demandesAffichees().size(), 5);
    QVERIFY(visible<QPushButton>(ecran, QStringLiteral("filtre_refusee"))->isChecked());

    // An exact reference typed in lower case: shown first when its status matches; one more character
    // forgets it; five characters ask nothing.
    cliquerBouton(ecran, QStringLiteral("filtre_toutes"));
    QTRY_COMPARE(ecran->demandesAffichees().size(), 20);
    // Added after the first page was loaded, and older than the other 46, so it cannot be among
    // the 20 loaded rows. Finding it proves that the reference was looked up in the backend.
    semerDemande(0, StatutDemande::recue, Carte{{"reference", "OLD001"}, {"nom_visiteur", "Ancien"}});
    auto* recherche = visible<QLineEdit>(ecran, QStringLiteral("rechercheDemandes"));
    // The spaces and lower case check that the input is trimmed and matched without regard to case
    // before the lookup.
    saisir(recherche, QStringLiteral(" old001 "));
    QTRY_VERIFY(visible(ecran, QStringLiteral("indicationRecherche")));
    // The hint shown while typing only announces the search; Return is pressed to run it.
    QTest::keyClick(recherche, Qt::Key_Return);
    QTRY_COMPARE(references(ecran->demandesAffichees()), QStringList{QStringLiteral("OLD001")});
    saisir(recherche, QStringLiteral(" old001x"));
    QTRY_VERIFY(ecran->demandesAffichees().isEmpty());
    m_env->session().effacer(QStringLiteral("boutiques/%1/demandes_catalogue/d0").arg(m_boutique));
    // One character short of the six in OLD001, so Return must start no lookup and the list stays
    // empty.
    saisir(recherche, QStringLiteral("old00"));
    QTest::keyClick(recherche, Qt::Key_Return);
    QTest::qWait(100);
    QVERIFY(ecran->demandesAffichees().isEmpty());

    // A change made elsewhere reloads from the start, with the filter.
    saisir(recherche, QString());
    cliquerBouton(ecran, QStringLiteral("filtre_acceptee"));
    QTRY_COMPARE(ecran->demandesAffichees().size(), 1);
    // Rewrites d1, received until now, as accepted: with d46 that makes two. The open screen does
    // not show it until the counter below changes.
    semerDemande(1, StatutDemande::acceptee);
    // The provider holds a counter whose change is the signal.
    m_c->modifier(demandesModifieesProvider, [](int n) { return n + 1; });
    QTRY_COMPARE(ecran->demandesAffichees().size(), 2);
}

void TestDemandesCatalogueListScreen::listeVideEtErreurHorsLigne()
{
    auto* ecran = ouvrirEcran();
    QTRY_COMPARE(texte(ecran, QStringLiteral("aucuneDemande")),
                 QStringLiteral("Aucune demande pour l'instant."));
    QCOMPARE(texte(ecran, QStringLiteral("explicationDemandes")),
             QStringLiteral("Les demandes envoyées depuis votre catalogue public apparaîtront ici."));
    // Same empty list, but with a filter on, the text must speak of the status and no longer of
    // the whole catalogue.
    cliquerBouton(ecran, QStringLiteral("filtre_convertie"));
    QTRY_COMPARE(texte(ecran, QStringLiteral("aucuneDemande")),
                 QStringLiteral("Aucune demande avec ce statut."));

    m_env->session().kit().definirEnLigne(false);
    // F5 asks for a reload; with the kit offline it has to show the error in place of the empty
    // list.
    QTest::keyClick(ecran, Qt::Key_F5);
    QTRY_COMPARE(texte(ecran, QStringLiteral("erreurDemandes")),
                 QStringLiteral("Connexion requise : vérifiez votre connexion internet puis réessayez."));
    capturerEcran(m_fenetre.get(), QStringLiteral("demandes_catalogue_hors_ligne"));
    // The connection returns and a matching request is added before the retry. The convertie
    // filter chosen earlier still applies, so the new request needs that status to be displayed.
    m_env->session().kit().definirEnLigne(true);
    semerDemande(1, StatutDemande::convertie);
    cliquerBouton(ecran, QStringLiteral("reessayer"));
    QTRY_COMPARE(ecran->demandesAffichees().size(), 1);
}

void TestDemandesCatalogueListScreen::rechercheSansResultatEtCartes()
{
    for (int n = 1; n <= 25; ++n)
        semerDemande(n, StatutDemande::recue);
    // Newest of the 26 requests, so its card is on the first page. semerDemande still gives it the
    // name "Visiteur 30", which the title must hide because anonymisee_le is set.
    semerDemande(30, StatutDemande::recue,
                 Carte{{"anonymisee_le", Horodatage::depuisMillisecondes(1'700'000'000'000)},
                       {"lignes", Liste{Carte{{"quantite", 2.5}}}},
                       {"total_indicatif", 1500},
                       {"devise_code", "XAF"}});
    auto* ecran = ouvrirEcran();
    QTRY_COMPARE(ecran->demandesAffichees().size(), 20);
    QWidget* carte = nullptr;
    QTRY_VERIFY((carte = visible(ecran, QStringLiteral("demande_d30"))));
    QCOMPARE(texte(carte, QStringLiteral("titreDemande")), QStringLiteral("REF030 · Demande anonymisée"));
    // A quantity of 2.5 is displayed as 3 articles, and 1500 as "1 500 XAF". Both gaps in the
    // amount are no-break spaces (U+00A0), so an ordinary space would fail the comparison.
    QCOMPARE(texte(carte, QStringLiteral("articlesDemande")), QStringLiteral("3 articles · 1") +
                                                                  QChar(0x00A0) + QStringLiteral("500") +
                                                                  QChar(0x00A0) + QStringLiteral("XAF"));
    QCOMPARE(texte(carte, QStringLiteral("dateSouhaitee")), QStringLiteral("Date souhaitée : non précisée"));
    // d25 has no lines, total or currency: the count is 0 with a singular noun, and no currency
    // code follows the amount.
    QCOMPARE(texte(visible(ecran, QStringLiteral("demande_d25")), QStringLiteral("articlesDemande")),
             QStringLiteral("0 article · 0"));

    // Return is not pressed, so this filters the loaded rows. Six of the 26 requests are still
    // unloaded, which is why the text speaks of the displayed ones and loading more is offered.
    saisir(visible<QLineEdit>(ecran, QStringLiteral("rechercheDemandes")), QStringLiteral("personne"));
    QTRY_COMPARE(texte(ecran, QStringLiteral("aucunResultat")),
                 QStringLiteral("Aucun résultat dans les demandes affichées."));
    QVERIFY(visible(ecran, QStringLiteral("chargerPlusDemandes")));
}

void TestDemandesCatalogueListScreen::boutonTableauDeBord()
{
    // The badge text is empty at zero, exact up to 99 and capped from 100 on.
    QCOMPARE(BoutonDemandesCatalogue::texteBadge(0), QString());
    QCOMPARE(BoutonDemandesCatalogue::texteBadge(99), QStringLiteral("99"));
    QCOMPARE(BoutonDemandesCatalogue::texteBadge(100), QStringLiteral("99+"));

    // Both routes build blank widgets, as navigation is the only thing observed; the router has to
    // be started before it is used.
    auto routeur = std::make_shared<Routeur>(
        std::vector<Route>{
            {QStringLiteral("/dashboard"), [](const EtatNavigation&) { return new QWidget; }},
            {QStringLiteral("/demandes-catalogue"), [](const EtatNavigation&) { return new QWidget; }}},
        QStringLiteral("/dashboard"));
    routeur->demarrer();
    // The router can be injected only when a container is created, so this one replaces the
    // container made by init and the active shop must be written again.
    m_c = m_env->nouveauConteneur({appRouterProvider.surchargerParValeur(routeur)});
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    QWidget hote;
    auto* bouton = new BoutonDemandesCatalogue(*m_c, m_boutique, &hote);
    hote.show();
    auto* badge = bouton->findChild<QLabel*>(QStringLiteral("badgeDemandesRecues"));
    // With no request seeded the badge must stay hidden; the wait lets the first count arrive.
    QTest::qWait(200);
    QVERIFY(!badge->isVisible());

    // Three received and one accepted: after the trip to the list and back the badge must read 3,
    // leaving out the accepted one.
    for (int n = 1; n <= 3; ++n)
        semerDemande(n, StatutDemande::recue);
    semerDemande(4, StatutDemande::acceptee);
    bouton->findChild<QPushButton*>(QStringLiteral("boutonDemandesCatalogue"))->click();
    QCOMPARE(routeur->emplacement(), QStringLiteral("/demandes-catalogue"));
    routeur->pop();
    QTRY_VERIFY(badge->isVisible());
    QCOMPARE(badge->text(), QStringLiteral("3"));
}

void TestDemandesCatalogueListScreen::bandeauDeProgression()
{
    // The last value of a line is its quantity: 2 for the service "s", 1.5 for the product "p".
    const QList<AppLigneDemande> lignes{
        {QStringLiteral("s"), QStringLiteral("Coupe"), QStringLiteral("service"), 0, 2},
        {QStringLiteral("p"), QStringLiteral("Gel"), QStringLiteral("physique"), 0, 1.5}};
    // Collects the accessible names of up to four steps. An absent step is skipped, so the length
    // of the result shows how many were built.
    const auto libelles = [](QWidget& w) {
        QStringList l;
        for (int i = 0; i < 4; ++i)
            if (auto* etape = w.findChild<QWidget*>(QStringLiteral("etape_%1").arg(i)))
                l << etape->accessibleName();
        return l;
    };
    // Without a client the services and products steps are locked and a note explains it, while
    // finishing stays available.
    DemandeProgressionTraitement sansClient(calculerAvancement(std::nullopt, {}, lignes));
    QCOMPARE(libelles(sansClient),
             (QStringList{QStringLiteral("Client, en attente"), QStringLiteral("Services, verrouillé"),
                          QStringLiteral("Produits, verrouillé"), QStringLiteral("Terminer, à faire")}));
    QVERIFY(sansClient.findChild<QLabel*>(QStringLiteral("noteVerrou")));

    // The appointment is tied to line "s" by its third value, so one of the two planned services
    // is counted: "Services 1/2".
    const QList<AppElementConversion> rdv{{QStringLiteral("rdv"), QStringLiteral("r1"), QStringLiteral("s")}};
    DemandeProgressionTraitement avecClient(calculerAvancement(QStringLiteral("c1"), rdv, lignes));
    QCOMPARE(libelles(avecClient),
             (QStringList{QStringLiteral("Client, fait"), QStringLiteral("Services 1/2, en attente"),
                          QStringLiteral("Produits, en attente"), QStringLiteral("Terminer, à faire")}));
    QVERIFY(!avecClient.findChild<QLabel*>(QStringLiteral("noteVerrou")));

    // This line is neither a service nor a product: those two steps vanish, and with nothing
    // locked there is no note, even without a client.
    const QList<AppLigneDemande> autres{
        {QStringLiteral("f"), QStringLiteral("Formation"), QStringLiteral("autre"), 0, 1}};
    DemandeProgressionTraitement horsApplication(calculerAvancement(std::nullopt, {}, autres));
    QCOMPARE(libelles(horsApplication),
             (QStringList{QStringLiteral("Client, en attente"), QStringLiteral("Terminer, à faire")}));
    QVERIFY(!horsApplication.findChild<QLabel*>(QStringLiteral("noteVerrou")));

    const AvancementDemande avancement = calculerAvancement(QStringLiteral("c1"), rdv, lignes);
    DemandeTraitementParLigne parLigne(avancement.lignes);
    QStringList textes;
    for (QLabel* l : parLigne.findChildren<QLabel*>(QStringLiteral("ligneTraitement")))
        textes << l->text();
    // A service counts its appointments against its quantity, here 1 of 2; the product has no
    // attached element and reads as untreated.
    QCOMPARE(textes, (QStringList{QStringLiteral("Coupe ×2 — 1 rendez-vous planifié sur 2"),
                                  QStringLiteral("Gel ×1.5 — Non traitée")}));

    // The answer is planned before each call so that the confirmation can finish with no user.
    // Both outcomes must come back unchanged through the task.
    prevoirReponseConfirmation(false);
    QVERIFY(!attendre(confirmerRestesDemande(&parLigne, avancement.restes)));
    prevoirReponseConfirmation(true);
    QVERIFY(attendre(confirmerRestesDemande(&parLigne, avancement.restes)));
}

// Widgets need a QApplication, which this macro creates when Qt Widgets is in use.
QTEST_MAIN(TestDemandesCatalogueListScreen)
#include "test_demandes_catalogue_list_screen.moc"
