/*
 * Lets a sale go on when an article is missing or has no stock. One coroutine creates an article
 * from a short dialog, enters its initial quantity, reloads the active articles and returns the
 * new id; the other opens the stock entry form for an article without stock, then tries again to
 * add it to the cart. Both suspend on dialogs or data reads during which the user can leave the
 * screen. They therefore hold a QPointer to the screen and test it after waiting, before they
 * touch its members again.
 */
#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/repositories/achats/fournisseur_repository.h"
#include "app/core/services/appel_fonction_serveur.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/models/achats/app_fournisseur.h"
#include "app/data/models/stock/app_emplacement.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/repositories/stock/emplacement_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/providers/achats/fournisseur_repository_provider.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/stock/emplacement_repository_provider.h"
#include "app/presentation/screens/stock/create_entree_rapide_screen.h"
#include "app/presentation/screens/ventes/create_vente_screen.h"
#include "app/presentation/screens/ventes/dialogue_article_rapide.h"
#include "app/presentation/screens/ventes/saisie_vente.h"
#include "platform/ui/dialogues.h"
#include "platform/values/json_texte.h"
#include "platform/values/texte_erreur.h"

QCoro::Task<std::optional<QString>> CreateVenteScreen::_creerArticleRapideEtAjouter(QString texte)
{
    QPointer<CreateVenteScreen> moi(this);
    const std::optional<UtilisateurCloud> utilisateur =
        conteneur().lire(authStateProvider).valeur().value_or(std::nullopt);
    if (!m_boutiqueId || !utilisateur)
        co_return std::nullopt;
    // Copied into the coroutine frame, because the repository calls further down need the shop and
    // user ids after several suspensions.
    const QString boutiqueId = *m_boutiqueId;
    const QString uid = utilisateur->uid;
    DialogueArticleRapide::Parametres parametres{
        texte,
        m_etat.configTva,
        m_etat.articlesActifs,
        permis(QStringLiteral("voir_prix_achat_prp"), QStringLiteral("stock")),
        permis(QStringLiteral("creer_categorie"), QStringLiteral("stock")),
        boutiqueId,
        uid};
    QPointer<DialogueArticleRapide> dialogue = new DialogueArticleRapide(conteneur(), parametres, this);
    const int resultat = co_await ouvrirEtAttendre(dialogue.data());
    // The dialog is a child of the screen and is destroyed with it, so either pointer can be null
    // once the wait ends.
    if (!moi || !dialogue)
        co_return std::nullopt;
    // deleteLater() waits for the event loop, so the dialog can still be read through d below. Its
    // values must all be taken before the next co_await, where the deletion may happen.
    dialogue->deleteLater();
    if (resultat != QDialog::Accepted)
        co_return std::nullopt;
    const DialogueArticleRapide& d = *dialogue;
    const QString type = d.type();
    // An empty price becomes 0, while the initial quantity stays optional so that no quantity
    // means no stock entry further down.
    const Nombre prix = d.prix().value_or(Nombre(0));
    const std::optional<Nombre> quantiteInitiale = d.quantiteInitiale();
    const Nombre prixAchat = d.prixAchat();
    BlocsArticle blocs;
    AppArticleInfosGenerales infos;
    infos.nom = d.nom();
    infos.categorieId = d.categorieId().value_or(QString());
    infos.statut = QStringLiteral("actif");
    const AppConfigTva tva = m_etat.configTva;
    if (tva.tvaActive) {
        infos.tvaActive = true;
        infos.tva = tva.tauxDefaut;
        // The typed price is read in the shop's mode. In TTC mode it is the tax-included price:
        // the HT price is derived from it and both are stored. In HT mode the TTC field is left
        // unset.
        const ResultatTva calcul =
            calculerTva(m_etat.decimales, tva.modeTtc() ? QStringLiteral("ttc") : QStringLiteral("ht"),
                        prix.versReel(), tva.tauxDefaut.versReel());
        infos.prixVenteHt = nombreAffiche(calcul.ht);
        if (tva.modeTtc())
            infos.prixVenteTtc = prix;
    } else {
        infos.prixVenteHt = prix;
    }
    // Blocks for physical articles are filled later, since they need the default location and
    // supplier read from the repositories.
    if (type == QLatin1String("service")) {
        AppArticleConfigService service;
        service.dureeExecutionMinutes = d.dureeMinutes();
        blocs.configService = service;
    } else if (type == QLatin1String("combinaison")) {
        blocs.composants = d.composants();
        blocs.estLocation = d.estLocation();
        if (d.estLocation()) {
            blocs.dureeLocation = d.dureeLocation();
            blocs.uniteDureeLocation = d.uniteDureeLocation();
        }
    }

    try {
        std::shared_ptr<ArticleRepository> articles = conteneur().lire(articleRepositoryProvider);
        const QString id = articles->genererIdArticle(boutiqueId);
        QCoro::Task<QList<AppEmplacement>> lectureEmplacements =
            conteneur().lire(emplacementRepositoryProvider)->ecouterEmplacements(boutiqueId).premier();
        const QList<AppEmplacement> emplacements = co_await std::move(lectureEmplacements);
        if (!moi)
            co_return std::nullopt;
        // Stays empty when no location is flagged as default; the first flagged one wins.
        std::optional<QString> emplacementDefaut;
        for (const AppEmplacement& e : emplacements)
            if (e.estDefaut) {
                emplacementDefaut = e.id;
                break;
            }
        QCoro::Task<QList<AppFournisseur>> lectureFournisseurs =
            conteneur().lire(fournisseurRepositoryProvider)->ecouterFournisseurs(boutiqueId).premier();
        const QList<AppFournisseur> fournisseurs = co_await std::move(lectureFournisseurs);
        if (!moi)
            co_return std::nullopt;
        std::optional<QString> fournisseurDefaut;
        // The default supplier is recognised by its exact name. If no supplier bears it, the
        // article is created without a main supplier.
        for (const AppFournisseur& f : fournisseurs)
            if (f.raisonSociale == QLatin1String("Fournisseur par défaut")) {
                fournisseurDefaut = f.id;
                break;
            }
        if (type == QLatin1String("physique")) {
            AppArticleConfigStock stock;
            stock.emplacementPrefereId = emplacementDefaut;
            blocs.configStock = stock;
            AppArticleConfigAchat achat;
            achat.fournisseurPrincipalId = fournisseurDefaut;
            // The one purchase price typed in the dialog is the starting value of all three cost
            // fields.
            achat.prixAchatPrincipalEnc = prixAchat;
            achat.prpEnc = prixAchat;
            achat.prfEnc = prixAchat;
            blocs.configAchat = achat;
        }
        // Read before the article is created, so the choice between server call and local queue
        // below does not change if the connection does in the meantime.
        const bool enLigne = conteneur().lire(estEnLigneProvider);
        QCoro::Task<QString> creation = articles->creerArticle(uid, boutiqueId, id, infos, type, blocs, true);
        const QString cree = co_await std::move(creation);
        if (!moi)
            co_return std::nullopt;

        // Falls back from the default location to the first of the list. A shop without locations
        // gives nothing, and the stock entry is then skipped.
        const std::optional<QString> emplacementEntree =
            emplacementDefaut
                ? emplacementDefaut
                : (emplacements.isEmpty() ? std::nullopt : std::optional<QString>(emplacements.first().id));
        if (type == QLatin1String("physique") && quantiteInitiale && emplacementEntree) {
            // The same arguments serve both routes, sent directly when online or stored as JSON
            // when offline. The article id is the one returned by the creation.
            const Carte arguments{{QStringLiteral("boutiqueId"), boutiqueId},
                                  {QStringLiteral("articleId"), cree},
                                  {QStringLiteral("quantite"), quantiteInitiale->versValeur()},
                                  {QStringLiteral("emplacementId"), *emplacementEntree},
                                  {QStringLiteral("modePaiement"), QStringLiteral("administration")},
                                  {QStringLiteral("chargesLiees"), Liste()},
                                  {QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu()}};
            // This inner try keeps a failed stock entry away from the outer catch, which would
            // return no id for an article that was created.
            try {
                if (enLigne) {
                    QCoro::Task<Carte> appel =
                        AppelFonctionServeur::appeler(QStringLiteral("enregistrerEntreeRapide"), arguments);
                    co_await std::move(appel);
                } else {
                    // Offline, the entry is queued as an operation of kind "entree_rapide" for
                    // this device and shop.
                    const QString payload = QString::fromUtf8(versJsonTexte(Valeur(arguments)));
                    QCoro::Task<qint64> file =
                        conteneur()
                            .lire(appDatabaseProvider)
                            ->operationsEnAttenteDao()
                            .ajouterOperation(AppareilIdService::identifiantOuInconnu(), boutiqueId, payload,
                                              QStringLiteral("entree_rapide"));
                    co_await std::move(file);
                }
            } catch (...) {
                // The article exists without stock.
            }
            if (!moi)
                co_return std::nullopt;
        }

        // The list is rebuilt from a new read instead of appending the article by hand, so it also
        // takes in other changes and keeps the filter on active status.
        QCoro::Task<QList<ArticlesTableData>> relecture =
            articles->ecouterArticlesAdaptatif(boutiqueId).premier();
        const QList<ArticlesTableData> lignes = co_await std::move(relecture);
        if (!moi)
            co_return std::nullopt;
        m_etat.articlesActifs.clear();
        for (const ArticlesTableData& a : lignes)
            if (a.statut == QLatin1String("actif"))
                m_etat.articlesActifs.append(a);
        dessinerPanier();
        co_return cree;
    } catch (...) {
        if (moi)
            definirErreur(QStringLiteral("Erreur : ") + texteErreur(std::current_exception()));
    }
    co_return std::nullopt;
}

