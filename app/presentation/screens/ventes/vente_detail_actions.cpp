/*
 * Carries out the changes a user can make to one sale from its detail screen: cancelling it,
 * settling a stock conflict, confirming a delivery, ending a rental or starting a service. An
 * action copies the shop id, and the user id where it needs one, puts its questions in dialogs,
 * then runs its write through executerAction, directly or by way of ecrireEtRelire, which also
 * refreshes the sale. executerAction owns the busy flag, the error text and the redraw, so the
 * actions do not handle those themselves. The screen can be destroyed during a co_await, so code
 * that resumes tests a QPointer taken beforehand before it touches a member.
 */
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/vente_repository_provider.h"
#include "app/core/repositories/agenda/prestation_repository.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/core/repositories/clients/client_repository.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/core/services/appel_fonction_serveur.h"
#include "app/core/services/rest/liste_rest_rafraichissable.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/models/caisse/app_configs_caisse.h"
#include "app/data/repositories/boutique/journal_activite.h"
#include "app/data/sources/contexte_application.h"
#include "app/domain/entities/lecture_champs.h"
#include "app/presentation/providers/agenda/prestation_repository_provider.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/providers/clients/client_repository_provider.h"
#include "app/presentation/providers/money/config_tva_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/ventes/vente_detail_screen.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/ventes/dialogue_client_rapide.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"
#include "platform/values/texte_erreur_rendu.h"

namespace
{

// A quantity typed by hand: an integer, else a decimal with a point, else 0.
Nombre quantiteSaisie(const QString& texte)
{
    const QString t = texte.trimmed();
    bool ok = false;
    // The integer form is tried first, so "3" stays an integer Nombre and only text such as "2.5"
    // goes on to the decimal reading.
    const qint64 entier = t.toLongLong(&ok);
    if (ok)
        return Nombre(entier);
    // The C locale fixes the point as the decimal mark whatever the system language. An empty
    // field or a word like "abc" fails both readings and gives 0.
    const double reel = QLocale::c().toDouble(t, &ok);
    return ok ? Nombre(reel) : Nombre(0);
}

// The sale read again through its detail holder; nothing for a queued sale.
QCoro::Task<> relire(std::shared_ptr<ListeRestRafraichissable<AppVenteResume>> detail)
{
    // The holder is a by-value parameter, so the coroutine frame keeps it alive for the whole
    // refresh even if the screen drops its own pointer meanwhile.
    if (detail)
        co_await detail->actualiser();
}

} // namespace

// Runs etapes with the screen marked busy, then redraws with its message or its error. The result
// is true when etapes did not throw, even if the screen has been destroyed since, so callers must
// test their own pointer before using members. etapes is taken by value because a coroutine lambda
// reads its captures from the closure object; kept in this frame, that object outlives the
// suspensions.
QCoro::Task<bool> VenteDetailScreen::executerAction(std::function<QCoro::Task<QString>()> etapes)
{
    QPointer<VenteDetailScreen> moi(this);
    m_occupe = true;
    m_erreurAction.reset();
    afficher();
    std::exception_ptr echec;
    QString message;
    try {
        message = co_await etapes();
    } catch (...) {
        // The exception is stored and not reported here, because the error goes into a member and
        // the screen's existence has to be tested first.
        echec = std::current_exception();
    }
    // The screen went away while etapes ran: no member may be touched, but the caller still learns
    // whether the steps succeeded.
    if (!moi)
        co_return !echec;
    m_occupe = false;
    // An empty message shows nothing, which lets ajusterEtRevalider choose its own wording once
    // the result is known.
    if (echec)
        m_erreurAction = QStringLiteral("Erreur : ") + texteErreurRendu(echec);
    else if (!message.isEmpty())
        afficherMessage(this, message);
    afficher();
    co_return !echec;
}

