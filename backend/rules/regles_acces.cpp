#include "backend/rules/regles_acces.h"

#include "backend/auth/identite.h"

#include <QStringList>

#include <utility>

namespace {

const QString boutiques = QStringLiteral("boutiques");
const QString utilisateurs = QStringLiteral("utilisateurs");
const QString comptesClients = QStringLiteral("comptes_clients");
const QString reseau = QStringLiteral("reseau");
const QString collaborateursDealer = QStringLiteral("collaborateurs_dealer");

// Fields of a shop document that only the backend writes.
const QStringList champsBackendBoutique = {
    QStringLiteral("statut"), QStringLiteral("wallet_enc"), QStringLiteral("solde_credits_talvo_enc"),
    QStringLiteral("solde_bancaire_enc"), QStringLiteral("code_parrain"), QStringLiteral("dealer_parrain_id"),
    QStringLiteral("parrain_boutique_id"),
};

bool estCollectionPrivee(const QString& collection)
{
    return collection == boutiques || collection == utilisateurs || collection == comptesClients
        || collection == reseau || collection == collaborateursDealer;
}

const Valeur* champ(const std::optional<Carte>& document, const QString& nom)
{
    return document ? document->trouver(nom) : nullptr;
}

bool inchange(const std::optional<Carte>& avant, const std::optional<Carte>& apres, const QString& nom)
{
    const Valeur* a = champ(avant, nom);
    const Valeur* b = champ(apres, nom);
    return (!a && !b) || (a && b && *a == *b);
}

bool contientTexte(const Valeur& liste, const QString& texte)
{
    for (const Valeur& v : liste.liste())
        if (v.estTexte() && v.versTexte() == texte)
            return true;
    return false;
}

}  // namespace

ReglesAcces::ReglesAcces(LecteurDocuments lecteur) : m_lecteur(std::move(lecteur)) { }

bool ReglesAcces::estProprietaire(const Identite& appelant, const QString& boutiqueId) const
{
    const auto boutique = m_lecteur(boutiques + QLatin1Char('/') + boutiqueId);
    const Valeur* proprietaire = champ(boutique, QStringLiteral("proprietaire_uid"));
    return proprietaire && proprietaire->estTexte() && proprietaire->versTexte() == appelant.uid;
}

bool ReglesAcces::accesBoutique(const Identite& appelant, const QString& boutiqueId) const
{
    if (appelant.estAdministrateur())
        return true;
    const QString chemin = boutiques + QLatin1Char('/') + boutiqueId;
    const auto boutique = m_lecteur(chemin);
    if (boutique) {
        const Valeur& proprietaire = boutique->valeur(QStringLiteral("proprietaire_uid"));
        if (proprietaire.estTexte() && proprietaire.versTexte() == appelant.uid)
            return true;
        if (contientTexte(boutique->valeur(QStringLiteral("membres_ids")), appelant.uid))
            return true;
    }
    return m_lecteur(chemin + QStringLiteral("/employes/") + appelant.uid).has_value();
}

bool ReglesAcces::peutLire(const Identite* appelant, const QString& chemin, const std::optional<Carte>& document) const
{
    if (!appelant)
        return false;
    const QStringList s = chemin.split(QLatin1Char('/'));
    if (s.size() < 2)
        return false;
    if (s[0] == boutiques)
        return accesBoutique(*appelant, s[1]);
    if (s[0] == utilisateurs || s[0] == comptesClients)
        return s[1] == appelant->uid;
    if (s[0] == collaborateursDealer)
        return s[1] == appelant->uid || appelant->estAdministrateur();
    if (s[0] == reseau) {
        if (appelant->estAdministrateur())
            return true;
        const auto acteur = s.size() == 2 ? document : m_lecteur(s[0] + QLatin1Char('/') + s[1]);
        const Valeur* uid = champ(acteur, QStringLiteral("uid"));
        return uid && uid->estTexte() && uid->versTexte() == appelant->uid;
    }
    return true;
}

