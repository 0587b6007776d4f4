/*
 * Works out what one write does to a document's fields, on values in memory only. The current
 * document arrives as an optional that is empty when the document does not exist:
 * verifierPrecondition tests it, and champsApresMiseAJour derives the new fields from it.
 * appliquerTransformation then changes those fields in place, one transform per call, so later
 * transforms see the effect of earlier ones. validerChamps checks a full set of fields, and
 * refusals leave as exceptions.
 */
#include "backend/store/application_ecritures.h"

#include <cmath>
#include <limits>

#include "backend/store/depot_documents.h"
#include "backend/store/erreur_backend.h"
#include "backend/store/somme_decimale.h"
#include "platform/values/comparaison.h"
#include "platform/values/limites_valeurs.h"

namespace
{

constexpr qsizetype tailleMaxDocument = 1048572; // 1 MiB - 4 bytes

bool estNaN(const Valeur& v)
{
    return v.estReel() && std::isnan(v.versReel());
}

void validerNom(const QString& nom)
{
    if (nom.toUtf8().size() > tailleMaxNomChamp)
        refuserArgument(QStringLiteral("Nom de champ trop long (%1 octets au plus).").arg(tailleMaxNomChamp));
}

// profondeur: the maps and arrays that hold v.
void validerValeur(const Valeur& v, bool dansTableau, const QString& champ, int profondeur)
{
    // A top-level value has depth 0, so exactly profondeurMaxValeur nested containers pass and one
    // more is refused. Testing before going down also bounds the recursion. The path is cut in the
    // message because it grows with each nested map.
    if ((v.estListe() || v.estCarte()) && profondeur >= profondeurMaxValeur)
        refuserArgument(
            QStringLiteral("Le champ « %1 » est trop imbriqué : au plus %2 niveaux de cartes et de tableaux.")
                .arg(champ.left(200))
                .arg(profondeurMaxValeur));
    switch (v.type()) {
    case Valeur::Type::Sentinelle:
        refuserArgument(
            QStringLiteral("Le champ « %1 » contient une valeur spéciale qui ne peut pas être enregistrée.")
                .arg(champ));
    case Valeur::Type::Liste:
        for (const Valeur& e : v.liste()) {
            // Only direct nesting is refused: an array inside a map inside an array passes, as the
            // call for the map's values starts from the map.
            if (e.estListe())
                refuserArgument(
                    QStringLiteral("Le champ « %1 » contient un tableau directement dans un tableau.")
                        .arg(champ));
            validerValeur(e, true, champ, profondeur + 1);
        }
        break;
    case Valeur::Type::Carte:
        for (const auto& [cle, sous] : v.carte()) {
            if (cle.isEmpty())
                refuserArgument(QStringLiteral("Le champ « %1 » contient un nom de champ vide.").arg(champ));
            validerNom(cle);
            // The path grows by one name per map, as in "adresse.ville"; the elements of an array
            // keep the path of the array.
            validerValeur(sous, false, champ + QLatin1Char('.') + cle, profondeur + 1);
        }
        break;
    default:
        break;
    }
    Q_UNUSED(dansTableau);
}

// Adds without wrapping around. Overflow needs two operands of the same sign, so the sign of b
// tells which bound was crossed: the maximum plus 1 stays the maximum, the minimum plus -1 stays
// the minimum.
qint64 additionSaturee(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return r;
}

bool contientEnBase(const Liste& l, const Valeur& v)
{
    for (const Valeur& e : l)
        if (egalesEnBase(e, v))
            return true;
    return false;
}

} // namespace

void validerChamps(const Carte& champs)
{
    for (const auto& [cle, v] : champs) {
        if (cle.isEmpty())
            refuserArgument(QStringLiteral("Un nom de champ ne peut pas être vide."));
        // Needs more than four characters, so "__a__" is refused and "____" passes.
        if (cle.size() > 4 && cle.startsWith(QLatin1String("__")) && cle.endsWith(QLatin1String("__")))
            refuserArgument(QStringLiteral("Le nom de champ « %1 » est réservé.").arg(cle));
        validerNom(cle);
        validerValeur(v, false, cle, 0);
    }
    // Comes last, so that only fields already checked, without sentinels, get encoded. The limit
    // applies to the encoded size.
    if (DepotDocuments::encoderChamps(champs).size() > tailleMaxDocument)
        refuserArgument(QStringLiteral("Le document dépasse la taille maximale de 1 Mio."));
}

Carte champsApresMiseAJour(const std::optional<DocumentStocke>& actuel, const Ecriture& ecriture)
{
    // A write made only of transforms starts from the current fields, or from none for a new
    // document.
    if (ecriture.genre == Ecriture::Genre::Transformation)
        return actuel ? actuel->champs : Carte{};
    // Without a mask the given fields replace the document, and current fields that are not given
    // disappear.
    if (!ecriture.masque)
        return ecriture.champs;
    // With a mask, only the listed paths change, and a listed path without a given value is
    // deleted. From {a: 1, b: 2}, the mask [a, b] with {a: 5} leaves {a: 5}; a given field outside
    // the mask is ignored.
    Carte res = actuel ? actuel->champs : Carte{};
    for (const CheminChamp& c : *ecriture.masque) {
        if (const Valeur* v = ecriture.champs.trouverChemin(c.segments))
            res.definirChemin(c.segments, *v);
        else
            res.retirerChemin(c.segments);
    }
    return res;
}

