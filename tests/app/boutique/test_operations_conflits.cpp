/*
 * Exercises the queue of operations waiting to be sent and the conflicts its replay creates, from
 * the local rows to the badge, the link and the two screens that show them. One backend
 * environment serves the whole run, while every test gets a new owner and shop. A test usually
 * builds a container, sets the active shop, queues rows, then either sets their status by hand or
 * replays the queue, and checks widgets, local rows and backend documents against each other. The
 * widgets and the queue service must be given the same container, since it is what links them to
 * the same database. The last tests check label and comparison functions without a container.
 */
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/services/rest/configuration_rest.h"
#include "app/core/sync/retry_queue_providers.h"
#include "app/core/sync/retry_queue_service.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/boutique/conflits_sync_screen.h"
#include "app/presentation/screens/boutique/operations_en_attente_screen.h"
#include "app/presentation/screens/boutique/versions_conflit.h"
#include "app/presentation/widgets/boutique/ligne_operation.h"
#include "app/presentation/widgets/ecrans/navigation_retour.h"
#include "app/presentation/widgets/shell/lien_conflits_sync.h"
#include "app/presentation/widgets/shell/operations_en_attente_badge.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/json_texte.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/lecture_widgets.h"
#include "tests/support/port_ferme.h"
#include "tests/support/proxy_coupure.h"

namespace Statut = StatutOperationEnAttente;
namespace Type = TypeOperationEnAttente;

namespace
{

// Seeded documents carry this time. It is later than the 2020 time the queued modifications claim
// to know, which produces the conflict, and earlier than the time of anything written during the
// test.
const Horodatage heureServeur(1700000000, 123456000); // 2023-11-14T22:13:20.123456Z

// Stricter than visibleNomme: the widget must also have a size. A simulated click lands at the
// centre of the widget, so tests wait for this before clicking something that a layout has yet to
// place.
bool pret(QWidget* racine, const QString& nom)
{
    for (QWidget* w : racine->findChildren<QWidget*>(nom)) {
        if (w->isVisible() && !w->size().isEmpty())
            return true;
    }
    return false;
}

// Several widgets may share a name, for instance one per row or version, and hidden ones are
// passed over. The first visible one in child order is returned, or null. The root itself is not
// searched, only its descendants.
QWidget* visibleNomme(QWidget* racine, const QString& nom)
{
    for (QWidget* w : racine->findChildren<QWidget*>(nom)) {
        if (w->isVisible())
            return w;
    }
    return nullptr;
}

// Gives an empty string both when nothing visible has that name and when the widget is neither a
// label nor a button. Comparing with an empty string can therefore serve to check that a text is
// absent.
QString texteDe(QWidget* racine, const QString& nom)
{
    if (auto* w = visibleNomme(racine, nom)) {
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return b->text();
    }
    return {};
}

// Builds the payload of a queued supplier modification. connu is the server time the device had
// last seen for the document: an old one leads to a conflict when the document has since changed,
// and a null one is used with a document that has no time of its own.
Carte modification(const QString& documentId, const QString& auteur, const Valeur& connu)
{
    return {
        {QStringLiteral("collection_cible"), QStringLiteral("fournisseurs")},
        {QStringLiteral("operation"), QStringLiteral("modification")},
        {QStringLiteral("document_id"), documentId},
        {QStringLiteral("donnees"), Carte{{QStringLiteral("raison_sociale"), QStringLiteral("Nouveau nom")},
                                          {QStringLiteral("auteur_id"), auteur}}},
        {QStringLiteral("modif_timestamp_connu"), connu}};
}

Surcharge profilDeType(AppTypeCompte type)
{
    AppUserProfile profil;
    profil.typeCompte = type;
    // The profile is captured by value because the provider calls the function later, once this
    // one has returned.
    return currentUserProfileProvider.surchargerPar(
        [profil](Ref&) { return Flux<std::optional<AppUserProfile>>::valeur(profil); });
}

} // namespace

// Runs its tests in one process against one environment, so anything global that a test changes
// has to be undone in cleanup. The helpers reach the database through m_c, which a test must set
// before calling them.
class TestOperationsConflits final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, but init and cleanup surround every test function and, for a test
    // with a table, every row of it.
    void initTestCase();
    void init();
    void cleanup();

    void badge_data();
    void badge();
    void badgeEtLienOuvrentLeursEcrans();
    void carte_data();
    void carte();
    void libellesEtDate();
    void relancerEtSupprimer();
    void echecsDuRejeu_data();
    void echecsDuRejeu();
    void conflitGarderVersionServeur();
    void conflitGarderAutreVersion();
    void conflitDocumentSupprime();
    void conflitsSansLeDroit();
    void versionsComparees();
    void nomsDesVersions_data();
    void nomsDesVersions();

private:
    // An empty uid queues the row as made by no known user, which is a case of its own for the
    // screens.
    qint64 ajouter(const QString& type, const Carte& payload, const std::optional<QString>& uid);
    // Empty once the row has left the queue, which is how the tests see that an operation was sent
    // or deleted.
    std::optional<OperationsEnAttenteTableData> ligne(qint64 id);
    // The reference comes from the current container and must not be kept after m_c is replaced or
    // reset.
    AppDatabase& database() { return *m_c->lire(appDatabaseProvider); }
    // A conflict made by the replay of a modification of fournisseurs/<documentId>; the row's id.
    qint64 conflitParLeRejeu(const QString& documentId);

    // Declared before m_c so that the container is destroyed first, members being destroyed in
    // reverse order.
    std::unique_ptr<EnvironnementBoutique> m_env;
    // Null in tests that need no container, so cleanup checks it before closing the database.
    std::unique_ptr<Conteneur> m_c;
    QString m_boutique;
    QString m_uid;
};