QCoro::Task<> VenteDetailScreen::relireApresAction()
{
    // m_detail is copied into the parameter of relire, so the refresh works on the holder that was
    // current at the time of the call.
    return relire(m_detail);
}

// Asks a yes/no question and also answers false when the screen was destroyed while it was open. A
// caller that gets true can therefore go on using its members without a test of its own.
QCoro::Task<bool> VenteDetailScreen::confirmer(OptionsConfirmation options)
{
    QPointer<VenteDetailScreen> moi(this);
    QCoro::Task<bool> question = demanderConfirmation(this, std::move(options));
    const bool oui = co_await std::move(question);
    co_return moi&& oui;
}

// Chains the write, the refresh of the sale and the message inside a single executerAction. The
// order matters: the refresh has to come after the write to pick up its effect, and a throw from
// either step skips the rest and becomes the error shown.
QCoro::Task<bool>
VenteDetailScreen::ecrireEtRelire(std::function<QCoro::Task<>(VenteRepository& ventes)> ecriture,
                                  QString message)
{
    const std::shared_ptr<VenteRepository> ventes = conteneur().lire(venteRepositoryProvider);
    // The repository, the holder and the write are captured by value and the screen is not
    // captured, so a write under way still completes, refresh included, if the user leaves the
    // screen.
    return executerAction([ventes, ecriture, message, detail = m_detail]() -> QCoro::Task<QString> {
        QCoro::Task<> ecrite = ecriture(*ventes);
        co_await std::move(ecrite);
        QCoro::Task<> relecture = relire(detail);
        co_await std::move(relecture);
        co_return message;
    });
}

// Common path of annulerConflitStock and confirmerLivraison: question, then write, then refresh.
// Nothing happens without a shop or a user, or when the answer is no.
QCoro::Task<>
VenteDetailScreen::confirmerEtEcrire(OptionsConfirmation options, EcritureVente ecriture, QString message)
{
    if (!m_boutique || !m_uid)
        co_return;
    // Copied before the question, so the write goes to the shop and user for which it was asked,
    // even if the members change while the dialog is open.
    const QString boutique = *m_boutique;
    const QString uid = *m_uid;
    QCoro::Task<bool> question = confirmer(std::move(options));
    if (!co_await std::move(question))
        co_return;
    QCoro::Task<bool> action = ecrireEtRelire(
        [ecriture, boutique, uid](VenteRepository& ventes) { return ecriture(ventes, boutique, uid); },
        std::move(message));
    // The boolean is dropped because executerAction has already shown the error or the message and
    // nothing follows.
    co_await std::move(action);
}

