/*
 * Checks the arguments of a server function one key at a time, after the constructor has made sure
 * that they form a map. The readers go through `present`, which treats an absent key and a null
 * alike, then test the type before reading the value. A refusal leaves by an exception, so a
 * reader that returns has a usable value or, for the optional ones, none.
 */
#include "backend/functions/commun/arguments_fonction.h"

#include <cmath>

#include <QUuid>

#include "backend/store/chemin_document.h"
#include "backend/store/erreur_backend.h"

namespace
{

// Being noreturn, it lets the readers dereference their pointer straight after the check.
[[noreturn]] void refuserCle(const QString& cle, const QString& attendu)
{
    refuserArgument(QStringLiteral("Argument « %1 » invalide, attendu : %2.").arg(cle, attendu));
}

// Comparisons alone would let NaN through, as both `NaN <= 0` and `NaN < 0` are false; infinity
// would also pass as a positive number.
bool estNombreFini(const Valeur& v)
{
    return v.estEntier() || (v.estReel() && std::isfinite(v.versReel()));
}

} // namespace

void validerIdentifiant(const QString& id)
{
    validerSegments({id}, id);
}

bool estUuidV4(const QString& texte)
{
    const QUuid uuid = QUuid::fromString(texte);
    // QUuid also parses other spellings, such as one in braces, so the text must have 36
    // characters and match the UUID written back without braces. Upper-case digits pass, because
    // the text is lowered before the comparison.
    return texte.size() == 36 && !uuid.isNull() && uuid.version() == QUuid::Random &&
           uuid.variant() == QUuid::DCE && uuid.toString(QUuid::WithoutBraces) == texte.toLower();
}

ArgumentsFonction::ArgumentsFonction(const Valeur& donnees)
{
    if (!donnees.estCarte())
        refuserArgument(QStringLiteral("Les arguments doivent former une carte."));
    m_carte = donnees.carte();
}

// The pointer leads into m_carte and must not outlive this object.
const Valeur* ArgumentsFonction::present(const QString& cle) const
{
    const Valeur* v = m_carte.trouver(cle);
    return v && !v->estNul() ? v : nullptr;
}

QString ArgumentsFonction::identifiant(const QString& cle, const QString& messageAbsent) const
{
    const Valeur* v = present(cle);
    // An empty text counts as absent and gets the caller's message; a value of another type gets
    // the message naming the key.
    if (!v || (v->estTexte() && v->versTexte().isEmpty()))
        refuserArgument(messageAbsent);
    if (!v->estTexte())
        refuserCle(cle, QStringLiteral("un identifiant texte"));
    validerIdentifiant(v->versTexte());
    return v->versTexte();
}

std::optional<QString> ArgumentsFonction::identifiantOptionnel(const QString& cle) const
{
    if (!present(cle))
        return std::nullopt;
    // The key is present here, so this message can only serve for an empty text.
    return identifiant(cle, QStringLiteral("Argument « %1 » invalide : identifiant vide.").arg(cle));
}

QString ArgumentsFonction::texte(const QString& cle) const
{
    const auto t = texteOptionnel(cle);
    if (!t)
        refuserCle(cle, QStringLiteral("un texte"));
    return *t;
}

std::optional<QString> ArgumentsFonction::texteOptionnel(const QString& cle) const
{
    const Valeur* v = present(cle);
    if (!v)
        return std::nullopt;
    if (!v->estTexte())
        refuserCle(cle, QStringLiteral("un texte"));
    return v->versTexte();
}

QString ArgumentsFonction::choix(const QString& cle, const QStringList& valeurs) const
{
    const Valeur* v = present(cle);
    if (!v || !v->estTexte() || !valeurs.contains(v->versTexte()))
        refuserCle(cle, QStringLiteral("l'une des valeurs %1").arg(valeurs.join(QStringLiteral(", "))));
    return v->versTexte();
}

Valeur ArgumentsFonction::quantite(const QString& cle, const QString& messageInvalide) const
{
    const Valeur* v = present(cle);
    // Zero is refused here, whereas nombrePositifOuNulOptionnel accepts it.
    if (!v || !estNombreFini(*v) || v->versReel() <= 0)
        refuserArgument(messageInvalide);
    return *v;
}

std::optional<Valeur> ArgumentsFonction::nombrePositifOuNulOptionnel(const QString& cle) const
{
    const Valeur* v = present(cle);
    if (!v)
        return std::nullopt;
    if (!estNombreFini(*v) || v->versReel() < 0)
        refuserCle(cle, QStringLiteral("un nombre positif ou nul"));
    return *v;
}

std::optional<qint64> ArgumentsFonction::entierOptionnel(const QString& cle) const
{
    const Valeur* v = present(cle);
    if (!v)
        return std::nullopt;
    if (!v->estEntier())
        refuserCle(cle, QStringLiteral("un entier"));
    return v->versEntier();
}

// Returns a reference into the stored map, so the ArgumentsFonction must outlive its use.
const Liste& ArgumentsFonction::liste(const QString& cle) const
{
    const Valeur* v = present(cle);
    if (!v || !v->estListe())
        refuserCle(cle, QStringLiteral("une liste"));
    return v->liste();
}

bool ArgumentsFonction::booleen(const QString& cle) const
{
    const Valeur* v = present(cle);
    if (!v || !v->estBooleen())
        refuserCle(cle, QStringLiteral("un booléen"));
    return v->versBooleen();
}
