/*
 * Composes an appointment from a service, a client, an optional employee, a date, a time and a
 * duration, starting from free choice, a prepaid package line or a visitor's request. construire()
 * follows the shop, session and permissions; for a new shop it puts up the form at once and starts
 * charger(), which fills the lists and applies the preselections. The choices live in members, and
 * rafraichir() copies them to the widgets, so code that changes a member calls it afterwards. The
 * coroutines check through a QPointer that the screen still exists before they touch it again.
 */
#include "app/presentation/screens/agenda/create_rdv_screen.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/clients/client_repository.h"
#include "app/data/repositories/boutique/employe_repository.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/entities/lecture_champs.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/clients/client_repository_provider.h"
#include "app/presentation/screens/agenda/module_agenda.h"
#include "app/presentation/screens/agenda/textes_rdv.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/disposition/vider_disposition.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "app/presentation/widgets/ventes/dialogue_client_rapide.h"
#include "platform/cloud/utilisateur_cloud.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/values/json_texte.h"
#include "platform/values/texte_erreur.h"

namespace
{

// The duration of config_service's duree_execution_minutes, as its text; none when absent.
std::optional<QString> dureeDuService(const ArticlesTableData& service)
{
    // No configuration means no duration, and choisirService() then leaves the duration field
    // alone.
    if (!service.configServiceJson)
        return std::nullopt;
    try {
        const Valeur config = depuisJsonTexte(service.configServiceJson->toUtf8());
        // A configuration that isn't a map gives an empty value, which fails the number test
        // below. So does a duration stored as text: the number 45 is accepted, the string "45" is
        // not.
        const Valeur duree =
            config.estCarte() ? config.carte().valeur(QStringLiteral("duree_execution_minutes")) : Valeur();
        if (duree.estNombre())
            return formeTexte(duree);
    } catch (const Erreur&) {
    }
    return std::nullopt;
}

} // namespace

// The date and time are settled in order of growing priority: the current time, then dateHeure,
// then the date wished for in the request if it's near enough.
CreateRdvScreen::CreateRdvScreen(Conteneur& conteneur,
                                 std::optional<QDateTime> dateHeure,
                                 std::optional<AppLigneForfaitDisponible> ligneForfait,
                                 std::optional<RdvPrefillDemandeCatalogue> demande,
                                 QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_demande(std::move(demande))
    , m_ligneInitiale(std::move(ligneForfait))
{
    setObjectName(QStringLiteral("createRdvScreen"));
    AppTheme::fondEcran(*this);
    // A single reading of the clock gives both the default date and time and the bounds for the
    // request's date.
    const QDateTime maintenant = conteneur.lire(horlogeProvider)->maintenantDateTime();
    m_date = maintenant.date();
    // Built from hour and minute alone, which drops the seconds: 14:37:52 becomes 14:37. The two
    // other sources are cut the same way.
    m_heure = QTime(maintenant.time().hour(), maintenant.time().minute());
    if (dateHeure) {
        m_date = dateHeure->date();
        m_heure = QTime(dateHeure->time().hour(), dateHeure->time().minute());
    }
    // Being given a package line is enough to open the screen in package mode.
    m_modeForfait = m_ligneInitiale.has_value();
    // The wished date counts only if it lies strictly within 360 days of now, before or after. One
    // 400 days ahead is ignored: the date set above stays and the visitor hint remains off.
    if (m_demande && m_demande->dateHeureSouhaitee &&
        *m_demande->dateHeureSouhaitee > maintenant.addDays(-360) &&
        *m_demande->dateHeureSouhaitee < maintenant.addDays(360)) {
        // Converted before the date is taken, as the day itself can change: 22:30 UTC is 00:30 the
        // next day at UTC+2.
        const QDateTime souhaitee = m_demande->dateHeureSouhaitee->toLocalTime();
        m_date = souhaitee.date();
        m_heure = QTime(souhaitee.time().hour(), souhaitee.time().minute());
        m_indiceVisiteur = true;
    }
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Nouveau rendez-vous"), this));
    // The slot for the body, needed by construire(), which is registered just below.
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    partie([this](Lecteur& l) { construire(l); });
}

CreateRdvScreen::~CreateRdvScreen() = default;

void CreateRdvScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const EtatAsync<std::optional<UtilisateurCloud>> auth = l.watch(authStateProvider);
    // "Not read yet" and "nobody signed in" both end up as an empty uid.
    const std::optional<UtilisateurCloud> utilisateur = auth.valeur().value_or(std::nullopt);
    m_uid = utilisateur ? std::optional<QString>(utilisateur->uid) : std::nullopt;
    // The bar's label is found by its object name, which has to stay "titreBarre" for the
    // setText() calls below.
    QLabel* titre = findChild<QLabel*>(QStringLiteral("titreBarre"));
    const std::optional<bool> gerer = permissionStock(l, QStringLiteral("creer_gerer_rdv"), moduleAgenda);
    // While the permission is unknown the spinner shows. Forgetting the shop makes the pass that
    // brings the answer build the form and load the lists.
    if (!gerer) {
        m_boutique.reset();
        remplacerCorpsEcran(m_corps, pageChargement(this), m_zoneCorps);
        return;
    }
    // An unknown right counts as refused here, so client creation appears only once the right is
    // confirmed.
    m_creerClient = permissionStock(l, QStringLiteral("creer_modifier_client"), QStringLiteral("clients"))
                        .value_or(false);
    if (!*gerer) {
        titre->setText(QStringLiteral("Rendez-vous"));
        m_boutique.reset();
        remplacerCorpsEcran(m_corps, texteAccesRestreint(this), m_zoneCorps);
        return;
    }
    // Restores the title, which an earlier pass without the right may have changed to
    // "Rendez-vous".
    titre->setText(QStringLiteral("Nouveau rendez-vous"));
    if (!boutique) {
        m_boutique.reset();
        remplacerCorpsEcran(m_corps, pageChargement(this), m_zoneCorps);
        return;
    }
    // The form is built only for a shop other than the last one; a pass for the same shop just
    // refreshes and keeps what was typed. m_chargement is raised first so that the form, visible
    // before its lists arrive, starts out locked.
    if (m_boutique != boutique) {
        m_boutique = boutique;
        m_chargement = true;
        remplacerCorpsEcran(m_corps, formulaire(), m_zoneCorps);
        lancerDetache(charger(*boutique), this);
    }
    rafraichir();
}

