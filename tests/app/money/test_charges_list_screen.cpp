/*
 * Opens the expense list on a real backend and reads its cards back as text to check paging,
 * sorting, search, the employee filter and the rights of an employee. init() seeds one shop with
 * three expenses, two by the owner and one by the employee, then builds a state container on that
 * shop. A test calls ouvrir() to create the screen on the container, so any change of account must
 * come before it. Loading is asynchronous, hence the QTRY checks after each action that reloads or
 * filters.
 */
#include <memory>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/money/charge_repository.h"
#include "app/core/services/rest/registre_listes_rest.h"
#include "app/presentation/screens/money/charges_list_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "app/presentation/widgets/champs/selecteur_employe.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"

namespace
{
Horodatage le(int jour, int mois = 3)
{
    return Horodatage::depuisQDateTime(QDateTime(QDate(2025, mois, jour), QTime(9, 0)));
}
} // namespace

// The expense list and its pages over the real backend.
class TestChargesListScreen final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pagesParAuteur();
    void listeDuProprietaire();
    void employeSansVueGlobale();
    void ajoutVuApresActualiser();

private:
    void ouvrir();
    // Writes straight to the backend, past the repository and the screen, so an open list is not
    // told about the new document.
    void charge(const QString& id, Carte champs)
    {
        m_env->session().semer(QStringLiteral("boutiques/%1/charges/%2").arg(m_boutique, id), champs);
    }
    // Each card as "label | subtitle | amount | badge", in the order shown.
    QStringList cartes();

    // The screen uses the container and the container uses the environment: they are built in this
    // order and released in reverse.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::unique_ptr<ChargesListScreen> m_ecran;
    QString m_boutique;
    QString m_proprietaire;
    QString m_employe;
};

void TestChargesListScreen::init()
{
    AppTheme::appliquer();
    // The list registry is static and outlives a test, so it is emptied before and after each one;
    // otherwise pages of a former shop could remain.
    RegistreListesRest::reinitialiserTout();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    m_proprietaire = m_env->session().kit().auth().utilisateurActuel()->uid;
    // The employee is denied saisir_charges_globales, the right that employeSansVueGlobale()
    // depends on.
    m_employe = m_env->nouvelEmploye(
        m_boutique, Carte{{"finance", Carte{{"saisir_charges_globales", false}}}}, QStringLiteral("Awa"));
    // The owner is signed in before the container is made, so the lists are read with the owner's
    // rights.
    m_env->session().connecter(m_proprietaire);
    // The identifiers do not follow the dates: newest first, the order is c2 (6 March), c1 (5
    // March), c3 (1 March). A list sorted by id would fail.
    charge("c1", {{"libelle", "Électricité"},
                  {"montant_enc", 50000},
                  {"frequence", "mensuelle"},
                  {"categorie", "cat9"},
                  {"date_debut", le(5)},
                  {"date_fin", nullptr},
                  {"auteur_id", m_proprietaire}});
    // The fractional amount checks rounding on the card: 1499.6 is shown as 1500.
    charge("c2", {{"libelle", "Transport"},
                  {"montant_enc", 1499.6},
                  {"frequence", "ponctuelle"},
                  {"date_debut", le(6)},
                  {"date_fin", le(6)},
                  {"auteur_id", m_employe}});
    charge("c3", {{"libelle", "Gardiennage"},
                  {"montant_enc", 1000},
                  {"frequence", "journaliere"},
                  {"date_debut", le(1)},
                  {"date_fin", le(20)},
                  {"auteur_id", m_proprietaire}});
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
}

void TestChargesListScreen::cleanup()
{
    // The screen holds a reference to the container, so it goes first.
    m_ecran.reset();
    m_c.reset();
    m_env.reset();
    RegistreListesRest::reinitialiserTout();
}

