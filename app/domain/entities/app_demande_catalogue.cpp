/*
 * Loads a catalogue request from a loosely typed map, then answers which operations its state
 * permits. The readers check the kind of a value before converting it, so an unusable field falls
 * back to its default while the rest still loads. Basket lines and the conversion go through the
 * same readers on their own nested maps. The permission methods work only on the loaded fields,
 * mainly the status, and refusal also depends on the elements attached by the conversion.
 */
#include "app/domain/entities/app_demande_catalogue.h"

#include <cmath>

#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

namespace
{

QString texte(const Carte& donnees, const QString& cle)
{
    // The pointer is null when the key is missing, so it is tested before the kind.
    const Valeur* v = donnees.trouver(cle);
    return v && v->estTexte() ? v->versTexte() : QString();
}

std::optional<QString> texteNonVide(const Carte& donnees, const QString& cle)
{
    // A missing field, a value of another kind and an empty text all end as none.
    const QString t = texte(donnees, cle);
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

double reel(const Carte& donnees, const QString& cle)
{
    // The fallback of 0 means that a basket line with an unusable quantity adds nothing to
    // nombreArticles.
    const Valeur* v = donnees.trouver(cle);
    return v && v->estNombre() ? v->versReel() : 0.0;
}

// A timestamp, or an integer of milliseconds since the epoch; anything else is none.
std::optional<QDateTime> date(const Carte& donnees, const QString& cle)
{
    const Valeur* v = donnees.trouver(cle);
    if (!v)
        return std::nullopt;
    if (v->estHorodatage())
        return v->versHorodatage().versQDateTimeLocale();
    // Only an integer is taken as milliseconds, not a real. Without a zone argument,
    // fromMSecsSinceEpoch gives local time.
    if (v->estEntier())
        return QDateTime::fromMSecsSinceEpoch(v->versEntier());
    return std::nullopt;
}

QList<Carte> cartes(const Carte& donnees, const QString& cle)
{
    QList<Carte> resultat;
    const Valeur* v = donnees.trouver(cle);
    if (!v || !v->estListe())
        return resultat;
    // Entries that are not maps are dropped and the others keep their order, so positions can
    // differ from those in the stored list.
    for (const Valeur& e : v->liste())
        if (e.estCarte())
            resultat.append(e.carte());
    return resultat;
}

AppConversionDemande conversionDepuis(const Carte& c)
{
    AppConversionDemande conversion;
    for (const Carte& e : cartes(c, QStringLiteral("elements"))) {
        const Valeur* type = e.trouver(QStringLiteral("type"));
        const Valeur* id = e.trouver(QStringLiteral("id"));
        // An element needs both type and id as texts, otherwise it is dropped whole; an unusable
        // article_id only leaves that one field empty.
        if (!type || !type->estTexte() || !id || !id->estTexte())
            continue;
        const Valeur* article = e.trouver(QStringLiteral("article_id"));
        conversion.elements.append(
            {type->versTexte(), id->versTexte(),
             article && article->estTexte() ? std::optional<QString>(article->versTexte()) : std::nullopt});
    }
    conversion.clientId = texteNonVide(c, QStringLiteral("client_id"));
    conversion.auteurId = texteNonVide(c, QStringLiteral("auteur_id"));
    conversion.date = date(c, QStringLiteral("date"));
    const Valeur* fiche = c.trouver(QStringLiteral("fiche_creee"));
    // The kind is tested before the conversion, so only a boolean true sets the flag.
    conversion.ficheCreee = fiche && fiche->estBooleen() && fiche->versBooleen();
    return conversion;
}

} // namespace

const QList<QString>& StatutDemande::tous()
{
    // Built at the first call, then shared by reference.
    static const QList<QString> statuts{recue, acceptee, refusee, convertie, expiree};
    return statuts;
}

QString StatutDemande::libelle(const QString& statut)
{
    if (statut == recue)
        return QStringLiteral("Reçue");
    if (statut == acceptee)
        return QStringLiteral("Acceptée");
    if (statut == refusee)
        return QStringLiteral("Refusée");
    if (statut == convertie)
        return QStringLiteral("Convertie");
    if (statut == expiree)
        return QStringLiteral("Expirée");
    // Returning the raw value keeps a status unknown to this list visible instead of blank.
    return statut;
}

AppDemandeCatalogue AppDemandeCatalogue::depuisDonnee(const QString& id, const Carte& donnees)
{
    AppDemandeCatalogue d;
    d.id = id;
    // The status is stored without checking it against the known five. With an unknown or empty
    // one, all the permission methods answer false.
    d.statut = texte(donnees, QStringLiteral("statut"));
    d.reference = texte(donnees, QStringLiteral("reference"));
    d.nomVisiteur = texte(donnees, QStringLiteral("nom_visiteur"));
    d.telephone = texteNonVide(donnees, QStringLiteral("telephone"));
    d.email = texteNonVide(donnees, QStringLiteral("email"));
    // A line with missing fields is kept with defaults, so the number of lines matches the number
    // of maps in the list.
    for (const Carte& l : cartes(donnees, QStringLiteral("lignes")))
        d.lignes.append({texte(l, QStringLiteral("article_id")), texte(l, QStringLiteral("nom")),
                         texte(l, QStringLiteral("type")), reel(l, QStringLiteral("prix_unitaire")),
                         reel(l, QStringLiteral("quantite"))});
    d.totalIndicatif = reel(donnees, QStringLiteral("total_indicatif"));
    d.deviseCode = texte(donnees, QStringLiteral("devise_code"));
    d.dateHeureSouhaitee = date(donnees, QStringLiteral("date_heure_souhaitee"));
    d.notesVisiteur = texte(donnees, QStringLiteral("notes_visiteur"));
    d.notesBoutique = texte(donnees, QStringLiteral("notes_boutique"));
    d.dateCreation = date(donnees, QStringLiteral("date_creation"));
    const Valeur* conversion = donnees.trouver(QStringLiteral("conversion"));
    // A conversion map without usable elements still sets the optional; aDesElementsRattaches
    // tells the two cases apart.
    if (conversion && conversion->estCarte())
        d.conversion = conversionDepuis(conversion->carte());
    // estAnonymisee tests only whether this date is present.
    d.anonymiseeLe = date(donnees, QStringLiteral("anonymisee_le"));
    return d;
}

bool AppDemandeCatalogue::peutEtreAcceptee() const
{
    // A refusal is not final: a refused request can still be accepted.
    return statut == StatutDemande::recue || statut == StatutDemande::refusee;
}

bool AppDemandeCatalogue::peutEtreRefusee() const
{
    // An accepted request can be refused until its conversion holds at least one element; after
    // that the refusal would leave attached elements behind.
    return (statut == StatutDemande::recue || statut == StatutDemande::acceptee) && !aDesElementsRattaches();
}

bool AppDemandeCatalogue::noteModifiable() const
{
    // The note is frozen once the request is converted or expired.
    return statut == StatutDemande::recue || statut == StatutDemande::acceptee ||
           statut == StatutDemande::refusee;
}

qint64 AppDemandeCatalogue::nombreArticles() const
{
    // The sum is rounded once at the end: two lines of 1.4 give 2.8 and so 3, whereas rounding
    // each line first would give 2.
    double somme = 0;
    for (const AppLigneDemande& l : lignes)
        somme += l.quantite;
    return std::llround(somme);
}
