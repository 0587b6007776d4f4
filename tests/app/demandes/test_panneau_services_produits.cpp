/*
 * Drives the request processing panel through its real widgets, against a test backend session
 * holding a shop, its articles and a client. init seeds the common documents, each test adds its
 * request, and ouvrir builds the router, the container and the window before opening the panel on
 * it. The tests then click named buttons, answer the dialogs and check button states, texts, the
 * recorded prefills and the elements finally stored in the request. The panel works
 * asynchronously, so most results are polled with the QTRY macros. Reopening replaces the
 * container and the window, and the panel pointer from an earlier call must no longer be used.
 */
#include <QDialog>
#include <QStackedWidget>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/utils/demandes/demande_formats.h"
#include "app/data/models/demandes/rdv_prefill_demande_catalogue.h"
#include "app/domain/entities/bc_prefill_demande_catalogue.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/agenda/create_rdv_screen.h"
#include "app/presentation/screens/demandes/panneau_traitement_demande.h"
#include "app/presentation/theme/app_theme.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/system/connectivite.h"
#include "platform/ui/dialogues.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{

// Builds a line in its stored form, so the price here is the one shown to the visitor. It is
// compared with the article's current price, which init seeds separately.
Valeur ligne(const char* article, const char* nom, const char* type, double prix, double quantite)
{
    return Valeur(Carte{{"article_id", article},
                        {"nom", nom},
                        {"type", type},
                        {"prix_unitaire", prix},
                        {"quantite", quantite}});
}

// The article key is left out when none is given, not stored as null. The same helper builds the
// expected lists, which are compared with the stored ones in full.
Valeur element(const char* type, const char* id, const char* article = nullptr)
{
    Carte e{{"type", type}, {"id", id}};
    if (article)
        e.inserer(QStringLiteral("article_id"), article);
    return Valeur(e);
}

// The confirmation dialog shown now: its title and text.
QString questionOuverte(QWidget* racine)
{
    // Earlier dialogs may still be in the widget tree, hidden, so only a visible one counts. The
    // title comes first and the texts follow, separated by |. An empty result means that no
    // question is open, which the tests use to wait for one to appear or to go away.
    for (QDialog* d : racine->findChildren<QDialog*>(QStringLiteral("dialogueConfirmation")))
        if (d->isVisible()) {
            QStringList textes = textesVisibles(d);
            textes.prepend(d->windowTitle());
            return textes.join(QLatin1Char('|'));
        }
    return {};
}

// Clicks confirm or cancel in the visible question and does nothing when there is none, so callers
// first wait for questionOuverte to return a text.
void repondre(QWidget* racine, bool confirmer)
{
    for (QDialog* d : racine->findChildren<QDialog*>(QStringLiteral("dialogueConfirmation")))
        if (d->isVisible())
            d->findChild<QAbstractButton*>(confirmer ? QStringLiteral("boutonConfirmer")
                                                     : QStringLiteral("boutonAnnuler"))
                ->click();
}

} // namespace

// The services and products sections of the processing panel over the real backend.
class TestPanneauServicesProduits final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before each test slot and cleanup after it, so each test gets a new shop
    // and its own documents.
    void init();
    void cleanup();

    void verificationDesProduits();
    void planificationDesServices();
    void rattachementEnAttente();
    void horsLigne();
    void bonsCommandeParAuteur();

private:
    void semer(const QString& chemin, const Carte& champs);
    void semerDemande(const QString& id, Liste lignes, Liste elements, const QString& statut = {});
    Carte conversion(const QString& id);
    QDialog* ouvrir(const QString& demandeId);

    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    // Ancestor of the panel dialog: destroying it destroys the panel and the dialogs inside it.
    std::unique_ptr<QWidget> m_fenetre;
    std::shared_ptr<Routeur> m_routeur;
    // The running panel's task. It is kept here and not awaited, so that ouvrir can return while
    // the panel is still open.
    std::optional<QCoro::Task<ResultatTraitement>> m_panneau;
    // Filled by the two form routes in ouvrir. An empty value means that the form has not been
    // reached in this test.
    std::optional<RdvPrefillDemandeCatalogue> m_prefillRdv;
    std::optional<BcPrefillDemandeCatalogue> m_prefillBc;
    QString m_boutique;
};

