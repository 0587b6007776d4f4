#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

class QWidget;

// Hands PDF bytes to the share service as one file of that name, written to a temporary folder first.
// Throws ErreurPartage when the file cannot be written or copied.
QCoro::Task<> partagerFichierPdf(QWidget* parent, QByteArray pdf, QString nomFichier);
