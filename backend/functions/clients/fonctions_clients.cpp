/*
 * Lets a shop's staff find a client account by phone, then attach one of the shop's files to it.
 * Both handlers check their arguments, then the right on the shop, so a missing right is refused
 * before an account or a client file is read. The lookup returns the uid that the linking expects,
 * but the linking trusts none of the earlier answer: it reads the file and the account again and
 * compares their phones itself. LiaisonFicheClient then does the linking.
 */
#include "backend/functions/clients/fonctions_clients.h"

#include <algorithm>

#include "backend/functions/clients/liaison_fiche_client.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/droits_boutique.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "platform/reference/telephone_normalise.h"

namespace
{

const QString comptesClients = QStringLiteral("comptes_clients");
const QString champFichesLiees = QStringLiteral("fiches_liees");

void exigerDroitClients(ContexteFonction& contexte, const QString& boutiqueId)
{
    DroitsBoutique(contexte, boutiqueId)
        .exiger(QStringLiteral("clients"), QStringLiteral("creer_modifier_client"),
                QStringLiteral("Vous n'avez pas le droit de modifier les clients."));
}

QString cheminFiche(const QString& boutiqueId, const QString& clientId)
{
    return QStringLiteral("boutiques/%1/clients/%2").arg(boutiqueId, clientId);
}

// Gives none when the phone is absent, is not a text or cannot be normalised, so a caller must
// test the result before comparing two of them.
std::optional<QString> telephoneNormalise(const Carte& champs)
{
    const Valeur& telephone = champs.valeur(QStringLiteral("telephone"));
    return telephone.estTexte() ? normaliserTelephone(telephone.versTexte()) : std::nullopt;
}

std::optional<DocumentStocke> compteDuTelephone(ContexteFonction& contexte, const QString& normalise)
{
    RequeteStructuree requete;
    requete.collectionId = comptesClients;
    Filtre filtre;
    // The stored text is compared as it is: an account is found only if its phone was stored
    // normalised, as lierCompteClientAuxFiches stores it.
    filtre.champ = CheminChamp{{QStringLiteral("telephone")}, QStringLiteral("telephone")};
    filtre.valeur = Valeur(normalise);
    requete.filtre = filtre;
    requete.limite = 1;
    ResultatRequete resultat = contexte.executer(requete);
    if (resultat.documents.isEmpty())
        return std::nullopt;
    return resultat.documents.front();
}

// The digits of the number with all but the last 4 hidden: "+237 ••••• 4567".
QString telephoneMasque(const QString& normalise)
{
    // An unknown country code leaves code empty: the whole number then counts as the subscriber's
    // part and no space follows the plus sign.
    const QString code = indicatifConnu(normalise).value_or(QString());
    const QString abonne = normalise.mid(code.size());
    // With 9 digits after the code, 9 - 4 = 5 are hidden. The floor of 0 keeps a part shorter than
    // 4 digits from giving a negative count.
    const qsizetype caches = std::max<qsizetype>(0, abonne.size() - 4);
    QString texte = QStringLiteral("+") + code;
    if (!code.isEmpty())
        texte += QLatin1Char(' ');
    return texte + QString(caches, QChar(0x2022)) + QLatin1Char(' ') + abonne.mid(caches);
}

// {existe, compteUid, nomAffiche}: the name is that of the account's file in this shop, else the
// masked phone, so that no other shop's file is named.
Valeur verifierCompteClientParTelephone(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const std::optional<QString> normalise =
        normaliserTelephone(arguments.texteOptionnel(QStringLiteral("telephone")));
    exigerDroitClients(contexte, boutiqueId);
    // A number that cannot be normalised is answered like one without an account, with existe
    // false, rather than refused.
    const std::optional<DocumentStocke> compte =
        normalise ? compteDuTelephone(contexte, *normalise) : std::nullopt;
    Carte reponse;
    reponse.inserer(QStringLiteral("existe"), compte.has_value());
    if (!compte) {
        reponse.inserer(QStringLiteral("compteUid"), QString());
        reponse.inserer(QStringLiteral("nomAffiche"), QString());
        return reponse;
    }
    // The masked phone stays the answer when the account links no file of this shop, or only files
    // that no longer exist.
    QString nom = telephoneMasque(*normalise);
    const Valeur fiches = compte->champs.valeur(champFichesLiees);
    for (const Valeur& entree : fiches.liste()) {
        if (!entree.estCarte() || entree.carte().valeur(QStringLiteral("boutique_id")) != Valeur(boutiqueId))
            continue;
        const Valeur& clientId = entree.carte().valeur(QStringLiteral("client_id"));
        if (!clientId.estTexte())
            continue;
        // This identifier comes from stored data, not from the checked arguments, and is about to
        // become part of a path.
        validerIdentifiant(clientId.versTexte());
        const auto fiche = contexte.lire(cheminFiche(boutiqueId, clientId.versTexte()));
        if (!fiche)
            continue;
        const Valeur& n = fiche->champs.valeur(QStringLiteral("nom"));
        const Valeur& p = fiche->champs.valeur(QStringLiteral("prenom"));
        // A missing name or first name leaves a space at one end, which trimmed removes.
        const QString complet = (n.estTexte() ? n.versTexte() : QString()) + QLatin1Char(' ') +
                                (p.estTexte() ? p.versTexte() : QString());
        nom = complet.trimmed();
        break;
    }
    // The account's document is named by its uid, so the last segment of comptes_clients/{uid} is
    // the uid.
    reponse.inserer(QStringLiteral("compteUid"), compte->chemin.section(QLatin1Char('/'), -1));
    reponse.inserer(QStringLiteral("nomAffiche"), nom);
    return reponse;
}

// Links the file to the account of the same phone, moving it off the account it was linked to.
Valeur lierFicheClientExistant(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const QString clientId =
        arguments.identifiant(QStringLiteral("clientId"), QStringLiteral("Aucune fiche client indiquée."));
    const QString compteUid =
        arguments.identifiant(QStringLiteral("compteUid"), QStringLiteral("Aucun compte client indiqué."));
    exigerDroitClients(contexte, boutiqueId);
    const QString chemin = cheminFiche(boutiqueId, clientId);
    const auto fiche = contexte.lire(chemin);
    if (!fiche)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Fiche client introuvable."));
    if (fiche->champs.valeur(QStringLiteral("est_client_divers")) == Valeur(true))
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Le client Divers ne peut pas être lié à un compte."));
    const QString cheminCompte = comptesClients + QLatin1Char('/') + compteUid;
    const auto compte = contexte.lire(cheminCompte);
    if (!compte)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Compte client introuvable."));
    const std::optional<QString> telephoneFiche = telephoneNormalise(fiche->champs);
    // The file's phone is tested on its own first: two phones that both fail to normalise are two
    // empty optionals, which compare equal and would pass for the same number.
    if (!telephoneFiche || telephoneFiche != telephoneNormalise(compte->champs))
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Le téléphone de la fiche ne correspond pas à celui du compte."));

    LiaisonFicheClient::lier(contexte, boutiqueId, clientId, fiche->champs, compteUid, compte->champs);
    return Carte(); // an empty answer: the callers read none
}

} // namespace

void enregistrerFonctionsClients(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("verifierCompteClientParTelephone"),
                         verifierCompteClientParTelephone);
    registre.enregistrer(QStringLiteral("lierFicheClientExistant"), lierFicheClientExistant);
}
