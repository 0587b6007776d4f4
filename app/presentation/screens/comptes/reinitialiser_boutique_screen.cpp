/*
 * Drives the reset of a shop through a stack of views, of which the reactive part shows one
 * according to the active shop and the user's profile. The owner's view holds a second stack with
 * the three steps, and allerA moves it forward as the step in hand succeeds. Each step's main
 * button starts a detached coroutine that checks its input, awaits the cloud, then makes sure
 * through a QPointer that the screen still exists before touching it. The shop name read on
 * leaving step 1 is kept in m_nomBoutique, and step 3 compares the typed name with it. m_occupe is
 * shared by steps 2 and 3 and turns away a second run while one is under way.
 */
#include "app/presentation/screens/comptes/reinitialiser_boutique_screen.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/sources/contexte_application.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/boite_teintee.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"

namespace
{

// A tinted box with a title and its lines.
QFrame* encadre(const QString& nom, QRgb teinte, const QString& titre, const QString& texte, QWidget* parent)
{
    QFrame* boite = boiteTeintee(nom, teinte, 12, parent);
    // QColor built from a QRgb drops the alpha byte, so the heading is opaque whatever alpha the
    // tint carries.
    const QColor couleur(teinte);
    auto* disposition = new QVBoxLayout(boite);
    disposition->setContentsMargins(16, 16, 16, 16);
    // An empty title adds no heading, so the body is then the only label in the box.
    // etapeConfirmation relies on this when it fetches the label with findChild.
    if (!titre.isEmpty()) {
        auto* entete = new QLabel(titre, boite);
        appliquerStyleTexte(entete, AppTextStyles::sousTitre().avecCouleur(couleur));
        disposition->addWidget(entete);
    }
    auto* corps = new QLabel(texte, boite);
    corps->setWordWrap(true);
    disposition->addWidget(corps);
    return boite;
}

// Returns the scrolling zone, which goes into the step stack, and hands back through colonne the
// layout inside it that the caller fills. Both are needed: the zone to name and return, the column
// to add widgets to.
QWidget* page(QWidget* parent, QVBoxLayout** colonne)
{
    const ColonneDefilante c = colonneDefilante(parent, 24, 16);
    *colonne = c.colonne;
    return c.zone;
}

} // namespace

// Builds every view up front and registers the reactive part last, because the part sets the
// current index of m_vues and needs its pages in place.
ReinitialiserBoutiqueScreen::ReinitialiserBoutiqueScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("reinitialiserBoutiqueScreen"));
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    // The order of the addWidget calls fixes the indexes used by the part below: 0 is the loading
    // view, 1 the notice for non-owners, 2 the owner's steps. A view inserted between them would
    // shift those numbers.
    m_vues = new QStackedWidget(this);
    disposition->addWidget(m_vues, 1);

    auto* chargement = new QWidget(m_vues);
    auto* dispositionChargement = new QVBoxLayout(chargement);
    auto* indicateur = new QProgressBar(chargement);
    indicateur->setObjectName(QStringLiteral("indicateurChargement"));
    // A range of 0 to 0 puts QProgressBar in its busy mode, with no percentage, as the length of
    // the wait is unknown.
    indicateur->setRange(0, 0);
    indicateur->setTextVisible(false);
    indicateur->setMaximumWidth(160);
    dispositionChargement->addWidget(indicateur, 0, Qt::AlignCenter);
    m_vues->addWidget(chargement);

    auto* reserve = new QWidget(m_vues);
    auto* dispositionReserve = new QVBoxLayout(reserve);
    dispositionReserve->setContentsMargins(0, 0, 0, 0);
    dispositionReserve->addWidget(new BarreApplication(QStringLiteral("Réinitialiser ma boutique"), reserve));
    auto* texteReserve = new QLabel(QStringLiteral("— Réservé au propriétaire —"), reserve);
    texteReserve->setObjectName(QStringLiteral("reserveProprietaire"));
    texteReserve->setAlignment(Qt::AlignCenter);
    dispositionReserve->addWidget(texteReserve, 1);
    m_vues->addWidget(reserve);

    auto* proprietaire = new QWidget(m_vues);
    auto* dispositionProprietaire = new QVBoxLayout(proprietaire);
    dispositionProprietaire->setContentsMargins(0, 0, 0, 0);
    dispositionProprietaire->addWidget(
        new BarreApplication(QStringLiteral("Réinitialiser ma boutique"), proprietaire));
    // Must exist before the three builders run, since each parents its page to it. Pages are added
    // in step order, so step n sits at index n - 1, which allerA counts on.
    m_etapes = new QStackedWidget(proprietaire);
    m_etapes->addWidget(etapeAvertissement());
    m_etapes->addWidget(etapeReauthentification());
    m_etapes->addWidget(etapeConfirmation());
    dispositionProprietaire->addWidget(m_etapes, 1);
    // Placed below the step stack and not inside a page, so one error line serves all the steps. A
    // move between steps does not clear it; reauthentifier and confirmerEtReinitialiser do so
    // before their cloud call.
    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, proprietaire);
    m_erreur->setContentsMargins(24, 0, 24, 16);
    dispositionProprietaire->addWidget(m_erreur);
    m_vues->addWidget(proprietaire);

    // Both values are watched before the choice is made. An empty profile counts as not being the
    // owner, so it leads to view 1 like any other account type. Only the outer stack changes here:
    // the current step and the typed texts are left as they are.
    partie([this](Lecteur& l) {
        const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
        const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
        if (!boutique)
            m_vues->setCurrentIndex(0);
        else if (!profil || profil->typeCompte != AppTypeCompte::proprietaire)
            m_vues->setCurrentIndex(1);
        else
            m_vues->setCurrentIndex(2);
    });
}

