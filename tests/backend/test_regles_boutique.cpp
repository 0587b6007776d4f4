#include <optional>

#include <QHash>
#include <QTest>

#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "client_services.h"
#include "platform/reference/table_droits_boutique.h"
#include "platform/values/horodatage.h"
#include "platform/values/json_rest.h"
#include "tests/backend/ecritures_essai.h"

namespace
{

// One write of a commit: fields merged into the document (none: deleted), then increments.
struct EcritureTest {
    QString chemin;
    std::optional<Carte> champs;
    Carte increments;
};
using Commit = QList<EcritureTest>;

EcritureTest fusion(const QString& chemin, Carte champs, Carte increments = {})
{
    return {chemin, std::move(champs), std::move(increments)};
}

EcritureTest suppression(const QString& chemin)
{
    return {chemin, std::nullopt, {}};
}

Ecriture semis(const QString& chemin, Carte champs)
{
    Ecriture e;
    e.chemin = QStringLiteral("boutiques/b/") + chemin;
    e.champs = std::move(champs);
    return e;
}

Carte permissionsCompletes()
{
    const auto actions = [](std::initializer_list<const char*> noms) {
        Carte c;
        for (const char* n : noms)
            c.inserer(QString::fromLatin1(n), true);
        return Valeur(c);
    };
    return Carte{
        {QStringLiteral("caisse"), actions({"creer_vente", "annuler_rembourser_vente",
                                            "ouvrir_cloturer_session", "voir_ventes_tous_employes"})},
        {QStringLiteral("clients"), actions({"creer_modifier_client", "enregistrer_remboursement_creance"})},
        {QStringLiteral("achats_fournisseurs"),
         actions(
             {"creer_modifier_fournisseur", "enregistrer_paiement_fournisseur", "enregistrer_reception"})},
        {QStringLiteral("finance"), actions({"saisir_charges_globales"})},
        {QStringLiteral("stock"), actions({"confirmer_livraison"})},
        {QStringLiteral("administration_boutique"), actions({"gerer_employes_permissions"})},
    };
}

Valeur paiement(const char* mode, qint64 montant)
{
    return Valeur(Carte{{QStringLiteral("mode"), mode}, {QStringLiteral("montant"), montant}});
}

// A sale of 1000 paid p in cash, its remaining balance owed by client c1.
Carte vente(const char* statut, qint64 paye, const QString& auteur = QStringLiteral("{moi}"))
{
    return Carte{{QStringLiteral("statut"), statut},
                 {QStringLiteral("client_id"), "c1"},
                 {QStringLiteral("total_ttc"), 1000},
                 {QStringLiteral("paiements"), paye ? Liste{paiement("especes", paye)} : Liste{}},
                 {QStringLiteral("solde_restant"), 1000 - paye},
                 {QStringLiteral("auteur_id"), auteur}};
}

const Valeur instant(Horodatage(1765000000, 0));

Carte conflit(const char* collection, const char* document)
{
    return Carte{{QStringLiteral("collection_cible"), collection},
                 {QStringLiteral("document_id"), document},
                 {QStringLiteral("version_locale_tentee"), Carte{{QStringLiteral("nom"), "Local"}}},
                 {QStringLiteral("statut"), "non_resolu"}};
}

// The documents that the rights table's tries work on, besides those of every test.
QList<Ecriture> semisTable(const QString& p, const QString& droit, const QString& collegue)
{
    const auto indisponibilite = [](const QString& employe) {
        return Carte{{QStringLiteral("employe_id"), employe}, {QStringLiteral("motif"), "Congé"}};
    };
    const auto ligne = [](const char* article) {
        return Valeur(
            Carte{{QStringLiteral("article_id"), article}, {QStringLiteral("quantite_theorique"), 3}});
    };
    Carte forfait = vente("validee", 1000, p);
    forfait[QStringLiteral("lignes")] = Liste{Valeur(Carte{{QStringLiteral("article_id"), "s"},
                                                           {QStringLiteral("quantite"), 5},
                                                           {QStringLiteral("quantite_consommee"), 0}})};
    return {
        semis(QStringLiteral("articles/a1"),
              Carte{{QStringLiteral("nom"), "Article"},
                    {QStringLiteral("prix_vente_ttc"), 100},
                    {QStringLiteral("config_stock"), Carte{{QStringLiteral("seuil_alerte"), 1}}}}),
        semis(QStringLiteral("stocks/a1"),
              Carte{{QStringLiteral("lots"),
                     Liste{Valeur(Carte{{QStringLiteral("num_lot"), "L1"}, {QStringLiteral("qte"), 0}}),
                           Valeur(Carte{{QStringLiteral("num_lot"), "L2"}, {QStringLiteral("qte"), 5}})}}}),
        semis(QStringLiteral("emplacements/e1"),
              Carte{{QStringLiteral("nom"), "Rayon"}, {QStringLiteral("statut"), "actif"}}),
        semis(QStringLiteral("inventaires/i1"),
              Carte{{QStringLiteral("statut"), "en_cours"},
                    {QStringLiteral("lignes"), Liste{ligne("a1"), ligne("a2")}}}),
        semis(QStringLiteral("productions/p1"), Carte{{QStringLiteral("statut"), "en_cours"}}),
        semis(QStringLiteral("rdv/r1"),
              Carte{{QStringLiteral("statut"), "en_cours"}, {QStringLiteral("employe_id"), p}}),
        semis(QStringLiteral("contrats/k1"),
              Carte{{QStringLiteral("statut"), "brouillon"}, {QStringLiteral("pdf_url"), Valeur()}}),
        semis(QStringLiteral("contrats/k1_sig1"), Carte{{QStringLiteral("temporaire"), true}}),
        semis(QStringLiteral("prestations/pr1"),
              Carte{{QStringLiteral("statut"), "en_cours"}, {QStringLiteral("notes"), Valeur()}}),
        semis(QStringLiteral("conflits_sync/cf_fournisseur"), conflit("fournisseurs", "f1")),
        semis(QStringLiteral("conflits_sync/cf_client"), conflit("clients", "c1")),
        semis(QStringLiteral("conflits_sync/cf_emplacement"), conflit("emplacements", "e1")),
        semis(QStringLiteral("conflits_sync/cf_article"), conflit("articles", "a1")),
        semis(QStringLiteral("devis/d1"), Carte{{QStringLiteral("statut"), "brouillon"}}),
        semis(QStringLiteral("bons_commande_clients/bcc1"), Carte{{QStringLiteral("statut"), "brouillon"}}),
        semis(QStringLiteral("bons_commande/bc2"),
              Carte{{QStringLiteral("statut"), "brouillon"}, {QStringLiteral("fournisseur_id"), "f1"}}),
        semis(QStringLiteral("demandes_catalogue/dc1"), Carte{{QStringLiteral("statut"), "recue"}}),
        semis(QStringLiteral("journal_activite/j1"), Carte{{QStringLiteral("auteur_id"), p}}),
        semis(QStringLiteral("objectifs/o1"), Carte{{QStringLiteral("statut"), "en_cours"}}),
        semis(QStringLiteral("indisponibilites/i_droit"), indisponibilite(droit)),
        semis(QStringLiteral("indisponibilites/i_autre"), indisponibilite(collegue)),
        semis(QStringLiteral("ventes/forfait"), forfait),
        semis(QStringLiteral("clients/c1/remboursements_creance/r0"),
              Carte{{QStringLiteral("montant_enc"), 100}, {QStringLiteral("auteur_id"), p}}),
    };
}

// How a row of the rights table is tried: a commit, or a request (method, address below the documents
// or a storage address, body); the rights that the rest of the commit needs; a document to seed first.
struct Essai {
    Commit commit;
    QByteArray methode;
    QString suffixe;
    QByteArray corps;
    QByteArray typeContenu = "application/json";
    QStringList autres;
    QString seme;
};

QString cleEssai(const QString& chemin, AccesBoutique acces, const QString& cas)
{
    return QStringLiteral("%1|%2|%3").arg(chemin).arg(int(acces)).arg(cas);
}

QByteArray requete(const char* collection, bool groupe = false, const char* employe = nullptr)
{
    QByteArray q = R"({"structuredQuery":{"from":[{"collectionId":")" + QByteArray(collection) + '"';
    if (groupe)
        q += R"(,"allDescendants":true)";
    q += "}]";
    if (employe)
        q +=
            R"(,"where":{"fieldFilter":{"field":{"fieldPath":"employe_id"},"op":"EQUAL","value":{"stringValue":")" +
            QByteArray(employe) + R"("}}})";
    return q + "}}";
}

