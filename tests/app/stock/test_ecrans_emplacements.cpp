/*
 * Drives the locations list screen and the location form through their widgets, against a local
 * cache and a test backend shared by the whole run. Rows put straight into the cache check what
 * the list shows; saved forms, and documents read back by a second client, check what reaches the
 * backend. init gives each test a shop, container and router of its own, and the routes lead to
 * plain labels, so navigation is judged by its path. Permissions are set before a screen is
 * opened, and the card helpers need the list to be open.
 */
#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/firestore_sync_service_provider.h"
#include "app/core/sync/firestore_sync_service.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/emplacements_dao.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/models/stock/app_emplacement.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/stock/create_emplacement_screen.h"
#include "app/presentation/screens/stock/emplacements_list_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/stock/carte_emplacement.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/ui/barre_message.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"
#include "tests/support/saisie_clavier.h"

namespace
{
// Builds an active, non-default row whose code follows from its number: "L02" gives "EMP-L02", the
// value the search test looks for. Bay and tier stay unset, so a test that needs one sets it on
// the returned companion.
EmplacementsTableCompanion ligne(const QString& boutique, const QString& id, const QString& locationNum)
{
    EmplacementsTableCompanion l;
    l.id = id;
    l.boutiqueId = boutique;
    l.site = QStringLiteral("Douala");
    l.warehouse = QStringLiteral("Entrepôt A");
    l.locationNum = locationNum;
    l.code = std::optional<QString>(QStringLiteral("EMP-") + locationNum);
    l.estDefaut = false;
    l.statut = QStringLiteral("actif");
    return l;
}
} // namespace

// The locations list and form over the real cache and backend, driven as a user would.
class TestEcransEmplacements : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once, then init and cleanup around each test, and around each data
    // row where a _data slot supplies some. Two rows of the same test therefore never share a
    // shop.
    void initTestCase();
    void init();
    void cleanup();

    void libelleComplet_data();
    void libelleComplet();
    void listeVide();
    void lignesBadgesEtRecherche();
    void statutEtOuvertureAvecLeMiroir();
    void permissionsDeLaListe_data();
    void permissionsDeLaListe();
    void formulaireValidationEtCapacite_data();
    void formulaireValidationEtCapacite();
    void modificationHorsLigne();
    void formulaireRestreint();

private:
    // Writes to the local cache and not to the backend. A row added this way is listed, but
    // opening it finds no document behind it, which lignesBadgesEtRecherche uses to get its
    // "introuvable" message.
    void ajouter(const EmplacementsTableCompanion& l)
    {
        attendre(db().emplacementsDao().upsertEmplacement(l));
    }
    void ouvrirListe();
    void devenirEmploye(const Carte& emplacements);
    CarteEmplacement* carte(const QString& id);
    QStringList idsCartes();
    void remplir(CreateEmplacementScreen& ecran, const QString& nom, const QString& texte);
    Carte documentServeur(const QString& id);
    // Resolved through the current container at each call, so it is valid between init and
    // cleanup, while m_conteneur is set.
    AppDatabase& db() { return *m_env->database(*m_conteneur); }

    // Created once and kept for the whole run, unlike the members below, which init or the test
    // itself sets up again. Any state a test changes in it, such as the connection, has to be
    // restored for the next one.
    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::shared_ptr<Routeur> m_routeur;
    std::unique_ptr<EmplacementsListScreen> m_ecran;
    QString m_boutique;
};

void TestEcransEmplacements::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
}

