/*
 * Shows the reader announcements followed by trainings, narrowed by audience, search text and,
 * outside the network variant, sector and module. construire copies the watched values into
 * members and picks the page; afficherListe rebuilds every row from those members, so a keystroke,
 * a filter choice or the late arrival of the shop's sector can call it without reading the
 * providers again. carte then turns a row into a widget. Two detached tasks start once the screen
 * is built: one marks the messages as read, the other fetches the sector that "Ma boutique" stands
 * for.
 */
#include "app/presentation/screens/informations/espace_informations_screen.h"

#include <exception>

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/services/current_user_service.h"
#include "app/core/utils/texte/recherche_utils.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/informations/informations_plateforme_providers.h"
#include "app/presentation/providers/session/user_providers.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/cloud/base_documents.h"
#include "platform/models/modele_liste.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/liens.h"
#include "platform/ui/barre_message.h"
#include "platform/values/texte_erreur.h"

// One row of the list: a message's card, or the "Formations" heading (no message).
struct LigneInformation {
    // Identifies the row in the model and becomes the object name of its widget. Messages use
    // "information_" plus their id, which cannot clash with the heading's "titreFormations".
    QString cle;
    std::optional<AppInformationPlateforme> information;
    // These texts are made in advance, so carte needs no lookup, and they take part in the
    // comparison: a renamed sector makes its trainings' rows unequal to the former ones.
    QString secteurs; // "Secteurs : ..." of a training, empty when none
    QString modules;
    friend bool operator==(const LigneInformation&, const LigneInformation&) = default;
};

namespace
{

// Data of "Tous les secteurs". It has to differ from no data at all, which means "Ma boutique".
const QString choixTous = QStringLiteral("tous");

QLabel* texte(const QString& nom, const QString& contenu, const StyleTexte& style, QWidget* parent)
{
    auto* etiquette = new QLabel(contenu, parent);
    etiquette->setObjectName(nom);
    etiquette->setWordWrap(true);
    appliquerStyleTexte(etiquette, style);
    return etiquette;
}

QRgb couleurType(const QString& type)
{
    if (type == QStringLiteral("mise_a_jour"))
        return CouleursApp::primaire;
    if (type == QStringLiteral("formation"))
        return 0xFF9333EA;
    return CouleursApp::accent;
}

bool correspond(const AppInformationPlateforme& i, const QString& requete)
{
    // requete must already be normalised like the texts it is sought in; an empty one matches
    // every message.
    return requete.isEmpty() || rechercheUtils::normaliserPourRecherche(i.titre).contains(requete) ||
           rechercheUtils::normaliserPourRecherche(i.contenu).contains(requete);
}

} // namespace

EspaceInformationsScreen::EspaceInformationsScreen(Conteneur& conteneur, bool reseau, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_reseau(reseau)
{
    setObjectName(QStringLiteral("espaceInformationsScreen"));
    m_pages = pagesInformations(
        QStringLiteral("Informations"), QStringLiteral("erreurInformations"), QStringLiteral("Rechercher"),
        [this](const QString& t) {
            // Nothing may write to the search field before the model and the list below exist,
            // because each change of text leads to afficherListe, which uses both.
            m_requete = rechercheUtils::normaliserPourRecherche(t.trimmed());
            afficherListe();
        },
        this);
    m_pages.recherche->definirIndication(QStringLiteral("Titre ou contenu..."));
    QVBoxLayout* disposition = m_pages.contenu;
    QWidget* contenu = disposition->parentWidget();
    m_filtres = new FiltresInformations(
        {{QStringLiteral("Ma boutique"), QVariant()}, {QStringLiteral("Tous les secteurs"), choixTous}},
        contenu);
    connect(m_filtres, &FiltresInformations::choisi, this, [this] { afficherListe(); });
    // The network variant filters no training: neither drop-down would do anything there.
    m_filtres->setVisible(!m_reseau);
    disposition->addWidget(m_filtres);
    m_modele = new ModeleListe<LigneInformation>([](const LigneInformation& l) { return l.cle; },
                                                 [](const LigneInformation& l, int role) {
                                                     // The heading has no message, so it gives an empty
                                                     // value for this role too.
                                                     return role == Qt::DisplayRole && l.information
                                                                ? QVariant(l.information->titre)
                                                                : QVariant();
                                                 },
                                                 this);
    m_liste = listeInformations(
        QStringLiteral("Aucune information pour le moment."), m_modele,
        [this](const QModelIndex& index, QWidget* parent) {
            return carte(m_modele->ligne(index.row()), parent);
        },
        disposition);

    partie([this](Lecteur& l) { construire(l); });
    // Waits for the event loop, so neither task starts inside the constructor. With this as
    // context, nothing runs if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] {
        lancerDetache(marquerLues(), this);
        lancerDetache(lireSecteurBoutique(), this);
    });
}

