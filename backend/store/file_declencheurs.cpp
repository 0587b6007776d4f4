/*
 * Keeps pending trigger work in one SQL table, first in, first out. enregistrer adds a row,
 * premier reads the lowest number without removing it, and retirer deletes it once its effects are
 * applied. Documents are stored as JSON bytes, with SQL NULL standing for an absent document.
 */
#include "backend/store/file_declencheurs.h"

#include "platform/postgres/base_sql.h"
#include "platform/values/json_texte.h"

namespace
{

// An empty map and an absent document stay distinct: the first is bound as JSON text, the second
// as NULL.
void lierDocument(RequeteSql& r, int index, const std::optional<Carte>& champs)
{
    if (champs)
        r.lierOctets(index, versJsonTexte(Valeur(*champs)));
    else
        r.lier(index, nullptr);
}

std::optional<Carte> lireDocument(const std::optional<QByteArray>& json)
{
    if (!json)
        return std::nullopt;
    return depuisJsonTexte(*json).carte();
}

} // namespace

FileDeclencheurs::FileDeclencheurs(BaseSql& connexion)
    : m_connexion(connexion)
{
    // With SQLite's AUTOINCREMENT a number is not given again after its row is deleted, so retirer
    // with an old number cannot remove newer work.
    m_connexion.executerScript(QStringLiteral("CREATE TABLE IF NOT EXISTS declencheurs_en_attente ("
                                              "  numero INTEGER PRIMARY KEY AUTOINCREMENT,"
                                              "  projet TEXT NOT NULL,"
                                              "  chemin TEXT NOT NULL,"
                                              "  avant BLOB,"
                                              "  apres BLOB);"));
}

void FileDeclencheurs::enregistrer(const QString& projet,
                                   const QString& chemin,
                                   const std::optional<Carte>& avant,
                                   const std::optional<Carte>& apres)
{
    RequeteSql& r = m_connexion.requeteEnCache(QStringLiteral(
        "INSERT INTO declencheurs_en_attente (projet, chemin, avant, apres) VALUES (?, ?, ?, ?)"));
    r.lier(1, projet).lier(2, chemin);
    lierDocument(r, 3, avant);
    lierDocument(r, 4, apres);
    r.executer();
}

bool FileDeclencheurs::retirer(qint64 numero)
{
    RequeteSql& r =
        m_connexion.requeteEnCache(QStringLiteral("DELETE FROM declencheurs_en_attente WHERE numero = ?"));
    r.lierTout(numero);
    // Zero deleted rows means that the work was already taken; the caller must then give up its
    // effects.
    return r.executer() > 0;
}

std::optional<TravailDeclencheur> FileDeclencheurs::premier()
{
    RequeteSql& r = m_connexion.requeteEnCache(QStringLiteral(
        "SELECT numero, projet, chemin, avant, apres FROM declencheurs_en_attente ORDER BY numero LIMIT 1"));
    if (!r.etape())
        return std::nullopt;
    // The row is copied out before reinitialiser() ends it. The JSON is decoded only afterwards,
    // so a decoding error does not leave the cached statement in the middle of a read.
    const qint64 numero = r.entier(0);
    const QString projet = r.texte(1);
    const QString chemin = r.texte(2);
    const std::optional<QByteArray> avant = r.estNul(3) ? std::nullopt : std::optional(r.octets(3));
    const std::optional<QByteArray> apres = r.estNul(4) ? std::nullopt : std::optional(r.octets(4));
    r.reinitialiser();
    return TravailDeclencheur{numero, projet, chemin, lireDocument(avant), lireDocument(apres)};
}

void FileDeclencheurs::viderProjet(const QString& projet)
{
    RequeteSql& r =
        m_connexion.requeteEnCache(QStringLiteral("DELETE FROM declencheurs_en_attente WHERE projet = ?"));
    r.lierTout(projet);
    r.executer();
}
