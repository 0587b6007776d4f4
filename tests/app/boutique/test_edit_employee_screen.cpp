/*
 * Drives the employee edit screen as a user would and then reads what the backend stored. A test
 * seeds an employee record, opens the screen on the in-memory copy of it, clicks the main button,
 * waits for a message, and compares the stored document and the shop's journal entries. The
 * environment lasts for the whole run, while the container and the screen are rebuilt for each
 * opening. Saving is asynchronous, so the visible message or the number of journal entries serves
 * as the signal that the writes are done.
 */
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/screens/boutique/edit_employee_screen.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/store/magasin_documents.h"
#include "environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

// The collaborator edit view over the real backend: what each save writes, with its journal entries,
// as the owner and as an employee holding the management right.
class TestEditEmployeeScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this slot after each test function and after each data row, so a row never
    // inherits the screen of the previous one.
    void cleanup();
    void enregistrerSansChangement_data();
    void enregistrerSansChangement();
    void statutEnregistreDeuxFois();
    void roleRemplaceCarte();
    void employeAvecDroit();
    void accesEtFicheAbsente();
    void ficheSupprimee();

private:
    QString chemin(const QString& boutique, const QString& id) const;
    void ouvrir(const QString& boutique, std::optional<AppEmploye> employe);
    // Takes the fields by value because two more are added before storing.
    AppEmploye semerEmploye(const QString& boutique, const QString& id, Carte champs);
    QList<Carte> journal(const QString& boutique);
    void enregistrer();
    QString succes() const;

    std::unique_ptr<EnvironnementBoutique> m_env;
    // Declared before the screen, which holds a reference to it: members are destroyed in reverse
    // order, so the screen goes first here as well as in cleanup().
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<EditEmployeeScreen> m_ecran;
};

namespace
{
// The one right that lets an employee who is not the owner edit collaborators.
const Carte droitGestion{
    {QStringLiteral("administration_boutique"), Carte{{QStringLiteral("gerer_employes_permissions"), true}}}};
// A map that does not come from a role: it holds a single stock right, which makes it easy to see
// whether a save kept it or replaced it.
const Carte carteFaite{{QStringLiteral("stock"), Carte{{QStringLiteral("voir_stock"), true}}}};
} // namespace

void TestEditEmployeeScreen::initTestCase()
{
    m_env = std::make_unique<EnvironnementBoutique>();
}

// The screen is released before the container it refers to. Resetting an empty pointer does
// nothing, so this may also be called by hand in the middle of a test.
void TestEditEmployeeScreen::cleanup()
{
    m_ecran.reset();
    m_conteneur.reset();
}

// Gives the document path under the shop; for shop "b" and employee "e1" it is
// boutiques/b/employes/e1. Seeding, reading and erasing all go through it and so reach the same
// document.
QString TestEditEmployeeScreen::chemin(const QString& boutique, const QString& id) const
{
    return QStringLiteral("boutiques/%1/employes/%2").arg(boutique, id);
}

