/*
 * Records the goods received against a purchase order. The constructor builds the form, follows
 * the permission and starts _initialiser(), which adds one card per order line with the quantity
 * already received. _valider() turns the cards with a positive quantity into reception lines, then
 * writes them through the repositories when online or queues them in the local database when
 * offline. Both paths end in definirResultat(), which replaces the lines with a result block, or
 * in a text on the error line. Since the screen can be closed during a wait, the coroutines hold a
 * QPointer to it and test it before touching widgets again.
 */
#include "app/presentation/screens/achats/create_reception_screen.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/money/charge_repository.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/models/achats/nouvelle_reception.h"
#include "app/data/repositories/achats/reception_repository.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/providers/achats/reception_repository_provider.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/money/charge_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/achats/carte_ligne_reception.h"
#include "app/presentation/screens/catalogue/elements_formulaire_article.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/achats/depenses_associees.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"

namespace
{
// "<nom> — PRP : 0.00, PRF : 0.00"; dashes for an article without purchase settings.
QString ligneResume(const QString& nom, const AppArticle& article)
{
    // Two fixed decimals, so 12.5 reads "12.50". Both prices come from configAchat, so the dashes
    // appear for both or for neither.
    const auto prix = [](const Nombre& n) { return QString::number(n.versReel(), 'f', 2); };
    const QString prp = article.configAchat ? prix(article.configAchat->prpEnc) : QStringLiteral("—");
    const QString prf = article.configAchat ? prix(article.configAchat->prfEnc) : QStringLiteral("—");
    return nom + QStringLiteral(" — PRP : ") + prp + QStringLiteral(", PRF : ") + prf;
}
} // namespace

CreateReceptionScreen::CreateReceptionScreen(Conteneur& conteneur, AppBonCommande bc, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_bc(std::move(bc))
{
    setObjectName(QStringLiteral("createReceptionScreen"));
    AppTheme::fondEcran(*this);
    const CadreOperationStock cadre =
        cadreOperationStock(this, QStringLiteral("Réception — ") + m_bc.numeroBc);
    m_pageChargement = cadre.chargement;
    m_restreint = cadre.restreint;
    m_formulaire = cadre.formulaire;
    QVBoxLayout* colonne = cadre.colonne;

    m_numeroBl =
        champTexte(QStringLiteral("champNumeroBl"), QStringLiteral("N° bon de livraison fournisseur"),
                   QStringLiteral("Optionnel"), {}, m_formulaire);
    colonne->addWidget(m_numeroBl);
    // The pairs are turned round: the source gives value then label, while the choice field takes
    // label then value. The value becomes the item's data, which modePaiement() returns.
    QList<std::pair<QString, QString>> modes;
    for (const auto& [valeur, libelle] : modesPaiementAchat())
        modes.append({libelle, valeur});
    colonne->addWidget(champChoix(QStringLiteral("Mode de paiement"), QStringLiteral("champModePaiement"),
                                  modes, &m_modes, m_formulaire));
    // The default is found by its value, so it does not depend on the order of the list. Were the
    // value missing, findData would return -1 and leave nothing selected.
    m_modes->setCurrentIndex(m_modes->findData(QStringLiteral("credit_fournisseur")));
    m_notes = champTexte(QStringLiteral("champNotes"), QStringLiteral("Notes"), QStringLiteral("Optionnel"),
                         {}, m_formulaire);
    colonne->addWidget(m_notes);

    // Holds the title and the cards in one widget, so that definirResultat() can hide them
    // together. _initialiser() adds the cards later.
    m_blocLignes = new QWidget(m_formulaire);
    m_lignes = new QVBoxLayout(m_blocLignes);
    m_lignes->setContentsMargins(0, 0, 0, 0);
    m_lignes->setSpacing(12);
    m_lignes->addWidget(texteEcran(QStringLiteral("Lignes à réceptionner"), QStringLiteral("titreLignes"),
                                   AppTextStyles::sousTitre(), m_blocLignes));
    colonne->addWidget(m_blocLignes);
    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, m_formulaire);
    colonne->addWidget(m_erreur);
    m_valider = new BoutonOuProgression(
        QStringLiteral("Valider la réception"), [this] { lancerDetache(_valider(), this); }, m_formulaire);
    colonne->addWidget(m_valider);

    // Built with the form but kept hidden until definirResultat() shows it.
    m_blocResultat = new QWidget(m_formulaire);
    auto* resultat = new QVBoxLayout(m_blocResultat);
    resultat->setContentsMargins(0, 0, 0, 0);
    resultat->setSpacing(12);
    m_resultat = texteEcran({}, QStringLiteral("resultat"), AppTextStyles::texteCourant(), m_blocResultat);
    m_resultat->setStyleSheet(QStringLiteral("color: #16A34A; background: #DCFCE7; border: 1px solid #16A34A;"
                                             " border-radius: 8px; padding: 12px;"));
    resultat->addWidget(m_resultat);
    // Inside the constructor the bare name "conteneur" is the parameter, which the lambda does not
    // capture; "this->" reaches the method instead.
    auto* retour = new PrimaryButton(
        QStringLiteral("Retour au bon de commande"),
        [this] { this->conteneur().lire(appRouterProvider)->pop(); }, m_blocResultat);
    retour->setObjectName(QStringLiteral("boutonRetour"));
    resultat->addWidget(retour);
    m_blocResultat->hide();
    colonne->addWidget(m_blocResultat);

    // The block updates the three pages, so they must be assigned before it can run. m_permis
    // stays empty until an answer is known, which is distinct from a refusal.
    partie([this](Lecteur& l) {
        m_permis = permissionStock(l, QStringLiteral("enregistrer_reception"),
                                   QStringLiteral("achats_fournisseurs"));
        mettreAJourEtat();
    });
    lancerDetache(_initialiser(), this);
}