// Builds step 1, which explains what is lost and what is kept. Nothing is deleted from here: one
// button opens the export page, the other starts lireNomEtContinuer, which moves to step 2 once
// the shop's document has been read.
QWidget* ReinitialiserBoutiqueScreen::etapeAvertissement()
{
    QVBoxLayout* colonne = nullptr;
    QWidget* etape = page(m_etapes, &colonne);
    etape->setObjectName(QStringLiteral("etapeAvertissement"));
    // The widget that carries the column, inside the scrolling zone. The step's widgets take it as
    // parent, not the zone that is returned.
    QWidget* contenu = colonne->parentWidget();
    colonne->addWidget(encadre(
        QStringLiteral("encadreAvertissement"), CouleursApp::erreur, QStringLiteral("⚠ Action irréversible"),
        QStringLiteral(
            "Cette action supprime DÉFINITIVEMENT toutes les données de votre boutique (articles, ventes, "
            "clients, stock, fournisseurs, employés, charges, rendez-vous...).\n\n"
            "Certains pays imposent une durée légale de conservation des documents commerciaux à des "
            "fins fiscales — vérifiez vos obligations avant de continuer.\n\n"
            "Cette action est irréversible."),
        contenu));
    colonne->addWidget(encadre(QStringLiteral("encadrePreserve"), 0xFF16A34A,
                               QStringLiteral("Ce qui sera préservé"),
                               QStringLiteral("• Votre forfait actif et vos add-ons\n"
                                              "• Votre crédit Talvo et votre Ovami\n"
                                              "• Vos informations de facturation (logo, adresse, secteur, "
                                              "coordonnées)\n"
                                              "• Le nom de votre boutique"),
                               contenu));
    // The router is read at the click, not captured while the page is being built.
    auto* exporter = new SecondaryButton(
        QStringLiteral("⤓ Exporter mes données avant de continuer"),
        [this] { conteneur().lire(appRouterProvider)->push(QStringLiteral("/centre-export")); }, contenu);
    exporter->setObjectName(QStringLiteral("boutonExporter"));
    colonne->addWidget(exporter);
    auto* continuer = new PrimaryButton(
        QStringLiteral("Je comprends, continuer"), [this] { lancerDetache(lireNomEtContinuer(), this); },
        contenu);
    continuer->setObjectName(QStringLiteral("boutonComprendre"));
    colonne->addWidget(continuer);
    colonne->addStretch(1);
    return etape;
}

// Builds step 2. The field is kept in a member because reauthentifier reads it and definirOccupe
// disables it during the check.
QWidget* ReinitialiserBoutiqueScreen::etapeReauthentification()
{
    QVBoxLayout* colonne = nullptr;
    QWidget* etape = page(m_etapes, &colonne);
    etape->setObjectName(QStringLiteral("etapeReauthentification"));
    QWidget* contenu = colonne->parentWidget();
    auto* titre = new QLabel(QStringLiteral("Confirmez votre identité"), contenu);
    appliquerStyleTexte(titre, AppTextStyles::titre());
    colonne->addWidget(titre);
    colonne->addWidget(
        new QLabel(QStringLiteral("Pour continuer, saisissez le mot de passe de votre compte."), contenu));
    m_motDePasse = new AppTextField(QStringLiteral("Mot de passe"), contenu);
    m_motDePasse->setObjectName(QStringLiteral("champMotDePasse"));
    m_motDePasse->definirSaisieMasquee(true);
    colonne->addWidget(m_motDePasse);
    m_reauthentifier = new BoutonOuProgression(
        QStringLiteral("Continuer"), [this] { lancerDetache(reauthentifier(), this); }, contenu);
    // The object name goes on the inner button that receives the click, not on the wrapper held in
    // the member.
    m_reauthentifier->bouton()->setObjectName(QStringLiteral("boutonReauthentifier"));
    colonne->addWidget(m_reauthentifier);
    colonne->addStretch(1);
    return etape;
}