// One try for every row of the rights table, as the application writes (or reads) it.
QHash<QString, Essai> essais()
{
    using A = AccesBoutique;
    const QString b = QStringLiteral("boutiques/b/");
    const Carte moi{{QStringLiteral("auteur_id"), "{moi}"}};
    const auto avecAuteur = [&](Carte c) {
        c.inserer(QStringLiteral("auteur_id"), "{moi}");
        return c;
    };
    const auto resolution = [&](const char* id) {
        return fusion(b + "conflits_sync/" + id, Carte{{QStringLiteral("statut"), "resolu"},
                                                       {QStringLiteral("resolu_par"), "{moi}"},
                                                       {QStringLiteral("resolu_le"), instant},
                                                       {QStringLiteral("decision"), "version_locale"}});
    };
    const auto charge = [&](const char* type) {
        return avecAuteur(Carte{{QStringLiteral("libelle"), "Transport"},
                                {QStringLiteral("montant_enc"), 5},
                                {QStringLiteral("document_lie_id"), type ? Valeur("d1") : Valeur()},
                                {QStringLiteral("document_lie_type"), type ? Valeur(type) : Valeur()}});
    };
    const auto lien = [&](const char* type) {
        return avecAuteur(Carte{{QStringLiteral("document_lie_id"), "d1"},
                                {QStringLiteral("document_lie_type"), type},
                                {QStringLiteral("utilise_pour_calcul_cout"), true}});
    };
    const auto envoi = [](const char* nom) {
        Essai e;
        e.methode = "POST";
        e.suffixe =
            QStringLiteral("/v0/b/talvo-dev.appspot.com/o?name=boutiques%2Fb%2F") + QString::fromLatin1(nom);
        e.corps = "image";
        e.typeContenu = "image/jpeg";
        return e;
    };
    const auto lecture = [](const QByteArray& methode, const char* suffixe, const QByteArray& corps = {}) {
        Essai e;
        e.methode = methode;
        e.suffixe = QString::fromLatin1(suffixe);
        e.corps = corps;
        return e;
    };
    const auto commit = [](Commit c, QStringList autres = {}, QString seme = {}) {
        Essai e;
        e.commit = std::move(c);
        e.autres = std::move(autres);
        e.seme = std::move(seme);
        return e;
    };
    const QString client = b + "clients/c1";
    const QString fournisseur = b + "fournisseurs/f1";
    const Commit remboursementCreance{
        fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), -200}}),
        fusion(client + "/remboursements_creance/r1",
               Carte{{QStringLiteral("montant_enc"), 200}, {QStringLiteral("auteur_id"), "{moi}"}})};
    const Commit paiementFournisseur{
        fusion(fournisseur, moi, Carte{{QStringLiteral("solde_dette_enc"), -200}}),
        fusion(fournisseur + "/remboursements_dette/r1",
               Carte{{QStringLiteral("montant_enc"), 200}, {QStringLiteral("auteur_id"), "{moi}"}})};
    Carte surplus = vente("validee", 1000);
    surplus.inserer(QStringLiteral("surplus_avoir_enc"), 200);
    const Commit venteAvecSurplus{
        fusion(b + "ventes/n4", surplus),
        fusion(b + "avoirs/n4", avecAuteur(Carte{{QStringLiteral("vente_id_origine"), "n4"},
                                                 {QStringLiteral("client_id"), "c1"},
                                                 {QStringLiteral("montant_enc"), 200},
                                                 {QStringLiteral("statut"), "disponible"},
                                                 {QStringLiteral("motif"), "surplus_paiement"}})),
        fusion(client, moi, Carte{{QStringLiteral("solde_avoir"), 200}})};
    Carte avecAvoir = vente("validee", 0);
    avecAvoir[QStringLiteral("paiements")] = Valeur(Liste{paiement("avoir", 300), paiement("especes", 700)});
    avecAvoir[QStringLiteral("solde_restant")] = 0;
    const Commit ventePayeeParAvoir{
        fusion(b + "ventes/n3", avecAvoir),
        fusion(b + "avoirs/a1",
               Carte{{QStringLiteral("statut"), "utilise"}, {QStringLiteral("utilise_sur_vente_id"), "n3"}}),
        fusion(b + "avoirs/a1/consommations/k1",
               avecAuteur(
                   Carte{{QStringLiteral("vente_id"), "n3"}, {QStringLiteral("montant_utilise_enc"), 300}})),
        fusion(client, moi, Carte{{QStringLiteral("solde_avoir"), -300}})};
    const QStringList vendeur{QStringLiteral("caisse.creer_vente")};
    const Carte audit{{QStringLiteral("appareil_id"), "ap"},
                      {QStringLiteral("auteur_id"), "{moi}"},
                      {QStringLiteral("modif_timestamp"), instant}};
    const auto avecAudit = [&](Carte c) {
        for (const auto& [cle, v] : audit)
            c.inserer(cle, v);
        return c;
    };

    QHash<QString, Essai> e;
    const auto ajouter = [&](const char* chemin, A acces, const char* cas, Essai essai) {
        e.insert(cleEssai(QString::fromLatin1(chemin), acces, QString::fromLatin1(cas)), std::move(essai));
    };
    ajouter("", A::Modification, "",
            commit({fusion(QStringLiteral("boutiques/b"), Carte{{QStringLiteral("nom_enc"), "X"}})}));
    ajouter("", A::Modification, "activite",
            commit({fusion(QStringLiteral("boutiques/b"),
                           Carte{{QStringLiteral("derniere_connexion"), instant},
                                 {QStringLiteral("jours_actifs_recents"), Liste{Valeur("2026-12-18")}}})}));
    ajouter("cachet.jpg", A::Depot, "", envoi("cachet.jpg"));
    ajouter("logo.jpg", A::Depot, "", envoi("logo.jpg"));

    ajouter("ventes/*", A::Creation, "", commit({fusion(b + "ventes/n1", vente("validee", 1000))}));
    ajouter("ventes/*", A::Modification, "revalidation",
            commit({fusion(b + "ventes/conflit", Carte{{QStringLiteral("statut"), "validee"},
                                                       {QStringLiteral("auteur_id"), "{moi}"}}),
                    fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), 500}})}));
    ajouter("ventes/*", A::Modification, "abandon_conflit",
            commit({fusion(b + "ventes/conflit", Carte{{QStringLiteral("statut"), "annulee"},
                                                       {QStringLiteral("auteur_id"), "{moi}"}})}));
    ajouter("ventes/*", A::Modification, "annulation",
            commit({fusion(b + "ventes/v1", Carte{{QStringLiteral("statut"), "annulee"},
                                                  {QStringLiteral("auteur_id"), "{moi}"},
                                                  {QStringLiteral("remboursement"),
                                                   Carte{{QStringLiteral("type"), "direct"},
                                                         {QStringLiteral("montant_enc"), 500}}}}),
                    fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), -500}})}));
    ajouter("ventes/*", A::Modification, "livraison",
            commit({fusion(b + "ventes/v1", Carte{{QStringLiteral("statut_livraison"), "livre"},
                                                  {QStringLiteral("auteur_id"), "{moi}"}})}));
    ajouter("ventes/*", A::Modification, "seance",
            commit({fusion(b + "ventes/forfait",
                           Carte{{QStringLiteral("lignes"),
                                  Liste{Valeur(Carte{{QStringLiteral("article_id"), "s"},
                                                     {QStringLiteral("quantite"), 5},
                                                     {QStringLiteral("quantite_consommee"), 1}})}}})}));
    ajouter("ventes/*", A::Modification, "marquage",
            commit({fusion(b + "ventes/v1", Carte{{QStringLiteral("imprime"), true}})}));
    ajouter("ventes", A::Requete, "", lecture("POST", "/boutiques/b:runQuery", requete("ventes")));
    ajouter("ventes", A::Requete, "propres",
            lecture("POST", "/boutiques/b:runQuery", requete("ventes", false, "{moi}")));
    ajouter("ventes", A::RequeteGroupe, "",
            lecture("POST", "/boutiques/b:runQuery", requete("ventes", true)));
    ajouter("ventes", A::RequeteGroupe, "propres",
            lecture("POST", "/boutiques/b:runQuery", requete("ventes", true, "{moi}")));
    ajouter("avoirs/*", A::Creation, "", commit(venteAvecSurplus, vendeur));
    ajouter("avoirs/*", A::Modification, "", commit(ventePayeeParAvoir, vendeur));
    ajouter("avoirs/*/consommations/*", A::Creation, "", commit(ventePayeeParAvoir, vendeur));
    ajouter("devis/*", A::Creation, "",
            commit({fusion(b + "devis/d2", avecAuteur(Carte{{QStringLiteral("statut"), "brouillon"}}))}));
    ajouter("devis/*", A::Modification, "",
            commit({fusion(b + "devis/d1", avecAuteur(Carte{{QStringLiteral("statut"), "converti"}}))}));
    ajouter("bons_commande_clients/*", A::Creation, "",
            commit({fusion(b + "bons_commande_clients/bcc2",
                           avecAuteur(Carte{{QStringLiteral("statut"), "brouillon"}}))}));
    ajouter("bons_commande_clients/*", A::Modification, "",
            commit({fusion(b + "bons_commande_clients/bcc1",
                           avecAuteur(Carte{{QStringLiteral("statut"), "converti"}}))}));
    for (const char* compteur : {"compteurs/bons_commande_clients", "compteurs/bons_commande"}) {
        const Commit c{fusion(b + compteur, Carte{{QStringLiteral("valeur"), 2}})};
        ajouter(compteur, A::Creation, "", commit(c));
        ajouter(compteur, A::Modification, "", commit(c, {}, QString::fromLatin1(compteur)));
    }
    ajouter("sessions_caisse/*", A::Creation, "",
            commit({fusion(b + "sessions_caisse/n1", Carte{{QStringLiteral("statut"), "ouverte"},
                                                           {QStringLiteral("employe_id"), "{moi}"}})}));
    ajouter("sessions_caisse/*", A::Modification, "",
            commit({fusion(b + "sessions_caisse/ouverte", Carte{{QStringLiteral("statut"), "cloturee"}})}));
    ajouter("demandes_catalogue/*", A::Modification, "",
            commit({fusion(b + "demandes_catalogue/dc1",
                           avecAudit(Carte{{QStringLiteral("statut"), "acceptee"}}))}));
    ajouter("demandes_catalogue/*", A::Lecture, "", lecture("GET", "/boutiques/b/demandes_catalogue/dc1"));
    ajouter("demandes_catalogue", A::Requete, "",
            lecture("POST", "/boutiques/b:runQuery", requete("demandes_catalogue")));

    ajouter("clients/*", A::Creation, "",
            commit({fusion(b + "clients/c2", Carte{{QStringLiteral("nom"), "Nouveau"}})}));
    ajouter("clients/*", A::Modification, "",
            commit({fusion(client, Carte{{QStringLiteral("nom"), "Autre"}})}));
    ajouter("clients/*", A::Modification, "solde",
            commit(remboursementCreance, {QStringLiteral("clients.enregistrer_remboursement_creance")}));
    ajouter("clients/*", A::Modification, "conflit",
            commit({fusion(client, avecAudit(Carte{{QStringLiteral("nom"), "Local"}})),
                    resolution("cf_client")}));
    ajouter("clients/*/remboursements_creance/*", A::Creation, "", commit(remboursementCreance));
    ajouter("clients/*/remboursements_creance/*", A::Modification, "recu",
            commit({fusion(client + "/remboursements_creance/r0",
                           Carte{{QStringLiteral("pdf_url"), "recu.pdf"}})}));
    ajouter("fournisseurs/*", A::Creation, "",
            commit({fusion(b + "fournisseurs/f2", Carte{{QStringLiteral("nom"), "Nouveau"}})}));
    ajouter("fournisseurs/*", A::Modification, "",
            commit({fusion(fournisseur, Carte{{QStringLiteral("nom"), "Autre"}})}));
    ajouter("fournisseurs/*", A::Modification, "solde",
            commit(paiementFournisseur,
                   {QStringLiteral("achats_fournisseurs.enregistrer_paiement_fournisseur")}));
    ajouter("fournisseurs/*", A::Modification, "conflit",
            commit({fusion(fournisseur, avecAudit(Carte{{QStringLiteral("nom"), "Local"}})),
                    resolution("cf_fournisseur")}));
    ajouter("fournisseurs/*/remboursements_dette/*", A::Creation, "", commit(paiementFournisseur));

    const QString article = b + "articles/a1";
    ajouter("articles/*", A::Creation, "",
            commit({fusion(b + "articles/a2", avecAudit(Carte{{QStringLiteral("nom"), "Rapide"}}))}));
    ajouter("articles/*", A::Modification, "",
            commit({fusion(article, avecAudit(Carte{{QStringLiteral("prix_vente_ttc"), 200}}))}));
    ajouter("articles/*", A::Modification, "seuils",
            commit({fusion(article, avecAudit(Carte{{QStringLiteral("config_stock"),
                                                     Carte{{QStringLiteral("seuil_alerte"), 5}}}}))}));
    ajouter("articles/*", A::Modification, "conflit",
            commit({fusion(article, avecAudit(Carte{{QStringLiteral("nom"), "Local"}})),
                    resolution("cf_article")}));
    for (const char* catalogue : {"categories", "unites", "categories_charges"})
        ajouter(QStringLiteral("%1/*").arg(QString::fromLatin1(catalogue)).toLatin1().constData(),
                A::Creation, "",
                commit({fusion(b + catalogue + "/n1", Carte{{QStringLiteral("nom"), "Nouveau"}})}));
    ajouter("stocks/*", A::Modification, "lots_vides",
            commit({fusion(b + "stocks/a1", Carte{{QStringLiteral("lots"),
                                                   Liste{Valeur(Carte{{QStringLiteral("num_lot"), "L2"},
                                                                      {QStringLiteral("qte"), 5}})}}})}));
    const QString emplacement = b + "emplacements/e1";
    ajouter("emplacements/*", A::Creation, "",
            commit({fusion(b + "emplacements/e2", avecAudit(Carte{{QStringLiteral("nom"), "Réserve"}}))}));
    ajouter("emplacements/*", A::Modification, "",
            commit({fusion(emplacement, avecAudit(Carte{{QStringLiteral("nom"), "Autre"}}))}));
    ajouter("emplacements/*", A::Modification, "statut",
            commit({fusion(emplacement, avecAudit(Carte{{QStringLiteral("statut"), "inactif"}}))}));
    ajouter("emplacements/*", A::Suppression, "", commit({suppression(emplacement)}));
    ajouter("emplacements/*", A::Modification, "conflit",
            commit({fusion(emplacement, avecAudit(Carte{{QStringLiteral("nom"), "Local"}})),
                    resolution("cf_emplacement")}));
    const QString inventaire = b + "inventaires/i1";
    const auto compte = [](const char* article) {
        return Valeur(Carte{{QStringLiteral("article_id"), article},
                            {QStringLiteral("quantite_theorique"), 3},
                            {QStringLiteral("quantite_comptee"), 2}});
    };
    ajouter("inventaires/*", A::Creation, "",
            commit({fusion(b + "inventaires/i2", avecAudit(Carte{{QStringLiteral("statut"), "en_cours"},
                                                                 {QStringLiteral("lignes"), Liste{}}}))}));
    ajouter("inventaires/*", A::Modification, "comptage",
            commit({fusion(inventaire, avecAudit(Carte{{QStringLiteral("lignes"),
                                                        Liste{compte("a1"), compte("a2")}}}))}));
    ajouter("inventaires/*", A::Modification, "ligne_retiree",
            commit({fusion(
                inventaire,
                avecAudit(Carte{{QStringLiteral("lignes"),
                                 Liste{Valeur(Carte{{QStringLiteral("article_id"), "a1"},
                                                    {QStringLiteral("quantite_theorique"), 3}})}}}))}));
    ajouter("inventaires/*", A::Modification, "validation",
            commit({fusion(inventaire, avecAudit(Carte{{QStringLiteral("statut"), "valide"},
                                                       {QStringLiteral("date_validation"), instant},
                                                       {QStringLiteral("total_ecart_valorise_enc"), 0}}))}));
    ajouter("inventaires/*", A::Modification, "rapport",
            commit({fusion(inventaire, Carte{{QStringLiteral("pdf_url"), "i1.pdf"}})}));
    ajouter("productions/*", A::Creation, "",
            commit({fusion(b + "productions/p2", avecAudit(Carte{{QStringLiteral("statut"), "en_cours"}}))}));
    ajouter("productions/*", A::Modification, "",
            commit({fusion(b + "productions/p1", avecAudit(Carte{{QStringLiteral("statut"), "annulee"}}))}));

    ajouter("bons_commande/*", A::Creation, "",
            commit({fusion(b + "bons_commande/bc3",
                           avecAudit(Carte{{QStringLiteral("statut"), "brouillon"},
                                           {QStringLiteral("fournisseur_id"), "f1"}}))}));
    ajouter("bons_commande/*", A::Modification, "",
            commit({fusion(b + "bons_commande/bc2", avecAudit(Carte{{QStringLiteral("notes"), "Urgent"}}))}));
    ajouter("bons_commande/*", A::Modification, "validation",
            commit({fusion(b + "bons_commande/bc2",
                           avecAudit(Carte{{QStringLiteral("statut"), "confirme"},
                                           {QStringLiteral("date_confirmation"), instant}}))}));
    ajouter("receptions/*", A::Creation, "",
            commit({fusion(b + "receptions/r1",
                           Carte{{QStringLiteral("statut"), "partielle"},
                                 {QStringLiteral("bc_id"), "bc1"},
                                 {QStringLiteral("fournisseur_id"), "f1"},
                                 {QStringLiteral("auteur_id"), "{moi}"},
                                 {QStringLiteral("lignes"),
                                  Liste{Valeur(Carte{{QStringLiteral("article_id"), "a"},
                                                     {QStringLiteral("emplacement_id"), "e"},
                                                     {QStringLiteral("quantite_recue"), 1},
                                                     {QStringLiteral("prix_achat_reel_enc"), 10}})}}})}));

    const QString charges = b + "charges/";
    ajouter("charges/*", A::Creation, "", commit({fusion(charges + "n1", charge(nullptr))}));
    ajouter("charges/*", A::Modification, "",
            commit({fusion(charges + "ch1", avecAuteur(Carte{{QStringLiteral("montant_enc"), 7}}))}));
    for (const char* type : {"bon_commande", "reception", "entree_rapide", "production", "prestation"}) {
        ajouter("charges/*", A::Creation, type, commit({fusion(charges + "n1", charge(type))}));
        ajouter("charges/*", A::Modification, type, commit({fusion(charges + "ch1", lien(type))}));
    }
    ajouter(
        "objectifs/*", A::Creation, "",
        commit({fusion(b + "objectifs/o2", avecAudit(Carte{{QStringLiteral("periode_type"), "mois"},
                                                           {QStringLiteral("date_debut"), instant},
                                                           {QStringLiteral("date_fin"), instant},
                                                           {QStringLiteral("objectif_ca_enc"), 1000},
                                                           {QStringLiteral("objectif_marge_enc"), Valeur()},
                                                           {QStringLiteral("statut"), "en_cours"}}))}));
    ajouter("objectifs/*", A::Lecture, "", lecture("GET", "/boutiques/b/objectifs/o1"));
    ajouter("objectifs", A::Requete, "", lecture("POST", "/boutiques/b:runQuery", requete("objectifs")));

    const QString rdv = b + "rdv/r1";
    ajouter("rdv/*", A::Creation, "",
            commit({fusion(b + "rdv/r2", avecAudit(Carte{{QStringLiteral("statut"), "planifie"},
                                                         {QStringLiteral("employe_id"), "{moi}"}}))}));
    ajouter("rdv/*", A::Modification, "",
            commit({fusion(rdv, avecAudit(Carte{{QStringLiteral("statut"), "annule"}}))}));
    ajouter("rdv/*", A::Modification, "cloture",
            commit({fusion(rdv, avecAudit(Carte{{QStringLiteral("statut"), "realise"}}))}));
    ajouter("contrats/*", A::Creation, "",
            commit({fusion(b + "contrats/k2",
                           avecAudit(Carte{{QStringLiteral("rdv_id"), "r1"},
                                           {QStringLiteral("modele_nom"), "Standard"},
                                           {QStringLiteral("contenu"), "Texte"},
                                           {QStringLiteral("statut"), "brouillon"},
                                           {QStringLiteral("signataires"),
                                            Liste{Valeur(Carte{{QStringLiteral("statut"), "en_attente"}})}},
                                           {QStringLiteral("pdf_url"), Valeur()},
                                           {QStringLiteral("date_creation"), instant}}))}));
    ajouter("contrats/*", A::Modification, "",
            commit({fusion(b + "contrats/k1", Carte{{QStringLiteral("pdf_url"), "k1.pdf"}})}));
    const Carte signature{{QStringLiteral("temporaire"), true}, {QStringLiteral("signature_url"), "s.png"}};
    ajouter("contrats/*", A::Creation, "signature", commit({fusion(b + "contrats/k1_sig2", signature)}));
    ajouter("contrats/*", A::Modification, "signature", commit({fusion(b + "contrats/k1_sig1", signature)}));
    ajouter("contrats/*", A::Suppression, "signature", commit({suppression(b + "contrats/k1_sig1")}));
    ajouter("prestations/*", A::Creation, "",
            commit({fusion(b + "prestations/pr2", avecAudit(Carte{{QStringLiteral("vente_id"), "v1"},
                                                                  {QStringLiteral("ligne_vente_id"), "0"},
                                                                  {QStringLiteral("statut"), "en_cours"},
                                                                  {QStringLiteral("total_depenses_enc"), 0},
                                                                  {QStringLiteral("date_debut"), instant},
                                                                  {QStringLiteral("date_fin"), Valeur()},
                                                                  {QStringLiteral("notes"), Valeur()}}))}));
    ajouter("prestations/*", A::Modification, "",
            commit({fusion(b + "prestations/pr1", avecAudit(Carte{{QStringLiteral("notes"), "Fait"}}))}));
    const auto nouvelleIndisponibilite = [&](const char* employe) {
        return commit(
            {fusion(b + "indisponibilites/n1", avecAudit(Carte{{QStringLiteral("employe_id"), employe},
                                                               {QStringLiteral("date_debut"), instant},
                                                               {QStringLiteral("date_fin"), instant},
                                                               {QStringLiteral("motif"), "Congé"}}))});
    };
    ajouter("indisponibilites/*", A::Creation, "", nouvelleIndisponibilite("{moi}"));
    ajouter("indisponibilites/*", A::Creation, "autrui", nouvelleIndisponibilite("{collegue}"));
    ajouter("indisponibilites/*", A::Suppression, "", commit({suppression(b + "indisponibilites/i_droit")}));
    ajouter("indisponibilites/*", A::Suppression, "autrui",
            commit({suppression(b + "indisponibilites/i_autre")}));

    ajouter("employes/*", A::Modification, "",
            commit({fusion(b + "employes/{collegue}",
                           avecAudit(Carte{{QStringLiteral("statut"), "suspendu"}}))}));
    ajouter("employes/*", A::Modification, "marqueurs",
            commit({fusion(b + "employes/{moi}", Carte{{QStringLiteral("derniere_connexion"), instant}})}));
    ajouter("employes/*", A::Modification, "auto_gestion",
            commit({fusion(b + "employes/{moi}", avecAudit(Carte{{QStringLiteral("nom"), "Moi"},
                                                                 {QStringLiteral("telephone"), "600"}}))}));
    ajouter("journal_activite/*", A::Creation, "",
            commit({fusion(b + "journal_activite/j2",
                           avecAuteur(Carte{{QStringLiteral("type"), "modification"}}))}));
    ajouter("journal_activite/*", A::Lecture, "", lecture("GET", "/boutiques/b/journal_activite/j1"));
    ajouter("journal_activite", A::Requete, "",
            lecture("POST", "/boutiques/b:runQuery", requete("journal_activite")));
    ajouter("notifications/*", A::Creation, "",
            commit({fusion(b + "notifications/n1",
                           Carte{{QStringLiteral("type"), "alerte"}, {QStringLiteral("lu"), false}})}));
    ajouter("conflits_sync/*", A::Creation, "",
            commit({fusion(b + "conflits_sync/n1", conflit("clients", "c1"))}));
    ajouter("conflits_sync/*", A::Modification, "",
            commit({fusion(b + "conflits_sync/cf_client",
                           Carte{{QStringLiteral("statut"), "resolu"},
                                 {QStringLiteral("resolu_par"), "{moi}"},
                                 {QStringLiteral("resolu_le"), instant},
                                 {QStringLiteral("decision"), "version_serveur"}})}));
    return e;
}

