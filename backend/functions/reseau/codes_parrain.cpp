/*
 * Draws random codes until one is free in both collections.
 */
#include "backend/functions/reseau/codes_parrain.h"

#include <sodium.h>

#include "backend/functions/commun/contexte_fonction.h"

namespace
{

// 32 symbols over 6 positions give 32^6, or 1,073,741,824 codes.
const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
constexpr int longueurCode = 6;

// One matching document settles the question, hence the limit of 1.
bool codePris(ContexteFonction& contexte, const QString& collection, const QString& code)
{
    RequeteStructuree requete;
    requete.collectionId = collection;
    Filtre filtre;
    filtre.champ = CheminChamp{{QStringLiteral("code_parrain")}, QStringLiteral("code_parrain")};
    filtre.valeur = code;
    requete.filtre = filtre;
    requete.limite = 1;
    return !contexte.executer(requete).documents.isEmpty();
}

} // namespace

QString tirerCodeParrainUnique(ContexteFonction& contexte)
{
    for (;;) {
        QString code;
        // randombytes_uniform picks each index without the bias that a modulo could bring, so the
        // symbols are equally likely.
        for (int i = 0; i < longueurCode; ++i)
            code +=
                alphabet[static_cast<qsizetype>(randombytes_uniform(static_cast<uint32_t>(alphabet.size())))];
        if (!codePris(contexte, QStringLiteral("reseau"), code) &&
            !codePris(contexte, QStringLiteral("boutiques"), code))
            return code;
    }
}
