/*
 * Lets a user enter the counted quantities of one inventory, per article or per lot, and remove
 * lines from it. The provider block sets the permissions and the shop, suivre() subscribes to the
 * inventory, and both lead to afficher(), which picks one of four states and updates the cards.
 * The articles are read separately, for their barcodes and cost prices. The save and delete
 * actions prepare a write and hand it to ecrire(), which supplies the shop and the user and
 * reports a failure. A successful write changes nothing here: the cards follow the inventory
 * received by the subscription.
 */
#include "app/presentation/screens/stock/comptage_inventaire_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/utils/texte/recherche_utils.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/repositories/stock/inventaire_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/providers/stock/inventaire_repository_provider.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/barcode_scan_button.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/json_texte.h"

namespace
{
// Joins the article and the lot's position: article "art1", second lot, gives "art1_1". The
// underscore is also what the clean-up in afficherLignes() searches for.
QString cleLot(const QString& articleId, int rang)
{
    return articleId + QLatin1Char('_') + QString::number(rang);
}

QPushButton*
boutonIcone(const QString& icone, QRgb couleur, const QString& nom, const QString& aide, QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setIcon(iconeApp(icone, QColor(couleur)));
    b->setObjectName(nom);
    b->setToolTip(aide);
    b->setFixedWidth(44);
    return b;
}
} // namespace

