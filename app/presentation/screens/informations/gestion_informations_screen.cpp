/*
 * Lists the platform's messages for an operator, with filters by type, sector, module and title,
 * and lets the operator create, edit and switch them on or off. construire first checks access,
 * then watches the messages and sectors and picks the loading, message or content page. Both the
 * filters and new data end in afficherListe, which turns m_informations into rows for the model,
 * and ligne draws one card per row. The two writing coroutines bracket their repository call with
 * definirOccupe, which shows the progress bar and disables the switches. They never edit
 * m_informations: the rows show a change once the provider delivers it to construire.
 */
#include "app/presentation/screens/informations/gestion_informations_screen.h"

#include <exception>

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/core/providers/acces_operateur.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/informations/informations_plateforme_repository.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/providers/informations/informations_plateforme_providers.h"
#include "app/presentation/screens/informations/dialogue_information.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/bouton_ajout_flottant.h"
#include "app/presentation/widgets/boutons/carte_cliquable.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/disposition_flux.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

// One row of the list: the message, and whether a write is running (its switch then disabled).
struct LigneGestionInformation {
    AppInformationPlateforme information;
    bool occupe = false;
    // The comparison includes occupe, so the same message before and during a write counts as two
    // different rows.
    friend bool operator==(const LigneGestionInformation&, const LigneGestionInformation&) = default;
};

namespace
{

// Builds a wrapping, styled label with an object name; used for the screen's error line and for
// the texts inside each card.
QLabel* etiquette(const QString& nom, const QString& texte, const StyleTexte& style, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setObjectName(nom);
    l->setWordWrap(true);
    appliquerStyleTexte(l, style);
    return l;
}

} // namespace

GestionInformationsScreen::GestionInformationsScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("gestionInformationsScreen"));
    m_pages = pagesInformations(
        QStringLiteral("Gestion des informations"), QStringLiteral("accesRestreint"),
        QStringLiteral("Rechercher par titre"),
        [this](const QString& t) {
            // Normalised once here, because _correspondAuxFiltres compares it with a lower-cased
            // title: " Promo " becomes "promo" and matches "Grande PROMO".
            m_requete = t.trimmed().toLower();
            afficherListe();
        },
        this);
    QVBoxLayout* disposition = m_pages.contenu;
    QWidget* contenu = disposition->parentWidget();
    auto* types = new QWidget(contenu);
    auto* fluxTypes = new DispositionFlux(types);
    // The absent value stands for no type filter and must stay first: afficherListe relies on chip
    // 0 being "Tous types" and on the others following the order of types().
    QList<std::pair<std::optional<QString>, QString>> choixTypes{
        {std::nullopt, QStringLiteral("Tous types")}};
    for (const auto& [cle, libelle] : informationsPlateforme::types())
        choixTypes.append({cle, libelle});
    for (const auto& [cle, libelle] : choixTypes) {
        auto* puce = new PuceChoix(
            libelle, QStringLiteral("filtre_type_") + cle.value_or(QStringLiteral("tous")), types);
        // A copy for the click handler to own, since the loop variable is gone by the time of a
        // click.
        const std::optional<QString> type = cle;
        connect(puce, &QPushButton::clicked, this, [this, type] {
            m_filtreType = type;
            afficherListe();
        });
        fluxTypes->addWidget(puce);
        m_pucesType.append(puce);
    }
    disposition->addWidget(types);
    // Starts with the single choice "Tous", whose empty QVariant means no sector; construire
    // supplies the real sectors when they arrive.
    m_filtres = new FiltresInformations({{QStringLiteral("Tous"), QVariant()}}, contenu);
    connect(m_filtres, &FiltresInformations::choisi, this, [this] { afficherListe(); });
    disposition->addWidget(m_filtres);
    m_erreur = etiquette(QStringLiteral("erreurGestion"), QString(),
                         AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)), contenu);
    m_erreur->hide();
    disposition->addWidget(m_erreur);
    m_occupation = new QProgressBar(contenu);
    m_occupation->setObjectName(QStringLiteral("occupation"));
    // A range of 0 to 0 makes Qt draw a busy indicator without a percentage, as the length of a
    // write is unknown.
    m_occupation->setRange(0, 0);
    m_occupation->setTextVisible(false);
    m_occupation->setFixedHeight(4);
    m_occupation->hide();
    disposition->addWidget(m_occupation);
    // Rows are identified by the message id, and the title is the one piece of data given to the
    // view's display role. The rest of a card is drawn by ligne.
    m_modele = new ModeleListe<LigneGestionInformation>(
        [](const LigneGestionInformation& l) { return l.information.id; },
        [](const LigneGestionInformation& l, int role) {
            return role == Qt::DisplayRole ? QVariant(l.information.titre) : QVariant();
        },
        this);
    m_liste = listeInformations(
        QStringLiteral("Aucune information."), m_modele,
        [this](const QModelIndex& index, QWidget* parent) {
            return ligne(m_modele->ligne(index.row()), parent);
        },
        disposition);

    m_ajouter = boutonAjoutFlottant(QStringLiteral("ajouterInformation"),
                                    QStringLiteral("Nouvelle information"), this);
    // Hidden until construire has confirmed access.
    m_ajouter->hide();
    connect(m_ajouter, &QPushButton::clicked, this,
            [this] { lancerDetache(_creerOuModifier(std::nullopt), this); });

    // Comes last, because construire needs the pages, filters, model and button built above.
    partie([this](Lecteur& l) { construire(l); });
}

