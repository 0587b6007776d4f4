/*
 * Drives the unavailability screen as a user would, with mouse clicks on widgets found by object
 * name, and checks both what the screen shows and what the backend has stored. Each case starts
 * from a new environment, owner and shop; it seeds the periods it needs, opens the screen on the
 * current container and works on what appears. Lists and writes are asynchronous, so most results
 * are awaited with QTRY checks instead of being read at once. Time comes from a fixed clock,
 * except where a case builds its own container.
 */
#include <QAbstractButton>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QTimeEdit>

#include "app/core/providers/active_boutique_provider.h"
#include "app/presentation/screens/agenda/indisponibilites_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/dialogue_date.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/dialogues.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"

namespace
{

const QDate jour(2025, 3, 5);

Horodatage a(QDate d, int heure, int minute)
{
    return Horodatage::depuisQDateTime(QDateTime(d, QTime(heure, minute)));
}

QStringList textes(QWidget* ecran, const QString& nom)
{
    // findChildren() also returns hidden widgets, so the visibility test keeps them out of the
    // compared lists. The texts keep the order in which the widgets are found, which lets a case
    // check the order of the rows too.
    QStringList t;
    for (QLabel* l : ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            t << l->text();
    return t;
}

// Deletes the closed pickers now, so that a look-up finds only the open ones.
void purger()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The dialog's own confirming button (not a nested picker's).
QAbstractButton* valider(QWidget* dialogue)
{
    // A picker closed a moment ago is still a child of the dialog until its deferred deletion
    // runs. window() gives the nearest top-level widget, so a button inside a nested picker
    // answers with that picker and is passed over.
    purger();
    for (QAbstractButton* b : dialogue->findChildren<QAbstractButton*>("valider"))
        if (b->window() == dialogue)
            return b;
    return nullptr;
}

} // namespace

// The unavailability screen on the real backend: the list by right and filter, the declaration dialog's
// checks and the deletion.
class TestIndisponibilitesScreen final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listeEtSuppression();
    void declaration();
    void sansDroit();

private:
    IndisponibilitesScreen* ouvrir();
    QDialog* ouvrirDialogue();
    void
    semer(const QString& id, const QString& employe, Horodatage debut, Horodatage fin, const Valeur& motif);
    QList<Carte> stockees();

    // Mid-morning: the form's start, its minute and the next one fall on one day.
    HorlogeFixe m_horloge{QDateTime(QDate(2030, 6, 12), QTime(10, 0))};
    std::unique_ptr<EnvironnementBoutique> m_env;
    // Declared after m_horloge, whose address it is given: members are destroyed in reverse order,
    // so the clock is still there when the container goes.
    std::unique_ptr<Conteneur> m_c;
    std::unique_ptr<QWidget> m_ecran;
    QString m_boutique;
    QString m_proprietaire;
};

void TestIndisponibilitesScreen::init()
{
    AppTheme::appliquer();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Salon"));
    m_proprietaire = m_env->session().kit().auth().utilisateurActuel()->uid;
    m_c = m_env->nouveauConteneur({horlogeProvider.surchargerParValeur(&m_horloge)});
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
}

void TestIndisponibilitesScreen::cleanup()
{
    // The screen is built on the container, so it goes first. Work it started may still be
    // running, and the container and the environment must stay until the count of detached tasks
    // is back to zero.
    m_ecran.reset();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_c.reset();
    m_env.reset();
}

IndisponibilitesScreen* TestIndisponibilitesScreen::ouvrir()
{
    auto* ecran = new IndisponibilitesScreen(*m_c);
    m_ecran.reset(ecran);
    ecran->resize(1366, 768);
    ecran->show();
    return ecran;
}

QDialog* TestIndisponibilitesScreen::ouvrirDialogue()
{
    auto* ajouter = m_ecran->findChild<QAbstractButton*>("ajouterIndisponibilite");
    // The button may become visible or usable some time after the screen is shown, so the click
    // waits for both. Null means that the wait ran out or that no dialog opened; callers check it
    // before use.
    if (!QTest::qWaitFor([&] { return ajouter->isVisible() && ajouter->isEnabled(); }))
        return nullptr;
    QTest::mouseClick(ajouter, Qt::LeftButton);
    return m_ecran->findChild<QDialog*>("dialogueIndisponibilite");
}

