/*
 * Lists the active shop's unresolved conflicts and lets a user with the right to do so keep one
 * version of each. construire chooses the body (loading, restricted access, empty text or list)
 * and refills m_modele, from which carte draws the cards. chargerEmployes runs once alongside and
 * supplies the authors' names, redrawing the cards if they are already there. resoudre confirms a
 * choice, marks the conflict in m_enCours, hands it to the repository and redraws its card. It
 * removes no row itself: rows change when the watched conflicts do.
 */
#include "app/presentation/screens/boutique/conflits_sync_screen.h"

#include <exception>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/sync/conflit_sync.h"
#include "app/data/repositories/boutique/employe_repository.h"
#include "app/data/repositories/shell/conflit_sync_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/screens/boutique/versions_conflit.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "app/presentation/widgets/shell/lien_conflits_sync.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/models/modele_liste.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"

namespace
{

QLabel* texteCentre(const QString& nom, const QString& texte, QWidget* parent)
{
    auto* etiquette = new QLabel(texte, parent);
    etiquette->setObjectName(nom);
    etiquette->setAlignment(Qt::AlignCenter);
    appliquerStyleTexte(etiquette, AppTextStyles::texteCourant());
    return etiquette;
}

} // namespace

ConflitsSyncScreen::ConflitsSyncScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("conflitsSyncScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    auto* barre = new BarreApplication(QString(), this);
    // The bar starts without a title, and construire writes one for each state through this label.
    // It does so without a null test, so the name has to match the one BarreApplication gives its
    // label.
    m_titre = barre->findChild<QLabel*>(QStringLiteral("titreBarre"));
    colonne->addWidget(barre);
    // The screen owns the model, not the list, so the model survives when another body takes the
    // list's place.
    m_modele = new ModeleListe<AppConflitSync>(
        [](const AppConflitSync& conflit) { return conflit.id; },
        [](const AppConflitSync& conflit, int role) {
            return role == Qt::DisplayRole
                       ? QVariant(VersionsConflit::libelleCollection(conflit.collectionCible))
                       : QVariant();
        },
        this);
    partie([this](Lecteur& l) { construire(l); });
    // Runs beside the first build: cards may appear before the names and are redrawn when these
    // arrive.
    lancerDetache(chargerEmployes(), this);
}

ConflitsSyncScreen::~ConflitsSyncScreen() = default;

// Waits for the first list of the stream and no further one. Without an active shop it ends at
// once and leaves m_employes as it is.
QCoro::Task<> ConflitsSyncScreen::chargerEmployes()
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    // Taken before the wait, since the screen may be destroyed while the coroutine is suspended;
    // no member is touched after it until this pointer has been tested.
    QPointer<ConflitsSyncScreen> moi(this);
    const auto depot = conteneur().lire(employeRepositoryProvider);
    QList<AppEmploye> employes;
    try {
        employes = co_await depot->ecouterEmployesDeBoutique(*boutique).premier();
    } catch (const std::exception&) {
        // The names only complete the cards, so a failure ends quietly and the conflicts can still
        // be resolved.
        co_return;
    }
    if (!moi)
        co_return;
    m_employes = employes;
    // The authors' names are in every card.
    if (m_liste)
        m_liste->reconstruireTout();
}

void ConflitsSyncScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    // Only the loading state counts as unknown. Waiting for it to end avoids showing the
    // restricted page briefly to a user who turns out to have the right.
    const bool permissionsConnues =
        l.watch(currentPermissionsProvider).genre() != EtatAsync<Carte>::Genre::Chargement;
    const auto ajouter = [this](QWidget* corps) { remplacerCorps(corps); };
    if (!boutique || !permissionsConnues) {
        m_titre->clear();
        ajouter(pageChargement(this));
        return;
    }
    // Comes before the conflicts are watched, so a build for a user without the right does not ask
    // for them.
    if (!peutResoudreConflits(l)) {
        m_titre->setText(QStringLiteral("Conflits"));
        ajouter(texteCentre(QStringLiteral("accesRestreint"), QStringLiteral("— Accès restreint —"), this));
        return;
    }
    m_titre->setText(QStringLiteral("Modifications en désaccord"));
    const auto conflits = l.watch(conflitsNonResolusProvider(*boutique)).valeur();
    // No value yet is different from an empty list: the first shows the loading page, the second
    // the text that there is nothing to settle.
    if (!conflits) {
        ajouter(pageChargement(this));
        return;
    }
    if (conflits->isEmpty()) {
        ajouter(texteCentre(QStringLiteral("aucunConflit"),
                            QStringLiteral("Aucune modification en désaccord."), this));
        return;
    }
    // The rows are replaced before the test below, so a list that is kept still receives the new
    // conflicts.
    m_modele->remplacer(*conflits);
    // For the same shop the existing list is enough. After any other body m_liste is null, because
    // remplacerCorps clears it, and a new list is built.
    if (m_liste && m_boutiqueListe == boutique)
        return;
    auto* liste = new VueListeCartes(this, [this](const QModelIndex& index, QWidget* parent) {
        return carte(m_modele->ligne(index.row()), parent);
    });
    liste->setObjectName(QStringLiteral("listeConflits"));
    liste->setModel(m_modele);
    ajouter(liste);
    // Set after ajouter, which goes through remplacerCorps and would clear the pointer again.
    m_liste = liste;
    m_boutiqueListe = boutique;
}

