/*
 * Checks, with no window or backend, how plan and add-on records are read from field maps and how
 * a plan list is split for a shop. Absent fields take defaults, while a field of the wrong type
 * throws ErreurValeur instead of being converted. The current time is passed in as a clock, so
 * fixed instants can test the exact limits of an add-on's period.
 */
#include <QTest>

#include "app/core/utils/forfaits/repartition_forfaits.h"
#include "app/data/models/forfaits/app_forfait.h"
#include "platform/economie/eligibilite_forfait.h"
#include "platform/system/horloge.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

// The plan, add-on and attachment records, and the split of a plan list for one shop.
class TestRecordsForfaits final : public QObject
{
    Q_OBJECT

private slots:
    void forfaitSansChamp();
    void champsMalTypes();
    void addonActif();
    void repartition();
};

void TestRecordsForfaits::forfaitSansChamp()
{
    const AppForfait f = AppForfait::depuisFirestore(QStringLiteral("f1"), Carte());
    QCOMPARE(f.id, QStringLiteral("f1"));
    QCOMPARE(f.nom, QString());
    QCOMPARE(f.description, std::nullopt);
    QVERIFY(f.tarifMensuelEnc.identique(Nombre(0)));
    QCOMPARE(f.statut, QStringLiteral("actif"));
    QVERIFY(f.dureeJours.identique(Nombre(30)));
    QVERIFY(!f.estFreemium);
    QVERIFY(f.ciblage.estVide());
    // A price stored as a real stays a real, even when its value is whole.
    QVERIFY(AppForfait::depuisFirestore(QStringLiteral("f"), Carte{{"tarif_mensuel_enc", 1500.0}})
                .tarifMensuelEnc.estReel());
    const AppAddonForfait a =
        AppAddonForfait::depuisFirestore(QStringLiteral("a"), Carte{{"statut", "inactif"}});
    QVERIFY(!a.estActif());
    QVERIFY(!a.estBienvenue);
}

void TestRecordsForfaits::champsMalTypes()
{
    // Numeric text is not parsed: "1000" is refused just like "oui" for a boolean below.
    QVERIFY_THROWS_EXCEPTION(
        ErreurValeur, AppForfait::depuisFirestore(QStringLiteral("f"), Carte{{"tarif_mensuel_enc", "1000"}}));
    QVERIFY_THROWS_EXCEPTION(ErreurValeur,
                             AppForfait::depuisFirestore(QStringLiteral("f"), Carte{{"nom", 3}}));
    QVERIFY_THROWS_EXCEPTION(
        ErreurValeur, AppForfait::depuisFirestore(QStringLiteral("f"), Carte{{"est_freemium", "oui"}}));
    QVERIFY_THROWS_EXCEPTION(
        ErreurValeur, AppAddonForfait::depuisFirestore(QStringLiteral("a"), Carte{{"duree_jours", "30"}}));
}

void TestRecordsForfaits::addonActif()
{
    // The last three digits, 789 ns, lie below the microsecond, so truncation is visible:
    // 123456789 becomes 123456000.
    const Horodatage maintenant(1767225600, 123456789);
    const HorlogeFixe horloge(maintenant);
    // Without date_debut the clock's time, truncated to the microsecond, becomes the start.
    const AppAddonActif sansDebut = AppAddonActif::depuisFirestore(Carte{{"addon_id", "a1"}}, horloge);
    QCOMPARE(sansDebut.dateDebut, maintenant.tronqueMicrosecondes());
    QVERIFY(sansDebut.estActifMaintenant(horloge));
    const Carte ecrit = sansDebut.versFirestore();
    // The end date is written even when there is none, as an explicit null.
    QCOMPARE(ecrit.cles(), (QStringList{QStringLiteral("addon_id"), QStringLiteral("date_debut"),
                                        QStringLiteral("date_fin")}));
    QVERIFY(ecrit.valeur(QStringLiteral("date_fin")).estNul());
    QCOMPARE(ecrit.valeur(QStringLiteral("date_debut")), Valeur(Horodatage(1767225600, 123456000)));

    const AppAddonActif finMaintenant = AppAddonActif::depuisFirestore(
        Carte{{"addon_id", "a1"}, {"date_debut", Horodatage(1, 0)}, {"date_fin", maintenant}}, horloge);
    // The end is exclusive: at the same microsecond the add-on is already over, and the extra 789
    // ns given in date_fin do not prolong it.
    QVERIFY(!finMaintenant.estActifMaintenant(HorlogeFixe(maintenant.tronqueMicrosecondes())));
    // Less than a second remains, which is enough to be active; a missing addon_id does not
    // prevent the reading.
    QVERIFY(AppAddonActif::depuisFirestore(Carte{{"date_fin", Horodatage(1767225601, 0)}}, horloge)
                .estActifMaintenant(horloge));
}

void TestRecordsForfaits::repartition()
{
    const auto forfait = [](const char* id, const Carte& champs) {
        return AppForfait::depuisFirestore(QString::fromLatin1(id), champs);
    };
    const Carte cible{{"pays_inclus", Liste{Valeur("CM")}}};
    // Plan a has no targeting and b matches the shop. c, d and e all target another country, but d
    // is freemium and e inactive, so c alone counts in retenus.
    const QList<AppForfait> forfaits = {
        forfait("a", {}),
        forfait("b", Carte{{"ciblage", cible}}),
        forfait("c", Carte{{"ciblage", Carte{{"pays_inclus", Liste{Valeur("SN")}}}}}),
        forfait("d", Carte{{"est_freemium", true}, {"ciblage", Carte{{"pays_inclus", Liste{Valeur("SN")}}}}}),
        forfait("e", Carte{{"statut", "inactif"}, {"ciblage", Carte{{"pays_inclus", Liste{Valeur("SN")}}}}}),
    };
    // Lower case on purpose: "cm" must match the plan's "CM".
    const Carte boutique{{"pays_code", "cm"}};
    const RepartitionForfaits r = repartirForfaitsProposables(
        forfaits, BoutiqueCiblable::depuisDonnees(QStringLiteral("b"), &boutique));
    QStringList ids;
    for (const AppForfait& f : r.proposes)
        ids.append(f.id);
    QCOMPARE(ids, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(r.retenus, 1);
}

// No widget is used, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestRecordsForfaits)
#include "test_records_forfaits.moc"
