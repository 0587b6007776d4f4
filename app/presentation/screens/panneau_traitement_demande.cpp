/*
 * Opens a modal-style dialog on a catalogue request and returns how the user left it.
 * ouvrirPanneauTraitement() puts the panel in a dialog and awaits its result code; the panel ends
 * the dialog with done() and a ResultatTraitement value. Inside, construire() redraws the whole
 * page from the fields, so a method changes the fields first and calls it afterwards. Closing the
 * dialog destroys the panel, which is why the code that resumes after a wait checks a QPointer
 * before it uses a member.
 */
#include "app/presentation/screens/panneau_traitement_demande.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/client_repository.h"
#include "app/core/repositories/demandes_catalogue_repository.h"
#include "app/core/utils/demande_avancement.h"
#include "app/core/utils/demande_formats.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/client_repository_provider.h"
#include "app/presentation/providers/demandes_catalogue_repository_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/demande_progression_traitement.h"
#include "app/presentation/widgets/demande_traitement_resume.h"
#include "platform/state/abonnement.h"
#include "platform/state/tache_detachee.h"
#include "platform/state/vue_observatrice.h"
#include "platform/ui/dialogues.h"

namespace
{

// The object name is set only when one is given, which is the case for the texts that must be
// found again by name.
QLabel* ligne(const QString& contenu,
              QWidget* parent,
              const StyleTexte& style = AppTextStyles::texteCourant(),
              const QString& nom = {})
{
    auto* etiquette = new QLabel(contenu, parent);
    etiquette->setWordWrap(true);
    if (!nom.isEmpty())
        etiquette->setObjectName(nom);
    appliquerStyleTexte(etiquette, style);
    return etiquette;
}

QPushButton* bouton(const QString& libelle, const QString& nom, QWidget* parent)
{
    auto* b = new QPushButton(libelle, parent);
    b->setObjectName(nom);
    return b;
}

// The panel itself: its state and its frame, rebuilt whenever the state, a permission or the
// connectivity changes.
class PanneauTraitement final : public VueObservatrice
{
public:
    PanneauTraitement(Conteneur& conteneur,
                      QString boutiqueId,
                      AppDemandeCatalogue demande,
                      QDialog* dialogue)
        : VueObservatrice(conteneur, dialogue)
        , m_dialogue(dialogue)
        , m_boutiqueId(std::move(boutiqueId))
        , m_demande(std::move(demande))
    {
        setObjectName(QStringLiteral("panneauTraitement"));
        // The conversion is copied once, here. Nothing in the class changes the client, the card
        // flag or the elements later, so the panel shows the request as it was when opened, apart
        // from the live client details.
        if (m_demande.conversion) {
            m_clientId = m_demande.conversion->clientId;
            m_ficheCreee = m_demande.conversion->ficheCreee;
            m_elements = m_demande.conversion->elements;
        }
        m_colonne = new QVBoxLayout(this);
        m_colonne->setContentsMargins(0, 0, 0, 0);
        // Watches the profile, the permissions and the connectivity; a change in any of them
        // recomputes the two flags and redraws the page.
        partie([this](Lecteur& l) {
            const EtatAsync<std::optional<AppUserProfile>> profil = l.watch(currentUserProfileProvider);
            const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
            // Two levels are tested: whether the profile has data, then whether that data holds a
            // profile at all. Without either, the account type stays empty.
            const std::optional<AppTypeCompte> type = profil.aDonnee() && *profil.valeur()
                                                          ? std::optional((*profil.valeur())->typeCompte)
                                                          : std::nullopt;
            // As long as the permissions have no data, the check is made against an empty map.
            m_permissionClient =
                aLaPermission(QStringLiteral("creer_modifier_client"), QStringLiteral("clients"),
                              permissions.aDonnee() ? *permissions.valeur() : Carte(), type);
            m_enLigne = l.watch(estEnLigneProvider);
            construire();
        });
    }

    // Nothing created by a form waits to be attached.
    bool rienEnAttente() const { return true; }

    // Ends the dialog with its own result, fermee, which the caller can tell from the aucun given
    // by Escape.
    QCoro::Task<> fermer()
    {
        m_dialogue->done(static_cast<int>(ResultatTraitement::fermee));
        co_return;
    }

private:
    // Computed from the fields on each call rather than stored, so the progress display and the
    // list of remaining steps cannot disagree.
    AvancementDemande avancement() const
    {
        return calculerAvancement(m_clientId, m_elements, m_demande.lignes);
    }

    QStringList restesATraiter() const { return avancement().restes; }