// Reads services, clients and employees one after the other, taking the first value of each
// stream, and tests after each wait that the screen is still there.
QCoro::Task<> CreateRdvScreen::charger(QString boutiqueId)
{
    QPointer<CreateRdvScreen> moi(this);
    QCoro::Task<QList<ArticlesTableData>> articles =
        conteneur().lire(articleRepositoryProvider)->ecouterArticlesAdaptatif(boutiqueId).premier();
    const QList<ArticlesTableData> lusArticles = co_await std::move(articles);
    if (!moi)
        co_return;
    QCoro::Task<QList<ClientsTableData>> clients =
        conteneur().lire(clientRepositoryProvider)->ecouterClientsAdaptatif(boutiqueId).premier();
    const QList<ClientsTableData> lusClients = co_await std::move(clients);
    if (!moi)
        co_return;
    QCoro::Task<QList<AppEmploye>> employes =
        conteneur().lire(employeRepositoryProvider)->ecouterEmployesDeBoutique(boutiqueId).premier();
    const QList<AppEmploye> lusEmployes = co_await std::move(employes);
    if (!moi)
        co_return;
    // The members are written only after the last wait, so the three lists change together. Of the
    // articles, only those of type "service" and status "actif" can be booked.
    m_services.clear();
    for (const ArticlesTableData& a : lusArticles)
        if (a.type == QLatin1String("service") && a.statut == QLatin1String("actif"))
            m_services.append(a);
    // Same filter as in creerClient(): active clients without the estClientDivers flag.
    m_clients.clear();
    for (const ClientsTableData& c : lusClients)
        if (c.statut == QLatin1String("actif") && !c.estClientDivers)
            m_clients.append(c);
    m_employes = lusEmployes;
    // The request's service and client are looked up in the filtered lists, since either may have
    // been withdrawn since the request was made.
    bool serviceDeLaDemande = false;
    if (m_demande) {
        serviceDeLaDemande =
            std::any_of(m_services.begin(), m_services.end(),
                        [&](const ArticlesTableData& s) { return s.id == m_demande->serviceId; });
        // A service no longer on offer leaves the choice as it was and adds a warning.
        if (serviceDeLaDemande)
            m_serviceId = m_demande->serviceId;
        else
            m_avertissements << QStringLiteral(
                "Le service de la demande n'est plus disponible : choisissez un service.");
        // Checked independently of the service, so a request can keep its service and lose its
        // client, or produce both warnings.
        if (std::any_of(m_clients.begin(), m_clients.end(),
                        [&](const ClientsTableData& c) { return c.id == m_demande->clientId; }))
            m_clientId = m_demande->clientId;
        else
            m_avertissements << QStringLiteral(
                "La fiche client rattachée n'est pas active : choisissez un client.");
    }
    m_chargement = false;
    // m_serviceId is already set at this point; the call is for its other effect, copying the
    // service's duration into the field. It needs m_services to be filled.
    if (serviceDeLaDemande)
        choisirService(*m_serviceId);
    // The package line given to the constructor waits until the lists above are in place.
    if (m_ligneInitiale)
        selectionnerForfait(*m_ligneInitiale);
    rafraichir();
}

