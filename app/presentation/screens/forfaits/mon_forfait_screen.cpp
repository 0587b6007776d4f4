/*
 * Shows a shop its Talvo credit, its current and pending plans, the renewal settings, and the
 * plans and add-ons it can take. Watched providers are gathered into one Etat that replaces
 * m_etat, and the page is drawn from it together with the busy flag and the error and success
 * texts. Clicks start detached coroutines: choosing and renewing go through executer, while the
 * automatic renewal switch handles its own errors. The page needs a loaded shop, which pret()
 * reports, because its parts dereference it without a test.
 */
#include "app/presentation/screens/forfaits/mon_forfait_screen.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/repositories/forfaits/forfait_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/forfaits/forfait_boutique_providers.h"
#include "app/presentation/providers/forfaits/forfaits_providers.h"
#include "app/presentation/screens/reseau/textes_credit_boutique.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"
#include "platform/values/texte_erreur.h"

namespace
{

// Gives each frame a QVBoxLayout, which colonneDe() counts on.
QFrame* carte(QWidget* parent, const QString& nom)
{
    auto* cadre = new QFrame(parent);
    cadre->setObjectName(nom);
    cadre->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 12px; }").arg(nom));
    auto* colonne = new QVBoxLayout(cadre);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->setSpacing(4);
    return cadre;
}

QVBoxLayout* colonneDe(QWidget* cadre)
{
    // The cast is unchecked, so only frames made by carte() may be passed.
    return static_cast<QVBoxLayout*>(cadre->layout());
}

QString tarif(Nombre prix)
{
    return QStringLiteral("Tarif : ") + TextesCreditBoutique::entier(prix) + QStringLiteral(" Talvo");
}

// One offered row: name, price and, unless busy, its button.
QWidget* ligneOffre(const QString& nom,
                    const QString& id,
                    const QString& libelle,
                    Nombre prix,
                    const QString& prefixe,
                    const QString& prefixeBouton,
                    QPushButton** bouton,
                    QWidget* parent)
{
    // The prefixes keep names distinct between the two lists: for id "basic", a plan gives
    // "forfait_basic" and "choisir_basic", an add-on "addon_basic" and "ajouter_basic".
    QFrame* cadre = carte(parent, prefixe + id);
    auto* rangee = new QHBoxLayout;
    auto* textes = new QVBoxLayout;
    textes->addWidget(texteEcran(nom, QStringLiteral("nom"), AppTextStyles::titre(), cadre));
    textes->addWidget(texteEcran(tarif(prix), QStringLiteral("tarif"), AppTextStyles::texteCourant(), cadre));
    rangee->addLayout(textes, 1);
    *bouton = nullptr;
    // An empty label means a row without a button. *bouton then stays null, and the caller must
    // test it before connecting.
    if (!libelle.isEmpty()) {
        *bouton = new QPushButton(libelle, cadre);
        (*bouton)->setObjectName(prefixeBouton + id);
        rangee->addWidget(*bouton, 0, Qt::AlignVCenter);
    }
    colonneDe(cadre)->addLayout(rangee);
    return cadre;
}

} // namespace

MonForfaitScreen::MonForfaitScreen(Conteneur& conteneur, QWidget* parent)
    : EcranCreditBoutique(conteneur,
                          QStringLiteral("monForfaitScreen"),
                          QStringLiteral("Mon forfait"),
                          QStringLiteral("defilementForfait"),
                          parent)
{
    partie([this](Lecteur& l) {
        // Starts from an empty state on each run, so nothing of a previous shop remains after a
        // switch.
        Etat etat;
        etat.boutiqueId = l.watch(activeBoutiqueIdProvider);
        // The shop's own providers need its id; without an active shop they are not watched and
        // their fields keep their defaults.
        if (etat.boutiqueId) {
            const EtatAsync<std::optional<AppForfaitBoutique>> boutique =
                l.watch(forfaitBoutiqueProvider(*etat.boutiqueId));
            // Filled only once data has arrived. The value can itself be empty, and in both cases
            // pret() stays false.
            if (boutique.aDonnee())
                etat.boutique = *boutique.valeur();
            // Kept optional because it only serves to turn ids into names, and nomForfait() copes
            // without it.
            etat.forfaits = l.watch(forfaitsListeProvider).valeur();
            // Kept with its loading and error states, unlike the two lists around it, because
            // ajouterProposes() draws loading differently from an empty result.
            etat.proposes = l.watch(forfaitsEligiblesProvider(*etat.boutiqueId));
            etat.addons = l.watch(addonsListeProvider).valeur().value_or(QList<AppAddonForfait>());
        }
        // Watched outside the shop block since the user does not depend on the shop. The uid needs
        // both a finished load and a signed-in user.
        const EtatAsync<std::optional<UtilisateurCloud>> utilisateur = l.watch(authStateProvider);
        if (utilisateur.aDonnee() && *utilisateur.valeur())
            etat.uid = (*utilisateur.valeur())->uid;
        // Computed once per run, so the expiry text, its colour, the renewal button and its
        // explanation all agree on the same instant.
        etat.expire = etat.boutique && etat.boutique->estExpire(l.watch(horlogeProvider)->maintenant());
        m_etat = std::move(etat);
        afficher();
    });
}