// One action of each module that a row admits with any of its actions.
QString actionDuModule(const QString& module)
{
    static const QHash<QString, QString> actions = {
        {QStringLiteral("finance"), QStringLiteral("voir_tableau_bord_financier")},
        {QStringLiteral("rapports"), QStringLiteral("voir_rapports_vente")},
        {QStringLiteral("inventaire"), QStringLiteral("exporter_rapport_inventaire")},
    };
    return actions.value(module);
}

QString nomDroit(const DroitBoutique& d)
{
    return d.module + QLatin1Char('.') + (d.action.isEmpty() ? actionDuModule(d.module) : d.action);
}

// Every right that some row of the table names.
QStringList droitsDeLaTable()
{
    QStringList tous;
    for (const LigneDroitsBoutique& l : tableDroitsBoutique())
        for (const DroitBoutique& d : l.droits)
            if (!tous.contains(nomDroit(d)))
                tous.append(nomDroit(d));
    return tous;
}

Carte permissionsDe(const QStringList& droits)
{
    Carte permissions;
    for (const QString& droit : droits) {
        const QString module = droit.section(QLatin1Char('.'), 0, 0);
        Carte actions = permissions.valeur(module).estCarte() ? permissions.valeur(module).carte() : Carte();
        actions.inserer(droit.section(QLatin1Char('.'), 1), true);
        permissions.inserer(module, actions);
    }
    return permissions;
}

