/*
 * Builds a named widget that lets mouse events through to what lies beneath.
 */
#include "app/presentation/widgets/bandeau_cookies_widget.h"

BandeauCookiesWidget::BandeauCookiesWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bandeauCookies"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}
