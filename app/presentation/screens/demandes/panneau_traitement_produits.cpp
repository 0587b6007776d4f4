/*
 * Handles the physical products of a request and the client order made from them.
 * verifierProduits() loads the current products into m_produits, sectionProduits() and
 * carteProduit() draw them, and blocageProduits() decides whether an order can be created. An
 * order comes either from creerBc(), through a form, or from rattacherBcExistant(), through a
 * list; both end in rattacherBc(), which hands over to the shared rattacher(). An order exists
 * before it is linked, so a failed link is kept in m_bcEnAttente and offered for retry.
 */
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/repositories/demandes/demandes_catalogue_repository.h"
#include "app/core/utils/demandes/demande_formats.h"
#include "app/domain/entities/bc_prefill_demande_catalogue.h"
#include "app/presentation/providers/demandes/demandes_catalogue_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/demandes/panneau_traitement.h"
#include "app/presentation/screens/ventes/create_bc_client_screen.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"

namespace
{

// An order without a number is titled by its id, so the list and the confirmation message still
// have something to show.
QString titreBc(const BcRattachable& bc)
{
    return bc.numeroBcClient.isEmpty() ? bc.id : bc.numeroBcClient;
}

// Wraps a read already under way and turns its result into list entries. A failure of the read
// surfaces when this task is awaited, and not in rattacherBcExistant() where it is created. The
// currency is taken by value because the coroutine may still need it after the caller has moved
// on.
QCoro::Task<QList<EntreeRattachable>> entreesBc(QCoro::Task<QList<BcRattachable>> lecture, QString devise)
{
    const QList<BcRattachable> bons = co_await std::move(lecture);
    QList<EntreeRattachable> entrees;
    for (const BcRattachable& bc : bons) {
        // With no currency code the no-break space is dropped too, so the total does not end in a
        // stray blank.
        const QString total = DemandeFormats::nombre(bc.totalTtc) +
                              (devise.isEmpty() ? QString() : QStringLiteral("\u00A0") + devise);
        entrees.append({bc.id, titreBc(bc),
                        (bc.dateCreation ? DemandeFormats::dateHeure(*bc.dateCreation) : QString()) +
                            QStringLiteral(" · ") + total + QStringLiteral(" · ") + bc.statut});
    }
    co_return entrees;
}

} // namespace

// Gives the first reason that prevents creating an order, or nothing if there is none. The order
// of the tests sets which message wins: a user who lacks the permission and is also offline reads
// about the permission. avecDisponible counts only once the client, permission, connection and
// product check have all passed.
std::optional<QString> PanneauTraitement::blocageProduits(bool avecDisponible) const
{
    if (!m_clientId)
        return QStringLiteral("Reliez d'abord une fiche client à la demande.");
    // Once an order is linked, the creation button is no longer drawn, so there is nothing left to
    // block or explain.
    if (!idsElements(QStringLiteral("bc_client")).isEmpty())
        return std::nullopt;
    if (!m_permissionBc)
        return QStringLiteral("Il faut la permission « Créer un bon de commande client ».");
    if (!m_enLigne)
        return QStringLiteral("Connexion requise.");
    // m_produits stays empty until a check succeeds; the flag separates a check in progress from
    // one that has not run or has failed.
    if (!m_produits)
        return m_verificationProduits ? QStringLiteral("Vérification des produits...")
                                      : QStringLiteral("Produits non vérifiés.");
    if (avecDisponible)
        return std::nullopt;
    return QStringLiteral("Aucun produit disponible.");
}

