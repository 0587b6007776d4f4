/*
 * Builds the operators' menu as plain data, a new list at each call. A fixed run of entries comes
 * first and the supraAdmin flag appends two more at the end. Nothing is opened here: the caller
 * acts on the route of an entry, or on its key when the route is empty, which is the case of
 * "bonus", "parrainage", "creer" and "correctif_admin".
 */
#include "app/presentation/screens/reseau/menu_administration.h"

QList<EntreeMenuAdministration> entreesMenuAdministration(bool supraAdmin)
{
    // The three strings fill cle, libelle and route in the order the struct declares them; since
    // all are QString, two swapped values would still compile. A route given as {} is an empty
    // string and marks an entry handled by its key. Keys cannot be worked out from routes:
    // "recharger_credit" leads to "/admin/recharger-credit-talvo", "toutes_boutiques" to
    // "/admin/toutes-les-boutiques", and "config" lies outside "/admin/". Keys must also be
    // compared whole, because "candidatures_dealer" is the beginning of
    // "candidatures_dealer_reseau", which has another route.
    QList<EntreeMenuAdministration> entrees{
        {QStringLiteral("config"), QStringLiteral("Paramètres réseau"), QStringLiteral("/config-reseau")},
        {QStringLiteral("bonus"), QStringLiteral("Créditer un bonus"), {}},
        {QStringLiteral("parrainage"), QStringLiteral("Parrainage"), {}},
        {QStringLiteral("creer"), QStringLiteral("Créer un acteur"), {}},
        {QStringLiteral("liaison_clients"), QStringLiteral("Liaison comptes clients"),
         QStringLiteral("/admin/liaison-clients")},
        {QStringLiteral("forfaits"), QStringLiteral("Forfaits"), QStringLiteral("/admin/forfaits")},
        {QStringLiteral("assigner_forfait"), QStringLiteral("Assigner un forfait"),
         QStringLiteral("/admin/assigner-forfait")},
        {QStringLiteral("addons_forfait"), QStringLiteral("Forfaits optionnels"),
         QStringLiteral("/admin/addons-forfait")},
        {QStringLiteral("recharger_credit"), QStringLiteral("Recharger un crédit Talvo"),
         QStringLiteral("/admin/recharger-credit-talvo")},
        {QStringLiteral("compte_administration"), QStringLiteral("Compte administration"),
         QStringLiteral("/admin/compte-administration")},
        {QStringLiteral("correctif_admin"), QStringLiteral("Retrait correctif"), {}},
        {QStringLiteral("compte_supra_admin"), QStringLiteral("Compte supra-admin"),
         QStringLiteral("/admin/compte-supra-admin")},
        {QStringLiteral("toutes_boutiques"), QStringLiteral("Toutes les boutiques"),
         QStringLiteral("/admin/toutes-les-boutiques")},
        {QStringLiteral("admins_delegues"), QStringLiteral("Admins délégués"),
         QStringLiteral("/admin/admins-delegues")},
        {QStringLiteral("devises"), QStringLiteral("Devises"), QStringLiteral("/admin/devises")},
        {QStringLiteral("secteurs_activite"), QStringLiteral("Secteurs d'activité"),
         QStringLiteral("/admin/secteurs-activite")},
        {QStringLiteral("pays"), QStringLiteral("Pays"), QStringLiteral("/admin/pays")},
        {QStringLiteral("centre_export"), QStringLiteral("Centre d'export"),
         QStringLiteral("/admin/centre-export")},
        {QStringLiteral("informations"), QStringLiteral("Gestion des informations"),
         QStringLiteral("/admin/informations")},
        {QStringLiteral("candidatures_dealer"), QStringLiteral("Candidatures Dealer"),
         QStringLiteral("/admin/candidatures-dealer")},
        {QStringLiteral("centre_aide"), QStringLiteral("Centre d'aide"),
         QStringLiteral("/admin/centre-aide")},
        {QStringLiteral("candidatures_dealer_reseau"), QStringLiteral("Candidatures Dealer (Réseau)"),
         QStringLiteral("/admin/candidatures-dealer-reseau")},
        {QStringLiteral("parcours_dealer"), QStringLiteral("Parcours Dealer"),
         QStringLiteral("/admin/parcours-dealer")},
        {QStringLiteral("dealers_valides"), QStringLiteral("Dealers validés"),
         QStringLiteral("/admin/dealers-valides")},
        {QStringLiteral("banque_questions"), QStringLiteral("Banque de questions"),
         QStringLiteral("/admin/banque-questions")},
        {QStringLiteral("config_examen"), QStringLiteral("Configuration de l'examen"),
         QStringLiteral("/admin/config-examen")},
        {QStringLiteral("validation_candidats"), QStringLiteral("Validation des candidats"),
         QStringLiteral("/admin/validation-candidats")},
    };
    // Appending leaves the common entries at the same positions for both kinds of operator: they
    // hold indexes 0 to 26, and these two take 27 and 28, making 29 entries instead of 27.
    if (supraAdmin) {
        entrees.append({QStringLiteral("envoyer_credit_dette"), QStringLiteral("Envoyer en dette"),
                        QStringLiteral("/admin/envoyer-credit-dette")});
        entrees.append({QStringLiteral("dettes_credit_talvo"), QStringLiteral("Dettes de Crédit Talvo"),
                        QStringLiteral("/admin/dettes-credit-talvo")});
    }
    return entrees;
}
