/*
 * Shows the activity log of the active shop page by page, with filters by employee and action type
 * and a detail sheet for each entry. construire() runs for the active shop and on a filter change;
 * it has preparerSource() install the list matching shop and filters in m_suiviListe, then calls
 * afficher(). The callback given to m_suiviListe also ends in afficher(). The body from
 * corpsListe() is kept as long as m_corpsListe is true, and only its chips and lines are refilled,
 * so that flag must be cleared whenever m_corps is replaced by something else.
 */
#include "app/presentation/screens/boutique/journal_activite_screen.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/boutique/journal_activite_repository.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/presentation/screens/boutique/textes_journal_activite.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/carte_cliquable.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/champs/selecteur_employe.h"
#include "app/presentation/widgets/disposition/disposition_flux.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/bandeaux_liste_rest.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/boutons_actualiser_liste.h"
#include "app/presentation/widgets/ecrans/pied_voir_plus.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/state/tache_detachee.h"

namespace
{
// Descriptions and logged values can be long; without wrapping they would widen the page instead
// of continuing on the next line.
QLabel* texteBloc(const QString& texte, const QString& nom, const StyleTexte& style, QWidget* parent)
{
    QLabel* l = texteEcran(texte, nom, style, parent);
    l->setWordWrap(true);
    return l;
}

// "Avant" or "Après" over one line per entry of the map.
QWidget* blocDonnees(
    const QString& titre, const QString& nom, const QString& fond, const Carte& donnees, QWidget* parent)
{
    auto* bloc = new QFrame(parent);
    bloc->setObjectName(nom);
    // The two-argument arg() fills both places in one pass, giving for example "QFrame#blocAvant {
    // background: #FEE2E2; border-radius: 8px; }". Selecting by name keeps the colour off the
    // labels inside, which are QFrames too.
    bloc->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 8px; }").arg(nom, fond));
    auto* colonne = new QVBoxLayout(bloc);
    colonne->addWidget(
        texteBloc(titre, QString(), AppTextStyles::texteCourant().avecGraisse(QFont::Bold), bloc));
    for (const auto& [cle, valeur] : donnees)
        colonne->addWidget(texteBloc(libelleChamp(cle) + QStringLiteral(" : ") + formaterValeur(&valeur),
                                     QStringLiteral("ligneDonnee"), AppTextStyles::texteCourant(), bloc));
    return bloc;
}
} // namespace