EspaceInformationsScreen::~EspaceInformationsScreen() = default;

void EspaceInformationsScreen::construire(Lecteur& l)
{
    // All four are watched before any early return, so each run asks for the same providers
    // whatever state they are in.
    const auto profil = l.watch(currentUserProfileProvider);
    const auto annonces = l.watch(informationsActivesProvider);
    const auto formations = l.watch(formationsActivesProvider);
    const auto secteurs = l.watch(secteursActiviteProvider);
    // The first error in this order is the one shown. A failure of the sectors is left out on
    // purpose of the test: the list works without them, with ids in place of names.
    const std::exception_ptr erreur = profil.aErreur()       ? profil.exception()
                                      : annonces.aErreur()   ? annonces.exception()
                                      : formations.aErreur() ? formations.exception()
                                                             : std::exception_ptr();
    if (erreur) {
        m_pages.message->setText(QStringLiteral("Erreur : ") + texteErreur(erreur));
        m_pages.pages->setCurrentIndex(1);
        return;
    }
    const std::optional<AppUserProfile> p = profilCourant(profil);
    // Progress stays until both lists and a profile are there; the sectors are not waited for.
    if (!annonces.valeur() || !formations.valeur() || !p) {
        m_pages.pages->setCurrentIndex(0);
        return;
    }
    // Kept as members because the search, the filters and lireSecteurBoutique redraw the list
    // outside this method.
    m_audience = p->audiencePublicCible();
    m_annonces = *annonces.valeur();
    m_formations = *formations.valeur();
    // The drop-down is emptied and refilled only when the sectors differ. This comes before
    // afficherListe because definirSecteurs may drop the chosen sector without a signal.
    if (secteurs.valeur() && *secteurs.valeur() != m_secteurs) {
        m_secteurs = *secteurs.valeur();
        m_filtres->definirSecteurs(m_secteurs);
    }
    afficherListe();
    m_pages.pages->setCurrentIndex(2);
}

bool EspaceInformationsScreen::passeFiltreFormation(const AppInformationPlateforme& formation) const
{
    if (m_reseau)
        return true;
    const std::optional<QString> choixSecteur = m_filtres->secteur();
    const std::optional<QString> choixModule = m_filtres->module();
    // Three cases: "tous" looks for nothing, a chosen sector looks for itself, and no choice ("Ma
    // boutique") looks for the shop's sector, which may itself be none.
    const std::optional<QString> cherche =
        choixSecteur == choixTous ? std::nullopt : (choixSecteur ? choixSecteur : m_secteurBoutique);
    // A training without sectors suits them all. With "s1" sought, one listing nothing or "s1",
    // "s2" passes and one listing only "s2" does not; with nothing sought all three pass.
    const bool secteur = formation.secteursActiviteIds.isEmpty() || !cherche ||
                         formation.secteursActiviteIds.contains(*cherche);
    // Same rule for modules: an empty list on the training or no choice in the drop-down lets it
    // through.
    const bool module = !choixModule || formation.modulesConcernes.isEmpty() ||
                        formation.modulesConcernes.contains(*choixModule);
    return secteur && module;
}

