/*
 * Books credit handed to a dealer as a debt and follows that debt down to 0. The three functions
 * share one order: super-administrator check, ids, dejaFait for a repeat, then the remaining
 * arguments and the state of the debt or dealer, and the writes last. Repayments are documents
 * below their debt; verifierRemboursement reads the debt and bounds the amount, and enregistrer
 * uses that same reading to write the repayment and the new rest. GrandLivre moves the balances,
 * under the id of the debt or repayment, while a payment received by other means changes the debt
 * only.
 */
#include "backend/functions/reseau/fonctions_dettes.h"

#include <initializer_list>

#include "backend/auth/identite.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/functions/reseau/grand_livre.h"

namespace
{

using Solde = GrandLivre::Solde;

const QString collectionDettes = QStringLiteral("dettes_credit_talvo");
// Starts at the full amount in crediterEnDetteTalvo and goes down in enregistrer. It is counted in
// whole FCFA, not in centimes.
const QString champReste = QStringLiteral("reste_fcfa_enc");
const QString champStatut = QStringLiteral("statut");
// The only status that accepts a repayment; enregistrer leaves it for "soldee" when the rest
// reaches 0.
const QString ouverte = QStringLiteral("ouverte");

// Comes first in each of the three functions, so nothing is read for a caller who lacks the right.
void exigerSupraAdmin(ContexteFonction& contexte)
{
    if (!contexte.appelant()->estSupraAdmin())
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Réservé au super-administrateur."));
}

// The id comes from the caller and names the document to create. Sending the same id again is
// therefore what lets dejaFait recognise a repeat.
QString idUuid(const ArgumentsFonction& arguments, const QString& cle)
{
    const QString id = arguments.identifiant(cle, QStringLiteral("Argument « %1 » manquant.").arg(cle));
    if (!estUuidV4(id))
        throw ErreurFonction(
            CodeStatut::ArgumentInvalide,
            QStringLiteral("Argument « %1 » invalide : un UUID version 4 est attendu.").arg(cle));
    return id;
}

// A whole amount argument of at least 1, refused with the message; through the ledger's reader, so
// past its range it is refused too ("Montant invalide.").
Centimes montantEntier(const Valeur& donnees, const QString& cle, const QString& refus)
{
    const Valeur& n = donnees.carte().valeur(cle);
    // The type is tested before the value, so 12.5, 0 and -3 all get the caller's own message. An
    // accepted 5000 comes back as 500000 centimes.
    if (!n.estEntier() || n.versEntier() < 1)
        throw ErreurFonction(CodeStatut::ArgumentInvalide, refus);
    return montantArgument(n);
}

// The value as sent, not yet validated: dejaFait compares it with what was stored before the
// readers of the arguments run.
Valeur argument(const Valeur& donnees, const QString& cle)
{
    return donnees.carte().valeur(cle);
}

// The document made with that id: true when its fields are those of this call (a repeat, nothing to
// book again); ALREADY_EXISTS with the refusal when they differ. False when there is none.
bool dejaFait(const std::optional<DocumentStocke>& document,
              std::initializer_list<std::pair<QString, Valeur>> attendus,
              const QString& refus)
{
    if (!document)
        return false;
    // The comparison is between whole values, null included: an optional text left out of the
    // repeat has to meet the null that notesOuNul stored the first time.
    for (const auto& [champ, valeur] : attendus)
        if (document->champs.valeur(champ) != valeur)
            throw ErreurFonction(CodeStatut::DejaExistant, refus);
    return true;
}

CheminChamp champ(const QString& nom)
{
    return CheminChamp{{nom}, nom};
}

// Stores an explicit null instead of leaving the field out, so that the document has the same
// fields either way.
Valeur notesOuNul(const std::optional<QString>& notes)
{
    return notes ? Valeur(*notes) : Valeur();
}

QString cheminDette(const QString& detteId)
{
    return collectionDettes + QLatin1Char('/') + detteId;
}

// The repayment id counts within its debt: the same id below another debt is another document.
QString cheminRemboursement(const QString& detteId, const QString& remboursementId)
{
    return cheminDette(detteId) + QStringLiteral("/remboursements/") + remboursementId;
}

// Creates the debt and credits the dealer with the platform credit, both under detteId.
Valeur crediterEnDetteTalvo(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerSupraAdmin(contexte);
    const ArgumentsFonction arguments(donnees);
    const QString detteId = idUuid(arguments, QStringLiteral("detteId"));
    const auto existante = contexte.lire(cheminDette(detteId));
    // Comes before the other checks, so repeating a booked call succeeds even if the dealer has
    // since stopped being active. appareilId is not compared: a repeat from another device is
    // still the same call.
    if (dejaFait(existante,
                 {{QStringLiteral("acteur_id"), argument(donnees, QStringLiteral("acteurId"))},
                  {QStringLiteral("credits_talvo_enc"), argument(donnees, QStringLiteral("creditsTalvo"))},
                  {QStringLiteral("montant_fcfa_enc"), argument(donnees, QStringLiteral("montantFcfa"))},
                  {QStringLiteral("motif"), argument(donnees, QStringLiteral("motif"))},
                  {QStringLiteral("notes"), argument(donnees, QStringLiteral("notes"))}},
                 QStringLiteral("Cet identifiant de dette est déjà utilisé.")))
        return Carte();

    const QString acteurId =
        arguments.identifiant(QStringLiteral("acteurId"), QStringLiteral("Choisissez un acteur."));
    const Centimes credits =
        montantEntier(donnees, QStringLiteral("creditsTalvo"),
                      QStringLiteral("Le nombre de Crédit Talvo doit être un entier positif."));
    // Independent of the number of credits: nothing ties the two figures together. The credits go
    // to the ledger, this amount is what has to be paid back.
    const Valeur montant = valeurMontant(
        montantEntier(donnees, QStringLiteral("montantFcfa"),
                      QStringLiteral("Le montant en FCFA à rembourser doit être un entier positif.")));
    const QString motif = arguments.choix(QStringLiteral("motif"),
                                          {QStringLiteral("offre_lancement"), QStringLiteral("autre")});
    const std::optional<QString> notes = arguments.texteOptionnel(QStringLiteral("notes"));
    const std::optional<QString> appareil = arguments.texteOptionnel(QStringLiteral("appareilId"));

    const QString compte = QStringLiteral("reseau/") + acteurId;
    const auto acteur = contexte.lire(compte);
    // A missing actor, an inactive one and one that is not at the dealer stage all get the same
    // refusal.
    if (!acteur || acteur->champs.valeur(champStatut) != Valeur(QStringLiteral("actif")) ||
        acteur->champs.valeur(QStringLiteral("statut_cycle_vie")) != Valeur(QStringLiteral("dealer")))
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Cet acteur ne peut pas recevoir de crédit en dette."));

    Ecriture e;
    e.chemin = cheminDette(detteId);
    e.champs.inserer(QStringLiteral("acteur_id"), Valeur(acteurId));
    // The name as it stands now, copied into the debt; a later change of the actor's name does not
    // reach it.
    e.champs.inserer(QStringLiteral("acteur_nom"), acteur->champs.valeur(QStringLiteral("nom")));
    e.champs.inserer(QStringLiteral("credits_talvo_enc"), valeurMontant(credits));
    e.champs.inserer(QStringLiteral("montant_fcfa_enc"), montant);
    // The whole amount is due at first: a debt of 10000 has a rest of 10000, and 6000 after a
    // payment of 4000.
    e.champs.inserer(champReste, montant);
    e.champs.inserer(champStatut, Valeur(ouverte));
    e.champs.inserer(QStringLiteral("motif"), Valeur(motif));
    e.champs.inserer(QStringLiteral("notes"), notesOuNul(notes));
    e.champs.inserer(QStringLiteral("auteur_id"), Valeur(contexte.appelant()->uid));
    e.champs.inserer(QStringLiteral("appareil_id"), notesOuNul(appareil));
    e.transformations.append(
        {champ(QStringLiteral("date_creation")), Transformation::Genre::HeureServeur, {}, {}});
    // If another call creates the same debt after the reading above, this write fails instead of
    // replacing that debt.
    e.precondition.genre = Precondition::Genre::NExistePas;
    contexte.ecrire(std::move(e));

    Carte mouvement;
    mouvement.inserer(QStringLiteral("type"), Valeur(QStringLiteral("recharge_en_dette")));
    mouvement.inserer(QStringLiteral("dette_id"), Valeur(detteId));
    // The movement takes the debt's own id, where a transfer between actors draws a new one, and
    // also names the debt in dette_id.
    GrandLivre(contexte).crediter(compte, Solde::CreditTalvo, credits, std::move(mouvement), detteId);
    return Carte();
}

// What a repayment of either kind reads and checks once its id is known to be new.
struct Remboursement {
    QString detteId;
    QString remboursementId;
    qint64 montant = 0; // whole FCFA, within the ledger's range
    // The debt's fields as verifierRemboursement read them; enregistrer takes the old rest from
    // here, not from a second reading.
    Carte dette;
};

// The open debt and the amount, within its rest.
Remboursement verifierRemboursement(ContexteFonction& contexte,
                                    const Valeur& donnees,
                                    const QString& detteId,
                                    const QString& remboursementId)
{
    // The ledger's reader gives centimes, and the division is exact because the amount is whole:
    // 2500 becomes 250000, then 2500 again. Having passed its range check, the amount can be
    // multiplied by 100 again later without overflow.
    const qint64 montant = montantEntier(donnees, QStringLiteral("montantFcfa"),
                                         QStringLiteral("Le montant doit être un entier positif.")) /
                           100;
    const auto dette = contexte.lire(cheminDette(detteId));
    if (!dette)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Dette introuvable."));
    // Tested before the amount, so a settled debt is reported as such and not as an amount over
    // the rest.
    if (dette->champs.valeur(champStatut) != Valeur(ouverte))
        throw ErreurFonction(CodeStatut::PreconditionEchouee, QStringLiteral("Cette dette est soldée."));
    const Valeur& reste = dette->champs.valeur(champReste);
    // An amount equal to the rest is accepted and settles the debt. Refusing a rest that is not an
    // integer here lets enregistrer read it without a test of its own.
    if (!reste.estEntier() || montant > reste.versEntier())
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Le montant dépasse le reste à payer."));
    return {detteId, remboursementId, montant, dette->champs};
}

// The repayment document and the debt's new rest, settled at 0.
void enregistrer(ContexteFonction& contexte, const Remboursement& r, Carte champs)
{
    // Cannot fall below 0, since verifierRemboursement refused any amount over the rest. From a
    // rest of 6000, a repayment of 2500 leaves 3500 and one of 6000 leaves 0.
    const qint64 resteApres = r.dette.valeur(champReste).versEntier() - r.montant;
    champs.inserer(QStringLiteral("reste_apres_fcfa_enc"), Valeur(resteApres));
    champs.inserer(QStringLiteral("auteur_id"), Valeur(contexte.appelant()->uid));
    Ecriture e;
    e.chemin = cheminRemboursement(r.detteId, r.remboursementId);
    e.champs = std::move(champs);
    e.transformations.append({champ(QStringLiteral("date")), Transformation::Genre::HeureServeur, {}, {}});
    // A repayment is never overwritten: if the same id was taken since dejaFait looked, the write
    // fails.
    e.precondition.genre = Precondition::Genre::NExistePas;
    contexte.ecrire(std::move(e));

    Ecriture d;
    d.chemin = cheminDette(r.detteId);
    d.champs.inserer(champReste, Valeur(resteApres));
    // Keeps the rest of the debt as it is. Without a mask, the write would replace the document by
    // this one field.
    d.masque = QList<CheminChamp>{champ(champReste)};
    // The status changes only at 0, and its path must then join the mask, or the value would not
    // be written.
    if (resteApres == 0) {
        d.champs.inserer(champStatut, Valeur(QStringLiteral("soldee")));
        d.masque->append(champ(champStatut));
    }
    // An update only: without this, a debt that has gone would come back with nothing but its
    // rest.
    d.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(d));
}

