/*
 * Builds the movement records of two platform accounts from their stored maps. Both builders
 * follow one pattern: compose a label from the collection path and the id, then pass it with each
 * field read. Fields that may be missing either take a default or stay none, depending on the
 * helper chosen for them.
 */
#include "app/data/models/reseau/app_mouvements_plateforme.h"

#include "app/domain/entities/lecture_champs.h"

AppMouvementCompteSupraAdmin AppMouvementCompteSupraAdmin::depuisFirestore(const QString& id,
                                                                           const Carte& donnees)
{
    // Ends with the document id, so the label given to each read designates one precise movement,
    // not just the collection.
    const QString quoi = QStringLiteral("plateforme/compte_supra_admin/mouvements/") + id;
    AppMouvementCompteSupraAdmin m;
    m.id = id;
    m.type = lireTexte(donnees, QStringLiteral("type"), {}, quoi);
    m.soldeConcerne = lireTexte(donnees, QStringLiteral("solde_concerne"), {}, quoi);
    m.montantEnc = lireNombre(donnees, QStringLiteral("montant_enc"), Nombre(0), quoi);
    // The optional reader keeps a missing target as none, whereas a missing type above becomes an
    // empty text.
    m.cibleId = lireTexteOptionnel(donnees, QStringLiteral("cible_id"), quoi);
    m.notes = lireTexteOptionnel(donnees, QStringLiteral("notes"), quoi);
    m.date = lireDateLocaleOptionnelle(donnees, QStringLiteral("date"), quoi);
    return m;
}

AppMouvementAdministration AppMouvementAdministration::depuisFirestore(const QString& id,
                                                                       const Carte& donnees)
{
    const QString quoi = QStringLiteral("compte_administration/solde/mouvements/") + id;
    AppMouvementAdministration m;
    m.id = id;
    m.type = lireTexte(donnees, QStringLiteral("type"), {}, quoi);
    m.montantEnc = lireNombre(donnees, QStringLiteral("montant_enc"), Nombre(0), quoi);
    // Absence gives an empty text here, so a caller must test isEmpty() to detect a missing
    // source.
    m.acteurSourceId = lireTexte(donnees, QStringLiteral("acteur_source_id"), {}, quoi);
    m.date = lireDateLocaleOptionnelle(donnees, QStringLiteral("date"), quoi);
    return m;
}
