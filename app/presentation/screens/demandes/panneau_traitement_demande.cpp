/*
 * Shows a modal dialog for processing one request and returns how it ended.
 * ouvrirPanneauTraitement() creates the dialog and its PanneauTraitement, then awaits a result
 * code that fermer(), marquerTraitee(), the note button or reject() passes to done(). The panel
 * keeps its state in members, and construire() rebuilds the whole body from them, so a method
 * changes members first and then calls construire(). Slow work runs in coroutines that hold a
 * QPointer to the panel, because the dialog can be closed and deleted while they wait. The free
 * functions at the top build the labels and buttons used by the sections.
 */
#include "app/presentation/screens/demandes/panneau_traitement_demande.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/demandes/demandes_catalogue_repository.h"
#include "app/core/utils/demandes/demande_formats.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/demandes/demandes_catalogue_repository_provider.h"
#include "app/presentation/screens/demandes/panneau_traitement.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/demandes/demande_progression_traitement.h"
#include "app/presentation/widgets/demandes/demande_traitement_resume.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"

// An empty nom leaves the object name unset. The error line and the amber box are both built
// through this function and then add their own style sheet, so wrapping and naming are settled
// here for all three.
QLabel* lignePanneau(const QString& contenu, QWidget* parent, const StyleTexte& style, const QString& nom)
{
    auto* etiquette = new QLabel(contenu, parent);
    etiquette->setWordWrap(true);
    if (!nom.isEmpty())
        etiquette->setObjectName(nom);
    appliquerStyleTexte(etiquette, style);
    return etiquette;
}

QLabel* erreurPanneau(const QString& contenu, QWidget* parent, const QString& nom)
{
    QLabel* erreur = lignePanneau(contenu, parent, AppTextStyles::texteCourant(), nom);
    erreur->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(CouleursApp::erreur)));
    return erreur;
}

QPushButton* boutonPanneau(const QString& libelle, const QString& nom, QWidget* parent)
{
    auto* b = new QPushButton(libelle, parent);
    b->setObjectName(nom);
    return b;
}

QPushButton* boutonTextePanneau(const QString& libelle, const QString& nom, QWidget* parent)
{
    QPushButton* b = boutonPanneau(libelle, nom, parent);
    b->setFlat(true);
    return b;
}

QWidget* boiteAmbre(const QString& texte, const QString& nom, QWidget* parent)
{
    QLabel* boite = lignePanneau(texte, parent, AppTextStyles::texteCourant(), nom);
    boite->setStyleSheet(QStringLiteral("background: #FEF3C7; border-radius: 8px; padding: 8px;"));
    return boite;
}

namespace
{

// The two messages differ by one paragraph: with sansElement true, the text also points out that
// nothing is attached to the request. marquerTraitee() passes m_elements.isEmpty().
OptionsConfirmation questionTraitee(bool sansElement)
{
    OptionsConfirmation options;
    options.titre = QStringLiteral("Classer comme traitée ?");
    options.message =
        sansElement
            ? QStringLiteral("Cette demande sera classée comme traitée.\n\nAucun élément n'est rattaché à "
                             "cette demande (par exemple, traitée par téléphone).\n\nVous ne pourrez "
                             "plus la modifier.")
            : QStringLiteral(
                  "Cette demande sera classée comme traitée.\n\nVous ne pourrez plus la modifier.");
    options.libelleConfirmer = QStringLiteral("Oui, classer comme traitée");
    options.libelleAnnuler = QStringLiteral("Annuler");
    return options;
}

} // namespace