JournalActiviteScreen::JournalActiviteScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_suiviListe(this, QStringLiteral("actualiserJournal"), [this] {
        // Collects the action types met so far, without duplicates and in order of appearance. The
        // list only grows here, so a type keeps its chip after a filter has removed its entries
        // from the result.
        if (const std::optional<QList<AppEntreeJournal>>& entrees = m_suiviListe.recues()) {
            for (const AppEntreeJournal& e : *entrees) {
                if (!e.typeAction.isEmpty() && !m_typesVus.contains(e.typeAction))
                    m_typesVus.append(e.typeAction);
            }
        }
        afficher();
    })
{
    setObjectName(QStringLiteral("journalActiviteScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto* barre = new BarreApplication(QStringLiteral("Journal d'activité"), this);
    // Kept because installer() is given this layout along with each source. The cast yields null
    // if the bar's layout is not a QHBoxLayout.
    m_barre = qobject_cast<QHBoxLayout*>(barre->layout());
    colonne->addWidget(barre);
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    // The address is kept so that the filters can ask for a rebuild: they change m_type or
    // m_auteur and then call reconstruire(), which leads back to construire().
    m_partie = &partie([this](Lecteur& l) { construire(l); });
}

// Closing here, in the destructor body, happens while the members and child widgets used by the
// callback still exist.
JournalActiviteScreen::~JournalActiviteScreen()
{
    m_suiviListe.fermer();
}

// Without an active shop there is nothing to list: the source is closed and the loading page stays
// until a shop is set. Otherwise the source has to be prepared before afficher(), which returns at
// once when there is no list.
void JournalActiviteScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    if (!boutique) {
        m_suiviListe.fermer();
        m_corpsListe = false;
        remplacerCorpsEcran(m_corps, pageChargement(this), m_zoneCorps);
        return;
    }
    preparerSource(*boutique);
    afficher();
}

void JournalActiviteScreen::preparerSource(const QString& boutiqueId)
{
    // The key identifies a combination of shop, type and author, with * for a filter that is not
    // set: shop b1 with author u7 and no type gives "b1|*|u7". A new filter must be added here as
    // well as in the query, or changing it would leave the key the same.
    const QString cle = boutiqueId + QLatin1Char('|') + m_type.value_or(QStringLiteral("*")) +
                        QLatin1Char('|') + m_auteur.value_or(QStringLiteral("*"));
    // The lambda captures by reference, boutiqueId included, so it is valid only during this call.
    // Note that the query takes author then type, the reverse of the key.
    const bool nouvelle = m_suiviListe.installer(cle, m_barre, [&] {
        return conteneur()
            .lire(journalActiviteRepositoryProvider)
            ->listeJournalRest(boutiqueId, m_auteur, m_type);
    });
    // The banner and footer in the body are tied to one list, so a new source needs a new body.
    if (nouvelle)
        m_corpsListe = false;
}

// Picks between error page, loading page and list. An error fills the page only if no entries have
// been received; once there are some, the list stays in place.
void JournalActiviteScreen::afficher()
{
    if (!m_suiviListe.liste())
        return;
    if (m_suiviListe.erreurLecture() && !m_suiviListe.recues()) {
        QLabel* erreur =
            texteErreurCentreEcran(*m_suiviListe.erreurLecture(), QStringLiteral("erreurJournal"), this);
        m_corpsListe = false;
        remplacerCorpsEcran(m_corps, erreur, m_zoneCorps);
        return;
    }
    if (!m_suiviListe.recues()) {
        m_corpsListe = false;
        remplacerCorpsEcran(m_corps, pageChargement(this), m_zoneCorps);
        return;
    }
    // Built once per source, so the employee selector and the scroll area are not recreated each
    // time entries arrive. Everything below relies on m_puces and m_lignes, which corpsListe()
    // sets.
    if (!m_corpsListe) {
        remplacerCorpsEcran(m_corps, corpsListe(), m_zoneCorps);
        m_corpsListe = true;
    }
    // The chips: all types, the labelled ones, then the unlabelled types seen.
    QList<std::pair<std::optional<QString>, QString>> puces{{std::nullopt, QStringLiteral("Tous les types")}};
    for (const auto& [type, libelle] : typesActionLibelles())
        puces.append({type, libelle});
    // Types that have a label were added by the loop above; the others use their raw value as
    // text, so they can still be filtered.
    for (const QString& type : m_typesVus) {
        if (!libelleTypeAction(type))
            puces.append({type, type});
    }
    QLayout* flux = m_puces->layout();
    // takeAt() hands over the layout item but does not delete its widget, so both are deleted. It
    // returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* element = flux->takeAt(0)) {
        delete element->widget();
        delete element;
    }
    for (const auto& [type, libelle] : puces) {
        auto* puce =
            new PuceChoix(libelle, QStringLiteral("type_") + type.value_or(QStringLiteral("tous")), m_puces);
        // Both sides are optionals, so the "Tous les types" chip, whose type is empty, is checked
        // exactly when no type filter is set.
        puce->setChecked(type == m_type);
        // The init-capture copies the type into the lambda; puces is local and gone by the time of
        // a click.
        connect(puce, &QPushButton::clicked, this, [this, type = type] {
            m_type = type;
            m_partie->reconstruire();
        });
        flux->addWidget(puce);
    }
    while (QLayoutItem* element = m_lignes->takeAt(0)) {
        delete element->widget();
        delete element;
    }
    // m_lignes is nested in another layout, and parentWidget() still finds the widget that holds
    // them both, which becomes the parent of the new lines.
    QWidget* hote = m_lignes->parentWidget();
    if (m_suiviListe.recues()->isEmpty())
        m_lignes->addWidget(
            texteCentreEcran(QStringLiteral("Aucune entrée."), QStringLiteral("aucuneEntree"), hote));
    for (const AppEntreeJournal& e : *m_suiviListe.recues())
        m_lignes->addWidget(ligneEntree(e, hote));
}

// Besides returning the body, this sets m_puces and m_lignes, which afficher() fills afterwards.
// It needs an installed list, since the banner reads that list's state.
QWidget* JournalActiviteScreen::corpsListe()
{
    auto* corps = new QWidget(this);
    auto* colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(16, 12, 16, 0);
    colonne->setSpacing(8);
    colonne->addWidget(new BandeauListePaginee(m_suiviListe.liste()->etat().flux(), corps));
    auto* auteur = new SelecteurEmploye(
        conteneur(), m_auteur,
        [this](const std::optional<QString>& uid) {
            m_auteur = uid;
            m_partie->reconstruire();
        },
        corps);
    auteur->setObjectName(QStringLiteral("selecteurEmploye"));
    colonne->addWidget(auteur);
    m_puces = new QWidget(corps);
    // The layout attaches itself to the widget passed as parent; afficher() gets it back through
    // m_puces->layout().
    new DispositionFlux(m_puces);
    colonne->addWidget(m_puces);
    auto* zone = new QScrollArea(corps);
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget(zone);
    contenu->setObjectName(QStringLiteral("listeJournal"));
    auto* pile = new QVBoxLayout(contenu);
    pile->setContentsMargins(0, 0, 0, 0);
    pile->setSpacing(8);
    // The lines have a layout of their own, so emptying it leaves the stretch below untouched;
    // that stretch keeps a short list at the top.
    auto* lignes = new QVBoxLayout;
    pile->addLayout(lignes);
    pile->addStretch(1);
    m_lignes = lignes;
    zone->setWidget(contenu);
    colonne->addWidget(zone, 1);
    // Added outside the scroll area, so it remains visible while the entries scroll.
    colonne->addWidget(m_suiviListe.piedVoirPlus(corps));
    return corps;
}