bool MonForfaitScreen::pret() const
{
    return m_etat.boutiqueId && m_etat.boutique;
}

// Must be called only when pret() is true: the credit, current plan and renewal parts read
// *m_etat.boutique directly.
QWidget* MonForfaitScreen::contenu(QWidget* parent)
{
    auto* page = new QWidget(parent);
    QVBoxLayout* colonne = colonneCentree(page, 640, 16, 12);
    // The cards belong to the widget that holds the column, which need not be page itself.
    QWidget* p = colonne->parentWidget();

    QFrame* credit = carte(p, QStringLiteral("carteCredit"));
    colonneDe(credit)->addWidget(texteEcran(QStringLiteral("Crédit Talvo"), QStringLiteral("libelleCredit"),
                                            AppTextStyles::sousTitre(), credit));
    colonneDe(credit)->addWidget(texteEcran(
        TextesCreditBoutique::entier(m_etat.boutique->soldeCreditsTalvoEnc) + QStringLiteral(" Talvo"),
        QStringLiteral("soldeCredit"), AppTextStyles::titre(), credit));
    colonne->addWidget(credit);

    ajouterForfaitActuel(colonne, p);
    ajouterRenouvellement(colonne, p);
    ajouterProposes(colonne, p);
    ajouterComplements(colonne, p);

    // Only the success text is placed at the bottom; the error text is drawn in the renewal part.
    if (m_succes)
        colonne->addWidget(
            texteEcran(*m_succes, QStringLiteral("succesForfait"),
                       AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::succes)), p));
    // Takes the height left over, so the cards stay together at the top instead of spreading out.
    colonne->addStretch(1);
    return page;
}

QString MonForfaitScreen::nomForfait(const QString& id) const
{
    // Falls back to the raw id when the list has not loaded or no longer contains the plan, so a
    // card never lacks a title. The temporary list lives for the whole loop, and the name is
    // returned as a copy.
    for (const AppForfait& f : m_etat.forfaits.value_or(QList<AppForfait>()))
        if (f.id == id)
            return f.nom;
    return id;
}

void MonForfaitScreen::ajouterForfaitActuel(QVBoxLayout* colonne, QWidget* parent)
{
    const AppForfaitBoutique& b = *m_etat.boutique;
    if (!b.forfaitId) {
        colonne->addWidget(texteEcran(QStringLiteral("Aucun forfait actif."), QStringLiteral("aucunForfait"),
                                      AppTextStyles::texteCourant(), parent));
    } else {
        QFrame* actuel = carte(parent, QStringLiteral("carteForfaitActuel"));
        colonneDe(actuel)->addWidget(texteEcran(QStringLiteral("Forfait actuel"),
                                                QStringLiteral("libelleForfaitActuel"),
                                                AppTextStyles::sousTitre(), actuel));
        colonneDe(actuel)->addWidget(texteEcran(nomForfait(*b.forfaitId), QStringLiteral("nomForfaitActuel"),
                                                AppTextStyles::titre(), actuel));
        // A plan without an expiry date gets no line at all. Otherwise the same flag selects both
        // wording and colour: "Expiré le" in the error colour, "Expire le" in the normal one.
        if (b.forfaitExpireLe) {
            const QString texte =
                (m_etat.expire ? QStringLiteral("Expiré le ") : QStringLiteral("Expire le ")) +
                TextesCreditBoutique::date(*b.forfaitExpireLe);
            const StyleTexte style =
                m_etat.expire
                    ? AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::erreur))
                    : AppTextStyles::texteCourant();
            colonneDe(actuel)->addWidget(
                texteEcran(texte, QStringLiteral("expirationForfait"), style, actuel));
        }
        colonne->addWidget(actuel);
    }
    // Independent of the current plan: a shop with no active plan still sees the one that is
    // pending.
    if (b.forfaitSuivantId) {
        QFrame* suivant = carte(parent, QStringLiteral("carteForfaitSuivant"));
        colonneDe(suivant)->addWidget(texteEcran(QStringLiteral("Forfait en attente"),
                                                 QStringLiteral("libelleForfaitSuivant"),
                                                 AppTextStyles::sousTitre(), suivant));
        colonneDe(suivant)->addWidget(texteEcran(
            nomForfait(*b.forfaitSuivantId) + QStringLiteral(" (prendra le relais à l'expiration)"),
            QStringLiteral("nomForfaitSuivant"), AppTextStyles::texteCourant(), suivant));
        colonne->addWidget(suivant);
    }
}

