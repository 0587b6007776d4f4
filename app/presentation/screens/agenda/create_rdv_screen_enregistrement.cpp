/*
 * Carries the booking form from its inputs to a stored appointment. Turning package mode on loads
 * the prepaid packages, and picking one reads its article from the server to fill in the service
 * and client. Date and time come from dialogs that write back into the form. Saving validates the
 * members first, then a coroutine checks the collaborator's availability, creates the appointment
 * and leaves the screen. The coroutines share the screen's members, so after each wait they test a
 * QPointer before touching them again.
 */
#include <cmath>

#include <QDialog>
#include <QVBoxLayout>

#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/data/models/agenda/app_config_rdv_en_ligne.h"
#include "app/data/repositories/agenda/indisponibilite_repository.h"
#include "app/data/repositories/agenda/rdv_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/agenda/indisponibilite_repository_provider.h"
#include "app/presentation/providers/agenda/rdv_repository_provider.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/agenda/create_rdv_screen.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/dialogue_date.h"
#include "app/presentation/widgets/dialogues/dialogue_heure.h"
#include "platform/cloud/base_documents.h"
#include "platform/router/remplacement.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"
#include "platform/values/texte_erreur.h"

namespace
{

// The duration as typed: an integer or a decimal number above 0; none otherwise.
std::optional<Nombre> dureeSaisie(const QString& texte)
{
    // The integer reading comes first so that whole minutes stay an integer Nombre: "45" gives 45,
    // while "37.5" fails here and goes on to the decimal reading. "0" and "-5" parse as integers
    // and are refused at once.
    const QString t = texte.trimmed();
    bool entier = false;
    const qint64 minutes = t.toLongLong(&entier);
    if (entier)
        return minutes > 0 ? std::optional(Nombre(minutes)) : std::nullopt;
    bool reel = false;
    const double valeur = t.toDouble(&reel);
    if (!reel || !std::isfinite(valeur) || !(valeur > 0))
        return std::nullopt;
    return Nombre(valeur);
}

} // namespace

void CreateRdvScreen::selectionnerForfait(const AppLigneForfaitDisponible& ligne)
{
    // The package is set at once, but its service and client arrive only when the detached read
    // ends.
    m_forfait = ligne;
    lancerDetache(lireServiceDuForfait(ligne), this);
}

// The package is taken by value because the coroutine outlives the call, and a reference could
// dangle after the first suspension.
QCoro::Task<> CreateRdvScreen::lireServiceDuForfait(AppLigneForfaitDisponible ligne)
{
    if (!m_boutique)
        co_return;
    QPointer<CreateRdvScreen> moi(this);
    BaseDocuments& documents = *conteneur().lire(firestoreProvider);
    const RefDocument article =
        documents.document(QStringLiteral("boutiques/%1/articles/%2").arg(*m_boutique, ligne.articleId));
    std::optional<InstantaneDocument> lu;
    try {
        QCoro::Task<InstantaneDocument> lecture = documents.lire(article, SourceLecture::Serveur);
        lu = co_await std::move(lecture);
    } catch (...) {
        if (moi) {
            m_erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
            rafraichir();
        }
        co_return;
    }
    if (!moi)
        co_return;
    // Only the first entry of "composants" counts. If the list is missing or empty, or its
    // "article_id" is not text, the service stays unset and enregistrer refuses the form until one
    // is chosen.
    std::optional<QString> service;
    const Valeur composants = lu->donnees().valeur(QStringLiteral("composants"));
    if (composants.estListe() && !composants.liste().empty() && composants.liste().front().estCarte()) {
        const Valeur id = composants.liste().front().carte().valeur(QStringLiteral("article_id"));
        if (id.estTexte())
            service = id.versTexte();
    }
    m_serviceId = service;
    m_clientId = ligne.clientId;
    if (service)
        choisirService(*service);
    rafraichir();
}

