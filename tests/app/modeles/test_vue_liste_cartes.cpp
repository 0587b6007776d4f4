#include <QLabel>
#include <QPointer>
#include <QTest>

#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"

namespace
{

// Each text is the key (its first letter) and the value (the rest).
ModeleListe<QString>* modeleTextes(QObject* parent)
{
    return new ModeleListe<QString>(
        [](const QString& t) { return t.left(1); },
        [](const QString& t, int role) { return role == Qt::DisplayRole ? QVariant(t) : QVariant(); },
        parent);
}

QStringList textesDesCartes(QWidget* vue)
{
    QStringList textes;
    for (QLabel* carte : vue->findChildren<QLabel*>(QStringLiteral("carte"))) {
        if (!carte->isHidden())
            textes << carte->text();
    }
    return textes;
}

} // namespace

class TestVueListeCartes : public QObject
{
    Q_OBJECT

private slots:
    void cartesSuiventLesLignes();
    void lignesPeintes();
};

// A card widget per row, built for inserted and changed rows only, found in row order, gone with its row.
void TestVueListeCartes::cartesSuiventLesLignes()
{
    QWidget fenetre;
    fenetre.resize(400, 600);
    int construites = 0;
    auto* modele = modeleTextes(&fenetre);
    auto* vue = new VueListeCartes(&fenetre, [&](const QModelIndex& index, QWidget* parent) {
        ++construites;
        auto* carte = new QLabel(index.data().toString(), parent);
        carte->setObjectName(QStringLiteral("carte"));
        return carte;
    });
    vue->resize(400, 600);
    vue->setModel(modele);
    fenetre.show();

    modele->remplacer({QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("c1")});
    QCOMPARE(construites, 3);
    QCOMPARE(textesDesCartes(vue), (QStringList{"a1", "b1", "c1"}));
    QTRY_VERIFY(!vue->indexWidget(modele->index(2, 0))->size().isEmpty());
    QPointer<QWidget> carteA = vue->indexWidget(modele->index(0, 0));
    QPointer<QWidget> carteC = vue->indexWidget(modele->index(2, 0));

    // New rows at the top and between, one changed, one gone: only the new and changed ones are built.
    modele->remplacer(
        {QStringLiteral("d1"), QStringLiteral("a1"), QStringLiteral("c2"), QStringLiteral("e1")});
    QCOMPARE(construites, 6);
    QCOMPARE(vue->indexWidget(modele->index(1, 0)), carteA.data());
    QTRY_VERIFY(!carteC);
    QTRY_COMPARE(textesDesCartes(vue), (QStringList{"d1", "a1", "c2", "e1"}));

    // Moved rows keep their widgets; the look-up order follows.
    modele->remplacer(
        {QStringLiteral("e1"), QStringLiteral("c2"), QStringLiteral("a1"), QStringLiteral("d1")});
    QCOMPARE(construites, 6);
    QCOMPARE(vue->indexWidget(modele->index(2, 0)), carteA.data());
    QCOMPARE(textesDesCartes(vue), (QStringList{"e1", "c2", "a1", "d1"}));

    vue->reconstruireLigne(2);
    QCOMPARE(construites, 7);
    QTRY_VERIFY(!carteA);
}

// Without a factory the delegate paints each row's text in a card sized for it.
void TestVueListeCartes::lignesPeintes()
{
    auto* modele = modeleTextes(this);
    VueListeCartes vue;
    vue.resize(300, 400);
    vue.setModel(modele);
    vue.show();
    const QString longue = QStringLiteral("x") + QString(QStringLiteral(" mot")).repeated(60);
    modele->remplacer({QStringLiteral("a court"), longue});
    QTRY_VERIFY(vue.visualRect(modele->index(1, 0)).height() >
                2 * vue.visualRect(modele->index(0, 0)).height());
    QVERIFY(!vue.indexWidget(modele->index(0, 0)));
    QVERIFY(!vue.grab().isNull());
}

QTEST_MAIN(TestVueListeCartes)
#include "test_vue_liste_cartes.moc"
