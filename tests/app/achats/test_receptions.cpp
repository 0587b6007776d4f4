/*
 * Checks that a reception ends up the same whether it is created online or queued on the device
 * and replayed. The cases build a NouvelleReception or call ReceptionRepository, then read the
 * stored documents back through the fixture and decode them with AppReception::depuisFirestore.
 * The offline path goes from versPayloadEnAttente through the table of pending operations to
 * RetryQueueService. One fixture and one repository serve the whole run, while init gives each
 * case a new shop. The last case also waits for the stock and debt that the backend derives from
 * the receptions.
 */
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

#include "app/core/sync/retry_queue_service.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/models/achats/nouvelle_reception.h"
#include "app/data/repositories/achats/reception_repository.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/values/erreur.h"
#include "platform/values/json_texte.h"
#include "tests/app/replay/fixture_rejeu.h"
#include "tests/platform/attente_erreur.h"

namespace
{
// Local midnight, since no time zone is given. The queued payload writes it without an offset, and
// both paths must store the same instant.
const QDateTime finMai(QDate(2026, 5, 31), QTime(0, 0));

// A line of the entry screen: blank texts where the user typed nothing.
AppLigneReception
ligne(const QString& article, Nombre quantite, std::optional<QDateTime> expiration = std::nullopt)
{
    // The price of 1500 is what the debt expected in postesParLeBackend is computed from. The
    // blank lot number and the absent serial number must both be stored as null.
    AppLigneReception l;
    l.articleId = article;
    l.quantiteRecue = quantite;
    l.prixAchatReelEnc = 1500;
    l.numLot = QStringLiteral("  ");
    l.dateExpiration = expiration;
    l.numSerie = std::nullopt;
    l.emplacementId = QStringLiteral("e1");
    return l;
}
} // namespace

// Receptions against the real backend, in a new shop of the owner for each case.
class TestReceptions : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, while init runs again before every case and data row.
    void initTestCase();
    void init();

    void enregistrement_data();
    void enregistrement();
    void creationEnLigne();
    void receptionsDuBc();
    void horsLigneCommeEnLigne();
    void postesParLeBackend();

private:
    NouvelleReception reception(QList<AppLigneReception> lignes) const;

    // Declared before the repository, which is built from its document store, so that it is
    // destroyed after it.
    std::unique_ptr<FixtureRejeu> m_f;
    std::unique_ptr<ReceptionRepository> m_repository;
};

void TestReceptions::initTestCase()
{
    // Test mode moves the standard paths away from the user's real data, and the application name
    // is part of them, so both are set before the fixture is built.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("test_receptions"));
    m_f = std::make_unique<FixtureRejeu>();
    m_repository = std::make_unique<ReceptionRepository>(m_f->kit().documents());
}

void TestReceptions::init()
{
    // The repository can stay from case to case because each call names the shop: a new shop is
    // enough to start without receptions.
    m_f->nouvelleBoutique();
    // The orders received against, of the receptions' supplier.
    for (const char* bc : {"bc1", "bc2"})
        m_f->ecrireDirectement(QStringLiteral("bons_commande/") + QString::fromLatin1(bc),
                               Carte{{QStringLiteral("fournisseur_id"), QStringLiteral("f1")},
                                     {QStringLiteral("statut"), QStringLiteral("confirme")},
                                     {QStringLiteral("lignes"),
                                      Liste{Carte{{QStringLiteral("article_id"), QStringLiteral("a1")}},
                                            Carte{{QStringLiteral("article_id"), QStringLiteral("a2")}}}}});
}

NouvelleReception TestReceptions::reception(QList<AppLigneReception> lignes) const
{
    // The last two texts are optional and blank, one a space and the other empty.
    // horsLigneCommeEnLigne expects the notes as null on both paths.
    return {m_f->uid(),
            QStringLiteral("bc1"),
            QStringLiteral("f1"),
            std::move(lignes),
            QStringLiteral("credit_fournisseur"),
            QStringLiteral(" "),
            QString()};
}

