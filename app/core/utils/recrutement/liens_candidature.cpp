#include "app/core/utils/recrutement/liens_candidature.h"

#include "app/core/utils/demandes/demande_formats.h"
#include "app/data/local/reglages.h"

namespace
{
// A query value form-encoded: every byte but the unreserved ones percent-encoded, spaces as "+".
QString valeurFormulaire(const QString& valeur)
{
    QByteArray encodee = valeur.toUtf8().toPercentEncoding(QByteArrayLiteral(" "));
    encodee.replace(' ', '+');
    return QString::fromLatin1(encodee);
}
} // namespace

QUrl lienConversationWhatsapp(const QString& whatsapp, const QString& message)
{
    const QString adresse =
        lireReglage(Reglages::baseLienWhatsapp) + DemandeFormats::chiffresSeulement(whatsapp) +
        QStringLiteral("?text=") +
        QString::fromLatin1(message.toUtf8().toPercentEncoding(QByteArrayLiteral("!*'()")));
    return QUrl::fromEncoded(adresse.toLatin1(), QUrl::StrictMode);
}

QString lienCompletionProfil(const QString& nom,
                             const QString& whatsapp,
                             const QString& villePays,
                             const QString& activite)
{
    return QStringLiteral("https://") + lireReglage(Reglages::hoteWebPublic) +
           QStringLiteral("/completer-profil.html?nom=") + valeurFormulaire(nom) +
           QStringLiteral("&whatsapp=") + valeurFormulaire(whatsapp) + QStringLiteral("&ville_pays=") +
           valeurFormulaire(villePays) + QStringLiteral("&activite=") + valeurFormulaire(activite);
}

QString messagePreselection(const QString& nom)
{
    return QStringLiteral("Bonjour ") + nom +
           QStringLiteral(", merci pour votre candidature pour devenir Dealer TALVO MIRA ! Nous aimerions "
                          "échanger avec vous pour vous présenter le programme, ce que vous y gagnez, et le "
                          "processus de sélection. Êtes-vous disponible pour en discuter ?");
}

QString messageInvitation(const QString& nom, const QString& lienCompletion)
{
    return QStringLiteral("Bonjour ") + nom +
           QStringLiteral(
               ", TALVO MIRA a évolué ! Vous pouvez désormais accéder à votre propre espace Dealer "
               "dans notre application. Complétez simplement votre email et un mot de passe via ce "
               "lien : ") +
           lienCompletion;
}
