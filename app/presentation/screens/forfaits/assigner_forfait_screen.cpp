/*
 * Keeps the whole form in member fields and rebuilds the body from them in afficher after each
 * change, so no widget holds state of its own. The reactive part picks the page from the
 * operator's access and starts the one-off read of the shops. Choosing a shop opens a subscription
 * that feeds its add-on rows. The write coroutines share m_occupe: they set it, redraw, await the
 * repository or service, check that the screen still exists, then clear it and redraw.
 */
#include "app/presentation/screens/forfaits/assigner_forfait_screen.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/providers/acces_operateur.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/forfaits/assignation_forfait.h"
#include "app/core/utils/forfaits/repartition_forfaits.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/presentation/providers/forfaits/forfait_boutique_providers.h"
#include "app/presentation/providers/forfaits/forfaits_providers.h"
#include "app/presentation/screens/forfaits/dialogue_ajout_addon.h"
#include "app/presentation/screens/reseau/textes_credit_boutique.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/dialogue_date.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/dialogues.h"
#include "platform/values/horodatage.h"
#include "platform/values/texte_erreur.h"

namespace
{

constexpr QRgb sombre = 0xFF111827;

// Decides what is listed while no shop is chosen: active plans other than freemium ones. Once a
// shop is known, repartirForfaitsProposables makes the choice instead.
bool offert(const AppForfait& f)
{
    return f.estActif() && !f.estFreemium;
}

} // namespace

AssignerForfaitScreen::AssignerForfaitScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_debut(conteneur.lire(horlogeProvider)->maintenantDateTime())
{
    setObjectName(QStringLiteral("assignerForfaitScreen"));
    AppTheme::fondEcran(*this);
    m_colonne = new QVBoxLayout(this);
    m_colonne->setContentsMargins(0, 0, 0, 0);
    m_colonne->addWidget(new BarreApplication(QStringLiteral("Assigner un forfait"), this));

    // Runs again when a watched provider changes. The plan and add-on lists are watched only in
    // the last branch, once access is granted.
    partie([this](Lecteur& l) {
        const AccesOperateur acces = accesOperateur(l.watch(currentUserProfileProvider));
        // Without this reset, a refusal that follows a failed shop read would still show the retry
        // button.
        m_reessayer = false;
        if (acces.refuse()) {
            m_page = Page::etat;
            m_texteEtat = acces.message;
        } else if (acces.etat == AccesOperateur::Etat::Chargement) {
            m_page = Page::chargement;
        } else {
            // The profile is dereferenced only here, after the refused and loading cases have been
            // ruled out.
            m_uid = acces.profil->uid;
            // A list that has no value yet counts as empty, so the form can appear before the
            // plans do and fills in at the next run.
            m_forfaits = l.watch(forfaitsListeProvider).valeur().value_or(QList<AppForfait>());
            m_addons = l.watch(addonsListeProvider).valeur().value_or(QList<AppAddonForfait>());
            // The shops are read once and kept. Later runs go straight to the form, with the
            // current choices intact in the fields.
            m_page = m_boutiquesLues ? Page::formulaire : Page::chargement;
            if (!m_boutiquesLues)
                lancerDetache(chargerBoutiques(), this);
        }
        afficher();
    });
}

AssignerForfaitScreen::~AssignerForfaitScreen()
{
    // Ends the shop subscription with the screen. Its callback also holds a QPointer, so it does
    // nothing once the screen is gone.
    m_suiviBoutique.annuler();
}