// Cancels a sale after settling how the customer is refunded. Once confirmed, the till
// configuration decides: "exiger_client" always asks for a credit, "choix_caissier" lets the
// cashier choose, and any other value refunds directly. For a credit on a sale without an
// identified client, demanderClient must first supply one. Giving up in any of the dialogs returns
// before the write, so the sale is left as it was.
QCoro::Task<> VenteDetailScreen::annuler(AppVenteResume vente)
{
    QPointer<VenteDetailScreen> moi(this);
    if (!m_boutique || !m_uid)
        co_return;
    const QString boutique = *m_boutique;
    const QString uid = *m_uid;
    OptionsConfirmation confirmation{
        QStringLiteral("Annuler cette vente ?"),
        QStringLiteral("Cette action est irréversible. Le stock sera remis à jour et un "
                       "remboursement sera enregistré."),
        QStringLiteral("Oui, annuler"), QStringLiteral("Non"), true};
    QCoro::Task<bool> question = confirmer(confirmation);
    if (!co_await std::move(question))
        co_return;
    bool divers = false;
    AppConfigCaisse config;
    try {
        QCoro::Task<bool> test =
            conteneur().lire(venteRepositoryProvider)->estClientDiversResolu(boutique, vente);
        divers = co_await std::move(test);
        // A single value of the watched configuration is taken, so a setting changed later does
        // not alter a cancellation already under way.
        QCoro::Task<AppConfigCaisse> lecture =
            conteneur().lire(sessionCaisseRepositoryProvider)->ecouterConfigCaisse(boutique).premier();
        config = co_await std::move(lecture);
    } catch (const std::exception&) {
        co_return;
    }
    if (!moi)
        co_return;

    // These two defaults describe the direct refund: no client passed on and no credit. They
    // change only in the avoirDemande branch below.
    std::optional<QString> client;
    bool enAvoir = false;
    const QString mode = config.modeAnnulationClientDivers;
    bool avoirDemande = mode == QLatin1String("exiger_client");
    if (mode == QLatin1String("choix_caissier")) {
        QDialog* dialogue = new QDialog(this);
        dialogue->setObjectName(QStringLiteral("dialogueModeRemboursement"));
        // done() deletes a dialog that carries this attribute, so after the await only the
        // returned code is used, never the dialog.
        dialogue->setAttribute(Qt::WA_DeleteOnClose);
        auto* colonne = new QVBoxLayout(dialogue);
        QLabel* titre = ajouterTitreDialogue(dialogue, colonne);
        titre->setText(QStringLiteral("Mode de remboursement"));
        auto* question = new QLabel(
            divers
                ? QStringLiteral("Cette vente n'a pas de client identifié. Comment souhaitez-vous procéder ?")
                : QStringLiteral("Comment souhaitez-vous rembourser ce client ?"),
            dialogue);
        question->setWordWrap(true);
        colonne->addWidget(question);
        auto* direct = new QPushButton(QStringLiteral("Rembourser directement"), dialogue);
        direct->setObjectName(QStringLiteral("boutonRemboursementDirect"));
        auto* avoir = new QPushButton(
            divers ? QStringLiteral("Rattacher un client") : QStringLiteral("Créer un avoir"), dialogue);
        avoir->setObjectName(QStringLiteral("boutonRemboursementAvoir"));
        colonne->addWidget(direct);
        colonne->addWidget(avoir);
        // The codes 1 and 2 stand for the direct refund and the credit. Both differ from 0, the
        // code QDialog gives when it is dismissed with Escape.
        connect(direct, &QPushButton::clicked, dialogue, [dialogue] { dialogue->done(1); });
        connect(avoir, &QPushButton::clicked, dialogue, [dialogue] { dialogue->done(2); });
        QCoro::Task<int> reponse = ouvrirEtAttendre(dialogue);
        const int choix = co_await std::move(reponse);
        // Dismissing the dialog gives 0, which is neither choice, and the cancellation is
        // abandoned instead of falling back on a direct refund.
        if (!moi || (choix != 1 && choix != 2))
            co_return;
        avoirDemande = choix == 2;
    }
    if (avoirDemande) {
        // A credit needs a client to hold it. With divers true the sale has none identified, so
        // the user must pick or create one; otherwise the sale's own clientId is used.
        if (divers) {
            QCoro::Task<std::optional<QString>> demande = demanderClient();
            client = co_await std::move(demande);
            if (!moi || !client)
                co_return;
        } else {
            client = vente.clientId;
        }
        enAvoir = true;
    }

    const ContexteApplication& contexte = contexteApplication();
    const QString auteur = contexte.kit && contexte.kit->auth().utilisateurActuel()
                               ? nomAuteurJournal(*contexte.kit->auth().utilisateurActuel())
                               : QStringLiteral("Utilisateur");
    // The lambda copies the values gathered above, so annulerVente does not depend on the screen
    // once it has started.
    QCoro::Task<bool> action = ecrireEtRelire(
        [=](VenteRepository& ventes) {
            return ventes.annulerVente(auteur, uid, boutique, client, enAvoir, vente);
        },
        QStringLiteral("Vente annulée, stock restauré."));
    co_await std::move(action);
}

