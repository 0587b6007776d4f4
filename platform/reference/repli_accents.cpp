/*
 * Lower-cases text and folds accented letters to their base letter, one for one, through a
 * caller's table or one of two fixed ones.
 */
#include "platform/reference/repli_accents.h"

namespace
{

constexpr RepliLettres replisCommuns[] = {
    {u"àáâãäå", u'a'}, {u"èéêë", u'e'}, {u"ìíîï", u'i'}, {u"òóôõö", u'o'},
    {u"ùúûü", u'u'},   {u"ç", u'c'},    {u"ñ", u'n'},
};
// Repeats the rows of replisCommuns and adds one for y; change both together.
constexpr RepliLettres replisCommunsEtY[] = {
    {u"àáâãäå", u'a'}, {u"èéêë", u'e'}, {u"ìíîï", u'i'}, {u"òóôõö", u'o'},
    {u"ùúûü", u'u'},   {u"ç", u'c'},    {u"ñ", u'n'},    {u"ýÿ", u'y'},
};

} // namespace

QString replierLettres(const QString& texte, std::span<const RepliLettres> table)
{
    // Lower-casing first lets the tables list only small letters: "É" becomes "é", then "e".
    QString resultat = texte.toLower();
    for (QChar& c : resultat) {
        for (const RepliLettres& repli : table) {
            if (repli.lettres.contains(c)) {
                c = repli.base;
                break;
            }
        }
    }
    return resultat;
}

QString replierAccents(const QString& texte, bool replierY)
{
    return replierY ? replierLettres(texte, replisCommunsEtY) : replierLettres(texte, replisCommuns);
}