// Builds the widgets of all four states side by side; afficher() then shows one of them. The
// provider block comes last because it calls afficher(), which uses these widgets.
ComptageInventaireScreen::ComptageInventaireScreen(Conteneur& conteneur,
                                                   QString inventaireId,
                                                   QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_inventaireId(std::move(inventaireId))
{
    setObjectName(QStringLiteral("comptageInventaireScreen"));
    AppTheme::fondEcran(*this);
    const ColonneDefilante c = ecranAvecBarre(this, QStringLiteral("Comptage"));
    BarcodeScanButton* scan = ajouterScanBarre(this);
    m_oeil = new QToolButton(findChild<BarreApplication*>());
    m_oeil->setObjectName(QStringLiteral("basculerTheorique"));
    m_oeil->setText(QStringLiteral("Théorique"));
    m_oeil->setStyleSheet(QStringLiteral("color: white;"));
    m_oeil->setToolTip(QStringLiteral("Afficher le stock théorique"));
    findChild<BarreApplication*>()->layout()->addWidget(m_oeil);
    // The toggle changes the display only. afficher() applies it again to the article and lot
    // labels, including those of cards built later.
    connect(m_oeil, &QToolButton::clicked, this, [this] {
        m_theoriqueVisible = !m_theoriqueVisible;
        m_oeil->setToolTip(m_theoriqueVisible ? QStringLiteral("Masquer le stock théorique")
                                              : QStringLiteral("Afficher le stock théorique"));
        afficher();
    });

    m_pageChargement = pageChargement(c.contenu);
    c.colonne->addWidget(m_pageChargement, 1);
    m_introuvable = new QLabel(QStringLiteral("Inventaire introuvable."), c.contenu);
    m_introuvable->setObjectName(QStringLiteral("introuvable"));
    m_introuvable->setAlignment(Qt::AlignCenter);
    c.colonne->addWidget(m_introuvable, 1);
    m_clos = new QWidget(c.contenu);
    auto* clos = new QVBoxLayout(m_clos);
    m_messageClos = new QLabel(m_clos);
    m_messageClos->setObjectName(QStringLiteral("messageClos"));
    m_messageClos->setAlignment(Qt::AlignCenter);
    m_messageClos->setWordWrap(true);
    clos->addWidget(m_messageClos);
    // Shared by the closed and the open state, whose buttons are never visible together. For
    // inventory "inv1" the route is "/inventaires/inv1/ecarts". The constructor's parameter hides
    // the method conteneur(), hence the explicit this.
    const auto voirEcarts = [this] {
        this->conteneur()
            .lire(appRouterProvider)
            ->push(QStringLiteral("/inventaires/%1/ecarts").arg(m_inventaireId), m_inventaireId);
    };
    auto* ecartsClos = new PrimaryButton(QStringLiteral("Voir les écarts"), voirEcarts, m_clos);
    ecartsClos->setObjectName(QStringLiteral("voirEcarts"));
    clos->addWidget(ecartsClos);
    c.colonne->addWidget(m_clos, 1);

    m_comptage = new QWidget(c.contenu);
    auto* comptage = new QVBoxLayout(m_comptage);
    comptage->setContentsMargins(0, 0, 0, 0);
    m_recherche = new QLineEdit(m_comptage);
    m_recherche->setObjectName(QStringLiteral("recherche"));
    m_recherche->setPlaceholderText(QStringLiteral("Rechercher ou scanner un article..."));
    connect(m_recherche, &QLineEdit::textChanged, this, [this] { filtrer(); });
    // A scanned code replaces the text of the search field, so it goes through textChanged and
    // filtrer() like typed text.
    connect(scan, &BarcodeScanButton::codeScanne, m_recherche, &QLineEdit::setText);
    comptage->addWidget(m_recherche);
    m_listeCartes = new QVBoxLayout;
    comptage->addLayout(m_listeCartes);
    auto* ecarts = new PrimaryButton(QStringLiteral("Voir les écarts"), voirEcarts, m_comptage);
    ecarts->setObjectName(QStringLiteral("voirEcarts"));
    comptage->addWidget(ecarts);
    c.colonne->addWidget(m_comptage);
    c.colonne->addStretch(1);

    partie([this](Lecteur& l) {
        const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
        const std::optional<bool> saisie =
            permissionStock(l, QStringLiteral("saisir_quantites_comptees"), QStringLiteral("inventaire"));
        m_permisSuppression =
            permissionStock(l, QStringLiteral("supprimer_ligne_inventaire"), QStringLiteral("inventaire"))
                .value_or(false);
        // A permission without a value is not a refusal: it keeps the loading state, while a
        // refusal opens the screen with the quantity fields disabled. The deletion permission does
        // not hold up the display; without a value it counts as refused.
        m_charge = boutique && saisie.has_value();
        m_permisSaisie = saisie.value_or(false);
        if (boutique)
            suivre(*boutique);
        afficher();
    });
}

ComptageInventaireScreen::~ComptageInventaireScreen() = default;

// Subscribes once per shop. The provider block also runs again when a permission changes, and must
// not restart the subscription then.
void ComptageInventaireScreen::suivre(const QString& boutiqueId)
{
    if (m_boutiqueSuivie == boutiqueId)
        return;
    m_boutiqueSuivie = boutiqueId;
    QPointer<ComptageInventaireScreen> moi(this);
    m_abonnement = suivreInventaire(conteneur(), boutiqueId, m_inventaireId,
                                    [moi](const std::optional<AppInventaire>& inventaire) {
                                        if (!moi)
                                            return;
                                        // Tells an inventory that was looked for and not found
                                        // from one not received yet; m_inventaire is empty in both
                                        // cases.
                                        moi->m_listeRecue = true;
                                        moi->m_inventaire = inventaire;
                                        moi->afficher();
                                    });
}

// Takes the first value of the article stream and keeps it for the barcodes and cost prices. Until
// it arrives the search works on names alone, which is why filtrer() runs again at the end.
QCoro::Task<> ComptageInventaireScreen::chargerArticles(QString boutiqueId)
{
    QPointer<ComptageInventaireScreen> moi(this);
    const std::shared_ptr<ArticleRepository> depot = conteneur().lire(articleRepositoryProvider);
    QCoro::Task<QList<ArticlesTableData>> lecture = depot->ecouterArticlesAdaptatif(boutiqueId).premier();
    QList<ArticlesTableData> articles = co_await std::move(lecture);
    // The screen may have been closed during the read; no member may be touched before this test.
    if (!moi)
        co_return;
    m_articles = std::move(articles);
    filtrer();
}

// Gives an empty text for an article that is unknown, not loaded yet or without a barcode, so the
// caller can append it as is.
QString ComptageInventaireScreen::codeBarrePour(const QString& articleId) const
{
    for (const ArticlesTableData& a : m_articles)
        if (a.id == articleId)
            return a.codeBarre.value_or(QString());
    return QString();
}

// Reads "prf_enc" in the article's purchase settings, stored as JSON text. The result is 0 when
// the article or its settings are absent, when the text cannot be parsed, or when the entry is not
// a number.
Nombre ComptageInventaireScreen::prixRevient(const QString& articleId) const
{
    for (const ArticlesTableData& a : m_articles) {
        if (a.id != articleId || !a.configAchatJson)
            continue;
        try {
            const Valeur achat = depuisJsonTexte(a.configAchatJson->toUtf8());
            // The settings may be valid JSON without being a map; an empty value then fails the
            // number test below and gives 0.
            const Valeur& prf = achat.estCarte() ? achat.carte().valeur(QStringLiteral("prf_enc")) : Valeur();
            return prf.estNombre() ? Nombre::depuisValeur(prf) : Nombre(0);
        } catch (const Erreur&) {
            return Nombre(0);
        }
    }
    return Nombre(0);
}

// The three flags build on one another, so exactly one state is visible: loading when not pret,
// not found when pret but not trouve, closed when trouve but not ouvert, counting when ouvert. An
// inventory whose status is anything but "en_cours" therefore shows the closed message with that
// status.
void ComptageInventaireScreen::afficher()
{
    const bool pret = m_charge.value_or(false) && m_listeRecue;
    const bool trouve = pret && m_inventaire.has_value();
    const bool ouvert = trouve && m_inventaire->statut == QLatin1String("en_cours");
    m_pageChargement->setVisible(!pret);
    m_introuvable->setVisible(pret && !trouve);
    m_clos->setVisible(trouve && !ouvert);
    m_comptage->setVisible(ouvert);
    if (trouve && !ouvert)
        m_messageClos->setText(
            QStringLiteral("Cet inventaire est déjà \"%1\", le comptage n'est plus modifiable.")
                .arg(m_inventaire->statut));
    if (!ouvert)
        return;
    // The articles are needed only for counting, so they are requested the first time an open
    // inventory is displayed. The flag is raised before the launch because afficher() runs again
    // with each inventory received.
    if (!m_articlesDemandes && m_boutiqueSuivie) {
        m_articlesDemandes = true;
        lancerDetache(chargerArticles(*m_boutiqueSuivie), this);
    }
    afficherLignes(*m_inventaire);
}

// Returns the card of a line, building it on first sight. An existing card comes back untouched,
// so a quantity being typed is not overwritten when the inventory is received again. The returned
// reference points into m_cartes: use it before the next insertion.
ComptageInventaireScreen::Carte_& ComptageInventaireScreen::carteDe(const AppLigneInventaire& ligne, int rang)
{
    auto existante = m_cartes.find(ligne.articleId);
    if (existante != m_cartes.end())
        return *existante;
    Carte_ c;
    c.carte = new QWidget(m_comptage);
    c.carte->setObjectName(QStringLiteral("carteLigne"));
    c.carte->setProperty("articleId", ligne.articleId);
    auto* colonne = new QVBoxLayout(c.carte);
    c.nom = new QLabel(c.carte);
    c.nom->setObjectName(QStringLiteral("nomLigne"));
    // Rich text is needed for the coloured tick added by afficherLignes(), which escapes the
    // article name for the same reason.
    c.nom->setTextFormat(Qt::RichText);
    appliquerStyleTexte(c.nom, AppTextStyles::texteCourant().avecGraisse(QFont::Medium));
    colonne->addWidget(c.nom);
    c.theorique = new QLabel(c.carte);
    c.theorique->setObjectName(QStringLiteral("stockTheorique"));
    colonne->addWidget(c.theorique);
    // Copies for the button actions: the line belongs to m_inventaire, which is replaced at each
    // reception, while the card stays.
    const QString articleId = ligne.articleId;
    const QString nom = ligne.nomArticle;
    auto* bas = new QHBoxLayout;
    // A line without lots gets one quantity field. A line with lots gets one field per lot and a
    // total that cannot be edited.
    if (!ligne.lotsComptes) {
        c.quantite =
            champTexte(QStringLiteral("champQuantiteComptee"), QStringLiteral("Quantité comptée"), {},
                       ligne.quantiteComptee ? ligne.quantiteComptee->texte() : QString(), c.carte);
        c.quantite->setEnabled(m_permisSaisie);
        bas->addWidget(c.quantite, 1);
        if (m_permisSaisie) {
            auto* enregistrer =
                boutonIcone(QStringLiteral("cercle_coche"), 0xFF16A34A, QStringLiteral("enregistrerLigne"),
                            QStringLiteral("Enregistrer"), c.carte);
            // The action reads this field at the click, so it saves the text as it stands then,
            // not the initial quantity.
            AppTextField* saisie = c.quantite;
            connect(enregistrer, &QPushButton::clicked, this, [this, articleId, saisie] {
                lancerDetache(enregistrerLigne(articleId, saisie->texte()), this);
            });
            bas->addWidget(enregistrer);
        }
    } else {
        c.lots = new QWidget(c.carte);
        auto* lots = new QVBoxLayout(c.lots);
        lots->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < ligne.lotsComptes->size(); ++i) {
            const AppLotCompte& lot = (*ligne.lotsComptes)[i];
            auto* bloc = new QWidget(c.lots);
            bloc->setObjectName(QStringLiteral("blocLot"));
            auto* disposition = new QVBoxLayout(bloc);
            disposition->addWidget(new QLabel(lot.numLot ? QStringLiteral("Lot : ") + *lot.numLot
                                                         : QStringLiteral("Sans numéro de lot"),
                                              bloc));
            if (lot.dateExpiration)
                disposition->addWidget(
                    new QLabel(QStringLiteral("Péremption : ") +
                                   lot.dateExpiration->toString(QStringLiteral("dd/MM/yyyy")),
                               bloc));
            auto* theorique =
                new QLabel(QStringLiteral("Théorique : ") + lot.quantiteTheorique.texte(), bloc);
            theorique->setObjectName(QStringLiteral("theoriqueLot"));
            disposition->addWidget(theorique);
            auto* rangee = new QHBoxLayout;
            AppTextField* saisie =
                champTexte(QStringLiteral("champQuantiteLot"), QStringLiteral("Quantité comptée"), {},
                           lot.quantiteComptee.texte(), bloc);
            saisie->setEnabled(m_permisSaisie);
            m_saisiesLots.insert(cleLot(articleId, i), saisie);
            rangee->addWidget(saisie, 1);
            if (m_permisSaisie) {
                auto* enregistrer =
                    boutonIcone(QStringLiteral("cercle_coche"), 0xFF16A34A, QStringLiteral("enregistrerLot"),
                                QStringLiteral("Enregistrer"), bloc);
                // The lot is identified by its position in lotsComptes, the same index that
                // enregistrerLot() passes to the repository.
                connect(enregistrer, &QPushButton::clicked, this, [this, articleId, i, saisie] {
                    lancerDetache(enregistrerLot(articleId, i, saisie->texte()), this);
                });
                rangee->addWidget(enregistrer);
            }
            disposition->addLayout(rangee);
            lots->addWidget(bloc);
        }
        colonne->addWidget(c.lots);
        c.total = new QLabel(c.carte);
        c.total->setObjectName(QStringLiteral("totalCompte"));
        appliquerStyleTexte(c.total, AppTextStyles::texteCourant().avecGraisse(QFont::Bold));
        bas->addWidget(c.total, 1);
    }
    if (m_permisSuppression) {
        auto* supprimer = boutonIcone(QStringLiteral("supprimer"), 0xFFDC2626,
                                      QStringLiteral("supprimerLigne"), QStringLiteral("Supprimer"), c.carte);
        // The button variable hides the method of the same name, hence this->supprimer.
        connect(supprimer, &QPushButton::clicked, this,
                [this, articleId, nom] { lancerDetache(this->supprimer(articleId, nom), this); });
        bas->addWidget(supprimer);
    }
    colonne->addLayout(bas);
    m_listeCartes->insertWidget(rang, c.carte);
    return *m_cartes.insert(articleId, c);
}

