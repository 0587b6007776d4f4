#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "platform/values/nombre.h"

// The break-even point and the breakdowns of a period: plain values, amounts excluding tax.

struct AppBreakingPoint {
    Nombre chargesEnc;
    std::optional<double> tauxMarge; // margin over turnover; none without turnover
    std::optional<double> seuilEnc;
    Nombre caEnc;
    std::optional<double> progression; // percent
    std::optional<QDateTime> dateEstimee;
    std::optional<QString> message; // why the point cannot be computed
    bool atteint = false;
};

struct AppPointEvolution {
    QDateTime date;
    Nombre caEnc;
    Nombre margeEnc;
};

struct AppTopArticle {
    QString articleId;
    QString nom;
    Nombre valeur; // margin, or quantity sold
};

struct AppRepartitionCategorie {
    QString categorie;
    Nombre montantEnc;
};

struct AppRepartitionModePaiement {
    QString mode; // the stored key
    Nombre montantEnc;
};

struct AppAnalyseEmploye {
    QString employeId;
    QString nom;
    Nombre montantEnc;
    qint64 nbVentes = 0;
};

// The top articles of a period, by margin and by quantity sold, largest first.
struct AppTopArticles {
    QList<AppTopArticle> parMarge;
    QList<AppTopArticle> parVolume;
};

struct AppRemisesParEmploye {
    QString employeId;
    Nombre remisesEnc;
    Nombre baseEnc; // sales base plus the discounts
    qint64 nbVentes = 0;
};