// Opens the screen in a fresh container. The active shop is written before the screen is built, so
// the screen starts with it. When a screen is already open, cleanup() must come first: assigning
// the new container would destroy the old one while the old screen still refers to it.
void TestEditEmployeeScreen::ouvrir(const QString& boutique, std::optional<AppEmploye> employe)
{
    m_conteneur = m_env->nouveauConteneur();
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    m_ecran = std::make_unique<EditEmployeeScreen>(*m_conteneur, std::move(employe));
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

// Stores the record and returns the object built from the same map, without reading it back. The
// screen can therefore be opened on a copy that later differs from the store, which the test of
// the deleted record relies on.
AppEmploye TestEditEmployeeScreen::semerEmploye(const QString& boutique, const QString& id, Carte champs)
{
    champs.inserer(QStringLiteral("uid"), id);
    champs.inserer(QStringLiteral("boutiques_ids"), listeTextes({boutique}));
    m_env->session().semer(chemin(boutique, id), champs);
    return AppEmploye::depuisFirestore(id, champs);
}

// Looks directly in the server's store, so entries count even if no screen shows them. All
// descendants of the shop are visited and kept when their path contains the journal collection.
// The list is filled by reference inside the callback and returned straight afterwards, so the
// callback must have finished by then. Callers rely on no particular order.
QList<Carte> TestEditEmployeeScreen::journal(const QString& boutique)
{
    QList<Carte> entrees;
    m_env->session().backend().serveur().executer([&](ServeurBackend& s) {
        for (const DocumentStocke& d :
             s.magasin().descendants(QStringLiteral("talvo-essai"), QStringLiteral("boutiques/") + boutique))
            if (d.chemin.contains(QStringLiteral("/journal_activite/")))
                entrees.append(d.champs);
    });
    return entrees;
}

// Waits until the main button accepts a click, then clicks it and returns without waiting for the
// save. The caller has to poll for the outcome. If the wait fails, the macro leaves only this
// helper and the test goes on to its own checks.
void TestEditEmployeeScreen::enregistrer()
{
    auto* bouton = m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonPrincipal"));
    QTRY_VERIFY(bouton->isEnabled());
    QTest::mouseClick(bouton, Qt::LeftButton);
}

// Returns an empty string while the success label is hidden, so it can be polled. The label must
// exist from the moment the screen is built, as the pointer is not tested.
QString TestEditEmployeeScreen::succes() const
{
    const auto* l = m_ecran->findChild<QLabel*>(QStringLiteral("succes"));
    return l->isVisible() ? l->text() : QString();
}

// An invalid QVariant means "no label": none stored in the first column, null expected in the
// second. An empty string would not express this, since it is a valid value.
void TestEditEmployeeScreen::enregistrerSansChangement_data()
{
    QTest::addColumn<QVariant>("libelleStocke");
    QTest::addColumn<QVariant>("libelleEcrit");
    QTest::newRow("aucun") << QVariant() << QVariant();
    QTest::newRow("dans l'ordre") << QVariant(u"Vendeur, Acheteur"_qs) << QVariant(u"Vendeur, Acheteur"_qs);
    // The same two roles are stored in another order, so the label counts as different and is
    // rewritten as "Vendeur, Acheteur". In the last row "Caissier" matches no role, so nothing is
    // recognised and the label is cleared.
    QTest::newRow("hors ordre") << QVariant(u"Acheteur, Vendeur"_qs) << QVariant(u"Vendeur, Acheteur"_qs);
    QTest::newRow("inconnu") << QVariant(u"Caissier"_qs) << QVariant();
}

// The owner saves what he opened: identity and map rewritten without an entry, the role label
// rewritten in catalogue order (or cleared) only when it differs, the self-management flag written.
void TestEditEmployeeScreen::enregistrerSansChangement()
{
    QFETCH(QVariant, libelleStocke);
    QFETCH(QVariant, libelleEcrit);
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Chez Awa"));
    Carte champs{{QStringLiteral("nom"), "Awa Ndiaye"},
                 {QStringLiteral("email"), "awa@essai.fr"},
                 {QStringLiteral("telephone"), "+237699000000"},
                 {QStringLiteral("matricule"), "M-7"},
                 {QStringLiteral("permissions"), carteFaite}};
    if (libelleStocke.isValid())
        champs.inserer(QStringLiteral("role_label"), libelleStocke.toString());
    const AppEmploye employe = semerEmploye(boutique, QStringLiteral("e1"), champs);
    ouvrir(boutique, employe);
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("emailEmploye"))->text(),
             QStringLiteral("awa@essai.fr"));
    // The self-management switch appears only for the owner and not necessarily at once. Waiting
    // for it before saving makes sure that the screen knows who is editing, since the flag is
    // expected in the stored record.
    QTRY_VERIFY(estVisible(m_ecran->findChild<QCheckBox*>(QStringLiteral("autoGestion"))));
    enregistrer();
    QTRY_COMPARE(succes(), QStringLiteral("Modifications enregistrées."));
    const Carte stocke = *m_env->session().lireStocke(chemin(boutique, QStringLiteral("e1")));
    QCOMPARE(stocke.valeur(QStringLiteral("nom")), Valeur("Awa Ndiaye"));
    // The seeded record has no status, yet the save writes "actif": the form's default is stored
    // along with the rest.
    QCOMPARE(stocke.valeur(QStringLiteral("statut")), Valeur("actif"));
    QCOMPARE(stocke.valeur(QStringLiteral("matricule")), Valeur("M-7"));
    QCOMPARE(stocke.valeur(QStringLiteral("telephone")), Valeur("+237699000000"));
    QCOMPARE(stocke.valeur(QStringLiteral("permissions")), Valeur(carteFaite));
    // The flag was neither seeded nor touched, but an owner's save still writes it, as false.
    QCOMPARE(stocke.valeur(QStringLiteral("autorise_auto_gestion")), Valeur(false));
    if (libelleEcrit.isValid())
        QCOMPARE(stocke.valeur(QStringLiteral("role_label")), Valeur(libelleEcrit.toString()));
    else
        QVERIFY(stocke.valeur(QStringLiteral("role_label")).estNul());
    // Nothing the user can see has changed, so no entry is expected, even in the rows where the
    // role label was rewritten or cleared.
    QVERIFY(journal(boutique).isEmpty());
}

