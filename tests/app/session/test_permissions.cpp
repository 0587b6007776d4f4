/*
 * Checks the permission catalogue, the maps built from preset roles and the functions that answer
 * whether an account holds a right. Most tests start from permissionsVides(), which gives the
 * catalogue's modules and actions with nothing granted, then apply roles to it and read the result
 * through accordees. Others use small hand-made maps to show what happens when a module or an
 * action is absent. The role functions return a new map and leave their base as it was.
 */
#include <QSet>
#include <QTest>

#include "app/domain/entities/app_type_compte.h"
#include "app/domain/roles/catalogue_permissions.h"
#include "app/domain/roles/permissions.h"
#include "app/domain/roles/roles_predefinis.h"
#include "platform/values/valeur.h"

namespace
{

// The keys of a module's actions that the map holds true, in map order.
QStringList accordees(const Carte& permissions, const QString& module)
{
    // Actions that are held but false are left out, so an empty result means nothing granted, not
    // an empty module. The tests ask only for modules that the map holds.
    QStringList cles;
    for (const auto& [action, valeur] : permissions.valeur(module).carte()) {
        if (valeur.versBooleen(false))
            cles.append(action);
    }
    return cles;
}

const QString caisse = QStringLiteral("caisse");
const QString stock = QStringLiteral("stock");
const QString administration = QStringLiteral("administration_boutique");

} // namespace

// The slots share no state: each builds its own maps, so they can be run alone or in another
// order.
class TestPermissions final : public QObject
{
    Q_OBJECT

private slots:
    void catalogue();
    void rolesAccordentDesActionsDuCatalogue();
    void permissionsVidesSuitLeCatalogue();
    void combinaisonDeRoles();
    void roleInconnuRendLaBase();
    void roleNeCreePasDeModule();
    void roleNeModifiePasLaBase();
    void administrateurEtSuperuser();
    void aLaPermission_data();
    void aLaPermission();
    void auMoinsUnePermission();
};

void TestPermissions::catalogue()
{
    const QList<AppPermissionModule>& modules = cataloguePermissions();
    QStringList cles;
    qsizetype actions = 0;
    for (const AppPermissionModule& m : modules) {
        cles.append(m.cle);
        // A set drops duplicates, so a smaller size than the list means that two actions of the
        // module share a key. The set is new for each module, so the same key in two modules would
        // pass.
        QSet<QString> clesActions;
        for (const AppPermissionAction& a : m.actions)
            clesActions.insert(a.cle);
        QCOMPARE(clesActions.size(), m.actions.size());
        actions += m.actions.size();
    }
    QCOMPARE(cles, QStringList({"caisse", "stock", "emplacements", "achats_fournisseurs", "clients",
                                "services_rdv", "reapprovisionnement", "inventaire", "finance", "rapports",
                                "administration_boutique"}));
    // Adding or removing a catalogue action changes this total, and for the first module the count
    // below as well.
    QCOMPARE(actions, 106);
    QCOMPARE(modules[0].actions.size(), 21);
    // Position matters here: an action inserted before the tenth one of the stock module shifts
    // this index.
    QCOMPARE(modules[1].actions[9].cle, QStringLiteral("voir_mouvements_stock"));
    QCOMPARE(modules[1].actions[9].libelle, QStringLiteral("Voir les mouvements de stock"));
    QCOMPARE(modules[3].libelle, QStringLiteral("Achats & fournisseurs"));
}

// Every right a role grants exists in the catalogue, so no preset ticks a box the editor cannot show.
void TestPermissions::rolesAccordentDesActionsDuCatalogue()
{
    // The empty map serves as a lookup table of the catalogue's modules and actions.
    const Carte vides = permissionsVides();
    QStringList roles;
    for (const auto& [cle, role] : rolesPredefinis()) {
        roles.append(cle);
        for (const auto& [module, actions] : role.actionsParModule) {
            // The module is checked first because the action check below reads its map; a failed
            // QVERIFY2 leaves the test before that read.
            QVERIFY2(vides.contient(module), qPrintable(cle + QStringLiteral(" / ") + module));
            for (const QString& action : actions)
                QVERIFY2(vides.valeur(module).carte().contient(action),
                         qPrintable(cle + QStringLiteral(" / ") + action));
        }
    }
    // The order of the presets is part of the check, not only their keys.
    QCOMPARE(roles, QStringList({"vendeur", "logisticien", "acheteur", "superuser", "administrateur"}));
}

