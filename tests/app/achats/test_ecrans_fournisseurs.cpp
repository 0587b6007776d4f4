/*
 * Runs the supplier list and the supplier form as real widgets and checks what they show, where
 * they navigate and what ends up stored. One environment serves the whole run, while init() gives
 * each test its own shop, container and router. Rows placed straight in the local cache feed the
 * list tests, whereas the edit test starts from a document on the backend and reads the result
 * back through a second client. The router builds only empty labels, so the tests create the
 * screens themselves and use the router to observe the current location. Results that arrive
 * asynchronously are polled before any card or field is dereferenced.
 */
#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/fournisseurs_dao.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/achats/create_fournisseur_screen.h"
#include "app/presentation/screens/achats/fournisseurs_list_screen.h"
#include "app/presentation/widgets/achats/carte_fournisseur.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/ui/barre_message.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/saisie_clavier.h"

namespace
{
// Builds an active supplier row with a phone and an e-mail but no contact. Tests that put several
// rows in the list change the phone and e-mail of the others, so that a search on these default
// values finds a single card.
FournisseursTableCompanion ligne(const QString& boutique, const QString& id, const QString& nom)
{
    FournisseursTableCompanion l;
    l.id = id;
    l.boutiqueId = boutique;
    l.raisonSociale = nom;
    l.telephone = std::optional<QString>(QStringLiteral("+237699112233"));
    l.email = std::optional<QString>(QStringLiteral("ventes@kamga.cm"));
    l.contact = std::optional<QString>();
    l.statut = QStringLiteral("actif");
    return l;
}
} // namespace

// The suppliers list and form over the real cache and backend, driven as a user would.
class TestEcransFournisseurs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once, then init() and cleanup() around each test function and
    // around each data row, so both rows of permissions() start from a fresh shop.
    void initTestCase();
    void init();
    void cleanup();

    void lignesBadgesEtRecherche();
    void permissions_data();
    void permissions();
    void formulaire();
    void creationHorsLigne();

private:
    // Needs a live container, so it can be called only between init() and cleanup().
    AppDatabase& db() { return *m_env->database(*m_conteneur); }
    // Waits for the write to finish, so the row is in the cache before a screen opens. Nothing is
    // sent to the backend here, which is what the "introuvable" check in lignesBadgesEtRecherche()
    // relies on.
    void ajouter(const FournisseursTableCompanion& l)
    {
        attendre(db().fournisseursDao().upsertFournisseur(l));
    }
    void ouvrirListe();
    CarteFournisseur* carte(const QString& id);
    QStringList idsCartes();
    static void remplir(QWidget& ecran, const QString& nom, const QString& texte);

    // Members are destroyed in reverse order, so the screen goes before the container it refers to
    // and the environment goes last. cleanup() already follows the same rule between tests.
    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::shared_ptr<Routeur> m_routeur;
    std::unique_ptr<FournisseursListScreen> m_ecran;
    QString m_boutique;
};

void TestEcransFournisseurs::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
}

void TestEcransFournisseurs::init()
{
    // Fixes the device id so that runs are repeatable. Its first eight characters, 0f1e2d3c, are
    // those of the LOCAL- id written by hand in lignesBadgesEtRecherche().
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    std::vector<Route> routes;
    // The routes only have to exist for a location to be accepted, so each one builds a blank
    // label. With :fournisseurId, the pattern for the debt screen matches /fournisseurs/f1/dette.
    for (const char* motif : {"/fournisseurs", "/fournisseurs/nouveau",
                              "/fournisseurs/:fournisseurId/edition", "/fournisseurs/:fournisseurId/dette"})
        routes.push_back(Route{QString::fromLatin1(motif), [](const EtatNavigation&) { return new QLabel; }});
    // Starting on the list lets a form pushed on top return to /fournisseurs when it closes, which
    // is how the form tests detect a finished save.
    m_routeur = std::make_shared<Routeur>(std::move(routes), QStringLiteral("/fournisseurs"));
    m_routeur->demarrer();
    std::vector<Surcharge> surcharges;
    // The override has to be in the list before the container is created. It makes the screens
    // navigate with the same router whose location the tests read.
    surcharges.push_back(appRouterProvider.surchargerParValeur(m_routeur));
    m_conteneur = m_env->nouveauConteneur(std::move(surcharges));
    m_boutique = m_env->nouvelleBoutique();
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    BaseDocuments& d = m_env->kit().documents();
    // Lists the new shop in the signed-in user's document. permissions() deletes this document to
    // turn the same user into an employee.
    attendre(d.definir(d.document(QStringLiteral("utilisateurs/") + m_env->uid()),
                       Carte{{QStringLiteral("boutiques_ids"), Liste{Valeur(m_boutique)}}}));
    m_env->definirEnLigne(true);
}

