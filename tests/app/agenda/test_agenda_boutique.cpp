/*
 * Drives the shop agenda screen with the time held at one morning, so that dates and texts can be
 * compared exactly. Each case seeds appointments, and the first also periods, opens the screen
 * from a container that overrides the clock, and reads the visible labels back by object name. The
 * two cases about rights add a collaborator and replace the container before they open the screen.
 * The data arrives asynchronously, so a case waits for one list before it compares what depends on
 * it.
 */
#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/agenda/agenda_boutique_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/agenda/calendrier_agenda.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/support/capture_ecran.h"

namespace
{

// Wednesday 5 March 2025, 09:00.
const QDateTime maintenant(QDate(2025, 3, 5), QTime(9, 0));
const QDate lundi(2025, 3, 3);

// Keeps the order in which findChildren returns the labels, which the expected lists rely on. A
// label inside a hidden parent does not count as visible.
QStringList textes(QWidget* ecran, const QString& nom)
{
    QStringList t;
    for (QLabel* l : ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            t << l->text();
    return t;
}

// Appointments are seeded in milliseconds since the epoch, periods as the timestamps made by h;
// both start from local time.
qint64 ms(QDate jour, int heure, int minute = 0)
{
    return QDateTime(jour, QTime(heure, minute)).toMSecsSinceEpoch();
}

Horodatage h(QDate jour, int heure)
{
    return Horodatage::depuisQDateTime(QDateTime(jour, QTime(heure, 0)));
}

} // namespace

// The shop agenda on the real backend with the clock fixed: rights, visible appointments and periods,
// the cards' colours and lines, and the add button's day.
class TestAgendaBoutique final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void proprietaire();
    void sansVoirTout();
    void voirToutSansGerer();

private:
    AgendaBoutiqueScreen* ouvrir();
    void choisirJour(const QDate& jour);
    void semerRdv(const QString& id, Carte champs);

    // Each of these three is built from the one above it, so cleanup releases them from the screen
    // upwards.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::unique_ptr<QWidget> m_ecran;
    // The container is given the address of this clock, so the clock must outlive it.
    HorlogeFixe m_horloge{maintenant};
    QString m_boutique;
};

void TestAgendaBoutique::init()
{
    AppTheme::appliquer();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Salon"));
    m_c = m_env->nouveauConteneur({horlogeProvider.surchargerParValeur(&m_horloge)});
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    // Seven collaborators, e1 to e7, in id order.
    for (int i = 1; i <= 7; ++i)
        m_env->session().semer(
            QStringLiteral("boutiques/%1/employes/e%2").arg(m_boutique).arg(i),
            Carte{{"uid", QStringLiteral("e%1").arg(i)}, {"nom", QStringLiteral("Nom%1").arg(i)}});
}

void TestAgendaBoutique::cleanup()
{
    // The screen goes first, then the detached tasks finish while the container and the
    // environment they may use still exist.
    m_ecran.reset();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_c.reset();
    m_env.reset();
}

AgendaBoutiqueScreen* TestAgendaBoutique::ouvrir()
{
    auto* ecran = new AgendaBoutiqueScreen(*m_c);
    m_ecran.reset(ecran);
    ecran->resize(1366, 768);
    ecran->show();
    return ecran;
}

// Taps the middle of a day's column: Monday 3 March has index 1 in the week from Sunday, so x is
// 1.5 sevenths of the width. The height is fixed and ignores the row, so the day must be in the
// first row shown, as in the week view.
void TestAgendaBoutique::choisirJour(const QDate& jour)
{
    auto* ecran = static_cast<AgendaBoutiqueScreen*>(m_ecran.get());
    CalendrierAgenda* c = ecran->calendrier();
    const int index = static_cast<int>(c->joursAffiches().indexOf(jour));
    QVERIFY(index >= 0);
    QTest::mouseClick(c, Qt::LeftButton, {},
                      QPoint(static_cast<int>((index % 7 + 0.5) * c->width() / 7.0), 90));
}

