/*
 * Checks the platform message record and its repository, first on in-memory field maps, then
 * against the backend of a test shop environment. The two table-driven pairs feed maps to the
 * record's reader, one for defaults and older fields, the other for wrong types that must throw.
 * The stream test seeds documents, compares the ids each stream gives, then creates and edits
 * through the repository and reads the stored fields back. The rules test signs in an ordinary
 * owner, then an administrator, and compares the refusal code of each forbidden write. Both
 * backend tests build their own environment, and within each the steps depend on the ones before.
 */
#include <QTest>

#include "app/core/models/app_information_plateforme.h"
#include "app/core/repositories/informations/informations_plateforme_repository.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/attente_erreur.h"

namespace
{

// Gives 09:00 UTC on a day of April 2026, so a larger day means a newer message. With fixed dates
// the expected order can be written out by hand: date(4) comes before date(1) when the newest is
// first.
Valeur date(int jour)
{
    return Horodatage::depuisQDateTime(QDateTime(QDate(2026, 4, jour), QTime(9, 0), Qt::UTC));
}

// Keeps the order of the list, so comparing its result checks the sorting as well as which
// messages are there.
QStringList ids(const QList<AppInformationPlateforme>& informations)
{
    QStringList liste;
    for (const AppInformationPlateforme& i : informations)
        liste.append(i.id);
    return liste;
}

// Runs the task to its end and turns the outcome into a value: nullopt when it succeeded, the code
// of an ErreurCloud, or "autre" for another exception. A comparison with "permission-denied"
// therefore fails both when the write went through and when it failed for an unrelated reason.
std::optional<QString> codeRefus(QCoro::Task<> tache)
{
    const ErreurCapturee e = QCoro::waitFor(erreurDe(std::move(tache)));
    if (!e.exception)
        return std::nullopt;
    // The captured exception can only be told apart by throwing it again and catching it by type.
    try {
        std::rethrow_exception(e.exception);
    } catch (const ErreurCloud& erreur) {
        return erreur.code();
    } catch (...) {
        return QStringLiteral("autre");
    }
}

} // namespace

// The message record, and the repository and the access rules on the real backend.
class TestInformationsPlateforme final : public QObject
{
    Q_OBJECT

private slots:
    void lecture_data();
    void lecture();
    void typesRefuses_data();
    void typesRefuses();
    void fluxEtEcritures();
    void regles();
};

void TestInformationsPlateforme::lecture_data()
{
    QTest::addColumn<Carte>("donnees");
    QTest::addColumn<QStringList>("secteurs");
    QTest::addColumn<QStringList>("modules");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("actif");
    // With no fields at all, the record falls back to type "annonce" and to active.
    QTest::newRow("vide") << Carte() << QStringList() << QStringList() << "annonce" << true;
    QTest::newRow("ancien secteur") << Carte{{"secteur_activite_id", "s1"}} << QStringList{"s1"}
                                    << QStringList() << "annonce" << true;
    // An empty older sector counts as no sector: the list must be empty, not hold one empty text.
    QTest::newRow("ancien secteur vide")
        << Carte{{"secteur_activite_id", ""}} << QStringList() << QStringList() << "annonce" << true;
    // When both forms are present the list wins and "s1" is ignored. The number 3 in it is read as
    // the text "3", and the older single module becomes a list of one.
    QTest::newRow("la liste d'abord")
        << Carte{{"secteurs_activite_ids", Liste{"a", 3}},
                 {"secteur_activite_id", "s1"},
                 {"module_concerne", "stock"},
                 {"type", "formation"},
                 {"actif", false}}
        << QStringList{"a", "3"} << QStringList{"stock"} << "formation" << false;
}

void TestInformationsPlateforme::lecture()
{
    QFETCH(Carte, donnees);
    QFETCH(QStringList, secteurs);
    QFETCH(QStringList, modules);
    QFETCH(QString, type);
    QFETCH(bool, actif);
    const AppInformationPlateforme i =
        AppInformationPlateforme::depuisFirestore(QStringLiteral("i1"), donnees);
    QCOMPARE(i.secteursActiviteIds, secteurs);
    QCOMPARE(i.modulesConcernes, modules);
    QCOMPARE(i.type, type);
    QCOMPARE(i.actif, actif);
    // The training flag must follow from the type alone, in each row of the table.
    QCOMPARE(i.estFormation(), type == QStringLiteral("formation"));
}