QCoro::Task<> AssignerForfaitScreen::chargerBoutiques()
{
    // The part can run again while a read is pending, and each run without shops calls this
    // method. The flag keeps it to one read at a time.
    if (m_lectureEnCours)
        co_return;
    // The screen may be destroyed while the coroutine is suspended. The pointer then turns null,
    // and no member may be touched after that.
    QPointer<AssignerForfaitScreen> moi(this);
    m_lectureEnCours = true;
    std::optional<QList<BoutiqueAssignable>> lues;
    std::optional<QString> erreur;
    try {
        const std::shared_ptr<ForfaitRepository> depot = conteneur().lire(forfaitRepositoryProvider);
        lues = co_await depot->lireBoutiquesAssignables();
    } catch (...) {
        // The failure is kept in a local, because writing to a field has to wait for the check
        // that the screen still exists.
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    m_lectureEnCours = false;
    if (erreur) {
        m_page = Page::etat;
        m_texteEtat = *erreur;
        m_reessayer = true;
    } else {
        // With no error the read has returned, so the optional holds a list, possibly an empty
        // one.
        m_boutiques = *lues;
        m_boutiquesLues = true;
        m_page = Page::formulaire;
    }
    afficher();
}

// Builds a new body for the current page and swaps it for the old one. Call it after the fields
// are updated, since it reads them once and does not follow them.
void AssignerForfaitScreen::afficher()
{
    QWidget* nouveau = nullptr;
    if (m_page == Page::chargement) {
        nouveau = pageChargement(this);
    } else if (m_page == Page::etat) {
        nouveau = new QWidget(this);
        auto* colonne = new QVBoxLayout(nouveau);
        colonne->addStretch(1);
        colonne->addWidget(texteCentreEcran(m_texteEtat, QStringLiteral("etatAssignation"), nouveau));
        if (m_reessayer) {
            auto* reessayer = new QPushButton(QStringLiteral("Réessayer"), nouveau);
            reessayer->setObjectName(QStringLiteral("reessayer"));
            connect(reessayer, &QPushButton::clicked, this, [this] {
                m_page = Page::chargement;
                afficher();
                lancerDetache(chargerBoutiques(), this);
            });
            colonne->addWidget(reessayer, 0, Qt::AlignHCenter);
        }
        colonne->addStretch(2);
    } else {
        auto* zone = new QScrollArea(this);
        zone->setObjectName(QStringLiteral("defilementAssignation"));
        zone->setWidgetResizable(true);
        zone->setFrameShape(QFrame::NoFrame);
        zone->setWidget(formulaire(zone));
        nouveau = zone;
    }
    // The call often comes from a signal of a widget inside the old body, such as the retry button
    // or a selection field. Deleting at once would destroy the sender during its own signal, so
    // the old body is hidden and left to the event loop.
    if (m_corps) {
        m_corps->hide();
        m_corps->deleteLater();
    }
    m_corps = nouveau;
    m_colonne->addWidget(nouveau, 1);
    nouveau->show();
}

// Returns a pointer into m_boutiques, valid only until that list changes. It is null when nothing
// is chosen or when the chosen id is not in the list.
const BoutiqueAssignable* AssignerForfaitScreen::boutiqueChoisie() const
{
    if (!m_boutiqueId)
        return nullptr;
    for (const BoutiqueAssignable& b : m_boutiques)
        if (b.id == *m_boutiqueId)
            return &b;
    return nullptr;
}

// Gives the plans to list and, through retenus, how many were held back for the chosen shop.
// Without a shop the count stays 0, so the form shows no targeting line.
QList<AppForfait> AssignerForfaitScreen::forfaitsOfferts(int* retenus) const
{
    *retenus = 0;
    if (const BoutiqueAssignable* b = boutiqueChoisie()) {
        const RepartitionForfaits repartition = repartirForfaitsProposables(m_forfaits, b->ciblable);
        *retenus = repartition.retenus;
        return repartition.proposes;
    }
    QList<AppForfait> liste;
    for (const AppForfait& f : m_forfaits)
        if (offert(f))
            liste.append(f);
    return liste;
}

// Creates every widget afresh from the fields. Anything that must survive a redraw, such as a
// selection or a message, has to be stored in a field first.
QWidget* AssignerForfaitScreen::formulaire(QWidget* parent)
{
    auto* page = new QWidget(parent);
    QVBoxLayout* colonne = colonneCentree(page, 640, 16, 12);
    QWidget* p = colonne->parentWidget();

    auto* boutique = new SearchSelectField(QStringLiteral("Boutique"), p);
    boutique->setObjectName(QStringLiteral("choixBoutique"));
    QList<SearchSelectItem> itemsBoutiques;
    for (const BoutiqueAssignable& b : m_boutiques)
        itemsBoutiques.append({b.id, b.libelle});
    boutique->definirItems(itemsBoutiques);
    // The selection is restored before the signal is connected, so restoring it cannot reach
    // choisirBoutique and start another redraw.
    boutique->definirIdSelectionne(m_boutiqueId);
    boutique->setEnabled(!m_occupe);
    connect(boutique, &SearchSelectField::idChoisi, this, [this](const QString& id) { choisirBoutique(id); });
    colonne->addWidget(boutique);

    int retenus = 0;
    const QList<AppForfait> offerts = forfaitsOfferts(&retenus);
    auto* forfait = new SearchSelectField(QStringLiteral("Forfait"), p);
    forfait->setObjectName(QStringLiteral("choixForfait"));
    QList<SearchSelectItem> itemsForfaits;
    for (const AppForfait& f : offerts)
        itemsForfaits.append({f.id, f.nom});
    forfait->definirItems(itemsForfaits);
    forfait->definirIdSelectionne(m_forfaitId);
    forfait->setEnabled(!m_occupe);
    // A plan choice changes nothing but its own field. A shop choice goes through choisirBoutique,
    // because it also affects the plans on offer and the add-ons.
    connect(forfait, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_forfaitId = id;
        afficher();
    });
    colonne->addWidget(forfait);
    if (retenus > 0)
        colonne->addWidget(
            texteEcran(QStringLiteral("%1 forfait(s) non proposé(s) à cette boutique (ciblage)").arg(retenus),
                       QStringLiteral("nonProposes"), AppTextStyles::texteLeger(), p));

    auto* dates = new QHBoxLayout;
    auto* debut = new QPushButton(QStringLiteral("Début : ") + TextesCreditBoutique::date(m_debut), p);
    debut->setObjectName(QStringLiteral("debut"));
    auto* fin = new QPushButton(m_fin ? QStringLiteral("Fin : ") + TextesCreditBoutique::date(*m_fin)
                                      : QStringLiteral("Fin (optionnel)"),
                                p);
    fin->setObjectName(QStringLiteral("fin"));
    for (QPushButton* b : {debut, fin}) {
        b->setEnabled(!m_occupe);
        dates->addWidget(b, 1);
    }
    connect(debut, &QPushButton::clicked, this, [this] { lancerDetache(choisirDebut(), this); });
    connect(fin, &QPushButton::clicked, this, [this] { lancerDetache(choisirFin(), this); });
    colonne->addLayout(dates);

    if (m_erreur)
        colonne->addWidget(
            texteEcran(*m_erreur, QStringLiteral("erreurAssignation"),
                       AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::erreur)), p));
    if (m_succes)
        colonne->addWidget(
            texteEcran(*m_succes, QStringLiteral("succesAssignation"),
                       AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::succes)), p));
    // While a write is pending the indicator takes the place of the button, so there is nothing to
    // click twice.
    if (m_occupe) {
        colonne->addWidget(indicateurProgression(p, QStringLiteral("indicateurOccupe")), 0, Qt::AlignHCenter);
    } else {
        // The local button has the same name as the method, hence the explicit this-> in the
        // callback.
        auto* assigner = new PrimaryButton(
            QStringLiteral("Assigner"), [this] { lancerDetache(this->assigner(), this); }, p);
        assigner->setObjectName(QStringLiteral("assigner"));
        colonne->addWidget(assigner);
    }
    // The section needs only a chosen id. It appears before the first snapshot arrives and goes
    // away when a successful assignment clears the shop.
    if (m_boutiqueId)
        ajouterAddons(colonne, p);
    colonne->addStretch(1);
    return page;
}

