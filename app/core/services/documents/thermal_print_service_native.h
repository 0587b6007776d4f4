#pragma once

#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QString>

class ServiceImprimantes;
class StockageSecurise;
struct AppDevise;
struct AppInfosFacturation;
struct AppVenteResume;

struct ThermalPrintResult {
    bool succes = false;
    std::optional<QString> message; // none on success; on failure what the cashier is shown
};

// Prints a stored sale's receipt in ESC/POS on this computer's thermal printer for the shop. Keeps
// nothing between prints: every print reads the choice again, connects a new handle and sends one job.
class ThermalPrintService final
{
public:
    ThermalPrintService(StockageSecurise& stockage, ServiceImprimantes& imprimantes);

    // Never throws. The printer is connected before the receipt is built.
    QCoro::Task<ThermalPrintResult> imprimer(QString boutiqueId,
                                             AppDevise devise,
                                             AppInfosFacturation infos,
                                             QString nomBoutique,
                                             QString nomClient,
                                             std::optional<QString> typeImprimante,
                                             AppVenteResume vente);

    // 80 mm paper for "thermique_80", 58 mm otherwise. A value of the wrong kind in a sale line or
    // payment throws ErreurValeur.
    static QCoro::Task<QByteArray> _genererBytesTicket(AppDevise devise,
                                                       AppInfosFacturation infos,
                                                       QString nomBoutique,
                                                       QString nomClient,
                                                       std::optional<QString> typeImprimante,
                                                       AppVenteResume vente);
    // The logo 200 dots wide, or none: no address, a status other than 200, a body that is no image
    // or any other failure. The request has no time limit.
    static QCoro::Task<std::optional<QImage>> _telechargerEtDecoderLogo(std::optional<QString> adresse);

private:
    StockageSecurise& m_stockage;
    ServiceImprimantes& m_imprimantes;
};