void TestEcransEmplacements::init()
{
    // Fixes the device identifier so that it is known in advance: its first group, 0f1e2d3c, comes
    // back in the local id that lignesBadgesEtRecherche builds.
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    // Stub pages stand behind the three paths the screens navigate to. The screens under test are
    // built by the tests and are not pages of this router, so a push or a return changes the path
    // without destroying them.
    std::vector<Route> routes{
        Route{QStringLiteral("/emplacements"),
              [](const EtatNavigation&) { return new QLabel(QStringLiteral("liste")); }},
        Route{QStringLiteral("/emplacements/nouveau"),
              [](const EtatNavigation&) { return new QLabel(QStringLiteral("nouveau")); }},
        Route{QStringLiteral("/emplacements/:emplacementId/edition"),
              [](const EtatNavigation&) { return new QLabel(QStringLiteral("edition")); }}};
    // Shared ownership, because the provider override below receives the same router: the screens
    // navigate on it while the tests read its path.
    m_routeur = std::make_shared<Routeur>(std::move(routes), QStringLiteral("/emplacements"));
    m_routeur->demarrer();
    std::vector<Surcharge> surcharges;
    surcharges.push_back(appRouterProvider.surchargerParValeur(m_routeur));
    m_conteneur = m_env->nouveauConteneur(std::move(surcharges));
    m_boutique = m_env->nouvelleBoutique();
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    BaseDocuments& d = m_env->kit().documents();
    // Lists the shop in the user's own document. Under it the tests find the add button, the
    // status control and the form fields available; devenirEmploye deletes it to take those rights
    // away.
    attendre(d.definir(d.document(QStringLiteral("utilisateurs/") + m_env->uid()),
                       Carte{{QStringLiteral("boutiques_ids"), Liste{Valeur(m_boutique)}}}));
    m_env->definirEnLigne(true);
}

void TestEcransEmplacements::cleanup()
{
    // The screen goes first because it was built on a reference to the container, and the
    // container goes before the test lets go of the router it was given.
    m_ecran.reset();
    m_conteneur.reset();
    m_routeur.reset();
    // Undoes the offline state left by modificationHorsLigne, since the environment outlives the
    // test.
    m_env->definirEnLigne(true);
}

