/*
 * Drives the purchase-order list screen against a test backend and checks which cards show, in
 * what order and with what text. One environment serves the whole run, while each test gets a new
 * router, container and shop. A test first writes orders, and rights where it needs them, then
 * calls ouvrir(), then polls the visible cards through numeros(), because the data reaches the
 * screen asynchronously. The screen works on the test's container, which in turn hands out the
 * test's router, so navigation is checked by reading the router's location.
 */
#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/models/achats/app_bon_commande.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/achats/bons_commande_list_screen.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/saisie_clavier.h"

namespace
{
// Day zero for the test orders; commande() adds whole days to it, so the expected sort order and
// the searched date both depend on this value.
const QDateTime creation(QDate(2026, 3, 5), QTime(10, 0));

// Builds an order as the server stores it. The line list is empty, so the total stands alone; its
// decimal part lets a test see that the card shows 12500. An order with jour 1 is dated 6 March
// 2026.
Carte commande(
    const QString& numero, const QString& fournisseur, const QString& statut, const QString& auteur, int jour)
{
    return Carte{{QStringLiteral("numero_bc"), numero},
                 {QStringLiteral("fournisseur_id"), fournisseur},
                 {QStringLiteral("statut"), statut},
                 {QStringLiteral("lignes"), Liste{}},
                 {QStringLiteral("total_enc"), 12500.4},
                 {QStringLiteral("auteur_id"), auteur},
                 {QStringLiteral("date_creation"), Horodatage::depuisQDateTime(creation.addDays(jour))}};
}
} // namespace

// The purchase-order list over the real backend, REST and the offline queue.
class TestBonsCommandeList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void enAttenteStockesEtRecherche();
    void restreint();
    void auteurSeulement();
    void limiteDeLaListe();

private:
    // Puts a path under the test's shop: "fournisseurs/f1" becomes
    // "boutiques/<shop>/fournisseurs/f1". It needs m_boutique, which init() sets.
    QString chemin(const QString& relatif) const
    {
        return QStringLiteral("boutiques/%1/%2").arg(m_boutique, relatif);
    }
    void ouvrir();
    QStringList numeros();
    void devenirEmploye(const Carte& permissions);

    // Declared first and so destroyed last: the container comes from this environment.
    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::shared_ptr<Routeur> m_routeur;
    // Built from a reference to the container, so it must be destroyed before m_conteneur.
    std::unique_ptr<BonsCommandeListScreen> m_ecran;
    QString m_boutique;
};

void TestBonsCommandeList::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
    m_env->activerRest();
}

void TestBonsCommandeList::init()
{
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    std::vector<Route> routes;
    // The routes yield bare labels, as the tests look at the router's location and not at the page
    // behind it. "/bons-commande/nouveau" would fit the ":bcId" pattern too, and the literal route
    // is listed ahead of it.
    for (const char* motif : {"/bons-commande", "/bons-commande/nouveau", "/bons-commande/:bcId"})
        routes.push_back(Route{QString::fromLatin1(motif), [](const EtatNavigation&) { return new QLabel; }});
    m_routeur = std::make_shared<Routeur>(std::move(routes), QStringLiteral("/bons-commande"));
    m_routeur->demarrer();
    std::vector<Surcharge> surcharges;
    // Replaces the application's router with the test's own, so a tap on a card can be observed
    // through m_routeur.
    surcharges.push_back(appRouterProvider.surchargerParValeur(m_routeur));
    m_conteneur = m_env->nouveauConteneur(std::move(surcharges));
    m_boutique = m_env->nouvelleBoutique();
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    BaseDocuments& d = m_env->kit().documents();
    // This user record ties the signed-in user to the shop. devenirEmploye() deletes it again to
    // take away the rights it gives.
    attendre(d.definir(d.document(QStringLiteral("utilisateurs/") + m_env->uid()),
                       Carte{{QStringLiteral("boutiques_ids"), Liste{Valeur(m_boutique)}}}));
    // Gives "f1" the name that the supplier search looks for.
    m_env->ecrireSurServeur(chemin(QStringLiteral("fournisseurs/f1")),
                            Carte{{QStringLiteral("raison_sociale"), QStringLiteral("Éts Kamga")}});
}

void TestBonsCommandeList::cleanup()
{
    // The screen goes first, while the container it refers to still exists.
    m_ecran.reset();
    m_conteneur.reset();
    m_routeur.reset();
}