void TestReceptions::enregistrement_data()
{
    QTest::addColumn<Carte>("document");
    QTest::addColumn<QString>("attendu");       // bc, supplier, status, line count; or the error
    QTest::addColumn<QString>("premiereLigne"); // quantity, price, direct charges, linked charges

    const Carte complete{{QStringLiteral("article_id"), QStringLiteral("a1")},
                         {QStringLiteral("quantite_recue"), 2.5},
                         {QStringLiteral("prix_achat_reel_enc"), 1500},
                         {QStringLiteral("charges_directes_totales_enc"), 300},
                         {QStringLiteral("charges_liees"), Liste{Valeur(QStringLiteral("c1"))}}};
    const Carte nulle{{QStringLiteral("charges_directes_totales_enc"), Valeur()}};
    // With no field at all the status falls back to partielle and the two identifiers to empty
    // texts, hence the leading bars.
    QTest::newRow("vide") << Carte{} << "||partielle|0"
                          << "";
    QTest::newRow("complète") << Carte{{QStringLiteral("bc_id"), QStringLiteral("bc1")},
                                       {QStringLiteral("fournisseur_id"), QStringLiteral("f1")},
                                       {QStringLiteral("lignes"), Liste{complete}}}
                              << "bc1|f1|partielle|1"
                              << "2.5|1500|300|c1";
    // A line without keys is accepted: quantity and price become 0, the direct charges stay absent
    // (aucune, not 0) and the empty list of linked charges leaves nothing after the last bar.
    QTest::newRow("ligne sans valeurs")
        << Carte{{QStringLiteral("lignes"), Liste{Carte{}}}} << "||partielle|1"
        << "0|0|aucune|";
    QTest::newRow("charges directes nulles")
        << Carte{{QStringLiteral("lignes"), Liste{nulle}}} << "||partielle|1"
        << "0|0|aucune|";
    QTest::newRow("ligne qui n'est pas une table")
        << Carte{{QStringLiteral("lignes"), Liste{Valeur(QStringLiteral("a1"))}}}
        << "Réception : le champ lignes doit être une liste de tables."
        << "";
    // Text is refused here although the queued payload carries the date as text, so the replay has
    // to turn it into a timestamp before storing it.
    QTest::newRow("expiration en texte")
        << Carte{{QStringLiteral("lignes"), Liste{Carte{{QStringLiteral("date_expiration"),
                                                         QStringLiteral("2026-05-31T00:00:00.000")}}}}}
        << "Ligne de réception : le champ date_expiration doit être un horodatage."
        << "";
}

void TestReceptions::enregistrement()
{
    QFETCH(Carte, document);
    QFETCH(QString, attendu);
    QFETCH(QString, premiereLigne);
    QString lu;
    QString ligneLue;
    // A bad document is reported by a throw. The message then takes the place of the summary, and
    // ligneLue stays empty as the error rows expect.
    try {
        const AppReception r = AppReception::depuisFirestore(QStringLiteral("r1"), document);
        lu = QStringList{r.bcId, r.fournisseurId, r.statut, QString::number(r.lignes.size())}.join(
            QLatin1Char('|'));
        if (!r.lignes.isEmpty()) {
            const AppLigneReception& l = r.lignes.front();
            ligneLue = QStringList{l.quantiteRecue.texte(), l.prixAchatReelEnc.texte(),
                                   l.chargesDirectesTotalesEnc ? l.chargesDirectesTotalesEnc->texte()
                                                               : QStringLiteral("aucune"),
                                   l.chargesLiees.join(QLatin1Char(','))}
                           .join(QLatin1Char('|'));
        }
    } catch (const ErreurValeur& e) {
        lu = e.message();
    }
    QCOMPARE(lu, attendu);
    QCOMPARE(ligneLue, premiereLigne);
}