void TestPanneauServicesProduits::init()
{
    AppTheme::appliquer();
    // Answers planned with prevoirReponseConfirmation must not carry over from one test to the
    // next.
    oublierReponsesPrevues();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    // Without a price the key is left out entirely, which is different from a price of 0 in the
    // stored article.
    const auto article = [this](const char* id, const char* type, const char* statut,
                                std::optional<double> prix) {
        Carte infos{{"statut", statut}};
        if (prix)
            infos.inserer(QStringLiteral("prix_vente_ht"), *prix);
        semer(QStringLiteral("articles/") + QString::fromLatin1(id),
              Carte{{"type", type}, {"infos_generales", infos}});
    };
    // The articles cover the cases of verificationDesProduits: p1 is normal, p3 inactive, p4 now a
    // service and p5 has no price. p2 is deliberately not created and plays the deleted product.
    article("s1", "service", "actif", 2000);
    article("p1", "physique", "actif", 1000);
    article("p3", "physique", "inactif", 800);
    article("p4", "service", "actif", 700);
    article("p5", "physique", "actif", std::nullopt);
    // The client that semerDemande links to each request, and to which the seeded appointments and
    // orders belong.
    semer(QStringLiteral("clients/c1"), Carte{{"nom", "Ndiaye"}, {"prenom", "Awa"}});
}

void TestPanneauServicesProduits::cleanup()
{
    // Users are released before what they use: the panel and its window hold a reference to the
    // container, and the container was made by the environment, which goes last.
    m_panneau.reset();
    m_fenetre.reset();
    m_c.reset();
    m_routeur.reset();
    m_prefillRdv.reset();
    m_prefillBc.reset();
    m_env.reset();
}

// The path is relative to the current shop, so init must have set m_boutique before the first
// call.
void TestPanneauServicesProduits::semer(const QString& chemin, const Carte& champs)
{
    m_env->session().semer(QStringLiteral("boutiques/%1/%2").arg(m_boutique, chemin), champs);
}

// An empty status means accepted, the state in which a request can be processed. The client is
// already linked, so the tests go straight to services and products.
void TestPanneauServicesProduits::semerDemande(const QString& id,
                                               Liste lignes,
                                               Liste elements,
                                               const QString& statut)
{
    semer(QStringLiteral("demandes_catalogue/") + id,
          Carte{{"reference", "AB12CD"},
                {"statut", statut.isEmpty() ? QStringLiteral("acceptee") : statut},
                {"nom_visiteur", "Awa Ndiaye"},
                {"devise_code", "XAF"},
                {"lignes", std::move(lignes)},
                {"conversion",
                 Carte{{"client_id", "c1"}, {"fiche_creee", false}, {"elements", std::move(elements)}}}});
}

// Reads the stored document and not the panel, which proves that a change reached the backend. The
// request must exist, because the result of the read is dereferenced directly.
Carte TestPanneauServicesProduits::conversion(const QString& id)
{
    return m_env->session()
        .lireStocke(QStringLiteral("boutiques/%1/demandes_catalogue/%2").arg(m_boutique, id))
        ->valeur(QStringLiteral("conversion"))
        .carte();
}

