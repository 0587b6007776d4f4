/*
 * Edits the targeting of a plan: for each criterion, one list of allowed values and one of
 * excluded values, shown as removable chips with a button that opens a selection dialog. rendre
 * rebuilds the whole section from m_ciblage, the watched sources and the cached shop names.
 * Removing a chip or confirming the dialog hands a new targeting to m_rappel, and afficher brings
 * a targeting back in for display. Shop names come separately: chargerNomsBoutiques fetches those
 * missing from m_nomsBoutiques, then forces a new rendering.
 */
#include "app/presentation/widgets/forfaits/ciblage_forfait_editeur.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/data/repositories/forfaits/boutiques_ciblage_source.h"
#include "app/domain/entities/identifiants_ciblage.h"
#include "app/domain/pays/pays_depart.h"
#include "app/presentation/providers/forfaits/forfaits_providers.h"
#include "app/presentation/providers/reference/pays_providers.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/disposition_flux.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/section_repliable.h"
#include "app/presentation/widgets/disposition/vider_disposition.h"
#include "app/presentation/widgets/forfaits/selecteur_ciblage_dialog.h"
#include "platform/state/tache_detachee.h"

namespace
{
// Has to match the key of the shop criterion in criteresCiblage(). Shops are handled apart: names
// are fetched for the ids in use, and the dialog searches instead of listing choices.
const QString critereBoutique = QStringLiteral("boutique");
const QString chargement = QStringLiteral("Chargement…");

using NomsBoutiques = QHash<QString, std::optional<QString>>;
using Libelles = std::optional<QHash<QString, QString>>;

// The sources the labels and the local choices come from, watched while rendering, read once when a
// dialog opens.
struct SourcesCiblage {
    EtatAsync<QList<AppPays>> pays;
    EtatAsync<QList<AppSecteurActivite>> secteurs;
    EtatAsync<DealersCiblage> dealers;
};

// The labels a criterion's source knows; none while it has not delivered (or has failed).
Libelles libellesConnus(const QString& cle, const SourcesCiblage& sources, const NomsBoutiques& noms)
{
    QHash<QString, QString> libelles;
    if (cle == QLatin1String("pays")) {
        // Until the reference has a value the starting list of countries serves, so this branch
        // always returns labels. Inactive countries are kept, with a suffix, so that one already
        // in a targeting stays readable.
        for (const AppPays& p : sources.pays.valeur().value_or(paysDepartEnAppPays()))
            libelles.insert(p.code, p.actif ? p.nom : p.nom + QStringLiteral(" (désactivé)"));
    } else if (cle == QLatin1String("secteur")) {
        if (sources.secteurs.aErreur() || !sources.secteurs.valeur())
            return std::nullopt;
        for (const AppSecteurActivite& s : *sources.secteurs.valeur())
            libelles.insert(s.id, s.actif ? s.nom : s.nom + QStringLiteral(" (inactif)"));
    } else if (cle == QLatin1String("dealer")) {
        if (sources.dealers.aErreur() || !sources.dealers.valeur())
            return std::nullopt;
        for (const ChoixCiblage& d : sources.dealers.valeur()->choix)
            libelles.insert(d.id, d.nom);
    } else if (cle == critereBoutique) {
        // An entry without a name means the look-up is over and gave none. It is left out of the
        // labels while noms still contains the id, which is how libelleValeur tells it from a shop
        // not looked up yet.
        for (auto it = noms.cbegin(); it != noms.cend(); ++it)
            if (it.value())
                libelles.insert(it.key(), *it.value());
    }
    return libelles;
}

// Picks between a name, a loading text and a "not found" text. For a shop "b1": absent from noms,
// it shows "Chargement…"; present with a name, that name; present without one,
// libelleIntrouvable("b1"). For the other criteria, missing labels as a whole mean loading, while
// an id absent from delivered labels is not found.
QString
libelleValeur(const QString& cle, const QString& id, const Libelles& libelles, const NomsBoutiques& noms)
{
    if (!libelles)
        return chargement;
    if (const auto trouve = libelles->constFind(id); trouve != libelles->cend())
        return *trouve;
    if (cle == critereBoutique && !noms.contains(id))
        return chargement;
    return libelleIntrouvable(id);
}

// What the dialog of a criterion offers to tick (the shops are searched instead).
QList<ChoixCiblage>
choixLocaux(const QString& cle, const SourcesCiblage& sources, const QList<AppPays>& paysActifs)
{
    QList<ChoixCiblage> choix;
    if (cle == QLatin1String("pays")) {
        for (const AppPays& p : paysActifs)
            choix.append({p.code, p.nom, p.code});
    } else if (cle == QLatin1String("secteur")) {
        // Inactive sectors are not offered, although libellesConnus still labels them: they cannot
        // be newly ticked from this list, but one chosen earlier keeps its name.
        if (!sources.secteurs.aErreur() && sources.secteurs.valeur())
            for (const AppSecteurActivite& s : *sources.secteurs.valeur())
                if (s.actif)
                    choix.append({s.id, s.nom, std::nullopt});
    } else if (cle == QLatin1String("dealer")) {
        if (!sources.dealers.aErreur() && sources.dealers.valeur())
            choix = sources.dealers.valeur()->choix;
    }
    return choix;
}

// An unknown key gives the first criterion and no error, so callers must pass a key that exists,
// and criteresCiblage() must not be empty.
const CritereCiblage& critereDe(const QString& cle)
{
    for (const CritereCiblage& c : criteresCiblage())
        if (c.cle == cle)
            return c;
    return criteresCiblage().front();
}

QWidget* puce(const QString& nom, const QString& texte, std::function<void()> retirer, QWidget* parent)
{
    auto* cadre = new QFrame(parent);
    cadre->setObjectName(nom);
    cadre->setStyleSheet(
        QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 14px; background: %3; }")
            .arg(nom, CouleursApp::nomCss(CouleursApp::primaire), CouleursApp::nomCss(CouleursApp::fond)));
    auto* rangee = new QHBoxLayout(cadre);
    rangee->setContentsMargins(10, 2, 4, 2);
    rangee->setSpacing(4);
    auto* libelle = new QLabel(texte, cadre);
    libelle->setObjectName(QStringLiteral("libellePuce"));
    rangee->addWidget(libelle);
    auto* bouton = new QToolButton(cadre);
    bouton->setObjectName(QStringLiteral("retirer"));
    bouton->setIcon(iconeApp(QStringLiteral("cercle_croix"), QColor(CouleursApp::texteEstompe)));
    bouton->setAutoRaise(true);
    bouton->setToolTip(QStringLiteral("Retirer"));
    QObject::connect(bouton, &QToolButton::clicked, cadre, std::move(retirer));
    rangee->addWidget(bouton);
    return cadre;
}
} // namespace

