/*
 * Drives the treasury screen as a user sees it: documents are seeded in a shop made anew for each
 * test, the screen is opened on a container that names this shop, and the visible widgets are read
 * back by object name. What is seeded reaches the screen later, so checks wait with QTRY macros
 * before exact text is compared. One test leaves the screen out and asks the repository directly.
 * The screen is built on the container and the container comes from the environment, which fixes
 * the order of setup and teardown.
 */
#include <memory>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/money/tresorerie_repository.h"
#include "app/core/services/rest/registre_listes_rest.h"
#include "app/presentation/screens/money/tresorerie_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"

namespace
{
// Nine o'clock local time on a day of March 2026, so the day alone decides the order of the
// movements: le(3) is shown as "3/3/2026".
Horodatage le(int jour)
{
    return Horodatage::depuisQDateTime(QDateTime(QDate(2026, 3, jour), QTime(9, 0)));
}
} // namespace

// The treasury screen over the real backend: the live balance and the paged history.
class TestTresorerieScreen final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void soldeEtHistorique();
    void montantsALUnite_data();
    void montantsALUnite();
    void retourDuFormulaire();
    void videEtRestreint();
    void sortiesNonLiees();

private:
    void ouvrir();
    void mouvement(const QString& id, Carte champs)
    {
        m_env->session().semer(QStringLiteral("boutiques/%1/mouvements_tresorerie/%2").arg(m_boutique, id),
                               champs);
    }
    QString texte(const QString& nom);
    // Each row as "accounts | amount | motive | notes | link | date", in the order shown.
    QStringList lignes();

    // Declared in order of dependence, so that implicit destruction, which runs in reverse, would
    // also end the screen before its container.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::unique_ptr<TresorerieScreen> m_ecran;
    QString m_boutique;
    QString m_proprietaire;
};

void TestTresorerieScreen::init()
{
    AppTheme::appliquer();
    // The registry is reached through static calls and so outlives a container; clearing it before
    // and after keeps the lists of one test out of the next.
    RegistreListesRest::reinitialiserTout();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    m_proprietaire = m_env->session().kit().auth().utilisateurActuel()->uid;
    m_c = m_env->nouveauConteneur();
    // The screen receives nothing but the container, so the shop must be written here before
    // ouvrir() is called.
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
}

void TestTresorerieScreen::cleanup()
{
    // The screen was built on a reference to the container and has to go first.
    m_ecran.reset();
    m_c.reset();
    m_env.reset();
    RegistreListesRest::reinitialiserTout();
}