CreateReceptionScreen::~CreateReceptionScreen() = default;

// Shows exactly one of the three pages. Loading stays until the permission is known and
// _initialiser() has lowered m_chargement; then a refusal shows the restricted page and a grant
// the form. The test of "pret" comes first in each condition because it guarantees that m_permis
// holds a value before it is dereferenced.
void CreateReceptionScreen::mettreAJourEtat()
{
    const bool pret = m_permis.has_value() && !m_chargement;
    m_pageChargement->setVisible(!pret);
    m_restreint->setVisible(pret && !*m_permis);
    m_formulaire->setVisible(pret && *m_permis);
}

// Reads the articles, the locations and the order's earlier receptions, then builds the cards. A
// failed read puts its text on the error line, and the cards are still built from the order with
// the lists that did arrive.
QCoro::Task<> CreateReceptionScreen::_initialiser()
{
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    QPointer<CreateReceptionScreen> moi(this);
    // Kept for later because the message touches the screen, which must first be known to be still
    // there.
    std::exception_ptr echec;
    ArticlesEtEmplacements listes;
    QList<AppReception> receptions;
    try {
        QCoro::Task<ArticlesEtEmplacements> lecture = lireArticlesEtEmplacements(c, *boutique);
        listes = co_await std::move(lecture);
        const std::shared_ptr<ReceptionRepository> depot = c.lire(receptionRepositoryProvider);
        QCoro::Task<QList<AppReception>> lectureReceptions = depot->lireReceptionsDuBc(*boutique, m_bc.id);
        receptions = co_await std::move(lectureReceptions);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec)
        definirMessage(m_erreur, texteEchecOperation(echec));
    // Adds up the received quantity per article over all earlier receptions of the order:
    // receptions of 4 and 3 of one article give 7.
    QHash<QString, Nombre> dejaRecu;
    for (const AppReception& r : receptions) {
        for (const AppLigneReception& l : r.lignes)
            dejaRecu[l.articleId] += l.quantiteRecue;
    }
    QList<SearchSelectItem> emplacements;
    for (const EmplacementsTableData& e : listes.emplacements)
        emplacements.append({e.id, libelleEmplacement(e.site, e.warehouse, e.locationNum)});
    for (const AppLigneBonCommande& ligne : m_bc.lignes) {
        // An article absent from the sums was never received and starts at 0. The location is left
        // empty here and filled just below when the article has stock settings.
        EtatLigneReception etat{ligne.articleId,
                                ligne.nomArticle,
                                ligne.quantite,
                                arrondirQuantite(dejaRecu.value(ligne.articleId, Nombre(0))),
                                ligne.prixAchatUnitaireEnc,
                                {}};
        // Without a matching article or stock settings the location stays empty, and _valider()
        // then asks the user for one as soon as a quantity is entered.
        for (const ArticlesTableData& a : listes.articles) {
            if (a.id == ligne.articleId && a.configStockJson)
                etat.emplacementId = emplacementPrefere(*a.configStockJson);
        }
        // m_blocLignes owns the card; m_cartes only lists it, in the order of the purchase order's
        // lines.
        auto* carte = new CarteLigneReception(c, std::move(etat), emplacements, m_blocLignes);
        connect(carte, &CarteLigneReception::echec, this,
                [this](const QString& texte) { definirMessage(m_erreur, texte); });
        m_lignes->addWidget(carte);
        m_cartes.append(carte);
    }
    // Lowered last, so the form never appears with only part of its cards.
    m_chargement = false;
    mettreAJourEtat();
}