// Forgets the list before its widget is replaced, so that reconstruireCarte and chargerEmployes do
// not act on a list being removed. The cast relies on the QVBoxLayout installed by the
// constructor.
void ConflitsSyncScreen::remplacerCorps(QWidget* corps)
{
    m_liste.clear();
    remplacerCorpsEcran(m_corps, corps, static_cast<QVBoxLayout*>(layout()));
}

// Redraws one card and leaves the others alone. Both tests can fail in normal use: another body
// may have replaced the list, or the conflict may have left the model in the meantime.
void ConflitsSyncScreen::reconstruireCarte(const QString& conflitId)
{
    if (!m_liste)
        return;
    if (const std::optional<int> rangee = m_modele->rangeeDe(conflitId))
        m_liste->reconstruireLigne(*rangee);
}

QWidget* ConflitsSyncScreen::carte(const AppConflitSync& conflit, QWidget* parent)
{
    using namespace VersionsConflit;
    auto* cadre = new QFrame(parent);
    cadre->setObjectName(QStringLiteral("conflit_") + conflit.id);
    // The selector by name limits the white background and the rounded corners to this frame,
    // leaving the version blocks inside it unaffected.
    cadre->setStyleSheet(
        QStringLiteral("QFrame#conflit_%1 { background: white; border-radius: 8px; }").arg(conflit.id));
    auto* colonne = new QVBoxLayout(cadre);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->setSpacing(10);

    // The two versions may carry different names. With "Durand" on the server and "Durant"
    // locally, the title says Durand and each button names the version it keeps.
    const QString nomServeur = nomLisible(conflit.collectionCible, conflit.versionServeur);
    const QString nomLocale = nomLisible(conflit.collectionCible, conflit.versionLocaleTentee);
    auto* entete = new QHBoxLayout;
    auto* icone = new QLabel(cadre);
    icone->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(20, 20));
    entete->addWidget(icone);
    auto* titre =
        new QLabel(libelleCollection(conflit.collectionCible) + QStringLiteral(" : ") + nomServeur, cadre);
    titre->setObjectName(QStringLiteral("titreConflit"));
    appliquerStyleTexte(titre, AppTextStyles::sousTitre());
    entete->addWidget(titre, 1);
    colonne->addLayout(entete);

    auto* explication =
        new QLabel(QStringLiteral("Cette fiche a été modifiée en même temps sur deux appareils différents. "
                                  "Voici ce qui a changé — choisissez la version à conserver."),
                   cadre);
    explication->setWordWrap(true);
    appliquerStyleTexte(explication, AppTextStyles::texteCourant());
    colonne->addWidget(explication);

    // Computed once and given to both blocks, so that they mark the same fields.
    const QSet<QString> differentes = clesDifferentes(conflit.versionServeur, conflit.versionLocaleTentee);
    auto* versions = new QHBoxLayout;
    versions->addWidget(blocVersion(QStringLiteral("versionServeur"),
                                    QStringLiteral("Version actuelle (sur le serveur)"),
                                    CouleursApp::secondaire, conflit.versionServeur, differentes, cadre),
                        1);
    versions->addWidget(blocVersion(QStringLiteral("versionLocale"),
                                    QStringLiteral("Autre version (proposée hors ligne par ") +
                                        nomAuteur(conflit.versionLocaleTentee, m_employes) +
                                        QStringLiteral(")"),
                                    CouleursApp::accent, conflit.versionLocaleTentee, differentes, cadre),
                        1);
    colonne->addLayout(versions);

    // While this conflict is being resolved, the indicator takes the place of both buttons, so its
    // card offers no second choice.
    if (m_enCours == conflit.id) {
        colonne->addWidget(indicateurProgression(cadre, QStringLiteral("indicateurResolution")), 0,
                           Qt::AlignHCenter);
        return cadre;
    }
    // Both buttons capture the conflict by value, because the reference points to a model row that
    // may be replaced before the click.
    auto* serveur = new PrimaryButton(
        QStringLiteral("Garder la version actuelle (") + nomServeur + QStringLiteral(")"),
        [this, conflit] { lancerDetache(resoudre(conflit, false), this); }, cadre);
    serveur->setObjectName(QStringLiteral("garderServeur"));
    colonne->addWidget(serveur);
    auto* locale = new PrimaryButton(
        QStringLiteral("Garder l'autre version (") + nomLocale + QStringLiteral(")"),
        [this, conflit] { lancerDetache(resoudre(conflit, true), this); }, cadre);
    locale->setObjectName(QStringLiteral("garderLocale"));
    colonne->addWidget(locale);
    return cadre;
}