void TestChargesListScreen::ouvrir()
{
    m_ecran = std::make_unique<ChargesListScreen>(*m_c);
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

// Hidden cards are skipped, so a filter that hides cards and one that removes them give the same
// result.
QStringList TestChargesListScreen::cartes()
{
    QStringList textes;
    for (QWidget* c : m_ecran->findChildren<QWidget*>(QStringLiteral("carteCharge"))) {
        if (!c->isVisible())
            continue;
        const auto texte = [c](const char* nom) {
            auto* label = c->findChild<QLabel*>(QString::fromLatin1(nom));
            // A missing label gives an empty part rather than a crash, and the comparison then
            // shows which one is absent.
            return label ? label->text() : QString();
        };
        textes << QStringList{texte("libelleCharge"), texte("sousTitreCharge"), texte("montantCharge"),
                              texte("badgeCharge")}
                      .join(QStringLiteral(" | "));
    }
    return textes;
}

void TestChargesListScreen::pagesParAuteur()
{
    // With a page size of 1, the owner's two expenses need two pages. The first gives c1 and says
    // that more follows.
    const PageRest<AppCharge> premiere = attendre(ChargeRepository::lirePageChargesRest(
        m_boutique, std::nullopt, m_proprietaire, 1, &Horloge::systeme()));
    QCOMPARE(premiere.elements.size(), 1);
    QCOMPARE(premiere.elements.front().id, QStringLiteral("c1"));
    QVERIFY(premiere.suite);
    // The cursor is the start date of the last expense returned, here 5 March; given back, it
    // makes the next page begin after c1.
    QCOMPARE(premiere.curseur, std::optional<Valeur>(Valeur(le(5))));
    const PageRest<AppCharge> suivante = attendre(ChargeRepository::lirePageChargesRest(
        m_boutique, premiere.curseur, m_proprietaire, 1, &Horloge::systeme()));
    QCOMPARE(suivante.elements.size(), 1);
    QCOMPARE(suivante.elements.front().id, QStringLiteral("c3"));
    // The author filter holds across pages: c3 comes next, and nothing follows although the shop
    // has a third expense.
    QVERIFY(!suivante.suite);
    // Without an author, the employee's c2 is included and comes first as the newest.
    const PageRest<AppCharge> toutes = attendre(ChargeRepository::lirePageChargesRest(
        m_boutique, std::nullopt, std::nullopt, 50, &Horloge::systeme()));
    QCOMPARE(toutes.elements.size(), 3);
    QCOMPARE(toutes.elements.front().id, QStringLiteral("c2"));
}

void TestChargesListScreen::listeDuProprietaire()
{
    ouvrir();
    QTRY_COMPARE(cartes().size(), 3);
    // Covers three card forms: a one-off shows a single date, an open-ended monthly expense shows
    // "en cours" in place of its end, and a daily one shows both dates.
    QCOMPARE(cartes(),
             (QStringList{"Transport | Ponctuelle — 6/3/2025 | 1500 | Ponctuelle",
                          "Électricité | Mensuelle — 5/3/2025 → en cours | 50000 | Récurrente",
                          "Gardiennage | Journalière — 1/3/2025 → 20/3/2025 | 1000 | Journalière"}));
    QVERIFY(m_ecran->findChild<QPushButton*>(QStringLiteral("boutonNouvelleCharge"))->isVisible());
    capturerEcran(m_ecran.get(), QStringLiteral("liste_charges"));

    auto* recherche = m_ecran->findChild<ListSearchField*>(QStringLiteral("rechercheCharges"));
    // The search ignores case and accents: "ELECTRI" must find "Électricité".
    recherche->definirRecherche(QStringLiteral("ELECTRI"));
    QTRY_COMPARE(cartes().size(), 1);
    QVERIFY(cartes().front().startsWith(QStringLiteral("Électricité")));
    // The category identifier is searched too; c1 alone carries cat9, and the card does not show
    // it.
    recherche->definirRecherche(QStringLiteral("cat9"));
    QTRY_COMPARE(cartes().size(), 1);
    recherche->definirRecherche(QString());

    auto* selecteur = m_ecran->findChild<SelecteurEmploye*>(QStringLiteral("selecteurEmploye"));
    QVERIFY(selecteur);
    // The employee names load separately from the list; looking for "Awa" sooner could find
    // nothing.
    QTRY_VERIFY(!selecteur->enChargement());
    auto* choix = selecteur->findChild<QComboBox*>();
    const int index = choix->findText(QStringLiteral("Awa"), Qt::MatchStartsWith);
    // Rejects both -1, for a name not found, and 0, the entry that shows everyone's expenses.
    QVERIFY(index > 0);
    choix->setCurrentIndex(index);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so the signal
    // is sent by hand.
    emit choix->activated(index);
    QTRY_COMPARE(cartes(), QStringList{"Transport | Ponctuelle — 6/3/2025 | 1500 | Ponctuelle"});
    // The list was replaced, and its picker with it.
    QTRY_VERIFY((selecteur = m_ecran->findChild<SelecteurEmploye*>(QStringLiteral("selecteurEmploye"))) &&
                !selecteur->enChargement());
    choix = selecteur->findChild<QComboBox*>();
    // The new picker must still show the employee chosen in the old one.
    QCOMPARE(choix->currentIndex(), index);
    choix->setCurrentIndex(0);
    emit choix->activated(0);
    QTRY_COMPARE(cartes().size(), 3);
}

void TestChargesListScreen::employeSansVueGlobale()
{
    m_env->session().connecter(m_employe);
    // A new container is made after the change of account, so nothing read as the owner carries
    // over; the active shop must then be set again.
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    ouvrir();
    // The employee sees just the expense they wrote, without having chosen a filter.
    QTRY_COMPARE(cartes(), QStringList{"Transport | Ponctuelle — 6/3/2025 | 1500 | Ponctuelle"});
    QVERIFY(!m_ecran->findChild<SelecteurEmploye*>());
    // The button still exists but is hidden, while the picker is not created at all.
    QVERIFY(!m_ecran->findChild<QPushButton*>(QStringLiteral("boutonNouvelleCharge"))->isVisible());
}

// The form opened by "+" covers the list; coming back reads nothing again: the expense it added shows
// once "Actualiser" is pressed.
void TestChargesListScreen::ajoutVuApresActualiser()
{
    ouvrir();
    QTRY_COMPARE(cartes().size(), 3);
    m_ecran->findChild<QPushButton*>(QStringLiteral("boutonNouvelleCharge"))->click();
    // Hiding then showing the screen plays the part of the form covering it and closing.
    m_ecran->hide();
    charge("c4", {{"libelle", "Loyer"},
                  {"montant_enc", 80000},
                  {"frequence", "ponctuelle"},
                  {"date_debut", le(9)},
                  {"date_fin", le(9)},
                  {"auteur_id", m_proprietaire}});
    // Counted just before the return, so that a read started by show() would raise the number.
    const int lecturesEnCours = tachesDetacheesEnCours();
    m_ecran->show();
    QCOMPARE(tachesDetacheesEnCours(), lecturesEnCours); // no read started by the return
    QCOMPARE(cartes().size(), 3);
    m_ecran->findChild<QWidget*>(QStringLiteral("actualiserCharges"))
        ->findChild<QToolButton*>(QStringLiteral("boutonActualiser"))
        ->click();
    QTRY_COMPARE(cartes().size(), 4);
    // Dated 9 March, the new expense is the most recent and must come first.
    QVERIFY(cartes().front().startsWith(QStringLiteral("Loyer | ")));
}

QTEST_MAIN(TestChargesListScreen)
#include "test_charges_list_screen.moc"
