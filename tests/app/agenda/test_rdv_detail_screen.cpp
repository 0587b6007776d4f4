/*
 * Opens the appointment detail on seeded documents and checks which buttons it offers, what its
 * labels say and what its actions store. Each case starts with an owner and a new shop; the case
 * on buttons then adds an employee and replaces the container, so that the screen runs with his
 * rights. Actions are real clicks, and their effect is awaited twice, in the label and in the
 * stored document. Since the screen rebuilds its body as the data and the rights change, buttons
 * are looked up again before each use and not kept.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/clients_dao.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/agenda/rdv_detail_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{

// boutonsVisibles() reports names in this order, whatever their place on the screen, so the
// expected lists of the cases have to follow it.
const QStringList tousLesBoutons{"confirmer",           "demarrer",  "marquerRealise", "annuler", "noShow",
                                 "boutonCollaborateur", "voirVente", "genererContrat"};

QStringList boutonsVisibles(QWidget* ecran)
{
    QStringList visibles;
    // A name is added for each visible button that bears it, so two shown at once would make the
    // comparison fail instead of passing unseen.
    for (const QString& nom : tousLesBoutons)
        for (QAbstractButton* b : ecran->findChildren<QAbstractButton*>(nom))
            if (b->isVisible())
                visibles << nom;
    return visibles;
}

// The shown button of that name (a rebuilt body may leave the previous one until it is deleted).
QAbstractButton* bouton(QWidget* ecran, const QString& nom)
{
    for (QAbstractButton* b : ecran->findChildren<QAbstractButton*>(nom))
        if (b->isVisible())
            return b;
    return nullptr;
}

Carte droits(std::initializer_list<const char*> actions)
{
    // An action that is not named is absent from the map, not set to false:
    // droits({"cloturer_rdv"}) gives {"services_rdv": {"cloturer_rdv": true}}, without
    // creer_gerer_rdv.
    Carte rdv;
    for (const char* a : actions)
        rdv.inserer(QString::fromLatin1(a), true);
    return Carte{{"services_rdv", rdv}};
}

} // namespace

// The appointment detail on the real backend: its contents, the actions each right and status offer,
// the status and collaborator changes, the two closes and the ids that name no appointment.
class TestRdvDetailScreen final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void boutons_data();
    void boutons();
    void contenuEtActions();
    void clotures();
    void introuvable();

private:
    RdvDetailScreen* ouvrir(const QString& rdvId);
    void semerRdv(const QString& id, Carte champs);

    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::unique_ptr<QWidget> m_ecran;
    QString m_boutique;
};

void TestRdvDetailScreen::init()
{
    AppTheme::appliquer();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Salon"));
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
}

void TestRdvDetailScreen::cleanup()
{
    // The screen goes first, then the tasks it left running are awaited; they may still need the
    // container and the backend, which are released last.
    m_ecran.reset();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_c.reset();
    m_env.reset();
}

RdvDetailScreen* TestRdvDetailScreen::ouvrir(const QString& rdvId)
{
    auto* ecran = new RdvDetailScreen(*m_c, rdvId);
    // m_ecran owns the screen and deletes the previous one here, so a pointer returned by an
    // earlier call is dead. A case that opens several screens has to take the new result each
    // time.
    m_ecran.reset(ecran);
    ecran->resize(1366, 768);
    ecran->show();
    return ecran;
}

void TestRdvDetailScreen::semerRdv(const QString& id, Carte champs)
{
    champs.inserer("service_id", "s1");
    champs.inserer("nom_service", "Coupe homme");
    champs.inserer("client_id", "c1");
    // champs is a copy, so these additions do not reach the caller's map. Without a date of its
    // own, the appointment is on 9/3/2025 at 08:05 local time, stored as a number of milliseconds.
    if (!champs.contient("date_heure"))
        champs.inserer("date_heure", QDateTime(QDate(2025, 3, 9), QTime(8, 5)).toMSecsSinceEpoch());
    m_env->session().semer(QStringLiteral("boutiques/%1/rdv/%2").arg(m_boutique, id), champs);
}

void TestRdvDetailScreen::boutons_data()
{
    QTest::addColumn<Carte>("permissions");
    QTest::addColumn<Carte>("rdv");
    QTest::addColumn<QStringList>("attendus");
    const Carte gerer = droits({"creer_gerer_rdv"});
    // A planned appointment can be confirmed and a confirmed one started. In these rows,
    // cancelling, no-show and the change of collaborator come with creer_gerer_rdv, and marking as
    // done with cloturer_rdv; the contract is offered in each row.
    QTest::newRow("planifié, gérer") << gerer << Carte{{"statut", "planifie"}}
                                     << QStringList{"confirmer", "annuler", "noShow", "boutonCollaborateur",
                                                    "genererContrat"};
    QTest::newRow("confirmé, gérer") << gerer << Carte{{"statut", "confirme"}, {"employe_id", "e1"}}
                                     << QStringList{"demarrer", "annuler", "noShow", "boutonCollaborateur",
                                                    "genererContrat"};
    // Managing alone gives no next step once the appointment has started: "marquerRealise" needs
    // the right to close, as the next row shows.
    QTest::newRow("en cours, gérer") << gerer << Carte{{"statut", "en_cours"}}
                                     << QStringList{"annuler", "noShow", "boutonCollaborateur",
                                                    "genererContrat"};
    QTest::newRow("en cours, clôturer") << droits({"cloturer_rdv"}) << Carte{{"statut", "en_cours"}}
                                        << QStringList{"marquerRealise", "genererContrat"};
    // Both rights are given, yet a finished appointment offers no further change, just its sale
    // and the contract.
    QTest::newRow("réalisé avec vente")
        << droits({"creer_gerer_rdv", "cloturer_rdv"}) << Carte{{"statut", "realise"}, {"vente_id", "v1"}}
        << QStringList{"voirVente", "genererContrat"};
    // A status the screen does not know has no next step, but the appointment can still be
    // cancelled or given to someone else.
    QTest::newRow("statut inconnu") << gerer << Carte{{"statut", "reporte"}}
                                    << QStringList{"annuler", "noShow", "boutonCollaborateur",
                                                   "genererContrat"};
}

void TestRdvDetailScreen::boutons()
{
    QFETCH(Carte, permissions);
    QFETCH(Carte, rdv);
    QFETCH(QStringList, attendus);
    semerRdv("r1", rdv);
    m_env->nouvelEmploye(m_boutique, permissions, QStringLiteral("Chantal"));
    // Made once the employee exists, so that the screen runs with his rights and not with the
    // owner's; the active shop has to be written again into the new container.
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    RdvDetailScreen* ecran = ouvrir("r1");
    QTRY_COMPARE(boutonsVisibles(ecran), attendus);
    if (rdv.valeur("statut") == Valeur("reporte"))
        QCOMPARE(texte(ecran, "statutRdv"), QStringLiteral("reporte"));
}

void TestRdvDetailScreen::contenuEtActions()
{
    SessionBackend& s = m_env->session();
    s.semer(QStringLiteral("boutiques/%1/employes/e1").arg(m_boutique),
            Carte{{"uid", "e1"}, {"nom", "Paul"}});
    // The client's name comes from the local database, not from the backend, so the client is
    // inserted there. Its id "c1" is the client_id that semerRdv() writes.
    ClientsTableCompanion client;
    client.id = QStringLiteral("c1");
    client.boutiqueId = m_boutique;
    client.nom = QStringLiteral("Awa Mbarga");
    client.statut = QStringLiteral("actif");
    attendre(m_c->lire(appDatabaseProvider)->clientsDao().upsertClient(client));
    // 45.5 minutes must show as 46, and "absent" matches no employee, hence "Collaborateur
    // inconnu".
    semerRdv("r1", Carte{{"statut", "planifie"}, {"duree_min", 45.5}, {"employe_id", "absent"}});
    RdvDetailScreen* ecran = ouvrir("r1");
    QTRY_COMPARE(texte(ecran, "collaborateurRdv"), QStringLiteral("Collaborateur : Collaborateur inconnu"));
    QCOMPARE(texte(ecran, "serviceRdv"), QStringLiteral("Coupe homme"));
    QTRY_COMPARE(texte(ecran, "clientRdv"), QStringLiteral("Awa Mbarga")); // the local clients come apart
    QCOMPARE(texte(ecran, "statutRdv"), QStringLiteral("Planifié"));
    QCOMPARE(texte(ecran, "dateRdv"), QStringLiteral("9/3/2025 à 08:05"));
    QCOMPARE(texte(ecran, "dureeRdv"), QStringLiteral("Durée : 46 min"));
    capturerEcran(ecran, QStringLiteral("rdv_detail"));

    // A change shows through the live appointment, with no message.
    const QString chemin = QStringLiteral("boutiques/%1/rdv/r1").arg(m_boutique);
    QTRY_VERIFY(bouton(ecran, "confirmer")); // the actions follow the rights, which may come later
    QTest::mouseClick(bouton(ecran, "confirmer"), Qt::LeftButton);
    QTRY_COMPARE(texte(ecran, "statutRdv"), QStringLiteral("Confirmé"));
    QTRY_COMPARE(s.lireStocke(chemin)->valeur("statut"), Valeur("confirme"));

    // The collaborator dialog, starting on the current one (none known here), then Paul.
    QTRY_VERIFY(bouton(ecran, "annuler")); // the write has ended
    QTRY_VERIFY(bouton(ecran, "boutonCollaborateur"));
    QTest::mouseClick(bouton(ecran, "boutonCollaborateur"), Qt::LeftButton);
    QDialog* dialogue = nullptr;
    // The assignment inside the check is repeated until the dialog is found, so dialogue is set
    // and not null afterwards.
    QTRY_VERIFY((dialogue = ecran->findChild<QDialog*>("dialogueCollaborateur")));
    QCOMPARE(dialogue->windowTitle(), QStringLiteral("Changer de collaborateur"));
    auto* choix = dialogue->findChild<QComboBox*>("choixCollaborateur");
    QCOMPARE(choix->itemText(0), QStringLiteral("Aucun collaborateur"));
    choix->setCurrentIndex(choix->findText("Paul"));
    QTest::mouseClick(dialogue->findChild<QAbstractButton*>("valider"), Qt::LeftButton);
    QTRY_COMPARE(texte(ecran, "collaborateurRdv"), QStringLiteral("Collaborateur : Paul"));
    QTRY_COMPARE(s.lireStocke(chemin)->valeur("employe_id"), Valeur("e1"));

    QTRY_VERIFY(bouton(ecran, "annuler"));
    QTest::mouseClick(bouton(ecran, "annuler"), Qt::LeftButton);
    QTRY_COMPARE(texte(ecran, "statutRdv"), QStringLiteral("Annulé"));
    QTRY_COMPARE(s.lireStocke(chemin)->valeur("annule_par"), Valeur("boutique"));
    // The body is rebuilt when the write ends, after the live change, and shows on a later turn.
    QTRY_COMPARE(boutonsVisibles(ecran), QStringList{"genererContrat"});
}

void TestRdvDetailScreen::clotures()
{
    SessionBackend& s = m_env->session();
    s.semer(QStringLiteral("boutiques/%1/ventes/v1").arg(m_boutique),
            Carte{{"statut", "validee"}, {"lignes", Liste{Valeur(Carte{{"nombre_seances", 5}})}}});
    semerRdv("perdu",
             Carte{{"statut", "en_cours"}, {"vente_prepayee_id", "v1"}, {"ligne_vente_prepayee_id", 3}});
    RdvDetailScreen* ecran = ouvrir("perdu");
    QTRY_VERIFY(bouton(ecran, "marquerRealise"));
    QTest::mouseClick(bouton(ecran, "marquerRealise"), Qt::LeftButton);
    QTRY_COMPARE(texte(ecran, "erreurRdv"), QStringLiteral("Erreur : Ligne de vente introuvable."));
    QCOMPARE(texte(ecran, "statutRdv"), QStringLiteral("En cours"));

    semerRdv("forfait",
             Carte{{"statut", "en_cours"}, {"vente_prepayee_id", "v1"}, {"ligne_vente_prepayee_id", 0}});
    ecran = ouvrir("forfait");
    QTRY_VERIFY(bouton(ecran, "marquerRealise"));
    QTest::mouseClick(bouton(ecran, "marquerRealise"), Qt::LeftButton);
    QTRY_COMPARE(texte(ecran, "statutRdv"), QStringLiteral("Réalisé"));
    QTRY_VERIFY(ecran->window()->findChild<BarreMessage*>());
    QCOMPARE(ecran->window()->findChild<BarreMessage*>()->texte(),
             QStringLiteral("Séance consommée, rendez-vous marqué réalisé."));
    // The session was taken from a sale made earlier, so closing the appointment gives it no sale
    // of its own to open.
    QVERIFY(!bouton(ecran, "voirVente"));

    // Without a package, the sale entry opens with the appointment.
    semerRdv("simple", Carte{{"statut", "en_cours"}});
    ecran = ouvrir("simple");
    QTRY_VERIFY(bouton(ecran, "marquerRealise"));
    Routeur* routeur = m_c->lire(appRouterProvider).get();
    QTest::mouseClick(bouton(ecran, "marquerRealise"), Qt::LeftButton);
    QTRY_COMPARE(routeur->emplacement(), QStringLiteral("/vente/nouvelle"));
    // Opening the sale entry does not close the appointment: the stored status is still
    // "en_cours".
    QCOMPARE(s.lireStocke(QStringLiteral("boutiques/%1/rdv/simple").arg(m_boutique))->valeur("statut"),
             Valeur("en_cours"));
}

void TestRdvDetailScreen::introuvable()
{
    RdvDetailScreen* ecran = ouvrir("LOCAL-7d3e9a10-1741503900000");
    // No retry here: this id must be reported as soon as the screen is shown, with no wait for an
    // answer. For "jamais" the screen has to learn first that the document does not exist, hence
    // QTRY_COMPARE below.
    QCOMPARE(texte(ecran, "rdvIntrouvable"), QStringLiteral("Rendez-vous introuvable."));
    ecran = ouvrir("jamais");
    QTRY_COMPARE(texte(ecran, "rdvIntrouvable"), QStringLiteral("Rendez-vous introuvable."));
}

// The test class is declared in this source file, so the output of moc has to be included below
// it, or the link would lack its meta-object.
QTEST_MAIN(TestRdvDetailScreen)
#include "test_rdv_detail_screen.moc"
