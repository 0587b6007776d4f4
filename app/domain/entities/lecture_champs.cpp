/*
 * Reads typed fields out of a stored map and converts loose values to text or whole numbers. The
 * readers that take a map look the key up through champPresent, give an empty result or the
 * caller's default when it finds nothing, and check the type before any conversion. lireTexte,
 * lireNombre, lireDateLocaleOptionnelle and lireListeCartes delegate to another reader, so they
 * report type errors the same way. formeTexte, entierArrondi and texteComplet work on a value
 * directly, whatever its type.
 */
#include "app/domain/entities/lecture_champs.h"

#include <cmath>
#include <limits>

#include <QDateTime>

#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "platform/values/nombre.h"
#include "platform/values/texte_nombre.h"
#include "platform/values/valeur.h"

namespace
{

const Valeur* champPresent(const Carte& donnees, const QString& cle)
{
    // Folding a missing key and a stored null into nullptr spares the readers a second test. The
    // pointer refers into donnees and must not outlive it.
    const Valeur* v = donnees.trouver(cle);
    return (v == nullptr || v->estNul()) ? nullptr : v;
}

// Because it never returns, callers go straight from the check to the conversion; it must keep
// throwing on every path.
[[noreturn]] void typeInattendu(const QString& quoi, const QString& cle, const QString& attendu)
{
    throw ErreurValeur(QStringLiteral("%1 : le champ %2 doit être %3.").arg(quoi, cle, attendu));
}

} // namespace

std::optional<QString> lireTexteOptionnel(const Carte& donnees, const QString& cle, const QString& quoi)
{
    const Valeur* v = champPresent(donnees, cle);
    if (v == nullptr)
        return std::nullopt;
    if (!v->estTexte())
        typeInattendu(quoi, cle, QStringLiteral("un texte"));
    return v->versTexte();
}

// Only absence or null brings in the default: a stored empty text is returned as it is, and a
// wrong type still throws.
QString lireTexte(const Carte& donnees, const QString& cle, const QString& defaut, const QString& quoi)
{
    return lireTexteOptionnel(donnees, cle, quoi).value_or(defaut);
}

std::optional<bool> lireBooleenOptionnel(const Carte& donnees, const QString& cle, const QString& quoi)
{
    const Valeur* v = champPresent(donnees, cle);
    if (v == nullptr)
        return std::nullopt;
    if (!v->estBooleen())
        typeInattendu(quoi, cle, QStringLiteral("un booléen"));
    return v->versBooleen();
}

std::optional<Horodatage>
lireHorodatageOptionnel(const Carte& donnees, const QString& cle, const QString& quoi)
{
    const Valeur* v = champPresent(donnees, cle);
    if (v == nullptr)
        return std::nullopt;
    if (!v->estHorodatage())
        typeInattendu(quoi, cle, QStringLiteral("un horodatage"));
    return v->versHorodatage();
}

std::optional<QDateTime>
lireDateLocaleOptionnelle(const Carte& donnees, const QString& cle, const QString& quoi)
{
    if (const auto h = lireHorodatageOptionnel(donnees, cle, quoi))
        return h->versQDateTimeLocale();
    return std::nullopt;
}

QStringList lireListeTextes(const Carte& donnees, const QString& cle, const QString& quoi)
{
    const Valeur* v = champPresent(donnees, cle);
    if (v == nullptr)
        return {};
    if (!v->estListe())
        typeInattendu(quoi, cle, QStringLiteral("une liste de textes"));
    QStringList textes;
    // One element of another type, a null included, rejects the whole list rather than being
    // skipped.
    for (const Valeur& element : v->liste()) {
        if (!element.estTexte())
            typeInattendu(quoi, cle, QStringLiteral("une liste de textes"));
        textes.append(element.versTexte());
    }
    return textes;
}

std::optional<Nombre> lireNombreOptionnel(const Carte& donnees, const QString& cle, const QString& quoi)
{
    const Valeur* v = champPresent(donnees, cle);
    if (v == nullptr)
        return std::nullopt;
    if (!v->estNombre())
        typeInattendu(quoi, cle, QStringLiteral("un nombre"));
    return Nombre::depuisValeur(*v);
}

