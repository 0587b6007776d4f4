/*
 * Filters links by scheme, then passes the accepted ones to a process-wide replaceable opener or
 * to the desktop. ouvrirLien() runs the filter itself, so callers need not call lienAutorise()
 * first.
 */
#include "platform/system/liens.h"

#include <QDesktopServices>
#include <QStringList>

namespace
{

std::function<bool(const QUrl&)>& ouvreur()
{
    static std::function<bool(const QUrl&)> o;
    return o;
}

} // namespace

bool lienAutorise(const QUrl& lien)
{
    static const QStringList schemas{QStringLiteral("http"),   QStringLiteral("https"),
                                     QStringLiteral("mailto"), QStringLiteral("tel"),
                                     QStringLiteral("sms"),    QStringLiteral("whatsapp")};
    if (!lien.isValid() || !schemas.contains(lien.scheme().toLower())) {
        return false;
    }
    const bool web = lien.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
                     lien.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    // Web links need a host, so an https link with only a path is refused; mailto or tel links
    // have none and pass.
    return !web || !lien.host().isEmpty();
}

bool ouvrirLien(const QUrl& lien)
{
    if (!lienAutorise(lien)) {
        return false;
    }
    if (ouvreur()) {
        return ouvreur()(lien);
    }
    return QDesktopServices::openUrl(lien);
}

// An empty function brings back the desktop.
void definirOuvreurLiens(std::function<bool(const QUrl&)> o)
{
    ouvreur() = std::move(o);
}