void TestOperationsConflits::initTestCase()
{
    // Test mode and the application name both affect the paths given by QStandardPaths. They are
    // set before the environment is built so that nothing is looked up under the user's real data.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("test_operations_conflits"));
    m_env = std::make_unique<EnvironnementBoutique>();
}

void TestOperationsConflits::init()
{
    // Drops confirmation answers left over from a test that stopped early, which could otherwise
    // reply to a dialog of this one.
    oublierReponsesPrevues();
    // A new shop each time means that rows and documents of earlier tests cannot be counted in
    // this one. The uid is read afterwards, once the new owner is the signed-in user.
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique des Essais"));
    m_uid = m_env->session().kit().auth().utilisateurActuel()->uid;
}

void TestOperationsConflits::cleanup()
{
    // The root address is global. A failed check returns from its test at once, possibly while the
    // address still points to a relay or a closed port, so it is put back here whatever happened.
    ConfigurationRest::definirRacine(m_env->session().backend().options().urlBackend);
    // The database is reached through the container, so it is closed before the container goes.
    if (m_c)
        m_c->lire(appDatabaseProvider)->fermer();
    m_c.reset();
}

qint64
TestOperationsConflits::ajouter(const QString& type, const Carte& payload, const std::optional<QString>& uid)
{
    // The user is not an argument of ajouterOperation: the database asks this function for it, so
    // it has to be set first. It captures uid by value and stays in place after the call, until
    // the next ajouter replaces it.
    database().definirLireUidCourant([uid] { return uid; });
    const qint64 id = attendre(database().operationsEnAttenteDao().ajouterOperation(
        AppareilIdService::identifiantOuInconnu(), m_boutique,
        QString::fromUtf8(versJsonTexte(Valeur(payload))), type));
    return id;
}

std::optional<OperationsEnAttenteTableData> TestOperationsConflits::ligne(qint64 id)
{
    // The row is exposed as a stream, whose first value is its present state.
    return attendre(database().operationsEnAttenteDao().ecouterOperationParId(id).premier());
}

// Gets a conflict from the real replay rather than by setting the status. The server document says
// 2023 and the queued modification says it knew 2020, so the replay sees a change made in between
// and does not overwrite it. The phone number exists only on the server side, which gives the
// comparison a field that one version lacks.
qint64 TestOperationsConflits::conflitParLeRejeu(const QString& documentId)
{
    m_env->session().semer(QStringLiteral("boutiques/%1/fournisseurs/%2").arg(m_boutique, documentId),
                           Carte{{QStringLiteral("raison_sociale"), QStringLiteral("Ancien nom")},
                                 {QStringLiteral("telephone"), QStringLiteral("699")},
                                 {QStringLiteral("modif_timestamp"), heureServeur}});
    const qint64 id =
        ajouter(Type::modificationDocument,
                modification(documentId, m_uid, Valeur(QStringLiteral("2020-01-01T00:00:00Z"))), m_uid);
    // The queue is run directly, with no wait for a timer or a network event. A second call runs
    // it with the first conflict still queued, and that one must not be recorded again.
    attendre(m_c->lire(retryQueueServiceProvider)->traiterFile(m_boutique, m_uid));
    return id;
}

// A row being sent is not counted, while failed and conflicting ones are, like waiting ones. An
// empty text stands for a hidden badge.
void TestOperationsConflits::badge_data()
{
    QTest::addColumn<QStringList>("statuts");
    QTest::addColumn<QString>("texte");
    QTest::newRow("aucune") << QStringList() << QString();
    QTest::newRow("une") << QStringList{Statut::enAttente} << QStringLiteral("1 action en attente");
    QTest::newRow("deux") << QStringList{Statut::echec, Statut::conflit}
                          << QStringLiteral("2 actions en attente");
    QTest::newRow("en cours seulement") << QStringList{Statut::enCours} << QString();
    QTest::newRow("en cours et en attente")
        << QStringList{Statut::enCours, Statut::enAttente} << QStringLiteral("1 action en attente");
}

void TestOperationsConflits::badge()
{
    QFETCH(QStringList, statuts);
    QFETCH(QString, texte);
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    for (const QString& statut : statuts) {
        const qint64 id = ajouter(Type::entreeRapide, Carte{}, m_uid);
        // The status is forced after insertion, which allows states such as "in progress" that a
        // real run would leave too quickly to observe.
        attendre(database().operationsEnAttenteDao().mettreAJourStatut(id, statut));
    }
    // Another shop's row is not counted; one made without a user is.
    attendre(database().operationsEnAttenteDao().ajouterOperation(
        QStringLiteral("app"), QStringLiteral("ailleurs"), QStringLiteral("{}"), Type::entreeRapide));
    QWidget dashboard;
    auto& badge = *new OperationsEnAttenteBadge(*m_c, &dashboard);
    dashboard.show();
    auto* puce = badge.findChild<QPushButton*>(QStringLiteral("badgeOperations"));
    if (texte.isEmpty()) {
        // Nothing signals that a badge will stay hidden, so the test leaves it a moment to appear
        // wrongly before checking.
        QTest::qWait(200);
        QVERIFY(!badge.isVisible());
    } else {
        QTRY_VERIFY(badge.isVisible());
        QCOMPARE(puce->text(), texte);
    }
    // Followed live.
    ajouter(Type::entreeRapide, Carte{}, std::nullopt);
    // The row just added counts, and those in progress do not. With one in progress and one
    // waiting, 2 - 1 + 1 gives 2; with one in progress alone, 1 - 1 + 1 gives 1 and the hidden
    // badge has to appear.
    const int attendu = static_cast<int>(statuts.size() - statuts.count(Statut::enCours)) + 1;
    QTRY_COMPARE(puce->text(), OperationsEnAttenteBadge::texte(attendu));
    QVERIFY(badge.isVisible());
}

