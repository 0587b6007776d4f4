/*
 * Records a signatory's level-1 signature on a contract. The request names the shop, the contract,
 * the signatory's position and the person; the signature itself comes from a temporary document
 * stored beside the contract. Rights are checked first, then the contract, the signatory and the
 * state of the signature, and SignatureContrat::enregistrer then prepares the single write. A
 * repeated request with the same signature gets the contract's status again without writing.
 */
#include "backend/functions/agenda/fonctions_contrats.h"

#include "backend/functions/agenda/signature_contrat.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/droits_boutique.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"

namespace
{

// Marked noreturn so that the code after a call can rely on the condition having been met.
[[noreturn]] void refuserPrecondition(const QString& message)
{
    throw ErreurFonction(CodeStatut::PreconditionEchouee, message);
}

// A value that is not text does not match, even when the expected text is empty.
bool texteEgal(const Carte& donnees, const QString& cle, const QString& attendu)
{
    const Valeur& v = donnees.valeur(cle);
    return v.estTexte() && v.versTexte() == attendu;
}

// When the signatory signed: the pad's clock on the signing document (a signature made offline reaches
// the backend later), kept between the contract's creation and now; now otherwise.
Horodatage dateSignature(ContexteFonction& contexte, const DocumentStocke& contrat, const Carte& signature)
{
    // Read once, so that the upper bound and the fallback are the same instant.
    const Horodatage maintenant = contexte.maintenant();
    const Valeur& signee = signature.valeur(QStringLiteral("signature_date"));
    const Valeur& creation = contrat.champs.valeur(QStringLiteral("date_creation"));
    if (!signee.estHorodatage() || !creation.estHorodatage())
        return maintenant;
    const Horodatage date = signee.versHorodatage();
    // Both bounds are included. For a contract created at 10:00 and a request arriving at 11:00, a
    // pad time of 10:05 is kept, while 09:55 or 11:30 gives 11:00.
    return date >= creation.versHorodatage() && date <= maintenant ? date : maintenant;
}

Valeur signerContratNiveau1(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const QString contratId =
        arguments.identifiant(QStringLiteral("contratId"), QStringLiteral("Aucun contrat indiqué."));
    // Optional at this point: a missing index is refused below with the same message as one out of
    // range.
    const std::optional<qint64> index = arguments.entierOptionnel(QStringLiteral("indexSignataire"));
    const QString personneId = arguments.texte(QStringLiteral("personneId"));
    const QString appareilId = arguments.texte(QStringLiteral("appareilId"));

    const DroitsBoutique droits(contexte, boutiqueId);
    const QString module = QStringLiteral("services_rdv");
    // Either right is enough.
    if (!droits.a(module, QStringLiteral("consulter_contrats_signes")) &&
        !droits.a(module, QStringLiteral("generer_contrat_niveau1")))
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Vous n'avez pas l'autorisation d'effectuer cette opération."));

    const QString chemin = QStringLiteral("boutiques/%1/contrats/%2").arg(boutiqueId, contratId);
    const std::optional<DocumentStocke> contrat = contexte.lire(chemin);
    if (!contrat)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Contrat introuvable."));
    const Valeur& valeurSignataires = contrat->champs.valeur(QStringLiteral("signataires"));
    // The order matters: the list, the index and its range must be established before the element
    // is accessed.
    if (!valeurSignataires.estListe() || !index || *index < 0 ||
        *index >= qint64(valeurSignataires.liste().size()) ||
        !valeurSignataires.liste()[size_t(*index)].estCarte())
        refuserArgument(QStringLiteral("Signataire introuvable."));
    const Carte& signataire = valeurSignataires.liste()[size_t(*index)].carte();
    // The position alone could point to someone else if the list has changed on the server, so the
    // person must match too.
    if (!texteEgal(signataire, QStringLiteral("personne_id"), personneId))
        refuserArgument(QStringLiteral("Le signataire ne correspond pas."));
    const Valeur& niveau = signataire.valeur(QStringLiteral("niveau_signature"));
    // A signatory whose level is missing or not a number is handled as level 1.
    if (niveau.estNombre() && niveau.versEntier() != 1)
        refuserPrecondition(QStringLiteral("Ce signataire signe depuis l'espace client."));

    // The document is a sibling of the contract: for contract c1 and index 0 its id is "c1_sig0".
    const std::optional<DocumentStocke> temporaire =
        contexte.lire(chemin + QStringLiteral("_sig") + QString::number(*index));
    // Without a temporary document this stays an empty value, so the tests below cover a missing
    // document and a missing address alike.
    const Valeur signatureUrl =
        temporaire ? temporaire->champs.valeur(QStringLiteral("signature_url")) : Valeur();
    if (SignatureContrat::estSigne(signataire)) {
        // A repeat after a lost answer: the same signature is already recorded.
        if (signatureUrl.estTexte() && signataire.valeur(QStringLiteral("signature_url")) == signatureUrl)
            return Carte{{QStringLiteral("statut"), contrat->champs.valeur(QStringLiteral("statut"))}};
        refuserPrecondition(QStringLiteral("Ce signataire a déjà signé."));
    }
    // Past this test the temporary document is known to exist, which the access to its fields
    // below relies on.
    if (!signatureUrl.estTexte() || signatureUrl.versTexte().isEmpty())
        refuserPrecondition(QStringLiteral("Signature introuvable : signez à nouveau."));

    // The date goes in as an extra field, which replaces the current time that enregistrer sets by
    // default.
    const Valeur statut = SignatureContrat::enregistrer(
        contexte, *contrat, qsizetype(*index), signatureUrl,
        Carte{{QStringLiteral("date_signature"), dateSignature(contexte, *contrat, temporaire->champs)}},
        appareilId);
    return Carte{{QStringLiteral("statut"), statut}};
}

} // namespace

void enregistrerFonctionsContrats(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("signerContratNiveau1"), signerContratNiveau1);
}