const char* nomAcces(AccesBoutique acces)
{
    switch (acces) {
    case AccesBoutique::Creation:
        return "création";
    case AccesBoutique::Modification:
        return "modification";
    case AccesBoutique::Suppression:
        return "suppression";
    case AccesBoutique::Lecture:
        return "lecture";
    case AccesBoutique::Requete:
        return "requête";
    case AccesBoutique::RequeteGroupe:
        return "requête de groupe";
    case AccesBoutique::Depot:
        return "dépôt";
    }
    return "";
}

} // namespace

Q_DECLARE_METATYPE(Commit)
Q_DECLARE_METATYPE(Essai)

// A shop's documents as its rightful writers change them, over REST with real tokens: each row a
// commit by one kind of caller, allowed (and stored) or refused with PERMISSION_DENIED (nothing stored).
class TestReglesBoutique : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void ecriture_data();
    void ecriture();
    void lecture_data();
    void lecture();
    void tableDesDroits_data();
    void tableDesDroits();

private:
    QString remplacer(QString texte, const QString& compte) const;
    std::optional<Carte> lire(const QString& chemin);
    // The permission map of the employees "droit" and "suspendu".
    void accorder(const Carte& permissions);
    // Sends the commit as the account; checks that it is stored, or refused with nothing changed.
    void verifierCommit(const QString& compte, const Commit& commit, bool permis);
    ReponseServices envoyerRequete(const QString& compte,
                                   const QByteArray& methode,
                                   const QString& suffixe,
                                   const QByteArray& corps,
                                   const QByteArray& typeContenu = "application/json");

    std::unique_ptr<ClientServices> m_client;
    QHash<QString, SessionTest> m_comptes; // "anonyme" has none
};