void TestTresorerieScreen::ouvrir()
{
    m_ecran = std::make_unique<TresorerieScreen>(*m_c);
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

QString TestTresorerieScreen::texte(const QString& nom)
{
    // Hidden labels of the same name are skipped. An empty result means either no visible label or
    // an empty one, which is why callers retry against the expected text.
    for (QLabel* l : m_ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            return l->text();
    return QString();
}

QStringList TestTresorerieScreen::lignes()
{
    QStringList textes;
    for (QWidget* l : m_ecran->findChildren<QWidget*>(QStringLiteral("ligneMouvement"))) {
        if (!l->isVisible())
            continue;
        // A label missing from the row gives an empty field instead of shifting the others: a row
        // keeps six fields, and montantsALUnite() can take the amount as field 1.
        const auto t = [l](const char* nom) {
            auto* label = l->findChild<QLabel*>(QString::fromLatin1(nom));
            return label ? label->text() : QString();
        };
        textes << QStringList{t("comptesMouvement"), t("montantMouvement"), t("motifMouvement"),
                              t("notesMouvement"),   t("lienReception"),    t("dateMouvement")}
                      .join(QStringLiteral(" | "));
    }
    return textes;
}

void TestTresorerieScreen::soldeEtHistorique()
{
    const QString chemin = QStringLiteral("boutiques/") + m_boutique;
    Carte boutique = *m_env->session().lireStocke(chemin);
    boutique.inserer(QStringLiteral("solde_bancaire_enc"), 15000);
    m_env->session().semer(chemin, boutique);
    // The three movements are seeded out of date order (days 2, 3, 1) and expected newest first:
    // m2, m1, m3.
    mouvement("m1", {{"type", "sortie"},
                     {"source", "caisse"},
                     {"destination", "bancaire"},
                     {"montant_enc", 5000},
                     {"modif_timestamp", le(2)}});
    mouvement("m2", {{"type", "entree"},
                     {"source", "administration"},
                     {"destination", "bancaire"},
                     {"montant_enc", 5000},
                     {"notes", "Remboursement"},
                     {"modif_timestamp", le(3)}});
    // Without a type the movement is shown as an exit, with a minus sign, and 1200.6 is rounded to
    // 1201.
    mouvement("m3", {{"source", "bancaire"},
                     {"destination", "administration"},
                     {"montant_enc", 1200.6},
                     {"motif", "tva_reversee"},
                     {"reception_liee_id", "r1"},
                     {"modif_timestamp", le(1)}});
    ouvrir();
    QTRY_COMPARE(lignes().size(), 3);
    QCOMPARE(lignes(),
             (QStringList{"Administration → Compte bancaire | +5000 |  | Remboursement |  | 3/3/2026",
                          "Caisse → Compte bancaire | -5000 |  |  |  | 2/3/2026",
                          "Compte bancaire → Administration | -1201 | Motif : TVA reversée à l'État |  | "
                          "Lié à une réception | 1/3/2026"}));
    // The balance is the field stored on the shop, not a sum of the rows, which would come to
    // -1200.6.
    QTRY_COMPARE(texte(QStringLiteral("soldeBancaire")), QStringLiteral("15000"));
    capturerEcran(m_ecran.get(), QStringLiteral("tresorerie"));

    // The balance follows the shop document.
    boutique.inserer(QStringLiteral("solde_bancaire_enc"), 9999.6);
    m_env->session().semer(chemin, boutique);
    QTRY_COMPARE(texte(QStringLiteral("soldeBancaire")), QStringLiteral("10000"));

    auto* recherche = m_ecran->findChild<ListSearchField*>(QStringLiteral("rechercheMouvements"));
    // Matches m2 through its note "Remboursement", so notes are searched and case is ignored;
    // "caisse" below is found in the source account of m1.
    recherche->definirRecherche(QStringLiteral("rembourse"));
    QTRY_COMPARE(lignes().size(), 1);
    recherche->definirRecherche(QStringLiteral("caisse"));
    QTRY_COMPARE(lignes().size(), 1);
}

// Amounts shown to the unit from the currency's minor units: in cents a residue below a half is a half.
void TestTresorerieScreen::montantsALUnite_data()
{
    QTest::addColumn<int>("decimales");
    QTest::addColumn<double>("montant");
    QTest::addColumn<QString>("texte");
    // With two decimals the amount is first brought to whole cents: 1.4999999999999998 becomes 150
    // cents, a true half, and shows 2, while 1.49 is 149 cents and shows 1. Without decimals the
    // same residue stays below the half and shows 1. A half goes up, not to the even number: 2.5
    // shows 3.
    QTest::newRow("EUR demi sous résidu") << 2 << 1.4999999999999998 << "2";
    QTest::newRow("EUR sous la demi") << 2 << 1.49 << "1";
    QTest::newRow("XAF demi sous résidu") << 0 << 1.4999999999999998 << "1";
    QTest::newRow("XAF demi") << 0 << 2.5 << "3";
}

void TestTresorerieScreen::montantsALUnite()
{
    QFETCH(int, decimales);
    QFETCH(double, montant);
    QFETCH(QString, texte);
    const QString chemin = QStringLiteral("boutiques/") + m_boutique;
    m_env->session().semer(QStringLiteral("devises/EUR"), {{"code", "EUR"}, {"decimales", 2}});
    Carte boutique = *m_env->session().lireStocke(chemin);
    // The rows with 0 decimals write no currency code and rely on the currency a new shop has by
    // itself.
    if (decimales == 2)
        boutique.inserer(QStringLiteral("devise_code"), QStringLiteral("EUR"));
    boutique.inserer(QStringLiteral("solde_bancaire_enc"), montant);
    m_env->session().semer(chemin, boutique);
    mouvement("m1", {{"type", "entree"},
                     {"source", "administration"},
                     {"destination", "bancaire"},
                     {"montant_enc", montant},
                     {"modif_timestamp", le(2)}});
    ouvrir();
    QTRY_COMPARE(lignes().size(), 1);
    QCOMPARE(lignes().front().section(QStringLiteral(" | "), 1, 1), QStringLiteral("+") + texte);
    // The local variable made by QFETCH hides the method of the same name, hence the explicit
    // this.
    QTRY_COMPARE(this->texte(QStringLiteral("soldeBancaire")), texte);
}

// Back from the movement form the history reads nothing again; "Actualiser" brings the new movement.
void TestTresorerieScreen::retourDuFormulaire()
{
    mouvement("m1", {{"type", "sortie"}, {"montant_enc", 5000}, {"modif_timestamp", le(2)}});
    ouvrir();
    QTRY_COMPARE(lignes().size(), 1);
    m_ecran->findChild<QPushButton*>(QStringLiteral("boutonNouveauMouvement"))->click();
    // Hiding and showing the window stands for the trip to the form; m2 is written in between,
    // while the screen cannot be seen.
    m_ecran->hide();
    mouvement("m2", {{"type", "entree"}, {"montant_enc", 700}, {"modif_timestamp", le(3)}});
    // Counted just before show() and compared right after it, with no event loop turn in between:
    // a read started by showing the screen would raise the number.
    const int lecturesEnCours = tachesDetacheesEnCours();
    m_ecran->show();
    QCOMPARE(tachesDetacheesEnCours(), lecturesEnCours);
    QCOMPARE(lignes().size(), 1);
    m_ecran->findChild<QWidget*>(QStringLiteral("actualiserMouvements"))
        ->findChild<QToolButton*>(QStringLiteral("boutonActualiser"))
        ->click();
    QTRY_COMPARE(lignes().size(), 2);
}

void TestTresorerieScreen::videEtRestreint()
{
    ouvrir();
    QTRY_COMPARE(texte(QStringLiteral("aucunMouvement")), QStringLiteral("Aucun mouvement de trésorerie."));
    QCOMPARE(texte(QStringLiteral("soldeBancaire")), QStringLiteral("0"));

    m_env->nouvelEmploye(m_boutique, Carte{{"finance", Carte{{"voir_tableau_bord_financier", false}}}});
    // The shop id written in init() went away with the former container, so it is written again
    // for the employee's.
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    ouvrir();
    QTRY_COMPARE(texte(QStringLiteral("accesRestreint")), QStringLiteral("— Accès restreint —"));
    // Looks among hidden widgets too, unlike lignes(): the rows must not exist at all for someone
    // without the right.
    QVERIFY(m_ecran->findChildren<QWidget*>(QStringLiteral("ligneMouvement")).isEmpty());
}

// Unlinked means that the link is absent ("libre") or null ("nulle"). An empty string is a stored
// value, so "vide" is left out like "liee", and "entree" fails on its type.
void TestTresorerieScreen::sortiesNonLiees()
{
    mouvement("libre", {{"type", "sortie"}, {"montant_enc", 1}});
    mouvement("sansType", {{"montant_enc", 2}});
    mouvement("nulle", {{"type", "sortie"}, {"reception_liee_id", nullptr}});
    mouvement("vide", {{"type", "sortie"}, {"reception_liee_id", ""}});
    mouvement("liee", {{"type", "sortie"}, {"reception_liee_id", "r1"}});
    mouvement("entree", {{"type", "entree"}});
    TresorerieRepository depot(m_env->session().kit().documents());
    const QList<AppMouvementTresorerie> libres = attendre(depot.ecouterSortiesNonLiees(m_boutique).premier());
    QStringList ids;
    for (const AppMouvementTresorerie& m : libres)
        ids.append(m.id);
    // Sorted because the check is about which movements come back, not their order.
    ids.sort();
    // A movement without type is read as an exit but the listener filters on the stored type.
    QCOMPARE(ids, (QStringList{"libre", "nulle"}));
}

QTEST_MAIN(TestTresorerieScreen)
#include "test_tresorerie_screen.moc"
