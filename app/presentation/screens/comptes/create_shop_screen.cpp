/*
 * Collects the details of a new shop, creates it, makes it the active one and opens the dashboard.
 * The country, currency and language the user picks are kept as optionals; while one is empty, a
 * default derived from the country stands in, and afficherChoix copies the result into the lists.
 * Countries, sectors and currencies arrive through subscriptions, so each delivery recomputes what
 * it affects. creerLaBoutique checks the input, locks the form, then waits on the server, and from
 * there on it must test that the screen still exists before touching it.
 */
#include "app/presentation/screens/comptes/create_shop_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/repositories/boutique/boutique_repository.h"
#include "app/data/repositories/boutique/document_boutique.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/data/repositories/reference/secteur_activite_repository.h"
#include "app/data/sources/contexte_application.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/pays/selection_pays.h"
#include "app/presentation/providers/boutique/boutique_repository_provider.h"
#include "app/presentation/providers/reference/devise_repository_provider.h"
#include "app/presentation/providers/reference/pays_providers.h"
#include "app/presentation/providers/reference/secteur_activite_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/boutique/deconnexion_ecran.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/libelle_champ.h"
#include "app/presentation/widgets/dialogues/dialogue_recherche.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/reference/catalogue_racine_field.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/cloud/joignabilite.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/values/texte_erreur.h"

namespace
{

// The combo box is a child of a wrapper that also holds its heading. The caller gets the box alone
// and can reach the wrapper through parentWidget(), as the currency field does.
QComboBox* liste(const QString& nom, const QString& titre, QWidget* parent, QVBoxLayout* colonne)
{
    auto* champ = new QWidget(parent);
    QLabel* entete = nullptr;
    QVBoxLayout* disposition = dispositionChamp(champ, titre, &entete);
    auto* boite = new QComboBox(champ);
    boite->setObjectName(nom);
    disposition->addWidget(boite);
    colonne->addWidget(champ);
    return boite;
}

AppTextField* champTexte(const QString& nom,
                         const QString& libelle,
                         const QString& indication,
                         QWidget* parent,
                         QVBoxLayout* colonne)
{
    auto* champ = new AppTextField(libelle, parent);
    champ->setObjectName(nom);
    champ->definirIndication(indication);
    colonne->addWidget(champ);
    return champ;
}

} // namespace