void TestPermissions::permissionsVidesSuitLeCatalogue()
{
    const Carte vides = permissionsVides();
    QCOMPARE(vides.taille(), 11);
    QCOMPARE(vides.cles().first(), caisse);
    const Carte& actionsCaisse = vides.valeur(caisse).carte();
    QCOMPARE(actionsCaisse.taille(), 21);
    QCOMPARE(actionsCaisse.cles().first(), QStringLiteral("creer_vente"));
    // An action that is not granted is held as an explicit false, so the key is present.
    QCOMPARE(actionsCaisse.valeur(QStringLiteral("creer_vente")), Valeur(false));
    for (const auto& [module, actions] : vides)
        QVERIFY(accordees(vides, module).isEmpty());
}

void TestPermissions::combinaisonDeRoles()
{
    const Carte p = permissionsDepuisRoles({QStringLiteral("vendeur"), QStringLiteral("logisticien")},
                                           permissionsVides());
    QCOMPARE(p.valeur(stock)[QStringLiteral("enregistrer_entree_rapide")], Valeur(true));
    // Neither role grants this action, so it keeps the false of the base map.
    QCOMPARE(p.valeur(stock)[QStringLiteral("voir_prf")], Valeur(false));
    // Grants add up: the seller's sale and the logistician's stock exits.
    QCOMPARE(accordees(p, caisse), QStringList({"creer_vente", "creer_devis", "creer_bc_client"}));
    // The order is that of the base map, not that of the roles. voir_stock comes first although
    // the seller does not grant it: that role alone gives only the next two, as
    // roleNeCreePasDeModule shows.
    QCOMPARE(accordees(p, stock),
             QStringList({"voir_stock", "creer_modifier_article", "enregistrer_entree_rapide",
                          "enregistrer_sortie_stock", "transfert_intra_boutique", "confirmer_livraison",
                          "voir_mouvements_stock", "gerer_lots_expiration"}));
    // The order of the roles does not change the result.
    QCOMPARE(permissionsDepuisRoles({QStringLiteral("logisticien"), QStringLiteral("vendeur")},
                                    permissionsVides()),
             p);
}

void TestPermissions::roleInconnuRendLaBase()
{
    const Carte base{{caisse, Carte{{QStringLiteral("creer_vente"), true}}}};
    // An unknown role key is skipped without an error, and what the base already grants stays
    // granted.
    QCOMPARE(permissionsDepuisRoles({QStringLiteral("caissier")}, base), base);
    // Role keys are case-sensitive: "Vendeur" does not match "vendeur".
    QCOMPARE(permissionsDepuisRole(QStringLiteral("Vendeur"), base), base);
}

void TestPermissions::roleNeCreePasDeModule()
{
    // The module is present but empty. The role may add actions inside it, yet its rights for
    // other modules are dropped because the base has no entry for them.
    const Carte base{{stock, Carte{}}};
    const Carte p = permissionsDepuisRole(QStringLiteral("vendeur"), base);
    QCOMPARE(p.cles(), QStringList({stock}));
    QCOMPARE(accordees(p, stock), QStringList({"creer_modifier_article", "enregistrer_entree_rapide"}));
}

void TestPermissions::roleNeModifiePasLaBase()
{
    const Carte base = permissionsVides();
    const Carte copieBase = base;
    const Carte p = permissionsDepuisRole(QStringLiteral("acheteur"), base);
    QCOMPARE(base, copieBase);
    // Looks at the base itself: the comparison with the copy alone would not notice a write that
    // reached both maps.
    QVERIFY(accordees(base, QStringLiteral("achats_fournisseurs")).isEmpty());
    QCOMPARE(accordees(p, QStringLiteral("achats_fournisseurs")).size(), 10);
}