void TestEcransFournisseurs::cleanup()
{
    // The screen was built on a reference to the container, so it is destroyed first. The
    // container holds the router as an override value and goes before the test drops its own
    // pointer.
    m_ecran.reset();
    m_conteneur.reset();
    m_routeur.reset();
    // The environment outlives the test, so the offline state set by creationHorsLigne() must not
    // carry over to the next one.
    m_env->definirEnLigne(true);
}

void TestEcransFournisseurs::ouvrirListe()
{
    m_ecran = std::make_unique<FournisseursListScreen>(*m_conteneur);
    // A fixed size keeps the layout and the captured images comparable. The screen must also be
    // shown, because carte() and idsCartes() skip widgets that are not visible.
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

// Finds a card by its accessible name, which carries the supplier id. Returns null when no visible
// card matches, so callers first wait for the list to fill. The tests look the card up again at
// each use instead of keeping the pointer while the list may change.
CarteFournisseur* TestEcransFournisseurs::carte(const QString& id)
{
    for (CarteFournisseur* c : m_ecran->findChildren<CarteFournisseur*>(QStringLiteral("carteFournisseur")))
        if (c->isVisible() && c->accessibleName() == id)
            return c;
    return nullptr;
}

// Sorts the ids so that comparisons do not depend on display order. Cards hidden by a search are
// left out.
QStringList TestEcransFournisseurs::idsCartes()
{
    QStringList ids;
    for (CarteFournisseur* c : m_ecran->findChildren<CarteFournisseur*>(QStringLiteral("carteFournisseur")))
        if (c->isVisible())
            ids.append(c->accessibleName());
    ids.sort();
    return ids;
}

// Here nom is the object name of the field, not a supplier name, and the field must exist because
// the result is not checked. The old text is cleared first so that the new text replaces it; an
// empty texte therefore just empties the field.
void TestEcransFournisseurs::remplir(QWidget& ecran, const QString& nom, const QString& texte)
{
    QLineEdit* saisie = ecran.findChild<AppTextField*>(nom)->saisie();
    saisie->clear();
    saisirTexte(saisie, texte);
}

// A pending creation: "En attente", no debt or status button, no tap; a queued modification: "Modif. en
// attente"; the search by name without accents, by phone and by e-mail; the wallet opens the debt screen.
void TestEcransFournisseurs::lignesBadgesEtRecherche()
{
    // No operation is queued for this row, and its status is the ordinary "actif": the LOCAL- id
    // is what sets it apart as a pending creation.
    const QString local = QStringLiteral("LOCAL-0f1e2d3c-1700000000000");
    FournisseursTableCompanion brasserie = ligne(m_boutique, local, QStringLiteral("Brasserie du Port"));
    brasserie.telephone = std::optional<QString>(QStringLiteral("+237677000000"));
    brasserie.email = std::optional<QString>(QStringLiteral("achats@port.cm"));
    ajouter(brasserie);
    FournisseursTableCompanion kamga = ligne(m_boutique, QStringLiteral("f1"), QStringLiteral("Éts Kamga"));
    ajouter(kamga);
    FournisseursTableCompanion inactif = ligne(m_boutique, QStringLiteral("f2"), QStringLiteral("Sodeco"));
    inactif.statut = QStringLiteral("inactif");
    // Without phone or e-mail this row cannot match the searches below, and it also takes the list
    // through a supplier whose optional values are null.
    inactif.telephone = std::optional<QString>();
    inactif.email = std::optional<QString>();
    ajouter(inactif);
    // The queued operation names f1 in its JSON and belongs to the same shop. This link, not a
    // field of the supplier row, gives the card its modification badge.
    attendre(db().operationsEnAttenteDao().ajouterOperation(
        AppareilIdService::identifiantOuInconnu(), m_boutique,
        QStringLiteral("{\"collection_cible\":\"fournisseurs\",\"document_id\":\"f1\"}"),
        TypeOperationEnAttente::modificationDocument));
    ouvrirListe();
    // The rows load asynchronously. The lambda below dereferences the card, so all three must be
    // present first.
    QTRY_COMPARE(idsCartes().size(), 3);
    // A missing widget counts as not visible, so the negative checks accept both a button never
    // created and one that is hidden. isVisibleTo() looks at the widget relative to its card,
    // whatever the state of the window.
    const auto visible = [this](const QString& id, const QString& nom) {
        auto* w = carte(id)->findChild<QWidget*>(nom);
        return w && w->isVisibleTo(carte(id));
    };
    QTRY_VERIFY(visible(QStringLiteral("f1"), QStringLiteral("badgeModification")));
    capturerEcran(m_ecran.get(), QStringLiteral("liste_fournisseurs"));
    QVERIFY(visible(local, QStringLiteral("badgeEnAttente")));
    QVERIFY(!visible(local, QStringLiteral("boutonDette")));
    QVERIFY(!visible(local, QStringLiteral("boutonStatut")));
    // The click is delivered at once; processing the pending events gives an opening the chance to
    // start before its absence is checked.
    QTest::mouseClick(carte(local), Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(!m_ecran->ouvertureEnCours());
    // The tooltip names the action to come, not the current state: the inactive f2 offers
    // "Réactiver" and the active f1 offers "Désactiver".
    QCOMPARE(carte(QStringLiteral("f2"))->findChild<QToolButton*>(QStringLiteral("boutonStatut"))->toolTip(),
             QStringLiteral("Réactiver"));
    QCOMPARE(carte(QStringLiteral("f1"))->findChild<QToolButton*>(QStringLiteral("boutonStatut"))->toolTip(),
             QStringLiteral("Désactiver"));
    QCOMPARE(carte(QStringLiteral("f1"))->findChild<QLabel*>(QStringLiteral("telephoneFournisseur"))->text(),
             QStringLiteral("+237699112233"));

    auto* recherche = m_ecran->findChild<QLineEdit*>(QStringLiteral("recherche"));
    QCOMPARE(recherche->placeholderText(), QStringLiteral("Rechercher un fournisseur..."));
    // One term for each searched field of f1: "ets" matches "Éts Kamga" despite case and accent,
    // "69911" lies inside +237699112233, and "kamga.cm" ends the e-mail. None of them occurs in
    // the two other rows.
    for (const char* texte : {"ets", "69911", "kamga.cm"}) {
        recherche->clear();
        saisirTexte(recherche, QString::fromLatin1(texte));
        QTRY_COMPARE(idsCartes(), QStringList{QStringLiteral("f1")});
    }
    carte(QStringLiteral("f1"))->findChild<QToolButton*>(QStringLiteral("boutonDette"))->click();
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/fournisseurs/f1/dette"));
    m_routeur->pop();

    // The backend does not hold it.
    QTest::mouseClick(carte(QStringLiteral("f1")), Qt::LeftButton);
    QTRY_VERIFY(!m_ecran->ouvertureEnCours());
    // The screen has no parent widget, so window() is the screen itself and the message bar is
    // looked up among its descendants.
    auto* message = m_ecran->window()->findChild<BarreMessage*>();
    QVERIFY(message);
    QTRY_COMPARE(message->findChild<QLabel*>()->text(), QStringLiteral("Fournisseur introuvable."));
}

void TestEcransFournisseurs::permissions_data()
{
    // Neither row grants the right to modify; only the right to view changes.
    QTest::addColumn<bool>("voir");
    QTest::newRow("voir sans modifier") << true;
    QTest::newRow("sans voir") << false;
}

void TestEcransFournisseurs::permissions()
{
    QFETCH(bool, voir);
    ajouter(ligne(m_boutique, QStringLiteral("f1"), QStringLiteral("Éts Kamga")));
    BaseDocuments& d = m_env->kit().documents();
    // The user document written by init() goes first, so that the rights come from the employee
    // document of the shop written next.
    attendre(d.supprimer(d.document(QStringLiteral("utilisateurs/") + m_env->uid())));
    attendre(d.definir(d.document(QStringLiteral("boutiques/%1/employes/%2").arg(m_boutique, m_env->uid())),
                       Carte{{QStringLiteral("uid"), m_env->uid()},
                             {QStringLiteral("boutiques_ids"), Liste{Valeur(m_boutique)}},
                             {QStringLiteral("permissions"),
                              Carte{{QStringLiteral("achats_fournisseurs"),
                                     Carte{{QStringLiteral("voir_fournisseurs"), voir},
                                           {QStringLiteral("creer_modifier_fournisseur"), false}}}}}}));
    ouvrirListe();
    if (!voir) {
        // The label appears once the rights are known, hence the polling. The add button still
        // exists in this state and is only hidden, so it can be dereferenced.
        QTRY_VERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint")));
        QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))->text(),
                 QStringLiteral("— Accès restreint —"));
        QVERIFY(!m_ecran->findChild<QPushButton*>(QStringLiteral("boutonAjouterFournisseur"))->isVisible());
        return;
    }
    QTRY_VERIFY(carte(QStringLiteral("f1")));
    QVERIFY(!m_ecran->findChild<QPushButton*>(QStringLiteral("boutonAjouterFournisseur"))->isVisible());
    // The status button is not created at all for this employee, whereas the debt button depends
    // on the right to view and stays.
    QVERIFY(!carte(QStringLiteral("f1"))->findChild<QToolButton*>(QStringLiteral("boutonStatut")));
    QVERIFY(carte(QStringLiteral("f1"))->findChild<QToolButton*>(QStringLiteral("boutonDette")));
    QTest::mouseClick(carte(QStringLiteral("f1")), Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(!m_ecran->ouvertureEnCours());
}

