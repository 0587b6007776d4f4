/*
 * Runs the shop repository against the in-process backend: a signed-in account creates a shop,
 * then reads back its creation date and the list of its shops. The account is signed in explicitly
 * because nouveauCompte leaves the kit signed out. The repository gets a fixed clock, which makes
 * a date taken from that clock distinguishable from the server's.
 */
#include <QTest>

#include "app/data/models/boutique/app_boutique_resume.h"
#include "app/data/repositories/boutique/boutique_repository.h"
#include "app/data/repositories/boutique/document_boutique.h"
#include "environnement_comptes.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"

class TestBoutiqueRepository final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void creationPuisLectures();

private:
    std::unique_ptr<EnvironnementComptes> m_env;
    QString m_uid;
};

void TestBoutiqueRepository::initTestCase()
{
    m_env = std::make_unique<EnvironnementComptes>();
    const auto [email, uid] = m_env->nouveauCompte(QStringLiteral("secret1"));
    m_uid = uid;
    attendre(m_env->kit().auth().connecter(email, QStringLiteral("secret1")));
}

void TestBoutiqueRepository::creationPuisLectures()
{
    // The profile already lists one shop, to show that creation appends to the list instead of
    // replacing it.
    m_env->semer(QStringLiteral("utilisateurs/") + m_uid,
                 Carte{{QStringLiteral("boutiques_ids"), Liste{Valeur(QStringLiteral("ancienne"))}}});
    const HorlogeFixe horloge(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
    BoutiqueRepository depot(m_env->kit().documents(), horloge);
    NouvelleBoutique b;
    b.nom = QStringLiteral("Chez Awa");
    b.secteurId = QStringLiteral("s1");
    b.deviseCode = QStringLiteral("XAF");
    b.langue = QStringLiteral("fr");
    b.paysNom = QStringLiteral("Cameroun");
    b.paysCode = QStringLiteral("CM");
    b.proprietaireUid = m_uid;
    const QString id = attendre(depot.creerBoutique(b));
    QCOMPARE(id.size(), 20);
    const Valeur ids =
        m_env->lireStocke(QStringLiteral("utilisateurs/") + m_uid)->valeur(QStringLiteral("boutiques_ids"));
    // Order matters in this comparison: the earlier id stays first and the new one follows.
    QCOMPARE(ids, Valeur(Liste{Valeur(QStringLiteral("ancienne")), Valeur(id)}));

    const QDateTime creation = attendre(depot.lireDateCreation(id));
    // The server's commit time.
    QVERIFY(qAbs(creation.secsTo(m_env->backend().horlogeDocuments().maintenant().versQDateTimeLocale())) <
            60);
    // Without the field (or the document): the clock's time.
    m_env->semer(QStringLiteral("boutiques/sans-date"),
                 Carte{{QStringLiteral("proprietaire_uid"), m_uid},
                       {QStringLiteral("membres_ids"), Liste{Valeur(m_uid)}}});
    QCOMPARE(attendre(depot.lireDateCreation(QStringLiteral("sans-date"))), horloge.maintenantDateTime());

    // "ancienne" is only an id in the profile, with no shop document, so two shops are listed: the
    // new one and "sans-date".
    const QList<AppBoutiqueResume> boutiques = attendre(depot.listerBoutiquesDuProprietaire(m_uid));
    QCOMPARE(boutiques.size(), 2);
    QStringList noms;
    // Brackets mark the shop that was not created here, whose missing name reads "Boutique".
    // Sorting removes any dependence on the listing order.
    for (const AppBoutiqueResume& r : boutiques)
        noms.append(r.id == id ? r.nom : QStringLiteral("[%1]").arg(r.nom));
    noms.sort();
    QCOMPARE(noms, (QStringList{QStringLiteral("Chez Awa"), QStringLiteral("[Boutique]")}));
}

QTEST_GUILESS_MAIN(TestBoutiqueRepository)
#include "test_boutique_repository.moc"
