/*
 * Shows the contract summary and turns the user's decision into one of two asynchronous actions:
 * accepting the current version on the server, or signing out after a confirmation. Both run as
 * detached coroutines that hold the screen through a QPointer, because it may be destroyed while
 * they wait. They share two flags, one for a running operation and one for an accepted contract,
 * and call actualiser() after changing them; it derives the state of the controls from the flags
 * and the acceptance box. Errors end up in a single label through definirErreur(). Success only
 * shows a message here; no navigation is started from this code.
 */
#include "app/presentation/screens/recrutement/contrat_dealer_screen.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/services/appel_fonction_serveur.h"
#include "app/core/session/deconnexion.h"
#include "app/core/utils/shell/pages_legales.h"
#include "app/data/local/reglages.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/navigation_retour.h"
#include "platform/reference/contrat_dealer.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/liens.h"
#include "platform/ui/dialogues.h"
#include "platform/values/erreur.h"

namespace
{
// The order matters: the constructor numbers the lines from their position, so moving an entry
// renumbers others. Each entry opens with a short sentence that serves as its bold heading, so a
// new one needs the same form. The list is built once, on the first call, and handed out by
// reference.
const QStringList& lignesResume()
{
    static const QStringList lignes{
        QStringLiteral(
            "Vous êtes indépendant. Vous n'êtes ni salarié ni représentant de TALVO. Vous organisez votre "
            "activité et vous payez vos frais et vos impôts. TALVO ne garantit aucun revenu et le contrat "
            "n'est pas exclusif."),
        QStringLiteral(
            "Vous recrutez des boutiques et d'autres dealers. Chaque parrainage est enregistré dans "
            "l'application. Votre position (dealer, superdealer ou distributeur) est calculée "
            "automatiquement selon la profondeur de votre réseau. Elle ne donne aucun accès différent et "
            "elle n'est jamais garantie."),
        QStringLiteral(
            "Vous êtes rémunéré sur l'activité réelle. Commission quand une boutique parrainée reste "
            "active, commission sur ses recharges de Crédit Talvo, remontée de commission sur 3 niveaux "
            "maximum, et marge sur la revente de Crédit Talvo. Les taux sont dans le barème en vigueur de "
            "l'application."),
        QStringLiteral(
            "Ovami et Crédit Talvo, ce n'est pas la même chose. Le Ovami est votre solde d'argent : il se "
            "transfère avec des frais et se retire selon le circuit prévu. Le Crédit Talvo se transfère "
            "sans frais entre niveaux, mais il sert uniquement à payer des forfaits."),
        QStringLiteral(
            "Offre de lancement et dette envers TALVO. L'adhésion est gratuite. TALVO vous remet 10 000 "
            "Crédit Talvo à vendre. Quand tout est vendu, vous reversez 6 000 FCFA à TALVO. Tant que ce "
            "n'est pas fait, c'est une dette, que TALVO peut déduire de votre Ovami. Le même principe "
            "s'applique ensuite."),
        QStringLiteral(
            "Dites la vérité sur l'application. Ne promettez que ce qu'elle fait vraiment aujourd'hui, "
            "jamais de gain garanti. Protégez les données des boutiques : utilisez-les uniquement pour les "
            "accompagner, ne les copiez pas, ne les revendez pas. Vous n'intervenez dans le compte d'une "
            "boutique qu'avec l'accord de son propriétaire et avec votre propre identité de collaborateur, "
            "jamais avec son mot de passe. Vos collaborateurs agissent sous votre responsabilité, "
            "uniquement vers des boutiques et dans la limite de l'enveloppe que vous leur fixez."),
        QStringLiteral(
            "La fraude est sanctionnée. Boutiques fictives, auto-parrainage ou fausse activité peuvent "
            "entraîner la suspension ou la désactivation de votre compte, la retenue ou la récupération de "
            "commissions, et la fin immédiate du contrat."),
        QStringLiteral(
            "Changements et fin du contrat. TALVO peut modifier le contrat et le barème après préavis, "
            "sans effet sur le passé ; vous pouvez alors refuser et résilier. Le contrat dure tant que l'un "
            "de vous n'y met pas fin, avec le préavis indiqué dans le texte complet. Il est soumis au droit "
            "camerounais."),
    };
    return lignes;
}

QString texteErreur(const std::exception& e)
{
    if (const auto* erreur = dynamic_cast<const Erreur*>(&e))
        return erreur->message();
    return QString::fromUtf8(e.what());
}
} // namespace

