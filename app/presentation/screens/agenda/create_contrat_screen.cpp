/*
 * Lets the user compose a contract with one to four signatories, saves it through the contract
 * repository, then replaces the screen with the new contract's detail. construire() re-runs when
 * the shop, session or permissions change; it starts charger() for a new shop and ends in
 * afficher(), which picks between spinner, access refusal and form. formulaire() builds the form
 * once and rafraichir() then only updates it, so typed text survives later passes. The coroutines
 * share the members with the interface, so each holds a QPointer to the screen and stops after a
 * wait if the screen is gone.
 */
#include "app/presentation/screens/agenda/create_contrat_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/clients/client_repository.h"
#include "app/data/repositories/agenda/contrat_repository.h"
#include "app/data/repositories/boutique/employe_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/agenda/contrat_repository_provider.h"
#include "app/presentation/providers/clients/client_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/agenda/module_agenda.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/disposition/vider_disposition.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/cloud/utilisateur_cloud.h"
#include "platform/router/remplacement.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

namespace
{

// Serves the counter, the visibility of "Ajouter" and the two checks around the add dialog. The
// error message in _ouvrirDialogueAjoutSignataire() spells out the 4 itself, so the two change
// together.
constexpr int maximumSignataires = 4;

// The offered people less those already pending with that type.
QList<SearchSelectItem> sansLesRetenus(const QList<SearchSelectItem>& offerts,
                                       const QList<SignataireEnCours>& retenus,
                                       const QString& type)
{
    // A person is dropped only when both type and id match, since client ids and employee ids come
    // from separate lists: a pending client "7" leaves an employee "7" on offer. The order of the
    // offer is kept.
    QList<SearchSelectItem> restants;
    for (const SearchSelectItem& item : offerts)
        if (std::none_of(retenus.begin(), retenus.end(), [&](const SignataireEnCours& s) {
                return s.type == type && s.personneId == item.id;
            }))
            restants.append(item);
    return restants;
}

} // namespace

// The appointment is only stored here. charger() turns it into a first signatory and a title once
// the client names are known.
CreateContratScreen::CreateContratScreen(Conteneur& conteneur, std::optional<AppRdv> rdv, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_rdv(std::move(rdv))
{
    setObjectName(QStringLiteral("createContratScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Nouveau contrat"), this));
    // The body's slot has to exist before construire() is registered below, as afficher() puts its
    // pages there.
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    partie([this](Lecteur& l) { construire(l); });
}

CreateContratScreen::~CreateContratScreen() = default;

void CreateContratScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const EtatAsync<std::optional<UtilisateurCloud>> auth = l.watch(authStateProvider);
    // Folds "session not read yet" and "nobody signed in" into one empty value. The form can still
    // show without a uid; only the save needs it.
    const std::optional<UtilisateurCloud> utilisateur = auth.valeur().value_or(std::nullopt);
    m_uid = utilisateur ? std::optional<QString>(utilisateur->uid) : std::nullopt;
    const std::optional<bool> niveau1 =
        permissionStock(l, QStringLiteral("generer_contrat_niveau1"), moduleAgenda);
    const std::optional<bool> niveau2 =
        permissionStock(l, QStringLiteral("generer_contrat_niveau2"), moduleAgenda);
    // Either right is enough, but both must be known first: true with unknown stays unknown and
    // keeps the spinner, false with true is allowed, false with false is refused.
    m_permis = niveau1 && niveau2 ? std::optional<bool>(*niveau1 || *niveau2) : std::nullopt;
    // Comparing with the last shop keeps a pass caused by the session or a permission from loading
    // the lists again. m_boutique is set before the task starts because charger() compares it with
    // its own argument.
    if (boutique && boutique != m_boutique) {
        m_boutique = boutique;
        m_chargement = true;
        lancerDetache(charger(*boutique), this);
    }
    // Forgetting the shop makes it load again when it comes back, and makes a load still under way
    // drop its result.
    if (!boutique)
        m_boutique.reset();
    afficher();
}

void CreateContratScreen::afficher()
{
    if (!m_permis || !m_boutique || m_chargement) {
        // The object name tells which page is up, so repeated passes during a load keep the same
        // spinner instead of swapping it for a new one.
        if (m_corps && m_corps->objectName() == QLatin1String("chargement"))
            return;
        QWidget* page = pageChargement(this);
        page->setObjectName(QStringLiteral("chargement"));
        // m_nom doubles as the sign that the form is on screen. Null makes rafraichir() and
        // _creerContrat() return early and the next permitted pass build a new form. The
        // signatories live in m_signataires, so they outlast the form.
        m_nom = nullptr;
        remplacerCorpsEcran(m_corps, page, m_zoneCorps);
        return;
    }
    if (!*m_permis) {
        m_nom = nullptr;
        remplacerCorpsEcran(m_corps, texteAccesRestreint(this), m_zoneCorps);
        return;
    }
    // formulaire() sets m_nom, so this runs once per form; later passes go straight to the
    // refresh.
    if (!m_nom)
        remplacerCorpsEcran(m_corps, formulaire(), m_zoneCorps);
    rafraichir();
}

