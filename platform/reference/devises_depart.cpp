/*
 * Builds the starting currency documents as field maps. One helper fixes the field names and their
 * order and marks each currency active, so the rows give only the values that differ.
 */
#include "platform/reference/devises_depart.h"

#include "platform/values/valeur.h"

namespace
{

// The text arguments share one type, so the compiler accepts them in a wrong order; keep to the
// parameter order.
Carte devise(const char16_t* code,
             const char16_t* nom,
             const char16_t* symbole,
             const char16_t* position,
             int decimales,
             const char16_t* separateur)
{
    return Carte{
        {QStringLiteral("code"), Valeur(code)},
        {QStringLiteral("nom"), Valeur(nom)},
        {QStringLiteral("symbole"), Valeur(symbole)},
        {QStringLiteral("position_symbole"), Valeur(position)},
        {QStringLiteral("decimales"), Valeur(decimales)},
        {QStringLiteral("separateur_milliers"), Valeur(separateur)},
        {QStringLiteral("actif"), Valeur(true)},
    };
}

} // namespace

QList<Carte> documentsDevisesDepart()
{
    return {
        devise(u"XAF", u"Franc CFA (BEAC)", u"FCFA", u"apres", 0, u" "),
        devise(u"ECO", u"Eco (CEDEAO)", u"ECO", u"apres", 0, u" "),
        devise(u"EUR", u"Euro", u"€", u"apres", 2, u" "),
        devise(u"USD", u"Dollar américain", u"$", u"avant", 2, u","),
    };
}
