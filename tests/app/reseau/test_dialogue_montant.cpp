/*
 * Drives the whole-amount dialog in two ways: built directly, and opened by the coroutine that
 * hands back an optional amount. The tests find the parts by object name, type real keys and click
 * real buttons, then read the outcome from the error label, the dialog's result code and the
 * amount. The data rows pair a lower bound with typed text and the expected error, where an empty
 * error stands for acceptance.
 */
#include <memory>
#include <optional>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/presentation/screens/reseau/dialogue_montant.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "platform/state/tache_detachee.h"

namespace
{

// Looks the field up by object name and uses it unchecked, so the dialog passed in must contain a
// "champMontant".
QLineEdit* saisie(QWidget* dialogue)
{
    return dialogue->findChild<AppTextField*>(QStringLiteral("champMontant"))->saisie();
}

QString erreur(QWidget* dialogue)
{
    auto* champ = dialogue->findChild<AppTextField*>(QStringLiteral("champMontant"));
    auto* l = champ->findChild<QLabel*>(QStringLiteral("erreur"));
    // An empty string covers both a missing label and a hidden one. Visibility depends on the
    // ancestors too, so the dialog must be shown before an error can be read.
    return l && l->isVisible() ? l->text() : QString();
}

} // namespace

// The whole-amount dialog: what may be typed, the lower bound and its two messages, Enter and cancel.
class TestDialogueMontant final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void borneInferieure_data();
    void borneInferieure();
    void chiffresSeulement();
    void ouvertureEtAnnulation();
};

void TestDialogueMontant::borneInferieure_data()
{
    QTest::addColumn<qint64>("minimum");
    QTest::addColumn<QString>("saisi");
    QTest::addColumn<QString>("attendu"); // the error, none when accepted
    // The wording follows the bound: 1 and 500 are named in the message, while 0 has a sentence of
    // its own.
    const QString auMoinsUn = QStringLiteral("Saisissez un nombre entier supérieur ou égal à 1.");
    const QString positif = QStringLiteral("Saisissez un nombre entier positif ou nul.");
    QTest::newRow("min 1, vide") << qint64(1) << QString() << auMoinsUn;
    QTest::newRow("min 1, zéro") << qint64(1) << QStringLiteral("0") << auMoinsUn;
    QTest::newRow("min 1, un") << qint64(1) << QStringLiteral("1") << QString();
    QTest::newRow("min 0, zéro") << qint64(0) << QStringLiteral("0") << QString();
    QTest::newRow("min 0, vide") << qint64(0) << QString() << positif;
    // Leading zeros are judged by value: "007" reads as 7, which is above 0, and the amount must
    // come back as 7.
    QTest::newRow("min 0, zéros en tête") << qint64(0) << QStringLiteral("007") << QString();
    QTest::newRow("min 500, 499") << qint64(500) << QStringLiteral("499")
                                  << QStringLiteral("Saisissez un nombre entier supérieur ou égal à 500.");
    // Twelve digits go beyond 32 bits, hence the qint64 columns and the comparison through
    // toLongLong.
    QTest::newRow("douze chiffres") << qint64(1) << QStringLiteral("999999999999") << QString();
}

void TestDialogueMontant::borneInferieure()
{
    QFETCH(qint64, minimum);
    QFETCH(QString, saisi);
    QFETCH(QString, attendu);
    DialogueMontant dialogue(QStringLiteral("Ajouter à l'enveloppe"), QStringLiteral("Montant à ajouter"),
                             minimum);
    dialogue.show();
    // An empty string sends no key, so the "vide" rows validate an untouched field.
    QTest::keyClicks(saisie(&dialogue), saisi);
    QTest::mouseClick(dialogue.findChild<QWidget*>(QStringLiteral("valider")), Qt::LeftButton);
    QCOMPARE(erreur(&dialogue), attendu);
    // A dialog's result starts at Rejected, so for a refused entry this shows that the click did
    // not accept it, not that it was closed.
    QCOMPARE(dialogue.result(), attendu.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
    if (attendu.isEmpty())
        QCOMPARE(dialogue.montant(), saisi.toLongLong());
}

// Letters, signs and separators are not taken, nor a thirteenth digit; Enter in the field validates.
void TestDialogueMontant::chiffresSeulement()
{
    DialogueMontant dialogue(QStringLiteral("Fixer l'enveloppe"),
                             QStringLiteral("Nouvelle enveloppe restante"), 0);
    dialogue.show();
    // Window activation is asynchronous, so the focus is waited for; no click is made to give it.
    QTRY_VERIFY(saisie(&dialogue)->hasFocus());
    // Each refused character is dropped alone and the digits after it still go in: 1, 2, 3, 4, 5,
    // 6, 7.
    QTest::keyClicks(saisie(&dialogue), QStringLiteral("1a-2 3.4,5+6e7"));
    QCOMPARE(saisie(&dialogue)->text(), QStringLiteral("1234567"));
    saisie(&dialogue)->clear();
    QTest::keyClicks(saisie(&dialogue), QStringLiteral("1234567890123"));
    QCOMPARE(saisie(&dialogue)->text(), QStringLiteral("123456789012"));
    QTest::keyClick(saisie(&dialogue), Qt::Key_Return);
    QCOMPARE(dialogue.result(), int(QDialog::Accepted));
    QCOMPARE(dialogue.montant(), qint64(123456789012));
}

// Opened over a view: "Annuler" gives none, "Valider" the amount; the title and label are those given.
void TestDialogueMontant::ouvertureEtAnnulation()
{
    QWidget vue;
    vue.show();
    for (const bool annuler : {true, false}) {
        // The outer optional tells whether the coroutine has finished, the inner one holds its
        // answer. Without the two levels a cancelled dialog would look like one still open. The
        // coroutine holds its own shared pointer, so the slot outlives whichever side ends first.
        auto resultat = std::make_shared<std::optional<std::optional<qint64>>>();
        auto tache = [](QWidget* parent,
                        std::shared_ptr<std::optional<std::optional<qint64>>> r) -> QCoro::Task<> {
            *r = co_await demanderMontant(parent, QStringLiteral("Ajouter à l'enveloppe"),
                                          QStringLiteral("Montant à ajouter"), 1);
        };
        lancerDetache(tache(&vue, resultat));
        DialogueMontant* dialogue = nullptr;
        QTRY_VERIFY((dialogue = vue.findChild<DialogueMontant*>()) && dialogue->isVisible());
        QCOMPARE(dialogue->windowTitle(), QStringLiteral("Ajouter à l'enveloppe"));
        QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("titreDialogue"))->text(),
                 QStringLiteral("Ajouter à l'enveloppe"));
        // The amount is typed in the cancelled pass as well, so the empty answer comes from the
        // cancelling and not from an empty field.
        QTest::keyClicks(saisie(dialogue), QStringLiteral("250"));
        QTest::mouseClick(
            dialogue->findChild<QWidget*>(annuler ? QStringLiteral("annuler") : QStringLiteral("valider")),
            Qt::LeftButton);
        QTRY_VERIFY(resultat->has_value());
        QCOMPARE(**resultat, annuler ? std::nullopt : std::optional<qint64>(250));
        // Both passes share the same parent, so the old dialog has to go before the next
        // findChild, which could otherwise return it.
        delete dialogue;
    }
}

QTEST_MAIN(TestDialogueMontant)
#include "test_dialogue_montant.moc"
