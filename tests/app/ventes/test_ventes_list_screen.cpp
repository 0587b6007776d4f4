/*
 * Drives the sales list screen against a test backend and compares the rows a user would see with
 * the expected texts. Each test function starts with an environment, a boutique and a provider
 * container from init(), seeds stored sales through the session and queued ones through the local
 * database, then opens the screen and polls lignes() until the rows have arrived. The registry of
 * REST lists is shared by the whole process, so it is reset before and after each function. A test
 * that changes the signed-in user builds a new container and sets the active boutique again before
 * it opens the screen.
 */
#include <memory>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/core/services/rest/configuration_rest.h"
#include "app/core/services/rest/liste_rest_paginee.h"
#include "app/core/services/rest/registre_listes_rest.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/presentation/screens/ventes/ventes_list_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/selecteur_employe.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/values/horodatage.h"
#include "platform/values/json_texte.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"

namespace
{

// Dates in March 2026, in local time: le(2, 10) is 2 March at 10:00. The list sorts on them, so
// the tests depend on their order.
Horodatage le(int jour, int heure)
{
    return Horodatage::depuisQDateTime(QDateTime(QDate(2026, 3, jour), QTime(heure, 0)));
}

} // namespace

// The sales list over the real backend: scope, queued sales, rows and the holder kept by the registry.
class TestVentesListScreen final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ventesDuProprietaire();
    void employeSansVueGlobale();
    void accesRestreintEtVide();
    void serveurDeRetour();

private:
    void ouvrir();
    void vente(const QString& id, Carte champs)
    {
        // Only the given fields are seeded: a test that leaves out statut, num_facture or
        // client_id checks what the screen shows in its place.
        m_env->session().semer(QStringLiteral("boutiques/%1/ventes/%2").arg(m_boutique, id), champs);
    }
    // Queues a sale creation through the container held at the time of the call, then gives it the
    // wanted status; returns the operation's id.
    qint64 enFile(const QString& employe, const QString& provisoire, const QString& statut);
    // Each row as "number | client | status | amount", in the order shown.
    QStringList lignes();

    // Members are destroyed in reverse order, so the screen goes first, then the container it was
    // built on, then the environment that made the container.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::unique_ptr<VentesListScreen> m_ecran;
    QString m_boutique;
    QString m_proprietaire;
};

void TestVentesListScreen::init()
{
    AppTheme::appliquer();
    // The registry outlives a test function: a list kept from an earlier one must not be found
    // again here.
    RegistreListesRest::reinitialiserTout();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    // Read while the owner is the signed-in user; creating an employee later changes that, and the
    // tests still need this uid.
    m_proprietaire = m_env->session().kit().auth().utilisateurActuel()->uid;
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
}

void TestVentesListScreen::cleanup()
{
    // The screen was given a reference to the container, so it must go before it. The registry is
    // emptied last, once no screen uses its lists.
    m_ecran.reset();
    m_c.reset();
    m_env.reset();
    RegistreListesRest::reinitialiserTout();
}

void TestVentesListScreen::ouvrir()
{
    m_ecran = std::make_unique<VentesListScreen>(*m_c);
    m_ecran->resize(1366, 768);
    // lignes() ignores widgets that are not visible, so without show() it would return no row at
    // all.
    m_ecran->show();
}

qint64 TestVentesListScreen::enFile(const QString& employe, const QString& provisoire, const QString& statut)
{
    // The payload has neither client nor status; the rows expected from it read "Client Divers"
    // and "validee", which the screen supplies for a queued sale.
    const Carte payload{{"num_facture_provisoire", provisoire},
                        {"employe_id", employe},
                        {"total_ttc", 700},
                        {"lignes", Liste{}},
                        {"paiements", Liste{}}};
    OperationsEnAttenteDao& dao = m_c->lire(appDatabaseProvider)->operationsEnAttenteDao();
    const qint64 id = attendre(dao.ajouterOperation(QStringLiteral("appareil"), m_boutique,
                                                    QString::fromUtf8(versJsonTexte(Valeur(payload))),
                                                    TypeOperationEnAttente::creationVente));
    // The insertion takes no status, so the wanted one is set in a second step, and both are
    // waited for before the screen can read the queue.
    attendre(dao.mettreAJourStatut(id, statut));
    return id;
}

