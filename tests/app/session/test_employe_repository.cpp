/*
 * Checks what EmployeRepository stores by writing through it and then reading the documents
 * straight from the backend's store. One account is signed in for the whole run and serves as both
 * owner and author. Cases seed a shop of their own with one collaborator, so the journal read back
 * holds only the entries of the update under test. The data rows fix when a journal entry is
 * expected: on leaving the active status, and on a change of permissions, where order counts.
 */
#include <QTest>

#include "app/data/repositories/boutique/employe_repository.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/store/magasin_documents.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "session_backend.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/attente_cloud.h"
#include "tests/platform/cloud/backend_test_cloud.h"

// The collaborator updates against the real backend, signed in as the shop's owner: what each writes,
// and the journal entry written by the same commit.
class TestEmployeRepository final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void infos_data();
    void infos();
    void permissions_data();
    void permissions();
    void roleEtAutoGestion();
    void documentAbsent();

private:
    // A new shop of the owner with one collaborator; gives the shop id.
    QString nouvelleBoutique(const Carte& employe);
    // The fields of the shop's journal entries, read from the store and not through the
    // repository.
    QList<Carte> journal(const QString& boutiqueId);

    std::unique_ptr<SessionBackend> m_s;
    // Built on the documents of m_s and declared after it, so it is destroyed first.
    std::unique_ptr<EmployeRepository> m_repo;
    QString m_uid;
    // Number of the last shop created; it makes the shop ids unique within the run.
    int m_numero = 0;
};

namespace
{

// The same id in each shop; only the shop part of the path tells the documents apart.
const QString employeId = QStringLiteral("e1");

// Inserts the actions in the order written. The permission rows depend on this, because two maps
// with the same actions in another order count as different.
Carte module(std::initializer_list<std::pair<const char*, bool>> actions)
{
    Carte c;
    for (const auto& [action, valeur] : actions)
        c.inserer(QString::fromLatin1(action), valeur);
    return c;
}

} // namespace

// The sign-in comes first because its uid becomes the owner of the seeded shops and the author of
// the updates.
void TestEmployeRepository::initTestCase()
{
    m_s = std::make_unique<SessionBackend>();
    m_uid = m_s->connecterNouveauCompte();
    m_repo = std::make_unique<EmployeRepository>(m_s->kit().documents());
}

// Names the signed-in user both as owner and in the member list, then seeds the collaborator with
// exactly the fields given, so a case decides what exists before its update.
QString TestEmployeRepository::nouvelleBoutique(const Carte& employe)
{
    const QString boutique = QStringLiteral("b%1").arg(++m_numero);
    m_s->semer(QStringLiteral("boutiques/") + boutique,
               Carte{{QStringLiteral("proprietaire_uid"), m_uid},
                     {QStringLiteral("membres_ids"), Liste{Valeur(m_uid)}}});
    m_s->semer(QStringLiteral("boutiques/%1/employes/%2").arg(boutique, employeId), employe);
    return boutique;
}

// Runs inside the server with direct access to its store. The lambda fills the list by reference,
// so it must have finished when executer returns.
QList<Carte> TestEmployeRepository::journal(const QString& boutiqueId)
{
    QList<Carte> entrees;
    m_s->backend().serveur().executer([&](ServeurBackend& s) {
        // Descendants of the shop include the collaborator's document too; the test on the path
        // keeps only what lies in the journal collection.
        for (const DocumentStocke& d : s.magasin().descendants(QStringLiteral("talvo-essai"),
                                                               QStringLiteral("boutiques/") + boutiqueId))
            if (d.chemin.contains(QStringLiteral("/journal_activite/")))
                entrees.append(d.champs);
    });
    return entrees;
}

// An entry is expected only when the status goes from "actif" to something else. Moving between
// two inactive statuses, coming back to "actif", or staying there writes none.
void TestEmployeRepository::infos_data()
{
    QTest::addColumn<QString>("ancien");
    QTest::addColumn<QString>("nouveau");
    QTest::addColumn<bool>("entree");
    QTest::newRow("actif → suspendu") << "actif"
                                      << "suspendu" << true;
    QTest::newRow("actif → inactif") << "actif"
                                     << "inactif" << true;
    QTest::newRow("inactif → suspendu") << "inactif"
                                        << "suspendu" << false;
    QTest::newRow("suspendu → actif") << "suspendu"
                                      << "actif" << false;
    QTest::newRow("actif → actif") << "actif"
                                   << "actif" << false;
}