// Brings the cards in line with the inventory in two passes: first create, place and refresh one
// card per article, then remove the cards whose article is gone. The input fields are left alone;
// only the labels are refreshed.
void ComptageInventaireScreen::afficherLignes(const AppInventaire& inventaire)
{
    QSet<QString> presents;
    int rang = 0;
    for (const AppLigneInventaire& ligne : inventaire.lignes) {
        // Cards are keyed by article, so a repeated article keeps its first line. Lines A, B, A
        // give A at rank 0 and B at rank 1, and rang does not advance for the third.
        if (presents.contains(ligne.articleId))
            continue;
        presents.insert(ligne.articleId);
        Carte_& c = carteDe(ligne, rang);
        // Taking the card out and putting it back at its rank makes the layout follow the order
        // received: if A, B becomes B, A, card B moves to 0. removeWidget() does not delete the
        // card.
        m_listeCartes->removeWidget(c.carte);
        m_listeCartes->insertWidget(rang++, c.carte);
        // filtrer() reads the name from this property, since the label holds HTML.
        c.carte->setProperty("recherche", ligne.nomArticle);
        c.nom->setText(
            ligne.nomArticle.toHtmlEscaped() +
            (ligne.quantiteComptee ? QStringLiteral(" <span style=\"color:#16A34A\">✓</span>") : QString()));
        c.theorique->setText(QStringLiteral("Stock théorique : ") + ligne.quantiteTheorique.texte());
        c.theorique->setVisible(m_theoriqueVisible);
        // Exists only on cards with lots. A line not counted yet is totalled as 0.
        if (c.total)
            c.total->setText(
                QStringLiteral("Total compté : %1 (théorique : %2)")
                    .arg(ligne.quantiteComptee.value_or(Nombre(0)).texte(), ligne.quantiteTheorique.texte()));
        // The lot labels are created visible, so the current choice is applied here to new cards
        // as well as old ones.
        if (c.lots)
            for (QLabel* l : c.lots->findChildren<QLabel*>(QStringLiteral("theoriqueLot")))
                l->setVisible(m_theoriqueVisible);
    }
    for (auto it = m_cartes.begin(); it != m_cartes.end();) {
        if (presents.contains(it.key())) {
            ++it;
            continue;
        }
        // The card lives on until the event loop deletes it. Without its name it is no longer
        // found as a "carteLigne", and hiding it removes it from view at once.
        it->carte->setObjectName(QString());
        it->carte->hide();
        it->carte->deleteLater();
        // Drops the entries of the fields that are deleted with the card. For article "art1" the
        // prefix "art1_" matches "art1_0" and "art1_1" but not "art10_0".
        for (auto lot = m_saisiesLots.begin(); lot != m_saisiesLots.end();)
            lot =
                lot.key().startsWith(it.key() + QLatin1Char('_')) ? m_saisiesLots.erase(lot) : std::next(lot);
        // Erased last, because the loop above still needs the key.
        it = m_cartes.erase(it);
    }
    // New cards and changed names have to pass the search already typed.
    filtrer();
}