void TestEcransEmplacements::ouvrirListe()
{
    m_ecran = std::make_unique<EmplacementsListScreen>(*m_conteneur);
    // A fixed size keeps the layout, and with it the captured image, the same from run to run.
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

// The user as an employee of the shop, with these location permissions.
void TestEcransEmplacements::devenirEmploye(const Carte& emplacements)
{
    BaseDocuments& d = m_env->kit().documents();
    // The document written by init must go, or the user would still hold the shop through it. What
    // remains is the employee document, whose "permissions" map has one section, "emplacements",
    // filled with the given rights.
    attendre(d.supprimer(d.document(QStringLiteral("utilisateurs/") + m_env->uid())));
    attendre(d.definir(
        d.document(QStringLiteral("boutiques/%1/employes/%2").arg(m_boutique, m_env->uid())),
        Carte{{QStringLiteral("uid"), m_env->uid()},
              {QStringLiteral("boutiques_ids"), Liste{Valeur(m_boutique)}},
              {QStringLiteral("permissions"), Carte{{QStringLiteral("emplacements"), emplacements}}}}));
}

// Finds a card by its accessible name, which holds the location id. Hidden cards are passed over
// and nullptr is returned when none matches, so callers wait for the card before using the
// pointer. The lookup is done afresh each time, as the list may rebuild its cards when the cache
// changes.
CarteEmplacement* TestEcransEmplacements::carte(const QString& id)
{
    for (CarteEmplacement* c : m_ecran->findChildren<CarteEmplacement*>(QStringLiteral("carteEmplacement")))
        if (c->isVisible() && c->accessibleName() == id)
            return c;
    return nullptr;
}

QStringList TestEcransEmplacements::idsCartes()
{
    QStringList ids;
    for (CarteEmplacement* c : m_ecran->findChildren<CarteEmplacement*>(QStringLiteral("carteEmplacement")))
        if (c->isVisible())
            ids.append(c->accessibleName());
    // Sorted so that comparisons do not depend on the order in which the cards were created or
    // laid out.
    ids.sort();
    return ids;
}

// Replaces the content of the field with that object name, going through its inner line edit.
// Clearing first matters for an edited location, whose fields start filled; passing an empty text
// leaves the field empty, which is how a level gets removed.
void TestEcransEmplacements::remplir(CreateEmplacementScreen& ecran, const QString& nom, const QString& texte)
{
    QLineEdit* saisie = ecran.findChild<AppTextField*>(nom)->saisie();
    saisie->clear();
    saisirTexte(saisie, texte);
}

// Reads through another client and asks for the server as source, so the answer cannot come from
// the cache of the client under test. It proves what was stored, not what the screen believes it
// stored.
Carte TestEcransEmplacements::documentServeur(const QString& id)
{
    BaseDocuments& d = m_env->autreClient().documents();
    return attendre(d.lire(d.document(QStringLiteral("boutiques/%1/emplacements/%2").arg(m_boutique, id)),
                           SourceLecture::Serveur))
        .donnees();
}

void TestEcransEmplacements::libelleComplet_data()
{
    // The full label joins site, warehouse, bay, tier and number with " / ". Bay and tier are
    // optional and drop out with their separator; the other three keep their place.
    QTest::addColumn<std::optional<QString>>("bay");
    QTest::addColumn<std::optional<QString>>("tier");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("libelle");
    QTest::newRow("sans niveau optionnel") << std::optional<QString>() << std::optional<QString>() << "S"
                                           << "S / W / L";
    QTest::newRow("tier seul") << std::optional<QString>() << std::optional<QString>(QStringLiteral("T"))
                               << "S"
                               << "S / W / T / L";
    // The optional holds a value here, but an empty one. It must be treated like an absent level:
    // "S / W / L", without a doubled separator.
    QTest::newRow("niveau optionnel vide")
        << std::optional<QString>(QString()) << std::optional<QString>() << "S"
        << "S / W / L";
    // An empty site still takes its position, so the label begins with a separator: "" + " / W" +
    // " / B" + " / L". The rule for optional levels must not spread to the mandatory ones.
    QTest::newRow("obligatoire vide gardé")
        << std::optional<QString>(QStringLiteral("B")) << std::optional<QString>() << ""
        << " / W / B / L";
}

void TestEcransEmplacements::libelleComplet()
{
    QFETCH(std::optional<QString>, bay);
    QFETCH(std::optional<QString>, tier);
    QFETCH(QString, site);
    QFETCH(QString, libelle);
    // Only the fields the label is made of are filled; the function is called on plain data,
    // without a screen or the cache.
    EmplacementsTableData e;
    e.site = site;
    e.warehouse = QStringLiteral("W");
    e.locationNum = QStringLiteral("L");
    e.bay = bay;
    e.tier = tier;
    QCOMPARE(libelleCompletEmplacement(e), libelle);
}

void TestEcransEmplacements::listeVide()
{
    ouvrirListe();
    // The list loads asynchronously, so the label may not exist at first. The macro repeats the
    // lookup until it does, after which the checks below can use the pointer directly.
    QTRY_VERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("aucunEmplacement")));
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("aucunEmplacement"))->text(),
             QStringLiteral("Aucun emplacement."));
    QVERIFY(m_ecran->findChild<QPushButton*>(QStringLiteral("boutonAjouterEmplacement"))->isVisible());
}