// Returns the stored value of the choice, such as "credit_fournisseur", and not the label on
// display.
QString CreateReceptionScreen::modePaiement() const
{
    return m_modes->currentData().toString();
}

// Blank input counts as absent: " BL-12 " gives "BL-12", and spaces alone give nullopt.
std::optional<QString> CreateReceptionScreen::texteOptionnel(const AppTextField* champ) const
{
    const QString texte = champ->texte().trimmed();
    return texte.isEmpty() ? std::nullopt : std::optional<QString>(texte);
}

// Locks or frees the inputs during a submission. The flag also makes _valider() return at once if
// it is started again meanwhile.
void CreateReceptionScreen::definirEnvoi(bool enCours)
{
    m_envoiEnCours = enCours;
    for (QWidget* w : std::initializer_list<QWidget*>{m_numeroBl, m_modes, m_notes})
        w->setEnabled(!enCours);
    for (CarteLigneReception* carte : m_cartes)
        carte->definirActif(!enCours);
    m_valider->definirOccupe(enCours);
}

// Marks the reception as recorded, which _valider() checks, so the same screen cannot submit it
// twice. The online path calls this twice, first with a waiting text and then with the summary;
// each call replaces the whole text.
void CreateReceptionScreen::definirResultat(const QString& message)
{
    m_enregistree = true;
    m_resultat->setText(QStringLiteral("Réception enregistrée.\n") + message);
    m_blocLignes->hide();
    m_valider->hide();
    m_blocResultat->show();
}