// Draws one version as a bordered block with a line per field. A field present in only one version
// gets a line in that block alone, with no gap in the other.
QWidget* ConflitsSyncScreen::blocVersion(const QString& nom,
                                         const QString& titre,
                                         QRgb couleur,
                                         const Carte& version,
                                         const QSet<QString>& differentes,
                                         QWidget* parent)
{
    auto* bloc = new QFrame(parent);
    bloc->setObjectName(nom);
    // The selector uses the block's own name, so the border does not repeat around the labels.
    bloc->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 6px; }")
                            .arg(nom, CouleursApp::nomCss(couleur)));
    auto* colonne = new QVBoxLayout(bloc);
    colonne->setContentsMargins(10, 8, 10, 8);
    auto* entete = new QLabel(titre, bloc);
    entete->setObjectName(QStringLiteral("titreVersion"));
    entete->setWordWrap(true);
    appliquerStyleTexte(entete,
                        AppTextStyles::texteCourant().avecCouleur(QColor(couleur)).avecGraisse(QFont::Bold));
    colonne->addWidget(entete);
    for (const auto& [champ, valeur] : version) {
        // Ignored fields are left out of the display.
        if (ConflitSync::champsIgnores.contains(champ))
            continue;
        auto* ligne = new QLabel(champ + QStringLiteral(" : ") + VersionsConflit::texteValeur(valeur), bloc);
        ligne->setObjectName(QStringLiteral("champ_") + champ);
        ligne->setWordWrap(true);
        // The values are data: as plain text, a value such as "<b>x</b>" is shown literally and
        // not read as formatting.
        ligne->setTextFormat(Qt::PlainText);
        const bool differe = differentes.contains(champ);
        ligne->setProperty("differe", differe);
        ligne->setStyleSheet(
            differe ? QStringLiteral("QLabel { color: %1; font-weight: bold; text-decoration: underline; }")
                          .arg(CouleursApp::nomCss(CouleursApp::erreur))
                    : QStringLiteral("QLabel { color: %1; }").arg(CouleursApp::nomCss(CouleursApp::texte)));
        colonne->addWidget(ligne);
    }
    return bloc;
}

// The conflict is taken by value, so the copy lives in the coroutine and stays valid across the
// waits, even if the model replaces its rows. The flag selects both the wording of the question
// and the repository call.
QCoro::Task<> ConflitsSyncScreen::resoudre(AppConflitSync conflit, bool garderLocale)
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur =
        conteneur().lire(firebaseAuthProvider)->utilisateurActuel();
    // Shop and user are read before the dialog, so the decision applies to those active when the
    // button was pressed. If either is missing, nothing happens.
    if (!boutique || !utilisateur)
        co_return;
    QPointer<ConflitsSyncScreen> moi(this);
    OptionsConfirmation options;
    options.titre = garderLocale ? QStringLiteral("Garder cette version ?")
                                 : QStringLiteral("Garder la version actuelle ?");
    options.message =
        garderLocale
            ? QStringLiteral("La modification qui avait été mise de côté sera appliquée et remplacera la "
                             "version actuelle.")
            : QStringLiteral("La modification qui avait été mise de côté sera définitivement abandonnée.");
    const bool confirme = co_await demanderConfirmation(this, options);
    // The screen can disappear while the dialog is open, so an accepted question alone is not
    // enough to go on.
    if (!confirme || !moi)
        co_return;
    // Set before the redraw, because carte reads m_enCours to choose between the indicator and the
    // buttons.
    m_enCours = conflit.id;
    reconstruireCarte(conflit.id);
    const auto depot = conteneur().lire(conflitSyncRepositoryProvider);
    const QString uid = utilisateur->uid;
    // Keeps the error text beyond the catch block, so success and failure share the same test of
    // the screen and the same final redraw.
    QString echec;
    try {
        if (garderLocale)
            co_await depot->garderVersionLocale(uid, *boutique, conflit);
        else
            co_await depot->garderVersionServeur(uid, *boutique, conflit);
    } catch (const std::exception& e) {
        echec = QString::fromUtf8(e.what());
    }
    // The repository call is another wait, so the screen is tested again before it serves as
    // parent of the message or is redrawn.
    if (!moi)
        co_return;
    if (!echec.isEmpty())
        afficherMessage(this, QStringLiteral("Erreur : ") + echec, BarreMessage::Genre::Erreur);
    // Cleared before the redraw, so the buttons come back after a failure. If the conflict has
    // already left the model, reconstruireCarte finds no row and does nothing.
    m_enCours.reset();
    reconstruireCarte(conflit.id);
}