void TestAgendaBoutique::semerRdv(const QString& id, Carte champs)
{
    if (!champs.contient("nom_service"))
        champs.inserer("nom_service", "Coupe");
    m_env->session().semer(QStringLiteral("boutiques/%1/rdv/%2").arg(m_boutique, id), champs);
}

void TestAgendaBoutique::proprietaire()
{
    const QDate mercredi = maintenant.date();
    semerRdv("premier", Carte{{"employe_id", "e1"}, {"date_heure", ms(mercredi, 9)}});
    semerRdv("septieme",
             Carte{{"employe_id", "e7"}, {"date_heure", ms(mercredi, 10)}, {"origine", "en_ligne"}});
    semerRdv("surbook", Carte{{"employe_id", "e2"}, {"date_heure", ms(mercredi, 11)}, {"surbooking", true}});
    semerRdv("annule",
             Carte{{"date_heure", ms(mercredi, 12)}, {"statut", "annule"}, {"annule_par", "boutique"}});
    semerRdv("inconnu", Carte{{"employe_id", "absent"}, {"date_heure", ms(mercredi, 23, 30)}});
    for (int i = 0; i < 6; ++i)
        semerRdv(QStringLiteral("jeudi%1").arg(i),
                 Carte{{"employe_id", "e3"}, {"date_heure", ms(mercredi.addDays(1), 8 + i)}});
    const QString periodes = QStringLiteral("boutiques/%1/indisponibilites/").arg(m_boutique);
    m_env->session().semer(periodes + "longue", Carte{{"employe_id", "e1"},
                                                      {"date_debut", h(lundi, 14)},
                                                      {"date_fin", h(mercredi, 10)},
                                                      {"motif", "Congé"}});
    // Ends exactly at Wednesday 00:00 and is still expected among Wednesday's periods, so a period
    // that only touches the day counts.
    m_env->session().semer(periodes + "minuit", Carte{{"employe_id", "e2"},
                                                      {"date_debut", h(mercredi.addDays(-1), 20)},
                                                      {"date_fin", h(mercredi, 0)}});

    AgendaBoutiqueScreen* ecran = ouvrir();
    // The cards follow the time of day. A missing employe_id gives "Non assigné", while an id that
    // matches no collaborator gives "Collaborateur inconnu".
    QTRY_COMPARE(textes(ecran, "collaborateurRdv"),
                 (QStringList{"Nom1", "Nom7", "Nom2", "Non assigné", "Collaborateur inconnu"}));
    QCOMPARE(textes(ecran, "heureServiceRdv").last(), QStringLiteral("23:30 — Coupe"));
    QStringList couleurs;
    for (QWidget* carte : ecran->findChildren<QWidget*>("ligneRdvAgenda"))
        if (carte->isVisible())
            couleurs << carte->property("couleur").toString();
    // The seventh collaborator gets the first one's colour again. The cards without a known
    // collaborator share #111827.
    QCOMPARE(couleurs, (QStringList{"#1e3a8a", "#1e3a8a", "#dc2626", "#111827", "#111827"}));
    QCOMPARE(textes(ecran, "origineRdv"), QStringList{"Réservé en ligne"});
    QCOMPARE(textes(ecran, "annulationRdv"), QStringList{"Annulé par la boutique"});
    QCOMPARE(ecran->findChildren<QLabel*>("alerteSurbooking").size(), 1);
    // The periods are in another collection and may arrive later, so they get their own wait. The
    // text gives times without days: 14:00 is Monday's and 10:00 Wednesday's.
    QTRY_COMPARE(textes(ecran, "periodeAgenda"), (QStringList{"Nom1 indisponible (Congé) — 14:00 à 10:00",
                                                              "Nom2 indisponible — 20:00 à 00:00"}));
    // Thursday has six appointments and Wednesday five, yet both are expected to show 4 points.
    QCOMPARE(ecran->calendrier()->points(mercredi.addDays(1)), 4);
    QCOMPARE(ecran->calendrier()->points(mercredi), 4);
    capturerEcran(ecran, QStringLiteral("agenda_boutique_semaine"));

    // The add button passes the opening moment, then the tapped day at 00:00.
    Routeur* routeur = m_c->lire(appRouterProvider).get();
    QTest::mouseClick(ecran->findChild<QAbstractButton*>("ajouterRdv"), Qt::LeftButton);
    QTRY_COMPARE(routeur->emplacement(), QStringLiteral("/rdv/nouveau"));
    // any_cast throws if the route was given anything but a QDateTime.
    QCOMPARE(std::any_cast<QDateTime>(routeur->etatCourant()->extra), maintenant);
    // Without going back, the location would already be /rdv/nouveau and the next wait would end
    // without proving that the second click worked.
    routeur->pop();
    choisirJour(lundi);
    // The long period starts on this Monday; the other one starts on Tuesday evening and must be
    // gone.
    QTRY_COMPARE(textes(ecran, "periodeAgenda"), QStringList{"Nom1 indisponible (Congé) — 14:00 à 10:00"});
    QTRY_VERIFY(textes(ecran, "aucunRdvJour").size() == 1);
    QTest::mouseClick(ecran->findChild<QAbstractButton*>("ajouterRdv"), Qt::LeftButton);
    QTRY_COMPARE(routeur->emplacement(), QStringLiteral("/rdv/nouveau"));
    QCOMPARE(std::any_cast<QDateTime>(routeur->etatCourant()->extra), QDateTime(lundi, QTime(0, 0)));
    routeur->pop();

    QTest::mouseClick(ecran->calendrier()->findChild<QAbstractButton*>("boutonFormat"), Qt::LeftButton);
    QCoreApplication::processEvents();
    capturerEcran(ecran, QStringLiteral("agenda_boutique_mois"));
}

