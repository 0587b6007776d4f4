/*
 * Turns the migration's server answers into typed reports, for the dry run and for the real run.
 * Both descend the same way: a top-level depuisReponse extracts the boutiques and reseau maps and
 * hands each to a summary, and the simulation summary then builds its lists row by row. The small
 * readers at the top carry the tolerance: each checks the kind before converting and falls back to
 * a neutral value, so a bad field spoils only itself.
 */
#include "app/data/models/reference/migration_pays.h"

#include <cmath>

#include "platform/values/valeur.h"

namespace
{

// 3.9 gives 3 and -3.9 gives -3; a number sent as the text "12" gives 0, so a 0 does not prove
// that the server counted none.
qint64 _entier(const Carte& reponse, const QString& cle)
{
    const Valeur v = reponse.valeur(cle);
    if (v.estEntier())
        return v.versEntier();
    if (!v.estReel())
        return 0;
    const double d = std::trunc(v.versReel());
    // Converting NaN, an infinity or a real outside the qint64 range is undefined in C++, hence
    // this test before the cast. The bound lies just under 2^63, about 9.22e18.
    if (!std::isfinite(d) || std::abs(d) >= 9.2e18)
        return 0;
    return static_cast<qint64>(d);
}

bool _booleen(const Carte& reponse, const QString& cle)
{
    const Valeur v = reponse.valeur(cle);
    // The kind is tested first, so a 1 or the text "true" gives false without being converted.
    return v.estBooleen() && v.versBooleen();
}

QString _texte(const Carte& reponse, const QString& cle)
{
    const Valeur v = reponse.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

std::optional<QString> _texteOptionnel(const Carte& reponse, const QString& cle)
{
    const Valeur v = reponse.valeur(cle);
    return v.estTexte() ? std::optional<QString>(v.versTexte()) : std::nullopt;
}

// The empty map makes each later read fall back, so an absent summary comes out as zeros, false
// flags and empty lists.
Carte _carte(const Carte& reponse, const QString& cle)
{
    const Valeur v = reponse.valeur(cle);
    return v.estCarte() ? v.carte() : Carte();
}

// T must offer a static depuisReponse. Kept elements stay in order, but a dropped one shifts those
// after it.
template <typename T> QList<T> _liste(const Carte& reponse, const QString& cle)
{
    QList<T> liste;
    const Valeur v = reponse.valeur(cle);
    if (!v.estListe())
        return liste;
    for (const Valeur& element : v.liste())
        if (element.estCarte())
            liste.append(T::depuisReponse(element.carte()));
    return liste;
}

} // namespace

LigneSimulationPays LigneSimulationPays::depuisReponse(const Carte& reponse)
{
    // The values fill the members in declaration order; three are optional texts, so reordering
    // the struct would mix them up without a compile error.
    return {_texte(reponse, QStringLiteral("id")), _texteOptionnel(reponse, QStringLiteral("nom")),
            _texteOptionnel(reponse, QStringLiteral("pays")),
            _texteOptionnel(reponse, QStringLiteral("type"))};
}

ValeurInconnuePays ValeurInconnuePays::depuisReponse(const Carte& reponse)
{
    return {_texte(reponse, QStringLiteral("valeur")), _entier(reponse, QStringLiteral("nombre"))};
}

ValeurCorrigeePays ValeurCorrigeePays::depuisReponse(const Carte& reponse)
{
    return {_texte(reponse, QStringLiteral("valeur")), _texte(reponse, QStringLiteral("code")),
            _entier(reponse, QStringLiteral("nombre"))};
}

CodeCibleCorrigePays CodeCibleCorrigePays::depuisReponse(const Carte& reponse)
{
    return {_texte(reponse, QStringLiteral("code")), _entier(reponse, QStringLiteral("nombre"))};
}

// Counts, lists and truncation flags are read independently: ambigu is not checked against the
// size of ambigus.
ResumeSimulationPays ResumeSimulationPays::depuisReponse(const Carte& reponse)
{
    ResumeSimulationPays r;
    r.lus = _entier(reponse, QStringLiteral("lus"));
    r.tronque = _booleen(reponse, QStringLiteral("tronque"));
    r.converti = _entier(reponse, QStringLiteral("converti"));
    r.corrige = _entier(reponse, QStringLiteral("corrige"));
    r.dejaConverti = _entier(reponse, QStringLiteral("dejaConverti"));
    r.ambigu = _entier(reponse, QStringLiteral("ambigu"));
    r.inconnu = _entier(reponse, QStringLiteral("inconnu"));
    r.ambigus = _liste<LigneSimulationPays>(reponse, QStringLiteral("ambigus"));
    r.ambigusTronque = _booleen(reponse, QStringLiteral("ambigusTronque"));
    r.inconnus = _liste<LigneSimulationPays>(reponse, QStringLiteral("inconnus"));
    r.inconnusTronque = _booleen(reponse, QStringLiteral("inconnusTronque"));
    r.valeursInconnues = _liste<ValeurInconnuePays>(reponse, QStringLiteral("valeursInconnues"));
    r.valeursInconnuesTronque = _booleen(reponse, QStringLiteral("valeursInconnuesTronque"));
    r.corrigesParValeur = _liste<ValeurCorrigeePays>(reponse, QStringLiteral("corrigesParValeur"));
    r.corrigesParValeurTronque = _booleen(reponse, QStringLiteral("corrigesParValeurTronque"));
    r.corrigesParCode = _liste<CodeCibleCorrigePays>(reponse, QStringLiteral("corrigesParCode"));
    return r;
}

SimulationMigrationPays SimulationMigrationPays::depuisReponse(const Carte& reponse)
{
    return {_entier(reponse, QStringLiteral("plafondParCollection")),
            ResumeSimulationPays::depuisReponse(_carte(reponse, QStringLiteral("boutiques"))),
            ResumeSimulationPays::depuisReponse(_carte(reponse, QStringLiteral("reseau")))};
}

ResumeApplicationPays ResumeApplicationPays::depuisReponse(const Carte& reponse)
{
    return {_entier(reponse, QStringLiteral("ecrits")), _entier(reponse, QStringLiteral("sautes")),
            _entier(reponse, QStringLiteral("erreurs")), _entier(reponse, QStringLiteral("restants"))};
}

// resteAFaire is the server's own flag, not derived from the two restants counts.
ResultatApplicationPays ResultatApplicationPays::depuisReponse(const Carte& reponse)
{
    return {ResumeApplicationPays::depuisReponse(_carte(reponse, QStringLiteral("boutiques"))),
            ResumeApplicationPays::depuisReponse(_carte(reponse, QStringLiteral("reseau"))),
            _booleen(reponse, QStringLiteral("resteAFaire"))};
}
