/*
 * Runs the sale entry: it loads what a sale needs, keeps the basket and prices it. _charger reads
 * articles, clients and settings into m_etat, then fills the basket from an appointment, a quote
 * or a client order when one was given. Basket lines come from one builder per article type, and
 * later changes go through _ajusterQuantiteLigne and the methods that apply typed text. Many steps
 * are coroutines during which the screen can close or the basket change, so they hold a QPointer
 * to the screen, test it after a wait and look lines up again. State is changed first and drawn
 * afterwards with dessiner, dessinerPanier or rafraichir.
 */
#include "app/presentation/screens/ventes/create_vente_screen.h"

#include <algorithm>

#include <QScrollArea>
#include <QTimer>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/providers/vente_repository_provider.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/core/repositories/clients/client_repository.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/roles/droit_boutique.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/clients/client_repository_provider.h"
#include "app/presentation/providers/money/config_tva_provider.h"
#include "app/presentation/screens/ventes/saisie_vente.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/economie/calcul_totaux.h"
#include "platform/reference/table_droits_boutique.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/values/json_texte.h"
#include "platform/values/texte_erreur.h"
#include "platform/values/texte_erreur_rendu.h"

namespace
{
const QString actif = QStringLiteral("actif");

// The cost price of an article: prf_enc of its config_achat, 0 when missing or unreadable.
Nombre prixDeRevient(const ArticlesTableData& article)
{
    if (!article.configAchatJson)
        return Nombre(0);
    try {
        const Valeur achat = depuisJsonTexte(article.configAchatJson->toUtf8());
        const Valeur prf = achat[QStringLiteral("prf_enc")];
        return prf.estNombre() ? Nombre::depuisValeur(prf) : Nombre(0);
    } catch (...) {
        return Nombre(0);
    }
}

// Reads the article's components from its JSON. Entries that are not maps are skipped, while a
// failure part way through gives an empty list, not the components read so far.
QList<Carte> composantsDe(const ArticlesTableData& article)
{
    QList<Carte> composants;
    if (!article.composantsJson)
        return composants;
    try {
        const Valeur liste = depuisJsonTexte(article.composantsJson->toUtf8());
        for (const Valeur& c : liste.liste())
            if (c.estCarte())
                composants.append(c.carte());
    } catch (...) {
        return {};
    }
    return composants;
}

// A failure's text without the "Exception: " a refusal renders with.
QString sansPrefixeException(std::exception_ptr erreur)
{
    QString texte = texteErreurRendu(erreur);
    if (texte.startsWith(QLatin1String("Exception: ")))
        texte.remove(0, 11);
    return texte;
}

QString entreGuillemets(const QString& texte)
{
    return QLatin1Char('"') + texte + QLatin1Char('"');
}
} // namespace

Nombre CreateVenteScreen::_LignePanier::sousTotal() const
{
    return sousTotalLigne(prixUnitaire, qte, remiseLigne);
}