// Reads the clients, then the employees, taking the first value of each stream. boutiqueId is
// taken by value so that the coroutine owns it across its waits.
QCoro::Task<> CreateContratScreen::charger(QString boutiqueId)
{
    QPointer<CreateContratScreen> moi(this);
    QCoro::Task<QList<ClientsTableData>> clients =
        conteneur().lire(clientRepositoryProvider)->ecouterClientsAdaptatif(boutiqueId).premier();
    const QList<ClientsTableData> lusClients = co_await std::move(clients);
    if (!moi)
        co_return;
    QCoro::Task<QList<AppEmploye>> employes =
        conteneur().lire(employeRepositoryProvider)->ecouterEmployesDeBoutique(boutiqueId).premier();
    const QList<AppEmploye> lusEmployes = co_await std::move(employes);
    // Another shop may have been chosen during the waits. If A is loading when the user moves to
    // B, A's lists are dropped here and m_chargement stays true until B's load ends.
    if (!moi || m_boutique != boutiqueId)
        co_return;
    // Only clients with the status "actif" and without the estClientDivers flag can sign;
    // employees are taken as they come.
    m_clients.clear();
    for (const ClientsTableData& c : lusClients)
        if (c.statut == QLatin1String("actif") && !c.estClientDivers)
            m_clients.append({c.id, c.nom});
    m_collaborateurs.clear();
    for (const AppEmploye& e : lusEmployes)
        m_collaborateurs.append({e.id, e.nom});
    // The empty test keeps a second load from adding the appointment's client again. The name
    // falls back to "Client" when that client isn't among those kept above, for instance an
    // inactive one; the id is used all the same.
    if (m_rdv && m_signataires.isEmpty()) {
        QString nom = QStringLiteral("Client");
        for (const SearchSelectItem& c : m_clients)
            if (c.id == m_rdv->clientId)
                nom = c.nom;
        m_signataires.append({QStringLiteral("client"), m_rdv->clientId, nom, 1});
        // Has to be set before afficher() below, since formulaire() copies it into the name field
        // only when the form is built.
        m_titreRdv = QStringLiteral("Contrat — ") + m_rdv->nomService;
    }
    // Lowered before afficher(), which would otherwise stay on the spinner.
    m_chargement = false;
    afficher();
}

// Creates and wires the widgets but leaves the counter, the rows, the error and the visibility to
// rafraichir(), which afficher() calls straight after. What it returns is the scrolling zone, not
// the content inside it.
QWidget* CreateContratScreen::formulaire()
{
    const ColonneDefilante zone = colonneDefilante(this, 16, 12);
    QWidget* corps = zone.contenu;
    QVBoxLayout* colonne = zone.colonne;
    m_nom = new AppTextField(QStringLiteral("Nom du contrat"), corps);
    m_nom->setObjectName(QStringLiteral("champNom"));
    m_nom->definirIndication(QStringLiteral("Ex : Contrat de prestation coiffure"));
    m_nom->definirTexte(m_titreRdv);
    colonne->addWidget(m_nom);
    const StyleTexte titreSection = AppTextStyles::texteCourant().avecGraisse(QFont::Bold);
    colonne->addWidget(texteEcran(QStringLiteral("Contenu du contrat"), QStringLiteral("titreContenu"),
                                  titreSection, corps));
    m_contenu = new QPlainTextEdit(corps);
    m_contenu->setObjectName(QStringLiteral("champContenu"));
    m_contenu->setPlaceholderText(QStringLiteral("Texte complet du contrat..."));
    // Room for eight lines plus 16 pixels: a line spacing of 20 gives a height of 176.
    m_contenu->setFixedHeight(m_contenu->fontMetrics().lineSpacing() * 8 + 16);
    colonne->addWidget(m_contenu);

    auto* entete = new QHBoxLayout;
    m_titreSignataires = texteEcran(QString(), QStringLiteral("titreSignataires"), titreSection, corps);
    entete->addWidget(m_titreSignataires, 1);
    // Created without an action; rafraichir() gives it one whenever no save is running.
    m_ajouter = new SecondaryButton(QStringLiteral("Ajouter"), {}, corps);
    m_ajouter->setObjectName(QStringLiteral("ajouterSignataire"));
    entete->addWidget(m_ajouter);
    colonne->addLayout(entete);
    // The rows get a widget of their own so that rafraichir() can empty this layout without
    // touching the rest of the form.
    auto* lignes = new QWidget(corps);
    m_lignes = new QVBoxLayout(lignes);
    m_lignes->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(lignes);

    m_texteErreur = texteEcran(QString(), QStringLiteral("erreurContrat"),
                               AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)), corps);
    colonne->addWidget(m_texteErreur);
    colonne->addStretch(1);
    m_bouton = new PrimaryButton(
        QStringLiteral("Créer le contrat"), [this] { _creerContrat(); }, corps);
    m_bouton->setObjectName(QStringLiteral("creerContrat"));
    colonne->addWidget(m_bouton);
    m_indicateur = indicateurProgression(corps, QStringLiteral("enregistrementContrat"));
    colonne->addWidget(m_indicateur, 0, Qt::AlignCenter);
    return zone.zone;
}