    // Both texts warn that the request can no longer be changed; the longer one adds that nothing
    // is attached, so that closing an empty request is a deliberate choice.
    static OptionsConfirmation questionTraitee(bool sansElement)
    {
        OptionsConfirmation options;
        options.titre = QStringLiteral("Classer comme traitée ?");
        options.message =
            sansElement
                ? QStringLiteral(
                      "Cette demande sera classée comme traitée.\n\nAucun élément n'est rattaché à "
                      "cette demande (par exemple, traitée par téléphone).\n\nVous ne pourrez "
                      "plus la modifier.")
                : QStringLiteral(
                      "Cette demande sera classée comme traitée.\n\nVous ne pourrez plus la modifier.");
        options.libelleConfirmer = QStringLiteral("Oui, classer comme traitée");
        options.libelleAnnuler = QStringLiteral("Annuler");
        return options;
    }

    // Builds a new page instead of updating the old one, so each widget reads the fields once and
    // needs no refresh of its own. A new scroll area also starts at the top.
    void construire()
    {
        // Deferred deletion, because a redraw may happen while a signal from a button of the old
        // page is still being handled.
        if (m_corps)
            m_corps->deleteLater();
        auto* defilement = new QScrollArea(this);
        defilement->setWidgetResizable(true);
        defilement->setFrameShape(QFrame::NoFrame);
        defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* page = new QWidget(defilement);
        auto* colonne = new QVBoxLayout(page);
        colonne->setContentsMargins(20, 16, 20, 16);
        colonne->setSpacing(10);

        auto* entete = new QHBoxLayout;
        entete->addWidget(ligne(QStringLiteral("Traiter la demande"), page, AppTextStyles::titre()), 1);
        auto* croix = new QToolButton(page);
        croix->setObjectName(QStringLiteral("fermerIconePanneau"));
        croix->setText(QStringLiteral("✕"));
        croix->setToolTip(QStringLiteral("Fermer"));
        croix->setAutoRaise(true);
        // The cross and the buttons below are off while the request is being saved, so the user
        // cannot close the panel with them or start a second save.
        croix->setEnabled(!m_occupe);
        connect(croix, &QToolButton::clicked, this, [this] { lancerDetache(fermer(), this); });
        entete->addWidget(croix);
        colonne->addLayout(entete);
        colonne->addWidget(ligne(m_demande.reference, page, AppTextStyles::texteLeger()));
        colonne->addWidget(new DemandeProgressionTraitement(avancement(), page));
        sectionClient(page, colonne);

        colonne->addWidget(ligne(QStringLiteral("Éléments enregistrés"), page, AppTextStyles::sousTitre()));
        for (const AppElementConversion& e : m_elements)
            colonne->addWidget(ligne(QStringLiteral("• ") + DemandeFormats::libelleElement(e.type), page));
        if (m_elements.isEmpty()) {
            colonne->addWidget(ligne(QStringLiteral("Aucun élément enregistré pour l'instant."), page));
            colonne->addWidget(ligne(
                QStringLiteral("Les rendez-vous, ventes et bons de commande pourront être rattachés ici "
                               "plus tard."),
                page, AppTextStyles::texteLeger()));
        }
        // Present only after a failed save; marquerTraitee() clears the field before each new
        // attempt.
        if (m_erreur) {
            QLabel* erreur =
                ligne(*m_erreur, page, AppTextStyles::texteCourant(), QStringLiteral("erreurPanneau"));
            erreur->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(CouleursApp::erreur)));
            colonne->addWidget(erreur);
        }
        if (m_demande.noteModifiable()) {
            QPushButton* note =
                bouton(QStringLiteral("Ajouter une note interne"), QStringLiteral("ajouterNote"), page);
            note->setFlat(true);
            note->setEnabled(!m_occupe && rienEnAttente());
            // The note is not entered here: the panel closes with the result note and leaves the
            // next step to the caller.
            connect(note, &QPushButton::clicked, this,
                    [this] { m_dialogue->done(static_cast<int>(ResultatTraitement::note)); });
            colonne->addWidget(note, 0, Qt::AlignLeft);
        }
        auto* boutons = new QHBoxLayout;
        // The label doubles as the progress sign: it changes during the save and comes back with
        // the redraw that follows a failure.
        QPushButton* marquer =
            bouton(m_occupe ? QStringLiteral("Enregistrement...") : QStringLiteral("Marquer comme traitée"),
                   QStringLiteral("marquerTraitee"), page);
        marquer->setEnabled(!m_occupe && rienEnAttente());
        connect(marquer, &QPushButton::clicked, this, [this] { lancerDetache(marquerTraitee(), this); });
        QPushButton* fermerBouton = bouton(QStringLiteral("Fermer"), QStringLiteral("fermerPanneau"), page);
        fermerBouton->setEnabled(!m_occupe);
        connect(fermerBouton, &QPushButton::clicked, this, [this] { lancerDetache(fermer(), this); });
        boutons->addWidget(marquer, 1);
        boutons->addWidget(fermerBouton, 1);
        colonne->addLayout(boutons);
        colonne->addStretch(1);
        defilement->setWidget(page);
        m_corps = defilement;
        m_colonne->addWidget(defilement);
    }

    // The banner and the visitor line are shown to everyone. What follows depends on the case: no
    // permission stops there, an attached client shows its details, and otherwise only the hints
    // on the missing number or connection appear.
    void sectionClient(QWidget* page, QVBoxLayout* colonne)
    {
        colonne->addWidget(ligne(QStringLiteral("Client"), page, AppTextStyles::sousTitre()));
        QLabel* banniere =
            ligne(QStringLiteral("Ce numéro a été saisi par le visiteur et n'a pas été vérifié."), page);
        banniere->setStyleSheet(QStringLiteral("background: #FEF3C7; border-radius: 8px; padding: 8px;"));
        colonne->addWidget(banniere);
        // Trimmed for the emptiness test only: a number made of spaces counts as missing, while a
        // real one is shown as it was entered.
        const QString telephone = m_demande.telephone.value_or(QString()).trimmed();
        colonne->addWidget(
            ligne(QStringLiteral("Visiteur : ") + m_demande.nomVisiteur +
                      (telephone.isEmpty() ? QString() : QStringLiteral(" · ") + *m_demande.telephone),
                  page));
        if (!m_permissionClient) {
            colonne->addWidget(
                ligne(QStringLiteral("Pour retrouver ou créer la fiche client, la permission « Créer "
                                     "/ modifier un client » est nécessaire."),
                      page, AppTextStyles::texteCourant(), QStringLiteral("permissionClient")));
            return;
        }
        if (m_clientId) {
            // Subscribes on the first pass only; later redraws come from its callback and find
            // m_client filled.
            suivreClient();
            // A blank first name is left out together with its space: first name "A" and name "B"
            // give "A B", while " " and "B" give "B". Until the client has arrived, a general text
            // is shown instead of a name.
            const QString prenom = m_client ? m_client->prenom.value_or(QString()).trimmed() : QString();
            const QString libelle = !m_client ? QString()
                                    : prenom.isEmpty()
                                        ? m_client->nom
                                        : m_client->prenom.value() + QStringLiteral(" ") + m_client->nom;
            colonne->addWidget(ligne(m_client ? QStringLiteral("Client rattaché : ") + libelle
                                              : QStringLiteral("Client rattaché à cette demande"),
                                     page, AppTextStyles::texteCourant(), QStringLiteral("clientRattache")));
            if (m_client && m_client->telephone)
                colonne->addWidget(ligne(*m_client->telephone, page));
            colonne->addWidget(ligne(m_ficheCreee ? QStringLiteral("Fiche créée à partir de cette demande")
                                                  : QStringLiteral("Fiche déjà existante"),
                                     page, AppTextStyles::texteLeger()));
            return;
        }
        // The two hints are independent: a request without a number opened offline shows both.
        if (telephone.isEmpty())
            colonne->addWidget(
                ligne(QStringLiteral("Cette demande n'a pas de numéro : la recherche est impossible."), page,
                      AppTextStyles::texteLeger()));
        if (!m_enLigne)
            colonne->addWidget(
                ligne(QStringLiteral("Connexion requise pour relier ou créer la fiche client."), page,
                      AppTextStyles::texteCourant(), QStringLiteral("horsLigneClient")));
    }

    // Called on every redraw with a client attached, so it must do nothing when that client is
    // already followed. m_clientId has to be set, since it is dereferenced below.
    void suivreClient()
    {
        if (m_clientSuivi == m_clientId)
            return;
        // Recorded before subscribing: the callback redraws the page, which comes back to this
        // method, and the test above then stops a second subscription.
        m_clientSuivi = m_clientId;
        QPointer<PanneauTraitement> moi(this);
        m_suiviClient = conteneur()
                            .lire(clientRepositoryProvider)
                            ->ecouterClientUnique(m_boutiqueId, *m_clientId)
                            .ecouter(
                                [moi](const std::optional<AppClient>& client) {
                                    if (!moi)
                                        return;
                                    // An empty value is stored too, so a client that no longer
                                    // exists takes the page back to the general text.
                                    moi->m_client = client;
                                    moi->construire();
                                },
                                [](std::exception_ptr) {});
    }

    // Goes through up to two questions, then the save. Refusing either question, or losing the
    // panel while one is open, ends the method with nothing changed.
    QCoro::Task<> marquerTraitee()
    {
        QPointer<PanneauTraitement> moi(this);
        // Asked only when steps remain; a request with every step done goes straight to the final
        // confirmation.
        QStringList restes = restesATraiter();
        if (!restes.isEmpty()) {
            const bool terminer = co_await confirmerRestesDemande(this, std::move(restes));
            if (!moi || !terminer)
                co_return;
        }
        OptionsConfirmation options = questionTraitee(m_elements.isEmpty());
        const bool confirme = co_await demanderConfirmation(this, std::move(options));
        if (!moi || !confirme)
            co_return;
        // Set only after the last question, so a refusal never leaves the buttons disabled. The
        // redraw is what makes the new state visible.
        m_occupe = true;
        m_erreur.reset();
        construire();
        // Carries the failure out of the catch block, so that the check on the panel comes before
        // any field is written.
        std::optional<QString> echec;
        try {
            auto depot = conteneur().lire(demandesCatalogueRepositoryProvider);
            // Both are empty: this call names no client and says nothing about a card.
            const std::optional<QString> sansClient;
            const std::optional<bool> sansFiche;
            co_await depot->convertir(m_boutiqueId, m_demande.id, sansClient, sansFiche, true);
        } catch (const Erreur& e) {
            echec = e.message();
        }
        if (!moi)
            co_return;
        // m_occupe stays true here on purpose of the flow: the dialog is closing, and the buttons
        // have no reason to come back on.
        if (!echec) {
            m_dialogue->done(static_cast<int>(ResultatTraitement::traitee));
            co_return;
        }
        // After a failure the panel stays open with the message and working buttons, so the user
        // can try again.
        m_occupe = false;
        m_erreur = echec;
        construire();
    }

    QDialog* m_dialogue;
    QString m_boutiqueId;
    AppDemandeCatalogue m_demande;
    // Empty when no client is attached to the request, which decides the branch taken in
    // sectionClient().
    std::optional<QString> m_clientId;
    bool m_ficheCreee = false;
    QList<AppElementConversion> m_elements;
    bool m_occupe = false;
    std::optional<QString> m_erreur;
    bool m_permissionClient = false;
    bool m_enLigne = false;
    QVBoxLayout* m_colonne = nullptr;
    QPointer<QWidget> m_corps;
    // The client the current subscription is for; compared with m_clientId to avoid subscribing
    // twice.
    std::optional<QString> m_clientSuivi;
    std::optional<AppClient> m_client;
    Abonnement m_suiviClient;
};