// A blank name is refused; emptying the e-mail stores null; a stored phone without a known dialling
// code shows an empty number and is kept when untouched.
void TestEcransFournisseurs::formulaire()
{
    const QString chemin = QStringLiteral("boutiques/%1/fournisseurs/f1").arg(m_boutique);
    // Written on the backend and not through ajouter(), because this test checks what the save
    // changes there. The phone is chosen to have no recognised dialling code.
    m_env->ecrireSurServeur(chemin, Carte{{QStringLiteral("raison_sociale"), QStringLiteral("Éts Kamga")},
                                          {QStringLiteral("telephone"), QStringLiteral("0044-1234")},
                                          {QStringLiteral("email"), QStringLiteral("ventes@kamga.cm")},
                                          {QStringLiteral("statut"), QStringLiteral("actif")},
                                          {QStringLiteral("solde_dette_enc"), 0}});
    BaseDocuments& d = m_env->kit().documents();
    const AppFournisseur f =
        AppFournisseur::depuisFirestore(QStringLiteral("f1"), attendre(d.lire(d.document(chemin))).donnees());
    // Puts the edit location above the list without showing the form; the form under test is the
    // separate widget built on the next line.
    m_routeur->push(QStringLiteral("/fournisseurs/f1/edition"));
    CreateFournisseurScreen ecran(*m_conteneur, f);
    ecran.resize(1366, 768);
    ecran.show();
    QCOMPARE(ecran.findChild<QLabel*>(QStringLiteral("puceStatut"))->text(),
             QStringLiteral("Statut : actif (modifiable depuis la liste des fournisseurs)"));
    QCOMPARE(ecran.findChild<QLineEdit*>(QStringLiteral("numero"))->text(), QString());
    // The e-mail belongs to the advanced section, which starts folded. One click opens it
    // immediately, so no polling is needed.
    QVERIFY(!ecran.findChild<AppTextField*>(QStringLiteral("champEmail"))->isVisible());
    ecran.findChild<QToolButton*>(QStringLiteral("sectionAvancee"))->click();
    QVERIFY(ecran.findChild<AppTextField*>(QStringLiteral("champEmail"))->isVisible());
    capturerEcran(&ecran, QStringLiteral("formulaire_fournisseur"));

    // Three spaces count as blank. The refusal is decided before any save starts, so the error can
    // be read right after the click.
    remplir(ecran, QStringLiteral("champRaisonSociale"), QStringLiteral("   "));
    ecran.findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"))->click();
    QCOMPARE(ecran.findChild<QLabel*>(QStringLiteral("erreur"))->text(),
             QStringLiteral("La raison sociale est obligatoire."));

    remplir(ecran, QStringLiteral("champRaisonSociale"), QStringLiteral(" Éts Kamga SARL "));
    remplir(ecran, QStringLiteral("champEmail"), QString());
    ecran.findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"))->click();
    // The return to the list marks the end of the save; reading the backend earlier could still
    // give the old values.
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/fournisseurs"));
    // Reads with another client and from the server, so the values cannot come from the cache of
    // the container that made the change.
    const Carte stocke =
        attendre(m_env->autreClient().documents().lire(m_env->autreClient().documents().document(chemin),
                                                       SourceLecture::Serveur))
            .donnees();
    // The spaces around " Éts Kamga SARL " were trimmed before storing.
    QCOMPARE(stocke.valeur(QStringLiteral("raison_sociale")), Valeur(QStringLiteral("Éts Kamga SARL")));
    QCOMPARE(stocke.valeur(QStringLiteral("email")), Valeur());
    QCOMPARE(stocke.valeur(QStringLiteral("telephone")), Valeur(QStringLiteral("0044-1234")));
}

