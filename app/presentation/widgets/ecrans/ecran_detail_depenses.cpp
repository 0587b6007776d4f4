/*
 * Runs the detail page of a document that can receive expenses and be closed. demarrer() completes
 * the page and observes the shop, the user and the rights; suivre() subscribes to the document and
 * its expenses. The results are kept in members from which afficher() derives what is visible and
 * enabled. Expense writes pass through ecrireDepense() and the closing through executerCloture();
 * both hold m_occupe during the await and end with a redraw that shows the outcome.
 */
#include "app/presentation/widgets/ecrans/ecran_detail_depenses.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/money/charge_repository.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/money/charge_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"
#include "platform/values/texte_erreur.h"

EcranDetailDepenses::EcranDetailDepenses(Conteneur& conteneur,
                                         QString documentId,
                                         Description description,
                                         QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_documentId(std::move(documentId))
    , m_description(std::move(description))
{
    setObjectName(m_description.nomEcran);
    const CadreOperationStock cadre = cadreOperationStock(this, m_description.titre);
    m_chargement = cadre.chargement;
    cadre.restreint->hide();
    m_corps = cadre.formulaire;
    m_colonne = cadre.colonne;
    m_introuvable = texteCentreEcran(m_description.introuvable, QStringLiteral("introuvable"), m_corps);
    m_colonne->addWidget(m_introuvable);
}

EcranDetailDepenses::~EcranDetailDepenses() = default;

// The widgets are all created before partie(), because its callback ends in afficher(), which
// dereferences them.
void EcranDetailDepenses::demarrer(std::function<void()> cloture)
{
    auto* titreDepenses = new QWidget(m_corps);
    auto* enteteDepenses = new QHBoxLayout(titreDepenses);
    enteteDepenses->setContentsMargins(0, 0, 0, 0);
    auto* libelle = new QLabel(QStringLiteral("Dépenses associées"), titreDepenses);
    appliquerStyleTexte(libelle, AppTextStyles::sousTitre());
    enteteDepenses->addWidget(libelle, 1);
    m_total = ligne(QStringLiteral("totalDepenses"), titreDepenses);
    m_total->setWordWrap(false);
    enteteDepenses->addWidget(m_total);
    m_colonne->addWidget(titreDepenses);
    m_listeDepenses = new QWidget(m_corps);
    auto* depenses = new QVBoxLayout(m_listeDepenses);
    depenses->setContentsMargins(0, 0, 0, 0);
    m_colonne->addWidget(m_listeDepenses);
    // Created without an action: afficher() sets it at each redraw according to m_occupe.
    m_associer = new SecondaryButton(QStringLiteral("Associer une dépense"), {}, m_corps);
    m_associer->setObjectName(QStringLiteral("associerDepense"));
    m_colonne->addWidget(m_associer);
    m_analyse = new SecondaryButton(
        QStringLiteral("Voir l'analyse"),
        [this] { conteneur().lire(appRouterProvider)->push(m_description.routeAnalyse.arg(m_documentId)); },
        m_corps);
    m_analyse->setObjectName(QStringLiteral("voirAnalyse"));
    m_colonne->addWidget(m_analyse);
    m_ligneErreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, m_corps);
    m_colonne->addWidget(m_ligneErreur);
    m_cloturer = new PrimaryButton(m_description.cloturer, std::move(cloture), m_corps);
    m_cloturer->setObjectName(m_description.nomCloturer);
    m_colonne->addWidget(m_cloturer);
    m_clotureEnCours = indicateurProgression(m_corps, QStringLiteral("occupe"));
    m_colonne->addWidget(m_clotureEnCours, 0, Qt::AlignHCenter);
    partie([this](Lecteur& l) {
        const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
        // Flattens two levels: no value yet and a value without a user both come out as none.
        const std::optional<UtilisateurCloud> utilisateur =
            l.watch(authStateProvider).valeur().value_or(std::nullopt);
        // A permission not known yet counts as refused, so the management buttons stay hidden
        // until it is granted.
        m_permisGerer =
            permissionStock(l, m_description.permissionGerer, m_description.module).value_or(false);
        lireDroits(l);
        // The page needs both a shop and a user, whereas the subscriptions below need only the
        // shop.
        m_pret = boutique && utilisateur;
        if (boutique)
            suivre(*boutique);
        afficher();
    });
}

void EcranDetailDepenses::lireDroits(Lecteur&) {}