// The comparison bases stay those of the opened record: actif -> suspendu saved twice gives two
// entries; a cleared staff number is stored as null.
void TestEditEmployeeScreen::statutEnregistreDeuxFois()
{
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Chez Awa"));
    const AppEmploye employe =
        semerEmploye(boutique, QStringLiteral("e1"),
                     Carte{{QStringLiteral("nom"), "Awa"}, {QStringLiteral("matricule"), "M-7"}});
    ouvrir(boutique, employe);
    auto* statut = m_ecran->findChild<QComboBox*>(QStringLiteral("champStatut"));
    // The entry is looked up by its stored code and not by its text. findData returns -1 when the
    // code is unknown, which would clear the selection, and the status check at the end would then
    // fail.
    statut->setCurrentIndex(statut->findData(QStringLiteral("suspendu")));
    // Two spaces, not an empty text: the field must be trimmed before it is judged empty, or the
    // blanks would be stored in place of null.
    m_ecran->findChild<AppTextField*>(QStringLiteral("champMatricule"))->definirTexte(QStringLiteral("  "));
    enregistrer();
    QTRY_COMPARE(succes(), QStringLiteral("Modifications enregistrées."));
    // No polling here, so the journal entry must already be stored when the success message
    // appears.
    QCOMPARE(journal(boutique).size(), 1);
    enregistrer();
    // After the second save the message cannot serve as the signal, because it may still be
    // visible from the first one. The number of entries going from 1 to 2 is what shows that the
    // second save has finished.
    QTRY_COMPARE(journal(boutique).size(), 2);
    for (const Carte& entree : journal(boutique))
        QCOMPARE(entree.valeur(QStringLiteral("type_action")), Valeur("desactivation_employe"));
    const Carte stocke = *m_env->session().lireStocke(chemin(boutique, QStringLiteral("e1")));
    QCOMPARE(stocke.valeur(QStringLiteral("statut")), Valeur("suspendu"));
    QVERIFY(stocke.valeur(QStringLiteral("matricule")).estNul());
    capturerEcran(m_ecran.get(), QStringLiteral("edition_employe"));
}