void TestOperationsConflits::badgeEtLienOuvrentLeursEcrans()
{
    // The container is given this router in place of its own, so the test can read the screen and
    // depth that the widgets' clicks produce.
    auto routeur = std::make_shared<Routeur>(
        std::vector<Route>{{QStringLiteral("/dashboard"), [](const EtatNavigation&) { return new QWidget; }}},
        QStringLiteral("/dashboard"));
    routeur->demarrer();
    m_c = m_env->nouveauConteneur({appRouterProvider.surchargerParValeur(routeur)});
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    conflitParLeRejeu(QStringLiteral("f1"));
    QWidget dashboard;
    auto* badge = new OperationsEnAttenteBadge(*m_c, &dashboard);
    auto* lien = new LienConflitsSync(*m_c, m_boutique, &dashboard);
    auto* disposition = new QVBoxLayout(&dashboard);
    disposition->addWidget(badge);
    disposition->addWidget(lien);
    // Handles the mouse's back button, which is pressed at the end of this test.
    installerNavigationRetour(*m_c, &dashboard);
    dashboard.show();
    QTRY_VERIFY(pret(badge, QStringLiteral("badgeOperations")));
    // The single conflict feeds both widgets: it counts as a pending action for the badge and
    // makes the link visible.
    QCOMPARE(texteDe(badge, QStringLiteral("badgeOperations")), QStringLiteral("1 action en attente"));
    QTest::mouseClick(visibleNomme(badge, QStringLiteral("badgeOperations")), Qt::LeftButton);
    // Checked without waiting, since the click must have pushed the screen by the time it returns.
    QVERIFY(qobject_cast<OperationsEnAttenteScreen*>(routeur->ecranCourant()));
    routeur->pop();
    QTRY_VERIFY(pret(lien, QStringLiteral("lienConflits")));
    QTest::mouseClick(visibleNomme(lien, QStringLiteral("lienConflits")), Qt::LeftButton);
    QVERIFY(qobject_cast<ConflitsSyncScreen*>(routeur->ecranCourant()));
    // The pushed pages go back to the screen below.
    auto* retour = routeur->ecranCourant()->findChild<QToolButton*>(QStringLiteral("boutonRetour"));
    QTest::mouseClick(retour, Qt::LeftButton);
    // A depth of 1 is the dashboard alone; opening the conflicts screen again brings it to 2.
    QCOMPARE(routeur->profondeur(), 1);
    // So does the mouse's back button.
    QTest::mouseClick(visibleNomme(lien, QStringLiteral("lienConflits")), Qt::LeftButton);
    QCOMPARE(routeur->profondeur(), 2);
    QTest::mousePress(routeur->ecranCourant(), Qt::BackButton);
    QCOMPARE(routeur->profondeur(), 1);
}

// The table of who may do what. Buttons exist for failed rows only. Sending again needs the row to
// be the user's own or to have no user; deleting is also open to the owner of the shop, even for a
// row made by someone else. Waiting and conflicting rows offer neither, even to the owner.
void TestOperationsConflits::carte_data()
{
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("auteur"); // "moi", "personne" or "autre"
    QTest::addColumn<bool>("proprietaire");
    QTest::addColumn<bool>("relancer");
    QTest::addColumn<bool>("supprimer");
    QTest::newRow("échec à soi") << Statut::echec << "moi" << false << true << true;
    QTest::newRow("échec sans utilisateur") << Statut::echec << "personne" << false << true << true;
    QTest::newRow("échec d'un autre, vu par un employé")
        << Statut::echec << "autre" << false << false << false;
    QTest::newRow("échec d'un autre, vu par le propriétaire")
        << Statut::echec << "autre" << true << false << true;
    QTest::newRow("en attente") << Statut::enAttente << "moi" << true << false << false;
    QTest::newRow("conflit") << Statut::conflit << "moi" << true << false << false;
}

void TestOperationsConflits::carte()
{
    QFETCH(QString, statut);
    QFETCH(QString, auteur);
    QFETCH(bool, proprietaire);
    QFETCH(bool, relancer);
    QFETCH(bool, supprimer);
    // The account type is overridden while the signed-in account stays the same, so "moi" is still
    // m_uid when the row describes an employee.
    m_c = m_env->nouveauConteneur(
        {profilDeType(proprietaire ? AppTypeCompte::proprietaire : AppTypeCompte::employe)});
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    // Three cases: the signed-in user, a uid that belongs to nobody signed in, and none at all for
    // "personne".
    const std::optional<QString> uid = auteur == QLatin1String("moi") ? std::optional(m_uid)
                                       : auteur == QLatin1String("autre")
                                           ? std::optional(QStringLiteral("autre-uid"))
                                           : std::nullopt;
    const qint64 id = ajouter(Type::sortieStock, Carte{}, uid);
    // A text is shown whatever the state (a waiting row may carry one).
    attendre(database().operationsEnAttenteDao().mettreAJourStatut(
        id, statut,
        statut != Statut::conflit ? std::optional(QStringLiteral("Stock insuffisant")) : std::nullopt));

    OperationsEnAttenteScreen ecran(*m_c);
    ecran.resize(480, 800);
    ecran.show();
    QTRY_VERIFY(visible(&ecran, QStringLiteral("ligneOperation_%1").arg(id)));
    QCOMPARE(texteDe(&ecran, QStringLiteral("libelleType")), QStringLiteral("Sortie rapide de stock"));
    const QString puce = statut == Statut::echec     ? QStringLiteral("Échec")
                         : statut == Statut::conflit ? QStringLiteral("Conflit")
                                                     : QStringLiteral("En attente");
    QCOMPARE(texteDe(&ecran, QStringLiteral("puceStatut")), puce);
    // This check and the next are retried until the card has settled; those that follow can then
    // be made once.
    QTRY_COMPARE(visible(&ecran, QStringLiteral("noteAutreCompte")) != nullptr,
                 auteur == QLatin1String("autre"));
    QTRY_COMPARE(visible(&ecran, QStringLiteral("boutonSupprimer")) != nullptr, supprimer);
    QCOMPARE(visible(&ecran, QStringLiteral("boutonRelancer")) != nullptr, relancer);
    QCOMPARE(visible(&ecran, QStringLiteral("noteConflit")) != nullptr, statut == Statut::conflit);
    // For a conflict no error text was stored, so the label must be absent and texteDe gives an
    // empty string.
    QCOMPARE(texteDe(&ecran, QStringLiteral("messageErreur")),
             statut != Statut::conflit ? QStringLiteral("Stock insuffisant") : QString());
    if (auteur == QLatin1String("autre")) {
        QCOMPARE(
            texteDe(&ecran, QStringLiteral("noteAutreCompte")),
            QStringLiteral("Créée par un autre compte : reconnectez-vous avec ce compte pour l'envoyer."));
    }
}