CiblageForfaitEditeur::CiblageForfaitEditeur(Conteneur& conteneur,
                                             CiblageForfait ciblage,
                                             std::function<void(CiblageForfait)> rappel,
                                             QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_ciblage(std::move(ciblage))
    , m_rappel(std::move(rappel))
{
    setObjectName(QStringLiteral("ciblageForfaitEditeur"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    m_corps = sectionRepliable(QStringLiteral("sectionCiblage"), QStringLiteral("Ciblage (optionnel)"), this,
                               colonne);
    m_ouvrir = findChild<QToolButton*>(QStringLiteral("sectionCiblage"));
    auto* sousTitre = new QLabel(QStringLiteral("Vide = proposé à tous"), this);
    sousTitre->setObjectName(QStringLiteral("sousTitreCiblage"));
    appliquerStyleTexte(sousTitre, AppTextStyles::texteLeger());
    colonne->insertWidget(colonne->indexOf(m_ouvrir) + 1, sousTitre);
    // Set before toggled is connected, so a section that starts open because a targeting exists
    // does not scroll the page.
    m_ouvrir->setChecked(!m_ciblage.estVide());
    connect(m_ouvrir, &QToolButton::toggled, this, [this](bool ouvert) {
        if (ouvert)
            QTimer::singleShot(300, this, &CiblageForfaitEditeur::defilerVersSection);
    });
    // Kept so that afficher and chargerNomsBoutiques can force a new rendering. It has to be set
    // before the look-up below starts, since that ends by using it.
    m_rendu = &partie([this](Lecteur& l) { rendre(l); });
    lancerDetache(chargerNomsBoutiques(), this);
}

CiblageForfaitEditeur::~CiblageForfaitEditeur() = default;

void CiblageForfaitEditeur::afficher(CiblageForfait ciblage)
{
    // m_rappel is not called here, so an owner can answer a change by passing the new targeting
    // back without causing a loop. Shop names already cached are kept, and chargerNomsBoutiques
    // asks for the missing ones.
    m_ciblage = std::move(ciblage);
    m_rendu->reconstruire();
    lancerDetache(chargerNomsBoutiques(), this);
}

void CiblageForfaitEditeur::rendre(Lecteur& l)
{
    // watch ties this rendering to the three providers, so a delivery, a failure or a later change
    // runs rendre again.
    const SourcesCiblage sources{l.watch(paysReferentielProvider), l.watch(secteursCiblageProvider),
                                 l.watch(dealersCiblageProvider)};
    viderDisposition(m_corps);
    QWidget* parent = m_corps->parentWidget();
    for (const CritereCiblage& c : criteresCiblage()) {
        auto* titre = new QLabel(libelleCritere(c.cle), parent);
        titre->setObjectName(QStringLiteral("critere_") + c.cle);
        appliquerStyleTexte(titre, AppTextStyles::sousTitre());
        m_corps->addWidget(titre);
        const Libelles libelles = libellesConnus(c.cle, sources, m_nomsBoutiques);
        m_corps->addWidget(ligne(c.cle, c.cleInclusion, true, libelles, parent));
        m_corps->addWidget(ligne(c.cle, c.cleExclusion, false, libelles, parent));
    }
    // A conflict is a value present on both sides of one criterion, for example "FR" allowed and
    // excluded. It is reported here and the lists are left as they are.
    const QList<CritereCiblage> conflits = m_ciblage.criteresEnConflit();
    if (!conflits.isEmpty()) {
        QStringList noms;
        for (const CritereCiblage& c : conflits)
            noms.append(libelleCritere(c.cle));
        QLabel* conflit = libelleErreur(QStringLiteral("conflitCiblage"), parent);
        conflit->setText(QStringLiteral("Une même valeur ne peut pas être autorisée et exclue : ") +
                         noms.join(QStringLiteral(", ")) + QStringLiteral("."));
        conflit->show();
        m_corps->addWidget(conflit);
    }
    auto* resume = new QLabel(m_ciblage.resume(), parent);
    resume->setObjectName(QStringLiteral("resumeCiblage"));
    resume->setWordWrap(true);
    appliquerStyleTexte(resume, AppTextStyles::texteLeger());
    m_corps->addWidget(resume);
}

QWidget* CiblageForfaitEditeur::ligne(const QString& cleCritere,
                                      const QString& cleListe,
                                      bool inclusion,
                                      const Libelles& libelles,
                                      QWidget* parent)
{
    auto* rangee = new QWidget(parent);
    rangee->setObjectName(QStringLiteral("ligne_") + cleListe);
    auto* flux = new DispositionFlux(rangee, 6);
    flux->setContentsMargins(0, 0, 0, 0);
    auto* cote = new QLabel(inclusion ? QStringLiteral("Autorisés") : QStringLiteral("Exclus"), rangee);
    cote->setMinimumWidth(72);
    flux->addWidget(cote);
    const QStringList valeurs = m_ciblage.liste(cleListe);
    for (const QString& id : valeurs) {
        // The list without this id is worked out now and kept for the click: from FR, BE, SN, the
        // chip BE hands over FR, SN. The click passes the resulting targeting to m_rappel and does
        // not itself alter m_ciblage.
        QStringList restantes = valeurs;
        restantes.removeAll(id);
        flux->addWidget(puce(
            QStringLiteral("puce_%1_%2").arg(cleListe, id),
            libelleValeur(cleCritere, id, libelles, m_nomsBoutiques),
            [this, cleListe, restantes] { m_rappel(m_ciblage.avecListe(cleListe, restantes)); }, rangee));
    }
    auto* bouton = new QToolButton(rangee);
    bouton->setObjectName(QStringLiteral("choisir_") + cleListe);
    bouton->setText(valeurs.isEmpty() ? QStringLiteral("Choisir…") : QStringLiteral("Modifier…"));
    bouton->setIcon(iconeApp(QStringLiteral("plus"), QColor(CouleursApp::primaire)));
    bouton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bouton->setAutoRaise(true);
    // A copy, because the click handler needs the criterion after this function has returned.
    const CritereCiblage critere = critereDe(cleCritere);
    connect(bouton, &QToolButton::clicked, this,
            [this, critere, inclusion] { lancerDetache(choisir(critere, inclusion), this); });
    flux->addWidget(bouton);
    return rangee;
}

QCoro::Task<> CiblageForfaitEditeur::choisir(CritereCiblage critere, bool inclusion)
{
    QPointer<CiblageForfaitEditeur> moi(this);
    const QString cleEditee = inclusion ? critere.cleInclusion : critere.cleExclusion;
    const QString cleAutre = inclusion ? critere.cleExclusion : critere.cleInclusion;
    Conteneur& c = conteneur();
    // lire takes a snapshot and does not subscribe: a source that delivers while the dialog is
    // open does not change the choices it was given.
    const SourcesCiblage sources{c.lire(paysReferentielProvider), c.lire(secteursCiblageProvider),
                                 c.lire(dealersCiblageProvider)};
    const QHash<QString, QString> libelles =
        libellesConnus(critere.cle, sources, m_nomsBoutiques).value_or(QHash<QString, QString>());
    OptionsSelecteurCiblage options;
    options.titre = libelleCritere(critere.cle) + QStringLiteral(" — ") +
                    (inclusion ? QStringLiteral("Autorisés") : QStringLiteral("Exclus"));
    if (critere.cle == critereBoutique) {
        const std::shared_ptr<BoutiquesCiblageSource> source = c.lire(boutiquesCiblageSourceProvider);
        // The closure shares ownership of the source, which therefore stays alive as long as the
        // dialog can search.
        options.rechercher = [source](QString texte) { return source->rechercherParNom(std::move(texte)); };
    } else {
        options.choixLocaux = choixLocaux(critere.cle, sources, c.lire(paysActifsProvider));
    }
    options.selectionInitiale = m_ciblage.liste(cleEditee);
    const QStringList autre = m_ciblage.liste(cleAutre);
    options.autreListe = QSet<QString>(autre.cbegin(), autre.cend());
    // Captures copies and not this, so the function stays usable if the editor is destroyed; names
    // fetched after this point do not reach the open dialog.
    options.libelle = [cle = critere.cle, libelles, noms = m_nomsBoutiques](const QString& id) {
        return libelleValeur(cle, id, libelles, noms);
    };
    if (critere.cle == QLatin1String("dealer") && sources.dealers.valeur() &&
        sources.dealers.valeur()->tronque)
        options.avis =
            QStringLiteral("La liste est limitée à 200 dealers : certains peuvent ne pas apparaître.");
    QCoro::Task<std::optional<ResultatSelection>> dialogue = choisirValeursCiblage(this, std::move(options));
    const std::optional<ResultatSelection> resultat = co_await std::move(dialogue);
    // The editor may have been destroyed while the dialog was open, so members are reached through
    // moi from here on. A dialog closed without a result changes nothing.
    if (!moi || !resultat)
        co_return;
    // The names are cached before m_rappel is called, so a rendering that it sets off already has
    // labels for the new shops and chargerNomsBoutiques need not ask for them.
    if (critere.cle == critereBoutique) {
        // A name already looked up (or still on its way) is not replaced by the dialog's placeholder.
        for (const QString& id : resultat->ids)
            if (!moi->m_nomsBoutiques.contains(id))
                moi->m_nomsBoutiques.insert(id, resultat->libelles.value(id));
    }
    // Applied to the targeting as it is now, not as it was when the dialog opened, so changes made
    // to the other lists meanwhile are kept. The edited list is replaced as a whole.
    moi->m_rappel(moi->m_ciblage.avecListe(cleEditee, resultat->ids));
}

QCoro::Task<> CiblageForfaitEditeur::chargerNomsBoutiques()
{
    const CritereCiblage& critere = critereDe(critereBoutique);
    const QStringList cles{critere.cleInclusion, critere.cleExclusion};
    // Collects each uncached shop once across both lists: with a, b allowed, b, c excluded and a
    // already cached, ids becomes b, c. When nothing is missing, the source is not called.
    QStringList ids;
    for (const QString& cle : cles)
        for (const QString& id : m_ciblage.liste(cle))
            if (!m_nomsBoutiques.contains(id) && !ids.contains(id))
                ids.append(id);
    if (ids.isEmpty())
        co_return;
    QPointer<CiblageForfaitEditeur> moi(this);
    const std::shared_ptr<BoutiquesCiblageSource> source = conteneur().lire(boutiquesCiblageSourceProvider);
    std::optional<QHash<QString, std::optional<QString>>> noms;
    try {
        QCoro::Task<QHash<QString, std::optional<QString>>> lecture = source->nomsParIdentifiant(ids);
        noms = co_await std::move(lecture);
    } catch (const std::exception&) {
        noms.reset();
    }
    if (!moi)
        co_return;
    // After a failed read every requested id is stored without a name, as is one the source did
    // not return. Its label then goes from "Chargement…" to libelleIntrouvable, and being cached,
    // it is not requested again.
    for (const QString& id : std::as_const(ids))
        moi->m_nomsBoutiques.insert(id, noms ? noms->value(id) : std::nullopt);
    // m_nomsBoutiques is a plain member that no provider watches, so the new names need an
    // explicit rendering to appear.
    moi->m_rendu->reconstruire();
}

void CiblageForfaitEditeur::defilerVersSection()
{
    // This runs 300 ms after the section was opened, and the editor may have been hidden since.
    if (!isVisible())
        return;
    // Climbs to the nearest scroll area whose content holds this editor and moves that one alone.
    // The ancestor test is also what mapTo needs below; without such an area nothing happens.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* zone = qobject_cast<QScrollArea*>(w);
        if (!zone || !zone->widget() || !zone->widget()->isAncestorOf(this))
            continue;
        QScrollBar* barre = zone->verticalScrollBar();
        // The target is the editor's top within the content, held inside the bar's range: a top at
        // 900 with a maximum of 600 scrolls to 600.
        const int cible = qBound(barre->minimum(), mapTo(zone->widget(), QPoint(0, 0)).y(), barre->maximum());
        // A child of the editor, so destroying the editor in mid-scroll ends the animation too;
        // otherwise it deletes itself when it stops.
        auto* animation = new QPropertyAnimation(barre, "value", this);
        animation->setDuration(250);
        animation->setStartValue(barre->value());
        animation->setEndValue(cible);
        animation->setEasingCurve(QEasingCurve::InOutCubic);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
}