void TestEmployeRepository::infos()
{
    QFETCH(QString, ancien);
    QFETCH(QString, nouveau);
    QFETCH(bool, entree);
    // The staff number and the e-mail are seeded because the update sets neither, and they must
    // fare differently: the first is cleared, the second kept.
    const QString boutique = nouvelleBoutique(Carte{{QStringLiteral("nom"), "Awa"},
                                                    {QStringLiteral("statut"), ancien},
                                                    {QStringLiteral("matricule"), "M-7"},
                                                    {QStringLiteral("email"), "awa@essai.fr"}});
    MiseAJourInfosEmploye infos;
    infos.adresse = QStringLiteral("Rue 12, Douala");
    infos.auteurNom = QStringLiteral("Patron");
    infos.auteurUid = m_uid;
    infos.boutiqueId = boutique;
    infos.employeId = employeId;
    infos.nom = QStringLiteral("Awa Ndiaye");
    infos.nouveauStatut = nouveau;
    // The former status is supplied by the caller; here it equals the seeded one, and it is the
    // value expected in donnees_avant.
    infos.ancienStatut = ancien;
    infos.telephone = QStringLiteral("+237690000000");
    attendre(m_repo->mettreAJourInfos(infos));

    const Carte stocke =
        m_s->lireStocke(QStringLiteral("boutiques/%1/employes/%2").arg(boutique, employeId)).value();
    QCOMPARE(stocke.valeur(QStringLiteral("nom")), Valeur("Awa Ndiaye"));
    QCOMPARE(stocke.valeur(QStringLiteral("statut")), Valeur(nouveau));
    QCOMPARE(stocke.valeur(QStringLiteral("telephone")), Valeur("+237690000000"));
    QCOMPARE(stocke.valeur(QStringLiteral("adresse")), Valeur("Rue 12, Douala"));
    // No staff number: null, which clears the stored one.
    QVERIFY(stocke.contient(QStringLiteral("matricule")));
    QVERIFY(stocke.valeur(QStringLiteral("matricule")).estNul());
    // Not part of the update, so it must survive: the write changes named fields and does not
    // replace the document.
    QCOMPARE(stocke.valeur(QStringLiteral("email")), Valeur("awa@essai.fr"));
    QCOMPARE(stocke.valeur(QStringLiteral("auteur_id")), Valeur(m_uid));
    QVERIFY(stocke.valeur(QStringLiteral("modif_timestamp")).estHorodatage());

    const QList<Carte> entrees = journal(boutique);
    // QCOMPARE leaves the function when it fails, so first() below is never called on an empty
    // list.
    QCOMPARE(entrees.size(), entree ? 1 : 0);
    if (entree) {
        const Carte& e = entrees.first();
        QCOMPARE(e.valeur(QStringLiteral("type_action")), Valeur("desactivation_employe"));
        // The description uses the new name, "Awa Ndiaye", not the seeded "Awa".
        QCOMPARE(e.valeur(QStringLiteral("description")), Valeur("A désactivé le collaborateur Awa Ndiaye"));
        QCOMPARE(e.valeur(QStringLiteral("auteur_id")), Valeur(m_uid));
        QCOMPARE(e.valeur(QStringLiteral("auteur_nom")), Valeur("Patron"));
        // Before and after hold only the status, although the name, phone and address changed as
        // well.
        QCOMPARE(e.valeur(QStringLiteral("donnees_avant")),
                 Valeur(Carte{{QStringLiteral("statut"), ancien}}));
        QCOMPARE(e.valeur(QStringLiteral("donnees_apres")),
                 Valeur(Carte{{QStringLiteral("statut"), nouveau}}));
        // The entry and the document carry the same time, as expected of two writes made in one
        // commit.
        QCOMPARE(e.valeur(QStringLiteral("date")), stocke.valeur(QStringLiteral("modif_timestamp")));
    }
}

// Permissions are compared with their order: the same modules or the same actions listed
// differently are a change and give an entry. Only the identical map gives none.
void TestEmployeRepository::permissions_data()
{
    QTest::addColumn<Carte>("avant");
    QTest::addColumn<Carte>("apres");
    QTest::addColumn<bool>("entree");
    const Carte ventes = module({{"encaisser", true}, {"annuler_vente", false}});
    const Carte stock = module({{"voir_stock", true}});
    QTest::newRow("inchangée") << Carte{{QStringLiteral("caisse"), ventes}, {QStringLiteral("stock"), stock}}
                               << Carte{{QStringLiteral("caisse"), ventes}, {QStringLiteral("stock"), stock}}
                               << false;
    QTest::newRow("mêmes modules dans un autre ordre")
        << Carte{{QStringLiteral("caisse"), ventes}, {QStringLiteral("stock"), stock}}
        << Carte{{QStringLiteral("stock"), stock}, {QStringLiteral("caisse"), ventes}} << true;
    QTest::newRow("mêmes actions dans un autre ordre")
        << Carte{{QStringLiteral("caisse"), ventes}}
        << Carte{{QStringLiteral("caisse"), module({{"annuler_vente", false}, {"encaisser", true}})}} << true;
    // An action added with the value false grants nothing new, yet the map differs, so an entry is
    // expected.
    QTest::newRow("une action ajoutée à faux")
        << Carte{{QStringLiteral("caisse"), ventes}}
        << Carte{{QStringLiteral("caisse"),
                  module({{"encaisser", true}, {"annuler_vente", false}, {"rembourser", false}})}}
        << true;
}