// Escape is the back action: with nothing pending it closes at once without a result.
class DialoguePanneau final : public QDialog
{
public:
    using QDialog::QDialog;
    // Set after construction, since the panel needs the dialog as its parent; reject() therefore
    // allows for null.
    PanneauTraitement* panneau = nullptr;

    // QDialog also sends the window's close button through here, so both ways out give the same
    // result.
    void reject() override
    {
        if (panneau && !panneau->rienEnAttente()) {
            lancerDetache(panneau->fermer(), panneau);
            return;
        }
        done(static_cast<int>(ResultatTraitement::aucun));
    }
};

} // namespace

// The request and the shop are taken by value and moved into the panel, which keeps them for as
// long as the dialog is open.
QCoro::Task<ResultatTraitement> ouvrirPanneauTraitement(QWidget* parent,
                                                        Conteneur& conteneur,
                                                        QString boutiqueId,
                                                        AppDemandeCatalogue demande)
{
    QWidget* fenetre = parent->window();
    auto* dialogue = new DialoguePanneau(fenetre);
    dialogue->setObjectName(QStringLiteral("dialoguePanneauTraitement"));
    // The dialog destroys itself when closed, and the panel with it, so nothing after the wait
    // below may use the pointer.
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setWindowTitle(QStringLiteral("Traiter la demande"));
    // Full height of the window and at most 640 wide: a window of 1200 gives 640, one of 500 gives
    // 500.
    dialogue->resize(qMin(640, fenetre->width()), fenetre->height());
    auto* colonne = new QVBoxLayout(dialogue);
    colonne->setContentsMargins(0, 0, 0, 0);
    dialogue->panneau = new PanneauTraitement(conteneur, std::move(boutiqueId), std::move(demande), dialogue);
    colonne->addWidget(dialogue->panneau);
    const int code = co_await ouvrirEtAttendre(dialogue);
    // Any code outside the enumeration becomes aucun. The test relies on aucun being the lowest
    // value and note the highest, so a new result has to be placed between them.
    if (code < static_cast<int>(ResultatTraitement::aucun) ||
        code > static_cast<int>(ResultatTraitement::note))
        co_return ResultatTraitement::aucun;
    co_return static_cast<ResultatTraitement>(code);
}