// The panel on the stored request, with a router whose two forms record their prefill.
QDialog* TestPanneauServicesProduits::ouvrir(const QString& demandeId)
{
    // The previous panel and window must go before m_c is replaced below, since they work with the
    // old container.
    m_panneau.reset();
    m_fenetre.reset();
    // The routes capture this object and read m_c only when a form is opened, so the router can be
    // built and started before the container exists.
    m_routeur = std::make_shared<Routeur>(
        std::vector<Route>{
            {QStringLiteral("/demandes-catalogue"), [](const EtatNavigation&) { return new QWidget; }},
            {QStringLiteral("/rdv/nouveau"),
             [this](const EtatNavigation& e) {
                 // The real appointment form is built because a test needs its rdvCree signal. For
                 // orders a blank widget is enough, since only the prefill is checked.
                 m_prefillRdv = *e.extraDe<RdvPrefillDemandeCatalogue>();
                 return new CreateRdvScreen(*m_c, std::nullopt, std::nullopt, m_prefillRdv);
             }},
            {QStringLiteral("/bons-commande-clients/nouveau"),
             [this](const EtatNavigation& e) {
                 m_prefillBc = *e.extraDe<BcPrefillDemandeCatalogue>();
                 return new QWidget;
             }}},
        QStringLiteral("/demandes-catalogue"));
    m_routeur->demarrer();
    // The override has to be given when the container is created, so that the panel's navigation
    // goes through this router and reaches the recording routes.
    m_c = m_env->nouveauConteneur({appRouterProvider.surchargerParValeur(m_routeur)});
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    m_fenetre->show();
    // The panel starts from the document as it is stored now. A test can change the stored copy
    // afterwards to put the two out of step.
    const Carte donnees = *m_env->session().lireStocke(
        QStringLiteral("boutiques/%1/demandes_catalogue/%2").arg(m_boutique, demandeId));
    m_panneau.emplace(ouvrirPanneauTraitement(m_fenetre.get(), *m_c, m_boutique,
                                              AppDemandeCatalogue::depuisDonnee(demandeId, donnees)));
    QDialog* dialogue = nullptr;
    // QTRY_VERIFY leaves with a plain return when it fails, which does not compile in a function
    // returning a pointer. The lambda returns void and absorbs it, and on a timeout ouvrir returns
    // null.
    [&] {
        QTRY_VERIFY((dialogue = m_fenetre->findChild<QDialog*>(QStringLiteral("dialoguePanneauTraitement"))));
    }();
    return dialogue;
}

// A deleted, a deactivated and a service-turned product are unavailable and left out of the order; the
// price note only where the current price differs; nothing available disables the order.
void TestPanneauServicesProduits::verificationDesProduits()
{
    // p1 and p4 keep the price shown to the visitor. p5 was shown at 500 and has no current price,
    // which reads as 0, so it is the single price change, while p2, p3 and p4 are the three
    // unavailable ones.
    semerDemande(QStringLiteral("d1"),
                 Liste{ligne("p1", "Gel", "physique", 1000, 2), ligne("p2", "Brosse", "physique", 300, 1),
                       ligne("p3", "Savon", "physique", 800, 1), ligne("p4", "Shampoing", "physique", 700, 1),
                       ligne("p5", "Peigne", "physique", 500, 1.5)},
                 Liste{});
    QDialog* panneau = ouvrir(QStringLiteral("d1"));
    QTRY_COMPARE(panneau->findChildren<QLabel*>(QStringLiteral("produitIndisponible")).size(), 3);
    QTRY_COMPARE(panneau->findChildren<QLabel*>(QStringLiteral("prixChange")).size(), 1);
    // The missing price of p5 is displayed as an amount of 0, not hidden.
    QTRY_VERIFY(textesVisibles(panneau).contains(QStringLiteral("Prix actuel : ") +
                                                 DemandeFormats::montant(QStringLiteral("XAF"), 0)));
    const QStringList textes = textesVisibles(panneau);
    QVERIFY(textes.contains(QStringLiteral("Prix affiché au visiteur : ") +
                            DemandeFormats::montant(QStringLiteral("XAF"), 500)));
    QVERIFY(textes.contains(QStringLiteral("×1.5")));
    capturerEcran(panneau, QStringLiteral("panneau_traitement_produits"));

    // With work remaining, marking asks first and lists what is left. Cancelling lets the same
    // panel be used for the next step.
    cliquer(panneau, QStringLiteral("marquerTraitee"));
    QTRY_VERIFY(!questionOuverte(panneau).isEmpty());
    QVERIFY2(questionOuverte(panneau).contains(QStringLiteral("• Produit « Brosse » : indisponible")),
             qPrintable(questionOuverte(panneau)));
    repondre(panneau, false);

    // Excluded products are listed by name in the order of the request, and nothing is passed on
    // before the user confirms.
    cliquer(panneau, QStringLiteral("creerBc"));
    QTRY_VERIFY(!questionOuverte(panneau).isEmpty());
    QCOMPARE(
        questionOuverte(panneau),
        QStringLiteral("Produits indisponibles|Ces produits ne seront pas repris dans le bon de commande :\n"
                       "• Brosse\n• Savon\n• Shampoing\n\nContinuer ?"));
    repondre(panneau, true);
    // The navigation happens after the answer, so the prefill is awaited before its fields are
    // read.
    QTRY_VERIFY(m_prefillBc);
    QCOMPARE(m_prefillBc->clientId, std::optional<QString>(QStringLiteral("c1")));
    QCOMPARE(m_prefillBc->reference, QStringLiteral("AB12CD"));
    // Five lines minus three unavailable leave p1 and p5, in their original order and with the
    // quantities requested.
    QCOMPARE(m_prefillBc->lignes.size(), 2);
    QCOMPARE(m_prefillBc->lignes.at(0).articleId, QStringLiteral("p1"));
    QCOMPARE(m_prefillBc->lignes.at(0).quantite, 2.0);
    QCOMPARE(m_prefillBc->lignes.at(1).articleId, QStringLiteral("p5"));

    // Neither line can be ordered: p2 does not exist, and the second line has no article id at
    // all. The empty id must count as unavailable too, otherwise the order would stay possible.
    semerDemande(QStringLiteral("d2"),
                 Liste{ligne("p2", "Brosse", "physique", 300, 1), ligne("", "Sans", "physique", 0, 1)},
                 Liste{});
    panneau = ouvrir(QStringLiteral("d2"));
    QTRY_COMPARE(texte(panneau, QStringLiteral("blocageProduits")),
                 QStringLiteral("Aucun produit disponible."));
    QCOMPARE(etatBouton(panneau, QStringLiteral("creerBc")), QStringLiteral("off"));
    QCOMPARE(panneau->findChildren<QLabel*>(QStringLiteral("produitIndisponible")).size(), 2);
}

