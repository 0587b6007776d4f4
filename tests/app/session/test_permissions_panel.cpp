/*
 * Drives the permissions panel as a user would, with real mouse clicks, and checks the counts, the
 * boxes and the maps it sends out. Editeur plays the calling screen: the panel reports a new map
 * through a callback, and the caller may store it and hand it back with definirPermissions.
 * Widgets are found by object name, so those names are part of what the tests rely on. A test must
 * show the panel and unfold a module before it clicks one of its boxes.
 */
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "app/domain/roles/permissions.h"
#include "app/presentation/widgets/boutique/permissions_panel.h"

namespace
{

const QString caisse = QStringLiteral("caisse");

// The caller of the panel: stores each new map and gives it back, as the staff screens do.
struct Editeur {
    Carte permissions;
    // Each map sent by the panel, in order, recorded even when it is not given back.
    QList<Carte> recues;
    // Declared last, so it is destroyed first, while the fields that its callback writes still
    // exist.
    std::unique_ptr<PermissionsPanel> panneau;

    explicit Editeur(Carte depart, bool renvoyer = true)
        : permissions(std::move(depart))
    {
        // The callback captures this, so an Editeur must stay where it was built. It also uses
        // panneau, which is still empty until make_unique has returned.
        panneau = std::make_unique<PermissionsPanel>(permissions, [this, renvoyer](const Carte& nouvelle) {
            recues.append(nouvelle);
            if (renvoyer) {
                permissions = nouvelle;
                // This runs inside the panel's own callback, so the panel must accept a new map
                // while it is still handling the click.
                panneau->definirPermissions(permissions);
            }
        });
    }

    QString compte(const QString& module) const
    {
        // The result of findChild is used without a null check: the module must have a count label
        // with this object name.
        return panneau->findChild<QLabel*>(QStringLiteral("compte_") + module)->text();
    }
    QCheckBox* caseAction(const QString& module, const QString& action) const
    {
        return panneau->findChild<QCheckBox*>(QStringLiteral("permission_%1_%2").arg(module, action));
    }
    // Unfolds the module and waits until its boxes are laid out.
    void deplier(const QString& module)
    {
        // The panel must be shown first, since a child of a hidden window never becomes visible
        // and the wait below would time out.
        QTest::mouseClick(panneau->findChild<QToolButton*>(QStringLiteral("deplier_") + module),
                          Qt::LeftButton);
        const QString prefixe = QStringLiteral("permission_%1_").arg(module);
        QCheckBox* premiere = nullptr;
        for (QCheckBox* c : panneau->findChildren<QCheckBox*>()) {
            if (c->objectName().startsWith(prefixe)) {
                premiere = c;
                break;
            }
        }
        // The height matters because cliquer aims at half of it. A failure here returns only from
        // this helper, so the calling test still runs its next lines.
        QTRY_VERIFY(premiere->isVisible() && premiere->height() > 0);
    }
    void cliquer(const QString& module, const QString& action)
    {
        QCheckBox* c = caseAction(module, action);
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(4, c->height() / 2)); // on the box, left of the label
    }
};

} // namespace

// Each slot builds its own Editeur, so no map or widget passes from one test to the next.
class TestPermissionsPanel final : public QObject
{
    Q_OBJECT

private slots:
    void comptesParModule();
    void cocherSansEntreeDeModule();
    void decocherGardeLAction();
    void afficheCeQueLAppelantGarde();
};

