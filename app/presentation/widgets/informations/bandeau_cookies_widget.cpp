/*
 * Lets mouse events through to the widgets beneath and paints nothing itself.
 */
#include "app/presentation/widgets/informations/bandeau_cookies_widget.h"

BandeauCookiesWidget::BandeauCookiesWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bandeauCookies"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}