QStringList TestVentesListScreen::lignes()
{
    QStringList textes;
    for (QWidget* l : m_ecran->findChildren<QWidget*>(QStringLiteral("ligneVente"))) {
        // A row widget that is in the tree but hidden is not a row for the user, so it does not
        // count.
        if (!l->isVisible())
            continue;
        // A missing label gives an empty text, so the comparison shows an empty column instead of
        // the test crashing on a null pointer.
        const auto texte = [l](const char* nom) {
            auto* label = l->findChild<QLabel*>(QString::fromLatin1(nom));
            return label ? label->text() : QString();
        };
        // The badge is recognised by its presence, whatever its text. The reservation label comes
        // after the amount only when it has a text, as in "300 Réservé".
        textes << (l->findChild<QLabel*>(QStringLiteral("badgeProvisoire")) ? QStringLiteral("[Provisoire] ")
                                                                            : QString()) +
                      texte("numeroVente") + QStringLiteral(" | ") + texte("clientVente") +
                      QStringLiteral(" | ") + texte("statutVente") + QStringLiteral(" | ") +
                      texte("montantVente") +
                      (texte("venteReservee").isEmpty() ? QString()
                                                        : QStringLiteral(" ") + texte("venteReservee"));
    }
    return textes;
}

// The owner: the queued sales first, then the stored ones newest first; the picker filters what is loaded.
void TestVentesListScreen::ventesDuProprietaire()
{
    const QString e2 =
        m_env->nouvelEmploye(m_boutique, Carte{{"caisse", Carte{{"creer_vente", true}}}}, "Awa");
    // Creating the employee leaves them signed in, so the owner signs in again, and a new
    // container replaces the one made before these changes of user.
    m_env->session().connecter(m_proprietaire);
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    // 1499.6 is expected as 1500, so the amount is rounded, not cut. The seeding order v1, v2, v3
    // differs from the date order v2, v1, v3, which shows that the list really sorts.
    vente("v1", Carte{{"num_facture", "FAC-2026-000001"},
                      {"statut", "validee"},
                      {"total_ttc", 1499.6},
                      {"employe_id", m_proprietaire},
                      {"date", le(2, 10)}});
    // No invoice number here and an empty one in v3: both must show a dash. A client_id without a
    // matching client gives "Client inconnu", while no client_id gives "Client Divers".
    vente("v2", Carte{{"statut", "annulee"},
                      {"total_ttc", 300},
                      {"client_id", "absent"},
                      {"employe_id", e2},
                      {"statut_livraison", "reserve_paye"},
                      {"date", le(3, 10)}});
    vente("v3", Carte{{"num_facture", ""},
                      {"statut", "conflit_stock"},
                      {"total_ttc", 50},
                      {"employe_id", e2},
                      {"date", le(1, 10)}});
    enFile(m_proprietaire, QStringLiteral("PROV-abcd1234-1"), StatutOperationEnAttente::enAttente);
    enFile(m_proprietaire, QStringLiteral("PROV-abcd1234-2"), StatutOperationEnAttente::enCours);
    // A failed operation must not be listed: three stored sales, one waiting and one in progress
    // make the five rows awaited below.
    enFile(m_proprietaire, QStringLiteral("PROV-abcd1234-3"), StatutOperationEnAttente::echec);
    ouvrir();
    // Stored and queued sales come from two sources, the backend and the local database, so the
    // count is polled first and the texts are compared once it is reached.
    QTRY_COMPARE(lignes().size(), 5);
    const QStringList attendu{
        QStringLiteral("[Provisoire] PROV-abcd1234-1 | Client Divers | validee | 700"),
        QStringLiteral("[Provisoire] PROV-abcd1234-2 | Client Divers | validee | 700"),
        QStringLiteral("— | Client inconnu | annulee | 300 Réservé"),
        QStringLiteral("FAC-2026-000001 | Client Divers | validee | 1500"),
        QStringLiteral("— | Client Divers | Conflit stock | 50"),
    };
    QCOMPARE(lignes(), attendu);
    // The index counts hidden row widgets too; it matches the third expected line as long as no
    // hidden one comes before it.
    QWidget* annulee = m_ecran->findChildren<QWidget*>(QStringLiteral("ligneVente"))[2];
    QCOMPARE(annulee->findChild<QLabel*>(QStringLiteral("statutVente"))->property("couleur").toString(),
             QStringLiteral("#dc2626"));
    capturerEcran(m_ecran.get(), QStringLiteral("liste_ventes"));

    // Awa chosen: the loaded sales of the others hidden.
    auto* selecteur = m_ecran->findChild<SelecteurEmploye*>(QStringLiteral("selecteurCollaborateur"));
    QVERIFY(selecteur);
    // The picker loads its employees by itself; until it has finished, the name searched below may
    // not be in the box.
    QTRY_VERIFY(!selecteur->enChargement());
    auto* choix = selecteur->findChild<QComboBox*>();
    const int index = choix->findText(QStringLiteral("Awa"), Qt::MatchStartsWith);
    // findText returns -1 when nothing matches, and index 0 is not an employee's entry here, so a
    // valid choice is above 0.
    QVERIFY(index > 0);
    choix->setCurrentIndex(index);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // itself.
    emit choix->activated(index);
    // v2 and v3 remain, both with Awa's employee_id; the owner's queued sales are filtered out as
    // well.
    QTRY_COMPARE(lignes().size(), 2);
    QVERIFY(lignes().front().startsWith(QStringLiteral("— | Client inconnu")));

    // Reopened: the registry still holds the sales, and the first page is read again.
    m_ecran.reset();
    // The factory returns null, so a list can only come from the registry, where it has outlived
    // the screen destroyed just before.
    const auto tenue = RegistreListesRest::obtenirSource<ListeRestPaginee<AppVenteResume>>(
        m_proprietaire, VenteRepository::cleListeRest(m_boutique),
        [] { return std::shared_ptr<ListeRestPaginee<AppVenteResume>>(); });
    QVERIFY(tenue && tenue->elements());
    // Only the three stored sales: the queued ones are not part of the REST list.
    QCOMPARE(tenue->elements()->size(), 3);
    // Added after the list was loaded, so it can only appear if the reopened screen reads from the
    // backend again.
    vente("v4", Carte{{"num_facture", "FAC-2026-000002"},
                      {"statut", "validee"},
                      {"total_ttc", 10},
                      {"employe_id", m_proprietaire},
                      {"date", le(4, 10)}});
    ouvrir();
    // Four stored and two queued sales: the choice of Awa did not carry over to the new screen.
    QTRY_COMPARE(lignes().size(), 6);
    // The same list object went from three to four elements, so the reopened screen used it
    // instead of registering another.
    QCOMPARE(tenue->elements()->size(), 4);
}

