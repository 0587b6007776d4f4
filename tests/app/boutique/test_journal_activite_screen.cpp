/*
 * Seeds journal entries under a shop, opens the journal screen on it and follows the data from the
 * list to the type filter and the detail sheet, then checks the message shown when the backend
 * refuses the read. Rows carry the entry id as accessible name, so order and filtering are checked
 * by comparing lists of ids. Both tests store what they need before the screen is built, and set
 * the active shop first, since it decides which journal is loaded.
 */
#include <memory>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/presentation/screens/boutique/journal_activite_screen.h"
#include "environnement_boutique.h"
#include "platform/values/horodatage.h"
#include "tests/support/capture_ecran.h"

// The journal view over the real backend: rows, type chips (an unlabelled type kept once seen), the
// type filter and the detail sheet.
class TestJournalActiviteScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void filtresEtDetail();
    void lectureRefusee();

private:
    QStringList lignes() const;

    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<JournalActiviteScreen> m_ecran;
};

void TestJournalActiviteScreen::initTestCase()
{
    m_env = std::make_unique<EnvironnementBoutique>();
}

QStringList TestJournalActiviteScreen::lignes() const
{
    QStringList ids;
    // Takes rows whether visible or not, so a filtered-out row must be removed, not just hidden,
    // for the lists to match.
    for (const QWidget* l : m_ecran->findChildren<QWidget*>(QStringLiteral("ligneJournal")))
        ids.append(l->accessibleName());
    return ids;
}

void TestJournalActiviteScreen::filtresEtDetail()
{
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Chez Awa"));
    const auto instant = [](const char* iso) {
        return Horodatage::depuisQDateTime(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate));
    };
    // j1 has both a before and an after map. The latter holds a null and a nested map, the two
    // values whose display is least obvious.
    m_env->session().semer(
        QStringLiteral("boutiques/%1/journal_activite/j1").arg(boutique),
        Carte{{QStringLiteral("type_action"), "desactivation_employe"},
              {QStringLiteral("description"), "A désactivé le collaborateur Awa"},
              {QStringLiteral("auteur_nom"), "Paul"},
              {QStringLiteral("auteur_id"), "u1"},
              {QStringLiteral("date"), instant("2024-03-20T10:05:00Z")},
              {QStringLiteral("donnees_avant"), Carte{{QStringLiteral("statut"), "actif"}}},
              {QStringLiteral("donnees_apres"),
               Carte{{QStringLiteral("fond_defaut_enc"), Valeur()},
                     {QStringLiteral("permissions"), Carte{{QStringLiteral("caisse"), true}}}}}});
    // j2 is four minutes older than j1, so it comes second. It has no author name and no before or
    // after data.
    m_env->session().semer(QStringLiteral("boutiques/%1/journal_activite/j2").arg(boutique),
                           Carte{{QStringLiteral("type_action"), "modification_parametres_tva"},
                                 {QStringLiteral("description"), "A modifié les paramètres de TVA"},
                                 {QStringLiteral("auteur_id"), "u1"},
                                 {QStringLiteral("date"), instant("2024-03-20T10:01:00Z")}});
    m_conteneur = m_env->nouveauConteneur();
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    m_ecran = std::make_unique<JournalActiviteScreen>(*m_conteneur);
    m_ecran->resize(1366, 768);
    m_ecran->show();
    QTRY_COMPARE(lignes(), (QStringList{QStringLiteral("j1"), QStringLiteral("j2")}));
    // 10:05 UTC is 11:05 in Douala.
    QCOMPARE(m_ecran->findChildren<QLabel*>(QStringLiteral("auteurEntree")).first()->text(),
             QStringLiteral("Paul — 20/03/2024 11:05"));
    QVERIFY(m_ecran->findChild<QPushButton*>(QStringLiteral("type_modification_parametres_tva")));
    // No filter is set at first, so the "all" chip is the checked one.
    QVERIFY(m_ecran->findChild<QPushButton*>(QStringLiteral("type_tous"))->isChecked());
    capturerEcran(m_ecran.get(), QStringLiteral("journal_activite"));

    QTest::mouseClick(m_ecran->findChild<QPushButton*>(QStringLiteral("type_desactivation_employe")),
                      Qt::LeftButton);
    QTRY_COMPARE(lignes(), QStringList{QStringLiteral("j1")});
    QVERIFY(m_ecran->findChild<QPushButton*>(QStringLiteral("type_desactivation_employe"))->isChecked());
    // j2's row is gone, yet its chip stays: otherwise choosing one type would remove the way to
    // switch to another.
    QVERIFY(m_ecran->findChild<QPushButton*>(QStringLiteral("type_modification_parametres_tva")));

    // With the filter on, j1 is the only row left, so the first match is the right one.
    QWidget* ligne = m_ecran->findChild<QWidget*>(QStringLiteral("ligneJournal"));
    QTest::mouseClick(ligne, Qt::LeftButton);
    QDialog* feuille = nullptr;
    QTRY_VERIFY((feuille = m_ecran->findChild<QDialog*>(QStringLiteral("detailEntreeJournal"))));
    QStringList avant;
    // The block's heading is a label too, so it comes first in the collected texts.
    for (const QLabel* l : feuille->findChild<QWidget*>(QStringLiteral("blocAvant"))->findChildren<QLabel*>())
        avant.append(l->text());
    QCOMPARE(avant, (QStringList{QStringLiteral("Avant"), QStringLiteral("Statut : actif")}));
    QStringList apres;
    for (const QLabel* l : feuille->findChild<QWidget*>(QStringLiteral("blocApres"))->findChildren<QLabel*>())
        apres.append(l->text());
    // A key without a label of its own is turned into words, "fond_defaut_enc" giving "Fond Defaut
    // Enc". Null shows as a dash, and the nested map is flattened on one line with true as "Oui".
    QCOMPARE(apres, (QStringList{QStringLiteral("Après"), QStringLiteral("Fond Defaut Enc : —"),
                                 QStringLiteral("Permissions : Caisse : Oui")}));
    QCOMPARE(feuille->findChild<QLabel*>(QStringLiteral("typeDetail"))->text(),
             QStringLiteral("Désactivation de collaborateur"));
    // The sheet puts "à" between day and time, where the row has only a space.
    QCOMPARE(feuille->findChild<QLabel*>(QStringLiteral("dateDetail"))->text(),
             QStringLiteral("20/03/2024 à 11:05"));
    feuille->close();
}