void TestAgendaBoutique::sansVoirTout()
{
    const QString moi =
        m_env->nouvelEmploye(m_boutique, Carte{{"services_rdv", Carte{{"creer_gerer_rdv", true}}}});
    // Replaces the container made by init. The clock and the active shop belonged to the old one,
    // so both are set again.
    m_c = m_env->nouveauConteneur({horlogeProvider.surchargerParValeur(&m_horloge)});
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    const QDate mercredi = maintenant.date();
    semerRdv("mien", Carte{{"employe_id", moi}, {"date_heure", ms(mercredi, 9)}});
    semerRdv("collegue", Carte{{"employe_id", "e1"}, {"date_heure", ms(mercredi, 10)}});
    semerRdv("personne", Carte{{"date_heure", ms(mercredi, 11)}});
    semerRdv("collegueJeudi", Carte{{"employe_id", "e1"}, {"date_heure", ms(mercredi.addDays(1), 10)}});
    AgendaBoutiqueScreen* ecran = ouvrir();
    // The colleague's appointment and the unassigned one are both left out. The points follow the
    // same filter: 1 on Wednesday and 0 on Thursday.
    QTRY_COMPARE(textes(ecran, "heureServiceRdv"), QStringList{"09:00 — Coupe"});
    QCOMPARE(ecran->calendrier()->points(mercredi), 1);
    QCOMPARE(ecran->calendrier()->points(mercredi.addDays(1)), 0);
    QVERIFY(!ecran->findChild<QWidget*>("selecteurEmploye"));
}

void TestAgendaBoutique::voirToutSansGerer()
{
    // The opposite right: seeing everyone's agenda without creer_gerer_rdv does not open the
    // screen.
    m_env->nouvelEmploye(m_boutique, Carte{{"services_rdv", Carte{{"voir_agenda_tous_employes", true}}}});
    m_c = m_env->nouveauConteneur({horlogeProvider.surchargerParValeur(&m_horloge)});
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    AgendaBoutiqueScreen* ecran = ouvrir();
    QTRY_COMPARE(textes(ecran, "accesRestreint"), QStringList{"— Accès restreint —"});
    // The calendar is not built behind the notice, so calendrier() gives null here.
    QVERIFY(!ecran->calendrier());
}

QTEST_MAIN(TestAgendaBoutique)
#include "test_agenda_boutique.moc"
