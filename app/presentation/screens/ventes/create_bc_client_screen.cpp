/*
 * Fills the shared sales-document editor for a client order and saves the result. At most one of
 * m_bc, m_devis and m_demande is set, and that choice, made in the constructor, decides both how
 * remplir fills the form and which path sauvegarder takes. An existing order is modified in place;
 * the other cases create an order under the identifier drawn at construction. A creation from a
 * quote also marks that quote as converted, and one from a catalogue request announces the new
 * order by signal.
 */
#include "app/presentation/screens/ventes/create_bc_client_screen.h"

#include "app/core/providers/marquage_sources_vente_providers.h"
#include "app/core/repositories/ventes/bon_commande_client_repository.h"
#include "app/core/repositories/ventes/devis_repository.h"
#include "app/core/services/rest/firestore_rest_commit_service.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "platform/router/remplacement.h"
#include "platform/router/routeur.h"
#include "platform/ui/barre_message.h"
#include "platform/values/valeur.h"

namespace
{
EditeurDocumentVente::Textes textes(bool modification)
{
    return {modification ? QStringLiteral("Modifier le BC") : QStringLiteral("Nouveau bon de commande"),
            QStringLiteral("Bon de commande"), QStringLiteral("creer_bc_client"),
            modification ? QStringLiteral("Enregistrer les modifications")
                         : QStringLiteral("Créer le bon de commande")};
}
} // namespace

// The initialisers depend on their sequence: the base class reads bc.has_value() before bc is
// moved into m_bc, and m_devis and m_demande then test the members already set. Given both an
// order and a quote, the order is kept and the quote dropped. Moving the member declarations
// around would break this.
CreateBcClientScreen::CreateBcClientScreen(Conteneur& conteneur,
                                           std::optional<AppBonCommandeClient> bc,
                                           std::optional<AppDevis> devis,
                                           std::optional<BcPrefillDemandeCatalogue> demande,
                                           QWidget* parent)
    : EditeurDocumentVente(conteneur, textes(bc.has_value()), parent)
    , m_bc(std::move(bc))
    , m_devis(m_bc ? std::nullopt : std::move(devis))
    , m_demande(m_bc || m_devis ? std::nullopt : std::move(demande))
    , m_bcId(FirestoreRestCommitService::genererId())
{
    setObjectName(QStringLiteral("createBcClientScreen"));
    demarrer();
}

CreateBcClientScreen::~CreateBcClientScreen() = default;

void CreateBcClientScreen::remplir(const QList<ArticlesTableData>& articlesCaches)
{
    if (m_bc) {
        m_clientId = m_bc->clientId;
        m_remise->definirTexte(m_bc->remiseGlobale.texte());
        m_notes->definirTexte(m_bc->notes.value_or(QString()));
        m_lignes = m_bc->lignes;
        // The price mode is taken over only from an order with VAT; otherwise m_modePrix keeps the
        // value it already had. The quote branch follows the same rule.
        if (m_bc->avecTva)
            m_modePrix = m_bc->modePrix;
    } else if (m_devis) {
        m_clientId = m_devis->clientId;
        // The loop variable is a copy, so forcing the type to "physique" changes the order's lines
        // and leaves the quote held in m_devis untouched.
        for (AppLigneDocumentVente ligne : m_devis->lignes) {
            ligne.type = QStringLiteral("physique");
            m_lignes.append(ligne);
        }
        if (m_devis->avecTva)
            m_modePrix = m_devis->modePrix;
    } else if (m_demande) {
        remplirDepuisDemande(articlesCaches);
    }
}