CreateShopScreen::CreateShopScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("createShopScreen"));
    // Must come before the findChild below, which looks for the bar among this screen's children.
    const ColonneDefilante page = ecranAvecBarre(this, QStringLiteral("Créer votre boutique"));
    // A user who can neither create nor join a shop can still leave: the clean sign-out.
    auto* barre = findChild<BarreApplication*>();
    auto* deconnexion = new QToolButton(barre);
    deconnexion->setObjectName(QStringLiteral("boutonDeconnexion"));
    deconnexion->setText(QStringLiteral("Se déconnecter"));
    deconnexion->setToolTip(QStringLiteral("Se déconnecter"));
    deconnexion->setIcon(iconeApp(QStringLiteral("deconnexion"), Qt::white));
    deconnexion->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    deconnexion->setStyleSheet(QStringLiteral("QToolButton { color: white; }"));
    deconnexion->setAutoRaise(true);
    // Inside the constructor the parameter conteneur hides the accessor of the same name, hence
    // this->conteneur().
    connect(deconnexion, &QToolButton::clicked, this,
            [this] { lancerDetache(deconnecterPuisAllerConnexion(&this->conteneur(), this), this); });
    barre->layout()->addWidget(deconnexion);
    QWidget* contenu = page.contenu;
    QVBoxLayout* colonne = page.colonne;

    auto* titre = new QLabel(QStringLiteral("Informations de la boutique"), contenu);
    appliquerStyleTexte(titre, AppTextStyles::titre());
    colonne->addWidget(titre);

    m_nom = champTexte(QStringLiteral("champNom"), QStringLiteral("Nom de la boutique"),
                       QStringLiteral("Ex : Boutique Marché Central"), contenu, colonne);
    m_secteur = new CatalogueRacineField(QStringLiteral("Secteur d'activité"),
                                         QStringLiteral("Rechercher un secteur..."), contenu);
    m_secteur->setObjectName(QStringLiteral("champSecteur"));
    // Until a sector is chosen m_secteurId stays empty, and creerLaBoutique refuses to go on. The
    // id is also handed back to the field, which does not share this member.
    connect(m_secteur, &CatalogueRacineField::secteurChoisi, this, [this](const QString& id) {
        m_secteurId = id;
        m_secteur->definirSecteurId(id);
    });
    colonne->addWidget(m_secteur);

    m_listePays = liste(QStringLiteral("listePays"), QStringLiteral("Pays"), contenu, colonne);
    // activated is emitted for a choice made by the user, not for setCurrentIndex, so the updates
    // made by afficherChoix do not come back here as choices.
    connect(m_listePays, &QComboBox::activated, this, [this](int index) {
        m_paysCode = m_listePays->itemData(index).toString();
        // A currency or language picked for the previous country is dropped, so both follow the
        // defaults of the new one. Someone who picked EUR and then changes country must pick EUR
        // again if it is not the default there.
        m_deviseCode.reset();
        m_langue.reset();
        afficherChoix();
    });

    m_region = champTexte(QStringLiteral("champRegion"), QStringLiteral("Région"),
                          QStringLiteral("Optionnel"), contenu, colonne);
    m_ville = champTexte(QStringLiteral("champVille"), QStringLiteral("Ville"), QStringLiteral("Optionnel"),
                         contenu, colonne);
    m_adresse = champTexte(QStringLiteral("champAdresse"), QStringLiteral("Adresse précise"),
                           QStringLiteral("Optionnel — rue, quartier..."), contenu, colonne);

    m_listeDevises = liste(QStringLiteral("listeDevises"), QStringLiteral("Devise"), contenu, colonne);
    // The thin progress bar stands in the list's place, which keeps the list's height.
    QWidget* champDevise = m_listeDevises->parentWidget();
    // The wrapper is read before this point because adding the list to the stack changes the
    // list's parent.
    m_placeDevises = new QStackedWidget(champDevise);
    // replaceWidget hands the old layout item to the caller, so it is deleted here; the list
    // itself is not deleted and moves into the stack on the next line.
    delete champDevise->layout()->replaceWidget(m_listeDevises, m_placeDevises);
    m_placeDevises->addWidget(m_listeDevises);
    // This page lets the 4 px bar sit centred in the full height of the stack. afficherChoix finds
    // the page as the bar's parentWidget(), so the bar must remain its direct child.
    auto* attenteDevises = new QWidget(m_placeDevises);
    auto* dispositionAttente = new QVBoxLayout(attenteDevises);
    dispositionAttente->setContentsMargins(0, 0, 0, 0);
    m_chargementDevises = new QProgressBar(attenteDevises);
    m_chargementDevises->setObjectName(QStringLiteral("chargementDevises"));
    m_chargementDevises->setRange(0, 0);
    m_chargementDevises->setTextVisible(false);
    m_chargementDevises->setMaximumHeight(4);
    dispositionAttente->addWidget(m_chargementDevises, 0, Qt::AlignVCenter);
    m_placeDevises->addWidget(attenteDevises);
    connect(m_listeDevises, &QComboBox::activated, this, [this](int index) {
        m_deviseCode = m_listeDevises->itemData(index).toString();
        afficherChoix();
    });

    m_listeLangues = liste(QStringLiteral("listeLangues"), QStringLiteral("Langue"), contenu, colonne);
    // The code stored as item data is what findData looks up and what goes into the new shop; the
    // label is for display alone.
    m_listeLangues->addItem(QStringLiteral("Français"), QStringLiteral("fr"));
    m_listeLangues->addItem(QStringLiteral("English"), QStringLiteral("en"));
    connect(m_listeLangues, &QComboBox::activated, this, [this](int index) {
        m_langue = m_listeLangues->itemData(index).toString();
        afficherChoix();
    });

    m_codeParrainage =
        champTexte(QStringLiteral("champCodeParrainage"), QStringLiteral("Code de parrainage"),
                   QStringLiteral("Optionnel — fourni par votre dealer ou une boutique"), contenu, colonne);

    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, contenu);
    colonne->addWidget(m_erreur);
    m_action = new BoutonOuProgression(
        QStringLiteral("Créer ma boutique"), [this] { lancerDetache(creerLaBoutique(), this); }, contenu);
    colonne->addWidget(m_action);
    colonne->addStretch(1);

    // Subscribed once all the lists exist, because the callback ends in afficherChoix, which
    // touches the three lists and the currency stack.
    observer(paysActifsProvider, [this](const QList<AppPays>& pays) {
        m_pays = pays;
        // Clearing and refilling move the current index, which would emit change signals for
        // passing states. The blocker inside afficherChoix restores the state it found, so signals
        // stay blocked until this one ends.
        const QSignalBlocker bloqueur(m_listePays);
        m_listePays->clear();
        for (const AppPays& p : pays)
            m_listePays->addItem(p.nom, p.code);
        afficherChoix();
    });

    // The two stream callbacks hold a guarded pointer instead of this, and do nothing once the
    // screen is destroyed.
    QPointer<CreateShopScreen> moi(this);
    m_secteurs = conteneur.lire(secteurActiviteRepositoryProvider)
                     ->ecouterSecteurs()
                     .ecouter([moi](const QList<AppSecteurActivite>& secteurs) {
                         if (!moi)
                             return;
                         // Only active sectors are offered, in the order received.
                         QList<AppSecteurActivite> actifs;
                         for (const AppSecteurActivite& s : secteurs)
                             if (s.actif)
                                 actifs.append(s);
                         moi->m_secteur->definirSecteurs(actifs);
                     });
    m_devises = conteneur.lire(deviseRepositoryProvider)
                    ->ecouterDevises()
                    .ecouter([moi](const QList<AppDevise>& devises) {
                        if (!moi)
                            return;
                        // The list keeps the order received, which decides the fallback in
                        // deviseEffective; the set holds the same codes for quick lookup. Both are
                        // refilled together so that they always agree.
                        moi->m_devisesActives.clear();
                        moi->m_codesDevisesActives.clear();
                        for (const AppDevise& d : devises) {
                            if (d.actif) {
                                moi->m_devisesActives.append(d);
                                moi->m_codesDevisesActives.insert(d.code);
                            }
                        }
                        const QSignalBlocker bloqueur(moi->m_listeDevises);
                        moi->m_listeDevises->clear();
                        // The label joins code and name while the data is the bare code: an entry
                        // shown as "XOF — Franc CFA" is found under "XOF".
                        for (const AppDevise& d : std::as_const(moi->m_devisesActives))
                            moi->m_listeDevises->addItem(d.code + QStringLiteral(" — ") + d.nom, d.code);
                        moi->afficherChoix();
                    });
    // Sets a coherent first state even if no stream has delivered yet: without an active currency,
    // the progress bar takes the place of the list.
    afficherChoix();
}