// Everything planned leaves only the choice of an existing appointment; a planned appointment is attached
// with its service and counted.
void TestPanneauServicesProduits::planificationDesServices()
{
    // r3 is stored in advance because the form is never filled in here: the test itself announces
    // that id as the new appointment.
    semer(QStringLiteral("rdv/r1"), Carte{{"client_id", "c1"}});
    semer(QStringLiteral("rdv/r2"), Carte{{"client_id", "c1"}});
    semer(QStringLiteral("rdv/r3"), Carte{{"client_id", "c1"}});
    // A quantity of 2 with two appointments for s1 gives 2/2, so planning is switched off while
    // attaching an existing appointment stays possible.
    semerDemande(QStringLiteral("d1"), Liste{ligne("s1", "Coupe", "service", 2000, 2)},
                 Liste{element("rdv", "r1", "s1"), element("rdv", "r2", "s1")});
    QDialog* panneau = ouvrir(QStringLiteral("d1"));
    QTRY_COMPARE(texte(panneau, QStringLiteral("raisonPlanification")), QStringLiteral("Tout est planifié."));
    QCOMPARE(etatBouton(panneau, QStringLiteral("planifierRdv")), QStringLiteral("off"));
    QCOMPARE(etatBouton(panneau, QStringLiteral("rattacherRdvExistant")), QStringLiteral("on"));
    QCOMPARE(texte(panneau, QStringLiteral("comptePlanifies")), QStringLiteral("2/2 planifiés"));

    semerDemande(QStringLiteral("d2"), Liste{ligne("s1", "Coupe", "service", 2000, 2)}, Liste{});
    panneau = ouvrir(QStringLiteral("d2"));
    cliquer(panneau, QStringLiteral("planifierRdv"));
    CreateRdvScreen* formulaire = nullptr;
    // The form opens inside the router's host and not under the panel. The extra parentheses let
    // the macro take an assignment as its condition.
    QTRY_VERIFY((formulaire = m_routeur->hote()->findChild<CreateRdvScreen*>()));
    // The panel is hidden while the form is open, not destroyed: the same pointer is used again
    // once the form has been left.
    QVERIFY(!panneau->isVisible());
    QCOMPARE(m_prefillRdv->serviceId, QStringLiteral("s1"));
    QCOMPARE(m_prefillRdv->clientId, QStringLiteral("c1"));
    // Stands in for saving the form. It is sent before pop, while the form is still in place.
    emit formulaire->rdvCree(QStringLiteral("r3"));
    m_routeur->pop();
    // The signal carried only the appointment's id, so the service s1 in the stored element comes
    // from what the panel asked to plan.
    QTRY_COMPARE(conversion(QStringLiteral("d2")).valeur(QStringLiteral("elements")).liste(),
                 Liste{element("rdv", "r3", "s1")});
    QTRY_COMPARE(texte(panneau, QStringLiteral("comptePlanifies")), QStringLiteral("1/2 planifiés"));
    QVERIFY(panneau->isVisible());
}