void EcranDetailDepenses::suivre(const QString& boutiqueId)
{
    // The callback in demarrer() runs again when the user or the rights change; for the same shop
    // the current subscriptions are kept. Another shop replaces both.
    if (m_boutiqueSuivie == boutiqueId)
        return;
    m_boutiqueSuivie = boutiqueId;
    m_abonnementDocument = suivreDocument(boutiqueId);
    QPointer<EcranDetailDepenses> moi(this);
    m_abonnementCharges = suivreDepensesLiees(conteneur(), boutiqueId, m_description.typeDocument,
                                              m_documentId, [moi](const QList<AppCharge>& depenses) {
                                                  if (!moi)
                                                      return;
                                                  moi->m_depenses = depenses;
                                                  // Only the expense rows and their total depend on
                                                  // this list, so the rest of the page isn't redrawn.
                                                  moi->afficherDepenses();
                                              });
}

// Rebuilds the whole visible state from the members, so it can be called after any change. A state
// of none from etatDocument() leaves only the "introuvable" text in the body.
void EcranDetailDepenses::afficher()
{
    m_chargement->setVisible(!m_pret);
    m_corps->setVisible(m_pret);
    const std::optional<Etat> etat = etatDocument();
    m_introuvable->setVisible(!etat);
    // Shows or hides every direct child at once; nested widgets keep their own setting. With a
    // document this also reveals buttons that must stay hidden, so the finer rules below have to
    // come after it. For a finished document, for example, m_cloturer is shown here and hidden
    // again further down.
    for (QWidget* w : m_corps->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != m_introuvable)
            w->setVisible(etat.has_value());
    if (!etat)
        return;
    afficherDocument();
    // While the document is open and the user may manage it, an idle page shows the closing button
    // and a busy one shows the progress bar in its place.
    const bool gerable = etat->enCours && m_permisGerer;
    m_associer->setVisible(gerable);
    // During a write the button stays visible but receives an empty action, so no second dialog
    // can be started from it.
    m_associer->definirAction(m_occupe ? std::function<void()>()
                                       : [this] { lancerDetache(_ouvrirDialogueAssocierDepense(), this); });
    m_analyse->setVisible(etat->termine);
    definirMessage(m_ligneErreur, m_erreur);
    m_cloturer->setVisible(gerable && !m_occupe);
    m_clotureEnCours->setVisible(gerable && m_occupe);
    afficherDepenses();
}

void EcranDetailDepenses::afficherDepenses()
{
    afficherDepensesLiees(m_listeDepenses, m_total, m_depenses);
}

void EcranDetailDepenses::definirOccupe(bool occupe)
{
    m_occupe = occupe;
    afficher();
}

QLabel* EcranDetailDepenses::ligne(const QString& nom, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(nom);
    l->setWordWrap(true);
    appliquerStyleTexte(l, AppTextStyles::texteCourant());
    return l;
}

// The background is the text colour at alpha 46 of 255, about 18 %. For 0xDC2626 it becomes
// rgba(220, 38, 38, 46) under text in #dc2626.
void EcranDetailDepenses::colorerStatut(QLabel* pastille, const QString& statut, QRgb couleur)
{
    const QColor c(couleur);
    pastille->setText(statut);
    pastille->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, 46); color: %4; font-weight: 700; "
                                           "border-radius: 6px; padding: 2px 6px; font-size: 11px;")
                                .arg(c.red())
                                .arg(c.green())
                                .arg(c.blue())
                                .arg(c.name()));
}

QCoro::Task<> EcranDetailDepenses::_ouvrirDialogueAssocierDepense()
{
    Conteneur& c = conteneur();
    // Shop and user are read at the moment of the click and passed on by value, so the whole
    // association uses the same pair even if the active shop changes while a dialog is open.
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur = c.lire(firebaseAuthProvider)->utilisateurActuel();
    if (m_occupe || !boutique || !utilisateur)
        co_return;
    QPointer<EcranDetailDepenses> moi(this);
    QCoro::Task<int> choix = demanderAssociationDepense(this);
    const int reponse = co_await std::move(choix);
    if (!moi)
        co_return;
    // Any other answer, such as a cancelled dialog, ends the coroutine without a write.
    if (reponse == DialogueAssocierDepense::nouvelleDepense) {
        QCoro::Task<> nouvelle = _ouvrirDialogueNouvelleDepense(*boutique, utilisateur->uid);
        co_await std::move(nouvelle);
    } else if (reponse == DialogueAssocierDepense::depenseExistante) {
        QCoro::Task<> lien = _ouvrirDialogueLierExistante(*boutique, utilisateur->uid);
        co_await std::move(lien);
    }
}