Nombre lireNombre(const Carte& donnees, const QString& cle, Nombre defaut, const QString& quoi)
{
    return lireNombreOptionnel(donnees, cle, quoi).value_or(defaut);
}

Carte lireCarte(const Carte& donnees, const QString& cle, const QString& quoi)
{
    const Valeur* v = champPresent(donnees, cle);
    if (v == nullptr)
        return {};
    if (!v->estCarte())
        typeInattendu(quoi, cle, QStringLiteral("une table"));
    return v->carte();
}

// Works on a value already in hand; cle and quoi serve only to word the error.
const Carte* carteOuAucune(const Valeur& valeur, const QString& cle, const QString& quoi)
{
    if (valeur.estNul())
        return nullptr;
    if (!valeur.estCarte())
        typeInattendu(quoi, cle, QStringLiteral("une table"));
    return &valeur.carte();
}

std::vector<const Carte*> cartesDeListe(const Carte& donnees, const QString& cle, const QString& quoi)
{
    std::vector<const Carte*> cartes;
    const Valeur* v = champPresent(donnees, cle);
    if (v == nullptr)
        return cartes;
    if (!v->estListe())
        typeInattendu(quoi, cle, QStringLiteral("une liste de tables"));
    cartes.reserve(v->liste().size());
    for (const Valeur& element : v->liste()) {
        if (!element.estCarte())
            typeInattendu(quoi, cle, QStringLiteral("une liste de tables"));
        // Points at the map inside the list element, so changing or destroying donnees invalidates
        // the result.
        cartes.push_back(&element.carte());
    }
    return cartes;
}

QList<Carte> lireListeCartes(const Carte& donnees, const QString& cle, const QString& quoi)
{
    QList<Carte> cartes;
    // Copies each map, which frees the result from the lifetime limit of the pointers.
    for (const Carte* carte : cartesDeListe(donnees, cle, quoi))
        cartes.append(*carte);
    return cartes;
}

QString formeTexte(const Valeur& v, const QString& defaut)
{
    switch (v.type()) {
    case Valeur::Type::Texte:
        return v.versTexte();
    case Valeur::Type::Entier:
        return texteNombre(v.versEntier());
    case Valeur::Type::Reel:
        return texteNombre(v.versReel());
    case Valeur::Type::Booleen:
        return v.versBooleen() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return defaut;
    }
}

std::optional<qint64> entierArrondi(const Valeur& v)
{
    if (v.estEntier())
        return v.versEntier();
    // NaN and the infinities stop here, as they have no integer to round to.
    if (!v.estReel() || !std::isfinite(v.versReel()))
        return std::nullopt;
    const double arrondi = std::round(v.versReel());
    // The constant is 2^63 as a double. The largest qint64, 2^63 - 1, has no exact double, so the
    // test includes equality: casting 2^63 itself would be undefined behaviour.
    if (arrondi >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (arrondi <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(arrondi);
}

// Recurses into maps and lists, so nesting depth is call depth. Maps, lists and timestamps are
// handled first because formeTexte would turn them into its default.
QString texteComplet(const Valeur& v)
{
    if (v.estCarte()) {
        QStringList entrees;
        for (const auto& [cle, valeur] : v.carte())
            entrees.append(cle + QStringLiteral(": ") + texteComplet(valeur));
        return QLatin1Char('{') + entrees.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    if (v.estListe()) {
        QStringList elements;
        for (const Valeur& element : v.liste())
            elements.append(texteComplet(element));
        return QLatin1Char('[') + elements.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    // Printed in UTC so that the text does not depend on the machine's time zone.
    if (v.estHorodatage())
        return v.versHorodatage().versQDateTimeUtc().toString(Qt::ISODateWithMs);
    return formeTexte(v, QStringLiteral("null"));
}

Liste listeDeTextes(const QStringList& textes)
{
    Liste liste;
    for (const QString& t : textes)
        liste.emplace_back(t);
    return liste;
}