// Covers the static helpers of the row widget, with no database or screen.
void TestOperationsConflits::libellesEtDate()
{
    // A type without a label of its own is shown under its raw value.
    QCOMPARE(LigneOperation::libelleType(Type::ajoutSignature), Type::ajoutSignature);
    QCOMPARE(LigneOperation::libelleType(Type::validationInventaire),
             QStringLiteral("Validation d'inventaire"));
    QCOMPARE(LigneOperation::libelleType(Type::modificationDocument), QStringLiteral("Modification"));
    // Day, month, hour and minute are padded to two digits: 5 March at 8:07 reads 05/03/2024 and
    // 08:07.
    QCOMPARE(LigneOperation::texteCreation(QDateTime(QDate(2024, 3, 5), QTime(8, 7))),
             QStringLiteral("Créée le 05/03/2024 à 08:07"));
    // The text for another account's row is the usual one with a warning put before it, so both
    // variants share the same sentence.
    QVERIFY(LigneOperation::texteSuppression(true).startsWith(QStringLiteral(
        "ATTENTION : cette action a été créée par un autre compte, qui ne pourra plus l'envoyer. "
        "Cette action ne sera jamais synchronisée")));
    QVERIFY(
        LigneOperation::texteSuppression(false).startsWith(QStringLiteral("Cette action ne sera jamais")));
    // A row without a user never belongs to another account. One with a user does when nobody is
    // signed in, and stops doing so once that same user is.
    const OperationsEnAttenteTableData sansUid;
    QVERIFY(!LigneOperation::estAutreCompte(sansUid, std::nullopt));
    OperationsEnAttenteTableData avecUid;
    avecUid.utilisateurUid = QStringLiteral("u1");
    QVERIFY(LigneOperation::estAutreCompte(avecUid, std::nullopt));
    QVERIFY(!LigneOperation::estAutreCompte(avecUid, QStringLiteral("u1")));
}

void TestOperationsConflits::relancerEtSupprimer()
{
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    // This document has no modif_timestamp and the queued modification knows none, so the replay
    // writes it instead of reporting a conflict.
    m_env->session().semer(QStringLiteral("boutiques/%1/fournisseurs/f1").arg(m_boutique),
                           Carte{{QStringLiteral("raison_sociale"), QStringLiteral("Ancien nom")}});
    const qint64 relancee =
        ajouter(Type::modificationDocument, modification(QStringLiteral("f1"), m_uid, Valeur()), m_uid);
    // Marked failed by hand to get the resend button without having to break the network.
    attendre(database().operationsEnAttenteDao().mettreAJourStatut(relancee, Statut::echec,
                                                                   QStringLiteral("Réseau")));
    OperationsEnAttenteScreen ecran(*m_c);
    ecran.resize(480, 800);
    ecran.show();
    QTRY_VERIFY(pret(&ecran, QStringLiteral("boutonRelancer")));
    QTest::mouseClick(qobject_cast<QPushButton*>(visibleNomme(&ecran, QStringLiteral("boutonRelancer"))),
                      Qt::LeftButton);
    // Sent by the run that the button started: the row leaves the queue and the screen.
    QTRY_VERIFY(!ligne(relancee));
    // The row's absence alone would not tell sending from deletion; the new name on the server
    // does.
    QCOMPARE(m_env->session()
                 .lireStocke(QStringLiteral("boutiques/%1/fournisseurs/f1").arg(m_boutique))
                 ->valeur(QStringLiteral("raison_sociale")),
             Valeur(QStringLiteral("Nouveau nom")));
    QTRY_VERIFY(visible(&ecran, QStringLiteral("aucuneAction")));
    QCOMPARE(texteDe(&ecran, QStringLiteral("aucuneAction")), QStringLiteral("Aucune action en attente."));

    // Queued while the screen is open and showing its empty message, so the row must appear
    // without the screen being rebuilt.
    const qint64 supprimee = ajouter(Type::entreeRapide, Carte{}, m_uid);
    attendre(database().operationsEnAttenteDao().mettreAJourStatut(supprimee, Statut::echec,
                                                                   QStringLiteral("Refusée")));
    QTRY_VERIFY(pret(&ecran, QStringLiteral("boutonSupprimer")));
    // The answer has to be prepared before the click, because the click is what asks for the
    // confirmation. Refusing must leave the row in the queue.
    prevoirReponseConfirmation(false);
    QTest::mouseClick(qobject_cast<QPushButton*>(visibleNomme(&ecran, QStringLiteral("boutonSupprimer"))),
                      Qt::LeftButton);
    QTest::qWait(100);
    QVERIFY(ligne(supprimee));
    // Same button, now confirmed: the row goes.
    prevoirReponseConfirmation(true);
    QTest::mouseClick(qobject_cast<QPushButton*>(visibleNomme(&ecran, QStringLiteral("boutonSupprimer"))),
                      Qt::LeftButton);
    QTRY_VERIFY(!ligne(supprimee));
}

