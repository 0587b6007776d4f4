/*
 * Finds a client among a contract's signatories and records a signature. Signatories live in a
 * list inside the contract, so a signature is recorded by changing one entry of a copy and writing
 * the list back whole. The contract's own status follows from the entries: it becomes signed with
 * the last signature and is otherwise kept.
 */
#include "backend/functions/agenda/signature_contrat.h"

#include "backend/auth/identite.h"
#include "backend/functions/commun/contexte_fonction.h"

namespace
{

const QString signe = QStringLiteral("signe");

bool texteEgal(const Carte& donnees, const QString& cle, const QString& attendu)
{
    const Valeur& v = donnees.valeur(cle);
    return v.estTexte() && v.versTexte() == attendu;
}

} // namespace

namespace SignatureContrat
{

// Gives the position of the first entry that is a client, has this id and signs at level 2.
// Entries that are not maps are skipped, but still count in the position.
std::optional<qsizetype> indexNiveau2(const Carte& contrat, const QString& clientId)
{
    const Valeur& signataires = contrat.valeur(QStringLiteral("signataires"));
    if (!signataires.estListe())
        return std::nullopt;
    for (qsizetype i = 0; i < qsizetype(signataires.liste().size()); ++i) {
        const Valeur& s = signataires.liste()[size_t(i)];
        if (!s.estCarte())
            continue;
        const Carte& signataire = s.carte();
        const Valeur& niveau = signataire.valeur(QStringLiteral("niveau_signature"));
        if (texteEgal(signataire, QStringLiteral("type"), QStringLiteral("client")) &&
            texteEgal(signataire, QStringLiteral("personne_id"), clientId) && niveau.estNombre() &&
            niveau.versReel() == 2)
            return i;
    }
    return std::nullopt;
}

bool estSigne(const Carte& signataire)
{
    return texteEgal(signataire, QStringLiteral("statut"), signe);
}

// The caller must have checked that signataires is a list, that index is within it and that the
// entry is a map; none of this is tested here. Returns the status the contract takes.
Valeur enregistrer(ContexteFonction& contexte,
                   const DocumentStocke& contrat,
                   qsizetype index,
                   const Valeur& signatureUrl,
                   const Carte& autresChamps,
                   const QString& appareilId)
{
    Liste signataires = contrat.champs.valeur(QStringLiteral("signataires")).liste();
    Carte signataire = signataires[size_t(index)].carte();
    signataire.inserer(QStringLiteral("statut"), signe);
    signataire.inserer(QStringLiteral("date_signature"), contexte.maintenant());
    signataire.inserer(QStringLiteral("signature_url"), signatureUrl);
    // The extra fields come last so that they can replace those set above, as signerContratNiveau1
    // does with date_signature.
    for (const auto& [cle, valeur] : autresChamps)
        signataire.inserer(cle, valeur);
    signataires[size_t(index)] = Valeur(signataire);
    // Checked after the entry is put back, so the new signature counts: with two of three already
    // signed, the third closes the contract. An entry that is not a map keeps it open.
    bool tousSignes = true;
    for (const Valeur& s : signataires)
        tousSignes = tousSignes && s.estCarte() && estSigne(s.carte());
    const Valeur statut = tousSignes ? Valeur(signe) : contrat.champs.valeur(QStringLiteral("statut"));

    Ecriture ecriture;
    ecriture.chemin = contrat.chemin;
    ecriture.champs = Carte{{QStringLiteral("signataires"), Valeur(signataires)},
                            {QStringLiteral("statut"), statut},
                            {QStringLiteral("appareil_id"), appareilId},
                            {QStringLiteral("auteur_id"), contexte.appelant()->uid}};
    // The mask starts as an explicit empty list because the loop appends through the optional. It
    // then covers just the fields above, leaving the rest of the contract alone.
    ecriture.masque = QList<CheminChamp>{};
    for (const QString& nom : ecriture.champs.cles())
        ecriture.masque->append(CheminChamp{{nom}, nom});
    ecriture.transformations.append(
        {CheminChamp{{QStringLiteral("modif_timestamp")}, QStringLiteral("modif_timestamp")},
         Transformation::Genre::HeureServeur,
         {},
         {}});
    // Keeps a contract deleted in the meantime from being recreated with these few fields.
    ecriture.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(ecriture));
    return statut;
}

} // namespace SignatureContrat
