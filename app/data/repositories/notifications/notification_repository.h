#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include "app/domain/notification/app_notification.h"
#include "platform/state/conteneur.h"

class BaseDocuments;
class Carte;
class Horloge;
class Horodatage;

// The shops' notifications, the readers' read markers and the three reminders counted on demand. The
// reminders read from the server only; any failure (offline included) is raised. The database and
// the clock must outlive it.
class NotificationRepository final
{
public:
    NotificationRepository(BaseDocuments& base, const Horloge& horloge);

    // The 50 latest notifications, newest first.
    Flux<QList<AppNotification>> ecouterDernieresNotifications(const QString& boutiqueId) const;
    // The owner's marker (utilisateurs/{uid}.notifications_lues) or the employee's
    // (boutiques/{id}/employes/{uid}.derniere_notification_lue); none when missing.
    Flux<std::optional<QDateTime>>
    ecouterDerniereLue(const QString& boutiqueId, bool estProprietaire, const QString& uid) const;
    // Sets the marker to that date, merged, without audit fields.
    QCoro::Task<>
    marquerCommeLues(QString boutiqueId, bool estProprietaire, QDateTime date, QString uid) const;

    QCoro::Task<int> compterAReapprovisionner(QString boutiqueId) const;
    QCoro::Task<int> compterLotsAPeremption(QString boutiqueId) const;
    QCoro::Task<int> compterRdvProchaines24h(QString boutiqueId, std::optional<QString> employeUid) const;

private:
    // The articles of these ids, read from the server 30 ids at a time, one read after another.
    QCoro::Task<QList<std::pair<QString, Carte>>> lireArticles(QString boutiqueId, QStringList ids) const;

    BaseDocuments& m_base;
    const Horloge& m_horloge;
};

Carte donneesLueProprietaire(const QString& boutiqueId, const Horodatage& date);
Carte donneesLueEmploye(const Horodatage& date);
// The entry of the shop in a notifications_lues value; none when it is not a map.
std::optional<QDateTime> derniereLueProprietaire(const Carte& utilisateur, const QString& boutiqueId);

struct CleDerniereLue {
    QString boutiqueId;
    bool estProprietaire = false;
    QString uid;
    friend bool operator<(const CleDerniereLue& a, const CleDerniereLue& b)
    {
        return std::tie(a.boutiqueId, a.estProprietaire, a.uid) <
               std::tie(b.boutiqueId, b.estProprietaire, b.uid);
    }
};
using CleRdvRappel = std::pair<QString, std::optional<QString>>; // shop id, employee uid or none

extern const Provider<std::shared_ptr<NotificationRepository>> notificationRepositoryProvider;
// The counts, computed once per watch or invalidation; none when the count failed.
extern const Famille<ProviderFutur<std::optional<int>>, QString> nombreAReapprovisionnerProvider;
extern const Famille<ProviderFutur<std::optional<int>>, QString> nombreLotsAPeremptionProvider;
extern const Famille<ProviderFutur<std::optional<int>>, CleRdvRappel> nombreRdvProchaines24hProvider;