void MonForfaitScreen::ajouterRenouvellement(QVBoxLayout* colonne, QWidget* parent)
{
    QFrame* tuile = carte(parent, QStringLiteral("tuileRenouvellement"));
    auto* case_ = new QCheckBox(QStringLiteral("Renouvellement automatique"), tuile);
    case_->setObjectName(QStringLiteral("renouvellementAuto"));
    case_->setChecked(m_etat.boutique->renouvellementAuto);
    // Uses clicked rather than toggled: setChecked() does not emit clicked, so drawing the stored
    // value never starts a write.
    connect(case_, &QCheckBox::clicked, this,
            [this](bool coche) { lancerDetache(definirRenouvellementAuto(coche), this); });
    colonneDe(tuile)->addWidget(case_);
    colonneDe(tuile)->addWidget(texteEcran(
        QStringLiteral("Débite votre crédit Talvo pour reconduire le forfait actuel à son expiration."),
        QStringLiteral("sousTitreRenouvellement"), AppTextStyles::texteCourant(), tuile));
    colonne->addWidget(tuile);

    // Shared by the actions of the page, so a failed plan or add-on choice is reported here too.
    if (m_erreur)
        colonne->addWidget(texteEcran(
            *m_erreur, QStringLiteral("erreurForfait"),
            AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::erreur)), parent));
    // While an action runs the button is not created at all, which leaves nothing to click a
    // second time.
    if (m_occupe) {
        colonne->addWidget(indicateurProgression(parent, QStringLiteral("indicateurOccupe")), 0,
                           Qt::AlignHCenter);
    } else {
        auto* bouton =
            new QPushButton(iconeApp(QStringLiteral("actualiser"), QColor::fromRgb(CouleursApp::primaire)),
                            QStringLiteral("Renouveler maintenant"), parent);
        bouton->setObjectName(QStringLiteral("renouvelerMaintenant"));
        bouton->setEnabled(m_etat.expire);
        // A slot cannot await, so the coroutine is started detached, with this screen given as its
        // context.
        connect(bouton, &QPushButton::clicked, this, [this] { lancerDetache(renouveler(), this); });
        colonne->addWidget(bouton);
    }
    if (!m_etat.expire)
        colonne->addWidget(
            texteEcran(QStringLiteral("Disponible uniquement après expiration du forfait actuel."),
                       QStringLiteral("explicationRenouvellement"), AppTextStyles::texteCourant(), parent));
}

void MonForfaitScreen::ajouterProposes(QVBoxLayout* colonne, QWidget* parent)
{
    colonne->addWidget(texteEcran(QStringLiteral("Changer de forfait"), QStringLiteral("titreProposes"),
                                  AppTextStyles::titre(), parent));
    const EtatAsync<QList<AppForfait>>& proposes = m_etat.proposes;
    // Loading means neither data nor error. An error goes on to the next step, where it counts as
    // an empty list and shows the same notice.
    if (!proposes.aDonnee() && !proposes.aErreur()) {
        colonne->addWidget(indicateurProgression(parent, QStringLiteral("chargementProposes"), 240));
        return;
    }
    // Dereferencing is valid here: without an error, the test above has already ensured data.
    const QList<AppForfait> liste = proposes.aErreur() ? QList<AppForfait>() : *proposes.valeur();
    if (liste.isEmpty()) {
        colonne->addWidget(
            texteEcran(QStringLiteral("Aucun forfait n'est proposé pour votre boutique pour le moment."),
                       QStringLiteral("aucunForfaitPropose"), AppTextStyles::texteCourant(), parent));
        return;
    }
    for (const AppForfait& f : liste) {
        QPushButton* choisir = nullptr;
        // The empty label during an action removes the button but keeps the name and price
        // visible.
        colonne->addWidget(ligneOffre(f.nom, f.id, m_occupe ? QString() : QStringLiteral("Choisir"),
                                      f.tarifMensuelEnc, QStringLiteral("forfait_"),
                                      QStringLiteral("choisir_"), &choisir, parent));
        // The id is captured by copy because liste is gone by the time of the click.
        if (choisir)
            connect(choisir, &QPushButton::clicked, this,
                    [this, id = f.id] { lancerDetache(choisirForfait(id), this); });
    }
}

