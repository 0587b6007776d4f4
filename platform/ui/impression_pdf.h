#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include "platform/values/erreur.h"

class QWidget;

// A PDF that cannot be read or printed.
class ErreurImpression : public Erreur
{
public:
    using Erreur::Erreur;
};

// Prints a ready PDF: the system's print dialog, then every chosen page rendered from the bytes at the
// printer's resolution and fitted to its page. True once printed, false when the user cancelled or the
// parent went away; throws ErreurImpression for bytes that are no PDF or a printer that fails.
QCoro::Task<bool> imprimerPdf(QWidget* parent, QByteArray pdf, QString titre);

// Test seam: the next print goes, without a dialog, to a printer that writes this PDF file.
void prevoirImprimanteFichier(const QString& cheminPdf);