GestionInformationsScreen::~GestionInformationsScreen() = default;

void GestionInformationsScreen::resizeEvent(QResizeEvent* evenement)
{
    VueObservatrice::resizeEvent(evenement);
    placerBoutonFlottant(m_ajouter, this);
}

// Works as a series of gates: access first, then errors, then missing data, and the content page
// only when all have passed. Pages are 0 for loading, 1 for a message, 2 for the content.
void GestionInformationsScreen::construire(Lecteur& l)
{
    const AccesOperateur acces = accesOperateur(l.watch(currentUserProfileProvider));
    // Hidden before the checks, so that the early returns for loading or refused access leave no
    // add button on screen.
    m_ajouter->hide();
    if (acces.etat == AccesOperateur::Etat::Chargement) {
        m_pages.pages->setCurrentIndex(0);
        return;
    }
    if (acces.refuse()) {
        m_pages.message->setText(acces.message);
        m_pages.pages->setCurrentIndex(1);
        return;
    }
    // Reached only when access is neither loading nor refused. The write methods take the
    // operator's id from m_uid and give up without it.
    m_uid = acces.profil->uid;
    m_ajouter->show();
    // The button shares its parent with the pages and has to be stacked above them to be seen and
    // clicked.
    m_ajouter->raise();
    const auto informations = l.watch(toutesLesInformationsProvider);
    const auto secteurs = l.watch(secteursActiviteProvider);
    // The sectors are handed to the filter only when they differ from the current ones. Their
    // loading or failure does not hold back the list, which depends on informations alone.
    if (secteurs.valeur() && *secteurs.valeur() != m_secteurs) {
        m_secteurs = *secteurs.valeur();
        m_filtres->definirSecteurs(m_secteurs);
    }
    // A list that fails says so rather than loading for ever.
    if (informations.aErreur() && !informations.aDonnee()) {
        m_pages.message->setText(QStringLiteral("Erreur : ") + texteErreur(informations.exception()));
        m_pages.pages->setCurrentIndex(1);
        return;
    }
    if (!informations.valeur()) {
        m_pages.pages->setCurrentIndex(0);
        return;
    }
    m_informations = *informations.valeur();
    afficherListe();
    m_pages.pages->setCurrentIndex(2);
}

