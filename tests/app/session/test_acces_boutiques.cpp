/*
 * Checks, against the in-process backend, what a user sees of their shops: permissions, employees,
 * accessible shops and activity markers. The tests share one session; those that need an account
 * create their own, seed documents straight into the store, read them through a Conteneur's
 * providers or a repository, then sign out. Results that arrive through the event loop are awaited
 * with attendre or the QTRY macros. Some tests override the profile provider, which sets the
 * profile apart from what the store holds.
 */
#include <QDate>
#include <QRegularExpression>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/boutiques_accessibles_providers.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/session/activite_boutique.h"
#include "app/core/utils/shell/marqueurs_activite.h"
#include "app/data/repositories/boutique/employe_repository.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "session_backend.h"
#include "tests/platform/attente_erreur.h"

namespace
{

Liste textes(const QStringList& valeurs)
{
    Liste l;
    for (const QString& v : valeurs)
        l.emplace_back(v);
    return l;
}

QStringList textesDe(const Valeur& v)
{
    QStringList t;
    for (const Valeur& e : v.liste())
        t.append(e.versTexte());
    return t;
}

// Builds the nested map that the employee document stores: with true, "caisse" holds "creer_vente"
// set to true.
Carte permissionsCaisse(bool creerVente)
{
    return Carte{{QStringLiteral("caisse"), Carte{{QStringLiteral("creer_vente"), creerVente}}}};
}

// Replaces the profile by a constant one. It changes only what the container believes: the account
// signed in on the kit stays the same.
Surcharge profilFixe(const AppUserProfile& profil)
{
    return currentUserProfileProvider.surchargerPar(
        [profil](Ref&) { return Flux<std::optional<AppUserProfile>>::valeur(profil); });
}

} // namespace

class TestAccesBoutiques final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void permissionsSelonProfilEtBoutique();
    void employesDeLaBoutique();
    void boutiquesAccessibles();
    void boutiquesAccessiblesSansBoutiques();
    void marqueursActivite();
    void marqueursActiviteDuProvider();

private:
    // Shared by all the tests, and its store keeps their documents. Shop ids therefore contain the
    // uid of the account made by the test, which keeps one test's data out of another's.
    std::unique_ptr<SessionBackend> m_s;
};

void TestAccesBoutiques::initTestCase()
{
    m_s = std::make_unique<SessionBackend>();
}

// Follows one employee document through its states (granted, refused, deleted) with a single
// container, then repeats the read as an owner in a second one.
void TestAccesBoutiques::permissionsSelonProfilEtBoutique()
{
    const QString uid = m_s->connecterNouveauCompte();
    const QString boutique = QStringLiteral("perm-") + uid;
    // A member as well, so that the shop stays readable once the employee document is gone.
    m_s->semer(QStringLiteral("boutiques/") + boutique,
               Carte{{QStringLiteral("membres_ids"), textes({uid})}});
    m_s->semer(QStringLiteral("boutiques/%1/employes/%2").arg(boutique, uid),
               Carte{{QStringLiteral("uid"), uid},
                     {QStringLiteral("boutiques_ids"), textes({boutique})},
                     {QStringLiteral("permissions"), permissionsCaisse(true)}});
    Conteneur c;
    // The employee's map only once a shop is active.
    QCOMPARE(attendre(c.attendre(currentUserProfileProvider))->typeCompte, AppTypeCompte::employe);
    // The document already grants creer_vente, so the empty map here comes from the lack of an
    // active shop.
    QCOMPARE(attendre(c.attendre(currentPermissionsProvider)), Carte());
    c.ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    c.propager();
    // A value not yet loaded falls back to the empty map, which differs from the expected one, so
    // the wait goes on until the real map arrives.
    QTRY_COMPARE(c.lire(currentPermissionsProvider).valeur().value_or(Carte()), permissionsCaisse(true));

    // Followed live; a removed document gives an empty map.
    m_s->semer(
        QStringLiteral("boutiques/%1/employes/%2").arg(boutique, uid),
        Carte{{QStringLiteral("uid"), uid}, {QStringLiteral("permissions"), permissionsCaisse(false)}});
    QTRY_COMPARE(c.lire(currentPermissionsProvider).valeur().value_or(Carte()), permissionsCaisse(false));
    m_s->effacer(QStringLiteral("boutiques/%1/employes/%2").arg(boutique, uid));
    // The fallback is deliberately not empty here: a value that is missing could otherwise pass
    // for the empty map that the test waits for.
    QTRY_COMPARE(c.lire(currentPermissionsProvider).valeur().value_or(permissionsCaisse(true)), Carte());

    // An owner's map is empty whatever the shop holds.
    Conteneur proprietaire({profilFixe(AppUserProfile::depuisProprietaire(uid, Carte()))});
    // A separate container, so that the profile override does not touch the one that reads the
    // real profile.
    proprietaire.ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    QCOMPARE(attendre(proprietaire.attendre(currentPermissionsProvider)), Carte());
    m_s->deconnecter();
}

