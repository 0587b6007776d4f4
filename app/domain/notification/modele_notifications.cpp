/*
 * Decides what a user sees of a shop's notifications: which are visible or unread, which reminder
 * lines appear or can be opened, and the texts and badge number that go with them. Permissions
 * arrive as a callback plus an owner flag, and the flag is tested first, so an owner passes
 * without the callback being asked. The line counts and the unread count meet in
 * nombreBadgeLignes, whose sum texteBadge can shorten for display. Nothing here keeps state:
 * results depend on the arguments and on the callback's answers.
 */
#include "app/domain/notification/modele_notifications.h"

namespace
{

const QString reappro = QStringLiteral("reapprovisionnement");
const QString servicesRdv = QStringLiteral("services_rdv");

bool tient(const TestPermission& permission,
           bool estProprietaire,
           const QString& module,
           const QString& action)
{
    return estProprietaire || permission(module, action);
}

QString texteCompte(int nombre, const QString& singulier, const QString& pluriel)
{
    // Only exactly 1 takes the singular, so 0 reads "0 articles ..."; 99 stays "99" and 250
    // becomes "99+".
    if (nombre == 1)
        return QStringLiteral("1 ") + singulier;
    const QString n = nombre >= 100 ? QStringLiteral("99+") : QString::number(nombre);
    return n + QLatin1Char(' ') + pluriel;
}

} // namespace

int EtatNotifications::nbBadge() const
{
    // Each reminder line weighs 1 whatever its count: 5 articles, 2 lots, no appointment and 3
    // unread notifications give 3 + 1 + 1 = 5.
    return nombreBadgeLignes(nbAReapprovisionner > 0, nbLotsAPeremption > 0, nbRdvProchaines24h > 0,
                             nbNonLues);
}

bool estNonLue(const AppNotification& notification, const std::optional<QDateTime>& derniereLue)
{
    if (!derniereLue || !notification.dateCreation)
        return true;
    // The comparison is strict, so a notification dated at the marker's own millisecond counts as
    // read.
    return notification.dateCreation->toMSecsSinceEpoch() > derniereLue->toMSecsSinceEpoch();
}

int nombreNonLues(const QList<AppNotification>& notifications, const std::optional<QDateTime>& derniereLue)
{
    int n = 0;
    for (const AppNotification& notification : notifications) {
        if (estNonLue(notification, derniereLue))
            ++n;
    }
    return n;
}

QList<AppNotification> notificationsVisibles(const QList<AppNotification>& notifications,
                                             const TestPermission& permission,
                                             bool estProprietaire)
{
    if (estProprietaire)
        return notifications;
    QList<AppNotification> visibles;
    for (const AppNotification& notification : notifications) {
        // For an employee, a notification whose permission is missing or cannot be split is
        // hidden, not shown to everyone.
        const auto paire = decouperPermission(notification.permissionRequise);
        if (paire && permission(paire->module, paire->action))
            visibles.append(notification);
    }
    return visibles;
}

bool voitAlertesReappro(const TestPermission& permission, bool estProprietaire)
{
    return tient(permission, estProprietaire, reappro, QStringLiteral("voir_alertes_reappro"));
}

bool voitRdv(const TestPermission& permission, bool estProprietaire)
{
    return tient(permission, estProprietaire, servicesRdv, QStringLiteral("creer_gerer_rdv"));
}

bool ligneReapproVisible(const TestPermission& permission, bool estProprietaire, std::optional<int> nombre)
{
    // A count of none hides the line just as 0 does, and must be tested before it is dereferenced.
    return nombre && *nombre >= 1 && voitAlertesReappro(permission, estProprietaire);
}

bool ligneRdvVisible(const TestPermission& permission, bool estProprietaire, std::optional<int> nombre)
{
    return nombre && *nombre >= 1 && voitRdv(permission, estProprietaire);
}

bool ligneReapproCliquable(const TestPermission& permission, bool estProprietaire)
{
    return tient(permission, estProprietaire, reappro, QStringLiteral("voir_liste_reappro"));
}

bool ligneLotsCliquable(const TestPermission& permission, bool estProprietaire)
{
    const QString finance = QStringLiteral("finance");
    // One of the three permissions is enough. The owner is settled by tient, so the two direct
    // calls are reached only for a non-owner.
    return tient(permission, estProprietaire, finance, QStringLiteral("voir_conseils_strategiques")) ||
           permission(finance, QStringLiteral("voir_tableau_bord_financier")) ||
           permission(QStringLiteral("stock"), QStringLiteral("voir_stock"));
}

bool ligneRdvCliquable(const TestPermission& permission, bool estProprietaire)
{
    return voitRdv(permission, estProprietaire);
}

std::optional<QString>
employeFiltreRdv(const TestPermission& permission, bool estProprietaire, const QString& uid)
{
    // None means "no filter", the same convention as employeUid in compterRdvAVenir; a uid
    // restricts the count to that employee.
    if (tient(permission, estProprietaire, servicesRdv, QStringLiteral("voir_agenda_tous_employes")))
        return std::nullopt;
    return uid;
}

std::optional<QDateTime> dateLaPlusRecente(const QList<AppNotification>& notifications)
{
    std::optional<QDateTime> plusRecente;
    for (const AppNotification& notification : notifications) {
        // Undated notifications are skipped, so the result is none for an empty list or one
        // without dates.
        if (notification.dateCreation && (!plusRecente || *notification.dateCreation > *plusRecente))
            plusRecente = notification.dateCreation;
    }
    return plusRecente;
}

int nombreBadgeLignes(bool reappro, bool lots, bool rdv, int nbNonLues)
{
    // The parameter reappro hides the module constant of the same name here; each true flag
    // converts to 1.
    return nbNonLues + int(reappro) + int(lots) + int(rdv);
}

QString texteBadge(int nombre)
{
    if (nombre < 1)
        return {};
    return nombre >= 10 ? QStringLiteral("9+") : QString::number(nombre);
}

QString texteLigneReappro(int nombre)
{
    return texteCompte(nombre, QStringLiteral("article à réapprovisionner"),
                       QStringLiteral("articles à réapprovisionner"));
}

QString texteLigneLots(int nombre)
{
    return texteCompte(nombre, QStringLiteral("lot à surveiller (péremption)"),
                       QStringLiteral("lots à surveiller (péremption)"));
}

QString texteLigneRdv(int nombre)
{
    return texteCompte(nombre, QStringLiteral("rendez-vous dans les prochaines 24 h"),
                       QStringLiteral("rendez-vous dans les prochaines 24 h"));
}