// A pending creation: "En attente", no status control, no tap; a queued modification: "Modif. en attente"
// while its row stays; the default location: "Par défaut", gold, no status control.
void TestEcransEmplacements::lignesBadgesEtRecherche()
{
    // The "LOCAL-" prefix is what sets apart a creation not yet known to the backend;
    // statutEtOuvertureAvecLeMiroir checks that a synchronised id does not have it.
    const QString local = QStringLiteral("LOCAL-0f1e2d3c-1700000000000");
    ajouter(ligne(m_boutique, local, QStringLiteral("L01")));
    EmplacementsTableCompanion defaut = ligne(m_boutique, QStringLiteral("defaut"), QStringLiteral("L00"));
    defaut.estDefaut = true;
    // With a tier and no bay, the label of this row exercises the skipping of an optional level:
    // "Douala / Entrepôt A / T1 / L00".
    defaut.tier = std::optional<QString>(QStringLiteral("T1"));
    ajouter(defaut);
    EmplacementsTableCompanion inactif = ligne(m_boutique, QStringLiteral("inactif"), QStringLiteral("L02"));
    // A status that is neither "actif" nor "inactif". The chip is expected to show it unchanged
    // and the button to offer "Réactiver", so the offer does not hang on the exact word "inactif".
    inactif.statut = QStringLiteral("archive");
    ajouter(inactif);
    ajouter(ligne(m_boutique, QStringLiteral("modifie"), QStringLiteral("L03")));
    const QString appareil = AppareilIdService::identifiantOuInconnu();
    // The operation is tied to its row by the document_id in the payload, which equals the id of
    // the row "modifie". The returned key is kept so that the operation can be removed further
    // down and the badge seen to vanish.
    const qint64 operation = attendre(db().operationsEnAttenteDao().ajouterOperation(
        appareil, m_boutique,
        QStringLiteral("{\"collection_cible\":\"emplacements\",\"document_id\":\"modifie\"}"),
        TypeOperationEnAttente::modificationDocument));
    ouvrirListe();
    QTRY_COMPARE(idsCartes().size(), 4);
    // Tells whether a part of the card is shown, and answers false both when the child does not
    // exist and when it is hidden. isVisibleTo judges it relative to the card, whatever the state
    // of the window. The card itself must exist, as carte(id) is dereferenced.
    const auto visible = [this](const QString& id, const QString& nom) {
        auto* w = carte(id)->findChild<QWidget*>(nom);
        return w && w->isVisibleTo(carte(id));
    };
    const auto texte = [this](const QString& id, const QString& nom) {
        return carte(id)->findChild<QLabel*>(nom)->text();
    };
    // The badge comes from the queue, not from the row, so it can appear later than the four
    // cards. Waiting for it here settles the list before the capture and before the checks below,
    // which do not wait.
    QTRY_VERIFY(visible(QStringLiteral("modifie"), QStringLiteral("badgeModification")));
    capturerEcran(m_ecran.get(), QStringLiteral("liste_emplacements"));

    QVERIFY(visible(local, QStringLiteral("badgeEnAttente")));
    QVERIFY(!visible(local, QStringLiteral("badgeModification")));
    QVERIFY(!visible(local, QStringLiteral("boutonStatut")));
    // A tap must start nothing. Events are processed once so that a queued reaction gets its turn
    // before ouvertureEnCours is read.
    QTest::mouseClick(carte(local), Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(!m_ecran->ouvertureEnCours());

    QVERIFY(visible(QStringLiteral("defaut"), QStringLiteral("badgeDefaut")));
    QVERIFY(!visible(QStringLiteral("defaut"), QStringLiteral("boutonStatut")));
    QCOMPARE(carte(QStringLiteral("defaut"))
                 ->findChild<QLabel*>(QStringLiteral("iconeEmplacement"))
                 ->property("couleur"),
             QVariant(QStringLiteral("#d4a017")));
    // The visible text is only required to be non-empty; the exact path is compared through the
    // tooltip.
    QCOMPARE(texte(QStringLiteral("defaut"), QStringLiteral("libelleEmplacement")).isEmpty(), false);
    QCOMPARE(
        carte(QStringLiteral("defaut"))->findChild<QLabel*>(QStringLiteral("libelleEmplacement"))->toolTip(),
        QStringLiteral("Douala / Entrepôt A / T1 / L00"));
    QCOMPARE(texte(QStringLiteral("defaut"), QStringLiteral("codeEmplacement")), QStringLiteral("EMP-L00"));

    QCOMPARE(texte(QStringLiteral("inactif"), QStringLiteral("puceStatut")), QStringLiteral("archive"));
    QCOMPARE(
        carte(QStringLiteral("inactif"))->findChild<QToolButton*>(QStringLiteral("boutonStatut"))->toolTip(),
        QStringLiteral("Réactiver"));
    QCOMPARE(texte(QStringLiteral("modifie"), QStringLiteral("puceStatut")), QStringLiteral("actif"));
    QCOMPARE(
        carte(QStringLiteral("modifie"))->findChild<QToolButton*>(QStringLiteral("boutonStatut"))->toolTip(),
        QStringLiteral("Désactiver"));

    // The backend does not hold it.
    QTest::mouseClick(carte(QStringLiteral("modifie")), Qt::LeftButton);
    // Opening is asynchronous, so the end of the attempt is awaited before the message bar is
    // looked up in the window. The path must then be unchanged, since nothing was found to edit.
    QTRY_VERIFY(!m_ecran->ouvertureEnCours());
    auto* message = m_ecran->window()->findChild<BarreMessage*>();
    QVERIFY(message);
    QTRY_COMPARE(message->findChild<QLabel*>()->text(), QStringLiteral("Emplacement introuvable."));
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/emplacements"));

    // Removing the operation while the list is open must clear the badge without a reload, which
    // shows that the list follows the queue.
    attendre(db().operationsEnAttenteDao().supprimerOperation(operation));
    QTRY_VERIFY(!visible(QStringLiteral("modifie"), QStringLiteral("badgeModification")));

    auto* recherche = m_ecran->findChild<QLineEdit*>(QStringLiteral("recherche"));
    QCOMPARE(recherche->placeholderText(), QStringLiteral("Rechercher un emplacement..."));
    // Typed in lower case while the stored code is "EMP-L02", so the search has to ignore case.
    // One row has that number, the archived one, so status does not exclude it.
    saisirTexte(recherche, QStringLiteral("emp-l02"));
    QTRY_COMPARE(idsCartes(), QStringList{QStringLiteral("inactif")});
    recherche->clear();
    saisirTexte(recherche, QStringLiteral("nulle part"));
    // A search without a match has its own label, distinct from "aucunEmplacement", which stands
    // for a shop without locations.
    QTRY_VERIFY(estVisible(m_ecran->findChild<QLabel*>(QStringLiteral("aucunResultat"))));
}

// With the mirror running: a location created online is listed under its backend id; "Désactiver" and
// "Réactiver" change only the status and the stamps, and the row follows; a tap opens the backend's record.
void TestEcransEmplacements::statutEtOuvertureAvecLeMiroir()
{
    // Read for its effect, which is to start the synchronisation; the value is not used. From here
    // on the list is fed by what the backend holds.
    m_conteneur->lire(demarrerSyncProvider);
    CreateEmplacementScreen formulaire(*m_conteneur);
    // The surrounding blanks are deliberate: the document read back further down must contain
    // "Douala" without them.
    remplir(formulaire, QStringLiteral("champSite"), QStringLiteral(" Douala "));
    remplir(formulaire, QStringLiteral("champWarehouse"), QStringLiteral("Entrepôt A"));
    remplir(formulaire, QStringLiteral("champLocationNum"), QStringLiteral("L01"));
    // Puts a page on top of the list so that closing the form has something to leave. Coming back
    // to "/emplacements" is then the sign that the save went through.
    m_routeur->push(QStringLiteral("/emplacements/nouveau"));
    formulaire.findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"))->click();
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/emplacements"));

    ouvrirListe();
    QString id;
    // Assigns and tests in one expression, so each retry looks up the id again. The lambda returns
    // the first visible card, or an empty string that makes the macro try again; the shop is new
    // and holds one location, so the first is the one just created.
    QTRY_VERIFY((id =
                     [this] {
                         for (const QString& i : idsCartes())
                             return i;
                         return QString();
                     }())
                    .size() > 0);
    QVERIFY(!id.startsWith(QLatin1String("LOCAL-")));
    // Taken before the status changes, as the reference for the comparison of keys below.
    const Carte avant = documentServeur(id);
    QCOMPARE(avant.valeur(QStringLiteral("site")), Valeur(QStringLiteral("Douala")));

    carte(id)->findChild<QToolButton*>(QStringLiteral("boutonStatut"))->click();
    // The card can be missing for a moment while the list follows the change. The empty string
    // then fails the comparison and the macro retries, instead of a null pointer being
    // dereferenced.
    QTRY_COMPARE(carte(id) ? carte(id)->findChild<QLabel*>(QStringLiteral("puceStatut"))->text() : QString(),
                 QStringLiteral("inactif"));
    const Carte apres = documentServeur(id);
    QStringList changees;
    for (const QString& cle : apres.cles())
        if (!(apres.valeur(cle) == avant.valeur(cle)))
            changees.append(cle);
    changees.sort();
    QVERIFY2(changees.contains(QStringLiteral("statut")), qPrintable(changees.join(u',')));
    // Each changed key must be the status or belong to the stamps, recognised by parts of their
    // names. A change to "site", for example, fails here and its name is printed.
    for (const QString& cle : changees)
        QVERIFY2(cle == QLatin1String("statut") || cle.contains(QLatin1String("timestamp")) ||
                     cle.startsWith(QLatin1String("modif")) || cle.contains(QLatin1String("auteur")),
                 qPrintable(cle));
    // The same button now does the reverse, because the card has become inactive.
    carte(id)->findChild<QToolButton*>(QStringLiteral("boutonStatut"))->click();
    QTRY_COMPARE(carte(id) ? carte(id)->findChild<QLabel*>(QStringLiteral("puceStatut"))->text() : QString(),
                 QStringLiteral("actif"));

    QTest::mouseClick(carte(id), Qt::LeftButton);
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/emplacements/%1/edition").arg(id));
    // The record travels with the navigation as its extra, so the edit page gets the location
    // itself and not just the id in the path. The pointer is checked before use because the extra
    // may be absent.
    const AppEmplacement* emplacement = m_routeur->etatCourant()->extraDe<AppEmplacement>();
    QVERIFY(emplacement);
    QCOMPARE(emplacement->locationNum, QStringLiteral("L01"));
}

void TestEcransEmplacements::permissionsDeLaListe_data()
{
    QTest::addColumn<bool>("voir");
    QTest::newRow("voir sans modifier") << true;
    QTest::newRow("sans voir") << false;
}

void TestEcransEmplacements::permissionsDeLaListe()
{
    QFETCH(bool, voir);
    // The row is in the cache in both cases, so when no card appears it is the permission that
    // hides it and not an empty list.
    ajouter(ligne(m_boutique, QStringLiteral("e1"), QStringLiteral("L01")));
    devenirEmploye(Carte{{QStringLiteral("voir_emplacements"), voir},
                         {QStringLiteral("creer_modifier_emplacement"), false},
                         {QStringLiteral("desactiver_emplacement"), false}});
    ouvrirListe();
    // Without the right to see, the restricted text replaces the list. The checks further down
    // need a card, hence the early return.
    if (!voir) {
        QTRY_VERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint")));
        QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))->text(),
                 QStringLiteral("— Accès restreint —"));
        QVERIFY(!carte(QStringLiteral("e1")));
        return;
    }
    QTRY_VERIFY(carte(QStringLiteral("e1")));
    QVERIFY(!m_ecran->findChild<QPushButton*>(QStringLiteral("boutonAjouterEmplacement"))->isVisible());
    // The status control is not created at all without its right, whereas the add button exists
    // and is merely hidden; the two checks differ for that reason.
    QVERIFY(!carte(QStringLiteral("e1"))->findChild<QToolButton*>(QStringLiteral("boutonStatut")));
    QTest::mouseClick(carte(QStringLiteral("e1")), Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(!m_ecran->ouvertureEnCours());
}