void CreateRdvScreen::basculerModeForfait(bool actif)
{
    // The choices are cleared in both directions, so a service and client filled in from a package
    // never carry over into a plain booking, nor the reverse.
    m_modeForfait = actif;
    m_forfait.reset();
    m_serviceId.reset();
    m_clientId.reset();
    if (actif)
        lancerDetache(chargerForfaits(), this);
    rafraichir();
}

QCoro::Task<> CreateRdvScreen::chargerForfaits()
{
    if (!m_boutique)
        co_return;
    QPointer<CreateRdvScreen> moi(this);
    // The shared pointer lives in the coroutine's frame and keeps the repository alive during the
    // wait, even if the screen goes away.
    const std::shared_ptr<RdvRepository> depot = conteneur().lire(rdvRepositoryProvider);
    m_chargementForfaits = true;
    rafraichir();
    try {
        QCoro::Task<QList<AppLigneForfaitDisponible>> liste = depot->listerForfaitsDisponibles(*m_boutique);
        QList<AppLigneForfaitDisponible> forfaits = co_await std::move(liste);
        if (!moi)
            co_return;
        // The limit flag is read once the list has been fetched. On failure, both the flag and the
        // previous list keep their values.
        m_limiteForfaits = depot->limiteForfaitsAtteinte();
        m_forfaits = std::move(forfaits);
    } catch (...) {
        if (!moi)
            co_return;
        m_erreur = QStringLiteral("Erreur lors du chargement des forfaits : ") +
                   texteErreur(std::current_exception());
    }
    // Reached after success and after a caught error alike, so the loading state ends in both
    // cases.
    m_chargementForfaits = false;
    rafraichir();
}

void CreateRdvScreen::choisirDate()
{
    // The range runs 365 days either side of today, taken from the injected clock rather than the
    // system date.
    const QDate aujourdhui = conteneur().lire(horlogeProvider)->maintenantDateTime().date();
    auto* dialogue = new DialogueDate(m_date, aujourdhui.addDays(-365), aujourdhui.addDays(365), this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialogue, &QDialog::accepted, this, [this, dialogue] {
        m_date = dialogue->date();
        m_indiceVisiteur = false;
        rafraichir();
    });
    dialogue->open();
}

// The leading :: reaches the free function of the same name; without it, the lookup would stop at
// this method, which takes no arguments.
void CreateRdvScreen::choisirHeure()
{
    ::choisirHeure(this, m_heure, [this](const QTime& heure) {
        m_heure = heure;
        m_indiceVisiteur = false;
        rafraichir();
    });
}

void CreateRdvScreen::enregistrer()
{
    if (m_enregistrement)
        return;
    // The first failing check gives the message. Package mode needs a package and also the service
    // and client read from it, so saving before that read has filled them in is refused.
    std::optional<QString> erreur;
    if (m_modeForfait && !m_forfait)
        erreur = QStringLiteral("Sélectionnez un forfait prépayé.");
    else if (!m_serviceId)
        erreur = QStringLiteral("Sélectionnez un service.");
    else if (!m_clientId)
        erreur = QStringLiteral("Sélectionnez un client.");
    else if (!dureeSaisie(m_duree->texte()))
        erreur = QStringLiteral("Saisissez une durée valide.");
    if (erreur) {
        m_erreur = erreur;
        rafraichir();
        return;
    }
    // This test must come before m_enregistrement is raised: only creer lowers the flag, so
    // returning later would block all further saves.
    if (!m_boutique || !m_uid)
        return;
    m_enregistrement = true;
    m_erreur.reset();
    rafraichir();
    lancerDetache(creer(*m_uid, *m_boutique), this);
}