// Shared by both kinds because they share one collection: an id used for a payment and sent again
// for a deduction differs in its type and is refused with this message.
const QString refusRemboursement = QStringLiteral("Cet identifiant de remboursement est déjà utilisé.");

// Records a payment the dealer made by another means. Only the debt moves; no ledger balance is
// touched.
Valeur enregistrerRemboursementDette(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerSupraAdmin(contexte);
    const ArgumentsFonction arguments(donnees);
    const QString detteId = idUuid(arguments, QStringLiteral("detteId"));
    const QString remboursementId = idUuid(arguments, QStringLiteral("remboursementId"));
    if (dejaFait(contexte.lire(cheminRemboursement(detteId, remboursementId)),
                 {{QStringLiteral("type"), Valeur(QStringLiteral("paiement"))},
                  {QStringLiteral("montant_fcfa_enc"), argument(donnees, QStringLiteral("montantFcfa"))},
                  {QStringLiteral("moyen"), argument(donnees, QStringLiteral("moyen"))},
                  {QStringLiteral("reference"), argument(donnees, QStringLiteral("reference"))},
                  {QStringLiteral("notes"), argument(donnees, QStringLiteral("notes"))}},
                 refusRemboursement))
        return Carte();

    const QString moyen =
        arguments.choix(QStringLiteral("moyen"), {QStringLiteral("especes"), QStringLiteral("mobile_money"),
                                                  QStringLiteral("virement"), QStringLiteral("autre")});
    const std::optional<QString> reference = arguments.texteOptionnel(QStringLiteral("reference"));
    const std::optional<QString> notes = arguments.texteOptionnel(QStringLiteral("notes"));
    const std::optional<QString> appareil = arguments.texteOptionnel(QStringLiteral("appareilId"));
    // Must stay after dejaFait: repeating the payment that settled the debt would otherwise be
    // refused because the debt is no longer open.
    const Remboursement r = verifierRemboursement(contexte, donnees, detteId, remboursementId);

    Carte champs;
    champs.inserer(QStringLiteral("type"), Valeur(QStringLiteral("paiement")));
    champs.inserer(QStringLiteral("montant_fcfa_enc"), Valeur(r.montant));
    champs.inserer(QStringLiteral("moyen"), Valeur(moyen));
    champs.inserer(QStringLiteral("reference"), notesOuNul(reference));
    champs.inserer(QStringLiteral("notes"), notesOuNul(notes));
    champs.inserer(QStringLiteral("appareil_id"), notesOuNul(appareil));
    enregistrer(contexte, r, std::move(champs));
    return Carte();
}