void CreateBcClientScreen::remplirDepuisDemande(const QList<ArticlesTableData>& articlesCaches)
{
    const std::optional<QString> client = m_demande->clientId;
    // The client must be among those in m_clients. A missing client and one not in that list are
    // treated alike: a warning, and no selection made here.
    const bool clientOffert =
        client && std::any_of(m_clients.cbegin(), m_clients.cend(),
                              [&](const ClientsTableData& c) { return c.id == *client; });
    if (clientOffert)
        m_clientId = client;
    else
        m_avertissements.append(
            QStringLiteral("La fiche client rattachée n'est pas active : choisissez un client."));
    // Each requested line is either taken over or reported. A request for 3 of an active
    // "physique" article becomes a line of quantity 3 built from the cached article; an article
    // that is unknown, inactive or of another type only adds a warning with its name.
    for (const BcPrefillLigneDemande& demandee : m_demande->lignes) {
        const auto article =
            std::find_if(articlesCaches.cbegin(), articlesCaches.cend(),
                         [&](const ArticlesTableData& a) { return a.id == demandee.articleId; });
        if (article != articlesCaches.cend() && article->type == QLatin1String("physique") &&
            article->statut == QLatin1String("actif"))
            m_lignes.append(ligneDepuisArticle(*article, Nombre(demandee.quantite)));
        else
            m_avertissements.append(QStringLiteral("« ") + demandee.nomArticle +
                                    QStringLiteral(" » n'est plus disponible et n'a pas été repris."));
    }
    m_notes->definirTexte(QStringLiteral("Demande du catalogue public ") + m_demande->reference);
}

QCoro::Task<> CreateBcClientScreen::sauvegarder(QString uid,
                                                QString boutiqueId,
                                                QList<AppLigneDocumentVente> lignes,
                                                Nombre remiseGlobale,
                                                std::optional<QString> notes)
{
    QPointer<CreateBcClientScreen> moi(this);
    // Repositories and router are fetched before the first wait: afterwards the screen may be
    // gone, and conteneur() with it.
    const std::shared_ptr<BonCommandeClientRepository> depot =
        conteneur().lire(bonCommandeClientRepositoryProvider);
    const std::shared_ptr<Routeur> routeur = conteneur().lire(appRouterProvider);
    const std::shared_ptr<DevisRepository> devis = conteneur().lire(devisRepositoryProvider);
    if (m_bc) {
        QCoro::Task<> ecriture = depot->modifierBonCommandeClient(
            uid, m_configTva.tvaActive, m_bc->id, boutiqueId, *m_clientId, m_decimales, std::move(lignes),
            m_modePrix, notes, remiseGlobale);
        co_await std::move(ecriture);
        if (!moi)
            co_return;
        afficherMessage(this, QStringLiteral("Bon de commande modifié."));
        routeur->pop();
        co_return;
    }
    // The quote id and the request flag are copied to locals because they are needed after the
    // wait, when the members may no longer exist.
    const std::optional<QString> devisId = m_devis ? std::optional<QString>(m_devis->id) : std::nullopt;
    const bool depuisDemande = m_demande.has_value();
    QCoro::Task<QString> creation =
        depot->creerBonCommandeClient(uid, m_configTva.tvaActive, boutiqueId, *m_clientId, m_decimales,
                                      devisId, m_bcId, std::move(lignes), m_modePrix, notes, remiseGlobale);
    const QString id = co_await std::move(creation);
    // This comes before the test of moi, so the quote is marked even if the editor was closed
    // while the order was being created.
    if (devisId) {
        // The order stays created and the quote convertible when the marking fails.
        try {
            QCoro::Task<> marquage =
                devis->marquerConverti(uid, boutiqueId, *devisId, id, QStringLiteral("bc_client"));
            co_await std::move(marquage);
        } catch (...) {
        }
    }
    if (!moi)
        co_return;
    afficherMessage(this, QStringLiteral("Bon de commande créé."));
    if (depuisDemande) {
        // The signal goes out before pop, while the editor is still in place for whoever listens
        // to it.
        emit bonCommandeCree(id);
        routeur->pop();
        co_return;
    }
    remplacer(*routeur, QStringLiteral("/bons-commande-clients/") + id);
}