// Shows the cards whose name or barcode contains the search, both sides being normalised the same
// way. An empty search shows every card. Nothing is rebuilt, so hidden cards keep what was typed
// in them.
void ComptageInventaireScreen::filtrer()
{
    const QString recherche = rechercheUtils::normaliserPourRecherche(m_recherche->text());
    for (auto it = m_cartes.begin(); it != m_cartes.end(); ++it) {
        const QString texte =
            it->carte->property("recherche").toString() + QLatin1Char(' ') + codeBarrePour(it.key());
        it->carte->setVisible(recherche.isEmpty() ||
                              rechercheUtils::normaliserPourRecherche(texte).contains(recherche));
    }
}

// Common path of the three writes. The shop and the user are read at the moment of writing; if
// either is missing, nothing is written and no message appears. The function is taken by value, so
// the coroutine frame keeps it, and the repository it captured, alive until the write ends.
QCoro::Task<>
ComptageInventaireScreen::ecrire(std::function<QCoro::Task<>(QString boutiqueId, QString uid)> ecriture)
{
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur = c.lire(firebaseAuthProvider)->utilisateurActuel();
    if (!boutique || !utilisateur)
        co_return;
    QPointer<ComptageInventaireScreen> moi(this);
    std::exception_ptr echec;
    try {
        QCoro::Task<> tache = ecriture(*boutique, utilisateur->uid);
        co_await std::move(tache);
    } catch (...) {
        // Kept for after the handler: the message needs the screen, which may have been closed
        // during the write. The failure is then dropped.
        echec = std::current_exception();
    }
    if (moi && echec)
        afficherMessage(this, texteEchecOperation(echec), BarreMessage::Genre::Erreur);
}