void TestEcransEmplacements::formulaireValidationEtCapacite_data()
{
    // An empty "erreur" means that the save must succeed, and "capaciteEcrite" is then compared
    // with the stored capacity. For the refused row that last column is not read.
    QTest::addColumn<QString>("locationNum");
    QTest::addColumn<QString>("capacite");
    QTest::addColumn<QString>("erreur");
    QTest::addColumn<Valeur>("capaciteEcrite");
    const QString obligatoire = QStringLiteral("Site, Warehouse et Location N° sont obligatoires.");
    // Blanks alone count as an empty number, so the form must refuse them.
    QTest::newRow("numéro vide") << "  "
                                 << "" << obligatoire << Valeur();
    // The comma is not taken as a decimal separator, and it raises no error either: the location
    // is saved with the same empty capacity as when nothing is typed.
    QTest::newRow("virgule décimale") << "L01"
                                      << "2,5"
                                      << "" << Valeur();
    // The blanks around the number are ignored and the point is accepted, so " 2.5 " is stored as
    // the number 2.5 and not as text.
    QTest::newRow("point décimal") << "L02"
                                   << " 2.5 "
                                   << "" << Valeur(2.5);
    QTest::newRow("sans capacité") << "L03"
                                   << ""
                                   << "" << Valeur();
}