void AssignerForfaitScreen::ajouterAddons(QVBoxLayout* colonne, QWidget* parent)
{
    auto* separateur = new QFrame(parent);
    separateur->setFrameShape(QFrame::HLine);
    colonne->addWidget(separateur);
    auto* entete = new QHBoxLayout;
    entete->addWidget(texteEcran(QStringLiteral("Add-ons de cette boutique"), QStringLiteral("titreAddons"),
                                 AppTextStyles::titre(), parent),
                      1);
    auto* ajouter = new QPushButton(iconeApp(QStringLiteral("plus"), QColor::fromRgb(CouleursApp::primaire)),
                                    QString(), parent);
    ajouter->setObjectName(QStringLiteral("ajouterAddon"));
    ajouter->setToolTip(QStringLiteral("Ajouter un add-on"));
    ajouter->setEnabled(!m_occupe);
    connect(ajouter, &QPushButton::clicked, this, [this] { lancerDetache(ajouterAddon(), this); });
    entete->addWidget(ajouter);
    colonne->addLayout(entete);

    // No snapshot yet and a shop without add-ons both give an empty list here, and so the same
    // text.
    const QList<Carte> elements = m_addonsBoutique.value_or(QList<Carte>());
    if (elements.isEmpty()) {
        colonne->addWidget(texteEcran(QStringLiteral("Aucun add-on associé."), QStringLiteral("aucunAddon"),
                                      AppTextStyles::texteCourant(), parent));
        return;
    }
    const Horloge& horloge = *conteneur().lire(horlogeProvider);
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const Carte& element = elements.at(i);
        // The typed form serves the display only. The raw map is kept beside it, because that is
        // what the removal sends back.
        const AppAddonActif actif = AppAddonActif::depuisFirestore(element, horloge);
        // The id stands in for the name when the catalogue does not hold this add-on or has not
        // loaded yet.
        QString nom = actif.addonId;
        for (const AppAddonForfait& a : m_addons)
            if (a.id == actif.addonId)
                nom = a.nom;
        const bool expire = !actif.estActifMaintenant(horloge);
        // An add-on without an end date reads "sans fin" after the arrow. The suffix is added when
        // the clock says the add-on is not active now.
        const QString sousTitre =
            TextesCreditBoutique::date(actif.dateDebut) + QStringLiteral(" → ") +
            (actif.dateFin ? TextesCreditBoutique::date(*actif.dateFin) : QStringLiteral("sans fin")) +
            (expire ? QStringLiteral(" (expiré)") : QString());
        auto* ligne = new QFrame(parent);
        // The name also serves as the style selector, so the white background applies to the row's
        // frame and not to the labels inside it. The third row, for example, is "addon_2".
        const QString nomLigne = QStringLiteral("addon_%1").arg(i);
        ligne->setObjectName(nomLigne);
        ligne->setStyleSheet(
            QStringLiteral("QFrame#%1 { background: white; border-radius: 8px; }").arg(nomLigne));
        auto* rangee = new QHBoxLayout(ligne);
        auto* textes = new QVBoxLayout;
        textes->addWidget(texteEcran(nom, QStringLiteral("titre"), AppTextStyles::texteCourant(), ligne));
        textes->addWidget(texteEcran(sousTitre, QStringLiteral("sousTitre"),
                                     expire ? AppTextStyles::texteLeger().avecCouleur(QColor::fromRgb(sombre))
                                            : AppTextStyles::texteLeger(),
                                     ligne));
        rangee->addLayout(textes, 1);
        auto* retirer = new QPushButton(
            iconeApp(QStringLiteral("cercle_croix"), QColor::fromRgb(CouleursApp::erreur)), QString(), ligne);
        retirer->setObjectName(QStringLiteral("retirer"));
        retirer->setEnabled(!m_occupe);
        // The map is captured by copy, since the list it comes from is local to this method and is
        // gone by the time of a click.
        connect(retirer, &QPushButton::clicked, this,
                [this, element] { lancerDetache(retirerAddon(element), this); });
        rangee->addWidget(retirer);
        colonne->addWidget(ligne);
    }
}