void TestReglesBoutique::initTestCase()
{
    qRegisterMetaType<Commit>();
    m_client = std::make_unique<ClientServices>();
    for (const char* genre : {"proprietaire", "droit", "sans_droit", "suspendu", "etranger"}) {
        const QString email = QString::fromLatin1(genre) + QStringLiteral("@boutique.fr");
        QVERIFY(!m_client->inscrire(email).uid.isEmpty());
        m_comptes.insert(QString::fromLatin1(genre), m_client->connecter(email));
    }
}

void TestReglesBoutique::init()
{
    const QString p = m_comptes[QStringLiteral("proprietaire")].uid;
    const auto employe = [](const QString& uid, const char* statut, Carte permissions) {
        return semis(QStringLiteral("employes/") + uid, Carte{{QStringLiteral("uid"), uid},
                                                              {QStringLiteral("statut"), statut},
                                                              {QStringLiteral("nom"), "Awa"},
                                                              {QStringLiteral("permissions"), permissions}});
    };
    const Carte recu{{QStringLiteral("caisse"), Carte{{QStringLiteral("imprimer_recu"), true}}}};
    m_client->surServeur([&](ServeurBackend& b) {
        b.magasin().viderProjet(projet);
        Ecriture boutique = semis({}, Carte{{QStringLiteral("proprietaire_uid"), p},
                                            {QStringLiteral("membres_ids"), Liste{Valeur(p)}},
                                            {QStringLiteral("nom_enc"), "B"}});
        boutique.chemin = QStringLiteral("boutiques/b");
        Ecriture invitation;
        invitation.chemin = QStringLiteral("invitations_collaborateurs/i1");
        invitation.champs = Carte{{QStringLiteral("boutique_id"), "b"}, {QStringLiteral("email"), "x@y.fr"}};
        b.magasin().valider(
            projet,
            {boutique, invitation,
             [&] {
                 // He may manage his own record.
                 Ecriture e =
                     employe(m_comptes[QStringLiteral("droit")].uid, "actif", permissionsCompletes());
                 e.champs.inserer(QStringLiteral("autorise_auto_gestion"), true);
                 return e;
             }(),
             employe(m_comptes[QStringLiteral("sans_droit")].uid, "actif", recu),
             employe(m_comptes[QStringLiteral("suspendu")].uid, "suspendu", permissionsCompletes()),
             semis(QStringLiteral("clients/c1"), Carte{{QStringLiteral("nom"), "Client"},
                                                       {QStringLiteral("solde_creance_enc"), 500},
                                                       {QStringLiteral("solde_avoir"), 0}}),
             semis(QStringLiteral("fournisseurs/f1"),
                   Carte{{QStringLiteral("nom"), "Fournisseur"}, {QStringLiteral("solde_dette_enc"), 500}}),
             semis(QStringLiteral("ventes/v1"), vente("validee", 500, p)),
             semis(QStringLiteral("ventes/conflit"), vente("conflit_stock", 500, p)),
             semis(QStringLiteral("sessions_caisse/ouverte"),
                   Carte{{QStringLiteral("statut"), "ouverte"}, {QStringLiteral("employe_id"), p}}),
             semis(QStringLiteral("sessions_caisse/close"),
                   Carte{{QStringLiteral("statut"), "cloturee"}, {QStringLiteral("employe_id"), p}}),
             semis(QStringLiteral("charges/ch1"),
                   Carte{{QStringLiteral("auteur_id"), p}, {QStringLiteral("montant_enc"), 1000}}),
             semis(QStringLiteral("bons_commande/bc1"),
                   Carte{{QStringLiteral("statut"), "confirme"}, {QStringLiteral("fournisseur_id"), "f1"}}),
             semis(QStringLiteral("avoirs/a1"), Carte{{QStringLiteral("client_id"), "c1"},
                                                      {QStringLiteral("statut"), "disponible"},
                                                      {QStringLiteral("montant_enc"), 300}})});
        b.magasin().valider(projet, semisTable(p, m_comptes[QStringLiteral("droit")].uid,
                                               m_comptes[QStringLiteral("sans_droit")].uid));
    });
}

