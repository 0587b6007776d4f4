#include "backend/store/depot_documents.h"

#include <nlohmann/json.hpp>

#include "backend/store/chemin_document.h"
#include "backend/store/erreur_backend.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/sqlite/requete_sqlite.h"
#include "platform/values/json_rest.h"

namespace {

constexpr int versionSchema = 1;

// The root's parent path is the empty text, never SQL NULL.
QString nonNul(const QString& s)
{
    return s.isNull() ? QString(QLatin1String("")) : s;
}

DocumentStocke lireLigne(RequeteSqlite& r, int premiere)
{
    DocumentStocke d;
    d.chemin = r.texte(premiere);
    d.champs = DepotDocuments::decoderChamps(r.texteUtf8(premiere + 1));
    d.creation = Horodatage::depuisMicrosecondes(r.entier(premiere + 2));
    d.modification = Horodatage::depuisMicrosecondes(r.entier(premiere + 3));
    return d;
}

}  // namespace

DepotDocuments::DepotDocuments(ConnexionSqlite& connexion)
    : m_connexion(connexion)
{
    const int version = m_connexion.versionUtilisateur();
    if (version > versionSchema)
        throw ErreurBackend(CodeStatut::Interne,
            QStringLiteral("Base de documents d'une version plus récente (%1).").arg(version));
    if (version < 1) {
        m_connexion.executerScript(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS documents ("
            "  projet TEXT NOT NULL,"
            "  chemin TEXT NOT NULL,"
            "  parent TEXT NOT NULL,"
            "  collection TEXT NOT NULL,"
            "  champs TEXT NOT NULL,"
            "  creation_us INTEGER NOT NULL,"
            "  modification_us INTEGER NOT NULL,"
            "  PRIMARY KEY (projet, chemin));"
            "CREATE INDEX IF NOT EXISTS documents_par_collection ON documents (projet, parent, collection);"
            "CREATE INDEX IF NOT EXISTS documents_par_groupe ON documents (projet, collection, parent);"));
        m_connexion.definirVersionUtilisateur(versionSchema);
    }
}

QByteArray DepotDocuments::encoderChamps(const Carte& champs)
{
    return QByteArray::fromStdString(champsVersJsonRest(champs).dump());
}

Carte DepotDocuments::decoderChamps(const QByteArray& json)
{
    return champsDepuisJsonRest(nlohmann::ordered_json::parse(json.constData(), json.constData() + json.size()));
}

