#include "backend/rules/regles_ventes.h"

#include <QSet>

#include "backend/rules/champs_modifies.h"

namespace ReglesVentes
{

namespace
{

const QString champLignes = QStringLiteral("lignes");
const QString champConsommee = QStringLiteral("quantite_consommee");

// The line went from its old count (absent as 0) to that count plus 1, nothing else changed.
bool estUneSeanceDePlus(const Valeur& avant, const Valeur& apres)
{
    if (!avant.estCarte() || !apres.estCarte() ||
        !changementsParmi(avant.carte(), apres.carte(), {champConsommee}))
        return false;
    const Valeur ancien = avant.carte().valeur(champConsommee, Valeur(0));
    const Valeur nouveau = apres.carte().valeur(champConsommee);
    return ancien.estNombre() && nouveau.estNombre() && nouveau.versReel() == ancien.versReel() + 1;
}

} // namespace

bool ecritureVente(const std::optional<Carte>& avant, const std::optional<Carte>& apres)
{
    if (!avant || !apres || avant->valeur(QStringLiteral("statut")) != Valeur(QStringLiteral("validee")) ||
        avant->valeur(champLignes) == apres->valeur(champLignes))
        return true;
    const Valeur lignesAvant = avant->valeur(champLignes);
    const Valeur lignesApres = apres->valeur(champLignes);
    if (!changementsParmi(*avant, *apres, {champLignes}) || !lignesAvant.estListe() ||
        !lignesApres.estListe() || lignesAvant.liste().size() != lignesApres.liste().size())
        return false;
    int changees = 0;
    for (std::size_t i = 0; i < lignesAvant.liste().size(); ++i) {
        const Valeur& a = lignesAvant.liste()[i];
        const Valeur& b = lignesApres.liste()[i];
        if (a == b)
            continue;
        if (++changees > 1 || !estUneSeanceDePlus(a, b))
            return false;
    }
    return true;
}

} // namespace ReglesVentes
