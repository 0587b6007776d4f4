#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "app/data/models/caisse/app_imprimante_locale.h"

class StockageSecurise;

// This computer's thermal printer per shop, kept in secure storage as the compact JSON
// {"id":…,"nom":…,"connexion":…} (members in that order, null when missing). Never sent to the backend.
class ImprimanteLocaleService final
{
public:
    explicit ImprimanteLocaleService(StockageSecurise& stockage);

    // None for no value, an unreadable one or a failed read; never throws.
    QCoro::Task<std::optional<AppImprimanteLocale>> lire(QString boutiqueId);
    // A storage failure reaches the caller.
    QCoro::Task<>
    definir(QString boutiqueId, QString id, std::optional<QString> nom, std::optional<QString> connexion);
    // A storage failure is ignored.
    QCoro::Task<> retirer(QString boutiqueId);

    static QString _cle(const QString& boutiqueId);

private:
    StockageSecurise& m_stockage;
};