void TestReceptions::creationEnLigne()
{
    // Without a device identifier the stored document must carry appareil-inconnu, as checked
    // below.
    AppareilIdService::definirPourTests(std::nullopt);
    // Every remaining quantity received: still "partielle".
    const QString id = attendre(
        m_repository->creerReception(m_f->uid(), QStringLiteral("bc1"), m_f->boutique(), QStringLiteral("f1"),
                                     {ligne(QStringLiteral("a1"), 10)}, QStringLiteral("credit_fournisseur"),
                                     QStringLiteral("  "), QString()));
    // The setting is static and not undone here, so it also holds for the cases run after this
    // one. The reception stored above keeps the value it was created with.
    AppareilIdService::definirPourTests(QStringLiteral("0f8c2d4e-1111-4222-8333-444455556666"));
    const QStringList cles{"bc_id",         "fournisseur_id", "numero_bon_livraison_fournisseur",
                           "mode_paiement", "date_reception", "statut",
                           "lignes",        "notes",          "appareil_id",
                           "auteur_id",     "modif_timestamp"};
    // versDocument must give the keys in exactly this order. For the stored document both lists
    // are sorted first, so only the set of keys counts.
    QCOMPARE(reception({}).versDocument().cles(), cles);
    const Carte document = *m_f->lire(QStringLiteral("receptions/") + id);
    QStringList stockees = document.cles();
    stockees.sort();
    QStringList attendues = cles;
    attendues.sort();
    QCOMPARE(stockees, attendues);
    // The empty number and the blank notes passed above become null, but their keys stay in the
    // document.
    QCOMPARE(document.valeur(QStringLiteral("numero_bon_livraison_fournisseur")), Valeur());
    QCOMPARE(document.valeur(QStringLiteral("notes")), Valeur());
    QCOMPARE(document.valeur(QStringLiteral("statut")), Valeur(QStringLiteral("partielle")));
    QCOMPARE(document.valeur(QStringLiteral("appareil_id")), Valeur(QStringLiteral("appareil-inconnu")));
    QVERIFY(document.valeur(QStringLiteral("date_reception")).estHorodatage());
    const Carte ligneStockee = document.valeur(QStringLiteral("lignes")).liste().front().carte();
    // The nine keys of a line are written even where the value is null. Absent linked charges are
    // the exception to null: they are stored as an empty list.
    QCOMPARE(ligneStockee.cles(), (QStringList{"article_id", "quantite_recue", "prix_achat_reel_enc",
                                               "charges_directes_totales_enc", "charges_liees", "num_lot",
                                               "date_expiration", "num_serie", "emplacement_id"}));
    for (const char* cle : {"charges_directes_totales_enc", "num_lot", "date_expiration", "num_serie"})
        QCOMPARE(ligneStockee.valeur(QString::fromLatin1(cle)), Valeur());
    QCOMPARE(ligneStockee.valeur(QStringLiteral("charges_liees")), Valeur(Liste{}));
    QCOMPARE(ligneStockee.valeur(QStringLiteral("quantite_recue")), Valeur(10));

    // Refused by the backend: nothing is written and the failure reaches the caller.
    QVERIFY_THROWS_EXCEPTION(Erreur, attendre(m_repository->creerReception(
                                         m_f->uid(), QStringLiteral("bc1"), m_f->boutique(),
                                         QStringLiteral("f1"), {ligne(QStringLiteral("a1"), 0)},
                                         QStringLiteral("credit_fournisseur"), std::nullopt, std::nullopt)));
    // The quantity of 0 was refused, so the one reception left is that for 10 made at the start of
    // the case.
    QCOMPARE(m_f->collection(QStringLiteral("receptions")).size(), 1);
}