void TestAccesBoutiques::employesDeLaBoutique()
{
    const QString uid = m_s->connecterNouveauCompte();
    const QString boutique = QStringLiteral("liste-") + uid;
    m_s->semer(QStringLiteral("boutiques/%1/employes/%2").arg(boutique, uid),
               Carte{{QStringLiteral("uid"), uid}, {QStringLiteral("nom"), QStringLiteral("Awa")}});
    // This employee has no uid field, and the list must still give it.
    m_s->semer(QStringLiteral("boutiques/%1/employes/autre").arg(boutique),
               Carte{{QStringLiteral("nom"), QStringLiteral("Ben")}});
    Conteneur c;
    EmployeRepository& depot = *c.lire(employeRepositoryProvider);
    // Listened to as the screens do (the subscriptions are not stopped from inside a delivery).
    QList<AppEmploye> employes;
    // The callbacks write to locals by reference; those are declared before their subscription, so
    // they are destroyed after it.
    Abonnement liste =
        depot.ecouterEmployesDeBoutique(boutique).ecouter([&](const QList<AppEmploye>& l) { employes = l; });
    QTRY_COMPARE(employes.size(), 2);
    QStringList noms;
    for (const AppEmploye& e : employes)
        noms.append(e.nom);
    // Sorted so that the check does not depend on the order in which the documents are delivered.
    noms.sort();
    QCOMPARE(noms, (QStringList{"Awa", "Ben"}));

    // Starts false so that only a delivery without an employee sets it; a stream that has said
    // nothing yet does not count as a missing document.
    bool absentVu = false;
    Abonnement absent = depot.ecouterEmploye(boutique, QStringLiteral("absent"))
                            .ecouter([&](const std::optional<AppEmploye>& e) { absentVu = !e; });
    QTRY_VERIFY(absentVu);

    // A document of the wrong shape is a passing error of the one stream, and left out of the list,
    // whose other documents keep coming; once corrected, both streams give it again.
    std::optional<QString> nom;
    std::exception_ptr erreur;
    std::exception_ptr fin;
    // Two error callbacks are kept apart: the second argument records into fin, the last into
    // erreur. The bad document must reach erreur alone, and fin must still be null at the end.
    Abonnement un =
        depot.ecouterEmploye(boutique, uid)
            .ecouter(
                [&](const std::optional<AppEmploye>& e) { nom = e ? std::optional(e->nom) : std::nullopt; },
                [&](std::exception_ptr e) { fin = e; }, {}, [&](std::exception_ptr e) { erreur = e; });
    QTRY_COMPARE(nom, std::optional<QString>(QStringLiteral("Awa")));
    // Must be set before the write that causes the warning. Qt Test also fails the test if the
    // expected message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Document illisible ignoré .+")));
    // The name is a number where a text is expected, which makes the document unreadable as an
    // employee.
    m_s->semer(QStringLiteral("boutiques/%1/employes/%2").arg(boutique, uid),
               Carte{{QStringLiteral("nom"), 12}});
    QTRY_VERIFY(erreur);
    // Rethrowing the stored pointer is how the test gets at the type of the error.
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, std::rethrow_exception(erreur));
    QTRY_COMPARE(employes.size(), 1);
    QCOMPARE(employes.constFirst().nom, QStringLiteral("Ben"));
    m_s->semer(QStringLiteral("boutiques/%1/employes/%2").arg(boutique, uid),
               Carte{{QStringLiteral("uid"), uid}, {QStringLiteral("nom"), QStringLiteral("Awa B.")}});
    // The corrected name differs from the first one: the error callback leaves nom at "Awa", so
    // waiting for that same text would succeed without a new delivery.
    QTRY_COMPARE(nom, std::optional<QString>(QStringLiteral("Awa B.")));
    QTRY_COMPARE(employes.size(), 2);
    QVERIFY(!fin);
    m_s->deconnecter();
}