// Asks for an identified client, picked from the list or created on the spot, and returns its id,
// or nothing if the dialog is closed without confirming. The choice and the state of the confirm
// button change together: the button stays disabled until an id is known.
QCoro::Task<std::optional<QString>> VenteDetailScreen::demanderClient()
{
    QDialog* dialogue = new QDialog(this);
    dialogue->setObjectName(QStringLiteral("dialogueClientRequis"));
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    auto* colonne = new QVBoxLayout(dialogue);
    QLabel* titre = ajouterTitreDialogue(dialogue, colonne);
    titre->setText(QStringLiteral("Client requis"));
    auto* explication =
        new QLabel(QStringLiteral("Un client doit être identifié pour annuler cette vente (paramètre de la "
                                  "boutique). Sélectionnez ou créez un client."),
                   dialogue);
    explication->setWordWrap(true);
    colonne->addWidget(explication);
    auto* champ = new SearchSelectField(QStringLiteral("Client"), dialogue);
    champ->setObjectName(QStringLiteral("champClientRequis"));
    champ->definirPlaceholder(QStringLiteral("Rechercher..."));
    QList<SearchSelectItem> items;
    // The generic client is left out, since choosing it would leave the sale without an identified
    // client again.
    for (const ClientsTableData& c : m_clientsSelectionnables)
        if (!c.estClientDivers)
            items.append({c.id, c.nom});
    champ->definirItems(items);
    colonne->addWidget(champ);
    auto* creer = new QToolButton(dialogue);
    creer->setObjectName(QStringLiteral("boutonCreerClient"));
    creer->setText(QStringLiteral("Créer un nouveau client"));
    creer->setIcon(iconeApp(QStringLiteral("plus"), QColor(CouleursApp::primaire)));
    creer->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    creer->setAutoRaise(true);
    // Offered only to who may create a client file, as the till does.
    creer->setVisible(m_droits.creerClient);
    colonne->addWidget(creer, 0, Qt::AlignLeft);
    // Shared because three parties use it: the list handler, the detached creation and this
    // coroutine, which reads it after the dialog has been deleted.
    auto choix = std::make_shared<std::optional<QString>>();
    ajouterBoutonsDialogue(dialogue, colonne, QStringLiteral("Continuer"), [dialogue, choix] {
        if (*choix)
            dialogue->accept();
    });
    // The button is found by the object name that ajouterBoutonsDialogue gives it. The name must
    // stay "valider" there, because the result is used without a null test.
    auto* continuer = dialogue->findChild<QAbstractButton*>(QStringLiteral("valider"));
    continuer->setEnabled(false);
    connect(champ, &SearchSelectField::idChoisi, dialogue, [choix, continuer](const QString& id) {
        *choix = id;
        continuer->setEnabled(true);
    });
    QPointer<QDialog> garde(dialogue);
    connect(creer, &QToolButton::clicked, dialogue, [this, garde, champ, choix, continuer] {
        // This coroutine lambda captures nothing and receives everything as parameters. Parameters
        // are copied into the coroutine frame, whereas captures would live in a temporary closure
        // destroyed at the end of this statement, while the creation is still waiting.
        lancerDetache(
            [](QPointer<VenteDetailScreen> moi, QPointer<QDialog> dialogue, SearchSelectField* champ,
               std::shared_ptr<std::optional<QString>> choix, QAbstractButton* continuer) -> QCoro::Task<> {
                QCoro::Task<std::optional<QString>> creation = moi->creerNouveauClient(dialogue);
                const std::optional<QString> id = co_await std::move(creation);
                // champ and continuer are plain pointers to children of the dialog, so testing the
                // dialog covers them too.
                if (!moi || !dialogue || !id)
                    co_return;
                // creerNouveauClient has just reloaded m_clientsSelectionnables. The field gets
                // the new list before the id is selected, so that the new client can be found in
                // it.
                QList<SearchSelectItem> items;
                for (const ClientsTableData& c : moi->m_clientsSelectionnables)
                    if (!c.estClientDivers)
                        items.append({c.id, c.nom});
                champ->definirItems(items);
                champ->definirIdSelectionne(id);
                *choix = id;
                continuer->setEnabled(true);
            }(this, garde, champ, choix, continuer),
            this);
    });
    QCoro::Task<int> reponse = ouvrirEtAttendre(dialogue);
    const int resultat = co_await std::move(reponse);
    // A client that was selected before the dialog was dismissed does not count. Only locals are
    // read here, so this holds even if the screen is gone.
    co_return resultat == QDialog::Accepted ? *choix : std::nullopt;
}

