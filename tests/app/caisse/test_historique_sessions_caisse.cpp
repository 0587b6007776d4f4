/*
 * Drives the cash-session history and detail screens as real widgets against a test backend and
 * checks what their labels show. A test seeds documents, opens a screen on the container m_c, then
 * polls with the QTRY macros, because the lists and names arrive asynchronously. Widgets are found
 * by object name, so renaming one in a screen breaks the lookups here. The environment, container
 * and screen are shared through members: init builds them before a test, and cleanup takes them
 * down in the reverse order.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/services/rest/configuration_rest.h"
#include "app/core/services/rest/registre_listes_rest.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/caisse/detail_session_caisse_screen.h"
#include "app/presentation/screens/caisse/historique_sessions_caisse_screen.h"
#include "app/presentation/screens/caisse/textes_session_caisse.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/money/selecteur_periode.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/rest/capture_requetes.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"

namespace
{

Valeur moment(const QDateTime& t)
{
    return Valeur(Horodatage::depuisQDateTime(t));
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the content.
QStringList ids(const QList<AppSessionCaisse>& sessions)
{
    QStringList l;
    for (const AppSessionCaisse& s : sessions)
        l << s.id;
    return l;
}

// The texts of the labels of that name, in the order the rows are shown.
QStringList textes(QWidget* racine, const QString& nom)
{
    // isVisibleTo leaves out labels that are hidden inside the screen, so a message that exists
    // but is not displayed does not count.
    QStringList t;
    for (QLabel* l : racine->findChildren<QLabel*>(nom))
        if (l->isVisibleTo(racine))
            t << l->text();
    return t;
}

// Returns the first visible row whose nomSession label is exactly the given name, or null when
// there is none. Tests poll it with QTRY_VERIFY to wait until a name has been resolved.
QWidget* ligneDe(QWidget* racine, const QString& nomEmploye)
{
    for (QWidget* ligne : racine->findChildren<QWidget*>(QStringLiteral("ligneSession"))) {
        auto* nom = ligne->findChild<QLabel*>(QStringLiteral("nomSession"));
        if (ligne->isVisibleTo(racine) && nom && nom->text() == nomEmploye)
            return ligne;
    }
    return nullptr;
}

// A null row and a missing label both give an empty string. A check that a text is empty therefore
// proves something only after the row itself has been found.
QString texteDans(QWidget* ligne, const QString& nom)
{
    auto* l = ligne ? ligne->findChild<QLabel*>(nom) : nullptr;
    return l ? l->text() : QString();
}

} // namespace

// The cash-session history and detail screens on the real backend: the period and its limits, the
// filters by collaborator and by right, the names, the colours and texts of a row, the read failure.
class TestHistoriqueSessionsCaisse final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void couleurEcart_data();
    void couleurEcart();
    void periodeOuverteEtLimites();
    void lignesEtNoms();
    void droitsDesEmployes();
    void sansDroitNiLecture();
    void lectureImpossible();
    void detailDeSession();

private:
    QString semerSession(const QString& id,
                         const QString& employe,
                         const QDateTime& cloture,
                         const Carte& autres = {});
    HistoriqueSessionsCaisseScreen* ouvrirHistorique();

    // Members are destroyed from the last to the first, so the screen goes before the container it
    // was built on, and the container before the environment.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::unique_ptr<QWidget> m_ecran;
    QString m_boutique;
    QString m_proprietaire;
};

void TestHistoriqueSessionsCaisse::init()
{
    // The registry of REST lists is static state that outlives a test, so it is reset here and
    // again in cleanup to keep lists from passing from one test to the next.
    AppTheme::appliquer();
    RegistreListesRest::reinitialiserTout();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    m_proprietaire = m_env->session().kit().auth().utilisateurActuel()->uid;
    // The owner's name is stored here; the rows of his sessions are later looked up under "Awa".
    m_env->session().semer(QStringLiteral("utilisateurs/") + m_proprietaire,
                           Carte{{"nom", "Awa"}, {"boutiques_ids", listeTextes({m_boutique})}});
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
}

void TestHistoriqueSessionsCaisse::cleanup()
{
    // The screen goes first because it was built on *m_c. The wait then lets detached tasks finish
    // while the container and the backend still exist.
    m_ecran.reset();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    // Some tests point the REST root at another address. It is put back here while m_env, which
    // supplies the URL, is still alive.
    ConfigurationRest::definirRacine(m_env->session().backend().options().urlBackend);
    m_c.reset();
    m_env.reset();
    RegistreListesRest::reinitialiserTout();
}

// Stores a closed session under the current shop and returns its id. The opening is set one hour
// before the closing unless autres gives another, and sales default to zero.
QString TestHistoriqueSessionsCaisse::semerSession(const QString& id,
                                                   const QString& employe,
                                                   const QDateTime& cloture,
                                                   const Carte& autres)
{
    Carte session{{"employe_id", employe},
                  {"statut", "cloturee"},
                  {"date_ouverture", moment(cloture.addSecs(-3600))},
                  {"date_cloture", moment(cloture)},
                  {"total_ventes_enc", 0},
                  {"nb_ventes", 0}};
    // Entries of autres are inserted after the defaults and win over them: a total_ventes_enc of
    // 8000 replaces the 0 above.
    for (const auto& [cle, valeur] : autres)
        session.inserer(cle, valeur);
    m_env->session().semer(QStringLiteral("boutiques/%1/sessions_caisse/%2").arg(m_boutique, id), session);
    return id;
}

// Opens the history on the current m_c and hands it to m_ecran, which owns it. The returned
// pointer is valid only until m_ecran is next reset, and any previous screen is destroyed here.
HistoriqueSessionsCaisseScreen* TestHistoriqueSessionsCaisse::ouvrirHistorique()
{
    auto* ecran = new HistoriqueSessionsCaisseScreen(*m_c);
    m_ecran.reset(ecran);
    ecran->resize(1366, 768);
    ecran->show();
    return ecran;
}

void TestHistoriqueSessionsCaisse::couleurEcart_data()
{
    QTest::addColumn<std::optional<Nombre>>("ecart");
    QTest::addColumn<int>("seuil");
    QTest::addColumn<QRgb>("couleur");
    const QRgb ambre = 0xFFF2B705, rouge = 0xFFDC2626, vert = 0xFF16A34A, gris = 0xFF111827;
    // A threshold of 0 acts as 500: a discrepancy of 500 is still amber and 501 is red. The limit
    // is inclusive, the sign does not matter, and -500.5 is already past it, so fractions are not
    // rounded away.
    QTest::newRow("seuil 0 : 500") << std::optional<Nombre>(500) << 0 << ambre;
    QTest::newRow("seuil 0 : -500") << std::optional<Nombre>(-500) << 0 << ambre;
    QTest::newRow("seuil 0 : 501") << std::optional<Nombre>(501) << 0 << rouge;
    QTest::newRow("seuil 0 : -500.5") << std::optional<Nombre>(-500.5) << 0 << rouge;
    // An exact zero is green whatever the threshold, whether the number is held as an integer or a
    // real; a missing discrepancy is dark grey rather than green.
    QTest::newRow("zéro") << std::optional<Nombre>(0) << 200 << vert;
    QTest::newRow("zéro réel") << std::optional<Nombre>(0.0) << 0 << vert;
    QTest::newRow("aucun écart") << std::optional<Nombre>() << 0 << gris;
    QTest::newRow("seuil 200 : 200") << std::optional<Nombre>(200) << 200 << ambre;
    QTest::newRow("seuil 200 : 201") << std::optional<Nombre>(201) << 200 << rouge;
}

void TestHistoriqueSessionsCaisse::couleurEcart()
{
    QFETCH(std::optional<Nombre>, ecart);
    QFETCH(int, seuil);
    QFETCH(QRgb, couleur);
    // The leading :: is needed because this slot has the same name as the free function under test
    // and would hide it.
    QCOMPARE(::couleurEcart(ecart, Nombre(seuil)), couleur);
}

// Checks the period shown on opening, then the edges of a chosen period, then an empty one, all on
// the same screen.
void TestHistoriqueSessionsCaisse::periodeOuverteEtLimites()
{
    const QDateTime maintenant = m_c->lire(horlogeProvider)->maintenantDateTime();
    // Of the three sessions seeded, only this one should be listed: the next closed 31 days ago,
    // outside the default period, and the third is still open and has no closing date.
    semerSession(QStringLiteral("aujourdhui"), m_proprietaire, maintenant.addSecs(-60));
    semerSession(QStringLiteral("il_y_a_31_jours"), m_proprietaire, maintenant.addDays(-31));
    m_env->session().semer(
        QStringLiteral("boutiques/%1/sessions_caisse/ouverte").arg(m_boutique),
        Carte{{"employe_id", m_proprietaire}, {"statut", "ouverte"}, {"date_ouverture", moment(maintenant)}});
    auto* ecran = ouvrirHistorique();
    // The screen reads the clock itself a little later than the test did, hence the tolerance of a
    // minute.
    QVERIFY(qAbs(ecran->finPeriode().secsTo(maintenant)) < 60);
    // The default period is 30 days: 30 × 86400 = 2592000 seconds.
    QCOMPARE(ecran->debutPeriode().secsTo(ecran->finPeriode()), 2592000);
    QTRY_COMPARE(ids(ecran->sessionsAffichees()), QStringList{QStringLiteral("aujourdhui")});
    QTRY_VERIFY(ligneDe(ecran, QStringLiteral("Awa")));
    capturerEcran(ecran, QStringLiteral("historique_sessions_caisse"));

    // A period ending 31 March at 00:00 takes that day whole, up to 1 April 00:00.
    const int an = maintenant.date().year() - 1;
    // For the period 1 to 31 March, the sessions closed on 31 March at 23:59 and on 1 April at
    // 00:00 are kept, while 1 April 00:01 and 28 February fall outside. Using last year keeps
    // these dates in the past whatever day the test runs.
    semerSession(QStringLiteral("31_mars_23h59"), m_proprietaire, QDateTime(QDate(an, 3, 31), QTime(23, 59)));
    semerSession(QStringLiteral("1_avril_0h00"), m_proprietaire, QDateTime(QDate(an, 4, 1), QTime(0, 0)));
    semerSession(QStringLiteral("1_avril_0h01"), m_proprietaire, QDateTime(QDate(an, 4, 1), QTime(0, 1)));
    semerSession(QStringLiteral("28_fevrier"), m_proprietaire, QDateTime(QDate(an, 2, 28), QTime(12, 0)));
    auto* periode = ecran->findChild<SelecteurPeriode*>(QStringLiteral("selecteurPeriode"));
    // Emitting the signal directly stands in for a choice made in the picker, without going
    // through its dialogs or menus.
    emit periode->periodeChoisie(QDate(an, 3, 1), QDate(an, 3, 31));
    // The most recent closing comes first, so 1 April precedes 31 March.
    QTRY_COMPARE(ids(ecran->sessionsAffichees()),
                 (QStringList{QStringLiteral("1_avril_0h00"), QStringLiteral("31_mars_23h59")}));
    // The screen still reports the chosen end day at midnight; the extra day affects which
    // sessions are listed, not this value.
    QCOMPARE(ecran->finPeriode(), QDateTime(QDate(an, 3, 31), QTime(0, 0)));

    // A period without sessions says so.
    periode = ecran->findChild<SelecteurPeriode*>(QStringLiteral("selecteurPeriode"));
    // None of the seeded sessions closed in January of last year, so the list must empty and the
    // message appear.
    emit periode->periodeChoisie(QDate(an, 1, 1), QDate(an, 1, 31));
    QTRY_COMPARE(textes(ecran, QStringLiteral("aucuneSession")),
                 QStringList{QStringLiteral("Aucune session sur cette période.")});
    QVERIFY(ecran->sessionsAffichees().isEmpty());
}

// Covers three kinds of row: s1 with every amount and a shortage, s2 by a known collaborator with
// a zero discrepancy, and s3 by a uid that has no document and with no discrepancy recorded.
void TestHistoriqueSessionsCaisse::lignesEtNoms()
{
    const QDateTime cloture = m_c->lire(horlogeProvider)->maintenantDateTime().addSecs(-600);
    m_env->session().semer(QStringLiteral("boutiques/%1/employes/e1").arg(m_boutique),
                           Carte{{"nom", "Bruno"}});
    // The stored shop is read back and extended, so the fields it already has are written again
    // along with the cash settings.
    Carte boutique = *m_env->session().lireStocke(QStringLiteral("boutiques/") + m_boutique);
    boutique.inserer(QStringLiteral("config_caisse"),
                     Carte{{"mode", "session_fond"}, {"seuil_ecart_commentaire", 500}});
    m_env->session().semer(QStringLiteral("boutiques/") + m_boutique, boutique);
    semerSession(QStringLiteral("s1"), m_proprietaire, cloture,
                 Carte{{"total_ventes_enc", 8000},
                       {"nb_ventes", 1},
                       {"montant_attendu_enc", 15500},
                       {"fond_cloture_compte_enc", 14999},
                       {"ecart_caisse_enc", -501},
                       {"commentaire_ecart", "Billet manquant"}});
    // Closings one minute apart fix the expected order s1, s2, s3, newest first.
    semerSession(QStringLiteral("s2"), QStringLiteral("e1"), cloture.addSecs(-60),
                 Carte{{"ecart_caisse_enc", 0}});
    semerSession(QStringLiteral("s3"), QStringLiteral("parti"), cloture.addSecs(-120));
    auto* ecran = ouvrirHistorique();
    QTRY_COMPARE(ids(ecran->sessionsAffichees()), (QStringList{"s1", "s2", "s3"}));
    QTRY_VERIFY(ligneDe(ecran, QStringLiteral("Awa")));
    QWidget* ligne = ligneDe(ecran, QStringLiteral("Awa"));
    QCOMPARE(texteDans(ligne, QStringLiteral("totalSession")),
             QStringLiteral("Total encaissé : 8000 (1 vente(s))"));
    QCOMPARE(texteDans(ligne, QStringLiteral("attenduSession")), QStringLiteral("Attendu : 15500"));
    QCOMPARE(texteDans(ligne, QStringLiteral("commentaireSession")),
             QStringLiteral("Commentaire : Billet manquant"));
    QCOMPARE(texteDans(ligne, QStringLiteral("fondCompteSession")), QStringLiteral("Fond compté : 14999"));
    // The counted 14999 less the expected 15500 gives -501, one unit past the threshold of 500 set
    // above, hence the red checked next.
    QCOMPARE(texteDans(ligne, QStringLiteral("ecartSession")), QStringLiteral("Écart : -501"));
    // The colour is read from the label's dynamic property "couleur", so the test does not have to
    // inspect pixels or style sheets.
    QCOMPARE(ligne->findChild<QLabel*>(QStringLiteral("ecartSession"))->property("couleur").toString(),
             QStringLiteral("#dc2626"));
    // semerSession opened the session 3600 seconds before its closing, which gives the first of
    // the two times.
    QCOMPARE(texteDans(ligne, QStringLiteral("heuresSession")),
             cloture.addSecs(-3600).toString(QStringLiteral("dd/MM/yyyy HH:mm")) + QStringLiteral(" → ") +
                 cloture.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    QCOMPARE(texteDans(ligneDe(ecran, QStringLiteral("Bruno")), QStringLiteral("ecartSession")),
             QStringLiteral("Écart : 0"));
    // A collaborator whose document is gone is listed under his uid; no discrepancy reads "—" in dark grey.
    QWidget* parti = ligneDe(ecran, QStringLiteral("parti"));
    QVERIFY(parti);
    QCOMPARE(texteDans(parti, QStringLiteral("ecartSession")), QStringLiteral("Écart : —"));
    QCOMPARE(parti->findChild<QLabel*>(QStringLiteral("ecartSession"))->property("couleur").toString(),
             QStringLiteral("#111827"));
    // s3 was seeded without a counted amount, so its row shows no text for it.
    QVERIFY(texteDans(parti, QStringLiteral("fondCompteSession")).isEmpty());
    // The owner gets the collaborator picker, unlike the employee limited to his own sessions in
    // droitsDesEmployes.
    QVERIFY(ecran->findChild<QWidget*>(QStringLiteral("selecteurEmploye")));

    // A row opens the detail of its session, the record as the route's extra.
    auto* routeur = m_c->lire(appRouterProvider).get();
    QTest::mouseClick(ligneDe(ecran, QStringLiteral("Bruno")), Qt::LeftButton);
    QTRY_COMPARE(routeur->emplacement(), QStringLiteral("/sessions-caisse/s2"));
    // findChild searches descendants but not the object itself, so the second test covers the case
    // where the route's widget is the detail screen.
    QTRY_VERIFY(routeur->ecranCourant()->findChild<DetailSessionCaisseScreen*>() ||
                qobject_cast<DetailSessionCaisseScreen*>(routeur->ecranCourant()));
}

// Opens the history twice for the same employee, first with the history right alone, then with the
// rights to see everyone's sessions and the expected amount, and compares what appears.
void TestHistoriqueSessionsCaisse::droitsDesEmployes()
{
    const QDateTime cloture = m_c->lire(horlogeProvider)->maintenantDateTime().addSecs(-600);
    const QString employe =
        m_env->nouvelEmploye(m_boutique, Carte{{"caisse", Carte{{"voir_historique_sessions_caisse", true}}}},
                             QStringLiteral("Chantal"));
    semerSession(QStringLiteral("a_moi"), employe, cloture, Carte{{"montant_attendu_enc", 15500}});
    semerSession(QStringLiteral("du_proprietaire"), m_proprietaire, cloture.addSecs(-60));
    // A fresh container is built after the employee is created, and the active shop has to be
    // written into it again. No screen is open yet, so the old container can be replaced directly.
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    auto* ecran = ouvrirHistorique();
    // The owner's session lies in the same period but is left out, which shows that the list is
    // limited to the employee's own sessions.
    QTRY_COMPARE(ids(ecran->sessionsAffichees()), QStringList{QStringLiteral("a_moi")});
    QVERIFY(!ecran->findChild<QWidget*>(QStringLiteral("selecteurEmploye")));
    QTRY_VERIFY(ligneDe(ecran, QStringLiteral("Chantal")));
    // Without voir_montant_attendu_session, no expected cash.
    QVERIFY(texteDans(ligneDe(ecran, QStringLiteral("Chantal")), QStringLiteral("attenduSession")).isEmpty());

    // With every collaborator's sessions: the picker, both sessions, the owner unreadable as "Propriétaire".
    Carte doc =
        *m_env->session().lireStocke(QStringLiteral("boutiques/%1/employes/%2").arg(m_boutique, employe));
    // This replaces the whole permissions map, so the history right has to be repeated beside the
    // two new ones.
    doc.inserer(QStringLiteral("permissions"),
                Carte{{"caisse", Carte{{"voir_historique_sessions_caisse", true},
                                       {"voir_sessions_tous_employes", true},
                                       {"voir_montant_attendu_session", true}}}});
    m_env->session().semer(QStringLiteral("boutiques/%1/employes/%2").arg(m_boutique, employe), doc);
    // The first screen was built on the old container and must be destroyed before m_c is
    // replaced.
    m_ecran.reset();
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    ecran = ouvrirHistorique();
    QTRY_COMPARE(ids(ecran->sessionsAffichees()), (QStringList{"a_moi", "du_proprietaire"}));
    QTRY_VERIFY(ligneDe(ecran, QStringLiteral("Propriétaire")));
    QVERIFY(ecran->findChild<QWidget*>(QStringLiteral("selecteurEmploye")));
    // The same session showed no expected amount before; only the rights have changed since.
    QCOMPARE(texteDans(ligneDe(ecran, QStringLiteral("Chantal")), QStringLiteral("attenduSession")),
             QStringLiteral("Attendu : 15500"));
}

// An employee who may open and close sessions but not see the history must get the restricted
// message, and no request may mention the sessions collection.
void TestHistoriqueSessionsCaisse::sansDroitNiLecture()
{
    m_env->nouvelEmploye(m_boutique, Carte{{"caisse", Carte{{"ouvrir_cloturer_session", true}}}});
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    CaptureRequetes capture;
    // The root is redirected before the screen opens, so that its very first requests are captured
    // too.
    ConfigurationRest::definirRacine(QUrl(capture.racine()));
    auto* ecran = ouvrirHistorique();
    QTRY_COMPARE(textes(ecran, QStringLiteral("accesRestreint")),
                 QStringList{QStringLiteral("— Accès restreint —")});
    // The message alone does not prove that nothing was asked for; the pause leaves time for a
    // late request to arrive before the captures are examined.
    QTest::qWait(300);
    // A collection can be named in the address or in the body of a query, so both are searched.
    for (const CaptureRequetes::Requete& r : capture.requetes())
        QVERIFY2(!r.ligne.contains("sessions_caisse") && !r.corps.contains("sessions_caisse"),
                 r.ligne.constData());
}

void TestHistoriqueSessionsCaisse::lectureImpossible()
{
    semerSession(QStringLiteral("s1"), m_proprietaire,
                 m_c->lire(horlogeProvider)->maintenantDateTime().addSecs(-60));
    // Port 1 on the local machine is expected to have no listener, so the connection fails without
    // relying on a real network outage. The session was seeded beforehand, while the backend could
    // be reached.
    ConfigurationRest::definirRacine(QUrl(QStringLiteral("http://127.0.0.1:1")));
    auto* ecran = ouvrirHistorique();
    QTRY_COMPARE(textes(ecran, QStringLiteral("erreurSessions")),
                 QStringList{QStringLiteral("Pas de connexion : impossible d'actualiser la liste.")});
    // Back online, the refresh button reads the list again.
    ConfigurationRest::definirRacine(m_env->session().backend().options().urlBackend);
    // The name belongs to a wrapping widget; the clickable button is a child of it.
    QWidget* actualiser = ecran->findChild<QWidget*>(QStringLiteral("actualiserSessions"));
    QVERIFY(actualiser);
    auto* bouton = actualiser->findChild<QAbstractButton*>();
    bouton->click();
    // The same screen recovers without being opened again.
    QTRY_COMPARE(ids(ecran->sessionsAffichees()), QStringList{QStringLiteral("s1")});
}

void TestHistoriqueSessionsCaisse::detailDeSession()
{
    // The times follow from this one: the movements fall at 09:00 and 10:00 and the closing at
    // 18:00. As semerSession sets the opening one hour before the closing, the card reads 17:00 →
    // 18:00, not 08:00.
    const QDateTime ouverture(QDate(2026, 3, 10), QTime(8, 0));
    const QString chemin = QStringLiteral("boutiques/%1/sessions_caisse/s1").arg(m_boutique);
    m_env->session().semer(chemin + QStringLiteral("/mouvements_financiers/m1"),
                           Carte{{"type", "encaissement_vente"},
                                 {"montant_enc", 8000},
                                 {"mode", "especes"},
                                 {"date", moment(ouverture.addSecs(3600))}});
    m_env->session().semer(chemin + QStringLiteral("/mouvements_financiers/m2"),
                           Carte{{"type", "sortie_tresorerie"},
                                 {"montant_enc", 2000},
                                 {"mode", "especes"},
                                 {"date", moment(ouverture.addSecs(7200))}});
    // Movements first: a closed session takes no more writes.
    semerSession(QStringLiteral("s1"), m_proprietaire, ouverture.addSecs(3600 * 10),
                 Carte{{"fond_ouverture_enc", 10000},
                       {"total_ventes_enc", 8000},
                       {"nb_ventes", 1},
                       {"montant_attendu_enc", 15500},
                       {"fond_cloture_compte_enc", 14999},
                       {"ecart_caisse_enc", -501},
                       {"commentaire_ecart", "Billet manquant"}});
    // The screen takes a ready session object, so one is built from the document as stored,
    // through the same conversion from Firestore fields.
    const AppSessionCaisse session =
        AppSessionCaisse::depuisFirestore(QStringLiteral("s1"), *m_env->session().lireStocke(chemin));
    auto* ecran = new DetailSessionCaisseScreen(*m_c, session);
    m_ecran.reset(ecran);
    ecran->resize(1366, 768);
    ecran->show();
    // Movements are listed newest first: the 10:00 withdrawal before the 09:00 sale.
    QTRY_COMPARE(textes(ecran, QStringLiteral("typeMouvement")),
                 (QStringList{QStringLiteral("Sortie de trésorerie"), QStringLiteral("Encaissement vente")}));
    QCOMPARE(textes(ecran, QStringLiteral("modeMouvement")).first(),
             QStringLiteral("Espèces — 10/03/2026 10:00"));
    // Amounts are stored without a sign; the type decides it, so the withdrawal of 2000 reads
    // -2000 and the sale +8000.
    QCOMPARE(textes(ecran, QStringLiteral("montantMouvement")),
             (QStringList{QStringLiteral("-2000"), QStringLiteral("+8000")}));
    QCOMPARE(ecran->findChildren<QLabel*>(QStringLiteral("montantMouvement"))
                 .first()
                 ->property("couleur")
                 .toString(),
             QStringLiteral("#dc2626"));
    capturerEcran(ecran, QStringLiteral("detail_session_caisse"));
    // The card is built again once the rights that show the expected amount are read.
    const auto lignesCarte = [ecran] {
        QStringList lignes;
        for (QWidget* carte : ecran->findChildren<QWidget*>(QStringLiteral("carteSession")))
            if (carte->isVisible())
                for (QLabel* l : carte->findChildren<QLabel*>())
                    lignes << l->text();
        return lignes;
    };
    // QTRY_COMPARE calls the lambda again at each attempt, so it finds the rebuilt card instead of
    // holding on to labels that may have been deleted.
    QTRY_COMPARE(
        lignesCarte(),
        (QStringList{
            QStringLiteral("10/03/2026 17:00 → 10/03/2026 18:00"), QStringLiteral("Fond d'ouverture : 10000"),
            QStringLiteral("Total encaissé TTC : 8000 (1 vente(s))"),
            QStringLiteral("La TVA encaissée fait partie de l'argent en caisse."),
            QStringLiteral("Montant attendu : 15500"), QStringLiteral("Fond de clôture compté : 14999"),
            QStringLiteral("Écart : -501"), QStringLiteral("Commentaire : Billet manquant")}));

    // The copy keeps the amounts but takes an id under which no movement was stored, so the detail
    // must show its empty message.
    AppSessionCaisse vide = session;
    vide.id = QStringLiteral("sans_mouvement");
    ecran = new DetailSessionCaisseScreen(*m_c, vide);
    // Resetting destroys the first detail screen; the new one is already built by then.
    m_ecran.reset(ecran);
    ecran->show();
    QTRY_COMPARE(textes(ecran, QStringLiteral("aucunMouvement")),
                 QStringList{QStringLiteral("Aucun mouvement.")});
}

// Unlike an application-less main, QTEST_MAIN creates the application object that widgets need.
QTEST_MAIN(TestHistoriqueSessionsCaisse)
#include "test_historique_sessions_caisse.moc"