PanneauTraitement::PanneauTraitement(Conteneur& conteneur,
                                     QString boutiqueId,
                                     AppDemandeCatalogue demande,
                                     QDialog* dialogue)
    : VueObservatrice(conteneur, dialogue)
    , m_dialogue(dialogue)
    , m_boutiqueId(std::move(boutiqueId))
    , m_demande(std::move(demande))
{
    setObjectName(QStringLiteral("panneauTraitement"));
    // A request that was partly processed earlier carries a conversion, and the panel resumes from
    // its client and elements. Without one, these members keep their initial state and the client
    // section starts with no linked client.
    if (m_demande.conversion) {
        m_clientId = m_demande.conversion->clientId;
        m_ficheCreee = m_demande.conversion->ficheCreee;
        m_elements = m_demande.conversion->elements;
    }
    m_colonne = new QVBoxLayout(this);
    m_colonne->setContentsMargins(0, 0, 0, 0);
    // The watched values, the rights derived from them and construire() sit in one function, so
    // each run of it redraws the body with rights that match the values just read.
    partie([this](Lecteur& l) {
        const EtatAsync<std::optional<AppUserProfile>> profil = l.watch(currentUserProfileProvider);
        const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
        // The type stays empty while the profile has no data, and also when the data holds no
        // profile, since *profil.valeur() is itself an optional.
        const std::optional<AppTypeCompte> type = profil.aDonnee() && *profil.valeur()
                                                      ? std::optional((*profil.valeur())->typeCompte)
                                                      : std::nullopt;
        // Until the permissions have data, the rights are computed from an empty Carte rather than
        // left undefined.
        const Carte droits = permissions.aDonnee() ? *permissions.valeur() : Carte();
        m_permissionClient =
            aLaPermission(QStringLiteral("creer_modifier_client"), QStringLiteral("clients"), droits, type);
        m_permissionRdv =
            aLaPermission(QStringLiteral("creer_gerer_rdv"), QStringLiteral("services_rdv"), droits, type);
        m_permissionBc =
            aLaPermission(QStringLiteral("creer_bc_client"), QStringLiteral("caisse"), droits, type);
        // An owner gets this right whatever the permission map says. rattacherBcExistant() uses it
        // to choose between listing everyone's orders and filtering on m_uid.
        m_tousBc = type == AppTypeCompte::proprietaire ||
                   aLaPermission(QStringLiteral("voir_bc_client_tous_employes"), QStringLiteral("caisse"),
                                 droits, type);
        m_uid = l.watch(auteurDemandeIdProvider);
        m_enLigne = l.watch(estEnLigneProvider);
        construire();
    });
    // The checks start from the event loop, after the constructor has returned. Passing this as
    // the context drops the call if the panel is destroyed first. Without a linked client they are
    // not started here, and the product cards are not displayed in that case either.
    if (m_clientId)
        QTimer::singleShot(0, this, [this] { lancerDetache(verifier(), this); });
}

// Closes with the result fermee, but asks first when an appointment or order has been created and
// its link to the request has not been confirmed. Leaving would drop the pending id held in
// memory, so the question tells the user how to find the item again.
QCoro::Task<> PanneauTraitement::fermer()
{
    // If both slots are filled, the title and message speak of the appointment, because
    // m_rdvEnAttente is tested first.
    if (m_rdvEnAttente || m_bcEnAttente) {
        QPointer<PanneauTraitement> moi(this);
        OptionsConfirmation question;
        question.titre = m_rdvEnAttente ? QStringLiteral("RDV non rattaché")
                                        : QStringLiteral("Bon de commande non rattaché");
        question.message =
            m_rdvEnAttente
                ? QStringLiteral(
                      "Le rendez-vous est créé mais n'est pas encore rattaché à la demande. Si vous "
                      "fermez, utilisez ensuite « Rattacher un RDV déjà créé » pour le retrouver.")
                : QStringLiteral(
                      "Le bon de commande est créé mais n'est pas encore rattaché à la demande. Si "
                      "vous fermez, utilisez ensuite « Rattacher un bon de commande déjà créé » pour "
                      "le retrouver.");
        question.libelleConfirmer = QStringLiteral("Fermer quand même");
        question.libelleAnnuler = QStringLiteral("Rester");
        const bool fermer = co_await demanderConfirmation(this, std::move(question));
        // moi must be tested before any member is touched: the dialog may have gone while the
        // question was open.
        if (!moi || !fermer)
            co_return;
    }
    m_dialogue->done(static_cast<int>(ResultatTraitement::fermee));
}

// Builds the progress from the current members on each call. An empty produitsDispo means that
// products have not been checked, which differs from a filled map whose entries are false. For
// example, two checked articles with one available give a map of one true and one false.
AvancementDemande PanneauTraitement::avancement() const
{
    std::optional<QHash<QString, bool>> produitsDispo;
    if (m_produits) {
        produitsDispo.emplace();
        for (auto it = m_produits->cbegin(); it != m_produits->cend(); ++it)
            produitsDispo->insert(it.key(), it.value().disponible);
    }
    return calculerAvancement(m_clientId, m_elements, m_demande.lignes, produitsDispo, m_servicesDispo);
}

// The services check, then the products check.
QCoro::Task<> PanneauTraitement::verifier()
{
    // The panel can be destroyed during the first check, so the second starts only if moi still
    // points to it.
    QPointer<PanneauTraitement> moi(this);
    co_await verifierServices();
    if (moi)
        co_await verifierProduits();
}

QList<AppLigneDemande> PanneauTraitement::lignesDeType(const QString& type) const
{
    QList<AppLigneDemande> lignes;
    for (const AppLigneDemande& ligne : m_demande.lignes)
        if (ligne.type == type)
            lignes.append(ligne);
    return lignes;
}

