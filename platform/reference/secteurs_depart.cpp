/*
 * Builds one active document for each built-in sector name, in the order of the array. The maps
 * carry no id, so whoever writes them has to supply one.
 */
#include "platform/reference/secteurs_depart.h"

#include "platform/values/valeur.h"

QList<Carte> documentsSecteursDepart()
{
    static const char16_t* const noms[] = {
        u"Commerce général",    u"Restauration", u"Beauté & bien-être", u"Santé",
        u"Habillement & mode",  u"Électronique", u"Services",           u"Artisanat",
        u"Agriculture/Elevage", u"Menuiserie",   u"Logistique",         u"Autre",
    };
    QList<Carte> documents;
    for (const char16_t* nom : noms)
        documents.append(Carte{{QStringLiteral("nom"), Valeur(QString::fromUtf16(nom))},
                               {QStringLiteral("actif"), Valeur(true)}});
    return documents;
}