void TestReceptions::receptionsDuBc()
{
    QVERIFY(attendre(m_repository->ecouterReceptionsDuBc(m_f->boutique(), QStringLiteral("bc1")).premier())
                .isEmpty());
    // The spaces around the number are there to be trimmed: it must read back as BL-7.
    attendre(m_repository->creerReception(m_f->uid(), QStringLiteral("bc1"), m_f->boutique(),
                                          QStringLiteral("f1"), {ligne(QStringLiteral("a1"), 2)},
                                          QStringLiteral("liquide_caisse"), QStringLiteral("Carton abîmé"),
                                          QStringLiteral(" BL-7 ")));
    // Same shop and supplier but another order, so only a filter on the order keeps this reception
    // out of the first list below.
    attendre(m_repository->creerReception(m_f->uid(), QStringLiteral("bc2"), m_f->boutique(),
                                          QStringLiteral("f1"), {ligne(QStringLiteral("a2"), 1)},
                                          QStringLiteral("liquide_caisse"), std::nullopt, std::nullopt));
    const QList<AppReception> duBc =
        attendre(m_repository->ecouterReceptionsDuBc(m_f->boutique(), QStringLiteral("bc1")).premier());
    QCOMPARE(duBc.size(), 1);
    QCOMPARE(duBc.front().numeroBonLivraisonFournisseur, QStringLiteral("BL-7"));
    QCOMPARE(duBc.front().notes, QStringLiteral("Carton abîmé"));
    QVERIFY(duBc.front().dateReception);
    QCOMPARE(attendre(m_repository->ecouterReceptions(m_f->boutique()).premier()).size(), 2);
}

void TestReceptions::horsLigneCommeEnLigne()
{
    const NouvelleReception r =
        reception({ligne(QStringLiteral("a1"), 2.5, finMai), ligne(QStringLiteral("a2"), 3)});
    // JSON has no timestamp type, so the expiry travels as local text and must become a timestamp
    // again during the replay.
    const QString texte = r.versPayloadEnAttente();
    QVERIFY2(texte.contains(QStringLiteral("\"date_expiration\":\"2026-05-31T00:00:00.000\"")),
             qPrintable(texte));
    const Carte payload = depuisJsonTexte(texte.toUtf8()).carte();
    // Nine keys against the eleven of versDocument: date_reception and modif_timestamp are left
    // out of the queued form.
    QCOMPARE(payload.cles(),
             (QStringList{"bc_id", "fournisseur_id", "numero_bon_livraison_fournisseur", "mode_paiement",
                          "statut", "lignes", "notes", "appareil_id", "auteur_id"}));
    const Liste& lignes = payload.valeur(QStringLiteral("lignes")).liste();
    QCOMPARE(lignes[0][QStringLiteral("quantite_recue")], Valeur(2.5));
    QCOMPARE(lignes[1][QStringLiteral("quantite_recue")], Valeur(3));
    QCOMPARE(lignes[1][QStringLiteral("date_expiration")], Valeur());
    QCOMPARE(lignes[0][QStringLiteral("charges_liees")], Valeur(Liste{}));

    // The returned id serves to check, after the replay, that the row has left the queue.
    const qint64 id = attendre(m_f->database()->operationsEnAttenteDao().ajouterOperation(
        AppareilIdService::identifiantOuInconnu(), m_f->boutique(), texte,
        TypeOperationEnAttente::reception));
    m_f->definirUidCourant(m_f->uid());
    auto service = std::make_shared<RetryQueueService>(m_f->database(), m_f->kit().stockage(),
                                                       Horloge::systeme(), GestionnairesRejeu{});
    attendre(service->traiterFile(m_f->boutique(), m_f->uid()));
    QVERIFY(!m_f->ligne(id));
    const QString enLigne =
        attendre(m_repository->creerReception(r.auteurId, r.bcId, m_f->boutique(), r.fournisseurId, r.lignes,
                                              r.modePaiement, r.notes, r.numeroBonLivraisonFournisseur));

    QList<Valeur> expirations;
    // The test does not know which document came from which path, so both are held to the same
    // checks. Decoding would throw on an expiry left as text, as the row "expiration en texte"
    // shows.
    for (const auto& [docId, document] : m_f->collection(QStringLiteral("receptions"))) {
        const AppReception lue = AppReception::depuisFirestore(docId, document);
        QCOMPARE(lue.lignes.size(), 2);
        QCOMPARE(lue.lignes[0].dateExpiration, finMai);
        QVERIFY(!lue.lignes[1].dateExpiration);
        QCOMPARE(lue.lignes[0].quantiteRecue.texte(), QStringLiteral("2.5"));
        expirations
            << document.valeur(QStringLiteral("lignes")).liste().front()[QStringLiteral("date_expiration")];
        QCOMPARE(document.valeur(QStringLiteral("notes")), Valeur());
    }
    QCOMPARE(expirations.size(), 2);
    QCOMPARE(expirations[0], expirations[1]);
    // Two equal values could still both be wrong, for instance shifted by the same offset, so the
    // stored form is compared with finMai too.
    QCOMPARE(expirations[0], Valeur(Horodatage::depuisQDateTime(finMai)));
    QVERIFY(!enLigne.isEmpty());
}