// Both server errors carry a message that must not reach the user: INTERNAL and UNKNOWN give the
// same general text. Failing to connect has its own text, which points at the network.
void TestOperationsConflits::echecsDuRejeu_data()
{
    QTest::addColumn<int>("statutHttp"); // 0: the backend cannot be reached
    QTest::addColumn<QByteArray>("reponse");
    QTest::addColumn<QString>("texte");
    const QString generique =
        QStringLiteral("Une erreur est survenue. Réessayez, et contactez le support si elle persiste.");
    QTest::newRow("erreur interne") << 500
                                    << QByteArray(R"({"error":{"status":"INTERNAL","message":"Panne."}})")
                                    << generique;
    QTest::newRow("erreur inconnue") << 500
                                     << QByteArray(R"({"error":{"status":"UNKNOWN","message":"Quoi ?"}})")
                                     << generique;
    QTest::newRow("réseau") << 0 << QByteArray()
                            << QStringLiteral("Connexion impossible. Vérifiez votre réseau et réessayez.");
}

// Whatever the failure, the replayed row is failed with its text, counted by the badge and shown with
// its buttons, until "Relancer" sends it again.
void TestOperationsConflits::echecsDuRejeu()
{
    QFETCH(int, statutHttp);
    QFETCH(QByteArray, reponse);
    QFETCH(QString, texte);
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    // The queued stock entry refers to this article, so it has to exist on the server before the
    // entry can succeed.
    m_env->session().semer(QStringLiteral("boutiques/%1/articles/a1").arg(m_boutique),
                           Carte{{QStringLiteral("nom"), QStringLiteral("Savon")},
                                 {QStringLiteral("type"), QStringLiteral("physique")}});
    // The shop starts with no stock for a1, so the quantity of 5 is also the total expected at the
    // end. A total of 10 would mean that the failed attempt had been applied as well.
    const qint64 id =
        ajouter(Type::entreeRapide,
                Carte{{QStringLiteral("boutiqueId"), m_boutique},
                      {QStringLiteral("articleId"), QStringLiteral("a1")},
                      {QStringLiteral("quantite"), 5},
                      {QStringLiteral("emplacementId"), QStringLiteral("A")},
                      {QStringLiteral("modePaiement"), QStringLiteral("credit_fournisseur")},
                      {QStringLiteral("chargesLiees"), Liste{}},
                      {QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu()}},
                m_uid);
    // Kept so that the real address can be put back in the middle of the test.
    const QUrl backend = m_env->session().backend().options().urlBackend;
    ProxyCoupure relais(backend);
    PortFerme ferme;
    // Status 0 sends the request to a port where nobody listens. Otherwise the relay answers the
    // next call of this function itself, with the prepared error, and later calls go through to
    // the backend.
    if (statutHttp == 0) {
        ConfigurationRest::definirRacine(QUrl(QStringLiteral("http://") + ferme.adresse()));
    } else {
        relais.repondreProchaine("enregistrerEntreeRapide", statutHttp, reponse);
        ConfigurationRest::definirRacine(QUrl(relais.racine()));
    }
    attendre(m_c->lire(retryQueueServiceProvider)->traiterFile(m_boutique, m_uid));
    // The failure is read from the row: it must still be queued, with its status and the text
    // meant for the user.
    QCOMPARE(ligne(id)->statut, Statut::echec);
    QCOMPARE(ligne(id)->messageErreur, std::optional(texte));
    // Put back before the screens are used, or the resend button would fail in the same way as the
    // first attempt.
    ConfigurationRest::definirRacine(backend);

    QWidget dashboard;
    auto& badge = *new OperationsEnAttenteBadge(*m_c, &dashboard);
    dashboard.show();
    QTRY_VERIFY(badge.isVisible());
    QCOMPARE(badge.findChild<QPushButton*>(QStringLiteral("badgeOperations"))->text(),
             QStringLiteral("1 action en attente"));
    OperationsEnAttenteScreen ecran(*m_c);
    ecran.resize(480, 800);
    ecran.show();
    QTRY_VERIFY(pret(&ecran, QStringLiteral("boutonRelancer")));
    QCOMPARE(texteDe(&ecran, QStringLiteral("puceStatut")), QStringLiteral("Échec"));
    QCOMPARE(texteDe(&ecran, QStringLiteral("messageErreur")), texte);
    QVERIFY(visible(&ecran, QStringLiteral("boutonSupprimer")));
    QTest::mouseClick(qobject_cast<QPushButton*>(visibleNomme(&ecran, QStringLiteral("boutonRelancer"))),
                      Qt::LeftButton);
    QTRY_VERIFY(!ligne(id));
    QCOMPARE(m_env->session()
                 .lireStocke(QStringLiteral("boutiques/%1/stocks/a1").arg(m_boutique))
                 ->valeur(QStringLiteral("qte_totale")),
             Valeur(5));
    // The badge follows the queue down as well as up, and hides once the last row has been sent.
    QTRY_VERIFY(!badge.isVisible());
}