// Creates the widgets and points the members at them. Lists, selections, button texts and locks
// come from rafraichir(), which construire() calls right after.
QWidget* CreateRdvScreen::formulaire()
{
    auto* corps = new QWidget(this);
    auto* colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(16, 16, 16, 16);
    colonne->setSpacing(12);
    // A request brings its own service and client, so it gets no package switch; hence the test on
    // m_bascule in rafraichir().
    if (!m_demande) {
        m_bascule = new QCheckBox(QStringLiteral("Créer depuis un forfait prépayé"), corps);
        m_bascule->setObjectName(QStringLiteral("modeForfait"));
        // Set before the signal is connected, so the initial state doesn't set off
        // basculerModeForfait().
        m_bascule->setChecked(m_modeForfait);
        connect(m_bascule, &QCheckBox::toggled, this, [this](bool actif) { basculerModeForfait(actif); });
        colonne->addWidget(m_bascule);
    }
    // The packages and the warnings each get a container of their own, which rafraichir() can
    // empty and refill without disturbing the fixed fields.
    m_zoneForfaits = new QWidget(corps);
    m_colonneForfaits = new QVBoxLayout(m_zoneForfaits);
    m_colonneForfaits->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(m_zoneForfaits);
    m_zoneAvertissements = new QWidget(corps);
    m_colonneAvertissements = new QVBoxLayout(m_zoneAvertissements);
    m_colonneAvertissements->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(m_zoneAvertissements);

    m_choixService = new SearchSelectField(QStringLiteral("Service"), corps);
    m_choixService->setObjectName(QStringLiteral("champService"));
    // Goes through choisirService() because a service also brings a duration; the client and
    // employee pickers below only store an id.
    connect(m_choixService, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        choisirService(id);
        rafraichir();
    });
    colonne->addWidget(m_choixService);
    m_choixClient = new SearchSelectField(QStringLiteral("Client"), corps);
    m_choixClient->setObjectName(QStringLiteral("champClient"));
    connect(m_choixClient, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_clientId = id;
        rafraichir();
    });
    colonne->addWidget(m_choixClient);
    m_choixEmploye = new SearchSelectField(QStringLiteral("Collaborateur (optionnel)"), corps);
    m_choixEmploye->setObjectName(QStringLiteral("champCollaborateur"));
    m_choixEmploye->definirPlaceholder(QStringLiteral("Optionnel"));
    connect(m_choixEmploye, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_employeId = id;
        rafraichir();
    });
    colonne->addWidget(m_choixEmploye);

    auto* ligne = new QHBoxLayout;
    m_boutonDate = new QPushButton(corps);
    m_boutonDate->setObjectName(QStringLiteral("boutonDate"));
    m_boutonDate->setIcon(iconeApp(QStringLiteral("calendrier"), QColor(CouleursApp::primaire)));
    connect(m_boutonDate, &QPushButton::clicked, this, [this] { choisirDate(); });
    m_boutonHeure = new QPushButton(corps);
    m_boutonHeure->setObjectName(QStringLiteral("boutonHeure"));
    m_boutonHeure->setIcon(iconeApp(QStringLiteral("horloge"), QColor(CouleursApp::primaire)));
    connect(m_boutonHeure, &QPushButton::clicked, this, [this] { choisirHeure(); });
    ligne->addWidget(m_boutonDate, 1);
    ligne->addWidget(m_boutonHeure, 1);
    colonne->addLayout(ligne);
    m_indice = texteEcran(QStringLiteral("Date et heure souhaitées par le visiteur"),
                          QStringLiteral("indiceVisiteur"), AppTextStyles::texteLeger(), corps);
    colonne->addWidget(m_indice);
    m_duree = new AppTextField(QStringLiteral("Durée (minutes)"), corps);
    m_duree->setObjectName(QStringLiteral("champDuree"));
    // The starting duration, kept until a service with a numeric duration replaces it.
    m_duree->definirTexte(QStringLiteral("30"));
    colonne->addWidget(m_duree);
    m_texteErreur = texteEcran(QString(), QStringLiteral("erreurRdv"),
                               AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)), corps);
    colonne->addWidget(m_texteErreur);
    colonne->addStretch(1);
    m_bouton = new PrimaryButton(
        QStringLiteral("Créer le rendez-vous"), [this] { enregistrer(); }, corps);
    m_bouton->setObjectName(QStringLiteral("creerRdv"));
    colonne->addWidget(m_bouton);
    m_indicateurEnregistrement = indicateurProgression(corps, QStringLiteral("enregistrementRdv"));
    colonne->addWidget(m_indicateurEnregistrement, 0, Qt::AlignCenter);
    return corps;
}