QString TestReglesBoutique::remplacer(QString texte, const QString& compte) const
{
    return texte.replace(QStringLiteral("{moi}"), m_comptes.value(compte).uid)
        .replace(QStringLiteral("{collegue}"), m_comptes[QStringLiteral("sans_droit")].uid);
}

std::optional<Carte> TestReglesBoutique::lire(const QString& chemin)
{
    std::optional<Carte> lu;
    m_client->surServeur([&](ServeurBackend& b) {
        if (const auto d = b.magasin().lire(projet, chemin))
            lu = d->champs;
    });
    return lu;
}

void TestReglesBoutique::ecriture_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QString>("droit"); // the one right of the employees "droit" and "suspendu"; empty: all
    QTest::addColumn<Commit>("commit");
    QTest::addColumn<bool>("permis");

    // The rightful writers of a rule: the owner and the employee holding its right alone, no one else.
    const auto regle = [](const char* nom, const char* droit, const Commit& commit) {
        for (const char* compte : {"proprietaire", "droit", "sans_droit", "suspendu", "etranger", "anonyme"})
            QTest::addRow("%s / %s", nom, compte)
                << QString::fromLatin1(compte) << QString::fromLatin1(droit) << commit
                << (qstrcmp(compte, "proprietaire") == 0 || qstrcmp(compte, "droit") == 0);
    };
    // A write that no client makes, not even the owner or an employee holding every right.
    const auto interdit = [](const char* nom, const Commit& commit) {
        for (const char* compte : {"proprietaire", "droit"})
            QTest::addRow("%s / %s", nom, compte)
                << QString::fromLatin1(compte) << QString() << commit << false;
    };
    const QString ventes = QStringLiteral("boutiques/b/ventes/");
    const QString client = QStringLiteral("boutiques/b/clients/c1");
    const QString fournisseur = QStringLiteral("boutiques/b/fournisseurs/f1");
    const Carte moi{{QStringLiteral("auteur_id"), "{moi}"}};

    // Sales, and the balances their steps move in the same commit.
    regle("vente à crédit", "caisse.creer_vente",
          {fusion(ventes + "n1", vente("validee", 400)),
           fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), 600}})});
    regle("vente en conflit de stock", "caisse.creer_vente",
          {fusion(ventes + "n2", vente("conflit_stock", 1000))});
    regle("revalidation", "caisse.creer_vente",
          {fusion(ventes + "conflit",
                  Carte{{QStringLiteral("statut"), "validee"}, {QStringLiteral("auteur_id"), "{moi}"}}),
           fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), 500}})});
    regle("annulation", "caisse.annuler_rembourser_vente",
          {fusion(ventes + "v1",
                  Carte{{QStringLiteral("statut"), "annulee"},
                        {QStringLiteral("auteur_id"), "{moi}"},
                        {QStringLiteral("remboursement"),
                         Carte{{QStringLiteral("type"), "direct"}, {QStringLiteral("montant_enc"), 500}}}}),
           fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), -500}})});
    regle("annulation en avoir", "caisse.annuler_rembourser_vente",
          {fusion(ventes + "v1",
                  Carte{{QStringLiteral("statut"), "annulee"},
                        {QStringLiteral("auteur_id"), "{moi}"},
                        {QStringLiteral("remboursement"), Carte{{QStringLiteral("type"), "avoir"},
                                                                {QStringLiteral("montant_enc"), 500},
                                                                {QStringLiteral("avoir_id"), "n1"}}}}),
           fusion(QStringLiteral("boutiques/b/avoirs/n1"), Carte{{QStringLiteral("vente_id_origine"), "v1"},
                                                                 {QStringLiteral("client_id"), "c1"},
                                                                 {QStringLiteral("montant_enc"), 500},
                                                                 {QStringLiteral("statut"), "disponible"},
                                                                 {QStringLiteral("motif"), "annulation"},
                                                                 {QStringLiteral("auteur_id"), "{moi}"}}),
           fusion(client, moi,
                  Carte{{QStringLiteral("solde_avoir"), 500}, {QStringLiteral("solde_creance_enc"), -500}})});
    regle("livraison", "stock.confirmer_livraison",
          {fusion(ventes + "v1", Carte{{QStringLiteral("statut_livraison"), "livre"},
                                       {QStringLiteral("auteur_id"), "{moi}"}})});
    Carte surplus = vente("validee", 1000);
    surplus.inserer(QStringLiteral("surplus_avoir_enc"), 200);
    Carte avecAvoir = vente("validee", 0);
    avecAvoir[QStringLiteral("paiements")] = Valeur(Liste{paiement("avoir", 300), paiement("especes", 700)});
    avecAvoir[QStringLiteral("solde_restant")] = 0;
    regle(
        "vente payée par avoir", "caisse.creer_vente",
        {fusion(ventes + "n3", avecAvoir),
         fusion(QStringLiteral("boutiques/b/avoirs/a1"),
                Carte{{QStringLiteral("statut"), "utilise"}, {QStringLiteral("utilise_sur_vente_id"), "n3"}}),
         fusion(QStringLiteral("boutiques/b/avoirs/a1/consommations/k1"),
                Carte{{QStringLiteral("vente_id"), "n3"},
                      {QStringLiteral("montant_utilise_enc"), 300},
                      {QStringLiteral("auteur_id"), "{moi}"}}),
         fusion(client, moi, Carte{{QStringLiteral("solde_avoir"), -300}})});
    regle(
        "surplus porté à l'avoir", "caisse.creer_vente",
        {fusion(ventes + "n4", surplus),
         fusion(QStringLiteral("boutiques/b/avoirs/n4"), Carte{{QStringLiteral("vente_id_origine"), "n4"},
                                                               {QStringLiteral("client_id"), "c1"},
                                                               {QStringLiteral("montant_enc"), 200},
                                                               {QStringLiteral("statut"), "disponible"},
                                                               {QStringLiteral("motif"), "surplus_paiement"},
                                                               {QStringLiteral("auteur_id"), "{moi}"}}),
         fusion(client, moi, Carte{{QStringLiteral("solde_avoir"), 200}})});
    interdit("vente supprimée", {suppression(ventes + "v1")});
    interdit("vente soldée sans remboursement",
             {fusion(ventes + "v1", Carte{{QStringLiteral("solde_restant"), 0}})});
    interdit("total d'une vente validée", {fusion(ventes + "v1", Carte{{QStringLiteral("total_ttc"), 1}})});
    interdit("paiements d'une vente validée",
             {fusion(ventes + "v1", Carte{{QStringLiteral("paiements"), Liste{paiement("especes", 1000)}},
                                          {QStringLiteral("auteur_id"), "{moi}"}})});
    interdit("vente annulée revalidée",
             {fusion(ventes + "v1", Carte{{QStringLiteral("statut"), "annulee"}}),
              fusion(ventes + "v1", Carte{{QStringLiteral("statut"), "validee"}})});
    interdit("annulation remboursant plus que payé",
             {fusion(ventes + "v1", Carte{{QStringLiteral("statut"), "annulee"},
                                          {QStringLiteral("auteur_id"), "{moi}"},
                                          {QStringLiteral("remboursement"),
                                           Carte{{QStringLiteral("montant_enc"), 100000}}}})});
    interdit("vente au solde négatif",
             {fusion(ventes + "n5",
                     [&] {
                         Carte v = vente("validee", 1000);
                         v[QStringLiteral("solde_restant")] = -500;
                         return v;
                     }()),
              fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), -500}})});
    interdit("créance effacée", {fusion(client, Carte{{QStringLiteral("solde_creance_enc"), 0}})});
    interdit("avoir fixé librement", {fusion(client, Carte{{QStringLiteral("solde_avoir"), 100000}})});
    interdit("créance montée au-delà du reste de la vente",
             {fusion(ventes + "n6", vente("validee", 400)),
              fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), 1200}})});
    interdit("avoir créé sans vente", {fusion(QStringLiteral("boutiques/b/avoirs/n7"),
                                              Carte{{QStringLiteral("client_id"), "c1"},
                                                    {QStringLiteral("montant_enc"), 100000},
                                                    {QStringLiteral("statut"), "disponible"},
                                                    {QStringLiteral("auteur_id"), "{moi}"}})});
    interdit("client supprimé", {suppression(client)});
    for (const char* compte : {"suspendu", "etranger"})
        QTest::addRow("client réécrit à l'identique / %s", compte)
            << QString::fromLatin1(compte) << QString()
            << Commit{fusion(client, Carte{{QStringLiteral("nom"), "Client"}})} << false;

    // Receivable and supplier debt repayments: the balance lowered by the repayment of the same commit.
    regle("remboursement de créance", "clients.enregistrer_remboursement_creance",
          {fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), -200}}),
           fusion(client + "/remboursements_creance/r1",
                  Carte{{QStringLiteral("montant_enc"), 200}, {QStringLiteral("auteur_id"), "{moi}"}})});
    regle("paiement fournisseur", "achats_fournisseurs.enregistrer_paiement_fournisseur",
          {fusion(fournisseur, moi, Carte{{QStringLiteral("solde_dette_enc"), -200}}),
           fusion(fournisseur + "/remboursements_dette/r1",
                  Carte{{QStringLiteral("montant_enc"), 200}, {QStringLiteral("auteur_id"), "{moi}"}})});
    interdit("remboursement d'un autre montant",
             {fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), -500}}),
              fusion(client + "/remboursements_creance/r2",
                     Carte{{QStringLiteral("montant_enc"), 1}, {QStringLiteral("auteur_id"), "{moi}"}})});
    interdit("dette effacée", {fusion(fournisseur, Carte{{QStringLiteral("solde_dette_enc"), 0}})});
    interdit("fournisseur supprimé", {suppression(fournisseur)});

    // Clients, suppliers, expenses.
    regle("client créé", "clients.creer_modifier_client",
          {fusion(QStringLiteral("boutiques/b/clients/c2"),
                  Carte{{QStringLiteral("nom"), "Nouveau"}, {QStringLiteral("solde_avoir"), 0}})});
    regle("client renommé", "clients.creer_modifier_client",
          {fusion(client, Carte{{QStringLiteral("nom"), "Autre"}})});
    regle("fournisseur renommé", "achats_fournisseurs.creer_modifier_fournisseur",
          {fusion(fournisseur, Carte{{QStringLiteral("nom"), "Autre"}})});
    interdit("client créé avec un avoir", {fusion(QStringLiteral("boutiques/b/clients/c3"),
                                                  Carte{{QStringLiteral("solde_avoir"), 100000}})});
    regle("charge saisie", "finance.saisir_charges_globales",
          {fusion(QStringLiteral("boutiques/b/charges/ch2"),
                  Carte{{QStringLiteral("auteur_id"), "{moi}"}, {QStringLiteral("montant_enc"), 5}})});
    // The expense form rewrites an expense whoever wrote it, its writer becoming the author.
    QTest::addRow("charge du propriétaire réécrite / droit")
        << "droit" << QString()
        << Commit{fusion(QStringLiteral("boutiques/b/charges/ch1"),
                         Carte{{QStringLiteral("auteur_id"), "{moi}"}, {QStringLiteral("montant_enc"), 1}})}
        << true;
    QTest::addRow("charge au nom d'un autre / droit")
        << "droit" << QString()
        << Commit{fusion(
               QStringLiteral("boutiques/b/charges/ch1"),
               Carte{{QStringLiteral("auteur_id"), "{collegue}"}, {QStringLiteral("montant_enc"), 1}})}
        << false;

    // Cash sessions.
    regle("session ouverte", "caisse.ouvrir_cloturer_session",
          {fusion(QStringLiteral("boutiques/b/sessions_caisse/n1"),
                  Carte{{QStringLiteral("statut"), "ouverte"}, {QStringLiteral("employe_id"), "{moi}"}})});
    regle("session clôturée", "caisse.ouvrir_cloturer_session",
          {fusion(QStringLiteral("boutiques/b/sessions_caisse/ouverte"),
                  Carte{{QStringLiteral("statut"), "cloturee"}})});
    interdit("session close rouverte", {fusion(QStringLiteral("boutiques/b/sessions_caisse/close"),
                                               Carte{{QStringLiteral("statut"), "ouverte"}})});
    interdit("session supprimée", {suppression(QStringLiteral("boutiques/b/sessions_caisse/ouverte"))});

    // Receptions.
    const auto reception = [](const char* fournisseurId, const char* auteur) {
        return Carte{
            {QStringLiteral("statut"), "partielle"},
            {QStringLiteral("bc_id"), "bc1"},
            {QStringLiteral("fournisseur_id"), fournisseurId},
            {QStringLiteral("auteur_id"), auteur},
            {QStringLiteral("lignes"), Liste{Valeur(Carte{{QStringLiteral("article_id"), "a"},
                                                          {QStringLiteral("emplacement_id"), "e"},
                                                          {QStringLiteral("quantite_recue"), 1},
                                                          {QStringLiteral("prix_achat_reel_enc"), 10}})}}};
    };
    regle("réception", "achats_fournisseurs.enregistrer_reception",
          {fusion(QStringLiteral("boutiques/b/receptions/r1"), reception("f1", "{moi}"))});
    interdit("réception d'un autre fournisseur",
             {fusion(QStringLiteral("boutiques/b/receptions/r2"), reception("f2", "{moi}"))});
    interdit("réception au nom d'un autre",
             {fusion(QStringLiteral("boutiques/b/receptions/r3"), reception("f1", "{collegue}"))});

    // Collaborators and the shop itself.
    regle("collègue suspendu", "administration_boutique.gerer_employes_permissions",
          {fusion(QStringLiteral("boutiques/b/employes/{collegue}"),
                  Carte{{QStringLiteral("statut"), "suspendu"}})});
    QTest::addRow("marqueur de connexion / sans_droit")
        << "sans_droit" << QString()
        << Commit{fusion(QStringLiteral("boutiques/b/employes/{moi}"),
                         Carte{{QStringLiteral("derniere_connexion"), "2026-12-01"}})}
        << true;
    QTest::addRow("propre statut réactivé / suspendu")
        << "suspendu" << QString()
        << Commit{fusion(QStringLiteral("boutiques/b/employes/{moi}"),
                         Carte{{QStringLiteral("statut"), "actif"}})}
        << false;
    QTest::addRow("propre nom / sans_droit")
        << "sans_droit" << QString()
        << Commit{fusion(QStringLiteral("boutiques/b/employes/{moi}"), Carte{{QStringLiteral("nom"), "Moi"}})}
        << false;
    interdit("boutique supprimée", {suppression(QStringLiteral("boutiques/b"))});
    regle("boutique renommée", "administration_boutique.modifier_parametres_boutique",
          {fusion(QStringLiteral("boutiques/b"), Carte{{QStringLiteral("nom_enc"), "X"}})});
}