// The repository receives both the old and the new map from the caller; the old one matches what
// was seeded.
void TestEmployeRepository::permissions()
{
    QFETCH(Carte, avant);
    QFETCH(Carte, apres);
    QFETCH(bool, entree);
    const QString boutique =
        nouvelleBoutique(Carte{{QStringLiteral("nom"), "Awa"}, {QStringLiteral("permissions"), avant}});
    const QString chemin = QStringLiteral("boutiques/%1/employes/%2").arg(boutique, employeId);
    MiseAJourPermissionsEmploye miseAJour;
    miseAJour.auteurNom = QStringLiteral("Patron");
    miseAJour.auteurUid = m_uid;
    miseAJour.boutiqueId = boutique;
    miseAJour.employeId = employeId;
    miseAJour.nomEmploye = QStringLiteral("Awa");
    miseAJour.nouvellesPermissions = apres;
    miseAJour.anciennesPermissions = avant;
    attendre(m_repo->mettreAJourPermissions(miseAJour));

    // The document is written even when nothing changed.
    const Carte stocke = m_s->lireStocke(chemin).value();
    // The whole map is replaced by the new one. For the unchanged row only the time shows that a
    // write took place.
    QCOMPARE(stocke.valeur(QStringLiteral("permissions")), Valeur(apres));
    QVERIFY(stocke.valeur(QStringLiteral("modif_timestamp")).estHorodatage());
    const QList<Carte> entrees = journal(boutique);
    QCOMPARE(entrees.size(), entree ? 1 : 0);
    if (entree) {
        const Carte& e = entrees.first();
        QCOMPARE(e.valeur(QStringLiteral("type_action")), Valeur("modification_permissions_employe"));
        QCOMPARE(e.valeur(QStringLiteral("description")), Valeur("A modifié les permissions de Awa"));
        QCOMPARE(e.valeur(QStringLiteral("donnees_avant")),
                 Valeur(Carte{{QStringLiteral("permissions"), avant}}));
        QCOMPARE(e.valeur(QStringLiteral("donnees_apres")),
                 Valeur(Carte{{QStringLiteral("permissions"), apres}}));
        QCOMPARE(e.valeur(QStringLiteral("date")), stocke.valeur(QStringLiteral("modif_timestamp")));
    }
}

// Three updates in turn on the same document: a new label, a label removed, then self-management
// allowed. None of them writes to the journal.
void TestEmployeRepository::roleEtAutoGestion()
{
    const QString boutique =
        nouvelleBoutique(Carte{{QStringLiteral("nom"), "Awa"}, {QStringLiteral("role_label"), "Vendeur"}});
    const QString chemin = QStringLiteral("boutiques/%1/employes/%2").arg(boutique, employeId);
    attendre(m_repo->mettreAJourRoleLabel(m_uid, boutique, employeId, QStringLiteral("Vendeur, Acheteur")));
    QCOMPARE(m_s->lireStocke(chemin)->valeur(QStringLiteral("role_label")), Valeur("Vendeur, Acheteur"));
    // No label is stored as null.
    attendre(m_repo->mettreAJourRoleLabel(m_uid, boutique, employeId, std::nullopt));
    QVERIFY(m_s->lireStocke(chemin)->valeur(QStringLiteral("role_label")).estNul());
    attendre(m_repo->definirAutoGestion(m_uid, true, boutique, employeId));
    const Carte stocke = m_s->lireStocke(chemin).value();
    QCOMPARE(stocke.valeur(QStringLiteral("autorise_auto_gestion")), Valeur(true));
    QCOMPARE(stocke.valeur(QStringLiteral("auteur_id")), Valeur(m_uid));
    QVERIFY(journal(boutique).isEmpty());
}

// The repository updates and never creates: an unknown collaborator gives "not-found" and still
// has no document afterwards.
void TestEmployeRepository::documentAbsent()
{
    const QString boutique = nouvelleBoutique(Carte{{QStringLiteral("nom"), "Awa"}});
    MiseAJourInfosEmploye infos;
    infos.auteurUid = m_uid;
    infos.boutiqueId = boutique;
    infos.employeId = QStringLiteral("inconnu");
    infos.nom = QStringLiteral("Personne");
    // Going from "actif" to "suspendu" would normally give a journal entry. The empty journal
    // below therefore shows that the entry is dropped along with the failed update.
    infos.ancienStatut = QStringLiteral("actif");
    infos.nouveauStatut = QStringLiteral("suspendu");
    const auto erreur = erreurCloudDe(m_repo->mettreAJourInfos(infos));
    // Checked before the code is read, since there is no error to look into if the update
    // succeeded.
    QVERIFY(erreur);
    QCOMPARE(erreur->code(), QStringLiteral("not-found"));
    QVERIFY(journal(boutique).isEmpty());
    QVERIFY(!m_s->lireStocke(QStringLiteral("boutiques/%1/employes/inconnu").arg(boutique)));
    // The self-management update must fail in the same way on an absent document.
    QVERIFY(erreurCloudDe(m_repo->definirAutoGestion(m_uid, true, boutique, QStringLiteral("inconnu"))));
}

QTEST_GUILESS_MAIN(TestEmployeRepository)
#include "test_employe_repository.moc"