void TestInformationsPlateforme::typesRefuses_data()
{
    QTest::addColumn<Carte>("donnees");
    QTest::newRow("titre nombre") << Carte{{"titre", 42}};
    QTest::newRow("lien liste") << Carte{{"lien_externe", Liste{"x"}}};
    // One element that is not text is enough to refuse the whole audience list, unlike the sector
    // list above, where a number is converted.
    QTest::newRow("public non texte") << Carte{{"public_cible", Liste{"boutique", 1}}};
    QTest::newRow("date texte") << Carte{{"date_publication", "2026-04-01"}};
    QTest::newRow("actif texte") << Carte{{"actif", "oui"}};
}

void TestInformationsPlateforme::typesRefuses()
{
    QFETCH(Carte, donnees);
    QVERIFY_THROWS_EXCEPTION(ErreurValeur,
                             AppInformationPlateforme::depuisFirestore(QStringLiteral("i1"), donnees));
}

void TestInformationsPlateforme::fluxEtEcritures()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    const QString admin = s.connecterNouveauCompte(Carte{{"admin_delegue", true}});
    InformationsPlateformeRepository depot(s.kit().documents());
    // Carries the older single sector and module fields, which the edit further down must replace
    // with lists.
    s.semer(QStringLiteral("informations_plateforme/ancienne"), Carte{{"titre", "Ancienne"},
                                                                      {"type", "annonce"},
                                                                      {"actif", true},
                                                                      {"date_publication", date(1)},
                                                                      {"secteur_activite_id", "s1"},
                                                                      {"module_concerne", "stock"}});
    // The next three documents each lack one field, to show what a missing field does to the
    // selection and to the order.
    s.semer(QStringLiteral("informations_plateforme/sansActif"),
            Carte{{"type", "annonce"}, {"date_publication", date(3)}});
    s.semer(QStringLiteral("informations_plateforme/sansType"),
            Carte{{"actif", true}, {"date_publication", date(4)}});
    s.semer(QStringLiteral("informations_plateforme/sansDate"),
            Carte{{"type", "mise_a_jour"}, {"actif", true}});
    s.semer(QStringLiteral("informations_plateforme/formation"),
            Carte{{"type", "formation"}, {"actif", true}, {"date_publication", date(2)}});

    // Only "ancienne" and "sansDate" have both actif true and a type other than training.
    // "sansActif" and "sansType" are left out because the field itself is missing, and the message
    // with no date comes last.
    QCOMPARE(ids(attendre(depot.ecouterInformationsActives().premier())),
             (QStringList{"ancienne", "sansDate"}));
    QCOMPARE(ids(attendre(depot.ecouterFormationsActives().premier())), QStringList{"formation"});
    const QList<AppInformationPlateforme> toutes = attendre(depot.ecouterToutesLesInformations().premier());
    // Newest first: days 4, 3, 2 and 1, then the one without a date.
    QCOMPARE(ids(toutes), (QStringList{"sansType", "sansActif", "formation", "ancienne", "sansDate"}));
    // "sansActif" reads as active although the active stream left it out: the default applies when
    // a document is read, not when it is selected. The same holds for the type of "sansType"
    // below.
    QVERIFY(toutes[1].actif);
    QCOMPARE(toutes[0].type, QStringLiteral("annonce"));

    // A create is published now and active; an edit keeps the date and turns the older fields into lists.
    attendre(
        depot.creerInformation(admin, {"Nouvelle", "Texte", "annonce", std::nullopt, {"boutique"}, {}, {}}));
    const QList<AppInformationPlateforme> apres = attendre(depot.ecouterInformationsActives().premier());
    QCOMPARE(apres.first().titre, QStringLiteral("Nouvelle"));
    QVERIFY(apres.first().datePublication);
    const QString nouvelle = apres.first().id;
    // Reads the stored fields themselves, since the record would hide a missing one behind its
    // defaults.
    const Carte creee = *s.lireStocke(QStringLiteral("informations_plateforme/") + nouvelle);
    QCOMPARE(creee.valeur(QStringLiteral("lien_externe")), Valeur());
    QCOMPARE(creee.valeur(QStringLiteral("actif")), Valeur(true));
    QCOMPARE(creee.valeur(QStringLiteral("auteur_id")), Valeur(admin));

    // The type changes to training, and the last two lists are the sectors and the modules. The
    // input carries no date, so the stored one has to survive the write.
    attendre(depot.modifierInformation(
        admin, QStringLiteral("ancienne"),
        {"Ancienne", "Corps", "formation", QStringLiteral("https://x.fr"), {}, {"s1"}, {"stock"}}));
    // Switched off and on again, the message ends active, which the training stream below needs in
    // order to show it. The two writes must also leave the publication date alone.
    attendre(depot.definirActif(false, admin, QStringLiteral("ancienne")));
    attendre(depot.definirActif(true, admin, QStringLiteral("ancienne")));
    const Carte modifiee = *s.lireStocke(QStringLiteral("informations_plateforme/ancienne"));
    QCOMPARE(modifiee.valeur(QStringLiteral("secteurs_activite_ids")), Valeur(Liste{"s1"}));
    QCOMPARE(modifiee.valeur(QStringLiteral("modules_concernes")), Valeur(Liste{"stock"}));
    QVERIFY(!modifiee.contient(QStringLiteral("secteur_activite_id")));
    QVERIFY(!modifiee.contient(QStringLiteral("module_concerne")));
    QCOMPARE(modifiee.valeur(QStringLiteral("date_publication")), date(1));
    // "ancienne" has joined the trainings through its new type and comes second, as its kept date,
    // day 1, is older than day 2.
    QCOMPARE(ids(attendre(depot.ecouterFormationsActives().premier())),
             (QStringList{"formation", "ancienne"}));
    // An update of a message that does not exist fails.
    QCOMPARE(codeRefus(depot.definirActif(true, admin, QStringLiteral("absente"))),
             std::optional(QStringLiteral("not-found")));

    // A badly typed document fails the stream that carries it.
    s.semer(QStringLiteral("informations_plateforme/illisible"),
            Carte{{"titre", 42}, {"type", "annonce"}, {"actif", true}});
    // The document has actif true and type "annonce", so the active stream selects it. Its numeric
    // title then makes the read throw, and the error reaches whoever waits on the stream.
    QVERIFY(QCoro::waitFor(erreurDe(depot.ecouterInformationsActives().premier())).exception);
}