ReglesAcces::DecisionRequete ReglesAcces::peutInterroger(
    const Identite* appelant, const QString& parent, const QString& collectionId, bool descendants) const
{
    if (!appelant)
        return DecisionRequete::Refusee;
    if (descendants)
        return DecisionRequete::ParDocument;
    if (parent.isEmpty())
        return estCollectionPrivee(collectionId) ? DecisionRequete::ParDocument : DecisionRequete::Autorisee;
    if (parent.startsWith(reseau + QLatin1Char('/')))
        return DecisionRequete::ParDocument;
    // Below a document, the first two segments decide for every document of the collection.
    return peutLire(appelant, parent + QLatin1Char('/') + collectionId, std::nullopt) ? DecisionRequete::Autorisee
                                                                                     : DecisionRequete::Refusee;
}

bool ReglesAcces::peutEcrire(const Identite* appelant,
    const QString& chemin,
    const std::optional<Carte>& avant,
    const std::optional<Carte>& apres) const
{
    if (!appelant)
        return false;
    const QStringList s = chemin.split(QLatin1Char('/'));
    if (s.size() < 2)
        return false;
    if (s[0] == boutiques)
        return peutEcrireBoutique(*appelant, s, avant, apres);
    if (s[0] == utilisateurs)
        return s[1] == appelant->uid;
    if (s[0] == comptesClients) {
        if (s.size() != 2 || s[1] != appelant->uid || !avant || !apres)
            return false;
        for (const auto& [cle, v] : *avant)
            if (cle != QLatin1String("derniere_connexion") && !inchange(avant, apres, cle))
                return false;
        for (const auto& [cle, v] : *apres)
            if (cle != QLatin1String("derniere_connexion") && !avant->contient(cle))
                return false;
        return true;
    }
    return appelant->estSupraAdmin();
}

bool ReglesAcces::peutEcrireBoutique(const Identite& appelant,
    const QStringList& s,
    const std::optional<Carte>& avant,
    const std::optional<Carte>& apres) const
{
    const QString& id = s[1];
    if (s.size() == 2) {
        if (!avant) {
            if (!apres)
                return accesBoutique(appelant, id);
            const Valeur& proprietaire = apres->valeur(QStringLiteral("proprietaire_uid"));
            if (!proprietaire.estTexte() || proprietaire.versTexte() != appelant.uid
                || apres->valeur(QStringLiteral("membres_ids")) != Valeur(Liste{appelant.uid}))
                return false;
            for (const QString& f : champsBackendBoutique)
                if (apres->contient(f))
                    return false;
            return true;
        }
        if (!apres)
            return appelant.estAdministrateur() || estProprietaire(appelant, id);
        if (!accesBoutique(appelant, id))
            return false;
        if (!inchange(avant, apres, QStringLiteral("proprietaire_uid")) || !inchange(avant, apres, QStringLiteral("membres_ids")))
            return false;
        for (const QString& f : champsBackendBoutique)
            if (!inchange(avant, apres, f))
                return false;
        return true;
    }
    if (!accesBoutique(appelant, id))
        return false;
    if (s.size() == 4 && s[2] == QLatin1String("employes") && !inchange(avant, apres, QStringLiteral("permissions")))
        return appelant.estAdministrateur() || estProprietaire(appelant, id);
    return true;
}

bool ReglesAcces::peutAccederObjet(const Identite* appelant, const QString& nom) const
{
    if (!appelant)
        return false;
    const QStringList s = nom.split(QLatin1Char('/'));
    if (s.size() >= 3 && s[0] == boutiques)
        return accesBoutique(*appelant, s[1]);
    if (s.size() >= 2 && s[0] == QLatin1String("plateforme"))
        return appelant->estAdministrateur();
    return false;
}

bool ReglesAcces::peutAppeler(const Identite* appelant, bool fonctionPublique)
{
    return fonctionPublique || appelant;
}