// The four filters must all agree, and one that is not set lets everything through. Once a sector
// is chosen, a message with an empty sector list is left out, as contains finds nothing in it; the
// same holds for modules.
bool GestionInformationsScreen::_correspondAuxFiltres(const AppInformationPlateforme& i) const
{
    const std::optional<QString> secteur = m_filtres->secteur();
    const std::optional<QString> module = m_filtres->module();
    return (!m_filtreType || i.type == *m_filtreType) &&
           (!secteur || i.secteursActiviteIds.contains(*secteur)) &&
           (!module || i.modulesConcernes.contains(*module)) &&
           (m_requete.isEmpty() || i.titre.toLower().contains(m_requete));
}

// Redraws chips and rows from the current filters, m_informations and m_occupe, so callers set
// those first.
void GestionInformationsScreen::afficherListe()
{
    for (int n = 0; n < m_pucesType.size(); ++n) {
        // Chip 0 is "Tous types", so chip n belongs to types().at(n - 1): chip 1 goes with entry
        // 0. This breaks if the chips are built in another order.
        const std::optional<QString> type =
            n == 0 ? std::nullopt : std::optional(informationsPlateforme::types().at(n - 1).first);
        // setChecked does not emit clicked, so updating the chips here does not come back into
        // afficherListe.
        m_pucesType[n]->setChecked(type == m_filtreType);
    }
    QList<LigneGestionInformation> lignes;
    for (const AppInformationPlateforme& i : m_informations) {
        if (_correspondAuxFiltres(i))
            lignes.append({i, m_occupe});
    }
    // Handed over even when empty; the text "Aucune information." was given to the list when it
    // was built.
    montrerLignes(m_liste, *m_modele, lignes);
}

// Builds the card for one row: a click on the card opens the dialog, and the button toggles the
// active state.
QWidget* GestionInformationsScreen::ligne(const LigneGestionInformation& ligne, QWidget* parent)
{
    // The handlers capture this copy, so they keep working on the message as drawn even after the
    // model's rows are replaced.
    const AppInformationPlateforme i = ligne.information;
    const QString nom = QStringLiteral("information_") + i.id;
    auto* cadre = new CarteCliquable([this, i] { lancerDetache(_creerOuModifier(i), this); }, parent);
    cadre->setObjectName(nom);
    // The selector names this frame because QLabel derives from QFrame: a bare QFrame rule would
    // also paint the labels inside the card.
    cadre->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 8px; }").arg(nom));
    auto* rangee = new QHBoxLayout(cadre);
    rangee->setContentsMargins(16, 12, 16, 12);
    auto* textes = new QVBoxLayout;
    textes->addWidget(etiquette(QStringLiteral("titre"), i.titre,
                                AppTextStyles::texteCourant().avecGraisse(QFont::Bold), cadre));
    auto* details = new QHBoxLayout;
    details->addWidget(etiquette(QStringLiteral("type"),
                                 informationsPlateforme::libelle(informationsPlateforme::types(), i.type),
                                 AppTextStyles::texteLeger(), cadre));
    QColor couleur(i.actif ? CouleursApp::succes : CouleursApp::erreur);
    QColor fond = couleur;
    fond.setAlphaF(0.1f);
    auto* statut = new QLabel(i.actif ? QStringLiteral("Actif") : QStringLiteral("Inactif"), cadre);
    statut->setObjectName(QStringLiteral("statut"));
    // HexArgb keeps the alpha set above; the plain name() used for the text would drop it and make
    // the background as strong as the text.
    statut->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 2px 10px;"
                       " font-weight: 600; }")
            .arg(couleur.name(), fond.name(QColor::HexArgb)));
    details->addWidget(statut);
    details->addStretch(1);
    textes->addLayout(details);
    rangee->addLayout(textes, 1);
    // The colour follows the action, not the state, so it is the reverse of the badge: an active
    // message has a green "Actif" and a red "Désactiver".
    QColor couleurBouton(i.actif ? CouleursApp::erreur : CouleursApp::succes);
    auto* bouton = new QPushButton(i.actif ? QStringLiteral("Désactiver") : QStringLiteral("Activer"), cadre);
    bouton->setObjectName(QStringLiteral("basculerActif"));
    bouton->setFlat(true);
    bouton->setEnabled(!ligne.occupe);
    bouton->setCursor(Qt::PointingHandCursor);
    bouton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-weight: 600; }"
                                         " QPushButton:disabled { color: %2; }")
                              .arg(couleurBouton.name(), CouleursApp::nomCss(CouleursApp::texteEstompe)));
    connect(bouton, &QPushButton::clicked, this, [this, i] { lancerDetache(_basculerActif(i), this); });
    rangee->addWidget(bouton, 0, Qt::AlignVCenter);
    return cadre;
}