QString ContratDealerScreen::_ligneResume(int numero, const QString& texte)
{
    // For "Vous êtes indépendant. Vous…", the separator is at index 21: left(22) keeps the full
    // stop in the bold part, and mid(22) starts with the space, so the two parts join without
    // losing a character. A result of -1 means there is no separator.
    const qsizetype fin = texte.indexOf(QStringLiteral(". "));
    const QString gras = fin < 0 ? texte : texte.left(fin + 1);
    const QString reste = fin < 0 ? QString() : texte.mid(fin + 1);
    // The two parts are escaped separately, before the bold tags are added: the label reads rich
    // text, so a special character in a line must show as itself while the tags still work.
    return QString::number(numero) + QStringLiteral(". <b>") + gras.toHtmlEscaped() + QStringLiteral("</b>") +
           reste.toHtmlEscaped();
}

ContratDealerScreen::ContratDealerScreen(Conteneur& conteneur, QWidget* parent)
    : QWidget(parent)
    , m_conteneur(&conteneur)
{
    setObjectName(QStringLiteral("contratDealerScreen"));
    AppTheme::fondEcran(*this);
    refuserRetour(this, true);
    ColonneDefilante page = ecranAvecBarre(this, QStringLiteral("Contrat Dealer"));
    QWidget* contenu = page.contenu;
    auto* titre = new QLabel(QStringLiteral("Votre contrat Dealer TALVO MIRA – l'essentiel"), contenu);
    titre->setWordWrap(true);
    appliquerStyleTexte(titre, AppTextStyles::titre());
    page.colonne->addWidget(titre);
    for (qsizetype i = 0; i < lignesResume().size(); ++i) {
        auto* ligne = new QLabel(_ligneResume(int(i + 1), lignesResume()[i]), contenu);
        ligne->setObjectName(QStringLiteral("resume_%1").arg(i + 1));
        ligne->setTextFormat(Qt::RichText);
        ligne->setWordWrap(true);
        appliquerStyleTexte(ligne, AppTextStyles::texteCourant());
        page.colonne->addWidget(ligne);
    }
    m_lien = new QPushButton(iconeApp(QStringLiteral("lien_externe"), QColor(CouleursApp::secondaire)),
                             QStringLiteral("Lire le contrat complet"), contenu);
    m_lien->setObjectName(QStringLiteral("lireContratComplet"));
    m_lien->setFlat(true);
    connect(m_lien, &QPushButton::clicked, this, [this] { _ouvrirContratComplet(); });
    page.colonne->addWidget(m_lien, 0, Qt::AlignLeft);
    auto* separateur = new QFrame(contenu);
    separateur->setFrameShape(QFrame::HLine);
    page.colonne->addWidget(separateur);
    m_case = new QCheckBox(QStringLiteral("J'ai lu et j'accepte le Contrat Dealer TALVO MIRA (version ") +
                               versionContratDealerActuelle() + QStringLiteral(")"),
                           contenu);
    m_case->setObjectName(QStringLiteral("caseAcceptation"));
    connect(m_case, &QCheckBox::toggled, this, [this] { actualiser(); });
    page.colonne->addWidget(m_case);
    m_erreur = new QLabel(contenu);
    m_erreur->setObjectName(QStringLiteral("erreurContrat"));
    m_erreur->setWordWrap(true);
    m_erreur->setStyleSheet(QStringLiteral("color: #DC2626;"));
    m_erreur->hide();
    page.colonne->addWidget(m_erreur);
    m_accepte = new QLabel(QStringLiteral("Contrat accepté. Chargement de votre espace…"), contenu);
    m_accepte->setObjectName(QStringLiteral("contratAccepte"));
    m_accepte->hide();
    page.colonne->addWidget(m_accepte);
    m_valider = new PrimaryButton(QStringLiteral("Valider"), {}, contenu);
    m_valider->setObjectName(QStringLiteral("boutonValider"));
    page.colonne->addWidget(m_valider);
    m_progression = indicateurProgression(contenu, QStringLiteral("indicateurAcceptation"), 24);
    m_progression->hide();
    page.colonne->addWidget(m_progression, 0, Qt::AlignHCenter);
    m_refuser = new SecondaryButton(QStringLiteral("Je refuse"), {}, contenu);
    m_refuser->setObjectName(QStringLiteral("boutonRefuser"));
    page.colonne->addWidget(m_refuser);
    page.colonne->addStretch(1);
    // Comes last because actualiser() dereferences the box, the buttons, the link and the labels
    // created above; called earlier, it would meet null pointers.
    actualiser();
}

void ContratDealerScreen::showEvent(QShowEvent* evenement)
{
    QWidget::showEvent(evenement);
    // The refusal set in the constructor is set again at each show, so it does not depend on what
    // happened to it while the screen was hidden.
    refuserRetour(this, true);
}