// Gives the profile four shops, one for each outcome: named, missing, refused and unnamed. Two
// must be listed and one counted as refused.
void TestAccesBoutiques::boutiquesAccessibles()
{
    const QString uid = m_s->connecterNouveauCompte();
    const QString lisible = QStringLiteral("a-") + uid;
    const QString absente = QStringLiteral("b-") + uid;
    const QString refusee = QStringLiteral("c-") + uid;
    const QString sansNom = QStringLiteral("d-") + uid;
    m_s->semer(QStringLiteral("boutiques/") + lisible,
               Carte{{QStringLiteral("proprietaire_uid"), uid},
                     {QStringLiteral("nom_enc"), QStringLiteral("Chez Awa")}});
    // The user is an employee of a shop whose document is gone: readable, missing, skipped.
    m_s->semer(QStringLiteral("boutiques/%1/employes/%2").arg(absente, uid),
               Carte{{QStringLiteral("uid"), uid}});
    // The document exists but belongs to someone else, and the user is neither member nor
    // employee, so the read is refused even though the profile lists the shop.
    m_s->semer(QStringLiteral("boutiques/") + refusee,
               Carte{{QStringLiteral("proprietaire_uid"), QStringLiteral("autre")}});
    // Readable through membership, but without a name: the summary must fall back to "Boutique".
    m_s->semer(QStringLiteral("boutiques/") + sansNom, Carte{{QStringLiteral("membres_ids"), textes({uid})}});

    AppUserProfile profil = AppUserProfile::depuisProprietaire(uid, Carte());
    profil.boutiquesIds = {sansNom, absente, refusee, lisible};
    Conteneur c({profilFixe(profil)});
    const BoutiquesAccessibles resultat = attendre(c.attendre(accessibleBoutiquesDetailProvider));
    // The missing shop is not counted: of four ids, one is refused, one skipped and two returned.
    QCOMPARE(resultat.nombreRefusees, 1);
    const QList<AppBoutiqueResume> attendues = {{sansNom, QStringLiteral("Boutique")},
                                                {lisible, QStringLiteral("Chez Awa")}};
    QCOMPARE(resultat.boutiques, attendues);
    // The simpler provider must give the same shops, without the refused count.
    QCOMPARE(attendre(c.attendre(accessibleBoutiquesProvider)), attendues);
    m_s->deconnecter();
}

// Covers a profile given no shop ids by the test, then no profile at all. Both must complete with
// an empty result instead of failing or waiting, and neither needs a sign-in.
void TestAccesBoutiques::boutiquesAccessiblesSansBoutiques()
{
    Conteneur c(
        {profilFixe(AppUserProfile::administrateur(QStringLiteral("admin"), AppTypeCompte::supraAdmin))});
    QCOMPARE(attendre(c.attendre(accessibleBoutiquesDetailProvider)), BoutiquesAccessibles());
    Conteneur personne({currentUserProfileProvider.surchargerPar(
        [](Ref&) { return Flux<std::optional<AppUserProfile>>::valeur(std::nullopt); })});
    QCOMPARE(attendre(personne.attendre(accessibleBoutiquesDetailProvider)), BoutiquesAccessibles());
}