// Runs when m_etat.articleSansStock names an article. The id is copied first because the state is
// cleared before the retry.
QCoro::Task<> CreateVenteScreen::_entrerStockPourArticle()
{
    if (!m_etat.articleSansStock)
        co_return;
    QPointer<CreateVenteScreen> moi(this);
    const QString articleId = *m_etat.articleSansStock;
    QPointer<QDialog> dialogue = new QDialog(this);
    dialogue->setObjectName(QStringLiteral("dialogueEntreeStock"));
    dialogue->resize(500, 600);
    auto* disposition = new QVBoxLayout(dialogue);
    disposition->setContentsMargins(0, 0, 0, 0);
    // The callback captures the QPointer by value, so a call that comes after the dialog is gone
    // does nothing.
    disposition->addWidget(new CreateEntreeRapideScreen(
        conteneur(), articleId,
        [dialogue] {
            if (dialogue)
                dialogue->accept();
        },
        dialogue));
    // The result is not examined: whether the form was completed or just closed, the article is
    // tried again.
    co_await ouvrirEtAttendre(dialogue.data());
    if (dialogue)
        dialogue->deleteLater();
    if (!moi)
        co_return;
    // Cleared before the retry, so that whatever the retry records there is kept.
    m_etat.articleSansStock.reset();
    co_await _ajouterArticleAuPanier(articleId);
}
