#include "platform/cloud/copie_locale.h"

#include <nlohmann/json.hpp>
#include <utility>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include "platform/cloud/application_locale.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/sqlite/erreur_sqlite.h"
#include "platform/sqlite/requete_sqlite.h"
#include "platform/sqlite/transaction_sqlite.h"
#include "platform/values/json_rest.h"
#include "platform/values/json_texte.h"

using Json = nlohmann::ordered_json;

namespace
{

constexpr int versionSchema = 1;

const char* nomGenre(EcritureCloud::Genre g)
{
    switch (g) {
    case EcritureCloud::Genre::Definir:
        return "definir";
    case EcritureCloud::Genre::Fusionner:
        return "fusionner";
    case EcritureCloud::Genre::MettreAJour:
        return "mettreAJour";
    case EcritureCloud::Genre::Supprimer:
        return "supprimer";
    }
    return "definir";
}

EcritureCloud::Genre genreDepuis(const std::string& nom)
{
    if (nom == "fusionner") {
        return EcritureCloud::Genre::Fusionner;
    }
    if (nom == "mettreAJour") {
        return EcritureCloud::Genre::MettreAJour;
    }
    if (nom == "supprimer") {
        return EcritureCloud::Genre::Supprimer;
    }
    return EcritureCloud::Genre::Definir;
}

// The queue's payload: plain JSON with the typed forms of json_texte (sentinels included).
QByteArray encoderEcritures(const std::vector<EcritureCloud>& ecritures)
{
    Json liste = Json::array();
    for (const EcritureCloud& e : ecritures) {
        liste.push_back({{"genre", nomGenre(e.genre)},
                         {"chemin", e.chemin.toStdString()},
                         {"champs", versJsonSimple(Valeur(e.champs))}});
    }
    return QByteArray::fromStdString(liste.dump());
}

std::vector<EcritureCloud> decoderEcritures(const QByteArray& texte)
{
    const Json liste = Json::parse(texte.constData(), texte.constData() + texte.size());
    std::vector<EcritureCloud> ecritures;
    for (const Json& e : liste) {
        const Valeur champs = depuisJsonSimple(e["champs"]);
        ecritures.emplace_back(genreDepuis(e["genre"].get<std::string>()),
                               QString::fromStdString(e["chemin"].get<std::string>()),
                               champs.estCarte() ? champs.carte() : Carte());
    }
    return ecritures;
}

// The collection holding a document: the document path holding it ("" at the root) and its id.
std::pair<QString, QString> collectionDe(const QString& chemin)
{
    const QStringList segments = chemin.split(QLatin1Char('/'));
    const QString id = segments.size() >= 2 ? segments[segments.size() - 2] : QString();
    const QString parent = segments.mid(0, segments.size() - 2).join(QLatin1Char('/'));
    return {parent.isNull() ? QString(QLatin1String("")) : parent, id};
}

QString cleRequete(const RequeteCloud& requete, const QString& racineNoms)
{
    return requete.cheminParent() + QLatin1Char('|') +
           QString::fromStdString(requete.versStructuredQuery(racineNoms).dump());
}

CopieLocale::DocumentLocal lireLigne(RequeteSqlite& r)
{
    CopieLocale::DocumentLocal d;
    d.chemin = r.texte(0);
    if (!r.estNul(1)) {
        const QByteArray champs = r.texteUtf8(1);
        d.champs = champsDepuisJsonRest(Json::parse(champs.constData(), champs.constData() + champs.size()));
    }
    if (!r.estNul(2)) {
        d.modification = Horodatage::depuisMicrosecondes(r.entier(2));
    }
    return d;
}

} // namespace

CopieLocale::CopieLocale(const QString& fichier, qint64 tailleMax)
    : m_tailleMax(tailleMax)
{
    try {
        QDir().mkpath(QFileInfo(fichier).absolutePath());
        ConnexionSqlite::Options o;
        o.journalWal = true;
        o.synchroneNormal = true;
        m_connexion = std::make_unique<ConnexionSqlite>(fichier, o);
        if (m_connexion->versionUtilisateur() < versionSchema) {
            m_connexion->executerScript(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS documents ("
                "  chemin TEXT PRIMARY KEY,"
                "  parent TEXT NOT NULL,"
                "  collection TEXT NOT NULL,"
                "  champs TEXT,"
                "  modification_us INTEGER,"
                "  taille INTEGER NOT NULL,"
                "  acces INTEGER NOT NULL);"
                "CREATE INDEX IF NOT EXISTS documents_par_collection ON documents (collection, parent);"
                "CREATE INDEX IF NOT EXISTS documents_par_acces ON documents (acces);"
                "CREATE TABLE IF NOT EXISTS resultats (cle TEXT PRIMARY KEY, chemins TEXT NOT NULL);"
                "CREATE TABLE IF NOT EXISTS ecritures_en_attente ("
                "  numero INTEGER PRIMARY KEY AUTOINCREMENT,"
                "  id_operation TEXT NOT NULL UNIQUE,"
                "  ecritures TEXT NOT NULL);"));
            m_connexion->definirVersionUtilisateur(versionSchema);
        }
        RequeteSqlite r = m_connexion->preparer(
            QStringLiteral("SELECT COALESCE(SUM(taille), 0), COALESCE(MAX(acces), 0) FROM documents"));
        r.etape();
        m_taille = r.entier(0);
        m_acces = r.entier(1);
    } catch (const ErreurSqlite& e) {
        throw ErreurCloud(QStringLiteral("internal"),
                          QStringLiteral("La copie locale est illisible : %1").arg(e.message()));
    }
}

