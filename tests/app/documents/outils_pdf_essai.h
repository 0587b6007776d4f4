#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/pdf/mise_en_page_pdf.h"

struct AppDevise;

// What the PDF tests read of a laid-out document and of a saved file.

AppDevise deviseFcfa();
QStringList motsPdf(const QList<PageMiseEnPage>& pages);
std::optional<TextePlace> textePdfTrouve(const QList<PageMiseEnPage>& pages, const QString& texte);
// The boxes of every page that have a fill.
QList<BoitePlacee> boitesRemplies(const QList<PageMiseEnPage>& pages);
// The fill of the innermost box under the first text that reads `texte`.
std::optional<QColor> fondSousTexte(const QList<PageMiseEnPage>& pages, const QString& texte);

// The file's text in reading order, as pdftotext -layout extracts it.
QString texteFichierPdf(const QByteArray& pdf);
int pagesFichierPdf(const QByteArray& pdf);
// The names of the embedded fonts, as pdffonts lists them, without a subset prefix.
QStringList policesFichierPdf(const QByteArray& pdf);
// Writes the file and a PNG of its first page under build/screens/.
void enregistrerEcran(const QString& nom, const QByteArray& pdf);
// Whether the texts appear in this order in `texte`.
bool dansLOrdre(const QString& texte, const QStringList& morceaux);