// Opens the quick client form over parent, then reloads the clients so that the new one can be
// offered. Returns its id, or nothing if the user gives up, no shop is set, the screen goes away
// or a step throws.
QCoro::Task<std::optional<QString>> VenteDetailScreen::creerNouveauClient(QWidget* parent)
{
    QPointer<VenteDetailScreen> moi(this);
    if (!m_boutique)
        co_return std::nullopt;
    const QString boutique = *m_boutique;
    try {
        QCoro::Task<std::optional<QString>> creation =
            creerClientRapide(conteneur(), parent, QString(), false);
        const std::optional<QString> id = co_await std::move(creation);
        if (!moi || !id)
            co_return std::nullopt;
        QCoro::Task<QList<ClientsTableData>> lecture =
            conteneur().lire(clientRepositoryProvider)->ecouterClientsAdaptatif(boutique).premier();
        const QList<ClientsTableData> clients = co_await std::move(lecture);
        if (!moi)
            co_return std::nullopt;
        // The old list is cleared only once the new one has arrived, so a failed read leaves the
        // previous choices in place. Clients whose statut is not "actif" are dropped.
        m_clientsSelectionnables.clear();
        for (const ClientsTableData& c : clients)
            if (c.statut == QLatin1String("actif"))
                m_clientsSelectionnables.append(c);
        co_return id;
    } catch (...) {
        if (moi)
            afficherMessage(this, QStringLiteral("Erreur : ") + texteErreurRendu(std::current_exception()));
        co_return std::nullopt;
    }
}

// Unlike annuler, this asks nothing about a refund and passes only the sale's id: as the question
// tells the user, the sale never touched the stock.
QCoro::Task<> VenteDetailScreen::annulerConflitStock(AppVenteResume vente)
{
    return confirmerEtEcrire(
        {QStringLiteral("Annuler cette vente ?"),
         QStringLiteral("Cette vente n'a jamais réellement affecté le stock — l'annulation se "
                        "limite à la marquer comme annulée."),
         QStringLiteral("Oui, annuler"), QStringLiteral("Non"), true},
        [id = vente.id](VenteRepository& ventes, const QString& boutique, const QString& uid) {
            return ventes.annulerVenteConflitStock(uid, boutique, id);
        },
        QStringLiteral("Vente annulée."));
}

