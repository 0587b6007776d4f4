/*
 * Checks the maps written for a sale's lines, lot shares and payments, then the records read back
 * for sales waiting to be sent, credit notes and their uses. Writing is checked down to the order
 * of the keys and to the difference between a null and an absent key. Lines are built field by
 * field, and their margin is compared both as a number and as the stored marge_enc. Times appear
 * in two forms, plain milliseconds and timestamp values, and the form expected depends on the map
 * being written. No state passes from one slot to another.
 */
#include <QTest>

#include "app/core/models/app_ligne_vente.h"
#include "app/data/models/ventes/app_avoir.h"
#include "app/data/models/ventes/app_paiement.h"
#include "app/data/models/ventes/app_vente_resume.h"
#include "platform/values/horodatage.h"

// The stored forms of a sale's parts and the records read back.
class TestEnregistrementsVente final : public QObject
{
    Q_OBJECT

private slots:
    void venteEnAttente();
    void partsDeLot();
    void ligneVendue();
    void ligneLocationEtForfait();
    void paiementEtAvoirs();
};

void TestEnregistrementsVente::venteEnAttente()
{
    const QDateTime maintenant = QDateTime::fromMSecsSinceEpoch(1709280000000);
    // The payload has no status, final number or date of its own. The date inside the payment is a
    // plain integer in milliseconds, and it does not keep the amount from being counted.
    const Carte payload{
        {"num_facture_provisoire", "PROV-0f1e2d3c-1709280000000"},
        {"client_id", "c1"},
        {"client_est_divers", false},
        {"total_ttc", 10000},
        {"paiements", Liste{Carte{{"mode", "especes"}, {"montant", 6000}, {"date", 1709280000000}}}},
        {"statut_livraison", "reserve_paye"}};
    // The id is built from the queue number, so 12 gives "attente-12", and the sale's date is the
    // moment passed as the last argument.
    const AppVenteResume v = AppVenteResume::depuisPayloadEnAttente(12, payload, maintenant);
    QCOMPARE(v.id, QStringLiteral("attente-12"));
    QCOMPARE(v.numFacture, QString());
    QCOMPARE(v.numeroAffiche(), QStringLiteral("PROV-0f1e2d3c-1709280000000"));
    QCOMPARE(v.statut, QStringLiteral("validee"));
    QCOMPARE(v.date, maintenant);
    QVERIFY(v.enAttente);
    QCOMPARE(v.clientEstDivers, false);
    QCOMPARE(v.statutLivraison, QStringLiteral("reserve_paye"));
    QCOMPARE(v.montantReellementPaye().texte(), QStringLiteral("6000"));
    QVERIFY(v.lignesEnConflit.isEmpty() && !v.motifConflit && !v.signatureUrl);
}

void TestEnregistrementsVente::partsDeLot()
{
    AppRepartitionLot sansDate;
    sansDate.emplacementId = "E3";
    sansDate.quantite = Nombre(2);
    // The key must be present and hold null, which differs from leaving it out: contient is
    // checked first to tell the two apart.
    QVERIFY(sansDate.versFirestore().contient("date_expiration"));
    QVERIFY(sansDate.versFirestore().valeur("date_expiration").estNul());
    QVERIFY(sansDate.versFirestore().valeur("num_lot").estNul());

    AppRepartitionLot date = sansDate;
    date.numLot = "L12";
    date.dateExpiration = QDateTime::fromMSecsSinceEpoch(1717200000123);
    // Here a date is written as an integer in milliseconds and keeps its last three digits, 123,
    // unlike a payment's date, which is a timestamp value.
    QCOMPARE(date.versFirestore().valeur("date_expiration"), Valeur(qint64(1717200000123)));

    // Nesting a lot share in a component checks that the component writes its own shares as a
    // list.
    AppRepartitionComposant composant{"riz", "Riz", Nombre(2), {date}, false};
    const Carte c = composant.versFirestore();
    QCOMPARE(c.cles(), (QStringList{"article_composant_id", "nom_composant", "quantite_totale", "est_service",
                                    "repartition"}));
    QCOMPARE(c.valeur("repartition").liste().size(), size_t(1));
}

