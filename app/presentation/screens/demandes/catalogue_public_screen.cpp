/*
 * Lets the owner prepare the shop's public catalogue: its readable link, its activation, visitors'
 * requests and the WhatsApp contact. The reactive part gathers the watched values into the
 * snapshot m_etat, and afficher rebuilds the whole body from it, together with the busy flag and
 * the last message. The link and number fields are the exception: they are created once and moved
 * from one body to the next, so typed text survives a rebuild. Writes go through appeler, which
 * holds the busy flag, turns a failure into a message and redraws. Switches take their state from
 * the snapshot, not from the last click.
 */
#include "app/presentation/screens/demandes/catalogue_public_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/boutiques_accessibles_providers.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/demandes/catalogue_public_repository.h"
#include "app/core/utils/texte/whatsapp_utils.h"
#include "app/data/local/reglages.h"
#include "app/data/models/boutique/app_boutique_resume.h"
#include "app/domain/catalogue/lien_catalogue_public.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/providers/demandes/catalogue_public_providers.h"
#include "app/presentation/providers/reference/pays_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/presse_papiers.h"
#include "platform/ui/dialogues.h"

namespace
{

// The state is set before the caller connects its handler, and the handlers listen to clicked,
// which setChecked does not emit. Rebuilding the page therefore never triggers a write.
QCheckBox* interrupteur(const QString& libelle, const QString& nom, bool coche, bool actif, QWidget* parent)
{
    auto* c = new QCheckBox(libelle, parent);
    c->setObjectName(nom);
    c->setChecked(coche);
    c->setEnabled(actif);
    return c;
}

QLabel* sousTitre(const QString& texte, QWidget* parent)
{
    return texteEcran(texte, QString(), AppTextStyles::texteLeger(), parent);
}

} // namespace

// Creates the permanent parts, the bar and the two fields, before registering the part, whose
// function calls afficher and uses them.
CataloguePublicScreen::CataloguePublicScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("cataloguePublicScreen"));
    m_colonne = new QVBoxLayout(this);
    m_colonne->setContentsMargins(0, 0, 0, 0);
    m_colonne->addWidget(new BarreApplication(QStringLiteral("Catalogue public"), this));
    m_lien = new AppTextField(QStringLiteral("Lien lisible"), this);
    m_lien->setObjectName(QStringLiteral("champLien"));
    m_lien->definirIndication(QStringLiteral("ex : ma-boutique"));
    // The field is a child of the screen but in no layout yet; left visible, it would be drawn
    // over the top left corner. construireReglages shows it once it has a place.
    m_lien->hide();
    m_numero = new AppTextField(QStringLiteral("Numéro WhatsApp (facultatif)"), this);
    m_numero->setObjectName(QStringLiteral("champWhatsapp"));
    m_numero->definirIndication(QStringLiteral("ex : +237 6XX XX XX XX"));
    m_numero->hide();

    // Starts from a fresh Etat on each run, so the name and settings of a previously active shop
    // do not linger while those of the new one are loading.
    partie([this](Lecteur& l) {
        Etat etat;
        etat.boutiqueId = l.watch(activeBoutiqueIdProvider);
        const EtatAsync<std::optional<AppUserProfile>> profil = l.watch(currentUserProfileProvider);
        // An error also counts as loaded. Otherwise a profile that cannot be read would leave the
        // loading page up; this way the test on the account type decides.
        etat.profilCharge = profil.aDonnee() || profil.aErreur();
        if (profil.aDonnee() && *profil.valeur())
            etat.type = (*profil.valeur())->typeCompte;
        // The shop list and the settings are watched for an owner only, since the page shows
        // nothing of them to others.
        if (etat.boutiqueId && etat.type == AppTypeCompte::proprietaire) {
            const EtatAsync<QList<AppBoutiqueResume>> boutiques = l.watch(accessibleBoutiquesProvider);
            // The name stays empty until the active shop is found in the list, and proposerLien
            // waits for it.
            if (boutiques.aDonnee())
                for (const AppBoutiqueResume& b : *boutiques.valeur())
                    if (b.id == *etat.boutiqueId)
                        etat.nomBoutique = b.nom;
            const EtatAsync<AppCatalogueReglages> reglages =
                l.watch(catalogueReglagesProvider(*etat.boutiqueId));
            // Data and error are recorded separately because afficher treats an error differently
            // when settings are available as well.
            etat.reglagesCharges = reglages.aDonnee();
            etat.echecReglages = reglages.aErreur();
            if (reglages.aDonnee())
                etat.reglages = *reglages.valeur();
        }
        // Stored before the redraw, as afficher and the methods it calls read the snapshot from
        // the member.
        m_etat = std::move(etat);
        afficher();
    });
}