// Lets the user lower the quantities of a sale in stock conflict and submits it again. The dialog
// has one field for each line in conflict, and the values typed go to revaliderVenteConflitStock
// as a map from article id to quantity. The sale can still be short of stock afterwards, so the
// final message depends on the statut that comes back.
QCoro::Task<> VenteDetailScreen::ajusterEtRevalider(AppVenteResume vente)
{
    QPointer<VenteDetailScreen> moi(this);
    if (!m_boutique || !m_uid)
        co_return;
    const QString boutique = *m_boutique;
    const QString uid = *m_uid;
    QDialog* dialogue = new QDialog(this);
    dialogue->setObjectName(QStringLiteral("dialogueAjusterQuantites"));
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    auto* colonne = new QVBoxLayout(dialogue);
    QLabel* titre = ajouterTitreDialogue(dialogue, colonne);
    titre->setText(QStringLiteral("Ajuster les quantités"));
    auto* explication = new QLabel(
        QStringLiteral("Le stock disponible a changé. Ajustez les quantités ci-dessous avant de revalider."),
        dialogue);
    explication->setWordWrap(true);
    colonne->addWidget(explication);
    auto champs = std::make_shared<QList<std::pair<QString, QPointer<AppTextField>>>>();
    for (const Carte& c : vente.lignesEnConflit) {
        const Valeur demande = c.valeur(QStringLiteral("quantite_demandee"));
        const Valeur disponible = c.valeur(QStringLiteral("quantite_disponible"));
        colonne->addWidget(new QLabel(formeTexte(c.valeur(QStringLiteral("nom_article"))), dialogue));
        colonne->addWidget(new QLabel(
            QStringLiteral("Demandé : %1 — Disponible : %2")
                .arg(formeTexte(demande, QStringLiteral("0")), formeTexte(disponible, QStringLiteral("0"))),
            dialogue));
        // The field starts at the available quantity, without decimals: 4.0 appears as "4", which
        // quantiteSaisie reads back as an integer. A value that is not a number starts at "0".
        const QString initial = QString::number(disponible.estNombre() ? disponible.versReel() : 0.0, 'f', 0);
        AppTextField* champ = champTexte(QStringLiteral("champNouvelleQuantite"),
                                         QStringLiteral("Nouvelle quantité"), QString(), initial, dialogue);
        colonne->addWidget(champ);
        champs->append({formeTexte(c.valeur(QStringLiteral("article_id"))), champ});
    }
    auto quantites = std::make_shared<QHash<QString, Nombre>>();
    ajouterBoutonsDialogue(dialogue, colonne, QStringLiteral("Revalider"), [dialogue, champs, quantites] {
        // The texts are read before accept(), because closing the dialog deletes the fields. An
        // unreadable entry, or a field that no longer exists, counts as 0.
        for (const auto& [articleId, champ] : *champs)
            quantites->insert(articleId, quantiteSaisie(champ ? champ->texte() : QString()));
        dialogue->accept();
    });
    QCoro::Task<int> reponse = ouvrirEtAttendre(dialogue);
    const int resultat = co_await std::move(reponse);
    if (!moi || resultat != QDialog::Accepted)
        co_return;

    const std::shared_ptr<SessionCaisseRepository> sessions =
        conteneur().lire(sessionCaisseRepositoryProvider);
    const QHash<QString, Nombre> nouvelles = *quantites;
    // The write callback returns no value, so the outcome leaves it through this shared optional,
    // which stays empty if a step throws before the assignment.
    auto revalidee = std::make_shared<std::optional<AppResultatCreationVente>>();
    // The container is captured by plain address and so must outlive the action, unlike the
    // repositories, which shared pointers keep alive.
    Conteneur* c = &conteneur();
    QCoro::Task<bool> action = ecrireEtRelire(
        [=](VenteRepository& ventes) -> QCoro::Task<> {
            // The stock strategy and the currency decimals are read inside the action, so the
            // screen shows as busy meanwhile and a failed read is displayed like a failed write.
            QCoro::Task<AppConfigStockSortie> lectureStrategie =
                sessions->ecouterConfigStockSortie(boutique).premier();
            const AppConfigStockSortie strategie = co_await std::move(lectureStrategie);
            QCoro::Task<int> lectureDecimales = c->attendre(decimalesDeviseBoutiqueProvider);
            const int decimales = co_await std::move(lectureDecimales);
            QCoro::Task<AppResultatCreationVente> revalidation = ventes.revaliderVenteConflitStock(
                uid, boutique, decimales, nouvelles, strategie.strategie, vente);
            *revalidee = co_await std::move(revalidation);
        },
        QString());
    const bool reussie = co_await std::move(action);
    if (!moi || !reussie || !*revalidee)
        co_return;
    const AppVenteResume& resultatVente = (*revalidee)->vente;
    // A write that succeeded does not mean the sale is valid: only the statut "validee" gives the
    // success message, any other one asks for another adjustment.
    afficherMessage(
        this, resultatVente.statut == QLatin1String("validee")
                  ? QStringLiteral("Vente revalidée avec succès (%1).").arg(resultatVente.numeroAffiche())
                  : QStringLiteral("Le stock est toujours insuffisant — ajustez à nouveau."));
}