CreateVenteScreen::CreateVenteScreen(Conteneur& conteneur,
                                     std::optional<AppDevis> devis,
                                     std::optional<AppBonCommandeClient> bonCommande,
                                     std::optional<AppRdv> rdv,
                                     QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_devis(std::move(devis))
    , m_bonCommande(std::move(bonCommande))
    , m_rdv(std::move(rdv))
{
    // The widgets are built first because lirePermissions, run for the part registered below, ends
    // by drawing.
    construireEcran();
    m_etat.imprimer = true;
    partie([this](Lecteur& l) { lirePermissions(l); });
    lancerDetache(_charger(), this);
}

CreateVenteScreen::~CreateVenteScreen()
{
    // The subscription's callback holds a plain this, so it is cancelled before the members go
    // away.
    m_abonnementIdentification.annuler();
    dispose();
}

void CreateVenteScreen::lirePermissions(Lecteur& l)
{
    m_boutiqueId = l.watch(activeBoutiqueIdProvider);
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    // Permissions not yet available are kept as nullopt, and permis and peutCreer then answer
    // false: nothing is allowed until they are known.
    m_permissions = permissions.aDonnee() ? std::optional<Carte>(*permissions.valeur()) : std::nullopt;
    m_typeCompte = profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    l.watch(estEnLigneProvider);
    dessiner();
}

bool CreateVenteScreen::permis(const QString& action, const QString& module) const
{
    return m_permissions && aLaPermission(action, module, *m_permissions, m_typeCompte);
}

bool CreateVenteScreen::peutCreer(const QString& chemin) const
{
    return m_permissions &&
           aLeDroitBoutique(chemin, AccesBoutique::Creation, {}, *m_permissions, m_typeCompte);
}

bool CreateVenteScreen::peutVendre() const
{
    return permis(QStringLiteral("creer_vente"), QStringLiteral("caisse"));
}

// Two conditions must hold: the shop's till settings show discounts, and the user has the
// permission. peutModifierPrix is built the same way for prices.
bool CreateVenteScreen::peutRemiser() const
{
    return m_etat.configCaisse.afficherRemises &&
           permis(QStringLiteral("appliquer_remise"), QStringLiteral("caisse"));
}

bool CreateVenteScreen::peutModifierPrix() const
{
    return m_etat.configCaisse.autoriserModificationPrixVente &&
           permis(QStringLiteral("modifier_prix_vente"), QStringLiteral("caisse"));
}

// Loads in sequence, keeping results in locals until the reads are done. Only then is m_etat
// filled, so a failed read does not leave half of the new data in it. The prefill comes last
// because it needs the active articles, the VAT settings and the strategy.
QCoro::Task<> CreateVenteScreen::_charger()
{
    QPointer<CreateVenteScreen> moi(this);
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    const QString b = *boutique;
    try {
        // premier() takes a single value from the stream: later changes to the articles do not
        // reach this screen through this read. The clients and both till settings are read the
        // same way.
        QCoro::Task<QList<ArticlesTableData>> lectureArticles =
            conteneur().lire(articleRepositoryProvider)->ecouterArticlesAdaptatif(b).premier();
        const QList<ArticlesTableData> articles = co_await std::move(lectureArticles);
        if (!moi)
            co_return;
        QCoro::Task<QList<ClientsTableData>> lectureClients =
            conteneur().lire(clientRepositoryProvider)->ecouterClientsAdaptatif(b).premier();
        const QList<ClientsTableData> clients = co_await std::move(lectureClients);
        if (!moi)
            co_return;
        std::shared_ptr<SessionCaisseRepository> reglages = conteneur().lire(sessionCaisseRepositoryProvider);
        QCoro::Task<AppConfigStockSortie> lectureStrategie = reglages->ecouterConfigStockSortie(b).premier();
        const AppConfigStockSortie strategie = co_await std::move(lectureStrategie);
        if (!moi)
            co_return;
        QCoro::Task<AppConfigCaisse> lectureCaisse = reglages->ecouterConfigCaisse(b).premier();
        const AppConfigCaisse caisse = co_await std::move(lectureCaisse);
        if (!moi)
            co_return;

        AppConfigTva tva;
        int decimales = 0;
        // VAT settings are not allowed to block a sale. If they cannot be read, the defaults of
        // AppConfigTva apply and the decimals stay 0; if only the decimals fail, the VAT settings
        // already read are kept.
        try {
            QCoro::Task<AppConfigTva> lectureTva = conteneur().attendre(configTvaProvider);
            tva = co_await std::move(lectureTva);
            if (!moi)
                co_return;
            try {
                QCoro::Task<int> lectureDecimales = conteneur().attendre(decimalesDeviseBoutiqueProvider);
                decimales = co_await std::move(lectureDecimales);
            } catch (...) {
                decimales = 0;
            }
        } catch (...) {
            tva = AppConfigTva();
        }
        // This test also covers the wait for the decimals and the failures caught above, after
        // which the screen may be gone.
        if (!moi)
            co_return;

        m_etat.configTva = tva;
        m_etat.decimales = decimales;
        // The shop's price mode is the starting point; a prefill from a document may replace it
        // below.
        m_etat.modePrix = tva.modePrix;
        m_etat.articlesActifs.clear();
        for (const ArticlesTableData& a : articles)
            if (a.statut == actif)
                m_etat.articlesActifs.append(a);
        m_etat.clientsActifs.clear();
        for (const ClientsTableData& c : clients)
            if (c.statut == actif)
                m_etat.clientsActifs.append(c);
        m_etat.strategie = strategie.strategie;
        m_etat.configCaisse = caisse;
        // Unlike the reads above, this setting is followed live. The plain this is acceptable
        // because the destructor cancels the subscription.
        m_abonnementIdentification = reglages->ecouterConfigIdentificationClient(b).ecouter(
            [this](const AppConfigIdentificationClient& config) {
                m_scanClientVisible = config.qrActif || config.carteActive;
                rafraichir();
            });
        // The first active client flagged estClientDivers is selected by default, or none if there
        // is no such client. A prefill may then replace the choice.
        m_etat.clientSelectionneId.reset();
        for (const ClientsTableData& c : m_etat.clientsActifs)
            if (c.estClientDivers) {
                m_etat.clientSelectionneId = c.id;
                break;
            }

        if (m_rdv)
            _prefillerDepuisRdv(*m_rdv);
        if (m_devis || m_bonCommande) {
            QCoro::Task<> prefill = _prefillerDepuisDocument(b);
            co_await std::move(prefill);
            if (!moi)
                co_return;
        }
    } catch (...) {
        // The failure may arrive after the screen was closed, so moi is tested before the error is
        // stored.
        if (!moi)
            co_return;
        m_erreurChargement = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
        dessiner();
        co_return;
    }
    // Reached only when loading succeeded: the failure path above returns with its message and
    // leaves chargement as it was.
    m_etat.chargement = false;
    dessiner();
}

void CreateVenteScreen::_prefillerDepuisRdv(const AppRdv& rdv)
{
    // If the appointment's service is not among the active articles, neither the client nor the
    // basket is changed. Otherwise one unit is added at the article's current price, without
    // discount.
    if (const ArticlesTableData* article = articleActif(rdv.serviceId)) {
        m_etat.clientSelectionneId = rdv.clientId;
        const auto [prix, taux] = _prixEtTaux(*article);
        m_etat.lignes.append(ligneService(*article, Nombre(1), prix, Nombre(0), taux));
    }
    afficherMessage(this, QStringLiteral("Panier pré-rempli depuis le rendez-vous."));
}

// Copies the lines of a quote or client order into the basket, with the quote first if both are
// set. Quantities, prices and discounts are the document's own, while articles are looked up among
// the active ones and physical stock is suggested afresh. Lines whose article is no longer active
// are left out.
QCoro::Task<> CreateVenteScreen::_prefillerDepuisDocument(QString boutiqueId)
{
    QPointer<CreateVenteScreen> moi(this);
    const QString clientId = m_devis ? m_devis->clientId : m_bonCommande->clientId;
    // Both kinds of document are brought to one list type, so a single loop handles them.
    QList<AppLigneDevis> lignes;
    if (m_devis)
        lignes = m_devis->lignes;
    else
        for (const AppLigneBonCommandeClient& l : m_bonCommande->lignes)
            lignes.append(l);
    const bool avecTva = m_devis ? m_devis->avecTva : m_bonCommande->avecTva;
    const QString modePrix = m_devis ? m_devis->modePrix : m_bonCommande->modePrix;
    const bool tvaBoutique = m_etat.configTva.tvaActive;
    // The document's price mode counts only when both the shop and the document use VAT; otherwise
    // the shop's mode stays.
    if (tvaBoutique && avecTva)
        m_etat.modePrix = modePrix;
    if (clientId.isEmpty() || lignes.isEmpty())
        co_return;
    m_etat.clientSelectionneId = clientId;
    for (const AppLigneDevis& l : lignes) {
        // A shop without VAT sells at rate 0 even if the document's line carries a rate.
        const Nombre taux = tvaBoutique ? l.tauxTva : Nombre(0);
        const ArticlesTableData* trouve = articleActif(l.articleId);
        if (!trouve)
            continue;
        // Copied because articleActif returns a pointer into m_etat.articlesActifs, which should
        // not be held across the waits below.
        const ArticlesTableData article = *trouve;
        if (l.type == QLatin1String("service")) {
            // The line keeps the name and reference written in the document, even if the article
            // was renamed since; the cost price still comes from the article.
            ArticlesTableData source = article;
            source.nom = l.nomArticle;
            source.ref = l.refArticle;
            m_etat.lignes.append(ligneService(source, l.qte, l.prixUnitaire, l.remiseLigne, taux));
        } else if (l.type == QLatin1String("combinaison")) {
            try {
                ArticlesTableData source = article;
                source.nom = l.nomArticle;
                source.ref = l.refArticle;
                QCoro::Task<_LignePanier> preparation =
                    ligneCombinaison(boutiqueId, source, l.qte, l.prixUnitaire, l.remiseLigne, taux);
                _LignePanier ligne = co_await std::move(preparation);
                if (!moi)
                    co_return;
                m_etat.lignes.append(ligne);
            } catch (...) {
                if (!moi)
                    co_return;
                m_etat.erreur = QStringLiteral("Impossible de convertir la combinaison ") +
                                entreGuillemets(l.nomArticle) + QStringLiteral(" : ") +
                                sansPrefixeException(std::current_exception());
            }
        } else {
            ArticlesTableData source = article;
            source.nom = l.nomArticle;
            source.ref = l.refArticle;
            // The last argument is false, so a line without available stock is kept in the basket,
            // where adding the article by hand would refuse it. The closing message therefore asks
            // for a stock check.
            QCoro::Task<_LignePanier> preparation =
                lignePhysique(boutiqueId, source, l.qte, l.prixUnitaire, l.remiseLigne, taux, false);
            _LignePanier ligne = co_await std::move(preparation);
            if (!moi)
                co_return;
            m_etat.lignes.append(ligne);
        }
    }
    afficherMessage(this, QStringLiteral("Panier pré-rempli depuis ") +
                              (m_devis ? QStringLiteral("le devis") : QStringLiteral("le bon de commande")) +
                              QStringLiteral(". Vérifiez le stock avant de valider."));
}

// Returns nullptr when the article is unknown or not active. The pointer refers to an element of
// the list and is valid only while that list is unchanged, so callers copy the article before
// waiting.
const ArticlesTableData* CreateVenteScreen::articleActif(const QString& id) const
{
    const auto it = std::find_if(m_etat.articlesActifs.begin(), m_etat.articlesActifs.end(),
                                 [&id](const ArticlesTableData& a) { return a.id == id; });
    return it == m_etat.articlesActifs.end() ? nullptr : &*it;
}

std::pair<Nombre, Nombre> CreateVenteScreen::_prixEtTaux(const ArticlesTableData& article) const
{
    // The price depends on the current price mode and on both VAT switches, the article's and the
    // shop's, so it has to be computed after _charger has set them.
    const PrixEtTaux p =
        prixEtTauxPourDocument(article.tvaActive, m_etat.decimales, m_etat.modePrix, article.prixVenteTtc,
                               m_etat.configTva.tvaActive, article.tva, article.prixVenteHt);
    return {nombreAffiche(p.prixUnitaire), nombreAffiche(p.tauxTva)};
}

CreateVenteScreen::_LignePanier CreateVenteScreen::ligneService(
    const ArticlesTableData& article, Nombre qte, Nombre prix, Nombre remise, Nombre taux) const
{
    _LignePanier ligne;
    ligne.articleId = article.id;
    ligne.nom = article.nom;
    ligne.ref = article.ref;
    ligne.type = QStringLiteral("service");
    ligne.qte = qte;
    ligne.prixUnitaire = prix;
    ligne.remiseLigne = remise;
    ligne.tauxTva = taux;
    ligne.prfEnc = prixDeRevient(article);
    return ligne;
}

// Builds a combination line by letting the sales repository prepare it. The parameters are taken
// by value so that they outlive the waits. A failed preparation is thrown to the caller, which
// decides how to report it.
QCoro::Task<CreateVenteScreen::_LignePanier> CreateVenteScreen::ligneCombinaison(
    QString boutiqueId, ArticlesTableData article, Nombre qte, Nombre prix, Nombre remise, Nombre taux) const
{
    // The rental and package flags are only in the article's document.
    BaseDocuments* documents = conteneur().lire(firestoreProvider);
    QCoro::Task<InstantaneDocument> lecture = documents->lire(
        documents->document(QStringLiteral("boutiques/%1/articles/%2").arg(boutiqueId, article.id)));
    const InstantaneDocument document = co_await std::move(lecture);
    const bool estLocation = document.donnees().valeur(QStringLiteral("est_location")).versBooleen(false);
    const bool estForfait = document.donnees().valeur(QStringLiteral("est_forfait")).versBooleen(false);
    const QList<Carte> composants = composantsDe(article);
    // Only a package has a number of sessions, taken from the quantity of its first component: a
    // first component with quantity 10 gives 10 sessions. Without components the value stays
    // empty.
    std::optional<Nombre> nombreSeances;
    if (estForfait && !composants.isEmpty())
        nombreSeances = Nombre::depuisValeur(composants.first().valeur(QStringLiteral("quantite")));
    std::shared_ptr<VenteRepository> ventes = conteneur().lire(venteRepositoryProvider);
    QCoro::Task<AppLigneVente> preparation = ventes->preparerLigneCombinaison(
        article.id, boutiqueId, composants, estLocation, article.nom, prix, qte, article.ref, remise,
        m_etat.strategie, estForfait, nombreSeances);
    const AppLigneVente preparee = co_await std::move(preparation);
    _LignePanier ligne;
    ligne.articleId = preparee.articleId;
    ligne.nom = preparee.nomArticle;
    ligne.ref = preparee.refArticle;
    ligne.type = QStringLiteral("combinaison");
    // Cost price and stock distribution come from the prepared line, because they depend on the
    // components. The VAT rate is the caller's, and the two flags are those read from the
    // document.
    ligne.prfEnc = preparee.prfEnc;
    ligne.qte = preparee.qte;
    ligne.prixUnitaire = preparee.prixUnitaire;
    ligne.remiseLigne = preparee.remiseLigne;
    ligne.composantsRepartition = preparee.composantsRepartition;
    ligne.estLocation = estLocation;
    ligne.estForfait = estForfait;
    ligne.nombreSeances = nombreSeances;
    ligne.tauxTva = taux;
    co_return ligne;
}

QCoro::Task<CreateVenteScreen::_LignePanier> CreateVenteScreen::lignePhysique(QString boutiqueId,
                                                                              ArticlesTableData article,
                                                                              Nombre qte,
                                                                              Nombre prix,
                                                                              Nombre remise,
                                                                              Nombre taux,
                                                                              bool suggestionRequise) const
{
    std::shared_ptr<VenteRepository> ventes = conteneur().lire(venteRepositoryProvider);
    _LignePanier ligne;
    QCoro::Task<QList<AppRepartitionLot>> suggestion =
        ventes->suggererRepartition(article.id, boutiqueId, qte, m_etat.strategie);
    ligne.repartitionSuggeree = co_await std::move(suggestion);
    // With suggestionRequise, no stock ends the work early: the returned line has no article or
    // price, only an empty repartitionSuggeree. The caller must test that list before using the
    // line.
    if (suggestionRequise && ligne.repartitionSuggeree.isEmpty())
        co_return ligne;
    QCoro::Task<QList<AppRepartitionLot>> lots = ventes->listerLotsDisponibles(article.id, boutiqueId);
    ligne.lotsDisponibles = co_await std::move(lots);
    ligne.articleId = article.id;
    ligne.nom = article.nom;
    ligne.ref = article.ref;
    ligne.type = QStringLiteral("physique");
    ligne.qte = qte;
    ligne.prixUnitaire = prix;
    ligne.remiseLigne = remise;
    ligne.tauxTva = taux;
    ligne.prfEnc = prixDeRevient(article);
    // With the "manuel" strategy the user chooses the lots, which makes sense only when there are
    // at least two. The rows start blank because prefill is false; with a single lot the
    // suggestion stands.
    if (m_etat.strategie == QLatin1String("manuel") && ligne.lotsDisponibles.size() > 1) {
        _chargerLignesEditables(ligne, false);
        ligne.repartitionManuelle = true;
    }
    co_return ligne;
}

// Adds one unit of an article as a new line. Text still being typed in the basket is applied
// first, prices and discounts before quantities, and a refused quantity stops the addition so that
// its error stays visible.
QCoro::Task<> CreateVenteScreen::_ajouterArticleAuPanier(QString articleId)
{
    QPointer<CreateVenteScreen> moi(this);
    const ArticlesTableData* trouve = articleActif(articleId);
    if (!m_boutiqueId || !trouve)
        co_return;
    const QString boutiqueId = *m_boutiqueId;
    // A copy, since applying the quantities below may wait on the repository and the pointer is
    // not to be relied on afterwards.
    const ArticlesTableData article = *trouve;
    _appliquerPrixRemisesSaisis();
    QCoro::Task<bool> application = _appliquerQuantitesSaisies();
    const bool appliquees = co_await std::move(application);
    if (!moi || !appliquees)
        co_return;
    definirErreur(std::nullopt);
    const auto [prix, taux] = _prixEtTaux(article);
    try {
        if (article.type == QLatin1String("service")) {
            m_etat.lignes.append(ligneService(article, Nombre(1), prix, Nombre(0), taux));
        } else if (article.type == QLatin1String("combinaison")) {
            QCoro::Task<_LignePanier> preparation =
                ligneCombinaison(boutiqueId, article, Nombre(1), prix, Nombre(0), taux);
            _LignePanier ligne;
            try {
                ligne = co_await std::move(preparation);
            } catch (const ErreurCloud&) {
                throw;
            } catch (...) {
                if (moi)
                    definirErreur(sansPrefixeException(std::current_exception()));
                co_return;
            }
            if (!moi)
                co_return;
            m_etat.lignes.append(ligne);
        } else {
            QCoro::Task<_LignePanier> preparation =
                lignePhysique(boutiqueId, article, Nombre(1), prix, Nombre(0), taux, true);
            const _LignePanier ligne = co_await std::move(preparation);
            if (!moi)
                co_return;
            if (ligne.repartitionSuggeree.isEmpty()) {
                // Set before definirErreur, which redraws and so already finds the article
                // concerned in the state.
                m_etat.articleSansStock = article.id;
                definirErreur(QStringLiteral("Aucun stock disponible pour ") + entreGuillemets(article.nom) +
                              QLatin1Char('.'));
                co_return;
            }
            m_etat.erreur.reset();
            m_etat.lignes.append(ligne);
        }
    } catch (...) {
        if (moi)
            definirErreur(QStringLiteral("Erreur : ") + texteErreur(std::current_exception()));
        co_return;
    }
    dessinerPanier();
    rafraichir();
}

// Turns typed prices and discounts into line values. With a price of 1000, typing " 850 " gives
// 850, while text that is not a number leaves 1000. The typed text is dropped in every case,
// including when the user lacks the right to change the value.
void CreateVenteScreen::_appliquerPrixRemisesSaisis()
{
    bool enAttente = false;
    for (_LignePanier& ligne : m_etat.lignes) {
        if (ligne.prixSaisi && peutModifierPrix())
            if (const std::optional<Nombre> p = lireNombrePoint(ligne.prixSaisi->trimmed()))
                ligne.prixUnitaire = *p;
        if (ligne.remiseSaisie && peutRemiser())
            if (const std::optional<Nombre> r = lireNombrePoint(ligne.remiseSaisie->trimmed()))
                ligne.remiseLigne = *r;
        // Evaluated before the resets below, which would otherwise hide that there was something
        // to redraw.
        enAttente = enAttente || ligne.prixSaisi || ligne.remiseSaisie;
        ligne.prixSaisi.reset();
        ligne.remiseSaisie.reset();
    }
    if (!enAttente)
        return;
    dessinerPanier();
    rafraichir();
}

// Applies the typed quantities line by line and returns false at the first refusal or when the
// screen is gone; lines after the refused one keep their text for a later attempt. The size is
// read again on each turn because lines may be removed during a wait.
QCoro::Task<bool> CreateVenteScreen::_appliquerQuantitesSaisies()
{
    QPointer<CreateVenteScreen> moi(this);
    for (int i = 0; i < m_etat.lignes.size(); ++i) {
        // This reference is used only before the wait. Afterwards the line is reached again
        // through its index, as the list may have changed.
        _LignePanier& ligne = m_etat.lignes[i];
        if (!ligne.qteSaisie)
            continue;
        const std::optional<Nombre> quantite = lireNombrePoint(ligne.qteSaisie->trimmed());
        if (!quantite || *quantite <= Nombre(0) || *quantite == ligne.qte) {
            ligne.qteSaisie.reset(); // nothing a quantity change would apply
            continue;
        }
        QCoro::Task<> ajustement = _ajusterQuantiteLigne(i, *quantite);
        co_await std::move(ajustement);
        if (!moi)
            co_return false;
        // _ajusterQuantiteLigne clears qteSaisie when it applies a quantity, so an empty value
        // here means success. From 2 with "5" typed, the line now has 5 and the loop moves on.
        if (i >= m_etat.lignes.size() || !m_etat.lignes.at(i).qteSaisie)
            continue;
        if (m_etat.erreur)
            co_return false;                // refused: the typed text stays, with the refusal
        m_etat.lignes[i].qteSaisie.reset(); // a change that does nothing (the article is gone)
    }
    co_return true;
}

// Changes a line's quantity after checking what it needs: nothing for a service, a new preparation
// for a combination, a new lot suggestion otherwise. On refusal the former quantity and the typed
// text both stay, and the error says why. On success the typed text and the previous error are
// cleared together.
QCoro::Task<> CreateVenteScreen::_ajusterQuantiteLigne(int index, Nombre quantite)
{
    QPointer<CreateVenteScreen> moi(this);
    if (!m_boutiqueId || quantite <= Nombre(0) || index < 0 || index >= m_etat.lignes.size())
        co_return;
    const QString boutiqueId = *m_boutiqueId;
    const _LignePanier avant = m_etat.lignes.at(index);
    // The line may move while a read runs: it is found again by its content.
    const auto retrouver = [this, avant, index]() -> _LignePanier* {
        if (index < m_etat.lignes.size() && m_etat.lignes.at(index).articleId == avant.articleId)
            return &m_etat.lignes[index];
        return nullptr;
    };
    try {
        if (avant.type == QLatin1String("service")) {
            m_etat.erreur.reset();
            m_etat.lignes[index].qte = quantite;
            m_etat.lignes[index].qteSaisie.reset();
        } else if (avant.type == QLatin1String("combinaison")) {
            const ArticlesTableData* article = articleActif(avant.articleId);
            if (!article)
                co_return;
            std::shared_ptr<VenteRepository> ventes = conteneur().lire(venteRepositoryProvider);
            QCoro::Task<AppLigneVente> preparation = ventes->preparerLigneCombinaison(
                avant.articleId, boutiqueId, composantsDe(*article), avant.estLocation, avant.nom,
                avant.prixUnitaire, quantite, avant.ref, avant.remiseLigne, m_etat.strategie);
            AppLigneVente preparee;
            try {
                preparee = co_await std::move(preparation);
            } catch (const ErreurCloud&) {
                throw;
            } catch (...) {
                if (moi)
                    definirErreur(sansPrefixeException(std::current_exception()));
                co_return;
            }
            if (!moi)
                co_return;
            _LignePanier* ligne = retrouver();
            if (!ligne)
                co_return;
            m_etat.erreur.reset();
            ligne->qte = quantite;
            ligne->qteSaisie.reset();
            // The components' distribution and the cost price were computed for the new quantity,
            // so they change together with it.
            ligne->composantsRepartition = preparee.composantsRepartition;
            ligne->prfEnc = preparee.prfEnc;
        } else {
            std::shared_ptr<VenteRepository> ventes = conteneur().lire(venteRepositoryProvider);
            QCoro::Task<QList<AppRepartitionLot>> lecture =
                ventes->suggererRepartition(avant.articleId, boutiqueId, quantite, m_etat.strategie);
            const QList<AppRepartitionLot> suggestion = co_await std::move(lecture);
            if (!moi)
                co_return;
            // An empty suggestion means the requested quantity cannot be served. The line is not
            // touched, so its quantity still matches the distribution it already had.
            if (suggestion.isEmpty()) {
                definirErreur(QStringLiteral("Stock insuffisant pour ") + texteFixe(quantite, 0) +
                              QStringLiteral(" unité(s) de ") + entreGuillemets(avant.nom) +
                              QLatin1Char('.'));
                co_return;
            }
            _LignePanier* ligne = retrouver();
            if (!ligne)
                co_return;
            m_etat.erreur.reset();
            ligne->qte = quantite;
            ligne->qteSaisie.reset();
            ligne->repartitionSuggeree = suggestion;
            // Rows entered by hand were meant for the former quantity. Outside the "manuel"
            // strategy they are discarded and the new suggestion applies; with "manuel" they stay
            // for the user to correct.
            if (m_etat.strategie != QLatin1String("manuel") && ligne->lignesEditables) {
                ligne->disposeEditables();
                ligne->repartitionManuelle = false;
            }
        }
    } catch (...) {
        if (moi)
            definirErreur(QStringLiteral("Erreur : ") + texteErreur(std::current_exception()));
        co_return;
    }
    dessinerPanier();
    rafraichir();
}

void CreateVenteScreen::_supprimerLigne(int index)
{
    if (index < 0 || index >= m_etat.lignes.size())
        return;
    m_etat.lignes[index].disposeEditables();
    m_etat.lignes.removeAt(index);
    dessinerPanier();
    rafraichir();
}

// Rebuilds the editable rows, one for each available lot, replacing any earlier entry. With
// prefill, a suggestion of 3 from lot L1 at E1 puts "3" on that row and leaves the row of L2
// blank. Lots that were not suggested show an empty text, not 0.
void CreateVenteScreen::_chargerLignesEditables(_LignePanier& ligne, bool prefill) const
{
    ligne.disposeEditables();
    QMap<QString, Nombre> suggeres;
    if (prefill)
        for (const AppRepartitionLot& part : ligne.repartitionSuggeree)
            suggeres.insert(_cleLot(part), part.quantite);
    QList<_LigneRepartitionSaisie> lignes;
    for (const AppRepartitionLot& lot : ligne.lotsDisponibles) {
        const Nombre quantite = suggeres.value(_cleLot(lot), Nombre(0));
        lignes.append({lot, quantite > Nombre(0) ? texteNombreSimple(quantite) : QString()});
    }
    ligne.lignesEditables = lignes;
}

// Lot number and location together identify a row, since one lot may lie in several places: L1 at
// E1 gives "L1_E1", and stock without a lot number there gives "sans_lot_E1".
QString CreateVenteScreen::_cleLot(const AppRepartitionLot& lot)
{
    return lot.numLot.value_or(QStringLiteral("sans_lot")) + QLatin1Char('_') + lot.emplacementId;
}

Nombre CreateVenteScreen::_remiseGlobale() const
{
    // Empty or unreadable text counts as no discount, so totals can still be computed while the
    // user is typing.
    return lireNombrePoint(m_etat.remiseGlobaleTexte).value_or(Nombre(0));
}

ResultatTotaux CreateVenteScreen::_totaux() const
{
    QList<LigneTotaux> lignes;
    // Uses the values stored in the lines: a price, discount or quantity still being typed does
    // not count until it has been applied.
    for (const _LignePanier& l : m_etat.lignes)
        lignes.append({l.prixUnitaire, l.qte, l.remiseLigne, l.tauxTva});
    return calculerTotaux(m_etat.configTva.tvaActive, m_etat.decimales, lignes, m_etat.modePrix,
                          _remiseGlobale());
}

Nombre CreateVenteScreen::_totalTtc() const
{
    return _totaux().totalTtc;
}

// Gives nullopt where _totaux would throw, so a caller can handle an impossible calculation
// without catching anything.
std::optional<ResultatTotaux> CreateVenteScreen::totaux() const
{
    try {
        return _totaux();
    } catch (...) {
        return std::nullopt;
    }
}

// Looks only among active articles and adds the first whose barcode matches exactly. An unknown
// code changes nothing and shows no message.
void CreateVenteScreen::scannerArticle(const QString& code)
{
    for (const ArticlesTableData& a : m_etat.articlesActifs)
        if (a.codeBarre && *a.codeBarre == code) {
            lancerDetache(_ajouterArticleAuPanier(a.id), this);
            return;
        }
}

// Stores or clears the basket error and redraws in both cases; nullopt removes the message without
// showing the bar.
void CreateVenteScreen::definirErreur(const std::optional<QString>& erreur)
{
    m_etat.erreur = erreur;
    dessinerPanier();
    rafraichir();
    // A refusal stands at the top of the page: the transient bar shows it where the user is, and the
    // box comes into view once laid out.
    if (erreur)
        afficherMessage(this, *erreur, BarreMessage::Genre::Erreur, 6000);
    auto* zone = findChild<QScrollArea*>(QStringLiteral("colonneVente"));
    // The zero delay postpones the scroll until control is back in the event loop. With zone as
    // context the call is dropped if the scroll area is destroyed first, and the QPointer covers a
    // box removed by another redraw in between.
    if (erreur && zone && m_boiteErreur)
        QTimer::singleShot(0, zone, [zone, boite = QPointer<QWidget>(m_boiteErreur)] {
            if (boite)
                zone->ensureWidgetVisible(boite);
        });
}