// Ids keep the order of m_elements, so first() on the result is the earliest element of that type
// in the list.
QStringList PanneauTraitement::idsElements(const QString& type) const
{
    QStringList ids;
    for (const AppElementConversion& e : m_elements)
        if (e.type == type)
            ids.append(e.id);
    return ids;
}

// Returns a reference so that callers can fill or reset the slot in place. Any type other than
// "rdv" falls into the order slot, so a new element type would need its own branch here.
std::optional<PanneauTraitement::EnAttente>& PanneauTraitement::enAttentePour(const QString& type)
{
    return type == QLatin1String("rdv") ? m_rdvEnAttente : m_bcEnAttente;
}

// Links an already created item to the request. The item goes into its pending slot before the
// write, so a reported failure leaves the id there for a retry; success clears the slot and adds
// the item to m_elements. The element is taken by value because the coroutine outlives its
// caller's expression and overwrites the slot a retry read its id from.
QCoro::Task<> PanneauTraitement::rattacher(AppElementConversion element)
{
    QPointer<PanneauTraitement> moi(this);
    m_occupe = true;
    // Refilling the slot with no error also clears the message of a previous attempt while the new
    // one runs.
    enAttentePour(element.type) = EnAttente{element.id, element.articleId.value_or(QString()), std::nullopt};
    construire();
    std::optional<QString> echec;
    try {
        auto depot = conteneur().lire(demandesCatalogueRepositoryProvider);
        const std::optional<QString> sansClient;
        const std::optional<bool> sansFiche;
        const QList<AppElementConversion> elements{element};
        // The false matches the true passed by marquerTraitee(): this call adds an element without
        // classing the request as processed. The client and file arguments are left empty.
        co_await depot->convertir(m_boutiqueId, m_demande.id, sansClient, sansFiche, false, elements);
    } catch (const Erreur& e) {
        echec = e.message();
    }
    if (!moi)
        co_return;
    m_occupe = false;
    std::optional<EnAttente>& enAttente = enAttentePour(element.type);
    if (echec) {
        enAttente->erreur = echec;
    } else {
        enAttente.reset();
        // Linking an id that is already listed must not show it twice under the saved elements.
        if (!idsElements(element.type).contains(element.id))
            m_elements.append(element);
    }
    construire();
}