// Builds step 3. Its sentence is left empty here because the shop name is not known yet when the
// constructor runs; allerA writes it.
QWidget* ReinitialiserBoutiqueScreen::etapeConfirmation()
{
    QVBoxLayout* colonne = nullptr;
    QWidget* etape = page(m_etapes, &colonne);
    etape->setObjectName(QStringLiteral("etapeConfirmation"));
    QWidget* contenu = colonne->parentWidget();
    QFrame* alerte = encadre(QStringLiteral("encadreDerniereEtape"), CouleursApp::erreur, QString(),
                             QStringLiteral("Dernière étape avant la suppression définitive."), contenu);
    // The box was made without a title, so the first label found is the body text. With a title,
    // this would restyle the heading instead.
    if (auto* texte = alerte->findChild<QLabel*>())
        appliquerStyleTexte(
            texte,
            AppTextStyles::texteCourant().avecGraisse(QFont::Bold).avecCouleur(QColor(CouleursApp::erreur)));
    colonne->addWidget(alerte);
    m_texteConfirmation = new QLabel(contenu);
    m_texteConfirmation->setObjectName(QStringLiteral("texteConfirmation"));
    m_texteConfirmation->setWordWrap(true);
    // The sentence contains the shop name. With automatic format detection, a name such as
    // "<b>Boutique</b>" would be drawn in bold without its tags, and the user could not see the
    // exact characters to type.
    m_texteConfirmation->setTextFormat(Qt::PlainText);
    colonne->addWidget(m_texteConfirmation);
    m_nomSaisi = new AppTextField(QStringLiteral("Nom de la boutique"), contenu);
    m_nomSaisi->setObjectName(QStringLiteral("champNomBoutique"));
    colonne->addWidget(m_nomSaisi);
    m_reinitialiser = new BoutonOuProgression(
        QStringLiteral("Réinitialiser définitivement ma boutique"),
        [this] { lancerDetache(confirmerEtReinitialiser(), this); }, contenu);
    m_reinitialiser->bouton()->setObjectName(QStringLiteral("boutonReinitialiser"));
    colonne->addWidget(m_reinitialiser);
    colonne->addStretch(1);
    return etape;
}

// Takes a step number from 1 to 3 and keeps m_etape, the sentence of step 3 and the visible page
// in agreement. Going through this method is what refreshes the sentence, so m_nomBoutique has to
// be set before the call.
void ReinitialiserBoutiqueScreen::allerA(int etape)
{
    m_etape = etape;
    // An unknown name gives empty quotes here, and confirmerEtReinitialiser then refuses the
    // reset, as it requires a name to compare with.
    m_texteConfirmation->setText(QStringLiteral("Pour confirmer, tapez le nom exact de votre boutique : \"") +
                                 m_nomBoutique.value_or(QString()) + QStringLiteral("\""));
    // Steps count from 1 and stack indexes from 0: step 3 is index 2.
    m_etapes->setCurrentIndex(etape - 1);
}

// Sets the flag together with the widgets of steps 2 and 3, so what can be clicked matches what
// the coroutines accept. It touches child widgets, so after an await it may be called only once
// the screen is known to exist.
void ReinitialiserBoutiqueScreen::definirOccupe(bool occupe)
{
    m_occupe = occupe;
    m_motDePasse->setEnabled(!occupe);
    m_nomSaisi->setEnabled(!occupe);
    m_reauthentifier->definirOccupe(occupe);
    m_reinitialiser->definirOccupe(occupe);
}

void ReinitialiserBoutiqueScreen::definirErreur(const std::optional<QString>& erreur)
{
    definirMessage(m_erreur, erreur);
}

// Reads the shop's document, keeps its name and moves to step 2. The move happens even when no
// name was found: m_nomBoutique is then empty and step 3 refuses to go on.
QCoro::Task<> ReinitialiserBoutiqueScreen::lireNomEtContinuer()
{
    const std::optional<QString> boutiqueId = conteneur().lire(activeBoutiqueIdProvider);
    // A click handled after the screen has left step 1 does nothing, so it cannot pull the user
    // back from a later step.
    if (!boutiqueId || m_etape != 1)
        co_return;
    // Taken before the await: the pointer turns null if the screen is destroyed while the read is
    // pending.
    QPointer<ReinitialiserBoutiqueScreen> moi(this);
    std::optional<QString> nom;
    try {
        BaseDocuments* documents = conteneur().lire(firestoreProvider);
        const InstantaneDocument boutique =
            co_await documents->lire(documents->document(QStringLiteral("boutiques/") + *boutiqueId));
        // A missing document becomes an empty value, so the single test on text below covers that
        // case and a field of another type.
        const Valeur valeur =
            boutique.existe() ? boutique.donnees().valeur(QStringLiteral("nom_enc")) : Valeur();
        if (valeur.estTexte())
            nom = valeur.versTexte();
    } catch (...) {
        // A failed read leaves both the step and m_nomBoutique unchanged.
        co_return;
    }
    if (!moi)
        co_return;
    m_nomBoutique = nom;
    allerA(2);
}