void TestPermissions::administrateurEtSuperuser()
{
    // Despite its name, this role grants a single right in the administration module, the activity
    // log.
    const Carte admin = permissionsDepuisRole(QStringLiteral("administrateur"), permissionsVides());
    QCOMPARE(accordees(admin, administration), QStringList({"voir_journal_activite"}));
    const Carte super = permissionsDepuisRole(QStringLiteral("superuser"), permissionsVides());
    QCOMPARE(accordees(super, administration),
             QStringList({"modifier_parametres_boutique", "modifier_parametres_impression",
                          "modifier_parametres_fidelite", "modifier_parametres_caisse",
                          "modifier_parametres_rdv"}));
    // The superuser preset must grant nothing outside the administration module, so its own module
    // is the only one skipped.
    for (const auto& [module, actions] : super) {
        if (module != administration)
            QVERIFY(accordees(super, module).isEmpty());
    }
}

void TestPermissions::aLaPermission_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("module");
    QTest::addColumn<Carte>("permissions");
    QTest::addColumn<std::optional<AppTypeCompte>>("type");
    QTest::addColumn<bool>("attendu");

    const Carte vide;
    const Carte seuleVente{{caisse, Carte{{QStringLiteral("creer_vente"), true}}}};
    // The key is present with false, which is a different case from the absent key of the empty
    // map.
    const Carte venteRefusee{{caisse, Carte{{QStringLiteral("creer_vente"), false}}}};
    const auto proprietaire = std::optional(AppTypeCompte::proprietaire);
    const auto employe = std::optional(AppTypeCompte::employe);
    const QString vente = QStringLiteral("creer_vente");

    // An owner passes whatever the map says: the three owner rows cover an empty map, an explicit
    // false and an action that no map here names.
    QTest::newRow("proprietaire, carte vide") << vente << caisse << vide << proprietaire << true;
    QTest::newRow("proprietaire, action refusee dans la carte")
        << vente << caisse << venteRefusee << proprietaire << true;
    QTest::newRow("proprietaire, action inconnue")
        << QStringLiteral("xyz") << QStringLiteral("abc") << vide << proprietaire << true;
    QTest::newRow("employe, carte vide") << vente << caisse << vide << employe << false;
    QTest::newRow("employe, action accordee") << vente << caisse << seuleVente << employe << true;
    // An action missing from a module that is present counts as refused, and so does a missing
    // module in a later row.
    QTest::newRow("employe, autre action absente")
        << QStringLiteral("appliquer_remise") << caisse << seuleVente << employe << false;
    QTest::newRow("employe, action a false") << vente << caisse << venteRefusee << employe << false;
    QTest::newRow("employe, module absent")
        << QStringLiteral("voir_stock") << stock << seuleVente << employe << false;
    // The map also decides for account types other than employee.
    QTest::newRow("client, action accordee")
        << vente << caisse << seuleVente << std::optional(AppTypeCompte::client) << true;
    // This type has no shortcut like the owner's: with an empty map the answer is false.
    QTest::newRow("supra admin, carte vide")
        << vente << caisse << vide << std::optional(AppTypeCompte::supraAdmin) << false;
    // An account type that is not known gives no right by itself.
    QTest::newRow("profil inconnu, carte vide")
        << vente << caisse << vide << std::optional<AppTypeCompte>() << false;
}

void TestPermissions::aLaPermission()
{
    QFETCH(QString, action);
    QFETCH(QString, module);
    QFETCH(Carte, permissions);
    QFETCH(std::optional<AppTypeCompte>, type);
    QFETCH(bool, attendu);
    // The leading :: is needed because the slot of the same name hides the free function inside
    // the class.
    QCOMPARE(::aLaPermission(action, module, permissions, type), attendu);
}

void TestPermissions::auMoinsUnePermission()
{
    // The till has one action true out of two, which is enough; the stock module has only a false
    // one, which is not.
    const Carte p{
        {caisse, Carte{{QStringLiteral("creer_vente"), false}, {QStringLiteral("creer_devis"), true}}},
        {stock, Carte{{QStringLiteral("voir_stock"), false}}}};
    QVERIFY(aAuMoinsUnePermissionDansModule(p, caisse));
    QVERIFY(!aAuMoinsUnePermissionDansModule(p, stock));
    // A module absent from the map gives false rather than an error.
    QVERIFY(!aAuMoinsUnePermissionDansModule(p, QStringLiteral("finance")));
    // Here the module holds 21 keys, all false: the values count, not the number of entries.
    QVERIFY(!aAuMoinsUnePermissionDansModule(permissionsVides(), caisse));
}

QTEST_APPLESS_MAIN(TestPermissions)
#include "test_permissions.moc"