void TestBonsCommandeList::ouvrir()
{
    // The window has to be shown: the checks use isVisible(), which is false for children of a
    // hidden window.
    m_ecran = std::make_unique<BonsCommandeListScreen>(*m_conteneur);
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

// Lists the order numbers of the visible cards, in the order findChildren() returns them, which
// the tests compare as the display order. The number is read from the label's tooltip, not from
// its text.
QStringList TestBonsCommandeList::numeros()
{
    QStringList liste;
    for (QWidget* c : m_ecran->findChildren<QWidget*>(QStringLiteral("carteBonCommande")))
        if (c->isVisible())
            liste.append(c->findChild<QLabel*>(QStringLiteral("numeroBonCommande"))->toolTip());
    return liste;
}

// Turns the signed-in user into an employee of the shop: the user record is removed, then an
// employee record is written under the same uid. Only the purchasing section of the permissions is
// filled, and a right left out of the argument is absent, not false. The tests call this before
// ouvrir().
void TestBonsCommandeList::devenirEmploye(const Carte& permissions)
{
    BaseDocuments& d = m_env->kit().documents();
    attendre(d.supprimer(d.document(QStringLiteral("utilisateurs/") + m_env->uid())));
    attendre(d.definir(
        d.document(chemin(QStringLiteral("employes/")) + m_env->uid()),
        Carte{{QStringLiteral("uid"), m_env->uid()},
              {QStringLiteral("boutiques_ids"), Liste{Valeur(m_boutique)}},
              {QStringLiteral("permissions"), Carte{{QStringLiteral("achats_fournisseurs"), permissions}}}}));
}

// The queued order first ("Provisoire", "brouillon" in near black, not opened), then the stored ones
// newest first; "Fournisseur inconnu"; the search by supplier, number and date; a tap opens the order.
void TestBonsCommandeList::enAttenteStockesEtRecherche()
{
    m_env->ecrireSurServeur(chemin(QStringLiteral("bons_commande/a")),
                            commande(QStringLiteral("BC-2026-0001"), QStringLiteral("f1"),
                                     QStringLiteral("confirme"), m_env->uid(), 0));
    // An empty supplier id, which must lead to "Fournisseur inconnu" on the card.
    m_env->ecrireSurServeur(chemin(QStringLiteral("bons_commande/b")),
                            commande(QStringLiteral("BC-2026-0002"), QString(), QStringLiteral("annule"),
                                     QStringLiteral("autre"), 1));
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    AppDatabase& db = *m_env->database(*m_conteneur);
    // This order exists only in the local queue, its provisional number held in the JSON payload.
    attendre(db.operationsEnAttenteDao().ajouterOperation(
        AppareilIdService::identifiantOuInconnu(), m_boutique,
        QStringLiteral(
            "{\"numero_bc_provisoire\":\"PROV-0f1e2d3c-1\",\"fournisseur_id\":\"f1\",\"lignes\":[],"
            "\"total_enc\":0,\"notes\":null,\"appareil_id\":\"a\",\"auteur_id\":\"%1\"}")
            .arg(m_env->uid()),
        TypeOperationEnAttente::creationBc));
    ouvrir();
    // BC-2026-0002 is dated 6 March and BC-2026-0001 5 March, hence their order after the queued
    // one.
    QTRY_COMPARE(numeros(), (QStringList{QStringLiteral("PROV-0f1e2d3c-1"), QStringLiteral("BC-2026-0002"),
                                         QStringLiteral("BC-2026-0001")}));
    capturerEcran(m_ecran.get(), QStringLiteral("bons_commande"));
    // The refresh button is drawn in the title bar, as on the other lists.
    QWidget* actualiser =
        m_ecran->findChild<BarreApplication*>()->findChild<QWidget*>(QStringLiteral("boutonActualiser"));
    QVERIFY(actualiser && actualiser->isVisible());
    // These pointers are used only before the search below changes what the list shows.
    const QList<QWidget*> cartes = m_ecran->findChildren<QWidget*>(QStringLiteral("carteBonCommande"));
    const auto carte = [&](const QString& numero) -> QWidget* {
        for (QWidget* c : cartes)
            if (c->findChild<QLabel*>(QStringLiteral("numeroBonCommande"))->toolTip() == numero)
                return c;
        return nullptr;
    };
    QWidget* provisoire = carte(QStringLiteral("PROV-0f1e2d3c-1"));
    QVERIFY(provisoire->findChild<QLabel*>(QStringLiteral("badgeProvisoire")));
    QCOMPARE(provisoire->findChild<QLabel*>(QStringLiteral("puceStatut"))->text(),
             QStringLiteral("brouillon"));
    QCOMPARE(provisoire->findChild<QLabel*>(QStringLiteral("puceStatut"))->property("couleur"),
             QVariant(QStringLiteral("#111827")));
    QCOMPARE(carte(QStringLiteral("BC-2026-0002"))
                 ->findChild<QLabel*>(QStringLiteral("fournisseurBonCommande"))
                 ->text(),
             QStringLiteral("Fournisseur inconnu"));
    QCOMPARE(carte(QStringLiteral("BC-2026-0002"))
                 ->findChild<QLabel*>(QStringLiteral("puceStatut"))
                 ->property("couleur"),
             QVariant(QStringLiteral("#dc2626")));
    QCOMPARE(
        carte(QStringLiteral("BC-2026-0001"))->findChild<QLabel*>(QStringLiteral("totalBonCommande"))->text(),
        QStringLiteral("12500"));
    qobject_cast<QPushButton*>(provisoire)->click();
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/bons-commande"));

    auto* recherche = m_ecran->findChild<QLineEdit*>(QStringLiteral("recherche"));
    QCOMPARE(recherche->placeholderText(), QStringLiteral("Rechercher un bon de commande..."));
    // Lower case must still match "Éts Kamga". Both orders of "f1" stay, the queued one included,
    // and the one without a supplier goes.
    saisirTexte(recherche, QStringLiteral("kamga"));
    QTRY_COMPARE(numeros(), (QStringList{QStringLiteral("PROV-0f1e2d3c-1"), QStringLiteral("BC-2026-0001")}));
    recherche->clear();
    // Day zero plus one day, written day first: only BC-2026-0002 has it.
    saisirTexte(recherche, QStringLiteral("06/03/2026"));
    QTRY_COMPARE(numeros(), QStringList{QStringLiteral("BC-2026-0002")});
    recherche->clear();
    // The provisional number does not contain this text, so two of the three orders remain.
    saisirTexte(recherche, QStringLiteral("BC-2026"));
    QTRY_COMPARE(numeros().size(), 2);
    // Looks the cards up again, since the list has been filtered since the first lookup.
    qobject_cast<QPushButton*>(m_ecran->findChildren<QWidget*>(QStringLiteral("carteBonCommande")).front())
        ->click();
    QTRY_VERIFY(m_routeur->emplacement().startsWith(QStringLiteral("/bons-commande/")));
    // The order itself travels with the navigation, besides its id in the path.
    QVERIFY(m_routeur->etatCourant()->extraDe<AppBonCommande>());
}

// Without the right to see suppliers, the right to create orders is not enough: a notice appears
// and the add and refresh buttons are hidden.
void TestBonsCommandeList::restreint()
{
    devenirEmploye(
        Carte{{QStringLiteral("voir_fournisseurs"), false}, {QStringLiteral("creer_bc_fournisseur"), true}});
    ouvrir();
    QTRY_VERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint")));
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))->text(),
             QStringLiteral("— Accès restreint —"));
    QVERIFY(!m_ecran->findChild<QPushButton*>(QStringLiteral("boutonAjouterBonCommande"))->isVisible());
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("boutonActualiser"))->isVisible());
}

