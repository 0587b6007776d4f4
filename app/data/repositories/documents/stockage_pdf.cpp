/*
 * Uploads the PDF and, only once that has finished, asks for the download address of the same path
 * and returns it as text.
 */
#include "app/data/repositories/documents/stockage_pdf.h"

#include <QUrl>

#include "platform/cloud/stockage_cloud.h"

QCoro::Task<QString> stockerPdf(StockageCloud* stockage, QString chemin, QByteArray pdf)
{
    QCoro::Task<> envoi = stockage->televerser(chemin, std::move(pdf), QStringLiteral("application/pdf"));
    co_await std::move(envoi);
    QCoro::Task<QUrl> lecture = stockage->adresseTelechargement(chemin);
    const QUrl adresse = co_await std::move(lecture);
    co_return adresse.toString();
}