void EspaceInformationsScreen::afficherListe()
{
    // Announcements come first and ignore the sector and module choices, which bear on trainings
    // alone.
    QList<LigneInformation> lignes;
    for (const AppInformationPlateforme& a : m_annonces) {
        if (a.visiblePour(m_audience) && correspond(a, m_requete))
            lignes.append({QStringLiteral("information_") + a.id, a, {}, {}});
    }
    QList<LigneInformation> formations;
    for (const AppInformationPlateforme& f : m_formations) {
        if (!f.visiblePour(m_audience) || !passeFiltreFormation(f) || !correspond(f, m_requete))
            continue;
        QStringList secteurs;
        for (const QString& id : f.secteursActiviteIds) {
            const auto it = std::find_if(m_secteurs.cbegin(), m_secteurs.cend(),
                                         [&id](const AppSecteurActivite& s) { return s.id == id; });
            // An id without a known sector is shown as it is: with "s1" named Commerce and "s9"
            // unknown, the line reads "Secteurs : Commerce, s9".
            secteurs.append(it != m_secteurs.cend() ? it->nom : id);
        }
        QStringList modules;
        for (const QString& cle : f.modulesConcernes)
            modules.append(informationsPlateforme::libelle(informationsPlateforme::modules(), cle));
        formations.append(
            {QStringLiteral("information_") + f.id, f,
             secteurs.isEmpty() ? QString()
                                : QStringLiteral("Secteurs : ") + secteurs.join(QStringLiteral(", ")),
             modules.isEmpty() ? QString()
                               : QStringLiteral("Modules : ") + modules.join(QStringLiteral(", "))});
    }
    // Trainings are gathered apart so that the heading appears only if at least one passed the
    // filters.
    if (!formations.isEmpty()) {
        lignes.append({QStringLiteral("titreFormations"), std::nullopt, {}, {}});
        lignes.append(formations);
    }
    montrerLignes(m_liste, *m_modele, lignes);
}

QWidget* EspaceInformationsScreen::carte(const LigneInformation& ligne, QWidget* parent)
{
    // Must come before the message is dereferenced below: the heading's row has none.
    if (!ligne.information) {
        auto* titre = texte(ligne.cle, QStringLiteral("Formations"), AppTextStyles::titre(), parent);
        titre->setWordWrap(false);
        return titre;
    }
    const AppInformationPlateforme& i = *ligne.information;
    auto* cadre = new QFrame(parent);
    cadre->setObjectName(ligne.cle);
    cadre->setAttribute(Qt::WA_StyledBackground);
    // The rule is tied to the object name because QLabel derives from QFrame: a plain "QFrame"
    // rule would also paint the labels inside the card.
    cadre->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: white; border-radius: 8px; }").arg(ligne.cle));
    auto* colonne = new QVBoxLayout(cadre);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->setSpacing(6);
    auto* entete = new QHBoxLayout;
    // The badge uses one colour twice, opaque for the text and at 15 % behind it. For a training
    // that is #9333ea on #269333ea, the alpha being written first (0.15 of 255 is 38, hexadecimal
    // 26).
    QColor couleur(couleurType(i.type));
    QColor fond = couleur;
    fond.setAlphaF(0.15f);
    // A type other than an update or a training is labelled as "annonce", in line with
    // couleurType, which gives it the accent colour.
    auto* puce = new QLabel(
        informationsPlateforme::libelle(
            informationsPlateforme::types(),
            i.type == QStringLiteral("mise_a_jour") || i.estFormation() ? i.type : QStringLiteral("annonce")),
        cadre);
    puce->setObjectName(QStringLiteral("type"));
    puce->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 2px 10px;"
                       " font-weight: 600; }")
            .arg(couleur.name(), fond.name(QColor::HexArgb)));
    entete->addWidget(puce);
    entete->addStretch(1);
    if (i.datePublication)
        entete->addWidget(texte(QStringLiteral("date"),
                                i.datePublication->toString(QStringLiteral("dd/MM/yyyy")),
                                AppTextStyles::texteLeger(), cadre));
    colonne->addLayout(entete);
    colonne->addWidget(texte(QStringLiteral("titre"), i.titre,
                             AppTextStyles::texteCourant().avecGraisse(QFont::Bold), cadre));
    colonne->addWidget(texte(QStringLiteral("contenu"), i.contenu, AppTextStyles::texteCourant(), cadre));
    if (i.estFormation() && !ligne.secteurs.isEmpty())
        colonne->addWidget(
            texte(QStringLiteral("secteurs"), ligne.secteurs, AppTextStyles::texteLeger(), cadre));
    if (i.estFormation() && !ligne.modules.isEmpty())
        colonne->addWidget(
            texte(QStringLiteral("modules"), ligne.modules, AppTextStyles::texteLeger(), cadre));
    if (i.lienExterne && !i.lienExterne->isEmpty()) {
        // The button's callback outlives this call, so it takes a copy of the link and not a
        // reference into the row.
        const QString lien = *i.lienExterne;
        auto* bouton = new SecondaryButton(
            QStringLiteral("Ouvrir le lien"), [this, lien] { ouvrirLienExterne(lien); }, cadre);
        bouton->setObjectName(QStringLiteral("ouvrirLien"));
        bouton->setIcon(iconeApp(QStringLiteral("lien_externe"), QColor(CouleursApp::secondaire)));
        colonne->addWidget(bouton, 0, Qt::AlignLeft);
    }
    return cadre;
}

