#include <QLabel>
#include <QTest>

#include "platform/state/vue_observatrice.h"

namespace
{

inline const auto titreProvider =
    providerEtat(QStringLiteral("titreProvider"), [](Ref&) { return QStringLiteral("Accueil"); });
inline const auto badgeProvider = providerEtat(QStringLiteral("badgeProvider"), [](Ref&) { return 0; });
inline const auto autreProvider = providerEtat(QStringLiteral("autreProvider"), [](Ref&) { return 0; });
inline const auto longueurProvider = provider(
    QStringLiteral("longueurProvider"),
    [](Ref& ref) { return int(ref.watch(titreProvider).size()); },
    OptionsProvider{.liberationAuto = true});

// A view with two parts: the title and the badge.
class VueEssai final : public VueObservatrice
{
public:
    explicit VueEssai(Conteneur& c)
        : VueObservatrice(c)
    {
        m_titre = new QLabel(this);
        m_titre->setObjectName(QStringLiteral("titre"));
        m_badge = new QLabel(this);
        m_badge->setObjectName(QStringLiteral("badge"));
        partieTitre = &observer(titreProvider, [this](const QString& t) { m_titre->setText(t); });
        partieBadge = &partie([this](Lecteur& l) {
            m_badge->setText(QString::number(l.watch(badgeProvider)) + QLatin1Char('/') +
                             QString::number(l.watch(longueurProvider)));
        });
    }
    Observation* partieTitre = nullptr;
    Observation* partieBadge = nullptr;

private:
    QLabel* m_titre = nullptr;
    QLabel* m_badge = nullptr;
};

} // namespace

class TestVueObservatrice : public QObject
{
    Q_OBJECT

private slots:
    void reconstruitSeulementLaPartieTouchee()
    {
        Conteneur c;
        VueEssai vue(c);
        auto* titre = vue.findChild<QLabel*>(QStringLiteral("titre"));
        auto* badge = vue.findChild<QLabel*>(QStringLiteral("badge"));
        QCOMPARE(titre->text(), QStringLiteral("Accueil"));
        QCOMPARE(badge->text(), QStringLiteral("0/7"));
        QCOMPARE(vue.partieTitre->nombreConstructions(), 1);
        QCOMPARE(vue.partieBadge->nombreConstructions(), 1);

        c.ecrire(badgeProvider, 3);
        QTRY_COMPARE(badge->text(), QStringLiteral("3/7"));
        QCOMPARE(vue.partieBadge->nombreConstructions(), 2);
        QCOMPARE(vue.partieTitre->nombreConstructions(), 1);

        // The title feeds both parts (directly, and through longueurProvider): each rebuilds once.
        c.ecrire(titreProvider, QStringLiteral("Ventes"));
        c.propager();
        QCOMPARE(titre->text(), QStringLiteral("Ventes"));
        QCOMPARE(badge->text(), QStringLiteral("3/6"));
        QCOMPARE(vue.partieTitre->nombreConstructions(), 2);
        QCOMPARE(vue.partieBadge->nombreConstructions(), 3);
    }

    void pasDeReconstructionPourUnProviderNonObserve()
    {
        Conteneur c;
        VueEssai vue(c);
        c.lire(autreProvider);
        c.ecrire(autreProvider, 5);
        c.propager();
        QCOMPARE(vue.partieTitre->nombreConstructions(), 1);
        QCOMPARE(vue.partieBadge->nombreConstructions(), 1);
    }

    void lesAbonnementsFinissentAvecLaVue()
    {
        Conteneur c;
        {
            VueEssai vue(c);
            QVERIFY(c.contient(longueurProvider));
        }
        c.propager();
        QVERIFY(!c.contient(longueurProvider)); // released: nothing watches it any more
        c.ecrire(badgeProvider, 1);             // no view left to rebuild: no crash
        c.propager();
    }
};

QTEST_MAIN(TestVueObservatrice)
#include "tst_vue_observatrice.moc"