void TestIndisponibilitesScreen::semer(
    const QString& id, const QString& employe, Horodatage debut, Horodatage fin, const Valeur& motif)
{
    m_env->session().semer(
        QStringLiteral("boutiques/%1/indisponibilites/%2").arg(m_boutique, id),
        Carte{{"employe_id", employe}, {"date_debut", debut}, {"date_fin", fin}, {"motif", motif}});
}

QList<Carte> TestIndisponibilitesScreen::stockees()
{
    QList<Carte> liste;
    const auto instantane = attendre(m_env->session().kit().documents().lire(
        RequeteCloud(RefCollection(QStringLiteral("boutiques/%1/indisponibilites").arg(m_boutique))),
        SourceLecture::Serveur));
    for (const InstantaneDocument& d : instantane.documents)
        liste.append(d.donnees());
    return liste;
}

void TestIndisponibilitesScreen::listeEtSuppression()
{
    // The older period belongs to someone other than the owner and must come second, as the latest
    // start is listed first: 10/3 before 5/3. The null reason of the other one gives the default
    // title "Indisponibilité".
    semer("ancienne", "e1", a(jour, 8, 30), a(jour.addDays(2), 18, 0), "Congé");
    semer("recente", m_proprietaire, a(jour.addDays(5), 9, 0), a(jour.addDays(5), 10, 0), Valeur());
    IndisponibilitesScreen* ecran = ouvrir();
    QTRY_COMPARE(textes(ecran, "titreIndisponibilite"), (QStringList{"Indisponibilité", "Congé"}));
    QCOMPARE(textes(ecran, "periodeIndisponibilite"),
             (QStringList{"10/3/2025 09:00 → 10/3/2025 10:00", "5/3/2025 08:30 → 7/3/2025 18:00"}));
    capturerEcran(ecran, QStringLiteral("indisponibilites"));

    // "Non" keeps the period; "Supprimer" removes it through the live list.
    prevoirReponseConfirmation(false);
    QTest::mouseClick(ecran->findChildren<QAbstractButton*>("supprimerIndisponibilite").first(),
                      Qt::LeftButton);
    // The click only starts the work. Without waiting for its end, the count of 2 could be read
    // before a wrong deletion had taken place, and the check would prove nothing.
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    QCOMPARE(stockees().size(), 2);
    prevoirReponseConfirmation(true);
    QTest::mouseClick(ecran->findChildren<QAbstractButton*>("supprimerIndisponibilite").first(),
                      Qt::LeftButton);
    QTRY_COMPARE(textes(ecran, "titreIndisponibilite"), QStringList{"Congé"});
    QTRY_COMPARE(stockees().size(), 1);
}