// Puts a new body in the space under the bar. The old one is released with deleteLater because the
// call often comes from a button inside it, whose click is still being handled.
void CataloguePublicScreen::remplacerCorps(QWidget* corps)
{
    if (m_corps)
        m_corps->deleteLater();
    m_corps = corps;
    m_colonne->addWidget(corps, 1);
}

// Picks one body and returns at the first case that applies. The order matters: the account type
// means nothing before the profile is loaded, and the settings are not requested for anyone but an
// owner.
void CataloguePublicScreen::afficher()
{
    // The two fields outlive the bodies: taken back before the old body goes.
    for (AppTextField* champ : {m_lien, m_numero}) {
        champ->setParent(this);
        champ->hide();
    }
    if (!m_etat.boutiqueId || !m_etat.profilCharge) {
        remplacerCorps(pageChargement(this));
        return;
    }
    if (m_etat.type != AppTypeCompte::proprietaire) {
        remplacerCorps(texteCentreEcran(QStringLiteral("— Accès réservé au propriétaire —"),
                                        QStringLiteral("accesReserve"), this));
        return;
    }
    // An error hides the settings only when there are none to show; if data is present too, the
    // page goes on with it.
    if (m_etat.echecReglages && !m_etat.reglagesCharges) {
        remplacerCorps(
            texteCentreEcran(QStringLiteral("Réglages indisponibles pour le moment (connexion requise)."),
                             QStringLiteral("echecReglages"), this));
        return;
    }
    if (!m_etat.reglagesCharges) {
        remplacerCorps(pageChargement(this));
        return;
    }
    // The stored link goes in first, since proposerLien writes only into an empty field.
    remplirChamps();
    remplacerCorps(construireReglages());
    proposerLien();
}

// Copies the stored link and number into the fields the first time settings are shown. The flags
// keep later redraws, which follow each click or change of a watched value, from overwriting what
// the user is typing.
void CataloguePublicScreen::remplirChamps()
{
    if (!m_lienRempli) {
        m_lienRempli = true;
        m_lien->definirTexte(m_etat.reglages.lienLisible.value_or(QString()));
    }
    if (!m_numeroRempli) {
        m_numeroRempli = true;
        // The number is stored without its plus sign, so digits starting with 237 are shown
        // starting with +237.
        m_numero->definirTexte(m_etat.reglages.whatsappNumero
                                   ? QStringLiteral("+") + *m_etat.reglages.whatsappNumero
                                   : QString());
    }
}

// Once, when no link is stored and the shop's name is known; put in after this frame, only into an
// empty field.
void CataloguePublicScreen::proposerLien()
{
    if (m_suggestionTentee || m_etat.reglages.lienLisible || !m_etat.nomBoutique)
        return;
    // Set before the suggestion is examined, so a name that gives no usable link is not tried
    // again at each redraw.
    m_suggestionTentee = true;
    const QString suggestion = suggestionDepuisNom(*m_etat.nomBoutique);
    if (suggestion.isEmpty())
        return;
    QPointer<CataloguePublicScreen> moi(this);
    QTimer::singleShot(0, this, [moi, suggestion] {
        // The field is tested when the timer fires, not when it is set, so text entered in between
        // is kept.
        if (moi && moi->m_lien->texte().isEmpty())
            moi->m_lien->definirTexte(suggestion);
    });
}

// Joins the configured base, "/b/" and the stored link, as in "/b/ma-boutique" after the base. It
// uses the saved link, not the text in the field, so an edit in progress does not alter the
// address shown or copied.
QString CataloguePublicScreen::adresse() const
{
    return lireReglage(Reglages::baseCataloguePublic) + QStringLiteral("/b/") +
           m_etat.reglages.lienLisible.value_or(QString());
}