void TestReglesBoutique::accorder(const Carte& permissions)
{
    m_client->surServeur([&](ServeurBackend& b) {
        for (const char* genre : {"droit", "suspendu"}) {
            Ecriture e;
            e.chemin = QStringLiteral("boutiques/b/employes/") + m_comptes[QString::fromLatin1(genre)].uid;
            e.champs = b.magasin().lire(projet, e.chemin)->champs;
            e.champs.inserer(QStringLiteral("permissions"), permissions);
            b.magasin().valider(projet, {e});
        }
    });
}

void TestReglesBoutique::verifierCommit(const QString& compte, const Commit& commit, bool permis)
{
    JsonTest ecritures = JsonTest::array();
    QHash<QString, std::optional<Carte>> avant;
    for (const EcritureTest& e : commit) {
        const QString chemin = remplacer(e.chemin, compte);
        avant.insert(chemin, lire(chemin));
        const std::string nom =
            QStringLiteral("projects/%1/databases/(default)/documents/%2").arg(projet, chemin).toStdString();
        if (!e.champs) {
            ecritures.push_back({{"delete", nom}});
            continue;
        }
        Carte champs;
        for (const auto& [cle, v] : *e.champs)
            champs.inserer(cle, v.estTexte() ? Valeur(remplacer(v.versTexte(), compte)) : v);
        JsonTest w = {{"update", {{"name", nom}, {"fields", champsVersJsonRest(champs)}}}};
        JsonTest masque = JsonTest::array();
        for (const QString& cle : champs.cles())
            masque.push_back(cle.toStdString());
        w["updateMask"] = {{"fieldPaths", masque}};
        for (const auto& [cle, v] : e.increments) {
            if (!w.contains("updateTransforms"))
                w["updateTransforms"] = JsonTest::array();
            w["updateTransforms"].push_back(
                {{"fieldPath", cle.toStdString()}, {"increment", versJsonRest(v)}});
        }
        ecritures.push_back(w);
    }
    const ReponseServices r =
        m_client->document("POST", projet, QStringLiteral(":commit"), m_comptes.value(compte).jeton,
                           JsonTest{{"writes", ecritures}});
    if (permis) {
        QVERIFY2(r.code == 200, r.brut.constData());
        return;
    }
    QVERIFY2(r.code == 403, r.brut.constData());
    QCOMPARE(r.statut(), QStringLiteral("PERMISSION_DENIED"));
    for (auto it = avant.cbegin(); it != avant.cend(); ++it)
        QVERIFY2(lire(it.key()) == it.value(), qPrintable(it.key()));
}

