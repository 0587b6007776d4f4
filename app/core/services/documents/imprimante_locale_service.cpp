/*
 * Keeps one printer record per shop in secure storage, as a small JSON text under a key derived
 * from the shop's id. Writing assembles the text by hand; reading parses it and checks the kind of
 * each member before giving a record back. Reading and removing absorb storage errors, while
 * writing lets them through, so a caller learns that a choice was not saved.
 */
#include "app/core/services/documents/imprimante_locale_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/system/stockage_securise.h"

namespace
{

// The JSON form of one text. The text is wrapped in a one-element array so that Qt does the
// quoting and escaping, then the two brackets are cut off: ["Caisse 1"] becomes "Caisse 1", quotes
// included.
QString texteJson(const std::optional<QString>& texte)
{
    if (!texte)
        return QStringLiteral("null");
    const QByteArray tableau = QJsonDocument(QJsonArray{*texte}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(tableau.mid(1, tableau.size() - 2));
}

// A text member, none when absent or null; false when of another kind.
bool texteOptionnel(const QJsonObject& objet, const QString& cle, std::optional<QString>& texte)
{
    const QJsonValue valeur = objet.value(cle);
    if (valeur.isUndefined() || valeur.isNull())
        return true;
    if (!valeur.isString())
        return false;
    texte = valeur.toString();
    return true;
}

// The id must be a text; nom and connexion may be absent or null. A single member of another kind
// rejects the whole record, so a half-read printer is never returned.
std::optional<AppImprimanteLocale> decoder(const QString& valeur)
{
    // Malformed text gives a null document, which is not an object, and so ends in the same test
    // as an array.
    const QJsonDocument document = QJsonDocument::fromJson(valeur.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject objet = document.object();
    if (!objet.value(QStringLiteral("id")).isString())
        return std::nullopt;
    AppImprimanteLocale imprimante{objet.value(QStringLiteral("id")).toString()};
    if (!texteOptionnel(objet, QStringLiteral("nom"), imprimante.nom) ||
        !texteOptionnel(objet, QStringLiteral("connexion"), imprimante.connexion))
        return std::nullopt;
    return imprimante;
}

} // namespace

ImprimanteLocaleService::ImprimanteLocaleService(StockageSecurise& stockage)
    : m_stockage(stockage)
{
}

QString ImprimanteLocaleService::_cle(const QString& boutiqueId)
{
    // Reading, writing and removing all build their key here; a change of prefix would orphan the
    // records already stored.
    return QStringLiteral("imprimante_thermique_") + boutiqueId;
}

QCoro::Task<std::optional<AppImprimanteLocale>> ImprimanteLocaleService::lire(QString boutiqueId)
{
    std::optional<QString> valeur;
    try {
        QCoro::Task<std::optional<QString>> lecture = m_stockage.lire(_cle(boutiqueId));
        valeur = co_await std::move(lecture);
    } catch (const ErreurStockageSecurise&) {
        co_return std::nullopt;
    }
    if (!valeur)
        co_return std::nullopt;
    co_return decoder(*valeur);
}

QCoro::Task<> ImprimanteLocaleService::definir(QString boutiqueId,
                                               QString id,
                                               std::optional<QString> nom,
                                               std::optional<QString> connexion)
{
    // Assembled by hand because QJsonObject sorts its members by key and would put connexion
    // first. Each value goes through texteJson, which escapes it, so quotes in a printer name
    // cannot break the object.
    const QString valeur = QStringLiteral("{\"id\":") + texteJson(id) + QStringLiteral(",\"nom\":") +
                           texteJson(nom) + QStringLiteral(",\"connexion\":") + texteJson(connexion) + u'}';
    QCoro::Task<> ecriture = m_stockage.ecrire(_cle(boutiqueId), valeur);
    co_await std::move(ecriture);
}

QCoro::Task<> ImprimanteLocaleService::retirer(QString boutiqueId)
{
    try {
        QCoro::Task<> suppression = m_stockage.supprimer(_cle(boutiqueId));
        co_await std::move(suppression);
    } catch (const ErreurStockageSecurise&) {
    }
}
