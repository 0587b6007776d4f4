/*
 * Lists network dealer candidates for one status at a time and lets the user move a candidate to
 * another status. A chip click goes to choisirStatut, which shows the progress indicator and
 * subscribes to the repository's stream; each delivery then replaces the content of m_liste with
 * cards or a message. m_statut holds the chosen status and also decides which buttons a card gets.
 * Card buttons start _changerStatut, which reports its result in the message bar and leaves the
 * cards to the subscription.
 */
#include "app/presentation/screens/recrutement/candidatures_dealer_reseau_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/repositories/recrutement/candidats_reseau_repository.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/presentation/providers/recrutement/candidats_reseau_repository_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/values/erreur.h"

namespace
{
// Pairs the stored key with the label on screen. The order matters: the chips are built from it,
// and choisirStatut matches m_puces to this list by index.
const QList<std::pair<QString, QString>>& statuts()
{
    static const QList<std::pair<QString, QString>> liste{
        {QStringLiteral("candidat"), QStringLiteral("Candidat")},
        {QStringLiteral("preselectionne"), QStringLiteral("Présélectionné")},
        {QStringLiteral("rejete"), QStringLiteral("Rejeté")},
        {QStringLiteral("desactive"), QStringLiteral("Désactivé")},
    };
    return liste;
}

QString libelleStatut(const QString& statut)
{
    for (const auto& [cle, libelle] : statuts())
        if (cle == statut)
            return libelle;
    // An unknown key is shown as it is, so the message still names the status.
    return statut;
}

QLabel* ligne(const QString& texte, const QString& nom, const StyleTexte& style, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setObjectName(nom);
    l->setWordWrap(true);
    appliquerStyleTexte(l, style);
    return l;
}

// Widgets are removed with deleteLater because clearing may be set off by an event of a widget
// being removed. Deleting the item frees only the layout's wrapper, not the widget. The loop ends
// when takeAt returns null on an empty layout.
void vider(QVBoxLayout* colonne)
{
    while (QLayoutItem* item = colonne->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}
} // namespace

CandidaturesDealerReseauScreen::CandidaturesDealerReseauScreen(Conteneur& conteneur, QWidget* parent)
    : QWidget(parent)
    , m_conteneur(&conteneur)
{
    setObjectName(QStringLiteral("candidaturesDealerReseauScreen"));
    AppTheme::fondEcran(*this);
    ColonneDefilante page = ecranAvecBarre(this, QStringLiteral("Candidatures Dealer (Réseau)"));
    auto* puces = new QHBoxLayout;
    puces->setSpacing(8);
    for (const auto& [statut, libelle] : statuts()) {
        auto* puce = new PuceChoix(libelle, QStringLiteral("puce_") + statut, page.contenu);
        // The init capture gives each chip its own copy of the key, since the structured binding
        // refers to the shared list and lasts only for one turn of the loop.
        connect(puce, &PuceChoix::clicked, this, [this, statut = statut] { choisirStatut(statut); });
        m_puces.append(puce);
        puces->addWidget(puce);
    }
    puces->addStretch(1);
    page.colonne->addLayout(puces);
    m_liste = new QVBoxLayout;
    m_liste->setSpacing(12);
    page.colonne->addLayout(m_liste);
    page.colonne->addStretch(1);
    // Must come after the chips and m_liste exist, as it checks a chip and fills the list at once.
    choisirStatut(m_statut);
}

void CandidaturesDealerReseauScreen::choisirStatut(const QString& statut)
{
    m_statut = statut;
    // Sets every chip explicitly, so exactly one is checked even after a click on the chip that
    // was already selected.
    for (qsizetype i = 0; i < m_puces.size(); ++i)
        m_puces[i]->setChecked(statuts()[i].first == statut);
    afficherChargement();
    // Lets go of the previous subscription before another is opened, so candidates of the old
    // status do not land under the newly selected chip.
    m_abonnement = Abonnement();
    if (!m_conteneur)
        return;
    m_abonnement = m_conteneur->lire(candidatsReseauRepositoryProvider)
                       ->ecouterCandidats(statut)
                       .ecouter([this](const QList<AppCandidatReseau>& c) { afficherCandidats(c); },
                                [this](std::exception_ptr e) {
                                    QString texte;
                                    // An exception_ptr can only be examined by rethrowing it.
                                    // Erreur is caught first so that its own message() is used
                                    // instead of what().
                                    try {
                                        std::rethrow_exception(e);
                                    } catch (const Erreur& erreur) {
                                        texte = erreur.message();
                                    } catch (const std::exception& erreur) {
                                        texte = QString::fromUtf8(erreur.what());
                                    }
                                    afficherMessage(QStringLiteral("Erreur : ") + texte);
                                });
}

void CandidaturesDealerReseauScreen::afficherChargement()
{
    vider(m_liste);
    m_liste->addWidget(indicateurProgression(m_liste->parentWidget(), QStringLiteral("indicateurChargement")),
                       0, Qt::AlignHCenter);
}

void CandidaturesDealerReseauScreen::afficherMessage(const QString& texte)
{
    vider(m_liste);
    auto* message =
        ligne(texte, QStringLiteral("messageListe"), AppTextStyles::texteCourant(), m_liste->parentWidget());
    message->setAlignment(Qt::AlignCenter);
    m_liste->addWidget(message);
}

void CandidaturesDealerReseauScreen::afficherCandidats(const QList<AppCandidatReseau>& candidats)
{
    // The empty case is handled before the clearing below, because afficherMessage clears the list
    // itself.
    if (candidats.isEmpty()) {
        afficherMessage(QStringLiteral("Aucun candidat."));
        return;
    }
    // Removes the progress indicator, the former message or the former cards; each delivery is a
    // full list, not an addition.
    vider(m_liste);
    for (const AppCandidatReseau& c : candidats)
        m_liste->addWidget(carte(c));
}

QWidget* CandidaturesDealerReseauScreen::carte(const AppCandidatReseau& c)
{
    auto* cadre = new QFrame(m_liste->parentWidget());
    cadre->setObjectName(QStringLiteral("candidat_") + c.id);
    // The selector names this one frame because QLabel also derives from QFrame: a plain QFrame
    // rule would give every label in the card its own white, rounded background.
    cadre->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: white; border-radius: 12px; }").arg(cadre->objectName()));
    auto* colonne = new QVBoxLayout(cadre);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->addWidget(ligne(c.nom, QStringLiteral("nom"), AppTextStyles::sousTitre(), cadre));
    colonne->addWidget(ligne(c.telephone + QStringLiteral(" — ") + c.ville + QStringLiteral(", ") + c.pays,
                             QStringLiteral("coordonnees"), AppTextStyles::texteCourant(), cadre));
    colonne->addWidget(ligne(QStringLiteral("Activité : ") + c.activiteActuelle.value_or(QStringLiteral("—")),
                             QStringLiteral("activite"), AppTextStyles::texteCourant(), cadre));
    if (c.codeParrainageSaisi)
        colonne->addWidget(ligne(QStringLiteral("Code parrain saisi : ") + *c.codeParrainageSaisi,
                                 QStringLiteral("codeParrain"), AppTextStyles::texteCourant(), cadre));
    if (c.dateCandidature)
        colonne->addWidget(
            ligne(QStringLiteral("Candidature le ") + formaterDateCandidature(c.dateCandidature),
                  QStringLiteral("dateCandidature"), AppTextStyles::texteCourant(), cadre));
    auto* actions = new QHBoxLayout;
    const QString uid = c.id;
    // Builds a click handler for a target status. The id and status are captured by value, since
    // the candidate reference need not last until the click.
    const auto action = [this, uid](const QString& statut) {
        return [this, uid, statut] { lancerDetache(_changerStatut(this, uid, statut), this); };
    };
    // The buttons follow the selected filter: "candidat" offers preselection or rejection,
    // "rejete" offers a return to "candidat", and the other two statuses get an empty action row.
    if (m_statut == QLatin1String("candidat")) {
        auto* preselectionner = new PrimaryButton(QStringLiteral("Présélectionner"),
                                                  action(QStringLiteral("preselectionne")), cadre);
        preselectionner->setObjectName(QStringLiteral("preselectionner_") + uid);
        actions->addWidget(preselectionner);
        auto* rejeter =
            SecondaryButton::danger(QStringLiteral("Rejeter"), action(QStringLiteral("rejete")), cadre);
        rejeter->setObjectName(QStringLiteral("rejeter_") + uid);
        actions->addWidget(rejeter);
    } else if (m_statut == QLatin1String("rejete")) {
        auto* reactiver =
            new SecondaryButton(QStringLiteral("Réactiver"), action(QStringLiteral("candidat")), cadre);
        reactiver->setObjectName(QStringLiteral("reactiver_") + uid);
        actions->addWidget(reactiver);
    }
    actions->addStretch(1);
    colonne->addLayout(actions);
    return cadre;
}

