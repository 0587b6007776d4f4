/*
 * Checks how backend refusals become French sentences and how token maps are read, with no backend
 * and no application object. The translation test runs once per table row, each giving a status,
 * the server's message and the sentence expected. The two reading tests pass hand-made maps to
 * depuisMap: the listed token replaces wrong types with defaults, while the created token throws
 * when its secret is unusable. The text form is then compared in full, so a field added to it has
 * to be considered here.
 */
#include <QTest>

#include "app/domain/entities/app_jeton_sur_place.h"
#include "platform/values/valeur.h"

// On-site tokens as the backend gives them, and the texts of its refusals.
class TestJetonSurPlace final : public QObject
{
    Q_OBJECT

private slots:
    void traduction_data();
    void traduction();
    void jetonListe();
    void jetonCree();
};

void TestJetonSurPlace::traduction_data()
{
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("texte");
    // Shared by the two spellings of the same status below, which must give the same sentence:
    // case is ignored, and underscores and dashes are equivalent.
    const QString refus = QStringLiteral("Vous n'avez pas le droit d'effectuer cette action. Elle est "
                                         "réservée au propriétaire de la boutique.");
    // The message "x" must not show through, since this status has a sentence of its own.
    QTest::newRow("capitales et soulignés") << "PERMISSION_DENIED"
                                            << "x" << refus;
    QTest::newRow("minuscules et tirets") << "permission-denied"
                                          << "" << refus;
    // A message made of spaces counts as missing, so the standard sentence is used.
    QTest::newRow("précondition sans message") << "failed-precondition"
                                               << "  "
                                               << "Action impossible dans l'état actuel.";
    // For a failed precondition the server's own message is shown, with the surrounding spaces
    // removed.
    QTest::newRow("précondition avec message") << "FAILED_PRECONDITION"
                                               << " Maximum atteint. "
                                               << "Maximum atteint.";
    QTest::newRow("argument sans message") << "invalid-argument"
                                           << ""
                                           << "Information invalide. Vérifiez votre saisie.";
    QTest::newRow("introuvable") << "NOT_FOUND"
                                 << ""
                                 << "Élément introuvable. Actualisez la liste puis réessayez.";
    QTest::newRow("non authentifié") << "unauthenticated"
                                     << ""
                                     << "Connexion requise. Reconnectez-vous puis réessayez.";
    // A timeout is presented as a connection problem, with different advice from the sign-in case
    // above although both start alike.
    QTest::newRow("délai") << "DEADLINE_EXCEEDED"
                           << ""
                           << "Connexion requise. Vérifiez votre connexion internet puis réessayez.";
    // A status outside the known ones gives the general sentence, and the technical message is not
    // shown to the user.
    QTest::newRow("HTTP 500") << "http-500"
                              << "Erreur HTTP 500"
                              << "Une erreur est survenue. Réessayez dans un instant.";
}

void TestJetonSurPlace::traduction()
{
    QFETCH(QString, statut);
    QFETCH(QString, message);
    QFETCH(QString, texte);
    QCOMPARE(traduireErreurSurPlace(statut, message), texte);
}

void TestJetonSurPlace::jetonListe()
{
    // Each value has the wrong type for its field, except the count, which is a number but not a
    // whole one. Nothing throws: each field falls back by itself.
    const AppJetonSurPlace faux = AppJetonSurPlace::depuisMap(Carte{{"jetonId", 4},
                                                                    {"libelle", true},
                                                                    {"actif", "true"},
                                                                    {"date_creation", "hier"},
                                                                    {"nb_utilisations", 3.7}});
    QCOMPARE(faux.jetonId, QString());
    QCOMPARE(faux.libelle, QString());
    QVERIFY(!faux.actif);
    QCOMPARE(faux.dateCreation, std::nullopt);
    // The fraction is cut off: 3.7 gives 3, where rounding would give 4.
    QCOMPARE(faux.nbUtilisations, 3);
    const AppJetonSurPlace juste = AppJetonSurPlace::depuisMap(Carte{
        {"jetonId", "j1"}, {"actif", true}, {"date_creation", 1'700'000'000'000}, {"nb_utilisations", "2"}});
    QVERIFY(juste.actif);
    QCOMPARE(juste.dateCreation->toMSecsSinceEpoch(), 1'700'000'000'000);
    // A number sent as text is not parsed, so "2" reads as 0.
    QCOMPARE(juste.nbUtilisations, 0);
}

// The secret is required and never appears in the text form.
void TestJetonSurPlace::jetonCree()
{
    // A null value, an empty text and a number are each refused. Unlike in the list, no default
    // would be usable here, so the reading throws.
    for (const Valeur& jeton : {Valeur(), Valeur(""), Valeur(12)})
        QVERIFY_THROWS_EXCEPTION(SurPlaceException,
                                 AppJetonCree::depuisMap(Carte{{"jetonId", "j1"}, {"jeton", jeton}}));
    const AppJetonCree cree =
        AppJetonCree::depuisMap(Carte{{"jetonId", "j1"},
                                      {"jeton", "SECRET-abc"},
                                      {"lienComplet", "https://x/b/y/sur-place#jeton=SECRET-abc"}});
    // The link is masked as well as the token, because it carries the same secret after the #
    // sign.
    QCOMPARE(cree.texte(), QStringLiteral("AppJetonCree(jetonId: j1, jeton: ***, lienComplet: ***)"));
    // An empty link is stored as absent, and the text form says so instead of printing asterisks,
    // which would suggest that a link exists.
    const AppJetonCree sansLien =
        AppJetonCree::depuisMap(Carte{{"jetonId", "j2"}, {"jeton", "SECRET"}, {"lienComplet", ""}});
    QCOMPARE(sansLien.lienComplet, std::nullopt);
    QCOMPARE(sansLien.texte(), QStringLiteral("AppJetonCree(jetonId: j2, jeton: ***, lienComplet: absent)"));
}

QTEST_APPLESS_MAIN(TestJetonSurPlace)
#include "test_jeton_sur_place.moc"