// Builds the settings page from the snapshot and returns it without placing it; remplacerCorps
// does that. Handlers do not keep the local reference to the settings: they read m_etat again at
// the click.
QWidget* CataloguePublicScreen::construireReglages()
{
    const AppCatalogueReglages& r = m_etat.reglages;
    auto* defilement = new QScrollArea(this);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(defilement);
    page->setMaximumWidth(640);
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(20, 16, 20, 16);
    colonne->setSpacing(10);

    colonne->addWidget(
        texteEcran(QStringLiteral("Catalogue public"), QString(), AppTextStyles::titre(), page));
    colonne->addWidget(
        texteEcran(QStringLiteral("Préparez le futur catalogue de votre boutique. Pour l'instant, "
                                  "rien n'est encore visible par le public : ces réglages servent à "
                                  "préparer la suite."),
                   QString(), AppTextStyles::texteCourant(), page));
    // The field outlives the page, so its enabled state has to be set at each build, including
    // back to enabled once a write is over.
    m_lien->setEnabled(!m_occupe);
    colonne->addWidget(m_lien);
    // Needed after the move to the new page, because afficher hid the field explicitly and a new
    // parent does not undo that.
    m_lien->show();
    colonne->addWidget(
        sousTitre(QStringLiteral("3 à 40 caractères : lettres minuscules, chiffres et tirets."), page));
    // During a write the progress indicator takes the place of the button, so the link cannot be
    // submitted twice.
    if (m_occupe) {
        colonne->addWidget(indicateurProgression(page, QStringLiteral("indicateurOccupe")));
    } else {
        auto* lien = new PrimaryButton(
            r.lienLisible ? QStringLiteral("Changer le lien") : QStringLiteral("Enregistrer le lien"),
            [this] { lancerDetache(enregistrerLien(), this); }, page);
        lien->setObjectName(QStringLiteral("enregistrerLien"));
        colonne->addWidget(lien, 0, Qt::AlignLeft);
    }
    if (!r.lienLisible) {
        colonne->addWidget(sousTitre(
            QStringLiteral("Lien proposé à partir du nom de votre boutique : vous pouvez le modifier."),
            page));
    } else {
        colonne->addWidget(
            texteEcran(QStringLiteral("Adresse à partager"), QString(), AppTextStyles::sousTitre(), page));
        QLabel* adresseTexte =
            texteEcran(adresse(), QStringLiteral("adresseCatalogue"), AppTextStyles::texteCourant(), page);
        // Lets the user select the address by hand, besides the copy button.
        adresseTexte->setTextInteractionFlags(Qt::TextSelectableByMouse);
        colonne->addWidget(adresseTexte);
        auto* boutons = new QHBoxLayout;
        auto* copier = new SecondaryButton(
            QStringLiteral("Copier"), [this] { copierAdresse(); }, page);
        copier->setObjectName(QStringLiteral("copierAdresse"));
        // The desktop has no share sheet for a text: sharing copies the address.
        auto* partager = new SecondaryButton(
            QStringLiteral("Partager"), [this] { copierAdresse(); }, page);
        partager->setObjectName(QStringLiteral("partagerAdresse"));
        boutons->addWidget(copier);
        boutons->addWidget(partager);
        boutons->addStretch(1);
        colonne->addLayout(boutons);
        colonne->addWidget(sousTitre(
            QStringLiteral(
                "Les changements de prix ou d'articles peuvent mettre jusqu'à 5 minutes à apparaître.") +
                QStringLiteral(" ") +
                (r.actif ? QStringLiteral("Si vous changez de lien, l'ancien lien cessera de fonctionner.")
                         : QStringLiteral("Cette adresse ne fonctionnera qu'une fois le catalogue activé.")),
            page));
    }

    // Requires a stored link, because the catalogue is reached through it. Typing one in the field
    // is not enough; it has to be saved first.
    QCheckBox* catalogue =
        interrupteur(QStringLiteral("Activer le catalogue"), QStringLiteral("interrupteurCatalogue"), r.actif,
                     r.lienLisible.has_value() && !m_occupe, page);
    // The box has already toggled when this runs. appeler redraws from the snapshot, so after a
    // failed write the switch shows the stored state again. The wanted state is captured by value,
    // as the operation runs in a coroutine that can outlast this handler.
    connect(catalogue, &QCheckBox::clicked, this, [this](bool actif) {
        lancerDetache(
            appeler([actif](CataloguePublicRepository& d,
                            QString boutique) { return d.definirActif(std::move(boutique), actif); },
                    actif ? QStringLiteral("Catalogue activé.") : QStringLiteral("Catalogue désactivé.")),
            this);
    });
    colonne->addWidget(catalogue);
    colonne->addWidget(sousTitre(
        r.lienLisible
            ? QStringLiteral(
                  "Seuls les articles marqués « Visible dans le catalogue public » seront concernés.")
            : QStringLiteral("Définissez d'abord un lien lisible pour pouvoir activer le catalogue."),
        page));
    // Shown only for an active catalogue, since the advice ends with switching it off and on
    // again.
    if (r.actif && r.vitrineLimiteAtteinte) {
        QLabel* limite = texteEcran(
            QStringLiteral(
                "Attention : le maximum de 300 articles dans le catalogue est atteint. Certains articles "
                "visibles n'apparaissent pas. Décochez-en quelques-uns, puis désactivez et réactivez le "
                "catalogue."),
            QStringLiteral("limiteVitrine"), AppTextStyles::texteCourant(), page);
        limite->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(CouleursApp::erreur)));
        colonne->addWidget(limite);
    }

    // While the catalogue is off the switch is disabled but still shows the stored choice: with
    // demandesActives true and actif false, it appears ticked and greyed.
    QCheckBox* demandes =
        interrupteur(QStringLiteral("Accepter les demandes des visiteurs"),
                     QStringLiteral("interrupteurDemandes"), r.demandesActives, r.actif && !m_occupe, page);
    connect(demandes, &QCheckBox::clicked, this, [this](bool actif) {
        lancerDetache(appeler(
                          [actif](CataloguePublicRepository& d, QString boutique) {
                              return d.definirDemandesActives(std::move(boutique), actif);
                          },
                          actif ? QStringLiteral("Demandes des visiteurs activées.")
                                : QStringLiteral("Demandes des visiteurs désactivées.")),
                      this);
    });
    colonne->addWidget(demandes);
    colonne->addWidget(sousTitre(
        r.actif
            ? QStringLiteral(
                  "Les demandes envoyées par vos visiteurs arriveront dans la boîte « Demandes » "
                  "(Caisse). Pensez à la consulter régulièrement. Elles ne sont reçues qu'à partir "
                  "de l'ouverture des demandes sur toute la plateforme.")
            : QStringLiteral("Le catalogue est désactivé : aucune demande n'est acceptée tant qu'il reste "
                             "désactivé. Activez d'abord le catalogue."),
        page));

    colonne->addWidget(
        texteEcran(QStringLiteral("Contact WhatsApp"), QString(), AppTextStyles::sousTitre(), page));
    colonne->addWidget(m_numero);
    // Shown explicitly for the same reason as the link field: afficher had hidden it.
    m_numero->show();
    auto* numero = new SecondaryButton(
        QStringLiteral("Enregistrer le numéro"), [this] { lancerDetache(enregistrerNumero(), this); }, page);
    numero->setObjectName(QStringLiteral("enregistrerNumero"));
    numero->setEnabled(!m_occupe);
    colonne->addWidget(numero, 0, Qt::AlignLeft);
    const bool avecNumero = r.whatsappNumero.has_value();
    // Ticked only if the option is on and a number exists. A stored option without a number
    // therefore appears unticked and disabled.
    QCheckBox* whatsapp =
        interrupteur(QStringLiteral("Afficher le bouton WhatsApp"), QStringLiteral("interrupteurWhatsapp"),
                     r.whatsappActif && avecNumero, avecNumero && !m_occupe, page);
    connect(whatsapp, &QCheckBox::clicked, this, [this](bool actif) {
        // Sends the saved number, not the text in the field, because definirWhatsapp takes number
        // and option together. Toggling the switch thus leaves an unsaved edit unsaved.
        const std::optional<QString> stocke = m_etat.reglages.whatsappNumero;
        lancerDetache(appeler(
                          [stocke, actif](CataloguePublicRepository& d, QString boutique) {
                              return d.definirWhatsapp(std::move(boutique), stocke, actif);
                          },
                          actif ? QStringLiteral("Bouton WhatsApp affiché sur votre catalogue.")
                                : QStringLiteral("Bouton WhatsApp retiré de votre catalogue.")),
                      this);
    });
    colonne->addWidget(whatsapp);
    colonne->addWidget(sousTitre(
        avecNumero ? QStringLiteral("Ce numéro sera visible par tous les visiteurs de votre catalogue.")
                   : QStringLiteral("Enregistrez d'abord un numéro pour pouvoir afficher le bouton."),
        page));

    if (peutVoirEntreeSurPlace(r.actif, m_etat.type)) {
        auto* surPlace = new SecondaryButton(
            QStringLiteral("Commande sur place"),
            [this] { conteneur().lire(appRouterProvider)->push(QStringLiteral("/commande-sur-place")); },
            page);
        surPlace->setObjectName(QStringLiteral("boutonSurPlace"));
        colonne->addWidget(surPlace, 0, Qt::AlignLeft);
    }
    // The messages live in members because the labels are thrown away with each body; a redraw
    // puts them back until another action replaces them.
    if (m_erreur) {
        QLabel* erreur =
            texteEcran(*m_erreur, QStringLiteral("erreurCatalogue"), AppTextStyles::texteCourant(), page);
        erreur->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(CouleursApp::erreur)));
        colonne->addWidget(erreur);
    }
    if (m_information)
        colonne->addWidget(
            texteEcran(*m_information, QStringLiteral("infoCatalogue"), AppTextStyles::texteCourant(), page));
    colonne->addStretch(1);

    auto* centre = new QWidget(defilement);
    auto* ligne = new QHBoxLayout(centre);
    ligne->addStretch(1);
    // The large stretch gives the page nearly all the width until it reaches its maximum of 640;
    // what remains is split between the two sides. In a window of 1000, that leaves roughly 180 on
    // each side.
    ligne->addWidget(page, 100);
    ligne->addStretch(1);
    defilement->setWidget(centre);
    return defilement;
}

