#include "platform/pdf/theme_pdf.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>

#include "platform/pdf/element_pdf.h"

namespace
{

// The family of a font file, registered at its first use.
QString familleDe(const QString& fichier)
{
    static QMutex verrou;
    static QHash<QString, QString> familles;
    const QMutexLocker garde(&verrou);
    if (const auto it = familles.constFind(fichier); it != familles.cend())
        return *it;
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly))
        throw ErreurPdf(QStringLiteral("Police introuvable : %1").arg(fichier));
    const int id = QFontDatabase::addApplicationFontFromData(f.readAll());
    const QStringList noms = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (noms.isEmpty())
        throw ErreurPdf(QStringLiteral("Police illisible : %1").arg(fichier));
    familles.insert(fichier, noms.first());
    return noms.first();
}

} // namespace

ThemePdf ThemePdf::depuisFichiers(const QString& reguliere, const QString& grasse)
{
    ThemePdf theme;
    theme.m_famille = familleDe(reguliere);
    if (familleDe(grasse) != theme.m_famille)
        throw ErreurPdf(
            QStringLiteral("Les polices %1 et %2 ne sont pas de la même famille.").arg(reguliere, grasse));
    return theme;
}

QFont ThemePdf::police(const StyleTextePdf& style) const
{
    QFont f;
    // The glyphs the family lacks (the arrows "→", for one) come from DejaVu Sans, installed with the
    // system, rather than printing as boxes.
    f.setFamilies({m_famille, QStringLiteral("DejaVu Sans")});
    f.setPointSizeF(style.taille);
    f.setWeight(style.gras ? QFont::Bold : QFont::Normal);
    f.setItalic(style.italique);
    f.setKerning(false);
    return f;
}