void ContratDealerScreen::actualiser()
{
    // Three situations follow from the two flags. Idle: the box is enabled and "Valider" works
    // once it is ticked. Running: the progress indicator replaces "Valider", and the box, the link
    // and the refusal are out of use. Accepted: "Valider" is visible again but without an action,
    // the box stays locked, and only the link can still be used.
    const bool libre = !m_enCours && !m_accepteOk;
    m_case->setEnabled(libre);
    m_valider->setVisible(!m_enCours);
    m_progression->setVisible(m_enCours);
    // The action is removed rather than tested on click, so that a second call cannot be launched
    // while one runs or after an acceptance.
    if (libre && m_case->isChecked())
        m_valider->definirAction([this] { lancerDetache(_accepter(this), this); });
    else
        m_valider->definirAction({});
    if (libre)
        m_refuser->definirAction([this] { lancerDetache(_refuser(this), this); });
    else
        m_refuser->definirAction({});
    m_lien->setEnabled(!m_enCours);
    m_accepte->setVisible(m_accepteOk);
}

void ContratDealerScreen::definirErreur(const QString& texte)
{
    m_erreur->setText(texte);
    m_erreur->setVisible(!texte.isEmpty());
}

void ContratDealerScreen::_ouvrirContratComplet()
{
    try {
        // Two failures end in the error label: a false result from ouvrirLien, without details,
        // and an exception raised while the address is built or opened, whose text is appended.
        if (!ouvrirLien(adressePageLegale(QStringLiteral("/legal/contrat-dealer.html"))))
            definirErreur(QStringLiteral("Impossible d'ouvrir le contrat complet. Réessayez."));
    } catch (const std::exception& e) {
        definirErreur(QStringLiteral("Impossible d'ouvrir le contrat complet : ") + texteErreur(e));
    }
}

// Static, with a guarded pointer as its parameter: the pointer lives in the coroutine frame and
// becomes null if the screen is destroyed, whereas a plain this would dangle after the wait.
QCoro::Task<> ContratDealerScreen::_accepter(QPointer<ContratDealerScreen> ecran)
{
    if (!ecran)
        co_return;
    // Set before the first wait: actualiser() then removes both button actions, so neither another
    // acceptance nor a refusal can start during the call.
    ecran->m_enCours = true;
    ecran->definirErreur(QString());
    ecran->actualiser();
    QString erreur;
    bool succes = false;
    try {
        Carte arguments{{QStringLiteral("version"), versionContratDealerActuelle()}};
        QCoro::Task<Carte> appel =
            CloudFunctionsRestService::call(QStringLiteral("accepterContratDealer"), std::move(arguments));
        co_await std::move(appel);
        succes = true;
    } catch (const CloudFunctionRestException& e) {
        // The exception's message goes to the user as it is; when it is empty, the status takes
        // its place between the parentheses.
        erreur = e.message().isEmpty()
                     ? QStringLiteral("Erreur (") + e.statut() + QStringLiteral("). Réessayez.")
                     : e.message();
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur : ") + texteErreur(e);
    }
    if (!ecran)
        co_return;
    // On success erreur is still empty, so the same lines clear the error label and show the
    // acceptance message. On failure m_accepteOk stays false, and since the box is still ticked
    // the user can press "Valider" again straight away.
    ecran->m_accepteOk = succes;
    ecran->definirErreur(erreur);
    ecran->m_enCours = false;
    ecran->actualiser();
}

QCoro::Task<> ContratDealerScreen::_refuser(QPointer<ContratDealerScreen> ecran)
{
    if (!ecran)
        co_return;
    OptionsConfirmation options;
    options.titre = QStringLiteral("Refuser le contrat ?");
    options.message =
        QStringLiteral("Vous pouvez choisir de ne pas poursuivre. Sans acceptation du contrat, l'espace "
                       "Dealer reste inaccessible. Pour toute question, écrivez à ") +
        lireReglage(Reglages::emailSupport) + QStringLiteral(". Vous allez être déconnecté.");
    options.libelleConfirmer = QStringLiteral("Me déconnecter");
    options.libelleAnnuler = QStringLiteral("Annuler");
    QCoro::Task<bool> confirmation = demanderConfirmation(ecran, options);
    const bool confirme = co_await std::move(confirmation);
    // Nothing has changed yet, so a cancelled confirmation needs no cleanup. The screen and the
    // container are both tested, since either may have been destroyed while the dialog was
    // waiting, and the container is dereferenced below.
    if (!confirme || !ecran || !ecran->m_conteneur)
        co_return;
    ecran->m_enCours = true;
    ecran->definirErreur(QString());
    ecran->actualiser();
    QString erreur;
    try {
        co_await deconnecterProprement(*ecran->m_conteneur);
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Déconnexion impossible : ") + texteErreur(e);
    }
    if (!ecran)
        co_return;
    ecran->definirErreur(erreur);
    // The running flag is lowered after a success too: if the screen still exists then, its
    // controls come back instead of staying on the progress indicator.
    ecran->m_enCours = false;
    ecran->actualiser();
}
