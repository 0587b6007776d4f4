#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

class StockageCloud;

// Stores a produced PDF at `chemin` as "application/pdf", replacing any file there: its download address.
QCoro::Task<QString> stockerPdf(StockageCloud* stockage, QString chemin, QByteArray pdf);
