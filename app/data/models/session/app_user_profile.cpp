/*
 * Builds the signed-in user's profile, with one builder for each kind of source, and derives from
 * it the audience for targeted information. The builders start from profilDe, which sets the uid
 * and account type, then fill only the fields that their source provides; the rest keep their
 * defaults. audiencePublicCible later relies on the type and, for a network actor, on the life
 * cycle and position read here.
 */
#include "app/data/models/session/app_user_profile.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

namespace
{

const QString quoiUserProfile = QStringLiteral("Profil");

// Common start of the builders: lists are empty and options none until a builder fills them, so
// code reading a profile can rely on that for fields foreign to its account type.
AppUserProfile profilDe(const QString& uid, AppTypeCompte type)
{
    AppUserProfile p;
    p.uid = uid;
    p.typeCompte = type;
    return p;
}

std::optional<Horodatage> lireDerniereInfoLue(const Carte& donnees)
{
    return lireHorodatageOptionnel(donnees, QStringLiteral("derniere_info_lue"), quoiUserProfile);
}

} // namespace

AppUserProfile AppUserProfile::administrateur(const QString& uid, AppTypeCompte type)
{
    return profilDe(uid, type);
}

AppUserProfile AppUserProfile::collaborateur(const QString& uid,
                                             const std::optional<std::pair<QString, Carte>>& document)
{
    AppUserProfile p = profilDe(uid, AppTypeCompte::collaborateurDealer);
    // Without a document the profile still has the collaborator type, and collaborateurDealer
    // stays none. The nested record takes its id from the document, not from uid, and its lenient
    // reading replaces wrong kinds by defaults instead of throwing.
    if (document)
        p.collaborateurDealer = AppCollaborateurDealer::depuisFirestore(document->first, document->second);
    return p;
}

AppUserProfile AppUserProfile::depuisReseau(const QString& uid, const Carte& donnees)
{
    AppUserProfile p = profilDe(uid, AppTypeCompte::reseau);
    // A missing status means active here, the reverse of a dealer collaborator, whose missing
    // status reads as inactive.
    p.statutReseau = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("actif"), quoiUserProfile);
    p.statutCycleVie = lireTexteOptionnel(donnees, QStringLiteral("statut_cycle_vie"), quoiUserProfile);
    p.positionReseau = lireTexteOptionnel(donnees, QStringLiteral("position"), quoiUserProfile);
    // type is read only when position gave none, so a wrong kind in type goes unnoticed while
    // position is filled.
    if (!p.positionReseau)
        p.positionReseau = lireTexteOptionnel(donnees, QStringLiteral("type"), quoiUserProfile);
    p.contratDealerRequis =
        lireBooleenOptionnel(donnees, QStringLiteral("contrat_dealer_requis"), quoiUserProfile);
    p.versionContratDealerAcceptee =
        lireTexteOptionnel(donnees, QStringLiteral("contrat_dealer_version_acceptee"), quoiUserProfile);
    p.derniereInfoLue = lireDerniereInfoLue(donnees);
    return p;
}

AppUserProfile AppUserProfile::depuisProprietaire(const QString& uid, const Carte& donnees)
{
    AppUserProfile p = profilDe(uid, AppTypeCompte::proprietaire);
    p.boutiquesIds = lireListeTextes(donnees, QStringLiteral("boutiques_ids"), quoiUserProfile);
    p.derniereInfoLue = lireDerniereInfoLue(donnees);
    return p;
}

AppUserProfile AppUserProfile::depuisEmploye(const QString& uid, const Carte& donnees)
{
    AppUserProfile p = profilDe(uid, AppTypeCompte::employe);
    p.boutiquesIds = lireListeTextes(donnees, QStringLiteral("boutiques_ids"), quoiUserProfile);
    p.derniereInfoLue = lireDerniereInfoLue(donnees);
    p.invitationsEnAttente =
        AppInvitationEnAttente::listeDepuisMarqueur(donnees.valeur(QStringLiteral("invitations_en_attente")));
    return p;
}

AppUserProfile AppUserProfile::depuisCompteClient(const QString& uid, const Carte& donnees)
{
    AppUserProfile p = profilDe(uid, AppTypeCompte::client);
    const Valeur fiches = donnees.valeur(QStringLiteral("fiches_liees"));
    // A missing or null list is a valid client with no linked files; any other kind that is not a
    // list throws below.
    if (fiches.estNul())
        return p;
    const QString erreur = QStringLiteral("Profil : le champ fiches_liees doit être une liste de fiches "
                                          "portant chacune un boutique_id texte.");
    if (!fiches.estListe())
        throw ErreurValeur(erreur);
    for (const Valeur& entree : fiches.liste()) {
        // Checked before depuisMap so that one bad entry rejects the whole profile with this
        // message, rather than giving a client with some shops silently left out.
        if (!entree.estCarte() || !entree.carte().valeur(QStringLiteral("boutique_id")).estTexte())
            throw ErreurValeur(erreur);
        const AppFicheClientLiee fiche = AppFicheClientLiee::depuisMap(entree.carte());
        // Both lists grow together, so index n of boutiquesIds matches index n of fichesLiees. Two
        // files of the same shop put its id in twice.
        p.fichesLiees.append(fiche);
        p.boutiquesIds.append(fiche.boutiqueId);
    }
    return p;
}

std::optional<QString> AppUserProfile::audiencePublicCible() const
{
    switch (typeCompte) {
    case AppTypeCompte::proprietaire:
    case AppTypeCompte::employe:
        return QStringLiteral("boutique");
    case AppTypeCompte::reseau: {
        // A missing life cycle counts as "dealer", so the position decides. "preselectionne" is
        // returned whatever the position, and any other cycle has no audience.
        const QString cycle = statutCycleVie.value_or(QStringLiteral("dealer"));
        if (cycle == QStringLiteral("preselectionne"))
            return cycle;
        if (cycle != QStringLiteral("dealer"))
            return std::nullopt;
        // With cycle "dealer", the position "superdealer" is returned as is, while a missing or
        // unlisted position falls back to "dealer".
        const QString position = positionReseau.value_or(QString());
        if (position == QStringLiteral("dealer") || position == QStringLiteral("superdealer") ||
            position == QStringLiteral("distributeur"))
            return position;
        return QStringLiteral("dealer");
    }
    // Administrators, dealer collaborators and clients end here, without an audience.
    default:
        return std::nullopt;
    }
}