// Copies the whole state to the widgets. It can be called at any time; without a form it returns
// at once.
void CreateRdvScreen::rafraichir()
{
    if (!m_choixService)
        return;
    // The fields are locked during both the load and the save, the package switch only during the
    // save.
    const bool libre = !m_enregistrement && !m_chargement;
    if (m_bascule)
        m_bascule->setEnabled(!m_enregistrement);

    // This zone is rebuilt on each pass and shows one of three things: an indicator, a text saying
    // there's no package, or the picker.
    viderDisposition(m_colonneForfaits);
    m_zoneForfaits->setVisible(m_modeForfait);
    if (m_modeForfait) {
        if (m_chargementForfaits) {
            m_colonneForfaits->addWidget(
                indicateurProgression(m_zoneForfaits, QStringLiteral("chargementForfaits")));
        } else if (m_forfaits.isEmpty() && !m_forfait) {
            // Reached only when no package is chosen either, as a chosen one has to be shown even
            // with an empty list. m_limiteForfaits selects the text that admits the search stopped
            // at the 100 latest sales.
            const QString texte =
                m_limiteForfaits
                    ? QStringLiteral(
                          "Aucun forfait disponible parmi les 100 ventes à forfait les plus récentes.")
                    : QStringLiteral("Aucun forfait avec un solde de séances disponible.");
            m_colonneForfaits->addWidget(texteEcran(texte, QStringLiteral("aucunForfait"),
                                                    AppTextStyles::texteLeger(), m_zoneForfaits));
        } else {
            auto* choix = new SearchSelectField(QStringLiteral("Forfait prépayé"), m_zoneForfaits);
            choix->setObjectName(QStringLiteral("champForfait"));
            // A label reads for example "Massage — 3/10 séances restantes". Passing the three
            // values to one arg() call fills them in a single pass, so a "%2" inside a package
            // name stays as it is.
            QList<SearchSelectItem> items;
            for (const AppLigneForfaitDisponible& f : m_forfaits)
                items.append({f.cle(), QStringLiteral("%1 — %2/%3 séances restantes")
                                           .arg(f.nomArticle, formeTexte(f.seancesRestantes.versValeur()),
                                                formeTexte(f.nombreSeances.versValeur()))});
            // The chosen package may be absent from the list; it's then added under its name
            // alone, so that the selected key has an entry to match.
            if (m_forfait &&
                std::none_of(m_forfaits.begin(), m_forfaits.end(),
                             [&](const AppLigneForfaitDisponible& f) { return f.cle() == m_forfait->cle(); }))
                items.append({m_forfait->cle(), m_forfait->nomArticle, false});
            choix->definirItems(items);
            choix->definirIdSelectionne(m_forfait ? std::optional(m_forfait->cle()) : std::nullopt);
            choix->setEnabled(libre);
            // The picker gives back only a key, so the line is searched for in m_forfaits. The
            // entry added above isn't in that list, and picking it again leaves the choice
            // unchanged.
            connect(choix, &SearchSelectField::idChoisi, this, [this](const QString& cle) {
                for (const AppLigneForfaitDisponible& f : m_forfaits)
                    if (f.cle() == cle)
                        selectionnerForfait(f);
                rafraichir();
            });
            m_colonneForfaits->addWidget(choix);
        }
    }

    viderDisposition(m_colonneAvertissements);
    for (const QString& a : m_avertissements) {
        QLabel* l = texteEcran(a, QStringLiteral("avertissementRdv"), AppTextStyles::texteCourant(),
                               m_zoneAvertissements);
        // Added to the existing style sheet rather than replacing it, which keeps the font style
        // set by texteEcran().
        l->setStyleSheet(l->styleSheet() + QStringLiteral(" background: #FEF3C7; border: 1px solid #F2B705;"
                                                          " border-radius: 8px; padding: 8px;"));
        m_colonneAvertissements->addWidget(l);
    }

    // The pickers are refilled from the members on each pass, so a choice made by charger() or
    // creerClient() shows just like one made by hand.
    QList<SearchSelectItem> services;
    for (const ArticlesTableData& s : m_services)
        services.append({s.id, s.nom});
    m_choixService->definirItems(services);
    m_choixService->definirIdSelectionne(m_serviceId);
    // In package mode the service and the client are locked; the employee, date, time and duration
    // stay free.
    m_choixService->setEnabled(libre && !m_modeForfait);
    QList<SearchSelectItem> clients;
    for (const ClientsTableData& c : m_clients)
        clients.append({c.id, c.nom});
    m_choixClient->definirItems(clients);
    m_choixClient->definirIdSelectionne(m_clientId);
    m_choixClient->setEnabled(libre && !m_modeForfait);
    // Creating a client from the picker needs the right and is off in package mode, where the
    // client is locked. An empty function withdraws an offer made by an earlier pass.
    if (m_creerClient && !m_modeForfait)
        m_choixClient->definirCreation([this](const QString& texte) { return creerClient(texte); },
                                       QStringLiteral("Créer un nouveau client"));
    else
        m_choixClient->definirCreation({}, QStringLiteral("Créer un nouveau client"));
    QList<SearchSelectItem> employes;
    for (const AppEmploye& e : m_employes)
        employes.append({e.id, e.nom});
    m_choixEmploye->definirItems(employes);
    m_choixEmploye->definirIdSelectionne(m_employeId);
    m_choixEmploye->setEnabled(libre);

    m_boutonDate->setText(texteJourRdv(m_date));
    // Follows the system's locale: the same half past two shows as 14:30 or 2:30 PM.
    m_boutonHeure->setText(QLocale::system().toString(m_heure, QLocale::ShortFormat));
    m_boutonDate->setEnabled(libre);
    m_boutonHeure->setEnabled(libre);
    m_indice->setVisible(m_indiceVisiteur);
    m_duree->setEnabled(libre);
    m_texteErreur->setText(m_erreur.value_or(QString()));
    m_texteErreur->setVisible(m_erreur.has_value());
    // During a save the button gives way to the indicator; during the load it stays visible but
    // can't be pressed.
    m_bouton->setVisible(!m_enregistrement);
    m_bouton->setEnabled(!m_chargement);
    m_indicateurEnregistrement->setVisible(m_enregistrement);
}