// Stores the new id first, because boutiqueChoisie and forfaitsOfferts both read it. The rest then
// works on the new shop.
void AssignerForfaitScreen::choisirBoutique(const QString& id)
{
    m_boutiqueId = id;
    if (m_forfaitId && boutiqueChoisie()) {
        int retenus = 0;
        const QList<AppForfait> offerts = forfaitsOfferts(&retenus);
        // A plan chosen earlier survives only if the new shop is offered it too. With plan A
        // chosen and a shop that is offered B and C, the choice is cleared and cannot be assigned
        // by mistake.
        const bool garde = std::any_of(offerts.begin(), offerts.end(),
                                       [this](const AppForfait& f) { return f.id == *m_forfaitId; });
        if (!garde)
            m_forfaitId.reset();
    }
    // Must precede the redraw: it drops the previous shop's add-ons, which would otherwise be
    // drawn under the new shop's name.
    suivreBoutique();
    afficher();
}

// Moves the subscription to the current shop. The old one is cancelled and its rows are dropped
// first, so two shops never feed the same list.
void AssignerForfaitScreen::suivreBoutique()
{
    m_suiviBoutique.annuler();
    m_addonsBoutique.reset();
    // After a successful assignment there is no shop, and the call then only ends the old
    // subscription.
    if (!m_boutiqueId)
        return;
    QPointer<AssignerForfaitScreen> moi(this);
    m_suiviBoutique = conteneur().ecouter(
        forfaitBoutiqueProvider(*m_boutiqueId),
        [moi](const EtatAsync<std::optional<AppForfaitBoutique>>& etat) {
            // States without data, such as loading, leave the rows as they are.
            if (!moi || !etat.aDonnee())
                return;
            // The outer value is the snapshot, the inner one the shop's plan record. A shop
            // without a record gets an empty list, which differs from the unset field that means
            // nothing has been received.
            moi->m_addonsBoutique = *etat.valeur() ? (*etat.valeur())->addonsActifs : QList<Carte>();
            moi->afficher();
        },
        true);
}