ReponseServices TestReglesBoutique::envoyerRequete(const QString& compte,
                                                   const QByteArray& methode,
                                                   const QString& suffixe,
                                                   const QByteArray& corps,
                                                   const QByteArray& typeContenu)
{
    QList<QPair<QByteArray, QByteArray>> entetes{{"Content-Type", typeContenu}};
    entetes.append({"Authorization", "Bearer " + m_comptes.value(compte).jeton.toUtf8()});
    const QString chemin = remplacer(suffixe, compte);
    return m_client->envoyer(methode,
                             chemin.startsWith(QLatin1String("/v0/"))
                                 ? chemin
                                 : QStringLiteral("/v1/projects/talvo-dev/databases/(default)/documents") +
                                       chemin,
                             remplacer(QString::fromUtf8(corps), compte).toUtf8(), entetes);
}

void TestReglesBoutique::ecriture()
{
    QFETCH(QString, compte);
    QFETCH(QString, droit);
    QFETCH(Commit, commit);
    QFETCH(bool, permis);

    if (!droit.isEmpty())
        accorder(Carte{
            {droit.section(QLatin1Char('.'), 0, 0), Carte{{droit.section(QLatin1Char('.'), 1), true}}}});
    verifierCommit(compte, commit, permis);
}

void TestReglesBoutique::lecture_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QString>("suffixe");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<int>("attendu");

    const auto requeteVentes = [](const char* employe) {
        QByteArray q = R"({"structuredQuery":{"from":[{"collectionId":"ventes"}])";
        if (employe)
            q +=
                R"(,"where":{"fieldFilter":{"field":{"fieldPath":"employe_id"},"op":"EQUAL","value":{"stringValue":")" +
                QByteArray(employe) + R"("}}})";
        return q + "}}";
    };
    QTest::newRow("suspendu lit la boutique")
        << "suspendu" << QByteArray("GET") << "/boutiques/b" << QByteArray() << 403;
    QTest::newRow("suspendu lit sa fiche")
        << "suspendu" << QByteArray("GET") << "/boutiques/b/employes/{moi}" << QByteArray() << 200;
    QTest::newRow("sans droit lit la boutique")
        << "sans_droit" << QByteArray("GET") << "/boutiques/b" << QByteArray() << 200;
    QTest::newRow("propriétaire liste les invitations")
        << "proprietaire" << QByteArray("GET") << "/invitations_collaborateurs" << QByteArray() << 403;
    QTest::newRow("compte lit une invitation")
        << "etranger" << QByteArray("GET") << "/invitations_collaborateurs/i1" << QByteArray() << 403;
    QTest::newRow("droit liste toutes les ventes")
        << "droit" << QByteArray("POST") << "/boutiques/b:runQuery" << requeteVentes(nullptr) << 200;
    QTest::newRow("sans droit liste toutes les ventes")
        << "sans_droit" << QByteArray("POST") << "/boutiques/b:runQuery" << requeteVentes(nullptr) << 403;
    QTest::newRow("sans droit liste ses ventes")
        << "sans_droit" << QByteArray("POST") << "/boutiques/b:runQuery" << requeteVentes("{moi}") << 200;
}

void TestReglesBoutique::lecture()
{
    QFETCH(QString, compte);
    QFETCH(QByteArray, methode);
    QFETCH(QString, suffixe);
    QFETCH(QByteArray, corps);
    QFETCH(int, attendu);

    const ReponseServices r = envoyerRequete(compte, methode, suffixe, corps);
    QVERIFY2(r.code == attendu, r.brut.constData());
}

void TestReglesBoutique::tableDesDroits_data()
{
    QTest::addColumn<Essai>("essai");
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QStringList>("droits"); // the employee's rights
    QTest::addColumn<bool>("permis");

    // Each row as the holder of one of its rights alone (besides what the rest of the try needs, or of no
    // right when the row names none), then as a collaborator holding every other right of the table, and
    // as a suspended holder.
    const QHash<QString, Essai> tous = essais();
    const QStringList droitsTable = droitsDeLaTable();
    for (const LigneDroitsBoutique& l : tableDroitsBoutique()) {
        const QString cle = cleEssai(l.chemin, l.acces, l.cas);
        const QByteArray nom =
            (l.chemin + QLatin1Char(' ') + QString::fromUtf8(nomAcces(l.acces)) +
             (l.cas.isEmpty() ? QString() : QStringLiteral(" (") + l.cas + QLatin1Char(')')))
                .toUtf8();
        const Essai essai = tous.value(cle);
        const QString employe = QStringLiteral("droit");
        if (!tous.contains(cle)) {
            QTest::addRow("%s / sans essai", nom.constData()) << essai << employe << QStringList() << true;
            continue;
        }
        const QStringList titulaire =
            essai.autres + (l.droits.isEmpty() ? QStringList() : QStringList{nomDroit(l.droits.first())});
        QTest::addRow("%s / suspendu", nom.constData())
            << essai << QStringLiteral("suspendu") << titulaire << false;
        if (l.droits.isEmpty()) {
            QTest::addRow("%s / aucun droit", nom.constData()) << essai << employe << essai.autres << true;
            continue;
        }
        QStringList autres = droitsTable + essai.autres;
        for (const DroitBoutique& d : l.droits) {
            QTest::addRow("%s / %s", nom.constData(), qPrintable(nomDroit(d)))
                << essai << employe << (essai.autres + QStringList{nomDroit(d)}) << true;
            autres.removeIf([&](const QString& droit) {
                return droit.section(QLatin1Char('.'), 0, 0) == d.module &&
                       (d.action.isEmpty() || droit.section(QLatin1Char('.'), 1) == d.action);
            });
        }
        QTest::addRow("%s / tous les autres droits", nom.constData()) << essai << employe << autres << false;
    }
}

void TestReglesBoutique::tableDesDroits()
{
    QFETCH(Essai, essai);
    QFETCH(QString, compte);
    QFETCH(QStringList, droits);
    QFETCH(bool, permis);

    if (essai.commit.isEmpty() && essai.methode.isEmpty())
        QFAIL("Cette ligne de la table des droits n'a pas d'essai.");
    accorder(permissionsDe(droits));
    if (!essai.seme.isEmpty())
        m_client->surServeur([&](ServeurBackend& b) {
            b.magasin().valider(projet, {semis(essai.seme, Carte{{QStringLiteral("valeur"), 1}})});
        });
    if (!essai.commit.isEmpty()) {
        verifierCommit(compte, essai.commit, permis);
        return;
    }
    const ReponseServices r =
        envoyerRequete(compte, essai.methode, essai.suffixe, essai.corps, essai.typeContenu);
    QVERIFY2(r.code == (permis ? 200 : 403), r.brut.constData());
}

QTEST_GUILESS_MAIN(TestReglesBoutique)
#include "test_regles_boutique.moc"