// Stores the service and takes over its duration. It doesn't refresh; its callers do so once
// they've finished their own changes.
void CreateRdvScreen::choisirService(const QString& id)
{
    m_serviceId = id;
    for (const ArticlesTableData& s : m_services)
        if (s.id == id) {
            // A service without a numeric duration leaves the field as it is, be it the starting
            // 30 or a value typed by hand.
            if (const std::optional<QString> duree = dureeDuService(s))
                m_duree->definirTexte(*duree);
            return;
        }
}

// Creates a client from the text typed in the picker and gives back its id, or nothing when the
// creation yields no client or fails.
QCoro::Task<std::optional<QString>> CreateRdvScreen::creerClient(QString texte)
{
    QPointer<CreateRdvScreen> moi(this);
    try {
        QCoro::Task<std::optional<QString>> creation = creerClientRapide(conteneur(), this, texte, false);
        const std::optional<QString> id = co_await std::move(creation);
        // Without an id there's nothing to select, and without the screen or a shop there's no
        // list to reload, so the result is passed on as it is.
        if (!moi || !id || !m_boutique)
            co_return id;
        // The clients are read again so that the new one is in m_clients before m_clientId refers
        // to it; the picker takes its entries from that list.
        QCoro::Task<QList<ClientsTableData>> lecture =
            conteneur().lire(clientRepositoryProvider)->ecouterClientsAdaptatif(*m_boutique).premier();
        const QList<ClientsTableData> clients = co_await std::move(lecture);
        if (!moi)
            co_return std::nullopt;
        m_clients.clear();
        for (const ClientsTableData& c : clients)
            if (c.statut == QLatin1String("actif") && !c.estClientDivers)
                m_clients.append(c);
        // Selected here as well as returned, so the refresh below already shows the new client.
        m_clientId = id;
        rafraichir();
        co_return id;
    } catch (...) {
        // A failure becomes the form's error text instead of leaving the coroutine as an
        // exception; the picker then gets an empty id from the last line.
        if (moi) {
            m_erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
            rafraichir();
        }
    }
    co_return std::nullopt;
}