// Takes the screen as a QPointer and the strings by value, so that all three are stored in the
// coroutine and remain valid across the wait even if the card or the screen is destroyed.
QCoro::Task<> CandidaturesDealerReseauScreen::_changerStatut(QPointer<CandidaturesDealerReseauScreen> ecran,
                                                             QString uid,
                                                             QString statut)
{
    if (!ecran || !ecran->m_conteneur)
        co_return;
    // The shared_ptr keeps the repository alive until the call has finished, whatever happens to
    // the screen.
    const std::shared_ptr<CandidatsReseauRepository> depot =
        ecran->m_conteneur->lire(candidatsReseauRepositoryProvider);
    QString echec;
    try {
        co_await depot->changerStatut(uid, statut);
    } catch (const CloudFunctionRestException& e) {
        echec = e.message();
    } catch (const Erreur& e) {
        echec = e.message();
    } catch (const std::exception& e) {
        echec = QString::fromUtf8(e.what());
    }
    // The screen may have closed during the call; the status change is not undone, only the
    // message is dropped.
    if (!ecran)
        co_return;
    // The leading :: selects the message bar function; without it, the class's own afficherMessage
    // would be found, which replaces the list content.
    if (echec.isEmpty())
        ::afficherMessage(ecran, QStringLiteral("Statut mis à jour : ") + libelleStatut(statut),
                          BarreMessage::Genre::Succes);
    else
        ::afficherMessage(ecran, QStringLiteral("Erreur : ") + echec, BarreMessage::Genre::Erreur);
}