// Replaces the whole body with a new one drawn from the members. Widgets hold no state of their
// own between rebuilds, so anything that must survive has to be stored in a member before this
// call.
void PanneauTraitement::construire()
{
    // This can run from the click of a button inside the old body, so the body is deleted later,
    // once that handler has returned, and not at once.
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
    entete->addWidget(lignePanneau(QStringLiteral("Traiter la demande"), page, AppTextStyles::titre()), 1);
    auto* croix = new QToolButton(page);
    croix->setObjectName(QStringLiteral("fermerIconePanneau"));
    croix->setText(QStringLiteral("✕"));
    croix->setToolTip(QStringLiteral("Fermer"));
    croix->setAutoRaise(true);
    croix->setEnabled(!m_occupe);
    connect(croix, &QToolButton::clicked, this, [this] { lancerDetache(fermer(), this); });
    entete->addWidget(croix);
    colonne->addLayout(entete);
    colonne->addWidget(lignePanneau(m_demande.reference, page, AppTextStyles::texteLeger()));
    colonne->addWidget(new DemandeProgressionTraitement(avancement(), page));
    sectionClient(page, colonne);
    // A request with only "physique" lines gets no services section, and one with only "service"
    // lines gets no products section.
    if (!lignesDeType(QStringLiteral("service")).isEmpty())
        sectionServices(page, colonne);
    if (!lignesDeType(QStringLiteral("physique")).isEmpty())
        sectionProduits(page, colonne);

    colonne->addWidget(
        lignePanneau(QStringLiteral("Éléments enregistrés"), page, AppTextStyles::sousTitre()));
    for (const AppElementConversion& e : m_elements)
        colonne->addWidget(lignePanneau(QStringLiteral("• ") + DemandeFormats::libelleElement(e.type), page));
    if (m_elements.isEmpty()) {
        colonne->addWidget(lignePanneau(QStringLiteral("Aucun élément enregistré pour l'instant."), page));
        colonne->addWidget(lignePanneau(
            QStringLiteral("Les rendez-vous, ventes et bons de commande pourront être rattachés ici "
                           "plus tard."),
            page, AppTextStyles::texteLeger()));
    }
    if (m_erreur) {
        colonne->addWidget(erreurPanneau(*m_erreur, page, QStringLiteral("erreurPanneau")));
    }
    if (m_demande.noteModifiable()) {
        QPushButton* note =
            boutonPanneau(QStringLiteral("Ajouter une note interne"), QStringLiteral("ajouterNote"), page);
        note->setFlat(true);
        // This button calls done() directly and so skips the question asked by fermer(). Disabling
        // it while an item is pending keeps the user from leaving without that warning.
        note->setEnabled(!m_occupe && rienEnAttente());
        connect(note, &QPushButton::clicked, this,
                [this] { m_dialogue->done(static_cast<int>(ResultatTraitement::note)); });
        colonne->addWidget(note, 0, Qt::AlignLeft);
    }
    auto* boutons = new QHBoxLayout;
    QPushButton* marquer = boutonPanneau(m_occupe ? QStringLiteral("Enregistrement...")
                                                  : QStringLiteral("Marquer comme traitée"),
                                         QStringLiteral("marquerTraitee"), page);
    marquer->setEnabled(!m_occupe && rienEnAttente());
    connect(marquer, &QPushButton::clicked, this, [this] { lancerDetache(marquerTraitee(), this); });
    QPushButton* fermerBouton =
        boutonPanneau(QStringLiteral("Fermer"), QStringLiteral("fermerPanneau"), page);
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

// Asks about the remaining steps if there are any, then asks for the final confirmation, and only
// then writes. Refusing either question changes nothing. A reported failure ends up in m_erreur,
// which construire() displays.
QCoro::Task<> PanneauTraitement::marquerTraitee()
{
    QPointer<PanneauTraitement> moi(this);
    QStringList restes = avancement().restes;
    if (!restes.isEmpty()) {
        const bool terminer = co_await confirmerRestesDemande(this, std::move(restes));
        if (!moi || !terminer)
            co_return;
    }
    OptionsConfirmation options = questionTraitee(m_elements.isEmpty());
    const bool confirme = co_await demanderConfirmation(this, std::move(options));
    if (!moi || !confirme)
        co_return;
    m_occupe = true;
    m_erreur.reset();
    construire();
    std::optional<QString> echec;
    try {
        auto depot = conteneur().lire(demandesCatalogueRepositoryProvider);
        const std::optional<QString> sansClient;
        const std::optional<bool> sansFiche;
        co_await depot->convertir(m_boutiqueId, m_demande.id, sansClient, sansFiche, true);
    } catch (const Erreur& e) {
        echec = e.message();
    }
    if (!moi)
        co_return;
    // On success the panel stays marked busy and is not rebuilt, so its buttons remain disabled
    // until the dialog is gone.
    if (!echec) {
        m_dialogue->done(static_cast<int>(ResultatTraitement::traitee));
        co_return;
    }
    m_occupe = false;
    m_erreur = echec;
    construire();
}

namespace
{

// Escape is the back action: with nothing pending it closes at once without a result.
class DialoguePanneau final : public QDialog
{
public:
    using QDialog::QDialog;
    // Set after construction, because the panel needs the dialog as its parent; reject() therefore
    // accepts a null pointer.
    PanneauTraitement* panneau = nullptr;

    // Qt also routes the window's close button here. With an item pending, fermer() takes over and
    // the dialog stays open unless the user confirms.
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

QCoro::Task<ResultatTraitement> ouvrirPanneauTraitement(QWidget* parent,
                                                        Conteneur& conteneur,
                                                        QString boutiqueId,
                                                        AppDemandeCatalogue demande)
{
    QWidget* fenetre = parent->window();
    auto* dialogue = new DialoguePanneau(fenetre);
    dialogue->setObjectName(QStringLiteral("dialoguePanneauTraitement"));
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setWindowTitle(QStringLiteral("Traiter la demande"));
    // The width is capped by the window: 640 in a window 1200 wide, but 500 in one that is 500
    // wide.
    dialogue->resize(qMin(640, fenetre->width()), fenetre->height());
    auto* colonne = new QVBoxLayout(dialogue);
    colonne->setContentsMargins(0, 0, 0, 0);
    dialogue->panneau = new PanneauTraitement(conteneur, std::move(boutiqueId), std::move(demande), dialogue);
    colonne->addWidget(dialogue->panneau);
    // WA_DeleteOnClose destroys the dialog when it closes, so after this await the code relies on
    // the integer alone and does not touch dialogue or its panel.
    const int code = co_await ouvrirEtAttendre(dialogue);
    // The range test relies on aucun being the first value of the enum and note the last. A code
    // of 7 becomes aucun, while 3 becomes note. A value added after note would need this bound
    // moved.
    if (code < static_cast<int>(ResultatTraitement::aucun) ||
        code > static_cast<int>(ResultatTraitement::note))
        co_return ResultatTraitement::aucun;
    co_return static_cast<ResultatTraitement>(code);
}