// Draws the products part in three steps: the checked lines, then either the ways to get an order
// or a link to the existing one, then the box for a pending link. The split into available and
// unavailable lines is redone on each rebuild from m_produits.
void PanneauTraitement::sectionProduits(QWidget* page, QVBoxLayout* colonne)
{
    colonne->addWidget(lignePanneau(QStringLiteral("Produits"), page, AppTextStyles::sousTitre()));
    QList<AppLigneDemande> disponibles;
    QList<AppLigneDemande> indisponibles;
    // Before a successful check both lists stay empty. That does not produce the "no product
    // available" message, because blocageProduits() tests m_produits earlier.
    if (m_produits)
        for (const AppLigneDemande& ligne : lignesDeType(QStringLiteral("physique"))) {
            if (m_produits->value(ligne.articleId).disponible)
                disponibles.append(ligne);
            else
                indisponibles.append(ligne);
        }
    const std::optional<QString> blocage = blocageProduits(!disponibles.isEmpty());
    if (m_clientId) {
        if (m_echecProduits) {
            colonne->addWidget(erreurPanneau(
                QStringLiteral("Impossible de vérifier les produits pour le moment (connexion requise)."),
                page, QStringLiteral("echecProduits")));
            QPushButton* reessayer =
                boutonTextePanneau(QStringLiteral("Réessayer"), QStringLiteral("reessayerProduits"), page);
            connect(reessayer, &QPushButton::clicked, this,
                    [this] { lancerDetache(verifierProduits(), this); });
            colonne->addWidget(reessayer, 0, Qt::AlignLeft);
        }
        for (const AppLigneDemande& ligne : lignesDeType(QStringLiteral("physique")))
            carteProduit(page, colonne, ligne);
    }
    const QStringList bons = idsElements(QStringLiteral("bc_client"));
    if (bons.isEmpty()) {
        QPushButton* creer =
            boutonPanneau(QStringLiteral("Créer un bon de commande"), QStringLiteral("creerBc"), page);
        // Creation needs no blocking reason, no operation in progress and no pending item. The
        // last condition prevents a second order while the first still waits to be linked.
        creer->setEnabled(!blocage && !m_occupe && rienEnAttente());
        // The lists are captured by copy because they are locals, and the click comes after this
        // function has returned.
        connect(creer, &QPushButton::clicked, this, [this, disponibles, indisponibles] {
            lancerDetache(creerBc(disponibles, indisponibles), this);
        });
        colonne->addWidget(creer, 0, Qt::AlignLeft);
        if (blocage)
            colonne->addWidget(
                lignePanneau(*blocage, page, AppTextStyles::texteLeger(), QStringLiteral("blocageProduits")));
        // Linking an existing order does not depend on the product check. If three products out of
        // three are unavailable, creation is blocked but this button remains.
        if (m_clientId && m_permissionBc && m_enLigne) {
            QPushButton* existant =
                boutonTextePanneau(QStringLiteral("Rattacher un bon de commande déjà créé"),
                                   QStringLiteral("rattacherBcExistant"), page);
            existant->setEnabled(!m_occupe && rienEnAttente());
            connect(existant, &QPushButton::clicked, this,
                    [this] { lancerDetache(rattacherBcExistant(), this); });
            colonne->addWidget(existant, 0, Qt::AlignLeft);
        }
    } else {
        colonne->addWidget(lignePanneau(QStringLiteral("Bon de commande créé"), page,
                                        AppTextStyles::texteCourant(), QStringLiteral("bcCree")));
        QPushButton* voir =
            boutonTextePanneau(QStringLiteral("Voir le bon de commande"), QStringLiteral("voirBc"), page);
        // If several orders are linked, the button opens the first one in m_elements.
        connect(voir, &QPushButton::clicked, this, [this, id = bons.first()] {
            conteneur().lire(appRouterProvider)->push(QStringLiteral("/bons-commande-clients/") + id);
        });
        colonne->addWidget(voir, 0, Qt::AlignLeft);
    }
    // The box is also visible during an attempt, since rattacher() fills the slot before writing;
    // the error line appears only after a reported failure.
    if (m_bcEnAttente) {
        colonne->addWidget(boiteAmbre(
            QStringLiteral("Le bon de commande est créé mais pas encore rattaché à la demande.") +
                (m_bcEnAttente->erreur ? QStringLiteral("\n") + *m_bcEnAttente->erreur : QString()),
            QStringLiteral("bcEnAttente"), page));
        QPushButton* reessayer = boutonPanneau(m_occupe ? QStringLiteral("Rattachement...")
                                                        : QStringLiteral("Réessayer le rattachement"),
                                               QStringLiteral("reessayerRattachementBc"), page);
        reessayer->setEnabled(!m_occupe);
        // The id is read at click time and passed by value, so it survives when rattacher()
        // overwrites the slot it came from.
        connect(reessayer, &QPushButton::clicked, this,
                [this] { lancerDetache(rattacherBc(m_bcEnAttente->id), this); });
        colonne->addWidget(reessayer, 0, Qt::AlignLeft);
    }
}