Valeur appliquerTransformation(Carte& champs, const Transformation& t, const Horodatage& heureServeur)
{
    // Points into champs, or is null if the path is absent. It must be used before definirChemin
    // changes the map, which is why the new value is built apart and stored last.
    const Valeur* courant = champs.trouverChemin(t.champ.segments);
    Valeur nouvelle;
    Valeur resultat;
    switch (t.genre) {
    case Transformation::Genre::HeureServeur:
        nouvelle = Valeur(heureServeur);
        resultat = nouvelle;
        break;
    case Transformation::Genre::Increment: {
        const Valeur& op = t.operande;
        // A missing or non-numeric field takes the operand as its value. Two integers give an
        // integer, held at the bounds of qint64; as soon as one is a double, sommeDecimale does
        // the sum.
        if (!courant || !courant->estNombre())
            nouvelle = op;
        else if (courant->estEntier() && op.estEntier())
            nouvelle = Valeur(additionSaturee(courant->versEntier(), op.versEntier()));
        else
            nouvelle = Valeur(sommeDecimale(*courant, op));
        resultat = nouvelle;
        break;
    }
    case Transformation::Genre::Maximum:
    case Transformation::Genre::Minimum: {
        const Valeur& op = t.operande;
        if (!courant || !courant->estNombre()) {
            nouvelle = op;
        } else if (estNaN(*courant) || estNaN(op)) {
            // NaN wins for the minimum as well as the maximum.
            nouvelle = estNaN(*courant) ? *courant : op;
        } else {
            // With 3 in the field and the operand 5, cmp is positive: the maximum becomes 5 and
            // the minimum stays 3.
            const int cmp = comparerValeurs(op, *courant);
            const bool remplacer = t.genre == Transformation::Genre::Maximum ? cmp > 0 : cmp < 0;
            nouvelle = remplacer ? op : *courant; // equivalent values leave the field unchanged
        }
        resultat = nouvelle;
        break;
    }
    case Transformation::Genre::AjoutManquants: {
        // A field that is not an array starts as an empty one. Each element is compared with the
        // list as it grows, so [1, 1] with the elements 2, 2 gives [1, 1, 2]: repeats already
        // stored remain, but none is added.
        Liste l = courant && courant->estListe() ? courant->liste() : Liste{};
        for (const Valeur& e : t.elements)
            if (!contientEnBase(l, e))
                l.push_back(e);
        nouvelle = Valeur(std::move(l));
        resultat = Valeur(nullptr);
        break;
    }
    case Transformation::Genre::RetraitTous: {
        // Each occurrence goes: [1, 2, 1] without 1 gives [2]. A missing or non-array field
        // becomes an empty array.
        Liste l;
        if (courant && courant->estListe())
            for (const Valeur& e : courant->liste())
                if (!contientEnBase(t.elements, e))
                    l.push_back(e);
        nouvelle = Valeur(std::move(l));
        resultat = Valeur(nullptr);
        break;
    }
    }
    champs.definirChemin(t.champ.segments, std::move(nouvelle));
    return resultat;
}

// Returns normally when the precondition holds, and changes nothing.
void verifierPrecondition(const Precondition& p,
                          const std::optional<DocumentStocke>& actuel,
                          const QString& nom)
{
    switch (p.genre) {
    case Precondition::Genre::Aucune:
        return;
    case Precondition::Genre::Existe:
        if (!actuel)
            throw ErreurBackend(CodeStatut::Introuvable,
                                QStringLiteral("Aucun document à modifier : %1").arg(nom));
        return;
    case Precondition::Genre::NExistePas:
        if (actuel)
            throw ErreurBackend(CodeStatut::DejaExistant,
                                QStringLiteral("Le document existe déjà : %1").arg(nom));
        return;
    case Precondition::Genre::DateModification:
        // A missing document is a failed precondition here, not the NOT_FOUND of Existe.
        if (!actuel)
            throw ErreurBackend(CodeStatut::PreconditionEchouee,
                                QStringLiteral("Le document %1 n'existe pas ; la version requise est %2.")
                                    .arg(nom, QString::number(p.dateModification.microsecondes())));
        // Needs equality: a stored version older than the required one fails just as a newer one
        // does.
        if (!(actuel->modification == p.dateModification))
            throw ErreurBackend(
                CodeStatut::PreconditionEchouee,
                QStringLiteral("La version enregistrée (%1) ne correspond pas à la version requise (%2).")
                    .arg(QString::number(actuel->modification.microsecondes()),
                         QString::number(p.dateModification.microsecondes())));
        return;
    }
}
