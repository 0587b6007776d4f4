/*
 * Maps stored documents to plain records for a dealer's collaborators and for the history of their
 * envelopes. Each builder takes the document id apart from the field map, then fills the record
 * field by field, checking a value's kind before converting it. The records hold no link to their
 * source, so a change goes through copieAvec, which leaves the original untouched.
 */
#include "app/data/models/reseau/app_collaborateur_dealer.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/valeur.h"

namespace
{

// Tests the kind first, so a number, a text or a null gives none instead of reaching the
// conversion.
std::optional<QDateTime> dateLocale(const Valeur& v)
{
    if (!v.estHorodatage())
        return std::nullopt;
    return v.versHorodatage().versQDateTimeLocale();
}

} // namespace

AppCollaborateurDealer AppCollaborateurDealer::depuisFirestore(const QString& id, const Carte& donnees)
{
    AppCollaborateurDealer c;
    c.id = id;
    c.nom = formeTexte(donnees.valeur(QStringLiteral("nom")));
    c.email = formeTexte(donnees.valeur(QStringLiteral("email")));
    const Valeur telephone = donnees.valeur(QStringLiteral("telephone"));
    // Trimming serves only the blank test: "   " gives none, while " 0612 " is kept with its
    // spaces.
    if (telephone.estTexte() && !telephone.versTexte().trimmed().isEmpty())
        c.telephone = telephone.versTexte();
    // The fallback makes a record without a status count as not active in estActif, which compares
    // the exact text, case included.
    c.statut = formeTexte(donnees.valeur(QStringLiteral("statut")), QStringLiteral("inactif"));
    c.enveloppeRestante = entierArrondi(donnees.valeur(QStringLiteral("enveloppe_restante_enc"))).value_or(0);
    c.totalDistribue = entierArrondi(donnees.valeur(QStringLiteral("total_distribue_enc"))).value_or(0);
    c.nbOperations = entierArrondi(donnees.valeur(QStringLiteral("nb_operations"))).value_or(0);
    c.derniereDistribution = dateLocale(donnees.valeur(QStringLiteral("derniere_distribution")));
    c.dateCreation = dateLocale(donnees.valeur(QStringLiteral("date_creation")));
    return c;
}

bool AppCollaborateurDealer::estActif() const
{
    return statut == QStringLiteral("actif");
}

// None means "keep", not "clear". A given value replaces the current one even when it is 0 or an
// empty text, so copieAvec(std::nullopt, 0) empties the envelope and leaves the status as it was.
AppCollaborateurDealer AppCollaborateurDealer::copieAvec(std::optional<QString> nouveauStatut,
                                                         std::optional<qint64> nouvelleEnveloppe) const
{
    AppCollaborateurDealer copie = *this;
    if (nouveauStatut)
        copie.statut = std::move(*nouveauStatut);
    if (nouvelleEnveloppe)
        copie.enveloppeRestante = *nouvelleEnveloppe;
    return copie;
}

AppLigneHistoriqueEnveloppe AppLigneHistoriqueEnveloppe::depuisFirestore(const QString& id,
                                                                         const Carte& donnees)
{
    AppLigneHistoriqueEnveloppe l;
    l.id = id;
    l.type = formeTexte(donnees.valeur(QStringLiteral("type")));
    // Stays none when unreadable, so an unknown former value remains distinct from a former value
    // of 0; the new value folds both into 0.
    l.ancienneValeur = entierArrondi(donnees.valeur(QStringLiteral("ancienne_valeur_enc")));
    l.nouvelleValeur = entierArrondi(donnees.valeur(QStringLiteral("nouvelle_valeur_enc"))).value_or(0);
    l.date = dateLocale(donnees.valeur(QStringLiteral("date")));
    return l;
}

CollaborateurDealerException::CollaborateurDealerException(QString message, std::optional<QString> code)
    : Erreur(std::move(message))
    , m_code(std::move(code))
{
}