// QCoro tasks start when they are created, so the write received here is already under way; a
// failure is kept in the task and rethrown by the co_await. The busy flag then covers the wait for
// its end.
QCoro::Task<> EcranDetailDepenses::ecrireDepense(QCoro::Task<> ecriture, QString succes)
{
    QPointer<EcranDetailDepenses> moi(this);
    definirOccupe(true);
    std::exception_ptr echec;
    try {
        co_await std::move(ecriture);
    } catch (...) {
        // The exception is only stored here, so that the test of moi comes before any use of the
        // screen.
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec)
        m_erreur = texteEchecOperation(echec);
    else
        afficherMessage(this, succes, BarreMessage::Genre::Succes);
    // Comes last because its redraw is what displays m_erreur.
    definirOccupe(false);
}

QCoro::Task<> EcranDetailDepenses::_ouvrirDialogueNouvelleDepense(QString boutiqueId, QString uid)
{
    QPointer<EcranDetailDepenses> moi(this);
    Conteneur& c = conteneur();
    QCoro::Task<std::optional<SaisieDepense>> saisie =
        saisirNouvelleDepense(this, c, boutiqueId, uid, m_description.pour);
    const std::optional<SaisieDepense> d = co_await std::move(saisie);
    // No value means that the entry was cancelled; nothing is written then.
    if (!moi || !d)
        co_return;
    // The shared_ptr in the coroutine's frame keeps the repository alive until the write has
    // ended.
    const std::shared_ptr<ChargeRepository> depot = c.lire(chargeRepositoryProvider);
    const QDateTime maintenant = c.lire(horlogeProvider)->maintenantDateTime();
    // The document's id and type go into the creation itself, so the expense is born linked and
    // needs no second write.
    QCoro::Task<> creation = depot->creerCharge(
        uid, boutiqueId, d->categorie, maintenant, QStringLiteral("ponctuelle"), d->libelle, d->montant,
        std::nullopt, m_documentId, m_description.typeDocument, d->notes);
    QCoro::Task<> ecriture = ecrireDepense(std::move(creation), QStringLiteral("Dépense créée et liée."));
    co_await std::move(ecriture);
}

QCoro::Task<> EcranDetailDepenses::_ouvrirDialogueLierExistante(QString boutiqueId, QString uid)
{
    QPointer<EcranDetailDepenses> moi(this);
    std::optional<AppCharge> choisie;
    try {
        QCoro::Task<std::optional<AppCharge>> choix = choisirDepenseNonLiee(this, conteneur(), boutiqueId);
        choisie = co_await std::move(choix);
    } catch (...) {
        // Choosing an expense can fail before any write exists, so ecrireDepense() never sees this
        // error. The page isn't busy yet, and a plain redraw is enough to show it.
        if (moi) {
            m_erreur = texteEchecOperation(std::current_exception());
            afficher();
        }
        co_return;
    }
    if (!moi || !choisie)
        co_return;
    QCoro::Task<> lien = lierDepense(uid, boutiqueId, *choisie);
    QCoro::Task<> ecriture = ecrireDepense(std::move(lien), QStringLiteral("Dépense liée."));
    co_await std::move(ecriture);
}

// Takes a function rather than a task so that the write starts only once the page is marked busy.
// The function is a by-value parameter, so it lives in the coroutine's frame until the write ends,
// which a lambda coroutine needs for its captures.
QCoro::Task<> EcranDetailDepenses::executerCloture(std::function<QCoro::Task<>()> cloture)
{
    QPointer<EcranDetailDepenses> moi(this);
    // Cleared before the redraw, so the message of an earlier attempt disappears while the new one
    // runs.
    m_erreur.reset();
    definirOccupe(true);
    std::optional<QString> erreur;
    try {
        // Called inside the try, so an exception thrown before a task is returned is handled like
        // a failed write.
        QCoro::Task<> ecriture = cloture();
        co_await std::move(ecriture);
    } catch (const ErreurFonctionServeur& e) {
        // A server function's message is shown as it stands, with a general sentence when it is
        // empty; other exceptions get the "Erreur : " prefix.
        erreur = e.message().isEmpty() ? QStringLiteral("Erreur lors de la clôture.") : e.message();
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    if (!erreur)
        afficherMessage(this, m_description.clotureReussie, BarreMessage::Genre::Succes);
    // On success this assigns none, which leaves the error line without a message at the final
    // redraw.
    m_erreur = erreur;
    definirOccupe(false);
}