// Passes an empty code when the user has picked nothing. The leading :: is required, since this
// method hides the free function of the same name and would otherwise be the one looked up.
std::optional<AppPays> CreateShopScreen::paysEffectif() const
{
    return ::paysEffectif(m_pays, m_paysCode.value_or(QString()));
}

// The user's pick wins; otherwise the language comes from the effective country, and so changes
// with it.
QString CreateShopScreen::langueEffective() const
{
    return m_langue.value_or(langueInitiale(paysEffectif()));
}

// Takes the user's pick, else the country's initial currency, then checks it against the active
// ones. With XOF and EUR active in that order, a result of USD is replaced by XOF, while EUR is
// kept. As long as no active currency is known there is nothing to check against and the code is
// returned as it is.
QString CreateShopScreen::deviseEffective() const
{
    const QString devise = m_deviseCode.value_or(deviseInitiale(paysEffectif(), m_codesDevisesActives));
    if (!m_devisesActives.isEmpty() && !m_codesDevisesActives.contains(devise))
        return m_devisesActives.constFirst().code;
    return devise;
}

// Brings the three lists in line with the effective values. It stores nothing in the optionals, so
// a default shown here remains a default and can still change when new data arrives.
void CreateShopScreen::afficherChoix()
{
    const std::optional<AppPays> pays = paysEffectif();
    {
        const QSignalBlocker bloqueur(m_listePays);
        // An index of -1 leaves the list without a selection. findData also returns -1 for a code
        // that is not in the list.
        m_listePays->setCurrentIndex(pays ? m_listePays->findData(pays->code) : -1);
    }
    {
        const QSignalBlocker bloqueur(m_listeDevises);
        m_listeDevises->setCurrentIndex(m_listeDevises->findData(deviseEffective()));
    }
    {
        const QSignalBlocker bloqueur(m_listeLangues);
        m_listeLangues->setCurrentIndex(m_listeLangues->findData(langueEffective()));
    }
    const bool devisesConnues = !m_devisesActives.isEmpty();
    m_placeDevises->setCurrentWidget(devisesConnues ? static_cast<QWidget*>(m_listeDevises)
                                                    : m_chargementDevises->parentWidget());
}

// m_occupe and the widgets change together: the flag stops a second submission, the fields are
// frozen while the request runs, and the button gives way to its progress bar.
void CreateShopScreen::definirOccupe(bool occupe)
{
    m_occupe = occupe;
    for (QWidget* saisie :
         std::initializer_list<QWidget*>{m_nom, m_secteur, m_listePays, m_region, m_ville, m_adresse,
                                         m_listeDevises, m_listeLangues, m_codeParrainage})
        saisie->setEnabled(!occupe);
    m_action->definirOccupe(occupe);
}

