#pragma once

#include <functional>

#include <QUrl>

// Opening links in the browser or the messaging application. Only http, https, mailto, tel and the
// messaging links (sms, whatsapp) are opened; anything else is refused.
bool lienAutorise(const QUrl& lien);
// Opens the link through the desktop (QDesktopServices); false when refused or when nothing opened it.
bool ouvrirLien(const QUrl& lien);

// Test seam: while set, ouvrirLien() hands the allowed links to it instead of the desktop.
void definirOuvreurLiens(std::function<bool(const QUrl&)> ouvreur);
