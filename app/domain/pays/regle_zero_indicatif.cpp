/*
 * Collects the dialling codes whose countries keep the 0 after them, without duplicates.
 */
#include "app/domain/pays/regle_zero_indicatif.h"

#include "app/domain/entities/app_pays.h"

QSet<QString> indicatifsZeroConserveDe(const QList<AppPays>& pays)
{
    QSet<QString> indicatifs;
    for (const AppPays& p : pays) {
        if (!p.zeroApresIndicatif)
            continue;
        QString chiffres;
        for (const QChar c : p.indicatif) {
            if (c >= u'0' && c <= u'9')
                chiffres += c;
        }
        // "+237" has become "237" here; a code without digits or with five or more is dropped.
        if (!chiffres.isEmpty() && chiffres.size() <= 4)
            indicatifs.insert(chiffres);
    }
    return indicatifs;
}