// Brings the widgets in line with m_signataires, m_erreur and m_enregistrement; whoever changes
// one of these calls it afterwards. Without a form it does nothing.
void CreateContratScreen::rafraichir()
{
    if (!m_nom)
        return;
    const bool libre = !m_enregistrement;
    m_nom->setEnabled(libre);
    m_contenu->setEnabled(libre);
    m_titreSignataires->setText(
        QStringLiteral("Signataires (%1/%2)").arg(m_signataires.size()).arg(maximumSignataires));
    m_ajouter->setVisible(m_signataires.size() < maximumSignataires);
    if (libre)
        m_ajouter->definirAction([this] { lancerDetache(_ouvrirDialogueAjoutSignataire(), this); });
    else
        m_ajouter->definirAction({});

    // The rows are rebuilt from scratch because each delete button holds its row's index: once row
    // 0 of three is removed, the former row 2 has to answer as row 1.
    viderDisposition(m_lignes);
    QWidget* parent = m_lignes->parentWidget();
    if (m_signataires.isEmpty())
        m_lignes->addWidget(texteEcran(QStringLiteral("Aucun signataire ajouté."),
                                       QStringLiteral("aucunSignataire"), AppTextStyles::texteLeger(),
                                       parent));
    for (qsizetype i = 0; i < m_signataires.size(); ++i) {
        const SignataireEnCours& s = m_signataires.at(i);
        const bool client = s.type == QLatin1String("client");
        auto* ligne = new QFrame(parent);
        ligne->setObjectName(QStringLiteral("ligneSignataire"));
        ligne->setStyleSheet(QStringLiteral("#ligneSignataire { background: white; border-radius: 10px; }"));
        auto* rangee = new QHBoxLayout(ligne);
        auto* icone = new QLabel(ligne);
        icone->setPixmap(iconeApp(client ? QStringLiteral("personne") : QStringLiteral("groupe"),
                                  QColor(CouleursApp::primaire))
                             .pixmap(24, 24));
        rangee->addWidget(icone);
        auto* textes = new QVBoxLayout;
        textes->addWidget(texteEcran(s.nom, QStringLiteral("nomSignataire"),
                                     AppTextStyles::texteCourant().avecGraisse(QFont::Medium), ligne));
        textes->addWidget(texteEcran((client ? QStringLiteral("Client") : QStringLiteral("Collaborateur")) +
                                         QStringLiteral(" — Niveau ") + QString::number(s.niveau),
                                     QStringLiteral("detailSignataire"), AppTextStyles::texteLeger(), ligne));
        rangee->addLayout(textes, 1);
        auto* retirer = new QToolButton(ligne);
        retirer->setObjectName(QStringLiteral("retirerSignataire"));
        retirer->setIcon(iconeApp(QStringLiteral("supprimer"), QColor(CouleursApp::erreur)));
        retirer->setAutoRaise(true);
        retirer->setEnabled(libre);
        // The index is captured by value; the reference s lasts only for this turn of the loop.
        connect(retirer, &QToolButton::clicked, this, [this, i] { _retirerSignataire(i); });
        rangee->addWidget(retirer);
        m_lignes->addWidget(ligne);
    }
    m_texteErreur->setText(m_erreur.value_or(QString()));
    m_texteErreur->setVisible(m_erreur.has_value());
    m_bouton->setVisible(!m_enregistrement);
    m_indicateur->setVisible(m_enregistrement);
}