// Serves both the copy and the share button. The earlier error is dropped so that the confirmation
// does not appear beside an outdated failure.
void CataloguePublicScreen::copierAdresse()
{
    copierTexte(adresse());
    m_erreur.reset();
    m_information = QStringLiteral("Adresse copiée.");
    afficher();
}

// Saves the link after four stages: normalise, check the format, stop if nothing changes, and ask
// for confirmation if an existing link would be replaced. The early exits write nothing and redraw
// to show their message.
QCoro::Task<> CataloguePublicScreen::enregistrerLien()
{
    // The normalised form is the one checked, compared and saved, so a text that differs from the
    // stored link only by what normalising removes counts as unchanged.
    const QString lien = normaliserLien(m_lien->texte());
    if (const std::optional<QString> erreur = erreurFormatLien(lien)) {
        m_erreur = erreur;
        m_information.reset();
        afficher();
        co_return;
    }
    const std::optional<QString> stocke = m_etat.reglages.lienLisible;
    // With no stored link the comparison is false, as an empty optional never equals a text, and a
    // first link goes on to be saved.
    if (stocke == lien) {
        m_information = QStringLiteral("Ce lien est déjà le vôtre.");
        m_erreur.reset();
        afficher();
        co_return;
    }
    QPointer<CataloguePublicScreen> moi(this);
    // A first link breaks nothing and is saved without a question; a replacement makes the old
    // address stop working.
    if (stocke) {
        OptionsConfirmation question;
        question.titre = QStringLiteral("Changer le lien ?");
        question.message =
            QStringLiteral("Le lien actuel « ") + *stocke +
            QStringLiteral(" » cessera de fonctionner. Les personnes qui l'ont déjà reçu ne pourront "
                           "plus l'utiliser.");
        question.libelleConfirmer = QStringLiteral("Changer le lien");
        question.libelleAnnuler = QStringLiteral("Annuler");
        const bool changer = co_await demanderConfirmation(this, std::move(question));
        // The screen may have been closed while the question was open, so its existence is tested
        // along with the answer.
        if (!moi || !changer)
            co_return;
    }
    QCoro::Task<> appel =
        appeler([lien](CataloguePublicRepository& d,
                       QString boutique) { return d.definirLien(std::move(boutique), lien); },
                QStringLiteral("Lien enregistré."));
    co_await std::move(appel);
    // appeler clears m_erreur before the write and sets it again on failure, so an empty value
    // here stands for success. The field then shows the normalised link instead of the text as
    // typed.
    if (moi && !m_erreur)
        m_lien->definirTexte(lien);
}

