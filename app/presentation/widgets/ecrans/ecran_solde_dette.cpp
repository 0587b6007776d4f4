/*
 * Shows one balance and runs its repayment as a coroutine. The button starts rembourser, which
 * opens the dialog, asks the derived screen for the write, awaits it and leaves the outcome in
 * m_erreur and m_occupe. It follows its changes to them with reconstruire, and
 * ajouterRemboursement turns them into the error text, the indicator or the button when the
 * derived screen's construire calls it. demarrer has to run before any of this, since it sets the
 * part that reconstruire uses.
 */
#include "app/presentation/widgets/ecrans/ecran_solde_dette.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/repositories/achats/fournisseur_repository.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/presentation/providers/achats/dettes_fournisseurs_providers.h"
#include "app/presentation/providers/money/config_tva_provider.h"
#include "app/presentation/screens/achats/dialogue_remboursement_dette.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/state/observation.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

EcranSoldeDette::EcranSoldeDette(Conteneur& conteneur,
                                 const QString& nomEcran,
                                 const QString& titre,
                                 bool avertissementCaisse,
                                 QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_avertissementCaisse(avertissementCaisse)
{
    setObjectName(nomEcran);
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(titre, this));
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
}

EcranSoldeDette::~EcranSoldeDette() = default;

void EcranSoldeDette::demarrer()
{
    // construire is virtual, so registering it waits until the derived screen's constructor is
    // running.
    m_partie = &partie([this](Lecteur& l) { construire(l); });
}

void EcranSoldeDette::remplacerCorps(QWidget* corps)
{
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
}

void EcranSoldeDette::reconstruire()
{
    m_partie->reconstruire();
}

std::optional<int> EcranSoldeDette::decimalesDevise(Lecteur& l)
{
    const EtatAsync<int> decimales = l.watch(decimalesDeviseBoutiqueProvider);
    // A state without data gives none rather than 0, so a caller can tell an unknown currency from
    // one that has no decimals.
    if (decimales.aDonnee())
        return *decimales.valeur();
    return std::nullopt;
}

QWidget* EcranSoldeDette::boiteSolde(const QString& libelle,
                                     const QString& nomMontant,
                                     MontantMineur solde,
                                     QWidget* parent)
{
    auto* boite = new QWidget(parent);
    boite->setObjectName(QStringLiteral("boiteSolde"));
    boite->setAttribute(Qt::WA_StyledBackground);
    // The selector matches the object name set above, which keeps the tint and the rounded corners
    // off the labels inside; the two names have to change together.
    boite->setStyleSheet(
        QStringLiteral("#boiteSolde { background: rgba(220, 38, 38, 0.08); border-radius: 12px; }"));
    auto* dansBoite = new QVBoxLayout(boite);
    dansBoite->addWidget(
        texteEcran(libelle, QStringLiteral("libelleSolde"), AppTextStyles::texteCourant(), boite));
    QLabel* montant = texteEcran(texteMontantArrondi(solde), nomMontant, AppTextStyles::titre(), boite);
    montant->setStyleSheet(QStringLiteral("color: %1; font-size: 26px; font-weight: 700;")
                               .arg(CouleursApp::nomCss(CouleursApp::erreur)));
    dansBoite->addWidget(montant);
    return boite;
}

void EcranSoldeDette::ajouterRemboursement(QVBoxLayout* colonne,
                                           bool peutRembourser,
                                           MontantMineur solde,
                                           QWidget* parent)
{
    // The error comes before the tests on the right and the balance, so it still shows when no
    // repayment can be offered.
    if (!m_erreur.isEmpty()) {
        QLabel* erreur =
            texteEcran(m_erreur, QStringLiteral("erreurEcran"), AppTextStyles::texteCourant(), parent);
        erreur->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(CouleursApp::erreur)));
        colonne->addWidget(erreur);
    }
    // A balance of 0 or below leaves nothing to repay, so neither button nor indicator is added.
    if (!peutRembourser || !solde.estPositif())
        return;
    // The indicator takes the button's place, so a rebuild during a save offers no way to start a
    // second one.
    if (m_occupe) {
        colonne->addWidget(indicateurProgression(parent, QStringLiteral("indicateurRemboursement")), 0,
                           Qt::AlignHCenter);
        return;
    }
    // The balance is captured by value: the dialog gets the amount this rebuild drew, even if the
    // balance has moved since.
    auto* bouton = new PrimaryButton(
        QStringLiteral("Enregistrer un remboursement"),
        [this, solde] { lancerDetache(rembourser(solde), this); }, parent);
    bouton->setObjectName(QStringLiteral("boutonRembourser"));
    colonne->addWidget(bouton);
}

QCoro::Task<> EcranSoldeDette::rembourser(MontantMineur solde)
{
    // The screen can be destroyed while the coroutine is suspended, so this guard is tested after
    // each await before any member is touched.
    QPointer<EcranSoldeDette> moi(this);
    auto* dialogue = new DialogueRemboursementDette(solde, this, m_avertissementCaisse);
    QPointer<DialogueRemboursementDette> garde(dialogue);
    QCoro::Task<int> reponse = ouvrirEtAttendre(dialogue);
    const int resultat = co_await std::move(reponse);
    // The dialog is a child of the screen and may go with it, so both guards are tested before its
    // fields are read.
    if (!moi || !garde)
        co_return;
    // The fields are copied out first, because the dialog is then handed over for deletion and the
    // write outlasts it.
    const QString mode = dialogue->mode();
    const Nombre montant = dialogue->montant();
    const std::optional<QString> notes = dialogue->notes();
    dialogue->deleteLater();
    // m_occupe is tested again here because another repayment may have started while this dialog
    // was open.
    if (resultat != QDialog::Accepted || m_occupe)
        co_return;
    const std::optional<Ecriture> ecriture = ecritureRemboursement();
    if (!ecriture)
        co_return;
    // No await separates the test of m_occupe from this line, so two accepted dialogs cannot both
    // go on to write.
    m_occupe = true;
    m_erreur.clear();
    reconstruire();
    // The failure is kept in a local, since m_erreur may no longer exist when the write ends.
    std::optional<QString> erreur;
    try {
        QCoro::Task<> enregistrement = (*ecriture)(mode, montant, notes);
        co_await std::move(enregistrement);
    } catch (const ErreurFonctionServeur& e) {
        erreur = e.texte();
    } catch (const ErreurRemboursementDette& e) {
        erreur = QStringLiteral("Erreur : ") + e.texte();
    } catch (...) {
        // Catching everything else keeps the exception inside the coroutine, so the code below
        // still runs and clears m_occupe.
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    if (!erreur)
        afficherMessage(this, QStringLiteral("Remboursement enregistré."), BarreMessage::Genre::Succes, 4000);
    // Success stores an empty text, which ajouterRemboursement skips. Both fields are set before
    // the rebuild, so the button comes back in the same pass.
    m_erreur = erreur.value_or(QString());
    m_occupe = false;
    reconstruire();
}