// A reception replayed from the queue and one stored online get the same postings: stock, movements
// and the supplier's debt on credit.
void TestReceptions::postesParLeBackend()
{
    // The articles and a supplier with a debt of 0 are written first, so the totals below come
    // from the two receptions alone.
    for (const char* article : {"a1", "a2"})
        m_f->ecrireDirectement(QStringLiteral("articles/") + QString::fromLatin1(article),
                               Carte{{QStringLiteral("type"), QStringLiteral("physique")}});
    m_f->ecrireDirectement(QStringLiteral("fournisseurs/f1"), Carte{{QStringLiteral("solde_dette_enc"), 0}});
    const NouvelleReception r =
        reception({ligne(QStringLiteral("a1"), 2.5, finMai), ligne(QStringLiteral("a2"), 3)});
    const qint64 id = attendre(m_f->database()->operationsEnAttenteDao().ajouterOperation(
        AppareilIdService::identifiantOuInconnu(), m_f->boutique(), r.versPayloadEnAttente(),
        TypeOperationEnAttente::reception));
    m_f->definirUidCourant(m_f->uid());
    auto service = std::make_shared<RetryQueueService>(m_f->database(), m_f->kit().stockage(),
                                                       Horloge::systeme(), GestionnairesRejeu{});
    attendre(service->traiterFile(m_f->boutique(), m_f->uid()));
    QVERIFY(!m_f->ligne(id));
    attendre(m_repository->creerReception(r.auteurId, r.bcId, m_f->boutique(), r.fournisseurId, r.lignes,
                                          r.modePaiement, r.notes, r.numeroBonLivraisonFournisseur));
    // The postings may follow the stored reception with a delay, hence the repeated reads. Until
    // the stock document exists an empty Carte takes its place. Two receptions of 3 make 6.
    QTRY_COMPARE(
        m_f->lire(QStringLiteral("stocks/a2")).value_or(Carte()).valeur(QStringLiteral("qte_totale")),
        Valeur(6));
    // Each reception is worth (2.5 + 3) × 1500 = 8250 on credit, so two of them bring the debt
    // from 0 to 16500.
    QTRY_COMPARE(m_f->lire(QStringLiteral("fournisseurs/f1"))->valeur(QStringLiteral("solde_dette_enc")),
                 Valeur(16500));
    QCOMPARE(m_f->lire(QStringLiteral("stocks/a1"))->valeur(QStringLiteral("qte_totale")), Valeur(5.0));
    // One movement per line: two receptions of two lines give 4.
    QCOMPARE(m_f->collection(QStringLiteral("mouvements_stock")).size(), 4);
}

QTEST_GUILESS_MAIN(TestReceptions)
#include "test_receptions.moc"