// A refused attachment stays pending with the server's message: closing asks first, marking is off, and a
// retry that succeeds clears it.
void TestPanneauServicesProduits::rattachementEnAttente()
{
    // The appointment matches the request by client and service and is still planned, so the
    // choice dialog offers it as its single entry.
    semer(QStringLiteral("rdv/r1"), Carte{{"client_id", "c1"},
                                          {"service_id", "s1"},
                                          {"statut", "planifie"},
                                          {"nom_service", "Coupe"},
                                          {"date_heure", Horodatage(1'800'000'000, 0)}});
    semerDemande(QStringLiteral("d1"), Liste{ligne("s1", "Coupe", "service", 2000, 1)}, Liste{});
    QDialog* panneau = ouvrir(QStringLiteral("d1"));
    cliquer(panneau, QStringLiteral("rattacherRdvExistant"));
    QDialog* choix = nullptr;
    QTRY_VERIFY((choix = panneau->findChild<QDialog*>(QStringLiteral("dialogueRattachable"))));
    // The dialog opens before its entries are loaded, hence a separate wait for the first one.
    QTRY_VERIFY(visible(choix, QStringLiteral("entreeRattachable")));
    QTRY_COMPARE(choix->findChildren<QPushButton*>(QStringLiteral("entreeRattachable")).size(), 1);

    // The request is refused in storage after the panel and the list have opened. The panel still
    // works from an accepted request, so the refusal comes from the backend at the moment of
    // attaching. Copying the whole document keeps its other fields unchanged.
    Carte refusee =
        *m_env->session().lireStocke(QStringLiteral("boutiques/%1/demandes_catalogue/d1").arg(m_boutique));
    refusee.inserer(QStringLiteral("statut"), QStringLiteral("refusee"));
    semer(QStringLiteral("demandes_catalogue/d1"), refusee);
    // The answer must be planned before the click, because the click is what brings up the
    // confirmation.
    prevoirReponseConfirmation(true);
    cliquer(choix, QStringLiteral("entreeRattachable"));
    // The first sentence is the panel's own and the second is the backend's reason. Its general
    // wording, "créé", is used even though the appointment already existed.
    QTRY_COMPARE(
        texte(panneau, QStringLiteral("rdvEnAttente")),
        QStringLiteral("Le RDV est créé mais pas encore rattaché à la demande.\nCette demande n'est plus "
                       "acceptée : rechargez-la avant de la traiter."));
    QCOMPARE(etatBouton(panneau, QStringLiteral("marquerTraitee")), QStringLiteral("off"));
    // No second appointment can be chosen while one is waiting, and the request cannot be marked
    // as processed without it.
    QCOMPARE(etatBouton(panneau, QStringLiteral("rattacherRdvExistant")), QStringLiteral("off"));
    capturerEcran(panneau, QStringLiteral("panneau_traitement_rdv_en_attente"));

    cliquer(panneau, QStringLiteral("fermerPanneau"));
    QTRY_VERIFY(questionOuverte(panneau).startsWith(QStringLiteral("RDV non rattaché|")));
    // Declining must leave the panel open with its pending appointment, otherwise the retry below
    // would have nothing to attach.
    repondre(panneau, false);
    QTRY_VERIFY(questionOuverte(panneau).isEmpty());
    QVERIFY(panneau->isVisible());

    // The copy still has no elements, and nothing was stored by the refused attempt, so writing it
    // back changes only the status.
    refusee.inserer(QStringLiteral("statut"), QStringLiteral("acceptee"));
    semer(QStringLiteral("demandes_catalogue/d1"), refusee);
    cliquer(panneau, QStringLiteral("reessayerRattachementRdv"));
    QTRY_VERIFY(!visible(panneau, QStringLiteral("rdvEnAttente")));
    // Read without waiting: the pending message must disappear only once the element is stored.
    QCOMPARE(conversion(QStringLiteral("d1")).valeur(QStringLiteral("elements")).liste(),
             Liste{element("rdv", "r1", "s1")});
    // The single service is now covered by one appointment, and nothing is pending any more.
    QTRY_COMPARE(etatBouton(panneau, QStringLiteral("marquerTraitee")), QStringLiteral("on"));
}

// Checks started offline fail with "Réessayer"; a connection lost after the checks disables the creations
// and hides the choices of existing records.
void TestPanneauServicesProduits::horsLigne()
{
    semerDemande(QStringLiteral("d1"),
                 Liste{ligne("s1", "Coupe", "service", 2000, 1), ligne("p1", "Gel", "physique", 1000, 1)},
                 Liste{});
    // Two separate switches: the first tells the application that the network is gone, the second
    // makes the cloud kit itself offline. Both are set before opening, so the checks start without
    // a connection.
    m_env->session().connectivite().signaler({TypeConnexion::Aucune});
    m_env->session().kit().definirEnLigne(false);
    QDialog* panneau = ouvrir(QStringLiteral("d1"));
    QTRY_VERIFY(visible(panneau, QStringLiteral("echecServices")));
    QTRY_VERIFY(visible(panneau, QStringLiteral("echecProduits")));
    // After a failed check the button is absent and not just disabled, since it is unknown whether
    // the service can still be planned.
    QCOMPARE(etatBouton(panneau, QStringLiteral("planifierRdv")), QStringLiteral("absent"));
    QCOMPARE(texte(panneau, QStringLiteral("serviceNonVerifie")), QStringLiteral("Service non vérifié."));
    QCOMPARE(texte(panneau, QStringLiteral("produitNonVerifie")), QStringLiteral("Produit non vérifié."));

    m_env->session().connectivite().signaler({TypeConnexion::Wifi});
    m_env->session().kit().definirEnLigne(true);
    // Only the services check is restarted, and its success is enough to bring the planning button
    // back.
    cliquer(panneau, QStringLiteral("reessayerServices"));
    QTRY_VERIFY(etatBouton(panneau, QStringLiteral("planifierRdv")) != QStringLiteral("absent"));
    QVERIFY(!visible(panneau, QStringLiteral("echecServices")));
    // A new panel runs both checks while online, which gives the starting point for losing the
    // connection afterwards.
    panneau = ouvrir(QStringLiteral("d1"));
    QTRY_COMPARE(etatBouton(panneau, QStringLiteral("planifierRdv")), QStringLiteral("on"));
    QTRY_COMPARE(etatBouton(panneau, QStringLiteral("creerBc")), QStringLiteral("on"));
    // Only the network signal changes this time. The checks have already succeeded, so the panel
    // must react to the signal itself and not to a failed call.
    m_env->session().connectivite().signaler({TypeConnexion::Aucune});
    QTRY_COMPARE(etatBouton(panneau, QStringLiteral("planifierRdv")), QStringLiteral("off"));
    QCOMPARE(texte(panneau, QStringLiteral("raisonPlanification")), QStringLiteral("Connexion requise."));
    QCOMPARE(etatBouton(panneau, QStringLiteral("creerBc")), QStringLiteral("off"));
    QCOMPARE(texte(panneau, QStringLiteral("blocageProduits")), QStringLiteral("Connexion requise."));
    // Choosing an existing record requires loading a list, and these buttons disappear, while the
    // creation buttons stay visible with the reason next to them.
    QCOMPARE(etatBouton(panneau, QStringLiteral("rattacherRdvExistant")), QStringLiteral("absent"));
    QCOMPARE(etatBouton(panneau, QStringLiteral("rattacherBcExistant")), QStringLiteral("absent"));
}

// An employee without the right to see every collaborator's orders is offered only theirs, the owner all;
// once an order is attached the section only shows it.
void TestPanneauServicesProduits::bonsCommandeParAuteur()
{
    // Read first, while the owner is still signed in: the steps after nouvelEmploye run as the
    // employee, and this id is needed to sign the owner in again.
    const QString proprietaire = m_env->session().kit().auth().utilisateurActuel()->uid;
    semerDemande(QStringLiteral("d1"), Liste{ligne("p1", "Gel", "physique", 1000, 1)}, Liste{});
    // The employee may process requests and create orders but may not see those of colleagues.
    // That last right alone decides the length of the list below.
    const QString employe =
        m_env->nouvelEmploye(m_boutique, Carte{{"caisse", Carte{{"traiter_demandes_catalogue", true},
                                                                {"creer_bc_client", true},
                                                                {"voir_bc_client_tous_employes", false}}},
                                               {"clients", Carte{{"creer_modifier_client", true}}}});
    // The day sets both the number and the creation date, one day being 86400 seconds, so BC-2 is
    // one day newer than BC-1.
    const auto bc = [this](const char* id, const QString& auteur, int jour) {
        semer(QStringLiteral("bons_commande_clients/") + QString::fromLatin1(id),
              Carte{{"client_id", "c1"},
                    {"auteur_id", auteur},
                    {"statut", "en_attente"},
                    {"numero_bc_client", QStringLiteral("BC-%1").arg(jour)},
                    {"date_creation", Horodatage(1'700'000'000 + jour * 86400, 0)},
                    {"total_ttc", 1000}});
    };
    bc("b1", employe, 1);
    bc("b2", proprietaire, 2);

    QDialog* panneau = ouvrir(QStringLiteral("d1"));
    cliquer(panneau, QStringLiteral("rattacherBcExistant"));
    QDialog* choix = nullptr;
    QTRY_VERIFY((choix = panneau->findChild<QDialog*>(QStringLiteral("dialogueRattachable"))));
    QTRY_VERIFY(visible(choix, QStringLiteral("entreeRattachable")));
    QList<QPushButton*> entrees = choix->findChildren<QPushButton*>(QStringLiteral("entreeRattachable"));
    QCOMPARE(entrees.size(), 1);
    // b2 belongs to the same client and has the same status, so only its author can explain why it
    // is left out.
    QVERIFY(entrees.first()->text().startsWith(QStringLiteral("BC-1\n")));
    cliquer(choix, QStringLiteral("fermerRattachable"));
    QTRY_VERIFY(!panneau->findChild<QDialog*>(QStringLiteral("dialogueRattachable")));

    // The signed-in user changes first, then the panel is reopened, so that it is built with the
    // owner's rights.
    m_env->session().connecter(proprietaire);
    panneau = ouvrir(QStringLiteral("d1"));
    cliquer(panneau, QStringLiteral("rattacherBcExistant"));
    QTRY_VERIFY((choix = panneau->findChild<QDialog*>(QStringLiteral("dialogueRattachable"))));
    QTRY_VERIFY(visible(choix, QStringLiteral("entreeRattachable")));
    entrees = choix->findChildren<QPushButton*>(QStringLiteral("entreeRattachable"));
    QCOMPARE(entrees.size(), 2);
    // The most recent order comes first, which also tells the test which one the next click
    // attaches.
    QVERIFY(entrees.first()->text().startsWith(QStringLiteral("BC-2\n")));
    prevoirReponseConfirmation(true);
    entrees.first()->click();
    QTRY_VERIFY(visible(panneau, QStringLiteral("bcCree")));
    QCOMPARE(etatBouton(panneau, QStringLiteral("voirBc")), QStringLiteral("on"));
    QCOMPARE(etatBouton(panneau, QStringLiteral("creerBc")), QStringLiteral("absent"));
    QCOMPARE(etatBouton(panneau, QStringLiteral("rattacherBcExistant")), QStringLiteral("absent"));
    // The stored element has no article, since an order is attached for the products together and
    // not for one line.
    QCOMPARE(conversion(QStringLiteral("d1")).valeur(QStringLiteral("elements")).liste(),
             Liste{element("bc_client", "b2")});
}

// Real widgets are shown, so this test needs a full application object, unlike tests that only
// compare values.
QTEST_MAIN(TestPanneauServicesProduits)
#include "test_panneau_services_produits.moc"