void MonForfaitScreen::ajouterComplements(QVBoxLayout* colonne, QWidget* parent)
{
    colonne->addWidget(texteEcran(QStringLiteral("Ajouter un complément"), QStringLiteral("titreComplements"),
                                  AppTextStyles::titre(), parent));
    bool aucun = true;
    for (const AppAddonForfait& a : m_etat.addons) {
        // Inactive and welcome add-ons are not offered here.
        if (!a.estActif() || a.estBienvenue)
            continue;
        // Tracks the rows shown, not the size of the list: with one inactive and one welcome
        // add-on, the list holds two entries and the notice still appears.
        aucun = false;
        QPushButton* ajouter = nullptr;
        colonne->addWidget(ligneOffre(a.nom, a.id, m_occupe ? QString() : QStringLiteral("Ajouter"),
                                      a.tarifMensuelEnc, QStringLiteral("addon_"), QStringLiteral("ajouter_"),
                                      &ajouter, parent));
        if (ajouter)
            connect(ajouter, &QPushButton::clicked, this,
                    [this, id = a.id] { lancerDetache(choisirAddon(id), this); });
    }
    if (aucun)
        colonne->addWidget(texteEcran(QStringLiteral("Aucun complément disponible."),
                                      QStringLiteral("aucunComplement"), AppTextStyles::texteCourant(),
                                      parent));
}

QCoro::Task<> MonForfaitScreen::choisirForfait(QString forfaitId)
{
    // Repeats the busy test although busy rows have no button, so that a second call during a
    // write does nothing.
    if (!m_etat.boutiqueId || m_occupe)
        co_return;
    // Copied because a provider update can replace m_etat while the write is awaited.
    const QString boutiqueId = *m_etat.boutiqueId;
    // Both texts are cleared, so an earlier result is not read as that of the new choice.
    m_erreur.reset();
    m_succes.reset();
    QCoro::Task<> ecriture = executer<void>(
        [boutiqueId, forfaitId](std::shared_ptr<ForfaitRepository> depot) {
            return depot->choisirForfaitBoutique(boutiqueId, forfaitId);
        },
        QStringLiteral("Erreur lors du choix du forfait."),
        [this] { m_succes = QStringLiteral("Forfait appliqué avec succès."); });
    co_await std::move(ecriture);
}

QCoro::Task<> MonForfaitScreen::choisirAddon(QString addonId)
{
    if (!m_etat.boutiqueId || m_occupe)
        co_return;
    const QString boutiqueId = *m_etat.boutiqueId;
    m_erreur.reset();
    m_succes.reset();
    QCoro::Task<> ecriture = executer<void>(
        [boutiqueId, addonId](std::shared_ptr<ForfaitRepository> depot) {
            // The add-on id comes first here, whereas the plan call above starts with the shop.
            // Both are strings, so the compiler would not notice a swap.
            return depot->choisirAddonBoutique(addonId, boutiqueId);
        },
        QStringLiteral("Erreur lors de l'ajout du complément."),
        [this] { m_succes = QStringLiteral("Complément ajouté avec succès."); });
    co_await std::move(ecriture);
}

QCoro::Task<> MonForfaitScreen::renouveler()
{
    if (!m_etat.boutiqueId || m_occupe)
        co_return;
    const QString boutiqueId = *m_etat.boutiqueId;
    m_erreur.reset();
    QCoro::Task<> ecriture = executer<void>(
        [boutiqueId](std::shared_ptr<ForfaitRepository> depot) {
            return depot->renouvelerMaintenant(boutiqueId);
        },
        QStringLiteral("Erreur lors du renouvellement."),
        [this] {
            // Reports through a passing message bar instead of m_succes, and says only that the
            // check was made, not that the plan was renewed.
            afficherMessage(this, QStringLiteral("Vérification effectuée."), BarreMessage::Genre::Info, 4000);
        });
    co_await std::move(ecriture);
}

QCoro::Task<> MonForfaitScreen::definirRenouvellementAuto(bool valeur)
{
    // Also needs the uid, which is sent with the change. The busy flag is neither tested nor set
    // here.
    if (!m_etat.boutiqueId || !m_etat.uid)
        co_return;
    // The screen can be closed while the write is awaited; this pointer then becomes null, whereas
    // this would dangle.
    QPointer<MonForfaitScreen> moi(this);
    const QString boutiqueId = *m_etat.boutiqueId;
    const QString uid = *m_etat.uid;
    std::optional<QString> erreur;
    // Covers both getting the repository and the awaited write, so a failure in either becomes a
    // message.
    try {
        const std::shared_ptr<ForfaitRepository> depot = conteneur().lire(forfaitRepositoryProvider);
        co_await depot->definirRenouvellementAuto(valeur, uid, boutiqueId);
    } catch (...) {
        // Kept in a local variable, not in m_erreur, because the screen may no longer exist at
        // this point.
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    // Tested before any member is touched. Success also ends here, with no message and no redraw.
    if (!moi || !erreur)
        co_return;
    m_erreur = erreur;
    // Shows the error. contenu() sets the box from m_etat.boutique, so a redraw brings it back to
    // the stored value.
    afficher();
}