// Saves the WhatsApp number, or erases it when the field is empty: numero then stays without a
// value and is passed on as such.
QCoro::Task<> CataloguePublicScreen::enregistrerNumero()
{
    const QString saisie = m_numero->texte().trimmed();
    std::optional<QString> numero;
    if (!saisie.isEmpty()) {
        const AnalyseWhatsapp analyse =
            analyserNumeroWhatsapp(saisie, conteneur().lire(indicatifsZeroConserveProvider));
        // An invalid number stops here, before any write, and the field keeps the text so it can
        // be corrected.
        if (analyse.etat != EtatNumeroWhatsapp::valide) {
            m_erreur = QStringLiteral("Numéro invalide. Saisissez-le avec « + » et l'indicatif du pays, par "
                                      "exemple +237 6XX XX XX XX.");
            m_information.reset();
            afficher();
            co_return;
        }
        numero = analyse.chiffres;
    }
    // Number and option are written together. A new number keeps the stored option, while erasing
    // the number also switches the option off, so the button is not left on with nothing to open.
    const bool actif = numero ? m_etat.reglages.whatsappActif : false;
    QPointer<CataloguePublicScreen> moi(this);
    QCoro::Task<> appel = appeler(
        [numero, actif](CataloguePublicRepository& d, QString boutique) {
            return d.definirWhatsapp(std::move(boutique), numero, actif);
        },
        numero ? QStringLiteral("Numéro WhatsApp enregistré.") : QStringLiteral("Numéro WhatsApp effacé."));
    co_await std::move(appel);
    // Rewrites the field from the parsed digits, in the same form as remplirChamps. After an
    // erasure there is nothing to write back.
    if (moi && !m_erreur && numero)
        m_numero->definirTexte(QStringLiteral("+") + *numero);
}