// Repays a debt out of the dealer's wallet: the same path as a payment, plus a ledger debit and
// stricter arguments.
Valeur prelevementOvamiSurDette(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerSupraAdmin(contexte);
    const ArgumentsFonction arguments(donnees);
    const QString detteId = idUuid(arguments, QStringLiteral("detteId"));
    const QString remboursementId = idUuid(arguments, QStringLiteral("remboursementId"));
    if (dejaFait(contexte.lire(cheminRemboursement(detteId, remboursementId)),
                 {{QStringLiteral("type"), Valeur(QStringLiteral("prelevement_ovami"))},
                  {QStringLiteral("montant_fcfa_enc"), argument(donnees, QStringLiteral("montantFcfa"))},
                  {QStringLiteral("notes"), argument(donnees, QStringLiteral("notes"))}},
                 refusRemboursement))
        return Carte();

    // Asked for on a new deduction only, and not stored; a repeat has already returned above.
    if (!arguments.booleen(QStringLiteral("informationPrealable")))
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Le dealer doit être informé avant un prélèvement."));
    const std::optional<QString> notes = arguments.texteOptionnel(QStringLiteral("notes"));
    // Notes are optional for a payment but required here, and blanks alone do not count. Trimming
    // serves the test only; the text is stored as read.
    if (!notes || notes->trimmed().isEmpty())
        throw ErreurFonction(CodeStatut::ArgumentInvalide,
                             QStringLiteral("Les notes sont obligatoires pour un prélèvement."));
    const std::optional<QString> appareil = arguments.texteOptionnel(QStringLiteral("appareilId"));
    const Remboursement r = verifierRemboursement(contexte, donnees, detteId, remboursementId);

    // The wallet to debit is that of the actor named in the debt, not one taken from the request.
    // A debt without an actor gets the same refusal as a balance that is too low.
    const Valeur& acteurId = r.dette.valeur(QStringLiteral("acteur_id"));
    if (!acteurId.estTexte() || acteurId.versTexte().isEmpty())
        throw ErreurFonction(CodeStatut::PreconditionEchouee, QStringLiteral("Ovami du dealer insuffisant."));
    // This id comes from a stored document and not from the argument readers, so it is validated
    // before it becomes part of a path.
    validerIdentifiant(acteurId.versTexte());
    Carte mouvement;
    mouvement.inserer(QStringLiteral("type"), Valeur(QStringLiteral("prelevement_dette")));
    mouvement.inserer(QStringLiteral("dette_id"), Valeur(detteId));
    // Back from whole FCFA to centimes: 2500 becomes 250000. The debit comes before enregistrer,
    // so a refused debit leaves the rest of the debt as it was. The movement and the repayment
    // share remboursementId.
    GrandLivre(contexte).debiter(QStringLiteral("reseau/") + acteurId.versTexte(), Solde::Wallet,
                                 r.montant * 100, std::move(mouvement), remboursementId,
                                 QStringLiteral("Ovami du dealer insuffisant."));

    Carte champs;
    champs.inserer(QStringLiteral("type"), Valeur(QStringLiteral("prelevement_ovami")));
    champs.inserer(QStringLiteral("montant_fcfa_enc"), Valeur(r.montant));
    // A deduction has the same fields as a payment, with a fixed means and a null reference, so
    // both kinds can be read alike.
    champs.inserer(QStringLiteral("moyen"), Valeur(QStringLiteral("ovami")));
    champs.inserer(QStringLiteral("reference"), Valeur());
    champs.inserer(QStringLiteral("notes"), Valeur(*notes));
    champs.inserer(QStringLiteral("appareil_id"), notesOuNul(appareil));
    enregistrer(contexte, r, std::move(champs));
    return Carte();
}

} // namespace

void enregistrerFonctionsDettes(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("crediterEnDetteTalvo"), crediterEnDetteTalvo);
    registre.enregistrer(QStringLiteral("enregistrerRemboursementDette"), enregistrerRemboursementDette);
    registre.enregistrer(QStringLiteral("prelevementOvamiSurDette"), prelevementOvamiSurDette);
}