QCoro::Task<> CreateContratScreen::_ouvrirDialogueAjoutSignataire()
{
    // One dialog at a time, and none during a save: m_dialogue is non-null from the opening until
    // the result has been handled.
    if (m_enregistrement || m_dialogue)
        co_return;
    if (m_signataires.size() >= maximumSignataires) {
        m_erreur = QStringLiteral("Maximum 4 signataires par contrat.");
        rafraichir();
        co_return;
    }
    QPointer<CreateContratScreen> moi(this);
    // The dialog gets copies of the lists, without those already retained, so the same person
    // can't be added twice under one type.
    auto* dialogue = new DialogueAjoutSignataire(
        sansLesRetenus(m_clients, m_signataires, QStringLiteral("client")),
        sansLesRetenus(m_collaborateurs, m_signataires, QStringLiteral("employe")), this);
    m_dialogue = dialogue;
    const int resultat = co_await ouvrirEtAttendre(dialogue);
    if (!moi)
        co_return;
    // The dialog may have been destroyed during the wait, which empties the QPointer and leaves
    // nothing to read. Otherwise the entry is copied out before the dialog is released, and
    // clearing the pointer allows the next opening.
    if (m_dialogue) {
        const std::optional<SignataireEnCours> entree = m_dialogue->entree();
        m_dialogue->deleteLater();
        m_dialogue.clear();
        // The count is tested again after the wait, so the limit holds even if the list grew while
        // the dialog was open.
        if (resultat == QDialog::Accepted && entree && m_signataires.size() < maximumSignataires) {
            m_signataires.append(*entree);
            m_erreur.reset();
        }
    }
    rafraichir();
}

void CreateContratScreen::_retirerSignataire(qsizetype index)
{
    // The index dates from the last refresh, hence the bounds test before removeAt().
    if (m_enregistrement || index < 0 || index >= m_signataires.size())
        return;
    m_signataires.removeAt(index);
    rafraichir();
}

void CreateContratScreen::_creerContrat()
{
    if (m_enregistrement || !m_nom)
        return;
    // Only the first failing check gives its message, in the order signatories, name, content.
    // Both texts are trimmed, so one made of spaces counts as empty.
    if (m_signataires.isEmpty())
        m_erreur = QStringLiteral("Ajoutez au moins un signataire.");
    else if (m_nom->texte().trimmed().isEmpty())
        m_erreur = QStringLiteral("Renseignez un nom pour ce contrat.");
    else if (m_contenu->toPlainText().trimmed().isEmpty())
        m_erreur = QStringLiteral("Renseignez le contenu du contrat.");
    else if (!m_boutique || !m_uid)
        return;
    else {
        // Raised before the task starts: a second click then returns at the top, and the refresh
        // below locks the form and swaps the button for the indicator. The task gets its own
        // copies of the uid, the shop and the signatories.
        m_enregistrement = true;
        m_erreur.reset();
        lancerDetache(creer(*m_uid, *m_boutique, m_signataires), this);
    }
    rafraichir();
}

QCoro::Task<>
CreateContratScreen::creer(QString uid, QString boutiqueId, QList<SignataireEnCours> signataires)
{
    QPointer<CreateContratScreen> moi(this);
    QList<AppSignataire> liste;
    // Turns the pending entries into the repository's model, in the order in which they were
    // added.
    for (const SignataireEnCours& s : signataires) {
        AppSignataire a;
        a.type = s.type;
        a.personneId = s.personneId;
        a.nomAffiche = s.nom;
        a.niveauSignature = s.niveau;
        liste.append(a);
    }
    const std::optional<QString> rdvId = m_rdv ? std::optional<QString>(m_rdv->id) : std::nullopt;
    // Stays empty when the creation throws, which is how the code after the try tells failure from
    // success.
    std::optional<QString> id;
    try {
        // The form's texts are read as arguments of the call, so before the wait.
        QCoro::Task<QString> creation =
            conteneur()
                .lire(contratRepositoryProvider)
                ->creerContrat(uid, boutiqueId, m_contenu->toPlainText().trimmed(), m_nom->texte().trimmed(),
                               rdvId, liste);
        id = co_await std::move(creation);
    } catch (...) {
        // The exception may arrive after the screen is gone, in which case there's no member left
        // to write to.
        if (moi)
            m_erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    // Lowered on success and failure alike, so that after an error the user gets back an editable
    // form with texts and signatories intact.
    m_enregistrement = false;
    rafraichir();
    if (!id)
        co_return;
    // Shown while this screen is still in place, then the route changes: id "42" leads to
    // "/contrats/42".
    afficherMessage(this, QStringLiteral("Contrat créé."));
    remplacer(*conteneur().lire(appRouterProvider), QStringLiteral("/contrats/") + *id);
}
