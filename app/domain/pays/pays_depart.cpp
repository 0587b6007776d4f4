/*
 * Turns the built-in starting countries into AppPays records; fields not copied here keep the
 * defaults of AppPays. The result is already sorted for paysActifsOuRepli.
 */
#include "app/domain/pays/pays_depart.h"

#include "app/domain/entities/app_pays.h"
#include "app/domain/pays/liste_pays.h"

QList<AppPays> paysDepartEnAppPays()
{
    QList<AppPays> pays;
    for (const PaysDepart& p : paysDepart()) {
        AppPays a;
        a.code = p.code;
        a.nom = p.nom;
        a.indicatif = p.indicatif;
        a.deviseCodeDefaut = p.deviseCode;
        a.drapeau = p.drapeau;
        pays.append(a);
    }
    return trierPaysParNom(std::move(pays));
}