// Lets the start be picked from 365 days back to 3650 days ahead. With today at 15 June 2025, that
// is 15 June 2024 to 13 June 2035. Cancelling keeps the current value.
QCoro::Task<> AssignerForfaitScreen::choisirDebut()
{
    QPointer<AssignerForfaitScreen> moi(this);
    const QDate aujourdhui = conteneur().lire(horlogeProvider)->maintenantDateTime().date();
    const std::optional<QDate> jour =
        co_await choisirDate(this, m_debut.date(), aujourdhui.addDays(-365), aujourdhui.addDays(3650));
    if (!moi || !jour)
        co_return;
    // A picked day starts at midnight. Until one is picked, the start keeps the time of day at
    // which the screen was built.
    m_debut = QDateTime(*jour, QTime(0, 0));
    afficher();
}

QCoro::Task<> AssignerForfaitScreen::choisirFin()
{
    QPointer<AssignerForfaitScreen> moi(this);
    const QDate aujourdhui = conteneur().lire(horlogeProvider)->maintenantDateTime().date();
    // Without an end yet, the dialog opens 30 days ahead: 15 July for a today of 15 June. Unlike
    // the start, the end cannot be picked before today.
    const QDate initiale = m_fin ? m_fin->date() : aujourdhui.addDays(30);
    const std::optional<QDate> jour =
        co_await choisirDate(this, initiale, aujourdhui, aujourdhui.addDays(3650));
    if (!moi || !jour)
        co_return;
    m_fin = QDateTime(*jour, QTime(0, 0));
    afficher();
}

