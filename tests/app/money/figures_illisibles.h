#pragma once

#include <exception>

#include <QTest>

#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

// A daily aggregate's ca_enc, an active article's prp_enc and its stock's qte_totale, each stored as a
// text or not, and the start of the error expected: that of the first one met, the aggregates first,
// then the articles, then the stocks.
inline void casFiguresIllisibles()
{
    QTest::addColumn<bool>("agregat");
    QTest::addColumn<bool>("article");
    QTest::addColumn<bool>("stock");
    QTest::addColumn<QString>("message");
    const QString agregat = QStringLiteral("Agrégat journalier : le champ ca_enc");
    const QString article = QStringLiteral("Article : le champ prp_enc");
    QTest::newRow("agrégat") << true << false << false << agregat;
    QTest::newRow("article") << false << true << false << article;
    QTest::newRow("stock") << false << false << true << QStringLiteral("Stock : le champ qte_totale");
    QTest::newRow("agrégat et article") << true << true << false << agregat;
    QTest::newRow("article et stock") << false << true << true << article;
}

// 1000, as a text when illisible.
inline Valeur figureStockee(bool illisible)
{
    return illisible ? Valeur("1000") : Valeur(1000);
}

inline void verifierFigureIllisible(const std::exception_ptr& erreur, const QString& message)
{
    QVERIFY(erreur);
    try {
        std::rethrow_exception(erreur);
    } catch (const ErreurValeur& e) {
        QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        return;
    } catch (...) {
    }
    QFAIL("une ErreurValeur était attendue");
}