// Offline: the message, the form closes, the list shows the new supplier "En attente".
void TestEcransFournisseurs::creationHorsLigne()
{
    // Cuts the connection for this container before the form opens, so the creation has to go
    // through the local path from the start.
    m_env->definirEnLigne(*m_conteneur, false);
    m_routeur->push(QStringLiteral("/fournisseurs/nouveau"));
    // Built without a supplier, the form creates one; formulaire() passes an existing one to edit
    // it.
    CreateFournisseurScreen ecran(*m_conteneur);
    ecran.show();
    remplir(ecran, QStringLiteral("champRaisonSociale"), QStringLiteral("Brasserie du Port"));
    ecran.findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"))->click();
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/fournisseurs"));
    auto* message = ecran.window()->findChild<BarreMessage*>();
    QVERIFY(message);
    QCOMPARE(message->findChild<QLabel*>()->text(),
             QStringLiteral("Enregistré, sera synchronisé dès le retour de connexion."));
    // The list is opened after the save and still offline, so the supplier it shows comes from the
    // local cache.
    ouvrirListe();
    QTRY_COMPARE(idsCartes().size(), 1);
    // The rest of the id is generated at save time, so only the prefix can be compared. The size
    // check above guarantees that front() exists.
    QVERIFY(idsCartes().front().startsWith(QLatin1String("LOCAL-")));
    QVERIFY(carte(idsCartes().front())->findChild<QLabel*>(QStringLiteral("badgeEnAttente")));
}

// Creates the QApplication that widgets need and runs the slots. The .moc file is included because
// a class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestEcransFournisseurs)
#include "test_ecrans_fournisseurs.moc"