void TestPermissionsPanel::comptesParModule()
{
    Carte p = permissionsDepuisRole(QStringLiteral("vendeur"), permissionsVides());
    // Without this module in the map, the panel must still show it with its 21 actions, so the
    // totals do not come from the map.
    p.retirer(caisse);
    Editeur e(p);
    e.panneau->show();
    QCOMPARE(e.compte(caisse), QStringLiteral("0/21 activées"));
    // The seller role grants two stock actions, and the panel counts 2 of 14.
    QCOMPARE(e.compte(QStringLiteral("stock")), QStringLiteral("2/14 activées"));
    QCOMPARE(e.compte(QStringLiteral("emplacements")), QStringLiteral("0/3 activées"));
    QCOMPARE(e.compte(QStringLiteral("administration_boutique")), QStringLiteral("0/12 activées"));
    QVERIFY(e.caseAction(QStringLiteral("stock"), QStringLiteral("creer_modifier_article"))->isChecked());
    QVERIFY(!e.caseAction(QStringLiteral("stock"), QStringLiteral("voir_stock"))->isChecked());

    // Actions show once the module is unfolded.
    QCheckBox* vente = e.caseAction(caisse, QStringLiteral("creer_vente"));
    QCOMPARE(vente->text(), QStringLiteral("Créer une vente"));
    // The box exists and has its state while the module is folded; it is only hidden.
    QVERIFY(!vente->isVisible());
    e.deplier(caisse);
    QVERIFY(vente->isVisible());
}

void TestPermissionsPanel::cocherSansEntreeDeModule()
{
    const Carte depart{{QStringLiteral("stock"), Carte{{QStringLiteral("voir_stock"), true}}},
                       {QStringLiteral("finance"), Carte{{QStringLiteral("gerer_tresorerie"), false}}}};
    Editeur e(depart);
    e.panneau->show();
    e.deplier(caisse);
    e.cliquer(caisse, QStringLiteral("creer_vente"));

    QCOMPARE(e.recues.size(), 1);
    // Only the clicked action is stored in the new module, not the 20 others as false. The other
    // modules come back unchanged, with the explicit false kept.
    const Carte attendue{{QStringLiteral("stock"), Carte{{QStringLiteral("voir_stock"), true}}},
                         {QStringLiteral("finance"), Carte{{QStringLiteral("gerer_tresorerie"), false}}},
                         {caisse, Carte{{QStringLiteral("creer_vente"), true}}}};
    QCOMPARE(e.recues.first(), attendue);
    QCOMPARE(e.compte(caisse), QStringLiteral("1/21 activées"));
    QVERIFY(e.caseAction(caisse, QStringLiteral("creer_vente"))->isChecked());
}

void TestPermissionsPanel::decocherGardeLAction()
{
    Editeur e(
        Carte{{caisse, Carte{{QStringLiteral("creer_vente"), true}, {QStringLiteral("creer_devis"), true}}}});
    e.panneau->show();
    QCOMPARE(e.compte(caisse), QStringLiteral("2/21 activées"));
    e.deplier(caisse);
    e.cliquer(caisse, QStringLiteral("creer_vente"));

    QCOMPARE(e.recues.size(), 1);
    const Carte& actions = e.recues.first().valeur(caisse).carte();
    // Unticking writes false and keeps the key in its place, so the count falls from 2 to 1 while
    // both actions remain.
    QCOMPARE(actions.cles(), QStringList({"creer_vente", "creer_devis"}));
    QCOMPARE(actions.valeur(QStringLiteral("creer_vente")), Valeur(false));
    QCOMPARE(e.compte(caisse), QStringLiteral("1/21 activées"));
}

// Without the caller giving the new map back, the box shows the map the panel holds.
void TestPermissionsPanel::afficheCeQueLAppelantGarde()
{
    Editeur e(permissionsVides(), false);
    e.panneau->show();
    e.deplier(caisse);
    e.cliquer(caisse, QStringLiteral("creer_vente"));

    QCOMPARE(e.recues.size(), 1);
    QCOMPARE(e.recues.first().valeur(caisse)[QStringLiteral("creer_vente")], Valeur(true));
    // A click flips a QCheckBox by itself, so an unticked box here means that the panel put it
    // back to the map it holds.
    QVERIFY(!e.caseAction(caisse, QStringLiteral("creer_vente"))->isChecked());
    QCOMPARE(e.compte(caisse), QStringLiteral("0/21 activées"));
}

// Widgets need a QApplication, which this macro creates; the APPLESS variant would not.
QTEST_MAIN(TestPermissionsPanel)
#include "test_permissions_panel.moc"
