/*
 * Reads a network actor from its document and answers two questions about it: which type of child
 * it may create and how its position is labelled. Three local helpers fix the error label and key
 * conversion, so depuisFirestore mostly lists keys and fallbacks. type and position are kept apart
 * because they serve different lookups: typeEnfant uses the first, libellePosition the second.
 */
#include "app/data/models/reseau/app_acteur_reseau.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/economie/hierarchie_reseau.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

namespace
{

const QString quoiActeurReseau = QStringLiteral("Acteur réseau");

QString texte(const Carte& d, const char* cle, const QString& defaut = {})
{
    return lireTexte(d, QString::fromLatin1(cle), defaut, quoiActeurReseau);
}

std::optional<QString> texteOptionnel(const Carte& d, const char* cle)
{
    return lireTexteOptionnel(d, QString::fromLatin1(cle), quoiActeurReseau);
}

Nombre nombre(const Carte& d, const char* cle)
{
    return lireNombre(d, QString::fromLatin1(cle), Nombre(0), quoiActeurReseau);
}

} // namespace

AppActeurReseau AppActeurReseau::depuisFirestore(const QString& id, const Carte& donnees)
{
    AppActeurReseau a;
    a.id = id;
    a.type = texte(donnees, "type");
    // type is read again as an optional because a.type is already "" when absent, which would hide
    // the last fallback. With neither field stored, type is "" and position is "dealer".
    a.position = texteOptionnel(donnees, "position")
                     .value_or(texteOptionnel(donnees, "type").value_or(QStringLiteral("dealer")));
    a.nom = texte(donnees, "nom");
    a.email = texte(donnees, "email");
    a.uid = texte(donnees, "uid", id);
    a.parentId = texteOptionnel(donnees, "parent_id");
    a.boutiquesIds = lireListeTextes(donnees, QStringLiteral("boutiques_ids"), quoiActeurReseau);
    a.zone = texteOptionnel(donnees, "zone");
    a.pays = texteOptionnel(donnees, "pays");
    a.telephone = texteOptionnel(donnees, "telephone");
    a.codeParrain = texteOptionnel(donnees, "code_parrain");
    a.walletEnc = nombre(donnees, "wallet_enc");
    a.soldeCreditsTalvoEnc = nombre(donnees, "solde_credits_talvo_enc");
    a.statut = texte(donnees, "statut", QStringLiteral("actif"));
    a.statutCycleVie = texteOptionnel(donnees, "statut_cycle_vie");
    a.nbBoutiquesActives = nombre(donnees, "nb_boutiques_actives");
    a.nbBoutiquesTotal = nombre(donnees, "nb_boutiques_total");
    a.seuilRetraitAtteint =
        lireBooleenOptionnel(donnees, QStringLiteral("seuil_retrait_atteint"), quoiActeurReseau)
            .value_or(false);
    if (const auto date = lireHorodatageOptionnel(donnees, QStringLiteral("date_creation"), quoiActeurReseau))
        a.dateCreation = date->versQDateTimeLocale();
    return a;
}

std::optional<QString> AppActeurReseau::typeEnfant() const
{
    return typeEnfantCreable(type);
}

QString AppActeurReseau::libellePosition() const
{
    // The leading :: reaches the free function; without it the name would find this member, which
    // takes no argument, and the call would not compile.
    return ::libellePosition(position);
}