// Choosing a role replaces the hand-made map before anything is saved; the save writes it with its
// entry and the label.
void TestEditEmployeeScreen::roleRemplaceCarte()
{
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Chez Awa"));
    const AppEmploye employe =
        semerEmploye(boutique, QStringLiteral("e1"),
                     Carte{{QStringLiteral("nom"), "Awa"}, {QStringLiteral("permissions"), carteFaite}});
    ouvrir(boutique, employe);
    // The boxes are read only once the main button is active, so that the form is ready and holds
    // the opened map.
    QTRY_VERIFY(estActif(m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonPrincipal"))));
    auto* voirStock = m_ecran->findChild<QCheckBox*>(QStringLiteral("permission_stock_voir_stock"));
    auto* creerVente = m_ecran->findChild<QCheckBox*>(QStringLiteral("permission_caisse_creer_vente"));
    QVERIFY(voirStock->isChecked());
    QVERIFY(!creerVente->isChecked());
    // isVisibleTo asks whether the button would be shown if the screen were, which separates its
    // own hidden state from that of the window. No role has been chosen yet, so there is nothing
    // to reset.
    QVERIFY(
        !m_ecran->findChild<QPushButton*>(QStringLiteral("reinitialiserRoles"))->isVisibleTo(m_ecran.get()));
    QTest::mouseClick(m_ecran->findChild<QPushButton*>(QStringLiteral("role_vendeur")), Qt::LeftButton);
    // Checked without waiting and before any save: the click handler updates the boxes directly,
    // in the form alone.
    QVERIFY(!voirStock->isChecked());
    QVERIFY(creerVente->isChecked());
    QVERIFY(
        m_ecran->findChild<QPushButton*>(QStringLiteral("reinitialiserRoles"))->isVisibleTo(m_ecran.get()));
    enregistrer();
    QTRY_COMPARE(succes(), QStringLiteral("Modifications enregistrées."));
    const Carte stocke = *m_env->session().lireStocke(chemin(boutique, QStringLiteral("e1")));
    // The expected map starts from empty permissions and not from carteFaite, so a merge of the
    // two would fail here: voir_stock, checked at opening, must not survive the choice of the
    // role.
    QCOMPARE(stocke.valeur(QStringLiteral("role_label")), Valeur("Vendeur"));
    QCOMPARE(stocke.valeur(QStringLiteral("permissions")),
             Valeur(permissionsDepuisRoles({QStringLiteral("vendeur")}, permissionsVides())));
    const QList<Carte> entrees = journal(boutique);
    // The role label and the map change together but leave one entry, of the permission kind.
    QCOMPARE(entrees.size(), 1);
    QCOMPARE(entrees[0].valeur(QStringLiteral("type_action")), Valeur("modification_permissions_employe"));
}

// An employee with the management right has no switch and does not write the flag.
void TestEditEmployeeScreen::employeAvecDroit()
{
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Chez Awa"));
    const AppEmploye employe =
        semerEmploye(boutique, QStringLiteral("e1"), Carte{{QStringLiteral("nom"), "Awa"}});
    // Adds a second employee, distinct from e1, and the screen is then used with that employee's
    // rights. The edited record is thus someone else's.
    m_env->nouvelEmploye(boutique, droitGestion, QStringLiteral("Gérant"));
    ouvrir(boutique, employe);
    enregistrer();
    QTRY_COMPARE(succes(), QStringLiteral("Modifications enregistrées."));
    // Read after the save has succeeded, when the rights are known. Checked earlier, a switch that
    // had simply not appeared yet would pass as well.
    QVERIFY(!m_ecran->findChild<QCheckBox*>(QStringLiteral("autoGestion"))->isVisibleTo(m_ecran.get()));
    const Carte stocke = *m_env->session().lireStocke(chemin(boutique, QStringLiteral("e1")));
    // The field must be missing altogether, which is why its presence is tested and not its value:
    // a stored false would mean that the flag had been written.
    QVERIFY(!stocke.trouver(QStringLiteral("autorise_auto_gestion")));
    QCOMPARE(stocke.valeur(QStringLiteral("nom")), Valeur("Awa"));
}

// Two refusals of the form: an employee without any right sees the restricted message, and an
// opening without a record shows that the collaborator cannot be found.
void TestEditEmployeeScreen::accesEtFicheAbsente()
{
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Chez Awa"));
    const AppEmploye employe =
        semerEmploye(boutique, QStringLiteral("e1"), Carte{{QStringLiteral("nom"), "Awa"}});
    m_env->nouvelEmploye(boutique, Carte(), QStringLiteral("Vendeur"));
    ouvrir(boutique, employe);
    QTRY_VERIFY(estVisible(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))));
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))->text(),
             QStringLiteral("— Accès restreint —"));
    // Releases the first screen and its container before the second opening; the order inside
    // ouvrir depends on it.
    cleanup();
    // With no employee given, the message is read at once and without polling, so it has to be set
    // while the screen is being built.
    ouvrir(boutique, std::nullopt);
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("introuvable"))->text(),
             QStringLiteral("Collaborateur introuvable."));
}

// A record whose document is gone: the first write fails, the error is shown and nothing is written.
void TestEditEmployeeScreen::ficheSupprimee()
{
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Chez Awa"));
    const AppEmploye employe =
        semerEmploye(boutique, QStringLiteral("e1"), Carte{{QStringLiteral("nom"), "Awa"}});
    // The document is removed after the in-memory copy was made, so the screen opens normally and
    // only the save meets the missing record.
    m_env->session().effacer(chemin(boutique, QStringLiteral("e1")));
    ouvrir(boutique, employe);
    enregistrer();
    auto* erreur = m_ecran->findChild<QLabel*>(QStringLiteral("erreur"));
    QTRY_VERIFY(erreur->isVisible());
    // Only the beginning is fixed, as the rest carries the reason of the failure. The actual text
    // is printed if the check fails.
    QVERIFY2(erreur->text().startsWith(QStringLiteral("Erreur lors de la sauvegarde : ")),
             qPrintable(erreur->text()));
    // The save must not bring the record back: a write that creates missing documents would make
    // this check fail, and a journal entry for a change that did not happen would fail the next
    // one.
    QVERIFY(!m_env->session().lireStocke(chemin(boutique, QStringLiteral("e1"))));
    QVERIFY(journal(boutique).isEmpty());
}

QTEST_MAIN(TestEditEmployeeScreen)
#include "test_edit_employee_screen.moc"