// Adds one card whose content depends on the check: not verified, unavailable, or available with
// its current price. The first two cases return early, so the price lines below can rely on a
// product that was found and is available.
void PanneauTraitement::carteProduit(QWidget* page, QVBoxLayout* colonne, const AppLigneDemande& ligne)
{
    auto* carte = new QFrame(page);
    carte->setObjectName(QStringLiteral("carteProduit"));
    carte->setFrameShape(QFrame::StyledPanel);
    auto* contenu = new QVBoxLayout(carte);
    contenu->addWidget(lignePanneau(ligne.nom, carte, AppTextStyles::sousTitre()));
    contenu->addWidget(lignePanneau(QStringLiteral("×") + texteQuantite(ligne.quantite), carte));
    contenu->addWidget(lignePanneau(QStringLiteral("Prix affiché au visiteur : ") +
                                        DemandeFormats::montant(m_demande.deviseCode, ligne.prixUnitaire),
                                    carte));
    // The card joins the column before the early returns, so an unverified or unavailable product
    // is still displayed.
    colonne->addWidget(carte);
    // contains() is needed because value() would return a default product for an unknown article
    // and hide the fact that it was not checked.
    if (!m_produits || !m_produits->contains(ligne.articleId)) {
        contenu->addWidget(lignePanneau(m_verificationProduits ? QStringLiteral("Vérification du produit...")
                                                               : QStringLiteral("Produit non vérifié."),
                                        carte, AppTextStyles::texteLeger(),
                                        QStringLiteral("produitNonVerifie")));
        return;
    }
    const ProduitActuel produit = m_produits->value(ligne.articleId);
    if (!produit.disponible) {
        contenu->addWidget(erreurPanneau(
            QStringLiteral(
                "Indisponible : ce produit n'existe plus, n'est plus actif ou n'est plus un produit "
                "physique. Il ne sera pas repris dans le bon de commande."),
            carte, QStringLiteral("produitIndisponible")));
        return;
    }
    // A missing price counts as 0: a line requested at 15 then shows a current price of 0 and the
    // notice of a changed price.
    const double actuel = produit.prixVenteHt.value_or(0);
    contenu->addWidget(
        lignePanneau(QStringLiteral("Prix actuel : ") + DemandeFormats::montant(m_demande.deviseCode, actuel),
                     carte, AppTextStyles::texteCourant(), QStringLiteral("prixActuel")));
    if (actuel != ligne.prixUnitaire)
        contenu->addWidget(boiteAmbre(
            QStringLiteral("Le prix a changé depuis la demande : le bon de commande prendra le prix actuel."),
            QStringLiteral("prixChange"), carte));
}

// Reads the current state of the physical articles and redraws before and after the read. An
// earlier successful result is kept if a new read fails, with m_echecProduits set beside it.
QCoro::Task<> PanneauTraitement::verifierProduits()
{
    QStringList articles;
    for (const AppLigneDemande& ligne : lignesDeType(QStringLiteral("physique")))
        articles.append(ligne.articleId);
    // With nothing to check, the method leaves the flags and m_produits as they are and does not
    // redraw.
    if (articles.isEmpty())
        co_return;
    QPointer<PanneauTraitement> moi(this);
    m_verificationProduits = true;
    // Clearing the failure before the redraw removes the error and its retry button while the new
    // read runs.
    m_echecProduits = false;
    construire();
    std::optional<QHash<QString, ProduitActuel>> resultat;
    try {
        auto depot = conteneur().lire(demandesCatalogueRepositoryProvider);
        QCoro::Task<QHash<QString, ProduitActuel>> lecture =
            depot->lireProduitsActuels(articles, m_boutiqueId);
        resultat = co_await std::move(lecture);
    } catch (const std::exception&) {
    }
    if (!moi)
        co_return;
    m_verificationProduits = false;
    // resultat stays empty if the read threw, so one test after the await separates success from
    // failure, once moi is known to be alive.
    if (resultat)
        m_produits = resultat;
    else
        m_echecProduits = true;
    construire();
}