// Checks the password of the signed-in account and opens step 3 on success. The cheap refusals
// come first (busy, empty password, offline) and return before the busy state is set, so they have
// nothing to undo.
QCoro::Task<> ReinitialiserBoutiqueScreen::reauthentifier()
{
    if (m_occupe)
        co_return;
    const QString motDePasse = m_motDePasse->texte();
    if (motDePasse.isEmpty()) {
        definirErreur(QStringLiteral("Le mot de passe est requis."));
        co_return;
    }
    if (const std::optional<QString> refus = refusHorsLigne(conteneur())) {
        definirErreur(refus);
        co_return;
    }
    QPointer<ReinitialiserBoutiqueScreen> moi(this);
    definirOccupe(true);
    definirErreur(std::nullopt);
    // The handlers write to this local and to no member. They may run after the screen was
    // destroyed during the await, and the result is shown only after the check on moi.
    std::optional<QString> erreur;
    try {
        AuthentificationCloud* auth = conteneur().lire(firebaseAuthProvider);
        const std::optional<UtilisateurCloud> utilisateur = auth->utilisateurActuel();
        // The check needs an e-mail address to go with the password, so an account without one is
        // refused like a missing user. The exception is caught by the general handler below and
        // shown after "Erreur : ".
        if (!utilisateur || utilisateur->email.isEmpty())
            throw Erreur(QStringLiteral("Utilisateur non connecté."));
        co_await auth->reauthentifier(utilisateur->email, motDePasse);
    } catch (const ErreurAuthCloud& e) {
        // Two codes lead to the same wrong-password message; any other code keeps the service's
        // own text behind a prefix.
        erreur =
            e.code() == QLatin1String("wrong-password") || e.code() == QLatin1String("invalid-credential")
                ? QStringLiteral("Mot de passe incorrect.")
                : QStringLiteral("Erreur d'authentification : ") + e.message();
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + descriptionEchec(std::current_exception());
    }
    if (!moi)
        co_return;
    // Released before the step changes, because the busy state also disables the field and the
    // button of step 3.
    definirOccupe(false);
    if (erreur)
        definirErreur(erreur);
    else
        allerA(3);
}

// Compares the typed name, then asks the remote function to reset the shop. Nothing is erased
// locally: success means the call returned without an exception.
QCoro::Task<> ReinitialiserBoutiqueScreen::confirmerEtReinitialiser()
{
    const std::optional<QString> boutiqueId = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutiqueId || m_occupe)
        co_return;
    // Spaces around the typed name are ignored, but case and accents count: for "Ma Boutique", "
    // Ma Boutique " passes and "ma boutique" is refused. The test for an empty m_nomBoutique comes
    // first, as the comparison dereferences it.
    if (!m_nomBoutique || m_nomSaisi->texte().trimmed() != *m_nomBoutique) {
        definirErreur(QStringLiteral("Le nom saisi ne correspond pas exactement au nom de votre boutique."));
        co_return;
    }
    if (const std::optional<QString> refus = refusHorsLigne(conteneur())) {
        definirErreur(refus);
        co_return;
    }
    QPointer<ReinitialiserBoutiqueScreen> moi(this);
    Conteneur& c = conteneur();
    definirOccupe(true);
    definirErreur(std::nullopt);
    std::optional<QString> erreur;
    try {
        Carte arguments{{QStringLiteral("boutiqueId"), *boutiqueId}};
        co_await contexteApplication().kit->fonctions().appeler(QStringLiteral("reinitialiserBoutique"),
                                                                Valeur(std::move(arguments)));
    } catch (const ErreurCloud& e) {
        // A network failure is described by descriptionEchec, while a refusal by the service shows
        // its own message. current_exception is valid here because the handler is still running.
        erreur = e.estEchecReseau() ? QStringLiteral("Erreur : ") + descriptionEchec(std::current_exception())
                                    : QStringLiteral("Erreur lors de la réinitialisation : ") + e.message();
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + descriptionEchec(std::current_exception());
    }
    if (!moi)
        co_return;
    definirOccupe(false);
    if (erreur) {
        definirErreur(erreur);
        co_return;
    }
    // Shown before the navigation, while this screen is still the current page. The go call stays
    // last, so no member is used once the route has changed.
    afficherMessage(this, QStringLiteral("Boutique réinitialisée avec succès."), BarreMessage::Genre::Succes,
                    4000);
    c.lire(appRouterProvider)->go(QStringLiteral("/dashboard"));
}