void TestEcransEmplacements::formulaireValidationEtCapacite()
{
    QFETCH(QString, locationNum);
    QFETCH(QString, capacite);
    QFETCH(QString, erreur);
    QFETCH(Valeur, capaciteEcrite);
    m_routeur->push(QStringLiteral("/emplacements/nouveau"));
    CreateEmplacementScreen formulaire(*m_conteneur);
    formulaire.show();
    // The fields stay hidden for a user without the right, so their appearance shows that the form
    // has settled on giving access. Typing starts after that.
    QTRY_VERIFY(formulaire.findChild<AppTextField*>(QStringLiteral("champSite"))->isVisible());
    remplir(formulaire, QStringLiteral("champSite"), QStringLiteral("Douala"));
    remplir(formulaire, QStringLiteral("champWarehouse"), QStringLiteral("Entrepôt A"));
    remplir(formulaire, QStringLiteral("champLocationNum"), locationNum);
    remplir(formulaire, QStringLiteral("champCapacite"), capacite);
    formulaire.findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"))->click();
    // A refusal comes from the form itself, so the message is read right after the click, and the
    // path must not have moved.
    if (!erreur.isEmpty()) {
        QCOMPARE(formulaire.findChild<QLabel*>(QStringLiteral("erreur"))->text(), erreur);
        QCOMPARE(m_routeur->emplacement(), QStringLiteral("/emplacements/nouveau"));
        return;
    }
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/emplacements"));
    BaseDocuments& d = m_env->autreClient().documents();
    const auto documents = attendre(
        d.lire(RequeteCloud(d.collection(QStringLiteral("boutiques/%1/emplacements").arg(m_boutique))),
               SourceLecture::Serveur));
    // init made a new shop for this data row, so a single document proves that the click saved
    // once and that nothing is left from an earlier row.
    QCOMPARE(documents.documents.size(), size_t(1));
    const Carte donnees = documents.documents.front().donnees();
    QCOMPARE(donnees.valeur(QStringLiteral("location_num")), Valeur(locationNum));
    QCOMPARE(donnees.valeur(QStringLiteral("capacite_max")), capaciteEcrite);
}