// Confirms the delivery through confirmerEtEcrire. Only the sale's id is captured; the shop and
// the user come back as arguments, from the copies made before the question.
QCoro::Task<> VenteDetailScreen::confirmerLivraison(AppVenteResume vente)
{
    return confirmerEtEcrire(
        {QStringLiteral("Confirmer la livraison ?"),
         QStringLiteral("Le stock réservé pour cette vente sera définitivement sorti. Cette "
                        "action est irréversible."),
         QStringLiteral("Confirmer"), QStringLiteral("Non")},
        [id = vente.id](VenteRepository& ventes, const QString& boutique, const QString& uid) {
            return ventes.confirmerLivraison(uid, boutique, id);
        },
        QStringLiteral("Livraison confirmée, stock sorti."));
}

// Ends the rental of one article of the sale. The work is done by a server function and not by
// VenteRepository, so it goes straight through executerAction and needs no user id here.
QCoro::Task<> VenteDetailScreen::terminerLocation(AppVenteResume vente, QString articleId)
{
    if (!m_boutique)
        co_return;
    const QString boutique = *m_boutique;
    OptionsConfirmation confirmation{
        QStringLiteral("Terminer la location ?"),
        QStringLiteral("Le stock des composants de cette location sera restitué. Cette action "
                       "est irréversible."),
        QStringLiteral("Confirmer"), QStringLiteral("Non")};
    QCoro::Task<bool> question = confirmer(confirmation);
    if (!co_await std::move(question))
        co_return;
    const Carte arguments{{QStringLiteral("boutiqueId"), boutique},
                          {QStringLiteral("venteId"), vente.id},
                          {QStringLiteral("articleCombinaisonId"), articleId},
                          {QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu()}};
    QCoro::Task<bool> action = executerAction([arguments]() -> QCoro::Task<QString> {
        QCoro::Task<Carte> appel =
            CloudFunctionsRestService::call(QStringLiteral("terminerLocation"), arguments);
        // The returned map is not read: a throw is the only sign of failure, and executerAction
        // turns it into the error shown.
        co_await std::move(appel);
        co_return QStringLiteral("Location terminée, stock restitué.");
    });
    co_await std::move(action);
}

// Creates a service from the sale and the given rang, then opens its page. No question is asked
// first.
QCoro::Task<> VenteDetailScreen::lancerPrestation(AppVenteResume vente, int rang)
{
    QPointer<VenteDetailScreen> moi(this);
    if (!m_boutique || !m_uid)
        co_return;
    const QString boutique = *m_boutique;
    const QString uid = *m_uid;
    const std::shared_ptr<PrestationRepository> prestations = conteneur().lire(prestationRepositoryProvider);
    // executerAction reports only success or failure, so the new id comes out through this shared
    // string.
    auto creee = std::make_shared<QString>();
    QCoro::Task<bool> action = executerAction([=]() -> QCoro::Task<QString> {
        QCoro::Task<QString> creation = prestations->creerPrestation(uid, boutique, rang, vente.id);
        *creee = co_await std::move(creation);
        co_return QStringLiteral("Prestation lancée.");
    });
    const bool reussie = co_await std::move(action);
    // Both tests are needed: conteneur() belongs to the screen, and the id is filled in only on
    // success. An id "p12" opens "/prestations/p12".
    if (moi && reussie)
        conteneur().lire(appRouterProvider)->push(QStringLiteral("/prestations/") + *creee);
}
