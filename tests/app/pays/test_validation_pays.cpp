/*
 * Checks the validation of a country form, which returns the message of the first rule broken, or
 * nothing when the entry is valid. Each row describes one entry as plain texts; the test method
 * builds the form from it and runs it against a fixed set of existing codes and known currencies.
 * The rows first break one rule at a time, then several at once to pin down the order of the
 * rules.
 */
#include <QTest>

#include "app/domain/pays/validation_pays.h"

namespace
{

// The messages are compared in full, so rewording one in the validation means changing it here
// too.
const QString msgCode = QStringLiteral("Le code doit contenir exactement 2 lettres majuscules (ex. CM).");
const QString msgExiste = QStringLiteral("Ce code existe déjà dans le référentiel.");
const QString msgNom = QStringLiteral("Le nom est requis.");
const QString msgIndicatif =
    QStringLiteral("L'indicatif doit être de la forme +237 (le signe + puis 1 à 4 chiffres).");
const QString msgLangue = QStringLiteral("La langue doit être un code court en minuscules (ex. fr).");
const QString msgDevise = QStringLiteral("Cette devise n'existe pas dans le catalogue des devises.");

} // namespace

class TestValidationPays final : public QObject
{
    Q_OBJECT

private slots:
    void validerPays_data();
    void validerPays();
};

void TestValidationPays::validerPays_data()
{
    QTest::addColumn<bool>("creation");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("indicatif");
    QTest::addColumn<QString>("langue");
    QTest::addColumn<QString>("devise");  // "-" = none chosen
    QTest::addColumn<QString>("attendu"); // "" = valid

    // Takes char literals to keep the rows short and decodes them as UTF-8. An expected text given
    // as {} is a null string, which compares equal to the empty one used for a valid entry.
    auto ligne = [](const char* cas, bool creation, const char* code, const char* nom, const char* indicatif,
                    const char* langue, const char* devise, const QString& attendu) {
        QTest::newRow(cas) << creation << QString::fromUtf8(code) << QString::fromUtf8(nom)
                           << QString::fromUtf8(indicatif) << QString::fromUtf8(langue)
                           << QString::fromUtf8(devise) << attendu;
    };

    ligne("valide", true, "KE", "Kenya", "+254", "en", "-", {});
    ligne("valide, devise connue", true, "KE", "Kenya", "+254", "en", "XAF", {});
    // An empty currency text is accepted like an absent one and is not looked up in the catalogue.
    ligne("devise vide = aucune", true, "KE", "Kenya", "+254", "en", "", {});
    ligne("code minuscule", true, "cm", "Cameroun", "+237", "fr", "-", msgCode);
    ligne("code de 3 lettres", true, "CMR", "Cameroun", "+237", "fr", "-", msgCode);
    ligne("code avec chiffre", true, "C1", "Cameroun", "+237", "fr", "-", msgCode);
    // A pattern closed by $ would let this through, because $ also matches just before a final
    // line feed. The whole text has to be matched.
    ligne("code suivi d'un saut de ligne", true, "KE\n", "Kenya", "+254", "en", "-", msgCode);
    ligne("code existant", true, "CM", "Cameroun", "+237", "fr", "-", msgExiste);
    // The code is checked on creation only, so when editing neither a badly formed code nor one
    // that already exists is refused.
    ligne("modification: code non verifie", false, "cm", "Cameroun", "+237", "fr", "-", {});
    ligne("modification: code existant admis", false, "CM", "Cameroun", "+237", "fr", "-", {});
    ligne("nom de blancs", true, "KE", "   ", "+254", "en", "-", msgNom);
    ligne("indicatif sans plus", true, "KE", "Kenya", "254", "en", "-", msgIndicatif);
    ligne("indicatif de 5 chiffres", true, "KE", "Kenya", "+12345", "en", "-", msgIndicatif);
    // The shortest prefix allowed, one digit; the row with five digits above is just past the
    // upper limit of four.
    ligne("indicatif +1", true, "US", "Etats-Unis", "+1", "en", "-", {});
    ligne("indicatif avec blanc", true, "KE", "Kenya", "+25 4", "en", "-", msgIndicatif);
    ligne("langue majuscule", true, "KE", "Kenya", "+254", "FR", "-", msgLangue);
    ligne("langue d'une lettre", true, "KE", "Kenya", "+254", "f", "-", msgLangue);
    // Three lower-case letters still count as a short code, whereas a single letter is refused.
    ligne("langue de 3 lettres", true, "KE", "Kenya", "+254", "fra", "-", {});
    ligne("devise inconnue", true, "KE", "Kenya", "+254", "en", "KES", msgDevise);
    // The first failing check wins.
    ligne("tout faux: le code d'abord", true, "k", "", "1", "X", "KES", msgCode);
    // From here each row satisfies the rule that won just before, so the next one shows. CM is
    // well formed but taken; leaving creation skips both code rules and reveals the name; a name
    // reveals the prefix; and +1 reveals the language, which still comes before the unknown
    // currency.
    ligne("existant et nom vide: existant", true, "CM", "", "1", "X", "KES", msgExiste);
    ligne("nom et indicatif faux: nom", false, "", "", "1", "X", "KES", msgNom);
    ligne("indicatif et langue faux: indicatif", false, "", "Kenya", "1", "X", "KES", msgIndicatif);
    ligne("langue et devise fausses: langue", false, "", "Kenya", "+1", "X", "KES", msgLangue);
}

void TestValidationPays::validerPays()
{
    QFETCH(bool, creation);
    QFETCH(QString, code);
    QFETCH(QString, nom);
    QFETCH(QString, indicatif);
    QFETCH(QString, langue);
    QFETCH(QString, devise);
    QFETCH(QString, attendu);

    const SaisiePays saisie{code, nom, indicatif, langue,
                            devise == QStringLiteral("-") ? std::nullopt : std::optional(devise)};
    // The leading :: is required, because inside this class the plain name means the test slot,
    // which hides the free function. CM and SN are the existing codes, XAF and EUR the known
    // currencies, which is why KES is refused above.
    const std::optional<QString> message = ::validerPays(saisie, creation, {"CM", "SN"}, {"XAF", "EUR"});
    QCOMPARE(message.value_or(QString()), attendu);
}

QTEST_APPLESS_MAIN(TestValidationPays)
#include "test_validation_pays.moc"
