#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

class StockageSecurise;

// The device identifier (a version-4 UUID made once per installation, secure-storage key
// `appareil_id`), held process-wide once initialiser() has completed.
class AppareilIdService final
{
public:
    static inline const QString cle = QStringLiteral("appareil_id");
    static inline const QString inconnu = QStringLiteral("appareil-inconnu");

    // Loads the stored identifier, or makes one, stores it and holds it once the write completed.
    static QCoro::Task<> initialiser(StockageSecurise& stockage);
    // None until initialiser() has completed.
    static std::optional<QString> identifiant();
    // The identifier, or "appareil-inconnu" when there is none.
    static QString identifiantOuInconnu();

    // Tests only: forget (or set) the held identifier.
    static void definirPourTests(std::optional<QString> valeur);
};