// Resolves one of two conflicts in favour of the server, first cancelling and then confirming. The
// document must keep its content, the conflict must record who decided what, and only the matching
// queued row may disappear.
void TestOperationsConflits::conflitGarderVersionServeur()
{
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    const qint64 id = conflitParLeRejeu(QStringLiteral("f1"));
    QCOMPARE(ligne(id)->statut, Statut::conflit);

    QWidget dashboard;
    auto& lien = *new LienConflitsSync(*m_c, m_boutique, &dashboard);
    dashboard.show();
    QTRY_COMPARE(texteDe(&lien, QStringLiteral("lienConflits")),
                 QStringLiteral("1 modification en désaccord"));
    // A second conflict made while the link is shown must change both its number and its wording,
    // from singular to plural.
    conflitParLeRejeu(QStringLiteral("f2"));
    QTRY_COMPARE(texteDe(&lien, QStringLiteral("lienConflits")),
                 QStringLiteral("2 modifications en désaccord"));

    ConflitsSyncScreen ecran(*m_c);
    ecran.resize(700, 900);
    ecran.show();
    QTRY_COMPARE(texteDe(&ecran, QStringLiteral("titreBarre")), QStringLiteral("Modifications en désaccord"));
    QTRY_VERIFY(pret(&ecran, QStringLiteral("garderServeur")));
    // The title takes the name from the server's version, not from the proposed one.
    QCOMPARE(texteDe(&ecran, QStringLiteral("titreConflit")), QStringLiteral("Fournisseur : Ancien nom"));
    // Both versions contain children with the same names, so each is searched from its own widget.
    QWidget* locale = visibleNomme(&ecran, QStringLiteral("versionLocale"));
    // The author is the signed-in owner, who is not among the employees; nomsDesVersions checks
    // that such an id gives this name.
    QCOMPARE(texteDe(locale, QStringLiteral("titreVersion")),
             QStringLiteral("Autre version (proposée hors ligne par Propriétaire)"));
    QWidget* serveur = visibleNomme(&ecran, QStringLiteral("versionServeur"));
    // The phone number is marked as different although the other version does not contain it.
    // Fields that merely track changes, such as the time and the author, are not listed.
    QVERIFY(visibleNomme(serveur, QStringLiteral("champ_telephone"))->property("differe").toBool());
    QVERIFY(visibleNomme(serveur, QStringLiteral("champ_raison_sociale"))->property("differe").toBool());
    QVERIFY(!visibleNomme(serveur, QStringLiteral("champ_modif_timestamp")));
    QVERIFY(!visibleNomme(locale, QStringLiteral("champ_auteur_id")));
    QCOMPARE(texteDe(&ecran, QStringLiteral("garderServeur")),
             QStringLiteral("Garder la version actuelle (Ancien nom)"));
    QCOMPARE(texteDe(&ecran, QStringLiteral("garderLocale")),
             QStringLiteral("Garder l'autre version (Nouveau nom)"));

    const QString chemin = QStringLiteral("boutiques/%1/conflits_sync").arg(m_boutique);
    QWidget* premiere = visibleNomme(&ecran, QStringLiteral("garderServeur"));
    // The conflict's id is taken from the name of the widget around the button: "conflit_abc"
    // gives "abc". The test thus follows whichever conflict the screen shows first.
    const QString conflitId = premiere->parentWidget()->objectName().mid(QStringLiteral("conflit_").size());
    // Cancelled: nothing changes.
    prevoirReponseConfirmation(false);
    QTest::mouseClick(premiere, Qt::LeftButton);
    // Leaves time for a write that should not happen, then reads the backend to see that the
    // conflict is still open.
    QTest::qWait(200);
    QCOMPARE(
        m_env->session().lireStocke(chemin + QLatin1Char('/') + conflitId)->valeur(QStringLiteral("statut")),
        Valeur(QStringLiteral("non_resolu")));

    prevoirReponseConfirmation(true);
    // Looked up afresh instead of through premiere, since the screen may have rebuilt its widgets
    // in the meantime.
    QTest::mouseClick(visibleNomme(&ecran, QStringLiteral("garderServeur")), Qt::LeftButton);
    // The backend is polled because the write finishes some time after the click.
    QTRY_COMPARE(
        m_env->session().lireStocke(chemin + QLatin1Char('/') + conflitId)->valeur(QStringLiteral("statut")),
        Valeur(QStringLiteral("resolu")));
    const Carte resolu = *m_env->session().lireStocke(chemin + QLatin1Char('/') + conflitId);
    QCOMPARE(resolu.valeur(QStringLiteral("decision")), Valeur(QStringLiteral("version_serveur")));
    QCOMPARE(resolu.valeur(QStringLiteral("resolu_par")), Valeur(m_uid));
    QVERIFY(resolu.valeur(QStringLiteral("resolu_le")).estHorodatage());
    const QString documentId = resolu.valeur(QStringLiteral("document_id")).versTexte();
    // Keeping the server's version changes the conflict alone: the supplier still has its old
    // name.
    QCOMPARE(m_env->session()
                 .lireStocke(QStringLiteral("boutiques/%1/fournisseurs/%2").arg(m_boutique, documentId))
                 ->valeur(QStringLiteral("raison_sociale")),
             Valeur(QStringLiteral("Ancien nom")));
    QTRY_COMPARE(texteDe(&lien, QStringLiteral("lienConflits")),
                 QStringLiteral("1 modification en désaccord"));

    // The pending-operations screen drops the queued modification whose conflict is resolved.
    const qint64 resolue = documentId == QStringLiteral("f1") ? id : id + 1;
    // Resolving the conflict does not remove the queued row by itself. It is still there at this
    // point and goes only after the operations screen has been shown.
    QVERIFY(ligne(resolue));
    OperationsEnAttenteScreen operations(*m_c);
    operations.show();
    QTRY_VERIFY(!ligne(resolue));
    // The row of the conflict left open must survive that clearing.
    QVERIFY(ligne(documentId == QStringLiteral("f1") ? id + 1 : id));
}