CopieLocale::~CopieLocale() = default;

QString CopieLocale::fichierPour(const QString& dossier, const QString& projet, const QString& uid)
{
    const QByteArray empreinte =
        QCryptographicHash::hash((projet + QLatin1Char('\n') + uid).toUtf8(), QCryptographicHash::Sha256);
    return QDir(dossier).filePath(
        QStringLiteral("copie_%1.sqlite").arg(QString::fromLatin1(empreinte.toHex().left(32))));
}

std::optional<CopieLocale::DocumentLocal> CopieLocale::lire(const QString& chemin)
{
    RequeteSqlite& r = m_connexion->requeteEnCache(
        QStringLiteral("SELECT chemin, champs, modification_us FROM documents WHERE chemin = ?"));
    r.lierTout(chemin);
    if (!r.etape()) {
        return std::nullopt;
    }
    DocumentLocal d = lireLigne(r);
    r.reinitialiser();
    RequeteSqlite& acces =
        m_connexion->requeteEnCache(QStringLiteral("UPDATE documents SET acces = ? WHERE chemin = ?"));
    acces.lierTout(++m_acces, chemin);
    acces.executer();
    return d;
}

void CopieLocale::ecrireDocument(const QString& chemin,
                                 const std::optional<Carte>& champs,
                                 const std::optional<Horodatage>& modification)
{
    RequeteSqlite& actuel = m_connexion->requeteEnCache(
        QStringLiteral("SELECT modification_us, taille FROM documents WHERE chemin = ?"));
    actuel.lierTout(chemin);
    qint64 ancienneTaille = 0;
    if (actuel.etape()) {
        const std::optional<qint64> tenue = actuel.entierOptionnel(0);
        ancienneTaille = actuel.entier(1);
        actuel.reinitialiser();
        if (tenue && modification && modification->microsecondes() < *tenue) {
            return;
        }
    }
    const QByteArray texte =
        champs ? QByteArray::fromStdString(champsVersJsonRest(*champs).dump()) : QByteArray();
    const auto [parent, collection] = collectionDe(chemin);
    RequeteSqlite& r = m_connexion->requeteEnCache(
        QStringLiteral("INSERT OR REPLACE INTO documents (chemin, parent, collection, champs, "
                       "modification_us, taille, acces) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    r.lier(1, chemin).lier(2, parent).lier(3, collection);
    if (champs) {
        r.lierTexteUtf8(4, texte);
    } else {
        r.lier(4, nullptr);
    }
    if (modification) {
        r.lier(5, modification->microsecondes());
    } else {
        r.lier(5, nullptr);
    }
    r.lier(6, qint64(texte.size())).lier(7, ++m_acces);
    r.executer();
    m_taille += texte.size() - ancienneTaille;
}

void CopieLocale::enregistrer(const std::vector<DocumentLocal>& documents,
                              const RequeteCloud* requete,
                              const QString& racineNoms,
                              const std::vector<QString>& resultat)
{
    TransactionSqlite tx(*m_connexion);
    for (const DocumentLocal& d : documents) {
        ecrireDocument(d.chemin, d.champs, d.modification);
    }
    if (requete) {
        Json liste = Json::array();
        for (const QString& c : resultat) {
            liste.push_back(c.toStdString());
        }
        RequeteSqlite& r = m_connexion->requeteEnCache(
            QStringLiteral("INSERT OR REPLACE INTO resultats (cle, chemins) VALUES (?, ?)"));
        r.lier(1, cleRequete(*requete, racineNoms)).lierTexteUtf8(2, QByteArray::fromStdString(liste.dump()));
        r.executer();
    }
    tx.valider();
}

std::vector<CopieLocale::DocumentLocal> CopieLocale::candidats(const RequeteCloud& requete,
                                                               const QString& racineNoms)
{
    std::vector<DocumentLocal> documents;
    RequeteSqlite& resultat =
        m_connexion->requeteEnCache(QStringLiteral("SELECT chemins FROM resultats WHERE cle = ?"));
    resultat.lierTout(cleRequete(requete, racineNoms));
    if (resultat.etape()) {
        const QByteArray texte = resultat.texteUtf8(0);
        resultat.reinitialiser();
        TransactionSqlite tx(*m_connexion);
        for (const Json& c : Json::parse(texte.constData(), texte.constData() + texte.size())) {
            if (auto d = lire(QString::fromStdString(c.get<std::string>())); d && d->champs) {
                documents.push_back(std::move(*d));
            }
        }
        tx.valider();
        return documents;
    }
    const QString parent = requete.cheminParent();
    RequeteSqlite r = m_connexion->preparer(
        requete.estGroupe()
            ? QStringLiteral("SELECT chemin, champs, modification_us FROM documents WHERE collection = ?1 "
                             "AND champs IS NOT NULL"
                             " AND (?2 = '' OR parent = ?2 OR substr(parent, 1, length(?2) + 1) = ?2 || '/')")
            : QStringLiteral("SELECT chemin, champs, modification_us FROM documents WHERE collection = ?1 "
                             "AND parent = ?2 AND champs IS NOT NULL"));
    r.lier(1, requete.idCollection()).lier(2, parent.isNull() ? QString(QLatin1String("")) : parent);
    while (r.etape()) {
        documents.push_back(lireLigne(r));
    }
    return documents;
}

qint64 CopieLocale::mettreEnAttente(const QString& idOperation, const std::vector<EcritureCloud>& ecritures)
{
    RequeteSqlite& r = m_connexion->requeteEnCache(
        QStringLiteral("INSERT INTO ecritures_en_attente (id_operation, ecritures) VALUES (?, ?)"));
    r.lier(1, idOperation).lierTexteUtf8(2, encoderEcritures(ecritures));
    r.executer();
    return m_connexion->dernierIdInsere();
}

std::vector<CopieLocale::EcrituresEnAttente> CopieLocale::enAttente()
{
    std::vector<EcrituresEnAttente> file;
    RequeteSqlite r = m_connexion->preparer(
        QStringLiteral("SELECT numero, id_operation, ecritures FROM ecritures_en_attente ORDER BY numero"));
    while (r.etape()) {
        file.push_back({r.entier(0), r.texte(1), decoderEcritures(r.texteUtf8(2))});
    }
    return file;
}

void CopieLocale::confirmer(qint64 numero,
                            const std::vector<EcritureCloud>& ecritures,
                            const Horodatage& validation)
{
    TransactionSqlite tx(*m_connexion);
    for (const EcritureCloud& e : ecritures) {
        const std::optional<DocumentLocal> avant = lire(e.chemin);
        // A document the copy never held is left for the next read: its other fields are unknown.
        if (!avant && e.genre != EcritureCloud::Genre::Definir &&
            e.genre != EcritureCloud::Genre::Supprimer) {
            continue;
        }
        ecrireDocument(e.chemin, appliquerLocalement(avant ? avant->champs : std::nullopt, e, validation),
                       validation);
    }
    retirer(numero);
    tx.valider();
}

void CopieLocale::retirer(qint64 numero)
{
    RequeteSqlite& r =
        m_connexion->requeteEnCache(QStringLiteral("DELETE FROM ecritures_en_attente WHERE numero = ?"));
    r.lierTout(numero);
    r.executer();
}

void CopieLocale::evincer(const std::set<QString>& proteges)
{
    if (m_taille <= m_tailleMax) {
        return;
    }
    TransactionSqlite tx(*m_connexion);
    std::vector<std::pair<QString, qint64>> retires;
    {
        RequeteSqlite r =
            m_connexion->preparer(QStringLiteral("SELECT chemin, taille FROM documents ORDER BY acces"));
        qint64 taille = m_taille;
        while (taille > m_tailleMax && r.etape()) {
            const QString chemin = r.texte(0);
            if (!proteges.contains(chemin)) {
                retires.emplace_back(chemin, r.entier(1));
                taille -= r.entier(1);
            }
        }
    }
    RequeteSqlite& suppression =
        m_connexion->requeteEnCache(QStringLiteral("DELETE FROM documents WHERE chemin = ?"));
    for (const auto& [chemin, taille] : retires) {
        suppression.effacer();
        suppression.lierTout(chemin);
        suppression.executer();
        m_taille -= taille;
    }
    tx.valider();
}