QString DepotDocuments::cheminJson(const QStringList& segments)
{
    QString chemin = QStringLiteral("$");
    bool premier = true;
    for (const QString& s : segments) {
        if (s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\\')))
            return {};
        if (!premier)
            chemin += QStringLiteral(".mapValue.fields");
        chemin += QStringLiteral(".\"") + s + QLatin1Char('"');
        premier = false;
    }
    return chemin;
}

std::optional<DocumentStocke> DepotDocuments::lire(const QString& projet, const QString& chemin)
{
    RequeteSqlite& r = m_connexion.requeteEnCache(QStringLiteral(
        "SELECT chemin, champs, creation_us, modification_us FROM documents WHERE projet = ? AND chemin = ?"));
    r.lierTout(projet, chemin);
    if (!r.etape())
        return std::nullopt;
    DocumentStocke d = lireLigne(r, 0);
    r.reinitialiser();
    return d;
}

std::optional<qint64> DepotDocuments::versionDe(const QString& projet, const QString& chemin)
{
    RequeteSqlite& r = m_connexion.requeteEnCache(QStringLiteral(
        "SELECT modification_us FROM documents WHERE projet = ? AND chemin = ?"));
    r.lierTout(projet, chemin);
    if (!r.etape())
        return std::nullopt;
    const qint64 v = r.entier(0);
    r.reinitialiser();
    return v;
}

void DepotDocuments::ecrire(const QString& projet, const DocumentStocke& doc)
{
    RequeteSqlite& r = m_connexion.requeteEnCache(QStringLiteral(
        "INSERT INTO documents (projet, chemin, parent, collection, champs, creation_us, modification_us)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (projet, chemin) DO UPDATE SET champs = excluded.champs,"
        " creation_us = excluded.creation_us, modification_us = excluded.modification_us"));
    r.lierTout(projet, doc.chemin, nonNul(parentDe(doc.chemin)), collectionDe(doc.chemin));
    r.lierTexteUtf8(5, encoderChamps(doc.champs));
    r.lier(6, doc.creation.microsecondes());
    r.lier(7, doc.modification.microsecondes());
    r.executer();
}

void DepotDocuments::supprimer(const QString& projet, const QString& chemin)
{
    m_connexion.requeteEnCache(QStringLiteral("DELETE FROM documents WHERE projet = ? AND chemin = ?"))
        .lierTout(projet, chemin)
        .executer();
}

void DepotDocuments::viderProjet(const QString& projet)
{
    m_connexion.requeteEnCache(QStringLiteral("DELETE FROM documents WHERE projet = ?")).lierTout(projet).executer();
}

QList<DocumentStocke> DepotDocuments::descendants(const QString& projet, const QString& cheminDocument)
{
    RequeteSqlite& r = m_connexion.requeteEnCache(QStringLiteral(
        "SELECT chemin, champs, creation_us, modification_us FROM documents"
        " WHERE projet = ?1 AND (parent = ?2 OR (parent >= ?2 || '/' AND parent < ?2 || '0')) ORDER BY chemin"));
    r.lierTout(projet, cheminDocument);
    QList<DocumentStocke> documents;
    while (r.etape())
        documents.append(lireLigne(r, 0));
    r.reinitialiser();
    return documents;
}

qint64 DepotDocuments::derniereModificationUs()
{
    RequeteSqlite& r = m_connexion.requeteEnCache(QStringLiteral("SELECT coalesce(max(modification_us), 0) FROM documents"));
    r.etape();
    const qint64 v = r.entier(0);
    r.reinitialiser();
    return v;
}

void DepotDocuments::parcourir(const QString& projet,
    const QString& parent,
    const QString& collectionId,
    bool descendants,
    const QList<Prefiltre>& prefiltres,
    const QStringList& cheminsExtraits,
    const std::function<void(Ligne&&)>& visiteur)
{
    QString sql = QStringLiteral("SELECT chemin, champs, creation_us, modification_us");
    // Parameters: 1 to 3 for the rows, then the prefilters, then the extracted paths.
    int nParametres = 4;
    for (const Prefiltre& p : prefiltres)
        nParametres += p.genre == Prefiltre::Genre::Nombre ? 4 : 2;
    for (qsizetype i = 0; i < cheminsExtraits.size(); ++i)
        sql += QStringLiteral(", json_extract(champs, ?%1)").arg(nParametres + i);
    sql += QStringLiteral(" FROM documents WHERE projet = ?1 AND collection = ?2");
    if (!descendants)
        sql += QStringLiteral(" AND parent = ?3");
    else if (!parent.isEmpty())
        sql += QStringLiteral(" AND (parent = ?3 OR (parent >= ?3 || '/' AND parent < ?3 || '0'))");
    // Parameters from 4 on: two per text or boolean condition, four per number.
    int n = 4;
    for (const Prefiltre& p : prefiltres) {
        switch (p.genre) {
        case Prefiltre::Genre::Texte:
        case Prefiltre::Genre::Booleen:
            sql += QStringLiteral(" AND json_extract(champs, ?%1) = ?%2").arg(n).arg(n + 1);
            n += 2;
            break;
        case Prefiltre::Genre::Nombre:
            sql += QStringLiteral(" AND (json_extract(champs, ?%1) = ?%2 OR json_extract(champs, ?%3) = ?%4)")
                       .arg(n).arg(n + 1).arg(n + 2).arg(n + 3);
            n += 4;
            break;
        }
    }
    RequeteSqlite& r = m_connexion.requeteEnCache(sql);
    r.lier(1, projet);
    r.lier(2, collectionId);
    if (!descendants || !parent.isEmpty())
        r.lier(3, nonNul(parent));
    n = 4;
    for (const Prefiltre& p : prefiltres) {
        switch (p.genre) {
        case Prefiltre::Genre::Texte:
            r.lier(n, p.cheminJson + QStringLiteral(".stringValue"));
            r.lier(n + 1, p.texte);
            n += 2;
            break;
        case Prefiltre::Genre::Booleen:
            r.lier(n, p.cheminJson + QStringLiteral(".booleanValue"));
            r.lier(n + 1, p.booleen);
            n += 2;
            break;
        case Prefiltre::Genre::Nombre:
            r.lier(n, p.cheminJson + QStringLiteral(".integerValue"));
            if (p.entier)
                r.lier(n + 1, QString::number(*p.entier));
            else
                r.lier(n + 1, nullptr);
            r.lier(n + 2, p.cheminJson + QStringLiteral(".doubleValue"));
            r.lier(n + 3, p.nombre);
            n += 4;
            break;
        }
    }
    for (qsizetype i = 0; i < cheminsExtraits.size(); ++i)
        r.lier(n + int(i), cheminsExtraits[i]);
    while (r.etape()) {
        Ligne l;
        l.chemin = r.texte(0);
        l.champsJson = r.texteUtf8(1);
        l.creation = Horodatage::depuisMicrosecondes(r.entier(2));
        l.modification = Horodatage::depuisMicrosecondes(r.entier(3));
        for (qsizetype i = 0; i < cheminsExtraits.size(); ++i)
            l.extraits.push_back(r.estNul(4 + int(i)) ? QByteArray() : r.texteUtf8(4 + int(i)));
        visiteur(std::move(l));
    }
}
