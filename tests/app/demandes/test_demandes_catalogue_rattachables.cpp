/*
 * Seeds records that differ from a valid one in a single respect and checks which of them the
 * repository keeps. init signs in a shop owner and builds the repository on the session's
 * documents; semer writes each record under that shop. Every test then makes its read calls and
 * compares ids, order and a few converted values. An excluded record is usually given a date or
 * kind that would make it visible if its rule stopped working.
 */
#include <QTest>

#include "app/core/repositories/demandes/demandes_catalogue_repository.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"
#include "tests/app/boutique/environnement_boutique.h"

// The catalogue checks and the lists of records that may be attached, over the real backend.
class TestDemandesCatalogueRattachables final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void produitsEtServices();
    void bonsCommandeRattachables();
    void rdvRattachables();

private:
    // chemin is relative to the shop's document, for example "articles/p1".
    void semer(const QString& chemin, const Carte& champs);

    // The environment must outlive the repository built on its documents, as cleanup does by
    // releasing m_repo first.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<DemandesCatalogueRepository> m_repo;
    QString m_boutique;
    QString m_proprietaire;
};

void TestDemandesCatalogueRattachables::init()
{
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    m_proprietaire = m_env->session().kit().auth().utilisateurActuel()->uid;
    m_repo = std::make_unique<DemandesCatalogueRepository>(m_env->session().kit().documents());
}

void TestDemandesCatalogueRattachables::cleanup()
{
    m_repo.reset();
    m_env.reset();
}

void TestDemandesCatalogueRattachables::semer(const QString& chemin, const Carte& champs)
{
    m_env->session().semer(QStringLiteral("boutiques/%1/%2").arg(m_boutique, chemin), champs);
}

// Available only when the article exists, is active and of the kind asked; an empty id or one that is not
// a document id is unavailable (a read of it would fail the whole check).
void TestDemandesCatalogueRattachables::produitsEtServices()
{
    // A null price leaves prix_vente_ht out of the map altogether.
    const auto article = [](const char* type, const char* statut, Valeur prix) {
        Carte infos{{"statut", statut}};
        if (!prix.estNul())
            infos.inserer(QStringLiteral("prix_vente_ht"), prix);
        return Carte{{"type", type}, {"infos_generales", infos}};
    };
    semer(QStringLiteral("articles/p1"), article("physique", "actif", Valeur(1500)));
    semer(QStringLiteral("articles/p2"), article("physique", "inactif", Valeur(900.5)));
    // A price stored as text must not make the article unavailable; it is read as no price at all.
    semer(QStringLiteral("articles/p3"), article("physique", "actif", Valeur("cher")));
    semer(QStringLiteral("articles/s1"), article("service", "actif", Valeur(2000)));
    semer(QStringLiteral("articles/vide"), Carte{});
    // Nine entries with p1 twice, so eight distinct ids and eight keys in each result.
    const QStringList ids{QStringLiteral("p1"),  QStringLiteral("p2"),     QStringLiteral("p3"),
                          QStringLiteral("s1"),  QStringLiteral("absent"), QString(),
                          QStringLiteral("a/b"), QStringLiteral("vide"),   QStringLiteral("p1")};

    const QHash<QString, ProduitActuel> produits =
        QCoro::waitFor(m_repo->lireProduitsActuels(ids, m_boutique));
    // This count matters for the checks below: value() returns a default for a missing key, so an
    // id left out of the hash would also look unavailable.
    QCOMPARE(produits.size(), 8);
    QVERIFY(produits.value(QStringLiteral("p1")).disponible);
    QCOMPARE(produits.value(QStringLiteral("p1")).prixVenteHt, std::optional<double>(1500));
    QVERIFY(!produits.value(QStringLiteral("p2")).disponible);
    // An inactive article still reports its price, so availability and price are independent.
    QCOMPARE(produits.value(QStringLiteral("p2")).prixVenteHt, std::optional<double>(900.5));
    QVERIFY(produits.value(QStringLiteral("p3")).disponible);
    QCOMPARE(produits.value(QStringLiteral("p3")).prixVenteHt, std::nullopt);
    // In turn: a service asked for as a product, a missing document, an empty id, an id whose
    // slash would split the path, and a document without fields.
    for (const char* id : {"s1", "absent", "", "a/b", "vide"})
        QVERIFY2(!produits.value(QString::fromLatin1(id)).disponible, id);

    const QHash<QString, bool> services =
        QCoro::waitFor(m_repo->verifierServicesDisponibles(ids, m_boutique));
    QCOMPARE(services.size(), 8);
    // The same ids with the kinds swapped: s1 alone is available, and the active products p1 and
    // p3 are not.
    for (auto it = services.cbegin(); it != services.cend(); ++it)
        QCOMPARE(it.value(), it.key() == QLatin1String("s1"));
}

