/*
 * Stores and reads the network's parameters. definirConfigReseau checks the caller and the
 * payload's shape, then goes by pays_code: a null one sets the global documents config/reseau and
 * config/reseau_prive, any other edits one country's overrides. Both ways turn request values into
 * stored ones through the group definitions and their checks, and they check every value before
 * the first contexte.ecrire, so a refused call has written nothing. lireBaremeReseau builds its
 * answer from config/reseau alone, so overrides by country do not show in it.
 */
#include "backend/functions/reseau/fonctions_config_reseau.h"

#include <cmath>

#include <QRegularExpression>

#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/droits_reseau.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "platform/economie/groupes_reseau.h"
#include "platform/values/horodatage.h"

namespace
{

using G = GroupeReseau;

// fusion sets this field and lireBaremeReseau reads it back, so both depend on the same key.
const QString derniereMaj = QStringLiteral("derniere_maj");

[[noreturn]] void invalide(const QString& message)
{
    throw ErreurFonction(CodeStatut::ArgumentInvalide, message);
}

// The key is the path in the request, such as "commissionCreation.joursActiviteMinRequis", so the
// caller can tell which nested value was refused.
[[noreturn]] void parametreInvalide(const QString& cle)
{
    invalide(QStringLiteral("Paramètre manquant ou invalide : ") + cle + QLatin1Char('.'));
}

// One segment names a whole field, several name a key inside a map: {"a", "b"} gives the text
// "a.b" and touches only b.
CheminChamp chemin(const QStringList& segments)
{
    return CheminChamp{segments, segments.join(QLatin1Char('.'))};
}

// A finite number, as sent.
Valeur nombre(const Valeur& v, const QString& cle)
{
    // A NaN compares false with everything and could slip through a limit test, so it is refused
    // here, as are the infinities.
    if (!v.estNombre() || !std::isfinite(v.versReel()))
        parametreInvalide(cle);
    return v;
}

// An integer of 0 or more.
Valeur jours(const Valeur& v, const QString& cle)
{
    // The type is tested first, so versEntier runs on an integer only. 0 passes, -1 is refused.
    if (!v.estEntier() || v.versEntier() < 0)
        parametreInvalide(cle);
    return v;
}

// A field's number, within the limits the per-country editor sets.
Valeur
nombreChamp(const DefinitionGroupe& groupe, const ChampGroupe& champ, const Valeur& v, const QString& cle)
{
    // The group's limits are tested on a number already known to be finite. Their message goes to
    // the caller as it is, without the key.
    const Valeur n = nombre(v, cle);
    if (const auto erreur = erreurNombreGroupe(groupe, champ, Nombre::depuisValeur(n)))
        invalide(*erreur);
    return n;
}

// Returns a reference, not a copy: the value passed in must outlive the result.
const Carte& carte(const Valeur& v, const QString& cle)
{
    if (!v.estCarte())
        parametreInvalide(cle);
    return v.carte();
}

// A typed group's rule {type, valeur}, as stored.
Carte regle(const DefinitionGroupe& groupe, const Valeur& v)
{
    const Carte& c = carte(v, groupe.cleRequete);
    const Valeur type = c.valeur(QStringLiteral("type"));
    if (!type.estTexte())
        parametreInvalide(groupe.cleRequete + QStringLiteral(".type"));
    // A typed group keeps its number in its first field. That field gives the request key to read,
    // while the error and the stored map say "valeur".
    const ChampGroupe& champ = groupe.champs.front();
    const Valeur valeur =
        nombreChamp(groupe, champ, c.valeur(champ.cleRequete), groupe.cleRequete + QStringLiteral(".valeur"));
    // Some limits depend on the type and the number together, so this check comes after the number
    // has passed its own.
    if (const auto erreur = erreurRegleGroupe(groupe, type.versTexte(), Nombre::depuisValeur(valeur)))
        invalide(*erreur);
    return Carte{{QStringLiteral("type"), type}, {QStringLiteral("valeur"), valeur}};
}

// A group as its documents hold it: the rule, the number itself, or the map of its document keys.
Valeur valeurGroupe(const DefinitionGroupe& groupe, const Valeur& v)
{
    if (groupe.type)
        return regle(groupe, v);
    // A single field with an empty request key means that the group is sent as a bare number
    // instead of a map.
    if (groupe.champs.size() == 1 && groupe.champs.front().cleRequete.isEmpty())
        return nombreChamp(groupe, groupe.champs.front(), v, groupe.cleRequete);
    const Carte& c = carte(v, groupe.cleRequete);
    Carte stocke;
    // Goes through the defined fields, not the ones sent: request keys become document keys, and
    // an unknown key in the request is not stored.
    for (const ChampGroupe& champ : groupe.champs)
        stocke.inserer(champ.cleDocument,
                       nombreChamp(groupe, champ, c.valeur(champ.cleRequete),
                                   groupe.cleRequete + QLatin1Char('.') + champ.cleRequete));
    return stocke;
}

// A merge of the fields given, the date of the change set by the server.
Ecriture fusion(const QString& cheminDocument, QList<CheminChamp> masque, Carte champs, bool avecDate)
{
    // The mask decides what the merge touches. A path in the mask with no value in the fields
    // removes what is stored there, which definirPays relies on. The date needs no mask entry, as
    // it is set by a transformation.
    Ecriture e;
    e.chemin = cheminDocument;
    e.champs = std::move(champs);
    e.masque = std::move(masque);
    if (avecDate)
        e.transformations.append({chemin({derniereMaj}), Transformation::Genre::HeureServeur, {}, {}});
    return e;
}

// Sets all the global parameters in one call. Unlike definirPays it skips no absent group: each
// value is read and checked, then sorted into a public and a private map, each with its own mask.
void definirGlobal(ContexteFonction& contexte, const Carte& a)
{
    const auto groupe = [](G g) -> const DefinitionGroupe& { return definitionGroupe(g); };
    // Reads a group made of one number straight from its request key.
    const auto seul = [&](G g) {
        const DefinitionGroupe& d = groupe(g);
        return nombreChamp(d, d.champs.front(), a.valeur(d.cleRequete), d.cleRequete);
    };
    const Valeur seuilRetrait = seul(G::seuilRetraitMinimum);
    const Valeur seuilAuto = seul(G::seuilValidationAutomatique);
    const Valeur joursActivation =
        jours(a.valeur(QStringLiteral("joursActivationBoutique")), QStringLiteral("joursActivationBoutique"));
    const DefinitionGroupe& creation = groupe(G::commissionCreation);
    const Carte& c = carte(a.valeur(creation.cleRequete), creation.cleRequete);
    // Holds just the fields the group defines. The two day counts sent in the same request map are
    // read apart, because they go to the private document.
    Carte montants = valeurGroupe(creation, c).carte();
    const Valeur joursMin = jours(c.valeur(QStringLiteral("joursActiviteMinRequis")),
                                  QStringLiteral("commissionCreation.joursActiviteMinRequis"));
    const Valeur fenetre = jours(c.valeur(QStringLiteral("fenetreActiviteJours")),
                                 QStringLiteral("commissionCreation.fenetreActiviteJours"));
    const Valeur parrainage = seul(G::commissionParrainageBoutique);
    Carte publique;
    QList<CheminChamp> masquePublic;
    // The mask path is the whole field, so a map stored there is replaced entirely, old keys
    // included.
    const auto poser = [&](const DefinitionGroupe& d, Valeur v) {
        publique.inserer(d.champDocument, std::move(v));
        masquePublic.append(chemin({d.champDocument}));
    };
    poser(groupe(G::seuilRetraitMinimum), seuilRetrait);
    // Masked key by key, unlike poser: other keys already stored in this map survive the merge.
    // The recharge commissions below are treated the same way.
    for (const ChampGroupe& champ : creation.champs)
        masquePublic.append(chemin({creation.champDocument, champ.cleDocument}));
    publique.inserer(creation.champDocument, std::move(montants));
    poser(groupe(G::commissionParrainageBoutique), parrainage);
    for (G g : {G::fraisTransfertWallet, G::fraisRetraitWallet, G::bonusConversionWalletCredit})
        poser(groupe(g), valeurGroupe(groupe(g), a.valeur(groupe(g).cleRequete)));
    const DefinitionGroupe& recharge = groupe(G::commissionRechargeCredit);
    const Valeur commissions = valeurGroupe(recharge, a.valeur(recharge.cleRequete));
    for (const ChampGroupe& champ : recharge.champs)
        masquePublic.append(chemin({recharge.champDocument, champ.cleDocument}));
    publique.inserer(recharge.champDocument, commissions);

    const QString champAuto = groupe(G::seuilValidationAutomatique).champDocument;
    Carte prive{{champAuto, seuilAuto},
                {QStringLiteral("jours_activation_boutique"), joursActivation},
                {creation.champDocument, Carte{{QStringLiteral("jours_activite_min_requis"), joursMin},
                                               {QStringLiteral("fenetre_activite_jours"), fenetre}}}};
    // Mirrors the private map leaf by leaf. A value added above without its path here would not be
    // written.
    QList<CheminChamp> masquePrive{
        chemin({champAuto}), chemin({QStringLiteral("jours_activation_boutique")}),
        chemin({creation.champDocument, QStringLiteral("jours_activite_min_requis")}),
        chemin({creation.champDocument, QStringLiteral("fenetre_activite_jours")})};
    // Only the public document gets the date, the one lireBaremeReseau reports.
    contexte.ecrire(
        fusion(QStringLiteral("config/reseau"), std::move(masquePublic), std::move(publique), true));
    contexte.ecrire(
        fusion(QStringLiteral("config/reseau_prive"), std::move(masquePrive), std::move(prive), false));
}

// The groups sent for one country: a value is stored, a null removes the group, an absent key leaves it.
void definirPays(ContexteFonction& contexte, const Carte& a, const Valeur& code)
{
    // "CI" passes, "ci" and "CIV" do not. The code then ends the path of the country's document.
    static const QRegularExpression motif(QStringLiteral("^[A-Z]{2}$"));
    if (!code.estTexte() || !motif.match(code.versTexte()).hasMatch())
        invalide(QStringLiteral("Code pays invalide."));
    // Index 0 is the public document and 1 the private one, here and in collections below; the
    // three arrays must keep that order.
    Carte champs[2];
    QList<CheminChamp> masques[2];
    for (const DefinitionGroupe& groupe : groupesReseau()) {
        // trouver tells an absent key (no pointer, group left alone) from a key sent as null
        // (group removed).
        const Valeur* v = a.trouver(groupe.cleRequete);
        if (!v)
            continue;
        const int i = groupe.prive ? 1 : 0;
        // Masked before the null test: for a null, the path without a value is what removes the
        // group.
        masques[i].append(chemin({groupe.champDocument}));
        if (!v->estNul())
            champs[i].inserer(groupe.champDocument, valeurGroupe(groupe, *v));
    }
    const QString collections[2]{QStringLiteral("config_reseau_pays/"),
                                 QStringLiteral("config_reseau_pays_prive/")};
    // A side with no group sent is not written at all, so its date does not move either.
    for (int i = 0; i < 2; ++i)
        if (!masques[i].isEmpty())
            contexte.ecrire(
                fusion(collections[i] + code.versTexte(), std::move(masques[i]), std::move(champs[i]), true));
}

Valeur definirConfigReseau(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerAdministrateur(contexte);
    if (!donnees.estCarte())
        invalide(QStringLiteral("Paramètres invalides."));
    const Carte& a = donnees.carte();
    // Only a null code means global. An empty string goes to definirPays, which refuses it.
    const Valeur code = a.valeur(QStringLiteral("pays_code"));
    if (code.estNul())
        definirGlobal(contexte, a);
    else
        definirPays(contexte, a, code);
    return Carte();
}

// The three levels of a commission group of config/reseau, and where they come from.
void niveaux(
    const Carte& config, const DefinitionGroupe& groupe, const QString& cle, Carte& reponse, Carte& sources)
{
    const Valeur v = config.valeur(groupe.champDocument);
    Carte niveaux;
    // i from 0 to 2 gives "niveau1" to "niveau3", so the group must define at least three fields.
    // When the stored group is not a map, the answer holds an empty map and the source
    // "indisponible".
    if (v.estCarte())
        for (int i = 0; i < 3; ++i)
            niveaux.inserer(QStringLiteral("niveau%1").arg(i + 1),
                            v.carte().valeur(groupe.champs.at(i).cleDocument));
    reponse.inserer(cle, std::move(niveaux));
    sources.inserer(cle, Carte{{QStringLiteral("source"),
                                v.estCarte() ? QStringLiteral("global") : QStringLiteral("indisponible")},
                               {QStringLiteral("paysCode"), Valeur()}});
}

// The scale the money functions apply: they read the global parameters only.
Valeur lireBaremeReseau(ContexteFonction& contexte, const Valeur&)
{
    // Called for its check alone; the actor it returns is not used.
    acteurActif(contexte);
    const auto document = contexte.lire(QStringLiteral("config/reseau"));
    // A missing document counts as an empty one: the call still answers, with both sources
    // "indisponible".
    const Carte config = document ? document->champs : Carte();
    Carte reponse;
    Carte sources;
    niveaux(config, definitionGroupe(G::commissionCreation), QStringLiteral("commissionCreation"), reponse,
            sources);
    niveaux(config, definitionGroupe(G::commissionRechargeCredit), QStringLiteral("commissionRecharge"),
            reponse, sources);
    const Valeur frais = config.valeur(definitionGroupe(G::fraisTransfertWallet).champDocument);
    if (frais.estCarte())
        reponse.inserer(QStringLiteral("fraisTransfertOvami"), frais);
    const Valeur maj = config.valeur(derniereMaj);
    // Left out of the answer, rather than sent as null, when no date is stored.
    if (maj.estHorodatage())
        reponse.inserer(QStringLiteral("derniereMajMs"), maj.versHorodatage().millisecondes());
    reponse.inserer(QStringLiteral("sourcesBareme"), std::move(sources));
    return reponse;
}

} // namespace

void enregistrerFonctionsConfigReseau(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("definirConfigReseau"), definirConfigReseau);
    registre.enregistrer(QStringLiteral("lireBaremeReseau"), lireBaremeReseau);
}