void EspaceInformationsScreen::ouvrirLienExterne(const QString& texteLien)
{
    // Text that strict parsing rejects, an empty one included, ends here without a message; the
    // reader is told only when a valid address fails to open.
    const QUrl adresse(texteLien, QUrl::StrictMode);
    if (!adresse.isValid())
        return;
    if (!ouvrirLien(adresse))
        afficherMessage(this, QStringLiteral("Impossible d'ouvrir ce lien."), BarreMessage::Genre::Erreur,
                        4000);
}

QCoro::Task<> EspaceInformationsScreen::marquerLues()
{
    // The screen may be closed while the profile is awaited. The pointer then turns null, and it
    // has to be tested before conteneur() is used again.
    QPointer<EspaceInformationsScreen> moi(this);
    try {
        const std::optional<AppUserProfile> profil =
            co_await conteneur().attendre(currentUserProfileProvider);
        if (!moi || !profil)
            co_return;
        const auto service = conteneur().lire(currentUserServiceProvider);
        co_await service->marquerInformationsLues(*profil);
    } catch (const std::exception&) {
        // Ignored: the bell keeps its count.
    }
}

QCoro::Task<> EspaceInformationsScreen::lireSecteurBoutique()
{
    // Without an active shop nothing is read and m_secteurBoutique keeps no sector, so "Ma
    // boutique" lets trainings of every sector through.
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    QPointer<EspaceInformationsScreen> moi(this);
    BaseDocuments* base = conteneur().lire(firestoreProvider);
    std::optional<QString> secteur;
    try {
        const RefDocument fiche = base->document(QStringLiteral("boutiques/") + *boutique);
        const InstantaneDocument document = co_await base->lire(fiche);
        const Valeur valeur = document.donnees().valeur(QStringLiteral("secteur_id"));
        // Only a text is accepted; a value of another kind leaves the sector none.
        if (valeur.estTexte())
            secteur = valeur.versTexte();
    } catch (const std::exception&) {
        // The shop's sector stays none: "Ma boutique" then filters nothing.
    }
    // Tested after the try block, so a failed read is covered as well: the members below may be
    // gone with the screen.
    if (!moi)
        co_return;
    m_secteurBoutique = secteur;
    // The list may have been drawn before the sector was known, with no sector filter under "Ma
    // boutique"; this redraw applies it.
    afficherListe();
}
