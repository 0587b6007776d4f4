#include "backend/functions/boutique/fonctions_boutique.h"

#include <QStringList>

#include "backend/auth/identite.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/droits_boutique.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/functions/reseau/boutiques_parrainees.h"

namespace
{

const QString champParrainDealer = QStringLiteral("dealer_parrain_id");
const QString champParrainBoutique = QStringLiteral("parrain_boutique_id");

// Subcollections of a shop that a reset keeps: the history of its platform credit and of its wallet.
const QStringList collectionsConservees = {
    QStringLiteral("mouvements_credits_talvo"),
    QStringLiteral("mouvements_wallet"),
};

QString cheminBoutique(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/") + boutiqueId;
}

// The shop document, when the caller is its owner.
Carte boutiqueDuProprietaire(ContexteFonction& contexte, const QString& boutiqueId, const QString& refus)
{
    const auto boutique = contexte.lire(cheminBoutique(boutiqueId));
    if (!boutique)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Boutique introuvable."));
    if (boutique->champs.valeur(QStringLiteral("proprietaire_uid")) != Valeur(contexte.appelant()->uid))
        throw ErreurFonction(CodeStatut::PermissionRefusee, refus);
    return boutique->champs;
}

bool aUnTexte(const Carte& champs, const QString& cle)
{
    const Valeur& v = champs.valeur(cle);
    return v.estTexte() && !v.versTexte().isEmpty();
}

// The first document of the collection whose code_parrain is the code as typed or in capitals.
std::optional<DocumentStocke>
titulaireDuCode(ContexteFonction& contexte, const QString& collection, const QString& code)
{
    RequeteStructuree requete;
    requete.collectionId = collection;
    Filtre filtre;
    filtre.champ = CheminChamp{{QStringLiteral("code_parrain")}, QStringLiteral("code_parrain")};
    filtre.operateur = Filtre::Operateur::Dans;
    filtre.valeur = Liste{Valeur(code), Valeur(code.toUpper())};
    requete.filtre = filtre;
    requete.limite = 1;
    ResultatRequete resultat = contexte.executer(requete);
    if (resultat.documents.isEmpty())
        return std::nullopt;
    return resultat.documents.front();
}

// Sets the shop's sponsor from a referral code: a network actor's code (reseau) gives
// dealer_parrain_id and lists the shop in the actor's boutiques_ids, another shop's code gives
// parrain_boutique_id. A shop keeps its first sponsor; an actor that is no longer active is refused.
// Gives the sponsor's name.
Valeur associerParParrain(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const QString code = arguments.texte(QStringLiteral("codeParrain")).trimmed();
    if (code.isEmpty())
        refuserArgument(QStringLiteral("Saisissez un code de parrainage."));

    const Carte boutique = boutiqueDuProprietaire(
        contexte, boutiqueId,
        QStringLiteral("Seul le propriétaire de la boutique peut indiquer son parrain."));
    if (aUnTexte(boutique, champParrainDealer) || aUnTexte(boutique, champParrainBoutique))
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Cette boutique a déjà un parrain."));

    QString champ = champParrainDealer;
    auto parrain = titulaireDuCode(contexte, QStringLiteral("reseau"), code);
    if (!parrain) {
        champ = champParrainBoutique;
        parrain = titulaireDuCode(contexte, QStringLiteral("boutiques"), code);
    }
    if (!parrain)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Code de parrainage inconnu."));
    const QString parrainId = parrain->chemin.section(QLatin1Char('/'), -1);
    const bool dealer = champ == champParrainDealer;
    if (!dealer && parrainId == boutiqueId)
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Une boutique ne peut pas être son propre parrain."));
    if (dealer && parrain->champs.valeur(QStringLiteral("statut"), Valeur(QStringLiteral("actif"))) !=
                      Valeur(QStringLiteral("actif")))
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Ce code de parrainage n'est plus actif."));

    Ecriture e;
    e.chemin = cheminBoutique(boutiqueId);
    e.champs.inserer(champ, parrainId);
    e.masque = QList<CheminChamp>{CheminChamp{{champ}, champ}};
    e.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(e));
    if (dealer)
        inscrireBoutiqueParrainee(contexte, parrain->chemin, boutiqueId);
    const Valeur nom = parrain->champs.valeur(dealer ? QStringLiteral("nom") : QStringLiteral("nom_enc"));
    Carte reponse;
    reponse.inserer(QStringLiteral("dealerNom"), nom.estTexte() ? nom : Valeur(parrainId));
    return reponse;
}

Valeur associerParrainage(ContexteFonction& contexte, const Valeur& donnees)
{
    associerParParrain(contexte, donnees);
    return {};
}

// The shop's sponsor as {nom, type}: a dealer's nom and "dealer", a sponsoring shop's nom_enc and
// "boutique"; both null without a sponsor. For the shop's owner, members and employees.
Valeur resoudreNomParrain(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    DroitsBoutique droits(contexte, boutiqueId);
    const auto boutique = contexte.lire(cheminBoutique(boutiqueId));
    Carte reponse{{QStringLiteral("nom"), Valeur()}, {QStringLiteral("type"), Valeur()}};
    const bool dealer = aUnTexte(boutique->champs, champParrainDealer);
    if (!dealer && !aUnTexte(boutique->champs, champParrainBoutique))
        return reponse;
    const QString parrainId =
        boutique->champs.valeur(dealer ? champParrainDealer : champParrainBoutique).versTexte();
    validerIdentifiant(parrainId);
    const auto parrain =
        contexte.lire((dealer ? QStringLiteral("reseau/") : QStringLiteral("boutiques/")) + parrainId);
    const Valeur nom =
        parrain ? parrain->champs.valeur(dealer ? QStringLiteral("nom") : QStringLiteral("nom_enc"))
                : Valeur();
    reponse.inserer(QStringLiteral("nom"), nom.estTexte() ? nom : Valeur());
    reponse.inserer(QStringLiteral("type"),
                    Valeur(dealer ? QStringLiteral("dealer") : QStringLiteral("boutique")));
    return reponse;
}

// Deletes every document below the shop except the credit and wallet histories. The shop document
// itself (name, billing information, plan and add-ons, balances, settings) is left as it is.
Valeur reinitialiserBoutique(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    boutiqueDuProprietaire(contexte, boutiqueId,
                           QStringLiteral("Seul le propriétaire de la boutique peut la réinitialiser."));

    const QString chemin = cheminBoutique(boutiqueId);
    for (const DocumentStocke& document : contexte.descendants(chemin)) {
        const QString collection = document.chemin.mid(chemin.size() + 1).section(QLatin1Char('/'), 0, 0);
        if (collectionsConservees.contains(collection))
            continue;
        Ecriture e;
        e.genre = Ecriture::Genre::Suppression;
        e.chemin = document.chemin;
        contexte.ecrire(std::move(e));
    }
    return {};
}

} // namespace

void enregistrerFonctionsBoutique(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("associerParrainage"), associerParrainage);
    registre.enregistrer(QStringLiteral("associerBoutiqueDealer"), associerParParrain);
    registre.enregistrer(QStringLiteral("resoudreNomParrain"), resoudreNomParrain);
    registre.enregistrer(QStringLiteral("reinitialiserBoutique"), reinitialiserBoutique);
}