// Saves the counted quantity of a line without lots. Text that is not a number and negative values
// are ignored without a message; 0 is accepted, as an article may be counted and found absent.
QCoro::Task<> ComptageInventaireScreen::enregistrerLigne(QString articleId, QString texte)
{
    const std::optional<Nombre> quantite = lireNombrePoint(texte);
    if (!quantite || quantite->versReel() < 0)
        co_return;
    // Looked up now, from the articles already loaded, and sent along with the quantity.
    const Nombre prix = prixRevient(articleId);
    const std::shared_ptr<InventaireRepository> depot = conteneur().lire(inventaireRepositoryProvider);
    const QString inventaireId = m_inventaireId;
    const Nombre compte = *quantite;
    // Captures copies and not the screen, so the write can finish after the screen is closed.
    std::function<QCoro::Task<>(QString, QString)> ecriture = [depot, articleId, inventaireId, prix,
                                                               compte](QString boutique, QString uid) {
        return depot->saisirQuantiteComptee(articleId, uid, boutique, inventaireId, prix, compte);
    };
    co_await ecrire(std::move(ecriture));
}

// Same rules as enregistrerLigne(), for one lot: the index selects the lot within the article's
// line, and the cost price is still that of the article.
QCoro::Task<> ComptageInventaireScreen::enregistrerLot(QString articleId, int indexLot, QString texte)
{
    const std::optional<Nombre> quantite = lireNombrePoint(texte);
    if (!quantite || quantite->versReel() < 0)
        co_return;
    const Nombre prix = prixRevient(articleId);
    const std::shared_ptr<InventaireRepository> depot = conteneur().lire(inventaireRepositoryProvider);
    const QString inventaireId = m_inventaireId;
    const Nombre compte = *quantite;
    std::function<QCoro::Task<>(QString, QString)> ecriture = [depot, articleId, indexLot, inventaireId, prix,
                                                               compte](QString boutique, QString uid) {
        return depot->saisirQuantiteCompteeLot(articleId, uid, boutique, indexLot, inventaireId, prix,
                                               compte);
    };
    co_await ecrire(std::move(ecriture));
}

