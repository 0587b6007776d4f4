/*
 * Reads and changes one shop's on-site ordering state through the repository, in coroutines that
 * store their outcome in the members. The members are updated first, then afficher() derives from
 * them what is visible. The first read is triggered by showing the widget, a later one by the
 * retry button. A click on the switch goes through _changer(), which asks for confirmation before
 * turning off.
 */
#include "app/presentation/widgets/reseau/interrupteur_sur_place_boutique.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/demandes/sur_place_repository.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/domain/entities/app_jeton_sur_place.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/providers/demandes/sur_place_repository_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"

InterrupteurSurPlaceBoutique::InterrupteurSurPlaceBoutique(Conteneur& conteneur,
                                                           QString boutiqueId,
                                                           QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_boutiqueId(std::move(boutiqueId))
{
    setObjectName(QStringLiteral("interrupteurSurPlaceBoutique"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    m_lectureEnCours = new QWidget(this);
    auto* lecture = new QHBoxLayout(m_lectureEnCours);
    lecture->setContentsMargins(0, 0, 0, 0);
    lecture->addWidget(indicateurProgression(m_lectureEnCours, QStringLiteral("indicateurSurPlace"), 60));
    lecture->addWidget(texteEcran(QStringLiteral("Lecture du mode commande sur place…"),
                                  QStringLiteral("lectureSurPlace"), AppTextStyles::texteLeger(),
                                  m_lectureEnCours),
                       1);
    colonne->addWidget(m_lectureEnCours);
    m_interrupteur = new QCheckBox(QStringLiteral("Mode commande sur place"), this);
    m_interrupteur->setObjectName(QStringLiteral("interrupteurSurPlace"));
    colonne->addWidget(m_interrupteur);
    m_sousTitre =
        texteEcran(QString(), QStringLiteral("sousTitreSurPlace"), AppTextStyles::texteLeger(), this);
    colonne->addWidget(m_sousTitre);
    m_messageErreur =
        texteEcran(QString(), QStringLiteral("erreurSurPlace"),
                   AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)), this);
    colonne->addWidget(m_messageErreur);
    m_reessayer = new QPushButton(QStringLiteral("Réessayer"), this);
    m_reessayer->setObjectName(QStringLiteral("reessayerSurPlace"));
    colonne->addWidget(m_reessayer, 0, Qt::AlignLeft);
    // clicked() comes from user action, unlike toggled(), so the setChecked() calls here and in
    // afficher() do not start another save.
    connect(m_interrupteur, &QCheckBox::clicked, this, [this](bool actif) {
        // Qt has already flipped the box when clicked() arrives. It is put back to the last known
        // state until the change is confirmed and saved: from false, a click gives actif = true,
        // the box returns to false, and it turns true once definirActif() has returned true.
        m_interrupteur->setChecked(m_etat.value_or(false));
        lancerDetache(_changer(actif), this);
    });
    connect(m_reessayer, &QPushButton::clicked, this, [this] { lancerDetache(_lireEtat(), this); });

    partie([this](Lecteur& l) {
        const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
        // Must be set before afficher(): making the widget visible can enter showEvent() at once,
        // and that tests this flag.
        m_supraAdmin = profil && profil->typeCompte == AppTypeCompte::supraAdmin;
        afficher();
    });
}

void InterrupteurSurPlaceBoutique::showEvent(QShowEvent* evenement)
{
    VueObservatrice::showEvent(evenement);
    // A widget can be shown many times, so the flag limits the automatic read to one. It is set
    // after the account test, so a show under another account does not use it up.
    if (m_premiereLectureFaite || !m_supraAdmin)
        return;
    m_premiereLectureFaite = true;
    // The zero delay lets the current show finish before _lireEtat() changes visibilities. With
    // `this` as context, the call is dropped if the widget is destroyed first.
    QTimer::singleShot(0, this, [this] { lancerDetache(_lireEtat(), this); });
}

QCoro::Task<> InterrupteurSurPlaceBoutique::_lireEtat()
{
    // The widget may be destroyed during the wait. The pointer then becomes null, and no member
    // may be touched after that.
    QPointer<InterrupteurSurPlaceBoutique> moi(this);
    m_lecture = true;
    m_erreur.reset();
    afficher();
    // Held in the coroutine's frame, the shared pointer keeps the repository alive across the
    // wait.
    const std::shared_ptr<SurPlaceRepository> depot = conteneur().lire(surPlaceRepositoryProvider);
    // Results stay in locals until the widget is known to exist still; writing to members inside
    // the try block would come before that test.
    std::optional<bool> etat;
    std::optional<QString> erreur;
    try {
        etat = co_await depot->lireEtat(m_boutiqueId);
    } catch (const SurPlaceException& e) {
        erreur = e.message();
    }
    if (!moi)
        co_return;
    if (etat)
        m_etat = etat;
    m_erreur = erreur;
    m_lecture = false;
    afficher();
}

QCoro::Task<bool> InterrupteurSurPlaceBoutique::_confirmerDesactivation()
{
    OptionsConfirmation options;
    options.titre = QStringLiteral("Désactiver le mode sur place ?");
    options.message = QStringLiteral("Les tablettes de cette boutique cesseront de fonctionner.");
    options.libelleConfirmer = QStringLiteral("Désactiver");
    options.libelleAnnuler = QStringLiteral("Annuler");
    options.destructif = true;
    co_return co_await demanderConfirmation(this, options);
}

QCoro::Task<> InterrupteurSurPlaceBoutique::_changer(bool actif)
{
    // Drops a change requested while a save is running.
    if (m_enregistrement)
        co_return;
    QPointer<InterrupteurSurPlaceBoutique> moi(this);
    // Turning on needs no consent. After a refusal there is nothing to undo, as the click handler
    // has already restored the box.
    if (!actif) {
        const bool oui = co_await _confirmerDesactivation();
        if (!moi || !oui)
            co_return;
    }
    m_enregistrement = true;
    m_erreur.reset();
    afficher();
    const std::shared_ptr<SurPlaceRepository> depot = conteneur().lire(surPlaceRepositoryProvider);
    std::optional<bool> etat;
    std::optional<QString> erreur;
    try {
        // The state kept is the one the repository returns, not the one requested.
        etat = co_await depot->definirActif(m_boutiqueId, actif);
    } catch (const SurPlaceException& e) {
        erreur = e.message();
    }
    if (!moi)
        co_return;
    // After a failure etat is empty, so the last known state remains and the switch stays visible
    // with the error under it.
    if (etat)
        m_etat = etat;
    m_erreur = erreur;
    m_enregistrement = false;
    afficher();
}

void InterrupteurSurPlaceBoutique::afficher()
{
    setVisible(m_supraAdmin);
    m_lectureEnCours->setVisible(m_lecture);
    // An empty m_etat means that no state has been obtained yet, which is distinct from a known
    // false; the switch stays hidden rather than look turned off.
    m_interrupteur->setVisible(m_etat.has_value());
    m_sousTitre->setVisible(m_etat.has_value());
    if (m_etat) {
        m_interrupteur->setChecked(*m_etat);
        m_interrupteur->setEnabled(!m_enregistrement);
        m_sousTitre->setText(
            *m_etat ? QStringLiteral("Activé : le propriétaire peut créer des jetons pour ses tablettes.")
                    : QStringLiteral("Désactivé : le propriétaire ne peut pas créer de jeton."));
    }
    m_messageErreur->setText(m_erreur.value_or(QString()));
    m_messageErreur->setVisible(m_erreur.has_value());
    // Retry serves a failed read. After a failed save m_etat still has a value, so the error
    // appears without this button.
    m_reessayer->setVisible(!m_etat && !m_lecture && m_erreur.has_value());
}
