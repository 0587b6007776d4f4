#pragma once

#include <QList>
#include <QSet>
#include <QString>

struct AppPays;

// The dialling codes, digits only and 1 to 4 digits long, of the countries that keep the 0 after
// their code.
QSet<QString> indicatifsZeroConserveDe(const QList<AppPays>& pays);
