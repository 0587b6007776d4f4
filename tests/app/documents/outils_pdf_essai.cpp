/*
 * Gives the PDF tests two ways to look at a document. Some functions search the laid-out pages in
 * memory for texts, filled boxes and the colour behind a text. The others write the finished bytes
 * to a file, run a Poppler command-line tool on it and read what it prints. Those tools must be
 * installed where the tests run.
 */
#include "outils_pdf_essai.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/data/models/reference/app_devise.h"

namespace
{

// Waits up to 60 seconds and returns the standard output alone. A program that does not start
// gives an empty string, not an error, so the callers see missing text or a page count of -1.
QString lancer(const QString& programme, QStringList arguments)
{
    QProcess p;
    p.start(programme, arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The bytes in a temporary file that lives as long as the returned folder.
QString fichierTemporaire(const QTemporaryDir& dossier, const QByteArray& pdf)
{
    const QString chemin = dossier.filePath(QStringLiteral("document.pdf"));
    // The file is closed, and so flushed, when f goes out of scope, before the caller starts the
    // program that reads it.
    QFile f(chemin);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    return chemin;
}

} // namespace

AppDevise deviseFcfa()
{
    AppDevise d;
    d.code = "XAF";
    d.nom = "Franc CFA";
    d.symbole = "FCFA";
    return d;
}

QStringList motsPdf(const QList<PageMiseEnPage>& pages)
{
    QStringList m;
    for (const PageMiseEnPage& p : pages)
        for (const TextePlace& t : p.textes)
            m.append(t.texte);
    return m;
}

// The whole text must be equal, not just contain the words. With duplicates the first in page
// order wins.
std::optional<TextePlace> textePdfTrouve(const QList<PageMiseEnPage>& pages, const QString& texte)
{
    for (const PageMiseEnPage& p : pages)
        for (const TextePlace& t : p.textes)
            if (t.texte == texte)
                return t;
    return std::nullopt;
}

QList<BoitePlacee> boitesRemplies(const QList<PageMiseEnPage>& pages)
{
    // The order of the layout is kept; fondSousTexte() depends on it to tell inner boxes from
    // outer ones.
    QList<BoitePlacee> boites;
    for (const PageMiseEnPage& p : pages)
        for (const BoitePlacee& b : p.boites)
            if (b.fond)
                boites.append(b);
    return boites;
}

std::optional<QColor> fondSousTexte(const QList<PageMiseEnPage>& pages, const QString& texte)
{
    const std::optional<TextePlace> t = textePdfTrouve(pages, texte);
    // Stays empty when the text is not found or has no filled box under its centre.
    std::optional<QColor> fond;
    for (const BoitePlacee& b : boitesRemplies(pages))
        if (t && b.rect.contains(t->rect.center()))
            fond = b.fond; // boxes come outermost first
    return fond;
}

QString texteFichierPdf(const QByteArray& pdf)
{
    // The folder deletes itself with its content at the end of the function, so it has to be a
    // local that outlives the run of the program.
    QTemporaryDir dossier;
    // The final "-" sends the text to the standard output, where lancer() reads it.
    return lancer(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), fichierTemporaire(dossier, pdf), QStringLiteral("-")});
}

int pagesFichierPdf(const QByteArray& pdf)
{
    QTemporaryDir dossier;
    const QString info = lancer(QStringLiteral("pdfinfo"), {fichierTemporaire(dossier, pdf)});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // -1 marks output without a "Pages:" line, so that a failed run cannot pass for an empty
    // document.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QStringList policesFichierPdf(const QByteArray& pdf)
{
    QTemporaryDir dossier;
    const QStringList lignes = lancer(QStringLiteral("pdffonts"), {fichierTemporaire(dossier, pdf)})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList noms;
    // The first two lines are the table's header and its rule. The name is the first column, cut
    // after the last '+': "ABCDEF+Inter-Bold" gives "Inter-Bold", and a name without '+' stays
    // whole.
    for (qsizetype i = 2; i < lignes.size(); ++i)
        noms.append(lignes[i]
                        .section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty)
                        .section(QLatin1Char('+'), -1));
    return noms;
}

void enregistrerEcran(const QString& nom, const QByteArray& pdf)
{
    const QString dossier = QStringLiteral(TALVO_BINARY_DIR "/screens/");
    QDir().mkpath(dossier);
    QFile f(dossier + nom + QStringLiteral(".pdf"));
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    // Closed by hand here because pdftoppm reads the file while f is still in scope.
    f.close();
    lancer(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                        QStringLiteral("-singlefile"), f.fileName(), dossier + nom});
}

bool dansLOrdre(const QString& texte, const QStringList& morceaux)
{
    qsizetype position = 0;
    for (const QString& m : morceaux) {
        // Each search starts after the end of the previous match, so pieces cannot overlap: "ab"
        // then "ba" is not found in "aba". An empty list gives true.
        position = texte.indexOf(m, position);
        if (position < 0)
            return false;
        position += m.size();
    }
    return true;
}