// Checks all cards before anything is sent: the first bad one sets the error line and ends the
// attempt, with the form still editable. It returns silently when a submission is running or done,
// or when the shop or the user is missing.
QCoro::Task<> CreateReceptionScreen::_valider()
{
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur = c.lire(firebaseAuthProvider)->utilisateurActuel();
    if (m_envoiEnCours || m_enregistree || !boutique || !utilisateur)
        co_return;
    QList<LigneGardee> gardees;
    for (const CarteLigneReception* carte : m_cartes) {
        // Text that cannot be read as a number counts as 0, so an empty card is skipped without a
        // message while "2.5" is kept. The negated test would also skip a NaN, which "<= 0" would
        // let through.
        const Nombre quantite = lireNombrePoint(carte->texteQuantite().trimmed()).value_or(Nombre(0));
        if (!(quantite.versReel() > 0))
            continue;
        const QString& nom = carte->etat().nomArticle;
        const std::optional<Nombre> prix = lireNombrePoint(carte->textePrix().trimmed());
        // A price of 0 is accepted; a missing, unreadable or negative one stops the submission.
        if (!prix || prix->versReel() < 0) {
            definirMessage(m_erreur, QStringLiteral("Prix invalide pour ") + nom + QStringLiteral("."));
            co_return;
        }
        // Must come before the location is dereferenced for the line below.
        if (!carte->emplacementId()) {
            definirMessage(m_erreur,
                           QStringLiteral("Sélectionnez un emplacement pour ") + nom + QStringLiteral("."));
            co_return;
        }
        AppLigneReception ligne;
        ligne.articleId = carte->etat().articleId;
        ligne.quantiteRecue = quantite;
        ligne.prixAchatReelEnc = *prix;
        ligne.chargesLiees = carte->depenses().ids();
        ligne.numLot = carte->numLot();
        // The card gives only a day, stored as midnight local time: 15 March becomes 15 March at
        // 00:00.
        if (const std::optional<QDate> expiration = carte->expiration())
            ligne.dateExpiration = QDateTime(*expiration, QTime(0, 0));
        ligne.numSerie = carte->numSerie();
        ligne.emplacementId = *carte->emplacementId();
        // The name travels beside the line because the online summary needs it once the cards may
        // no longer be read.
        gardees.append({std::move(ligne), nom});
    }
    if (gardees.isEmpty()) {
        definirMessage(m_erreur, QStringLiteral("Saisissez au moins une quantité à recevoir."));
        co_return;
    }
    // The form is locked before the first wait, so a second press finds m_envoiEnCours already
    // set. The text of an earlier attempt is cleared at the same time.
    QPointer<CreateReceptionScreen> moi(this);
    definirEnvoi(true);
    definirMessage(m_erreur, std::nullopt);
    if (c.lire(estEnLigneProvider)) {
        co_await enregistrerEnLigne(*boutique, utilisateur->uid, std::move(gardees));
    } else {
        QList<AppLigneReception> lignes;
        for (const LigneGardee& g : gardees)
            lignes.append(g.ligne);
        co_await mettreEnFile(*boutique, utilisateur->uid, std::move(lignes));
    }
    // Frees the form after success and failure alike. After a failure the inputs are intact for
    // another try; after a success m_enregistree still blocks one.
    if (moi)
        definirEnvoi(false);
}