// Checks the selection, freezes the form, calls the service and reports the outcome in one of the
// two message fields.
QCoro::Task<> AssignerForfaitScreen::assigner()
{
    if (m_occupe)
        co_return;
    if (!m_boutiqueId || !m_forfaitId) {
        m_erreur = QStringLiteral("Sélectionnez une boutique et un forfait.");
        afficher();
        co_return;
    }
    if (!m_uid)
        co_return;
    QPointer<AssignerForfaitScreen> moi(this);
    // The values are copied before the await, so the call works on what was chosen at the click,
    // whatever happens to the fields afterwards.
    const QString boutiqueId = *m_boutiqueId;
    const QString forfaitId = *m_forfaitId;
    const Horodatage debut = Horodatage::depuisQDateTime(m_debut);
    const std::optional<Horodatage> fin =
        m_fin ? std::optional(Horodatage::depuisQDateTime(*m_fin)) : std::nullopt;
    m_occupe = true;
    // Clears the outcome of the previous attempt, so that it does not stay on show beside the
    // indicator of the new one.
    m_erreur.reset();
    m_succes.reset();
    afficher();
    std::optional<QString> erreur;
    try {
        QCoro::Task<> appel = AssignationForfait::assignerForfait(boutiqueId, debut, fin, forfaitId);
        co_await std::move(appel);
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    // Comes before any use of a field, on the success path and on the failure path alike.
    if (!moi)
        co_return;
    m_occupe = false;
    if (erreur) {
        m_erreur = erreur;
    } else {
        m_succes = QStringLiteral("Forfait assigné avec succès.");
        // Success empties the shop, the plan and the end but keeps the start. After a failure all
        // the choices stay, so the user can press the button again.
        m_boutiqueId.reset();
        m_forfaitId.reset();
        m_fin.reset();
        // With the id already cleared, this cancels the subscription and empties the add-on rows.
        suivreBoutique();
    }
    afficher();
}

// Asks for an add-on and its dates, then writes it to the chosen shop. The form is marked busy
// only after the dialog is accepted, so cancelling has nothing to undo.
QCoro::Task<> AssignerForfaitScreen::ajouterAddon()
{
    if (m_occupe || !m_boutiqueId)
        co_return;
    QPointer<AssignerForfaitScreen> moi(this);
    QList<SearchSelectItem> proposes;
    // Welcome add-ons are left out, as are inactive ones.
    for (const AppAddonForfait& a : m_addons)
        if (a.estActif() && !a.estBienvenue)
            proposes.append({a.id, a.nom});
    // The dialog is a child of the screen and can be destroyed with it during the wait, so both
    // pointers are checked afterwards.
    QPointer<DialogueAjoutAddon> dialogue(
        new DialogueAjoutAddon(proposes, conteneur().lire(horlogeProvider)->maintenantDateTime(), this));
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (!moi || !dialogue)
        co_return;
    // The answers are copied out before the dialog is handed to deleteLater, and before the reply
    // is examined, so a cancelled dialog is released too.
    const std::optional<QString> addonId = dialogue->addonId();
    const Horodatage debut = Horodatage::depuisQDateTime(dialogue->debut());
    const std::optional<Horodatage> fin =
        dialogue->fin() ? std::optional(Horodatage::depuisQDateTime(*dialogue->fin())) : std::nullopt;
    dialogue->deleteLater();
    // The shop and the user are checked again, because the fields may have changed while the
    // dialog was open.
    if (reponse != QDialog::Accepted || !addonId || !m_uid || !m_boutiqueId)
        co_return;
    const QString boutiqueId = *m_boutiqueId;
    const QString uid = *m_uid;
    m_occupe = true;
    afficher();
    std::optional<QString> erreur;
    try {
        const std::shared_ptr<ForfaitRepository> depot = conteneur().lire(forfaitRepositoryProvider);
        co_await depot->ajouterAddonABoutique(*addonId, uid, boutiqueId, debut, fin);
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    m_occupe = false;
    // Only a failure leaves a message. The new row is not added here; it appears when the
    // subscription delivers the shop's add-ons.
    if (erreur)
        m_erreur = erreur;
    afficher();
}

// Takes the map by value: the redraw below discards the row whose callback held it, and the
// coroutine still needs it for the repository call.
QCoro::Task<> AssignerForfaitScreen::retirerAddon(Carte element)
{
    if (m_occupe || !m_uid || !m_boutiqueId)
        co_return;
    QPointer<AssignerForfaitScreen> moi(this);
    const QString boutiqueId = *m_boutiqueId;
    const QString uid = *m_uid;
    m_occupe = true;
    afficher();
    std::optional<QString> erreur;
    try {
        const std::shared_ptr<ForfaitRepository> depot = conteneur().lire(forfaitRepositoryProvider);
        // Sends the entry as it was read, not one rebuilt from its typed form, which might not
        // carry the same content.
        co_await depot->retirerAddonDeBoutique(uid, boutiqueId, element);
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    m_occupe = false;
    if (erreur)
        m_erreur = erreur;
    afficher();
}