// Without voir_bc_tous_employes: only the user's own orders, no picker; an order confirmed by another
// user left the list.
void TestBonsCommandeList::auteurSeulement()
{
    m_env->ecrireSurServeur(chemin(QStringLiteral("bons_commande/a")),
                            commande(QStringLiteral("BC-2026-0001"), QStringLiteral("f1"),
                                     QStringLiteral("brouillon"), m_env->uid(), 0));
    m_env->ecrireSurServeur(chemin(QStringLiteral("bons_commande/b")),
                            commande(QStringLiteral("BC-2026-0002"), QStringLiteral("f1"),
                                     QStringLiteral("confirme"), QStringLiteral("gerant"), 1));
    // The right to see everyone's orders is left out here, which has to count as refused.
    devenirEmploye(
        Carte{{QStringLiteral("voir_fournisseurs"), true}, {QStringLiteral("creer_bc_fournisseur"), true}});
    ouvrir();
    QTRY_COMPARE(numeros(), QStringList{QStringLiteral("BC-2026-0001")});
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("selecteurEmploye"))->isVisible());
    QVERIFY(m_ecran->findChild<QPushButton*>(QStringLiteral("boutonAjouterBonCommande"))->isVisible());
}

// 250 orders, one day apart, must give 200 rows and a visible notice about the limit.
void TestBonsCommandeList::limiteDeLaListe()
{
    // The number is padded to four digits: i = 7 gives "BC-2026-0007".
    for (int i = 0; i < 250; ++i)
        m_env->ecrireSurServeur(chemin(QStringLiteral("bons_commande/bc%1").arg(i)),
                                commande(QStringLiteral("BC-2026-%1").arg(i, 4, 10, QLatin1Char('0')),
                                         QStringLiteral("f1"), QStringLiteral("brouillon"), m_env->uid(), i));
    ouvrir();
    VueListeCartes* liste = nullptr;
    // The macro evaluates its expression again on each try, so the assignment inside it keeps
    // searching until the list exists.
    QTRY_VERIFY((liste = m_ecran->findChild<VueListeCartes*>(QStringLiteral("listeBonsCommande"))));
    QTRY_COMPARE(liste->model()->rowCount(), 200);
    QTRY_VERIFY(!m_ecran->findChildren<QLabel*>().isEmpty());
    bool limite = false;
    // The lambda is called on the spot, so each try scans the labels afresh; limite stays true
    // once the notice has been seen.
    QTRY_VERIFY([&] {
        for (QLabel* l : m_ecran->findChildren<QLabel*>())
            limite = limite || (l->isVisible() &&
                                l->text().contains(QStringLiteral("Affichage limité aux 200 plus récents")));
        return limite;
    }());
}

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestBonsCommandeList)
#include "test_bons_commande_list.moc"
