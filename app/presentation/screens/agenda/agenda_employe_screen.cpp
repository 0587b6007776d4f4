/*
 * Runs the signed-in user's own agenda, following the active shop and the session. When both a
 * shop and a uid are known, construire installs a fresh calendar body and suivre subscribes to the
 * shop's appointments and periods, keeping only those of that uid. Each delivery or tapped day
 * goes through afficherJour, which picks the day's periods and passes them with the appointments
 * to JourAgenda. JourAgenda in turn asks ligneRdv for the cards, and that is where services
 * receive their colours.
 */
#include "app/presentation/screens/agenda/agenda_employe_screen.h"

#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/repositories/agenda/indisponibilite_repository.h"
#include "app/data/repositories/agenda/rdv_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/agenda/indisponibilite_repository_provider.h"
#include "app/presentation/providers/agenda/rdv_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/agenda/agenda_commun.h"
#include "app/presentation/screens/agenda/jour_agenda.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/agenda/calendrier_agenda.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/cloud/utilisateur_cloud.h"
#include "platform/router/routeur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"

AgendaEmployeScreen::AgendaEmployeScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("agendaEmployeScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Mon agenda"), this));
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    // Comes after m_zoneCorps is created, since construire places each page in it.
    partie([this](Lecteur& l) { construire(l); });
}

AgendaEmployeScreen::~AgendaEmployeScreen() = default;

CalendrierAgenda* AgendaEmployeScreen::calendrier() const
{
    return m_jour ? m_jour->calendrier() : nullptr;
}

std::optional<QRgb> AgendaEmployeScreen::couleurService(const QString& serviceId) const
{
    // A lookup that does not insert: asking for the colour of an undrawn service must not use up a
    // position in the palette.
    const auto it = m_couleurs.constFind(serviceId);
    return it == m_couleurs.constEnd() ? std::nullopt : std::optional<QRgb>(couleurAgenda(*it));
}

void AgendaEmployeScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const EtatAsync<std::optional<UtilisateurCloud>> auth = l.watch(authStateProvider);
    const std::optional<UtilisateurCloud> utilisateur = auth.valeur().value_or(std::nullopt);
    const std::optional<QString> uid = utilisateur ? std::optional(utilisateur->uid) : std::nullopt;
    // Waiting for the shop, waiting for the session and being signed out all give the waiting
    // page. Resetting m_boutique alone is enough to make the next complete run pass the comparison
    // below and rebuild.
    if (!boutique || !uid) {
        m_boutique.reset();
        m_suiviRdv = Abonnement();
        m_suiviPeriodes = Abonnement();
        remplacerCorpsEcran(m_corps, pageChargement(this), m_zoneCorps);
        return;
    }
    // Same shop and same user: the selected day and the open subscriptions are kept.
    if (m_boutique == boutique && m_uid == uid)
        return;
    m_boutique = boutique;
    m_uid = uid;
    // Cleared so that the new body does not start with the former user's or shop's entries.
    m_rdv.clear();
    m_periodes.clear();
    remplacerCorpsEcran(m_corps, corps(), m_zoneCorps);
    suivre(*boutique);
    afficherJour();
}

QWidget* AgendaEmployeScreen::corps()
{
    auto* corps = new QWidget(this);
    auto* colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(16, 8, 16, 16);
    // Read when the body is built, so a body rebuilt after midnight starts on the new day.
    const QDate aujourdhui = conteneur().lire(horlogeProvider)->maintenantDateTime().date();
    JourAgenda::Options options;
    options.aujourdhui = aujourdhui;
    options.selection = aujourdhui;
    options.texteVide = QStringLiteral("Aucun rendez-vous ce jour.");
    options.carte = [this](const AppRdv& rdv, QWidget* parent) { return ligneRdv(rdv, parent); };
    // Needed at each change of day because the period texts are chosen here, for the selected day
    // only.
    options.surJour = [this](const QDate&) { afficherJour(); };
    options.ouvrir = [this](const AppRdv& rdv) {
        conteneur().lire(appRouterProvider)->push(QStringLiteral("/rdv/") + rdv.id);
    };
    m_jour = new JourAgenda(std::move(options), corps);
    colonne->addWidget(m_jour, 1);
    return corps;
}

void AgendaEmployeScreen::suivre(const QString& boutiqueId)
{
    QPointer<AgendaEmployeScreen> moi(this);
    // m_uid must be set, which construire does just before calling. The callbacks capture this
    // copy, so each subscription keeps filtering for the user it was opened for.
    const QString uid = *m_uid;
    m_suiviRdv = conteneur()
                     .lire(rdvRepositoryProvider)
                     ->ecouterRdv(boutiqueId)
                     .ecouter(
                         [moi, uid](const QList<AppRdv>& rdv) {
                             if (!moi)
                                 return;
                             // Each delivery is the shop's whole list, so the user's share is
                             // rebuilt from scratch instead of being added to. An appointment
                             // without an employee never equals the uid and is left out.
                             moi->m_rdv.clear();
                             for (const AppRdv& r : rdv)
                                 if (r.employeId == uid)
                                     moi->m_rdv.append(r);
                             moi->afficherJour();
                         },
                         [moi](std::exception_ptr) {
                             if (!moi)
                                 return;
                             // On an error the screen falls back to an empty list, not to the last
                             // one received.
                             moi->m_rdv.clear();
                             moi->afficherJour();
                         });
    m_suiviPeriodes = conteneur()
                          .lire(indisponibiliteRepositoryProvider)
                          ->ecouterIndisponibilites(boutiqueId)
                          .ecouter(
                              [moi, uid](const QList<AppIndisponibilite>& periodes) {
                                  if (!moi)
                                      return;
                                  moi->m_periodes.clear();
                                  for (const AppIndisponibilite& p : periodes)
                                      if (p.employeId == uid)
                                          moi->m_periodes.append(p);
                                  moi->afficherJour();
                              },
                              [moi](std::exception_ptr) {
                                  if (!moi)
                                      return;
                                  moi->m_periodes.clear();
                                  moi->afficherJour();
                              });
}

void AgendaEmployeScreen::afficherJour()
{
    if (!m_jour)
        return;
    QStringList periodes;
    // These periods are already the user's own, so only the day is tested; the empty name makes
    // the text begin with "Indisponible".
    for (const AppIndisponibilite& p : m_periodes)
        if (periodeDuJour(p, m_jour->selection()))
            periodes.append(textePeriodeAgenda(QString(), p));
    m_jour->afficher(m_rdv, periodes);
}

QWidget* AgendaEmployeScreen::ligneRdv(const AppRdv& rdv, QWidget* parent)
{
    // A service takes the next free number when its first card is drawn: 0, then 1, and so on. The
    // seventh gets 6, and 6 % 6 = 0 brings back the first colour. Entries are not removed, not
    // even when the shop changes, so a service keeps its colour as the user moves between days.
    if (!m_couleurs.contains(rdv.serviceId))
        m_couleurs.insert(rdv.serviceId, static_cast<int>(m_couleurs.size()));
    // The false leaves out the overbooking sign, and the empty list means no extra line: on one's
    // own agenda the collaborator's name would say nothing new.
    return carteRdvAgenda(rdv, QColor(couleurAgenda(m_couleurs.value(rdv.serviceId))), false, {}, parent);
}
