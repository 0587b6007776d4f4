/*
 * Tests the calendar widget alone, then a collaborator's own agenda screen. The first case hands
 * the calendar its limits and callbacks directly and checks the week, the month, the points and
 * the end of the range. The second seeds appointments and a night period for the signed-in user,
 * opens the screen from the container and follows a tap from one day to the next. The fixed clock
 * keeps the displayed week and the expected texts independent of the day of the run.
 */
#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/presentation/screens/agenda/agenda_employe_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/agenda/calendrier_agenda.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/support/capture_ecran.h"

namespace
{

// Wednesday 5 March 2025, 09:00.
const QDateTime maintenant(QDate(2025, 3, 5), QTime(9, 0));

QStringList textes(QWidget* ecran, const QString& nom)
{
    QStringList t;
    for (QLabel* l : ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            t << l->text();
    return t;
}

qint64 ms(QDate jour, int heure, int minute = 0)
{
    return QDateTime(jour, QTime(heure, minute)).toMSecsSinceEpoch();
}

} // namespace

// The agendas' calendar, and the collaborator's own agenda on the real backend with the clock fixed.
class TestAgendaEmploye final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void calendrier();
    void agenda();

private:
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::unique_ptr<QWidget> m_ecran;
    HorlogeFixe m_horloge{maintenant};
    QString m_boutique;
    // The account that created the shop, used here as the collaborator whose agenda is shown.
    QString m_uid;
};

void TestAgendaEmploye::init()
{
    AppTheme::appliquer();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Salon"));
    m_uid = m_env->session().kit().auth().utilisateurActuel()->uid;
    m_c = m_env->nouveauConteneur({horlogeProvider.surchargerParValeur(&m_horloge)});
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
}

void TestAgendaEmploye::cleanup()
{
    // The tasks must reach 0 before the container they may still read from is destroyed, and the
    // screen goes first because it refers to that container.
    m_ecran.reset();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_c.reset();
    m_env.reset();
}

void TestAgendaEmploye::calendrier()
{
    QDate choisi = maintenant.date();
    // The callbacks use choisi by reference, so it must outlive the calendar; c is declared later
    // and therefore destroyed first. The last callback gives a day's count: 6 on the 6th of a
    // month, 1 on the 4th and 0 otherwise.
    CalendrierAgenda::Options options{"Semaine",
                                      "Mois",
                                      choisi.addDays(-365),
                                      choisi.addDays(365),
                                      choisi,
                                      [&choisi](const QDate& d) { choisi = d; },
                                      [&choisi](const QDate& d) { return d == choisi; },
                                      [](const QDate& d) { return d.day() == 6   ? 6
                                                                  : d.day() == 4 ? 1
                                                                                 : 0; }};
    CalendrierAgenda c(options, choisi);
    c.resize(700, 400);
    c.show();
    QCOMPARE(c.joursAffiches().first(), QDate(2025, 3, 2));
    QCOMPARE(c.joursAffiches().size(), 7);
    // The count of 6 is cut to 4 points, while 1 stays as it is.
    QCOMPARE(c.points(QDate(2025, 3, 6)), 4);
    QCOMPARE(c.points(QDate(2025, 3, 4)), 1);

    // Month view keeps the selected day; its weeks start on Sunday 23 February.
    QTest::mouseClick(c.findChild<QAbstractButton*>("boutonFormat"), Qt::LeftButton);
    QCOMPARE(c.format(), CalendrierAgenda::Format::Mois);
    QCOMPARE(c.joursAffiches().first(), QDate(2025, 2, 23));
    QCOMPARE(c.joursAffiches().size() % 7, 0);
    QCOMPARE(c.focus(), QDate(2025, 3, 5));

    // The arrows stop at 365 days.
    auto* suivant = c.findChild<QAbstractButton*>("suivant");
    // The limit of 5 March 2026 is 12 months ahead, so 20 clicks are more than enough. The bound
    // ends the loop even if the button stays enabled.
    for (int i = 0; i < 20 && suivant->isEnabled(); ++i)
        QTest::mouseClick(suivant, Qt::LeftButton);
    QVERIFY(!suivant->isEnabled());
    // The last page must reach the limit day, but the focused day must not pass it.
    QVERIFY(c.joursAffiches().last() >= choisi.addDays(365));
    QVERIFY(c.focus() <= choisi.addDays(365));
}

