#include <QTest>

#include "platform/system/connectivite.h"

using R = QNetworkInformation::Reachability;
using M = QNetworkInformation::TransportMedium;

class TestConnectivite : public QObject
{
    Q_OBJECT

private slots:
    void rapportsQt_data()
    {
        QTest::addColumn<R>("accessibilite");
        QTest::addColumn<M>("support");
        QTest::addColumn<std::optional<QList<TypeConnexion>>>("attendu");
        using L = QList<TypeConnexion>;
        QTest::newRow("déconnecté") << R::Disconnected << M::WiFi
                                    << std::optional<L>(L{TypeConnexion::Aucune});
        QTest::newRow("wifi") << R::Online << M::WiFi << std::optional<L>(L{TypeConnexion::Wifi});
        QTest::newRow("ethernet local")
            << R::Local << M::Ethernet << std::optional<L>(L{TypeConnexion::Ethernet});
        QTest::newRow("mobile") << R::Site << M::Cellular << std::optional<L>(L{TypeConnexion::Mobile});
        QTest::newRow("bluetooth") << R::Online << M::Bluetooth
                                   << std::optional<L>(L{TypeConnexion::Bluetooth});
        QTest::newRow("support inconnu")
            << R::Online << M::Unknown << std::optional<L>(L{TypeConnexion::Autre});
        QTest::newRow("accessibilité inconnue") << R::Unknown << M::WiFi << std::optional<L>();
    }
    void rapportsQt()
    {
        QFETCH(R, accessibilite);
        QFETCH(M, support);
        QFETCH(std::optional<QList<TypeConnexion>>, attendu);
        QCOMPARE(typesConnexion(accessibilite, support), attendu);
    }

    void enLigne_data()
    {
        QTest::addColumn<QList<TypeConnexion>>("types");
        QTest::addColumn<bool>("enLigne");
        QTest::newRow("aucune seule") << QList<TypeConnexion>{TypeConnexion::Aucune} << false;
        QTest::newRow("aucune avec wifi")
            << QList<TypeConnexion>{TypeConnexion::Wifi, TypeConnexion::Aucune} << false;
        QTest::newRow("wifi") << QList<TypeConnexion>{TypeConnexion::Wifi} << true;
        QTest::newRow("ethernet et mobile")
            << QList<TypeConnexion>{TypeConnexion::Ethernet, TypeConnexion::Mobile} << true;
    }
    void enLigne()
    {
        QFETCH(QList<TypeConnexion>, types);
        QFETCH(bool, enLigne);
        QCOMPARE(estEnLigne(types), enLigne);
    }

    void fluxDUneSourceInjectee()
    {
        SourceConnectiviteManuelle source;
        std::vector<bool> drapeaux;
        source.signaler({TypeConnexion::Wifi}); // before listening: not received
        {
            auto a = fluxConnectivite(&source).map(&estEnLigne).ecouter([&](const bool& b) {
                drapeaux.push_back(b);
            });
            source.signaler({TypeConnexion::Aucune});
            source.signaler({TypeConnexion::Ethernet});
        }
        source.signaler({TypeConnexion::Aucune}); // after the Abonnement: not received
        QCOMPARE(drapeaux, (std::vector<bool>{false, true}));
    }

    void sourceDetruiteSansDommage()
    {
        auto* source = new SourceConnectiviteManuelle;
        auto flux = fluxConnectivite(source);
        auto a = flux.ecouter([](const QList<TypeConnexion>&) {});
        delete source;
        a.annuler();
        int recus = 0;
        auto b = flux.ecouter([&](const QList<TypeConnexion>&) { ++recus; }); // listening to nothing
        QCOMPARE(recus, 0);
    }

    void sourceSysteme()
    {
        SourceConnectiviteQt source; // may have no backend here; it then reports nothing
        int rapports = 0;
        auto a = fluxConnectivite(&source).ecouter([&](const QList<TypeConnexion>&) { ++rapports; });
        QCOMPARE(rapports, 0);
    }
};

QTEST_GUILESS_MAIN(TestConnectivite)
#include "tst_connectivite.moc"