// Common path of the page's writes: marks the screen busy, runs the operation on the active shop,
// then shows either the error or the given message. The operation is taken by value, so it lives
// in the coroutine as long as the write does.
QCoro::Task<>
CataloguePublicScreen::appeler(std::function<QCoro::Task<>(CataloguePublicRepository&, QString)> operation,
                               QString information)
{
    if (!m_etat.boutiqueId)
        co_return;
    QPointer<CataloguePublicScreen> moi(this);
    m_occupe = true;
    m_erreur.reset();
    m_information.reset();
    // Redraws before the wait, so the progress indicator appears and the switches are disabled
    // while the write is running.
    afficher();
    std::optional<QString> erreur;
    try {
        // The operation receives a plain reference to the repository; this shared pointer keeps it
        // alive until the task has ended.
        const std::shared_ptr<CataloguePublicRepository> depot =
            conteneur().lire(cataloguePublicRepositoryProvider);
        // The operation gets its own copy of the shop id, because m_etat can be replaced by the
        // reactive part during the wait.
        QCoro::Task<> tache = operation(*depot, *m_etat.boutiqueId);
        co_await std::move(tache);
    } catch (const CatalogueException& e) {
        // The catalogue's own errors carry a text to show as it is; anything else gets a general
        // sentence.
        erreur = e.message();
    } catch (...) {
        erreur = QStringLiteral("Erreur inattendue. Vérifiez votre connexion.");
    }
    if (!moi)
        co_return;
    // Cleared before the redraw, otherwise the new body would still show the progress indicator
    // and disabled switches.
    m_occupe = false;
    // Both messages were cleared at the start and just one is set here, so an error and a success
    // from the same write never appear together.
    if (erreur)
        m_erreur = erreur;
    else
        m_information = information;
    afficher();
}