// Confirms the products to be left out, opens the prefilled order form, then links the order it
// returns. The lists are taken by value because a rebuild during the waits can destroy the button
// whose handler supplied them.
QCoro::Task<> PanneauTraitement::creerBc(QList<AppLigneDemande> disponibles,
                                         QList<AppLigneDemande> indisponibles)
{
    if (!m_clientId)
        co_return;
    QPointer<PanneauTraitement> moi(this);
    if (!indisponibles.isEmpty()) {
        QStringList noms;
        for (const AppLigneDemande& ligne : indisponibles)
            noms.append(QStringLiteral("• ") + ligne.nom);
        OptionsConfirmation question;
        question.titre = QStringLiteral("Produits indisponibles");
        question.message = QStringLiteral("Ces produits ne seront pas repris dans le bon de commande :\n") +
                           noms.join(QLatin1Char('\n')) + QStringLiteral("\n\nContinuer ?");
        question.libelleConfirmer = QStringLiteral("Continuer");
        question.libelleAnnuler = QStringLiteral("Annuler");
        const bool continuer = co_await demanderConfirmation(this, std::move(question));
        if (!moi || !continuer)
            co_return;
    }
    BcPrefillDemandeCatalogue prefill;
    prefill.clientId = m_clientId;
    prefill.reference = m_demande.reference;
    // Only the article, name and quantity go into the form. The requested price is left out, in
    // line with the notice on the card that the order takes the current price.
    for (const AppLigneDemande& ligne : disponibles)
        prefill.lignes.append({ligne.articleId, ligne.nom, ligne.quantite});
    QCoro::Task<std::optional<QString>> formulaire =
        ouvrirFormulaire(QStringLiteral("/bons-commande-clients/nouveau"), std::any(prefill),
                         &CreateBcClientScreen::bonCommandeCree);
    const std::optional<QString> id = co_await std::move(formulaire);
    // No id means no order to link, so the method ends without filling the pending slot.
    if (!moi || !id)
        co_return;
    co_await rattacherBc(*id);
}

// Lets the user pick an order of the linked client, asks for confirmation and links it. Cancelling
// at either step leaves the panel unchanged.
QCoro::Task<> PanneauTraitement::rattacherBcExistant()
{
    if (!m_clientId)
        co_return;
    QPointer<PanneauTraitement> moi(this);
    auto depot = conteneur().lire(demandesCatalogueRepositoryProvider);
    // An empty author asks for the orders of all employees; otherwise the list is requested for
    // m_uid.
    const std::optional<QString> auteur = m_tousBc ? std::nullopt : m_uid;
    // The read is not awaited here. It goes to the chooser together with the texts for a failed
    // load and for an empty list.
    QCoro::Task<QList<EntreeRattachable>> liste =
        entreesBc(depot->listerBonsCommandeRattachables(auteur, m_boutiqueId, *m_clientId,
                                                        idsElements(QStringLiteral("bc_client"))),
                  m_demande.deviseCode);
    QCoro::Task<std::optional<EntreeRattachable>> choix = choisirRattachable(
        this, QStringLiteral("Rattacher un bon de commande déjà créé"), std::move(liste),
        QStringLiteral(
            "Impossible de charger les bons de commande. Connexion requise : réessayez plus tard."),
        QStringLiteral("Aucun bon de commande à rattacher pour ce client."));
    const std::optional<EntreeRattachable> bc = co_await std::move(choix);
    if (!moi || !bc)
        co_return;
    OptionsConfirmation question;
    question.titre = QStringLiteral("Rattacher ce bon de commande à la demande ?");
    question.message = bc->titre;
    question.libelleConfirmer = QStringLiteral("Rattacher");
    question.libelleAnnuler = QStringLiteral("Annuler");
    const bool rattache = co_await demanderConfirmation(this, std::move(question));
    if (!moi || !rattache)
        co_return;
    co_await rattacherBc(bc->id);
}

// New orders, existing ones and retries all meet here. The type must be the same "bc_client"
// string that the section searches for, or the linked order would not be recognised. An order has
// no single article, so that field stays empty.
QCoro::Task<> PanneauTraitement::rattacherBc(QString bcId)
{
    const AppElementConversion element{QStringLiteral("bc_client"), bcId, std::nullopt};
    co_await rattacher(element);
}
