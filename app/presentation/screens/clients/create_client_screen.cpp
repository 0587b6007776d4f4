/*
 * Shows and saves the client form, for a new file or an existing one. The constructor lays out the
 * bar and an empty body, starts a one-time read when an id is given, and registers construire,
 * which puts a spinner, a refusal text or the form in that body. The form is built once and then
 * kept, so typed input survives the rebuilds that provider changes cause. Phone, birth date and
 * status live in members, which must be filled before the form is built and which saving reads
 * back. Saving runs a write callback through enregistrerFiche, may offer to link a client account,
 * then leaves through the router.
 */
#include "app/presentation/screens/clients/create_client_screen.h"

#include <algorithm>

#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/constants/app_countries.h"
#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/providers/vente_repository_provider.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/core/repositories/clients/client_repository.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/core/services/appel_fonction_serveur.h"
#include "app/data/models/agenda/app_contrat.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/models/ventes/app_avoir.h"
#include "app/data/repositories/agenda/contrat_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/agenda/contrat_repository_provider.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/providers/clients/client_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/agenda/textes_contrats.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/carte_cliquable.h"
#include "app/presentation/widgets/champs/app_phone_field.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/dialogue_date.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/etape_formulaire.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/router/remplacement.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/image_code_qr.h"

namespace
{
// Text and badge colour of a credit note whose status is not "disponible".
constexpr QRgb gris = 0xFF374151;

// Creates a text field, appends it to the given column and returns it so that the caller can fill
// and read it later. The widget tree owns the field, so the returned pointer must not be deleted.
// nom is the object name, libelle the visible label.
AppTextField* champ(const QString& nom,
                    const QString& libelle,
                    const QString& indication,
                    QWidget* parent,
                    QVBoxLayout* colonne)
{
    auto* c = new AppTextField(libelle, parent);
    c->setObjectName(nom);
    c->definirIndication(indication);
    colonne->addWidget(c);
    return c;
}

// Turns a blank entry into an absent value, so that an untouched optional field is sent as nothing
// instead of as an empty string. "  note " gives "note", and "   " gives nullopt.
std::optional<QString> optionnel(const QString& saisie)
{
    const QString texte = saisie.trimmed();
    return texte.isEmpty() ? std::nullopt : std::optional<QString>(texte);
}

QString deuxDecimales(double montant)
{
    return QString::number(montant, 'f', 2);
}

// Sorts credit notes: available first, then newest first (no date: 1 January 2000).
QList<AppAvoir> trierAvoirs(QList<AppAvoir> avoirs)
{
    // Built once outside the comparison and captured by reference, which is enough because the
    // sort ends before this variable goes out of scope.
    const QDateTime sansDate(QDate(2000, 1, 1), QTime(0, 0));
    // The stable sort keeps the received order for notes that compare equal, for example two
    // available notes without a date, so their rows do not swap places between two updates.
    std::stable_sort(avoirs.begin(), avoirs.end(), [&sansDate](const AppAvoir& a, const AppAvoir& b) {
        const bool dispoA = a.statut == QLatin1String("disponible");
        const bool dispoB = b.statut == QLatin1String("disponible");
        if (dispoA != dispoB)
            return dispoA;
        // The comparison must stay strict: with >= two equal dates would each come before the
        // other, which breaks the ordering that std::stable_sort requires.
        return a.dateCreation.value_or(sansDate) > b.dateCreation.value_or(sansDate);
    });
    return avoirs;
}

// Creates a wrapped, styled label. The caller places it in a layout.
QLabel* texte(const QString& contenu, const QString& nom, const StyleTexte& style, QWidget* parent)
{
    auto* l = new QLabel(contenu, parent);
    l->setObjectName(nom);
    l->setWordWrap(true);
    // Lets clicks pass through the label to the widget below. Without it, a click on the text of a
    // credit note or contract row would land on the label and not on the clickable card.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    appliquerStyleTexte(l, style);
    return l;
}

// Empties the section's list, keeping its title (the layout's first item).
void viderSection(QVBoxLayout* colonne)
{
    // Taking index 1 repeatedly works because the remaining items move down after each removal.
    // Index 0 holds the title that nouvelleSection put there.
    while (colonne->count() > 1) {
        QLayoutItem* element = colonne->takeAt(1);
        // A layout item does not own its widget, so deleting the item alone would leave the old
        // row on screen. The widget goes through deleteLater, which waits for the event loop and
        // so spares a row whose own click handler may still be running.
        if (QWidget* w = element->widget())
            w->deleteLater();
        delete element;
    }
}

// Creates a section and hands back two things: the widget as the result and its layout through
// colonne. The title is added first, and viderSection relies on that position when it clears the
// rows below.
QWidget* nouvelleSection(const QString& nom, const QString& titre, QWidget* parent, QVBoxLayout*& colonne)
{
    auto* section = new QWidget(parent);
    section->setObjectName(nom);
    colonne = new QVBoxLayout(section);
    colonne->setContentsMargins(0, 8, 0, 0);
    colonne->setSpacing(8);
    colonne->addWidget(texte(titre, QStringLiteral("titreSection"),
                             AppTextStyles::texteCourant().avecGraisse(QFont::Bold), section));
    return section;
}
} // namespace