// Without voir_ventes_tous_employes: no picker, the employee's own key and sales, not another user's queued
// sale.
void TestVentesListScreen::employeSansVueGlobale()
{
    vente("v1", Carte{{"num_facture", "FAC-2026-000001"},
                      {"total_ttc", 100},
                      {"employe_id", m_proprietaire},
                      {"date", le(2, 10)}});
    enFile(m_proprietaire, QStringLiteral("PROV-proprio-1"), StatutOperationEnAttente::enAttente);
    const QString employe =
        m_env->nouvelEmploye(m_boutique, Carte{{"caisse", Carte{{"creer_vente", true}}}}, "Awa");
    vente("v2", Carte{{"num_facture", "FAC-2026-000002"},
                      {"total_ttc", 200},
                      {"employe_id", employe},
                      {"date", le(3, 10)}});
    // No new sign-in here: the employee just created is still the signed-in user, and the new
    // container is made for them.
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    enFile(m_proprietaire, QStringLiteral("PROV-proprio-2"), StatutOperationEnAttente::enAttente);
    enFile(employe, QStringLiteral("PROV-awa-1"), StatutOperationEnAttente::enAttente);
    ouvrir();
    QTRY_COMPARE(lignes().size(), 2);
    QCOMPARE(lignes(), (QStringList{QStringLiteral("[Provisoire] PROV-awa-1 | Client Divers | validee | 700"),
                                    QStringLiteral("FAC-2026-000002 | Client Divers | validee | 200")}));
    QVERIFY(!m_ecran->findChild<SelecteurEmploye*>());
    // The factory runs only when nothing is registered under the key, so a count of zero proves
    // that the screen registered its list under the key containing the employee's uid.
    int fabriquees = 0;
    RegistreListesRest::obtenirSource<ListeRestPaginee<AppVenteResume>>(
        employe, VenteRepository::cleListeRest(m_boutique, employe), [&fabriquees] {
            ++fabriquees;
            return std::shared_ptr<ListeRestPaginee<AppVenteResume>>();
        });
    QCOMPARE(fabriquees, 0);
}