// Creates the reception, links the expenses, waits for the articles to be updated and shows their
// new prices. The parameters are taken by value because a coroutine may resume after the caller's
// arguments are gone.
QCoro::Task<>
CreateReceptionScreen::enregistrerEnLigne(QString boutiqueId, QString uid, QList<LigneGardee> gardees)
{
    QPointer<CreateReceptionScreen> moi(this);
    Conteneur& c = conteneur();
    // Every associated expense of every line, the lines left at 0 too.
    QStringList aLier;
    // Collected before the first wait, while the cards are certain to exist.
    for (const CarteLigneReception* carte : m_cartes)
        aLier.append(carte->depenses().ids());
    const std::shared_ptr<ReceptionRepository> receptions = c.lire(receptionRepositoryProvider);
    const std::shared_ptr<ChargeRepository> charges = c.lire(chargeRepositoryProvider);
    const std::shared_ptr<ArticleRepository> articles = c.lire(articleRepositoryProvider);
    const Horloge* horloge = c.lire(horlogeProvider);
    std::exception_ptr echec;
    try {
        QList<AppLigneReception> lignes;
        for (const LigneGardee& g : gardees)
            lignes.append(g.ligne);
        // The payment mode, the notes and the delivery number are read from the widgets while the
        // call is made, before the coroutine waits on it.
        QCoro::Task<QString> creation =
            receptions->creerReception(uid, m_bc.id, boutiqueId, m_bc.fournisseurId, std::move(lignes),
                                       modePaiement(), texteOptionnel(m_notes), texteOptionnel(m_numeroBl));
        const QString receptionId = co_await std::move(creation);
        for (const QString& chargeId : aLier) {
            if (!moi)
                co_return;
            // Each link has its own try, so one failure neither skips the remaining expenses nor
            // reaches the outer catch, which would report an error for a reception already stored.
            try {
                QCoro::Task<> lien = charges->lierChargeADocument(uid, boutiqueId, chargeId, receptionId,
                                                                  QStringLiteral("reception"), true);
                co_await std::move(lien);
            } catch (...) {
            }
        }
        if (!moi)
            co_return;
        // Called as soon as the reception exists and before the longer waits, so that it cannot be
        // submitted again in the meantime.
        definirResultat(QStringLiteral("Traitement en cours..."));
        // The stored reception's server time: the backend's article updates come after it, whatever
        // the device's clock says.
        std::optional<Horodatage> reference;
        // A failed read leaves the reference empty, and the device's clock is used instead.
        try {
            QCoro::Task<std::optional<Horodatage>> date =
                receptions->lireDateReception(boutiqueId, receptionId);
            reference = co_await std::move(date);
        } catch (...) {
        }
        if (!moi)
            co_return;
        // Server times are to the millisecond: the update, committed after the reception, may carry
        // the reception's own, so the wait takes the changes from that millisecond on.
        const Horodatage apres = reference ? Horodatage::depuisMillisecondes(reference->millisecondes() - 1)
                                           : horloge->maintenant();
        // The articles are waited for one after the other. A wait that fails is passed over, and
        // the summary then shows whatever prices the article list holds by then.
        for (const LigneGardee& g : gardees) {
            try {
                QCoro::Task<> attente =
                    articles->attendreMiseAJourArticle(g.ligne.articleId, boutiqueId, apres, *horloge);
                co_await std::move(attente);
            } catch (...) {
            }
            if (!moi)
                co_return;
        }
        QCoro::Task<QList<AppArticle>> lecture = articles->ecouterArticles(boutiqueId).premier();
        const QList<AppArticle> lus = co_await std::move(lecture);
        if (!moi)
            co_return;
        QString resume;
        // The summary follows the order of the kept lines, one row each, and stops at the first
        // article with the same id. A line whose article is not in the list adds no row.
        for (const LigneGardee& g : gardees) {
            for (const AppArticle& a : lus) {
                if (a.id == g.ligne.articleId) {
                    resume += ligneResume(g.nomArticle, a) + QLatin1Char('\n');
                    break;
                }
            }
        }
        definirResultat(resume);
    } catch (...) {
        echec = std::current_exception();
    }
    if (moi && echec)
        definirMessage(m_erreur, texteEchecOperation(echec));
}

// Stores the reception as a pending operation in the local database, with the same form values the
// online path sends. The payload is complete before the wait, so closing the screen afterwards
// loses only the message.
QCoro::Task<>
CreateReceptionScreen::mettreEnFile(QString boutiqueId, QString uid, QList<AppLigneReception> lignes)
{
    QPointer<CreateReceptionScreen> moi(this);
    const NouvelleReception reception{uid,
                                      m_bc.id,
                                      m_bc.fournisseurId,
                                      std::move(lignes),
                                      modePaiement(),
                                      texteOptionnel(m_notes),
                                      texteOptionnel(m_numeroBl)};
    std::exception_ptr echec;
    try {
        // This local pointer keeps the database alive until the insertion has finished.
        const std::shared_ptr<AppDatabase> db = conteneur().lire(appDatabaseProvider);
        QCoro::Task<qint64> ajout = db->operationsEnAttenteDao().ajouterOperation(
            AppareilIdService::identifiantOuInconnu(), boutiqueId, reception.versPayloadEnAttente(),
            TypeOperationEnAttente::reception);
        co_await std::move(ajout);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec)
        definirMessage(m_erreur, texteEchecOperation(echec));
    else
        definirResultat(QStringLiteral("Enregistré, sera synchronisé dès le retour de connexion."));
}
