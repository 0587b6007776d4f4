#pragma once

#include <QString>

struct AppConfigTva;
struct ArticlesTableData;

// The price of a cached article as the list shows it: with the shop's VAT off, the HT price without
// decimals and " (prix fixé)"; in "ttc" mode the stored TTC price, else the TTC price computed from
// the HT price when the article is subject to VAT at a valid rate, else the HT price, with the
// currency's decimals and " TTC"; otherwise the HT price with the decimals and " HT".
QString libellePrixArticle(const ArticlesTableData& article, const AppConfigTva& config, int decimales);