// Runs the whole creation. The checks come first and return with the form still editable; after
// the lock, every path on which the screen survives must unlock it again. Creation failures end
// the attempt, whereas a sponsorship failure is merely reported, because the shop exists by then.
QCoro::Task<> CreateShopScreen::creerLaBoutique()
{
    if (m_occupe)
        co_return;
    // Trimmed before the test, so a name made of spaces counts as missing.
    const QString nom = m_nom->texte().trimmed();
    if (nom.isEmpty() || !m_secteurId) {
        definirMessage(m_erreur, QStringLiteral("Le nom et le secteur sont obligatoires."));
        co_return;
    }
    // Tested before the form is locked, so an offline refusal needs no unlocking.
    if (const std::optional<QString> refus = refusHorsLigne(conteneur())) {
        definirMessage(m_erreur, refus);
        co_return;
    }
    QPointer<CreateShopScreen> moi(this);
    // The redirect may replace this screen as soon as the profile lists the new shop; the message
    // bar belongs to the window and outlives it.
    QPointer<QWidget> fenetre(window());
    Conteneur& c = conteneur();
    definirOccupe(true);
    definirMessage(m_erreur, std::nullopt);
    // Read now because the field may be gone with the screen by the time the code is used, after
    // the creation.
    const QString codeParrain = m_codeParrainage->texte().trimmed();

    std::optional<QString> boutiqueId;
    std::exception_ptr echec;
    try {
        // A missing user or country is thrown rather than returned, so it takes the same path as a
        // server failure: message shown, form unlocked.
        const std::optional<UtilisateurCloud> utilisateur = c.lire(firebaseAuthProvider)->utilisateurActuel();
        if (!utilisateur)
            throw Erreur(QStringLiteral("Aucun utilisateur connecté."));
        const std::optional<AppPays> pays = paysEffectif();
        if (!pays)
            throw Erreur(QStringLiteral("Aucun pays disponible."));
        NouvelleBoutique boutique;
        boutique.nom = nom;
        boutique.secteurId = *m_secteurId;
        // The effective values are sent, not the optionals, so a user who never opened these lists
        // gets the currency and language shown on screen.
        boutique.deviseCode = deviseEffective();
        boutique.langue = langueEffective();
        boutique.paysNom = pays->nom;
        boutique.paysCode = pays->code;
        boutique.proprietaireUid = utilisateur->uid;
        boutique.region = m_region->texte();
        boutique.ville = m_ville->texte();
        boutique.adressePrecise = m_adresse->texte();
        // This local shared_ptr keeps the repository alive across the co_await.
        const std::shared_ptr<BoutiqueRepository> boutiques = c.lire(boutiqueRepositoryProvider);
        // The server may stop answering once the writes are sent: the kit keeps them and sends them
        // when it answers again; the screen says so rather than wait without a word.
        KitCloud* kit = contexteApplication().kit;
        // The flag delivered is ignored and the kit is asked for its present state. The notice
        // appears only when the kit is offline and also keeps the writes, since its text promises
        // that the creation will be completed. The subscription is a local of the try block and so
        // lives until the creation has ended.
        const Abonnement suiviServeur = kit->joignabilite().flux().ecouter([moi, kit](const bool&) {
            if (moi && !kit->documents().enLigne() && kit->documents().gardeLesEcritures())
                definirMessage(
                    moi->m_erreur,
                    QStringLiteral("Le serveur de la boutique ne répond pas : la création est gardée sur "
                                   "ce poste et se terminera dès qu'il répondra."));
        });
        boutiqueId = co_await boutiques->creerBoutique(std::move(boutique));
        // Reached only once the creation has returned an id, so a failed attempt leaves the active
        // shop unchanged.
        c.ecrire(activeBoutiqueIdProvider, std::optional<QString>(*boutiqueId));
    } catch (...) {
        echec = std::current_exception();
    }
    // If the screen is gone there is no line to write to and no form to unlock, so the failure
    // ends here without a message.
    if (echec) {
        if (moi) {
            definirMessage(m_erreur,
                           QStringLiteral("Erreur lors de la création : ") + descriptionEchec(echec));
            definirOccupe(false);
        }
        co_return;
    }

    // The sponsor code has its own try block: an error here must not be reported as a failed
    // creation, which would invite the user to create the shop twice.
    std::optional<QString> echecParrainage;
    if (!codeParrain.isEmpty()) {
        try {
            Carte arguments{{QStringLiteral("boutiqueId"), *boutiqueId},
                            {QStringLiteral("codeParrain"), codeParrain}};
            co_await contexteApplication().kit->fonctions().appeler(QStringLiteral("associerParrainage"),
                                                                    Valeur(std::move(arguments)));
        } catch (...) {
            echecParrainage = texteErreur(std::current_exception());
        }
    }
    // Comes before the test on the screen, because this message must appear even when the redirect
    // has already replaced the form.
    if (echecParrainage && fenetre)
        afficherMessage(fenetre,
                        QStringLiteral("Boutique créée, mais parrainage échoué : ") + *echecParrainage);
    // A vanished screen means that navigation has already happened; going to the dashboard now
    // could pull the user off another page.
    if (!moi)
        co_return;
    definirOccupe(false);
    c.lire(appRouterProvider)->go(QStringLiteral("/dashboard"));
}