// An employee (not a member) without voir_journal_activite: the backend refuses the first page.
void TestJournalActiviteScreen::lectureRefusee()
{
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Chez Awa"));
    // The empty map gives the employee no rights, so voir_journal_activite is not among them.
    const QString moi = m_env->nouvelEmploye(boutique, Carte(), QStringLiteral("Vendeur"));
    Carte fiche = *m_env->session().lireStocke(QStringLiteral("boutiques/") + boutique);
    Liste membres;
    // Rebuilds the member list without this employee and keeps the others, so that membership
    // cannot grant the read the test expects to be refused.
    for (const Valeur& id : fiche.valeur(QStringLiteral("membres_ids")).liste())
        if (id.versTexte() != moi)
            membres.push_back(id);
    fiche.inserer(QStringLiteral("membres_ids"), membres);
    // Written back before the screen opens, so the first page is already requested without
    // membership.
    m_env->session().semer(QStringLiteral("boutiques/") + boutique, fiche);
    m_conteneur = m_env->nouveauConteneur();
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    m_ecran = std::make_unique<JournalActiviteScreen>(*m_conteneur);
    m_ecran->show();
    // The refusal arrives after the screen is shown, so the label is awaited before its text is
    // compared.
    QTRY_VERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("erreurJournal")));
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("erreurJournal"))->text(),
             QStringLiteral("Accès refusé : vous n'avez pas le droit de lire ces données."));
}

QTEST_MAIN(TestJournalActiviteScreen)
#include "test_journal_activite_screen.moc"