// Asks for confirmation, then removes the line. The name serves only for the question; the article
// id designates the line. The card itself disappears in afficherLignes(), once an inventory
// without that line is received.
QCoro::Task<> ComptageInventaireScreen::supprimer(QString articleId, QString nom)
{
    QPointer<ComptageInventaireScreen> moi(this);
    OptionsConfirmation options;
    options.titre = QStringLiteral("Supprimer cette ligne ?");
    options.message =
        QStringLiteral("La ligne \"%1\" sera définitivement retirée de cet inventaire, comptée ou non. "
                       "Cette action est irréversible.")
            .arg(nom);
    options.libelleConfirmer = QStringLiteral("Supprimer");
    options.destructif = true;
    const bool confirme = co_await demanderConfirmation(this, std::move(options));
    // The screen may be closed while the question is open, so its pointer is tested before
    // conteneur() is used.
    if (!moi || !confirme)
        co_return;
    const std::shared_ptr<InventaireRepository> depot = conteneur().lire(inventaireRepositoryProvider);
    const QString inventaireId = m_inventaireId;
    std::function<QCoro::Task<>(QString, QString)> ecriture = [depot, articleId,
                                                               inventaireId](QString boutique, QString uid) {
        return depot->supprimerLigne(articleId, uid, boutique, inventaireId);
    };
    co_await ecrire(std::move(ecriture));
}