// Sets the flag before rebuilding the list, since afficherListe copies m_occupe into each row to
// enable or disable its switch.
void GestionInformationsScreen::definirOccupe(bool occupe)
{
    m_occupe = occupe;
    m_occupation->setVisible(occupe);
    afficherListe();
}

// Writes the opposite of the state shown on the card: a message drawn as active is sent with
// false. Success shows no message here.
QCoro::Task<> GestionInformationsScreen::_basculerActif(AppInformationPlateforme information)
{
    // Also stops a second click that arrives before the rows have been redrawn with their switches
    // disabled.
    if (!m_uid || m_occupe)
        co_return;
    QPointer<GestionInformationsScreen> moi(this);
    // Copied because construire may assign m_uid again while the write is awaited.
    const QString uid = *m_uid;
    definirOccupe(true);
    const auto depot = conteneur().lire(informationsPlateformeRepositoryProvider);
    std::exception_ptr echec;
    try {
        co_await depot->definirActif(!information.actif, uid, information.id);
    } catch (...) {
        // Kept rather than rethrown, so that both outcomes reach definirOccupe(false) and the
        // switches come back.
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec) {
        m_erreur->setText(QStringLiteral("Erreur : ") + texteErreur(echec));
        m_erreur->show();
    }
    definirOccupe(false);
}

// Creates a message when given nullopt, otherwise edits the given one. The steps are: wait for the
// sectors, wait for the dialog, then write and report.
QCoro::Task<> GestionInformationsScreen::_creerOuModifier(std::optional<AppInformationPlateforme> information)
{
    QPointer<GestionInformationsScreen> moi(this);
    QList<AppSecteurActivite> secteurs;
    try {
        secteurs = co_await conteneur().attendre(secteursActiviteProvider);
    } catch (const std::exception&) {
        co_return; // without the sectors the dialog does not open
    }
    // Checked after the wait for the sectors: two quick clicks could both pass an earlier check
    // and open two dialogs.
    if (!moi || findChild<DialogueInformation*>())
        co_return;
    QPointer<DialogueInformation> dialogue = new DialogueInformation(information, secteurs, this);
    const int resultat = co_await ouvrirEtAttendre(dialogue);
    if (!moi || !dialogue)
        co_return;
    // The entry is read before the dialog is released, on acceptance and on refusal alike, so a
    // cancelled dialog is also cleaned up.
    const SaisieInformation saisie = dialogue->saisie();
    dialogue->deleteLater();
    if (resultat != QDialog::Accepted)
        co_return;
    definirOccupe(true);
    if (!m_uid) {
        // Each exit after definirOccupe(true) must undo it while the screen exists, or the
        // switches would stay disabled.
        definirOccupe(false);
        co_return;
    }
    const QString uid = *m_uid;
    const auto depot = conteneur().lire(informationsPlateformeRepositoryProvider);
    std::exception_ptr echec;
    try {
        // The presence of a message decides between change and creation, as it does for the
        // confirmation text below.
        if (information)
            co_await depot->modifierInformation(uid, information->id, saisie);
        else
            co_await depot->creerInformation(uid, saisie);
    } catch (...) {
        echec = std::current_exception();
    }
    // Everything after this touches the screen's widgets, and the screen may have been closed
    // during the write.
    if (!moi)
        co_return;
    if (echec) {
        m_erreur->setText(QStringLiteral("Erreur : ") + texteErreur(echec));
        m_erreur->show();
    } else {
        afficherMessage(this, information ? QStringLiteral("Information modifiée.")
                                          : QStringLiteral("Information créée."));
    }
    definirOccupe(false);
}