// Expects enregistrer to have validated the duration, service and client, since all three are
// dereferenced unchecked. The inputs are copied into locals before the first wait, so edits made
// meanwhile cannot mix into the booking.
QCoro::Task<> CreateRdvScreen::creer(QString uid, QString boutiqueId)
{
    QPointer<CreateRdvScreen> moi(this);
    const Nombre duree = *dureeSaisie(m_duree->texte());
    const QDateTime debutLocal(m_date, m_heure);
    const Horodatage debut = Horodatage::depuisQDateTime(debutLocal);
    // The end uses whole minutes: 37.5 is floored to 37, so 2220 seconds are added, while the
    // saved entry keeps 37.5.
    const Horodatage fin = Horodatage::depuisQDateTime(
        debutLocal.addSecs(static_cast<qint64>(std::floor(duree.versReel())) * 60));
    const std::optional<QString> employe = m_employeId;
    const std::optional<AppLigneForfaitDisponible> forfait = m_modeForfait ? m_forfait : std::nullopt;
    const QString serviceId = *m_serviceId;
    const QString clientId = *m_clientId;
    std::optional<QString> nomService;
    for (const ArticlesTableData& s : m_services)
        if (!nomService && s.id == serviceId)
            nomService = s.nom;
    const std::shared_ptr<RdvRepository> depot = conteneur().lire(rdvRepositoryProvider);
    std::optional<QString> id;
    std::optional<QString> refus;
    try {
        // Thrown inside the try so that a service absent from the loaded list takes the same path
        // as a repository failure.
        if (!nomService)
            throw Erreur(QStringLiteral("Ce service n'est plus disponible."));
        bool surbooking = false;
        // Without a collaborator there is nothing to check. With one who is unavailable, the
        // shop's setting decides: a mandatory slot refuses the booking, otherwise it goes through
        // marked as overbooked.
        if (employe) {
            QCoro::Task<bool> verification = conteneur()
                                                 .lire(indisponibiliteRepositoryProvider)
                                                 ->estIndisponible(boutiqueId, debut, fin, *employe);
            const bool indisponible = co_await std::move(verification);
            // Leaving here means that a screen closed during the checks creates no appointment.
            if (!moi)
                co_return;
            if (indisponible) {
                QCoro::Task<AppConfigRdvEnLigne> lecture = conteneur()
                                                               .lire(sessionCaisseRepositoryProvider)
                                                               ->ecouterConfigRdvEnLigne(boutiqueId)
                                                               .premier();
                const AppConfigRdvEnLigne config = co_await std::move(lecture);
                if (!moi)
                    co_return;
                if (config.validationCreneauObligatoire)
                    refus = QStringLiteral("Ce collaborateur n'est pas disponible sur ce créneau.");
                surbooking = true;
            }
        }
        if (!refus) {
            SaisieRdv saisie{clientId, debut, duree, employe, *nomService, serviceId, surbooking};
            if (forfait) {
                QCoro::Task<QString> creation = depot->creerRdvDepuisForfait(
                    uid, boutiqueId, saisie, forfait->ligneIndex, forfait->venteId);
                id = co_await std::move(creation);
            } else {
                QCoro::Task<QString> creation = depot->creerRdv(uid, boutiqueId, saisie);
                id = co_await std::move(creation);
            }
        }
    } catch (...) {
        refus = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    // Lowered before the refusal is examined, so the user can correct the form and save again.
    m_enregistrement = false;
    if (refus) {
        m_erreur = refus;
        rafraichir();
        co_return;
    }
    // With no refusal, the creation has returned and id is set, which makes the dereferences below
    // valid.
    Routeur* routeur = conteneur().lire(appRouterProvider).get();
    // Offline, the temporary id names no document until the replay: close rather than open its detail.
    const bool horsLigne = id->startsWith(QLatin1String("LOCAL-"));
    afficherMessage(this, QStringLiteral("Rendez-vous créé."));
    // Tested before the offline case, so the requester receives the id even when it is temporary.
    // The signal goes out before the pop, while the screen is still in place. A package booking
    // skips this branch even if a request opened the form.
    if (m_demande && !forfait) {
        emit rdvCree(*id);
        routeur->pop();
    } else if (horsLigne) {
        routeur->pop();
    } else {
        remplacer(*routeur, QStringLiteral("/rdv/") + *id);
    }
}