void TestEnregistrementsVente::ligneVendue()
{
    AppLigneVente l;
    l.articleId = "a1";
    l.nomArticle = "Savon";
    l.qte = Nombre(3);
    l.prixUnitaire = Nombre(1180);
    l.remiseLigne = Nombre(0);
    l.tauxTva = Nombre(18);
    l.prfEnc = Nombre(600);
    // 3 × 1180 TTC at 18 % is 3000 before VAT, less 3 × 600.
    QCOMPARE(l.margeHt(true, "ttc").texte(), QStringLiteral("1200.0"));
    // The same price taken as before VAT gives 3 × 1180 − 3 × 600 = 1740. With no division by the
    // VAT rate, the result stays an integer.
    QCOMPARE(l.margeHt(true, "ht").texte(), QStringLiteral("1740"));

    // The first argument is the value to store as categorie_id. A null is written as such, and the
    // key stays in the map. The two others are the ones given to margeHt above, so marge_enc must
    // match its 1200.0.
    const Carte pasEnCache = l.versFirestore(Valeur(nullptr), true, "ttc");
    QCOMPARE(pasEnCache.cles(), (QStringList{"article_id", "nom_article", "ref_article", "categorie_id",
                                             "type", "qte", "prix_unitaire", "remise_ligne", "taux_tva",
                                             "repartition", "prf_enc", "marge_enc"}));
    QVERIFY(pasEnCache.valeur("categorie_id").estNul());
    QCOMPARE(l.versFirestore(Valeur("sans_categorie"), true, "ttc").valeur("categorie_id"),
             Valeur("sans_categorie"));
    QCOMPARE(pasEnCache.valeur("marge_enc"), Valeur(1200.0));
}

void TestEnregistrementsVente::ligneLocationEtForfait()
{
    AppLigneVente location;
    location.type = "service";
    location.qte = Nombre(1);
    location.estLocation = true;
    // Being a rental is enough to add a rental status, which starts at "en_cours". The next check
    // makes sure the counter used for packages stays out.
    QCOMPARE(location.versFirestore(Valeur(nullptr), false, "ht").valeur("statut_location"),
             Valeur("en_cours"));
    QVERIFY(!location.versFirestore(Valeur(nullptr), false, "ht").contient("quantite_consommee"));

    // Copied from the rental with the two flags swapped, so the keys that appear or disappear come
    // from the package settings and not from the other fields.
    AppLigneVente forfait = location;
    forfait.estLocation = false;
    forfait.estForfait = true;
    forfait.nombreSeances = Nombre(10);
    // An empty list of components is still a value: it must be written as a list, not as null.
    forfait.composantsRepartition = QList<AppRepartitionComposant>{};
    const Carte f = forfait.versFirestore(Valeur(nullptr), false, "ht");
    QVERIFY(!f.contient("statut_location"));
    // A package starts with nothing consumed out of its 10 sessions.
    QCOMPARE(f.valeur("quantite_consommee"), Valeur(0));
    QCOMPARE(f.valeur("nombre_seances"), Valeur(10));
    QVERIFY(f.valeur("composants_repartition").estListe());
}

void TestEnregistrementsVente::paiementEtAvoirs()
{
    const Horodatage quand = Horodatage::depuisMillisecondes(1709280000000);
    // The payment does not hold its own date: the caller supplies it when writing. The missing
    // reference is written as null rather than left out.
    const Carte p = AppPaiement{"cb", Nombre(2500.5), std::nullopt}.versFirestore(quand);
    QCOMPARE(p.cles(), (QStringList{"mode", "montant", "date", "reference"}));
    QCOMPARE(p.valeur("date"), Valeur(quand));
    QVERIFY(p.valeur("reference").estNul());

    // A credit note holding just its reason is available, for a zero amount, and not tied to a
    // sale or a client.
    const AppAvoir vide = AppAvoir::depuisFirestore("a1", Carte{{"motif", "surplus_paiement"}});
    QCOMPARE(vide.statut, QStringLiteral("disponible"));
    QCOMPARE(vide.montantEnc.texte(), QStringLiteral("0"));
    QVERIFY(vide.venteIdOrigine.isEmpty() && vide.clientId.isEmpty() && !vide.dateCreation &&
            !vide.utiliseSurVenteId);
    const AppAvoir utilise = AppAvoir::depuisFirestore("a2", Carte{{"statut", "utilise"},
                                                                   {"utilise_sur_vente_id", "v9"},
                                                                   {"date_creation", quand},
                                                                   {"montant_enc", 0}});
    QCOMPARE(utilise.utiliseSurVenteId, QStringLiteral("v9"));
    QCOMPARE(utilise.dateCreation->toMSecsSinceEpoch(), qint64(1709280000000));

    // This document has no date, which must leave the field empty instead of failing the read.
    const AppConsommationAvoir c =
        AppConsommationAvoir::depuisFirestore("k1", Carte{{"vente_id", "v9"}, {"montant_utilise_enc", 1000}});
    QCOMPARE(c.venteId, QStringLiteral("v9"));
    QCOMPARE(c.montantUtiliseEnc.texte(), QStringLiteral("1000"));
    QVERIFY(!c.date);
}

QTEST_APPLESS_MAIN(TestEnregistrementsVente)
#include "test_enregistrements_vente.moc"