void TestIndisponibilitesScreen::declaration()
{
    IndisponibilitesScreen* ecran = ouvrir();
    QTRY_COMPARE(textes(ecran, "aucuneIndisponibilite"), QStringList{"Aucune indisponibilité déclarée."});
    QDialog* dialogue = ouvrirDialogue();
    QVERIFY(dialogue);
    QCOMPARE(dialogue->windowTitle(), QStringLiteral("Déclarer une indisponibilité"));
    const auto declarer = [&] { QTest::mouseClick(valider(dialogue), Qt::LeftButton); };
    const auto message = [&] { return dialogue->findChild<QLabel*>("messageDialogue")->text(); };
    // With manage-all nobody is chosen at first, nor with "Tous".
    declarer();
    QCOMPARE(message(), QStringLiteral("Sélectionnez un collaborateur."));
    auto* choix = dialogue->findChild<QComboBox*>();
    QVERIFY(choix);
    QTRY_VERIFY(choix->count() > 1);
    choix->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it itself.
    emit choix->activated(1);
    declarer();
    // The form still has the dates it opened with, and its end does not come after its start. They
    // were the same at the first attempt, which shows that the collaborator is checked before the
    // period.
    QCOMPARE(message(), QStringLiteral("La fin doit être après le début."));

    // An end day before the start day, though later in the day.
    auto* heureFin = dialogue->findChild<QAbstractButton*>("heureFin");
    QTest::mouseClick(dialogue->findChild<QAbstractButton*>("dateFin"), Qt::LeftButton);
    auto* date = dialogue->findChild<DialogueDate*>();
    QVERIFY(date);
    const QDate aujourdhui = m_horloge.maintenantDateTime().date();
    // The end becomes 11/6/2030 at 23:59 against a start on 12/6/2030: a check that compared the
    // hours alone would accept it.
    date->calendrier()->setSelectedDate(aujourdhui.addDays(-1));
    QTest::mouseClick(valider(date), Qt::LeftButton);
    purger();
    QTest::mouseClick(heureFin, Qt::LeftButton);
    auto* heure = dialogue->findChild<QDialog*>("dialogueHeure");
    QVERIFY(heure);
    auto* edition = heure->findChild<QTimeEdit*>("choixHeure");
    edition->setTime(QTime(23, 59));
    QTest::mouseClick(valider(heure), Qt::LeftButton);
    purger();
    declarer();
    QCOMPARE(message(), QStringLiteral("La fin doit être après le début."));

    // One minute after the start, with a reason around spaces.
    QTest::mouseClick(dialogue->findChild<QAbstractButton*>("dateFin"), Qt::LeftButton);
    // purger() has deleted the first picker, so the old pointer is dead and the new picker has to
    // be looked up; the same goes for heure below.
    date = dialogue->findChild<DialogueDate*>();
    date->calendrier()->setSelectedDate(aujourdhui);
    QTest::mouseClick(valider(date), Qt::LeftButton);
    purger();
    // The start is read from the button's own text, with the short time format of the system
    // locale, and the end is derived from it: a start shown as 10:00 gives an end of 10:01.
    const QTime debut = QTime::fromString(dialogue->findChild<QAbstractButton*>("heureDebut")->text(),
                                          QLocale::system().timeFormat(QLocale::ShortFormat));
    QTest::mouseClick(heureFin, Qt::LeftButton);
    heure = dialogue->findChild<QDialog*>("dialogueHeure");
    heure->findChild<QTimeEdit*>("choixHeure")->setTime(debut.addSecs(60));
    QTest::mouseClick(valider(heure), Qt::LeftButton);
    purger();
    dialogue->findChild<AppTextField*>("champMotif")->definirTexte(QStringLiteral(" Congé "));
    // QTime wraps at midnight: 23:59 plus 60 seconds is 00:00, which would put the end before the
    // start on the same day.
    if (debut.addSecs(60) < debut)
        QSKIP("la minute suivante passe minuit");
    declarer();
    QTRY_COMPARE(textes(ecran, "titreIndisponibilite"), QStringList{"Congé"});
    QCOMPARE(stockees().first().valeur("motif"), Valeur("Congé"));

    // A reason of spaces only is stored as none.
    dialogue = ouvrirDialogue();
    QVERIFY(dialogue);
    choix = dialogue->findChild<QComboBox*>();
    QTRY_VERIFY(choix->count() > 1);
    choix->setCurrentIndex(1);
    emit choix->activated(1);
    QTest::mouseClick(dialogue->findChild<QAbstractButton*>("heureFin"), Qt::LeftButton);
    heure = dialogue->findChild<QDialog*>("dialogueHeure");
    // debut still holds for this second dialog because the fixed clock has not moved; two minutes
    // later is again a valid end.
    heure->findChild<QTimeEdit*>("choixHeure")->setTime(debut.addSecs(120));
    QTest::mouseClick(valider(heure), Qt::LeftButton);
    purger();
    dialogue->findChild<AppTextField*>("champMotif")->definirTexte(QStringLiteral("   "));
    QTest::mouseClick(valider(dialogue), Qt::LeftButton);
    QTRY_COMPARE(textes(ecran, "titreIndisponibilite").size(), 2);
    QVERIFY(textes(ecran, "titreIndisponibilite").contains("Indisponibilité"));
}

void TestIndisponibilitesScreen::sansDroit()
{
    semer("autre", m_proprietaire, a(jour, 8, 0), a(jour, 9, 0), "Réunion");
    const QString employe =
        m_env->nouvelEmploye(m_boutique, Carte{{"services_rdv", Carte{{"creer_gerer_rdv", true}}}});
    semer("mienne", employe, a(jour, 10, 0), a(jour, 11, 0), "Dentiste");
    // The container made in init dates from the owner's session, so a new one is made for the
    // employee and the active shop has to be written into it again. It has no fixed clock, as no
    // time is checked here.
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    IndisponibilitesScreen* ecran = ouvrir();
    QTRY_COMPARE(textes(ecran, "titreIndisponibilite"), QStringList{"Dentiste"});
    QDialog* dialogue = ouvrirDialogue();
    QVERIFY(dialogue);
    // Without the right over all periods there is no collaborator to choose, so the dialog must
    // have no combo box at all.
    QVERIFY(!dialogue->findChild<QComboBox*>());
}

QTEST_MAIN(TestIndisponibilitesScreen)
#include "test_indisponibilites_screen.moc"