// Resolves the conflict in favour of the version made offline, which must then be written to the
// server document.
void TestOperationsConflits::conflitGarderAutreVersion()
{
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    conflitParLeRejeu(QStringLiteral("f1"));
    ConflitsSyncScreen ecran(*m_c);
    ecran.resize(700, 900);
    ecran.show();
    QTRY_VERIFY(pret(&ecran, QStringLiteral("garderLocale")));
    prevoirReponseConfirmation(true);
    QTest::mouseClick(visibleNomme(&ecran, QStringLiteral("garderLocale")), Qt::LeftButton);
    QTRY_VERIFY(visible(&ecran, QStringLiteral("aucunConflit")));
    QCOMPARE(texteDe(&ecran, QStringLiteral("aucunConflit")),
             QStringLiteral("Aucune modification en désaccord."));
    const Carte document =
        *m_env->session().lireStocke(QStringLiteral("boutiques/%1/fournisseurs/f1").arg(m_boutique));
    QCOMPARE(document.valeur(QStringLiteral("raison_sociale")), Valeur(QStringLiteral("Nouveau nom")));
    // The phone number was not in the chosen version and is still there: its fields are laid over
    // the document and do not replace it whole.
    QCOMPARE(document.valeur(QStringLiteral("telephone")), Valeur(QStringLiteral("699")));
    QCOMPARE(document.valeur(QStringLiteral("auteur_id")), Valeur(m_uid));
    QCOMPARE(document.valeur(QStringLiteral("appareil_id")),
             Valeur(AppareilIdService::identifiantOuInconnu()));
    // The write also moves the document's time forward, past the one it was seeded with.
    QVERIFY(document.valeur(QStringLiteral("modif_timestamp")).versHorodatage() > heureServeur);
    // Read as a collection because the test does not know the conflict's id. Exactly one is
    // expected, so resolving updates the existing record and adds no other.
    const auto conflits =
        attendre(m_c->lire(firestoreProvider)
                     ->lire(RequeteCloud(
                         m_c->lire(firestoreProvider)
                             ->collection(QStringLiteral("boutiques/%1/conflits_sync").arg(m_boutique)))));
    QCOMPARE(conflits.documents.size(), 1u);
    QCOMPARE(conflits.documents.front().donnees().valeur(QStringLiteral("decision")),
             Valeur(QStringLiteral("version_locale")));
}

// The user picks the offline version of a document that was deleted in the meantime. The attempt
// must fail visibly and leave the conflict open.
void TestOperationsConflits::conflitDocumentSupprime()
{
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    conflitParLeRejeu(QStringLiteral("f1"));
    // Deleted after the replay, which needed the document in order to record a conflict.
    m_env->session().effacer(QStringLiteral("boutiques/%1/fournisseurs/f1").arg(m_boutique));
    // The screen gets a parent window because the error message is looked for there, among the
    // window's descendants.
    QWidget fenetre;
    fenetre.resize(700, 900);
    auto* ecran = new ConflitsSyncScreen(*m_c, &fenetre);
    ecran->resize(fenetre.size());
    fenetre.show();
    QTRY_VERIFY(pret(ecran, QStringLiteral("garderLocale")));
    prevoirReponseConfirmation(true);
    QTest::mouseClick(visibleNomme(ecran, QStringLiteral("garderLocale")), Qt::LeftButton);
    // The message bar may not exist yet on the first tries, so its presence is tested before its
    // visibility.
    QTRY_VERIFY(fenetre.findChild<BarreMessage*>() && fenetre.findChild<BarreMessage*>()->isVisible());
    QVERIFY(fenetre.findChild<BarreMessage*>()->texte().startsWith(QStringLiteral("Erreur : ")));
    // One batch: neither the document nor the conflict was written.
    QVERIFY(!m_env->session().lireStocke(QStringLiteral("boutiques/%1/fournisseurs/f1").arg(m_boutique)));
    // The choice is offered again after the error, with the button back in a state to be clicked.
    QTRY_VERIFY(pret(ecran, QStringLiteral("garderLocale")));
    const auto conflits =
        attendre(m_c->lire(firestoreProvider)
                     ->lire(RequeteCloud(
                         m_c->lire(firestoreProvider)
                             ->collection(QStringLiteral("boutiques/%1/conflits_sync").arg(m_boutique)))));
    QCOMPARE(conflits.documents.front().donnees().valeur(QStringLiteral("statut")),
             Valeur(QStringLiteral("non_resolu")));
}

void TestOperationsConflits::conflitsSansLeDroit()
{
    {
        // A real conflict is first created with the owner's rights; otherwise the hidden link at
        // the end would prove nothing. cleanup is called by hand to close this container's
        // database before the next container is built for the same shop.
        m_c = m_env->nouveauConteneur();
        m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
        conflitParLeRejeu(QStringLiteral("f1"));
        cleanup();
    }
    // The account remains the owner's, but the profile says employee and the permission to resolve
    // conflicts is explicitly false, which together close the screen.
    m_c = m_env->nouveauConteneur(
        {profilDeType(AppTypeCompte::employe), currentPermissionsProvider.surchargerPar([](Ref&) {
             return Flux<Carte>::valeur(Carte{{QStringLiteral("administration_boutique"),
                                               Carte{{QStringLiteral("resoudre_conflits_sync"), false}}}});
         })});
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    ConflitsSyncScreen ecran(*m_c);
    ecran.show();
    QTRY_VERIFY(visible(&ecran, QStringLiteral("accesRestreint")));
    QCOMPARE(texteDe(&ecran, QStringLiteral("accesRestreint")), QStringLiteral("— Accès restreint —"));
    // The refused screen also has a different title from the one shown when the conflicts can be
    // read.
    QCOMPARE(texteDe(&ecran, QStringLiteral("titreBarre")), QStringLiteral("Conflits"));
    QWidget dashboard;
    auto& lien = *new LienConflitsSync(*m_c, m_boutique, &dashboard);
    dashboard.show();
    // A fixed wait, since the link is expected never to appear even though the shop has a
    // conflict.
    QTest::qWait(300);
    QVERIFY(!lien.isVisible());
}