// An id takes precedence over a prefill: when both are given, the prefill is dropped, so the rest
// of the class can take m_prefill as a sign of a new file. The test reads m_clientId after it has
// been moved into, which works because the header declares it before m_prefill.
CreateClientScreen::CreateClientScreen(Conteneur& conteneur,
                                       std::optional<QString> clientId,
                                       std::optional<ClientPrefillDemandeCatalogue> prefill,
                                       QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_clientId(std::move(clientId))
    , m_prefill(m_clientId ? std::nullopt : std::move(prefill))
{
    setObjectName(QStringLiteral("createClientScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    m_barre = new BarreApplication(QStringLiteral("Client"), this);
    colonne->addWidget(m_barre);
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);

    // The phone field takes its number when it is constructed, so the prefilled number must
    // already be in m_telephone before construireFormulaire runs.
    if (m_prefill)
        m_telephone = m_prefill->telephone.value_or(QString());
    if (m_clientId) {
        // The constructor's parameter hides the method of the same name, hence this->conteneur().
        if (const std::optional<QString> boutique = this->conteneur().lire(activeBoutiqueIdProvider))
            lancerDetache(charger(*boutique), this);
    } else {
        // A new file has nothing to read, so the form does not wait behind the spinner.
        m_chargement = false;
    }
    // The observation is kept because charger asks it for a rebuild once the file has been read.
    m_vue = &partie([this](Lecteur& l) { construire(l); });
}

CreateClientScreen::~CreateClientScreen() = default;

// Takes the first value of the client's flow and no later one, so a change made elsewhere does not
// overwrite what the user is typing. The result goes into the members that construireFormulaire
// reads, then a rebuild replaces the spinner.
QCoro::Task<> CreateClientScreen::charger(QString boutiqueId)
{
    // The screen can be closed while the read is pending. The pointer then becomes null, and the
    // test after the wait keeps the coroutine from touching members of a destroyed object.
    QPointer<CreateClientScreen> moi(this);
    std::optional<AppClient> client;
    try {
        const Flux<std::optional<AppClient>> flux =
            conteneur().lire(clientRepositoryProvider)->ecouterClientUnique(boutiqueId, *m_clientId);
        client = co_await flux.premier();
    } catch (...) {
        qDebug().noquote().nospace() << QStringLiteral("Lecture de la fiche client impossible : ")
                                     << descriptionEchec(std::current_exception());
    }
    if (!moi)
        co_return;
    if (client) {
        // m_client keeps the file as it was read, while phone, birth date and status are copied
        // into members that the user's edits change. verifierLiaisonCompte needs both states to
        // tell whether the phone has changed.
        m_client = client;
        m_telephone = client->telephone.value_or(QString());
        m_dateNaissance = client->dateNaissance;
        m_statut = client->statut;
    }
    // The flag must drop before the rebuild, because construire tests it first and would otherwise
    // put the spinner back.
    m_chargement = false;
    m_vue->reconstruire();
}

// Finds the bar's label by its object name, so it depends on BarreApplication containing a QLabel
// named "titreBarre". The result is used without a test.
void CreateClientScreen::definirTitre(const QString& titre)
{
    m_barre->findChild<QLabel*>(QStringLiteral("titreBarre"))->setText(titre);
}

// Puts another widget in the body zone. The form is only hidden when it gives way, which preserves
// its fields and their contents, while a spinner or a message is removed and destroyed.
void CreateClientScreen::remplacerCorps(QWidget* corps)
{
    // A rebuild that ends on the form again passes the same widget, and there is nothing to swap.
    if (m_corps == corps)
        return;
    if (m_corps && m_corps == m_formulaire)
        m_formulaire->hide();
    if (m_corps && m_corps != m_formulaire) {
        m_zoneCorps->removeWidget(m_corps);
        m_corps->deleteLater();
    }
    m_corps = corps;
    // A form that was hidden is still in the layout, so it must not be added a second time. New
    // widgets are not there yet and give -1.
    if (m_zoneCorps->indexOf(corps) < 0)
        m_zoneCorps->addWidget(corps, 1);
    // Needed for a form hidden by an earlier swap, and for a widget created after its parent was
    // already on screen, since Qt leaves both invisible until they are shown.
    corps->show();
}

// Chooses the body from the state, in a fixed order: still loading, no permission, the walk-in
// client, then the form. Each branch also sets the title, because the previous one may have left
// another.
void CreateClientScreen::construire(Lecteur& l)
{
    // The three providers are watched before the first return, so that they are observed whichever
    // branch ends the method.
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    if (m_chargement || !permissions.aDonnee() || !boutique) {
        definirTitre(QStringLiteral("Client"));
        remplacerCorps(pageChargement(this));
        return;
    }
    // Without a current profile the account type is passed as absent, and the decision is left to
    // aLaPermission.
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    if (!aLaPermission(QStringLiteral("creer_modifier_client"), QStringLiteral("clients"),
                       *permissions.valeur(), type)) {
        definirTitre(QStringLiteral("Client"));
        remplacerCorps(
            texteCentreEcran(QStringLiteral("— Accès restreint —"), QStringLiteral("accesRestreint"), this));
        return;
    }
    // Tested after the permission, so a user without the right sees the access message even for
    // this file.
    if (m_client && m_client->estClientDivers) {
        definirTitre(QStringLiteral("Client"));
        remplacerCorps(texteCentreEcran(QStringLiteral("Le client \"Divers\" ne peut pas être modifié."),
                                        QStringLiteral("texteClientDivers"), this));
        return;
    }
    definirTitre(m_clientId ? QStringLiteral("Modifier le client") : QStringLiteral("Nouveau client"));
    // Built at the first pass that gets this far, which is after the read has ended, so m_client
    // is settled by then. Later passes reuse the widget, since building it again would lose the
    // user's input.
    if (!m_formulaire)
        m_formulaire = construireFormulaire();
    remplacerCorps(m_formulaire);
}

// Builds the fields and fills them from the prefill or from the file read. It must run once the
// loading is over, because it copies values and does not follow later changes of m_client. It also
// sets the field pointers that enregistrer and definirEnregistrement use without testing them.
QWidget* CreateClientScreen::construireFormulaire()
{
    const ColonneDefilante c = colonneDefilante(this, 24, 12);
    QWidget* contenu = c.contenu;
    QVBoxLayout* colonne = c.colonne;
    // For a new file f refers to this empty client, so the code below can read f without testing
    // m_client each time. It must stay declared before f and live as long.
    const AppClient vide;
    const AppClient& f = m_client ? *m_client : vide;

    if (f.qrCode) {
        auto* qr = new QLabel(contenu);
        qr->setObjectName(QStringLiteral("imageQrCode"));
        qr->setPixmap(QPixmap::fromImage(imageCodeQr(*f.qrCode, 5)));
        colonne->addWidget(qr, 0, Qt::AlignHCenter);
        colonne->addWidget(texte(QStringLiteral("QR code du client"), QStringLiteral("legendeQrCode"),
                                 AppTextStyles::texteLeger(), contenu),
                           0, Qt::AlignHCenter);
    }
    m_nom = champ(QStringLiteral("champNom"), QStringLiteral("Nom"), QString(), contenu, colonne);
    m_prenom = champ(QStringLiteral("champPrenom"), QStringLiteral("Prénom"), QStringLiteral("Optionnel"),
                     contenu, colonne);
    // The first country of the list is the field's starting country, so the list must not be
    // empty.
    m_champTelephone = new AppPhoneField(AppCountry::liste().front(), m_telephone, contenu);
    m_champTelephone->setObjectName(QStringLiteral("champTelephone"));
    // Mirrors the number into m_telephone at each change, and saving reads that member, not the
    // field.
    connect(m_champTelephone, &AppPhoneField::numeroModifie, this,
            [this](const QString& numero) { m_telephone = numero; });
    colonne->addWidget(m_champTelephone);

    auto* ouvrir = new QToolButton(contenu);
    ouvrir->setObjectName(QStringLiteral("sectionInfos"));
    ouvrir->setText(QStringLiteral("Informations complémentaires"));
    ouvrir->setCheckable(true);
    ouvrir->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ouvrir->setAutoRaise(true);
    colonne->addWidget(ouvrir, 0, Qt::AlignLeft);
    auto* infos = new QWidget(contenu);
    auto* colonneInfos = new QVBoxLayout(infos);
    colonneInfos->setContentsMargins(0, 0, 0, 0);
    colonneInfos->setSpacing(12);
    m_email = champ(QStringLiteral("champEmail"), QStringLiteral("Email"), QStringLiteral("Optionnel"), infos,
                    colonneInfos);
    m_boutonDate = new QPushButton(infos);
    m_boutonDate->setObjectName(QStringLiteral("boutonDateNaissance"));
    connect(m_boutonDate, &QPushButton::clicked, this,
            [this] { lancerDetache(choisirDateNaissance(), this); });
    colonneInfos->addWidget(m_boutonDate, 0, Qt::AlignLeft);
    m_adresse = champ(QStringLiteral("champAdresse"), QStringLiteral("Adresse"), QStringLiteral("Optionnel"),
                      infos, colonneInfos);
    m_notes = champ(QStringLiteral("champNotes"), QStringLiteral("Notes"), QStringLiteral("Optionnel"), infos,
                    colonneInfos);
    // Only an existing file has a status box. For a new one m_choixStatut stays null, which
    // definirEnregistrement has to allow for.
    if (m_clientId) {
        colonneInfos->addWidget(texte(QStringLiteral("Statut"), QStringLiteral("libelleStatut"),
                                      AppTextStyles::texteCourant(), infos));
        m_choixStatut = new QComboBox(infos);
        m_choixStatut->setObjectName(QStringLiteral("choixStatut"));
        m_choixStatut->addItem(QStringLiteral("Actif"), QStringLiteral("actif"));
        m_choixStatut->addItem(QStringLiteral("Inactif"), QStringLiteral("inactif"));
        m_choixStatut->addItem(QStringLiteral("Bloqué"), QStringLiteral("bloque"));
        // Looks the stored code up among the item data, not the labels: "bloque" gives index 2. An
        // unknown code gives -1 and leaves m_statut as it was read.
        const int rang = m_choixStatut->findData(m_statut);
        if (rang >= 0)
            m_choixStatut->setCurrentIndex(rang);
        // Connected after the initial selection, so that setting the stored status does not count
        // as a choice by the user.
        connect(m_choixStatut, &QComboBox::currentIndexChanged, this,
                [this] { m_statut = m_choixStatut->currentData().toString(); });
        colonneInfos->addWidget(m_choixStatut, 0, Qt::AlignLeft);
    }
    colonne->addWidget(infos);
    // Keeps the arrow and the visibility of the extra fields in step. It captures the two widgets
    // by pointer, and both share the same parent as the rest of the form.
    const auto plier = [ouvrir, infos](bool ouvert) {
        infos->setVisible(ouvert);
        ouvrir->setArrowType(ouvert ? Qt::DownArrow : Qt::RightArrow);
    };
    connect(ouvrir, &QToolButton::toggled, this, plier);
    ouvrir->setChecked(m_prefill.has_value());
    // Called directly because setChecked emits toggled only when the state changes. Without a
    // prefill the button is already unchecked, no signal comes, and the extra fields would stay
    // open.
    plier(m_prefill.has_value());

    if (m_prefill) {
        // A catalogue request fills the name and email here. Its phone has already reached the
        // phone field through m_telephone.
        m_nom->definirTexte(m_prefill->nom);
        m_email->definirTexte(m_prefill->email.value_or(QString()));
    } else if (m_client) {
        m_nom->definirTexte(f.nom);
        m_prenom->definirTexte(f.prenom.value_or(QString()));
        m_email->definirTexte(f.email.value_or(QString()));
        m_adresse->definirTexte(f.adresse.value_or(QString()));
        m_notes->definirTexte(f.notes.value_or(QString()));
    }
    // Gives the date button its first text, so it must come after the button has been created.
    afficherDateNaissance();

    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, contenu);
    colonne->addWidget(m_erreur);
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    // Both sections query by client id and by boutique, so they need the two values. The boutique
    // is read once here, not watched.
    if (m_clientId && boutique) {
        colonne->addWidget(sectionAvoirs(*boutique));
        colonne->addWidget(sectionContrats(*boutique));
    }
    m_action = new BoutonOuProgression(
        m_clientId ? QStringLiteral("Enregistrer les modifications") : QStringLiteral("Créer le client"),
        [this] { lancerDetache(enregistrer(), this); }, contenu);
    colonne->addWidget(m_action);
    // Takes up the leftover height, so that the fields stay together at the top of a tall window.
    colonne->addStretch(1);
    return c.zone;
}

// Subscribes to the client's credit notes and redraws the whole list at each update: the total of
// the available ones, then a row per note that opens its page. The subscription is held in
// m_avoirs.
QWidget* CreateClientScreen::sectionAvoirs(const QString& boutiqueId)
{
    QVBoxLayout* colonne = nullptr;
    QWidget* section =
        nouvelleSection(QStringLiteral("sectionAvoirs"), QStringLiteral("Avoirs"), this, colonne);
    // An update can arrive after the section is gone. The guarded pointer covers colonne too,
    // since that raw layout pointer belongs to the section and dies with it.
    QPointer<QWidget> suivi(section);
    const auto montrer = [this, suivi, colonne](const QList<AppAvoir>& recus) {
        if (!suivi)
            return;
        viderSection(colonne);
        if (recus.isEmpty()) {
            colonne->addWidget(texte(QStringLiteral("Aucun avoir pour ce client."),
                                     QStringLiteral("aucunAvoir"), AppTextStyles::texteLeger(), suivi));
            return;
        }
        // Adds up only the available notes: 10.00 and 5.50 available with 20.00 used gives
        // "15.50". If every note is used, the line still appears, with "0.00".
        double disponible = 0;
        for (const AppAvoir& a : recus)
            if (a.statut == QLatin1String("disponible"))
                disponible += a.montantEnc.versReel();
        QLabel* total = texte(QStringLiteral("Total disponible : ") + deuxDecimales(disponible),
                              QStringLiteral("totalAvoirs"),
                              AppTextStyles::texteCourant().avecGraisse(QFont::Bold), suivi);
        total->setStyleSheet(
            QStringLiteral("background: #DCFCE7; color: #15803D; border-radius: 8px; padding: 8px;"));
        colonne->addWidget(total);
        for (const AppAvoir& avoir : trierAvoirs(recus)) {
            // Any status other than "disponible" is shown as used, in grey.
            const bool dispo = avoir.statut == QLatin1String("disponible");
            const QString etat = dispo ? QStringLiteral("Disponible") : QStringLiteral("Utilisé");
            // The click handler runs long after the loop, so it captures a copy of the id and not
            // the loop's reference.
            const QString id = avoir.id;
            auto* ligne = new CarteCliquable(
                [this, id] { conteneur().lire(appRouterProvider)->push(QStringLiteral("/avoirs/") + id); },
                suivi);
            ligne->setObjectName(QStringLiteral("ligneAvoir"));
            // The rows share one object name, so the id in the accessible name tells them apart.
            ligne->setAccessibleName(id);
            auto* disposition = new QHBoxLayout(ligne);
            auto* textes = new QVBoxLayout;
            textes->addWidget(texte(deuxDecimales(avoir.montantEnc.versReel()),
                                    QStringLiteral("montantAvoir"),
                                    AppTextStyles::texteCourant().avecGraisse(QFont::Medium), ligne));
            QLabel* sous = texte(etat, QStringLiteral("etatAvoir"), AppTextStyles::texteLeger(), ligne);
            sous->setStyleSheet(
                QStringLiteral("color: %1;").arg(QColor(dispo ? CouleursApp::succes : gris).name()));
            textes->addWidget(sous);
            disposition->addLayout(textes, 1);
            disposition->addWidget(
                pastilleCarte(etat, QStringLiteral("badgeAvoir"), dispo ? CouleursApp::succes : gris, ligne));
            colonne->addWidget(ligne);
        }
    };
    // An error is only logged, and the rows already drawn stay as they are.
    m_avoirs = conteneur()
                   .lire(venteRepositoryProvider)
                   ->ecouterAvoirsDuClient(boutiqueId, *m_clientId)
                   .ecouter(montrer, [](std::exception_ptr e) {
                       qDebug().noquote().nospace()
                           << QStringLiteral("Avoirs du client illisibles : ") << descriptionEchec(e);
                   });
    return section;
}

// Works like sectionAvoirs but keeps the order in which the contracts arrive and shows no total.
// The subscription is held in m_contrats.
QWidget* CreateClientScreen::sectionContrats(const QString& boutiqueId)
{
    QVBoxLayout* colonne = nullptr;
    QWidget* section =
        nouvelleSection(QStringLiteral("sectionContrats"), QStringLiteral("Contrats"), this, colonne);
    // Guards both the section and its layout against an update that comes after they are
    // destroyed.
    QPointer<QWidget> suivi(section);
    const auto montrer = [this, suivi, colonne](const QList<AppContrat>& contrats) {
        if (!suivi)
            return;
        viderSection(colonne);
        if (contrats.isEmpty()) {
            colonne->addWidget(texte(QStringLiteral("Aucun contrat pour ce client."),
                                     QStringLiteral("aucunContrat"), AppTextStyles::texteLeger(), suivi));
            return;
        }
        for (const AppContrat& contrat : contrats) {
            const QString id = contrat.id;
            auto* ligne = new CarteCliquable(
                [this, id] { conteneur().lire(appRouterProvider)->push(QStringLiteral("/contrats/") + id); },
                suivi);
            ligne->setObjectName(QStringLiteral("ligneContrat"));
            ligne->setAccessibleName(id);
            auto* textes = new QVBoxLayout(ligne);
            textes->addWidget(texte(contrat.modeleNom, QStringLiteral("nomContrat"),
                                    AppTextStyles::texteCourant().avecGraisse(QFont::Medium), ligne));
            // The whole contract is passed, not just a status field, because the label is worked
            // out from the contract.
            textes->addWidget(texte(libelleStatutContrat(contrat), QStringLiteral("etatContrat"),
                                    AppTextStyles::texteLeger(), ligne));
            colonne->addWidget(ligne);
        }
    };
    m_contrats = conteneur()
                     .lire(contratRepositoryProvider)
                     ->ecouterContratsDuClient(boutiqueId, *m_clientId)
                     .ecouter(montrer, [](std::exception_ptr e) {
                         qDebug().noquote().nospace()
                             << QStringLiteral("Contrats du client illisibles : ") << descriptionEchec(e);
                     });
    return section;
}

// Copies m_dateNaissance into the button's text and must be called after each change of that
// member. Day and month are not padded: 5 March 1990 gives "Né(e) le 5/3/1990".
void CreateClientScreen::afficherDateNaissance()
{
    if (!m_dateNaissance) {
        m_boutonDate->setText(QStringLiteral("Date de naissance (optionnel)"));
        return;
    }
    const QDate d = m_dateNaissance->date();
    m_boutonDate->setText(QStringLiteral("Né(e) le %1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year()));
}

// Opens the date dialogue and waits for the answer. It starts on the current birth date, or on 1
// January 1990 if there is none, and accepts dates from 1 January 1920 up to today as given by the
// application's clock.
QCoro::Task<> CreateClientScreen::choisirDateNaissance()
{
    QPointer<CreateClientScreen> moi(this);
    const QDate initiale = m_dateNaissance ? m_dateNaissance->date() : QDate(1990, 1, 1);
    QPointer<DialogueDate> dialogue = new DialogueDate(
        initiale, QDate(1920, 1, 1), conteneur().lire(horlogeProvider)->maintenantDateTime().date(), this);
    const int resultat = co_await ouvrirEtAttendre(dialogue.data());
    // The dialogue is a child of this screen, so closing the screen while it is open destroys
    // both.
    if (!moi || !dialogue)
        co_return;
    // Deletion is deferred to the event loop, so the date can still be read below, provided that
    // nothing is awaited in between.
    dialogue->deleteLater();
    // Cancelling keeps the earlier date, or its absence.
    if (resultat != QDialog::Accepted)
        co_return;
    m_dateNaissance = QDateTime(dialogue->date(), QTime(0, 0));
    afficherDateNaissance();
}

// Locks or unlocks the inputs around a save, so that the user cannot change values that have
// already been collected. enregistrer passes it to enregistrerFiche as a callback, and it needs
// the form to be built.
void CreateClientScreen::definirEnregistrement(bool enCours)
{
    m_enregistrement = enCours;
    for (AppTextField* c : {m_nom, m_prenom, m_email, m_adresse, m_notes})
        c->setEnabled(!enCours);
    m_champTelephone->setEnabled(!enCours);
    m_boutonDate->setEnabled(!enCours);
    if (m_choixStatut)
        m_choixStatut->setEnabled(!enCours);
    m_action->definirOccupe(enCours);
}

// Collects the input, defines the write and lets enregistrerFiche run it with the name check, the
// busy state and the error line. On success it shows a message and leaves the form in one of three
// ways: back after an edit, signal and back after a catalogue request, or on to the new file's
// page.
QCoro::Task<> CreateClientScreen::enregistrer()
{
    Conteneur& c = conteneur();
    // The success message is attached to the window and not to this screen, which is about to be
    // closed. The guarded pointer covers a window that went away during the write.
    QPointer<QWidget> fenetre(window());
    // The name is missing on purpose here: the write callback receives it as an argument and adds
    // it to its own copy.
    const SaisieClient champs{.prenom = optionnel(m_prenom->texte()),
                              .email = optionnel(m_email->texte()),
                              .telephone = optionnel(m_telephone),
                              .dateNaissance = m_dateNaissance,
                              .adresse = optionnel(m_adresse->texte()),
                              .notes = optionnel(m_notes->texte())};
    const std::shared_ptr<ClientRepository> depot = c.lire(clientRepositoryProvider);
    const std::shared_ptr<SessionCaisseRepository> caisse = c.lire(sessionCaisseRepositoryProvider);
    // Source and reference record that the file comes from a catalogue request. They go only to
    // creerClient, since an existing file has no prefill.
    const std::optional<QString> source =
        m_prefill ? std::optional<QString>(QStringLiteral("catalogue_public")) : std::nullopt;
    const std::optional<QString> reference =
        m_prefill ? std::optional<QString>(m_prefill->reference) : std::nullopt;
    QString nouvelId;
    // The values are copied into the callback, so it does not read members after a wait. nouvelId
    // is the exception: it is captured by reference to bring the id out, which holds because
    // enregistrer waits for the write before it leaves its scope.
    const auto ecrire = [=, &nouvelId, clientId = m_clientId, statut = m_statut,
                         modification = m_client ? m_client->modifTimestamp : std::nullopt,
                         moi = QPointer<CreateClientScreen>(this)](QString nom,
                                                                   AuteurFiche auteur) -> QCoro::Task<> {
        // Works on a copy because the repository call takes the input by move, while the phone in
        // champs is still needed afterwards.
        SaisieClient saisie = champs;
        saisie.nom = nom;
        if (clientId) {
            co_await depot->modifierClient(auteur.uid, auteur.boutique, *clientId, std::move(saisie), statut,
                                           modification);
            // The account question comes after the update has gone through, and only if the screen
            // is still open. It is awaited as part of the write, so the success message follows
            // the answer.
            if (moi)
                co_await moi->verifierLiaisonCompte(auteur.boutique, champs.telephone.value_or(QString()));
        } else {
            // The boutique's current setting decides whether the new file is created with the QR
            // option, so it is read before the creation.
            const Flux<AppConfigIdentificationClient> flux =
                caisse->ecouterConfigIdentificationClient(auteur.boutique);
            const AppConfigIdentificationClient identification = co_await flux.premier();
            nouvelId = co_await depot->creerClient(auteur.uid, auteur.boutique, std::move(saisie),
                                                   identification.qrActif, source, reference);
        }
    };
    QCoro::Task<bool> ecriture = enregistrerFiche(
        this, m_enregistrement, [this](bool enCours) { definirEnregistrement(enCours); }, m_erreur,
        m_nom->texte(), QStringLiteral("Le nom est obligatoire."), ecrire);
    // When the write does not succeed, the form stays open with its contents, without a success
    // message or navigation.
    if (!co_await std::move(ecriture))
        co_return;
    const std::shared_ptr<Routeur> routeur = c.lire(appRouterProvider);
    if (m_clientId) {
        if (fenetre)
            afficherMessage(fenetre, QStringLiteral("Client modifié."), BarreMessage::Genre::Succes, 3000);
        routeur->pop();
        co_return;
    }
    if (fenetre)
        afficherMessage(fenetre, QStringLiteral("Client créé."), BarreMessage::Genre::Succes, 3000);
    if (m_prefill) {
        // The signal goes out before the pop, while this screen is still there to send it.
        emit clientCree(nouvelId);
        routeur->pop();
        co_return;
    }
    // A new id "abc" leads to "/clients/abc".
    remplacer(*routeur, QStringLiteral("/clients/") + nouvelId);
}

// Offers to link the file to the client account of its new phone; a failure only goes to the debug log.
QCoro::Task<> CreateClientScreen::verifierLiaisonCompte(QString boutiqueId, QString telephone)
{
    // m_client still holds the phone from before the edit, since saving does not update it. An
    // empty or unchanged phone ends the check here, without a server call.
    const QString avant = m_client ? m_client->telephone.value_or(QString()) : QString();
    if (telephone.isEmpty() || telephone == avant)
        co_return;
    QPointer<CreateClientScreen> moi(this);
    // Copied before the first wait, because members may no longer be reachable after it.
    const QString clientId = *m_clientId;
    const std::optional<QString> compteActuel = m_client ? m_client->compteUid : std::nullopt;
    try {
        const Carte arguments{{QStringLiteral("boutiqueId"), Valeur(boutiqueId)},
                              {QStringLiteral("telephone"), Valeur(telephone)}};
        QCoro::Task<Carte> appel =
            AppelFonctionServeur::appeler(QStringLiteral("verifierCompteClientParTelephone"), arguments);
        const Carte reponse = co_await std::move(appel);
        const Valeur& compte = reponse.valeur(QStringLiteral("compteUid"));
        const QString compteUid = compte.estTexte() ? compte.versTexte() : QString();
        // Stops when the reply has no account, when the file is already linked to that account, or
        // when the screen has closed. An unlinked file has no compteActuel, and an empty optional
        // differs from any text, so it goes on to the question.
        if (reponse.valeur(QStringLiteral("existe")) != Valeur(true) || compteUid == compteActuel || !moi)
            co_return;
        const Valeur& nom = reponse.valeur(QStringLiteral("nomAffiche"));
        OptionsConfirmation options{
            .titre = QStringLiteral("Compte client existant"),
            .message = QStringLiteral("Ce numéro correspond au compte de ") +
                       (nom.estTexte() ? nom.versTexte() : QString()) +
                       QStringLiteral(". Lier cette fiche à ce compte ?"),
            .libelleConfirmer = QStringLiteral("Lier"),
            .libelleAnnuler = QStringLiteral("Ne pas lier"),
        };
        QCoro::Task<bool> question = demanderConfirmation(this, std::move(options));
        const bool lier = co_await std::move(question);
        if (!lier)
            co_return;
        // From the question onwards only local copies are used, so the link can be sent without
        // testing the screen again.
        const Carte lien{{QStringLiteral("boutiqueId"), Valeur(boutiqueId)},
                         {QStringLiteral("clientId"), Valeur(clientId)},
                         {QStringLiteral("compteUid"), Valeur(compteUid)}};
        QCoro::Task<Carte> liaison =
            AppelFonctionServeur::appeler(QStringLiteral("lierFicheClientExistant"), lien);
        co_await std::move(liaison);
    } catch (...) {
        // By now the update itself has been written. Ending the exception here keeps a failed
        // check from making the finished save look like a failure.
        qDebug().noquote().nospace() << QStringLiteral("Vérification de liaison compte client ignorée : ")
                                     << descriptionEchec(std::current_exception());
    }
}
