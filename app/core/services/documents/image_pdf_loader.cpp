/*
 * Downloads the logo, stamp or signature image of a PDF and turns every failure into a debug
 * warning in French instead of an error. The address is checked first, then the request is
 * awaited, and the HTTP status decides between decoding the body and naming a cause. The warning
 * text is built apart from the download, from the cause, the status and the image type. Requests
 * share one network manager.
 */
#include "app/core/services/documents/image_pdf_loader.h"

#include <memory>

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include "platform/pdf/document_pdf.h"

namespace
{

// The logo leaves the switch and takes the final return, so a value outside the enumeration also
// reads "logo".
QString motType(TypeImagePdf type)
{
    switch (type) {
    case TypeImagePdf::cachet:
        return QStringLiteral("cachet");
    case TypeImagePdf::signature:
        return QStringLiteral("signature");
    case TypeImagePdf::logo:
        break;
    }
    return QStringLiteral("logo");
}

// code is either empty or a text with its own leading space, such as " (code 404)", and is
// therefore appended without a separator. The causes that arise without a usable status leave it
// out.
QString texteCause(CauseEchecImagePdf cause, const QString& code)
{
    switch (cause) {
    case CauseEchecImagePdf::accesRefuse:
        return QStringLiteral("accès refusé") + code +
               QStringLiteral(" — vérifiez les règles Storage ou le jeton d'accès de l'image");
    case CauseEchecImagePdf::introuvable:
        return QStringLiteral("fichier introuvable") + code +
               QStringLiteral(" — l'image a peut-être été supprimée du stockage");
    case CauseEchecImagePdf::reponseInattendue:
        return QStringLiteral("réponse inattendue du serveur") + code;
    case CauseEchecImagePdf::adresseInvalide:
        return QStringLiteral("l'adresse enregistrée pour l'image n'est pas valide");
    case CauseEchecImagePdf::reseau:
        return QStringLiteral(
            "téléchargement impossible — réseau coupé, appareil hors ligne ou blocage CORS sur le Web");
    case CauseEchecImagePdf::imageIllisible:
        break;
    }
    return QStringLiteral("fichier reçu mais illisible — format non pris en charge (png ou jpeg attendu)");
}

// One manager for the application's life: a manager destroyed as soon as its reply ends can still get
// events from its HTTP thread.
QNetworkAccessManager& reseauImages()
{
    // The application object owns the manager and deletes it with itself; QPointer then turns
    // null, so a dangling manager is never returned.
    static QPointer<QNetworkAccessManager> reseau;
    if (!reseau)
        reseau = new QNetworkAccessManager(QCoreApplication::instance());
    return *reseau;
}

void avertir(CauseEchecImagePdf cause, std::optional<int> statut, TypeImagePdf type, const QString& adresse)
{
    if (const std::optional<QString> message = messageAvertissementImagePdf(cause, statut, type, adresse))
        qDebug().noquote() << *message;
}

} // namespace

std::optional<QString> messageAvertissementImagePdf(CauseEchecImagePdf cause,
                                                    std::optional<int> statutHttp,
                                                    TypeImagePdf type,
                                                    const QString& adresse)
{
    if (adresse.trimmed().isEmpty())
        return std::nullopt;
    // A status of 403 gives " (code 403)"; without a status the cause stands alone in the
    // sentence.
    const QString code = statutHttp ? QStringLiteral(" (code %1)").arg(*statutHttp) : QString();
    return QStringLiteral("[PDF] Image « ") + motType(type) + QStringLiteral(" » non chargée : ") +
           texteCause(cause, code) + QStringLiteral(". Le PDF est généré sans cette image.");
}

QCoro::Task<std::optional<QImage>> chargerImagePdfDepuisUrl(std::optional<QString> adresse, TypeImagePdf type)
{
    if (!adresse || adresse->trimmed().isEmpty())
        co_return std::nullopt;
    // Strict mode makes a malformed address invalid instead of letting Qt repair it. The text is
    // parsed untrimmed, although the blank test above trims.
    const QUrl url(*adresse, QUrl::StrictMode);
    const QString schema = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (schema != QLatin1String("http") && schema != QLatin1String("https"))) {
        avertir(CauseEchecImagePdf::adresseInvalide, std::nullopt, type, *adresse);
        co_return std::nullopt;
    }

    QNetworkRequest requete(url);
    // The reply is released through deleteLater on every way out of the coroutine, because a reply
    // must not be deleted directly while its own signals may still be running.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reponse(
        reseauImages().get(requete), [](QNetworkReply* r) { r->deleteLater(); });
    co_await reponse.get();

    const QVariant attributStatut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status attribute means that no HTTP response came back, as with a lost connection, so
    // this is reported as a network failure and not as a server answer.
    if (!attributStatut.isValid()) {
        avertir(CauseEchecImagePdf::reseau, std::nullopt, type, *adresse);
        co_return std::nullopt;
    }
    const int statut = attributStatut.toInt();
    // Nothing but 200 is decoded; another success code such as 204 ends as an unexpected response
    // below.
    if (statut == 200) {
        std::optional<QImage> image = lireImagePdf(reponse->readAll());
        // The warning carries no status here, since the download itself succeeded and the content
        // is at fault.
        if (!image)
            avertir(CauseEchecImagePdf::imageIllisible, std::nullopt, type, *adresse);
        co_return image;
    }
    if (statut == 401 || statut == 403)
        avertir(CauseEchecImagePdf::accesRefuse, statut, type, *adresse);
    else if (statut == 404)
        avertir(CauseEchecImagePdf::introuvable, statut, type, *adresse);
    else
        avertir(CauseEchecImagePdf::reponseInattendue, statut, type, *adresse);
    co_return std::nullopt;
}
