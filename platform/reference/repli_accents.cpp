#include "platform/reference/repli_accents.h"

#include <QStringView>

namespace
{

struct Repli {
    QStringView lettres;
    QChar base;
};

constexpr Repli replisCommuns[] = {
    {u"àáâãäå", u'a'}, {u"èéêë", u'e'}, {u"ìíîï", u'i'}, {u"òóôõö", u'o'},
    {u"ùúûü", u'u'},   {u"ç", u'c'},    {u"ñ", u'n'},
};
constexpr Repli repliY{u"ýÿ", u'y'};

QChar lettreDeBase(QChar c, bool replierY)
{
    for (const Repli& repli : replisCommuns) {
        if (repli.lettres.contains(c)) {
            return repli.base;
        }
    }
    if (replierY && repliY.lettres.contains(c)) {
        return repliY.base;
    }
    return c;
}

} // namespace

QString replierAccents(const QString& texte, bool replierY)
{
    QString resultat = texte.toLower();
    for (QChar& c : resultat) {
        c = lettreDeBase(c, replierY);
    }
    return resultat;
}