void TestOperationsConflits::versionsComparees()
{
    using VersionsConflit::clesDifferentes;
    // Compared with the next map, field by field: equal texts, numbers and lists must not be
    // reported, and neither must the time, author or device, although they differ. That leaves the
    // nested map and the field found only here.
    const Carte serveur{{QStringLiteral("nom"), QStringLiteral("A")},
                        {QStringLiteral("prix"), 3},
                        {QStringLiteral("infos"), Carte{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}}},
                        {QStringLiteral("tags"), Liste{Valeur(QStringLiteral("x"))}},
                        {QStringLiteral("modif_timestamp"), heureServeur},
                        {QStringLiteral("auteur_id"), QStringLiteral("u1")},
                        {QStringLiteral("seulServeur"), QStringLiteral("s")}};
    const Carte locale{{QStringLiteral("nom"), QStringLiteral("A")},
                       {QStringLiteral("prix"), 3},
                       {QStringLiteral("infos"), Carte{{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}}},
                       {QStringLiteral("tags"), Liste{Valeur(QStringLiteral("x"))}},
                       {QStringLiteral("auteur_id"), QStringLiteral("u2")},
                       {QStringLiteral("appareil_id"), QStringLiteral("d")},
                       {QStringLiteral("seulLocale"), Valeur()}};
    // Same entries in another key order differ; a null field equals an absent one.
    QCOMPARE(clesDifferentes(serveur, locale), (QSet<QString>{"infos", "seulServeur"}));
    // A null value is shown as a dash and not as an empty text, and a decimal number keeps its
    // point.
    QCOMPARE(VersionsConflit::texteValeur(Valeur()), QStringLiteral("—"));
    QCOMPARE(VersionsConflit::texteValeur(Valeur(2.5)), QStringLiteral("2.5"));
}

// Where the readable name comes from depends on the collection: a supplier's is raison_sociale and
// an article's is nested in infos_generales. A supplier with only nom is therefore "Sans nom".
void TestOperationsConflits::nomsDesVersions_data()
{
    QTest::addColumn<QString>("collection");
    QTest::addColumn<Carte>("version");
    QTest::addColumn<QString>("nom");
    QTest::newRow("fournisseur") << "fournisseurs"
                                 << Carte{{QStringLiteral("raison_sociale"), QStringLiteral("Sodeco")}}
                                 << "Sodeco";
    QTest::newRow("fournisseur sans raison sociale")
        << "fournisseurs" << Carte{{QStringLiteral("nom"), QStringLiteral("X")}} << "Sans nom";
    QTest::newRow("article") << "articles"
                             << Carte{{QStringLiteral("infos_generales"),
                                       Carte{{QStringLiteral("nom"), QStringLiteral("Riz")}}}}
                             << "Riz";
    QTest::newRow("article sans informations") << "articles" << Carte{} << "Sans nom";
    // Site and warehouse are joined even when the warehouse is absent, so the separator stays at
    // the end of the text.
    QTest::newRow("emplacement sans entrepôt")
        << "emplacements" << Carte{{QStringLiteral("site"), QStringLiteral("Akwa")}} << "Akwa / ";
    // A collection without a rule of its own falls back on nom.
    QTest::newRow("autre collection")
        << "clients" << Carte{{QStringLiteral("nom"), QStringLiteral("Ngo")}} << "Ngo";
}

void TestOperationsConflits::nomsDesVersions()
{
    QFETCH(QString, collection);
    QFETCH(Carte, version);
    QFETCH(QString, nom);
    QCOMPARE(VersionsConflit::nomLisible(collection, version), nom);
    // Known collections have a label, and others are shown under their own name.
    QCOMPARE(VersionsConflit::libelleCollection(QStringLiteral("unites")), QStringLiteral("Unité"));
    QCOMPARE(VersionsConflit::libelleCollection(QStringLiteral("clients")), QStringLiteral("clients"));
    AppEmploye awa;
    awa.id = QStringLiteral("e1");
    awa.nom = QStringLiteral("Awa");
    const QList<AppEmploye> employes{awa};
    // Three outcomes for the author: no id gives "Inconnu", an id found among the employees gives
    // that name, and an id found nowhere is taken to be the owner's.
    QCOMPARE(VersionsConflit::nomAuteur(Carte{}, employes), QStringLiteral("Inconnu"));
    QCOMPARE(VersionsConflit::nomAuteur(Carte{{QStringLiteral("auteur_id"), QStringLiteral("e1")}}, employes),
             QStringLiteral("Awa"));
    QCOMPARE(VersionsConflit::nomAuteur(Carte{{QStringLiteral("auteur_id"), QStringLiteral("x")}}, employes),
             QStringLiteral("Propriétaire"));
}

// Provides main with a widget application, which the screens above need, and runs the slots of the
// class.
QTEST_MAIN(TestOperationsConflits)
#include "test_operations_conflits.moc"