// The owner without any sale gets the empty message and still has the picker; an employee with
// voir_ventes_tous_employes but without creer_vente then gets the restricted notice in place of
// the list.
void TestVentesListScreen::accesRestreintEtVide()
{
    ouvrir();
    QTRY_VERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("aucuneVente")));
    QVERIFY(m_ecran->findChild<SelecteurEmploye*>(QStringLiteral("selecteurCollaborateur")));

    m_env->nouvelEmploye(m_boutique, Carte{{"caisse", Carte{{"voir_ventes_tous_employes", true}}}});
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    ouvrir();
    QTRY_VERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint")));
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))->text(),
             QStringLiteral("— Accès restreint —"));
    QVERIFY(m_ecran->findChildren<QWidget*>(QStringLiteral("ligneVente")).isEmpty());
}

// Opened while the backend cannot be reached: the list shows why; once it is back, the refresh button
// reads again and the list replaces the message.
void TestVentesListScreen::serveurDeRetour()
{
    vente(QStringLiteral("v1"), Carte{{"num_facture", "F-1"},
                                      {"employe_id", m_proprietaire},
                                      {"statut", "validee"},
                                      {"total_ttc", 500},
                                      {"date", le(2, 9)}});
    // Nothing is expected to listen on port 1, so the first read fails to connect. The sale is
    // seeded before this change, while the root still leads to the test backend.
    ConfigurationRest::definirRacine(QUrl(QStringLiteral("http://127.0.0.1:1")));
    ouvrir();
    QTRY_VERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("erreurVentes")));
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("erreurVentes"))->text(),
             QStringLiteral("Pas de connexion : impossible d'actualiser la liste."));
    // The root must be restored before the click, since the refresh sends its request to whatever
    // root is set at that moment.
    ConfigurationRest::definirRacine(m_env->session().backend().options().urlBackend);
    QWidget* barre = m_ecran->findChild<QWidget*>(QStringLiteral("actualiserVentes"));
    QVERIFY(barre);
    auto* actualiser = barre->findChild<QAbstractButton*>();
    QTRY_VERIFY(actualiser->isVisible());
    actualiser->click();
    QTRY_COMPARE(lignes().size(), 1);
    // The message may be destroyed or merely hidden; either way the user no longer sees it.
    QVERIFY(!m_ecran->findChild<QLabel*>(QStringLiteral("erreurVentes")) ||
            !m_ecran->findChild<QLabel*>(QStringLiteral("erreurVentes"))->isVisible());
}

QTEST_MAIN(TestVentesListScreen)
#include "test_ventes_list_screen.moc"