// The click handler holds a copy of the entry, because the received list may change while the line
// is on screen.
QWidget* JournalActiviteScreen::ligneEntree(const AppEntreeJournal& e, QWidget* parent)
{
    auto* ligne = new CarteCliquable([this, e] { ouvrirDetail(e); }, parent);
    ligne->setObjectName(QStringLiteral("ligneJournal"));
    ligne->setAccessibleName(e.id);
    ligne->setStyleSheet(QStringLiteral("QFrame#ligneJournal { background: white; border-radius: 12px; }"));
    auto* disposition = new QHBoxLayout(ligne);
    disposition->setContentsMargins(16, 12, 16, 12);
    auto* textes = new QVBoxLayout;
    textes->addWidget(texteBloc(e.description, QStringLiteral("descriptionEntree"),
                                AppTextStyles::texteCourant().avecGraisse(QFont::Bold), ligne));
    QString sousTitre = e.auteurNom;
    if (e.date)
        sousTitre += QStringLiteral(" — ") + e.date->toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    textes->addWidget(
        texteBloc(sousTitre, QStringLiteral("auteurEntree"), AppTextStyles::texteLeger(), ligne));
    disposition->addLayout(textes, 1);
    // The chevron marks entries with data from before or after the change. The others open the
    // detail sheet too, just without those blocks.
    if (e.donneesAvant || e.donneesApres)
        disposition->addWidget(
            texteEcran(QStringLiteral("›"), QStringLiteral("chevron"), AppTextStyles::texteCourant(), ligne));
    return ligne;
}

void JournalActiviteScreen::ouvrirDetail(const AppEntreeJournal& e)
{
    auto* feuille = new QDialog(this);
    feuille->setObjectName(QStringLiteral("detailEntreeJournal"));
    // The sheet deletes itself when closed, and no pointer to it is kept.
    feuille->setAttribute(Qt::WA_DeleteOnClose);
    const int hauteur = window()->height();
    // Multiplying before dividing matters in integers, as 6 / 10 alone would be 0. For a window
    // 1000 high the sheet opens at 600 and can grow to 900.
    feuille->resize(window()->width(), hauteur * 6 / 10);
    feuille->setMaximumHeight(hauteur * 9 / 10);
    auto* disposition = new QVBoxLayout(feuille);
    auto* zone = new QScrollArea(feuille);
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget(zone);
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setSpacing(8);
    colonne->addWidget(
        texteBloc(e.description, QStringLiteral("descriptionDetail"), AppTextStyles::titre(), contenu));
    // A type without a label is shown by its raw value, as on the chips.
    colonne->addWidget(texteBloc(libelleTypeAction(e.typeAction).value_or(e.typeAction),
                                 QStringLiteral("typeDetail"), AppTextStyles::texteCourant(), contenu));
    colonne->addWidget(texteBloc(QStringLiteral("Par ") + e.auteurNom, QStringLiteral("auteurDetail"),
                                 AppTextStyles::texteCourant(), contenu));
    if (e.date)
        colonne->addWidget(texteBloc(e.date->toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" à ") +
                                         e.date->toString(QStringLiteral("HH:mm")),
                                     QStringLiteral("dateDetail"), AppTextStyles::texteLeger(), contenu));
    // Each block depends on its own data, so an entry holding only one side shows only that side.
    if (e.donneesAvant)
        colonne->addWidget(blocDonnees(QStringLiteral("Avant"), QStringLiteral("blocAvant"),
                                       QStringLiteral("#FEE2E2"), *e.donneesAvant, contenu));
    if (e.donneesApres)
        colonne->addWidget(blocDonnees(QStringLiteral("Après"), QStringLiteral("blocApres"),
                                       QStringLiteral("#DCFCE7"), *e.donneesApres, contenu));
    colonne->addStretch(1);
    zone->setWidget(contenu);
    disposition->addWidget(zone);
    // open() returns at once and leaves the dialog modal to its window, so the list behind can
    // still receive updates while the sheet is shown.
    feuille->open();
}