// Orders of the client, cancelled and left-out ones removed, of the author when one is given, latest
// first with an undated one as of 2000.
void TestDemandesCatalogueRattachables::bonsCommandeRattachables()
{
    // The id doubles as the order number. A missing date leaves date_creation out, which is the
    // undated case of b2.
    const auto bc = [this](const char* id, const char* client, const char* auteur, const char* statut,
                           std::optional<QDateTime> date) {
        Carte champs{{"client_id", client},
                     {"auteur_id", auteur},
                     {"statut", statut},
                     {"numero_bc_client", id},
                     {"total_ttc", 12000}};
        if (date)
            champs.inserer(QStringLiteral("date_creation"), Horodatage::depuisQDateTime(*date));
        semer(QStringLiteral("bons_commande_clients/") + QString::fromLatin1(id), champs);
    };
    const QDateTime jour(QDate(2024, 3, 1), QTime(9, 0));
    bc("b1", "c1", "autre", "en_attente", jour);
    // The pointer from qPrintable lives until the end of the statement, long enough for bc to
    // store the text.
    bc("b2", "c1", qPrintable(m_proprietaire), "en_attente", std::nullopt);
    // Dated a day after b1, so it would come ahead of b1 if cancelled orders were let through.
    bc("b3", "c1", qPrintable(m_proprietaire), "annule", jour.addDays(1));
    bc("b4", "c2", qPrintable(m_proprietaire), "en_attente", jour);
    bc("b5", "c1", qPrintable(m_proprietaire), "livre", jour.addDays(2));
    // Dated before 2000 on purpose: it must sort after the undated b2, which shows that undated
    // orders are not simply put last.
    bc("b6", "c1", qPrintable(m_proprietaire), "en_attente", QDateTime(QDate(1999, 1, 1), QTime(0, 0)));

    const auto ids = [](const QList<BcRattachable>& bons) {
        QStringList resultat;
        for (const BcRattachable& b : bons)
            resultat << b.id;
        return resultat.join(QLatin1Char(' '));
    };
    // No author given and b5 left out: b1 (2024), b2 (counted as 2000) and b6 (1999) remain.
    const QList<BcRattachable> tous = QCoro::waitFor(m_repo->listerBonsCommandeRattachables(
        std::nullopt, m_boutique, QStringLiteral("c1"), {QStringLiteral("b5")}));
    QCOMPARE(ids(tous), QStringLiteral("b1 b2 b6"));
    QCOMPARE(tous.first().totalTtc, 12000.0);
    QCOMPARE(tous.first().dateCreation, std::optional(jour));
    // The year 2000 serves the sorting alone; the returned order still has no date.
    QCOMPARE(tous.at(1).dateCreation, std::nullopt);
    // With the owner as author, b1 drops out; with nothing left out, b5 returns and leads as the
    // latest.
    QCOMPARE(ids(QCoro::waitFor(m_repo->listerBonsCommandeRattachables(m_proprietaire, m_boutique,
                                                                       QStringLiteral("c1"), {}))),
             QStringLiteral("b5 b2 b6"));
}

// Appointments of the client for the service, still open, not left out, dated by a timestamp or
// milliseconds; latest first.
void TestDemandesCatalogueRattachables::rdvRattachables()
{
    const QDateTime jour(QDate(2024, 3, 1), QTime(9, 0));
    // date is passed as a Valeur so that timestamps, plain milliseconds and text can all be stored
    // in date_heure.
    const auto rdv = [this](const char* id, const char* client, const char* service, const char* statut,
                            Valeur date) {
        semer(QStringLiteral("rdv/") + QString::fromLatin1(id), Carte{{"client_id", client},
                                                                      {"service_id", service},
                                                                      {"statut", statut},
                                                                      {"date_heure", date},
                                                                      {"nom_service", "Coupe"}});
    };
    rdv("r1", "c1", "s1", "planifie", Valeur(Horodatage::depuisQDateTime(jour)));
    // The same field as a number of milliseconds; it must come back as the same QDateTime, as
    // checked at the end.
    rdv("r2", "c1", "s1", "confirme", Valeur(jour.addDays(1).toMSecsSinceEpoch()));
    rdv("r3", "c1", "s2", "planifie", Valeur(Horodatage::depuisQDateTime(jour)));
    rdv("r4", "c1", "s1", "realise", Valeur(Horodatage::depuisQDateTime(jour)));
    rdv("r5", "c1", "s1", "annule", Valeur(Horodatage::depuisQDateTime(jour)));
    // A text date cannot be read, so the appointment is dropped without failing the whole list.
    rdv("r6", "c1", "s1", "planifie", Valeur("demain"));
    rdv("r7", "c1", "s1", "en_cours", Valeur(Horodatage::depuisQDateTime(jour.addDays(3))));
    rdv("r8", "c2", "s1", "planifie", Valeur(Horodatage::depuisQDateTime(jour)));
    // The latest of the series and otherwise acceptable, so being left out is the only reason for
    // its absence.
    rdv("r9", "c1", "s1", "en_cours", Valeur(Horodatage::depuisQDateTime(jour.addDays(4))));

    const QList<RdvRattachable> rdvs = QCoro::waitFor(m_repo->listerRdvRattachables(
        m_boutique, QStringLiteral("c1"), {QStringLiteral("r9")}, QStringLiteral("s1")));
    QStringList ids;
    for (const RdvRattachable& r : rdvs)
        ids << r.id;
    // r7 is on 4 March, r2 on 2 March and r1 on 1 March. Mixing the two date formats must not
    // disturb this order.
    QCOMPARE(ids.join(QLatin1Char(' ')), QStringLiteral("r7 r2 r1"));
    QCOMPARE(rdvs.at(1).dateHeure, jour.addDays(1));
    QCOMPARE(rdvs.at(1).nomService, QStringLiteral("Coupe"));
}

// A QCoreApplication suffices, since the tests only wait for tasks.
QTEST_GUILESS_MAIN(TestDemandesCatalogueRattachables)
#include "test_demandes_catalogue_rattachables.moc"