void TestAgendaEmploye::agenda()
{
    SessionBackend& s = m_env->session();
    const QString rdv = QStringLiteral("boutiques/%1/rdv/").arg(m_boutique);
    const QDate mercredi = maintenant.date();
    // Seeded before the 10:00 appointment, so the list expected below shows that the screen sorts
    // by time and not by id.
    s.semer(rdv + "a", Carte{{"employe_id", m_uid},
                             {"service_id", "coupe"},
                             {"nom_service", "Coupe"},
                             {"date_heure", ms(mercredi, 14)}});
    // Cancelled, yet still listed and still counted: Wednesday must show 2 points.
    s.semer(rdv + "b", Carte{{"employe_id", m_uid},
                             {"service_id", "soin"},
                             {"nom_service", "Soin"},
                             {"date_heure", ms(mercredi, 10)},
                             {"statut", "annule"},
                             {"annule_par", "client"},
                             {"surbooking", true},
                             {"origine", "en_ligne"}});
    s.semer(rdv + "c", Carte{{"employe_id", m_uid},
                             {"service_id", "coupe"},
                             {"nom_service", "Coupe"},
                             {"date_heure", ms(mercredi.addDays(1), 9)}});
    s.semer(rdv + "collegue",
            Carte{{"employe_id", "autre"}, {"nom_service", "Barbe"}, {"date_heure", ms(mercredi, 11)}});
    s.semer(rdv + "personne", Carte{{"nom_service", "Barbe"}, {"date_heure", ms(mercredi, 12)}});
    // Runs over midnight, so it must be listed under both Wednesday and Thursday.
    s.semer(QStringLiteral("boutiques/%1/indisponibilites/nuit").arg(m_boutique),
            Carte{{"employe_id", m_uid},
                  {"date_debut", Horodatage::depuisQDateTime(QDateTime(mercredi, QTime(22, 0)))},
                  {"date_fin", Horodatage::depuisQDateTime(QDateTime(mercredi.addDays(1), QTime(6, 0)))},
                  {"motif", "Garde"}});

    auto* ecran = new AgendaEmployeScreen(*m_c);
    m_ecran.reset(ecran);
    ecran->resize(1366, 768);
    ecran->show();
    QTRY_COMPARE(textes(ecran, "heureServiceRdv"), (QStringList{"10:00 — Soin", "14:00 — Coupe"}));
    QCOMPARE(textes(ecran, "annulationRdv"), QStringList{"Annulé par le client"});
    QTRY_COMPARE(textes(ecran, "periodeAgenda"), QStringList{"Indisponible (Garde) — 22:00 à 06:00"});
    QCOMPARE(ecran->calendrier()->points(mercredi), 2);
    // Colours go by service id. The leading FF is the opaque alpha of a QRgb, which the card's
    // #rrggbb text below leaves out.
    QCOMPARE(ecran->couleurService("soin"), std::optional<QRgb>(0xFF1E3A8A));
    QCOMPARE(ecran->couleurService("coupe"), std::optional<QRgb>(0xFFF2B705));
    capturerEcran(ecran, QStringLiteral("agenda_employe_semaine"));

    // The next day: the same service keeps its colour, the night period is listed again.
    const QList<QDate> jours = ecran->calendrier()->joursAffiches();
    const int index = static_cast<int>(jours.indexOf(mercredi.addDays(1)));
    CalendrierAgenda* c = ecran->calendrier();
    // Thursday has index 4 in the week from Sunday, so the click falls at 4.5 sevenths of the
    // width. The week view has a single row of days, aimed at 30 pixels above the bottom of the
    // preferred height.
    const QPoint centre(static_cast<int>((index + 0.5) * c->width() / 7.0), c->sizeHint().height() - 30);
    QTest::mouseClick(c, Qt::LeftButton, {}, centre);
    QTRY_COMPARE(textes(ecran, "heureServiceRdv"), QStringList{"09:00 — Coupe"});
    QCOMPARE(textes(ecran, "periodeAgenda"), QStringList{"Indisponible (Garde) — 22:00 à 06:00"});
    // On Thursday coupe is the only service shown, yet it keeps the colour it had beside soin: the
    // colour does not depend on the chosen day.
    QCOMPARE(ecran->couleurService("coupe"), std::optional<QRgb>(0xFFF2B705));
    QCOMPARE(ecran->findChild<QWidget*>("ligneRdvAgenda")->property("couleur").toString(),
             QStringLiteral("#f2b705"));
    QTest::mouseClick(c->findChild<QAbstractButton*>("boutonFormat"), Qt::LeftButton);
    QCoreApplication::processEvents();
    // The month has more rows than the week, so the height must have followed the new size hint
    // once the pending events have run.
    QCOMPARE(c->height(), c->sizeHint().height());
    capturerEcran(ecran, QStringLiteral("agenda_employe_mois"));
}

QTEST_MAIN(TestAgendaEmploye)
#include "test_agenda_employe.moc"