void TestAccesBoutiques::marqueursActivite()
{
    const QString uid = m_s->connecterNouveauCompte();
    const QString boutique = QStringLiteral("activite-") + uid;
    const QString chemin = QStringLiteral("boutiques/") + boutique;
    // A fixed day, passed to the function as an argument, keeps the expected dates the same
    // whenever the test runs.
    const QDate aujourdhui(2026, 3, 7);
    QStringList jours;
    // Gives the 60 days before today, oldest first: 2026-01-06 to 2026-03-06.
    for (int i = 60; i >= 1; --i)
        jours.append(texteJourActivite(aujourdhui.addDays(-i)));
    // Swaps the two ends, so 2026-03-06 comes first and 2026-01-06 last.
    jours.swapItemsAt(0, 59); // left unsorted by another writer
    m_s->semer(chemin, Carte{{QStringLiteral("proprietaire_uid"), uid},
                             {QStringLiteral("membres_ids"), textes({uid})},
                             {QStringLiteral("jours_actifs_recents"), textes(jours)}});
    Conteneur c;
    BaseDocuments& base = m_s->kit().documents();

    // 61 dates: the oldest is dropped, today's is last.
    attendre(enregistrerActiviteBoutique(base, boutique, aujourdhui));
    // Read from the store and not through the kit, so the checks bear on what was really written.
    const Carte apres = m_s->lireStocke(chemin).value();
    const QStringList gardes = textesDe(apres.valeur(QStringLiteral("jours_actifs_recents")));
    QCOMPARE(gardes.size(), 60);
    // Adding 2026-03-07 makes 61 dates; without 2026-01-06, the first one left is 2026-01-07.
    QCOMPARE(gardes.first(), texteJourActivite(aujourdhui.addDays(-59)));
    QCOMPARE(gardes.last(), QStringLiteral("2026-03-07"));
    const Valeur premiereConnexion = apres.valeur(QStringLiteral("derniere_connexion"));
    QVERIFY(premiereConnexion.estHorodatage());

    // The same day again: only derniere_connexion moves.
    QTest::qWait(5);
    attendre(enregistrerActiviteBoutique(base, boutique, aujourdhui));
    const Carte encore = m_s->lireStocke(chemin).value();
    // Compares the whole lists, so a repeated day may neither add an entry nor change the order.
    QCOMPARE(encore.valeur(QStringLiteral("jours_actifs_recents")),
             apres.valeur(QStringLiteral("jours_actifs_recents")));
    QVERIFY(premiereConnexion.versHorodatage() <
            encore.valeur(QStringLiteral("derniere_connexion")).versHorodatage());

    // A missing document is ignored without a failure and not created.
    attendre(enregistrerActiviteBoutique(base, QStringLiteral("absente-") + uid, aujourdhui));
    QVERIFY(!m_s->lireStocke(QStringLiteral("boutiques/absente-") + uid));
    m_s->deconnecter();
}

// Checks that the provider records activity by itself: nothing while no shop is active, then
// today's date once one is chosen.
void TestAccesBoutiques::marqueursActiviteDuProvider()
{
    const QString uid = m_s->connecterNouveauCompte();
    const QString boutique = QStringLiteral("fournisseur-") + uid;
    const QString chemin = QStringLiteral("boutiques/") + boutique;
    m_s->semer(chemin, Carte{{QStringLiteral("proprietaire_uid"), uid},
                             {QStringLiteral("membres_ids"), textes({uid})}});
    Conteneur c;
    // The subscription is there to make the provider run; the value it delivers carries no
    // information.
    Abonnement garde = c.ecouter(enregistrerActiviteBoutiqueProvider, [](const std::monostate&) {});
    // An absence cannot be waited for with QTRY, so a fixed delay gives an unwanted write the time
    // to appear.
    QTest::qWait(200);
    QVERIFY(!m_s->lireStocke(chemin)->contient(QStringLiteral("derniere_connexion")));

    c.ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    // The day comes from the container's clock, as this test passes no date of its own.
    const QString aujourdhui = texteJourActivite(c.lire(horlogeProvider)->maintenantDateTime().date());
    // The macro evaluates its expression again at each try, so the store is read afresh until the
    // write lands.
    QTRY_COMPARE(textesDe(m_s->lireStocke(chemin)->valeur(QStringLiteral("jours_actifs_recents"))),
                 QStringList{aujourdhui});
    m_s->deconnecter();
}

// No widget is used here, so an application object without a GUI is enough to run the event loop.
QTEST_GUILESS_MAIN(TestAccesBoutiques)
#include "test_acces_boutiques.moc"