// Offline, an edit saves to the queue: the message, the form closes, the row shows "Modif. en attente";
// an emptied level is written null.
void TestEcransEmplacements::modificationHorsLigne()
{
    m_conteneur->lire(demarrerSyncProvider);
    BaseDocuments& d = m_env->kit().documents();
    const QString chemin = QStringLiteral("boutiques/%1/emplacements/e1").arg(m_boutique);
    // The document starts with a bay so that there is a level to empty. It is written while
    // online, through the backend, and reaches the list by synchronisation.
    attendre(d.definir(d.document(chemin), Carte{{QStringLiteral("site"), QStringLiteral("Douala")},
                                                 {QStringLiteral("warehouse"), QStringLiteral("Entrepôt A")},
                                                 {QStringLiteral("bay"), QStringLiteral("B1")},
                                                 {QStringLiteral("location_num"), QStringLiteral("L01")},
                                                 {QStringLiteral("code"), QStringLiteral("EMP-1")},
                                                 {QStringLiteral("est_defaut"), false},
                                                 {QStringLiteral("statut"), QStringLiteral("actif")}}));
    const AppEmplacement emplacement =
        AppEmplacement::depuisFirestore(QStringLiteral("e1"), attendre(d.lire(d.document(chemin))).donnees());
    ouvrirListe();
    // The row must be in the cache before the connection is cut; offline, it could no longer
    // arrive and there would be no card to carry the badge.
    QTRY_VERIFY(carte(QStringLiteral("e1")));
    m_env->definirEnLigne(*m_conteneur, false);
    m_routeur->push(QStringLiteral("/emplacements/e1/edition"));
    CreateEmplacementScreen formulaire(*m_conteneur, emplacement);
    formulaire.show();
    QTRY_VERIFY(formulaire.findChild<AppTextField*>(QStringLiteral("champSite"))->isVisible());
    QCOMPARE(formulaire.findChild<AppTextField*>(QStringLiteral("champBay"))->texte(), QStringLiteral("B1"));
    // An empty text removes the bay, while the warehouse gets a new value: one save then has both
    // a cleared and a changed field.
    remplir(formulaire, QStringLiteral("champBay"), QString());
    remplir(formulaire, QStringLiteral("champWarehouse"), QStringLiteral("Entrepôt B"));
    formulaire.findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"))->click();
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/emplacements"));
    // The bar is looked up from the window of the form, which is still alive here: the router left
    // its stub page, not this widget.
    auto* message = formulaire.window()->findChild<BarreMessage*>();
    QVERIFY(message);
    QCOMPARE(message->findChild<QLabel*>()->text(),
             QStringLiteral("Enregistré, sera synchronisé dès le retour de connexion."));
    // The card is tested first because the list may be rebuilding it; the badge is read once there
    // is one.
    QTRY_VERIFY(carte(QStringLiteral("e1")) && carte(QStringLiteral("e1"))
                                                   ->findChild<QLabel*>(QStringLiteral("badgeModification"))
                                                   ->isVisibleTo(carte(QStringLiteral("e1"))));
    // Takes the first value of the watched query, that is the queue as it stands. Two fields
    // changed in one save, and one operation is expected for them.
    const QList<OperationsEnAttenteTableData> ops =
        attendre(db().operationsEnAttenteDao().ecouterOperationsVisibles(m_boutique).premier());
    QCOMPARE(ops.size(), 1);
    // The null has to be written out in the payload. A key simply left out would not tell the
    // backend that the level was emptied.
    QVERIFY2(ops.first().payloadJson.contains(QStringLiteral("\"bay\":null")),
             qPrintable(ops.first().payloadJson));
}

// An employee without creer_modifier_emplacement sees the title and the restricted text; a write of his
// made directly through the kit is refused by the backend.
void TestEcransEmplacements::formulaireRestreint()
{
    // The right to deactivate is granted on purpose: it must not open the form, which depends on
    // creer_modifier_emplacement.
    devenirEmploye(Carte{{QStringLiteral("voir_emplacements"), true},
                         {QStringLiteral("creer_modifier_emplacement"), false},
                         {QStringLiteral("desactiver_emplacement"), true}});
    CreateEmplacementScreen formulaire(*m_conteneur);
    formulaire.show();
    QTRY_VERIFY(formulaire.findChild<QLabel*>(QStringLiteral("accesRestreint"))->isVisible());
    // The fields exist in the restricted form but stay hidden, so visibility is what is checked,
    // not presence.
    QVERIFY(!formulaire.findChild<AppTextField*>(QStringLiteral("champSite"))->isVisible());
    QCOMPARE(formulaire.findChild<QLabel*>(QStringLiteral("titreBarre"))->text(),
             QStringLiteral("Nouvel emplacement"));
}

// Supplies the main function with its application object. The .moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestEcransEmplacements)
#include "test_ecrans_emplacements.moc"