// Administrators (supra_admin or admin_delegue) create and update, published at the request time and
// active; nobody deletes; other users only read.
void TestInformationsPlateforme::regles()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    env.nouveauProprietaire(QStringLiteral("Boutique"));
    BaseDocuments& d = s.kit().documents();
    InformationsPlateformeRepository depot(d);
    const SaisieInformation saisie{"Titre", "Texte", "annonce", std::nullopt, {}, {}, {}};
    // The account signed in here is a shop owner. The same input and author id are accepted
    // further down for an administrator, so it is the account that decides.
    QCOMPARE(codeRefus(depot.creerInformation(QStringLiteral("u"), saisie)),
             std::optional(QStringLiteral("permission-denied")));
    // The owner may read the messages, and the refused create has left none behind.
    QCOMPARE(attendre(depot.ecouterToutesLesInformations().premier()).size(), 0);

    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    attendre(depot.creerInformation(QStringLiteral("u"), saisie));
    const QString id = attendre(depot.ecouterToutesLesInformations().premier()).first().id;
    const RefDocument document = d.document(QStringLiteral("informations_plateforme/") + id);
    // Even the administrator who has just created the message cannot delete it.
    QCOMPARE(codeRefus(d.supprimer(document)), std::optional(QStringLiteral("permission-denied")));
    // The publication date cannot be moved to a chosen day by writing to the document directly.
    QCOMPARE(codeRefus(d.mettreAJour(document, Carte{{"date_publication", date(1)}})),
             std::optional(QStringLiteral("permission-denied")));
    // Writes the fields directly, without the repository, which would fill in the date and the
    // active flag itself.
    const auto creation = [&d](Carte champs) {
        return d.ajouter(d.collection(QStringLiteral("informations_plateforme")), champs);
    };
    // Adapts a task that returns a reference to the Task<> that codeRefus takes. The result is
    // dropped, while an exception still passes through the co_await.
    const auto sansId = [](QCoro::Task<RefDocument> t) -> QCoro::Task<> { co_await std::move(t); };
    // Refused for its date: a fixed day instead of the time of the request.
    QCOMPARE(
        codeRefus(sansId(creation(Carte{{"titre", "t"}, {"actif", true}, {"date_publication", date(1)}}))),
        std::optional(QStringLiteral("permission-denied")));
    // Here the date is the server time, as required, but the message would start inactive.
    QCOMPARE(codeRefus(sansId(creation(
                 Carte{{"titre", "t"}, {"actif", false}, {"date_publication", Sentinelle::heureServeur()}}))),
             std::optional(QStringLiteral("permission-denied")));
    // Leaving the date out is refused too, so a create cannot skip it.
    QCOMPARE(codeRefus(sansId(creation(Carte{{"titre", "t"}, {"actif", true}}))),
             std::optional(QStringLiteral("permission-denied")));
}

QTEST_MAIN(TestInformationsPlateforme)
#include "test_informations_plateforme.moc"
